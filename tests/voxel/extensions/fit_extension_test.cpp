/*
 * Checks the fit tool from its small parts up to its force sums: the colour ramp, the extension's
 * panel record and marker states, the hashed point cloud, and the pass that pulls a volume towards
 * the cloud's discs. SyntheticVolume stands in for a real volume and hands its cells to AttSpace
 * through NextCell, while FitFixture ties that job to the volume and to the cloud inside FitExt. A
 * force test adds points and cells, calls Seal, runs Step and then reads TotalSums. The worker
 * count is a global, so the fixture puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "voxel/extensions/fit_attraction.h"
#include "voxel/extensions/fit_extension.h"
#include "app/startup/startup_hooks.h"
#include "scene/file/undo_store.h"

using comms::cVec3;

using namespace app;

namespace {

// A volume of cells with vertex records of four floats (position, one spare).
struct SyntheticVolume : FitVolumeCells {
    // The mesh is only a view into the two vectors beside it: four floats per vertex in records
    // and one colour per vertex in colours. It holds usable pointers only after Seal, and only
    // while neither vector grows.
    struct Cell {
        bool hasMesh = true;
        std::vector<float> records;
        std::vector<uint32_t> colours;
        FitCellMesh mesh;
    };
    std::vector<Cell> cells;

    // The 7 in the spare slot is filler that would show up as a coordinate if a reader ignored the
    // 16-byte stride. Colours start at 0, so a vertex the colour pass never reached can be told
    // from a painted one. The returned reference lasts only until the next AddCell, which may move
    // the cells.
    Cell& AddCell(const std::vector<cVec3>& positions, bool hasMesh = true) {
        Cell& c = cells.emplace_back();
        c.hasMesh = hasMesh;
        for (const cVec3& p : positions) c.records.insert(c.records.end(), {p.x, p.y, p.z, 7.0f});
        c.colours.assign(positions.size(), 0u);
        return c;
    }
    // Must run after the last AddCell and before the job walks the volume. The count comes from
    // colours, which has one entry per vertex; five vertices give 20 floats, or 80 bytes at this
    // stride.
    void Seal() {  // fixes the pointers once the vectors stop moving
        for (Cell& c : cells) {
            c.mesh.vertexCount = int(c.colours.size());
            c.mesh.vertices = reinterpret_cast<const uint8_t*>(c.records.data());
            c.mesh.vertexStride = 16;
            c.mesh.distanceColours = c.colours.data();
        }
    }
    // A cell without a mesh still returns true, with a null mesh, so it keeps its place in the
    // numbering that splits cells between workers. The walk's position lives in the caller's
    // cursor, so separate walks do not disturb one another.
    bool NextCell(int& cursor, const FitCellMesh*& mesh) const override {
        if (cursor >= int(cells.size())) return false;
        const Cell& c = cells[cursor++];
        mesh = c.hasMesh ? &c.mesh : nullptr;
        return true;
    }
};

FitPoint Point(cVec3 position, cVec3 normal, float weight = 1.0f, float radius = 0.0f) {
    return FitPoint{position, normal, weight, radius};
}

// The cloud and the job both get a cell size of 1, which lets the tests below read cell indices
// straight from the coordinates.
struct FitFixture : ::testing::Test {
    void SetUp() override {
        savedCount = WorkerCount;
        fit.cloud.cellSize = 1.0f;
        job.volume = &volume;
        job.fit = &fit;
        job.cellSize = 1.0f;
    }
    void TearDown() override { WorkerCount = savedCount; }
    // The sums are cleared first so that TotalSums reports this run alone, even when a test steps
    // the same job repeatedly.
    void Step(int workers) {
        WorkerCount = workers;
        job.ZeroSums();
        job.RunParallel();
    }
    FitExt fit;
    SyntheticVolume volume;
    // Points at the two members above once SetUp has run.
    AttSpace job;
    int savedCount = 1;
};

// Distances between the whole-number stops are blended per channel: at 0.5, halfway from 808080 to
// 00FF00, red and blue drop from 0x80 to 0x40 and green rises to 0xC0. Values past 3 either way
// take the end colour, and NaN takes the colour of -3.
TEST(FitDistanceColour, RampOfSevenColours) {
    struct Case {
        float distance;
        uint32_t colour;
    } cases[] = {
        {-3, 0xFFFF00FF}, {-2, 0xFF0000FF}, {-1, 0xFF00FFFF}, {0, 0xFF808080},   {1, 0xFF00FF00},
        {2, 0xFFFFFF00},  {3, 0xFFFF0000},  {0.5f, 0xFF40C040}, {-10, 0xFFFF00FF}, {10, 0xFFFF0000},
        {std::numeric_limits<float>::quiet_NaN(), 0xFFFF00FF},
    };
    for (const Case& c : cases) EXPECT_EQ(FitDistanceColour(c.distance), c.colour) << c.distance;
}

TEST(FitExtRecord, AnswersAndDefaults) {
    FitExt fit;
    EXPECT_STREQ(fit.GetClassName(), "FitExt");
    EXPECT_STREQ(fit.ToolNameKey(), "FitTool");
    EXPECT_STREQ(fit.HintKey(), "FitTool_HINT");
    EXPECT_EQ(fit.IntegerQuery1(), 16);
    EXPECT_EQ(fit.IntegerQuery2(), 16);
    EXPECT_FALSE(fit.AvailableInSurfaceMode());
    EXPECT_EQ(fit.StrokeFlags(), 0);
    EXPECT_EQ(fit.SceneChunkCount(), 1);
    EXPECT_EQ(fit.SceneChunkTag(0), 0x46495454u);  // "FITT"
    EXPECT_EQ(fit.markerState, kFitMarkerIdle);
    EXPECT_FALSE(fit.fitAllowScaling);
    EXPECT_EQ(kFitMarkerColours[2], 0xFFFF0000u);
    // Behaviour not wired in: commands and chunks do nothing and report failure.
    EXPECT_FALSE(fit.LoadSceneChunk(nullptr, 0));
    EXPECT_FALSE(fit.SaveSceneChunk(nullptr));
    fit.ExactFit();
    fit.FrameStep();
    // The fit wrote an undo step, which marks the scene modified.
    scene::ClearSceneModified();
}

// The position in this list is the member index that Invoke and record->Member take, so inserting
// a panel entry shifts the numbers used in the tests below.
std::vector<std::string> MemberNames(FitExt& fit) {
    ClassRecord* record = fit.GetClassRecord();
    std::vector<std::string> names;
    for (int i = 0; i < record->MemberCount(); ++i) names.push_back(record->Member(i)->name);
    return names;
}

TEST(FitExtRecord, PanelMembersInOrder) {
    GetTypeHandler<FitExt>();
    FitExt fit;
    std::vector<std::string> names = MemberNames(fit);
    std::vector<std::string> head = {
        "4", "Blue", "{0x0xFF0000FF}{fc0xFFFFFFFF}Start", "{0x0xFF0000FF}{fc0xFFFFFFFF}End", "Discard",
        "4", "Green", "{0xFF00FF00}{fc0xFF000000}Start", "{0xFF00FF00}{fc0xFF000000}End", "Discard",
        "4", "Red", "{0xFFFF0000}{fc0xFFFFFFFF}Start", "{0xFFFF0000}{fc0xFFFFFFFF}End", "Discard",
        "4", "Yellow", "{0xFFFFFF00}{fc0xFF000000}Start", "{0xFFFFFF00}{fc0xFF000000}End", "Discard",
        "D", "0x0", "fc0x0", "fitAllowScaling", "FitPoints", "ExactFit", "D", "ClearColors",
        "D", "AfterExactFit", "D"};
    // The head has 31 entries, followed by 13 ramp rows of four and two closing entries, 85 in
    // total. Asserting the size first keeps the indexing below within bounds.
    ASSERT_EQ(names.size(), head.size() + 13 * 4 + 2);
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(names[i], head[i]) << i;
    const char* labels[13] = {"-3.00", "-2.50", "-2.00", "-1.50", "-1.00", "-0.50", "0.00",
                              "0.50",  "1.00",  "1.50",  "2.00",  "2.50",  "3.00"};
    // Rows step by half a unit from (0 - 6) / 2 = -3 to (12 - 6) / 2 = 3, so row 6 is distance 0
    // and starts at member 31 + 24 = 55.
    for (int row = 0; row < 13; ++row) {
        size_t at = head.size() + 4 * row;
        char colour[16];
        std::snprintf(colour, sizeof colour, "0x%08X",
                      unsigned(FitDistanceColour(float(row - 6) / 2.0f)));
        EXPECT_EQ(names[at], colour) << row;
        EXPECT_EQ(names[at + 1], "2") << row;
        EXPECT_EQ(names[at + 2], "") << row;
        EXPECT_EQ(names[at + 3], labels[row]) << row;
    }
    EXPECT_EQ(names[head.size() + 6 * 4], "0xFF808080");
    EXPECT_EQ(names[names.size() - 2], "0x0");
    EXPECT_EQ(names.back(), "fc0x0");
    ClassRecord* record = fit.GetClassRecord();
    EXPECT_TRUE(record->Member(2)->handler->IsMethod());
    // Member 23 is fitAllowScaling: the four pairs fill 0 to 19 and three layout entries precede
    // it.
    EXPECT_FALSE(record->Member(23)->handler->IsMethod());
    EXPECT_EQ(record->Member(23)->AddressIn(&fit), &fit.fitAllowScaling);
}

// A failed ASSERT here leaves only this helper; the calling test carries on.
void Invoke(FitExt& fit, int member) {
    ClassRecord* record = fit.GetClassRecord();
    ASSERT_TRUE(record->Member(member)->handler->IsMethod()) << member;
    // As the panel does: on the member's address within the record.
    record->Member(member)->handler->Invoke(record->Member(member)->AddressIn(&fit), nullptr);
}

TEST(FitExtRecord, MarkerButtonsAndDiscard) {
    GetTypeHandler<FitExt>();
    FitExt fit;
    // Start and End buttons of the four pairs and the state each sets.
    const int buttons[8][2] = {{2, 1}, {3, 0}, {7, 3}, {8, 2}, {12, 5}, {13, 4}, {17, 7}, {18, 6}};
    for (const auto& b : buttons) {
        fit.markerState = kFitMarkerIdle;
        Invoke(fit, b[0]);
        EXPECT_EQ(fit.markerState, b[1]) << "member " << b[0];
    }
    for (FitMarkerPair& p : fit.pairs) {
        p.end.Set(1, 2, 3);
        p.start.Set(4, 5, 6);
        p.endWork.Set(7, 8, 9);
        // Any non-null address will do, since the test only compares the layer pointers and does
        // not follow them.
        p.endLayer = reinterpret_cast<voxel::VoxTreeBranch*>(&fit);
        p.startLayer = reinterpret_cast<voxel::VoxTreeBranch*>(&fit);
        p.endSet = p.startSet = 1;
    }
    // Member 14 is 5 * 2 + 4, the last entry of pair 2, so the other three pairs must keep their
    // values.
    Invoke(fit, 14);  // red "Discard"
    for (int i = 0; i < 4; ++i) {
        const FitMarkerPair& p = fit.pairs[i];
        if (i == 2) {
            EXPECT_EQ(p.end, cVec3(0, 0, 0));
            EXPECT_EQ(p.start, cVec3(0, 0, 0));
            EXPECT_EQ(p.endLayer, nullptr);
            EXPECT_EQ(p.startLayer, nullptr);
            EXPECT_EQ(p.endSet + p.startSet, 0);
            EXPECT_EQ(p.endWork, cVec3(7, 8, 9));  // working copies stay
        } else {
            EXPECT_EQ(p.end, cVec3(1, 2, 3)) << i;
            EXPECT_EQ(p.endSet, 1) << i;
            EXPECT_NE(p.startLayer, nullptr) << i;
        }
    }
}

// A state picked by a button must survive a release, or the marker choice would be lost; only
// states counted from kFitDragBase fall back to idle.
TEST(FitExtRecord, ReleaseEndsOnlyADragAndResetClears) {
    FitExt fit;
    fit.markerState = 3;
    fit.PointerRelease();
    EXPECT_EQ(fit.markerState, 3);
    fit.markerState = kFitDragBase + 5;
    fit.PointerRelease();
    EXPECT_EQ(fit.markerState, kFitMarkerIdle);
    fit.fitAllowScaling = true;
    fit.pairs[1].endSet = 1;
    fit.markerState = 2;
    fit.Reset();
    EXPECT_FALSE(fit.fitAllowScaling);
    EXPECT_EQ(fit.pairs[1].endSet, 0);
    EXPECT_EQ(fit.markerState, kFitMarkerIdle);
}

// Creation has to be repeatable: a second run of the hook and a direct call both leave the first
// extension in place.
TEST(FitExtRecord, TheExtensionsHookCreatesOneExtension) {
    RunHooks(kHookExtensions);
    FitExt* first = GetFitExtension();
    ASSERT_NE(first, nullptr);
    RunHooks(kHookExtensions);
    CreateFitExtension();
    EXPECT_EQ(GetFitExtension(), first);
}

TEST(FitPointCloud, CellsRefusalsAndGrowth) {
    FitPointCloud cloud;
    cloud.cellSize = 2.0f;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(cloud.Add(Point({nan, 0, 0}, {0, 0, 1})));
    EXPECT_FALSE(cloud.Add(Point({0, inf, 0}, {0, 0, 1})));
    EXPECT_FALSE(cloud.Add(Point({0, 0, 0}, {0, nan, 1})));
    EXPECT_FALSE(cloud.Add(Point({0, 0, 1e30f}, {0, 0, 1})));  // no int cell
    // Refused points leave no trace, not even an allocated table.
    EXPECT_FALSE(cloud.points.HasBuckets());
    // Cells come from rounding down, not towards zero: -0.5 / 2 gives -1, 3.9 / 2 gives 1 and 4 /
    // 2 gives 2. Truncation would put this point in x cell 0.
    ASSERT_TRUE(cloud.Add(Point({-0.5f, 3.9f, 4.0f}, {0, 0, 1}, 1)));
    ASSERT_TRUE(cloud.Add(Point({-1.5f, 2.1f, 5.9f}, {0, 0, 1}, 2)));  // same cell (-1, 1, 2)
    EXPECT_EQ(cloud.points.BucketCount(), 32u);
    FitPointCloud::Table::Iterator it;
    cloud.points.BeginKey(FitPointCloud::Key(-1, 1, 2), it);
    std::vector<float> weights;
    while (const FitPoint* p = cloud.points.NextValue(it)) weights.push_back(p->weight);
    EXPECT_EQ(weights, (std::vector<float>{2, 1}));  // newest first
    // With the two points above this makes 97, and the integer sum 97 / 2 + 7 sets the new table
    // to 55 buckets.
    for (int i = 0; i < 95; ++i) cloud.Add(Point({float(i) * 2, 0, 0}, {0, 0, 1}));
    EXPECT_EQ(cloud.Count(), 97);
    EXPECT_EQ(cloud.points.BucketCount(), 97u / 2 + 7);  // rebuilt on the 97th point
}

TEST_F(FitFixture, AttractionOfOnePointOnEveryFourthVertex) {
    fit.cloud.Add(Point({0, 0, 0}, {0, 0, 1}, 2.0f));
    // Vertex 0 and 4 near the point; 1..3 would add too if they were sampled.
    volume.AddCell({{0, 0, 0.25f}, {0, 0, 0.1f}, {0, 0, 0.1f}, {0, 0, 0.1f}, {0.1f, 0, 0}});
    volume.Seal();
    job.centre.Set(1, 0, 0);
    Step(1);
    cVec3 F, T;
    float R;
    job.TotalSums(F, T, R);
    // The pull is the distance along the normal, damped by exp(-3 d²) and scaled by the point's
    // weight: 0.25 * exp(-0.1875) * 2, about 0.41. With the arm (-1, 0, 0.25) from the centre, the
    // force (0, 0, -f0) gives the R and T.y expected below.
    const float f0 = 0.25f * std::exp(-3.0f * 0.0625f) * 2.0f;  // vertex 0; vertex 4 lies in the plane
    EXPECT_NEAR(F.x, 0, 1e-6);
    EXPECT_NEAR(F.z, -f0, 1e-6);                    // towards the disc's plane
    EXPECT_NEAR(R, -0.25f * f0, 1e-6);              // (p - centre) . f
    EXPECT_NEAR(T.y, -f0, 1e-6);                    // (p - centre) x f
    EXPECT_NEAR(T.x, 0, 1e-6);
}

TEST_F(FitFixture, NoNeighbourEmptyCloudAndBadVerticesAddNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    volume.AddCell({{0, 0, 0}, {5, 5, 5}});
    // The unusable positions sit at indices 0, 4 and 8 because the force pass samples every fourth
    // vertex; elsewhere it would skip them and prove nothing. 3e30 is finite but too large for an
    // integer cell.
    volume.AddCell({{nan, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {inf, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                    {3e30f, 0, 0}});
    volume.Seal();
    Step(2);  // empty cloud
    cVec3 F, T;
    float R;
    job.TotalSums(F, T, R);
    EXPECT_EQ(F, cVec3(0, 0, 0));
    fit.cloud.Add(Point({10, 10, 10}, {0, 0, 1}));
    Step(2);
    job.TotalSums(F, T, R);
    EXPECT_EQ(F, cVec3(0, 0, 0));
    EXPECT_EQ(R, 0.0f);
    // Unlike the force pass, the colour pass paints all vertices, and those with no disc in reach
    // or an unusable position get the grey of distance 0.
    job.colourPass = true;
    Step(2);
    for (const auto& c : volume.cells)
        for (uint32_t colour : c.colours) EXPECT_EQ(colour, 0xFF808080u);  // distance 0
}

TEST_F(FitFixture, WorkerCountsAgreeUpToAdditionOrder) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-4, 4), n(-1, 1);
    for (int i = 0; i < 3000; ++i) {
        cVec3 normal(n(rng), n(rng), n(rng));
        normal.Normalize();
        fit.cloud.Add(Point({u(rng), u(rng), u(rng)}, normal, 0.5f + 0.5f * n(rng)));
    }
    for (int c = 0; c < 37; ++c) {
        std::vector<cVec3> vertices;
        for (int v = 0; v < 60; ++v) vertices.push_back({u(rng), u(rng), u(rng)});
        // Leaves cells 3, 10, 17, 24 and 31 without a mesh, so the split is also tested across
        // gaps.
        volume.AddCell(vertices, c % 7 != 3);
    }
    volume.Seal();
    job.transform.SetIdentity();
    job.transform.m[12] = 0.3f;  // move the volume a little
    job.centre.Set(0.5f, -0.25f, 0);
    cVec3 F1, T1;
    float R1 = 0;
    for (int workers = 1; workers <= 5; ++workers) {
        Step(workers);
        cVec3 F, T;
        float R;
        job.TotalSums(F, T, R);
        // The single-worker run is the reference for the others.
        if (workers == 1) {
            F1 = F, T1 = T, R1 = R;
            EXPECT_GT(F.Length(), 0.1f);
            continue;
        }
        // Each worker sums into its own slot; a zero slot would mean that a worker did no share of
        // the work.
        for (int i = 0; i < workers; ++i)
            EXPECT_NE(job.force[i], cVec3(0, 0, 0)) << workers << " " << i << " " << job.force[i].x;
        // Splitting the cells changes the order of float additions, so the totals match only to a
        // tolerance that grows with their size.
        float tol = 1e-3f * (1 + F1.Length());
        EXPECT_NEAR(F.x, F1.x, tol) << workers;
        EXPECT_NEAR(F.y, F1.y, tol) << workers;
        EXPECT_NEAR(F.z, F1.z, tol) << workers;
        EXPECT_NEAR(T.x, T1.x, 1e-3f * (1 + T1.Length())) << workers;
        EXPECT_NEAR(T.z, T1.z, 1e-3f * (1 + T1.Length())) << workers;
        EXPECT_NEAR(R, R1, 1e-3f * (1 + std::fabs(R1))) << workers;
    }
}

TEST_F(FitFixture, CellKBelongsToWorkerKModN) {
    fit.cloud.Add(Point({0, 0, 0}, {0, 0, 1}));
    // If cell 1 were not counted, worker 1 would get cells 2 and 5 instead of 4 and 7.
    for (int c = 0; c < 8; ++c) volume.AddCell({{0, 0, -1}}, c != 1);  // cell 1 has no mesh but counts
    volume.Seal();
    job.colourPass = true;
    // Run is called directly so that only one worker's share is painted; the remaining cells keep
    // their initial 0.
    job.Run(1, 3);  // worker 1 of 3: cells 1 (no mesh), 4 and 7
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(volume.cells[c].colours[0], (c == 4 || c == 7) ? 0xFF00FFFFu : 0u) << c;  // distance -1
}

// Over the disc the result is the height above its plane, signed by the normal. Past the rim, the
// in-plane excess counts: 1.0 from the centre less the radius 0.5 gives 0.5. A disc two cells away
// is still found, one four cells away is not.
TEST_F(FitFixture, SignedDistanceToDiscs) {
    fit.cloud.Add(Point({0.5f, 0.5f, 0}, {0, 0, 1}, 1, 0.5f));
    struct Case {
        cVec3 v;
        float distance;
    } cases[] = {
        {{0.5f, 0.5f, 0}, 0},        // the centre
        {{0.8f, 0.6f, 0}, 0},        // inside the radius, on the plane
        {{0.5f, 0.5f, 2}, 2},        // above
        {{0.7f, 0.5f, -1.5f}, -1.5f},  // the far side
        {{1.5f, 0.5f, 0}, 0.5f},     // beside the rim
        {{0.5f, 0.5f, 4}, 0},        // beyond the searched cells: none found
    };
    for (const Case& c : cases) EXPECT_NEAR(job.SignedDistance(c.v), c.distance, 1e-5) << c.v.x << "," << c.v.z;
}

TEST_F(FitFixture, EqualMagnitudesTheFirstVisitedPointDecides) {
    // The vertex lies 0.5 from both discs: one in cloud cell x = 0, one in x = 1.
    const cVec3 v(1.0f, 0.5f, 0.5f);
    // Running both normal directions rules out a tie-break that simply favours the positive or the
    // negative distance.
    for (float sign : {1.0f, -1.0f}) {
        fit.cloud.Clear();
        // Same normal: the vertex lies on the normal side of one disc and behind the other.
        fit.cloud.Add(Point({1.5f, 0.5f, 1.0f}, {0, 0, sign}, 1, 0.6f));  // visited second
        // Added last yet visited first, because the search order follows the cells and not the
        // order of insertion. The vertex is 0.5 from its centre within the plane, inside the
        // radius of 0.6, so its height of 0.5 * sign is the answer; the other disc would give the
        // opposite sign.
        fit.cloud.Add(Point({0.5f, 0.5f, 0.0f}, {0, 0, sign}, 1, 0.6f));  // visited first
        EXPECT_FLOAT_EQ(job.SignedDistance(v), 0.5f * sign) << sign;
    }
}

}  // namespace
