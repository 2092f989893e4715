// The open handlers of the File menu: clearing the scene, opening a scene
// file or a recent entry, importing a model for painting or as a reference,
// merging a model or another scene into the current one, the samples of the
// start window, and the retopology and UV layout imports. They ask, choose
// files and dispatch; the paint scene and the scene file code do the loading.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/scopedrestore.h"
#include "app/startup/app_main.h"
#include "io/exchange/mesh_codec_lists.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/clustered_mesh.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "script/commands.h"
#include "ui/commands/start_window.h"
#include "ui/menus/generated_objects.h"
#include "ui/commands/commands.h"
#include "ui/options/file_dialogs.h"
#include "ui/menus/file_menu.h"
#include "ui/options/folder_states.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/pen_interface.h"
#include "ui/file_commands/file_commands.h"
#include "io/exchange/vertex_positions.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/spatial.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string RemoveAll(std::string text, const std::string& what) {
    for (size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
    return text;
}

std::string ExtensionOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

// The folder the model dialogs start in while nothing is remembered for
// them; the game's samples put their own folder here.
char g_modelFolder[kFolderBufferSize] = "Samples";

// The open-file dialog of the models: one filter of every readable mesh
// format; with scenes, the scene files too.
void SetModelDialogFilter(OpenFileDialog& dialog, bool filesSuffix, bool withScenes) {
    char names[1024] = "";
    char patterns[1024] = "";
    app::AppendReadableMeshExtensions(names, sizeof names, "", ",");
    app::AppendReadableMeshExtensions(patterns, sizeof patterns, "*.", ";");
    std::string description = names;
    std::string pattern = patterns;
    if (filesSuffix) description += " files";
    if (withScenes) {
        description += ",qx files";
        pattern += ";*.qx";
    }
    dialog.SetFilter(description.c_str(), pattern.c_str());
    dialog.SetDefaultExtension("obj");
}

bool RunModelDialog(bool filesSuffix, bool withScenes, std::string* path) {
    OpenFileDialog dialog;
    SetModelDialogFilter(dialog, filesSuffix, withScenes);
    GetRememberedFolder(kOpenObjFolderKey, g_modelFolder);
    if (!RunFileDialog(dialog, g_modelFolder, true)) return false;
    SetRememberedFolder(kOpenObjFolderKey, g_modelFolder);
    *path = dialog.GetFileName() ? dialog.GetFileName() : "";
    return !path->empty();
}

std::string DiskPath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::vector<voxel::VolumeObject*> TreeVolumes() {
    DynArray<voxel::VolumeObject*> list;
    voxel::CollectVolumes(&voxel::VoxLayerTree, list);
    std::vector<voxel::VolumeObject*> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

// Imports into a temporary scene and merges it into the application's scene;
// the scene the per-face code works on is put back whatever the import did.
template <class Import>
void MergeThroughTemporary(Import import) {
    auto temporary = std::make_unique<scene::PaintScene>();
    scene::PaintScene* context = scene::CurrentPaintScene;
    const bool imported = import(*temporary);
    if (imported) scene::AppScene.MergeFrom(*temporary);
    scene::CurrentPaintScene = context;
    temporary.reset();
    app::Frame().rebuildRequest = true;
}

// A scene file merged: its volumes join the current layer tree; per pixel,
// the scale question converts the merged volumes to this scene's units.
void MergeSceneFile(const std::string& path, bool askScale) {
    MergeThroughTemporary([&](scene::PaintScene& temporary) {
        const std::vector<voxel::VolumeObject*> before = TreeVolumes();
        voxel::SetSceneMergeFlags(true);
        const bool loaded = scene::LoadSceneFile(temporary, path.c_str());
        if (loaded && askScale) {
            std::vector<voxel::VolumeObject*> merged;
            for (voxel::VolumeObject* v : TreeVolumes())
                if (std::find(before.begin(), before.end(), v) == before.end()) merged.push_back(v);
            AskMergeScale(temporary, scene::AppScene, merged);
        }
        voxel::SetSceneMergeFlags(false);
        scene::ShowSceneLoadLosses();
        // What a damaged file still held is merged too.
        return loaded || scene::LastSceneLoad().opened;
    });
}

}  // namespace

void LoadSceneInPlace(const std::string& path) {
    if (!scene::LoadSceneFile(scene::AppScene, path.c_str()) && scene::LastSceneLoad().opened) {
        // What could be read stays; a save goes to a new name, so that the
        // part cannot replace the damaged file.
        scene::CurrentSceneName.Set("");
        scene::ShowSceneLoadLosses();
    }
    app::Frame().rebuildRequest = true;
}

bool IsSceneFilePath(const char* path) { return path && Lower(path).find(".qx") != std::string::npos; }

bool AskSaveBeforeClear(bool evenUnmodified) {
    if (!evenUnmodified && !scene::IsSceneModified()) return true;
    const int answer = ShowModalDialog("WANT_TO_SAVE_BEFORE_CLEAR", " ", DialogButtonsSaveContinueCancel, 2);
    if (answer == 2) return true;
    if (answer != 1) return false;
    // Going on after a save that did not happen would lose the scene.
    if (!SaveSceneAs()) return false;
    scene::ClearUndoStore();
    return true;
}

comms::cMat4 MergeScaleMatrix(float fileScale, const comms::cVec3& fileShift, float currentScale,
                              const comms::cVec3& currentShift) {
    return comms::cMat4::UniformScaling(1.0f / fileScale) * comms::cMat4::Translation(fileShift) *
           comms::cMat4::Translation(-currentShift) * comms::cMat4::UniformScaling(currentScale);
}

bool AskMergeScale(const scene::PaintScene& loaded, const scene::PaintScene& current,
                   const std::vector<voxel::VolumeObject*>& merged) {
    const float fileScale = loaded.DisplayScale;
    const float currentScale = current.DisplayScale;
    if (!std::isfinite(fileScale) || fileScale == 0 || !std::isfinite(currentScale)) return false;
    if (std::fabs(fileScale - currentScale) <= 0.001f || TreeVolumes().empty()) return false;
    static const char* const kButtons[] = {"Scale", "Don't_scale"};
    if (ShowModalDialogKeys("Scene_has_different_scale", " ", kButtons, 2, 0, nullptr, nullptr, nullptr, 0) != 1)
        return false;
    const comms::cMat4 m = MergeScaleMatrix(fileScale, loaded.ModelShift, currentScale, current.ModelShift);
    for (voxel::VolumeObject* volume : merged) {
        if (!volume) continue;
        const comms::cMat4 placed = volume->volumeToWorld * m;
        if (!voxel::InSurfaceMode(volume)) {
            if (!volume->SetTransform(placed)) comms::LogMessage("A merged volume keeps its placement: singular scale");
            continue;
        }
        comms::cMat4 inverse;
        if (!comms::cMat4::Invert(placed, inverse)) {
            comms::LogMessage("A merged volume keeps its placement: singular scale");
            continue;
        }
        volume->volumeToWorld = placed;
        volume->worldToVolume = inverse;
    }
    return true;
}

bool ClearScene() {
    if (!AskSaveBeforeClear()) return false;
    scene::AppScene.Clear(false);
    app::Frame().rebuildRequest = true;
    return false;
}

bool OpenSceneFile() {
    // The opened scene replaces this one: a modified one is offered for
    // saving first.
    if (!AskSaveBeforeClear()) return false;
    static char folder[kFolderBufferSize] = "UserData\\";
    ExpandUserDataPath(folder);
    GetRememberedFolder(kSaveMeshFolderKey, folder);
    OpenFileDialog dialog;
    dialog.SetFilter("QX files", "*.qx");
    dialog.SetFilter("QX files preview", "*.qx.jpg");
    dialog.SetDefaultExtension("qx");
    if (!RunFileDialog(dialog, folder, true)) return false;
    SetRememberedFolder(kSaveMeshFolderKey, folder);
    const std::string path = dialog.GetFileName() ? dialog.GetFileName() : "";
    if (!path.empty()) LoadSceneInPlace(path);
    return false;
}

bool OpenRecentPath(const char* entry) {
    std::string path = entry ? entry : "";
    if (!path.empty() && path[0] == '#') path.erase(0, 1);
    if (path.empty()) return false;
    if (!AskSaveBeforeClear()) return false;
    if (Lower(ExtensionOf(path)) == "qx") {
        LoadSceneInPlace(path);
        scene::CurrentSceneName.Set(path.c_str());
    } else if (path.find("(ref)") != std::string::npos) {
        scene::AppScene.ImportReferenceModel(nullptr, RemoveAll(path, "(ref)").c_str());
    } else if (path.find("(dp)") != std::string::npos) {
        scene::AppScene.ImportModel(nullptr, RemoveAll(path, "(dp)").c_str());
    } else {
        scene::AppScene.ImportModelForMicroVertices(path.c_str(), nullptr, false);
    }
    app::Frame().rebuildRequest = true;
    return true;
}

bool OpenRecentFile() {
    BaseWidget* item = GetCurrentWidget();
    if (!item) return false;
    OpenRecentPath(item->Hint.c_str());
    return false;
}

bool ImportReferenceMeshDialog(int flags) {
    const bool merge = flags & 1;
    if (!merge && !AskSaveBeforeClear()) return false;
    std::string path;
    if (!RunModelDialog(true, false, &path)) return false;
    if (merge) {
        MergeThroughTemporary([&](scene::PaintScene& temporary) {
            temporary.ImportReferenceModel(&scene::AppScene, path.c_str());
            return true;
        });
    } else {
        scene::AppScene.ImportReferenceModel(nullptr, path.c_str());
        app::Frame().rebuildRequest = true;
    }
    return false;
}

bool ImportPerPixelModelDialog(int flags) {
    const bool merge = flags & 1;
    if (!merge && !AskSaveBeforeClear()) return false;
    std::string path;
    if (!RunModelDialog(false, merge, &path)) return false;
    // The retopology mesh survives the model's opening.
    ScopedRestore opening(&retopo::ModelOpening);
    retopo::ModelOpening = true;
    if (!merge) {
        scene::AppScene.ImportModel(nullptr, path.c_str());
        app::Frame().rebuildRequest = true;
    } else if (IsSceneFilePath(path.c_str())) {
        MergeSceneFile(path, true);
    } else {
        MergeThroughTemporary(
            [&](scene::PaintScene& temporary) { return temporary.ImportModel(&scene::AppScene, path.c_str()); });
    }
    return false;
}

bool OpenModelDialog(int flags) {
    paint::BasicTool* tool = paint::GetActiveTool();
    if (tool && std::strcmp(tool->name.c_str(), "VOX_SCULPT_TOOL") == 0) {
        voxel::GetVoxelTool().SelectMode(31, true);
        voxel::GetVoxelTool().SelectMergeMesh();
        return false;
    }
    const bool merge = flags & 1;
    const bool ptex = flags & 2;
    if (merge && AnyUVSetMarked()) return ImportPerPixelModelDialog(1);
    if (!merge && !AskSaveBeforeClear()) return false;
    std::string path;
    if (!RunModelDialog(false, merge, &path)) return false;
    // The retopology mesh survives the model's opening.
    ScopedRestore opening(&retopo::ModelOpening);
    retopo::ModelOpening = true;
    if (!merge) {
        scene::AppScene.ImportModelForMicroVertices(path.c_str(), nullptr, ptex);
        app::Frame().rebuildRequest = true;
    } else if (IsSceneFilePath(path.c_str())) {
        MergeSceneFile(path, false);
    } else {
        MergeThroughTemporary([&](scene::PaintScene& temporary) {
            return temporary.ImportModelForMicroVertices(path.c_str(), &scene::AppScene, ptex);
        });
    }
    return false;
}

bool OpenDroppedFile(const char* path, int kind, int merge) {
    if (!path || !*path) return false;
    const std::string file = path;
    if (!merge && !AskSaveBeforeClear()) return false;
    ScopedRestore opening(&retopo::ModelOpening);
    retopo::ModelOpening = true;
    if (merge) {
        if (IsSceneFilePath(path))
            MergeSceneFile(file, false);
        else if (AnyUVSetMarked())
            MergeThroughTemporary(
                [&](scene::PaintScene& temporary) { return temporary.ImportModel(&scene::AppScene, file.c_str()); });
        else
            MergeThroughTemporary([&](scene::PaintScene& temporary) {
                return temporary.ImportModelForMicroVertices(file.c_str(), &scene::AppScene, false);
            });
        return true;
    }
    if (IsSceneFilePath(path)) {
        LoadSceneInPlace(file);
        return true;
    }
    switch (kind) {
        case 0: scene::AppScene.ImportModel(nullptr, path); break;
        case 1: scene::AppScene.ImportModelForMicroVertices(path, nullptr, false); break;
        case 2: scene::AppScene.ImportReferenceModel(nullptr, path); break;
        default: return false;
    }
    app::Frame().rebuildRequest = true;
    return true;
}

namespace {

// The voxel cells: a new empty volume in the voxel tool, then what the cell
// starts with. The start menu's "vox:" commands take the same steps.
void OpenVoxelSample(int code) {
    // The new sculpture's steps are no tool's.
    const voxel::StepsOfNoTool started;
    script::StartNewVoxelVolume();
    switch (code) {
        case 200: script::MergeFile(""); break;  // mode 31 and the tool's mesh dialog
        case 202: script::SphereAt(0, 0, 0, 20, false); break;
        case 203: script::SphereAt(0, 0, 0, 40, false); break;
        case 204: script::SphereAt(0, 0, 0, 80, false); break;
        case 205: script::SelectPrimitiveShapeIndex(1); break;
        case 206: script::SelectPrimitiveShapeIndex(3); break;
        default: break;  // 201: the empty volume alone
    }
    if (voxel::VolumeObject* volume = voxel::CurrentVolume) {
        volume->RefreshSurface();
        voxel::FrameVolume(*volume);
    }
    app::Frame().rebuildRequest = true;
}

}  // namespace

bool OpenSampleModel(int code) {
    if (code >= 200 && code <= 206) {
        OpenVoxelSample(code);
        return true;
    }
    if (code < 0 || code >= 200) return true;
    const bool perPixel = code >= 100;
    const int texture = SamplePreviewTexture(code);
    const std::string name = texture == -1 ? std::string() : SampleNameOfTexture(texture);
    if (name.empty()) {
        comms::LogMessage("The start window has no sample in cell %d", code);
        return true;
    }
    std::string path;
    if (name.find("_custom") != std::string::npos) {
        if (!RunModelDialog(true, false, &path)) return true;
    } else {
        path = "Samples/" + name + ".obj";
    }
    const bool imagePlane = !perPixel && path.find("plane1x1") != std::string::npos;
    // A sample replaces the scene: a modified one is offered for saving
    // first (the image plane asks on its own).
    if (!imagePlane && !AskSaveBeforeClear()) return true;
    CloseStartWindow();
    if (imagePlane) {
        ImportImagePlane();
        return true;
    }
    // The retopology mesh survives the model's opening.
    ScopedRestore opening(&retopo::ModelOpening);
    retopo::ModelOpening = true;
    if (perPixel && path.find("plane1x1") != std::string::npos)
        scene::AppScene.ImportModel(nullptr, "Samples/TiledSubdividedPlane.obj");
    else if (perPixel)
        scene::AppScene.ImportModel(nullptr, path.c_str());
    else
        scene::AppScene.ImportModelForMicroVertices(path.c_str(), nullptr, false);
    app::Frame().rebuildRequest = true;
    return true;
}

void PrepareGameSampleFolder() {
    comms::cStr folder = comms::cIO::FullPath("Samples/TF2/");
    comms::cStr writable = folder;
    comms::cIO::MapToWriteFolder(writable);
    const std::string from = DiskPath(folder.c_str());
    const std::string to = DiskPath(writable.c_str());
    if (from != to) {
        // The samples are copied where the dialog may also write beside them.
        std::error_code error;
        std::filesystem::create_directories(to, error);
        for (const auto& entry : std::filesystem::directory_iterator(from, error)) {
            if (!entry.is_regular_file(error)) continue;
            std::filesystem::copy_file(entry.path(), std::filesystem::path(to) / entry.path().filename(),
                                       std::filesystem::copy_options::skip_existing, error);
        }
    }
    // The next model dialog starts there, whatever folder an earlier import
    // left behind: the folder remembered for the dialog's list of model
    // extensions comes before the one of "OPENOBJ".
    OpenFileDialog models;
    SetModelDialogFilter(models, false, false);
    SetRememberedFolder(FileDialogKey(models).c_str(), writable.c_str());
    SetRememberedFolder(kOpenObjFolderKey, writable.c_str());
    comms::cIO::SetPlace("Models", writable.c_str());
    std::snprintf(g_modelFolder, sizeof g_modelFolder, "%s", writable.c_str());
}

bool ImportGameSampleMesh(int flags) {
    PrepareGameSampleFolder();
    paint::ActivateToolByName("StdPen");
    return ImportPerPixelModelDialog(flags);
}

bool ChooseModelToImport(std::string* path) {
    static char folder[kFolderBufferSize] = "Samples\\";
    char names[1024] = "";
    app::AppendReadableMeshExtensions(names, sizeof names, "", ",");
    OpenFileDialog dialog;
    dialog.SetFilter(names, names);
    dialog.SetDefaultExtension("obj");
    GetRememberedFolder(kOpenObjFolderKey, folder);
    if (!RunFileDialog(dialog, folder, true)) return false;
    SetRememberedFolder(kOpenObjFolderKey, folder);
    *path = dialog.GetFileName() ? dialog.GetFileName() : "";
    return !path->empty();
}

bool ImportForRetopoDialog() {
    if (!AskSaveBeforeClear()) return false;
    std::string path;
    if (ChooseModelToImport(&path)) voxel::AutoRetopoFromFile(path.c_str());
    return false;
}

bool ImportPositions() {
    if (scene::AppScene.Faces.Count() == 0) return false;
    std::string path;
    if (!ChooseModelToImport(&path)) return false;
    io::ImportVertexPositions(scene::AppScene, path.c_str());
    return true;
}

bool ReplaceGeometryDialog() {
    std::string path;
    return ChooseModelToImport(&path) && ReplaceSceneGeometry(path.c_str());
}

bool ReplaceSceneGeometry(const char* path) { return path && *path && scene::AppScene.ReplaceGeometry(path); }

bool ImportForAutoRetopo() { return ImportForRetopoDialog(); }

bool ImportUVDialog() {
    std::string path;
    if (!RunModelDialog(true, false, &path)) return false;
    scene::AppScene.ImportUVLayout(path.c_str());
    return false;
}

}  // namespace ui
