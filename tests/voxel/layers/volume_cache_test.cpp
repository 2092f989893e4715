// The volume cache round trip, its failures, and the transfer of proxy
// edits onto restored cell meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/data/volume_ops.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/settings/tool_globals.h"
#include "voxel/layers/volume_cache.h"
#include "comms/core/cio.h"

namespace voxel::testing {
namespace {

// Sends layers out to cache files and back, then carries edits of a proxy over to cell meshes. In
// the first half a layer is built, recorded, cached, restored and compared with the record, inside
// a temporary folder. In the second half Build lays out a flat plane of vertices with matching
// reference points, RunCellMeshTransfer moves the vertices, and ZAt or Positions read the outcome.
// The transfer takes its input from globals, so Build has to run before it, and the fixtures reset
// it afterwards.
class VolumeCache : public VoxelScene {
protected:
    // Both old folders are read before they are replaced, as TearDown needs them. The two new ones
    // must name the same place: the volume code resolves a relative cache path against the program
    // folder, while the tests look it up with std::filesystem, which goes by the working folder.
    void SetUp() override {
        VoxelScene::SetUp();
        folder = testing_support::MakeTempDir("quil_cache_");
        saved = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        // Relative names lie in the program's folder: the cache files too.
        savedProgram = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(folder.c_str()).text);
    }
    // Leaves the temporary folder before deleting it, since some platforms refuse to remove a
    // process's working folder. The base class goes last, once the cache setting and the transfer
    // data are back.
    void TearDown() override {
        comms::cIO::DefaultSource()->SetFolder(savedProgram.c_str());
        std::filesystem::current_path(saved);
        std::filesystem::remove_all(folder);
        ResetCellMeshTransfer();
        CacheVisualisation = 5;
        VoxelScene::TearDown();
    }
    // A layer whose volume holds a full cell, a sampled cell and a mesh.
    static VolumeObject* SampleLayer(const char* name) {
        VolumeObject* v = NewVolume();
        v->name.Set(name);
        comms::cMat4 m = comms::cMat4::UniformScaling(0.75f) * comms::cMat4::TranslationXYZ(1.5f, -2, 7);
        v->SetTransform(m);
        VoxelCell* full = v->GetCell(0, 0, 0, true);
        full->uniform = 0xFFFF;
        full->flags = kCellInside;
        // Cell z = -1 covers negative keys. The sample values run from 0 to 728 * 37 = 26936
        // without wrapping, so no two are equal and a shifted or swapped sample changes the
        // digest.
        VoxelCell* c = v->GetCell(1, 0, -1, true);
        c->EnsureSamples(kAllocateSamples | kFillSamples, false);
        for (int i = 0; i < kSamplesPerCell; ++i) c->samples[i] = uint16_t(i * 37);
        VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
        b->Name.Set(name);
        b->SetBranchTransform(m);
        CurrentVolume = v;
        return v;
    }
    // Every cell's key, uniform value, flags and samples, in key order.
    static std::string Digest(VolumeObject* v) {
        std::vector<std::pair<std::string, std::string>> cells;
        ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            std::string key(reinterpret_cast<const char*>(&x), 4);
            key.append(reinterpret_cast<const char*>(&y), 4);
            key.append(reinterpret_cast<const char*>(&z), 4);
            std::string body(reinterpret_cast<const char*>(&cell->uniform), sizeof cell->uniform);
            body += char(cell->flags & kCellInside);
            if (cell->samples)
                body.append(reinterpret_cast<const char*>(cell->samples), kSamplesPerCell * sizeof(uint16_t));
            cells.emplace_back(key, body);
        });
        // Restoring can change the order in which cells are visited. Sorting by the raw key bytes
        // is not numeric order, but it is the same for both digests, and that is enough.
        std::sort(cells.begin(), cells.end());
        std::string out;
        for (auto& c : cells) out += c.first + c.second;
        return out;
    }
    std::filesystem::path folder, saved;
    std::string savedProgram;
};

TEST_F(VolumeCache, RoundTripForEveryProxyKeepsCellsAndMatrix) {
    for (int kind = 0; kind <= 5; ++kind) {
        Reset();
        VolumeObject* v = SampleLayer("Rock");
        const std::string before = Digest(v);
        const comms::cMat4 matrix = v->volumeToWorld;
        CacheVisualisation = kind;
        ASSERT_TRUE(CacheVolume(v)) << kind;
        EXPECT_TRUE(v->inCache);
        EXPECT_EQ(std::string(v->cachePath.c_str()).rfind("Cache/Rock_", 0), 0u);
        EXPECT_TRUE(std::filesystem::exists(v->cachePath.c_str()));
        // Kind 0 leaves no cells behind and sets ProxyScale to -1, where the kinds with a proxy
        // have a positive scale.
        if (kind == 0) {
            EXPECT_EQ(v->cells.NodesInUse(), 0);
            EXPECT_FLOAT_EQ(VoxLayerTree.ChildObjects[0]->ProxyScale, -1.0f);
        }
        // The scale halves from kind to kind: 0.99 / 2 = 0.495, 0.99 / 4 = 0.2475 and 0.99 / 8 =
        // 0.12375.
        if (kind >= 1 && kind <= 3)
            EXPECT_FLOAT_EQ(VoxLayerTree.ChildObjects[0]->ProxyScale, 0.99f / float(1 << kind));
        EXPECT_FALSE(CacheVolume(v));  // cached already
        ASSERT_TRUE(RestoreVolume(v)) << kind;
        EXPECT_FALSE(v->inCache);
        EXPECT_EQ(Digest(v), before) << kind;
        // Compared bit for bit: the old matrix has to be kept and put back, as working it out from
        // the proxy's matrix could round differently.
        EXPECT_EQ(std::memcmp(v->volumeToWorld.m, matrix.m, sizeof matrix.m), 0) << kind;
    }
}

TEST_F(VolumeCache, DecimatedProxyIsASurfaceOfFewerTriangles) {
    auto triangles = [](VolumeObject* v) {
        int n = 0;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (c->mesh) n += c->mesh->indices.Count() / 3;
        });
        return n;
    };
    // Mean distance of the vertices from the ball's centre, in the world.
    auto worldRadius = [](VolumeObject* v, const comms::cVec3& centre) {
        double sum = 0;
        int n = 0;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i, ++n) {
                comms::cVec3 p(c->mesh->vertices[i].position[0], c->mesh->vertices[i].position[1],
                               c->mesh->vertices[i].position[2]);
                // The proxy may use another lattice spacing, so distances are taken after the
                // volume's current matrix; full and reduced meshes are then comparable.
                v->VolumeToWorld(p);
                sum += (p - centre).Length();
            }
        });
        return n ? sum / n : 0.0;
    };
    // Every sample of the cells that hold matter (the file may keep a cell
    // of one value without its samples, and leaves empty ones out).
    auto matter = [](VolumeObject* v) {
        std::map<std::array<int32_t, 3>, std::vector<uint16_t>> out;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            std::vector<uint16_t> s;
            bool any = false;
            for (int i = 0; i < kSamplesPerCell; ++i) {
                // A cell without samples counts as copies of its uniform value, so it equals a
                // cell that stores the same value sample by sample.
                s.push_back(c->samples ? c->samples[i] : c->uniform);
                any |= s.back() != 0;
            }
            if (any) out[{x, y, z}] = s;
        });
        return out;
    };
    // (proxy level, share of the triangles left)
    for (const auto& [kind, kept] : {std::pair{4, 0.5}, std::pair{5, 0.25}, std::pair{6, 0.125}}) {
        Reset();
        VolumeObject* v = NewVolume();
        v->name.Set("Ball");
        const comms::cMat4 m = comms::cMat4::UniformScaling(0.5f) * comms::cMat4::TranslationXYZ(3, 1, -2);
        v->SetTransform(m);
        // A ball of radius 18 reaches 18 / 8 = 2.25 cells from the origin, so the cells -3 to 3
        // hold its whole surface.
        PolygoniseCells(*v, -3, 3, -3, 3, -3, 3, Ball(0, 0, 0, 18));
        CommitVolumeBackups();
        VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
        b->Name.Set("Ball");
        b->SetBranchTransform(m);
        CurrentVolume = v;
        const int full = triangles(v);
        ASSERT_GT(full, 2000);
        comms::cVec3 centre(0, 0, 0);
        // Taken to the world before caching, while the matrix is still m; the same world centre
        // then serves the full ball and the proxy.
        v->VolumeToWorld(centre);
        const double radius = worldRadius(v, centre);
        const auto before = matter(v);
        CacheVisualisation = kind;
        ASSERT_TRUE(CacheVolume(v)) << kind;
        EXPECT_TRUE(v->surfaceMode) << kind;
        EXPECT_NEAR(double(triangles(v)) / full, kept, 0.04) << kind;
        EXPECT_NEAR(worldRadius(v, centre), radius, radius * 0.03) << kind;
        // The proxy scale undoes the lattice change of the import.
        const float proxyScale = b->ProxyScale;
        ASSERT_GT(proxyScale, 0) << kind;
        // m scales by 0.5, so a proxy whose matrix scales by 1.0 would need a ProxyScale of 0.5 to
        // give the old size.
        EXPECT_NEAR(MatrixScale(v->volumeToWorld) * proxyScale, MatrixScale(m), 1e-4f) << kind;
        ASSERT_TRUE(RestoreVolume(v)) << kind;
        EXPECT_EQ(triangles(v), full) << kind;
        EXPECT_TRUE(matter(v) == before) << kind;
        EXPECT_EQ(std::memcmp(v->volumeToWorld.m, m.m, sizeof m.m), 0) << kind;
    }
}

TEST_F(VolumeCache, FailedWriteKeepsTheVolumeAndAMissingFileKeepsTheProxy) {
    testing_support::ModalAnswers answers({1});
    VolumeObject* v = SampleLayer("Rock");
    const std::string before = Digest(v);
    { std::ofstream blocker("Cache"); blocker << "not a folder"; }
    // A plain file now holds the name of the cache folder, so the folder cannot be made and the
    // write fails. The block above closed the stream, so the file is on disk by this point.
    EXPECT_FALSE(CacheVolume(v));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].find("CacheWriteFailed"), std::string::npos);
    EXPECT_FALSE(v->inCache);
    EXPECT_EQ(Digest(v), before);
    std::filesystem::remove("Cache");

    // Kind 0 keeps no cells in memory, so the file deleted below is their sole copy. The volume
    // then has to stay marked as cached: clearing the mark would pass an empty volume off as the
    // restored one.
    CacheVisualisation = 0;
    ASSERT_TRUE(CacheVolume(v));
    std::filesystem::remove(v->cachePath.c_str());
    EXPECT_FALSE(RestoreVolume(v));
    EXPECT_TRUE(v->inCache);
    EXPECT_NE(answers.asked.back().find("CacheFileMissing"), std::string::npos);
    // A cut file reads what it holds and does not crash.
    { std::ofstream cut(v->cachePath.c_str(), std::ios::binary); cut << "VOL"; }
    RestoreVolume(v);
}

// The names hold parent folders, both kinds of slash, a colon, a bare pair of dots and control
// characters. The searches start at 6, the length of "Cache/", so the one slash that belongs there
// is not found.
TEST_F(VolumeCache, HostileNamesStayInsideTheCacheFolder) {
    for (const char* name : {"../../evil", "a/b\\c:d", "..", "\x01\x02"}) {
        Reset();
        VolumeObject* v = SampleLayer(name);
        ASSERT_TRUE(CacheVolume(v)) << name;
        const std::string path = v->cachePath.c_str();
        EXPECT_EQ(path.rfind("Cache/", 0), 0u) << path;
        EXPECT_EQ(path.find("..", 6), std::string::npos) << path;
        EXPECT_EQ(path.find_first_of("\\:", 6), std::string::npos) << path;
        EXPECT_EQ(path.find('/', 6), std::string::npos) << path;
    }
}

// ---------------------------------------------------------------------------
// The transfer

class CellTransfer : public VoxelScene {
protected:
    // The transforms and the worker count are not part of the workspace's
    // reset: each test puts back what it found.
    void SetUp() override {
        VoxelScene::SetUp();
        savedTransform = VertexPassTransform;
        savedInverse = VertexPassInverse;
        savedWorkers = TransferWorkers;
    }
    void TearDown() override {
        ResetCellMeshTransfer();
        VertexPassTransform = savedTransform;
        VertexPassInverse = savedInverse;
        TransferWorkers = savedWorkers;
        VoxelScene::TearDown();
    }
    comms::cMat4 savedTransform, savedInverse;
    int savedWorkers = 1;
    // A volume of 4 x 4 cells whose meshes hold a grid of vertices on z = 4
    // (one vertex a unit), and the reference points of that plane; the
    // points within `radius` of (16, 16) are lifted by `lift` after the
    // edit.
    VolumeObject* Build(float lift, float radius) {
        VolumeObject* v = NewVolume();
        for (int cx = 0; cx < 4; ++cx)
            for (int cy = 0; cy < 4; ++cy) {
                VoxelCell* c = v->GetCell(cx, cy, 0, true);
                c->EnsureMesh();
                for (int i = 0; i < 8; ++i)
                    for (int j = 0; j < 8; ++j) {
                        CellVertex vert{};
                        // Positions count in lattice units of the whole volume, not of the cell:
                        // cell 2 with i = 0 gives 2 * 8 + 0.25 = 16.25. The quarter keeps vertices
                        // off the whole-numbered reference points, so a vertex has to take its
                        // height from points around it.
                        vert.position[0] = float(cx * 8 + i) + 0.25f;
                        vert.position[1] = float(cy * 8 + j) + 0.25f;
                        vert.position[2] = 4;
                        vert.normal[2] = 1;
                        vert.edgeCode = kNoLatticeEdge;
                        c->mesh->vertices.Add(vert);
                    }
                VolumeBox& box = c->mesh->bounds;
                box.min[0] = float(cx * 8), box.min[1] = float(cy * 8), box.min[2] = 4;
                box.max[0] = float(cx * 8 + 8), box.max[1] = float(cy * 8 + 8), box.max[2] = 4;
            }
        ResetCellMeshTransfer();
        const comms::cVec3 up(0, 0, 1);
        for (int i = 0; i <= 32; ++i)
            for (int j = 0; j <= 32; ++j) {
                const comms::cVec3 p(float(i), float(j), 4);
                const float d = std::hypot(p.x - 16, p.y - 16);
                // The limit is strict: for radius 6 the point (16, 21) is lifted and (16, 22)
                // stays. With radius 0 none is lifted.
                const comms::cVec3 q = d < radius ? p + up * lift : p;
                AddTransferPoint(p, up, q, up, false);
                int32_t cell[3];
                TransferCellOf(p, cell);
                if (d < radius && lift != 0) VertexPassCells.Set(cell[0], cell[1], cell[2], true);
            }
        // Without a lift the loop above marks no cell, so the 16 cells are marked here; otherwise
        // the identity test could pass with nothing transferred.
        if (lift == 0)
            for (int cx = 0; cx < 4; ++cx)
                for (int cy = 0; cy < 4; ++cy) VertexPassCells.Set(cx, cy, 0, true);
        // Comes after the marking, since the widened copy is made from the finished mask. It takes
        // in cells beside the edited ones, whose vertices can lie near lifted points.
        DilateCellMask(VertexPassCells, VertexPassCells2);
        VertexPassTransform.SetIdentity();
        VertexPassInverse.SetIdentity();
        TransferVolume = v;
        return v;
    }
    // Vertices are 1 unit apart, so a tolerance of 0.01 matches one at most. NAN stays when none
    // matches, and the checks on it then fail, so a lost vertex shows. The cells must have a mesh,
    // as those from Build do.
    static float ZAt(VolumeObject* v, float x, float y) {
        float z = NAN;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const CellVertex& p = c->mesh->vertices[i];
                if (std::fabs(p.position[0] - x) < 0.01f && std::fabs(p.position[1] - y) < 0.01f) z = p.position[2];
            }
        });
        return z;
    }
    static std::vector<float> Positions(VolumeObject* v) {
        std::vector<std::pair<std::array<int32_t, 3>, std::vector<float>>> cells;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
            std::vector<float> p;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i)
                p.insert(p.end(), c->mesh->vertices[i].position, c->mesh->vertices[i].position + 3);
            cells.push_back({{x, y, z}, p});
        });
        std::sort(cells.begin(), cells.end());
        std::vector<float> out;
        for (auto& c : cells) out.insert(out.end(), c.second.begin(), c.second.end());
        return out;
    }
};

TEST_F(CellTransfer, IdentityEditsKeepThePositions) {
    VolumeObject* v = Build(0, 0);
    const std::vector<float> before = Positions(v);
    TransferWorkers = 4;
    const std::vector<int32_t> moved = RunCellMeshTransfer();
    const std::vector<float> after = Positions(v);
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(before[i], after[i], 1e-5f);
    (void)moved;
}

TEST_F(CellTransfer, ADisplacedPatchMovesItsNeighboursOnly) {
    VolumeObject* v = Build(1.0f, 6.0f);
    TransferWorkers = 3;
    const std::vector<int32_t> moved = RunCellMeshTransfer();
    EXPECT_FALSE(moved.empty());
    EXPECT_EQ(moved.size() % 3, 0u);
    EXPECT_NEAR(ZAt(v, 16.25f, 16.25f), 5.0f, 0.05f);  // inside the patch
    EXPECT_NEAR(ZAt(v, 0.25f, 0.25f), 4.0f, 1e-5f);    // far away
    EXPECT_NEAR(ZAt(v, 31.25f, 31.25f), 4.0f, 1e-5f);
    // This vertex lies about 6.255 units from (16, 16), just past the radius of 6, with lifted
    // points on one side and unlifted ones on the other, so its height falls between 4 and 5.
    const float edge = ZAt(v, 16.25f, 22.25f);  // by the rim: partly lifted
    EXPECT_GT(edge, 4.0f);
    EXPECT_LT(edge, 5.0f);
}

TEST_F(CellTransfer, OneAndEightWorkersGiveTheSameResult) {
    VolumeObject* a = Build(1.5f, 7.0f);
    TransferWorkers = 1;
    const std::vector<int32_t> movedA = RunCellMeshTransfer();
    const std::vector<float> one = Positions(a);
    VolumeList.ResetMembers(&VolumeList);
    VolumeObject* b = Build(1.5f, 7.0f);
    TransferWorkers = 8;
    const std::vector<int32_t> movedB = RunCellMeshTransfer();
    // Exact equality, floats included: the way work is shared out among the workers must not alter
    // even the rounding of a position.
    EXPECT_EQ(Positions(b), one);
    EXPECT_EQ(movedA, movedB);
    // The worker count is kept to 1..32.
    TransferWorkers = 500;
    // The run writes the clamped count back to the global, so 500 becomes 32.
    RunCellMeshTransfer();
    EXPECT_EQ(TransferWorkers, 32);
}

}  // namespace
}  // namespace voxel::testing
