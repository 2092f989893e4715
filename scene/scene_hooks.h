#pragma once
// Calls of the paint model into the subsystems above it (tools, pens, stroke
// engine, layers, interface, options, undo store) and into services that are
// wired in later. The programs fill the slots at start-up; tests fill them
// with their own. Every slot is optional: its comment names what an empty slot
// does (the path taken when the service has nothing to do). New slots are
// appended at the end of the table.

#include <string>

#include "scene/tool_input.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

class BaseClass;
class _str;

namespace comms {
class cMeshMaterial;
}

namespace scene {
class PaintScene;
struct PickStrokeState;
struct SurfacePick;
class MicroVertexGrid;
struct CellDrawEntry;
struct FaceLayerSnapshot;
}

namespace scene::scene_hooks {

struct Table {
    // Deletes the source material record of a material (the mesh codecs own
    // its type). Absent: the record is not deleted (no codec made one).
    void (*deleteMeshMaterial)(comms::cMeshMaterial* material) = nullptr;

    // The part of emptying a scene that reaches outside it, run by
    // PaintScene::Clear at its points of the clearing order. step names the
    // point: 1 module caches, widget pointers and the selection list (always);
    // 2 exchange answer files (application's scene, state not kept; the scene
    // has emptied LastSceneFilePath); 4 tools, dead widgets, measuring scales
    // (state not kept); 6 the face-record counter (always); 8 further
    // scene-file state (always, after the scene emptied CurrentSceneName of
    // the application's scene); 9 the tool record and the face buffer cache
    // (state not kept); 10 the change counter (always); 14 the element panels,
    // their redraw bit and dead widgets (state not kept; the scene has deleted
    // its backup items and emptied the undo store). The application's scene is
    // also cleared while it is destroyed at exit. Absent: no state outside the
    // scene is touched.
    void (*clearGlobalState)(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState) = nullptr;

    // Deletes every face of the application's scene whose material (kind 0)
    // or sub-object (kind 1) is index, then refreshes the lists that show the
    // scene's elements. Absent: nothing is deleted.
    void (*deleteElementFaces)(int kind, int index) = nullptr;

    // --- tool framework, for the scene input widget ---
    // A query of the active tool. Absent: no tool, false.
    bool (*activeToolQuery)(ToolQuery query) = nullptr;
    // Hands an event to the active tool's hook; true when consumed. Absent:
    // no tool, nothing consumed.
    bool (*activeToolInput)(ToolInput event) = nullptr;
    // Offers an event to a pending point pick (left press only) and then to
    // the tools that take input in the background, in registry order; true at
    // the first that takes it. Absent: nothing takes it.
    bool (*offerInputToBackground)(ToolInput event) = nullptr;
    // The framework's shared handling before the tool's hook (left double
    // click, right press, left release, pointer move). Absent: nothing.
    void (*prepareToolInput)(ToolInput event) = nullptr;
    // The framework's handling of a left press the active tool did not take.
    // Absent: not consumed.
    bool (*leftDownFallback)() = nullptr;
    // The F11 screenshot action. Absent: nothing.
    void (*screenshotKey)() = nullptr;

    // --- pens and stroke engine, for the pen texel density ---
    // The faces of the stroke engine's list under the current dab. Absent:
    // no dab, no faces.
    int (*dabFaceCount)() = nullptr;
    int (*dabFace)(int i) = nullptr;
    // The current pen shape's radius and pattern size ((0, 0) for shapes
    // without a pattern); false when no pen shape is set. Absent: false.
    bool (*penPattern)(float* radius, float* sizeS, float* sizeT) = nullptr;

    // --- cursor pick of the paint room (PaintScene::PickAtCursor) ---
    // The active tool wants a surface pick. Absent: true (no tool: pick).
    bool (*toolWantsSurfacePick)() = nullptr;
    // The active tool suppresses pen jitter. Absent: false.
    bool (*toolSuppressesJitter)() = nullptr;
    // Hidden faces are pickable: one of the overlay tools is active and the
    // active tool includes hidden faces. Absent: false.
    bool (*toolIncludesHiddenFaces)() = nullptr;
    // The active tool's cursor notification with the final pointer position
    // (view pixels) after every pick. Absent: nothing.
    void (*toolCursorMoved)(float x, float y) = nullptr;
    // The stroke state the pick reads (pen, pressure, projection and stroke
    // modes, stroke anchor, brush radius). Absent: the defaults of
    // PickStrokeState (pen up, modes 0, radius 0).
    void (*pickStrokeState)(PickStrokeState& out) = nullptr;
    // True when a pen shape is current, with its jitter amount and whether
    // the jitter follows pen pressure. Absent: no pen shape, no jitter.
    bool (*penJitter)(float* amount, bool* followsPressure) = nullptr;
    // The pick ray through the view point (x, y) (view pixels, y from the
    // bottom). Absent: the current camera's ray; no ray without a camera.
    bool (*pickRay)(float x, float y, comms::cVec3& origin, comms::cVec3& direction) = nullptr;
    // The unit viewing direction. Absent: the current camera's forward
    // axis, (0, 0, -1) without a camera.
    bool (*viewDirection)(comms::cVec3& out) = nullptr;
    // World point to window pixels, the depth as third component (-1000
    // behind the camera). Absent: through the current camera's matrices; the
    // point stays as it is without a camera.
    void (*worldToScreenClipped)(comms::cVec3& point) = nullptr;
    // The stroke engine's start of a stroke on the stroke plane. Absent:
    // nothing.
    void (*startPlaneStroke)() = nullptr;
    // Pointer snaps, each applied only while its options are on: the 2D grid
    // snap, the point snap, and the 3D grid snap of the picked point.
    // Absent: no snap.
    void (*snapPointer2D)(float& x, float& y) = nullptr;
    void (*snapPointerToPoints)(float& x, float& y) = nullptr;
    void (*snapPoint3D)(comms::cVec3& point) = nullptr;
    // The stroke engine's table of moved vertices (vertex index -> position in
    // vertex units) while a deforming stroke is under way. Absent: none.
    UniHash<int, comms::cVec3>* (*movedVertices)() = nullptr;
    // The displaced surface point (vertex units) of a face with a texel
    // patch at patch parameter (s, t). Absent: false, the triangle point is
    // kept.
    bool (*displacedPointAt)(PaintScene& scene, int face, float s, float t, comms::cVec3& out) = nullptr;
    // The current room is the Tweak room. Absent: false.
    bool (*inTweakRoom)() = nullptr;
    // The pick query of the object that answers the pick instead of the
    // model (SurfacePick::Object). Absent: answers false.
    bool (*objectPick)(void* object, SurfacePick& record) = nullptr;
    // The pick record that the navigation stored when the pen-parameter
    // tweak in progress began. Absent: false, the new record stays.
    bool (*tweakStartPick)(SurfacePick& out) = nullptr;

    // Fills FaceIndexMap of a scene with subdivision weights: for each face
    // the polygon of the imported model it was made from (-1 none). Absent:
    // the maps are left as they are.
    void (*buildSubdividedFaceMap)(PaintScene& scene) = nullptr;

    // The model import dialog's list of texture-set size records (a
    // ClassArray) and the remembered copy of its first entry; false while no
    // import dialog is open. Absent: no dialog.
    bool (*importTextureSizeRecords)(BaseClass** uvSets, BaseClass** remembered) = nullptr;

    // Maps a pointer position of the 2D texture view (view pixels, y from the
    // bottom) to texture space through the view's pan and zoom. Absent: the
    // view rectangle shows the unit square, u to the right and v upwards.
    bool (*textureViewToUV)(float x, float y, const float view[4], float* u, float* v) = nullptr;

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
    // and adds them to the scene's CellDrawEntries under the cell's key, each
    // up to date (Built 1) and not stale (Changed 0). Absent: no mesh is
    // built and the cell stays without entries.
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

    // --- undo store ---
    // The active tool allows an undo now (BasicTool::AllowsUndo). Absent:
    // true (no tool).
    bool (*toolAllowsUndo)() = nullptr;
    // Waits (at most 30 s) for the voxel background surface job and applies
    // or cancels it. Absent: no job, nothing to wait for.
    void (*waitForSurfaceJob)() = nullptr;
    // The stroke engine's flush: pending paint changes become a "MESH" step.
    // Absent: nothing pending.
    void (*flushPendingStroke)() = nullptr;
    // Creates and adds (AddUndoMaker) the undo makers, one per tag, in their
    // registration order. Absent: no maker; every step is consumed without
    // effect.
    void (*registerUndoMakers)() = nullptr;

    // --- scene files, crash backup and command line ---
    // Loads a scene file into the scene (emptying it first). Absent: the scene
    // is emptied and stays empty, as for a file that cannot be read.
    void (*loadSceneFile)(PaintScene& scene, const char* path) = nullptr;
    // The model imports into the application's scene: kind 0 for per-pixel
    // painting, 1 as a reference model, 2 for painting with micro-vertices
    // (no Ptex). Absent: nothing is imported.
    void (*importModel)(int kind, const char* path) = nullptr;
    // The newest entry of the recent-files list; false when the list is empty.
    // Absent: false.
    bool (*newestRecentFile)(std::string* out) = nullptr;
    // Closes the panels that list the scene's contents and releases their
    // preview textures. Absent: no panels.
    void (*closeContentPanels)() = nullptr;
    // The end of the frame step around the command line: 1 before it (3D
    // mouse, panels, projection mode, area operation, overlays), 2 after it
    // (scissor, pressure graph, room page, radius scale). Absent: nothing.
    void (*endOfFrameStep)(int step) = nullptr;

    // --- per-face layer snapshots ---
    // Fills a snapshot of a face's texels of the snapshot's layer (creating
    // the face's texels of that layer when missing unless skipWhenNoData).
    // Absent: the snapshot keeps only its face and layer id, no buffers.
    void (*captureFaceLayerSnapshot)(PaintScene& scene, int face, FaceLayerSnapshot& snapshot,
                                     bool skipWhenNoData) = nullptr;
    // Writes the layer list and the current layer as XML text into out.
    // Absent: out is left as it is.
    void (*saveLayerListXml)(PaintScene& scene, _str& out) = nullptr;
};

Table& Get();

// Forwarders: each calls its slot or takes the absent path.
void DeleteMeshMaterial(comms::cMeshMaterial* material);
void ClearGlobalState(PaintScene& scene, int step, bool isGlobal, bool keepGlobalState);
void DeleteElementFaces(int kind, int index);
bool ActiveToolQuery(ToolQuery query);
bool ActiveToolInput(ToolInput event);
bool OfferInputToBackground(ToolInput event);
void PrepareToolInput(ToolInput event);
bool LeftDownFallback();
void ScreenshotKey();
int DabFaceCount();
int DabFace(int i);  // -1 outside the list
bool PenPattern(float* radius, float* sizeS, float* sizeT);

// True when a builder ran.
bool BuildSubdividedFaceMap(PaintScene& scene);
bool ImportTextureSizeRecords(BaseClass** uvSets, BaseClass** remembered);
void TextureViewToUV(float x, float y, const float view[4], float* u, float* v);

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
bool ToolAllowsUndo();
void WaitForSurfaceJob();
void FlushPendingStroke();
void RegisterUndoMakers();
// True when a loader ran.
bool LoadSceneFile(PaintScene& scene, const char* path);
void ImportModel(int kind, const char* path);
bool NewestRecentFile(std::string* out);
void CloseContentPanels();
void EndOfFrameStep(int step);
void CaptureFaceLayerSnapshot(PaintScene& scene, int face, FaceLayerSnapshot& snapshot, bool skipWhenNoData);
void SaveLayerListXml(PaintScene& scene, _str& out);

}  // namespace scene::scene_hooks
