// Leaving surface mode bakes the surface edits into the samples: a bump
// sculpted on a polygonised ball survives the re-polygonisation, cells far
// from it keep their samples byte for byte, keep marks, base vertices and
// vertex ids are gone afterwards; a proxy volume is left alone and broken
// meshes neither crash nor spread NaN.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include <fstream>
#include <iterator>
#include <string>

#include "ClassEngine/binstream.h"
#include "comms/io/polymesh.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/bumped_ball.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/data/volume_file.h"
#include "voxel/data/volume_records.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel::testing {
namespace {

using comms::cVec3;
using namespace bumped_ball;

class SurfaceToVoxelsTest : public SurfaceScene {
protected:
    // The polygonised ball in surface mode, with or without vertex ids.
    static VolumeObject* NewBall(bool ids) {
        VolumeObject* v = NewSurfaceVolume();
        FillCells(*v, -3, 2, -3, 2, -3, 2, Ball(kCentre.x, kCentre.y, kCentre.z, kRadius));
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { v->PolygoniseCell(x, y, z); });
        if (ids) v->AssignVertexIds();
        return v;
    }
    // The sculpt: every mesh keeps its base vertices, the vertices near the
    // top move outwards. Returns how many moved.
    static int Sculpt(VolumeObject& v) {
        int moved = 0;
        ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            CellMesh* m = c->mesh;
            if (!m || m->vertices.Count() == 0) return;
            moved += PushOutBump(*m);
        });
        v.surfaceEditPending = 1;
        return moved;
    }
    // Through the layer panel's switch, as the scripts and keywords do.
    static void LeaveSurfaceMode(VolumeObject& v) {
        VoxTreeBranch* b = AddBranch(&VoxLayerTree, &v);
        b->VoxSurf = true;
        b->syncedSurface = true;
        b->VoxSurf = false;
        SyncSurfaceMode(b);
    }
    // The largest distance of a vertex from the sculpted ball, over the
    // vertices near the bump, and the count of vertices checked.
    static float WorstBumpError(VolumeObject& v, int& checked) {
        float worst = 0;
        checked = 0;
        ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            const CellMesh* m = c->mesh;
            if (!m) return;
            for (int i = 0; i < m->vertices.Count(); ++i) {
                const float* p = m->vertices[i].position;
                const cVec3 q(p[0], p[1], p[2]);
                const cVec3 dir = (q - kCentre) * (1.0f / (q - kCentre).Length());
                if ((kCentre + dir * kRadius - kTop).Length() > kBumpRadius + 2) continue;
                const float expected = kRadius + Bump(kCentre + dir * kRadius);
                worst = std::max(worst, std::fabs((q - kCentre).Length() - expected));
                ++checked;
            }
        });
        return worst;
    }
    static void ExpectEditStateGone(VolumeObject& v) {
        int marks = 0, bases = 0, ids = 0;
        ForEachVolumeCell(v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            marks += (c->flags & kCellMark2) != 0;
            if (c->mesh) bases += c->mesh->baseVertices.Count(), ids += c->mesh->vertexIds.Count();
        });
        EXPECT_EQ(marks, 0);
        EXPECT_EQ(bases, 0);
        EXPECT_EQ(ids, 0);
        EXPECT_EQ(v.vertexIdPool.lastIssued, 0);
        EXPECT_EQ(v.surfaceEditPending, 0);
        EXPECT_EQ(v.surfaceMode, 0);
    }
};

TEST_F(SurfaceToVoxelsTest, LeavingSurfaceModeKeepsTheSculptAndFarCells) {
    for (bool ids : {false, true}) {
        SCOPED_TRACE(ids ? "with vertex ids" : "without vertex ids");
        Reset();
        VolumeObject* v = NewBall(ids);
        ASSERT_EQ(v->vertexIdPool.lastIssued > 0, ids);
        const auto before = CellSamples(*v);
        EXPECT_LT(v->SampleTrilinear(kTop.x, kTop.y, kTop.z + 1.5f, false), 32768.0f);
        ASSERT_GT(Sculpt(*v), 20);
        LeaveSurfaceMode(*v);
        v->RefreshSurface(true);
        ExpectEditStateGone(*v);
        EXPECT_GT(v->SampleTrilinear(kTop.x, kTop.y, kTop.z + 1.5f, false), 32768.0f);
        EXPECT_LT(v->SampleTrilinear(kTop.x, kTop.y, kTop.z + 3.5f, false), 32768.0f);
        // The bump is in the samples: the new surface follows it.
        int checked = 0;
        const float worst = WorstBumpError(*v, checked);
        EXPECT_GT(checked, 20);
        EXPECT_LT(worst, 0.5f);
        // The top of the new surface stands out as far as the bump.
        float top = -1e9f;
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (c->mesh)
                for (int i = 0; i < c->mesh->vertices.Count(); ++i) top = std::max(top, c->mesh->vertices[i].position[2]);
        });
        EXPECT_NEAR(top, kTop.z + kBumpHeight, 0.5f);
        // The lower half, far from the bump, is untouched.
        const auto after = CellSamples(*v);
        int far = 0;
        for (const auto& [key, samples] : before) {
            if (std::get<2>(key) > -2) continue;
            ++far;
            auto at = after.find(key);
            ASSERT_NE(at, after.end());
            EXPECT_EQ(std::memcmp(at->second.data(), samples.data(), samples.size() * 2), 0)
                << std::get<0>(key) << "," << std::get<1>(key) << "," << std::get<2>(key);
        }
        EXPECT_EQ(far, 72);
    }
}

// A volume in voxel mode whose cell meshes a surface tool moved holds the
// edit in its meshes only: a scene save, a layer file and the tool's
// pending-rebuild command first write it into the samples, or the saved
// volume (which carries samples, not meshes) would lose it.
TEST_F(SurfaceToVoxelsTest, PendingSurfaceEditsReachTheSamplesThatAreSaved) {
    const std::string dir = testing_support::MakeTempDir("quil_pending_");
    // The samples each route leaves for the volume that is saved.
    enum Route { kSceneRecords, kLayerFile, kFinishPendingRebuild };
    for (Route route : {kSceneRecords, kLayerFile, kFinishPendingRebuild}) {
        SCOPED_TRACE(route);
        Reset();
        VolumeObject* v = NewBall(false);
        v->surfaceMode = 0;
        VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
        CurrentVolume = v;
        ASSERT_GT(Sculpt(*v), 20);
        ASSERT_EQ(v->surfaceEditPending, 1);
        const float pointAboveBall = v->SampleTrilinear(kTop.x, kTop.y, kTop.z + 1.5f, false);
        ASSERT_LT(pointAboveBall, 32768.0f);

        MemoryBinStream payload;
        if (route == kSceneRecords) {
            WriteVolumeRecords(v, payload, nullptr, false, false);
        } else if (route == kLayerFile) {
            const std::string path = dir + "/layer.qx";
            SaveVolumeLayerFile(b, false, path.c_str());
            std::ifstream in(path, std::ios::binary);
            const std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Chunks after the 8-byte header: tag, size, payload; the VOL3
            // tag stands reversed in the file.
            size_t at = 8;
            while (at + 8 <= file.size() && std::memcmp(&file[at], "3LOV", 4) != 0) {
                uint32_t size;
                std::memcpy(&size, &file[at + 4], 4);
                at += 8 + size;
            }
            ASSERT_LE(at + 8, file.size());
            uint32_t size;
            std::memcpy(&size, &file[at + 4], 4);
            ASSERT_LE(at + 8 + size, file.size());
            payload.Write(&file[at + 8], int(size));
        } else {
            GetVoxelTool().FinishPendingRebuild();
        }
        EXPECT_EQ(v->surfaceEditPending, 0);
        VolumeObject* saved = v;
        if (route != kFinishPendingRebuild) {
            // What a later load of the file gives.
            payload.SetReadPos(0);
            const int before = VolumeList.Count();
            ASSERT_TRUE(ReadVolumeRecords(nullptr, payload, false, nullptr));
            ASSERT_EQ(VolumeList.Count(), before + 1);
            saved = VolumeList[before];
        }
        EXPECT_GT(saved->SampleTrilinear(kTop.x, kTop.y, kTop.z + 1.5f, false), 32768.0f);
        EXPECT_LT(saved->SampleTrilinear(kTop.x, kTop.y, kTop.z + 3.5f, false), 32768.0f);
    }
    testing_support::RemoveTree(dir);
}

TEST_F(SurfaceToVoxelsTest, SmallEditsChangeNothingUnlessForced) {
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        Reset();
        VolumeObject* v = NewBall(false);
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            c->mesh->vertices.CopyTo(c->mesh->baseVertices);
            // Squared 0.0004, under the threshold.
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) c->mesh->vertices[i].position[2] += 0.02f;
        });
        const auto before = CellSamples(*v);
        v->SurfaceToVoxels(force);
        const auto after = CellSamples(*v);
        int changed = 0;
        for (const auto& [key, samples] : after) {
            auto at = before.find(key);
            changed += at == before.end() || at->second != samples;
        }
        if (force)
            EXPECT_GT(changed, 0);
        else
            EXPECT_EQ(changed, 0);
    }
}

TEST_F(SurfaceToVoxelsTest, ProxyVolumeIsLeftAlone) {
    VolumeObject* v = NewBall(false);
    v->proxy = 1;
    Sculpt(*v);
    // A hidden, frozen vertex: its normal's length carries the freeze.
    CellMesh* hidden = nullptr;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!hidden && c->mesh && c->mesh->vertices.Count() > 0) hidden = c->mesh;
    });
    ASSERT_NE(hidden, nullptr);
    hidden->vertices[0].freeze = 1;
    for (float& n : hidden->vertices[0].normal) n *= 1.5f;
    const auto before = CellSamples(*v);
    v->SurfaceToVoxels(true);
    EXPECT_EQ(CellSamples(*v), before);
    int bases = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) bases += c->mesh->baseVertices.Count();
    });
    EXPECT_GT(bases, 0);
    EXPECT_EQ(v->surfaceEditPending, 1);
    // Still, every vertex is shown again with a unit normal.
    EXPECT_EQ(hidden->vertices[0].freeze, 0);
    EXPECT_NEAR(Length(hidden->vertices[0].normal), 1.0f, 1e-5f);
}

TEST_F(SurfaceToVoxelsTest, BrokenMeshesNeitherCrashNorSpreadNaN) {
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        bool solid;
    };
    for (const Case& c : {Case{"with solid cells", true}, Case{"meshes only", false}}) {
        SCOPED_TRACE(c.name);
        Reset();
        VolumeObject* v = NewSurfaceVolume();
        if (c.solid) FillCells(*v, 0, 1, 0, 0, 0, 0, Ball(8, 4, 4, 3));
        // An empty mesh, a mesh of one repeated point, a mesh with NaN
        // corners and indices past its vertices, each with base vertices.
        MeshAt(*v, 3, 0, 0);
        CellMesh& one = MeshAt(*v, 4, 0, 0);
        const int a = Vertex(one, 33, 1, 1);
        Triangle(one, a, a, a);
        CellMesh& bad = MeshAt(*v, 5, 0, 0);
        const int p = Vertex(bad, 41, 1, 1), q = Vertex(bad, 42, 2, 1), r = Vertex(bad, nan, 1, 2);
        Triangle(bad, p, q, r);
        Triangle(bad, p, q, 40);
        for (CellMesh* m : {&one, &bad}) {
            m->vertices.CopyTo(m->baseVertices);
            m->vertices[0].position[0] += 3;
        }
        v->SurfaceToVoxels(true);
        v->surfaceMode = 0;
        v->RefreshSurface(true);
        ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            EXPECT_EQ(cell->flags & kCellMark2, 0);
            if (!cell->mesh) return;
            for (int i = 0; i < cell->mesh->vertices.Count(); ++i)
                for (float f : cell->mesh->vertices[i].position) EXPECT_TRUE(std::isfinite(f));
        });
    }
}

// The background job rebuilds the edited region in a target volume of its
// own; applied, the bump is in the samples and the far cells are untouched.
// A background rebuild that is called off leaves the edit pending, so that
// the next write-back or save still bakes it: the job took the pending mark
// when it started.
TEST_F(SurfaceToVoxelsTest, ACancelledBackgroundRebuildLeavesTheEditPending) {
    enum Finish { kPolledByTheFrame, kWaitedForByACommand };
    for (Finish finish : {kPolledByTheFrame, kWaitedForByACommand}) {
        SCOPED_TRACE(finish);
        Reset();
        VolumeObject* v = NewBall(false);
        v->surfaceMode = 0;
        Sculpt(*v);
        ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (c->mesh) c->mesh->baseVertices.CopyTo(c->mesh->referenceVertices);
        });
        CurrentVolume = v;
        v->StartBackgroundRebuild();
        EXPECT_EQ(v->surfaceEditPending, 0);
        SurfaceJob.cancel.store(1);
        for (int i = 0; i < 3000 && !SurfaceJob.done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(SurfaceJob.done.load());
        if (finish == kPolledByTheFrame)
            PollSurfaceJob(v);
        else
            WaitForSurfaceJob();
        EXPECT_EQ(SurfaceJob.running.load(), 0);
        EXPECT_EQ(v->surfaceEditPending, 1);
        EXPECT_LT(v->SampleTrilinear(kTop.x, kTop.y, kTop.z + 1.5f, false), 32768.0f);
        // The tool's pending-rebuild command bakes it after all.
        GetVoxelTool().FinishPendingRebuild();
        EXPECT_GT(v->SampleTrilinear(kTop.x, kTop.y, kTop.z + 1.5f, false), 32768.0f);
        CurrentVolume = nullptr;
    }
}

TEST_F(SurfaceToVoxelsTest, BackgroundJobBakesTheChangedRegion) {
    VolumeObject* v = NewBall(false);
    const auto before = CellSamples(*v);
    Sculpt(*v);
    // The edit's snapshot: the positions before it.
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) c->mesh->baseVertices.CopyTo(c->mesh->referenceVertices);
    });
    v->surfaceEditPending = 0;
    CurrentVolume = v;
    v->StartBackgroundRebuild();
    WaitForSurfaceJob();
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    EXPECT_EQ(SurfaceJob.target, nullptr);
    EXPECT_GT(v->SampleTrilinear(kTop.x, kTop.y, kTop.z + 1.5f, false), 32768.0f);
    EXPECT_LT(v->SampleTrilinear(kTop.x, kTop.y, kTop.z + 3.5f, false), 32768.0f);
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) c->mesh->FreeSnapshots(), c->mesh->baseVertices.Free();
    });
    v->surfaceMode = 0;
    v->RefreshSurface(true);
    int checked = 0;
    EXPECT_LT(WorstBumpError(*v, checked), 0.5f);
    EXPECT_GT(checked, 20);
    const auto after = CellSamples(*v);
    for (const auto& [key, samples] : before)
        if (std::get<2>(key) <= -2) EXPECT_EQ(after.at(key), samples);
    CurrentVolume = nullptr;
}

// A shell job (tool mode 55) over a surface where nothing moved changes no
// sample and drops the base vertices.
TEST_F(SurfaceToVoxelsTest, ShellJobWithoutMovementChangesNothing) {
    VolumeObject* v = NewBall(false);
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) c->mesh->vertices.CopyTo(c->mesh->baseVertices);
    });
    const auto before = CellSamples(*v);
    CurrentVolume = v;
    CurrentVoxMode = 55;
    v->StartBackgroundRebuild();
    EXPECT_EQ(SurfaceJob.mode, 1);
    WaitForSurfaceJob();
    EXPECT_EQ(SurfaceJob.running.load(), 0);
    EXPECT_EQ(CellSamples(*v), before);
    int bases = 0;
    ForEachVolumeCell(*v, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (c->mesh) bases += c->mesh->baseVertices.Count();
    });
    EXPECT_EQ(bases, 0);
    SurfaceJob.mode = 0;
    CurrentVolume = nullptr;
}

TEST_F(SurfaceToVoxelsTest, AnImportedSurfaceWithoutSamplesBakesSolid) {
    // A mesh merged without voxelising leaves cell meshes and no samples;
    // leaving surface mode must fill what the closed surface encloses.
    VolumeObject* v = VoxLayerTree.AddChildVolume(comms::cMat4::Identity, "Imported")->volume;
    comms::PolyMesh box;
    const cVec3 lo(-10, -10, -10), hi(10, 10, 10);
    for (int i = 0; i < 8; ++i) box.positions.Add(cVec3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z));
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        box.AddHeader(4, 0, 0);
        for (int k = 0; k < 4; ++k) box.AddCorner(f[k]);
    }
    v->MergeWithoutVoxel(box, comms::cMat4::Identity, 0);
    ASSERT_TRUE(v->surfaceMode);
    ASSERT_EQ(v->SampleTrilinear(0, 0, 0, false), 0.0f);
    // The box in the volume's lattice, wherever the import placed it.
    cVec3 centre(0, 0, 0), far(40, 0, 0);
    v->WorldToVolume(centre);
    v->WorldToVolume(far);
    v->SurfaceToVoxels(false);
    v->surfaceMode = 0;
    EXPECT_GT(v->SampleTrilinear(centre.x, centre.y, centre.z, false), 32768.0f);
    EXPECT_LT(v->SampleTrilinear(far.x, far.y, far.z, false), 32768.0f);
}

}  // namespace
}  // namespace voxel::testing
