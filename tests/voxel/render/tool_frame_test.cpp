/*
 * Checks the model that the sculpt tool places and merges: where the pen or the box handle puts
 * it, how pivot requests move it, how its preview is drawn and where the merged matter ends up.
 * SetPlacementMesh installs a small mesh, PrepareFrame works out the placement matrix and widens
 * the redraw rectangle, and DrawToolOverlays draws the preview with that matrix. The last test
 * goes on to MergeOnEnter and compares the result with what was shown. Tool, pen, mode and
 * placement are global, so the fixture sets known values and a test puts back what it changes on
 * the tool itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/modal_answers.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/brush/cloth.h"
#include "voxel/data/cursor_point.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/render/surface_frame.h"
#include "voxel/render/tool_frame.h"
#include "voxel/core/volume.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/tool_services.h"

namespace voxel {
namespace {

// The recording renderer with buffers, so that static meshes draw.
struct BufferedRecorder : render_testing::RecordingRenderer {
    // The same handle serves for every buffer; the preview only has to get as far as a recorded
    // draw.
    int CreateVertexBuffer(const void*, int) override { return 1; }
    int CreateIndexBuffer(const void*, int, int) override { return 1; }
    void DrawIndexedBuffers(int primitive, int, int) override { Record(primitive, nullptr, 0); }
};

// A 2 x 2 square in the XY plane from the origin (or its corners alone).
comms::PolyMesh* Square(bool withFace) {
    auto* m = new comms::PolyMesh();
    for (const comms::cVec3& p : {comms::cVec3(0, 0, 0), comms::cVec3(2, 0, 0), comms::cVec3(2, 2, 0),
                                  comms::cVec3(0, 2, 0)})
        m->positions.Add(p);
    // Without a face the mesh has corners but no area, the case an area centre has to cope with.
    if (withFace) {
        m->AddHeader(4, 0, 0);
        for (int c = 0; c < 4; ++c) m->AddCorner(c);
    }
    return m;
}

// Points are multiplied as rows here, so the translation stands in row 3 and the length of row 0,
// 1 or 2 is the scale of that axis.
comms::cVec3 Origin(const comms::cMat4& m) { return comms::cVec3(m.At(3, 0), m.At(3, 1), m.At(3, 2)); }
float RowLength(const comms::cMat4& m, int r) {
    return std::sqrt(m.At(r, 0) * m.At(r, 0) + m.At(r, 1) * m.At(r, 1) + m.At(r, 2) * m.At(r, 2));
}

class ToolFrame : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        paint::CurrentPen = &pen;
        savedRadius = paint::BrushRadius;
        paint::BrushRadius = 30;
        savedSymmetry = paint::SymmetryFlags;
        ModelPlacing = ModelPlacementSettings();
        VoxelSculptTool::placementMatrix = comms::cMat4::Identity;
        VoxelSculptTool::pivotRequest = 0;
        VoxelSculptTool::pivot = comms::cVec3(0, 0, 0);
        // An empty rectangle with negative width, so any widening by a frame can be seen by its
        // sign.
        RedrawRect = comms::cRect(10000, 10000, -20000, -20000);
    }
    void TearDown() override {
        FreePlacementMesh();
        // The pen is a member of the fixture and ends with it, so the global must not keep
        // pointing at it.
        paint::CurrentPen = nullptr;
        paint::BrushRadius = savedRadius;
        paint::SymmetryFlags = savedSymmetry;
        VoxelScene::TearDown();
    }
    paint::BasicPenShape pen;
    float savedRadius = 0;
    int savedSymmetry = 0;
};

TEST_F(ToolFrame, TheSameCursorGivesTheSamePlacement) {
    SetPlacementMesh(Square(true), false);
    // Radius, rotation and range variations are all switched on; with none of them the placements
    // would be equal even without repeatable random numbers.
    pen.RadiusVariation = 40;
    pen.RotationAmplitude = 30;
    ModelPlacing.rangeA = ModelPlacing.rangeB = 20;
    const float here[2] = {120, 80}, there[2] = {121, 80};
    const comms::cVec3 point(5, 6, 7);
    const comms::cMat4 first = PlaceModelAtPen(here, point);
    // Drawing from the shared generator must not disturb the placement, which has to depend on the
    // cursor and not on how often anyone drew before.
    comms::RandomFloat();  // whatever else draws in between
    const comms::cMat4 again = PlaceModelAtPen(here, point);
    // One pixel to the side is already another cursor position and has to give other variations.
    const comms::cMat4 moved = PlaceModelAtPen(there, point);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(first[i], again[i]) << i;
    bool differs = false;
    for (int i = 0; i < 16; ++i) differs |= first[i] != moved[i];
    EXPECT_TRUE(differs);
}

TEST_F(ToolFrame, WithoutVariationsTheModelSitsAtThePenAtTheBrushScale) {
    SetPlacementMesh(Square(true), false);  // reference size: the corner at sqrt 8
    const float cursor[2] = {10, 10};
    const comms::cVec3 point(5, 6, 7);
    const comms::cMat4 m = PlaceModelAtPen(cursor, point);
    EXPECT_EQ(Origin(m), point);  // base depth 0.5, no offset: T is the identity
    // The corner (2, 2, 0) lies sqrt 8, about 2.83, from the origin, so a brush radius of 30
    // scales the model by about 10.6 on each axis.
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(RowLength(m, r), 30.0f / Placement.radius, 1e-4f) << r;

    // The fixed placement is the stored matrix itself.
    ModelPlacing.fixed = true;
    ModelPlacing.stored = comms::cMat4::TranslationXYZ(1, 2, 3);
    // With a fixed placement cursor, point, brush radius and pen variations are all left out.
    EXPECT_EQ(Origin(PlaceModelAtPen(cursor, point)), comms::cVec3(1, 2, 3));
}

TEST_F(ToolFrame, PivotRequestsMoveThePivotOrTheModel) {
    struct Case {
        // One request with the pivot and the stored origin it must leave. The model stands at (10,
        // 0, 0) and the pivot starts at (4, 4, 4). Request 1 moves the model by 4 - 10 = -6 in x
        // and by 4 in y and z. The centre requests move the pivot instead, to the middle (1, 1, 0)
        // of the square plus 10 in x.
        const char* what;
        int request;
        bool withFace;
        comms::cVec3 pivot;   // after the request
        comms::cVec3 stored;  // origin of the stored placement after it
    } cases[] = {
        {"origin onto the pivot", 1, true, {4, 4, 4}, {-6, 4, 4}},
        {"area centre", 2, true, {11, 1, 0}, {0, 0, 0}},
        {"area centre, second code", 10, true, {11, 1, 0}, {0, 0, 0}},
        {"box centre", 3, true, {11, 1, 0}, {0, 0, 0}},
        {"area centre of a model without faces", 2, false, {4, 4, 4}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The state is built anew for each case, since a request changes either the pivot or the
        // stored matrix.
        SetPlacementMesh(Square(c.withFace), false);
        VoxelSculptTool::placementMatrix = comms::cMat4::TranslationXYZ(10, 0, 0);
        ModelPlacing.stored = comms::cMat4::Identity;
        VoxelSculptTool::pivot = comms::cVec3(4, 4, 4);
        VoxelSculptTool::pivotRequest = c.request;
        ApplyPivotRequest();
        // The request is cleared even when it could do nothing, as for the model without faces;
        // otherwise it would be tried again in each frame.
        EXPECT_EQ(VoxelSculptTool::pivotRequest, 0) << c.what;
        EXPECT_EQ(VoxelSculptTool::pivot, c.pivot) << c.what;
        EXPECT_EQ(Origin(ModelPlacing.stored), c.stored) << c.what;
    }
}

TEST_F(ToolFrame, APlacedModelWidensTheRedrawRectOnlyInThePlacingModes) {
    SetPlacementMesh(Square(true), false);
    VoxelSculptTool& tool = GetVoxelTool();
    CurrentVoxMode = 0;
    tool.PrepareFrame();
    // Mode 0 places no model, so the rectangle must still be the empty one from SetUp.
    EXPECT_LT(RedrawRect.width, 0);
    CurrentVoxMode = 31;
    MergeMode = 0;  // merged by the pen: the model follows the pointer
    VoxelCursor.point = comms::cVec3(5, 6, 7);
    tool.PrepareFrame();
    EXPECT_GT(RedrawRect.width, 0);
    // No pen variation is set, so the placed origin is exactly the cursor point.
    EXPECT_EQ(Origin(VoxelSculptTool::placementMatrix), comms::cVec3(5, 6, 7));
}

TEST_F(ToolFrame, ThePreviewIsDrawnFaintThenSolidOncePerMirrorCopy) {
    BufferedRecorder renderer;
    SetPlacementMesh(Square(true), false);
    ASSERT_NE(MergeObject.preview, nullptr);
    // The number serves as a tag: draws with shader 3 are the preview's, whatever else the
    // overlays draw.
    MergeObject.preview->shader = 3;
    VoxelSculptTool& tool = GetVoxelTool();
    const uint8_t wasActive = tool.Active;
    tool.Active = 1;
    CurrentVoxMode = 31;
    struct Case {
        int symmetry;
        // Each symmetry bit set doubles the copies: none gives 1, one gives 2, two give 4.
        int copies;
    } cases[] = {{0, 1}, {1, 2}, {3, 4}};
    for (const Case& c : cases) {
        paint::SymmetryFlags = c.symmetry;
        renderer.Clear();
        tool.DrawToolOverlays();
        int draws = 0;
        for (const auto& d : renderer.draws) draws += d.shader == 3 ? 1 : 0;
        EXPECT_EQ(draws, 2 * c.copies) << c.symmetry;
        const std::vector<std::vector<float>> colours = renderer.ConstantValues("Color");
        // Two colours for any number of copies: the colour is set once for each pass, and all
        // copies of that pass share it.
        ASSERT_EQ(colours.size(), 2u);
        // The faint pass is black at 0.2, the solid one opaque white; their order matters because
        // the second is drawn over the first.
        EXPECT_EQ(colours[0], (std::vector<float>{0, 0, 0, 0.2f}));
        EXPECT_EQ(colours[1], (std::vector<float>{1, 1, 1, 1}));
    }
    tool.Active = wasActive;
}

// A copy waiting in the merge mode with the box handle (as the clone tools
// leave it) is drawn where Enter merges it, wherever the pointer is.
TEST_F(ToolFrame, ACopyPlacedByTheBoxHandleIsMergedWhereItIsShown) {
    BufferedRecorder renderer;
    VolumeObject* volume = VoxLayerTree.AddChildVolume(comms::cMat4::Identity, "Target")->volume;
    CurrentVolume = volume;
    // A 6 x 4 x 8 box whose middle stands at (20, -5, 3), about its own
    // origin as the clone hands it over.
    auto* box = new comms::PolyMesh();
    // The bits of i choose the corner: bit 0 the x side, bit 1 the y side, bit 2 the z side.
    // Corner 5, for example, is (3, -2, 4).
    for (int i = 0; i < 8; ++i) box->positions.Add(comms::cVec3(i & 1 ? 3 : -3, i & 2 ? 2 : -2, i & 4 ? 4 : -4));
    // Corner indices of the six sides, two for each axis; the first one is the side at z = -4.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        box->AddHeader(4, 0, 0);
        for (int k : f) box->AddCorner(k);
    }
    SetPlacementMesh(box, false);
    ASSERT_NE(MergeObject.preview, nullptr);
    MergeObject.preview->shader = 3;
    VoxelSculptTool& tool = GetVoxelTool();
    const uint8_t wasActive = tool.Active;
    tool.Active = 1;
    const int wasMergeMode = MergeMode;
    CurrentVoxMode = 31;
    MergeMode = 1;
    tool.CHandler.CP.placement[3] = comms::cMat4::TranslationXYZ(20, -5, 3);
    // Far from the box, so a placement that wrongly followed the pointer would show up as a large
    // difference.
    VoxelCursor.point = comms::cVec3(-30, 12, 0);  // the pointer elsewhere
    // The frame must be prepared before the overlays, since it turns the handle's placement into
    // the matrix they draw with.
    tool.PrepareFrame();
    tool.DrawToolOverlays();
    // The preview's second draw: its solid pass.
    std::vector<comms::cMat4> passes;
    for (const auto& d : renderer.draws)
        if (d.shader == 3 && d.primitive == renderer.draws.front().primitive) passes.push_back(d.world);
    // One faint and one solid pass with no mirror copies; a third entry would make passes[1]
    // ambiguous.
    ASSERT_EQ(passes.size(), 2u);
    const comms::cMat4 drawn = passes[1];
    // The box starts inside out, so the first corner sets both of its ends.
    comms::cVec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (const comms::cVec3& p : box->positions) {
        // The expected box is taken from the matrix that was really drawn and not from fixed
        // numbers, so the test compares the picture with the merge.
        const comms::cVec4 q = drawn.TransformPoint(p);
        lo = comms::cVec3(std::fmin(lo.x, q.x), std::fmin(lo.y, q.y), std::fmin(lo.z, q.z));
        hi = comms::cVec3(std::fmax(hi.x, q.x), std::fmax(hi.y, q.y), std::fmax(hi.z, q.z));
    }
    {
        testing_support::ModalAnswers no({2, 2});  // the scale question: No
        MergeOnEnter();
    }
    // The merged matter's box, sampled every half unit.
    comms::cVec3 mlo(1e9f, 1e9f, 1e9f), mhi(-1e9f, -1e9f, -1e9f);
    for (float x = -50; x <= 50; x += 0.5f)
        for (float y = -30; y <= 30; y += 0.5f)
            for (float z = -30; z <= 30; z += 0.5f)
                if (volume->SampleTrilinear(x, y, z, false) >= 32768.0f) {
                    // Samples of at least 32768 count as matter, so these are the outermost grid
                    // points inside the merged body.
                    mlo = comms::cVec3(std::fmin(mlo.x, x), std::fmin(mlo.y, y), std::fmin(mlo.z, z));
                    mhi = comms::cVec3(std::fmax(mhi.x, x), std::fmax(mhi.y, y), std::fmax(mhi.z, z));
                }
    for (int a = 0; a < 3; ++a) {
        // Sampling every half unit can miss the surface by up to that much, so the match is asked
        // for within one unit.
        EXPECT_NEAR(mlo[a], lo[a], 1.0f) << "axis " << a;
        EXPECT_NEAR(mhi[a], hi[a], 1.0f) << "axis " << a;
    }
    // The handle belongs to the shared tool and the fixture doesn't reset it, so its placement
    // goes back to the identity here.
    tool.CHandler.CP.placement[3].SetIdentity();
    MergeMode = wasMergeMode;
    tool.Active = wasActive;
}

}  // namespace
}  // namespace voxel
