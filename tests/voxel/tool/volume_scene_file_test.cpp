// Volumes through the scene file: a scene saved with a volume loads back with
// the same cells, vertex ids and colour layers; the voxel tool's chunks stand
// in their order; a damaged saver chunk leaves the chunks after it readable.
#include <algorithm>
#include <random>
#include <cstring>
#include <type_traits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "ClassEngine/diskfile.h"
#include "comms/core/cio.h"
#include "ClassEngine/pool.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/scene_chunks.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/model/layer_info.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "fuzz/app_state.h"
#include "voxel/cells/colour_chunk.h"
#include "voxel/data/volume_file.h"
#include "voxel/layers/merge_files.h"
#include "voxel/tool/tool_services.h"
#include "voxel/data/volume_records.h"
#include "voxel/settings/saver_chunks.h"
#include "voxel/core/vertex_id_chunk.h"

namespace voxel {
namespace {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    uint32_t tag;
    Bytes payload;
};

std::vector<Chunk> Chunks(const std::string& path) {
    const std::string s = testing_support::ReadFile(path);
    std::vector<Chunk> out;
    for (size_t at = 8; at + 8 <= s.size();) {
        uint32_t tag, size;
        std::memcpy(&tag, s.data() + at, 4);
        std::memcpy(&size, s.data() + at + 4, 4);
        if (at + 8 + size > s.size()) break;
        out.push_back({tag, Bytes(s.begin() + long(at + 8), s.begin() + long(at + 8 + size))});
        at += 8 + size;
    }
    return out;
}

const std::vector<uint32_t> kVoxelTags = {MakeFourCC("VOL3"), MakeFourCC("VCSH"), MakeFourCC("MVSV"),
                                          MakeFourCC("CVSV"), MakeFourCC("OLCO"), MakeFourCC("RFSV")};

class VolumeSceneFile : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&GetVoxelTool(), paint::kVoxelToolName);
        RegisterVolumeSaverExtensions();
        VolumesBeforeLoad = 0;
    }
    void TearDown() override {
        paint::ResetToolRegistryForTests();
        VolumesBeforeLoad = 0;
        VoxelScene::TearDown();
    }

    // A volume in surface mode: a cell of varied samples whose mesh carries
    // ids and two colour layers, and a uniform inside cell.
    static VolumeObject* Sculpted(const char* name) {
        VolumeObject* v = NewVolume();
        v->name.Set(name);
        v->surfaceMode = 1;
        VoxelCell* c = v->GetCell(1, -2, 3, true);
        c->samples = v->AllocSampleBlock();
        for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(i * 97);
        c->EnsureMesh();
        for (int i = 0; i < 3; ++i) {
            CellVertex vertex{{float(i), 1, 2}, {0, 0, 1}, kNoLatticeEdge, 0};
            c->mesh->vertices.Add(vertex);
            c->mesh->vertexIds.Add(uint32_t(40 + i) | (i == 1 ? kLatticeEdgeIdBit : 0u));
        }
        for (uint16_t t : {0, 1, 2}) c->mesh->indices.Add(t);
        for (int32_t key : {-1, 7}) {
            CellMeshLayer entry{};
            entry.Key = key;
            c->mesh->layers.Add(entry);
            CellMeshLayer& e = c->mesh->layers[c->mesh->layers.Count() - 1];
            for (int i = 0; i < 3; ++i) e.Colors.Add(0xFF000000u | uint32_t(key * 16 + i));
            if (key == 7)
                for (int i = 0; i < 3; ++i) e.Specular.Add(uint32_t(100 + i));
        }
        v->GetCell(0, 0, 0, true)->uniform = 0xFFFF;
        auto* b = AddBranch(&VoxLayerTree, v);
        b->Name.Set(name);
        b->VobID = v->volumeId;
        return v;
    }

    static void ExpectSculpted(VolumeObject* v) {
        ASSERT_NE(v, nullptr);
        VoxelCell* c = v->FindCell(1, -2, 3);
        ASSERT_NE(c, nullptr);
        ASSERT_NE(c->samples, nullptr);
        for (int i = 0; i < kSamplesPerCell; ++i) ASSERT_EQ(c->samples[i], uint16_t(i * 97)) << i;
        ASSERT_NE(c->mesh, nullptr);
        ASSERT_EQ(c->mesh->vertices.Count(), 3);
        ASSERT_EQ(c->mesh->vertexIds.Count(), 3);
        EXPECT_EQ(c->mesh->vertexIds[1], 41u | kLatticeEdgeIdBit);
        CellMeshLayer* e = c->mesh->FindLayer(7);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->Colors.Count(), 3);
        EXPECT_EQ(e->Colors[2], 0xFF000000u | 114u);
        ASSERT_EQ(e->Specular.Count(), 3);
        EXPECT_EQ(e->Specular[0], 100u);
        ASSERT_NE(v->FindCell(0, 0, 0), nullptr);
        EXPECT_EQ(v->FindCell(0, 0, 0)->SampleAt(5), 0xFFFF);
        EXPECT_GE(v->vertexIdPool.lastIssued, 42);
    }

    testing_support::TempUserDataFolder data;
    std::string Path(const char* name) const { return data.path + "/" + name; }
};

TEST_F(VolumeSceneFile, AVolumeSurvivesSaveAndReopen) {
    CurrentVolume = Sculpted("Clay");
    scene::PaintScene saved;
    const std::string path = Path("clay.qx");
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));

    // The voxel tool's chunks stand in their order.
    std::vector<uint32_t> tags;
    for (const Chunk& c : Chunks(path))
        for (uint32_t t : kVoxelTags)
            if (c.tag == t) tags.push_back(t);
    EXPECT_EQ(tags, kVoxelTags);

    Reset();
    scene::PaintScene loaded;
    ASSERT_TRUE(scene::LoadSceneFile(loaded, path.c_str()));
    ASSERT_EQ(VolumeList.Count(), 1);
    EXPECT_STREQ(VolumeList[0]->name.c_str(), "Clay");
    ExpectSculpted(VolumeList[0]);
}

// Whether the octree level holds a node with a box.
bool LevelHasBox(VolumeObject& v, int level) {
    auto& nodes = v.octree.levels[level]->nodes;
    typename std::remove_reference_t<decltype(nodes)>::Iterator it;
    nodes.Begin(it);
    for (int i = nodes.NextIndex(it); i >= 0; i = nodes.NextIndex(it))
        if (nodes.NodeAt(i)->value.NonEmpty()) return true;
    return false;
}

// The bridge's "[SaveCurQX]" writes the current layer as a file of its own;
// merging that file into a scene that holds volumes adds its layer and keeps
// every volume and layer already there, and the added volume's bounds reach
// the top of its octree.
TEST_F(VolumeSceneFile, ALayerFileMergesBesideTheVolumesThere) {
    CurrentVolume = Sculpted("Clay");
    const std::string path = Path("layer.qx");
    ASSERT_TRUE(SaveCurrentLayerFile(path.c_str()));
    VolumeObject* clay = CurrentVolume;
    VolumeObject* stone = Sculpted("Stone");
    CurrentVolume = stone;

    ASSERT_TRUE(MergeSceneVolumes(VoxLayerTree.ChildObjects[1], path.c_str()));
    ASSERT_EQ(VolumeList.Count(), 3);
    EXPECT_TRUE(Listed(clay));
    EXPECT_TRUE(Listed(stone));
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 3);
    VolumeObject* added = VoxLayerTree.ChildObjects[2]->volume;
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, clay);
    EXPECT_NE(added, stone);
    EXPECT_STREQ(added->name.c_str(), "Clay");
    ExpectSculpted(added);
    for (int level = 0; level < added->octree.levelCount; ++level) EXPECT_TRUE(LevelHasBox(*added, level)) << level;
    // The volumes ids stay apart.
    EXPECT_NE(added->volumeId, clay->volumeId);
    // No load keeps the volumes once the merge is over: a plain open replaces
    // them.
    EXPECT_FALSE(SceneLoading());
    scene::PaintScene opened;
    ASSERT_TRUE(scene::LoadSceneFile(opened, path.c_str()));
    EXPECT_EQ(VolumeList.Count(), 1);
}

// Opening a scene file replaces the scene only when nothing would be lost: a
// surface-mode volume holds its sculpt in cell triangles alone (no voxel
// samples), so opening a file beside it merges the file in.
TEST_F(VolumeSceneFile, OpeningASceneBesideASurfaceOnlyVolumeMergesIt) {
    CurrentVolume = Sculpted("Clay");
    scene::PaintScene saved;
    const std::string path = Path("open.qx");
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    Reset();

    VolumeObject* shell = NewVolume();
    shell->name.Set("Shell");
    shell->surfaceMode = 1;
    VoxelCell* c = shell->GetCell(2, 0, 0, true);
    c->EnsureMesh();
    for (int i = 0; i < 3; ++i) c->mesh->vertices.Add(CellVertex{{float(i), float(i * i), 1}, {0, 0, 1}, kNoLatticeEdge, 0});
    for (uint16_t t : {0, 1, 2}) c->mesh->indices.Add(t);
    ASSERT_EQ(c->flags & kCellInside, 0);
    AddBranch(&VoxLayerTree, shell)->Name.Set("Shell");
    CurrentVolume = shell;

    MergeMeshPath.Set(path.c_str());
    OpenMeshForMerge(GetVoxelTool());
    MergeMeshPath.Set("");
    EXPECT_TRUE(Listed(shell));
    EXPECT_EQ(VolumeList.Count(), 2);
}

TEST_F(VolumeSceneFile, PayloadsGoToTheVolumesAfterTheLoadBase) {
    VolumeObject* source = Sculpted("Source");
    MemoryBinStream ids, colours;
    MeshInVCellSaver::WriteVolumes(ids, &source, 1);
    ColorInVCellSaver::WriteVolumes(colours, &source, 1);
    Reset();
    // Two volumes stand before the loaded one, whose cell has a bare mesh.
    NewVolume();
    NewVolume();
    VolumeObject* target = Sculpted("Target");
    CellMesh* mesh = target->FindCell(1, -2, 3)->mesh;
    mesh->vertexIds.Free();
    mesh->FreeLayers();
    target->vertexIdPool.lastIssued = 0;
    VolumesBeforeLoad = 2;
    ids.SetReadPos(0);
    MeshInVCellSaver().LoadChunk(0, ids);
    colours.SetReadPos(0);
    ColorInVCellSaver().LoadChunk(0, colours);
    EXPECT_EQ(ids.ReadPos(), ids.Size());
    EXPECT_EQ(colours.ReadPos(), colours.Size());
    ExpectSculpted(target);
    EXPECT_EQ(VolumeList[0]->cells.NodesInUse(), 0);
    EXPECT_EQ(VolumeList[1]->cells.NodesInUse(), 0);

    // Past the end of the list, a payload is read whole and dropped.
    VolumesBeforeLoad = 3;
    colours.SetReadPos(0);
    ColorInVCellSaver().LoadChunk(0, colours);
    EXPECT_EQ(colours.ReadPos(), colours.Size());
}

// A colour record appends its entry after those the mesh already holds, also
// when one of them has the same key.
TEST_F(VolumeSceneFile, ColourRecordsAppendTheirEntries) {
    VolumeObject* v = NewVolume();
    VoxelCell* cell = v->GetCell(2, -1, 4, true);
    cell->EnsureMesh();
    {
        CellMeshLayer old{};
        old.Key = 7;
        cell->mesh->layers.AddValues(old, 1);
        cell->mesh->layers[0].Colors.AddValues(0xFFAA5511u, 1);
    }
    MemoryBinStream s;
    s.WriteDWORD(1);  // volumes
    s.WriteDWORD(1);  // cells
    s.WriteDWORD(2);
    s.WriteDWORD(-1);
    s.WriteDWORD(4);
    const uint16_t records = 2;
    s.Write(&records, 2);
    for (uint32_t word : {7u, 1u, 0xFF336699u, 7u, 1u, 0x00000055u}) s.WriteDWORD(int(word));
    s.SetReadPos(0);
    ColorInVCellSaver().LoadChunk(0, s);
    EXPECT_EQ(s.ReadPos(), s.Size());
    const CellMesh* mesh = v->FindCell(2, -1, 4)->mesh;
    ASSERT_EQ(mesh->layers.Count(), 2);
    EXPECT_EQ(mesh->layers[0].Key, 7);
    ASSERT_EQ(mesh->layers[0].Colors.Count(), 1);
    EXPECT_EQ(mesh->layers[0].Colors[0], 0xFFAA5511u);
    EXPECT_EQ(mesh->layers[0].Specular.Count(), 0);
    EXPECT_EQ(mesh->layers[1].Key, 7);
    ASSERT_EQ(mesh->layers[1].Colors.Count(), 1);
    EXPECT_EQ(mesh->layers[1].Colors[0], 0xFF336699u);
    ASSERT_EQ(mesh->layers[1].Specular.Count(), 1);
    EXPECT_EQ(mesh->layers[1].Specular[0], 0x00000055u);
}

TEST_F(VolumeSceneFile, ADamagedSaverChunkLeavesTheNextChunkReadable) {
    CurrentVolume = Sculpted("Clay");
    scene::PaintScene saved;
    const std::string path = Path("clay.qx");
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    std::string file = testing_support::ReadFile(path);
    // The "MVSV" cell count claims far more records than the chunk holds.
    size_t at = 8;
    bool patched = false;
    while (at + 8 <= file.size()) {
        uint32_t tag, size;
        std::memcpy(&tag, file.data() + at, 4);
        std::memcpy(&size, file.data() + at + 4, 4);
        if (tag == MakeFourCC("MVSV")) {
            const uint32_t huge = 0x10000000u;
            std::memcpy(file.data() + at + 12, &huge, 4);
            patched = true;
            break;
        }
        at += 8 + size;
    }
    ASSERT_TRUE(patched);
    testing_support::PutFile(data.path, "clay.qx", file);

    Reset();
    scene::PaintScene loaded;
    // The ids were lost, and the load says so.
    EXPECT_FALSE(scene::LoadSceneFile(loaded, path.c_str()));
    ASSERT_EQ(scene::LastSceneLoad().lost.size(), 1u);
    EXPECT_NE(scene::LastSceneLoad().lost[0].find("MVSV"), std::string::npos);
    ASSERT_EQ(VolumeList.Count(), 1);
    VoxelCell* c = VolumeList[0]->FindCell(1, -2, 3);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->mesh, nullptr);
    // The colour layers of the chunk after the damaged one are read.
    CellMeshLayer* e = c->mesh->FindLayer(7);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Specular.Count(), 3);
}

// A scene read as the program reads it (through the file reader): a cache
// entry refused for its "../" name costs that entry alone, the parked volume
// after it comes back and goes into the next save; a shader named outside
// the shader folder is refused. The box names the scene and both fields.
TEST_F(VolumeSceneFile, RefusedNamesCostThemselvesAloneAndAreNamed) {
    // The cache files go to the user data folder, as in the program. Relative
    // names lie in the program's folder, the cache's too: the test's own
    // folder stands in for it, as the other tests of this program run side
    // by side and park volumes of their own.
    const std::string savedWrite = comms::cIO::GetWriteFolder().c_str();
    const std::string savedProgram = comms::cIO::GetProgramFolder().text;
    comms::cIO::SetWriteFolder(data.path.c_str());
    comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(data.path.c_str()).text);
    struct Restore {
        std::string folder, program, file;
        ~Restore() {
            comms::cIO::SetWriteFolder(folder.c_str());
            if (!file.empty()) std::remove(file.c_str());
            comms::cIO::DefaultSource()->SetFolder(program.c_str());
        }
    } restore{savedWrite, savedProgram, {}};
    VolumeObject* parked = Sculpted("Parked");
    ASSERT_TRUE(WriteVolumeCacheFile(*parked));
    const std::string cacheName = parked->cachePath.c_str();
    const std::string cacheFile = diskfile::DiskPath(cacheName.c_str(), true);
    restore.file = cacheFile;
    const std::string cached = testing_support::ReadFile(cacheFile);
    ASSERT_GT(cached.size(), 100u) << cacheFile;
    CurrentVolume = Sculpted("Clay");
    const std::string evil = "../../../../../../../../srv/outside/evil";
    CurrentVolume->shaderParams.ShaderName.Set(evil.c_str());
    scene::PaintScene saved;
    const std::string path = Path("hostile.qx");
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    ASSERT_EQ(ListVolumeCacheFiles(nullptr).size(), 1u);

    // The cache chunk gets a refused entry before the parked volume's.
    std::string file = testing_support::ReadFile(path);
    bool patched = false;
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t tag, size;
        std::memcpy(&tag, file.data() + at, 4);
        std::memcpy(&size, file.data() + at + 4, 4);
        if (tag == MakeFourCC("VCSH")) {
            uint32_t count;
            std::memcpy(&count, file.data() + at + 8, 4);
            ASSERT_EQ(count, 1u) << size;
            const std::string name = "../quil_refused.volume";
            const std::string body(5000, 'r');
            std::string entry;
            auto word = [&](uint32_t v) { entry.append(reinterpret_cast<const char*>(&v), 4); };
            word(uint32_t(name.size() + 1));
            entry += name + '\0';
            word(uint32_t(body.size()));
            entry += body;
            count = 2;
            std::memcpy(file.data() + at + 8, &count, 4);
            file.insert(at + 12, entry);
            size += uint32_t(entry.size());
            std::memcpy(file.data() + at + 4, &size, 4);
            patched = true;
            break;
        }
        at += 8 + size;
    }
    ASSERT_TRUE(patched);
    testing_support::PutFile(data.path, "hostile.qx", file);
    std::remove(cacheFile.c_str());

    Reset();
    scene::PaintScene loaded;
    EXPECT_FALSE(scene::LoadSceneFile(loaded, path.c_str()));
    EXPECT_EQ(testing_support::ReadFile(cacheFile), cached);
    EXPECT_FALSE(testing_support::PathExists(diskfile::DiskPath("../quil_refused.volume", true)));
    EXPECT_FALSE(testing_support::PathExists(data.path + "/../quil_refused.volume"));
    const std::vector<std::string>& lost = scene::LastSceneLoad().lost;
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_NE(lost[0].find("the shader of volume \"Clay\" (its name \"" + evil + "\""), std::string::npos) << lost[0];
    EXPECT_NE(lost[1].find("a cached volume's file \"../quil_refused.volume\""), std::string::npos) << lost[1];
    VolumeObject* clay = nullptr;
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeList[i] && std::strcmp(VolumeList[i]->name.c_str(), "Clay") == 0) clay = VolumeList[i];
    ASSERT_NE(clay, nullptr);
    EXPECT_STREQ(clay->shaderParams.ShaderName.c_str(), "Custom/Default/mcubes");
    {
        testing_support::ModalAnswers answers({1});
        EXPECT_TRUE(scene::ShowSceneLoadLosses());
        ASSERT_EQ(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].rfind("#" + path + "\n", 0), 0u) << answers.asked[0];
        EXPECT_NE(answers.asked[0].find(evil), std::string::npos);
    }

    // The next save carries the parked volume and no refused name.
    ASSERT_TRUE(scene::SaveSceneFile(loaded, Path("again.qx").c_str()));
    bool found = false;
    for (const Chunk& c : Chunks(Path("again.qx"))) {
        if (c.tag != MakeFourCC("VCSH")) continue;
        found = true;
        uint32_t count;
        std::memcpy(&count, c.payload.data(), 4);
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(c.payload.size(), 4 + 4 + cacheName.size() + 1 + 4 + cached.size());
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(testing_support::ReadFile(Path("again.qx")).find(evil), std::string::npos);
}

TEST_F(VolumeSceneFile, VolumeRecordsOfAnUnknownVersionAreABrokenChunk) {
    CurrentVolume = Sculpted("Clay");
    scene::PaintScene saved;
    const std::string path = Path("clay.qx");
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    std::string file = testing_support::ReadFile(path);
    const size_t at = file.find("3LOV");
    ASSERT_NE(at, std::string::npos);
    file[at + 8] = 9;  // the header's version: 9 of 1..6
    testing_support::PutFile(data.path, "clay.qx", file);

    Reset();
    scene::PaintScene loaded;
    EXPECT_FALSE(scene::LoadSceneFile(loaded, path.c_str()));
    EXPECT_EQ(VolumeList.Count(), 0);
    // The refused records and the two chunks about their cells are told.
    const std::vector<std::string>& lost = scene::LastSceneLoad().lost;
    ASSERT_EQ(lost.size(), 3u);
    EXPECT_NE(lost[0].find("volumes"), std::string::npos);
    EXPECT_NE(lost[1].find("vertex ids"), std::string::npos);
    EXPECT_NE(lost[2].find("colour layers"), std::string::npos);

    // A scene without a volume writes its mark, which is no damage.
    Reset();
    CurrentVolume = nullptr;
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    EXPECT_TRUE(scene::LoadSceneFile(loaded, path.c_str()));
    EXPECT_TRUE(scene::LastSceneLoad().lost.empty());
}

// A saved scene of a painted model and two volumes, cut at ten points and
// with a byte flipped at ten others: every load keeps the chunks before the
// damage, answers false exactly when it listed a loss, and shows no box of
// its own (the open command shows the list).
// A painted 3 x 3 grid of 4 x 4 patches in one layer.
void BuildPaintedGrid(scene::PaintScene& saved, int kGrid, int kPatch) {
    scene_testing::BuildPatchedGrid(saved, kGrid, kPatch, kPatch);
    auto* base = new scene::OneLayerInfo();
    base->LayerID = 0;
    saved.Layers.Add(base);
    saved.RebuildLayerIndex();
    for (scene::FacePatch& f : saved.Faces) {
        scene::FaceLayerBlock b{};
        b.LayerID = 0;
        b.Layer = base;
        b.Data = static_cast<scene::LayerMicroVertex*>(
            ::operator new(sizeof(scene::LayerMicroVertex) * kPatch * kPatch));
        for (int k = 0; k < kPatch * kPatch; ++k) b.Data[k] = {comms::cVec3(0, 0, 0.1f), 0xFF2040A0u, 1.0f, 0.0f};
        f.LayerBlocks.Add(b);
    }
}

// One bit of a chunk's length sends it past the end of the file: that chunk
// is lost, the reading goes on at the next chunk, and the model and the
// volumes after it are all there.
TEST_F(VolumeSceneFile, AChunkLengthPastTheEndCostsThatChunkAlone) {
    scene::PaintScene saved;
    BuildPaintedGrid(saved, 3, 4);
    Sculpted("First");
    Sculpted("Second");
    CurrentVolume = Sculpted("Third");
    const std::string path = Path("painted.qx");
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    const std::string good = testing_support::ReadFile(path);
    Reset();
    {
        scene::PaintScene sound;
        ASSERT_TRUE(scene::LoadSceneFile(sound, path.c_str()));
        ASSERT_EQ(sound.Faces.NValues, 9);
        ASSERT_EQ(VolumeList.Count(), 3);
    }
    testing_support::ModalAnswers answers({1});
    for (const char* name : {"CAMP", "RNDR", "SSPC", "MSSK"}) {
        std::string file = good;
        bool patched = false;
        for (size_t at = 8; at + 8 <= file.size();) {
            uint32_t tag, size;
            std::memcpy(&tag, file.data() + at, 4);
            std::memcpy(&size, file.data() + at + 4, 4);
            if (tag == MakeFourCC(name)) {
                const uint32_t damaged = size | (1u << 30);
                std::memcpy(file.data() + at + 4, &damaged, 4);
                patched = true;
                break;
            }
            at += 8 + size;
        }
        ASSERT_TRUE(patched) << name;
        testing_support::PutFile(data.path, "damaged.qx", file);
        Reset();
        scene::PaintScene loaded;
        EXPECT_FALSE(scene::LoadSceneFile(loaded, Path("damaged.qx").c_str())) << name;
        EXPECT_EQ(loaded.Faces.NValues, 9) << name;
        EXPECT_EQ(VolumeList.Count(), 3) << name;
        const std::vector<std::string>& lost = scene::LastSceneLoad().lost;
        ASSERT_EQ(lost.size(), 1u) << name;
        EXPECT_NE(lost[0].find(name), std::string::npos) << lost[0];
        EXPECT_NE(lost[0].find("skipped"), std::string::npos) << lost[0];
    }
    EXPECT_TRUE(answers.asked.empty());
}

// A layer list read after the faces (a damaged file repeats it at its end)
// replaces the layer records: the faces' blocks point at the records that
// are there, not at the ones it replaced (found by fuzzing: a recompositing
// of a layer id given twice read a freed record).
TEST_F(VolumeSceneFile, ALayerListAfterTheFacesLeavesNoBlockOnAFreedRecord) {
    scene::PaintScene saved;
    BuildPaintedGrid(saved, 3, 4);
    const std::string path = Path("painted.qx");
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    std::string file = testing_support::ReadFile(path);
    std::string layers;
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t tag, size;
        std::memcpy(&tag, file.data() + at, 4);
        std::memcpy(&size, file.data() + at + 4, 4);
        if (tag == scene::chunk::kLr01) layers = file.substr(at, 8 + size);
        at += 8 + size;
    }
    ASSERT_GT(layers.size(), 16u);
    // The repeated list holds two layers, 1 and then 0 (the faces' layer),
    // where the first list held 0 alone.
    const std::string xml = layers.substr(16, layers.find('\0', 16) - 16);
    const size_t open = xml.find("<OneLayerInfo>"), close = xml.find("</OneLayerInfo>") + 15;
    ASSERT_NE(open, std::string::npos);
    std::string one = xml.substr(open, close - open);
    const std::string id0 = "<LayerID>0</LayerID>";
    std::string other = one;
    other.replace(other.find(id0), id0.size(), "<LayerID>1</LayerID>");
    const std::string list = xml.substr(0, open) + other + "\n " + one + xml.substr(close);
    std::string payload = layers.substr(8, 4);
    const uint32_t n = uint32_t(list.size() + 1), size = uint32_t(8 + n);
    payload.append(reinterpret_cast<const char*>(&n), 4);
    payload += list;
    payload.push_back('\0');
    std::string chunk = layers.substr(0, 4);
    chunk.append(reinterpret_cast<const char*>(&size), 4);
    testing_support::PutFile(data.path, "twice.qx", file + chunk + payload);
    Reset();
    scene::PaintScene loaded;
    scene::LoadSceneFile(loaded, Path("twice.qx").c_str());
    ASSERT_EQ(loaded.Faces.NValues, 9);
    for (const scene::FacePatch& f : loaded.Faces)
        for (const scene::FaceLayerBlock& b : f.LayerBlocks) {
            bool listed = false;
            for (int i = 0; i < loaded.Layers.Count(); ++i) listed = listed || loaded.Layers[i] == b.Layer;
            ASSERT_TRUE(listed) << "block of layer " << b.LayerID;
            EXPECT_EQ(b.Layer->LayerID, b.LayerID);
        }
}

TEST_F(VolumeSceneFile, CutAndFlippedScenesLoadWhatIsSound) {
    constexpr int kGrid = 3, kPatch = 4;
    scene::PaintScene saved;
    BuildPaintedGrid(saved, kGrid, kPatch);
    Sculpted("First");
    CurrentVolume = Sculpted("Second");
    const std::string path = Path("painted.qx");
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    const std::string good = testing_support::ReadFile(path);

    // Where each chunk ends, and where the geometry and the volumes end.
    std::vector<size_t> ends;
    size_t geometryEnd = 0, volumesEnd = 0;
    for (size_t at = 8; at + 8 <= good.size();) {
        uint32_t tag, size;
        std::memcpy(&tag, good.data() + at, 4);
        std::memcpy(&size, good.data() + at + 4, 4);
        at += 8 + size;
        ends.push_back(at);
        if (tag == MakeFourCC("SAR7")) geometryEnd = at;
        if (tag == MakeFourCC("VOL3")) volumesEnd = at;
    }
    ASSERT_EQ(ends.back(), good.size());
    ASSERT_GT(geometryEnd, 0u);
    ASSERT_GT(volumesEnd, geometryEnd);

    testing_support::ModalAnswers answers({1});
    struct Damage {
        std::string bytes;
        size_t at;  // the first byte that differs from the saved file
        bool cut;
    };
    std::vector<Damage> damages;
    for (int k = 1; k <= 10; ++k) {
        size_t at = good.size() * size_t(k) / 11;
        // A cut on a chunk's end leaves a shorter, sound file: cut inside.
        while (std::find(ends.begin(), ends.end(), at) != ends.end()) ++at;
        damages.push_back({good.substr(0, at), at, true});
        std::string flipped = good;
        const size_t flip = (good.size() * size_t(2 * k - 1)) / 21;
        flipped[flip] = char(~flipped[flip]);
        damages.push_back({flipped, flip, false});
    }
    for (const Damage& d : damages) {
        const std::string what = (d.cut ? "cut at " : "flipped at ") + std::to_string(d.at);
        testing_support::PutFile(data.path, "damaged.qx", d.bytes);
        Reset();
        scene::PaintScene loaded;
        const bool whole = scene::LoadSceneFile(loaded, Path("damaged.qx").c_str());
        const scene::SceneLoadOutcome& outcome = scene::LastSceneLoad();
        EXPECT_EQ(whole, outcome.opened && outcome.lost.empty()) << what;
        if (d.cut) EXPECT_FALSE(whole) << what;
        if (d.at >= 8) EXPECT_TRUE(outcome.opened) << what;
        // What stood wholly before the damage is there.
        if (d.at >= geometryEnd) EXPECT_EQ(loaded.Faces.NValues, kGrid * kGrid) << what;
        if (d.at >= volumesEnd) EXPECT_EQ(VolumeList.Count(), 2) << what;
    }
    EXPECT_TRUE(answers.asked.empty());
}

// A painted 3 x 3 grid of 4 x 4 patches in three layers.
void BuildThreeLayerGrid(scene::PaintScene& saved) {
    constexpr int kGrid = 3, kPatch = 4;
    BuildPaintedGrid(saved, kGrid, kPatch);
    // Two more layers over the first, each painted on every face.
    for (int id : {1, 2}) {
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = id;
        layer->Name.Set(id == 1 ? "Dirt" : "Shine");
        saved.Layers.Add(layer);
    }
    saved.RebuildLayerIndex();
    for (scene::FacePatch& f : saved.Faces)
        for (int id : {1, 2}) {
            scene::FaceLayerBlock b{};
            b.LayerID = id;
            b.Layer = saved.GetLayerById(id);
            b.Data = static_cast<scene::LayerMicroVertex*>(
                ::operator new(sizeof(scene::LayerMicroVertex) * kPatch * kPatch));
            for (int k = 0; k < kPatch * kPatch; ++k)
                b.Data[k] = {comms::cVec3(0, 0, 0.01f * float(k)), 0x80103050u + uint32_t(k * id), 0.5f, 0.0f};
            f.LayerBlocks.Add(b);
        }
}

// Saves the scene into the folder, then loads it back with 200 bits
// flipped, for 20 seeds; reset empties the volumes before each load.
void FlipTwoHundredBits(scene::PaintScene& saved, const std::string& folder, void (*reset)()) {
    const auto Path = [&folder](const char* name) { return folder + "/" + name; };
    const std::string path = Path("flipped.qx");
    ASSERT_TRUE(scene::SaveSceneFile(saved, path.c_str()));
    const std::string good = testing_support::ReadFile(path);
    ASSERT_GT(good.size(), 1000u);

    // The bytes the reader checks, from the file as saved: the "MESH" tag
    // and every chunk's tag and length (the version word is not tested).
    std::vector<bool> checked(good.size(), false);
    for (size_t i = 0; i < 4; ++i) checked[i] = true;
    size_t chunkCount = 0;
    for (size_t at = 8; at + 8 <= good.size();) {
        uint32_t size;
        std::memcpy(&size, good.data() + at + 4, 4);
        for (size_t i = 0; i < 8; ++i) checked[at + i] = true;
        at += 8 + size;
        ++chunkCount;
        ASSERT_LE(at, good.size());
    }
    ASSERT_GE(chunkCount, 8u);

    int refused = 0, told = 0, hitChecked = 0;
    std::string silent;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        std::string bytes = good;
        std::mt19937 pick(seed);
        std::uniform_int_distribution<size_t> bit(0, good.size() * 8 - 1);
        bool inChecked = false;
        for (int k = 0; k < 200; ++k) {
            const size_t b = bit(pick);
            bytes[b / 8] = char(uint8_t(bytes[b / 8]) ^ uint8_t(1u << (b % 8)));
            inChecked = inChecked || checked[b / 8];
        }
        // An even number of flips of one bit gives back the saved byte.
        if (inChecked) {
            bool anyChanged = false;
            for (size_t i = 0; i < good.size(); ++i)
                if (checked[i] && bytes[i] != good[i]) anyChanged = true;
            inChecked = anyChanged;
        }
        const std::string what = "seed " + std::to_string(seed);
        testing_support::PutFile(folder, "damaged.qx", bytes);
        reset();
        const std::string damaged = Path("damaged.qx");
        scene::PaintScene loaded;
        const bool whole = scene::LoadSceneFile(loaded, damaged.c_str());
        const scene::SceneLoadOutcome& outcome = scene::LastSceneLoad();
        EXPECT_EQ(whole, outcome.opened && outcome.lost.empty()) << what;
        EXPECT_EQ(outcome.opened, bytes.compare(0, 4, good, 0, 4) == 0) << what;
        if (inChecked) {
            ++hitChecked;
            EXPECT_FALSE(whole) << what << " passed as whole with a flipped chunk header";
        }
        testing_support::ModalAnswers answers({1});
        const bool shown = scene::ShowSceneLoadLosses();
        EXPECT_EQ(shown, outcome.opened && !outcome.lost.empty()) << what;
        if (shown) {
            ++told;
            ASSERT_EQ(answers.asked.size(), 1u) << what;
            EXPECT_EQ(answers.asked[0].rfind("#" + damaged + "\n", 0), 0u) << what << ": " << answers.asked[0];
        }
        if (!outcome.opened) ++refused;
        if (outcome.opened && outcome.lost.empty()) silent += " " + std::to_string(seed);
    }
    // Spread over 20 files, 200 bits a file fall on chunk headers in most.
    EXPECT_GE(hitChecked, 10);
    EXPECT_EQ(refused + told, 20) << "refused " << refused << ", told " << told << "; passed silently: seeds" << silent;
}

// A painted model of three layers and two sculpted volumes, saved by the
// program's writer, with 200 bits flipped at places a fixed seed picks over
// the whole file. Every load either refuses the file (the "MESH" tag hit)
// or keeps what is sound; a load that lost something shows one box that
// names the scene. Where a flipped bit fell in what the reader checks (the
// file's tag, a chunk's tag or length), the load never passes as whole.
TEST_F(VolumeSceneFile, ScenesWithTwoHundredFlippedBitsNameTheirDamage) {
    for (int model = 0; model < 2; ++model) {
        Reset();
        scene::PaintScene saved;
        if (model == 0) {
            BuildThreeLayerGrid(saved);
        } else {
            // Materials, a render target and its texel store beside the faces.
            fuzz_app::BuildPaintedModel(saved);
        }
        Sculpted("First");
        CurrentVolume = Sculpted("Second");
        SCOPED_TRACE(model == 0 ? "three-layer grid" : "textured model");
        FlipTwoHundredBits(saved, data.path, &VolumeSceneFile::Reset);
    }
}

TEST_F(VolumeSceneFile, EmptySceneSaversWriteAZeroCount) {
    for (VoxelExtension* saver : {static_cast<VoxelExtension*>(new MeshInVCellSaver()),
                                  static_cast<VoxelExtension*>(new ColorInVCellSaver())}) {
        MemoryBinStream s;
        saver->SaveChunk(0, s);
        ASSERT_EQ(s.Size(), 4) << saver->GetClassName();
        EXPECT_EQ(s.ReadDWORD(), 0u);
        delete saver;
    }
    // A mesh without colour layers writes no "CVSV" record.
    VolumeObject* v = NewVolume();
    v->GetCell(0, 0, 0, true)->EnsureMesh();
    MemoryBinStream s;
    ColorInVCellSaver().SaveChunk(0, s);
    ASSERT_EQ(s.Size(), 8);
    EXPECT_EQ(s.ReadDWORD(), 1u);
    EXPECT_EQ(s.ReadDWORD(), 0u);
}

TEST_F(VolumeSceneFile, TheToolNamesItsChunksInFileOrder) {
    VoxelSculptTool& tool = GetVoxelTool();
    std::vector<uint32_t> tags;
    for (int i = 0; i < tool.GetSceneChunkCount(); ++i) {
        tool.SetChunkIndex(i);
        tags.push_back(tool.GetSceneChunkTag());
    }
    ASSERT_GE(tags.size(), kVoxelTags.size());
    EXPECT_EQ(std::vector<uint32_t>(tags.begin(), tags.begin() + long(kVoxelTags.size())), kVoxelTags);
    tool.SetChunkIndex(int(tags.size()));
    EXPECT_EQ(tool.GetSceneChunkTag(), 0u);
    // The letters stand reversed in the file.
    MemoryBinStream s;
    s.WriteDWORD(int(tags[0]));
    EXPECT_EQ(std::memcmp(s.Data(), "3LOV", 4), 0);
}

}  // namespace
}  // namespace voxel
