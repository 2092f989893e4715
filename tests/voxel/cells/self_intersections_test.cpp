// "RemoveSelfIntersections" on a surface-mode volume: two boxes pushed into
// each other become one closed surface without cutting faces, undo brings
// the boxes back, and a cached volume only shows the warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "app/frame/paint_room_state.h"
#include "scene/file/undo_store.h"
#include "tests/voxel/surface_fixture.h"
#include "tests/voxel/box_surface.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "tests/support/modal_answers.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/surface/face_tree.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_menu.h"

namespace voxel::testing {
namespace {

using comms::cVec3;
using Triangle9 = std::array<float, 9>;

class SelfIntersections : public UndoSurfaceScene {
protected:
    // A vertex whose normal points towards the centre, as cell meshes keep
    // them.
    static int AddVertex(CellMesh& m, const cVec3& p, const cVec3& centre) {
        cVec3 n = centre - p;
        n.Normalize();
        return Vertex(m, p.x, p.y, p.z, n.x, n.y, n.z);
    }
    // A closed box surface from lo to hi in the cell's mesh, n x n quads a
    // side.
    static void Box(CellMesh& m, const cVec3& lo, const cVec3& hi, int n) {
        BoxSurface(lo, hi, n, [&](const cVec3& p) { return AddVertex(m, p, (lo + hi) * 0.5f); },
                   [&](int a, int b, int c) { Triangle(m, a, b, c); });
    }
    // Two boxes in two cells, the second pushed into a corner of the first.
    static VolumeObject* CollidingBoxes() {
        VolumeObject* v = NewSurfaceVolume();
        Box(MeshAt(*v, 0, 0, 0), cVec3(1, 1, 1), cVec3(7, 7, 7), 6);
        Box(MeshAt(*v, 1, 0, 0), cVec3(4.31f, 4.17f, 4.09f), cVec3(10.31f, 10.17f, 10.09f), 6);
        v->volumeId = 7;
        AddBranch(&VoxLayerTree, v)->VobID = 7;
        CurrentVolume = CurrentVolumeAlt = v;
        return v;
    }
    // Every live triangle of the volume by its corner positions, sorted.
    static std::vector<Triangle9> Triangles(VolumeObject& v) {
        std::vector<Triangle9> out;
        ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            if (!cell->mesh) return;
            const CellMesh& m = *cell->mesh;
            for (int t = 0; t + 2 < m.indices.Count(); t += 3) {
                const uint16_t* in = &m.indices[t];
                if (in[0] == in[1] || in[1] == in[2] || in[0] == in[2]) continue;
                Triangle9 tri;
                for (int k = 0; k < 3; ++k)
                    for (int c = 0; c < 3; ++c) tri[size_t(3 * k + c)] = m.vertices[in[k]].position[c];
                out.push_back(tri);
            }
        });
        std::sort(out.begin(), out.end());
        return out;
    }
    // The faces of the volume's surface that cut through another, and the
    // directed edges without exactly one partner the other way.
    static void Measure(VolumeObject& v, int& cutting, int& badEdges) {
        v.AssignVertexIds();
        SurfaceEditMesh mesh;
        mesh.BuildWholeVolume(v);
        cutting = CuttingFaces(mesh);
        badEdges = 0;
        UniHash<UniKey2, FaceRef>::Iterator it;
        mesh.edgeFaces.Begin(it);
        while (const auto* n = mesh.edgeFaces.NextNode(it))
            badEdges += mesh.edgeFaces.Count(n->key) != 1 || mesh.edgeFaces.Count(UniKey2(n->key.k2, n->key.k1)) != 1;
    }
};

TEST_F(SelfIntersections, CollidingBoxesFuseIntoOneClosedSurfaceAndUndoBringsThemBack) {
    VolumeObject* v = CollidingBoxes();
    const std::vector<Triangle9> before = Triangles(*v);
    int cutting = 0, badEdges = 0;
    Measure(*v, cutting, badEdges);
    ASSERT_GT(cutting, 20);
    ASSERT_EQ(badEdges, 0);
    CommitVolumeBackups();

    RemoveSurfaceSelfIntersections();
    Measure(*v, cutting, badEdges);
    EXPECT_EQ(cutting, 0);
    EXPECT_EQ(badEdges, 0);
    EXPECT_EQ(v->changedMark, 1);
    EXPECT_NE(Triangles(*v), before);
    // Nothing of either box inside the other is left.
    for (const Triangle9& t : Triangles(*v))
        for (int k = 0; k < 3; ++k) {
            const float x = t[size_t(3 * k)], y = t[size_t(3 * k + 1)], z = t[size_t(3 * k + 2)];
            const bool inFirst = x > 1.01f && x < 6.99f && y > 1.01f && y < 6.99f && z > 1.01f && z < 6.99f;
            const bool inSecond = x > 4.32f && y > 4.18f && z > 4.1f;
            EXPECT_FALSE(inFirst && inSecond) << x << " " << y << " " << z;
        }

    ASSERT_TRUE(WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr));
    scene::UndoStep();
    EXPECT_EQ(Triangles(*v), before);
}

TEST_F(SelfIntersections, ACachedVolumeOnlyShowsTheWarning) {
    VolumeObject* v = CollidingBoxes();
    v->proxy = 1;
    const std::vector<Triangle9> before = Triangles(*v);
    {
        testing_support::ModalAnswers answers({1});
        RunSurfaceCommandGuarded(&RemoveSurfaceSelfIntersections);
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], " |ProxyWarning");
    }
    {
        testing_support::ModalAnswers answers({1});
        RemoveSurfaceSelfIntersections();
        EXPECT_EQ(answers.asked.size(), 1u);
    }
    EXPECT_EQ(Triangles(*v), before);
    EXPECT_EQ(v->changedMark, 0);
    // A volume in voxel mode is left alone.
    v->proxy = 0;
    v->surfaceMode = 0;
    RemoveSurfaceSelfIntersections();
    EXPECT_EQ(Triangles(*v), before);
}

}  // namespace
}  // namespace voxel::testing
