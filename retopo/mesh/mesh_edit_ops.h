#pragma once
// Edit operations of the retopology mesh: relaxing, moving and snapping the
// selected vertices, sliding and welding selected edges, splitting faces into
// quads and subdividing the current group, making the mesh truly symmetric,
// removing n-gons, loop cuts, extrusions, spins and bevels.
//
// None of them pushes an undo step: the command, key or hook that runs one
// pushes a full step (PushRetopoUndo(0)) first, except the bevel, which is a
// whole command with its own step and dialog. Degenerate input (coincident
// vertices, empty faces or selections) changes nothing and leaves no NaN.

#include "ClassEngine/baseclass.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"

namespace retopo {

class ClusteredMesh;

// ---- selected vertices (retopo/mesh/vertex_relax.cpp)

// Pulls every selected vertex towards its neighbours' average (a border
// vertex towards its border neighbours; with fixBorders it stays) by its
// selection weight times paint::SmoothDegree, at most 0.7, then snaps the
// selection back onto the sculpture (guarded).
void RelaxSelectedVertices(ClusteredMesh& mesh, bool fixBorders, bool flipTowardsView);
// Moves every selected vertex by delta times its weight and snaps it.
void MoveSelectedVertices(ClusteredMesh& mesh, const comms::cVec3& delta);
// Projects every selected vertex onto the sculpture in parallel. Guarded: a
// miss, or a hit farther than the vertex's reach (its longest edge, at least
// 5), puts back the position stored by the last relax or move. The reach is
// measured on the positions before the pass and mirror partners are written
// afterwards, so the pass is deterministic and a symmetric selection stays
// exactly mirrored.
void SnapSelectedVertices(ClusteredMesh& mesh, bool guarded, bool flipTowardsView);
// One relax of the whole visible mesh (or of the user's vertex selection in
// the select-and-operate mode with vertices as elements).
void SmoothMesh(ClusteredMesh& mesh);
// Projects the listed vertices onto the sculpture in a parallel pass (the
// retopo room's snapping, retopo/tool/retopo_commands.cpp); indices beyond
// the vertex count are skipped. No undo step; "AutoSnap" is left alone.
void SnapVertexList(ClusteredMesh& mesh, const DynArray<int>& vertices);

// ---- selected edges (retopo/mesh/edge_slide.cpp)

// Slides every selected edge across one of its faces by one fraction that
// the drag from -> to gives on the edge nearest to from, measured from the
// positions kept by the last undo step (SavedVerts).
void SlideEdges(ClusteredMesh& mesh, const comms::cVec3& from, const comms::cVec3& to);
// Draws the quads that extruding the selected border edges towards point
// would make; drops inner edges on the point's side from the selection.
void DrawExtrudePreview(ClusteredMesh& mesh, const comms::cVec3& point, bool withOffset);
// The positions of that preview: four points a, b, b', a' per quad.
void GetExtrudePreview(ClusteredMesh& mesh, const comms::cVec3& point, bool withOffset,
                       DynArray<comms::cVec3>& quads);
// Collapses the edges shorter than 0.01 at the ends of the selected edges;
// true when a collapse was tried.
bool WeldSelectedEdgeEnds(ClusteredMesh& mesh);

// ---- quads (retopo/mesh/face_quads.cpp)

// Replaces a face by quads around a new centre; a corner lying straight on
// a side serves as that side's midpoint. A top-level call under symmetry
// splits the mirror face alike. The caller runs the topology upkeep.
void SplitFaceToQuads(ClusteredMesh& mesh, int face, bool isMirrorCall);
// Splits every face of the list (a copy is taken), each mirror pair once,
// then runs the upkeep.
void SplitFacesToQuads(ClusteredMesh& mesh, const DynArray<int>& faces);
// One Catmull-Clark topology step without smoothing over the visible faces
// of the current group; new vertices are snapped, no face stays selected.
void SubdivideCurrentGroup(ClusteredMesh& mesh);

// ---- symmetry (retopo/mesh/symmetry_apply.cpp)

// Keeps the half on the kept side of the symmetry planes, puts vertices
// within ui::opt::SymmSnapValue of a plane onto it and builds the mirrored
// half as real vertices, UVs, seams and faces. currentOnly: only faces of
// the current group and UV set, attached to the other groups' borders.
void ApplySymmetry(ClusteredMesh& mesh, bool currentOnly);
// The keep-the-other-half switch of ApplySymmetry (the tool's
// InvSymmDirection when no tool is given).
bool SymmetryInverted();

// ---- n-gons (retopo/mesh/ngon_removal.cpp)

// Replaces every visible face of five corners or more by quads and, where
// no pairing is left, triangles; group, UV set and UVs are kept. Pushes its
// own undo step and runs the upkeep.
void RemoveNGons(ClusteredMesh& mesh);

// ---- loops, extrusions, spins (retopo/mesh/edge_extrude.cpp)

// Cuts the selected ring through (a, b) at ratio r from a.
void LoopCut(ClusteredMesh& mesh, int a, int b, float ratio);
// Extrudes the selected edges to the target point.
void ExtrudeEdgesTo(ClusteredMesh& mesh, const comms::cVec3& target);
// Turns every selected inner edge by one corner (0 forwards, 1 back).
void SpinEdges(ClusteredMesh& mesh, int direction);
// Extrudes the selected faces: their border gets side faces, the faces
// move onto new vertices.
void ExtrudeFaces(ClusteredMesh& mesh);

// ---- bevel (retopo/mesh/edge_bevel.cpp)

// The dialog record of the bevel: "BevelSize" 0..10, one program-wide value.
class BevelParam : public BaseClass {
    QUIL_REFLECTED(BevelParam)
public:
    BevelParam();
};
extern float BevelSize;
BevelParam& GlobalBevelParam();

// Splits the selected edges into bands: undo step, topology, then the dialog
// with its live preview; any answer but 1 takes the bevel back.
void Bevel(ClusteredMesh& mesh);
// The bevel's topology alone (steps before the dialog); fills the preview
// state. Exposed for the dialog-less callers and the tests.
void BuildBevel(ClusteredMesh& mesh);
// The preview step run by the dialog every frame.
void BevelPreviewStep();
// Accepts (answer 1) or takes back the built bevel, and clears the preview.
void FinishBevel(ClusteredMesh& mesh, int answer);

}  // namespace retopo
