// Capturing the live tool and pen state into presets, applying presets back,
// tool presets per tool and voxel mode, and reading presets files.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ClassEngine/hooks.h"
#include "paint/basic_tool.h"
#include "paint/brush_dabs.h"
#include "paint/pen_shape.h"
#include "paint/tool_registry.h"
#include "ui/app_options.h"
#include "ui/localized_text.h"
#include "ui/modal_dialog.h"
#include "ui/option_values.h"
#include "ui/presets.h"
#include "voxel/extension.h"
#include "voxel/vox_tree.h"
#include "voxel/volume.h"
#include "voxel/voxel_tool.h"

namespace ui {

namespace {

const char* Text(const _str& s) { return s.c_str() ? s.c_str() : ""; }
bool Empty(const _str& s) { return Text(s)[0] == 0; }

int PackColor(const float c[4]) {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        float x = c[i];
        if (!(x > 0.0f)) x = 0.0f;
        if (x > 1.0f) x = 1.0f;
        v |= unsigned(std::lround(x * 255.0f)) << (8 * i);
    }
    return int(v);
}

void UnpackColor(int packed, float c[4]) {
    for (int i = 0; i < 4; ++i) c[i] = float((unsigned(packed) >> (8 * i)) & 0xFFu) / 255.0f;
}

bool IsVoxelTool(const char* name) { return name && std::strcmp(name, paint::kVoxelToolName) == 0; }

void LoadFromText(BaseClass* target, _str& text) {
    if (target && !Empty(text)) target->LoadXmlFromString(&text);
}

// The voxel/surface switch of a preset that wants the other representation.
// False when the user declines it or the volume stays as it is.
bool SwitchRepresentation(bool wanted) {
    const bool surfaceNow = voxel::IsSurfaceToolActive();
    voxel::VoxTreeBranch* branch = voxel::CurrentVoxTreeBranch();
    if (!branch || wanted == surfaceNow) return true;
    const char* key = wanted ? "TurnToSurfaceMode" : "TurnToVoxelMode";
    if (ShowModalDialog(key, " ", DialogButtonsOkCancel, 525) == 2) return false;
    branch->VoxSurf = wanted;
    voxel::SyncSurfaceMode(branch);
    return voxel::InSurfaceMode(voxel::CurrentVolume) == wanted;
}

void ClampStartupPenValues() {
    using namespace opt;
    ClampOrReset(GeneralPen.PenRadius, 5.0f);
    ClampOrReset(GeneralPen.DeepDegree, 0.5f);
    ClampOrReset(GeneralPen.ColorOpacity, 1.0f);
    ClampOrReset(GeneralPen.SpecularDegree, 1.0f);
}

}  // namespace

void CapturePreset(OnePreset& preset) {
    using namespace opt;
    // Random pens, shape and strip: the pen library's reference names.
    preset.RPens.ResetMembers(&preset.RPens);
    const int penCount = paint::PenShapeCount();
    for (int index : paint::RandomPenSet()) {
        if (index < 0 || index >= penCount) continue;
        auto* r = new OneRandomPen();
        r->Name.Set(paint::PenReferenceName(index, true).c_str());
        r->SetParent(&preset.RPens);
        preset.RPens.Add(r);
    }
    preset.InvertToolAction = false;
    preset.EModeHash = EditModeHash(preset);
    preset.ShapeName.Set(paint::PenReferenceName(paint::CurrentPenIndex, true).c_str());
    preset.StripName.Set(paint::StripReferenceName(paint::CurrentStripIndex).c_str());
    if (paint::CurrentStripIndex <= 0) preset.StripPreview = -1;

    preset.Radius = GeneralPen.PenRadius;
    preset.Depth = GeneralPen.DeepDegree;
    preset.Focal = GeneralPen.FocalShift;
    preset.Falloff = GeneralPen.Falloff;
    preset.Color = PackColor(GeneralPen.Color);
    preset.Color2 = PackColor(GeneralPen.Color2);
    preset.Opacity = GeneralPen.ColorOpacity;
    preset.Specular = GeneralPen.SpecularDegree;

    PresSets().CopyTo(&preset.Sets, false);
    preset.Filler.Set("");

    paint::BasicTool* tool = paint::GetActiveTool();
    preset.ToolName.Set(tool && tool->GetNameKey() ? tool->GetNameKey() : "");
    const char* mode = tool ? tool->GetCurrentModeName() : nullptr;
    preset.SubTool.Set(mode ? mode : "");
    preset.VoxelToolID = voxel::CurrentVoxMode;
    const bool voxelTool = IsVoxelTool(Text(preset.ToolName));
    if (voxelTool && voxel::CanInvertAction()) preset.InvertToolAction = voxel::InvertActionOfMode(voxel::CurrentVoxMode);
    preset.VoxSurfMode = voxel::CurrentVolume ? voxel::InSurfaceMode(voxel::CurrentVolume) : false;
    if (tool) tool->SaveXmlToString(&preset.ToolParam);
    if (voxelTool && voxel::CurrentVoxExtension) voxel::CurrentVoxExtension->SaveXmlToString(&preset.ToolParam2);
    if (paint::CurrentPen) paint::CurrentPen->SaveXmlToString(&preset.BrushSettings);
    preset.HasExtraEOptions = true;
    preset.StorePressureFlow = true;
}

bool PresetsManager::AddPreset() {
    auto* preset = new OnePreset();
    preset->Name.Set("Preset");
    paint::BasicTool* tool = paint::GetActiveTool();
    std::string base = "Preset";
    if (tool) {
        const char* key = tool->GetNameKey() ? tool->GetNameKey() : "";
        if (!IsVoxelTool(key)) {
            const char* mode = tool->GetCurrentModeName();
            base = GetLocalizedText(mode && mode[0] ? mode : key);
        } else {
            Enumerator* list = voxel::CurrentModeList();
            const char* name = list ? list->GetNameOfValue(voxel::CurrentVoxMode) : nullptr;
            if (name) base = GetLocalizedText(name);
        }
    }
    preset->Name.Set(base.c_str());
    for (int i = 0; i < 100; ++i) {
        const std::string candidate = i == 0 ? base : base + std::to_string(i);
        bool taken = false;
        for (int k = 0; k < Presets.Count() && !taken; ++k)
            taken = Presets[k] && candidate == Text(Presets[k]->Name);
        if (!taken) {
            preset->Name.Set(candidate.c_str());
            break;
        }
    }
    CapturePreset(*preset);
    preset->SetParent(&Presets);
    Presets.Insert(0, preset);
    return Save(kPresetsFile);
}

void ApplyPreset(OnePreset& p) {
    using namespace opt;
    PresetsSettings& s = p.Sets;
    if (s.StoreCurrentTool && !Empty(p.ToolName)) {
        paint::ActivateToolByName(Text(p.ToolName));
        paint::BasicTool* tool = paint::GetActiveTool();
        if (IsVoxelTool(Text(p.ToolName)) && voxel::CurrentVolume) {
            if (Enumerator* list = voxel::CurrentModeList(); list && !Empty(p.SubTool)) {
                const int value = list->GetValueByName(Text(p.SubTool));
                if (value != -1 || list->IndexOfName(Text(p.SubTool)) >= 0) p.VoxelToolID = value;
            }
            if (voxel::CurrentVoxMode != p.VoxelToolID) {
                if (!SwitchRepresentation(p.VoxSurfMode)) return;
                voxel::GetVoxelTool().SelectMode(p.VoxelToolID, true);
            }
            if (voxel::CurrentVoxExtension) LoadFromText(voxel::CurrentVoxExtension, p.ToolParam2);
            voxel::SetInvertActionOfMode(p.VoxelToolID, p.InvertToolAction);
        } else if (!Empty(p.SubTool) && tool) {
            tool->SelectModeByName(Text(p.SubTool));
        }
        LoadFromText(tool, p.ToolParam);
    } else if (!Empty(p.ToolParam)) {
        if (paint::BasicTool* tool = paint::GetActiveTool()) {
            tool->ResetMembers(tool);
            LoadFromText(tool, p.ToolParam);
        }
    }
    if (s.StoreRadius) GeneralPen.PenRadius = p.Radius;
    if (s.StoreDepth) GeneralPen.DeepDegree = p.Depth;
    if (s.StoreFocal) {
        GeneralPen.FocalShift = p.Focal;
        GeneralPen.Falloff = p.Falloff;
    }
    if (!ShowFocalShift) GeneralPen.FocalShift = 0;
    if (!ShowFalloff) GeneralPen.Falloff = 0;
    if (s.StoreColors) {
        UnpackColor(p.Color, GeneralPen.Color);
        UnpackColor(p.Color2, GeneralPen.Color2);
    }
    if (s.StoreOpacity) GeneralPen.ColorOpacity = p.Opacity;
    if (s.StoreSpecular) GeneralPen.SpecularDegree = p.Specular;
    if (s.StorePenShape) {
        const std::vector<int> none;
        paint::SetRandomPenSet(none);
        if (p.RPens.Count() > 0) {
            for (int i = 0; i < p.RPens.Count(); ++i)
                if (p.RPens[i]) SelectPenShapeByName(Text(p.RPens[i]->Name), true);
        } else {
            SelectPenShapeByName(Text(p.ShapeName), false);
        }
        if (paint::CurrentPen && !Empty(p.BrushSettings)) {
            paint::CurrentPen->ResetMembers(paint::CurrentPen);
            LoadFromText(paint::CurrentPen, p.BrushSettings);
        }
    }
    if (s.StoreStrip) SelectStripByName(Text(p.StripName));
}

void PresetsManager::ApplyPresetAt(int index) {
    if (index < 0 || index >= Presets.Count() || !Presets[index]) return;
    ApplyPreset(*Presets[index]);
    paint::RebuildToolPanel();
}

int ResolvePenIndex(const char* name, int count, std::string (*nameOf)(int)) {
    if (!name || !name[0]) return -1;
    if (name[0] == '#') {
        char* end = nullptr;
        const long n = std::strtol(name + 1, &end, 10);
        if (end == name + 1 || n < 0 || n >= count) return -1;
        return int(n);
    }
    int found = -1;
    for (int i = 0; i < count; ++i)
        if (nameOf(i) == name) found = i;
    return found;
}

void SelectPenShapeByName(const char* name, bool addToRandomSet) {
    if (!paint::CurrentPen || !name || !name[0]) return;
    const int index = ResolvePenIndex(name, paint::PenShapeCount(), &paint::PenFileName);
    if (index < 0 || index == paint::CurrentPenIndex) return;
    paint::SelectPenShape(index, addToRandomSet);
}

void SelectStripByName(const char* name) {
    if (!paint::CurrentStrip) return;
    int index = -1;
    if (name && name[0])
        for (int i = 0; i < paint::StripCount(); ++i)
            if (paint::StripFileName(i) == name) index = i;
    if (index >= 0 && index == paint::CurrentStripIndex) return;
    paint::SelectStrip(index >= 0 ? index : 0);
}

OneToolPreset* GetToolPreset(const char* key) {
    if (!key) return nullptr;
    ClassArray<OneToolPreset>& list = ToolPresets();
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && std::strcmp(Text(list[i]->Name), key) == 0) return list[i];
    auto* made = new OneToolPreset();
    CapturePreset(*made);
    SetToolPresetSwitches(*made);
    made->Name.Set(key);
    made->SetParent(&list);
    list.Add(made);
    made->LoadXmlFile(OptionFileReadPath(ToolPresetPath(key).c_str()).c_str());
    return made;
}

void SaveToolPreset(const char* key) {
    if (!paint::CurrentPen || !key) return;
    OneToolPreset* preset = GetToolPreset(key);
    CapturePreset(*preset);
    SetToolPresetSwitches(*preset);
    preset->SaveXmlFile(PresetWritePath(ToolPresetPath(key).c_str()).c_str());
}

void ApplyToolPreset(const char* toolName) {
    using namespace opt;
    if (!paint::CurrentPen || !toolName) return;
    OneToolPreset* preset = GetToolPreset(toolName);
    if (!preset) return;
    PresetsSettings& s = preset->Sets;
    s.StoreMaterial = false;
    s.StoreStrip = s.StoreFocal = s.StorePenShape = StorePenShapeForTools;
    s.StoreRadius = StorePenRadiusForTools;
    s.StoreCurrentTool = false;
    s.StoreEMode = true;
    preset->StorePressureFlow = false;
    preset->SelPoints.ResetMembers(&preset->SelPoints);
    ApplyPreset(*preset);
}

void ApplyStartupPreset() {
    using namespace opt;
    OnePreset& p = CurPreset();
    PresetsSettings& s = p.Sets;
    // A state that was never captured (no presets options file yet) would
    // put zeros over the pen values just read.
    if (!p.HasExtraEOptions) {
        ClampStartupPenValues();
        return;
    }
    const bool material = s.StoreMaterial, tool = s.StoreCurrentTool, emode = s.StoreEMode;
    s.StoreMaterial = s.StoreCurrentTool = s.StoreEMode = false;
    p.FlatternCurveChanged = false;
    ApplyPreset(p);
    s.StoreMaterial = material;
    s.StoreCurrentTool = tool;
    s.StoreEMode = emode;
    ClampStartupPenValues();
}

bool PresetsManager::LoadPresets(const char* path, bool replace) {
    GetTypeHandler<OnePreset>();
    ClassArray<OnePreset> kept;
    ClassArray<OneQAItem> keptQA;
    if (replace) {
        ResetMembers(this);
    } else {
        // Imports go in front; the quick-access items stay as they are.
        for (int i = 0; i < Presets.Count(); ++i) kept.Add(Presets[i]);
        Presets.NValues = 0;  // now held by kept
        for (int i = 0; i < QA.Count(); ++i) keptQA.Add(QA[i]);
        QA.NValues = 0;  // now held by keptQA
    }
    const bool read = path && LoadXmlFile(OptionFileReadPath(path).c_str());
    if (!replace) {
        QA.ResetMembers(&QA);
        for (int i = 0; i < keptQA.Count(); ++i) QA.Add(keptQA[i]);
        keptQA.NValues = 0;  // now held by keptQA
    }
    const int penCount = paint::PenShapeCount();
    for (int i = 0; i < Presets.Count(); ++i) {
        OnePreset* p = Presets[i];
        if (!p) continue;
        const char* shape = Text(p->ShapeName);
        if (shape[0] == '#') {
            const long n = std::strtol(shape + 1, nullptr, 10);
            if (n >= 6 || n < 0) {
                const std::string name = n >= 0 && n < penCount ? paint::PenReferenceName(int(n), true) : "#0";
                p->ShapeName.Set(name.c_str());
            }
        }
    }
    for (int i = 0; i < kept.Count(); ++i) {
        kept[i]->SetParent(&Presets);
        Presets.Add(kept[i]);
    }
    kept.NValues = 0;
    return read;
}

}  // namespace ui
