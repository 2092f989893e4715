#pragma once
// File commands that the File menu binds beside its own handlers: the
// incremental scene save, the hand-back of the model to the application that
// sent it, extension packages, the program's data folders and the imports
// and exports of other rooms. Main thread only.

#include <string>
#include <vector>

namespace ui {

// "SAVE_INC": asks for a name when the scene has none, then saves under the
// current name with its three-digit number raised by one ("boat.qx" gives
// "boat_001.qx", "boat_999.qx" "boat_1000.qx", which takes "_001" next);
// that becomes the current name. Names of 3 characters or less save nothing.
bool SaveSceneIncremental();
// The name SaveSceneIncremental saves under next; empty for 3 characters or less.
std::string NextIncrementalSceneName(const std::string& name);

// Sends the paint model, the voxel scene or the retopology mesh to the
// application at that index of the list (ui/file_commands/bridge_commands.cpp);
// false for an index out of the list or a cancelled file choice.
bool ExportToApp(int application);
bool ExportVoxelsToApp(int application);
bool ExportRetopoToApp(int application);
// Writes the model back to the path the bridge waits on; false when no
// application waits for one.
bool BringModelBackToApp();
bool BringRetopoMeshBackToApp();
bool BringVoxelsBackToApp();

// Extension packages (ui/file_commands/extension_packages.h). Installing asks for
// a ".qlmpack", unpacks it over the program folder and asks for the restart;
// building asks which library pieces go in and where the package goes.
bool InstallExtensionPackage();
bool BuildExtensionPackage();

// Opens one of the program's folders (0 installation .. 11 temporary files)
// in the desktop's file browser; false for another code.
bool OpenProgramFolder(int folder);
// The folder OpenProgramFolder opens for a code; empty for none.
std::string ProgramFolderPath(int folder);

// The huge-mesh import (ui/file_commands/bridge_commands.cpp) and the game item
// export (ui/file_commands/game_item_export.cpp) of the File menu.
bool ImportHugeMesh();
bool ExportGameItem();
// "ImportPositions": the vertex positions of a chosen model file of the same
// topology (io::ImportVertexPositions); "ReplaceGeometry": the chosen file's
// geometry under the paint (ReplaceSceneGeometry). Nothing on cancel
// (ui/menus/open_handlers.cpp).
bool ImportPositions();
bool ReplaceGeometryDialog();

// A picture, layer, brush or model file made pens (strips, masks) of the
// library's current folder; for pens and strips the last one made becomes
// current (pens only with makeCurrent). False when nothing was made
// (ui/menus/item_import.cpp).
bool ImportPenFile(const char* path, bool makeCurrent);
bool ImportStripFile(const char* path);
bool ImportMaskFile(const char* path);
// A file copied into the base folder of an item library under a free name
// (a taken name gets the first free of "_000" to "_999"; with all taken
// nothing is copied) and listed there. Kinds as the library panels give
// them: 0 model stamps, 1 spline models, 2 retopology models, -4 pens, -3
// strips, -2 materials, any other the masks.
bool AddModelToStampFolder(const char* path, int folder);
// The library's paint kind (paint::LibraryOfKind) of a panel's kind.
int LibraryKindOfPanel(int kind);
// The model file dialog of the libraries: one filter per readable mesh
// format, the folder remembered under "SAVEOBJ". True on a choice.
bool ChooseLibraryModelFile(std::string* path);
// The "ADD_NEW_MODEL" button of a library panel: a model file picked with
// that dialog and added to the panel's library.
bool AddNewModelToLibrary(int kind);
// The "ADD_NEW_CURVE" button of the spline library: a model file picked
// with that dialog made a spline profile.
bool AddNewSplineProfile();
// The paint model's geometry replaced by a model file's, keeping the paint
// (PaintScene::ReplaceGeometry); true when the new geometry was taken.
bool ReplaceSceneGeometry(const char* path);

// The dropped file (Input().DroppedFile) as a new layer, as pens (0) or
// strips (1), as a material, as a mask (false, the drop not taken, for a
// file that is no picture), or as the viewport background
// (SetDroppedImageAsBackground, ui/commands/background.h).
bool AddLayerWithDroppedImage();
bool DropFileOnPens(int library);
// The widget dragged onto model panel p (a retopology group or a volume
// layer) saved as a model file of the current folder of its library: the
// group's shown faces under the group's name, the layer's surface under the
// layer's name (on "Splines" the layer becomes a spline profile). False
// when nothing was stored.
bool StoreDraggedItemAsModel(int panel);
// Unpacks a pen package (a ZIP archive of one library sub-folder) into the
// pen (library 0) or strip (1) library and reloads that library's folders.
bool UnpackPenPackage(const char* path, int library);
bool CreateMaterialFromDroppedFile(int slot);
bool DropFileOnMasks();

}  // namespace ui
