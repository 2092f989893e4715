// The folder keys under which the open and save commands remember folders.
#include "ui/commands/pen_interface.h"

namespace ui {

// The strings, not the constant names, identify a remembered folder: the lookup compares them byte
// for byte, and the records are saved with the options. A changed string therefore misses the
// folder saved under the old one and starts a new record.
const char* const kSaveMeshFolderKey = "SAVEMESH";
const char* const kSaveRawFolderKey = "SAVERAW";
const char* const kSavePoseFolderKey = "SAVEPOSE";
const char* const kTextureFolderKey = "SEL_TEXT";
const char* const kShaderTextureFolderKey = "TEXFLD";
const char* const kOpenObjFolderKey = "OPENOBJ";
const char* const kSaveObjFolderKey = "SAVEOBJ";
// Shares the key space with the folders but stands for a file extension, so its value must not be
// used as a path.
const char* const kDefaultExtensionKey = "DEFEXT";
const char* const kLoadTexFolderKey = "LOADTEX";
const char* const kSaveTexFolderKey = "SAVETEX";
const char* const kTexDirFolderKey = "TEXDIR";
const char* const kDisplacementFolderKey = "DISPTEMP";
const char* const kSubpatchFolderKey = "SAVESL";
const char* const kPresetsFolderKey = "PRESETS_FOLDER";
const char* const kPaletteFolderKey = "ACODIR";
const char* const kDistortionFolderKey = "DISTOR";
const char* const kMaterialPictureFolderKey = "MTLDIR";
const char* const kPickImageFolderKey = "PICKIMG";
const char* const kCloudFolderKey = "CLOUDDIR";
const char* const kExtensionPackageFolderKey = "ADD_EXT_FOLDER";
const char* const kPenPackageFolderKey = "ADD_PEN_FOLDER";
const char* const kPenShapeFolderKey = "PENSHAPEDIR";
const char* const kMaskShapeFolderKey = "MASKSHAPEDIR";
const char* const kMaterialFolderImportKey = "ADD_MTL_FOLDER";
// Saving and reading have a key each, so a folder chosen for one does not move the start folder of
// the other.
const char* const kPenPictureSaveFolderKey = "PSD1";
const char* const kPenPictureReadFolderKey = "PSD2";

// Each row spells its key out again instead of using the constant, so a renamed key has to be
// changed in both places. The table also lists four keys that have no constant above: "LAYOUT",
// "Navigation", "qx" and "SaveFiles".
const FolderKey kFolderKeys[] = {
    {"LOADTEX", "opening images and texture data"},
    {"SAVETEX", "texture exports"},
    {"TEXDIR", "export of texture sets"},
    {"DISPTEMP", "displacement and depth map export and import"},
    {"SAVESL", "texture images of the subpatch set-up"},
    {"SEL_TEXT", "an image for a texture slot"},
    {"PICKIMG", "reference images and picked images"},
    {"OPENOBJ", "opening and importing models, samples and scenes"},
    {"SAVEOBJ", "exporting models and the retopology mesh"},
    {"DEFEXT", "the extension of the last model export (no folder)"},
    {"SAVEMESH", "the native scene and voxel meshes"},
    {"SAVERAW", "raw voxel files and curve files"},
    {"SAVEPOSE", "pose files"},
    {"PRESETS_FOLDER", "preset files"},
    {"ACODIR", "colour swatch files"},
    {"ADD_PEN_FOLDER", "pen packages and pen images"},
    {"ADD_MTL_FOLDER", "material images"},
    {"ADD_EXT_FOLDER", "extension packages"},
    {"PENSHAPEDIR", "pen shapes"},
    {"MASKSHAPEDIR", "mask shapes"},
    {"MTLDIR", "material folders"},
    {"DISTOR", "distortion files"},
    {"PSD1", "PSD and TIF files exchanged with pens"},
    {"PSD2", "PSD and TIF files exchanged with pens"},
    {"LAYOUT", "page layouts and hot-key sets"},
    {"Navigation", "loading navigation presets"},
    {"TEXFLD", "the texture folder of custom shaders"},
    {"CLOUDDIR", "point-cloud sources"},
    {"qx", "every dialog whose only pattern is *.qx"},
    {"SaveFiles", "the cloud folder of the cloud save"},
};
// Taken from the array's size, so a new row is counted without another edit. This needs the full
// array in view, as it is here.
const int kFolderKeyCount = int(sizeof kFolderKeys / sizeof kFolderKeys[0]);

}  // namespace ui
