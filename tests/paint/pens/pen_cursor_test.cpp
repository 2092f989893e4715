/*
 * Draws the pen cursor and checks the line segments, triangles and colours that come out of the
 * batches. The fixture installs a fixed camera and screen projection, puts the shared pen state
 * into a known condition, and undoes this after each test. Its helpers add up the draws already
 * recorded and the vertices still queued, so a check does not depend on whether a batch has been
 * flushed yet. The two tests at the end work without the fixture, on the parameter label and on
 * the projection of a point, and put back by hand the globals they change.
 */
#include "paint/pens/pen_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/pens/general_pen.h"
#include "paint/tools/length_units.h"
#include "paint/strokes/pattern_distortion.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "tests/comms/render/recording_renderer.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;
namespace RS = comms::RenderSystem;

// Byte 3 goes on top, then bytes 0, 1 and 2, so {255, 0, 0, 255} packs to 0xFFFF0000. The casts
// come before the shifts because a uint8_t promotes to int, where 128 or more shifted by 24 would
// reach the sign bit.
uint32_t Argb(const uint8_t c[4]) {
    return uint32_t(c[3]) << 24 | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
}

// The pen cursor drawn through the real batches into the recording renderer;
// the camera looks along +z, the pen axis is the view axis, and no pen shape
// is current.
struct PenCursorTest : ::testing::Test {
    std::unique_ptr<render_testing::RecordingRenderer> renderer;
    comms::cViewer viewer;
    // SetUp hands out the address of this member, so it has to stay alive until TearDown sets the
    // override back to null.
    paint::ScreenProjection projection;
    paint::BasicPenShape* savedPen = nullptr;
    float savedOpacity = 1, savedRadius = 0;
    int savedSymmetry = 0, savedAbove = 0, savedBelow = 0;
    bool savedShape = true, savedAlpha = true;

    void SetUp() override {
        RS::ResetForNewRenderer();
        renderer = std::make_unique<render_testing::RecordingRenderer>();
        const float viewport[4] = {0, 0, 200, 200};
        std::copy(viewport, viewport + 4, viewer.params.viewport);
        viewer.forward = cVec3(0, 0, 1);
        viewer.right = cVec3(1, 0, 0);
        viewer.up = cVec3(0, 1, 0);
        comms::cRender::SetCurrentCamera(&viewer);
        // The 200 x 200 size matches the viewport above. With the identity matrix, world x and y
        // from -1 to 1 span the whole view.
        projection = {comms::cMat4::Identity, 200, 200, 1};
        paint::SetScreenProjectionOverride(&projection);
        // The pointer is only borrowed: it is swapped for null here and put back in TearDown,
        // never deleted.
        savedPen = paint::CurrentPen;
        paint::CurrentPen = nullptr;
        paint::GetPenParam("GeneralPen::ColorOpacity", &savedOpacity);
        savedRadius = paint::PenRadius;
        savedSymmetry = paint::SymmetryFlags;
        savedAbove = ui::opt::MessageAbovePen;
        savedBelow = ui::opt::MessageBelowPen;
        savedShape = ui::opt::ShowPenShape;
        savedAlpha = ui::opt::ShowPenAlpha;
        // The normal is the opposite of viewer.forward, so the ring and disc face the camera and
        // lie in the x-y plane.
        paint::Stroke.PenNormal = cVec3(0, 0, -1);
        paint::SymmetryFlags = 0;
        paint::PaintOrDistortMode = 0;
        ui::opt::MessageAbovePen = ui::opt::MessageBelowPen = 0;
        // A held button changes what is drawn: the left one removes the disc, the right one the
        // symmetry spots.
        for (bool& b : app::Frame().buttons) b = false;
    }
    void TearDown() override {
        paint::CurrentPen = savedPen;
        paint::SetPenParam("GeneralPen::ColorOpacity", savedOpacity);
        paint::PenRadius = savedRadius;
        paint::SymmetryFlags = savedSymmetry;
        paint::PaintOrDistortMode = 0;
        ui::opt::MessageAbovePen = savedAbove;
        ui::opt::MessageBelowPen = savedBelow;
        ui::opt::ShowPenShape = savedShape;
        ui::opt::ShowPenAlpha = savedAlpha;
        for (bool& b : app::Frame().buttons) b = false;
        // The projection and the camera are members of this fixture, so both pointers are
        // withdrawn before it is destroyed.
        paint::SetScreenProjectionOverride(nullptr);
        comms::cRender::SetCurrentCamera(nullptr);
        // Vertices still queued here would otherwise be counted by the helpers in the next test.
        RS::ScreenLines().count = 0;
        RS::WorldLines().count = 0;
        RS::ScreenTriangles().count = 0;
        RS::WorldTriangles().count = 0;
        renderer.reset();
        RS::ResetForNewRenderer();
    }

    // Colours of the world lines drawn or still queued, in order.
    std::vector<uint32_t> WorldLineColours() const {
        // Each segment gives one colour, that of its first vertex, so 64 vertices become 32
        // entries. Recorded draws come before the queue, which keeps the segments in drawing
        // order.
        std::vector<uint32_t> out;
        for (const auto& d : renderer->draws) {
            // A find result of 0 means the key starts with this prefix. Those are the flat
            // cursor's lines, which its own test collects by the same prefix.
            if (d.primitive != comms::PrimLines || renderer->ShaderKey(d.shader).find("LinesPointsUI|") == 0) continue;
            for (int i = 0; i + 1 < d.vertexCount; i += 2) out.push_back(Argb(d.Vertex<comms::ColoredVertex>(i).color));
        }
        const auto& q = RS::WorldLines();
        for (int i = 0; i + 1 < q.count; i += 2) out.push_back(Argb(q[i].color));
        return out;
    }
    int WorldTriangleCount() const {
        // Three vertices make a triangle, so a disc of 32 triangles is 96 vertices, wherever they
        // are at the moment.
        int n = RS::WorldTriangles().count / 3;
        for (const auto& d : renderer->draws)
            if (d.primitive == comms::PrimTriangles && renderer->ShaderKey(d.shader).find("WORLD_SPACE") != std::string::npos)
                n += d.vertexCount / 3;
        return n;
    }
    // Screen squares (spots) queued or drawn, by their first corner's colour.
    std::vector<uint32_t> SpotColours() const {
        // A square is two triangles, so the loops step by six vertices and ignore an incomplete
        // group at the end. The queue is read before the recorded draws, so the result is good for
        // counts and colours but not for drawing order.
        std::vector<uint32_t> out;
        const auto& q = RS::ScreenTriangles();
        for (int i = 0; i + 5 < q.count; i += 6) out.push_back(Argb(q[i].color));
        for (const auto& d : renderer->draws)
            if (d.primitive == comms::PrimTriangles && renderer->ShaderKey(d.shader).find("SCREEN_SPACE") != std::string::npos)
                for (int i = 0; i + 5 < d.vertexCount; i += 6) out.push_back(Argb(d.Vertex<comms::BatchVertex>(i).color));
        return out;
    }
    // The point is off centre with x and y unequal, so a mix-up of the axes shows. Fields not set
    // here keep the defaults of PenCursor.
    static paint::PenCursor At(float radius) {
        paint::PenCursor c;
        c.x = 0.1f;
        c.y = 0.2f;
        c.z = 0.5f;
        c.radius = radius;
        return c;
    }
};

// At opacity 0.5 the colour changes after segment 16, which lies exactly half way round (16 / 32)
// and is still plain. Segments 17 to 31 are marked. With the flag off, the first marked index is
// 32, which the loop never reaches, so the whole ring must be plain.
TEST_F(PenCursorTest, OpacityMarksTheRingBeyondTheOpacity) {
    paint::SetPenParam("GeneralPen::ColorOpacity", 0.5f);
    struct Case {
        bool showOpacity;
        int firstMarked;  // 32: none
    };
    for (const Case c : {Case{true, 17}, Case{false, 32}}) {
        renderer->Clear();
        paint::PenCursor p = At(0.25f);
        p.ShowOpacity = c.showOpacity;
        paint::DrawPenCursor(p);
        const std::vector<uint32_t> lines = WorldLineColours();
        // This has to stop the test on failure, because the loop below indexes 32 entries.
        ASSERT_EQ(lines.size(), 32u) << c.showOpacity;
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(lines[size_t(i)], i >= c.firstMarked ? paint::kPenOpacityRingColour : ui::opt::PenCircleColor)
                << "segment " << i;
        EXPECT_EQ(WorldTriangleCount(), 0);  // no disc without ShowShape
    }
}

// The ring is drawn in each row, so the expected segments are 32 alone, or 32 + 199 = 231 with the
// profile. The disc depends on ShowPenAlpha, while the profile needs either ShowPenShape or the
// cursor's own ShowDepthProfile.
TEST_F(PenCursorTest, DiscAndProfileFollowTheOptions) {
    struct Case {
        bool penShape, penAlpha, depthProfile;
        int triangles, profileLines;
    };
    const Case cases[] = {
        {true, true, false, 32, 199},   // shape on: disc and profile
        {false, true, false, 32, 0},    // "ShowPenShape" off: disc, no profile
        {false, true, true, 32, 199},   // ... but the depth profile still draws
        {true, false, false, 0, 199},   // "ShowPenAlpha" off: no disc
    };
    for (const Case& c : cases) {
        renderer->Clear();
        // WorldLineColours also reads the queue, so segments left over from the previous row would
        // be added to this one.
        RS::WorldLines().count = 0;
        ui::opt::ShowPenShape = c.penShape;
        ui::opt::ShowPenAlpha = c.penAlpha;
        paint::PenCursor p = At(0.25f);
        p.ShowShape = 1;
        p.ShowDepthProfile = c.depthProfile;
        paint::DrawPenCursor(p);
        EXPECT_EQ(WorldTriangleCount(), c.triangles) << c.penShape << c.penAlpha << c.depthProfile;
        EXPECT_EQ(int(WorldLineColours().size()), 32 + c.profileLines) << c.penShape << c.penAlpha << c.depthProfile;
    }
    // The held left button takes the disc away.
    renderer->Clear();
    RS::WorldLines().count = 0;
    // The last row left ShowPenAlpha off. It has to be on again, or the missing disc would say
    // nothing about the button.
    ui::opt::ShowPenShape = ui::opt::ShowPenAlpha = true;
    app::Frame().buttons[0] = true;
    paint::PenCursor p = At(0.25f);
    p.ShowShape = 1;
    paint::DrawPenCursor(p);
    EXPECT_EQ(WorldTriangleCount(), 0);
}

// The disc's first texture coordinates are the material projection's
// through the screen, second coordinate negated: with a placement of
// 1/200 per pixel on the 200 x 200 view, a world point (x, y) lies at
// ((x + 1) / 2, (y - 1) / 2).
TEST_F(PenCursorTest, DiscCarriesTheMaterialProjection) {
    // The fixture does not keep this global, so the test copies it whole and writes it back at the
    // end.
    const paint::TexturePatternTransform saved = paint::MaterialPattern;
    paint::MaterialPattern.HalfViewWidth = paint::MaterialPattern.HalfViewHeight = 100;
    paint::MaterialPattern.ScreenToPattern = comms::cMat4::Identity;
    // Elements 0 and 5 are the x and y scales on the diagonal; 1/200 turns a pixel position of 0
    // to 200 into 0 to 1.
    paint::MaterialPattern.ScreenToPattern.m[0] = paint::MaterialPattern.ScreenToPattern.m[5] = 1.0f / 200;
    ui::opt::ShowPenShape = ui::opt::ShowPenAlpha = true;
    paint::PenCursor p = At(0.25f);
    p.ShowShape = 1;
    paint::DrawPenCursor(p);
    int checked = 0;
    for (const auto& d : renderer->draws) {
        if (d.primitive != comms::PrimTriangles || renderer->ShaderKey(d.shader).find("WORLD_SPACE") == std::string::npos)
            continue;
        for (int i = 0; i < d.vertexCount; ++i) {
            const comms::BatchVertex& v = d.Vertex<comms::BatchVertex>(i);
            EXPECT_NEAR(v.u0, (v.x + 1) / 2, 1e-5f) << i;
            EXPECT_NEAR(v.v0, (v.y - 1) / 2, 1e-5f) << i;
            ++checked;
        }
        // World x 0.1 is pixel (0.1 + 1) * 100 = 110, and 110 / 200 = 0.55. World y 0.2 is pixel
        // 80 from the top, and 80 / 200 = 0.4, negated.
        const comms::BatchVertex& centre = d.Vertex<comms::BatchVertex>(2);  // the disc's centre, (0.1, 0.2)
        EXPECT_NEAR(centre.u0, 0.55f, 1e-5f);
        EXPECT_NEAR(centre.v0, -0.4f, 1e-5f);
    }
    // 32 triangles of 3 vertices. Without this count the test would pass when no disc was drawn at
    // all.
    EXPECT_EQ(checked, 96);
    paint::MaterialPattern = saved;
}

TEST_F(PenCursorTest, SymmetrySpotsAndWhenNothingIsDrawn) {
    // Each copy is a non-empty combination of the set bits. Bit 2 is clear, which rules out 2, 3,
    // 6 and 7.
    paint::SymmetryFlags = 1 | 4;  // X and Z: the copies 1, 4 and 5
    paint::DrawPenCursor(At(0.25f));
    const std::vector<uint32_t> spots = SpotColours();
    ASSERT_EQ(spots.size(), 3u);
    // The top byte is the alpha, so each spot is drawn half transparent.
    for (uint32_t s : spots) EXPECT_EQ(s >> 24, 0x80u);
    EXPECT_EQ(WorldLineColours().size(), 32u);

    // No spots while the right button is held.
    renderer->Clear();
    RS::ScreenTriangles().count = 0;
    RS::WorldLines().count = 0;
    app::Frame().buttons[1] = true;
    paint::DrawPenCursor(At(0.25f));
    EXPECT_TRUE(SpotColours().empty());
    EXPECT_EQ(WorldLineColours().size(), 32u);

    // Nothing while the mask is distorted or painted over; with nothing to
    // distort the selector goes back to painting the model.
    renderer->Clear();
    RS::WorldLines().count = 0;
    paint::PatternImage mask;
    // The picture is a local object, so the pointer to it is cleared again below before the test
    // ends.
    paint::PenMask.Picture = &mask;
    paint::PaintOrDistortMode = 1;
    paint::DrawPenCursor(At(0.25f));
    EXPECT_TRUE(WorldLineColours().empty());
    paint::PenMask.Picture = nullptr;
    // One call does both things: it sets the mode back to 0 and draws the ring at once, not on the
    // next frame.
    paint::DrawPenCursor(At(0.25f));
    EXPECT_EQ(paint::PaintOrDistortMode, 0);
    EXPECT_EQ(WorldLineColours().size(), 32u);
}

// The texture editor's flat cursor: an ellipse by the two zoom factors,
// the opacity arc, the profile graph in its own colours, no spots.
TEST_F(PenCursorTest, FlatCursorIsAnEllipseOfTheZoomFactors) {
    paint::SetPenParam("GeneralPen::ColorOpacity", 0.5f);
    paint::SetPenParam("GeneralPen::PenRadius", 8.0f);
    paint::PenRadius = 8.0f;
    // All three symmetry bits are set, so the check for no spots at the end tests the flat cursor
    // and not a lack of symmetry.
    paint::SymmetryFlags = 7;
    paint::PenCursor flags = At(0.25f);
    flags.ShowOpacity = 1;
    flags.ShowDepthProfile = 1;
    paint::DrawPenCursor(flags);  // stores the flags for the flat cursor
    // The first draw was needed only for its flags. Its ring and spots are thrown away so that the
    // counts below belong to the flat cursor alone.
    renderer->Clear();
    RS::ScreenLines().count = 0;
    RS::ScreenTriangles().count = 0;
    RS::WorldLines().count = 0;

    paint::FlatCursorSpace space;
    space.Pointer[0] = 50, space.Pointer[1] = 60;
    // The factors differ so that swapping them would show: radius 8 gives half axes of 8 / 4 = 2
    // across and 8 / 2 = 4 up.
    space.Zoom[0] = 2, space.Zoom[1] = 4;
    paint::DrawFlatPenCursor(space);
    std::vector<comms::ColoredVertex> lines;
    for (const auto& d : renderer->draws)
        if (d.primitive == comms::PrimLines && renderer->ShaderKey(d.shader).find("LinesPointsUI|") == 0)
            for (int i = 0; i < d.vertexCount; ++i) lines.push_back(d.Vertex<comms::ColoredVertex>(i));
    // That is 462 vertices: 0 to 63 are the ring and 64 is the first of the graph. The indexing
    // below relies on this order.
    ASSERT_EQ(lines.size(), size_t(2 * (32 + 199)));  // the ring, then the graph
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    int arc = 0;
    // Only the first vertex of each segment is read. The ring is closed, so its 32 starting points
    // are all its points.
    for (int i = 0; i < 64; i += 2) {
        const comms::ColoredVertex& v = lines[size_t(i)];
        lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
        lo[1] = std::min(lo[1], v.y), hi[1] = std::max(hi[1], v.y);
        arc += Argb(v.color) == paint::kPenOpacityRingColour;
    }
    EXPECT_NEAR((hi[0] - lo[0]) / 2, 8.0f / 4, 1e-3f);  // radius / second zoom across
    EXPECT_NEAR((hi[1] - lo[1]) / 2, 8.0f / 2, 1e-3f);  // radius / first zoom up
    EXPECT_NEAR((hi[0] + lo[0]) / 2, 50.0f, 1e-3f);
    // 32 segments less the 17 plain ones, the same split as on the cursor in the scene.
    EXPECT_EQ(arc, 15);  // the segments beyond half the ring
    EXPECT_EQ(Argb(lines[64].color), 0xFFFF0000u);  // the depth graph
    EXPECT_TRUE(SpotColours().empty());
}

// Kind 1 shows the depth as a percentage, 0.25 as 25.0%. Kind 2 shows the radius times
// MeasureScale, 7 * 2 = 14.0. Kinds outside 1 to 7 give an empty text. Only the end of the label
// is compared, so the wording before the colon is free to change.
TEST(PenParameterLabel, TextsAndBounds) {
    float savedDepth = 0.5f;
    paint::GetPenParam("GeneralPen::DeepDegree", &savedDepth);
    const float savedRadius = paint::PenRadius;
    paint::SetPenParam("GeneralPen::DeepDegree", 0.25f);
    paint::SetPenParam("GeneralPen::PenRadius", 7.0f);
    const float savedMeasure = paint::GeneralPen::MeasureScale;
    paint::GeneralPen::MeasureScale = 2;
    char text[256];
    struct Case {
        int kind;
        const char* suffix;
    };
    for (const Case c : {Case{1, ": 25.0%"}, Case{2, ": 14.0"}, Case{0, ""}, Case{8, ""}, Case{-1, ""}}) {
        paint::FormatPenParameterLabel(c.kind, text, sizeof text);
        const std::string s = text;
        // The length is tested first because the subtraction is unsigned: a text shorter than the
        // suffix would wrap to a huge position, on which compare throws.
        EXPECT_TRUE(s.size() >= std::strlen(c.suffix) && s.compare(s.size() - std::strlen(c.suffix), std::string::npos,
                                                                   c.suffix) == 0)
            << c.kind << " gave " << s;
        // An empty suffix matches any text, so the kinds out of range need this separate check.
        if (c.kind < 1 || c.kind > 7) EXPECT_TRUE(s.empty());
    }
    // A short buffer is cut, never overrun.
    char small[6];
    // The formatter is told of 4 bytes out of 6. Three characters and the terminator fill bytes 0
    // to 3, so byte 4 must still hold its fill value.
    std::memset(small, 'x', sizeof small);
    paint::FormatPenParameterLabel(1, small, 4);
    EXPECT_EQ(std::strlen(small), 3u);
    EXPECT_EQ(small[4], 'x');
    EXPECT_FLOAT_EQ(paint::PenRadiusDisplayScale(), 2.0f);
    paint::GeneralPen::MeasureScale = savedMeasure;
    paint::SetPenParam("GeneralPen::DeepDegree", savedDepth);
    paint::PenRadius = savedRadius;
    paint::SetPenParam("GeneralPen::PenRadius", savedRadius);
}

TEST(PenCursorProjection, ProjectToScreenDividesByW) {
    // The matrix is copied, not just pointed to, so that SetSceneParams below cannot change what
    // is restored at the end.
    comms::cMat4 saved = *comms::RenderSystem::GetSceneParams();
    comms::cMat4 m = comms::cMat4::Identity;
    m.m[0] = 2;  // x doubled
    comms::RenderSystem::SetSceneParams(m);
    // The matrix turns x into 2 and leaves w at 2, so the division gives (1, 1, 1.5) and w becomes
    // 1. Without the matrix x would be 0.5.
    float p[4] = {1, 2, 3, 2};
    paint::ProjectToScreen(p);
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[1], 1);
    EXPECT_FLOAT_EQ(p[2], 1.5f);
    EXPECT_FLOAT_EQ(p[3], 1);
    float zero[4] = {1, 2, 3, 0};  // w = 0: left as it is
    paint::ProjectToScreen(zero);
    // x is still 1 and not 2, so with w at 0 not even the matrix result is written back.
    EXPECT_FLOAT_EQ(zero[0], 1);
    EXPECT_FLOAT_EQ(zero[3], 0);
    comms::RenderSystem::SetSceneParams(saved);
}

}  // namespace
