// The texture bake: smoothing passes, the texel operation on a flat source,
// a whole run onto a mesh with its files, the break-off, and the tool's
// menu entry.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comms/core/cio.h"
#include "comms/io/polymesh.h"
#include "comms/io/sample_image.h"
#include "paint/bake/bake_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "tests/paint/fake_tool.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"

namespace {

using comms::cVec3;
using paint::BakeTextureTool;
using scene::PaintScene;

// A low-polygon mesh over the unit grid's square (0..2) at height z, facing
// +z: one quad, or two triangles.
void LowMesh(comms::PolyMesh& m, float z, bool triangles) {
    // The corners run counter-clockwise seen from +z. Halving x and y spreads the UVs over 0..1,
    // so the mesh fills the whole texture and its centre is the point (1, 1).
    const float p[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (int k = 0; k < 4; ++k) {
        m.positions.Add(cVec3(p[k][0], p[k][1], z));
        m.uvs.Add(comms::cVec2(p[k][0] / 2, p[k][1] / 2));
    }
    m.normals.Add(cVec3(0, 0, 1));
    auto poly = [&](std::initializer_list<int> corners) {
        m.AddHeader(int(corners.size()), 0, 0);
        // Positions and UVs were added in the same order, so one index serves both. All corners
        // share normal 0.
        for (int c : corners) m.AddCorner(c, c, 0);
    };
    if (triangles) {
        poly({0, 1, 2});
        poly({0, 2, 3});
    } else {
        poly({0, 1, 2, 3});
    }
}

// The fixture bakes from the global AppScene and replaces the global escape hook, so both have to
// be put back after each test. The source is a flat grid at z = 0, which makes the expected
// displacements plain distances along z.
class Bake : public paint_testing::ToolTest {
protected:
    std::string dir;
    PaintScene& s = scene::AppScene;
    BakeTextureTool tool;
    paint::BakeOutputNames names;
    bool (*savedEscape)() = nullptr;

    void SetUp() override {
        ToolTest::SetUp();
        comms::cIO::Init();
        dir = testing_support::MakeTempDir("bake");
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        s.DisplayScale = 1.0f;
        tool.params.TexSizeX = tool.params.TexSizeY = 0;  // 512 x 512
        savedEscape = paint::BakeEscapePressed;
        // The hook never reports a key here, so a run can't be stopped from the keyboard. The test
        // of breaking off installs its own.
        paint::BakeEscapePressed = [] { return false; };
    }
    void TearDown() override {
        // The hook goes back first and the base class is torn down last, the reverse of SetUp.
        paint::BakeEscapePressed = savedEscape;
        s.Clear(false);
        testing_support::RemoveTree(dir);
        ToolTest::TearDown();
    }
    std::string Path(const char* n) const { return dir + "/" + n; }
    // The 16-bit displacement file's texel at the texture's centre, and the
    // scale the file used for it.
    int CentreOf16(const std::string& path) {
        comms::SampleImage in;
        // No 16-bit texel can be -1, so a file that fails to load can't pass for a value.
        if (!in.Load(path.c_str())) return -1;
        // The row length of 512 is fixed here and has to match the texture size chosen in SetUp.
        return reinterpret_cast<const uint16_t*>(in.GetLayer(0))[256 * 512 + 256];
    }
};

TEST(BakeSmoothing, PassesUntilFiftyThousandFaces) {
    struct Case {
        // The expected passes fit a count that starts at quads + 1 and grows fourfold per pass
        // until it reaches 50000. 12499 quads give 12500, then 50000, so one pass; 12498 give
        // 12499, then 49996, so a second is needed. The case 49998 and 1 shows that a face that is
        // no quad adds nothing.
        int quads, others, passes;
    } cases[] = {{49999, 0, 0}, {49998, 1, 1}, {1, 0, 8}, {12499, 0, 1}, {12498, 0, 2}, {0, 0, 8}};
    for (const Case& c : cases) {
        PaintScene s;
        for (int f = 0; f < c.quads + c.others; ++f) {
            s.Faces.Add(scene::FacePatch());
            // A quad's list has five entries and the other faces' four. Only the number of entries
            // matters here, so all of them hold 0.
            const int entries = f < c.quads ? 5 : 4;
            for (int k = 0; k < entries; ++k) s.FaceCorners.Add(f, 0);
        }
        EXPECT_EQ(paint::BakeSmoothingPasses(s), c.passes) << c.quads << " " << c.others;
    }
}

TEST(BakePatch, FlatQuadStaysFlatAndPassesThroughItsCorners) {
    // The corners go row by row, not round the quad as in LowMesh: the first parameter runs along
    // x, the second along y, and (1, 1) is the last corner.
    const cVec3 p[4] = {cVec3(0, 0, 1), cVec3(2, 0, 1), cVec3(0, 2, 1), cVec3(2, 2, 1)};
    const cVec3 n[4] = {cVec3(0, 0, 1), cVec3(0, 0, 1), cVec3(0, 0, 1), cVec3(0, 0, 1)};
    paint::BakeSmoothPatch patch;
    patch.Setup(p, n);
    const cVec3 c = patch.Evaluate(1, 1);
    EXPECT_FLOAT_EQ(c.x, 2);
    EXPECT_FLOAT_EQ(c.y, 2);
    const cVec3 m = patch.Evaluate(0.25f, 0.5f);
    EXPECT_NEAR(m.x, 0.5f, 1e-5f);
    EXPECT_NEAR(m.y, 1.0f, 1e-5f);
    EXPECT_NEAR(m.z, 1.0f, 1e-5f);
    // Normals that lean outwards bulge the middle up.
    const cVec3 lean[4] = {cVec3(-1, -1, 1), cVec3(1, -1, 1), cVec3(-1, 1, 1), cVec3(1, 1, 1)};
    // Setup can be called again on the same patch and replaces the earlier surface.
    patch.Setup(p, lean);
    EXPECT_GT(patch.Evaluate(0.5f, 0.5f).z, 1.0f);
}

TEST_F(Bake, TexelFindsTheSurfaceBelowAndPacksItsValues) {
    scene::AuxMeshCache boxes;
    s.FillFaceBoxes(boxes);
    // The boxes are filled first and then built, before OnPixel searches them through faceFinder.
    boxes.Build();
    scene::BakeScanDepthIn = scene::BakeScanDepthOut = 12;
    // The maps start at 0, which is none of the empty markers, so a marker found later was really
    // written by OnPixel.
    std::vector<uint32_t> colour(4, 0), tangent(4, 0), world(4, 0), spec(4, 0);
    std::vector<float> disp(4, 0);
    paint::BakeRastr r;
    r.width = r.height = 2;
    r.colourMap = colour.data();
    r.specularMap = spec.data();
    r.tangentNormalMap = tangent.data();
    r.worldNormalMap = world.data();
    r.displacementMap = disp.data();
    r.faceFinder = &boxes;
    r.source = &s;
    r.tool = &tool;
    // The triangle floats 1.5 above the grid and inside its outline, so every point of it has a
    // face straight below.
    const cVec3 corners[3] = {cVec3(0.2f, 0.2f, 1.5f), cVec3(1.8f, 0.2f, 1.5f), cVec3(0.2f, 1.8f, 1.5f)};
    for (int k = 0; k < 3; ++k) {
        r.P[k] = corners[k];
        r.N[k] = cVec3(0, 0, 1);
        r.T[k] = cVec3(1, 0, 0);
        r.B[k] = cVec3(0, 1, 0);
    }
    r.OnPixel(1, 0, 0, 0.25f, 0.25f);
    EXPECT_EQ(colour[1], 0xFF808080u);  // a plain face without a picture
    EXPECT_EQ(spec[1], 0xFF000000u);
    // The same +z normal is packed in two byte orders: z is the lowest byte in the tangent map and
    // the third byte in the world map.
    EXPECT_EQ(tangent[1], 0xFF8080FFu);
    EXPECT_EQ(world[1], 0xFFFF8080u);
    // The surface lies 1.5 against the normal, so the displacement is negative.
    EXPECT_FLOAT_EQ(disp[1], -1.5f);
    // Outside the maps nothing is written; beyond the scan depth nothing is found.
    r.OnPixel(2, 0, 0, 0.25f, 0.25f);
    // A height of 30 is beyond the scan depth of 12 set above. The miss writes the empty markers
    // into texel (0, 1), which is index 2.
    for (int k = 0; k < 3; ++k) r.P[k].z = 30.0f;
    r.OnPixel(0, 1, 0, 0.25f, 0.25f);
    EXPECT_EQ(colour[2], paint::kBakeEmptyColour);
    EXPECT_EQ(world[2], paint::kBakeFlatNormal);
    EXPECT_EQ(disp[2], paint::kBakeNoValue);
    // The per-object filter keeps the faces of other sub-objects out.
    for (int k = 0; k < 3; ++k) r.P[k].z = 1.5f;
    r.filterByObject = true;
    r.objectIndex = 3;
    r.OnPixel(1, 1, 0, 0.25f, 0.25f);
    EXPECT_EQ(colour[3], paint::kBakeEmptyColour);
}

TEST_F(Bake, RunOntoAMeshWritesTheNamedMaps) {
    for (bool triangles : {false, true}) {
        comms::PolyMesh mesh;
        LowMesh(mesh, 1.0f, triangles);
        // Each round has its own file names, so the second can't pass on files left by the first.
        names.WorldNormal = Path(triangles ? "wsnm_t.png" : "wsnm_q.png");
        names.Displacement = Path(triangles ? "disp_t.tif" : "disp_q.tif");
        tool.params.DisplcementMap.Set(names.Displacement.c_str());
        const float in = scene::BakeScanDepthIn;
        ASSERT_TRUE(tool.BakeToFiles(&mesh, names));
        EXPECT_EQ(scene::BakeScanDepthIn, in);  // the options come back
        EXPECT_TRUE(testing_support::PathExists(names.WorldNormal));
        // Flat everywhere: -1 against a scale of 1.05.
        EXPECT_EQ(CentreOf16(names.Displacement), int(-1.0 * 32767.0 / 1.05 + 32768.0)) << triangles;
    }
    // Textures loaded for a bake must not stay behind in the tool.
    EXPECT_TRUE(tool.loadedTextures.empty());
}

TEST_F(Bake, BreakingOffWritesNothingOfTheSet) {
    comms::PolyMesh mesh;
    LowMesh(mesh, 1.0f, false);
    names.Colour = Path("colour.png");
    paint::BakeEscapePressed = [] { return true; };
    // Answer 1 breaks the bake off; answer 2, further down, goes on with it.
    testing_support::ModalAnswers answers({1});
    // A value set just for this test shows that the scan depth is put back on the broken-off path
    // too.
    scene::BakeScanDepthOut = 3.0f;
    EXPECT_FALSE(tool.BakeToFiles(&mesh, names));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "BREAK_BAKING|BREAK_BAKING_HDR");
    EXPECT_FALSE(testing_support::PathExists(names.Colour));
    EXPECT_EQ(scene::BakeScanDepthOut, 3.0f);
    EXPECT_FALSE(paint::BakePaused.load());

    // Going on after the question finishes the set.
    answers.answers = {2};
    // The hook still reports the key as pressed; only the answer differs from the first run.
    EXPECT_TRUE(tool.BakeToFiles(&mesh, names));
    EXPECT_TRUE(testing_support::PathExists(names.Colour));
}

TEST_F(Bake, CopyOfThePaintModelBakesOntoItself) {
    names.Displacement = Path("self.tif");
    tool.params.DisplcementMap.Set(names.Displacement.c_str());
    // A null mesh makes the tool bake onto a copy of the paint model. Both surfaces coincide, so
    // the displacement is 0 and its code is the middle value 32768.
    ASSERT_TRUE(tool.BakeToFiles(nullptr, names));
    EXPECT_EQ(CentreOf16(names.Displacement), 32768);
}

TEST_F(Bake, RunWithAMeshFileForcesPreservedSmoothing) {
    // All three flags start opposite to what Run must leave, so each check below proves a change.
    tool.params.SmoothMesh = false;
    tool.params.UseCurrentLoPolyMesh = true;
    tool.params.UseOriginalPositions = true;
    testing_support::ModalAnswers answers({2});  // the dialog is cancelled
    tool.Run("Temp\\BakeRetopoMesh.obj");
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], "BAKE_TOOL_HINT|BAKE_TOOL");
    // The flags and the mesh name are changed although the dialog was cancelled, so Run sets them
    // regardless of its answer.
    EXPECT_TRUE(tool.params.SmoothMesh);
    EXPECT_TRUE(tool.params.PreservePositionsWhileSmoothing);
    EXPECT_FALSE(tool.params.UseCurrentLoPolyMesh);
    EXPECT_FALSE(tool.params.UseOriginalPositions);
    EXPECT_STREQ(tool.params.MeshName.c_str(), "Temp\\BakeRetopoMesh.obj");
    EXPECT_GT(EnumeratorRegistry::GetOrCreate("DISPTYPE")->GetCount(), 1);
}

TEST(BakeTool, MenuEntryAndRegistration) {
    BakeTextureTool& t = paint::GetBakeTextureTool();
    EXPECT_FALSE(t.IsListed());
    EXPECT_EQ(t.GetCategory(), 2);
    EXPECT_EQ(t.GetMenuCommandMenu(0), 2);
    EXPECT_EQ(t.GetMenuCommandCount(), 1);
    EXPECT_STREQ(t.GetMenuCommandCaption(0), "BAKE_TOOL");
    EXPECT_STREQ(t.GetMenuCommandHint(0), "*BAKE_TOOL_HINT");
    paint::BakeParams p;
    EXPECT_EQ(p.TextureWidth(), 1024);
    p.TexSizeX = 4;
    // The size is 512 doubled TexSizeX times: 0 gives 512, as the fixture uses, and 4 gives 512 *
    // 16 = 8192.
    EXPECT_EQ(p.TextureWidth(), 8192);
    EXPECT_EQ(p.GetMemberMask(), 1024 + 4 + 2);
    // Setting both flags swaps the bits 4 and 2 for 8 and 1, while 1024 stays.
    p.SmoothMesh = p.UseCurrentLoPolyMesh = true;
    EXPECT_EQ(p.GetMemberMask(), 1024 + 8 + 1);
}

}  // namespace
