// The "OLCO" and "RFSV" scene chunks: their bytes, the pairing of the layer
// records, the volumes the records go to, and damaged chunks that are never
// read beyond their end.
#include "voxel/cells/cache_savers.h"
#include "voxel/data/volume_records.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "tests/voxel/voxel_fixture.h"
#include "paint/transform/still_image.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/vertex_id_chunk.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

std::vector<uint8_t> Bytes(MemoryBinStream& s) { return std::vector<uint8_t>(s.Data(), s.Data() + s.Size()); }

void Words(MemoryBinStream& s, std::initializer_list<int32_t> words) {
    for (int32_t w : words) s.WriteDWORD(w);
}
void Scale(MemoryBinStream& s, float v) { s.Write(&v, 4); }

class CacheChunks : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        scene::PaintScene& s = scene::AppScene;
        s.Clear(false);
        for (int id : {7, 8}) {
            auto* layer = new scene::OneLayerInfo();
            layer->LayerID = id;
            s.Layers.Add(layer);
        }
        VolumesBeforeLoad = 0;
        // No picture left in the reference slots by an earlier test.
        paint::GetStillImageTool().ResetState();
        for (int i = 0; i < 3; ++i) paint::SImg()[i].Visible = false;
    }
    void TearDown() override {
        scene::AppScene.Clear(false);
        VolumesBeforeLoad = 0;
        for (int i = 0; i < 3; ++i) paint::SImg()[i].Visible = false;
        VoxelScene::TearDown();
    }
};

TEST_F(CacheChunks, VolumesWithoutACacheWriteTheirScale) {
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    b->surfaceCacheScale = 2.5f;
    MemoryBinStream out;
    OldColorSaver().SaveChunk(0, out);
    MemoryBinStream want;
    Words(want, {2, 0});
    Scale(want, 1.0f);
    Words(want, {0});
    Scale(want, 2.5f);
    EXPECT_EQ(Bytes(out), Bytes(want));  // 4 + 2 x 8 bytes
    (void)a;
    MemoryBinStream none;
    VolumeList.ResetMembers(&VolumeList);
    OldColorSaver().SaveChunk(0, none);
    EXPECT_EQ(none.Size(), 4);
}

TEST_F(CacheChunks, LayerRecordsPairUpAndUnknownLayersAreDropped) {
    MemoryBinStream in;
    Words(in, {1, 1});          // one volume, one part
    Words(in, {3});             // three indices
    const uint16_t indices[3] = {0, 1, 2};
    in.Write(indices, 6);
    Words(in, {1});             // one vertex
    const float position[3] = {1, 2, 3};
    in.Write(position, 12);
    Words(in, {6});             // six records
    Words(in, {7, 2, 11, 12, 7, 1, 13});  // layer 7: two colours, one second value
    Words(in, {99, 3, 1, 2, 3, 99, 1, 4});  // no such layer: both dropped
    Words(in, {8, 0, 8, 2, 5, 6});          // layer 8: no colours, two second values
    Scale(in, 0.5f);
    Words(in, {0x12345678});  // the next chunk
    in.SetReadPos(0);
    const std::vector<OldColorRecord> records = ParseOldColorChunk(in, in.Size() - 4);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Scale, 0.5f);
    ASSERT_EQ(records[0].Parts.size(), 1u);
    const SurfaceCachePart& part = records[0].Parts[0];
    EXPECT_EQ(part.Indices, (std::vector<uint16_t>{0, 1, 2}));
    EXPECT_EQ(part.Positions, (std::vector<float>{1, 2, 3}));
    ASSERT_EQ(part.Layers.size(), 2u);
    EXPECT_EQ(part.Layers[0].LayerId, 7);
    EXPECT_EQ(part.Layers[0].Colors, (std::vector<uint32_t>{11, 12}));
    EXPECT_EQ(part.Layers[0].Specular, (std::vector<uint32_t>{13}));
    EXPECT_EQ(part.Layers[1].LayerId, 8);
    EXPECT_TRUE(part.Layers[1].Colors.empty());
    EXPECT_EQ(part.Layers[1].Specular, (std::vector<uint32_t>{5, 6}));
    EXPECT_EQ(in.ReadPos(), in.Size() - 4);
}

// A second record whose first record made no entry (no colours) comes back
// as an entry of its own layer; it never fills another layer's entry.
TEST_F(CacheChunks, SecondValuesWithoutColoursKeepTheirOwnLayer) {
    struct Layer {
        int32_t id;
        std::vector<uint32_t> colours, second;
    };
    struct Case {
        const char* what;
        int32_t records;
        std::vector<int32_t> words;
        std::vector<Layer> want;
    };
    const Case cases[] = {
        {"second values only", 2, {8, 0, 8, 2, 5, 6}, {{8, {}, {5, 6}}}},
        {"both lists empty", 2, {8, 0, 8, 0}, {}},
        {"after another layer's colours", 3, {7, 1, 11, 8, 0, 8, 1, 5}, {{7, {11}, {}}, {8, {}, {5}}}},
        {"same layer twice", 4, {7, 1, 11, 7, 1, 12, 7, 0, 7, 1, 13}, {{7, {11}, {12}}, {7, {}, {13}}}},
    };
    for (const Case& c : cases) {
        MemoryBinStream in;
        Words(in, {1, 1, 0, 0, c.records});  // one volume, one part without indices or vertices
        for (int32_t w : c.words) in.WriteDWORD(w);
        Scale(in, 1.0f);
        in.SetReadPos(0);
        const std::vector<OldColorRecord> records = ParseOldColorChunk(in, in.Size());
        ASSERT_EQ(records.size(), 1u) << c.what;
        ASSERT_EQ(records[0].Parts.size(), 1u) << c.what;
        const std::vector<SurfaceCacheLayer>& got = records[0].Parts[0].Layers;
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].LayerId, c.want[i].id) << c.what;
            EXPECT_EQ(got[i].Colors, c.want[i].colours) << c.what;
            EXPECT_EQ(got[i].Specular, c.want[i].second) << c.what;
        }
        EXPECT_EQ(in.ReadPos(), in.Size()) << c.what;
    }
}

TEST_F(CacheChunks, RecordsGoToTheNewlyLoadedVolumesOnly) {
    VolumeObject* old = NewVolume();
    VolumeObject* loaded = NewVolume();
    VolumesBeforeLoad = 1;
    MemoryBinStream in;
    Words(in, {2, 0});
    Scale(in, 3.0f);
    Words(in, {0});
    Scale(in, 4.0f);  // past the end of the list: read and dropped
    in.SetReadPos(0);
    ReadOldColorChunk(in, in.Size());
    EXPECT_EQ(old->surfaceCacheScale, 1.0f);
    EXPECT_EQ(loaded->surfaceCacheScale, 3.0f);
    EXPECT_EQ(in.ReadPos(), in.Size());
}

TEST_F(CacheChunks, DamagedChunksStopInsideTheChunk) {
    struct Case {
        const char* what;
        std::vector<int32_t> words;
        size_t whole;  // records read whole
    };
    const Case cases[] = {
        {"negative volume count", {-1}, 0},
        {"huge volume count", {0x40000000}, 0},
        {"huge index count", {2, 0, 0x3F800000, 1, 0x7FFFFFF0}, 1},
        {"negative vertex count", {1, 1, 0, -5}, 0},
        {"scale cut off", {1, 0}, 0},
    };
    for (const Case& c : cases) {
        MemoryBinStream in;
        for (int32_t w : c.words) in.WriteDWORD(w);
        const int end = in.Size();
        Words(in, {0, 0, 0, 0, 0, 0});  // the next chunk
        in.SetReadPos(0);
        EXPECT_EQ(ParseOldColorChunk(in, end).size(), c.whole) << c.what;
        EXPECT_LE(in.ReadPos(), end) << c.what;
    }
}

TEST_F(CacheChunks, ReferenceSlotsWithoutPicturesAndDamagedSizes) {
    paint::SImg()[1].Visible = true;
    MemoryBinStream out;
    RefSaver().SaveChunk(0, out);
    std::vector<uint8_t> want;
    for (int slot = 0; slot < 3; ++slot) want.insert(want.end(), {uint8_t(slot == 1), 1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Bytes(out), want);  // 30 bytes

    // Read back, with the older empty name (length 0) in slot 2.
    paint::SImg()[1].Visible = false;
    out.SetReadPos(0);
    RefSaver().LoadChunk(0, out);
    EXPECT_TRUE(paint::SImg()[1].Visible);
    MemoryBinStream older;
    for (int slot = 0; slot < 3; ++slot) {
        older.WriteBYTE(slot == 2 ? 5 : 0);
        older.WriteDWORD(0);
        older.WriteDWORD(0);
    }
    older.SetReadPos(0);
    ReadReferenceChunk(older, older.Size());
    EXPECT_TRUE(paint::SImg()[2].Visible);
    EXPECT_EQ(older.ReadPos(), older.Size());

    // A painted picture larger than the chunk: the reader stops inside it.
    for (const std::vector<int32_t>& size : {std::vector<int32_t>{0x10000, 0x10000}, {-4, 4}, {4, -4}, {8, 8},
                                             {0x7FFFFFFF, 0x7FFFFFFF}, {0x5EE0F5F4, 0x7FFFFFF0}}) {
        MemoryBinStream in;
        in.WriteBYTE(1);
        in.WriteDWORD(1);
        in.WriteBYTE(0);
        for (int32_t w : size) in.WriteDWORD(w);
        const int end = in.Size() + 16;  // four pixels of the 64 asked for
        Words(in, {1, 2, 3, 4, 9, 9, 9, 9});
        in.SetReadPos(0);
        ReadReferenceChunk(in, end);
        EXPECT_LE(in.ReadPos(), end);
    }
}

}  // namespace
}  // namespace voxel
