/*
 * Builds small meshes of quads, runs ApplySymmetry and checks which faces and vertices result. One
 * half of the mesh is kept, corners near the plane move onto it, and the kept faces are copied to
 * the other side with their seams and UVs. The symmetry settings and the snapping switch are
 * globals, so both tests save what they change, set known values and write the old ones back at
 * the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/snapping.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

// A removed face keeps its slot with no vertices, so the slots in use have to be counted one by
// one.
int LiveFaces(const ClusteredMesh& m) {
    int n = 0;
    for (int f = 0; f < m.Faces.NValues; ++f) n += m.FaceVerts.Count(f) > 0;
    return n;
}

// Corners run counterclockwise from (x0, y0), so the face looks towards +z. Vertices are added in
// the same order, which gives the first quad of a mesh the indices 0 to 3.
void Quad(ClusteredMesh& m, float x0, float y0, float x1, float y1) {
    const int a = Vert(m, x0, y0), b = Vert(m, x1, y0), c = Vert(m, x1, y1), d = Vert(m, x0, y1);
    Face(m, {a, b, c, d});
}

TEST(ApplySymmetry, KeepsOneHalfAndMirrorsIt) {
    // The checks below are all EXPECT: an ASSERT would return before the settings are restored and
    // carry them into other tests.
    const int flags = paint::SymmetryFlags;
    const cVec3 centre = paint::SymmetryCentre;
    const bool snap = AutoSnap, showMirrored = ui::opt::ShowMirrored;
    const float band = ui::opt::SymmSnapValue;
    UV_map_Tool* tool = GetRetopoTool();
    AutoSnap = false;
    ui::opt::ShowMirrored = false;
    // A corner at x = 0.3 lies within this band and one at x = 1 beyond it.
    ui::opt::SymmSnapValue = 0.4f;
    paint::SymmetryCentre = cVec3(0, 0, 0);
    struct Case {
        const char* name;
        int flags;
        bool inverted, currentOnly;
        std::function<void(ClusteredMesh&)> build;
        // The vertex count takes in vertices that no face uses any more, so a removed quad still
        // leaves its 4.
        int faces, verts;
        std::function<void(const ClusteredMesh&)> check;
    };
    const Case cases[] = {
        {"a quad beyond the band is mirrored", 1, false, false,
         [](ClusteredMesh& m) { Quad(m, 1, 0, 2, 1); }, 2, 8,
         [](const ClusteredMesh& m) {
             // Copies are appended in vertex order, so here vertex v has its mirror at v + 4:
             // vertex 0 at x = 1 gives vertex 4 at x = -1.
             EXPECT_EQ(m.Positions[4].x, -1.0f);
             EXPECT_EQ(m.Positions[5].x, -2.0f);
             // The mirrored face is reversed: it still faces +z.
             EXPECT_GT(m.Faces[1].Normal.z, 0.5f);
         }},
        {"a quad behind the plane goes", 1, false, false, [](ClusteredMesh& m) { Quad(m, -2, 0, -1, 1); }, 0, 4,
         nullptr},
        {"a quad inside the band goes", 1, false, false, [](ClusteredMesh& m) { Quad(m, 0.1f, 0, 0.3f, 1); }, 0, 4,
         nullptr},
        {"a corner 0.3 in front lands on the plane and is shared", 1, false, false,
         [](ClusteredMesh& m) { Quad(m, 0.3f, 0, 2, 1); }, 2, 6,
         [](const ClusteredMesh& m) {
             // Corners 0 and 3 move from 0.3 to 0 and need no copies. Only 1 and 2 are mirrored,
             // which makes 4 + 2 = 6 vertices.
             EXPECT_EQ(m.Positions[0].x, 0.0f);
             EXPECT_EQ(m.Positions[3].x, 0.0f);
         }},
        {"the inverted direction keeps the negative half", 1, true, false,
         [](ClusteredMesh& m) {
             // This quad is kept and the next one dropped; 4 copies then join the 8 vertices built
             // here.
             Quad(m, -2, 0, -1, 1);
             Quad(m, 1, 0, 2, 1);
         },
         2, 12,
         [](const ClusteredMesh& m) {
             // The positive quad's slot now holds the mirrored copy.
             for (int v : VertRing(m, 1)) EXPECT_GE(v, 8);
         }},
        {"two flags sum the offsets and reflect both coordinates", 3, false, false,
         [](ClusteredMesh& m) { Quad(m, 1, 1, 2, 2); }, 2, 8,
         [](const ClusteredMesh& m) {
             // One copy changes the sign of both coordinates, so (1, 1) gives (-1, -1) and the
             // result is 2 faces, not one for each quadrant.
             EXPECT_EQ(m.Positions[4].x, -1.0f);
             EXPECT_EQ(m.Positions[4].y, -1.0f);
         }},
        {"the current group reuses the other group's border partner", 1, false, true,
         [](ClusteredMesh& m) {
             const int a = Vert(m, -1, 0), b = Vert(m, 1, 0), c = Vert(m, 1, 1), d = Vert(m, -1, 1);
             const int e = Vert(m, 2, 0), f = Vert(m, 2, 1);
             Face(m, {a, b, c, d});
             m.Faces[0].Group = 1;
             Face(m, {b, e, f, c});
         },
         3, 8,
         [](const ClusteredMesh& m) {
             // The copy of the face between x = 1 and 2 needs corners at x = -1, where vertices 0
             // and 3 of the group 1 face already lie. It takes those, so only e and f get copies:
             // 6 + 2 = 8 vertices.
             const std::vector<int> mirrored = VertRing(m, 2);
             EXPECT_NE(std::find(mirrored.begin(), mirrored.end(), 0), mirrored.end());
             EXPECT_NE(std::find(mirrored.begin(), mirrored.end(), 3), mirrored.end());
             // The group 1 face spans the plane yet keeps its corners, as only the current group
             // is processed.
             EXPECT_EQ(VertRing(m, 0), (std::vector<int>{0, 1, 2, 3}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paint::SymmetryFlags = c.flags;
        tool->InvSymmDirection = c.inverted;
        ClusteredMesh m;
        c.build(m);
        Finish(m);
        ApplySymmetry(m, c.currentOnly);
        EXPECT_EQ(LiveFaces(m), c.faces);
        EXPECT_EQ(m.Positions.NValues, c.verts);
        if (c.check) c.check(m);
    }
    tool->InvSymmDirection = false;
    paint::SymmetryFlags = flags;
    paint::SymmetryCentre = centre;
    AutoSnap = snap;
    ui::opt::ShowMirrored = showMirrored;
    ui::opt::SymmSnapValue = band;
}

TEST(ApplySymmetry, MirrorsSeamsAndUVs) {
    const int flags = paint::SymmetryFlags;
    const bool snap = AutoSnap;
    AutoSnap = false;
    paint::SymmetryFlags = 1;
    const cVec3 centre = paint::SymmetryCentre;
    paint::SymmetryCentre = cVec3(0, 0, 0);
    ClusteredMesh m;
    Quad(m, 1, 0, 2, 1);
    UVsAtPositions(m);
    m.SetFaceUVs(0, Ring({0, 1, 2, 3}));
    m.SeamEdges.Add(EdgeKey(1, 2), 1);
    Finish(m);
    ApplySymmetry(m, false);
    EXPECT_EQ(m.UVVerts.NValues, 8);
    // Four corners and the first one repeated at the end.
    EXPECT_EQ(Entries(m.FaceUVs, 1).size(), 5u);
    EXPECT_EQ(m.SeamEdges.NodesInUse(), 2);
    // Vertices 1 and 2 have their mirrors at 5 and 6, so the seam along x = 2 gains a partner
    // along x = -2 and stays itself.
    EXPECT_NE(m.SeamEdges.Get(EdgeKey(5, 6)), nullptr);
    paint::SymmetryFlags = flags;
    paint::SymmetryCentre = centre;
    AutoSnap = snap;
}

}  // namespace
}  // namespace retopo
