// The standard pen's record and its camera shortcuts with the "CMSC" chunk.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/tools/std_pen_tool.h"

namespace {

using paint::CameraShortcuts;
using scene::CameraShortcut;

// Covers the standard pen's fixed record and the camera shortcuts it saves in a scene chunk. The
// fixture fills the global shortcut list, writes it through the tool into a memory stream and
// reads it back, whole or damaged. The tool and the list are shared by the tests, so both are
// reset around each fixture test.
class CameraShortcutChunk : public ::testing::Test {
protected:
    void SetUp() override { tool.ResetState(); }
    void TearDown() override {
        tool.ResetState();
        // The last test installs a hook that returns its own viewer; clearing it keeps later tests
        // from seeing that camera.
        comms::widget_hooks::Get().getCurrentCamera = nullptr;
    }

    static CameraShortcut* Shortcut(float x, bool ortho) {
        auto* s = new CameraShortcut();
        s->Camera.eye = comms::cVec3(x, 2, 3);
        // A unit quaternion, since 0.36 + 0.64 = 1.
        s->Camera.orientation = comms::cQuat{0, 0.6f, 0, 0.8f};
        s->Camera.fov = 45;
        s->Camera.orthographic = ortho;
        s->Camera.orthoScale = 7.5f;
        s->ToEye = 20;
        s->Center = comms::cVec3(1, 1, 1);
        s->CenterShift[1] = -4;
        s->Persp = !ortho;
        s->MtlPreset.Name.Set("Clay");
        return s;
    }
    // Rewinds after writing, so the caller can hand the stream straight to the reader.
    void Write(MemoryBinStream& out) {
        tool.WriteSceneChunk(&out);
        out.SetReadPos(0);
    }
    // The chunk payload cut to its first n bytes.
    void ReadCut(MemoryBinStream& whole, int n) {
        // The length at the front still states the full size, so the reader meets a promise larger
        // than the bytes that follow.
        MemoryBinStream cut;
        cut.Write(whole.Data(), n);
        cut.SetReadPos(0);
        tool.ReadSceneChunk(&cut);
    }

    paint::StdPenTool& tool = paint::GetStdPenTool();
};

TEST(StdPenTool, RecordAndActivation) {
    paint::StdPenTool& t = paint::GetStdPenTool();
    EXPECT_EQ(t.GetSceneChunkTag(), 0x434D5343u);  // "CMSC"
    EXPECT_STREQ(t.GetNameKey(), "PENOP_DRAW");
    EXPECT_STREQ(t.GetHintKey(), "PENOP_DRAW");
    EXPECT_STREQ(t.GetWorkHintKey(), "");
    EXPECT_EQ(t.GetIcon().index, 10);
    EXPECT_STREQ(t.GetClassName(), "StdPenTool");
    const bool was = t.active;
    t.OnActivate();
    EXPECT_TRUE(t.IsActive());
    t.OnDeactivate();
    EXPECT_FALSE(t.IsActive());
    t.active = was;
}

TEST_F(CameraShortcutChunk, ShortcutsRoundTripWithTheirViews) {
    CameraShortcuts.Add(Shortcut(1, false));
    CameraShortcuts.Add(Shortcut(5, true));
    MemoryBinStream chunk;
    Write(chunk);
    // A 32-bit length, then the text with its terminating zero.
    int n = 0;
    std::memcpy(&n, chunk.Data(), 4);
    ASSERT_EQ(n + 4, chunk.Size());
    EXPECT_EQ(chunk.Data()[chunk.Size() - 1], 0);
    // The stored length counts the terminating zero, so the text itself is one byte shorter.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(chunk.Data()) + 4), size_t(n - 1));

    // The list still holds the two shortcuts just written; a count of 2 rather than 4 shows that
    // reading replaces them.
    tool.ReadSceneChunk(&chunk);
    ASSERT_EQ(CameraShortcuts.NValues, 2);
    const CameraShortcut& ortho = *CameraShortcuts[1];
    EXPECT_EQ(ortho.Camera.eye.x, 5.0f);
    EXPECT_EQ(ortho.Camera.orientation.w, 0.8f);
    EXPECT_EQ(ortho.Camera.fov, 45.0f);
    EXPECT_TRUE(ortho.Camera.orthographic);
    EXPECT_FALSE(ortho.Persp);
    EXPECT_EQ(ortho.Camera.orthoScale, 7.5f);
    EXPECT_EQ(ortho.ToEye, 20.0f);
    EXPECT_EQ(ortho.CenterShift[1], -4.0f);
    EXPECT_STREQ(ortho.MtlPreset.Name.c_str(), "Clay");
    EXPECT_TRUE(CameraShortcuts[0]->Persp);
    EXPECT_FALSE(CameraShortcuts[0]->Camera.orthographic);
}

TEST_F(CameraShortcutChunk, CutOrUnterminatedTextIsBoundedByTheChunk) {
    CameraShortcuts.Add(Shortcut(1, false));
    MemoryBinStream chunk;
    Write(chunk);
    // Cut inside the text: nothing is loaded, the list stays empty.
    ReadCut(chunk, chunk.Size() / 2);
    EXPECT_EQ(CameraShortcuts.NValues, 0);
    // Cut inside the length.
    CameraShortcuts.Add(Shortcut(1, false));
    // Three bytes cannot hold the 32-bit length. The shortcut added just before shows that a
    // failed read also empties the list.
    ReadCut(chunk, 3);
    EXPECT_EQ(CameraShortcuts.NValues, 0);
    // Whole but without its zero: one is supplied.
    MemoryBinStream bare;
    // Leaves out the 4 length bytes and the final zero: a chunk of 105 bytes gives 100 bytes of
    // text.
    const int n = chunk.Size() - 5;
    bare.WriteDWORD(n);
    bare.Write(chunk.Data() + 4, n);
    bare.SetReadPos(0);
    tool.ReadSceneChunk(&bare);
    EXPECT_EQ(CameraShortcuts.NValues, 1);
    // Text that is not XML.
    MemoryBinStream junk;
    // Five characters plus the literal's own zero make 6, so the length is right and only the
    // parsing can fail.
    junk.WriteDWORD(6);
    junk.Write("x>\xff<<", 6);
    junk.SetReadPos(0);
    tool.ReadSceneChunk(&junk);
    EXPECT_EQ(CameraShortcuts.NValues, 0);
}

TEST_F(CameraShortcutChunk, AnEmptyListReadsBackEmpty) {
    MemoryBinStream empty;
    Write(empty);
    // Added after the empty list was written, so the read has something to remove.
    CameraShortcuts.Add(Shortcut(1, false));
    tool.ReadSceneChunk(&empty);
    EXPECT_EQ(CameraShortcuts.NValues, 0);
}

TEST_F(CameraShortcutChunk, AddingStoresTheViewAfterTheCurrentShortcut) {
    // Static, so the hook's lambda can reach it without a capture.
    static comms::cFreeViewer viewer;
    viewer.orthographic = true;
    viewer.distance = 12;
    viewer.centre = comms::cVec3(4, 5, 6);
    viewer.params.eye = comms::cVec3(9, 8, 7);
    comms::widget_hooks::Get().getCurrentCamera = [] { return static_cast<comms::cViewer*>(&viewer); };
    EXPECT_EQ(paint::AddCameraShortcut(), 0);
    EXPECT_EQ(paint::CurrentCameraShortcut, 0);
    CameraShortcuts.Add(Shortcut(1, false));  // index 1
    // A new distance tells the second stored view from the first, which was taken at 12.
    viewer.distance = 3;
    // The result is the count before the call, 0 and then 2, not the new shortcut's position; that
    // is in CurrentCameraShortcut.
    EXPECT_EQ(paint::AddCameraShortcut(), 2);
    EXPECT_EQ(paint::CurrentCameraShortcut, 1);  // inserted after shortcut 0
    const CameraShortcut& s = *CameraShortcuts[1];
    EXPECT_EQ(s.ToEye, 3.0f);
    EXPECT_EQ(s.Center.y, 5.0f);
    EXPECT_EQ(s.Camera.eye.x, 9.0f);
    // The viewer is orthographic, and Persp holds the opposite.
    EXPECT_FALSE(s.Persp);
    EXPECT_EQ(s.parent, &CameraShortcuts);
}

}  // namespace
