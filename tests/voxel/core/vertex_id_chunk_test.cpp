// The "MVSV" scene chunk: its byte layout and its guarded loader.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ClassEngine/binstream.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/data/volume_records.h"
#include "voxel/core/vertex_id_chunk.h"

namespace voxel {
namespace {

class VertexIdChunk : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        VolumesBeforeLoad = 0;
    }
    void TearDown() override {
        VolumesBeforeLoad = 0;
        VoxelScene::TearDown();
    }

    // A cell whose mesh has `vertices` vertices.
    static CellMesh* MeshedCell(VolumeObject* v, int x, int y, int z, int vertices) {
        VoxelCell* c = v->GetCell(x, y, z, true);
        c->EnsureMesh();
        CellVertex vertex{{0, 0, 0}, {0, 0, 1}, kNoLatticeEdge, 0};
        c->mesh->vertices.AddValues(vertex, vertices);
        return c->mesh;
    }
    static void SetIds(CellMesh* mesh, std::vector<uint32_t> ids) {
        mesh->vertexIds.Free();
        for (uint32_t id : ids) mesh->vertexIds.AddValues(id, 1);
    }
    static std::vector<uint32_t> Ids(const CellMesh* mesh) {
        std::vector<uint32_t> out;
        for (int i = 0; i < mesh->vertexIds.Count(); ++i) out.push_back(mesh->vertexIds[i]);
        return out;
    }
    static void Load(const std::vector<uint32_t>& words, int dropTail = 0) {
        MemoryBinStream s;
        s.Write(words.data(), int(words.size() * 4) - dropTail);
        s.SetReadPos(0);
        MeshInVCellSaver saver;
        saver.LoadChunk(0, s);
        lastReadPos = s.ReadPos();
    }
    static inline int lastReadPos = 0;
};

std::vector<uint32_t> Words(MemoryBinStream& s) {
    std::vector<uint32_t> out(size_t(s.Size() / 4));
    std::memcpy(out.data(), s.Data(), out.size() * 4);
    return out;
}

TEST_F(VertexIdChunk, WritesTheLayoutAndReadsItBack) {
    VolumeObject* a = NewVolume();
    VolumeObject* b = NewVolume();
    SetIds(MeshedCell(a, -1, 2, 3, 3), {5, 0x80000009u, 7});
    MeshedCell(a, 4, 0, 0, 2);  // a mesh without ids is not written
    a->GetCell(9, 9, 9, true);  // nor a cell without a mesh

    MeshInVCellSaver saver;
    EXPECT_EQ(saver.GetChunkCount(), 1);
    EXPECT_EQ(saver.GetChunkTag(0), 0x4D565356u);
    MemoryBinStream s;
    saver.SaveChunk(0, s);
    const std::vector<uint32_t> expected = {2,                                  // volumes
                                            1,                                  // cells of a
                                            uint32_t(-1), 2, 3, 3, 5, 0x80000009u, 7, 0, 0,  //
                                            0};                                 // cells of b
    EXPECT_EQ(Words(s), expected);
    EXPECT_EQ(std::memcmp(s.Data(), "\x02\x00\x00\x00", 4), 0);  // little-endian

    // The ids come back into the same cells of a fresh scene.
    VolumeList.ResetMembers(&VolumeList);
    a = NewVolume();
    b = NewVolume();
    CellMesh* mesh = MeshedCell(a, -1, 2, 3, 3);
    b->vertexIdPool.lastIssued = 40;
    Load(expected);
    EXPECT_EQ(Ids(mesh), (std::vector<uint32_t>{5, 0x80000009u, 7}));
    EXPECT_EQ(a->vertexIdPool.lastIssued, 9);  // bit 31 ignored: the next id is 10
    EXPECT_EQ(a->vertexIdPool.Take(), 10);
    EXPECT_EQ(b->vertexIdPool.lastIssued, 40);  // no cells: unchanged
    EXPECT_EQ(lastReadPos, int(expected.size() * 4));

    // The writer over an explicit list writes that list.
    MemoryBinStream one;
    VolumeObject* list[] = {a};
    MeshInVCellSaver::WriteVolumes(one, list, 1);
    EXPECT_EQ(Words(one), (std::vector<uint32_t>{1, 1, uint32_t(-1), 2, 3, 3, 5, 0x80000009u, 7, 0, 0}));
}

TEST_F(VertexIdChunk, LoadIntoASceneThatHasVolumes) {
    std::vector<VolumeObject*> before = {NewVolume(), NewVolume(), NewVolume()};
    CellMesh* old = MeshedCell(before[0], 0, 0, 0, 1);
    SetIds(old, {3});
    VolumeObject* loaded = NewVolume();
    CellMesh* mesh = MeshedCell(loaded, 0, 0, 0, 1);
    VolumesBeforeLoad = 3;
    Load({1, 1, 0, 0, 0, 1, 12, 0, 0});
    EXPECT_EQ(Ids(mesh), (std::vector<uint32_t>{12}));
    EXPECT_EQ(Ids(old), (std::vector<uint32_t>{3}));
    EXPECT_EQ(loaded->vertexIdPool.Take(), 13);
}

TEST_F(VertexIdChunk, RecordsPastTheListAreReadAndDropped) {
    VolumeObject* v = NewVolume();
    CellMesh* mesh = MeshedCell(v, 1, 1, 1, 2);
    // Volume 0 is the list's only volume; volume 1 has none. Its skipped
    // lists (two words, one point) are consumed as well.
    const std::vector<uint32_t> words = {2, 1, 1, 1, 1, 2, 4, 6, 0, 0, 1, 1, 1, 1, 1, 2, 8, 9, 2, 0, 0, 1, 0, 0, 0};
    Load(words);
    EXPECT_EQ(Ids(mesh), (std::vector<uint32_t>{4, 6}));
    EXPECT_EQ(lastReadPos, int(words.size() * 4));
    EXPECT_EQ(v->vertexIdPool.Take(), 7);
}

TEST_F(VertexIdChunk, BrokenPayloadsChangeNothingUnsafe) {
    VolumeObject* v = NewVolume();
    CellMesh* first = MeshedCell(v, 0, 0, 0, 2);
    CellMesh* second = MeshedCell(v, 1, 0, 0, 2);
    const std::vector<uint32_t> two = {1, 2, 0, 0, 0, 2, 4, 5, 0, 0, 1, 0, 0, 2, 6, 7, 0, 0};
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        int dropTail;
        std::vector<uint32_t> first, second;
    };
    const Case cases[] = {
        {"volume count beyond the chunk", {0xFFFFFFFFu, 0}, 0, {}, {}},
        {"cell count beyond the chunk", {1, 0x10000000u, 0, 0, 0}, 0, {}, {}},
        {"id count beyond the chunk", {1, 1, 0, 0, 0, 0x40000000u, 1, 2}, 0, {}, {}},
        {"skipped list beyond the chunk", {1, 1, 0, 0, 0, 2, 4, 5, 0x7FFFFFFFu, 0}, 0, {4, 5}, {}},
        {"cut inside the second cell: the first is kept", two, 12, {4, 5}, {}},
        {"id count not the vertex count", {1, 2, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1, 0, 0, 1, 6, 0, 0}, 0, {}, {}},
        {"empty chunk", {}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first->vertexIds.Free();
        second->vertexIds.Free();
        const int cellsBefore = v->cells.NodesInUse();
        Load(c.words, c.dropTail);
        EXPECT_EQ(Ids(first), c.first);
        EXPECT_EQ(Ids(second), c.second);
        EXPECT_EQ(v->cells.NodesInUse(), cellsBefore);  // no cell made for the ids
    }
}

// Ids of a cell the volume records did not make, or of a cell without a
// mesh: the cell and an empty mesh are made and hold the ids.
TEST_F(VertexIdChunk, IdsOfAMissingCellOrMeshAreKept) {
    VolumeObject* v = NewVolume();
    v->GetCell(2, 0, 0, true);  // a cell without a mesh
    Load({1, 2, 5, 5, 5, 2, 4, 0x80000005u, 0, 0, 2, 0, 0, 1, 8, 0, 0});
    VoxelCell* made = v->FindCell(5, 5, 5);
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->mesh, nullptr);
    EXPECT_EQ(made->mesh->vertices.Count(), 0);
    EXPECT_EQ(Ids(made->mesh), (std::vector<uint32_t>{4, 0x80000005u}));
    VoxelCell* bare = v->FindCell(2, 0, 0);
    ASSERT_NE(bare->mesh, nullptr);
    EXPECT_EQ(Ids(bare->mesh), (std::vector<uint32_t>{8}));
    EXPECT_EQ(v->vertexIdPool.Take(), 9);  // the largest id read plus one
}

TEST_F(VertexIdChunk, LargestIdZeroKeepsTheCounter) {
    VolumeObject* v = NewVolume();
    CellMesh* mesh = MeshedCell(v, 0, 0, 0, 2);
    v->vertexIdPool.lastIssued = 25;
    Load({1, 1, 0, 0, 0, 2, 0, 0x80000000u, 0, 0});
    EXPECT_EQ(Ids(mesh), (std::vector<uint32_t>{0, 0x80000000u}));
    EXPECT_EQ(v->vertexIdPool.lastIssued, 25);
}

}  // namespace
}  // namespace voxel
