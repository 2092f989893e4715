// The operations shared by the start menu's command texts and the script
// functions.
#include "script/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "app/startup/app_main.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "script/start_menu.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/main_interface.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/options/user_folders.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/command_services.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace script {

namespace {

constexpr int kKeyEnter = 13;

ui::BaseWidget* FindInTree(ui::BaseWidget* w, const std::string& name) {
    if (!w || w->Dead) return nullptr;
    const bool lazy = std::any_of(w->Callbacks.begin(), w->Callbacks.end(),
                                  [](const ui::WBaseCallback* r) { return r->Event == ui::kEventBuildNow; });
    if (lazy && !w->SendEvent(ui::kEventBuildNow)) return nullptr;
    if (w->Name == name) return w;
    for (size_t i = 0; i < w->Children.size(); ++i)
        if (ui::BaseWidget* f = FindInTree(w->Children[i], name)) return f;
    return nullptr;
}

int g_passesLeft = 0;
bool CountDownPasses() {
    if (g_passesLeft <= 0) return true;
    --g_passesLeft;
    return false;
}

std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

ui::BaseWidget* FindWidgetByName(const char* name) {
    if (!name) return nullptr;
    const std::string wanted = name;
    // A lazily built widget may add top-level widgets while it builds.
    const std::vector<ui::BaseWidget*> roots = ui::TopLevelWidgets();
    for (ui::BaseWidget* r : roots)
        if (ui::BaseWidget* f = FindInTree(r, wanted)) return f;
    return nullptr;
}

void ClickWidget(ui::BaseWidget* widget) {
    if (!widget) return;
    widget->SendEvent(ui::kEventLeftDown);
    widget->SendEvent(ui::kEventLeftUp);
}

void RunMainLoopPasses(int steps) {
    if (steps <= 0) return;
    const int saved = g_passesLeft;
    g_passesLeft = steps;
    ui::GetDialogPlatform().runModalLoop(CountDownPasses);
    g_passesLeft = saved;
}

const char* RoomKeyOfScriptName(const std::string& name) {
    static const char* const kNames[][2] = {{"Paint", "Paint"}, {"Tweak", "Sculpt"}, {"UV", "UV"},
                                            {"Retopo", "Retopo"}, {"Voxels", "Voxels"}, {"Render", "Render"}};
    for (const auto& n : kNames)
        if (name == n[0]) return n[1];
    return "";
}

int RoomIndexOfScriptName(const std::string& name) {
    const char* key = RoomKeyOfScriptName(name);
    const int room = *key ? ui::FindRoomIndex(key) : -1;
    return room < 0 ? 0 : room;
}

void ImportForPainting(PaintImport kind, const std::string& path) {
    // Only the paint scene counts here: a volume, a retopology mesh or
    // another room does not make a model to merge into.
    const bool empty = scene::AppScene.Faces.Count() == 0;
    if (path.empty()) {
        const int merge = empty ? 0 : 1;
        switch (kind) {
            case PaintImport::PerPixel: ui::ImportPerPixelModelDialog(merge); break;
            case PaintImport::MicroVertex: ui::OpenModelDialog(merge); break;
            case PaintImport::Ptex: ui::OpenModelDialog(merge + 2); break;
            case PaintImport::Reference: ui::ImportReferenceMeshDialog(merge); break;
        }
        return;
    }
    auto import = [&](scene::PaintScene& into, scene::PaintScene* reference) {
        switch (kind) {
            case PaintImport::PerPixel: return into.ImportModel(reference, path.c_str());
            case PaintImport::MicroVertex: return into.ImportModelForMicroVertices(path.c_str(), reference, false);
            case PaintImport::Ptex: return into.ImportModelForMicroVertices(path.c_str(), reference, true);
            case PaintImport::Reference: into.ImportReferenceModel(reference, path.c_str()); return true;
        }
        return false;
    };
    if (empty) {
        import(scene::AppScene, nullptr);
    } else {
        scene::PaintScene* processed = scene::CurrentPaintScene;
        auto temporary = std::make_unique<scene::PaintScene>();
        if (import(*temporary, &scene::AppScene)) scene::AppScene.MergeFrom(*temporary);
        scene::CurrentPaintScene = processed;
    }
    app::Frame().rebuildRequest = true;
}

void StartNewVoxelVolume() {
    paint::ActivateToolByName("VOX_SCULPT_TOOL");
    voxel::ResetMergeTransforms();
    voxel::GetVoxelTool().AddNewVolume();
}

void AllVisibleVolumesToSurface() {
    if (!voxel::CurrentVolume) return;
    DynArray<voxel::VoxTreeBranch*> branches;
    std::vector<voxel::VoxTreeBranch*> stack{&voxel::VoxLayerTree};
    while (!stack.empty()) {
        voxel::VoxTreeBranch* b = stack.back();
        stack.pop_back();
        for (int i = b->ChildObjects.Count() - 1; i >= 0; --i) stack.push_back(b->ChildObjects[i]);
        voxel::VolumeObject* v = b->volume;
        if (!v || b->Instance || v->surfaceMode || !v->visible || !b->Visible) continue;
        b->VoxSurf = true;
        voxel::SyncSurfaceMode(b);
    }
}

void CurrentVolumeToSurface() {
    if (!voxel::CurrentVolume) return;
    if (voxel::VoxTreeBranch* b = voxel::CurrentVoxTreeBranch()) {
        b->VoxSurf = true;
        voxel::SyncSurfaceMode(b);
    }
}

void SelectVoxelMode(int mode) { voxel::GetVoxelTool().SelectMode(mode, true); }

bool SelectPrimitiveShape(const std::string& word) {
    static const std::pair<const char*, int> kShapes[] = {{"cube", 1}, {"cylinder", 3}, {"sphere", 0},
                                                          {"tube", 6}, {"cone", 4},     {"ellipse", 2},
                                                          {"n-gon", 7}, {"gear", 8}};
    for (const auto& s : kShapes)
        if (word == s.first) {
            SelectPrimitiveShapeIndex(s.second);
            return true;
        }
    return false;
}

void SelectPrimitiveShapeIndex(int shape) {
    SelectVoxelMode(38);
    voxel::PrimitiveShapeIndex = shape;
}

void ResetMergeOptions() {
    voxel::MergeWithoutVoxelizing = false;
    voxel::MergeToSeparateVolumes = false;
    voxel::MergeToSeparateInstances = false;
    voxel::RespectNegativeVolumes = true;
    voxel::MergeAsSkin = false;
    voxel::InSkinThickness = 6.0f;
    voxel::OutSkinThickness = 0.0f;
}

void MergeFile(const std::string& path) {
    SelectVoxelMode(31);
    if (path.empty()) {
        voxel::OpenMergeDialog();
        return;
    }
    voxel::MergeFromCommand = true;
    if (voxel::LoadMergeObject(path.c_str())) voxel::FitMergeObjectToSceneScale(voxel::GetVoxelTool());
}

void SphereAt(float x, float y, float z, float radius, bool subtract) {
    if (!(radius > 0)) return;
    voxel::VolumeObject* v = voxel::CurrentVolume;
    if (!v) return;
    if (v->surfaceMode) {
        comms::cMat4 m;
        m.SetIdentity();
        m.At(0, 0) = m.At(1, 1) = m.At(2, 2) = radius;  // row vectors: scaling, then the move
        m.At(3, 0) = x;
        m.At(3, 1) = y;
        m.At(3, 2) = z;
        voxel::MergeSphereIntoVolume(v, radius, m);
    } else {
        v->applyBrushDab(x, y, z, radius, subtract, false);
    }
}

bool ActivateVoxelModeByName(const char* name) {
    Enumerator* list = voxel::GetVoxelTool().GetModeList();
    if (!list || !name) return false;
    const int mode = list->GetValueByName(name);
    if (mode < 0) return false;
    voxel::GetVoxelTool().SelectMode(mode, true);
    return true;
}

void ApplyActiveTool() { paint::GetActiveTool()->OnKeyDown(kKeyEnter); }

void ApplyActiveToolAlternate() {
    const uint8_t saved = voxel::AlternateApply;
    voxel::AlternateApply = 1;
    ApplyActiveTool();
    voxel::AlternateApply = saved;
}

void ApplyVoxelTool() { voxel::GetVoxelTool().OnKeyDown(kKeyEnter); }

void ApplyVoxelToolAlternate() {
    const uint8_t saved = voxel::AlternateApply;
    voxel::AlternateApply = 1;
    ApplyVoxelTool();
    voxel::AlternateApply = saved;
}

void RepairImport(bool voxels, bool shell) {
    if (voxel::AlternateApply) {
        if (voxels)
            ui::ImportForRepairAsVoxels();
        else
            ui::ImportForRepairPlain();
    } else {
        ui::ImportForRepair(voxels, true, shell, StartMenuBools[0] != 0, StartMenuBools[1] != 0);
    }
}

void RetopoPenImport() {
    paint::ActivateToolByName("RetopoTool");
    retopo::QuietRetopoMeshImport();
}

void OpenSceneOrPage(const std::string& text) {
    if (text.find(".qx") != std::string::npos) {
        if (ui::AskSaveBeforeClear()) ui::LoadSceneInPlace(text);
        return;
    }
    OpenStartMenuPage(text.c_str());
}

bool FindRecentSceneFile(std::string& path) {
    ClassArray<_str>& recent = ui::opt::RecentFiles();
    for (int i = recent.Count() - 1; i >= 0; --i) {
        const std::string entry = recent[i]->c_str();
        if (Lower(entry).find(".qx") == std::string::npos) continue;
        if (FILE* f = ui::OpenFile(entry.c_str(), "rb")) {
            ui::CloseFile(f);
            path = entry;
            return true;
        }
    }
    return false;
}

void OpenRecentScene() {
    std::string path;
    if (FindRecentSceneFile(path)) ui::OpenRecentPath(path.c_str());
}

}  // namespace script
