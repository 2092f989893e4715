// The File menu's exports to the bridge applications, the hand-back of the
// result to the application that asked for it, and the huge-mesh import.
#include <string>

#include "io/exchange/mesh_codec_lists.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "io/exchange/export_state.h"
#include "io/exchange/model_import.h"
#include "retopo/mesh/tool_modes.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "ui/file_commands/bridge_exchange.h"
#include "ui/menus/bridge_import.h"
#include "ui/file_commands/file_commands.h"
#include "ui/kit/localized_text.h"
#include "ui/file_commands/map_commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/pen_interface.h"
#include "voxel/tool/tool_services.h"

namespace ui {

namespace {

enum class Exported { kVoxels, kRetopoMesh, kModel };

std::string Absolute(const std::string& path) {
    const comms::cStr full = comms::cIO::FullPath(path.c_str());
    return full.text ? full.text : "";
}

void Export(Exported what, const std::string& path) {
    switch (what) {
        case Exported::kVoxels: voxel::ExportVoxelMesh(path.c_str(), false); break;
        case Exported::kRetopoMesh: retopo::SaveRetopoMeshFile(path.c_str()); break;
        case Exported::kModel: io::RunModelExport(scene::AppScene, path.c_str(), 2); break;
    }
}

bool SendToApplication(Exported what, int application) {
    BridgeExportedTextures().clear();
    const std::vector<BridgeApplication>& apps = BridgeApplications();
    if (application < 0 || application >= int(apps.size())) return false;
    const std::string exportFile = apps[size_t(application)].ExportFilePath;
    if (what != Exported::kRetopoMesh) io::NeedFullTexturePath = apps[size_t(application)].NeedFullTexturePath;
    std::string path;
    if (!ChooseBridgeExportFile(application, &path)) {
        io::NeedFullTexturePath = false;
        return false;
    }
    path = Absolute(path);
    Export(what, path);
    // The application gets its answer files whatever the export reported.
    WriteBridgeExportFilesTo(path, exportFile);
    io::NeedFullTexturePath = false;
    return true;
}

bool BringBack(Exported what) {
    if (BridgeResultPath.empty()) return false;
    BridgeExportedTextures().clear();
    const std::string path = Absolute(BridgeResultPath);
    if (what == Exported::kModel) {
        io::SilentExport = true;
        io::NeedFullTexturePath = !BridgeTexOutputFolder.empty();
    }
    Export(what, path);
    io::SilentExport = false;
    io::NeedFullTexturePath = false;
    WriteBridgeExportFiles(path);
    return true;
}

}  // namespace

bool ExportToApp(int application) { return SendToApplication(Exported::kModel, application); }
bool ExportVoxelsToApp(int application) { return SendToApplication(Exported::kVoxels, application); }
bool ExportRetopoToApp(int application) { return SendToApplication(Exported::kRetopoMesh, application); }

bool BringModelBackToApp() { return BringBack(Exported::kModel); }
bool BringRetopoMeshBackToApp() { return BringBack(Exported::kRetopoMesh); }
bool BringVoxelsBackToApp() { return BringBack(Exported::kVoxels); }

bool ImportHugeMesh() {
    if (DialogButtonsOk.empty()) InitDialogButtonSets();
    if (scene::AppScene.Faces.Count() == 0) {
        // Shown as it stands: the text is made of two localized keys.
        const std::string text = std::string("#") + GetLocalizedText("IMPORT_HUGE_MESH_DESC") + " " +
                                 GetLocalizedText("UNABLE_IMPORT_HUGE_MESH");
        ShowModalDialog(text.c_str(), "IMPORT_HUGE_MESH", DialogButtonsOk, 0);
        return false;
    }
    if (ShowModalDialog("IMPORT_HUGE_MESH_DESC", "IMPORT_HUGE_MESH", DialogButtonsOkCancel, 0) == 2) return false;
    static char folder[kFolderBufferSize] = "Samples\\";
    OpenFileDialog dialog;
    char extensions[1024] = "", patterns[1024] = "";
    app::AppendReadableMeshExtensions(extensions, sizeof extensions, "", ",");
    app::AppendReadableMeshExtensions(patterns, sizeof patterns, "*.", ";");
    dialog.SetFilter((std::string(extensions) + " files").c_str(), patterns);
    dialog.SetDefaultExtension("obj");
    GetRememberedFolder(kOpenObjFolderKey, folder);
    if (!RunFileDialogRemembered(dialog, folder)) return false;
    SetRememberedFolder(kOpenObjFolderKey, folder);
    const char* path = dialog.GetFileName();
    // The huge mesh shares the painted model's UV layout: its shape becomes
    // the current layer's displacement.
    if (path && *path && scene::AppScene.MorphFromMeshFile(path)) return true;
    comms::LogMessage("The huge mesh %s could not be read.", path ? path : "");
    ShowModalDialog("UNABLE_IMPORT_HUGE_MESH", "IMPORT_HUGE_MESH", DialogButtonsOk, 0);
    return false;
}

}  // namespace ui
