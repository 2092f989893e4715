// The morph render's key-frame snapshots of volumes.
#include <cstring>

#include "tests/voxel/voxel_fixture.h"
#include "voxel/extensions/morph_keyframe.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {
namespace {

using MorphSnapshot = testing::VoxelScene;

// The branch may be null. The shift of (1, 2, 3) shows up in elements 12 to 14 of the captured
// transform.
VolumeInstance EntryOf(VolumeObject* v, VoxTreeBranch* b) {
    VolumeInstance e;
    e.volume = v;
    e.branch = b;
    e.transform = comms::cMat4::TranslationXYZ(1, 2, 3);
    return e;
}

TEST_F(MorphSnapshot, EmptyVolumeGivesOneBucketAndZeroChecksums) {
    VolumeObject* v = NewVolume();
    OneVolumeTransform s;
    s.Capture(EntryOf(v, nullptr));
    // The table gets one bucket more than there are live cells, so it has one even for an empty
    // volume.
    EXPECT_EQ(s.cells.BucketCount(), 1u);
    EXPECT_EQ(s.cellChecksum, 0);
    EXPECT_EQ(s.surfaceChecksum, 0);
    EXPECT_EQ(s.surfaceVertices.Count(), 0);
    EXPECT_EQ(s.transform[12], 1.0f);
}

TEST_F(MorphSnapshot, UniformCellsStayValuesAndOnlyCopiesAreFreed) {
    VolumeObject* v = NewVolume();
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    b->Name.string.Assign("Head");
    v->GetCell(0, 0, 0, true)->uniform = 65535;
    VoxelCell* sampled = v->GetCell(1, 0, 0, true);
    sampled->samples = v->AllocSampleBlock();
    // 729 samples are 9 x 9 x 9. Each holds its own index, so a copied block can be checked at any
    // position.
    for (int i = 0; i < 729; ++i) sampled->samples[i] = uint16_t(i);

    // On the heap, so that the snapshot can be deleted while the volume is still there to be
    // checked.
    auto* s = new OneVolumeTransform();
    s->Capture(EntryOf(v, b));
    EXPECT_STREQ(s->name.string.TextOr(""), "Head");
    EXPECT_EQ(s->cells.BucketCount(), 3u);  // live cells + 1
    // A uniform cell adds its value once, not 729 times, and a sampled one the sum 0 + ... + 728 =
    // 265356, which makes 330891 in all.
    EXPECT_EQ(s->cellChecksum, int32_t(65535 + 728 * 729 / 2));
    uint16_t out[729];
    // The uniform cell is kept as one value and spread over the whole block only when asked for.
    ASSERT_TRUE(s->SampleBlock(0, 0, 0, out));
    EXPECT_EQ(out[100], 65535);
    ASSERT_TRUE(s->SampleBlock(1, 0, 0, out));
    EXPECT_EQ(out[700], 700);
    // A cell that was never captured is reported as missing.
    EXPECT_FALSE(s->SampleBlock(2, 0, 0, out));

    // Two captures of the unchanged volume agree; a changed sample shows.
    OneVolumeTransform again;
    again.Capture(EntryOf(v, b));
    EXPECT_EQ(again.cellChecksum, s->cellChecksum);
    EXPECT_EQ(again.surfaceChecksum, s->surfaceChecksum);
    // Was 5, so the sum grows by 4.
    sampled->samples[5] = 9;
    OneVolumeTransform changed;
    changed.Capture(EntryOf(v, b));
    EXPECT_NE(changed.cellChecksum, s->cellChecksum);

    delete s;  // frees its copy, never the volume's own block
    EXPECT_EQ(sampled->samples[700], 700);
}

TEST_F(MorphSnapshot, SurfaceModeKeepsVerticesAndAKeyFrameListsEveryVolume) {
    VolumeObject* v = NewVolume();
    v->surfaceMode = 1;
    VoxelCell* cell = v->GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    CellVertex a{}, c{};
    a.position[0] = 1.0f;
    c.position[2] = 2.0f;
    cell->mesh->vertices.Add(a);
    cell->mesh->vertices.Add(c);
    AddBranch(&VoxLayerTree, v);
    AddBranch(&VoxLayerTree, NewVolume());

    MorphKeyFrame frame;
    frame.Capture("C:\\seq\\a.qx");
    // The second volume has no cells and is listed all the same.
    ASSERT_EQ(frame.volumes.Count(), 2);
    const OneVolumeTransform& s = *frame.volumes[0];
    EXPECT_EQ(s.surfaceVertices.Count(), 2);
    EXPECT_EQ(s.cells.NodesInUse(), 0);
    EXPECT_EQ(s.cellChecksum, 0);
    uint32_t one, two;
    const float f1 = 1.0f, f2 = 2.0f;
    std::memcpy(&one, &f1, 4);
    std::memcpy(&two, &f2, 4);
    // The checksum adds up the bit patterns of the floats, not their values: 0x3F800000 +
    // 0x40000000 = 0x7F800000. The zero fields of both vertices add nothing.
    EXPECT_EQ(uint32_t(s.surfaceChecksum), one + two);
    EXPECT_STREQ(frame.fileName.string.TextOr(""), "C:\\seq\\a.qx");
    frame.Clear();
    EXPECT_EQ(frame.volumes.Count(), 0);
    EXPECT_STREQ(frame.fileName.string.TextOr(""), "");
}

}  // namespace
}  // namespace voxel
