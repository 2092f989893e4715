#pragma once
// Calls of the paint model into the subsystems above it (tools, pens, stroke
// engine, layers, interface, options, undo store) and into services that are
// wired in later. The programs fill the slots at start-up; tests fill them
// with their own. Every slot is optional: its comment names what an empty slot
// does (the path taken when the service has nothing to do). New slots are
// appended at the end of the table.

#include "ClassEngine/unihash.h"

namespace comms {
class cMeshMaterial;
}

namespace scene {
class PaintScene;
class MicroVertexGrid;
struct CellDrawEntry;
}

namespace scene::scene_hooks {

struct Table {
    // Deletes the source material record of a material (the mesh codecs own
    // its type). Absent: the record is not deleted (no codec made one).
    void (*deleteMeshMaterial)(comms::cMeshMaterial* material) = nullptr;

    // The part of emptying a scene that reaches outside it, run by
    // PaintScene::Clear at its points of the clearing order. step names the
    // point: 1 module caches, widget pointers and the selection list (always);
    // 2 exchange answer files (application's scene, state not kept); 4 tools,
    // dead widgets, measuring scales (state not kept); 6 the face-record
    // counter (always); 8 the scene-file names (always; the handler looks at
    // isGlobal); 9 the tool record and the face buffer cache (state not kept);
    // 10 the change counter (always); 14 the undo store and the element panels
    // (state not kept). The application's scene is also cleared while it is
    // destroyed at exit. Absent: no state outside the scene is touched.
    void (*clearGlobalState)(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState) = nullptr;

    // Deletes every face of the application's scene whose material (kind 0)
    // or sub-object (kind 1) is index, then refreshes the lists that show the
    // scene's elements. Absent: nothing is deleted.
    void (*deleteElementFaces)(int kind, int index) = nullptr;

    // Fills FaceIndexMap of a scene with subdivision weights: for each face
    // the polygon of the imported model it was made from (-1 none). Absent:
    // the maps are left as they are.
    void (*buildSubdividedFaceMap)(PaintScene& scene) = nullptr;

    // --- exit, undo command and option files ---
    // Writes the option files with the three optional sections (dock
    // layout, presets, hot keys). Absent: no option files are written.
    void (*saveAllOptions)(bool dockLayout, bool presets, bool hotKeys) = nullptr;
    // Lets every registered tool prepare for the exit. Absent: no tools.
    void (*toolsOnAppExit)() = nullptr;
    // Saves the pen library settings. Absent: nothing saved.
    void (*savePenSettings)() = nullptr;
    // The scene has changes not saved (undo store). Absent: false.
    bool (*isSceneModified)() = nullptr;
    // Modal question with a text and a caption key; returns the answer (1
    // save, 2 do not save, anything else cancel). Absent: 0, cancelled.
    int (*showModalDialog)(const char* textKey, const char* captionKey) = nullptr;
    // Empties the undo store and deletes its step files. Absent: nothing.
    void (*clearUndoStore)() = nullptr;
    // The Save command; true when the scene was written. Absent: false.
    bool (*saveSceneCommand)() = nullptr;
    // Frees the stroke engine's face buffer cache. Absent: nothing.
    void (*freeFaceBufferCache)() = nullptr;
    // Undoes one step of the undo store. Absent: nothing.
    void (*undoStep)() = nullptr;

    // --- render meshes of the cells ---
    // Tells every registered tool that the scene's meshes changed. Absent:
    // no tools.
    void (*toolsOnSceneMeshesChanged)() = nullptr;
    // Asks the low-poly view to rebuild its meshes. Absent: no low-poly view.
    void (*requestLowPolyRebuild)(PaintScene& scene) = nullptr;
    // Builds the render meshes of a cell for one render target (-1: all)
    // and adds them to the scene's CellDrawEntries under the cell's key.
    // Absent: no mesh is built and the cell stays without entries.
    void (*buildCellMeshes)(PaintScene& scene, const UniKey3& cell, int renderTarget) = nullptr;
    // Recomputes the vertices of an existing cell mesh in place and uploads
    // them. Absent: the mesh keeps its vertices.
    void (*refreshCellMesh)(PaintScene& scene, CellDrawEntry& mesh) = nullptr;

    // --- dirty-face update ---
    // The pen option that displaces the object. Absent: off.
    bool (*displaceObject)() = nullptr;
    // The option that allows drawing into three render targets at once.
    // Absent: on (the device decides).
    bool (*useMultipleRenderTargets)() = nullptr;
    // Uploads the changed tiles of a texel store to its textures. Absent:
    // nothing uploaded.
    void (*uploadChangedTiles)(MicroVertexGrid& grid) = nullptr;
    // Marks the cells around a face (and their render meshes) out of date.
    // Absent: nothing marked.
    void (*invalidateFaceCells)(PaintScene& scene, int face) = nullptr;
    // Recomputes the vertex normals and the normals of the patches' texels.
    // Absent: the normals stay as they are.
    void (*refreshTexelNormals)(PaintScene& scene) = nullptr;
};

Table& Get();

// Forwarders: each calls its slot or takes the absent path.
void DeleteMeshMaterial(comms::cMeshMaterial* material);
void ClearGlobalState(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState);
void DeleteElementFaces(int kind, int index);
// True when a builder ran.
bool BuildSubdividedFaceMap(PaintScene& scene);

void SaveAllOptions(bool dockLayout, bool presets, bool hotKeys);
void ToolsOnAppExit();
void SavePenSettings();
bool IsSceneModified();
int ShowModalDialog(const char* textKey, const char* captionKey);
void ClearUndoStore();
bool SaveSceneCommand();
void FreeFaceBufferCache();
void UndoStep();
void ToolsOnSceneMeshesChanged();
void RequestLowPolyRebuild(PaintScene& scene);
// True when a builder ran.
bool BuildCellMeshes(PaintScene& scene, const UniKey3& cell, int renderTarget);
void RefreshCellMesh(PaintScene& scene, CellDrawEntry& mesh);
bool DisplaceObject();
bool UseMultipleRenderTargets();
void UploadChangedTiles(MicroVertexGrid& grid);
void InvalidateFaceCells(PaintScene& scene, int face);
void RefreshTexelNormals(PaintScene& scene);

}  // namespace scene::scene_hooks
