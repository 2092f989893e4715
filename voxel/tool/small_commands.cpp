// Small commands of the voxel tool: the sketch help, clearing the volume
// cache folder, the outline-points dialog of the pen panel and the texture
// chooser of a custom shader's texture parameter.

#include <cctype>
#include <cstring>
#include <string>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/render/render.h"
#include "comms/widgets/widget.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/kit/modal_dialog.h"
#include "ui/commands/pen_interface.h"
#include "ui/options/user_folders.h"
#include "voxel/settings/outline.h"
#include "voxel/settings/param_records.h"
#include "voxel/tool/pen_bar.h"
#include "voxel/settings/pick_params.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/shader_params.h"
#include "voxel/tool/small_commands.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

void VoxelSculptTool::HowToUseSketch() { ui::ShowModalDialog("", "SKETCH_TOOl_HELP", ui::DialogButtonsOk, 0); }

// ---------------------------------------------------------------------------
// The cache folder

namespace {

// Treats both slash directions as equal, but letter case must match. It does not resolve relative
// parts, so callers pass full paths.
bool SamePath(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] == '\\' ? '/' : a[i], y = b[i] == '\\' ? '/' : b[i];
        if (x != y) return false;
    }
    return true;
}

// Both sides are compared as full paths, because a stored cache path and a listed file name may be
// written differently. Volumes not flagged as cached do not protect a file.
bool UsedByCachedVolume(const std::string& full) {
    for (int i = 0; i < VolumeList.Count(); ++i) {
        const VolumeObject* v = VolumeList[i];
        if (v && v->inCache && SamePath(comms::cIO::FullPath(v->cachePath.c_str()).text, full)) return true;
    }
    return false;
}

}  // namespace

// Answer 1 is the confirmation; any other leaves the cache alone. With no cached volume in the
// list the folder is removed in one call, otherwise the files are tested one by one against the
// volumes.
void ClearAllCache() {
    if (ui::ShowModalDialog(" ", "SURE_CLEAR_CACHE", ui::DialogButtonsOkCancel, 0) != 1) return;
    bool anyCached = false;
    for (int i = 0; i < VolumeList.Count() && !anyCached; ++i) anyCached = VolumeList[i] && VolumeList[i]->inCache;
    if (!anyCached) {
        comms::cIO::RemoveFolder(kCacheFolder, true);
        return;
    }
    // The data of a cached volume lives only in its cache file: those files
    // stay, every other one goes.
    comms::cList<comms::cStr> files;
    comms::cIO::ListFilesRecursive(kCacheFolder, files);
    int kept = 0;
    for (int i = 0; i < files.count; ++i) {
        const std::string full = comms::cIO::FullPath(files.items[i].text).text;
        if (UsedByCachedVolume(full))
            ++kept;
        else
            comms::cIO::RemoveFile(files.items[i].text);
    }
    comms::LogMessage("ClearAllCache: %d cache files of cached volumes kept\n", kept);
}

// ---------------------------------------------------------------------------
// The outline-points dialog

void EditOutlinePoints() {
    // The dialog works on this local record. Its slots reach the outline only through
    // OutlineFromSlots, after the dialog was confirmed.
    RectParams record;
    const int n = Outline.points.Count() < RectParams::kSlots ? Outline.points.Count() : RectParams::kSlots;
    for (int i = 0; i < n; ++i) {
        const comms::cVec3& p = Outline.points[i];
        record.PP[i].X = p.x, record.PP[i].Y = p.y, record.PP[i].Z = p.z;
    }
    PickedPointIndex = -1;
    // Clicks in the view pick outline points, not an area stroke, while the
    // dialog is open.
    const bool savedDrawOnPlane = DrawOnPlane;
    const int savedShape = paint::ShapeMode;
    DrawOnPlane = false;
    paint::ShapeMode = 0;
    Outline.capture = 1;
    Outline.shape = 0;
    // Clicks in the view fill the slots while the dialog is open.
    auto* capture = new PickCapture();
    const int captureId = comms::AddWidget(capture, PickCapture::kLayer);
    // An id of -1 means the widget was not taken on, so it is still owned here and has to be
    // deleted here.
    if (captureId == -1) delete capture;
    const int answer = ui::ShowModalDialog(" ", "RectDrawParams_HINT", ui::DialogButtonsOkCancel, 0, &record);
    // The widget may have gone while the dialog ran. Comparing the pointer keeps the removal from
    // hitting another widget that now holds the id.
    if (captureId != -1 && comms::GetWidgetById(captureId) == capture) comms::RemoveWidgetById(captureId, true);
    Outline.capture = 0;
    // The saved settings return before the answer is looked at, so cancelling restores them as
    // well.
    DrawOnPlane = savedDrawOnPlane;
    paint::ShapeMode = savedShape;
    PickedPointIndex = -1;
    if (answer != 1) return;
    // When the slots give no outline, DrawOnPlane keeps the value it had before the dialog.
    if (!OutlineFromSlots(record)) return;
    DrawOnPlane = true;
    Outline.Refresh();
}

void EditPlaneParams() { EditOutlinePoints(); }

// ---------------------------------------------------------------------------
// The texture chooser of a custom shader

std::string CustomShaderFolderOf(const char* shaderName) {
    // A null name becomes an empty string and fails the prefix test below. "Custom/Gold/mcubes"
    // splits into folder "Gold" and file "mcubes", and "Gold" is returned only if the shader list
    // has an entry starting with "Custom/Gold/".
    const std::string name = shaderName ? shaderName : "";
    // "Custom/<folder>/<file>", one plain folder name that the custom-shader
    // list knows.
    const std::string prefix = "Custom/";
    if (name.compare(0, prefix.size(), prefix) != 0) return "";
    const size_t slash = name.find('/', prefix.size());
    if (slash == std::string::npos) return "";
    const std::string folder = name.substr(prefix.size(), slash - prefix.size());
    const std::string file = name.substr(slash + 1);
    if (!IsPlainFolderName(folder) || !IsPlainFolderName(file)) return "";
    for (int i = 0; i < ShaderList.Count(); ++i) {
        const ShaderPreviewStrct* e = ShaderList[i];
        if (!e) continue;
        const std::string listed = e->name.text ? e->name.text : "";
        // The closing slash belongs to the comparison: without it the folder "Gold" would also
        // match an entry of "Golden".
        if (listed.compare(0, prefix.size() + folder.size() + 1, prefix + folder + "/") == 0) return folder;
    }
    return "";
}

namespace {

bool HasDdsExtension(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    // A separator after the last dot means the dot belongs to a folder: "maps.v2/wood" has no
    // extension, while "WOOD.DDS" counts as dds.
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    // The cast to unsigned char is required, since tolower is undefined for negative values other
    // than EOF, and char may be signed.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "dds";
}

}  // namespace

// Folders are created first so the write finds its destination. A dds file is copied without
// decoding; other pictures are loaded and saved again, and a failed load returns before anything
// is written to the target.
bool StoreShaderTexture(const char* source, const std::string& target) {
    const std::string path = ShaderWritePath(target);
    comms::cIO::CreateFolders(path.c_str());
    if (HasDdsExtension(source)) return ui::CopyFileReplacing(source, path.c_str());
    comms::cImage image;
    if (!comms::cIO::LoadImage(source, image)) return false;
    return comms::cIO::SaveImage(path.c_str(), image);
}

// Asks whether to duplicate the shader, lets the user pick a picture, stores it as the texture of
// this sampler and has the renderer reload it. The steps run in that order so that a picture
// chosen after duplicating goes to the copy.
void ExShaderParam::ChooseTexture() {
    NewShaderParams question;
    if (ui::ShowModalDialog(" ", "AskDuplicateShader", ui::DialogButtonsOkCancel, 0, &question) != 1) return;
    if (!CurrentVolume) return;
    if (question.DuplicateShader) {
        const std::string fresh = question.NewShaderName.c_str();
        const std::string from = CustomShaderFolderOf(CurrentVolume->shaderParams.ShaderName.c_str());
        // If the current shader is not a listed custom one, or the new name is not a plain folder
        // name, duplication is skipped and the chooser goes on with the current shader.
        if (!from.empty() && IsPlainFolderName(fresh)) {
            CopyCustomShader(from.c_str(), fresh.c_str());
            CurrentVolume->shaderParams.Load(("Custom/" + fresh + "/mcubes").c_str());
            ++ShaderListChanges;
        }
    }
    ui::OpenFileDialog dialog;
    dialog.SetFilter("tga,bmp,jpg,png,dds - files", "*.tga;*.bmp;*.png;*.jpg;*.dds");
    dialog.SetDefaultExtension("png");
    // Being static, the buffer keeps its contents between calls; the calls below take it as their
    // working buffer for the folder.
    static char folder[ui::kFolderBufferSize] = "UserData\\";
    ui::ExpandUserDataPath(folder);
    ui::GetRememberedFolder(ui::kShaderTextureFolderKey, folder);
    // Cancelling here stores no texture, but a duplicate made above stays, along with the volume's
    // switch to it.
    if (!ui::RunFileDialog(dialog, folder, false)) return;
    ui::SetRememberedFolder(ui::kShaderTextureFolderKey, folder);
    // The target stays inside the folder of a listed custom shader, whatever
    // the scene file called the shader.
    const std::string shader = CustomShaderFolderOf(CurrentVolume->shaderParams.ShaderName.c_str());
    if (shader.empty()) {
        comms::LogMessage("ChooseTexture: the shader \"%s\" is no custom shader\n",
                          CurrentVolume->shaderParams.ShaderName.c_str());
        return;
    }
    // Sampler numbers start at 0 and file names at 1: sampler 0 of folder "Gold" gives
    // "Shaders/Custom/Gold/CustomSampler1.dds". The name ends in .dds whatever type of picture was
    // chosen.
    const std::string target =
        "Shaders/Custom/" + shader + "/CustomSampler" + std::to_string(SamplerNumber + 1) + ".dds";
    // A failed store returns before the reload, so the renderer is not asked to replace the
    // texture it holds.
    if (!StoreShaderTexture(dialog.GetFileName(), target)) {
        comms::LogMessage("ChooseTexture: %s could not be stored as %s\n", dialog.GetFileName(), target.c_str());
        return;
    }
    // The renderer drops its copy of the texture and loads the new file.
    if (comms::cRender::GetRenderer()) comms::cRender::ReloadTexturesByName(target.c_str());
}

}  // namespace voxel
