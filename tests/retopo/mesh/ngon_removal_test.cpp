/*
 * Runs RemoveNGons over a table of one-face meshes and counts the quads, triangles and larger
 * faces that are left. Each case builds its outline, gives it a full, short or absent UV list, and
 * finishes the mesh before the call. The faces that remain must carry the group and UV set of the
 * face they came from.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "retopo/mesh/snapping.h"
#include "retopo/mesh/mesh_edit_ops.h"
#include "retopo/mesh/clustered_mesh.h"
#include "tests/retopo/mesh_fixture.h"

namespace retopo {
namespace {

using namespace fixture;

TEST(RemoveNGons, PairsTheTriangulationIntoQuads) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> outline;
        bool hidden;
        int uvCorners;  // UV corners given to the n-gon: 0 none, -1 one fewer than its corners, 1 all
        int quads, triangles, others;
    };
    const Case cases[] = {
        {"a quad stays", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, false, 0, 1, 0, 0},
        {"a pentagon gives a quad and a triangle", {{0, 0}, {2, 0}, {3, 1.5f}, {1, 3}, {-1, 1.5f}}, false, 1, 1, 1, 0},
        {"a short UV list is dropped", {{0, 0}, {2, 0}, {3, 1.5f}, {1, 3}, {-1, 1.5f}}, false, -1, 1, 1, 0},
        {"a long hexagon (a chain of four) gives two quads", {{0, 0.5f}, {1, 0}, {3, 0}, {4, 0.5f}, {3, 1}, {1, 1}},
         false, 1, 2, 0, 0},
        {"a cut-corner triangle (a centre and three ears) gives a quad and two triangles",
         {{0, 0}, {2, -0.1f}, {4, 0}, {3.1f, 1.8f}, {2, 3.46f}, {0.9f, 1.8f}}, false, 0, 1, 2, 0},
        {"a hidden n-gon stays", {{0, 0}, {2, 0}, {3, 1.5f}, {1, 3}, {-1, 1.5f}}, true, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClusteredMesh m;
        DynArray<int> ring;
        for (const auto& p : c.outline) ring.Add(Vert(m, p.first, p.second));
        if (c.uvCorners) UVsAtPositions(m);
        const int f = m.Faces.Add(ClusteredFace());
        m.Faces[f].Group = 2, m.Faces[f].UVSet = 1, m.Faces[f].Shown = !c.hidden;
        m.SetFaceVerts(f, ring);
        // The ring's vertex indices serve as UV indices too, as UVsAtPositions lays the UVs out by
        // position. With uvCorners at -1 the pentagon passes 4 UV corners for its 5 vertices.
        if (c.uvCorners) m.SetFaceUVs(f, ring.Values, ring.NValues + (c.uvCorners < 0 ? -1 : 0));
        Finish(m);
        RemoveNGons(m);
        int quads = 0, triangles = 0, others = 0, withUVs = 0;
        for (int g = 0; g < m.Faces.NValues; ++g) {
            const int n = int(VertRing(m, g).size());
            // A face slot without vertices holds no face, so it is left out of the counts.
            if (n == 0) continue;
            (n == 4 ? quads : n == 3 ? triangles : others) += 1;
            // A UV list repeats its first corner at the end, so a quad has 5 entries and a
            // triangle 4.
            withUVs += int(Entries(m.FaceUVs, g).size()) == n + 1;
            EXPECT_EQ(m.Faces[g].Group, 2);
            EXPECT_EQ(m.Faces[g].UVSet, 1);
        }
        EXPECT_EQ(quads, c.quads);
        EXPECT_EQ(triangles, c.triangles);
        EXPECT_EQ(others, c.others);
        // Either the whole result carries UVs or none of it does: the pentagon with a full list
        // expects 2, the one with a short list 0.
        EXPECT_EQ(withUVs, c.uvCorners > 0 ? quads + triangles : 0);
    }
}

}  // namespace
}  // namespace retopo
