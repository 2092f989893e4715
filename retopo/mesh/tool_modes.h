#pragma once
// The current mode words of the retopology and UV tools, and the
// retopology mesh drawn over the render view.

namespace comms {
class PolyMesh;
struct cMat4;
}

namespace retopo {

int RetopoToolMode();
// The retopology tool works in its polygon-building mode
// (TopToolAddPolygones): validation then keeps more of the corners that
// continue a shared side (retopo/tool/retopo_room_tool.cpp).
bool RetopoAddsPolygons();
int UvToolMode();
// Draws the retopology mesh over the render view (its draw step's scene
// drawing held off meanwhile); nothing while there is no retopology mesh.
void DrawRetopoMeshOverlay();

// The retopology mesh holds no element and no pending state: no face, used
// vertex, loose point or stroke, no import or selection transform under way.
bool RetopoMeshIsEmpty();
// The File menu's commands of the retopology mesh: a mesh file read into it,
// it written out, and the projected quads of the voxel surface written out.
// Each asks for its file and answers false (retopo/tool/retopo_placement.cpp,
// retopo_exports.cpp, projected_quads.cpp).
bool ImportRetopoMesh();
bool ExportRetopoMesh();
bool ExportProjectedQuads();
// The retopology mesh converted into a model (the current export scale,
// textures relative to the file's folder) and written with the codec of the
// path's extension; false without a path or when nothing was written.
bool SaveRetopoMeshFile(const char* path);

// An undo step of the retopology or UV mesh (retopo/mesh/retopo_undo.cpp):
// kind 0 the whole mesh, any other the selections only. It also keeps the
// positions in SavedVerts.
void PushRetopoUndo(int kind);
// A mesh file placed with the box dialog of the retopology tool, to be
// imported by Enter (retopo/mesh/mesh_import.cpp); true when the placement
// started.
bool ImportMeshFileToRetopo(const char* path);
// Selects the faces of the retopology tool's current group (after an undo
// step; the old selection goes unless Shift is held).
void SelectCurrentGroupFaces();
// The placement of the retopology mesh's selected faces under the gizmo;
// axes, when given, sets the gizmo's axes from its first three rows.
void BeginSelectionPlacement(const comms::cMat4* axes);
// A polygon mesh copied into the retopology mesh with its groups, without
// placement or snapping; the caller pushes the undo step.
bool ImportPolyMeshToRetopo(const comms::PolyMesh& mesh);
// The retopology tool's mesh import without its hint and question (its
// quiet flag raised meanwhile), confirmed at once as by Enter.
void QuietRetopoMeshImport();
// The camera fitted to the shown vertices of the retopology mesh; nothing
// when it has none.
void FrameRetopoMesh();
// The faces of the retopology mesh.
int RetopoMeshFaceCount();

// Sets the retopology tool's mode word (12: the guide strokes of the
// automatic retopology); the tool panel is rebuilt when the mode changes
// while the tool is active.
void SetRetopoToolMode(int mode);

}  // namespace retopo
