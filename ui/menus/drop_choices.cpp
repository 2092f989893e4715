// What a file dropped on the interface can become in the current room and
// scene: the list of choices, the choice, and its action.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup/app_flags.h"
#include "io/exchange/mesh_codec_lists.h"
#include "paint/tools/basic_tool.h"
#include "paint/transform/still_image.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/background.h"
#include "ui/file_commands/file_commands.h"
#include "ui/menus/file_menu.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/navigation.h"
#include "ui/panels/panels.h"
#include "voxel/tool/room_services.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"

namespace ui {

// Holds the path while an import command runs. WithPendingVoxelFile sets it just before the call
// and clears it right after, because those commands are called with no path of their own.
std::string PendingVoxelImportFile;

namespace {

// Gives the extension in lower case without its dot, so "Head.OBJ" becomes "obj". A dot inside a
// folder name does not count: in "C:\v1.2\mesh" the last dot is at 5 and the last slash at 7, so
// the result is empty.
std::string LowerExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string e = path.substr(dot + 1);
    // tolower is undefined for negative values, which bytes above 127 are where char is signed;
    // the cast keeps them in range.
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// Compares whole entries of a comma-separated list, so "tif" does not match "tiff". The extension
// must come in lower case already; the entries are lowered here.
bool InList(const std::string& extension, const char* list) {
    if (extension.empty()) return false;
    std::string rest = list;
    for (size_t at; !rest.empty();) {
        at = rest.find(',');
        std::string e = rest.substr(0, at);
        for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (e == extension) return true;
        // After the last entry there is no comma, at is npos, and emptying rest ends the loop.
        rest = at == std::string::npos ? "" : rest.substr(at + 1);
    }
    return false;
}

bool IsReadableModel(const std::string& extension) {
    char list[1024] = "";
    app::AppendReadableMeshExtensions(list, sizeof list, "", ",");
    return InList(extension, list);
}

// The result is true whatever the import did. The path must not be null, since it is assigned to a
// std::string.
template <class F>
bool WithPendingVoxelFile(const char* path, F run) {
    PendingVoxelImportFile = path;
    run();
    PendingVoxelImportFile.clear();
    return true;
}

}  // namespace

// The pointer belongs to the input state's string and holds until that string is next changed.
const char* FileToOpen() { return Input().DroppedFile.c_str(); }

bool UseDroppedPictureAsReference() {
    const int axis = paint::GetCurrentPicture(false);
    paint::LoadPictureIntoPlane(axis, Input().DroppedFile.c_str());
    // Opened whether or not the picture loaded, so it can be placed at once.
    paint::ShowPicturePanel(true);
    return true;
}

// The order of the entries becomes the order of the buttons, and a code needs its case in
// RunDroppedFileChoice. A null path or a name without extension gives an empty list.
std::vector<DropChoice> DroppedFileChoices(const char* path, const DropContext& c) {
    std::vector<DropChoice> out;
    const std::string e = LowerExtension(path ? path : "");
    if (e == "qx") {
        out.push_back({"MergeQXInNewScene", 104});
        if (c.hasVertices || c.volumeCurrent) out.push_back({"MergeQX", 105});
    } else if (IsReadableModel(e)) {
        // Simple voxel mode wins over the room: with it on, a model dropped in Paint gets 501, 502
        // and 500 and none of the Paint choices.
        if (c.simpleVoxelMode || c.room == "Voxels") {
            if (c.simpleVoxelMode) {
                out.push_back({"SimpleImportForVoxelizing", 501});
                out.push_back({"SimpleImportForSurfaceVoxelizing", 502});
            }
            out.push_back({"MergeVoxelMesh", 500});
        } else if (c.room == "Paint") {
            out.push_back({"MergePPInNewScene", 100});
            out.push_back({"MergeMVInNewScene", 101});
            out.push_back({"MergeRefInNewScene", 102});
            if (c.hasVertices) out.push_back({"MergeInCurrScene", 103});
        } else if (c.room == "Retopo") {
            out.push_back({"MergeRetopoMesh", 400});
        }
        out.push_back({"CreateNewPen", 301});
        out.push_back({"CreateNewStrip", 302});
    } else if (InList(e, "bmp,png,jpg,dds,tga,tif,tiff,exr,mclp")) {
        out.push_back({"CreateNewPen", 301});
        out.push_back({"CreateNewStrip", 302});
    }
    if (e == "penpack") {
        out.push_back({"UnpackToPens", 303});
        out.push_back({"UnpackToStrips", 304});
    }
    // Tested apart from the chain above, so these add to the pen and strip choices. A tif stops at
    // those two, because this list is shorter.
    if (InList(e, "bmp,png,jpg,dds,tga")) {
        out.push_back({"AddRefImage", 1});
        if (c.hasVertices && c.room == "Paint") out.push_back({"AddNewLayerWithImage", 2});
        out.push_back({"CreateNewMtl", 305});
        out.push_back({"CreateNewMask", 306});
        out.push_back({"SetAsBackground", 307});
    }
    return out;
}

// Returns an index into keys, or -1 for nothing to do. A single key is taken without asking: a qx
// file dropped with no vertices and no current volume runs 104 at once.
int ChooseFromList(const std::vector<std::string>& keys) {
    if (keys.empty()) return -1;
    if (keys.size() == 1) return 0;
    std::vector<const char*> buttons;
    for (const std::string& k : keys) buttons.push_back(k.c_str());
    buttons.push_back("Cancel");
    const int answer =
        ShowModalDialogKeys("DROPPED_FILE_CHOICE", " ", buttons.data(), int(buttons.size()), 0, nullptr, nullptr, nullptr, 0);
    // Answers count from 1 and Cancel comes last. With three keys, 1 to 3 become 0 to 2, while 4
    // and 0 become -1.
    return answer >= 1 && answer <= int(keys.size()) ? answer - 1 : -1;
}

bool RunDroppedFileChoice(int code, const char* path) {
    switch (code) {
        case 1: return UseDroppedPictureAsReference();
        case 2: return AddLayerWithDroppedImage();
        case 100: return OpenDroppedFile(path, 0, 0);
        case 101: return OpenDroppedFile(path, 1, 0);
        case 102: return OpenDroppedFile(path, 2, 0);
        case 103: return OpenDroppedFile(path, 0, 1);
        case 104: return OpenDroppedFile(path, 0, 0);
        case 105: return OpenDroppedFile(path, 0, 1);
        case 301:
        case 303: return DropFileOnPens(0);
        case 302:
        case 304: return DropFileOnPens(1);
        case 305: return CreateMaterialFromDroppedFile(-1);
        case 306: return DropFileOnMasks();
        case 307: return SetDroppedImageAsBackground();
        case 400: return retopo::ImportMeshFileToRetopo(path);
        case 500:
            voxel::GetVoxelTool().SelectMode(31, true);
            return voxel::MergeMeshFile(path, false);
        case 501: return WithPendingVoxelFile(path, [] { SimpleImportForVoxelizing(); });
        case 502: return WithPendingVoxelFile(path, [] { SimpleImportForSurfaceVoxelizing(); });
        default: return false;
    }
}

bool ChooseDroppedFileAction() {
    // A copy, so the path stays the same while the modal dialog is open, even if the input state
    // changes.
    const std::string path = Input().DroppedFile;
    paint::BasicTool* tool = paint::GetActiveTool();
    DropContext context;
    context.room = tool && tool->GetRoomName() ? tool->GetRoomName() : "";
    context.hasVertices = scene::AppScene.Vertices.Count() > 0;
    context.volumeCurrent = voxel::HasCurrentVolume();
    context.simpleVoxelMode = app::Flags().simpleVoxelMode;
    const std::vector<DropChoice> choices = DroppedFileChoices(path.c_str(), context);
    std::vector<std::string> keys;
    for (const DropChoice& c : choices) keys.push_back(c.key);
    const int chosen = ChooseFromList(keys);
    // keys was filled in step with choices, so the index fits both. The action's own result is
    // dropped, and a cancelled choice also returns true.
    if (chosen >= 0 && chosen < int(choices.size())) RunDroppedFileChoice(choices[size_t(chosen)].code, path.c_str());
    return true;
}

}  // namespace ui
