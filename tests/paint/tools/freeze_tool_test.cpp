// The freeze tool: its commands on the faces' micro-vertices, the condition
// by colour, the command table, and the freeze store file.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/startup/app_main.h"
#include "paint/tools/freeze_tool.h"
#include "paint/layers/layers.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"

namespace {

using paint::FreezeTool;
using scene::FacePatch;
using scene::PaintScene;

// 2 x 2 quads in the application's scene; every face gets a side x side
// patch of micro-vertices (all free); a 32 x 32 texel store on render
// target 0.
class Freeze : public paint_testing::ToolTest {
protected:
    // Temporary folder, also set as the user data folder; TearDown resets that setting before it
    // removes the tree.
    std::string folder;
    FreezeTool& tool = paint::GetFreezeTool();
    // Null until AddTexelStore runs, so Texel may be called only after it.
    scene::MicroVertexGrid* grid = nullptr;

    // The tool and its settings outlive a test, so the static settings are set again here.
    // FreezeCommand is not among them: a test that sets it has to leave 0 behind.
    void SetUp() override {
        ToolTest::SetUp();
        folder = testing_support::MakeTempDir("freeze");
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::UndoStore() = scene::UndoStoreState{};
        PaintScene& s = scene::AppScene;
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        paint::AddLayer(s, true, -1, 0);
        // Side 4 gives 16 micro-vertices a face, the length of the value vectors used throughout
        // the tests.
        for (int f = 0; f < s.Faces.NValues; ++f) SetSide(f, 4);
        FreezeTool::FreezeMode = 0;
        FreezeTool::FreezeDegree = 1.0f;
        FreezeTool::ConditionStrength = 0.8f;
        FreezeTool::Unfreezing = false;
    }
    void TearDown() override {
        scene::AppScene.Clear(false);
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
        ToolTest::TearDown();
    }
    static FacePatch& Face(int f) { return scene::AppScene.Faces[f]; }
    // Replaces the patch of a face by a zeroed one, so freeze values and colours start at 0. The
    // old array must be null or come from ::operator new, as the one allocated here does.
    static void SetSide(int f, int side) {
        FacePatch& p = Face(f);
        ::operator delete(p.MicroVertices);
        p.Width = p.Height = int16_t(side);
        const size_t n = size_t(side) * side;
        // Raw memory without constructors, to match the plain ::operator delete above; the memset
        // then gives every field a defined value.
        p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(n * sizeof(scene::PatchMicroVertex)));
        std::memset(static_cast<void*>(p.MicroVertices), 0, n * sizeof(scene::PatchMicroVertex));
        // Set by hand, which is right only because all values are 0; SetValues leaves this to
        // UpdateFreezeState.
        p.FreezeState = 0;
    }
    // Writes the first v.size() values in index order, so v must not be longer than the patch. The
    // face state is derived again afterwards: 0 for all free, 2 for all frozen, 1 for a mixture.
    static void SetValues(int f, const std::vector<float>& v) {
        for (size_t i = 0; i < v.size(); ++i) Face(f).MicroVertices[i].Freeze = v[i];
        scene::AppScene.UpdateFreezeState(f);
    }
    static float At(int f, int i) { return Face(f).MicroVertices[i].Freeze; }
    void AddTexelStore() {
        PaintScene& s = scene::AppScene;
        auto* rt = new scene::MRenderTarget();
        grid = new scene::MicroVertexGrid();
        // A fatal assertion leaves only this helper, not the test that called it; the grid would
        // then not be attached to the scene.
        ASSERT_TRUE(grid->Init(32, 32));
        grid->Scene = &s;
        rt->Grid = grid;
        s.RenderTargets.Add(rt);
    }
    // Gives null when GetTile finds no tile and may not create one. The pointer leads into the
    // tile itself, so a value written through it is seen by later calls.
    scene::GridTexel* Texel(int x, int y, bool create) {
        scene::TileCursor cursor;
        if (!grid->GetTile(cursor, x, y, create, false, false)) return nullptr;
        return &cursor.Texel();
    }
    std::string File(const char* name) const { return folder + "/" + name; }
    // The cursor of the undo store, which rises by one for a recorded step; tests compare it
    // before and after a command.
    static int UndoSteps() { return scene::UndoStore().cursor; }
};

TEST_F(Freeze, ConditionByColourFollowsTheStrength) {
    // "FREEZE_DIFF" 0.8: k 80, T 51.2; a colour 40 away gives 0.93, 51.2 away 0.
    FreezeTool::DeriveConditionParameters();
    EXPECT_FLOAT_EQ(FreezeTool::HeightCoefficient, 80.0f);
    EXPECT_NEAR(FreezeTool::ColourThreshold, 51.2f, 1e-4f);
    // With a black pen the distance of a colour that has only red is its red value, so 40 and 52
    // below are the distances themselves.
    ui::opt::GeneralPen.Color[0] = ui::opt::GeneralPen.Color[1] = ui::opt::GeneralPen.Color[2] = 0.0f;
    FreezeTool::FreezeMode = 3;
    Face(0).MicroVertices[0].Color = 40u << 16;  // red 40
    Face(0).MicroVertices[1].Color = 52u << 16;  // red 52 (>= 51.2)
    Face(0).MicroVertices[2].Color = 0;
    const float q40 = paint::FreezeConditionValue(scene::AppScene, 0, 0, 0);
    // 52.2 is the threshold plus 1: 40 / 52.2 = 0.766, and 4 * 0.234 = 0.935.
    EXPECT_NEAR(q40, 4.0f * (1.0f - 40.0f / 52.2f), 1e-3f);
    EXPECT_NEAR(q40, 0.93f, 0.01f);
    // The same formula would give 4 * (1 - 52 / 52.2) = 0.015 here; the exact 0 shows that the
    // threshold cuts off separately.
    EXPECT_FLOAT_EQ(paint::FreezeConditionValue(scene::AppScene, 0, 1, 0), 0.0f);
    // Mode 3 freezes what differs from the pen colour, mode 4 the opposite.
    tool.FreezeByCondition(-1, -1);
    // The condition value is high near the pen colour, so mode 3 freezes where it is 0: red 52
    // becomes 1, while black, equal to the pen, stays 0.
    EXPECT_FLOAT_EQ(At(0, 1), 1.0f);
    EXPECT_FLOAT_EQ(At(0, 2), 0.0f);
    FreezeTool::FreezeMode = 4;
    tool.FreezeByCondition(-1, -1);
    // Vertex 1 falls from 1 to 0, so the command replaces the earlier mask and does not merely add
    // to it.
    EXPECT_FLOAT_EQ(At(0, 1), 0.0f);
    EXPECT_FLOAT_EQ(At(0, 2), 1.0f);
}

TEST_F(Freeze, DegreeCapsThePenButNotUnfreezing) {
    FreezeTool::FreezeDegree = 0.5f;
    paint::PaintTarget t;
    t.Face = 0;
    t.MicroVertex = &Face(0).MicroVertices[0];
    paint::FreezeVertexOp(1.0f, &t, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(At(0, 0), 0.5f);
    // A second full dab stays at 0.5: the degree is a ceiling for the value, not an amount added
    // per dab.
    paint::FreezeVertexOp(1.0f, &t, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(At(0, 0), 0.5f);
    FreezeTool::Unfreezing = true;
    paint::FreezeVertexOp(1.0f, &t, 1.0f, 1.0f);
    // One full dab goes from 0.5 down to 0, so the degree sets no floor when unfreezing.
    EXPECT_FLOAT_EQ(At(0, 0), 0.0f);
    // Outside the pen square and with no reference strength nothing changes.
    FreezeTool::Unfreezing = false;
    // A pen coordinate of exactly 1 already counts as outside the square.
    t.PenX = 1.0f;
    paint::FreezeVertexOp(1.0f, &t, 1.0f, 1.0f);
    // Back inside the square, so that only the zero reference strength can keep the next dab from
    // acting.
    t.PenX = 0.0f;
    paint::FreezeVertexOp(1.0f, &t, 0.0f, 1.0f);
    // One check covers both dabs: had either of them frozen the vertex, nothing after it would
    // have lowered the value again.
    EXPECT_FLOAT_EQ(At(0, 0), 0.0f);
}

TEST_F(Freeze, InvertTwiceIsExactAndBorderClearsABinaryMask) {
    std::vector<float> v(16);
    // Values from 0 to 0.77, most of them not exact in binary, so that rounding in the inversion
    // can show.
    for (int i = 0; i < 16; ++i) v[size_t(i)] = float(i) / 15.0f * 0.77f;
    SetValues(0, v);
    SetValues(1, std::vector<float>(16, 1.0f));
    tool.Invert();
    EXPECT_EQ(Face(1).FreezeState, 0);
    tool.Invert();
    // Compared with the same float expression rather than with v, because 1 - (1 - v) may differ
    // from v in the last bits.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At(0, i), 1.0f - (1.0f - v[size_t(i)])) << i;
    EXPECT_EQ(Face(1).FreezeState, 2);
    // Texel stores: 65535 - v twice.
    AddTexelStore();
    Texel(3, 3, true)->Freeze = 1234;
    tool.Invert();
    // Texels hold freeze as an integer up to 65535, so this inversion gives 64301 and the next
    // returns exactly to 1234.
    EXPECT_EQ(Texel(3, 3, false)->Freeze, 65535 - 1234);
    tool.Invert();
    EXPECT_EQ(Texel(3, 3, false)->Freeze, 1234);

    std::vector<float> binary(16, 0.0f);
    for (int i = 0; i < 8; ++i) binary[size_t(i)] = 1.0f;
    SetValues(0, binary);
    // Written past SetValues without a new face state; the face already holds both 0 and 1, so its
    // state stays "partly frozen".
    Face(0).MicroVertices[15].Freeze = 0.5f;
    tool.FreezeBorder();
    // Both ends of the range, the frozen 0 to 7 and the free 8 to 14, give 0; only the half-frozen
    // vertex 15 counts as border and gives 1.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(At(0, i), 0.0f) << i;
    EXPECT_FLOAT_EQ(At(0, 15), 1.0f);
    // Face 1 is wholly frozen again after four inversions, and it too ends up free: a uniform face
    // has no border.
    for (int f = 1; f < 4; ++f) EXPECT_EQ(Face(f).FreezeState, 0);
}

TEST_F(Freeze, BlurAndShrinkWorkOnBorderFacesOnly) {
    // Face 0 wholly frozen, its neighbour 1 free: both are border faces; face
    // 3 (free, its neighbours 1 and 2 free) is not.
    SetValues(0, std::vector<float>(16, 1.0f));
    SetValues(3, std::vector<float>(16, 0.0f));
    tool.BlurFreeze(1.0f);
    bool anyOnFace1 = false;
    // Only some spill across the shared edge is required, not an exact blur profile.
    for (int i = 0; i < 16; ++i) anyOnFace1 = anyOnFace1 || At(1, i) > 0.0f;
    EXPECT_TRUE(anyOnFace1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At(3, i), 0.0f);

    // Shrink erodes a frozen island by the cross minimum.
    for (int f = 0; f < 4; ++f) SetValues(f, std::vector<float>(16, 0.0f));
    std::vector<float> island(16, 0.0f);
    // In rows of four, 5, 6, 9 and 10 are the middle block and 1 sits next to 5 on the rim.
    for (int i : {5, 6, 9, 10, 1}) island[size_t(i)] = 1.0f;
    SetValues(0, island);
    tool.GrowFreeze(true);
    // Every island vertex has a free neighbour in its cross, for instance 4 beside 5 and 0 beside
    // 1, so one step removes the whole island.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At(0, i), 0.0f) << i;
    // The shrink wiped the island, so it is set again before growing.
    SetValues(0, island);
    tool.GrowFreeze(false);
    EXPECT_EQ(At(0, 0), 1.0f);   // beside 1
    // Vertex 15 touches 10 only diagonally, and the cross does not reach diagonals.
    EXPECT_EQ(At(0, 15), 0.0f);  // two steps from the island
}

TEST_F(Freeze, CommandTableAndPendingCommand) {
    EXPECT_EQ(tool.GetMenuCommandCount(), 24);
    int separators = 0;
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(tool.GetMenuCommandMenu(i), 4);
        // An empty hint marks a separator, which still takes an index; the command numbers below
        // count separators too.
        if (!*tool.GetMenuCommandHint(i)) ++separators;
    }
    EXPECT_EQ(separators, 5);
    struct Key {
        int command, key;
        bool shift;
    };
    for (const Key k : {Key{0, 70, false}, Key{5, 111, false}, Key{11, 68, false}, Key{13, 73, true},
                        Key{14, 106, false}, Key{19, 107, false}, Key{20, 109, false}}) {
        int key = 0;
        // ctrl and alt start at the opposite of what is expected, so a call that leaves them
        // unwritten fails the checks.
        bool shift = false, ctrl = false, alt = true;
        ASSERT_TRUE(tool.GetMenuCommandHotKey(k.command, &key, &shift, &ctrl, &alt)) << k.command;
        EXPECT_EQ(key, k.key);
        EXPECT_EQ(shift, k.shift);
        EXPECT_TRUE(ctrl);
        EXPECT_FALSE(alt);
    }
    // A command without a hot key has to answer false before it writes through any of the
    // pointers, which are null here.
    EXPECT_FALSE(tool.GetMenuCommandHotKey(4, nullptr, nullptr, nullptr, nullptr));

    SetValues(0, std::vector<float>(16, 0.25f));
    FreezeTool::FreezeCommand = 3;
    tool.RunPendingCommand();
    EXPECT_EQ(FreezeTool::FreezeCommand, 0);
    // The first call has reset the command to 0, so this one must do nothing: 0.25 became 0.75,
    // and a second inversion would bring 0.25 back.
    tool.RunPendingCommand();
    EXPECT_FLOAT_EQ(At(0, 0), 0.75f);
    // True means that the key was taken; its effect is immediate and needs no pending command.
    EXPECT_TRUE(tool.OnKeyDown(13));
    EXPECT_FLOAT_EQ(At(0, 0), 1.0f);
    EXPECT_FALSE(tool.OnKeyDown('A'));
}

TEST_F(Freeze, StoreFileRoundTrip) {
    AddTexelStore();
    // Faces: 0 free (code 1), 1 frozen (code 2), 2 partly (code 3); face 3
    // without micro-vertices (code 0).
    SetValues(1, std::vector<float>(16, 1.0f));
    std::vector<float> part(16);
    // Sixteenths are exact in binary, which allows the exact comparison after loading.
    for (int i = 0; i < 16; ++i) part[size_t(i)] = float(i) / 16.0f;
    SetValues(2, part);
    ::operator delete(Face(3).MicroVertices);
    // Nulled so that nobody follows the freed array; the loop that overwrites the faces later
    // stops before face 3.
    Face(3).MicroVertices = nullptr;
    Texel(17, 2, true)->Freeze = 777;
    Texel(0, 0, true);  // a tile without freeze is not stored
    auto volume = new voxel::VolumeObject();
    volume->volumeId = 42;
    volume->name.Set("Rock");
    voxel::VolumeList.Add(volume);
    voxel::VoxelCell* cell = volume->GetCell(0, 0, 0, true);
    ASSERT_NE(cell, nullptr);
    cell->EnsureMesh();  // from the volume's own pool, freed with it
    // The last number of each vertex is its freeze value; the positions decide later whether a
    // stored value finds its vertex.
    voxel::CellVertex a{{1, 2, 3}, {0, 0, 1}, 0, 30000}, b{{4, 5, 6}, {0, 0, 1}, 0, 9000};
    cell->mesh->vertices.Add(a);
    cell->mesh->vertices.Add(b);
    const std::string path = File("mask.friz");
    tool.SaveStoreFile(path.c_str());

    // Everything stored is overwritten first, so the values checked after loading can only come
    // from the file.
    for (int f = 0; f < 3; ++f) SetValues(f, std::vector<float>(16, 0.5f));
    Texel(17, 2, false)->Freeze = 0;
    Texel(1, 1, false)->Freeze = 5;
    cell->mesh->vertices[0].freeze = 0;
    cell->mesh->vertices[1].position[0] = 4.02f;  // moved more than 0.01
    // Renamed after saving, yet its freeze must still come back, so the name alone does not decide
    // which volume is meant.
    volume->name.Set("Renamed");
    const int steps = UndoSteps();
    EXPECT_TRUE(tool.LoadStoreFile(path.c_str()));
    // Faces, texels and voxels are restored together under a single undo step.
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(At(0, 7), 0.0f);
    EXPECT_EQ(At(1, 7), 1.0f);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At(2, i), part[size_t(i)]);
    EXPECT_EQ(Face(2).FreezeState, 1);
    EXPECT_EQ(Texel(17, 2, false)->Freeze, 777);
    EXPECT_EQ(Texel(1, 1, false)->Freeze, 0);  // cleared before the stored tiles
    EXPECT_EQ(cell->mesh->vertices[0].freeze, 30000);
    // It still held 9000 before loading: a vertex 0.02 from its stored place gets no match and is
    // cleared, not left as it was.
    EXPECT_EQ(cell->mesh->vertices[1].freeze, 0);
    // Empties the global list without freeing its entries, so it keeps no pointer to the volume
    // deleted next.
    voxel::VolumeList.NValues = 0;
    delete volume;
}

TEST_F(Freeze, ResampledFaceKeepsItsCorner) {
    std::vector<float> v(16);
    // Rising, distinct values, so a corner taken from the wrong place would show.
    for (int i = 0; i < 16; ++i) v[size_t(i)] = 0.1f + float(i) / 32.0f;
    SetValues(0, v);
    const std::string path = File("small.friz");
    tool.SaveStoreFile(path.c_str());
    SetSide(0, 8);
    EXPECT_TRUE(tool.LoadStoreFile(path.c_str()));
    EXPECT_FLOAT_EQ(At(0, 0), v[0]);
    EXPECT_FLOAT_EQ(At(0, 63), v[15]);
    // With the corners aligned, vertex (1, 1) of the 8 x 8 patch lies 3/7 of an old step inside;
    // copying the nearest old vertex would give exactly v[0].
    EXPECT_GT(At(0, 9), v[0]);
}

TEST_F(Freeze, HostileStoreFilesAreRefused) {
    SetValues(0, std::vector<float>(16, 0.25f));
    const std::string path = File("bad.friz");
    tool.SaveStoreFile(path.c_str());
    std::string bytes = testing_support::ReadFile(path);
    auto write = [&](const std::string& content) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    };
    // The file holds 0.25 and the face now 0.5, so each check below tells whether a load was
    // applied.
    SetValues(0, std::vector<float>(16, 0.5f));
    // Another face count: nothing applied.
    std::string other = bytes;
    // The low byte of the face count, which follows the four-byte tag; the scene has 4 faces.
    other[4] = 9;
    write(other);
    EXPECT_FALSE(tool.LoadStoreFile(path.c_str()));
    EXPECT_EQ(At(0, 0), 0.5f);
    // Cut inside the first face's values, a wrong tag, a huge tile count.
    write(bytes.substr(0, 20));
    EXPECT_FALSE(tool.LoadStoreFile(path.c_str()));
    EXPECT_EQ(At(0, 0), 0.5f);
    write("XXXX" + bytes.substr(4));
    EXPECT_FALSE(tool.LoadStoreFile(path.c_str()));
    const size_t frip = bytes.find("PIRF");  // the tag as it lies in the file
    ASSERT_NE(frip, std::string::npos);
    // The explicit length 12 is needed because the literal contains zero bytes, at which the
    // string would otherwise end. The last four bytes read as 0x7FFFFFFF.
    std::string huge = bytes.substr(0, frip) + std::string("PIRF\x01\x00\x00\x00\xff\xff\xff\x7f", 12);
    write(huge);
    // The face part before the damaged section is intact and stays applied, so the load still
    // reports success.
    EXPECT_TRUE(tool.LoadStoreFile(path.c_str()));
    EXPECT_EQ(At(0, 0), 0.25f);
    EXPECT_FALSE(tool.LoadStoreFile(File("missing.friz").c_str()));
}

}  // namespace

namespace {

TEST_F(Freeze, ConditionAndPendingCommandAreOfferedInTheOptions) {
    // Both selectors are members of the options panel, bound to the tool's
    // globals with their enumerators; the pending command is never stored.
    struct Row {
        const char* name;
        int* target;
        const char* enumerator;
    };
    const Row rows[] = {{"FREEZE_MODE", &FreezeTool::FreezeMode, "FREEZE_MODE_ENUM"},
                        {"FREEZE_COMMAND", &FreezeTool::FreezeCommand, "FREEZE_COMMAND_ENUM"}};
    for (const Row& r : rows) {
        int found = -1;
        for (int i = 0; i < tool.GetMemberCount(); ++i)
            if (std::strcmp(tool.GetMemberName(i), r.name) == 0) found = i;
        ASSERT_GE(found, 0) << r.name;
        // The address must be that of the static itself, whichever object is passed in.
        EXPECT_EQ(tool.GetMemberAddress(found, &tool), static_cast<void*>(r.target)) << r.name;
        EXPECT_EQ(tool.GetMemberExtra(found), static_cast<void*>(EnumeratorRegistry::GetOrCreate(r.enumerator)))
            << r.name;
    }
    // Both are moved away from 0, so the missing FREEZE_COMMAND below cannot be explained by a
    // default value being skipped.
    FreezeTool::FreezeMode = 3;
    FreezeTool::FreezeCommand = 5;
    _str xml;
    tool.SaveXmlToString(&xml);
    // The text pointer may be null, and a std::string must not be built from null.
    const std::string text = xml.string.text ? xml.string.text : "";
    EXPECT_NE(text.find("FREEZE_MODE"), std::string::npos) << text;
    EXPECT_EQ(text.find("FREEZE_COMMAND"), std::string::npos) << text;
    FreezeTool::FreezeMode = 0;
    FreezeTool::FreezeCommand = 0;
}

TEST_F(Freeze, TabletEraserEndUnfreezes) {
    struct Case {
        bool eraser;
        bool unfreezing;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        app::Frame().eraser = c.eraser;
        // Starts at the opposite value, so ProcessInput has to write the flag in both cases, not
        // only when the eraser is down.
        FreezeTool::Unfreezing = !c.unfreezing;
        tool.ProcessInput();
        EXPECT_EQ(FreezeTool::Unfreezing, c.unfreezing) << c.eraser;
    }
    // The frame state is global and would carry the eraser into later tests.
    app::Frame().eraser = false;
    FreezeTool::Unfreezing = false;
}

}  // namespace
