#pragma once
// The command object and the shared shape of the open and save commands.
//
// Each open or save command owns a static folder buffer of kFolderBufferSize
// bytes, as a rule set once to "UserData\\", and runs:
//   ExpandUserDataPath(buffer);
//   GetRememberedFolder(commandKey, buffer);
//   if (!RunFileDialogRemembered(dialog, buffer)) return false;
//   SetRememberedFolder(commandKey, buffer);
// then works on dialog.GetFileName(). The command key gives the start folder
// the first time an extension list is used; after that the key made of the
// dialog's extensions decides. Main thread only.

#include <string>

#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"

namespace ui {

// The object whose member functions are the command bodies bound to menu
// items and panel widgets. It holds no data; one instance, made on first use
// and never freed.
class PenInterface {};
PenInterface* GetPenInterface();

// The start text of most command folder buffers.
constexpr const char* kUserDataFolderText = "UserData\\";

// A buffer that holds exactly "UserData\\" becomes the absolute path of the
// user data folder's "UserData/" folder; anything else stays.
void ExpandUserDataPath(char* buffer);

}  // namespace ui
namespace paint {
class PatternImage;
}
namespace ui {

// Brings a material or mask picture in line with the colour-adjustment
// controls (the current material's six corrections, shown by the material
// options panel, ui/panels/material_options.cpp): copies changed values into
// it, re-applies them and records the time of the change in
// paint::LastAdjustmentTime. After ReloadPictureAdjustments the controls
// take the picture's values instead, once.
void SyncPictureAdjustments(paint::PatternImage& picture);

// The key that remembers the folder of a dialog: its extensions run together
// in the order they were added, with every "Fbx" taken out.
std::string FileDialogKey(const BasicFileDialog& dialog);

// Runs the dialog from the folder in the buffer (kFolderBufferSize bytes).
// With remember, the folder kept under the dialog's key is used and, after a
// choice, replaced. On a choice the buffer holds the chosen file's folder
// (with "/" separators) and every option file is saved; true. False when
// cancelled. A proposed file (a full path) replaces the folder as what the
// dialog starts with: it opens in that file's folder with its name filled in.
bool RunFileDialog(BasicFileDialog& dialog, char* folderBuffer, bool remember, const char* proposedFile = nullptr);
bool RunFileDialogRemembered(BasicFileDialog& dialog, char* folderBuffer);

// The folder keys of the commands, and what each serves.
struct FolderKey {
    const char* key;
    const char* serves;
};
extern const FolderKey kFolderKeys[];
// The key of the native scene and voxel mesh files.
extern const char* const kSaveMeshFolderKey;
// The key of the raw voxel files.
extern const char* const kSaveRawFolderKey;
// The key of the pose selection files.
extern const char* const kSavePoseFolderKey;
// The folder of the texture slots' image files.
extern const char* const kTextureFolderKey;
// The folder of the custom shaders' textures.
extern const char* const kShaderTextureFolderKey;
// Models opened and imported; models exported, and the extension of the
// last export; Ptex and texture data read.
extern const char* const kOpenObjFolderKey;
extern const char* const kSaveObjFolderKey;
extern const char* const kDefaultExtensionKey;
extern const char* const kLoadTexFolderKey;
// Texture exports; normal maps of the texture sets; displacement maps; the
// subpatch position map; preset files; swatch files.
extern const char* const kSaveTexFolderKey;
extern const char* const kTexDirFolderKey;
extern const char* const kDisplacementFolderKey;
extern const char* const kSubpatchFolderKey;
extern const char* const kPresetsFolderKey;
extern const char* const kPaletteFolderKey;
// The folder of the ".distortion" files.
extern const char* const kDistortionFolderKey;
// The folder of the material channel pictures.
extern const char* const kMaterialPictureFolderKey;
// The pictures the colour picker picks colours from.
extern const char* const kPickImageFolderKey;
// The files the voxel tool reads point clouds from.
extern const char* const kCloudFolderKey;
// The extension packages installed.
extern const char* const kExtensionPackageFolderKey;
// Pen packages (their dialogs start there the first time).
extern const char* const kPenPackageFolderKey;
// The add-new dialogs of pens and strips, and of masks.
extern const char* const kPenShapeFolderKey;
extern const char* const kMaskShapeFolderKey;
// The folder of pictures made a material folder.
extern const char* const kMaterialFolderImportKey;
// The pen picture's save (which both pen picture dialogs store) and read.
extern const char* const kPenPictureSaveFolderKey;
extern const char* const kPenPictureReadFolderKey;
extern const int kFolderKeyCount;

}  // namespace ui
