#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/frame/paint_room_state.h"
#include "comms/render/batches.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/uv_tool_records.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/retopo/uv/pointer_fixture.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using scene::DrawnStrokeKnot;
using scene::DrawnStrokePoint;
using scene::OneDrawnStroke;

class Strokes : public testing::PointerView {
protected:
    scene::DrawnStrokeSet& set = tool.Strokes;
    // A polyline stroke of knots appended to the set.
    OneDrawnStroke* Polyline(const std::vector<cVec3>& knots, bool closed = false) {
        OneDrawnStroke* s = new OneDrawnStroke();
        for (const cVec3& p : knots) s->Knots.Add(DrawnStrokeKnot{p, cVec3(0, 0, -1), 0, {0, 0, 0}});
        s->Polyline = true;
        s->Closed = closed;
        s->SetParent(&set.StrokeList);
        set.StrokeList.Add(s);
        return s;
    }
    OneDrawnStroke* Freehand(const std::vector<cVec3>& points) {
        OneDrawnStroke* s = new OneDrawnStroke();
        for (const cVec3& p : points) s->Points.Add(DrawnStrokePoint{p, cVec3(0, 0, -1)});
        s->SetParent(&set.StrokeList);
        set.StrokeList.Add(s);
        return s;
    }
    float U(float pixels) const { return PixelsToUnits(pixels); }
};

// The straight cut keeps to one screen axis when Shift was held as it was
// pressed, whatever Shift does before the release.
TEST_F(Strokes, TheStraightCutTakesItsAxisLockAtThePress) {
    tool.UV_WorkMode = 12;
    for (const bool shiftAtPress : {true, false}) {
        SCOPED_TRACE(shiftAtPress);
        keys.MoveTo(100, 100);
        Modifiers(shiftAtPress, false);
        tool.StrokePress(false, cVec3(0, 0, 0));
        ASSERT_TRUE(tool.StraightDrag);
        Modifiers(!shiftAtPress, false);
        keys.MoveTo(160, 120);
        float end[2];
        tool.StraightCutEnd(end);
        const float dx = end[0] - tool.DragStart[0], dy = end[1] - tool.DragStart[1];
        if (shiftAtPress) {
            EXPECT_NE(dx, 0.0f);
            EXPECT_EQ(dy, 0.0f);  // the wider of the two offsets stays
        } else {
            EXPECT_NE(dx, 0.0f);
            EXPECT_NE(dy, 0.0f);
        }
        tool.StraightDrag = false;
        set.StrokeDragActive = false;
    }
    Modifiers(false, false);
}

// The red lines of a frame's draws, as (x0, y0, z0, x1, y1, z1) each.
std::vector<std::vector<float>> RedLines(const render_testing::RecordingRenderer& r) {
    std::vector<std::vector<float>> out;
    for (const render_testing::RecordedDraw& d : r.draws) {
        if (d.primitive != comms::PrimLines || d.stride != int(sizeof(comms::ColoredVertex))) continue;
        for (int i = 0; i + 1 < d.vertexCount; i += 2) {
            const auto& a = d.Vertex<comms::ColoredVertex>(i);
            const auto& b = d.Vertex<comms::ColoredVertex>(i + 1);
            const bool red = a.color[0] == 255 && a.color[1] == 0 && a.color[2] == 0 && a.color[3] == 255 &&
                             b.color[0] == 255 && b.color[1] == 0 && b.color[2] == 0 && b.color[3] == 255;
            if (red) out.push_back({a.x, a.y, a.z, b.x, b.y, b.z});
        }
    }
    return out;
}

// While a straight cut is dragged the view shows one red screen line from
// where the press fell to the pointer, kept to the wider axis when Shift
// was held at the press; none once the cut is let go.
TEST_F(Strokes, TheDraggedStraightCutShowsARedLineToThePointer) {
    render_testing::RecordingRenderer renderer;
    tool.UV_WorkMode = 12;
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        keys.MoveTo(100, 100);
        Modifiers(shift, false);
        tool.StrokePress(false, cVec3(0, 0, 0));
        Modifiers(false, false);
        keys.MoveTo(160, 120);
        renderer.Clear();
        tool.RenderScene();
        const auto lines = RedLines(renderer);
        ASSERT_EQ(lines.size(), 1u);
        const std::vector<float>& l = lines[0];
        // Screen lines are stored with y up: the two ends keep their
        // difference with the sign turned.
        EXPECT_EQ(l[0], tool.DragStart[0]);
        EXPECT_EQ(l[3], tool.DragStart[0] + 60.0f);
        EXPECT_EQ(l[1] - l[4], shift ? 0.0f : 20.0f);
        EXPECT_EQ(l[2], 0.0f);
        EXPECT_EQ(l[5], 0.0f);
        tool.StraightDrag = false;
        set.StrokeDragActive = false;
        renderer.Clear();
        tool.RenderScene();
        EXPECT_TRUE(RedLines(renderer).empty());
    }
}

// Points go onto the surface only while a stroke begun in the view runs: a
// press on a panel dragged over the model draws nothing.
TEST_F(Strokes, OnlyAStrokeBegunInTheViewAddsPoints) {
    tool.UV_WorkMode = 12;
    const bool saved = app::PaintRoom().strokeActive;
    Cursor(cVec3(1, 1, 0));
    keys.Hold(1, true);
    for (const bool inView : {false, true}) {
        SCOPED_TRACE(inView);
        app::PaintRoom().strokeActive = inView;
        tool.OnMouseMove();
        Cursor(cVec3(4, 1, 0));
        tool.OnMouseMove();
        EXPECT_EQ(set.StrokeList.Count(), inView ? 1 : 0);
    }
    // The stroke stops with the button, even in the frame the view's stroke
    // flag is still up.
    keys.Hold(1, false);
    const int points = set.StrokeList[0]->Points.NValues;
    Cursor(cVec3(8, 1, 0));
    tool.OnMouseMove();
    EXPECT_EQ(set.StrokeList[0]->Points.NValues, points);
    EXPECT_EQ(set.StrokeList.Count(), 1);
    app::PaintRoom().strokeActive = saved;
}

// Takes every modal box at once, noting its caption and text.
std::vector<std::string> g_boxes;
void AnswerBox(bool (*)()) {
    ui::DialogState& d = ui::Dialog();
    if (d.CloseFramesLeft > 0) return;
    g_boxes.push_back(d.OpenDialogCaption + "|" + d.OpenDialogText);
    d.DialogResult = 1;
}
double g_clockMs = 0, g_rebuildMs = 0;
// Each reading moves on by the rebuild time, the span between a rebuild's
// start and end.
double RebuildClock() { return g_clockMs += g_rebuildMs; }

// A rebuild that snaps by nearest point and takes over 1.5 seconds warns
// once in a run; other snapping methods and quicker rebuilds never do.
TEST_F(Strokes, ASlowNearestPointRebuildWarnsOncePerRun) {
    const ui::DialogPlatform platform = ui::GetDialogPlatform();
    ui::GetDialogPlatform().runModalLoop = AnswerBox;
    double (*clock)() = scene::StrokeRebuildClock;
    scene::StrokeRebuildClock = RebuildClock;
    const int method = ui::opt::SnappingMethod2;
    const bool shown = scene::SlowSnappingWarningShown;
    scene::SlowSnappingWarningShown = false;
    g_boxes.clear();
    OneDrawnStroke* s = Polyline({{0, 0, 0}, {8, 0, 0}, {8, 8, 0}});
    struct Case {
        int method;
        double ms;
        size_t boxes;  // shown so far
    } cases[] = {
        {1, 5000, 0}, {0, 5000, 0}, {2, 1500, 0}, {2, 1600, 1}, {2, 5000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.method << " " << c.ms);
        ui::opt::SnappingMethod2 = c.method;
        g_rebuildMs = c.ms;
        s->Resample(true);
        EXPECT_GT(s->Points.NValues, 0);
        EXPECT_EQ(g_boxes.size(), c.boxes);
    }
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes[0], "SlowSnappingWarning| ");
    ui::opt::SnappingMethod2 = method;
    scene::SlowSnappingWarningShown = shown;
    scene::StrokeRebuildClock = clock;
    ui::GetDialogPlatform() = platform;
    ui::Dialog() = ui::DialogState{};
}

TEST_F(Strokes, PointsStartAStrokeAndDropNearRepeatsUnlessCtrlIsHeld) {
    set.NextPointStartsStroke = false;
    set.AddPoint(cVec3(0, 0, 0), -1);  // no stroke yet: only the flag
    EXPECT_EQ(set.StrokeList.Count(), 0);
    EXPECT_TRUE(set.NextPointStartsStroke);
    set.AddPoint(cVec3(0, 0, 0), -1);
    ASSERT_EQ(set.StrokeList.Count(), 1);
    OneDrawnStroke& s = *set.StrokeList[0];
    set.AddPoint(cVec3(U(0.5f), 0, 0), -1);
    EXPECT_EQ(s.Points.NValues, 1);
    set.AddPoint(cVec3(U(1.5f), 0, 0), -1);
    EXPECT_EQ(s.Points.NValues, 2);
    Modifiers(false, true);
    set.AddPoint(cVec3(U(1.7f), 0, 0), -1);
    EXPECT_EQ(s.Points.NValues, 3);
    // A snap vertex puts the point onto it and ties the end.
    Modifiers(false, false);
    const int v = tool.Mesh.AddVertex(cVec3(5, 5, 0), cVec3(0, 0, 1));
    set.AddPoint(cVec3(4, 4, 0), v);
    EXPECT_EQ(s.EndVertex, v);
    EXPECT_EQ(s.Points[s.Points.NValues - 1].Position.x, 5.0f);
}

TEST_F(Strokes, APolylineClosesAtItsThirdKnotNearTheFirst) {
    OneDrawnStroke* s = Polyline({{0, 0, 0}, {8, 0, 0}});
    set.NextPointStartsStroke = false;
    set.AddPoint(cVec3(8, 8, 0), -1);
    EXPECT_FALSE(s->Finished);
    set.AddPoint(cVec3(U(3), 0.0f, 0), -1);  // its ends 3 pixels apart
    EXPECT_TRUE(s->Finished);
    EXPECT_TRUE(s->Closed);
    ASSERT_EQ(s->Knots.NValues, 4);
    EXPECT_EQ(s->Knots[3].Position.x, 0.0f);
    EXPECT_TRUE(set.NextPointStartsStroke);
    // A closed polyline of three knots rebuilds at least 14 points.
    OneDrawnStroke* t = Polyline({{0, 0, 0}, {8, 0, 0}, {4, 6, 0}, {0, 0, 0}}, true);
    t->Resample(true);
    EXPECT_GE(t->Points.NValues, 14);
    // Coinciding knots keep no points.
    OneDrawnStroke* u = Polyline({{1, 1, 0}, {1, 1, 0}, {1, 1, 0}});
    u->Resample(true);
    EXPECT_EQ(u->Points.NValues, 0);
}

TEST_F(Strokes, FinishingClosesWithinEightPixelsOnly) {
    struct Case {
        const char* what;
        float endPixels;  // the last point's offset from the first
        int points;
        bool closed;
    } cases[] = {
        {"8 pixels", 7.9f, 4, true},
        {"9 pixels", 9.0f, 4, false},
        {"the same place", 0.0f, 4, false},
        {"two points", 1.0f, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        std::vector<cVec3> points;
        if (c.points == 4) points = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
        else points = {{0, 0, 0}};
        points.push_back(cVec3(U(c.endPixels), 0, 0));
        OneDrawnStroke* s = Freehand(points);
        set.NextPointStartsStroke = false;
        set.FinishCurrentStroke();
        EXPECT_EQ(s->Closed, c.closed);
        EXPECT_TRUE(s->Finished);
        EXPECT_TRUE(set.NextPointStartsStroke);
    }
    // Twice in a row changes nothing the second time.
    OneDrawnStroke* s = set.StrokeList[0];
    const int n = s->Points.NValues;
    set.FinishCurrentStroke();
    EXPECT_EQ(s->Points.NValues, n);
}

TEST_F(Strokes, FinishingAPolylineDropsItsLooseKnot) {
    for (const bool front : {false, true}) {
        Reset();
        OneDrawnStroke* s = Polyline({{0, 0, 0}, {5, 0, 0}, {9, 9, 0}});
        s->DrawAtFront = front;
        set.NextPointStartsStroke = false;
        set.FinishCurrentStroke();
        ASSERT_EQ(s->Knots.NValues, 2);
        EXPECT_EQ(s->Knots[0].Position.x, front ? 5.0f : 0.0f);
        EXPECT_GT(s->Points.NValues, 0);
    }
}

TEST_F(Strokes, SplittingAtAKnotOpensOrCuts) {
    // Open: the stroke ends at knot 2, a new finished one takes 2 .. end.
    OneDrawnStroke* open = Polyline({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}});
    open->EndVertex = 7;
    set.HoverStroke = 0;
    for (const int knot : {0, 3}) {
        set.HoverKnot = knot;  // the first and the last never split
        EXPECT_FALSE(set.SplitAtKnot());
    }
    set.HoverKnot = 2;
    ASSERT_TRUE(set.SplitAtKnot());
    ASSERT_EQ(set.StrokeList.Count(), 2);
    OneDrawnStroke* tail = set.StrokeList[1];
    EXPECT_EQ(open->Knots.NValues, 3);
    EXPECT_EQ(tail->Knots.NValues, 2);
    EXPECT_FLOAT_EQ(tail->Knots[0].Position.x, 9.0f);  // a quarter towards 12
    EXPECT_FLOAT_EQ(open->Knots[2].Position.x, 7.0f);  // a quarter towards 4
    EXPECT_EQ(tail->EndVertex, 7);
    EXPECT_EQ(open->EndVertex, -1);
    EXPECT_TRUE(tail->Finished);
    // Closed: rotated to start at the knot and opened there.
    Reset();
    OneDrawnStroke* ring = Polyline({{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 8, 0}, {0, 0, 0}}, true);
    set.HoverStroke = 0;
    set.HoverKnot = 2;
    EXPECT_FALSE(set.SplitAtKnot());
    EXPECT_FALSE(ring->Closed);
    ASSERT_EQ(ring->Knots.NValues, 5);
    EXPECT_FLOAT_EQ(ring->Knots[0].Position.y, 8.0f);
    EXPECT_FLOAT_EQ(ring->Knots[0].Position.x, 6.0f);  // pulled towards (0, 8)
    EXPECT_FLOAT_EQ(ring->Knots[4].Position.y, 6.0f);  // pulled towards (8, 0)
    EXPECT_EQ(set.StrokeList.Count(), 1);
}

TEST_F(Strokes, JoiningTakesTheOtherPolylinesKnots) {
    Cursor(cVec3(20, 0, 0));
    struct Case {
        bool atItsEnd;
        float firstX;  // the partner's knot appended first
        int endVertex;
    } cases[] = {{true, 16, 3}, {false, 24, 4}};
    for (const Case& c : cases) {
        Reset();
        OneDrawnStroke* other = c.atItsEnd ? Polyline({{12, 0, 0}, {16, 0, 0}, {20, 0, 0}})
                                           : Polyline({{20, 0, 0}, {24, 0, 0}, {28, 0, 0}});
        other->StartVertex = 3, other->EndVertex = 4;
        OneDrawnStroke* current = Polyline({{0, 0, 0}, {20, 0, 0}});
        set.NextPointStartsStroke = false;
        ASSERT_TRUE(set.JoinAtEnds(cVec3(20, 0, 0)));
        ASSERT_EQ(set.StrokeList.Count(), 1);
        EXPECT_EQ(set.StrokeList[0], current);
        ASSERT_EQ(current->Knots.NValues, 4);
        EXPECT_EQ(current->Knots[2].Position.x, c.firstX);
        EXPECT_EQ(current->EndVertex, c.endVertex);
        EXPECT_TRUE(current->Finished);
        EXPECT_EQ(set.HoverKnot, -1);
    }
    // Tied to a vertex at its end already: no join.
    Reset();
    Polyline({{20, 0, 0}, {24, 0, 0}});
    Polyline({{0, 0, 0}, {20, 0, 0}})->EndVertex = 1;
    set.NextPointStartsStroke = false;
    EXPECT_FALSE(set.JoinAtEnds(cVec3(20, 0, 0)));
    EXPECT_EQ(set.StrokeList.Count(), 2);
}

// A knot away from the pointer is a 3 x 3 pixel square of its stroke's
// colour on the screen, centred where the knot projects and just in front
// of it: orange for an open stroke, yellow-green for a closed one, white
// for the picked one.
TEST_F(Strokes, KnotsAwayFromThePointerShowAsSmallSquaresOfTheStrokeColour) {
    struct Case {
        bool closed, picked;
        uint8_t r, g, b;
    };
    const Case cases[] = {{false, false, 0x80, 0xff, 0x00}, {true, false, 0xff, 0x80, 0x00}, {false, true, 0xff, 0xff, 0xff}};
    render_testing::RecordingRenderer renderer;
    tool.UV_WorkMode = 12;
    // The camera looks down -z from 50 units: the origin is the centre of
    // the 400 x 200 view.
    const comms::cVec4 clip = camera.viewProjection.TransformPoint(cVec3(0, 0, 0));
    const float knotDepth = clip.z / clip.w;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.closed) + 2 * int(c.picked));
        Reset();
        OneDrawnStroke* s = Polyline({{0, 0, 0}, {-12, 6, 0}}, c.closed);
        s->Finished = true;
        set.PickedStroke = c.picked ? 0 : -1;
        Cursor(cVec3(15, -5, 0));
        renderer.Clear();
        tool.RenderScene();
        // The screen triangles of the stroke's colour near the view's centre.
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        int found = 0;
        for (const render_testing::RecordedDraw& d : renderer.draws) {
            if (d.primitive != comms::PrimTriangles || d.stride != int(sizeof(comms::BatchVertex))) continue;
            for (int i = 0; i < d.vertexCount; ++i) {
                const auto& v = d.Vertex<comms::BatchVertex>(i);
                if (v.color[0] != c.r || v.color[1] != c.g || v.color[2] != c.b || v.color[3] != 255) continue;
                if (std::fabs(v.x - 200.0f) > 10.0f) continue;
                ++found;
                const float p[3] = {v.x, v.y, v.z};
                for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
            }
        }
        ASSERT_GT(found, 0);
        EXPECT_FLOAT_EQ(hi[0] - lo[0], 3.0f);
        EXPECT_FLOAT_EQ(hi[1] - lo[1], 3.0f);
        EXPECT_FLOAT_EQ((lo[0] + hi[0]) / 2, 200.0f);
        EXPECT_EQ(lo[2], hi[2]);
        EXPECT_LT(lo[2], knotDepth);
        EXPECT_NEAR(lo[2], knotDepth - 0.00001f, 1e-6f);
    }
    set.PickedStroke = -1;
}

TEST_F(Strokes, DraggingTheFirstKnotOfAClosedStrokeMovesTheLast) {
    OneDrawnStroke* ring = Polyline({{0, 0, 0}, {8, 0, 0}, {8, 8, 0}, {0, 0, 0}}, true);
    set.StrokeDragActive = true;
    set.DragStroke = 0;
    set.DragKnot = 0;
    Cursor(cVec3(-2, -1, 0));
    set.DragKnotToCursor();
    EXPECT_EQ(ring->Knots[3].Position.x, -2.0f);
    EXPECT_EQ(ring->Knots[3].Position.y, -1.0f);
    // A stale drag index after the strokes changed is ignored.
    set.DragStroke = 5;
    set.DragKnotToCursor();
    set.EndKnotDrag();
    EXPECT_EQ(set.DragStroke, -1);
}

TEST_F(Strokes, SmoothingLeavesShortStrokesAndEndsAlone) {
    OneDrawnStroke* two = Freehand({{0, 0, 0}, {3, 3, 0}});
    OneDrawnStroke* three = Freehand({{0, 0, 0}, {3, 3, 0}, {6, 0, 0}});
    set.SmoothAll();
    EXPECT_EQ(two->Points[1].Position.y, 3.0f);
    EXPECT_FLOAT_EQ(three->Points[1].Position.y, 1.0f);
    EXPECT_EQ(three->Points[0].Position.x, 0.0f);
    EXPECT_EQ(three->Points[2].Position.x, 6.0f);
}

TEST_F(Strokes, AShortFreehandStrokeIsNeverSampledIntoKnots) {
    OneDrawnStroke* s = Freehand({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    s->SampleOnSurface(1.0f);
    EXPECT_FALSE(s->Polyline);
    EXPECT_EQ(s->Knots.NValues, 0);
}

}  // namespace
}  // namespace retopo
