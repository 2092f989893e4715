/*
 * Draws a set of response curves over a grid and lets the mouse edit their points. Paint does most
 * of the work: it applies a running drag, brings the curves up to date, draws them from cached
 * polylines and finds the point or curve under the mouse. The press and right-press handlers act
 * on the hover fields that Paint left behind, so they depend on an earlier Paint. A press starts a
 * drag by setting draggedPoint, and the following Paint calls move that point. Edits set the
 * curve's changed flag. The drawing helpers for spots and thick lines come last.
 */
#include "ui/kit/curves_window.h"

#include <vector>

#include <algorithm>
#include <cmath>

#include "app/services/font_pages.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "ui/options/draw2d.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "ui/commands/widget_callbacks.h"

namespace ui {

namespace {

constexpr float kNone = 3.4028235e38f;

uint32_t Rgb(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }
float Clamp01(float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); }

}  // namespace

// Projects the point onto the line and clamps to the segment; s receives the fraction along it.
// For (3,4) against (0,0)-(10,0), s is 0.3 and the distance 4. A segment of zero length gives s =
// 0 and the distance to its start.
float PointSegmentDistance2D(float px, float py, float ax, float ay, float bx, float by, float* s) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
    t = Clamp01(t);
    if (s) *s = t;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

void CurvesWindow::Reset() {
    BaseWidget::Reset();
    curves.Free();
    minX = minY = 0;
    rangeX = rangeY = 1;
    centreColumns = centreRows = 2;
    columns = rows = 10;
    pointSize = 6;
    draggedPoint = hoveredPoint = -1;
    anchoredPoint = -1;
    hoveredCurve = -1;
    hoveredPosition = kNone;
    lineWidth = 1.5f;
    const uint32_t font = opt::FontColor1;
    gridLineColour = gridColumnColour = Rgb(font, 0x30);
    backgroundColour = Rgb(font, 0x10);
    curveColour = markerColour = font;
    frameColour = Rgb(font, 0x80);
    highlightColour = opt::HighlightColor1;
    SetCallback(kEventPaint, NewCallback(this, &CurvesWindow::Paint));
    SetCallback(kEventLeftDown, NewCallback(this, &CurvesWindow::OnPress));
    SetCallback(kEventLeftUp, NewCallback(this, &CurvesWindow::OnRelease));
    SetCallback(kEventRightDown, NewCallback(this, &CurvesWindow::OnRightPress));
}

// Takes fractions of the window with y upwards. In a window at (10,20) sized 200 by 100,
// (0.25,0.75) lands at (60,45).
comms::cVec2 CurvesWindow::ToScreen(float nx, float ny) const {
    return {nx * Width + ScreenX, ScreenY + (1 - ny) * Height};
}

comms::cVec2 CurvesWindow::PointToScreen(int curve, int point) const {
    const One2DCurve* c = CurveAt(curve);
    if (!c || point < 0 || point >= c->PointCount() || !c->Points[point]) return {0, 0};
    const wCurvePoint* p = c->Points[point];
    return ToScreen(Clamp01((p->x - minX) / rangeX), (p->y - minY) / rangeY);
}

// Reads the spline as it stands, without a Rebuild, so the curve has to be brought up to date
// first.
comms::cVec2 CurvesWindow::CurveToScreen(int curve, float t) const {
    const One2DCurve* c = CurveAt(curve);
    if (!c || c->PointCount() < 2) return {0, 0};
    comms::cVec2 v;
    if (!c->SplineAt(t, &v)) return {0, 0};
    return ToScreen(Clamp01((v.x - minX) / rangeX), Clamp01((v.y - minY) / rangeY));
}

comms::cVec2 CurvesWindow::ValueToScreen(int curve, float u) const {
    One2DCurve* c = CurveAt(curve);
    if (!c) return {0, 0};
    const float d = minX + rangeX * u;
    const float v = c->GetValue(d);
    return ToScreen(Clamp01((d - minX) / rangeX), Clamp01((v - minY) / rangeY));
}

// Moves the dragged point by the mouse motion since the last call. hoveredCurve names its curve,
// which works because Paint leaves the hover fields alone during a drag. With a 400 pixel width
// and rangeX 1, 20 pixels move the point by 0.05.
void CurvesWindow::Drag() {
    One2DCurve* c = CurveAt(hoveredCurve);
    if (!c || draggedPoint < 0 || draggedPoint >= c->PointCount() || !c->Points[draggedPoint]) {
        draggedPoint = -1;
        return;
    }
    const InputState& in = Input();
    if (anchoredPoint != draggedPoint) {
        anchoredPoint = draggedPoint;
        anchorX = in.PrevMouseX;
        anchorY = in.PrevMouseY;
    }
    float dx = float(in.MouseX - anchorX) * rangeX / Width;
    float dy = float(in.MouseY - anchorY) * rangeY / Height;
    // The anchor follows the mouse even when the point cannot, so motion past a limit or along a
    // fixed axis is dropped and the point responds at once when the mouse turns back.
    anchorX = in.MouseX;
    anchorY = in.MouseY;
    wCurvePoint* p = c->Points[draggedPoint];
    if (p->State == kCurvePointFixedX) dx = 0;
    if (p->State == kCurvePointFixedY) dy = 0;
    if (dx == 0 && dy == 0) return;
    p->x = std::clamp(p->x + dx, minX, minX + rangeX);
    // Screen y grows downwards and curve y upwards, hence the minus.
    p->y = std::clamp(p->y - dy, minY, minY + rangeY);
    c->Rebuild();
    c->changed = 1;
}

bool CurvesWindow::Paint() {
    float saved[4];
    GetViewportRect(saved);
    SetScissorRect(ScreenX, ScreenY, Width, Height);
    if (Hint.empty()) Hint = GetLocalizedText("CurvesWindow_HELP");
    // Drag divides by the window size, and it comes before the drawing so that this frame shows
    // the moved point.
    if (draggedPoint != -1 && Width > 0 && Height > 0) Drag();

    const float rect[4] = {ScreenX, ScreenY, Width, Height};
    if (backgroundColour) FillRect(rect, 0, backgroundColour);
    if (frameColour) DrawRectFrame(rect, 0, frameColour);
    auto grid = [&](int cols, int rws, uint32_t columnColour) {
        for (int i = 1; i < cols; ++i) {
            const float x = ScreenX + float(i) * Width / float(cols);
            DrawLineZ1(x, ScreenY, x, ScreenY + Height, 0, columnColour);
        }
        for (int j = 1; j < rws; ++j) {
            const float y = ScreenY + float(j) * Height / float(rws);
            DrawLineZ1(ScreenX, y, ScreenX + Width, y, 0, gridLineColour);
        }
    };
    grid(columns, rows, gridColumnColour);
    grid(centreColumns, centreRows, gridLineColour);
    comms::RenderSystem::FlushAll();

    const float px = float(Input().MouseX), py = float(Input().MouseY);
    // These start as the reach in pixels and shrink with each hit, so the nearest wins across
    // curves. A pointSize of 6 gives 4.8 for lines and 7.2 for points.
    float bestCurve = float(pointSize) * 0.8f, bestPoint = float(pointSize) * 1.2f;
    float bestPosition = kNone;
    int bestCurveIndex = -1, bestPointIndex = -1, bestPointCurve = -1;
    for (int ci = 0; ci < curves.Count(); ++ci) {
        One2DCurve* c = curves[ci];
        if (!c || !c->enabled) continue;
        c->Rebuild();
        auto test = [&](const PolylineVertex& a, const PolylineVertex& b, int m, int count) {
            float s = 0;
            const float d = PointSegmentDistance2D(px, py, a.x, a.y, b.x, b.y, &s);
            if (d < bestCurve) {
                bestCurve = d;
                const float t0 = float(m - 1) / float(count - 1), t1 = float(m) / float(count - 1);
                // Turns a hit on a polyline piece into a curve parameter: halfway along piece 50
                // of a line with 201 vertices it is halfway between 0.245 and 0.25, or 0.2475.
                bestPosition = (1 - s) * t0 + s * t1;
                bestCurveIndex = ci;
            }
        };
        // Rebuild has emptied the polyline if the points changed, and a window that moved fails
        // the position test.
        const bool fresh = c->polyline.count > 1 && c->polylineX == int(ScreenX) && c->polylineY == int(ScreenY);
        if (fresh) {
            for (int m = 1; m < c->polyline.count; ++m) test(c->polyline[m - 1], c->polyline[m], m, c->polyline.count);
        } else {
            constexpr int kSamples = 200;
            // The samples are taken first: evaluating the curve may rebuild it,
            // which empties its polylines.
            std::vector<PolylineVertex> line, shadow;
            for (int n = 0; n <= kSamples; ++n) {
                const float t = float(n) / kSamples;
                const comms::cVec2 a = CurveToScreen(ci, t);
                line.push_back({a.x, a.y, curveColour, lineWidth});
                const comms::cVec2 b = ValueToScreen(ci, t);
                shadow.push_back({b.x, b.y, Rgb(curveColour, 0x60), lineWidth});
            }
            c->polylineX = int(ScreenX);
            c->polylineY = int(ScreenY);
            c->polyline.Reset();
            c->shadowPolyline.Reset();
            for (const PolylineVertex& v : line) c->polyline.Add(v);
            for (const PolylineVertex& v : shadow) c->shadowPolyline.Add(v);
            for (int n = 1; n < int(line.size()); ++n) test(line[size_t(n - 1)], line[size_t(n)], n, kSamples + 1);
        }
        DrawThickPolyline(c->shadowPolyline, true, false);
        DrawThickPolyline(c->polyline, true, false);
        const float radius = float(pointSize) * 0.75f;
        // Points of kind 3 are drawn first, hollow, and take no part in picking; the others follow
        // on top.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < c->PointCount(); ++i) {
                const wCurvePoint* p = c->Points[i];
                if (!p || (p->State == 3) != (pass == 0)) continue;
                const comms::cVec2 s = PointToScreen(ci, i);
                DrawSpot(s.x, s.y, radius, curveColour, pass == 0, false);
                if (pass == 1) {
                    const float d = std::hypot(px - s.x, py - s.y);
                    if (d < bestPoint) {
                        bestPoint = d;
                        bestPointIndex = i;
                        bestPointCurve = ci;
                    }
                }
            }
        comms::RenderSystem::FlushAll();
    }

    // OnRelease leaves draggedPoint alone; the drag ends here, once the button is seen up.
    if (!LeftButtonDown()) draggedPoint = anchoredPoint = -1;
    const bool inside = px >= ScreenX && px < ScreenX + Width && py >= ScreenY && py < ScreenY + Height;
    if (draggedPoint == -1 && inside) {
        hoveredPoint = hoveredCurve = -1;
        hoveredPosition = kNone;
        // A point within reach wins over a line, even a nearer one, so pressing near a point grabs
        // it instead of adding another.
        if (bestPointIndex >= 0) {
            hoveredPoint = bestPointIndex;
            hoveredCurve = bestPointCurve;
            const comms::cVec2 s = PointToScreen(hoveredCurve, hoveredPoint);
            DrawSpot(s.x, s.y, float(pointSize), highlightColour, false, true);
        } else if (bestCurveIndex >= 0) {
            hoveredCurve = bestCurveIndex;
            hoveredPosition = bestPosition;
            const comms::cVec2 s = CurveToScreen(hoveredCurve, hoveredPosition);
            DrawSpot(s.x, s.y, float(pointSize), Rgb(markerColour, 0x60), true, true);
        }
    }
    if (hoveredCurve >= 0 || draggedPoint >= 0)
        State2 |= kState2NoDragScroll;
    else
        State2 &= uint8_t(~kState2NoDragScroll);
    SetScissorRect(saved[0], saved[1], saved[2], saved[3]);
    return false;
}

void CurvesWindow::AnchorDrag() {
    anchoredPoint = draggedPoint;
    anchorX = Input().MouseX;
    anchorY = Input().MouseY;
}

bool CurvesWindow::OnPress() {
    One2DCurve* c = CurveAt(hoveredCurve);
    if (draggedPoint != -1 || !c) return true;
    if (hoveredPoint >= 0) {
        draggedPoint = hoveredPoint;
        AnchorDrag();
        return true;
    }
    if (hoveredPosition == kNone) return true;
    const float t = hoveredPosition;
    for (int i = 1; i < c->PointCount(); ++i) {
        const wCurvePoint* next = c->Points[i];
        // The new point goes before the first point whose t is not smaller. With t at 0, 0.4 and
        // 1, a press at 0.6 passes 0.4 and inserts at index 2.
        if (!next || t > next->t) continue;
        comms::cVec2 at;
        if (!c->SplineAt(t, &at)) return true;
        auto* p = new wCurvePoint();
        p->colour = next->colour;
        p->State = 0;
        p->x = at.x;
        p->y = at.y;
        p->SetParentRecursive(&c->Points);
        c->Points.Insert(i, p);
        // Gives the new point its real t, which held a random value until now, and refits the
        // curve through it.
        c->Rebuild();
        draggedPoint = i;
        hoveredPoint = i;
        AnchorDrag();
        c->changed = 1;
        return true;
    }
    return true;
}

// Merges neighbours that ended up closer than pointSize on screen. The measure is in pixels, so
// the same points may merge in a small window and stay apart in a large one.
bool CurvesWindow::OnRelease() {
    for (int ci = 0; ci < curves.Count(); ++ci) {
        One2DCurve* c = curves[ci];
        if (!c) continue;
        for (int j = 1; j < c->PointCount(); ++j) {
            const comms::cVec2 a = PointToScreen(ci, j - 1), b = PointToScreen(ci, j);
            if (std::hypot(a.x - b.x, a.y - b.y) >= float(pointSize)) continue;
            // One merge per pair: the walk goes on with the next pair, so a
            // bunch of close points never loses both of its end points.
            c->changed = 1;
            c->Points.RemoveMember(j == c->PointCount() - 1 ? j - 1 : j);
        }
        c->Rebuild();
    }
    return true;
}

bool CurvesWindow::OnRightPress() {
    One2DCurve* c = CurveAt(hoveredCurve);
    if (c && hoveredPoint >= 0 && hoveredPoint < c->PointCount() && c->Points[hoveredPoint]) {
        wCurvePoint* p = c->Points[hoveredPoint];
        // Cycles 0, 2, 1 and back to 0. A fixed point loses its lock: 4 becomes 0 and 5 becomes 1.
        // Paint's Rebuild picks the change up, since State is part of the key.
        p->State = (p->State + 2) % 3;
        c->changed = 1;
    }
    return true;
}

// Without the shader or the filled texture nothing is drawn; a missing hollow texture falls back
// to the filled one. Radius 6 gives a quad about 16 pixels wide.
void DrawSpot(float x, float y, float radius, uint32_t colour, bool hollow, bool flush) {
    static OnceTexture filled, empty;
    const int shader = HudSmoothShader();
    const int full = filled.Get("textures/spot12.png");
    if (shader < 0 || full < 0) return;
    int texture = full;
    if (hollow) {
        const int e = empty.Get("textures/spot12_empty.png");
        if (e >= 0) texture = e;
    }
    const float h = radius * 1.333f;
    const int tex[3] = {texture, -1, -1};
    const float rect[4] = {x - h, y - h, 2 * h, 2 * h};
    const float uv[4] = {0, 0, 1, 1};
    const uint32_t c[4] = {colour, colour, colour, colour};
    DrawShaderQuad(shader, tex, rect, uv, c);
    if (flush) comms::RenderSystem::FlushAll();
}

// Draws one quad per segment. The offset at a vertex comes from the direction between its two
// neighbours, so adjoining quads share their edge corners and the line has no gaps at bends.
void DrawThickPolyline(const comms::cList<PolylineVertex>& points, bool flush, bool closed) {
    const int n = points.count;
    if (n < 2 || !comms::cRender::GetRenderer()) return;
    static OnceTexture profile;
    const int shader = HudSmoothShader();
    const int texture = profile.Get("textures/lineprofile.png");
    if (shader < 0) return;
    namespace R = comms::RenderSystem;
    R::FlushAll();
    R::SetShaderOverride(shader);
    if (texture >= 0) R::SetTexture(comms::cRender::GetShaderSampler(shader, "s_Sampler0"), texture);
    // An open line repeats its end vertex as the missing neighbour; a closed one wraps, so with n
    // = 5 index -1 becomes 4.
    auto at = [&](int i) -> const PolylineVertex& {
        if (closed) return points[((i % n) + n) % n];
        return points[std::clamp(i, 0, n - 1)];
    };
    // From (0,0) to (10,0) with width 1.5 this gives (0,-1.5). It is added on one side and
    // subtracted on the other, so width is half the drawn thickness.
    auto normal = [](const PolylineVertex& from, const PolylineVertex& to, float width) {
        comms::cVec2 d(to.y - from.y, -(to.x - from.x));
        const float len = std::hypot(d.x, d.y);
        return len > 0 ? d * (width / len) : comms::cVec2(0, 0);
    };
    const int segments = closed ? n : n - 1;
    for (int i = 1; i <= segments; ++i) {
        const PolylineVertex& A = at(i - 1);
        const PolylineVertex& B = at(i);
        const comms::cVec2 nA = normal(at(i - 2), B, A.width);
        const comms::cVec2 nB = normal(A, at(i + 1), B.width);
        const float uA = std::fmin(0.93f, A.width / 32), uB = std::fmin(0.93f, B.width / 32);
        const uint32_t colours[4] = {A.colour, B.colour, A.colour, B.colour};
        const float region[4] = {uA, 0, uB - uA, 1};
        DrawQuadUV({A.x - nA.x, A.y - nA.y, 0}, {B.x - nB.x, B.y - nB.y, 0}, {A.x + nA.x, A.y + nA.y, 0},
                   {B.x + nB.x, B.y + nB.y, 0}, colours, region);
    }
    // The shader is lent for these quads only, so they are drawn now whether
    // or not the caller asked for a flush.
    (void)flush;
    R::FlushAll();
    R::ResetShaderOverride();
    // This function may have bound its own texture, so no glyph page counts as current any more.
    app::CurrentGlyphPage = -1;
}

}  // namespace ui
