#include "ui/commands/uv_tweak_undo.h"

#include <gtest/gtest.h>

#include <vector>

#include "ClassEngine/binstream.h"
#include "scene/draw/exit_confirm.h"
#include "scene/file/undo_store.h"
#include "scene/model/paint_scene.h"
#include "tests/support/user_data_folder.h"

namespace {

// A hand-built model: one face per list of (u, v) corners.
class UVTweak : public ::testing::Test {
protected:
    int Face(const std::vector<std::pair<float, float>>& uvs) {
        const int f = s.Faces.Count();
        s.Faces.Add(scene::FacePatch());
        std::vector<int> corners;
        for (auto [u, v] : uvs) {
            scene::FaceCorner c{};
            c.U = c.SourceU = u;
            c.V = c.SourceV = v;
            corners.push_back(s.Corners.Add(c));
        }
        for (int c : corners) s.FaceCorners.Add(f, c);
        s.FaceCorners.Add(f, corners[0]);
        return f;
    }
    void Quad(float u0, float v0, float size = 0.5f) {
        Face({{u0, v0}, {u0 + size, v0}, {u0 + size, v0 + size}, {u0, v0 + size}});
    }
    scene::PaintScene s;
};

TEST_F(UVTweak, RecordRestoresEveryListedCorner) {
    Quad(0.1f, 0.1f);
    const int corners[] = {0, 2};
    const int faces[] = {0};
    MemoryBinStream record;
    ui::WriteUVTweakRecord(s, corners, 2, faces, 1, record);
    for (scene::FaceCorner& c : s.Corners) c.U = c.V = c.SourceU = c.SourceV = 9;
    record.SetReadPos(0);
    EXPECT_EQ(ui::ApplyUVTweakRecord(s, record), 2);
    EXPECT_FLOAT_EQ(s.Corners[0].U, 0.1f);
    EXPECT_FLOAT_EQ(s.Corners[0].SourceV, 0.1f);
    EXPECT_FLOAT_EQ(s.Corners[2].V, 0.6f);
    EXPECT_FLOAT_EQ(s.Corners[1].U, 9);  // not listed: untouched
}

TEST_F(UVTweak, HostileRecordsChangeOnlyWhatIsInside) {
    Quad(0.1f, 0.1f);
    const int all[] = {0, 1, 2, 3};
    MemoryBinStream good;
    ui::WriteUVTweakRecord(s, all, 4, nullptr, 0, good);
    const int size = good.Size();
    for (int cut : {0, 3, 4, 10, 24, 43, size - 1}) {
        for (scene::FaceCorner& c : s.Corners) c.U = 9;
        MemoryBinStream truncated;
        truncated.Write(good.Data(), cut);
        truncated.SetReadPos(0);
        const int restored = ui::ApplyUVTweakRecord(s, truncated);
        EXPECT_EQ(restored, cut < 4 ? 0 : (cut - 4) / 20) << cut;
    }
    // Huge counts and indices far outside the arrays.
    MemoryBinStream bad;
    bad.WriteDWORD(-1);
    bad.WriteDWORD(1 << 30);
    const float v[4] = {1, 2, 3, 4};
    bad.Write(v, 16);
    bad.WriteDWORD(-1);
    bad.WriteDWORD(777);
    bad.SetReadPos(0);
    EXPECT_EQ(ui::ApplyUVTweakRecord(s, bad), 0);
}

TEST_F(UVTweak, SeveralTilesOnlyWhenEveryFaceKeepsToOneTile) {
    Quad(0.1f, 0.1f);
    EXPECT_FALSE(ui::HasSeveralUvTiles(s));  // all in tile (0, 0)
    s.Faces.Free();
    s.Corners.Free();
    s.FaceCorners.Clear();
    Quad(1.1f, 0.2f);
    Quad(1.3f, 0.1f, 0.2f);
    EXPECT_TRUE(ui::HasSeveralUvTiles(s));  // all in tile (1, 0)
    Quad(0.8f, 0.1f, 0.4f);                 // crosses u = 1
    EXPECT_FALSE(ui::HasSeveralUvTiles(s));
}

}  // namespace

namespace {

// The step a UV tweak stores before it moves the corners goes through the
// undo store: the undo command (Ctrl+Z) puts the corners back, redo takes
// the tweak again.
TEST(UVTweakStep, TheUndoCommandPutsTheCornersBackAndRedoMovesThemAgain) {
    testing_support::TempUserDataFolder folder;
    scene::SetFreeDiskQueryForTesting([] { return 100000; });  // room for the steps
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    scene::PaintScene& s = scene::AppScene;
    s.Clear(false);  // empties the store too
    scene::CreateUndoMakers();
    const int face = s.Faces.Add(scene::FacePatch());
    for (int i = 0; i < 4; ++i) {
        scene::FaceCorner c{};
        c.U = c.SourceU = 0.1f * float(i);
        c.V = c.SourceV = 0.2f;
        s.FaceCorners.Add(face, s.Corners.Add(c));
    }
    const int corners[] = {1, 2}, faces[] = {face};
    ui::PushUVTweakUndo(corners, 2, faces, 1);
    ASSERT_EQ(scene::UndoStore().cursor, 1);
    for (int c : corners) s.Corners[c].U += 0.5f, s.Corners[c].SourceV -= 0.1f;  // the tweak

    scene::UndoCommand();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(s.Corners[i].U, 0.1f * float(i)) << i;
        EXPECT_FLOAT_EQ(s.Corners[i].SourceV, 0.2f) << i;
    }
    scene::RedoCommand();
    for (int c : corners) {
        EXPECT_FLOAT_EQ(s.Corners[c].U, 0.1f * float(c) + 0.5f) << c;
        EXPECT_FLOAT_EQ(s.Corners[c].SourceV, 0.1f) << c;
    }
    EXPECT_FLOAT_EQ(s.Corners[3].U, 0.3f);  // not in the step

    s.Clear(false);
    scene::FreeUndoMakers();
    scene::UndoStore() = scene::UndoStoreState{};
    scene::SetFreeDiskQueryForTesting(nullptr);
}

}  // namespace
