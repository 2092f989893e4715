#pragma once
// The File menu (BuildFileMenu, ui/panels/panels.h) and the command bodies its items
// bind: clearing, opening, merging and importing scenes and models
// (open_handlers.cpp), and writing the paint model out (export_handlers.cpp).
// Every command runs to its end inside the click that started it, with the
// dialogs as nested modal loops. Flag arguments: bit 0 merges into the
// current scene, bit 1 selects Ptex painting. Main thread only.

#include <string>
#include <vector>

#include "comms/core/math.h"

namespace scene {
class PaintScene;
}
namespace voxel {
class VolumeObject;
}

namespace ui {

// ---- the menu

// Computed at the start of every build of the File menu: the scene holds no
// paint model face, no current volume and no retopology mesh, and the first
// room is shown. The save items, the merge item and the export block are left
// out while it is true.
extern bool SceneIsEmpty;
bool ComputeSceneIsEmpty();
// The per-frame caption of "SAVEHIPOLYX4" (0), "SAVEHIPOLYX16" (1) and
// "SAVEHIPOLYX64" (2): "%s(%dk poly)" with the key's text and the paint
// model's faces times 4, 16 or 64, in thousands.
bool UpdateSubdividedPolyCountCaption(int which);
std::string SubdividedPolyCountCaption(int which, int faces);
// The Ptex commands are offered (no "ToolsPresets/noptex.txt").
bool PtexAvailable();
// The scene's kind of painting: a render target is a Ptex plane (a face with
// a micro-vertex patch: AnyFaceHasPatch).
bool AnyPtexTarget();

// ---- open handlers

// Before a handler clears or replaces a modified scene: "Save", "Continue"
// or "Cancel". False when the handler must stop (Cancel, or a Save whose
// file dialog was cancelled or whose write failed); a scene not modified is
// not asked about unless evenUnmodified.
bool AskSaveBeforeClear(bool evenUnmodified = false);
bool ClearScene();
// Loads a scene file over the application's scene without asking; what a
// damaged file still held stays, under no name.
void LoadSceneInPlace(const std::string& path);
bool OpenSceneFile();
// The item clicked in the recent-files sub-menu carries the path in its hint
// ("#" + path).
bool OpenRecentFile();
// Opens one entry of the recent list: ".qx" (any case) as a scene, "(ref)" as
// a reference model, "(dp)" for per-pixel painting, else with micro-vertices.
bool OpenRecentPath(const char* entry);
bool ImportReferenceMeshDialog(int flags);
bool ImportPerPixelModelDialog(int flags);
bool OpenModelDialog(int flags);
// kind 0 per-pixel, 1 micro-vertices, 2 reference; merge 0 or 1.
bool OpenDroppedFile(const char* path, int kind, int merge);
// A cell of the start window (ui/commands/start_window.h): 0-99 a model of
// the micro-vertex row, 100-199 of the per-pixel row, 200-206 the voxel
// starts. True (a command answer).
bool OpenSampleModel(int code);
bool ImportGameSampleMesh(int flags);
// The game's sample folder copied where it may be written and made the
// model dialog's starting folder.
void PrepareGameSampleFolder();
// The open-file dialog of the model imports: the readable mesh formats,
// "obj" by default, from the folder remembered under "OPENOBJ". True with
// the chosen path.
bool ChooseModelToImport(std::string* path);
bool ImportForRetopoDialog();
bool ImportUVDialog();
// A path counts as a scene file when it holds ".qx" in any letter case.
bool IsSceneFilePath(const char* path);
// The scale question after a scene file was loaded into `loaded` for a merge
// into `current`: asked when the scales differ by more than 0.001 (and the
// file's scale is a finite non-zero number) and the layer tree holds a
// volume. "Scale" moves the merged volumes into the current scene's units;
// true then.
bool AskMergeScale(const scene::PaintScene& loaded, const scene::PaintScene& current,
                   const std::vector<voxel::VolumeObject*>& merged);
// Row vectors: scaled by 1 / fileScale, moved by fileShift, then by
// -currentShift, then scaled by currentScale.
comms::cMat4 MergeScaleMatrix(float fileScale, const comms::cVec3& fileShift, float currentScale,
                              const comms::cVec3& currentShift);

// ---- voxel imports (voxel_imports.cpp, ui/menus/voxel_imports.h). The
// generated objects of the Import menu: ui/menus/generated_objects.h.
bool ImportForVoxelizing();
bool SimpleImportForVoxelizing();
bool SimpleImportForSurfaceVoxelizing();
bool ImportForVertexPainting();
bool ImportImageAsMesh();
// The game store's voxel reference: the game's samples, then the import for
// vertex painting in the simple voxel mode.
bool MergeGameVoxelReference();
// The repair import of the scripts (voxel choice, clean-up, shell choice and
// the two start-menu options; the simple imports while the simple voxel mode
// is on), and its two quick forms: the simple solid and surface imports.
bool ImportForRepair(bool voxels, bool cleanUp, bool shell, bool option0, bool option1);
bool ImportForRepairAsVoxels();
bool ImportForRepairPlain();
// The import for automatic retopology of the scripts: the same as
// ImportForRetopoDialog.
bool ImportForAutoRetopo();

// ---- dropped files

// While not empty, the voxel tool's mesh dialog takes this file instead of
// asking.
extern std::string PendingVoxelImportFile;
struct DropChoice {
    const char* key;
    int code;
};
// What the scene and the room look like to a dropped file.
struct DropContext {
    std::string room;  // the active tool's room name
    bool hasVertices = false;
    bool volumeCurrent = false;
    bool simpleVoxelMode = false;
};
// The choices for a dropped file, in the order they are offered.
std::vector<DropChoice> DroppedFileChoices(const char* path, const DropContext& context);
// A list of choices: the index of the chosen one, 0 at once for a single
// entry, negative for Cancel or an empty list.
int ChooseFromList(const std::vector<std::string>& keys);
bool RunDroppedFileChoice(int code, const char* path);

// ---- save and export handlers

// level 2, 1, 0: every face becomes 4, 16 or 64 faces.
bool ExportSubdividedObj(int level);
bool ExportObject(int mode);
bool ExportUVDialog();
bool ImportPtexColor();
bool ImportPtexSpecular();
bool ImportPtexDisplacement();
bool ImportPtexAbsolutePosition();
bool ImportPtexVectorDisplacement();
// A name made safe as a file name: separators and reserved characters become
// "_".
std::string SafeFileName(const std::string& name);
// The first free model file in the folder: "<name>.obj", then
// "<name>_01.obj" .. "<name>_999.obj"; empty when all are taken.
std::string FreeModelFileName(const std::string& folder, const std::string& name);

}  // namespace ui
