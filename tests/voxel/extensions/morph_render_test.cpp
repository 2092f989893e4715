// The morph render: where each frame falls among the key scenes, the blend
// of two snapshots, the whole sequence over saved key scenes with a
// recording renderer, and the clearing of old frames that keeps the user's
// own files.
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "paint/tools/tool_registry.h"
#include "scene/file/scene_files.h"
#include "scene/model/paint_scene.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/extensions/morph_keyframe.h"
#include "voxel/extensions/morph_render.h"
#include "voxel/settings/render_params.h"
#include "voxel/settings/saver_chunks.h"

namespace voxel {
namespace {

using testing_support::PathExists;
using testing_support::PutFile;

// The renderer of the program back in place when the test ends.
struct RendererSwap {
    void (*saved)(int) = MorphFrameRenderer;
    explicit RendererSwap(void (*recorder)(int)) { MorphFrameRenderer = recorder; }
    ~RendererSwap() { MorphFrameRenderer = saved; }
};

TEST(MorphRender, FramesFallOnTheKeysAtBothEnds) {
    struct Case {
        int frame, frames, keys;
        int key;
        float fraction;
    } cases[] = {
        {0, 5, 3, 0, 0.0f},   // the first key exactly
        {1, 5, 3, 0, 0.5f},   //
        {2, 5, 3, 1, 0.0f},   // the middle key
        {4, 5, 3, 1, 1.0f},   // the last key exactly
        {0, 1, 3, 0, 0.0f},   // one frame shows the first key
        {6, 7, 2, 0, 1.0f},   //
        {0, 4, 1, 0, 0.0f},   // fewer than two keys: nothing to blend
    };
    for (const Case& c : cases) {
        const MorphFramePlace p = MorphFrameAt(c.frame, c.frames, c.keys);
        EXPECT_EQ(p.key, c.key) << c.frame << "/" << c.frames << " of " << c.keys;
        EXPECT_FLOAT_EQ(p.fraction, c.fraction) << c.frame << "/" << c.frames << " of " << c.keys;
    }
    EXPECT_EQ(MorphFrameFile("/out", 12), "/out/000012.png");
}

TEST(MorphRender, OnlyItsOwnFramesAreRemoved) {
    const std::string dir = testing_support::MakeTempDir("quil_morph_out_");
    const std::vector<std::string> frames = {"000000.png", "000017.PNG"};
    const std::vector<std::string> kept = {"holiday.png", "1234567.png", "00001.png", "000003.txt",
                                           "a000001.png", "notes.txt"};
    for (const auto& f : frames) PutFile(dir, f, "x");
    for (const auto& f : kept) PutFile(dir, f, "x");
    // Fewer than two key scenes: nothing is rendered, but the old frames go.
    PutFile(dir, "keys/only.qx", "x");
    int calls = 0;
    static int* counter = nullptr;
    counter = &calls;
    RendererSwap swap([](int) { ++*counter; });
    EXPECT_EQ(RenderMorphSequence((dir + "/keys").c_str(), 10, dir.c_str()), 0);
    EXPECT_EQ(calls, 0);
    for (const auto& f : frames) EXPECT_FALSE(PathExists(dir + "/" + f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(PathExists(dir + "/" + f)) << f;
    testing_support::RemoveTree(dir);
}

class MorphBlend : public testing::VoxelScene {
protected:
    void TearDown() override {
        paint::ResetToolRegistryForTests();
        VoxelScene::TearDown();
    }

    static VoxelCell* Block(VolumeObject* v, int x, uint16_t value) {
        VoxelCell* c = v->GetCell(x, 0, 0, true);
        if (!c->samples) c->samples = v->AllocSampleBlock();
        for (int i = 0; i < 729; ++i) c->samples[i] = value;
        c->samples[0] = uint16_t(value + 1);  // keeps the block from being uniform
        return c;
    }
    static void Place(VoxTreeBranch* b, float x) {
        b->SetBranchTransform(comms::cMat4::TranslationXYZ(x, 0, 0));
        b->volume->SetTransform(b->transform);
    }
};

TEST_F(MorphBlend, VolumesBlendWhereBothKeysKnowThem) {
    VolumeObject* head = NewVolume();
    VoxTreeBranch* hb = AddBranch(&VoxLayerTree, head);
    hb->Name.Set("Head");
    VolumeObject* tail = NewVolume();
    VoxTreeBranch* tb = AddBranch(&VoxLayerTree, tail);
    tb->Name.Set("Tail");

    // Key A: a block of 1000 at x = 1, a uniform empty cell at x = 0.
    head->GetCell(0, 0, 0, true)->uniform = 0;
    Block(head, 1, 1000);
    Place(hb, 0);
    Place(tb, 5);
    MorphKeyFrame a;
    a.Capture("a.qx");
    // Key B: the block at 3000, a full cell at x = 2; the tail is renamed,
    // so that B does not know it.
    Block(head, 1, 3000);
    head->GetCell(2, 0, 0, true)->uniform = 65535;
    Place(hb, 10);
    tb->Name.Set("Other");
    MorphKeyFrame b;
    b.Capture("b.qx");
    tb->Name.Set("Tail");
    Place(tb, 7);

    a.ApplyBlend(b, 0.25f);
    EXPECT_FLOAT_EQ(hb->transform[12], 2.5f);
    EXPECT_FLOAT_EQ(head->volumeToWorld[12], 2.5f);
    EXPECT_FLOAT_EQ(tb->transform[12], 7.0f);  // known to one key only: left as it is
    EXPECT_EQ(head->FindCell(1, 0, 0)->SampleAt(5), 1500);
    // A cell of one key grows from 0 in the other (truncated toward zero).
    ASSERT_NE(head->FindCell(2, 0, 0), nullptr);
    EXPECT_EQ(head->FindCell(2, 0, 0)->SampleAt(5), 16383);
    EXPECT_EQ(head->FindCell(2, 0, 0)->samples, nullptr);  // compacted to a uniform cell

    // Both ends give the keys exactly.
    a.ApplyBlend(b, 1.0f);
    EXPECT_EQ(head->FindCell(1, 0, 0)->SampleAt(5), 3000);
    EXPECT_FLOAT_EQ(hb->transform[12], 10.0f);
    a.ApplyBlend(b, 0.0f);
    EXPECT_EQ(head->FindCell(1, 0, 0)->SampleAt(5), 1000);
    EXPECT_EQ(head->FindCell(2, 0, 0)->SampleAt(5), 0);
    EXPECT_FLOAT_EQ(hb->transform[12], 0.0f);
}

TEST_F(MorphBlend, TheSequenceRendersEveryFrameBetweenSavedKeys) {
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&GetVoxelTool(), paint::kVoxelToolName);
    RegisterVolumeSaverExtensions();
    const std::string keys = userData.path + "/keys", out = userData.path + "/out";
    comms::cIO::CreateFolders((keys + "/").c_str());
    PutFile(userData.path, "out/000009.png", "old");
    PutFile(userData.path, "out/mine.png", "mine");

    VolumeObject* v = NewVolume();
    v->name.Set("Clay");
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    b->Name.Set("Clay");
    b->VobID = v->volumeId;
    Block(v, 0, 2000);
    CurrentVolume = v;
    for (int k = 0; k < 2; ++k) {
        Place(b, 10.0f * float(k));
        Block(v, 0, uint16_t(2000 + 2000 * k));
        scene::PaintScene s;
        ASSERT_TRUE(scene::SaveSceneFile(s, (keys + "/key" + std::to_string(k) + ".qx").c_str()));
    }

    struct Seen {
        std::string file;
        float x;
        int sample;
    };
    static std::vector<Seen> seen;
    seen.clear();
    RendererSwap swap([](int) {
        VolumeObject* clay = VolumeList.Count() ? VolumeList[0] : nullptr;
        VoxelCell* c = clay ? clay->FindCell(0, 0, 0) : nullptr;
        seen.push_back({RenderParamsInstance().RenderResult.string.TextOr(""), clay ? clay->volumeToWorld[12] : -1,
                        c ? c->SampleAt(5) : -1});
    });
    EXPECT_EQ(RenderMorphSequence(keys.c_str(), 3, out.c_str()), 3);
    ASSERT_EQ(seen.size(), 3u);
    const float xs[] = {0.0f, 5.0f, 10.0f};
    const int samples[] = {2000, 3000, 4000};
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(seen[size_t(j)].file, MorphFrameFile(out.c_str(), j));
        EXPECT_FLOAT_EQ(seen[size_t(j)].x, xs[j]) << j;
        EXPECT_EQ(seen[size_t(j)].sample, samples[j]) << j;
    }
    EXPECT_FALSE(PathExists(out + "/000009.png"));
    EXPECT_TRUE(PathExists(out + "/mine.png"));
    scene::AppScene.Clear(true);
}

}  // namespace
}  // namespace voxel
