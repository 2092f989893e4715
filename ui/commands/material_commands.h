#pragma once
// The commands of the materials panel: a folder of texture pictures turned
// into a material folder (pictures grouped by their name suffixes), the
// texture dialog of one material, choosing, adding and clearing materials.
// Main thread only.

#include <string>
#include <vector>

#include "ClassEngine/members.h"

namespace ui {

// The three picture files of one material, as the dialog shows them.
class MtlProperty : public BaseClass {
    QUIL_REFLECTED(MtlProperty)
    _str DepthTexture;
    _str ColorTexture;
    _str SpecularTexture;
};

// The pictures of one material made from a folder.
struct MaterialFiles {
    std::string depth, colour, specular;
};
// Groups a folder's files (sorted by name) into materials: a file whose
// upper-cased name holds a suffix ("_DEPTH", "_BUMP", "_DEEP", "_DISPL",
// "_DISP", "ALPHA", "_COLOR", "_CLR", "_DIFFUSE", "_SPEC") takes the files
// of the same base with the other suffixes (a later suffix of the same slot
// wins); a picture without a suffix is a colour-only material. Preview
// files ("_prv.") and files that are no BMP, TGA, JPG or PNG make none.
std::vector<MaterialFiles> GroupMaterialFiles(std::vector<std::string> files);

// "ADD_EXIST_FOLDER": asks for one picture of a folder, then makes a
// sub-folder of that name in the library (0 pens, 1 strips, 2 materials, 4-6
// the model libraries, other values masks) and one material per group of
// the folder's pictures. True.
bool AddExistMtlFolder(int library);
// The same after the choice: false for a file in a drive root or a path
// without a folder.
bool ImportMaterialFolder(int library, const char* chosenFile);
// "EDIT_MTL": the depth, colour and specular files of material index in a
// dialog; Ok stores them and saves the folder. Out of range: nothing.
void EditMaterialTextures(int index);
// A click on a material cell: index current (0: none, painting nothing).
bool SelectMaterial(int index);
// The last cell: a new material edited in the dialog, made current, saved.
bool AddNewMaterial();
// A material whose three files are the picture (bmp, png, jpg, dds or tga)
// that the open handling is opening, or else the dropped one; false for
// another file.
bool NewMaterialFromOpenedImage();
bool NewMaterialFromImageFile(const char* path);
// No material current; then the mask cleared as well.
bool DeselectMaterial();
bool ClearMaskAndMaterial();

}  // namespace ui
