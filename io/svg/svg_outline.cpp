/*
 * Turns the elements of an SVG document into flat contours and appends them to a stroke's point
 * list. ImportSvgOutline reads the file and renders it with the callback table built here and an
 * SvgImportState as closure. Group and element callbacks save and restore the transform, path and
 * shape callbacks add flattened points to the open contour, and the end of an element files its
 * contours as one shape. Points are stored already transformed, while the pen position stays in
 * the element's own coordinates, because the next curve or arc is worked out from there.
 */
#include "io/svg/svg_outline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "io/foreign/foreign_codecs.h"
#include "platform/win32/diskfile.h"

namespace io {
namespace {

using svg::Length;
using svg::Unit;

// Distance of a cubic's control points from the ends of a quarter ellipse, as a fraction of the
// radius: 4/3 * (sqrt(2) - 1).
constexpr double kKappa = 0.5522847498;
// Flattening levels above this would give millions of points for one curve.
constexpr int kMaxFlattenLevel = 10;
// An arc gets this many equal angle steps whatever its size; the flattening tolerance plays no
// part in it.
constexpr int kArcSteps = 40;

// The cast is unchecked, so the table works only with an SvgImportState as the closure.
SvgImportState& State(void* c) { return *static_cast<SvgImportState*>(c); }

// The matrix is {a, b, c, d, e, f}, with x' = a*x + c*y + e and y' = b*x + d*y + f. Under {2, 0,
// 0, 2, 10, 0} the point (3, 4) is stored as (16, 8), while current stays (3, 4). Storing the
// mapped point in current would transform the next curve's start twice.
void AddPoint(SvgImportState& s, double x, double y) {
    const double* m = s.transform;
    s.contour.points.push_back({m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]});
    s.current[0] = x, s.current[1] = y;
}

// An empty contour is passed over, so the first move of an element files nothing.
void FlushContour(SvgImportState& s) {
    if (!s.contour.points.empty()) s.elementContours.push_back(s.contour);
    s.contour.points.clear();
}

// Undoes the matching PushTransform. With an empty stack the transform stays as it is.
void RestoreTransform(SvgImportState& s) {
    if (s.stack.empty()) return;
    std::memcpy(s.transform, s.stack.back().data(), sizeof s.transform);
    s.stack.pop_back();
}

// The saved copy has two uses: RestoreTransform brings it back, and until then ApplySvgTransform
// takes it as the parent matrix.
void PushTransform(SvgImportState& s) {
    std::array<double, 6> t;
    std::memcpy(t.data(), s.transform, sizeof s.transform);
    s.stack.push_back(t);
}

// Flattens a cubic from the current point into equal steps of t. dd measures how far the control
// points are from even spacing. Doubling the segments cuts the error to a quarter, hence half the
// logarithm as level. With tolerance 0.5 and dd = 64, log2(96) rounds up to 7, level is 3 and n is
// 10.
void Cubic(SvgImportState& s, double x1, double y1, double x2, double y2, double x3, double y3) {
    const double x0 = s.current[0], y0 = s.current[1];
    const double dd = std::max(std::fabs(x0 - 2 * x1 + x2) + std::fabs(y0 - 2 * y1 + y2),
                               std::fabs(x1 - 2 * x2 + x3) + std::fabs(y1 - 2 * y2 + y3));
    int level = 0;
    // Evenly spaced control points give dd = 0, whose logarithm is minus infinity and could not be
    // converted to int. They keep level 0, which is three segments.
    if (dd > 0) {
        const double c = std::ceil(std::log2(dd / s.tolerance * 0.75));
        // Nearly straight segments (negative levels) take level 0; the cap
        // also catches huge or non-finite coordinates.
        level = !(c < 2.0 * kMaxFlattenLevel) ? kMaxFlattenLevel : std::max(0, int(c) / 2);
    }
    const int n = (1 << level) + 2;
    // The start point (i = 0) is not added again. At i = n the weights are exactly 0, 0, 0, 1, so
    // the pen ends on the given end point.
    for (int i = 1; i <= n; ++i) {
        const double t = double(i) / n, u = 1 - t;
        const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        AddPoint(s, w0 * x0 + w1 * x1 + w2 * x2 + w3 * x3, w0 * y0 + w1 * y1 + w2 * y2 + w3 * y3);
    }
}

int BeginGroup(void* c, double) {
    PushTransform(State(c));
    return 0;
}
// Clearing both lists keeps the contours of one element out of the next one's shape.
int BeginElement(void* c) {
    SvgImportState& s = State(c);
    s.contour.points.clear();
    s.elementContours.clear();
    PushTransform(s);
    return 0;
}
// A contour still open here is filed as well, so paths without a close command and plain lines are
// kept. An element without contours adds no shape.
int EndElement(void* c) {
    SvgImportState& s = State(c);
    if (!s.contour.points.empty()) s.elementContours.push_back(s.contour);
    if (!s.elementContours.empty()) s.shapes.push_back(s.elementContours);
    RestoreTransform(s);
    return 0;
}
int EndGroup(void* c, double) {
    RestoreTransform(State(c));
    return 0;
}
// Files the open contour first, so a path with two moves gives two contours within the same shape.
int MoveTo(void* c, double x, double y) {
    SvgImportState& s = State(c);
    FlushContour(s);
    AddPoint(s, x, y);
    return 0;
}
int LineTo(void* c, double x, double y) {
    AddPoint(State(c), x, y);
    return 0;
}
int CurveTo(void* c, double x1, double y1, double x2, double y2, double x3, double y3) {
    Cubic(State(c), x1, y1, x2, y2, x3, y3);
    return 0;
}
// Raises the quadratic to the equal cubic: both control points lie two thirds of the way from an
// end to the quadratic's control point. From (0, 0) by (3, 3) to (6, 0) they become (2, 2) and (4,
// 2).
int QuadraticTo(void* c, double x1, double y1, double x2, double y2) {
    SvgImportState& s = State(c);
    const double x0 = s.current[0], y0 = s.current[1];
    const double a = 0.6666666666666666, b = 0.3333333333333333;
    Cubic(s, a * x1 + b * x0, a * y1 + b * y0, a * x1 + b * x2, a * y1 + b * y2, x2, y2);
    return 0;
}
// Finds the centre of the ellipse from the two end points, working in axes turned by the rotation
// (u, v), then steps the angle from start to end.
int ArcTo(void* c, double rx, double ry, double rotation, int largeArc, int sweep, double x2, double y2) {
    SvgImportState& s = State(c);
    const double x1 = s.current[0], y1 = s.current[1];
    // A zero radius makes the arc a straight line; the divisions by rx and ry below rely on this.
    if (rx == 0 || ry == 0) {
        AddPoint(s, x2, y2);
        return 0;
    }
    // With equal end points the centre is undetermined, and the arc adds nothing.
    if (x1 == x2 && y1 == y2) return 0;
    rx = std::fabs(rx), ry = std::fabs(ry);
    // Takes off whole turns and keeps the sign: 725 becomes 5.
    const double phi = rotation - 360 * std::trunc(rotation / 360);
    const double theta = phi * 3.1415926535 / 180, cs = std::cos(theta), sn = std::sin(theta);
    const double u1 = cs * x1 + sn * y1, v1 = -sn * x1 + cs * y1;
    const double u2 = cs * x2 + sn * y2, v2 = -sn * x2 + cs * y2;
    const double um = (u1 + u2) / 2, vm = (v1 + v2) / 2;
    const double du = um - u1, dv = vm - v1;
    // Half the chord measured in radii. Above 1 the ellipse is too small to reach both ends, so
    // both radii grow by that factor: radii of 5 and a chord of 20 give 2, hence radii of 10.
    const double lambda = std::sqrt((du / rx) * (du / rx) + (dv / ry) * (dv / ry));
    if (lambda > 1) rx *= lambda, ry *= lambda;
    const double rx2 = rx * rx, ry2 = ry * ry;
    // After the radii have grown, the numerator is zero up to rounding and may fall just below it;
    // fabs keeps the root from becoming NaN. A q of 0 puts the centre in the middle of the chord.
    double q = std::sqrt(std::fabs(rx2 * ry2 - rx2 * dv * dv - ry2 * du * du) / (rx2 * dv * dv + ry2 * du * du));
    if (!std::isfinite(q)) q = 0;
    // Two ellipses pass through both ends, and the flags choose between them. From (0, 0) to (10,
    // 0) with radii of sqrt(50), equal flags give the centre (5, -5) and unequal ones (5, 5).
    const double ou = largeArc == sweep ? q * dv * rx / ry : -q * dv * rx / ry;
    const double ov = largeArc == sweep ? -q * du * ry / rx : q * du * ry / rx;
    const double cu = ou + um, cv = ov + vm;
    const double cx = cs * cu - sn * cv, cy = sn * cu + cs * cv;
    double a1 = std::atan2(v1 - cv, u1 - cu), a2 = std::atan2(v2 - cv, u2 - cu);
    // The angle has to rise with sweep and fall without it, so one end moves by a full turn when
    // the order is wrong.
    if (sweep) {
        if (a1 > a2) a2 += 6.283185307;
    } else {
        if (a2 > a1) a1 += 6.283185307;
    }
    const double step = (a2 - a1) / kArcSteps;
    // Counted steps: an accumulated angle with a zero step would never end.
    for (int i = 0; i <= kArcSteps; ++i) {
        const double a = a1 + step * i;
        AddPoint(s, cx + cs * rx * std::cos(a) - sn * ry * std::sin(a), cy + sn * rx * std::cos(a) + cs * ry * std::sin(a));
    }
    // Adding the given end itself leaves the pen on the document's coordinates, not on computed
    // ones.
    AddPoint(s, x2, y2);
    return 0;
}
// The first point is not repeated here; ImportSvgOutline does that for closed and open contours
// alike.
int ClosePath(void* c) {
    SvgImportState& s = State(c);
    s.elementContours.push_back(s.contour);
    s.contour.points.clear();
    return 0;
}
int SetFontSize(void* c, double size) {
    State(c).fontSize = size;
    return 0;
}
int Transform(void* c, double a, double b, double cc, double d, double e, double f) {
    const double m[6] = {a, b, cc, d, e, f};
    ApplySvgTransform(State(c), m);
    return 0;
}
// The box serves as the base of percentage lengths. No scaling or shift is applied from it.
int ApplyViewBox(void* c, svg::ViewBox box, const Length*, const Length*) {
    State(c).viewBox = box;
    return 0;
}
int RenderLine(void* c, const Length* x1, const Length* y1, const Length* x2, const Length* y2) {
    SvgImportState& s = State(c);
    MoveTo(c, SvgLengthToUnits(*x1, s), SvgLengthToUnits(*y1, s));
    LineTo(c, SvgLengthToUnits(*x2, s), SvgLengthToUnits(*y2, s));
    return 0;
}
// Four cubics run from the leftmost point by (cx, cy - ry) and the rightmost point back to the
// start. Their order matters, as each starts where the one before left the pen. For radius 10
// around the origin the first has controls (-10, -5.52) and (-5.52, -10).
int RenderEllipse(void* c, const Length* lcx, const Length* lcy, const Length* lrx, const Length* lry) {
    SvgImportState& s = State(c);
    const double cx = SvgLengthToUnits(*lcx, s), cy = SvgLengthToUnits(*lcy, s);
    const double rx = SvgLengthToUnits(*lrx, s), ry = SvgLengthToUnits(*lry, s);
    const double k = kKappa;
    MoveTo(c, cx - rx, cy);
    Cubic(s, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
    Cubic(s, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
    Cubic(s, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
    Cubic(s, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
    ClosePath(c);
    return 0;
}
int RenderRect(void* c, const Length* lx, const Length* ly, const Length* lw, const Length* lh, const Length* lrx,
               const Length* lry) {
    SvgImportState& s = State(c);
    const double x0 = SvgLengthToUnits(*lx, s), y0 = SvgLengthToUnits(*ly, s);
    const double x1 = x0 + SvgLengthToUnits(*lw, s), y1 = y0 + SvgLengthToUnits(*lh, s);
    const double rx = SvgLengthToUnits(*lrx, s), ry = SvgLengthToUnits(*lry, s);
    // One zero radius is enough to make all corners square.
    if (rx == 0 || ry == 0) {
        MoveTo(c, x0, y0);
        LineTo(c, x1, y0);
        LineTo(c, x1, y1);
        LineTo(c, x0, y1);
        ClosePath(c);
        return 0;
    }
    // The straight parts of the edges run from a to b and from t to u. With x = 0, width 100 and
    // rx = 10, a is 10, b is 90, and the first control point of the top right corner lies at x =
    // 95.52.
    const double a = x0 + rx, b = x1 - rx, t = y0 + ry, u = y1 - ry, k = kKappa;
    MoveTo(c, a, y0);
    LineTo(c, b, y0);
    Cubic(s, b + k * rx, y0, x1, t - k * ry, x1, t);
    LineTo(c, x1, u);
    Cubic(s, x1, u + k * ry, b + k * rx, y1, b, y1);
    LineTo(c, a, y1);
    Cubic(s, a - k * rx, y1, x0, u + k * ry, x0, u);
    LineTo(c, x0, t);
    Cubic(s, x0, t - k * ry, a - k * rx, y0, a, y0);
    ClosePath(c);
    return 0;
}
// A path needs no work at its render call: the path commands have collected its points, and
// EndElement files them.
int Nothing(void*) { return 0; }

// Paint, text and image entries are stubs that return 0, so they leave no outline and the table
// has no null entry.
svg::RenderCallbacks MakeCallbacks() {
    svg::RenderCallbacks t;
    t.begin_group = BeginGroup;
    t.begin_element = BeginElement;
    t.end_element = EndElement;
    t.end_group = EndGroup;
    t.move_to = MoveTo;
    t.line_to = LineTo;
    t.curve_to = CurveTo;
    t.quadratic_curve_to = QuadraticTo;
    t.arc_to = ArcTo;
    t.close_path = ClosePath;
    t.set_color = [](void*, unsigned) { return 0; };
    t.set_fill_opacity = [](void*, double) { return 0; };
    t.set_fill_paint = [](void*, const char*) { return 0; };
    t.set_fill_rule = [](void*, int) { return 0; };
    t.set_font_family = [](void*, const char*) { return 0; };
    t.set_font_size = SetFontSize;
    t.set_font_style = [](void*, int) { return 0; };
    t.set_font_weight = [](void*, unsigned) { return 0; };
    t.set_opacity = [](void*, double) { return 0; };
    t.set_stroke_dash_array = [](void*, const double*, int) { return 0; };
    t.set_stroke_dash_offset = [](void*, const Length*) { return 0; };
    t.set_stroke_line_cap = [](void*, int) { return 0; };
    t.set_stroke_line_join = [](void*, int) { return 0; };
    t.set_stroke_miter_limit = [](void*, double) { return 0; };
    t.set_stroke_opacity = [](void*, double) { return 0; };
    t.set_stroke_paint = [](void*, const char*) { return 0; };
    t.set_stroke_width = [](void*, const Length*) { return 0; };
    t.set_text_anchor = [](void*, int) { return 0; };
    t.transform = Transform;
    t.apply_view_box = ApplyViewBox;
    t.set_viewport_dimension = [](void*, const Length*, const Length*) { return 0; };
    t.render_line = RenderLine;
    t.render_path = Nothing;
    t.render_ellipse = RenderEllipse;
    t.render_rect = RenderRect;
    t.render_text = [](void*, const Length*, const Length*, const char*) { return 0; };
    t.render_image = [](void*, const Length*, const Length*, const Length*, const Length*) { return 0; };
    return t;
}

}  // namespace

// Built on the first call; the reference stays valid until the program ends.
const svg::RenderCallbacks& SvgOutlineCallbacks() {
    static const svg::RenderCallbacks table = MakeCallbacks();
    return table;
}

// Physical units go through inches: at a resolution of 100, both 2.54 cm and 72 pt give 100.
// Pixels pass unchanged. Percentages give 0 until a view box has been stored.
double SvgLengthToUnits(const Length& l, const SvgImportState& s) {
    const double v = l.value, R = s.resolution, F = s.fontSize;
    const double W = s.viewBox.width, H = s.viewBox.height;
    switch (l.unit) {
    case Unit::in: return v * R;
    case Unit::cm: return v * R * 0.39370078740157477;
    case Unit::mm: return v * R * 0.03937007874015748;
    case Unit::pt: return v * R * 0.013888888888888888;
    case Unit::pc: return v * R * 0.16666666666666666;
    case Unit::em: return v * F * 0.013888888888888888;
    case Unit::ex: return v * F * 0.013888888888888888 * 0.45;
    case Unit::percent:
        if (l.orientation == svg::Orientation::horizontal) return v / 100 * W;
        if (l.orientation == svg::Orientation::vertical) return v / 100 * H;
        // Without a direction the base is the diagonal divided by sqrt(2). For a 300 by 400 box
        // that is 353.55, so 10% gives 35.36.
        return v / 100 * std::sqrt(W * W + H * H) / std::sqrt(2.0);
    default: return v;
    }
}

// m acts on a point first, then the parent matrix. A parent shift of (10, 0) and a scale of 2 give
// {2, 0, 0, 2, 10, 0}. The product starts from the saved matrix, not from the current one, so a
// second call at the same level replaces the first.
void ApplySvgTransform(SvgImportState& s, const double m[6]) {
    const std::array<double, 6> top = s.stack.empty() ? std::array<double, 6>{1, 0, 0, 1, 0, 0} : s.stack.back();
    const double a0 = top[0], b0 = top[1], c0 = top[2], d0 = top[3], e0 = top[4], f0 = top[5];
    const double a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
    s.transform[0] = a0 * a + c0 * b;
    s.transform[1] = b0 * a + d0 * b;
    s.transform[2] = a0 * c + c0 * d;
    s.transform[3] = b0 * c + d0 * d;
    s.transform[4] = a0 * e + c0 * f + e0;
    s.transform[5] = b0 * e + d0 * f + f0;
}

bool ImportSvgOutline(const char* path, paint::StrokePointList_t& list, const float target[4]) {
    if (!path || !target) return false;
    std::string text;
    if (!svg::ReadSvgBytes(win32::DiskPath(path), text)) return false;
    SvgImportState state;
    // The result is not needed: when nothing could be parsed there are no shapes, and the count
    // check below returns false.
    svg::RenderSvg(text, SvgOutlineCallbacks(), &state);
    // The list may already hold points, so success is judged by growth and not by the count
    // itself.
    const int before = list.NValues;
    for (const std::vector<OutlineContour>& shape : state.shapes)
        for (const OutlineContour& c : shape) {
            for (const OutlinePoint& p : c.points) AppendOutlinePoint(list, p.x, p.y, false);
            // Every contour comes back closed.
            if (!c.points.empty()) AppendOutlinePoint(list, c.points[0].x, c.points[0].y, true);
        }
    if (list.NValues == before) return false;
    FitOutlinePoints(list, target);
    return true;
}

}  // namespace io
