#pragma once
// What the input queries, the frame step and the panels read of the pen's
// item libraries (paint/pens/pen_styles.cpp, paint/libraries/library_services.cpp).

#include <cstdint>
#include <string>

namespace ui {
class BaseWidget;
}

namespace paint {

// The selector "PAINT_OR_DISTORT" of the material overlay (0 paint the model,
// 1 distort, 2 to 4 grid commands, 5 paint into the picture).
int MaterialMaskMode();
// A current material or mask exists.
bool HasCurrentMaterialOrMask();
// Non-zero while a material is current.
int MaterialLibraryFolder();
// Draws the model with the preview of the material or mask being adjusted
// (during the adjustment and 1500 ms after); true when it drew.
bool DrawAdjustPreview();
// One of the pen's three material slots (depth, colour, specular) of a
// current material is switched on.
bool PenMaterialSlotActive();
// The material overlay's step of the frame, and its selector back to
// "PAINT_MTL" (paint/pens/material_overlay.cpp).
void UpdateMaterialMaskAdjust();
void ResetMaterialMaskMode();

// The material list and its folder: the current material folder (with its
// trailing separator; empty when none), the number of materials (material 0
// is the fixed first one), writing material i as XML to a file (false when
// there is no such material or the file was not written).
const char* CurrentMaterialFolder();
int MaterialCount();
bool SaveMaterialXml(int index, const char* path);
// The four texture paths that a material description file names; false when
// it is no material description or names no texture.
bool MaterialTexturePaths(const char* file, std::string paths[4]);

// One texel of a material clip: packed colour, height (pen radii), specular
// 0..1 and erase mask.
struct MaterialClipTexel {
    uint32_t Colour;
    float Height;
    float Specular;
    float EraseMask;
};
static_assert(sizeof(MaterialClipTexel) == 16);
// Saves a side x side material clip as a ".mclp" file at path and appends a
// pattern pen made from it to the pen list; false, no pen added, when the clip
// could not be made or saved.
bool AddMaterialClipPen(const char* path, int side, const MaterialClipTexel* texels);

// The current material: its index in the material list (-1 without one), a
// material's preview texture (-1 none), and the switch to another material
// (the current one is deactivated, the new one becomes current and is
// activated; an index out of the list switches nothing).
int CurrentMaterialIndex();
int MaterialPreview(int index);
void SetCurrentMaterial(int index);
// The material pattern's placement (a 4 x 4 matrix in memory order) and its
// mapping type (0 through the camera, 1 cube projection). A placement that
// is the identity (a preset that never held one), not finite or degenerate
// keeps the current one (paint/pens/pen_pictures.cpp).
void GetPatternTransform(float m[16]);
void SetPatternTransform(const float m[16]);
int PatternMappingType();
// The pen's two pattern transforms (0 the material's, 1 the mask's): back to
// one tile centred on the view, and a scale about the tile centre (-1
// mirrors).
void ResetPenPatternTransform(int which);
void ScalePenPatternTransform(int which, float sx, float sy);
void SetPatternMappingType(int type);
// The mask list (paint/pens/pen_styles.h): its count, the texture of mask i (-1
// none); making mask i current (the previous one released, its picture
// loaded, masking on unless i is 0) and clearing the current mask.
int MaskCount();
int MaskTexture(int index);
void SelectMask(int index);
void ClearCurrentMask();
// Releases and deletes material index and takes it out of the material
// list (the fixed first material stays).
void RemoveMaterial(int index);
// The current material's opacity 0..1: the overlay's opacity.
void SetCurrentMaterialOpacity(float opacity);
// Deletes item index of the library of that kind (its files too).
void DeleteLibraryItem(int kind, int index);

// The item libraries by kind.
constexpr int kPenLibrary = 0, kStripLibrary = 1, kMaterialLibrary = 2, kMaskLibrary = 3;
constexpr int kModelStampLibrary = 4, kSplineModelLibrary = 5, kRetopoModelLibrary = 6;
// The item libraries by kind: 0 pens, 1 strips, 2 materials, 3 masks, 4 model
// stamps, 5 spline models, 6 retopology models. Folder 0 is "default" (the
// base folder), folders 1 onward its sub-folders.
// The path of the current sub-folder.
std::string LibraryCurrentFolder(int kind);
// Makes the sub-folder of that name current (a trailing backslash matches
// too) and loads its items.
void SelectLibrarySubfolder(int kind, const char* name);
void SelectLibraryFolder(int kind, int index);
// Creates a sub-folder under the base folder; its index.
int AddLibraryFolder(int kind, const char* name);
// Renames a folder (folder 0 keeps its name); its new index.
int RenameLibraryFolder(int kind, int index, const char* name);
// Deletes a folder after asking.
void DeleteLibraryFolder(int kind, int index);
// Moves the item of a library widget, with its companion files, into a folder.
void MoveLibraryItemToFolder(int kind, ui::BaseWidget* item, int index);
std::string LibraryFolderName(int kind, int index);
// The folder's copy in the installation folder (not the user's copy); empty
// when there is none.
std::string LibraryInstallFolder(int kind, int index);
// The model libraries (kinds 4 to 6): items, their file paths, and the
// change count their panels rebuild on.
int ModelItemCount(int kind);
std::string ModelItemPath(int kind, int index);
void SetModelItemPath(int kind, int index, const char* path);
void CountModelLibraryChange();
int ModelLibraryChangeCount();
// The preview texture of a model item (-1 none).
int ModelItemPreview(int kind, int index);
// Which of material index's three pictures (colour, depth, specular) it
// names; false, the flags untouched, when there is no such material.
bool MaterialPictures(int index, bool present[3]);
class PatternImage;
// The four picture slots (null entries allowed) of the loaded material that
// holds the picture; false when no loaded material holds it (a mask's
// picture, for one).
bool MaterialSlotsOfPicture(const PatternImage& picture, PatternImage* slots[4]);

// The libraries' side of the overlay painters' answers: a mask item, or a
// material whose four channel pictures (null entries allowed) are given,
// that takes over the pictures (each written to a file of its own), deletes
// them (the new item is released and loads its files when it becomes
// current) and joins its list with a preview, the material files being
// rewritten; false, the caller keeping the pictures, when no picture has a
// file name. The current item's preview made again after its picture was
// stored (paint/pens/pen_styles.cpp).
bool AddMaskItem(PatternImage* picture);
bool AddMaterialItem(PatternImage* const pictures[4]);
void RefreshCurrentMaskPreview();
void RefreshCurrentMaterialPreview();

}  // namespace paint
