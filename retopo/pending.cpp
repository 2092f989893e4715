// Services of the retopology folder that are declared but not built yet:
// each gives the answer its callers take while the service is absent.
#include "retopo/auto/mesh_cleanup.h"
#include "retopo/tool/symmetry_cache.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_mapping.h"

namespace retopo {

// Will align the box dialog with the principal axes of the selection.
void AlignBoxWithSelection(voxel::CubPrim&) {}
// Will drop the pending placement of an imported mesh or of the selection.
void UV_map_Tool::FreeOverlayMesh() {}

// Will run the clean-up passes and the reduction preparation on a mesh.
void CleanUpMeshFirstPass(comms::PolyMesh&, int) {}
void CleanUpMeshSecondPass(comms::PolyMesh&, int) {}
void PrepareMeshForReduction(comms::PolyMesh&, int, int) {}
// Will run the automatic quad retopology of the current volume.
void RunAutoRetopology(float, int, float, int) {}

// Will tell whether the retopology mesh holds anything.
bool RetopoMeshIsEmpty() { return true; }
// Will read and write the retopology mesh files of the File menu.
bool ImportRetopoMesh() { return false; }
bool ExportRetopoMesh() { return false; }
bool ExportProjectedQuads() { return false; }
bool SaveRetopoMeshFile(const char*) { return false; }
// Will read mesh files into the mesh.
bool ImportMeshFileToRetopo(const char*) { return false; }
bool ImportPolyMeshToRetopo(const comms::PolyMesh&) { return false; }
// Will import a mesh into the retopology tool without asking.
void QuietRetopoMeshImport() {}
// Will set the retopology tool's mode word and its merge option, and merge
// its mesh into the paint model.
void SetRetopoToolMode(int) {}
int SetRetopoMergeOption(int) { return 0; }
void MergeRetopoMeshIntoPaint(int) {}

// Will answer the retopology tool's current mode word (slot `toolModes`).
int RetopoToolMode() { return 0; }
// Will tell whether the retopology tool builds polygons.
bool RetopoAddsPolygons() { return false; }
// Will draw the retopology mesh over the render view.
void DrawRetopoMeshOverlay() {}

// Will drop the symmetry tool's per-vertex cache.
void DiscardSymmetryCache() {}
// Will answer whether the symmetry tool's pair lists are filled.
bool TopoSymmetryReady() { return false; }
// Will mirror the current layer's paint through a pair list.
void MirrorCurrentLayer(int, bool) {}
// Will copy the clone tool's pen stroke through the topological symmetry.
void TopoSymmPenCopyStep() {}

// Will fill the frame with the retopology mesh's symmetry mapping.
bool TopoSymmFrame::Prepare() { return false; }
// Will map the unit axes through the mapping at the point.
comms::cMat3 TopoSymmFrame::LocalLinearMap(const comms::cVec3&) const { return comms::cMat3::Identity; }

// Will unwrap the paint model's UVs, and keep the UV tool's
// clustered mesh.
void UnwrapPaintSceneUVs(scene::PaintScene&, bool, float) {}
void ClusteredMesh::DropDrawMeshes() {}
bool ClusteredMesh::ApplyUVSetsToScene(int, int, int) { return false; }
ClusteredMesh* RetopoMesh() { return nullptr; }


// Will be the global retopology tool; until it is, the UV tool stands in.
UV_map_Tool* GetRetopoTool() { return &GlobalUVMapTool(); }
// Will keep the program-wide gizmo of a reference mesh being placed.
bool ReferenceGizmoExists() { return false; }
bool ReferenceGizmoHandleInUse() { return false; }
void DeleteReferenceGizmo() {}
// Will keep UV layouts in the store slots of the UV tool.
void StoreUVSlot(UV_map_Tool&, int) {}
void RestoreUVSlot(UV_map_Tool&, int) {}
// Will be the retopology editor's option of continuing drawn strokes.
bool ContinueStrokesAllowed() { return true; }
// Will be the merge option of fitting a coarse cage under exported meshes.
bool MergeCoarsedMeshOn() { return false; }
// Will be shown on the retopology tool's panel.
bool QuadsOnly = false;

}  // namespace retopo
