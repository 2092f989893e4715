// The retopology room's exports: the whole mesh, its selected faces and one
// file per visible group, each through the mesh save dialog.
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "comms/io/meshio.h"
#include "comms/io/meshmaterial.h"
#include "comms/io/polymesh.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_room_tool.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"

namespace retopo {

namespace {

// The mesh file dialog: one filter per codec that reads (open) or writes
// (save) its format, in codec order, "obj" by default.
bool RunMeshFileDialog(ui::BasicFileDialog& dialog, bool open, const char* key, char* folder, std::string* path) {
    // The buffer comes in holding the caller's default folder. The same key is read here and
    // written after the dialog is accepted, so each key keeps a folder of its own.
    ui::GetRememberedFolder(key, folder);
    comms::cMeshIO::Init();
    for (int i = 0; i < comms::cMeshIO::GetNumCodecs(); ++i) {
        // Saving lists the codecs that can encode and opening those that can decode, so a format
        // that works one way appears in one dialog alone.
        if (!(open ? comms::cMeshIO::CanDecode(i) : comms::cMeshIO::CanEncode(i))) continue;
        const char* name = comms::cMeshIO::GetCodecName(i);
        if (!name || !*name) continue;
        const std::string ext = name;
        // A codec named "obj" gives the label "obj files" and the pattern "*.obj".
        dialog.SetFilter((ext + " files").c_str(), ("*." + ext).c_str());
    }
    dialog.SetDefaultExtension("obj");
    // A cancelled dialog leaves here, before the folder is remembered and with *path untouched.
    if (!ui::RunFileDialog(dialog, folder, true)) return false;
    ui::SetRememberedFolder(key, folder);
    const char* chosen = dialog.GetFileName();
    // An accepted dialog without a file name counts as cancelled for the caller, though its folder
    // has been remembered by now.
    if (!chosen || !*chosen) return false;
    *path = chosen;
    return true;
}

}  // namespace

// initialFolder must not be null, since it is printed with %s; a text longer than the buffer is
// cut off. An empty one is passed on without expansion.
bool RunMeshSaveDialog(const char* key, const char* initialFolder, std::string* path) {
    char folder[ui::kFolderBufferSize];
    std::snprintf(folder, sizeof folder, "%s", initialFolder);
    if (*folder) ui::ExpandUserDataPath(folder);
    ui::SaveFileDialog dialog;
    return RunMeshFileDialog(dialog, false, key, folder, path);
}

bool RunMeshOpenDialog(std::string* path) {
    char folder[ui::kFolderBufferSize];
    std::snprintf(folder, sizeof folder, "%s", "UserData\\");
    ui::ExpandUserDataPath(folder);
    ui::OpenFileDialog dialog;
    return RunMeshFileDialog(dialog, true, ui::kOpenObjFolderKey, folder, path);
}

// Makes a group name usable as one part of a file name: "Ear:L" becomes "Ear_L" and a null name an
// empty string.
_str SafeFilePart(const char* name) {
    std::string s = name ? name : "";
    for (char& c : s)
        if (c == '/' || c == '\\' || c == ':') c = '_';
    // The search resumes at the underscore just written, which can't form a new pair of dots:
    // "a...b" becomes "a_.b" and "...." becomes "__".
    for (size_t at = s.find(".."); at != std::string::npos; at = s.find("..", at)) s.replace(at, 2, "_");
    _str out;
    out.string.Assign(s.c_str());
    return out;
}

// Clears texture paths in the caller's mesh before writing it, so the callers here pass a
// temporary mesh and not the tool's own.
bool SaveRetopoModelFile(comms::PolyMesh& mesh, const std::string& path) {
    // The UV set's name serves the merges into the paint model, which name
    // a set by it; as a map it would name a picture that does not exist.
    const size_t slash = path.find_last_of("/\\");
    // The last slash stays in the folder: "out/a.obj" gives "out/", while a bare "a.obj" gives an
    // empty folder and leaves references relative to the working directory.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    for (comms::cMeshMaterial& m : mesh.materials)
        for (comms::cMeshTextureSlot& slot : m.TextureSlots) {
            if (slot.Path.IsEmpty()) continue;
            const comms::MapReference ref = comms::ReferToMap(slot.Path.text, path.c_str());
            const std::string file = !ref.fromModel.empty() && ref.fromModel[0] == '/' ? ref.fromModel : folder + ref.fromModel;
            // With the error code, a path that can't be examined yields false rather than an
            // exception, and its slot is cleared like that of a missing file.
            std::error_code error;
            if (ref.fromModel.empty() || !std::filesystem::is_regular_file(file, error)) slot.Path.Set("");
        }
    return comms::cMeshIO::SaveMesh(&mesh, path.c_str());
}

namespace {

// The Shown flag of the faces decides what is written; ExportGroupsTo relies on this to pick out
// one group at a time.
bool SaveShownFaces(RetopoTool& tool, const char* name, const std::string& path) {
    comms::PolyMesh mesh;
    tool.Mesh.ExportShownToMesh(mesh, tool.RetopoExtrusion, name, -1);
    return SaveRetopoModelFile(mesh, path);
}

}  // namespace

void RetopoTool::ExportRawMesh() {
    std::string path;
    if (RunMeshSaveDialog(ui::kSaveObjFolderKey, "UserData\\", &path)) SaveShownFaces(*this, path.c_str(), path);
}

void RetopoTool::ExportSelected() {
    std::string path;
    if (!RunMeshSaveDialog(ui::kSaveObjFolderKey, "UserData\\", &path)) return;
    comms::PolyMesh mesh;
    Mesh.ExportSelectedToMesh(mesh, RetopoExtrusion, path.c_str());
    SaveRetopoModelFile(mesh, path);
}

void RetopoTool::ExportGroups() {
    std::string path;
    if (RunMeshSaveDialog(ui::kSaveObjFolderKey, "UserData\\", &path)) ExportGroupsTo(path.c_str());
}

void RetopoTool::ExportGroupsTo(const char* chosen) {
    if (!chosen) return;
    const std::string path = chosen;
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    // A dot counts as the start of an extension only after the last slash: in "my.dir/mesh" the
    // dot is at 2 and the slash at 6, so the whole path is the stem.
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? path.substr(0, dot) : path;
    const std::string ext = hasExt ? path.substr(dot + 1) : "";
    // The loop below overwrites the Shown flag of the faces for each group, so the user's own
    // choice is kept here and put back at the end.
    std::vector<char> shown(size_t(Mesh.Faces.NValues));
    for (int f = 0; f < Mesh.Faces.NValues; ++f) shown[size_t(f)] = Mesh.Faces[f].Shown;
    for (int g = 0; g < Mesh.Groups.Count(); ++g) {
        const RetopoGroup* group = Mesh.Groups[g];
        if (!group || !group->Visible) continue;
        const char* name = group->Name.c_str();
        // Choosing "out/head.obj" with a visible group "Ear:L" writes "out/head_Ear_L.obj".
        const std::string file = stem + "_" + SafeFilePart(name).c_str() + "." + ext;
        // Membership alone decides here, so a face that was hidden before the export is still
        // written when its group is visible.
        for (int f = 0; f < Mesh.Faces.NValues; ++f) Mesh.Faces[f].Shown = Mesh.Faces[f].Group == g;
        SaveShownFaces(*this, name, file);
    }
    for (int f = 0; f < Mesh.Faces.NValues && f < int(shown.size()); ++f) Mesh.Faces[f].Shown = shown[size_t(f)] != 0;
    // The flags were rewritten above, so the mesh is marked as changed even when the restored
    // values equal the old ones.
    Mesh.Changed = true;
}

bool ExportRetopoMesh() {
    GlobalRetopoTool().ExportRawMesh();
    return false;
}

// Saves without a dialog; the path serves both as the name given to the export and as the target
// file. A null or empty path is refused.
bool SaveRetopoMeshFile(const char* path) {
    if (!path || !*path) return false;
    return SaveShownFaces(GlobalRetopoTool(), path, path);
}

}  // namespace retopo
