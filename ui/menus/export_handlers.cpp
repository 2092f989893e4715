// The save and export handlers of the File and Textures menus: the paint
// model written out whole, subdivided or as its UV layout, the Ptex channel
// imports, the free file names of the model libraries, and a retopology
// group or volume layer dropped on a model panel stored as a model.
#include <cstdio>
#include <string>

#include "ClassEngine/diskfile.h"
#include "app/startup/app_flags.h"
#include "io/exchange/mesh_codec_lists.h"
#include "comms/core/log.h"
#include "io/exchange/model_export.h"
#include "io/exchange/model_import.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/libraries/model_stamps.h"
#include "paint/libraries/pen_libraries.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_mapping.h"
#include "ui/commands/drag_metadata.h"
#include "ui/file_commands/file_commands.h"
#include "voxel/data/voxel_export.h"
#include "voxel/layers/vox_tree.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/commands.h"
#include "ui/options/file_dialogs.h"
#include "ui/menus/file_menu.h"
#include "ui/options/folder_states.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/commands/pen_interface.h"
#include "voxel/tool/room_services.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"

namespace ui {

namespace {


// The save dialog of the writable mesh formats, one filter per format in
// codec order, from the folder remembered under "SAVEOBJ"; it offers the
// model's name beside the model.
bool RunWritableFormatDialog(const char* defaultExtension, std::string* path) {
    // Static, so the buffer keeps its content between calls. The remembered folder is read after
    // the default has been expanded, so that it can replace it.
    static char folder[kFolderBufferSize] = "UserData\\";
    ExpandUserDataPath(folder);
    GetRememberedFolder(kSaveObjFolderKey, folder);
    SaveFileDialog dialog;
    char extensions[1024] = "";
    // The list is built at run time from the codecs, so a format added there shows up here without
    // a change.
    app::AppendWritableMeshExtensions(extensions, sizeof extensions, "", ",");
    // The filter takes the list as it is: one entry per extension.
    dialog.SetFilter("", extensions);
    dialog.SetDefaultExtension(defaultExtension);
    const std::string proposed = ProposedExportFile(folder, defaultExtension);
    if (!RunFileDialog(dialog, folder, true, proposed.c_str())) return false;
    // Reached after the dialog was confirmed; a cancel leaves the remembered folder as it was.
    SetRememberedFolder(kSaveObjFolderKey, folder);
    *path = dialog.GetFileName() ? dialog.GetFileName() : "";
    // A null file name became an empty string above, so callers that get true can rely on a path
    // that is not empty.
    return !path->empty();
}

// Keeps the case, unlike the helper for dropped files: "Head.OBJ" gives "OBJ". A dot before the
// last slash is part of a folder, so "set.v2/head" gives an empty string.
std::string ExtensionOf(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

// The five menu commands below differ just in the channel they pass. The result is false on each
// path, after a cancel as after an import, so it tells nothing about success.
bool ImportPtex(int channel) {
    static char folder[kFolderBufferSize] = "UserData\\";
    ExpandUserDataPath(folder);
    GetRememberedFolder(kLoadTexFolderKey, folder);
    OpenFileDialog dialog;
    dialog.SetFilter("ptx - files", "*.ptx");
    dialog.SetDefaultExtension("ptx");
    if (!RunFileDialog(dialog, folder, true)) return false;
    SetRememberedFolder(kLoadTexFolderKey, folder);
    const char* path = dialog.GetFileName();
    if (path && *path) io::ImportPtexChannelFile(scene::AppScene, path, channel);
    return false;
}

}  // namespace

// The level runs against the face count: the File menu passes 2 for the item marked X4, 1 for X16
// and 0 for X64. False comes back whether or not a file was written.
bool ExportSubdividedObj(int level) {
    static char folder[kFolderBufferSize] = "UserData\\";
    ExpandUserDataPath(folder);
    GetRememberedFolder(kSaveObjFolderKey, folder);
    SaveFileDialog dialog;
    dialog.SetFilter("obj files", "*.obj");
    dialog.SetDefaultExtension("obj");
    const std::string proposed = ProposedExportFile(folder, "obj");
    if (!RunFileDialog(dialog, folder, true, proposed.c_str())) return false;
    SetRememberedFolder(kSaveObjFolderKey, folder);
    const char* path = dialog.GetFileName();
    if (path && *path) io::ExportPaintObjectObj(scene::AppScene, path, level, 1);
    return false;
}

bool ExportObject(int mode) {
    // With no paint vertices but voxels shown in the paint room, there is no paint object to
    // write, so the command goes to the voxel exporter, and the dialog below is skipped.
    if (app::Flags().vertexPaintImportEnabled && ShowVoxelsInPaintRoom && scene::AppScene.Vertices.Count() == 0 &&
        voxel::VoxelVolumeExists()) {
        voxel::ExportVoxelScene();
        return false;
    }
    // The folder store also keeps the last extension used, under its own key. An empty entry falls
    // back to "obj" in the dialog call.
    char remembered[kFolderBufferSize] = "obj";
    GetRememberedFolder(kDefaultExtensionKey, remembered);
    std::string path;
    if (!RunWritableFormatDialog(remembered[0] ? remembered : "obj", &path)) return false;
    io::ExportObjectToFile(path.c_str(), mode != 0);
    const std::string extension = ExtensionOf(path);
    // A name typed without extension leaves the earlier choice in place, so the next dialog still
    // proposes a usable format.
    if (!extension.empty()) SetRememberedFolder(kDefaultExtensionKey, extension.c_str());
    return false;
}

// Proposes "obj" each time and does not record the chosen extension, so an export of the layout
// leaves the default of ExportObject untouched.
bool ExportUVDialog() {
    std::string path;
    if (!RunWritableFormatDialog("obj", &path)) return false;
    io::RunModelExport(scene::AppScene, path.c_str(), 1);
    return false;
}

bool ImportPtexColor() { return ImportPtex(0); }
bool ImportPtexSpecular() { return ImportPtex(1); }
bool ImportPtexDisplacement() { return ImportPtex(2); }
bool ImportPtexAbsolutePosition() { return ImportPtex(3); }
bool ImportPtexVectorDisplacement() { return ImportPtex(4); }

// Turns a free-form name into one file name: "a/b:c" becomes "a_b_c". An empty name becomes "_",
// so the result has at least one character.
std::string SafeFileName(const std::string& name) {
    std::string out;
    // Read as unsigned char, so bytes of 128 and above, as in UTF-8 text, pass through; as
    // negative chars they would test below 32 and be replaced.
    for (unsigned char c : name) {
        const bool reserved = c < 32 || c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                              c == '<' || c == '>' || c == '|' || c == 127;
        out += reserved ? '_' : char(c);
    }
    // "." and ".." would name a folder.
    if (out.empty() || out.find_first_not_of('.') == std::string::npos) out = "_" + out;
    return out;
}

// Tries "Head.obj", then "Head_01.obj", "Head_02.obj" and on to "Head_999.obj". An empty result
// means that all of these exist, and the caller must test for it. The folder may come with or
// without a closing slash.
std::string FreeModelFileName(const std::string& folder, const std::string& name) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    base += SafeFileName(name);
    std::string path = base + ".obj";
    if (!diskfile::Exists(path.c_str())) return path;
    for (int i = 1; i <= 999; ++i) {
        char suffix[16];
        // Two digits are a minimum width, so 7 gives "_07.obj" and 120 gives "_120.obj"; the
        // longest suffix, eight characters, fits the buffer.
        std::snprintf(suffix, sizeof suffix, "_%02d.obj", i);
        path = base + suffix;
        if (!diskfile::Exists(path.c_str())) return path;
    }
    comms::LogMessage("No free model file name for \"%s\" in %s", name.c_str(), folder.c_str());
    return "";
}

// Panel 0 is the object library, 1 the spline library and 2 the retopology library. True for a
// group means that the file was written and added to the library; for a layer it is the voxel
// exporter's result.
bool StoreDraggedItemAsModel(int panel) {
    if (panel < 0 || panel > 2) return false;
    auto* carried = dynamic_cast<DragMetadata*>(DragSourceObject());
    if (!carried || !carried->owner) return false;
    if (auto* group = dynamic_cast<retopo::RetopoGroup*>(carried->owner)) {
        // Only a group the retopology mesh still holds.
        retopo::ClusteredMesh* mesh = retopo::RetopoMesh();
        // The index doubles as the null test for the mesh: without a mesh the loop does not run,
        // the index stays -1 and the function leaves before mesh is used below.
        int index = -1;
        for (int g = 0; mesh && g < mesh->Groups.Count(); ++g)
            if (mesh->Groups[g] == group) index = g;
        if (index < 0) return false;
        // The pointer may refer to the group's own string, so the group must stay alive and keep
        // its name until the export and the messages are done.
        const char* name = group->Name.c_str() && *group->Name.c_str() ? group->Name.c_str() : "Group";
        paint::ModelsFolder& folder = panel == 0   ? paint::ObjectStampLibrary()
                                      : panel == 1 ? paint::SplineStampLibrary()
                                                   : paint::RetopoStampLibrary();
        const std::string path = FreeModelFileName(folder.CurrentFolderPath() ? folder.CurrentFolderPath() : "", name);
        if (path.empty()) return false;
        comms::PolyMesh out;
        // Nothing has been written yet at this point, so a group without shown faces leaves no
        // file behind.
        if (!mesh->ExportShownToMesh(out, 0.0f, name, index)) {
            comms::LogMessage("StoreDraggedItemAsModel : the group %s shows no faces", name);
            return false;
        }
        if (!comms::cMeshIO::SaveMesh(&out, path.c_str())) {
            comms::LogMessage("StoreDraggedItemAsModel : %s could not be written", path.c_str());
            return false;
        }
        // Added after the save succeeded, so a failed write does not leave an entry in the
        // library.
        folder.AddItem(path.c_str());
        paint::CountModelLibraryChange();
        return true;
    }
    // Tried after the group test, since a retopology group returns from the block above on each
    // path. Spline profiles have an exporter of their own; panels 0 and 2 share the other one.
    if (voxel::VoxTreeBranch* layer = voxel::BranchOfDragObject(carried))
        return panel == 1 ? layer->ExportSplineProfile() : voxel::ExportLayerToModelLibrary(layer, panel);
    return false;
}

}  // namespace ui
