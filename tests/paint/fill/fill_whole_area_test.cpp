// The fill tool's whole-area commands with their choice dialogs, and its
// preview: the dialogs' highlight filters, when it captures, when it
// recomputes.

#include "paint/fill/fill_whole_area.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "paint/strokes/dab_faces.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/fill/fill_preview.h"
#include "paint/fill/fill_tool.h"
#include "paint/fill/fill_writers.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/pattern_image.h"
#include "paint/tools/colour_dependence.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/paint/program_folder.h"
#include "tests/scene/quad_grid_fixture.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/core/volume.h"

namespace {

using namespace paint;

// What the test's dialog loop saw and answers.
struct DialogLog {
    // One entry for each dialog shown, so the size of this list tells a test how many questions
    // were asked.
    std::vector<std::string> captions;
    // 1 accepts a dialog and 2 refuses it.
    int answer = 1;
    // Stays at -99, which is no material index, unless the dialog that opens carries the material
    // choice record.
    int materialShown = -99;
};
// The replacement loop is a plain function pointer and can capture nothing, so the log is reached
// through this function's static object. That object outlives a single test, hence the reset in
// SetUp.
DialogLog& Log() {
    static DialogLog log;
    return log;
}

// Four quads over an 80 x 80 view: faces 0..2 of material 0 and sub-object
// 0, face 3 of material 2 and sub-object 1.
class WholeAreaFill : public paint_testing::ProgramFolderTest {
protected:
    // The override receives this member's address, so TearDown has to withdraw it before the
    // fixture is destroyed.
    ScreenProjection projection;
    void (*savedLoop)(bool (*)()) = nullptr;

    void SetUp() override {
        ProgramFolderTest::SetUp();
        GetFillTool().RegisterMembers();
        scene::PaintScene& s = scene::AppScene;
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, 2);
        for (const char* name : {"Skin", "Cloth", "Metal"}) {
            auto* m = new scene::OneMaterial();
            m->Name.Set(name);
            s.Materials.Add(m);
        }
        for (const char* name : {"Body", "Hat"}) {
            auto* o = new scene::OneSubObject();
            o->Name.Set(name);
            s.SubObjects.Add(o);
        }
        for (int f = 0; f < 4; ++f) {
            scene::FacePatch& p = s.Faces[f];
            p.Width = p.Height = 2;
            p.Material = f == 3 ? 2 : 0;
            p.SubObject = f == 3 ? 1 : 0;
            // Raw storage for 2 x 2 points, matching Width and Height above. No constructor runs;
            // the memset gives every point its starting value of zero bytes.
            p.MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(4 * sizeof(scene::PatchMicroVertex)));
            std::memset(static_cast<void*>(p.MicroVertices), 0, 4 * sizeof(scene::PatchMicroVertex));
        }
        // The matrix drops z and moves x and y by -1, leaving every point at depth 0.5. A point at
        // x = 1 goes to 0 in clip space, which is pixel 40 of the 80.
        comms::cMat4 m = comms::cMat4::Identity;
        m[10] = 0.0f;
        m[12] = m[13] = -1.0f;
        m[14] = 0.5f;
        projection.viewProjection = m;
        projection.width = projection.height = 80;
        SetScreenProjectionOverride(&projection);

        Log() = DialogLog();
        // Read before the next statement replaces it, since TearDown puts this pointer back for
        // whatever runs afterwards.
        savedLoop = ui::GetDialogPlatform().runModalLoop;
        // Answers a dialog in a single pass without drawing or waiting. It ignores its callback
        // argument and works only on the shared dialog state.
        ui::GetDialogPlatform().runModalLoop = [](bool (*)()) {
            ui::DialogState& d = ui::Dialog();
            // The loop is also entered for the closing frames. Returning here keeps such a call
            // from logging a second caption and from writing a result when no question is open.
            if (d.CloseFramesLeft > 0) {  // the frames after a dialog closed
                d.CloseFramesLeft = 0;
                return;
            }
            Log().captions.push_back(d.OpenDialogCaption);
            // The record is recognised by its address. MATERIAL is read while the dialog is open,
            // so the log holds the choice as the user would see it, after any correction made
            // before opening.
            if (d.DialogRecord == &FillMaterialChoice()) Log().materialShown = FillMaterialChoice().MATERIAL;
            d.DialogResult = Log().answer;
        };
        DabFaceSet.ClearLists();
        // The value -100 differs from the -1 that a whole-layer fill leaves, so a fill that never
        // sets these two cannot pass for one that does.
        GatheredMaterial = GatheredSubObject = -100;
    }
    void TearDown() override {
        ui::GetDialogPlatform().runModalLoop = savedLoop;
        SetScreenProjectionOverride(nullptr);
        FillToolPreview().Clear();
        FillToolPreview().materialFilter = FillToolPreview().objectFilter = -1;
        FillPreviewHighlighted = false;
        ui::ShowVoxelsInPaintRoom = false;
        scene::AppScene.Clear(false);
        ProgramFolderTest::TearDown();
    }
    // Returns a copy, which stays valid when a test clears DabFaceSet and fills again.
    static std::vector<int> Gathered() {
        return std::vector<int>(DabFaceSet.Faces.begin(), DabFaceSet.Faces.end());
    }
};

TEST_F(WholeAreaFill, TheWholeLayerAfterTheQuestion) {
    // Filling the whole layer may change the pen and the stroke mode while it works, so their
    // values are noted first and compared exactly afterwards.
    const float radius = ui::opt::GeneralPen.PenRadius, depth = ui::opt::GeneralPen.DeepDegree;
    const int mode = StrokeMode;
    GetFillTool().ApplyToAll();
    ASSERT_EQ(Log().captions.size(), 1u);
    EXPECT_EQ(Gathered(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(GatheredMaterial, -1);
    EXPECT_EQ(GatheredSubObject, -1);
    // The pen is as it was.
    EXPECT_EQ(ui::opt::GeneralPen.PenRadius, radius);
    EXPECT_EQ(ui::opt::GeneralPen.DeepDegree, depth);
    EXPECT_EQ(StrokeMode, mode);
    EXPECT_TRUE(Stroke.CullBackfaces);

    // Refused: nothing is filled.
    DabFaceSet.ClearLists();
    Log().answer = 2;
    GetFillTool().ApplyToAll();
    EXPECT_TRUE(Gathered().empty());
}

TEST_F(WholeAreaFill, OneMaterialOpensOnTheLastWhenTheRememberedOneIsGone) {
    // The return value is the number of entries. An entry's value is the material's index and its
    // name gets a leading "#", so value 1 reads "#Cloth".
    EXPECT_EQ(BuildFillMaterialList(), 3);
    EXPECT_STREQ(EnumeratorRegistry::GetOrCreate("MTLLIST")->GetNameOfValue(1), "#Cloth");
    FillMaterialChoice().MATERIAL = 7;
    Log().answer = 1;
    ui::Dialog().DialogRecord = nullptr;
    // The dialog answers with its record's choice: the last material.
    GetFillTool().ApplyToMaterial();
    // The remembered index 7 lies outside 0..2, so the dialog opens on 2. Face 3 is the one face
    // with material 2, which is why it alone is gathered.
    EXPECT_EQ(Log().materialShown, 2);
    EXPECT_EQ(Gathered(), std::vector<int>{3});

    // Cancelled: nothing filled, the preview still invalidated.
    DabFaceSet.ClearLists();
    // Both marks are set to values that an invalidation must change; otherwise the checks after
    // the cancelled dialog would pass without anything having happened.
    FillPreviewHighlighted = true;
    FillPreview().hash = 99;
    Log().answer = 2;
    GetFillTool().ApplyToMaterial();
    EXPECT_TRUE(Gathered().empty());
    EXPECT_FALSE(FillPreviewHighlighted);
    EXPECT_EQ(FillPreview().hash, 0);
    EXPECT_TRUE(FillPreview().stale);

    // No materials: no dialog, nothing filled.
    while (scene::AppScene.Materials.Count() > 0) scene::AppScene.Materials.RemoveMember(0);
    // The two earlier calls left their captions in the log. The answer also goes back to 1, so
    // that a dialog opened by mistake would be accepted and show up as a fill.
    Log().captions.clear();
    Log().answer = 1;
    GetFillTool().ApplyToMaterial();
    EXPECT_TRUE(Log().captions.empty());
    EXPECT_TRUE(Gathered().empty());
}

TEST_F(WholeAreaFill, ObjectsAndVolumes) {
    // Two sub-objects: the chosen one alone.
    FillObjectChoice().OBJECT = 1;
    // Sub-object 1 holds face 3 alone, so a single gathered face proves that the other three were
    // filtered out.
    GetFillTool().ApplyToObject();
    EXPECT_EQ(Gathered(), std::vector<int>{3});

    // A volume shown in the paint room is listed after the objects.
    ui::ShowVoxelsInPaintRoom = true;
    const bool beta = ui::opt::ShowBetaTools;
    ui::opt::ShowBetaTools = true;
    auto* volume = new voxel::VolumeObject();
    volume->name.Set("Rock");
    voxel::VolumeList.Add(volume);
    // The list may already hold volumes, so the new one's position is computed rather than taken
    // to be 0.
    const int index = voxel::VolumeList.Count() - 1;
    EXPECT_EQ(BuildFillObjectList(), 2 + voxel::VolumeList.Count());
    Enumerator* list = EnumeratorRegistry::GetOrCreate("OBJSLIST");
    // Volumes share the list with sub-objects by using negative values: volume i has the value -2
    // - i, which leaves -1 free for "everything". The caption counts from one, so index 0 has the
    // value -2 and reads "#(1) Rock".
    EXPECT_EQ(std::string(list->GetNameOfValue(-2 - index)), "#(" + std::to_string(index + 1) + ") Rock");
    // Its entry fills that volume's surface and no face.
    DabFaceSet.ClearLists();
    FillObjectChoice().OBJECT = -2 - index;
    GetFillTool().ApplyToObject();
    EXPECT_TRUE(Gathered().empty());
    EXPECT_EQ(GatheredSubObject, -2 - index);
    voxel::VolumeList.RemoveMember(index);
    ui::opt::ShowBetaTools = beta;
    ui::ShowVoxelsInPaintRoom = false;

    // A single object without volumes: the whole-layer question instead.
    scene::AppScene.SubObjects.RemoveMember(1);
    // The whole-layer question is expected only when there is one sub-object and no volume, so
    // this part runs only if the shared volume list is empty.
    if (voxel::VolumeList.Count() == 0) {
        Log().captions.clear();
        DabFaceSet.ClearLists();
        GetFillTool().ApplyToObject();
        ASSERT_EQ(Log().captions.size(), 1u);
        EXPECT_EQ(Gathered(), (std::vector<int>{0, 1, 2, 3}));
    }
}

TEST_F(WholeAreaFill, AMaterialPickShowsOnlyThatMaterial) {
    FillMaterialChoice().UsePreview = true;
    FillMaterialChoice().MATERIAL = 2;
    // A pick is compared with the last highlighted one. With -1 here, material 2 counts as a new
    // choice.
    LastHighlightedMaterial = -1;
    OnFillMaterialPicked();
    EXPECT_TRUE(FillPreviewHighlighted);
    EXPECT_EQ(FillToolPreview().materialFilter, 2);
    FillToolPreview().Capture(0, 0, 80, 80);
    // Stops the test on an empty capture, for which the loop below would pass without checking a
    // single sample.
    ASSERT_GT(FillToolPreview().samples.Count(), 0);
    for (const FillPreviewSample& p : FillToolPreview().samples) ASSERT_EQ(p.face, 3);
    // Highlighted once: the same choice again changes nothing.
    FillPreview().hash = 5;
    // The hash of 5 is only a marker: highlighting again would invalidate the preview and
    // overwrite it. Material 2 is already the last highlighted one, so the call must leave it
    // alone.
    OnFillMaterialPicked();
    EXPECT_EQ(FillPreview().hash, 5);
    // An object pick resets the material filter.
    FillObjectChoice().UsePreview = true;
    FillObjectChoice().OBJECT = 0;
    LastHighlightedObject = -1;
    OnFillObjectPicked();
    // The two filters replace each other: picking object 0 sets the object filter and puts the
    // material filter back to -1, meaning no filter.
    EXPECT_EQ(FillToolPreview().materialFilter, -1);
    EXPECT_EQ(FillToolPreview().objectFilter, 0);
    // Without the preview switch nothing is highlighted.
    FillPreviewHighlighted = false;
    FillMaterialChoice().UsePreview = false;
    // Material 1 differs from the last highlighted one, so only the preview switch can be what
    // stops the highlight.
    FillMaterialChoice().MATERIAL = 1;
    OnFillMaterialPicked();
    EXPECT_FALSE(FillPreviewHighlighted);
    FillObjectChoice().UsePreview = false;
}

TEST_F(WholeAreaFill, ThePreviewCapturesOnlyAfterTheViewRests) {
    FillTool tool;
    ui::BaseWidget window;
    window.ScreenX = window.ScreenY = 0;
    window.Width = window.Height = 80;
    tool.previewWindow = &window;
    FillPreviewState& st = FillPreview();
    // `st` refers to the shared state, so this assignment resets the state that FillPreviewStep
    // works on, not a local copy.
    st = FillPreviewState();
    // With force off, the capture depends on the waiting time alone.
    st.force = false;
    FillPreviewStep(tool, 1000.0);  // the rectangle is new: stale, no capture yet
    EXPECT_TRUE(st.stale);
    EXPECT_EQ(FillToolPreview().samples.Count(), 0);
    // The times are passed in by hand, so the test needs no real waiting. The rectangle was last
    // seen to change at 1000: 90 later is too soon, while 101 later, in the next step, is enough.
    FillPreviewStep(tool, 1090.0);
    EXPECT_EQ(FillToolPreview().samples.Count(), 0);
    FillPreviewStep(tool, 1101.0);
    EXPECT_FALSE(st.stale);
    ASSERT_GT(FillToolPreview().samples.Count(), 0);
    EXPECT_NE(st.hash, 0);  // recomputed at once
    // A moved window waits again.
    window.ScreenX = 10;
    FillPreviewStep(tool, 1200.0);
    EXPECT_TRUE(st.stale);
    // A rectangle of height 4 or less does nothing at all.
    window.Height = 4;
    // Even a forced step must stop at the height check. That force is still set afterwards shows
    // that the step returned before using it up.
    st.force = true;
    // Samples from the earlier capture would hide the result, so they are removed before counting.
    FillToolPreview().Clear();
    FillPreviewStep(tool, 2000.0);
    EXPECT_EQ(FillToolPreview().samples.Count(), 0);
    EXPECT_TRUE(st.force);
    // The window is a local object, so the tool must not keep its address.
    tool.previewWindow = nullptr;
}

// The recoloured samples: the pen colour only while the pen paints with its
// working colour (white otherwise), and the pattern space of the press,
// stretched by the anisotropy also without the gradient handles.
TEST_F(WholeAreaFill, ThePreviewShowsWhatThePressWouldWrite) {
    FillTool& tool = GetFillTool();
    const bool working = UseCurrentColor, colour = ui::opt::EnableChannels[1];
    const float kept[4] = {ui::opt::GeneralPen.Color[0], ui::opt::GeneralPen.Color[1], ui::opt::GeneralPen.Color[2],
                           ui::opt::GeneralPen.Color[3]};
    ui::opt::EnableChannels[1] = true;
    // As bytes these are 0.2 x 255 = 51, 0.4 x 255 = 102 and 0.6 x 255 = 153, the values packed
    // into the first case below.
    ui::opt::GeneralPen.Color[0] = 0.2f, ui::opt::GeneralPen.Color[1] = 0.4f, ui::opt::GeneralPen.Color[2] = 0.6f;
    FillToolPreview().Capture(0, 0, 80, 80);
    ASSERT_GT(FillToolPreview().samples.Count(), 0);
    struct Case {
        bool working;
        uint32_t rgb;  // byte 0 first
    } cases[] = {{true, 51u | 102u << 8 | 153u << 16}, {false, 0xFFFFFFu}};
    for (const Case& c : cases) {
        UseCurrentColor = c.working;
        // UpdateFillPreview does nothing and returns false when the hash is unchanged. Zeroing the
        // stored one makes it recompute, here and before each later update in this test.
        FillPreview().hash = 0;
        ASSERT_TRUE(UpdateFillPreview(tool));
        const FillPreviewSample* p = FillToolPreview().SampleAt(20, 60);
        ASSERT_NE(p, nullptr);
        // The mask leaves out the alpha byte, so only the three colour bytes are compared.
        EXPECT_EQ(p->outputColour & 0xFFFFFFu, c.rgb) << "working colour " << c.working;
    }
    // A pressure dependence on red: the patch points' red 192 against the
    // mean 128 halves the fill's opacity.
    for (int f = 0; f < 4; ++f)
        for (int k = 0; k < 4; ++k) scene::AppScene.Faces[f].MicroVertices[k].Color = 0xFFC00000u;
    // The points' colours changed after the last capture, so the samples have to be taken again to
    // carry the new red.
    FillToolPreview().Capture(0, 0, 80, 80);
    UseCurrentColor = true;
    const int dependence = DependenceMode;
    const float average = AverageColor;
    DependenceMode = 1;  // red, direct
    AverageColor = 128;
    FillPreview().hash = 0;
    ASSERT_TRUE(UpdateFillPreview(tool));
    {
        const FillPreviewSample* p = FillToolPreview().SampleAt(20, 60);
        ASSERT_NE(p, nullptr);
        // Byte 1 is green. At half opacity the result is half the base plus half the pen's 102,
        // that is base x 0.5 + 51, with one step allowed for rounding.
        const float base = float((p->baseColour >> 8) & 0xFF);
        EXPECT_NEAR(float((p->outputColour >> 8) & 0xFF), base * 0.5f + 102 * 0.5f, 1.0f);
    }
    DependenceMode = dependence;
    AverageColor = average;
    // A material colour picture of one colour, alpha 128: the fill takes its
    // tint and half the opacity.
    {
        PatternImage tint;
        tint.Width = tint.Height = 2;
        tint.Pixels = new uint32_t[4];
        for (int k = 0; k < 4; ++k) tint.Pixels[k] = 0x80C08040u;  // bytes 0x40, 0x80, 0xC0, alpha 0x80
        // This `kept` hides the pen colour array of the same name, which the end of the test still
        // needs. PenMaterial takes the address of the local picture, so it is restored inside this
        // block, before the picture is gone.
        const PenMaterialChannels kept = PenMaterial;
        PenMaterial.StyleIndex = 1;
        PenMaterial.InUse[1] = true;
        PenMaterial.Pictures[1] = &tint;
        FillPreview().hash = 0;
        ASSERT_TRUE(UpdateFillPreview(tool));
        PenMaterial = kept;
        const FillPreviewSample* p = FillToolPreview().SampleAt(20, 60);
        ASSERT_NE(p, nullptr);
        const float base = float((p->baseColour >> 8) & 0xFF);
        // The tint scales the pen's green to 102 x 128 / 256 = 51, and the picture's alpha of 128
        // halves the opacity. The expected value is therefore half the base plus 25.5.
        EXPECT_NEAR(float((p->outputColour >> 8) & 0xFF), base * 0.5f + 102 * 128 / 256.0f * 0.5f, 1.5f);
    }
    // A material depth picture of green 192 over the reference 64, opaque:
    // half the pen's depth (7 x depth degree 1).
    {
        PatternImage relief;
        relief.Width = relief.Height = 2;
        relief.Pixels = new uint32_t[4];
        for (int k = 0; k < 4; ++k) relief.Pixels[k] = 0xFF00C000u;
        const PenMaterialChannels kept = PenMaterial;
        const bool depthOn = ui::opt::EnableChannels[0];
        const float degree = ui::opt::GeneralPen.DeepDegree;
        ui::opt::EnableChannels[0] = true;
        ui::opt::GeneralPen.DeepDegree = 1.0f;
        PenMaterial.StyleIndex = 1;
        PenMaterial.InUse[0] = true;
        PenMaterial.Pictures[0] = &relief;
        // Green 192 less the reference 64 is 128, about half of the byte range. With depth degree
        // 1 the offset is 7 x 1 x 0.5 = 3.5, the value expected below.
        PenMaterial.Reference[0] = 64;
        FillPreview().hash = 0;
        ASSERT_TRUE(UpdateFillPreview(tool));
        PenMaterial = kept;
        ui::opt::EnableChannels[0] = depthOn;
        ui::opt::GeneralPen.DeepDegree = degree;
        const FillPreviewSample* p = FillToolPreview().SampleAt(20, 60);
        ASSERT_NE(p, nullptr);
        // A display scale of zero counts as 1. position2 is compared with the scaled position, so
        // leaving the factor out would add the scale difference to the measured depth.
        const float scale = scene::AppScene.DisplayScale != 0 ? scene::AppScene.DisplayScale : 1.0f;
        ASSERT_GT(p->normal.Length(), 0.0f);
        // Dividing by the normal's length gives the shift in units of the normal, so the check
        // holds for normals that are not of unit length.
        EXPECT_NEAR((p->position2 - p->position * scale).Length() / p->normal.Length(), 3.5f, 0.05f);
    }

    const int pattern = FillTool::DistortionType;
    const bool lines = FillTool::LinesMode;
    FillTool::DistortionType = 10;
    FillTool::LinesMode = false;
    FillTool::Scale = 1.0f;
    FillTool::Anisotropy = 2.0f;
    FillPreview().hash = 0;
    UpdateFillPreview(tool);
    // With Scale 1 and Anisotropy 2 this is 0.02 / 1 x 2 = 0.04. The x entry stays at 0.02, so the
    // stretch acts on one axis only.
    EXPECT_FLOAT_EQ(PatternSpace.Columns[2].z, 0.04f);  // 0.02 / Scale x Anisotropy
    EXPECT_FLOAT_EQ(PatternSpace.Columns[0].x, 0.02f);
    FillTool::Anisotropy = 1.0f;
    FillTool::DistortionType = pattern;
    FillTool::LinesMode = lines;
    ActiveFillModificator = nullptr;
    UseCurrentColor = working;
    ui::opt::EnableChannels[1] = colour;
    // Reads the outer `kept`, the four colour values saved at the start of the test.
    for (int k = 0; k < 4; ++k) ui::opt::GeneralPen.Color[k] = kept[k];
}

TEST_F(WholeAreaFill, TheSettingsHashFollowsEveryChange) {
    FillTool& tool = GetFillTool();
    const int pattern = FillTool::DistortionType;
    FillTool::DistortionType = 10;  // a fractal noise: its settings are shown
    const int start = FillSettingsHash(tool);
    // The hash must depend on the settings alone: asking twice without a change gives the same
    // number.
    EXPECT_EQ(FillSettingsHash(tool), start);
    struct Case {
        const char* what;
        // Called with false to make the change and with true to undo it. The toggles and the XOR
        // ignore the argument, since applying them twice restores the value. Scale and Amplitude
        // are put back as the constants 1.0 and 0.25, so the starting hash must have been taken
        // with exactly those values.
        void (*change)(bool back);
    } cases[] = {
        {"Scale", [](bool back) { FillTool::Scale = back ? 1.0f : 2.5f; }},
        {"COLOR1", [](bool back) { FillTool::COLOR1 ^= 0x10u; (void)back; }},
        {"Amplitude", [](bool back) { FillTool::Amplitude = back ? 0.25f : 0.75f; }},
        {"FillWithSmooth", [](bool) { FillTool::FillWithSmooth = !FillTool::FillWithSmooth; }},
        {"pen colour", [](bool back) { ui::opt::GeneralPen.Color[0] += back ? -0.5f : 0.5f; }},
        {"second colour", [](bool back) { ui::opt::GeneralPen.Color2[2] += back ? -0.25f : 0.25f; }},
        {"depth channel", [](bool) { ui::opt::EnableChannels[0] = !ui::opt::EnableChannels[0]; }},
        {"handle", [](bool back) { GradientHandles.Second.y += back ? -1.0f : 1.0f; }},
        {"depth degree", [](bool back) { ui::opt::GeneralPen.DeepDegree += back ? -0.1f : 0.1f; }},
        {"working colour", [](bool) { UseCurrentColor = !UseCurrentColor; }},
    };
    for (const Case& c : cases) {
        c.change(false);
        EXPECT_NE(FillSettingsHash(tool), start) << c.what;
        c.change(true);
        // Returning to the starting hash proves that the change was fully undone, so each case
        // begins from the same settings and its result belongs to that one setting.
        EXPECT_EQ(FillSettingsHash(tool), start) << c.what;
    }
    // An unchanged hash recomputes nothing.
    FillPreview().hash = start;
    EXPECT_FALSE(UpdateFillPreview(tool));
    FillPreview().hash = 0;
    // Settings the member mask hides do not show in the preview.
    FillTool::DistortionType = 0;
    // Pattern 0 does not show Scale, so changing it to 3 must leave the hash alone, whereas under
    // pattern 10 above a change of Scale had to alter it.
    const int plain = FillSettingsHash(tool);
    FillTool::Scale = 3.0f;
    EXPECT_EQ(FillSettingsHash(tool), plain);
    FillTool::Scale = 1.0f;
    FillTool::DistortionType = pattern;
}

}  // namespace
