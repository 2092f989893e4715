// The texture, layer, displacement, Ptex, preset and palette file commands.
#include "ui/file_commands/map_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "ClassEngine/ctext.h"
#include "app/services/dialog_utils.h"
#include "io/exchange/mesh_codec_lists.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/core/services.h"
#include "comms/io/meshio.h"
#include "io/exchange/export_state.h"
#include "io/exchange/map_files.h"
#include "io/exchange/model_export.h"
#include "io/exchange/model_import.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/libraries/swatches.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/elements.h"
#include "scene/model/face_loop.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/layer_transfer.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_utilities.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/uv_sets.h"
#include "ui/file_commands/bridge_exchange.h"
#include "ui/file_commands/command_files.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/commands/pen_interface.h"
#include "ui/panels/panels.h"
#include "ui/options/presets.h"
#include "ui/options/texture_files.h"
#include "ui/options/user_folders.h"
#include "ui/commands/uv_set_choice.h"
#include "ui/file_commands/vdisp_params.h"

namespace ui {

// Turns menu commands into file reads and writes: a command prepares a dialog, asks its questions
// and passes the chosen path to a reader or writer in io or paint. Texture and layer exports share
// RunExport, whose path goes through WritePerTextureSet and can become several files; the matching
// imports share RunImport. Displacement exports have their own runner because their writers return
// a scale, kept in the two globals here for a later import. The chosen texture set is not passed
// as an argument but travels in the scene's ActiveTextureSet, so the set question has to precede
// the write or read. The position map is the exception in order: its picture is finished before
// the file dialog opens.
float DisplacementCoefficient = 1.0f;
float VectorDisplacementCoefficient = 1.0f;

namespace {

// The commands work on the one global scene; the lambdas call this when they run instead of
// capturing a reference.
scene::PaintScene& Scene() { return scene::AppScene; }

struct Filter {
    const char* description;
    const char* pattern;
};

// A command's folder buffer, set once to its start text.
struct FolderBuffer {
    // The text is cut to the buffer size and always ends in a zero. The commands hold this as a
    // function-local static, so the start text is applied on the first call only and later calls
    // continue with whatever the last run left in the buffer.
    explicit FolderBuffer(const char* start) { std::snprintf(text, sizeof text, "%s", start); }
    char text[kFolderBufferSize];
};

// The filters are added in list order, so the order in a command's list is the order in which the
// dialog receives them. The default extension is given separately and need not belong to the first
// filter: the vector displacement export lists tga first but defaults to exr.
void SetFilters(BasicFileDialog& dialog, std::initializer_list<Filter> filters, const char* defaultExtension) {
    for (const Filter& f : filters) dialog.SetFilter(f.description, f.pattern);
    dialog.SetDefaultExtension(defaultExtension);
}

// Steps 4 to 6 of the common shape: the remembered folder, the dialog, the
// folder remembered again. True with the chosen file.
bool RunRemembered(BasicFileDialog& dialog, FolderBuffer& folder, const char* key, std::string* path) {
    // The key, not the buffer, identifies the remembered folder, so commands that pass the same
    // key ask for the same one although each has its own static buffer.
    GetRememberedFolder(key, folder.text);
    // A cancelled dialog returns before SetRememberedFolder, so browsing without choosing does not
    // replace the remembered folder.
    if (!RunFileDialogRemembered(dialog, folder.text)) return false;
    SetRememberedFolder(key, folder.text);
    *path = dialog.GetFileName() ? dialog.GetFileName() : "";
    // A missing or empty file name counts as no choice, so callers never hand an empty path to a
    // reader or writer. The folder has already been remembered by then.
    return !path->empty();
}

// The export family: the texture-set question, the dialog, the writer.
bool RunExport(FolderBuffer& folder, const char* key, std::initializer_list<Filter> filters,
               const char* defaultExtension, const std::function<void(const std::string&)>& write) {
    SaveFileDialog dialog;
    SetFilters(dialog, filters, defaultExtension);
    ExpandUserDataPath(folder.text);
    // The sub-object is selected before the texture-set question, so the question and the writer
    // both see the scene with that selection in place.
    scene::SelectFirstNamedSubObject(Scene());
    // Declining the set question ends the command before a dialog is shown or a folder is
    // remembered.
    if (!AskUVSetToExport(true)) return false;
    std::string path;
    if (!RunRemembered(dialog, folder, key, &path)) return false;
    // The writer runs once for a single set and once per file for all sets. It returns nothing, so
    // the true below means that a file was chosen and the writer was called, not that the file was
    // written successfully.
    WritePerTextureSet(path, -2, write);
    return true;
}

// The import family: the dialog, the texture-set question, the reader.
bool RunImport(FolderBuffer& folder, std::initializer_list<Filter> filters, const char* defaultExtension,
               const std::function<void(const std::string&)>& read) {
    OpenFileDialog dialog;
    SetFilters(dialog, filters, defaultExtension);
    ExpandUserDataPath(folder.text);
    // The set is asked for before the file, because the reader gets only the path and finds the
    // target set in the scene.
    if (!AskUVSetToImport()) return false;
    std::string path;
    // The folder key is fixed here, unlike in RunExport, so the imports of this family share one
    // remembered folder.
    if (!RunRemembered(dialog, folder, kLoadTexFolderKey, &path)) return false;
    read(path);
    return true;
}

const Filter kTextureFilter = {paint::kTextureFilterCaption, paint::kTextureFilterPattern};
// An initializer_list does not own its elements. At namespace scope the backing array lives as
// long as the list, which lets commands pass it around by value; the same declaration as a local
// could not be kept beyond its function.
const std::initializer_list<Filter> kTgaPngDds = {
    {"tga - files", "*.tga"}, {"png - files", "*.png"}, {"dds - files", "*.dds"}};
const std::initializer_list<Filter> kTangentFilters = {
    {"tga files", "*.tga"}, {"png files", "*.png"}, {"dds files", "*.dds"}};
const Filter kPsd = {"psd - files", "*.psd"};
const Filter kLayerSet = {"layers_xml - files", "*.layers_xml"};

// An id without a layer is ignored, so callers can pass the result of adding a layer without
// checking it first.
void SetLayerColorOp(int layerId, int code) {
    if (scene::OneLayerInfo* info = Scene().GetLayerById(layerId)) info->ColorOp = code;
}

// ---- displacement

bool RunDisplacementExport(FolderBuffer& folder, std::initializer_list<Filter> filters, const char* defaultExtension,
                           int mode, float (*writer)(scene::PaintScene&, const char*, VDispParams&)) {
    // The result differs from RunExport: declining the set or option question returns true, and
    // only leaving the file dialog without a file returns false. The options are asked once,
    // before the dialog, and apply to all files written by the run.
    SaveFileDialog dialog;
    SetFilters(dialog, filters, defaultExtension);
    ExpandUserDataPath(folder.text);
    scene::SelectFirstNamedSubObject(Scene());
    if (!AskUVSetToExport(true)) return true;
    if (!AskDisplacementExportOptions(mode)) return true;
    std::string path;
    if (!RunRemembered(dialog, folder, kDisplacementFolderKey, &path)) return false;
    // Mode 1 is the vector map. It passes -1 as the sub-object where the other maps pass -2; the
    // value matters only when all texture sets are exported.
    WritePerTextureSet(path, mode == 1 ? -1 : -2, [&](const std::string& file) {
        // The name is published before the writer runs and renewed for each file, so during a run
        // over several sets it matches the file being written. It is cleared after the last one.
        io::SetDisplacementExportFileName(file.c_str());
        // The writer takes the options by non-const reference and returns the scale it used. With
        // several files the last file's scale is the one that remains in the global.
        const float coefficient = writer(Scene(), file.c_str(), DisplacementOptions());
        // The vector map's scale is what the vector import passes on.
        (mode == 1 ? VectorDisplacementCoefficient : DisplacementCoefficient) = coefficient;
        LogDisplacementExport(coefficient);
    });
    io::SetDisplacementExportFileName("");
    return true;
}

// ---- the position map

// Swaps red and blue of a 4-byte picture and flips its rows.
void FinishPositionPicture(comms::cImage& image) {
    // The picture must hold four bytes per pixel. Bytes 0 and 2 of a pixel change places while 1
    // and 3 stay, so 10 20 30 255 becomes 30 20 10 255. The pixel count is formed in size_t so
    // that large sides do not overflow int.
    uint8_t* p = image.data;
    const size_t pixels = size_t(image.width) * size_t(image.height);
    for (size_t i = 0; i < pixels; ++i) std::swap(p[4 * i], p[4 * i + 2]);
    image.FlipVertical();
}

}  // namespace

// ---- texture and layer exports

void WritePerTextureSet(const std::string& chosen, int subObject,
                        const std::function<void(const std::string&)>& write) {
    scene::PaintScene& scene = Scene();
    // The value -2 stands for all sets. With any other value the file is written under the chosen
    // name, and neither ActiveMaterial nor the later-item flag is touched, so subObject has no
    // effect on this path.
    if (scene.ActiveTextureSet != -2) {
        write(chosen);
        return;
    }
    // The names are collected before the loop changes ActiveTextureSet, so the list reflects the
    // state in which all sets were chosen.
    const std::vector<UVSetFile> files = BuildPerUVSetFileNames(chosen);
    for (size_t i = 0; i < files.size(); ++i) {
        // The set and sub-object must be in place before write is called, since the callback
        // receives only a path. For three files the flag below is false, true, true.
        scene.ActiveTextureSet = files[i].uvSet;
        scene.ActiveMaterial = subObject;
        io::ExportLaterItemFlag = i > 0;
        write(files[i].path);
    }
    io::ExportLaterItemFlag = false;
}

// The simple exports from here on differ only in filters, folder key and writer. The lambda
// captures nothing and fetches the scene itself, so it can be called repeatedly while
// WritePerTextureSet switches the active set.
bool ExportColorTextureCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, {kTextureFilter}, "tga",
                     [](const std::string& p) { io::ExportColorTexture(Scene(), p.c_str(), true); });
}

bool ExportNormalMapCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, {kTextureFilter}, "tga",
                     [](const std::string& p) { io::ExportNormalMap(Scene(), p.c_str(), false, false); });
}

bool ExportEmissivePowerCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, kTgaPngDds, "tga",
                     [](const std::string& p) { io::ExportEmissivePower(Scene(), p.c_str()); });
}

bool ExportEmissiveCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, kTgaPngDds, "tga",
                     [](const std::string& p) { io::ExportEmissive(Scene(), p.c_str()); });
}

bool ExportColorSpecularCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, kTgaPngDds, "tga",
                     [](const std::string& p) { io::ExportColorSpecular(Scene(), p.c_str()); });
}

bool ExportSpecularCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, kTgaPngDds, "tga",
                     [](const std::string& p) { io::ExportSpecular(Scene(), p.c_str()); });
}

bool ExportLayerImageCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, {kPsd}, "psd", [](const std::string& p) {
        // The current layer is read when the file is written, after the questions and the dialog
        // have closed.
        io::ExportLayerToPsd(Scene(), Scene().CurrentLayerId, p.c_str());
    });
}

bool ExportLayersToPsdCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, {kPsd}, "psd",
                     [](const std::string& p) { io::ExportLayersToPsd(Scene(), p.c_str()); });
}

bool ExportLayerSetCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, {kLayerSet}, "exr",
                     [](const std::string& p) { io::ExportLayerSet(Scene(), p.c_str()); });
}

bool ExportTangentNormalMapCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kTexDirFolderKey, kTangentFilters, "tga",
                     [](const std::string& p) { io::ExportTangentNormalMap(Scene(), p.c_str()); });
}

bool ExportTangentNormalMapLayer0Command() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kTexDirFolderKey, kTangentFilters, "tga", [](const std::string& p) {
        // The flag is global and changes what the shared tangent writer does, so it is raised only
        // around this one call and lowered again for each file. Any return added between the two
        // assignments would leave it set for later exports.
        io::MapExportFirstLayerOnly = true;
        io::ExportTangentNormalMap(Scene(), p.c_str());
        io::MapExportFirstLayerOnly = false;
    });
}

// The middle level's map: the normals are taken against the surface rebuilt
// from the face map, as the model export writes its normal map.
bool ExportMidPolyTangentMapCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kTexDirFolderKey, kTangentFilters, "tga",
                     [](const std::string& p) { io::ExportNormalMapFile(Scene(), p.c_str(), true); });
}

bool ExportLayersToExrCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, {{"exr - files", "*.exr"}}, "exr",
                     [](const std::string& p) { paint::ExportLayersToExr(Scene(), p.c_str()); });
}

bool ExportSpecLayersToPsdCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunExport(folder, kSaveTexFolderKey, {kPsd}, "psd",
                     [](const std::string& p) { paint::ExportSpecLayersToPsd(Scene(), p.c_str()); });
}

bool ExportPtexChannel(int channel) {
    // Channels outside 0 to 4 are refused before a dialog opens. This command does not use
    // RunExport: it asks no texture-set question and writes a single file for the chosen channel.
    if (channel < 0 || channel > 4) return false;
    static FolderBuffer folder(kUserDataFolderText);
    SaveFileDialog dialog;
    SetFilters(dialog, {{"ptx - files", "*.ptx"}}, "ptx");
    ExpandUserDataPath(folder.text);
    std::string path;
    if (!RunRemembered(dialog, folder, kLoadTexFolderKey, &path)) return false;
    io::ExportPtexChannelFile(Scene(), path.c_str(), channel);
    return true;
}

// ---- texture and layer imports

bool ImportPsdLayersCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunImport(folder, {kPsd}, "psd",
                     [](const std::string& p) { io::ImportPsdLayers(Scene(), p.c_str(), false); });
}

bool ImportSpecularLayersCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunImport(folder, {kPsd}, "psd",
                     [](const std::string& p) { io::ImportSpecularLayers(Scene(), p.c_str()); });
}

bool ImportDepthLayersCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunImport(folder, {{"exr - files", "*.exr"}}, "exr",
                     [](const std::string& p) { io::ImportDepthLayers(Scene(), p.c_str()); });
}

bool ImportLayerSetCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunImport(folder, {kLayerSet}, "exr",
                     [](const std::string& p) { io::ImportLayerSet(Scene(), p.c_str()); });
}

bool ImportTextureCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunImport(folder, {kTextureFilter}, "png", [](const std::string& path) {
        scene::PaintScene& scene = Scene();
        // The set index is checked against the render targets before use. An index such as -2 or
        // one past the end gives a null target, and the picture then goes into the current layer.
        const int set = scene.ActiveTextureSet;
        scene::MRenderTarget* target =
            set >= 0 && set < scene.RenderTargets.Count() ? scene.RenderTargets[set] : nullptr;
        if (target && scene::IsExternalOnly(*target)) {
            // A picture that does not load leaves the set's texture as it was.
            const int texture = LoadTextureFile(path.c_str(), false, false);
            // Returning here, before the target is changed, is what keeps the old texture and its
            // name together when loading fails.
            if (texture == -1) {
                // A picture that is refused is told with the reason.
                comms::cImage picture;
                // The picture is read a second time only to find the reason. If it cannot be read,
                // LoadPictureOrTell reports that itself; if it can, the failure lay in making the
                // texture and would otherwise pass in silence, so it is logged.
                if (LoadPictureOrTell(picture, path.c_str()))
                    comms::LogMessage("The texture could not be loaded: %s", path.c_str());
                return;
            }
            // The texture and its file name are replaced together so that they describe the same
            // file, and the meshes are marked dirty before CreateMeshes is called.
            target->Textures[0] = texture;
            target->ExtTextureName.Set(path.c_str());
            scene.MeshesDirty = true;
            scene.CreateMeshes();
            return;
        }
        comms::cImage image;
        if (!LoadPictureOrTell(image, path.c_str())) return;
        // The rows are turned over before the picture is written into the layer; the external
        // texture path above does not do this because it loads the file directly.
        image.FlipVertical();
        scene.WriteImageToCurrentLayer(image, true);
    });
}

bool ImportNormalMapLayer() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunImport(folder, {kTextureFilter}, "png",
                     [](const std::string& p) { io::ImportNormalMap(Scene(), p.c_str(), false, true); });
}

bool ImportLayerChannelFromImage(ImageChannel channel) {
    static FolderBuffer folder(kUserDataFolderText);
    // The channel is captured by value and decides only what happens to the chosen file; the
    // dialog, filters and remembered folder are the same for all four cases.
    return RunImport(folder, {kTextureFilter}, "png", [channel](const std::string& path) {
        scene::PaintScene& scene = Scene();
        switch (channel) {
            case ImageChannel::kSpecular: {
                comms::cImage image;
                if (!LoadPictureOrTell(image, path.c_str())) return;
                scene::ImportSpecularImage(scene, image);
                break;
            }
            case ImageChannel::kSpecularColor: {
                // A new layer is added on each import, even for a file imported before. The
                // emissive cases below look the layer up by the file's stem instead, so importing
                // the same name again goes to the existing layer.
                const int layer = paint::AddLayer(scene, true, -1, -1);
                if (scene::OneLayerInfo* info = scene.GetLayerById(layer)) info->Name.Set(PathFileStem(path).c_str());
                SetLayerColorOp(layer, 27);
                io::ImportImageIntoLayer(scene, layer, path.c_str());
                // This copies channel 4 of the layer into channel 5 of the same layer, so it has
                // to follow the import that fills the layer.
                scene.CopyLayerChannel(layer, 4, layer, 5, 0, 1.0f);
                break;
            }
            case ImageChannel::kEmissive:
            case ImageChannel::kEmissiveGrey: {
                // The temporary string from PathFileStem lives until the end of this statement,
                // which is long enough for the call but not for keeping the pointer.
                const int layer = paint::FindOrAddLayerByName(scene, true, PathFileStem(path).c_str());
                io::ImportImageIntoLayer(scene, layer, path.c_str());
                // Both emissive cases take the same path and differ only in this blend code, 28
                // for kEmissive and 29 for kEmissiveGrey.
                SetLayerColorOp(layer, channel == ImageChannel::kEmissive ? 28 : 29);
                break;
            }
        }
    });
}

// ---- displacement maps

bool ExportVectorDisplacementCommand() {
    // Passing mode 1 makes the runner store the returned scale in VectorDisplacementCoefficient,
    // where ImportVectorDisplacementCommand picks it up.
    static FolderBuffer folder(kUserDataFolderText);
    return RunDisplacementExport(folder,
                                 {{"tga - files,8 bit", "*.tga"},
                                  {"bmp - files,8 bit", "*.bmp"},
                                  {"png - files,8 bit", "*.png"},
                                  {"tiff - files,32 bit, float", "*.tiff"},
                                  {"tif - files,16 bit", "*.tif"},
                                  {"exr - files,32 bit", "*.exr"}},
                                 "exr", 1, &io::ExportVectorDisplacement);
}

bool ExportLayerDisplacementCommand() {
    // This and the next command use mode 0, so both update DisplacementCoefficient, which the
    // displacement import offers as its proposal.
    static FolderBuffer folder(kUserDataFolderText);
    return RunDisplacementExport(folder,
                                 {{"tiff - files,32 bit, float", "*.tiff"},
                                  {"tif - files,16 bit", "*.tif"},
                                  {"exr - files,32 bit, float", "*.exr"},
                                  {"bmp - files - 8 bit (32-bit export is disabled)", "*.bmp"},
                                  {"tga - files - 8 bit (32-bit export is disabled)", "*.tga"},
                                  {"png - files - 8 bit (32-bit export is disabled)", "*.png"}},
                                 "tif", 0, &io::ExportLayerDisplacement);
}

bool ExportLayersDisplacementCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    return RunDisplacementExport(folder,
                                 {{"tiff - files,32 bit, float", "*.tiff"},
                                  {"tif - files,16 bit", "*.tif"},
                                  {"exr - files,32 bit", "*.exr"},
                                  {"bmp - files", "*.bmp"},
                                  {"tga - files", "*.tga"},
                                  {"png - files", "*.png"}},
                                 "tiff", 0, &io::ExportLayersDisplacement);
}

bool ImportVectorDisplacementCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    OpenFileDialog dialog;
    SetFilters(dialog, {{"tif,exr,bmp,tga,png - files", "*.tiff;*.tif*;*.exr;*.tga;*.bmp;*.png"}}, "exr");
    ExpandUserDataPath(folder.text);
    if (!AskUVSetToImport()) return true;
    std::string path;
    if (!RunRemembered(dialog, folder, kDisplacementFolderKey, &path)) return false;
    // Here the options are asked after the file is chosen. Declining them imports nothing but
    // still returns true. The scale is not asked for: it is that of the last vector export, or 1
    // if there was none.
    if (AskDisplacementImportOptions(1))
        io::ImportVectorDisplacement(Scene(), path.c_str(), VectorDisplacementCoefficient, DisplacementOptions());
    return true;
}

bool ImportDisplacementCommand() {
    static FolderBuffer folder(kUserDataFolderText);
    OpenFileDialog dialog;
    SetFilters(dialog,
               {{"tiff,tif,tga,exr,bmp,png,jpg,dds - files", "*.tiff;*.tif;*.tga;*.exr;*.bmp;*.png;*.jpg;*.dds"}},
               "tiff");
    ExpandUserDataPath(folder.text);
    // The set and the options are settled before the file dialog, and the second question is
    // skipped when the first is declined.
    if (!AskUVSetToImport() || !AskDisplacementImportOptions(0)) return true;
    std::string path;
    if (!RunRemembered(dialog, folder, kDisplacementFolderKey, &path)) return false;
    char text[64];
    // The last coefficient is offered as editable text with three decimals, so a value of 1
    // appears as 1.000. What is imported is the number parsed from the text, not the stored value.
    std::snprintf(text, sizeof text, "%.03f", DisplacementCoefficient);
    if (!app::PromptText("ENTER_DISP_COEF", "DISP_MAP_LOADING", text, sizeof text)) return true;
    bool digits = false;
    const float coefficient = ctext::ParseFloat(text, &digits);
    // A text without a number would flatten the map: nothing is imported.
    if (!digits || !std::isfinite(coefficient)) {
        comms::LogMessage("Displacement import skipped: \"%s\" is no coefficient", text);
        return true;
    }
    // The value is stored only once it has passed the check, so a refused text leaves the previous
    // coefficient as the next proposal.
    DisplacementCoefficient = coefficient;
    io::ImportDisplacement(Scene(), path.c_str(), coefficient, DisplacementOptions());
    return true;
}

// ---- presets and palettes

bool SavePresetsFile() {
    static FolderBuffer folder(kUserDataFolderText);
    SaveFileDialog dialog;
    SetFilters(dialog, {{"preset-files", "*.preset"}}, "preset");
    ExpandUserDataPath(folder.text);
    std::string path;
    if (!RunRemembered(dialog, folder, kPresetsFolderKey, &path)) return false;
    // The presets are gathered from the shared preset store; no texture set is involved, so the
    // command uses RunRemembered directly.
    Presets().SaveXmlFile(path.c_str());
    return true;
}

bool ImportPaletteCommand() {
    // The start folder is a relative text here, not the user data text of the other commands, and
    // the palette export starts from the same one.
    static FolderBuffer folder("Palette\\");
    OpenFileDialog dialog;
    SetFilters(dialog, {{"aco files", "*.aco"}}, "aco");
    ExpandUserDataPath(folder.text);
    std::string path;
    if (!RunRemembered(dialog, folder, kPaletteFolderKey, &path)) return false;
    paint::LoadSwatchFile(path.c_str());
    return true;
}

bool ExportPaletteCommand() {
    static FolderBuffer folder("Palette\\");
    SaveFileDialog dialog;
    SetFilters(dialog, {{"aco files", "*.aco"}}, "aco");
    ExpandUserDataPath(folder.text);
    std::string path;
    // The command returns true whether or not a file was chosen, whereas the palette import
    // returns false on cancel.
    if (RunRemembered(dialog, folder, kPaletteFolderKey, &path)) paint::SaveSwatchFile(path.c_str());
    return true;
}

// ---- the position map

bool EncodeSubpatchPositionMap(int width, int height, const comms::cVec3* positions, const comms::cVec2* uvs,
                               int count, comms::cImage& image, int* columns) {
    if (width <= 0 || height <= 0 || count <= 0 || !positions || !uvs) return false;
    int f = 0, g = 0;
    for (int j = 0; j < 8 && !f; ++j) {
        // The sides are computed in 64 bits because tf * height can exceed int for tall textures.
        // For a 1024 x 1024 set with 4225 points, tf and tg reach 64 and (64 + 1) * (64 + 1)
        // matches, giving f = g = 64 and a 128 x 128 picture.
        const int64_t tf = int64_t(4) << j;
        const int64_t tg = tf * height / width;
        const int64_t n = count;
        // The four forms allow for a grid with or without an extra closing row or column. The
        // first match in rising size wins and ends the loop.
        if (n == tf * tg || n == (tg + 1) * tf || n == (tf + 1) * tg || n == (tf + 1) * (tg + 1)) {
            f = int(tf);
            g = int(tg);
        }
    }
    // A grid without rows holds no picture.
    if (!f || g <= 0 || g > 4096) return false;
    if (columns) *columns = f;
    const int w = 2 * f, h = 2 * g;
    image.Create(comms::cImage::Rgba8, w, h, 1, 1);
    // Pixels that no point covers stay zero in all four channels, while written ones have alpha
    // 255.
    std::memset(image.data, 0, size_t(w) * size_t(h) * 4);

    comms::cVec3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int i = 0; i < count; ++i) {
        const comms::cVec3& p = positions[i];
        lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y), hi.z = std::max(hi.z, p.z);
    }
    const comms::cVec3 c((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f);
    // m is the largest distance from the box centre along any axis. One shared scale keeps the
    // proportions between axes, and the longest axis fills the range from 1 to 255.
    float m = 0.0f;
    for (int i = 0; i < count; ++i) {
        const comms::cVec3& p = positions[i];
        m = std::max({m, std::fabs(p.x - c.x), std::fabs(p.y - c.y), std::fabs(p.z - c.z)});
    }
    // Points that all coincide: every offset is 0.
    if (!(m > 0.0f) || !std::isfinite(m)) m = 1.0f;
    const float scale = 127.0f / m;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(image.data);
    for (int i = 0; i < count; ++i) {
        const comms::cVec3 d(positions[i].x - c.x, positions[i].y - c.y, positions[i].z - c.z);
        // The point is rounded to the nearest grid node. V is inverted, so v = 1 falls on row 0
        // here, and FinishPositionPicture turns the rows over at the end.
        const float px = std::floor(float(f) * uvs[i].x + 0.5f), py = std::floor(float(g) * (1.0f - uvs[i].y) + 0.5f);
        // Written as negated comparisons so that not-a-number fails too. Such values, and very
        // large ones, must be dropped before the conversion to int, which is undefined for them.
        if (!(std::fabs(px) < 1.0e6f) || !(std::fabs(py) < 1.0e6f)) continue;
        // For a box of 10 x 4 x 2, m is 5 and the scale 25.4. The corner with offset (5, 2, 1)
        // becomes about 178.8, 1 and 153.4.
        const uint32_t colour = paint::PackColor(d.y * scale + 128.0f, -d.x * scale + 128.0f, d.z * scale + 128.0f, 255.0f);
        // A node covers the 2 x 2 pixels around it. With f = 64, u = 0.5 gives px = 32 and columns
        // 63 and 64; u = 0 gives columns -1 and 0, of which only 0 lies in the picture. Where
        // blocks coincide, the later point wins.
        const int x0 = 2 * int(px) - 1, y0 = 2 * int(py) - 1;
        for (int y = y0; y <= y0 + 1; ++y) {
            if (y < 0 || y >= h) continue;
            for (int x = x0; x <= x0 + 1; ++x)
                if (x >= 0 && x < w) pixels[size_t(y) * size_t(w) + size_t(x)] = colour;
        }
    }
    FinishPositionPicture(image);
    return true;
}

bool ExportSubpatchPositionMap() {
    scene::SelectFirstNamedSubObject(Scene());
    if (!AskUVSetToExport(false)) return false;
    scene::PaintScene& scene = Scene();
    const int set = scene.ActiveTextureSet;
    // One concrete set is needed, since its texture size determines the grid; a negative or
    // unknown index ends the command.
    if (set < 0 || set >= scene.UVSets.Count() || !scene.UVSets[set]) return false;
    // The micro-vertices of the set's faces in face order, each with the
    // texture point its patch position gives between the face's corners.
    std::vector<comms::cVec3> positions;
    std::vector<comms::cVec2> uvs;
    for (int f = 0; f < scene.Faces.Count(); ++f) {
        const scene::FacePatch& face = scene.Faces[f];
        if (face.TextureSet != set || !face.MicroVertices || face.Width <= 0 || face.Height <= 0) continue;
        int loop[5];
        int n = 0;
        scene::ForEachLoopEntry(scene, f, [&](int corner) {
            // Only the first five entries are stored, while n goes on counting, so a longer loop
            // cannot overrun the array and is still recognised and skipped below.
            if (n < 5) loop[n] = corner;
            ++n;
        });
        if (n != 5) continue;
        float s[4], t[4];
        bool valid = true;
        for (int k = 0; k < 4; ++k) {
            // One bad corner index discards the whole face, because s and t would stay partly
            // unset.
            if (loop[k] < 0 || loop[k] >= scene.Corners.Count()) valid = false;
            else s[k] = scene.Corners[loop[k]].SourceU, t[k] = scene.Corners[loop[k]].SourceV;
        }
        if (!valid) continue;
        // Dividing by the count less one puts the last sample exactly on the far edge: a width of
        // 5 steps by 0.25 from 0 to 1. A width of 1 uses step 0 instead of dividing by zero.
        const float du = face.Width > 1 ? 1.0f / float(face.Width - 1) : 0.0f;
        const float dv = face.Height > 1 ? 1.0f / float(face.Height - 1) : 0.0f;
        for (int j = 0; j < face.Height; ++j)
            for (int i = 0; i < face.Width; ++i) {
                const float a = float(i) * du, b = float(j) * dv;
                // Bilinear blend of the corners, with corner 0 at a = b = 0, 1 at a = 1, 3 at b =
                // 1 and 2 at both. At a = b = 1 the terms cancel down to s[2], which is a quick
                // check after any change.
                const float U = s[0] + (s[1] - s[0]) * a + (s[3] - s[0]) * b + (s[0] + s[2] - s[1] - s[3]) * a * b;
                const float V = t[0] + (t[1] - t[0]) * a + (t[3] - t[0]) * b + (t[0] + t[2] - t[1] - t[3]) * a * b;
                // Micro-vertices are stored row by row, Width to a row. Both vectors are extended
                // together so that index i means the same point in each.
                positions.push_back(face.MicroVertices[size_t(j) * size_t(face.Width) + size_t(i)].Position);
                uvs.push_back(comms::cVec2(U, V));
            }
    }
    comms::cImage image;
    // Encoding comes first, so a set without usable faces or with a count that fits no grid ends
    // the command before a file is asked for.
    if (!EncodeSubpatchPositionMap(scene.UVSets[set]->TexSizeX, scene.UVSets[set]->TexSizeY, positions.data(),
                                   uvs.data(), int(positions.size()), image))
        return false;
    static FolderBuffer folder(kUserDataFolderText);
    SaveFileDialog dialog;
    SetFilters(dialog,
               {{"tga - files", "*.tga"},
                {"bmp - files", "*.bmp"},
                {"jpg - files", "*.jpg"},
                {"png - files", "*.png"},
                {"dds - files", "*.dds"}},
               "tga");
    ExpandUserDataPath(folder.text);
    std::string path;
    if (!RunRemembered(dialog, folder, kSubpatchFolderKey, &path)) return false;
    return comms::cIO::SaveImage(path.c_str(), image);
}

// ---- dialogs of other commands

bool ChooseMeshImportFile(std::string* path) {
    static FolderBuffer folder(kUserDataFolderText);
    OpenFileDialog dialog;
    // The filters are built from the codecs on each call, so the dialog offers the formats the
    // codec list reports as readable. Codecs without a name are left out, since they would give an
    // empty pattern.
    for (int i = 0; i < app::GetMeshCodecCount(); ++i) {
        if (!app::MeshCodecCanRead(i)) continue;
        const char* name = comms::cMeshIO::GetCodecName(i);
        const std::string extension = name ? name : "";
        if (extension.empty()) continue;
        dialog.SetFilter((extension + " files").c_str(), ("*." + extension).c_str());
    }
    dialog.SetDefaultExtension("obj");
    ExpandUserDataPath(folder.text);
    return RunRemembered(dialog, folder, kSaveObjFolderKey, path);
}

bool ChooseBridgeExportFile(int application, std::string* path) {
    const std::vector<BridgeApplication>& apps = BridgeApplications();
    if (application < 0 || application >= int(apps.size())) return false;
    // The entry is copied, so the rest of the command does not depend on the list staying
    // unchanged while the dialog is open.
    const BridgeApplication app = apps[size_t(application)];
    // Run commands of three characters or fewer count as none. A process name of two or fewer is
    // not looked up, so the application is then treated as not running.
    if (app.RunCommand.size() > 3 && !(app.ProcessName.size() > 2 && comms::IsProcessRunning(app.ProcessName.c_str()))) {
        // The exchange folder is written by other programs: only a command
        // that names an existing program is started, never through a shell.
        std::string program = app.RunCommand;
        // Backslashes become slashes because the test and the launch below need a path in POSIX
        // form. The log message keeps the command as it was configured.
        for (char& ch : program)
            if (ch == '\\') ch = '/';
        // A program that cannot be started is only logged; the command continues to the file
        // dialog, so the export can still be made.
        if (::access(program.c_str(), X_OK) == 0)
            comms::ShellOpen(program.c_str(), app.RunParameters.c_str(), false);
        else
            comms::LogMessage("Bridge application %s not started: %s is no program", app.Name.c_str(),
                              app.RunCommand.c_str());
    }
    static FolderBuffer folder(kUserDataFolderText);
    SaveFileDialog dialog;
    dialog.SetFilter((app.Extension + " files").c_str(), ("*." + app.Extension).c_str());
    dialog.SetDefaultExtension(app.Extension.c_str());
    ExpandUserDataPath(folder.text);
    std::string chosen;
    // The caller's path is written only after a file has been chosen, so a cancelled dialog leaves
    // it unchanged.
    if (!RunRemembered(dialog, folder, kSaveObjFolderKey, &chosen)) return false;
    comms::cStr full = comms::cIO::FullPath(chosen.c_str());
    comms::cIO::MapToWriteFolder(full);
    *path = full.text ? full.text : "";
    return true;
}

bool IsPendingFileMesh() {
    // The list starts as an empty string because the extensions are appended to it, separated by
    // commas, within the size given.
    char list[1024] = "";
    app::AppendReadableMeshExtensions(list, sizeof list, "", ",");
    return HasExtensionInList(FileToOpen(), list);
}

}  // namespace ui
