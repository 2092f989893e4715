// Capturing the live tool and pen state into presets, applying presets back,
// tool presets per tool and voxel mode, and reading presets files.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "ClassEngine/diskfile.h"
#include "ClassEngine/hooks.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/brush_dabs.h"
#include "paint/fill/fill_tool.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_edit_state.h"
#include "paint/pens/texel_paint.h"
#include "paint/pens/selection_shapes.h"
#include "paint/libraries/pen_libraries.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/pressure_curves.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/app_options.h"
#include "ui/kit/curve.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/options/presets.h"
#include "ui/options/texture_files.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/extension.h"
#include "voxel/primitives/primitives.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

namespace {

// Turns a null string into an empty one, so the strcmp, std::string and comparison code below can
// take the result without its own null check.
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

// Undoes PackColor to 8-bit precision: a captured 0.5 returns as 128 / 255, about 0.502, so
// colours can shift slightly on a capture and apply round trip.
void UnpackColor(int packed, float c[4]) {
    for (int i = 0; i < 4; ++i) c[i] = float((unsigned(packed) >> (8 * i)) & 0xFFu) / 255.0f;
}

bool IsVoxelTool(const char* name) { return name && std::strcmp(name, paint::kVoxelToolName) == 0; }

// A null target or empty text changes nothing, so callers may pass a tool or extension that does
// not exist. Callers that want defaults under the loaded text reset the target first.
void LoadFromText(BaseClass* target, _str& text) {
    if (target && !Empty(text)) target->LoadXmlFromString(&text);
}

// The five pressure curves as presets keep them: the curve of the editor's
// own record, as XML text.
struct CurveSlot {
    // Says whether the preset carries its own version of the curve; the text is read only when
    // this is set.
    bool OnePreset::*changed;
    _str OnePreset::*text;
};
// Slot i belongs to the curve GetPressureCurve(i) returns, for capture and apply alike, so the
// order here must follow that index. A slot left out would hold null member pointers.
constexpr CurveSlot kCurveSlots[paint::kPressureCurveCount] = {
    {&OnePreset::RadiusCurveChanged, &OnePreset::RadiusCurve},
    {&OnePreset::DepthCurveChanged, &OnePreset::DepthCurve},
    {&OnePreset::OpacityCurveChanged, &OnePreset::OpacityCurve},
    {&OnePreset::SpecCurveChanged, &OnePreset::SpecCurve},
    {&OnePreset::SmoothCurveChanged, &OnePreset::SmoothCurve},
};

// The record's XML text in place of what the member held (writing a record
// to text appends to the string).
void SetXmlText(BaseClass& record, _str& out) {
    out.Set("");
    record.SaveXmlToString(&out);
}

// Copies the points into a temporary One2DCurve because that is the reflected type with an XML
// form; LoadCurveText reads the same form back.
void SaveCurveText(const paint::PressureCurve& curve, _str& out) {
    One2DCurve record;
    for (const paint::CurvePoint& p : curve.points) record.AddPoint(p.x, p.y, p.kind);
    SetXmlText(record, out);
}

// The old points are dropped even when the text yields none. The curve's edited flag is not
// touched here; ApplyEditModeGroup sets it before the call.
void LoadCurveText(_str& text, paint::PressureCurve& curve) {
    One2DCurve record;
    record.LoadXmlFromString(&text);
    record.Rebuild();
    curve.points.clear();
    for (int i = 0; i < record.Points.Count(); ++i)
        if (const wCurvePoint* p = record.Points[i]) curve.points.push_back({p->x, p->y, p->State});
}

// The voxel/surface switch of a preset that wants the other representation.
// False when the user declines it or the volume stays as it is.
bool SwitchRepresentation(bool wanted) {
    // Without a current branch, or when the wanted mode is already on, there is nothing to ask and
    // the caller may go on.
    const bool surfaceNow = voxel::IsSurfaceToolActive();
    voxel::VoxTreeBranch* branch = voxel::CurrentVoxTreeBranch();
    if (!branch || wanted == surfaceNow) return true;
    const char* key = wanted ? "TurnToSurfaceMode" : "TurnToVoxelMode";
    // Result 2 counts as declining. The question comes before the branch flag is written, so a
    // refusal leaves the representation as it was.
    if (ShowModalDialog(key, " ", DialogButtonsOkCancel, 525) == 2) return false;
    branch->VoxSurf = wanted;
    SetCurrentWidget(nullptr);
    voxel::SyncSurfaceMode(branch);
    // Setting the flag is not taken as success: the volume itself is asked after the sync, and a
    // mismatch makes ApplyToolGroup stop before it selects a mode.
    return voxel::InSurfaceMode(voxel::CurrentVolume) == wanted;
}

// ApplyStartupPreset calls this on both of its paths, so these values go through ClampOrReset
// whether or not a captured state was applied.
void ClampStartupPenValues() {
    using namespace opt;
    ClampOrReset(GeneralPen.PenRadius, 5.0f);
    ClampOrReset(GeneralPen.DeepDegree, 0.5f);
    ClampOrReset(paint::SmoothDegree, 1.0f);
    ClampOrReset(GeneralPen.ColorOpacity, 1.0f);
    ClampOrReset(paint::SpecularOpacity, 1.0f);
    ClampOrReset(GeneralPen.SpecularDegree, 1.0f);
}

// The tool step of ApplyPreset; false when the voxel/surface switch was
// declined or did not happen.
bool ApplyToolGroup(OnePreset& p) {
    // Activation comes first because the tool fetched next is the one that receives SubTool and
    // ToolParam.
    paint::ActivateToolByName(Text(p.ToolName));
    paint::BasicTool* tool = paint::GetActiveTool();
    if (IsVoxelTool(Text(p.ToolName)) && voxel::CurrentVolume) {
        // The stored mode name outranks the stored number. When the list knows the name,
        // VoxelToolID is rewritten in the preset itself; an unknown name leaves the number in
        // force.
        if (Enumerator* list = voxel::CurrentModeList(); list && !Empty(p.SubTool)) {
            const int index = list->IndexOfName(Text(p.SubTool));
            if (index >= 0) p.VoxelToolID = list->GetValue(index);
        }
        // The representation is settled before the mode is selected, and the question can come up
        // only when the mode changes. A false return leaves the new tool active but ends
        // ApplyPreset, so pen, colours and material stay as they were.
        if (voxel::CurrentVoxMode != p.VoxelToolID) {
            if (!SwitchRepresentation(p.VoxSurfMode)) return false;
            voxel::GetVoxelTool().SelectMode(p.VoxelToolID, true);
        }
        // Reads CurrentVoxExtension after SelectMode, so ToolParam2 goes to the extension that is
        // current once the mode has been chosen.
        if (voxel::CurrentVoxExtension) LoadFromText(voxel::CurrentVoxExtension, p.ToolParam2);
        voxel::SetInvertActionOfMode(p.VoxelToolID, p.InvertToolAction);
    } else if (!Empty(p.SubTool) && tool) {
        tool->SelectModeByName(Text(p.SubTool));
    }
    // Needs an index inside PrimitiveList or a custom model name; with neither, the current
    // primitive stays. When both are present the custom model wins and the index is not applied.
    if (voxel::CurrentVoxMode == 38 &&
        ((p.PrimIndex >= 0 && p.PrimIndex < voxel::PrimitiveList.Count()) || !Empty(p.CustomPrimModel))) {
        if (!Empty(p.CustomPrimModel))
            voxel::CustomPrimitiveModel = Text(p.CustomPrimModel);
        else
            voxel::CurrentPrimitiveIndex = p.PrimIndex;
        voxel::GetVoxelTool().RefreshPrimitives();
    }
    LoadFromText(tool, p.ToolParam);
    paint::StrokeInterpolation = p.Interpolation;
    // The value is taken over only with interpolation on, so a preset that has it off does not
    // overwrite the current setting.
    if (p.Interpolation) paint::StrokeInterpValue = p.InterpValue;
    return true;
}

// The edit-mode step of ApplyPreset, only for a block whose check value
// matches.
void ApplyEditModeGroup(OnePreset& p) {
    // On a mismatch nothing below is applied: not the curves, the shape options, the selection
    // points or the pressure flow. CapturePreset stores the hash right after filling the mode
    // fields.
    if (EditModeHash(p) != p.EModeHash) return;
    paint::ShapeMode = p.SelectionMode;
    paint::StrokeMode = p.PenPressureType;
    AllowRadiusVariation = p.AllowRadiusVariation;
    paint::AllowDepthVariation = p.AllowDepthVariation;
    paint::AllowOpacityVariation = p.AllowOpacityVariation;
    paint::AllowSpecularVariation = p.AllowSpecVariation;
    paint::AllowSmoothVariation = p.AllowSmoothVariation;
    // The surface and voxel smoothing read the switch through this flag.
    paint::SmoothFollowsPressure = p.AllowSmoothVariation;
    // ApplyPreset has just cleared the edited flag of every curve. A curve whose slot is unset
    // therefore keeps its points here and stays unedited, and ResetPressureCurves runs after this
    // group.
    for (int i = 0; i < paint::kPressureCurveCount; ++i) {
        paint::PressureCurve& curve = paint::GetPressureCurve(i);
        curve.edited = p.*kCurveSlots[i].changed;
        if (curve.edited) LoadCurveText(p.*kCurveSlots[i].text, curve);
    }
    voxel::FlattenFlowCurve.changed = p.FlatternCurveChanged ? 1 : 0;
    if (p.FlatternCurveChanged) {
        voxel::FlattenFlowCurve.ResetMembers(&voxel::FlattenFlowCurve);
        LoadFromText(&voxel::FlattenFlowCurve, p.FlatternCurve);
        // Set again after the reset and the load, since both work on this same object and could
        // leave the flag cleared.
        voxel::FlattenFlowCurve.changed = 1;
        voxel::FlattenFlowCurve.Rebuild();
    }
    paint::StrokeShapeState& shape = paint::ShapeState();
    if (p.HasExtraEOptions) {
        paint::IgnoreBackfaces = p.IgnoreBackFaces;
        paint::BorderWidth = p.EBorderWidth;
        paint::EnableFarPlane = p.EAllowDepthLimit;
        paint::DepthLimit = p.EDepthLimit;
        shape.transformMode = p.splTrnMode;
        shape.editMode = p.splEditMode;
        shape.addMode = p.splAddMode;
        // An empty stored list keeps the points now on screen; otherwise the list is emptied
        // first, so the stored points replace the current ones instead of joining them.
        if (p.SelPoints.Count() > 0) {
            paint::StrokePointList.NValues = 0;
            for (int i = 0; i < p.SelPoints.Count(); ++i) {
                if (!p.SelPoints[i]) continue;
                paint::StrokePoint point{};
                point.Init();
                p.SelPoints[i]->ToStrokePoint(point);
                paint::StrokePointList.Add(point);
            }
        }
    }
    // ApplyToolPreset clears this switch, which keeps the current flow graph and spline options
    // when only the tool changes.
    if (p.StorePressureFlow) {
        One2DCurve& flow = paint::PressureFlowGraph();
        flow.ResetMembers(&flow);
        LoadFromText(&flow, p.PressureFlow);
        paint::GeneralPen::BSpilnes = p.coBSplines;
        shape.closedSpline = p.coClosedSpline;
        shape.constantRadius = p.coSameRadius;
        shape.hideLines = p.coHideHelpers;
    }
}

// Clears the active shapes and the random set before choosing new ones, so pens of the previous
// preset do not remain in the set. Random pens take precedence: ShapeName is used only when RPens
// is empty.
void ApplyPenShapeGroup(OnePreset& p) {
    paint::DeactivateAllPenShapes();
    paint::SetRandomPenSet({});
    paint::SelectLibrarySubfolder(paint::kPenLibrary, Text(p.PensFolder));
    if (p.RPens.Count() > 0) {
        for (int i = 0; i < p.RPens.Count(); ++i)
            if (p.RPens[i]) SelectPenShapeByName(Text(p.RPens[i]->Name), true);
    } else {
        // SelectPenShapeByName returns early for the pen already current. With -1 here the wanted
        // pen differs from the current index, so it is selected again after the deactivation
        // above.
        paint::CurrentPenIndex = -1;
        SelectPenShapeByName(Text(p.ShapeName), false);
    }
    // The order is reset, load, activate: settings missing from the text do not carry over from
    // earlier use, and the pen is activated with the loaded values in place.
    if (paint::CurrentPen && !Empty(p.BrushSettings)) {
        paint::CurrentPen->ResetMembers(paint::CurrentPen);
        LoadFromText(paint::CurrentPen, p.BrushSettings);
        paint::ActivatePenShape(paint::CurrentPen);
    }
}

void ApplyMaterialGroup(OnePreset& p) {
    paint::SelectLibrarySubfolder(paint::kMaterialLibrary, Text(p.MtlsFolder));
    // Counted after the folder switch, so the search and the range check use the list that is
    // current from then on.
    const int count = paint::MaterialCount();
    // The preview texture's name outranks the stored index, which goes stale when the list is
    // reordered. With MtlIndex 4 and the texture now found at 7, the preset is rewritten to 7;
    // without a match 4 stays.
    if (!Empty(p.MtlPreviewTexture)) {
        for (int i = 0; i < count; ++i) {
            const int preview = paint::MaterialPreview(i);
            if (preview != -1 && GetTextureName(preview) == Text(p.MtlPreviewTexture)) {
                p.MtlIndex = i;
                break;
            }
        }
    }
    // A stored index of -1 (no material) or one beyond the list keeps the
    // current material.
    if (p.MtlIndex >= 0 && p.MtlIndex < count && p.MtlIndex != paint::CurrentMaterialIndex())
        paint::SetCurrentMaterial(p.MtlIndex);
    // The transform and mapping are applied even when the material itself was not changed.
    paint::SetPatternTransform(p.PatternTransform);
    paint::SetPatternMappingType(p.MappingType);
}

}  // namespace

// Gives the file name, or "#" and the index for a pen without one: pen 3 becomes "#3", which
// ResolvePenIndex reads back. A negative index without a file name gives an empty string.
std::string PenReferenceName(int index, bool allowIndex) {
    std::string name = paint::PenFileName(index);
    if (name.empty() && allowIndex && index >= 0) name = "#" + std::to_string(index);
    return name;
}

// Fills the preset field by field without clearing it first, so parts skipped below keep what an
// earlier capture or file put there. Name is left to the caller. Sets is overwritten with the
// global switches, which is why the tool preset functions call SetToolPresetSwitches afterwards.
void CapturePreset(OnePreset& preset) {
    using namespace opt;
    // 1. Random pens by reference name.
    preset.RPens.ResetMembers(&preset.RPens);
    const int penCount = paint::PenShapeCount();
    for (int index : paint::RandomPenSet()) {
        // The random set may hold indices beyond the present pen list; those are left out of the
        // preset.
        if (index < 0 || index >= penCount) continue;
        auto* r = new OneRandomPen();
        r->Name.Set(PenReferenceName(index, true).c_str());
        paint::BasicPenShape* pen = paint::PenShapeAt(index);
        r->PreviewTexture = pen ? pen->GetDepthPreview() : -1;
        r->SetParent(&preset.RPens);
        preset.RPens.Add(r);
    }
    // 2-5. The edit-mode fields and their check value, interpolation.
    preset.InvertToolAction = false;
    preset.SelectionMode = paint::ShapeMode;
    preset.PenPressureType = paint::StrokeMode;
    preset.AllowRadiusVariation = AllowRadiusVariation;
    preset.AllowDepthVariation = paint::AllowDepthVariation;
    preset.AllowOpacityVariation = paint::AllowOpacityVariation;
    preset.AllowSpecVariation = paint::AllowSpecularVariation;
    preset.AllowSmoothVariation = paint::AllowSmoothVariation;
    // Must follow the assignments above, because the hash is computed from the preset's own
    // fields. ApplyEditModeGroup recomputes it and drops the whole block unless both agree.
    preset.EModeHash = EditModeHash(preset);
    preset.Interpolation = paint::StrokeInterpolation;
    preset.InterpValue = paint::StrokeInterpValue;
    // 6-7. Library folders, pen and strip.
    preset.PensFolder.Set(paint::LibraryCurrentFolder(paint::kPenLibrary).c_str());
    preset.StripsFolder.Set(paint::LibraryCurrentFolder(paint::kStripLibrary).c_str());
    preset.MtlsFolder.Set(paint::LibraryCurrentFolder(paint::kMaterialLibrary).c_str());
    preset.ShapeName.Set(PenReferenceName(paint::CurrentPenIndex, true).c_str());
    preset.StripName.Set(paint::StripFileName(paint::CurrentStripIndex).c_str());
    preset.PenPreview = paint::CurrentPen ? paint::CurrentPen->GetDepthPreview() : -1;
    // Index 0 counts as no strip, in line with the strip name searches, which start at 1.
    preset.StripPreview =
        paint::CurrentStripIndex <= 0 || !paint::CurrentStrip ? -1 : paint::CurrentStrip->GetDepthPreview();
    // 8. Pen values.
    preset.Radius = GeneralPen.PenRadius;
    preset.Depth = GeneralPen.DeepDegree;
    preset.Focal = GeneralPen.FocalShift;
    preset.Falloff = GeneralPen.Falloff;
    preset.Smooth = paint::SmoothDegree;
    preset.Color = PackColor(GeneralPen.Color);
    preset.Color2 = PackColor(GeneralPen.Color2);
    preset.Opacity = GeneralPen.ColorOpacity;
    preset.Specular = GeneralPen.SpecularDegree;
    preset.SpecOpacity = paint::SpecularOpacity;
    // 9. The store switches.
    PresSets().CopyTo(&preset.Sets, false);
    // 10-11. Material, mapping and the pattern transform.
    preset.MtlIndex = paint::CurrentMaterialIndex();
    // -1 stands for no preview; it then leaves the texture name empty, and ApplyMaterialGroup
    // relies on the index alone.
    preset.MtlPreview = preset.MtlIndex >= 0 ? paint::MaterialPreview(preset.MtlIndex) : -1;
    preset.MtlPreviewTexture.Set(preset.MtlPreview != -1 ? GetTextureName(preset.MtlPreview).c_str() : "");
    preset.MappingType = paint::PatternMappingType();
    preset.IgnoreColor = !paint::UseCurrentColor;
    paint::GetPatternTransform(preset.PatternTransform);
    // 12. Fill pattern.
    preset.Filler.Set("");
    // Reads the switch from the preset, so it has to stay after the copy of PresSets. With the
    // switch off the text remains empty and ApplyPreset leaves the fill tool alone.
    if (preset.Sets.StoreFillPattern) paint::GetFillTool().SaveXmlToString(&preset.Filler);
    // 13-15. The active tool.
    paint::BasicTool* tool = paint::GetActiveTool();
    // Stores the tool's key, not its localized text, because ActivateToolByName and IsVoxelTool
    // compare against it.
    preset.ToolName.Set(tool && tool->GetNameKey() ? tool->GetNameKey() : "");
    const char* mode = tool ? tool->GetCurrentModeName() : nullptr;
    preset.SubTool.Set(mode ? mode : "");
    preset.VoxelToolID = voxel::CurrentVoxMode;
    const bool voxelTool = IsVoxelTool(Text(preset.ToolName));
    // Otherwise the false assigned at the start stands, so a preset of a mode that cannot invert
    // does not ask for it.
    if (voxelTool && voxel::CanInvertAction())
        preset.InvertToolAction = voxel::InvertActionOfMode(voxel::CurrentVoxMode);
    preset.VoxSurfMode = voxel::CurrentVolume ? voxel::InSurfaceMode(voxel::CurrentVolume) : false;
    // With no active tool the text of an earlier capture stays, as does ToolParam2 for a tool that
    // is not the voxel tool.
    if (tool) SetXmlText(*tool, preset.ToolParam);
    if (voxelTool && voxel::CurrentVoxExtension) SetXmlText(*voxel::CurrentVoxExtension, preset.ToolParam2);
    // 16. Primitive.
    preset.PrimIndex = voxel::CurrentPrimitiveIndex;
    preset.CustomPrimModel.Set(voxel::CustomPrimitiveModel.c_str());
    // 17. Pen shape settings.
    if (paint::CurrentPen) SetXmlText(*paint::CurrentPen, preset.BrushSettings);
    // 18. Curves the user changed; the others keep what an earlier capture
    // stored.
    for (int i = 0; i < paint::kPressureCurveCount; ++i) {
        // An unedited curve is skipped whole, flag and text alike, so a flag set by an earlier
        // capture is not cleared here.
        const paint::PressureCurve& curve = paint::GetPressureCurve(i);
        if (!curve.edited) continue;
        preset.*kCurveSlots[i].changed = true;
        SaveCurveText(curve, preset.*kCurveSlots[i].text);
    }
    if (voxel::FlattenFlowCurve.changed) {
        preset.FlatternCurveChanged = true;
        SetXmlText(voxel::FlattenFlowCurve, preset.FlatternCurve);
    }
    // 19. Edit options and spline modes.
    const paint::StrokeShapeState& shape = paint::ShapeState();
    // Besides enabling the options below, this marks the preset as captured: ApplyStartupPreset
    // applies nothing from a state that lacks it.
    preset.HasExtraEOptions = true;
    preset.IgnoreBackFaces = paint::IgnoreBackfaces;
    preset.EBorderWidth = paint::BorderWidth;
    preset.EAllowDepthLimit = paint::EnableFarPlane;
    preset.EDepthLimit = paint::DepthLimit;
    preset.splTrnMode = shape.transformMode;
    preset.splEditMode = shape.editMode;
    preset.splAddMode = shape.addMode;
    // 20. The selection points (rectangle and ellipse keep theirs).
    if (preset.SelectionMode != 2 && preset.SelectionMode != 3) {
        // Emptied first so that repeated captures into one preset, as SaveToolPreset makes, do not
        // pile up points.
        preset.SelPoints.ResetMembers(&preset.SelPoints);
        for (int i = 0; i < paint::StrokePointList.Count(); ++i) {
            auto* point = new paint::SplinePoint2();
            point->FromStrokePoint(paint::StrokePointList[i]);
            point->SetParent(&preset.SelPoints);
            preset.SelPoints.Add(point);
        }
    }
    // 21. Pressure flow and spline options.
    preset.StorePressureFlow = true;
    SetXmlText(paint::PressureFlowGraph(), preset.PressureFlow);
    preset.coBSplines = paint::GeneralPen::BSpilnes;
    preset.coClosedSpline = shape.closedSpline;
    preset.coSameRadius = shape.constantRadius;
    preset.coHideHelpers = shape.hideLines;
}

// Names the preset after the current mode or, failing that, the tool, captures the live state,
// puts it first in the list and saves the list at once. The result reports only the save: on false
// the preset is still in the list.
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
    // Tries the bare name, then the suffixes 1 to 99: with "Draw" and "Draw1" taken the result is
    // "Draw2". If all 100 are taken, the bare name set above stays and is a duplicate.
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

// Applies each group its switch allows. The tool comes first, because a declined voxel/surface
// switch ends the whole call, and the edit mode follows it so that the curves are handled for the
// tool then active. Some fields of the preset, VoxelToolID and MtlIndex, may be rewritten on the
// way.
void ApplyPreset(OnePreset& p) {
    using namespace opt;
    PresetsSettings& s = p.Sets;
    voxel::FlattenFlowCurve.changed = 0;
    if (s.StoreCurrentTool && !Empty(p.ToolName)) {
        if (!ApplyToolGroup(p)) return;
    } else if (!Empty(p.ToolParam)) {
        // Also the path of ApplyToolPreset and ApplyStartupPreset, which turn StoreCurrentTool
        // off: the stored parameters go to whichever tool is active, after a reset so that its
        // previous settings do not mix in.
        if (paint::BasicTool* tool = paint::GetActiveTool()) {
            tool->ResetMembers(tool);
            LoadFromText(tool, p.ToolParam);
        }
    }
    // Cleared outside the edit-mode group, so curves edited before do not stay marked when that
    // group is switched off or its hash fails.
    for (int i = 0; i < paint::kPressureCurveCount; ++i) paint::GetPressureCurve(i).edited = false;
    if (s.StoreEMode) ApplyEditModeGroup(p);
    // Has to come after the edit-mode group, when the edited flags tell which curves the preset
    // supplied.
    if (paint::BasicTool* tool = paint::GetActiveTool()) paint::ResetPressureCurves(*tool);

    if (s.StoreRadius) GeneralPen.PenRadius = p.Radius;
    if (s.StoreDepth) GeneralPen.DeepDegree = p.Depth;
    if (s.StoreFocal) {
        GeneralPen.FocalShift = p.Focal;
        GeneralPen.Falloff = p.Falloff;
    }
    // Applies whether the value came from the preset or was there before. With Falloff at 0,
    // PenFalloffCurve returns 1 at every distance.
    if (!ShowFocalShift) GeneralPen.FocalShift = 0;
    if (!ShowFalloff) GeneralPen.Falloff = 0;
    if (s.StoreColors) {
        UnpackColor(p.Color, GeneralPen.Color);
        UnpackColor(p.Color2, GeneralPen.Color2);
        paint::UseCurrentColor = !p.IgnoreColor;
    }
    if (s.StoreOpacity) GeneralPen.ColorOpacity = p.Opacity;
    if (s.StoreSpecular) GeneralPen.SpecularDegree = p.Specular;
    if (s.StoreSpeclOpacity) paint::SpecularOpacity = p.SpecOpacity;
    if (s.StorePenShape) ApplyPenShapeGroup(p);
    if (s.StoreStrip) {
        paint::SelectLibrarySubfolder(paint::kStripLibrary, Text(p.StripsFolder));
        SelectStripByName(Text(p.StripName));
    }
    if (s.StoreSmooth) paint::SmoothDegree = p.Smooth;
    if (s.StoreMaterial) ApplyMaterialGroup(p);
    // Empty text means no pattern was captured; checking it before the reset keeps the current
    // fill settings in that case.
    if (s.StoreFillPattern && !Empty(p.Filler)) {
        paint::FillTool& fill = paint::GetFillTool();
        fill.ResetMembers(&fill);
        LoadFromText(&fill, p.Filler);
    }
    One2DCurve& flatten = voxel::FlattenFlowCurve;
    // A flatten curve of 17 points or more is replaced by the two end points (0, 0) and (1, 1);
    // one of 16 is kept.
    if (flatten.PointCount() > 16) {
        flatten.Points.ResetMembers(&flatten.Points);
        flatten.AddPoint(0, 0, kCurvePointFixedX);
        flatten.AddPoint(1, 1, kCurvePointFixedX);
        flatten.Rebuild();
    }
    // Shape modes 2 and 3 keep no points in the list, matching CapturePreset, which does not store
    // any for them.
    if (paint::ShapeMode == 2 || paint::ShapeMode == 3) paint::StrokePointList.NValues = 0;
}

// An index out of range or an empty slot does nothing. The tool panel is rebuilt here and not in
// ApplyPreset, so tool and startup presets are applied without a rebuild from this code.
void PresetsManager::ApplyPresetAt(int index) {
    if (index < 0 || index >= Presets.Count() || !Presets[index]) return;
    ApplyPreset(*Presets[index]);
    paint::RebuildToolPanel();
}

// Reads "#n" as an index and anything else as a name. With 10 pens "#4" gives 4, while "#10",
// "#-1" and a bare "#" give -1. Text after the digits is ignored.
int ResolvePenIndex(const char* name, int count, std::string (*nameOf)(int)) {
    if (!name || !name[0]) return -1;
    if (name[0] == '#') {
        char* end = nullptr;
        const long n = std::strtol(name + 1, &end, 10);
        if (end == name + 1 || n < 0 || n >= count) return -1;
        return int(n);
    }
    int found = -1;
    // Runs to the end of the list, so among pens with equal names the last one wins.
    for (int i = 0; i < count; ++i)
        if (nameOf(i) == name) found = i;
    return found;
}

// An unknown name or the pen already current changes nothing, and such a pen is not added to the
// random set here either.
void SelectPenShapeByName(const char* name, bool addToRandomSet) {
    if (!paint::CurrentPen || !name || !name[0]) return;
    const int index = ResolvePenIndex(name, paint::PenShapeCount(), &paint::PenFileName);
    if (index < 0 || index == paint::CurrentPenIndex) return;
    paint::SelectPenShape(index, addToRandomSet);
}

// Unlike a pen, an unknown or empty strip name is not ignored: it selects strip 0. The search
// starts at 1, so strip 0 is reached only this way.
void SelectStripByName(const char* name) {
    if (!paint::CurrentStrip) return;
    int index = -1;
    if (name && name[0])
        for (int i = 1; i < paint::StripCount(); ++i)
            if (paint::StripFileName(i) == name) index = i;
    // Tested before the fallback to 0, so strip 0 is deactivated and activated again even when it
    // is already current.
    if (index >= 0 && index == paint::CurrentStripIndex) return;
    if (index < 0) index = 0;
    paint::BasicPenShape* strip = paint::StripAt(index);
    if (!strip) return;
    // The old strip is deactivated while CurrentStrip still points to it; after the assignment it
    // could no longer be reached here.
    paint::DeactivatePenShape(paint::CurrentStrip);
    paint::CurrentStrip = strip;
    paint::CurrentStripIndex = index;
    paint::ActivatePenShape(strip);
}

// Finds the tool's record or creates it on first use, so the result is null only for a null key.
// Later calls return the record in memory and do not read the file again.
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
    // Read last, over the captured state: members the file does not supply keep the values that
    // were live when the record was made.
    made->LoadXmlFile(OptionFileReadPath(ToolPresetPath(key).c_str()).c_str());
    return made;
}

// Looks where SaveToolPreset writes, not where GetToolPreset reads. The error_code overload makes
// a failed lookup count as not stored instead of throwing.
bool ToolPresetStored(const char* key) {
    if (!key) return false;
    const std::string path = PresetWritePath(ToolPresetPath(key).c_str());
    std::error_code ec;
    return std::filesystem::is_regular_file(diskfile::DiskPath(path.c_str(), false), ec);
}

void SaveToolPreset(const char* key) {
    if (!paint::CurrentPen || !key) return;
    OneToolPreset* preset = GetToolPreset(key);
    CapturePreset(*preset);
    // Must follow the capture, which has just overwritten Sets with the global switches.
    SetToolPresetSwitches(*preset);
    preset->SaveXmlFile(PresetWritePath(ToolPresetPath(key).c_str()).c_str());
}

void ApplyToolPreset(const char* toolName) {
    using namespace opt;
    if (!paint::CurrentPen || !toolName) return;
    OneToolPreset* preset = GetToolPreset(toolName);
    if (!preset) return;
    // A reference, so the switches below change the cached record itself. Material and the tool
    // are excluded because the tool has already been chosen by the caller's name; strip, focal
    // shift and pen shape hang on one option.
    PresetsSettings& s = preset->Sets;
    s.StoreMaterial = false;
    s.StoreStrip = s.StoreFocal = s.StorePenShape = StorePenShapeForTools;
    s.StoreRadius = StorePenRadiusForTools;
    s.StoreCurrentTool = false;
    s.StoreEMode = true;
    // With this off and the point list empty, ApplyEditModeGroup replaces neither the current flow
    // graph and spline options nor the stroke points.
    preset->StorePressureFlow = false;
    preset->SelPoints.ResetMembers(&preset->SelPoints);
    const int selectionBefore = paint::ShapeMode;
    const int pressureBefore = paint::StrokeMode;
    ApplyPreset(*preset);
    // If the shape mode was 0 and remains 0, the pressure mode in use before is put back; if it
    // was or becomes another, the preset's choice stands.
    if (selectionBefore == 0 && paint::ShapeMode == 0) paint::StrokeMode = pressureBefore;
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
    // Saved and restored around the call, so the stored switches survive startup. With the tool
    // step off, ApplyPreset cannot open the voxel/surface dialog or return early.
    const bool material = s.StoreMaterial, tool = s.StoreCurrentTool, emode = s.StoreEMode;
    s.StoreMaterial = s.StoreCurrentTool = s.StoreEMode = false;
    p.FlatternCurveChanged = false;
    ApplyPreset(p);
    s.StoreMaterial = material;
    s.StoreCurrentTool = tool;
    s.StoreEMode = emode;
    paint::SetPenChannels(EnableChannels);
    ClampStartupPenValues();
}

// Replaces "#n" references by file names where possible. With 10 pens, "#3" stays, "#7" becomes
// the file name of pen 7 or stays "#7" if it has none, and "#12" and "#-1" become "#0". Plain
// names and "#" without digits pass unchanged.
std::string RepairShapeName(const char* name, int count, std::string (*nameOf)(int)) {
    const std::string kept = name ? name : "";
    if (kept.empty() || kept[0] != '#') return kept;
    char* end = nullptr;
    const long n = std::strtol(kept.c_str() + 1, &end, 10);
    if (end == kept.c_str() + 1 || (n >= 0 && n < 6)) return kept;
    if (n >= 6 && n < count) {
        std::string file = nameOf(int(n));
        return file.empty() ? "#" + std::to_string(n) : file;
    }
    return "#0";
}

int GetPenPreviewByName(const char* name) {
    if (!name || !name[0]) return -1;
    const int count = paint::PenShapeCount();
    int index = -1;
    if (name[0] == '#') {
        const long n = std::strtol(name + 1, nullptr, 10);
        // An index outside the list (also a negative one) shows shape 0.
        index = n >= 0 && n < count ? int(n) : 0;
    } else {
        for (int i = 0; i < count; ++i) {
            paint::BasicPenShape* pen = paint::PenShapeAt(i);
            // Curve pens are left out of the name search; their names go on to the picture file
            // lookup.
            if (pen && !paint::IsCurvePen(pen) && paint::PenFileName(i) == name) index = i;
        }
    }
    if (index >= 0) {
        paint::BasicPenShape* pen = paint::PenShapeAt(index);
        // A "#" reference names no file, so an empty slot gives -1; a plain name goes on to the
        // picture file.
        if (pen || name[0] == '#') return pen ? pen->GetDepthPreview() : -1;
    }
    return paint::PictureFilePreview(name, false);
}

// As for pens, the last match wins and a name without a loaded strip is looked up as a picture
// file; strip names have no "#" form here.
int GetStripPreviewByName(const char* name) {
    if (!name || !name[0]) return -1;
    int index = -1;
    for (int i = 1; i < paint::StripCount(); ++i)
        if (paint::StripFileName(i) == name) index = i;
    if (index >= 0)
        if (paint::BasicPenShape* strip = paint::StripAt(index)) return strip->GetDepthPreview();
    return paint::PictureFilePreview(name, true);
}

// Replaces the list or puts the file's presets in front of it. In the second case the present
// entries are parked in local arrays, so the file is read into empty ones. Zeroing NValues after
// each handover keeps a pointer from being counted by two arrays.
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
        // Drops quick-access items the file may have brought before the parked ones return.
        QA.ResetMembers(&QA);
        for (int i = 0; i < keptQA.Count(); ++i) QA.Add(keptQA[i]);
        keptQA.NValues = 0;  // now held by QA
    }
    const int penCount = paint::PenShapeCount();
    const int materialCount = paint::MaterialCount();
    // Repairs names and looks up preview numbers again, as the stored ones need not fit the pens
    // and materials now loaded. Parked presets are not in the list yet and keep theirs.
    for (int i = 0; i < Presets.Count(); ++i) {
        OnePreset* p = Presets[i];
        if (!p) continue;
        p->ShapeName.Set(RepairShapeName(Text(p->ShapeName), penCount, &paint::PenFileName).c_str());
        p->PenPreview = GetPenPreviewByName(Text(p->ShapeName));
        p->StripPreview = GetStripPreviewByName(Text(p->StripName));
        p->MtlPreview = p->MtlIndex >= 0 && p->MtlIndex < materialCount ? paint::MaterialPreview(p->MtlIndex) : -1;
        // A stored texture name overrides the preview found through the index.
        if (!Empty(p->MtlPreviewTexture)) p->MtlPreview = LoadTextureFile(Text(p->MtlPreviewTexture), false, false);
        for (int k = 0; k < p->RPens.Count(); ++k)
            if (OneRandomPen* r = p->RPens[k]) r->PreviewTexture = GetPenPreviewByName(Text(r->Name));
    }
    // Importing A and B into a list holding C gives A, B, C. This also runs when reading failed,
    // so the existing presets come back.
    for (int i = 0; i < kept.Count(); ++i) {
        kept[i]->SetParent(&Presets);
        Presets.Add(kept[i]);
    }
    kept.NValues = 0;
    return read;
}

}  // namespace ui
