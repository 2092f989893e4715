// The guide strokes of the strokes work mode: free-hand points and polyline
// knots added under the pointer, the Ctrl rubber band, splitting at a knot,
// smoothing, sampling onto the sculpture and the spline rebuild of the
// points, the per-frame display with its closing test and knot hover,
// joining end to end, knot drags and finishing the current stroke. Points
// count as near on screen below 8 pixels (ScreenDistance).
#include <chrono>
#include <cmath>
#include <vector>

#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/core/curve.h"
#include "comms/core/log.h"
#include "comms/core/spline.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/stroke_geometry.h"
#include "retopo/tool/retopo_tool.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"

namespace scene {

using comms::cVec3;
using retopo::ScreenDistance;
namespace RS = comms::RenderSystem;

namespace {

// Keeps a list of strokes, each made of free-hand points or of knots from which its points are
// rebuilt. Input goes to the last stroke in the list through AddPoint and RubberBand until
// FinishCurrentStroke, a closing knot or a join ends it; NextPointStartsStroke tells whether a
// stroke is still open for input. After knots change, Resample must run to bring Points into line,
// with surface snapping once an edit is complete and without it during one. Draw also finds the
// knot under the pointer, which SplitAtKnot relies on, and stored stroke indices hold only while
// the list keeps its order.
constexpr float kNearPixels = 8.0f;
constexpr uint32_t kOpenColour = 0xff80ff00u;
constexpr uint32_t kClosedColour = 0xffff8000u;
constexpr uint32_t kWhite = 0xffffffffu;
constexpr uint32_t kBlue = 0xff0000ffu;
constexpr uint32_t kGreen = 0xff00ff00u;

retopo::UV_map_Tool& Tool() { return *retopo::GetUVMapTool(); }

cVec3 ViewDirection() {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    return camera ? camera->forward : cVec3(0, 0, -1);
}

cVec3 Snap(const cVec3& p, const cVec3& direction) {
    return Tool().Mesh.SnapToSurface(p, direction * -1.0f, nullptr, false);
}

template <class T>
float PathLength(const DynArray<T>& list) {
    float length = 0;
    for (int i = 1; i < list.NValues; ++i) length += (list[i].Position - list[i - 1].Position).Length();
    return length;
}

template <class T>
void Reverse(DynArray<T>& list) {
    for (int i = 0, j = list.NValues - 1; i < j; ++i, --j) std::swap(list[i], list[j]);
}

template <class T>
void Remove(DynArray<T>& list, int i) {
    if (i >= 0 && i < list.NValues) list.RemoveRange(i, 1);
}

bool ValidVertex(int v) { return v >= 0 && v < Tool().Mesh.Positions.NValues; }

// The entries of a stroke whose position Smooth averages.
template <class T>
void SmoothEntries(DynArray<T>& list, bool closed) {
    if (list.NValues <= 2) return;
    // Averages read this copy, so an entry already moved does not affect the next one. In an open
    // stroke both ends stay put: heights 0, 3, 0 become 0, 1, 0 before snapping.
    std::vector<cVec3> old;
    for (const T& e : list) old.push_back(e.Position);
    const int count = list.NValues;
    const int m = closed ? count : count - 1;
    for (int h = 1; h < m; ++h) {
        const cVec3 prev = old[h - 1];
        const cVec3 next = h + 1 < count ? old[h + 1] : old[1];
        const cVec3 average = (prev + old[h] + next) * 0.33333334f;
        list[h].Position = Snap(average, list[h].Direction);
    }
    if (closed) list[count - 1] = list[0];
}

// Keeps the colour and sets alpha to 0x30, 48 of 255.
uint32_t Translucent(uint32_t colour) { return (colour & 0x00ffffffu) | 0x30000000u; }

double SteadyMilliseconds() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Resample reads the time in milliseconds through this pointer.
double (*StrokeRebuildClock)() = SteadyMilliseconds;
bool SlowSnappingWarningShown = false;

// ---------------------------------------------------------------------------
// One stroke

void OneDrawnStroke::SampleOnSurface(float density) {
    // Turns a free-hand stroke of at least six points into a knot stroke. Polyline is set and the
    // knots are filled before Resample is called, so Resample does not come back here.
    if (Points.NValues < 6 || Polyline) return;
    Polyline = true;
    Knots.NValues = 0;
    const float L = PathLength(Points);
    if (!(L > 0) || !std::isfinite(L)) return;
    float s = 3.0f * Tool().AutoSplineDencity;
    if (s < 0.2f) s = 0.2f;
    // Knot spacing follows the path length. With AutoSplineDencity 1, density 1 and L = 100, s is
    // 3 and n is 16, giving 17 knots from parameter 0 to 1. n is at least 1, so there are at least
    // two knots.
    const float n = s * density * L / 20.0f + 1.0f;
    const bool sharp = !Tool().SoftSplines;
    const bool both = PickBothSides;
    // Switched on for the ray casts alone; the previous value is put back after the loop.
    PickBothSides = true;
    for (int j = 0; float(j) <= n && j < 1000000; ++j) {
        const DrawnStrokePoint at = PointAt(float(j) / n);
        int face = -1;
        cVec3 hit = AppScene.RayCast(at.Position, at.Direction * -1.0f, &face);
        // A hit that is not finite counts as a miss, and the knot stays at the drawn point.
        if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z)) hit = at.Position;
        DrawnStrokeKnot knot{hit, at.Direction, uint8_t(sharp ? 1 : 0), {0, 0, 0}};
        Knots.Add(knot);
    }
    PickBothSides = both;
    Resample(true);
}

// Rebuilds Points from Knots. snap forces the rebuild and puts each point on the surface; without
// it nothing happens unless NeedsResample is set. A free-hand stroke has no knots and goes through
// SampleOnSurface first when snap is asked for.
void OneDrawnStroke::Resample(bool snap) {
    if (snap && Knots.NValues == 0) {
        SampleOnSurface(1.0f);
        return;
    }
    if (!(NeedsResample || snap) || Knots.NValues == 0) return;
    // Points are dropped before the length test, so a stroke whose knots all coincide ends up with
    // none.
    Points.NValues = 0;
    const float L = PathLength(Knots);
    if (!(L > 0) || !std::isfinite(L)) return;
    std::vector<comms::CurvePoint> keys;
    comms::cSplineTCB<cVec3> directions;
    float cumulative = 0;
    for (int i = 0; i < Knots.NValues; ++i) {
        const DrawnStrokeKnot& k = Knots[i];
        const float step = i > 0 ? (k.Position - Knots[i - 1].Position).Length() : 0;
        cumulative += step;
        const bool last = i == Knots.NValues - 1;
        // A knot on top of the one before it would repeat the same parameter, so it adds no key.
        if (i > 0 && !(step > 0)) continue;
        comms::CurvePoint p;
        p.x = k.Position.x, p.y = k.Position.y, p.z = k.Position.z;
        p.param = last ? 1.0f : cumulative / L;
        p.corner = k.Sharp;
        keys.push_back(p);
        directions.AddKey(p.param, k.Direction, 0, 0, 0);
    }
    if (keys.size() < 2) return;
    comms::CurveSpline curve;
    curve.Build(keys.data(), int(keys.size()), Closed, false);
    if (curve.segments.count == 0) return;
    // At least four points per knot plus two, or about one per 1.5 units if that is more: 5 knots
    // over a length of 150 give max(22, 102) = 102 points.
    const int N = std::max(4 * Knots.NValues + 2, int(L / 1.5f + 2));
    const double start = StrokeRebuildClock();
    for (int e = 0; e < N; ++e) {
        const float f = float(e) / float(N - 1);
        cVec3 p = curve.PointAt(f);
        const cVec3 d = directions.GetKeyValue(f);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        if (snap) p = Snap(p, d);
        Points.Add(DrawnStrokePoint{p, d});
    }
    // The early returns above leave the flag as it was, so the stroke can still be rebuilt later.
    NeedsResample = false;
    const double ms = StrokeRebuildClock() - start;
    if (ui::opt::SnappingMethod2 == 2 && ms > 1500.0 && !SlowSnappingWarningShown) {
        // Set before the dialog opens, so a slow rebuild during the dialog would not open another.
        SlowSnappingWarningShown = true;
        comms::LogMessage("SlowSnappingWarning: %.0f ms\n", ms);
        ui::ShowModalDialog(" ", "SlowSnappingWarning", ui::DialogButtonsOk, 0);
    }
}

// With knots, the points are derived and must be rebuilt; a free-hand stroke's points are the
// source and are smoothed directly.
void OneDrawnStroke::Smooth() {
    if (Polyline) {
        SmoothEntries(Knots, Closed);
        Resample(true);
    } else {
        SmoothEntries(Points, Closed);
    }
}

// ---------------------------------------------------------------------------
// The set

OneDrawnStroke* DrawnStrokeSet::Current() {
    // The stroke being drawn is by convention the last in the list, which EndKnotDrag and
    // JoinAtEnds depend on.
    const int n = StrokeList.Count();
    return n > 0 ? StrokeList[n - 1] : nullptr;
}

// Starts a stroke or extends the current one at the end chosen by DrawAtFront. A valid snapVertex
// replaces the position with the vertex's own and is remembered as the start or end vertex. Points
// are ignored while a knot is dragged.
void DrawnStrokeSet::AddPoint(const cVec3& point, int snapVertex) {
    if (StrokeDragActive) return;
    retopo::ClusteredMesh& mesh = Tool().Mesh;
    cVec3 p = point;
    if (ValidVertex(snapVertex)) p = mesh.Positions[snapVertex];
    else snapVertex = -1;
    const cVec3 view = ViewDirection();
    if (NextPointStartsStroke) {
        OneDrawnStroke* s = new OneDrawnStroke();
        s->StartVertex = snapVertex;
        s->EndVertex = -1;
        s->Points.Add(DrawnStrokePoint{p, view});
        s->SetParent(&StrokeList);
        StrokeList.Add(s);
        NextPointStartsStroke = false;
        return;
    }
    OneDrawnStroke* s = Current();
    if (!s) {
        // There is nothing to extend: this point is dropped, and the next one starts a stroke.
        NextPointStartsStroke = true;
        return;
    }
    if (s->Finished) return;
    // A knot stroke may have no points yet, since a single knot has no length and Resample leaves
    // Points empty; its knot is enough to go on from. Below this line a free-hand stroke has at
    // least one point.
    if (s->Points.NValues == 0 && (s->Knots.NValues == 0 || !s->Polyline)) return;
    const DrawnStrokeKnot knot{p, view, 0, {0, 0, 0}};
    const bool ctrl = app::IsCtrlPressed();
    if (s->DrawAtFront) {
        if (s->Polyline) s->Knots.Insert(0, knot);
        else if (ScreenDistance(p, s->Points[0].Position) > 1.0f) s->Points.Insert(0, DrawnStrokePoint{p, view});
        s->StartVertex = snapVertex;
    } else {
        if (s->Polyline) s->Knots.Add(knot);
        else if (ctrl || ScreenDistance(p, s->Points[s->Points.NValues - 1].Position) > 1.0f)
            s->Points.Add(DrawnStrokePoint{p, view});
        s->EndVertex = snapVertex;
    }
    s->Resample(false);
    // The knot just placed near the first closes the loop there. It is not
    // the loose knot of a rubber band, so it is kept rather than dropped as
    // finishing would.
    const int n = s->Knots.NValues;
    if (s->Polyline && n >= 3 && ScreenDistance(s->Knots[0].Position, s->Knots[n - 1].Position) < kNearPixels) {
        // The last knot becomes an exact copy of the first, the form in which the other methods
        // expect a closed stroke.
        s->Knots[n - 1] = s->Knots[0];
        s->Closed = true;
        s->Finished = true;
        s->Resample(true);
        NextPointStartsStroke = true;
    }
}

// Makes the current stroke a knot stroke whose outermost knot follows the pointer. The first calls
// add knots through AddPoint until there are two; after that the loose knot is moved instead of a
// new one being added. FinishCurrentStroke later removes it.
void DrawnStrokeSet::RubberBand(const cVec3& point, int snapVertex) {
    if (StrokeDragActive || NextPointStartsStroke) return;
    OneDrawnStroke* s = Current();
    if (!s) {
        NextPointStartsStroke = true;
        return;
    }
    if (s->Finished) return;
    s->Polyline = true;
    s->NeedsResample = true;
    if (s->Knots.NValues < 2) {
        AddPoint(point, snapVertex);
        return;
    }
    // The loose knot is at whichever end the stroke grows from.
    DrawnStrokeKnot& loose = s->DrawAtFront ? s->Knots[0] : s->Knots[s->Knots.NValues - 1];
    if (ScreenDistance(point, loose.Position) > 1.0f)
        loose = DrawnStrokeKnot{point, ViewDirection(), uint8_t(Tool().SoftSplines ? 0 : 1), {0, 0, 0}};
}

// Cuts the stroke under the pointer at the hovered knot, and only while no stroke is being drawn.
// A closed stroke is opened there and gives false, since no stroke is added; an open one is cut in
// two and gives true.
bool DrawnStrokeSet::SplitAtKnot() {
    const int count = StrokeList.Count();
    if (!NextPointStartsStroke || HoverStroke < 0 || HoverStroke >= count || HoverKnot <= 0) return false;
    OneDrawnStroke* s = StrokeList[HoverStroke];
    if (!s || !s->Polyline) return false;
    const int n = s->Knots.NValues;
    const int k = HoverKnot;
    if (k >= n) return false;
    auto pull = [](DrawnStrokeKnot& knot, const DrawnStrokeKnot& towards) {
        // Moves a cut end a quarter of the way to its neighbour, so the two new ends no longer
        // coincide: a knot at 0 with its neighbour at 4 goes to 1.
        knot.Position = Snap((knot.Position * 3.0f + towards.Position) * 0.25f, knot.Direction);
    };
    if (s->Closed) {
        if (n <= 2) return false;
        DynArray<DrawnStrokeKnot> rotated;
        // The last knot repeats the first, hence modulo n - 1. With n = 5 and k = 2 the order
        // becomes 2, 3, 0, 1, 2, so the cut knot is at both ends.
        for (int i = 0; i < n; ++i) rotated.Add(s->Knots[(k + i) % (n - 1)]);
        s->Knots.NValues = 0;
        for (const DrawnStrokeKnot& knot : rotated) s->Knots.Add(knot);
        pull(s->Knots[0], rotated[1]);
        pull(s->Knots[n - 1], rotated[n - 2]);
        s->Closed = false;
        s->Resample(true);
        return false;
    }
    // Cutting at the last knot would leave a tail of one knot.
    if (k >= n - 1) return false;
    OneDrawnStroke* tail = new OneDrawnStroke();
    // Both halves keep knot k: with n = 6 and k = 2 the stroke keeps 0 to 2 and the tail gets 2 to
    // 5. The tail has to be copied before the stroke is shortened.
    for (int i = k; i < n; ++i) tail->Knots.Add(s->Knots[i]);
    const DrawnStrokeKnot before = s->Knots[k - 1];
    pull(tail->Knots[0], s->Knots[k + 1]);
    pull(s->Knots[k], before);
    tail->Finished = true;
    tail->Polyline = true;
    // The far end moves to the tail along with its vertex, and the cut ends belong to no vertex.
    tail->EndVertex = s->EndVertex;
    tail->StartVertex = -1;
    s->EndVertex = -1;
    s->Knots.NValues = k + 1;
    tail->SetParent(&StrokeList);
    StrokeList.Add(tail);
    s->Resample(true);
    tail->Resample(true);
    return true;
}

void DrawnStrokeSet::SmoothAll() {
    for (int i = 0; i < StrokeList.Count(); ++i)
        if (StrokeList[i]) StrokeList[i]->Smooth();
}

// Appends the knots of another knot stroke with an end near the point to the current stroke, then
// removes that other stroke. It needs a pen hit and an open current stroke with no end vertex, and
// returns false otherwise.
bool DrawnStrokeSet::JoinAtEnds(const cVec3& point) {
    if (NextPointStartsStroke) return false;
    const int count = StrokeList.Count();
    const scene::PaintScene* scene = CurrentPaintScene;
    const bool onSurface = scene && scene->PenHit.Hit;
    int partner = -1;
    bool atEnd = false;
    // The last stroke is the current one, so it is not a candidate. If several match, the latest
    // in the list wins, its end before its start.
    for (int i = 0; i + 1 < count && onSurface; ++i) {
        const OneDrawnStroke* s = StrokeList[i];
        if (!s || !s->Polyline || s->Knots.NValues < 2) continue;
        if (ScreenDistance(s->Knots[s->Knots.NValues - 1].Position, point) < kNearPixels) partner = i, atEnd = true;
        else if (ScreenDistance(s->Knots[0].Position, point) < kNearPixels) partner = i, atEnd = false;
    }
    OneDrawnStroke* current = Current();
    if (partner < 0 || !current || !current->Polyline) return false;
    OneDrawnStroke* other = StrokeList[partner];
    // Checked before the knots are turned round: a refused join leaves the
    // stroke exactly as it was.
    if (current->EndVertex != -1) return false;
    if (current->DrawAtFront) {
        current->DrawAtFront = false;
        Reverse(current->Knots);
    }
    const int m = other->Knots.NValues;
    if (atEnd) {
        // The partner's meeting knot is left out, as the current stroke already ends there.
        // Joining A B C to the end of D E F gives A B C E D, so the partner's start vertex becomes
        // the new end.
        for (int i = m - 2; i >= 0; --i) current->Knots.Add(other->Knots[i]);
        current->EndVertex = other->StartVertex;
    } else {
        for (int i = 1; i < m; ++i) current->Knots.Add(other->Knots[i]);
        current->EndVertex = other->EndVertex;
    }
    current->Finished = true;
    // Removal shifts the strokes behind the partner, so the stored stroke indices are cleared. The
    // current stroke is held by pointer and stays usable.
    StrokeList.RemoveMember(partner);
    HoverStroke = HoverKnot = -1;
    DragStroke = DragKnot = -1;
    PickedStroke = -1;
    current->Resample(true);
    NextPointStartsStroke = true;
    return true;
}

// Finishes a knot drag by closing the stroke if its ends meet, or by joining it when an end was
// dropped on another stroke. Without a drag it tries to join the current stroke at the cursor.
void DrawnStrokeSet::EndKnotDrag() {
    const scene::PaintScene* scene = CurrentPaintScene;
    const bool onSurface = scene && scene->PenHit.Hit;
    const cVec3 cursor = scene ? scene->PenHit.Point : cVec3(0, 0, 0);
    auto joinAtCursor = [&] {
        // JoinAtEnds refuses while NextPointStartsStroke is set, so the flag is lowered for the
        // call. A successful join sets it again itself; a failed one needs the old value back.
        const bool next = NextPointStartsStroke;
        NextPointStartsStroke = false;
        const bool joined = JoinAtEnds(cursor);
        if (!joined) NextPointStartsStroke = next;
        return joined;
    };
    if (StrokeDragActive && DragStroke >= 0 && DragStroke < StrokeList.Count() && StrokeList[DragStroke]) {
        StrokeDragActive = false;
        OneDrawnStroke* s = StrokeList[DragStroke];
        const int n = s->Knots.NValues;
        if (n > 2 && !s->Closed) {
            if (ScreenDistance(s->Knots[0].Position, s->Knots[n - 1].Position) < kNearPixels) {
                s->Knots[n - 1].Position = s->Knots[0].Position;
                s->Closed = true;
            } else if (onSurface && (DragKnot == 0 || DragKnot == n - 1)) {
                s->DrawAtFront = DragKnot == 0;
                const int last = StrokeList.Count() - 1;
                // JoinAtEnds extends the last stroke, so the dragged one is swapped there and
                // DragStroke follows it.
                std::swap(StrokeList.Values[DragStroke], StrokeList.Values[last]);
                DragStroke = last;
                if (joinAtCursor()) DragStroke = -1;
            }
        }
        // Dragging rebuilt the points without snapping; this puts them on the surface. After a
        // join DragStroke is -1, because JoinAtEnds has already resampled.
        if (DragStroke >= 0 && DragStroke < StrokeList.Count() && StrokeList[DragStroke])
            StrokeList[DragStroke]->Resample(true);
    } else if (onSurface) {
        joinAtCursor();
    }
    DragStroke = -1;
    DragKnot = -1;
}

void DrawnStrokeSet::DragKnotToCursor() {
    if (!StrokeDragActive || DragStroke < 0 || DragStroke >= StrokeList.Count() || !StrokeList[DragStroke]) return;
    OneDrawnStroke* s = StrokeList[DragStroke];
    const int n = s->Knots.NValues;
    if (DragKnot < 0 || DragKnot >= n) return;
    const scene::PaintScene* scene = CurrentPaintScene;
    if (!scene) return;
    DrawnStrokeKnot& knot = s->Knots[DragKnot];
    knot.Position = scene->PenHit.Point;
    knot.Direction = ViewDirection();
    // The first and last knot of a closed stroke are the same place, so dragging one moves the
    // other, or the loop would open.
    if (s->Closed && n > 0) {
        if (DragKnot == 0) s->Knots[n - 1].Position = knot.Position, s->Knots[n - 1].Direction = knot.Direction;
        else if (DragKnot == n - 1) s->Knots[0].Position = knot.Position, s->Knots[0].Direction = knot.Direction;
    }
    s->NeedsResample = true;
    s->Resample(false);
}

// Ends the current stroke and closes it if its ends lie within 8 pixels without being identical.
// The final Resample snaps a knot stroke and turns a free-hand stroke of six or more points into
// knots.
void DrawnStrokeSet::FinishCurrentStroke() {
    if (NextPointStartsStroke) return;
    OneDrawnStroke* s = Current();
    if (s) {
        s->Finished = true;
        auto meets = [](const cVec3& a, const cVec3& b) { return ScreenDistance(a, b) <= kNearPixels && (a - b).Length() > 0; };
        if (!s->Polyline || s->Knots.NValues < 2) {
            s->Closed = false;
            const int n = s->Points.NValues;
            if (n > 2 && meets(s->Points[0].Position, s->Points[n - 1].Position)) {
                s->Points[n - 1] = s->Points[0];
                s->Closed = true;
            }
        } else {
            // Drops the rubber band's loose knot, which followed the pointer and was never placed.
            // This comes before the closing test, which must look at placed knots.
            Remove(s->Knots, s->DrawAtFront ? 0 : s->Knots.NValues - 1);
            const int n = s->Knots.NValues;
            if (n > 2 && meets(s->Knots[0].Position, s->Knots[n - 1].Position)) {
                s->Knots[n - 1] = s->Knots[0];
                s->Closed = true;
            }
        }
        s->Resample(true);
    }
    NextPointStartsStroke = true;
}

// Refreshes Closed while a stroke is being drawn, so its colour shows whether it would close. The
// last point but one is tested too; a finished stroke keeps its state.
void DrawnStrokeSet::UpdateClosing(OneDrawnStroke& s) {
    const int n = s.Points.NValues;
    if (n <= 2 || s.Finished) return;
    const cVec3 first = s.Points[0].Position;
    s.Closed = ScreenDistance(first, s.Points[n - 2].Position) <= kNearPixels ||
               (ScreenDistance(first, s.Points[n - 1].Position) <= kNearPixels &&
                (first - s.Points[n - 1].Position).Length() > 0);
}

// Draws in two passes: faint lines without the depth test, then full colour with it, so parts
// behind the sculpture show through faintly. The first pass also refreshes the closing state and
// the points of unfinished strokes. Without a mesh the start and end vertices get no marker.
void DrawnStrokeSet::Draw(retopo::ClusteredMesh* mesh) {
    // HoverStroke keeps its old value when nothing is near, so HoverKnot is the one that tells
    // whether a knot is hovered.
    HoverKnot = -1;
    const scene::PaintScene* scene = CurrentPaintScene;
    const bool onSurface = scene && scene->PenHit.Hit;
    const cVec3 cursor = scene ? scene->PenHit.Point : cVec3(0, 0, 0);
    const int count = StrokeList.Count();
    auto colourOf = [&](int k, const OneDrawnStroke& s) {
        if (k == PickedStroke) return kWhite;
        return s.Closed ? kClosedColour : kOpenColour;
    };
    auto lines = [](const OneDrawnStroke& s, uint32_t colour) {
        for (int i = 1; i < s.Points.NValues; ++i)
            app::DrawLine3D(s.Points[i - 1].Position, s.Points[i].Position, colour, colour);
    };
    RS::SetDepthTest(false);
    for (int k = 0; k < count; ++k) {
        OneDrawnStroke* s = StrokeList[k];
        if (!s) continue;
        UpdateClosing(*s);
        if (s->Points.NValues > 1 && !s->Finished) s->Resample(false);
        lines(*s, Translucent(colourOf(k, *s)));
        const int n = s->Points.NValues;
        if (!app::IsKeyPressed(1) && n > 0 && onSurface)
            for (const cVec3& end : {s->Points[0].Position, s->Points[n - 1].Position})
                if (ScreenDistance(end, cursor) < kNearPixels) app::DrawDebugMarker(end.x, end.y, end.z, 8.0f, kBlue);
        if (mesh)
            for (int v : {s->StartVertex, s->EndVertex})
                if (v >= 0 && v < mesh->Positions.NValues)
                    app::DrawDebugMarker(mesh->Positions[v].x, mesh->Positions[v].y, mesh->Positions[v].z, 8.0f, kGreen);
    }
    // Flushed before the state change, so the batched faint lines are drawn with the depth test
    // still off.
    RS::FlushAll();
    RS::SetDepthTest(true);
    for (int k = 0; k < count; ++k) {
        const OneDrawnStroke* s = StrokeList[k];
        if (!s) continue;
        const uint32_t colour = colourOf(k, *s);
        lines(*s, colour);
        for (int m = 0; m < s->Knots.NValues; ++m) {
            const cVec3 p = s->Knots[m].Position;
            if (ScreenDistance(p, cursor) < kNearPixels) {
                app::DrawDebugMarker(p.x, p.y, p.z, 8.0f, kWhite);
                // A later match overwrites an earlier one, so on a closed stroke the shared first
                // and last knot reports the last index, which SplitAtKnot accepts where it refuses
                // 0.
                HoverStroke = k;
                HoverKnot = m;
            } else {
                // A 3 x 3 pixel square in the stroke's colour, just in front
                // of the knot so that the surface under it does not hide it.
                cVec3 at = p;
                paint::WorldToScreenPoint(at);
                // A knot that does not project to finite screen coordinates gets no square.
                if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) {
                    const float square[4] = {at.x - 1.5f, at.y - 1.5f, 3.0f, 3.0f};
                    ui::FillRect(square, at.z - 0.00001f, colour);
                }
            }
        }
    }
    RS::FlushAll();
}

}  // namespace scene
