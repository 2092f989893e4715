#pragma once
// The faces and vertices under the current dab (or under a box, or of a
// material or sub-object), gathered from the paint model for the surface
// operations. Every gatherer rebuilds DabFaceSet: counts are reset, the
// capacity stays. Visited bytes and vertex marks are restored before a
// gatherer returns. Main thread only.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace scene {
class PaintScene;
}

namespace paint {

// One gathered vertex.
struct DabVertex {
    int32_t Vertex = 0;
    int32_t Corner = 0;            // the corner record through which it was reached
    int32_t NormalIndex = 0;       // the corner's normal in the scene's normal array
    comms::cVec3 Position{0, 0, 0};  // times the scene's DisplayScale (model units for the object gatherer)
    comms::cVec3 Normal{0, 0, 0};
    float Distance = 0;            // stroke distance (flood fill only)
};

// A vertex moved by a sculpting operation during the current stroke.
struct DisplacedVertex {
    comms::cVec3 Position{0, 0, 0};  // model units
    comms::cVec3 Normal{0, 0, 0};
};

struct GatheredFaces {
    DynArray<int> Faces;            // in gathering order
    DynArray<DabVertex> Vertices;
    // Box, UV and world-box gatherers: the vertices not on the patch's
    // border; flood fill and object gatherer: every gathered vertex.
    DynArray<int> InnerVertices;
    // Replace a vertex's position and normal in every gatherer while present;
    // emptied when the stroke ends.
    UniHash<int, DisplacedVertex> DisplacedVertices{1024};

    // The flood fill's areas of the faces, in Faces' order (model units, as
    // the smallest-dab rule works them out; -1 where it did not), so that the
    // rule need not read every face again; empty after the other gatherers.
    DynArray<float> FaceAreas;

    void ClearLists() { Faces.NValues = Vertices.NValues = InnerVertices.NValues = FaceAreas.NValues = 0; }
};
extern GatheredFaces DabFaceSet;
// The faces under the dabs of the brush path laid onto the surface
// (LandSegmentDabsOnSurface), in path order, each once; empty when the path
// was sampled otherwise. The flood fill grows from them as well as from the
// face under the pen: a long segment may cross an unwelded seam, over which
// no face has the next one for a neighbour.
DynArray<int>& PathSeedFaces();

// Gathers for the current dab and returns the pen normal (unit length, or
// zero when nothing could be gathered; PenNormal unchanged for a pick on no
// face). Flood fill from the face under the pen while "ConnectivePicking"
// (PickVertMode2) is on or in stroke mode 9, else the box gatherer; the UV
// gatherer while the pen is over the 2D texture view.
comms::cVec3 ApplyStrokeOperation();
// Faces whose boxes meet the dab's boxes through the cell grid; the pen
// normal (a zero sum stays zero).
comms::cVec3 GatherFacesInBox();
// Faces of the current texture set whose texture-space footprint meets the
// dab; (0, 0, -1).
comms::cVec3 GatherFacesInUV();
// Faces whose cells meet the world box (display units).
void GatherFacesInWorldBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
// Every visible, editable face of the material and sub-object (-1: any);
// positions in model units.
void GatherObjectFaces(int material, int subObject);
// The two filter values of the last object gather.
extern int GatheredMaterial, GatheredSubObject;

// The scene the stroke engine works on: the stroke's scene, else the
// application's.
scene::PaintScene& StrokeScene();
// A vertex's position (model units) and normal as the current stroke sees
// them: the displaced values while the vertex is in DisplacedVertices.
comms::cVec3 StrokeVertexPosition(const scene::PaintScene& s, int vertex);

}  // namespace paint
