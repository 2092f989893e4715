/*
 * Runs PaintScene::ForEachFaceParallel on a scene of 1000 faces and checks which faces are
 * visited, on which threads and in what order. The fixture's Run clears the shared records and
 * starts a pass, and Visit fills them from whichever threads the pass uses. The tests vary the
 * worker count, the multi-core option and the kind of pass: 0 covers the whole face list, 1 the
 * dirty set.
 */
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/services/threader.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"

namespace scene {
namespace {

constexpr int kFaces = 1000;

// What the per-face function saw: visits per face, the scene it was given
// and the threads it ran on.
std::atomic<int> g_visits[kFaces];
std::atomic<int> g_wrongScene{0};
PaintScene* g_expected = nullptr;
std::mutex g_lock;
std::set<std::thread::id> g_threads;
std::vector<int> g_order;

void Visit(int face) {
    // The range check keeps a stray index from writing outside g_visits; such an index still lands
    // in g_order.
    if (face >= 0 && face < kFaces) ++g_visits[face];
    if (CurrentPaintScene != g_expected) ++g_wrongScene;
    // The counters above are atomic, but the set and the vector need the lock when several workers
    // insert at once.
    std::lock_guard<std::mutex> hold(g_lock);
    g_threads.insert(std::this_thread::get_id());
    g_order.push_back(face);
}

struct FacePasses : ::testing::Test {
    PaintScene scene;
    int savedWorkers = app::WorkerCount;
    bool savedMultiCore = ui::opt::UseMultiCore;

    void SetUp() override {
        for (int f = 0; f < kFaces; ++f) scene.Faces.Add(FacePatch());
        // Marks faces 3, 10, 17 and so on up to 997, 143 in all.
        for (int f = 3; f < kFaces; f += 7) scene.SetFaceDirty(f);
        g_expected = &scene;
        ui::opt::UseMultiCore = true;
    }
    void TearDown() override {
        app::WorkerCount = savedWorkers;
        ui::opt::UseMultiCore = savedMultiCore;
        g_expected = nullptr;
    }
    void Run(int kind) {
        for (std::atomic<int>& v : g_visits) v = 0;
        g_wrongScene = 0;
        g_threads.clear();
        g_order.clear();
        scene.ForEachFaceParallel(kind, &Visit, 0.0f, 0.0f);
    }
};

TEST_F(FacePasses, EveryFaceOfTheSetOnceForAnyWorkerCount) {
    // 33 asks for one worker more than the limit checked below.
    for (int workers : {1, 8, 33}) {
        SCOPED_TRACE(workers);
        app::WorkerCount = workers;
        Run(0);
        for (int f = 0; f < kFaces; ++f) ASSERT_EQ(g_visits[f], 1) << "face " << f;
        EXPECT_EQ(g_wrongScene, 0);
        // The caller is one of the workers; never more than 32 of them.
        EXPECT_LE(g_threads.size(), 32u);
        EXPECT_EQ(CurrentPaintScene, &AppScene);

        Run(1);
        // Clean faces must stay at zero, so a visit outside the dirty set fails too.
        for (int f = 0; f < kFaces; ++f) ASSERT_EQ(g_visits[f], scene.DirtyFaces.Get(f) ? 1 : 0) << "face " << f;
        EXPECT_EQ(g_wrongScene, 0);
        EXPECT_EQ(CurrentPaintScene, &AppScene);

        // The stroke engine's list is empty while nothing is stroked.
        Run(2);
        EXPECT_TRUE(g_order.empty());
    }
}

TEST_F(FacePasses, OneWorkerOrMultiCoreOffRunsInTheCallerInSetOrder) {
    // Either condition alone must keep the pass on the calling thread.
    for (auto [workers, multiCore] : {std::pair{1, true}, std::pair{8, false}}) {
        app::WorkerCount = workers;
        ui::opt::UseMultiCore = multiCore;
        Run(0);
        EXPECT_EQ(g_threads, std::set<std::thread::id>{std::this_thread::get_id()});
        ASSERT_EQ(g_order.size(), size_t(kFaces));
        for (int f = 0; f < kFaces; ++f) EXPECT_EQ(g_order[size_t(f)], f);
        Run(1);
        std::vector<int> dirty;
        UniHash<int, int>::Iterator it;
        scene.DirtyFaces.Begin(it);
        // The expected order is read from the hash itself, since its iteration need not follow
        // face numbers.
        for (int n = scene.DirtyFaces.NextIndex(it); n >= 0; n = scene.DirtyFaces.NextIndex(it))
            dirty.push_back(scene.DirtyFaces.NodeAt(n)->key);
        EXPECT_EQ(g_order, dirty);
    }
}

TEST_F(FacePasses, AnEmptySetCallsNothing) {
    scene.DirtyFaces.Free();
    app::WorkerCount = 8;
    Run(1);
    EXPECT_TRUE(g_order.empty());
    PaintScene empty;
    // Run is bound to the fixture's scene, so this pass is started directly; g_order is still
    // empty from the run before.
    g_expected = &empty;
    empty.ForEachFaceParallel(0, &Visit, 0.0f, 50.0f);
    EXPECT_TRUE(g_order.empty());
}

}  // namespace
}  // namespace scene
