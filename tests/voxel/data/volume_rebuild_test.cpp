// Whole-volume rebuilds: doubling the resolution (the kernel's values, the
// surface keeping its place, one undo step back), the proposed polygon
// count and its question, and the surface-mode clean-up commands.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "app/frame/paint_room_state.h"
#include "scene/file/undo_store.h"
#include "tests/support/modal_answers.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/tool_services.h"

namespace voxel::testing {
namespace {

// Checks operations that rebuild a whole volume, using small lattices with a known shape. The
// tests typically fill cells 0 to 2 on each axis, run the operation, and then look at the cell
// samples, the volume's matrix or its mesh. The undo tests make the volume current, edit it and
// compare its state after one undo step. Closed counts the mesh triangles and reports whether the
// surface has a hole, which lets the clean-up commands be compared before and after.
class VolumeRebuild : public UndoSurfaceScene {
protected:
    void TearDown() override {
        // The tests point this global at volumes of their own, so it is cleared before the base
        // class tears the scene down and no later test starts with it.
        CurrentVolumeAlt = nullptr;
        UndoSurfaceScene::TearDown();
    }

    static LatticeField Constant(uint16_t value) {
        // The value is captured by copy because the field is called after this function has
        // returned; the coordinates are ignored.
        return [value](int32_t, int32_t, int32_t) { return value; };
    }
    // Every sample of the cell, its uniform value when it has no block, 0
    // when it is missing.
    static std::vector<uint16_t> Samples(VolumeObject& v, int x, int y, int z) {
        const VoxelCell* c = v.FindCell(x, y, z);
        std::vector<uint16_t> out;
        // A missing cell gives as many zeros as a real cell gives samples, so the length of the
        // result never tells whether the cell exists.
        for (int i = 0; i < kSamplesPerCell; ++i) out.push_back(c ? c->SampleAt(i) : 0);
        return out;
    }
};

// Fills a neighbourhood with one value, doubles it and expects one value in the children. The
// surface level 32768 maps to itself, while 100 drops to 0 and 65000 rises to 65535, so values far
// from the level end at the limits of the range.
TEST_F(VolumeRebuild, DoublingKernelValues) {
    struct Case {
        const char* what;
        uint16_t parent;
        uint16_t child;
    } cases[] = {
        {"at the surface level", 32768, 32768},
        {"nearly empty", 100, 0},
        {"nearly full", 65000, 65535},
    };
    for (const Case& c : cases) {
        VolumeObject* v = NewVolume();
        // The whole neighbourhood of the middle cell holds the value.
        FillCells(*v, 0, 2, 0, 2, 0, 2, Constant(c.parent));
        DoubleResolution(v);
        // Parent cell 1 splits into cells 2*1 and 2*1+1, that is 2 and 3, on each axis. Only these
        // eight are checked, because the outer cells border on space that was not filled.
        for (int z = 2; z <= 3; ++z)
            for (int y = 2; y <= 3; ++y)
                for (int x = 2; x <= 3; ++x) {
                    const std::vector<uint16_t> s = Samples(*v, x, y, z);
                    ASSERT_EQ(s.size(), size_t(kSamplesPerCell)) << c.what;
                    for (uint16_t value : s) ASSERT_EQ(value, c.child) << c.what << " " << x << y << z;
                }
        // Twice as many voxels per axis must each be half as wide, or the volume would grow in the
        // world.
        EXPECT_FLOAT_EQ(v->volumeToWorld[0], 0.5f) << c.what;
        // The list is emptied after each case, so the next one starts without this volume.
        VolumeList.ResetMembers(&VolumeList);
    }
    // A uniform parent gives uniform children of its own value.
    VolumeObject* v = NewVolume();
    VoxelCell* parent = v->GetCell(0, 0, 0, true);
    // The value is set without allocating a block. 40000 lies above the surface level of 32768,
    // which is why the inside flag goes with it.
    parent->uniform = 40000;
    parent->flags = kCellInside;
    DoubleResolution(v);
    for (int k = 0; k < 8; ++k) {
        // The bits of k pick the child on x, y and z: k = 5 gives cell (1, 0, 1).
        const VoxelCell* child = v->FindCell(k & 1, (k >> 1) & 1, k >> 2);
        ASSERT_NE(child, nullptr);
        // The children must stay without a sample block too; writing out equal samples would give
        // the same values but cost memory.
        EXPECT_EQ(child->samples, nullptr);
        EXPECT_EQ(child->uniform, 40000);
    }
}

TEST_F(VolumeRebuild, DoublingKeepsTheSurfaceAndOneUndoTakesItBack) {
    VolumeObject* v = NewVolume();
    CurrentVolume = CurrentVolumeAlt = v;
    FillCells(*v, 0, 2, 0, 2, 0, 2, Ball(12, 12, 12, 8));
    // Kept for an exact comparison: after the undo the middle cell must match sample by sample,
    // not just roughly.
    const std::vector<uint16_t> before = Samples(*v, 1, 1, 1);
    DoubleResolution(v);
    // In the doubled lattice the ball has its centre at 24 and radius 16.
    SampleCache cache;
    // Offsets run along x from the centre. With radius 16, 13 is inside and 19 outside, so each
    // point lies 3 voxels from the surface and a small smoothing error does not decide the result.
    for (const auto& [offset, inside] : std::vector<std::pair<float, bool>>{{13, true}, {19, false}, {-13, true}}) {
        const float s = v->SampleTrilinear(24 + offset, 24, 24, false);
        EXPECT_EQ(s >= 32768.0f, inside) << offset << " " << s;
    }
    EXPECT_FLOAT_EQ(v->volumeToWorld[0], 0.5f);
    EXPECT_FLOAT_EQ(v->volumeToWorld[5], 0.5f);
    // One step has to bring back both the cells and the matrix, since either alone would show the
    // ball at the wrong size.
    scene::UndoStep();
    EXPECT_EQ(Samples(*v, 1, 1, 1), before);
    EXPECT_FLOAT_EQ(v->volumeToWorld[0], 1.0f);
    // Offset 6.5 is inside the old radius of 8 and 9.5 is outside. Had the doubled cells stayed,
    // the point (18.5, 12, 12) would be about 17.8 from the centre at 24, outside radius 16, and
    // this check would fail.
    const float s = v->SampleTrilinear(12 + 6.5f, 12, 12, false);
    EXPECT_GE(s, 32768.0f);
    EXPECT_LT(v->SampleTrilinear(12 + 9.5f, 12, 12, false), 32768.0f);
    // An empty volume is left alone.
    VolumeObject* empty = NewVolume();
    // With no cells to split, the matrix must not be halved either and no cell may be created.
    DoubleResolution(empty);
    EXPECT_FLOAT_EQ(empty->volumeToWorld[0], 1.0f);
    EXPECT_EQ(empty->cells.NodesInUse(), 0);
}

TEST(Polycount, Proposals) {
    // Both 0 and 1000 give 20000, which acts as a floor, and two thousand million gives
    // 2147483647, the largest 32-bit signed value, where an unchecked sum would overflow.
    const std::pair<int32_t, int32_t> cases[] = {
        {1000, 20000}, {100000, 260000}, {10000000, 17000000}, {0, 20000}, {2000000000, 2147483647}};
    for (const auto& [current, proposed] : cases) EXPECT_EQ(ProposedPolycount(current), proposed) << current;
}

// The cell links of a stroke name vertex ids of the cells as they were: an
// undo step brings other cells back, so every volume forgets its links.
TEST_F(VolumeRebuild, AnUndoStepForgetsTheCellLinksOfEveryVolume) {
    VolumeObject* v = NewVolume();
    VolumeObject* other = NewVolume();
    // Both shown in the layer tree, so that the undo keeps them listed.
    for (VolumeObject* shown : {v, other}) AddBranch(&VoxLayerTree, shown)->VobID = shown->volumeId;
    CurrentVolume = CurrentVolumeAlt = v;
    FillCells(*v, 0, 1, 0, 1, 0, 1, Ball(4, 4, 4, 3));
    DoubleResolution(v);
    auto links = [](VolumeObject& volume) { return CellLinkCount(volume); };
    // The links are added after the doubling, so it is the undo step and not the rebuild that has
    // to remove them.
    v->cellLinks.Add(KeyOf(0, 0, 0), CellKey{1, 0, 0});
    // This volume is not touched by the edit being undone, yet its link has to go as well.
    other->cellLinks.Add(KeyOf(2, 0, 0), CellKey{3, 0, 0});
    // Proves that a link was there, otherwise the zero after the undo would mean nothing.
    ASSERT_EQ(links(*v), 1);
    scene::UndoStep();
    EXPECT_EQ(links(*v), 0);
    EXPECT_EQ(links(*other), 0);
}

TEST_F(VolumeRebuild, PolycountQuestionAndRefusals) {
    VolumeObject* v = NewVolume();
    PolygoniseCells(*v, 0, 2, 0, 2, 0, 2, Ball(12, 12, 12, 8));
    const std::vector<uint16_t> before = Samples(*v, 1, 1, 1);
    {
        testing_support::ModalAnswers answers({2});
        v->RequestPolycount(false, false);
        // The helper answers the question and records its text, so the size of asked tells how
        // many questions were put.
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0], " |Enter_required_voxel_polycount");
        v->AskRequiredPolycount("Enter_required_voxel_polycount");
        EXPECT_EQ(answers.asked.size(), 2u);
        // A proxy and a volume without surface are left alone, unasked.
        v->proxy = 1;
        v->RequestPolycount(false, false);
        // The proxy mark is taken off first; the next refusal concerns another volume, one without
        // a surface.
        v->proxy = 0;
        VolumeObject* empty = NewVolume();
        empty->RequestPolycount(false, false);
        EXPECT_EQ(answers.asked.size(), 2u);
    }
    EXPECT_EQ(Samples(*v, 1, 1, 1), before);
}

// Directed edges by vertex id: every edge of a closed surface has its twin.
bool Closed(VolumeObject& v, int& triangles) {
    // Counts how often each directed edge occurs. Triangle (1, 2, 3) adds 1 to 2, 2 to 3 and 3 to
    // 1, and its neighbour across the first edge must add 2 to 1.
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    triangles = 0;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        const CellMesh* m = cell->mesh;
        if (!m) return;
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            uint32_t id[3];
            // The mask removes flag bits from the id word. Ids are used rather than indices
            // because an index only has meaning within one cell, while edges must match across
            // cell borders.
            for (int k = 0; k < 3; ++k) id[k] = m->vertexIds[m->indices[t + k]] & kVertexIdMask;
            // A triangle that repeats an id has collapsed to a line and would add an edge from a
            // vertex to itself, so it is neither counted nor entered.
            if (id[0] == id[1] || id[1] == id[2] || id[0] == id[2]) continue;
            ++triangles;
            for (int k = 0; k < 3; ++k) ++edges[{id[k], id[(k + 1) % 3]}];
        }
    });
    // A count above one means two triangles run the same way along an edge; an absent twin means
    // the edge borders a hole. A mesh without triangles does not pass as closed.
    for (const auto& [e, n] : edges)
        if (n != 1 || edges.count({e.second, e.first}) == 0) return false;
    return triangles > 0;
}

TEST_F(VolumeRebuild, CleanSurfaceKeepsABallClosed) {
    VolumeObject* v = NewSurfaceVolume();
    PolygoniseField(*v, 0, 2, Ball(12, 12, 12, 8));
    int before = 0;
    ASSERT_TRUE(Closed(*v, before));
    RunSurfaceCommand(v, "CleanSurface");
    int after = 0;
    EXPECT_TRUE(Closed(*v, after));
    // Cleaning may change the triangle count, but losing half of them or more would mean that the
    // ball itself was damaged.
    EXPECT_GT(after, before / 2);
    EXPECT_EQ(v->surfaceEditPending, 1);
    EXPECT_EQ(v->surfaceMode, 1);
    // Every cell is kept for the next undo step.
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) { EXPECT_NE(cell->backup, nullptr); });
}

TEST_F(VolumeRebuild, DeleteHiddenAndLegacyFix) {
    VolumeObject* v = NewSurfaceVolume();
    PolygoniseCells(*v, 0, 2, 0, 2, 0, 2, Ball(12, 12, 12, 8));
    // Without ids, LegacyFix only numbers the vertices.
    std::vector<float> positions;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell->mesh)
            for (int i = 0; i < cell->mesh->vertices.Count(); ++i)
                for (float p : cell->mesh->vertices[i].position) positions.push_back(p);
    });
    // Confirms the starting point: this way of building the mesh issued no ids, so the command has
    // to number the vertices.
    ASSERT_EQ(v->vertexIdPool.lastIssued, 0);
    RunSurfaceCommand(v, "LegacyFix");
    EXPECT_GT(v->vertexIdPool.lastIssued, 0);
    std::vector<float> after;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        EXPECT_EQ(cell->mesh->vertexIds.Count(), cell->mesh->vertices.Count());
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i)
            for (float p : cell->mesh->vertices[i].position) after.push_back(p);
    });
    // Compared exactly and in visiting order, so numbering may neither move a vertex nor reorder
    // the vertices.
    EXPECT_EQ(after, positions);
    EXPECT_EQ(v->surfaceEditPending, 1);

    // With ids, a drifted copy of a shared vertex comes back to the first.
    CellVertex* drifted = nullptr;
    uint32_t driftedId = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (drifted || !cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count() && !drifted; ++i)
            if (cell->mesh->vertexIds[i] & kLatticeEdgeIdBit) drifted = &cell->mesh->vertices[i], driftedId = cell->mesh->vertexIds[i];
    });
    ASSERT_NE(drifted, nullptr);
    int copies = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i)
            if (cell->mesh->vertexIds[i] == driftedId) {
                ++copies;
                // The first copy moves by 0.25, the second by 0.5 and so on, so no two copies are
                // shifted by the same amount.
                cell->mesh->vertices[i].position[0] += 0.25f * float(copies);
            }
    });
    // With a single copy the comparison after the command would hold trivially.
    ASSERT_GE(copies, 2);
    RunSurfaceCommand(v, "LegacyFix");
    std::vector<float> xs;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->vertices.Count(); ++i)
            if (cell->mesh->vertexIds[i] == driftedId) xs.push_back(cell->mesh->vertices[i].position[0]);
    });
    ASSERT_EQ(int(xs.size()), copies);
    for (float x : xs) EXPECT_EQ(x, xs[0]);

    // DeleteHidden: no hidden vertex, no triangle lost; one hidden vertex
    // takes its triangles with it.
    int before = 0, after1 = 0, after2 = 0;
    ASSERT_TRUE(Closed(*v, before));
    RunSurfaceCommand(v, "DeleteHidden");
    Closed(*v, after1);
    EXPECT_EQ(after1, before);
    drifted->freeze = 1;
    RunSurfaceCommand(v, "DeleteHidden");
    // The triangles around the hidden vertex are gone, so the edges around the gap have lost their
    // twins.
    EXPECT_FALSE(Closed(*v, after2));
    EXPECT_LT(after2, before);
    // The loss stays local: at most twelve triangles may go with a single vertex.
    EXPECT_GE(after2, before - 12);
}

TEST_F(VolumeRebuild, CleanupCommandsRefuseProxiesAndVoxelMode) {
    VolumeObject* v = NewSurfaceVolume();
    PolygoniseField(*v, 0, 2, Ball(12, 12, 12, 8));
    int before = 0;
    Closed(*v, before);
    v->proxy = 1;
    {
        testing_support::ModalAnswers answers({1});
        for (const char* key : {"CleanSurface", "DeleteHidden", "LegacyFix"}) RunSurfaceCommand(v, key);
        // Each of the three commands asks once for itself; a refusal does not silence the next
        // one.
        EXPECT_EQ(answers.asked.size(), 3u);
        EXPECT_EQ(answers.asked[0], " |ProxyWarning");
    }
    v->proxy = 0;
    // With the proxy mark gone, the voxel mode alone must now stop the commands.
    v->surfaceMode = 0;
    for (const char* key : {"CleanSurface", "DeleteHidden", "LegacyFix"}) RunSurfaceCommand(v, key);
    int after = 0;
    Closed(*v, after);
    EXPECT_EQ(after, before);
    // A refused command must not mark the volume as edited.
    EXPECT_EQ(v->surfaceEditPending, 0);
}

}  // namespace
}  // namespace voxel::testing
