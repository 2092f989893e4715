#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/frame/frame_stamp.h"
#include "scene/mesh/surface_frames.h"
#include "scene/mesh/tangent_raster.h"
#include "tests/scene/surface_frames_fixture.h"

namespace {

using comms::cVec3;
using testing_frames::ExpectVec;
using testing_frames::FramesFixture;

cVec3 V(const float f[3]) { return cVec3(f[0], f[1], f[2]); }

scene::FrameRecord& Record(scene::MicroVertexGrid& grid, int x, int y, int mode) {
    scene::TileCursor c;
    grid.GetTile(c, x, y, false, false, false);
    return scene::TileFrameRecords(*c.Tile, mode)[c.Index];
}

TEST_F(FramesFixture, FaceFramesFillTheFrameRecords) {
    grid->RasterizeFaceFrames(0, 0);  // UV 0..0.5: texels 0..7
    const scene::FrameRecord& r = Record(*grid, 3, 5, 0);
    ExpectVec(V(r.Tangent), cVec3(1, 0, 0));
    ExpectVec(V(r.Bitangent), cVec3(0, 1, 0));
    ExpectVec(V(r.Normal), cVec3(0, 0, 1));
    // Texel (3, 5) centre in UV (3.5, 5.5) / 16 on a face spanning 0..1 in x, y.
    ExpectVec(V(r.Position), cVec3(3.5f / 8, 5.5001f / 8, 0), 1e-4f);
    EXPECT_EQ(r.FaceStamp, 0);
    EXPECT_EQ(r.Stamp, 0);
    EXPECT_TRUE(r.IsWritten());
    scene::TileCursor c;
    grid->GetTile(c, 8, 8, false, false, false);
    EXPECT_FALSE(c.Tile->FrameRecords && scene::TileFrameRecords(*c.Tile, 0)[c.Index].IsWritten());
}

TEST_F(FramesFixture, ModeZeroFollowsTheLayerColourOncePerFaceAndLayer) {
    scene::TileCursor c(0);
    grid->GetTile(c, 2, 2, true, false, false);
    ASSERT_NE(c.Entry, nullptr);
    // Blue 255: straight along the normal.
    c.Sample().Colour = 0xFF8080FFu;
    grid->RasterizeFaceFrames(0, 0);
    ExpectVec(V(Record(*grid, 2, 2, 0).MappedNormal), cVec3(0, 0, 1));
    // The same face and layer again: the record is kept, whatever the paint.
    c.Sample().Colour = 0xFFFF8080u;  // red 255: along the tangent
    grid->RasterizeFaceFrames(0, 0);
    ExpectVec(V(Record(*grid, 2, 2, 0).MappedNormal), cVec3(0, 0, 1));
    // Another layer: computed again from that layer's colour (green 0:
    // against the bitangent).
    scene::TileLayerEntry* other = c.Tile->FindLayer(scene, scene.GetLayerById(1), true);
    other->Texels[c.Index].Colour = 0xFF800080u;
    scene.CurrentLayerId = 1;
    grid->RasterizeFaceFrames(0, 0);
    const scene::FrameRecord& r = Record(*grid, 2, 2, 0);
    EXPECT_EQ(r.Stamp, 1);
    ExpectVec(V(r.MappedNormal), cVec3(0, 1, 0), 1e-2f);
    // Back on layer 0 under another face index: computed again.
    scene.CurrentLayerId = 0;
    scene::RasterTBN op;
    op.grid = grid;
    op.faceStamp = 7;
    op.tangent0 = op.tangent1 = op.tangent2 = cVec3(1, 0, 0);
    op.bitangent0 = op.bitangent1 = op.bitangent2 = cVec3(0, 1, 0);
    op.normal0 = op.normal1 = op.normal2 = cVec3(0, 0, 1);
    op.position0 = op.position1 = op.position2 = cVec3(0, 0, 0);
    op.OnPixel(2, 2, 0, 0, 0);
    ExpectVec(V(Record(*grid, 2, 2, 0).MappedNormal), cVec3(1, 0, 0), 1e-2f);
    EXPECT_EQ(Record(*grid, 2, 2, 0).FaceStamp, 7);
    // A layer without an entry in the tile recomputes the frame but keeps
    // the mapped normal it had.
    scene.Layers.Add(new scene::OneLayerInfo());
    scene.Layers[2]->LayerID = 2;
    scene.RebuildLayerIndex();
    scene.CurrentLayerId = op.layerStamp = 2;
    op.OnPixel(2, 2, 0, 0, 0);
    EXPECT_EQ(Record(*grid, 2, 2, 0).Stamp, 2);
    ExpectVec(V(Record(*grid, 2, 2, 0).MappedNormal), cVec3(1, 0, 0), 1e-2f);
}

TEST_F(FramesFixture, ShadingRecordsFollowTheFrameStamp) {
    grid->RasterizeFaceFrames(0, 1);
    scene::FrameRecord& r = Record(*grid, 4, 4, 1);
    // Flat normal bytes: the mapped normal is the interpolated normal; the
    // stored tangent is negated.
    ExpectVec(V(r.MappedNormal), cVec3(0, 0, 1));
    ExpectVec(V(r.Tangent), cVec3(-1, 0, 0));
    EXPECT_EQ(r.Stamp & 0x7FFFFFFF, app::FrameRecordStamp & 0x7FFFFFFF);
    // Bit 31 belongs to the readers.
    r.Stamp |= int32_t(0x80000000u);
    // Unchanged stamp: a second visit keeps the record.
    r.MappedNormal[0] = 9;
    grid->RasterizeFaceFrames(0, 1);
    EXPECT_EQ(r.MappedNormal[0], 9.0f);
    // A tilted map normal, after the stamp moved on.
    grid->TexelAt(4, 4)->MapNormalX = 128 + 127;  // limited to the disc of 126
    app::FrameRecordStamp += 5;
    grid->RasterizeFaceFrames(0, 1);
    const float nx = 126.0f / 127.0f;
    ExpectVec(V(r.MappedNormal), cVec3(-nx, 0, std::sqrt(1 - nx * nx)), 1e-5f);  // along the negated tangent
    EXPECT_EQ(uint32_t(r.Stamp) >> 31, 1u);
    EXPECT_EQ(r.Stamp & 0x7FFFFFFF, app::FrameRecordStamp & 0x7FFFFFFF);
    // The mode-0 set is untouched.
    scene::TileCursor c;
    grid->GetTile(c, 4, 4, false, false, false);
    EXPECT_EQ(c.Tile->FrameRecords, nullptr);
}

TEST_F(FramesFixture, DontNormalizeOrthogonalisesTheTangentLikeTbyB) {
    for (scene::FaceCorner& k : scene.Corners) k.Tangent = cVec3(1, 0.4f, 0);
    std::vector<scene::FrameRecord> results;
    for (int mode : {1, 2, 0}) {
        ui::opt::TBN_Normalisation = mode;
        app::FrameRecordStamp += 3;
        grid->RasterizeFaceFrames(0, 1);
        results.push_back(Record(*grid, 3, 3, 1));
    }
    ExpectVec(V(results[0].Tangent), V(results[1].Tangent));
    ExpectVec(V(results[0].Tangent), cVec3(-1, 0, 0));  // made perpendicular to B, then negated
    ExpectVec(V(results[0].Bitangent), cVec3(0, 1, 0));
    // NormalizeBbyT keeps the tangent's direction and bends the bitangent.
    ExpectVec(V(results[2].Tangent), cVec3(-1, -0.4f, 0).Normalized());
    EXPECT_NEAR(V(results[2].Bitangent).Dot(V(results[2].Tangent)), 0.0f, 1e-6f);
}

TEST(TriRast3D, WritesCoveredPixelsInsideTheArrayOnly) {
    std::vector<scene::TexelGeometry> records(6 * 4);
    for (auto& r : records) r.FaceIndex = -1;
    scene::TriRast3D op;
    op.records = records.data();
    op.width = 6;
    op.height = 4;
    op.faceIndex = 5;
    op.attribute0 = {cVec3(0, 0, 0), cVec3(10, 0, 0), cVec3(0, 10, 0)};
    op.attribute1 = {cVec3(0, 0, 3), cVec3(0, 0, 0), cVec3(0, 0, 0)};
    op.attribute2 = {cVec3(0, 0, 3), cVec3(0, 0, 0), cVec3(0, 0, 0)};
    op.attribute3 = {cVec3(1, 1, 1), cVec3(1, 0, 0), cVec3(0, 0, 0)};
    op.RasterizeTriangle(cVec3(-2, -2, 0), cVec3(10, -2, 0), cVec3(-2, 10, 0));
    const scene::TexelGeometry& g = records[1 + 6 * 1];
    EXPECT_EQ(g.FaceIndex, 5);
    EXPECT_NEAR(g.Attribute0[0], 10 * 3.5f / 12, 1e-3f);
    EXPECT_EQ(g.Attribute1[2], 1.0f);  // normalised
    EXPECT_EQ(g.Attribute2[2], 3.0f);  // not
    EXPECT_EQ(records[5 + 6 * 3].FaceIndex, -1);  // beyond the hypotenuse
    // Outside the array nothing is written.
    op.faceIndex = 9;
    op.OnPixel(6, 0, 0, 0, 0);
    op.OnPixel(0, 4, 0, 0, 0);
    op.OnPixel(-1, 0, 0, 0, 0);
    for (const auto& r : records) EXPECT_NE(r.FaceIndex, 9);
}

}  // namespace
