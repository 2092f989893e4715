// The automatic retopology's working record, its dense-area baker, the
// distance bucket queue and the grid keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/services/threader.h"
#include "retopo/auto/cross_field_engine.h"
#include "retopo/auto/freeze_baker.h"
#include "retopo/auto/retopo_grids.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/brush/cell_box_index.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/tool/spatial.h"
#include "voxel/tool/voxel_tool.h"

namespace retopo {
namespace {

using comms::cVec3;

// ---- working record

TEST(CrossFieldRecord, SymmetryAxisTakesTheHighestFlag) {
    // The bits 1, 2 and 4 stand for axes 0, 1 and 2, and the highest one set wins: 5 has bits 1
    // and 4, so it gives axis 2. A value of 8 sets none of the three and gives -1, as 0 does.
    const int cases[][2] = {{0, -1}, {1, 0}, {2, 1}, {4, 2}, {3, 1}, {5, 2}, {7, 2}, {8, -1}};
    for (const auto& c : cases) EXPECT_EQ(SymmetryAxisFromFlags(c[0]), c[1]) << "flags " << c[0];
}

TEST(CrossFieldRecord, FaceGeometryFromTheMesh) {
    CrossFieldQuadrangulator engine;
    EXPECT_EQ(engine.symmetryAxis, -1);
    voxel::ExtractedMesh source;
    for (const cVec3& p : {cVec3(0, 0, 0), cVec3(2, 0, 0), cVec3(0, 2, 0), cVec3(1, 1, 1), cVec3(3, 3, 3)})
        source.positions.Add(p);
    // A right triangle, then three collinear corners.
    for (int i : {0, 1, 2, 0, 3, 4}) source.indices.Add(i);
    engine.mesh.BuildFromTriangles(source);
    engine.UpdateFaceGeometry();
    ASSERT_EQ(engine.FaceCount(), 2);
    const CrossFieldFace& a = engine.faces[0];
    // Compared exactly, so the centroid has to come from the same sum and the same rounded factor;
    // a division by 3 could differ in the last bit.
    EXPECT_EQ(a.centroid, (cVec3(0, 0, 0) + cVec3(2, 0, 0) + cVec3(0, 2, 0)) * 0.33333334f);
    EXPECT_EQ(a.normal, cVec3(0, 0, 1));
    EXPECT_FLOAT_EQ(a.area, 2.0f);
    EXPECT_EQ(a.density, 0.0f);  // left for the density step
    // Corners 0, 3 and 4 lie on one line, so the cross product has no length. The normal has to
    // stay zero instead of turning into NaN through a division by that length, while the centroid
    // is still the plain mean, (0 + 1 + 3) / 3 on x.
    const CrossFieldFace& b = engine.faces[1];
    EXPECT_EQ(b.normal, cVec3(0, 0, 0));
    EXPECT_EQ(b.area, 0.0f);
    EXPECT_FLOAT_EQ(b.centroid.x, 4.0f / 3.0f);
}

// ---- distance bucket queue

TEST(DistanceBucketQueue, OneBucketPopsLastPushedFirst) {
    DistanceBucketQueue q;
    // Buckets are 0.2 wide: 0.19 still falls in bucket 0, and 0.39 in bucket 1.
    for (float key : {0.05f, 0.1f, 0.19f}) EXPECT_EQ(DistanceBucketQueue::BucketOf(key), 0);
    EXPECT_EQ(DistanceBucketQueue::BucketOf(0.2f), 1);
    EXPECT_EQ(DistanceBucketQueue::BucketOf(0.39f), 1);
    // The largest key goes in first, so popping it last shows that the bucket decides before the
    // order of pushing does.
    q.Push(7, 1.0f);
    q.Push(1, 0.05f);
    q.Push(2, 0.1f);
    q.Push(3, 0.19f);
    // Key 1.0 falls in bucket 5, and the empty buckets below it count too.
    EXPECT_EQ(q.BucketCount(), 6);
    for (int want : {3, 2, 1, 7}) {
        const DistanceBucketQueue::Node* n = q.Pop();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->payload, want);
    }
    EXPECT_EQ(q.Pop(), nullptr);
}

TEST(DistanceBucketQueue, LowerKeyLowersTheCursorAndBlocksGrow) {
    DistanceBucketQueue q;
    q.Push(1, 2.0f);
    q.Push(2, 3.0f);
    EXPECT_EQ(q.Pop()->payload, 1);
    // The cursor has already moved up to the bucket of key 2.0. A push below it must pull it back,
    // or payload 2 would come out before payload 3.
    q.Push(3, 0.5f);
    const DistanceBucketQueue::Node* n = q.Pop();
    EXPECT_EQ(n->payload, 3);
    EXPECT_EQ(n->key, 0.5f);
    EXPECT_EQ(q.Pop()->payload, 2);

    // The keys run from 0 to 3.6 and repeat every 37 pushes, so each bucket in that range receives
    // nodes many times over.
    for (int i = 0; i < 1000; ++i) q.Push(i, float(i % 37) * 0.1f);
    EXPECT_EQ(q.BlockCount(), 2);
    int popped = 0;
    // A negative key counts as bucket 0, so the first comparison holds for whatever comes out
    // first.
    float last = -1;
    while (const DistanceBucketQueue::Node* m = q.Pop()) {
        // Only the buckets must not fall; the keys may. Within bucket 0, for example, a node of
        // key 0.1 can be followed by one of key 0.0.
        EXPECT_GE(DistanceBucketQueue::BucketOf(m->key), DistanceBucketQueue::BucketOf(last));
        last = m->key;
        ++popped;
    }
    EXPECT_EQ(popped, 1000);
    // Popped nodes are reused: no third block.
    for (int i = 0; i < 1000; ++i) q.Push(i, 1.0f);
    EXPECT_EQ(q.BlockCount(), 2);
    // The second thousand nodes are still queued here, so Free has to drop them together with
    // their blocks and leave a queue that answers as empty.
    q.Free();
    EXPECT_EQ(q.BlockCount(), 0);
    EXPECT_EQ(q.Pop(), nullptr);
}

TEST(DistanceBucketQueue, NegativeOrNotANumberKeyGoesToBucketZero) {
    DistanceBucketQueue q;
    q.Push(1, 0.7f);
    q.Push(2, -3.0f);
    q.Push(3, std::nanf(""));
    // The NaN and the negative key share bucket 0, and the NaN was pushed last, so it comes out
    // first. Key 0.7 waits in bucket 3.
    EXPECT_EQ(q.Pop()->payload, 3);
    const DistanceBucketQueue::Node* n = q.Pop();
    EXPECT_EQ(n->payload, 2);
    // The stored key is raised to zero as well, not just the choice of bucket.
    EXPECT_EQ(n->key, 0.0f);
    EXPECT_EQ(q.Pop()->payload, 1);
}

// ---- distances and keys

TEST(RetopoGridKeys, NormalDiscountedDistance) {
    // The part of the offset along the normal counts for 0.09 of its square: 1 across plus 0.09
    // along. The second point lies in the plane of the normal, so its 9 + 16 stays whole.
    EXPECT_FLOAT_EQ(NormalDiscountedDistance2(cVec3(1, 0, 1), cVec3(0, 0, 0), cVec3(0, 0, 1)), 1.09f);
    EXPECT_FLOAT_EQ(NormalDiscountedDistance2(cVec3(3, 4, 0), cVec3(0, 0, 0), cVec3(0, 0, 1)), 25.0f);
}

TEST(RetopoGridKeys, QuantizeFloorsAndRoundsExactIntegersToEven) {
    // The results match taking off one half and rounding to nearest, ties to even: 3.0 becomes 2.5
    // and then 2, while 2.0 becomes 1.5 and also 2.
    const float cases[][2] = {{2.3f, 2}, {2.0f, 2}, {3.0f, 2}, {-0.3f, -1}, {4.0f, 4}, {5.0f, 4}, {0.0f, 0}};
    for (const auto& c : cases) {
        const GridKey k = QuantizePoint(cVec3(c[0], c[0], c[0]), 1.0f);
        EXPECT_EQ(k.a, int(c[1])) << c[0];
        EXPECT_EQ(k.c, int(c[1])) << c[0];
    }
    // The second argument multiplies the coordinate: 0.01 x 256 is 2.56, which lands in cell 2.
    EXPECT_EQ(QuantizePoint(cVec3(0.01f, 0, 0), 256.0f).a, 2);
}

TEST(RetopoGridKeys, WeldGridFindsWhatItFiled) {
    VertexWeldGrid grid;
    const cVec3 p(1.25f, -3.5f, 7.0f), q(1.2501f, -3.5f, 7.0f);
    EXPECT_EQ(grid.Find(p), -1);
    grid.File(p, 4);
    grid.File(q, 9);  // the same cell: the first filed answers
    EXPECT_EQ(grid.Find(p), 4);
    EXPECT_EQ(grid.Find(q), 4);
    EXPECT_EQ(grid.Find(cVec3(1.26f, -3.5f, 7.0f)), -1);
    const VertexWeldGrid::Key k = VertexWeldGrid::KeyOf(cVec3(1.3f, 2.7f, -0.1f));
    // The cells are 1/256 wide: 1.3 gives 332, 2.7 gives 691 and -0.1 gives -26. The negative cell
    // is converted to unsigned first, so the product and the sum wrap modulo 2^32.
    EXPECT_EQ(k.Hash(), 332u + 691u * 4096u + uint32_t(-26) * 16777216u);
}

TEST(RetopoGridKeys, CentroidGridVisitsTheNeighbourCells) {
    CrossFieldQuadrangulator engine;
    const cVec3 centres[] = {{1, 1, 1}, {5, 1, 1}, {9.5f, 1, 1}, {-2, -2, -2}};
    for (const cVec3& c : centres) {
        CrossFieldFace f = ZeroFace();
        f.centroid = c;
        engine.faces.Add(f);
    }
    FaceCentroidGrid grid;
    EXPECT_EQ(grid.table.BucketCount(), 100001u);
    grid.FileFaces(engine);
    std::vector<int> seen;
    grid.ForEachNear(cVec3(2, 1, 1), [&](int face, float d2) {
        seen.push_back(face);
        EXPECT_FLOAT_EQ(d2, cVec3(2, 1, 1).DistanceSq(centres[face]));
    });
    // Cells 0 and 1 on x and cell -1: the face in cell 2 is not visited.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3}));
}

// ---- dense-area density

class DenseAreaBake : public voxel::testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        Clear();
        savedWorkers = app::WorkerCount;
    }
    // The instance list points at the test's volume, so it is emptied before the base class tears
    // the scene down.
    void TearDown() override {
        app::WorkerCount = savedWorkers;
        Clear();
        VoxelScene::TearDown();
    }
    // These are globals shared by the tests of the whole program; whatever stays in them would
    // reach the next test.
    static void Clear() {
        voxel::VisibleInstances.Free();
        voxel::ClearCellBoxOctree();
        voxel::ClearCellBoxRayIndex();
        voxel::CellBoxes.size = 0;
    }
    // A shown volume whose one cell mesh is the square 0..16 in z = 0, its
    // freeze weight rising from 0 at x = 0 to `full` at x = 16.
    voxel::VolumeObject* MarkedPlane(uint16_t full) {
        voxel::VolumeObject* v = NewVolume();
        voxel::VoxelCell* cell = v->GetCell(0, 0, 0, true);
        cell->EnsureMesh();
        // With x as the inner loop the corners are 0 (0,0), 1 (16,0), 2 (0,16) and 3 (16,16). Both
        // triangles below then wind counter-clockwise seen from +z, and the weight is linear in x
        // across their shared diagonal.
        for (float y : {0.0f, 16.0f})
            for (float x : {0.0f, 16.0f})
                cell->mesh->vertices.Add(
                    voxel::CellVertex{{x, y, 0}, {0, 0, 1}, voxel::kNoLatticeEdge, uint16_t(x > 0 ? full : 0)});
        for (uint16_t i : {0, 1, 3, 0, 3, 2}) cell->mesh->indices.Add(i);
        voxel::VolumeInstance e;
        e.volume = v;
        e.transform.SetIdentity(), e.inverse.SetIdentity();
        voxel::VisibleInstances.Add(e);
        return v;
    }
    // Faces above the plane facing it; the last ones out of reach.
    static void Faces(CrossFieldQuadrangulator& engine, int n) {
        engine.faces.Free();
        for (int i = 0; i < n; ++i) {
            CrossFieldFace f = ZeroFace();
            // x stays within 0.5 to 15.5 and y within 0.5 to 14.5, so each face is over the
            // square; only the height of 9 on every seventh one makes it a miss.
            f.centroid = cVec3(0.5f + float(i % 31) * 0.5f, 0.5f + float(i % 29) * 0.5f, i % 7 == 6 ? 9.0f : 1.5f);
            f.normal = cVec3(0, 0, i % 2 ? 1.0f : -1.0f);
            engine.faces.Add(f);
        }
    }
    int savedWorkers = 1;
};

TEST_F(DenseAreaBake, DensityFollowsTheWeightAndMissesKeepOne) {
    voxel::VolumeObject* v = MarkedPlane(65535);
    CrossFieldQuadrangulator engine;
    Faces(engine, 14);
    comms::cMat4 identity;
    identity.SetIdentity();
    app::WorkerCount = 1;
    BakeDenseAreaDensity(engine, *v, identity, 3.0f);
    EXPECT_EQ(voxel::CellBoxes.size, 0.0f);  // the index is released after the bake
    for (int i = 0; i < engine.FaceCount(); ++i) {
        const CrossFieldFace& f = engine.faces[i];
        if (f.centroid.z > 4) {
            EXPECT_EQ(f.density, 1.0f) << i;
            continue;
        }
        // At x = 0.5 the weight is about 2048, so the density is 2 x 2048 / 65536 + 1, or 1.0625.
        // The factor 2 is the modulator of 3 less 1.
        const float w = f.centroid.x / 16.0f * 65535.0f;
        EXPECT_NEAR(f.density, 2.0f * w / 65536.0f + 1.0f, 1e-3f) << i;
    }
    // A modulator of 1 gives 1 everywhere.
    BakeDenseAreaDensity(engine, *v, identity, 1.0f);
    for (int i = 0; i < engine.FaceCount(); ++i) EXPECT_EQ(engine.faces[i].density, 1.0f);
}

TEST_F(DenseAreaBake, UnmarkedVolumeGivesOneWithoutBaking) {
    // A top weight of 10 out of 65535 is too faint to count as marked. The exact comparison with 1
    // below would catch even the tiny rise a bake would give.
    voxel::VolumeObject* v = MarkedPlane(10);
    EXPECT_FALSE(HasDenseAreaWeights(*v));
    CrossFieldQuadrangulator engine;
    Faces(engine, 5);
    comms::cMat4 identity;
    identity.SetIdentity();
    BakeDenseAreaDensity(engine, *v, identity, 5.0f);
    for (int i = 0; i < engine.FaceCount(); ++i) EXPECT_EQ(engine.faces[i].density, 1.0f);
}

TEST_F(DenseAreaBake, WorkerCountDoesNotChangeTheResult) {
    voxel::VolumeObject* v = MarkedPlane(40000);
    ASSERT_TRUE(HasDenseAreaWeights(*v));
    CrossFieldQuadrangulator engine;
    comms::cMat4 shift = comms::cMat4::TranslationXYZ(0, 0, -0.5f);
    std::vector<float> first;
    // 40 workers are held to the 32 slots.
    for (int workers : {1, 3, 8, 40}) {
        // The faces are made anew for each run, so no densities carry over from the run before.
        Faces(engine, 500);
        app::WorkerCount = workers;
        BakeDenseAreaDensity(engine, *v, shift, 2.5f);
        std::vector<float> got;
        for (int i = 0; i < engine.FaceCount(); ++i) got.push_back(engine.faces[i].density);
        // The run with one worker is the reference, and the others must equal it to the last bit.
        if (first.empty()) first = got;
        EXPECT_EQ(got, first) << workers << " workers";
    }
    int above = 0;
    for (float d : first) above += d > 1.0f;
    // Of the 500 faces 71 are out of reach, leaving 429. This bound shows that the bake really hit
    // the plane, since lists of nothing but ones would also be equal.
    EXPECT_GT(above, 300);
}

}  // namespace
}  // namespace retopo
