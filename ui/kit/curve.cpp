/*
 * Turns a list of control points into a smooth parametric curve and a 512-entry table that reads
 * it as y over x. Rebuild gives the points their parameters from the distance along the straight
 * lines between them and refits the spline when a key of the points has changed, dropping the
 * table and the screen polylines. GetValue fills the table through BuildTable on demand, and that
 * first replaces unusable points with a straight line. Changed points take effect at the next
 * Rebuild.
 */
#include "ui/kit/curve.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "comms/core/half.h"
#include "ui/options/option_values.h"

// Position and kind are registered here; colour and t are not, so a new point has the
// constructor's values for them until AddPoint, an editor or Rebuild sets them.
QUIL_MEMBERS(ui::wCurvePoint)
PendingFlags().hiddenInPanel = 1;
AddMember<_float>(&x, "Pos.x", "float", sizeof(float));
PendingFlags().hiddenInPanel = 1;
AddMember<_float>(&y, "Pos.y", "float", sizeof(float));
PendingFlags().hiddenInPanel = 1;
AddMember<_int>(&State, "State", "int", sizeof(int32_t));
QUIL_MEMBERS_END

QUIL_MEMBERS(ui::One2DCurve)
GetTypeHandler<ui::wCurvePoint>();  // loading creates the points by class name
QUIL_OBJECT_MEMBER(Points);
QUIL_MEMBERS_END

namespace ui {

wCurvePoint::wCurvePoint() : colour(uint32_t(opt::HighlightColor1) | 0xFF000000u), t(comms::RandomFloat()) {}

One2DCurve::One2DCurve() { Points.SetParent(this); }

void One2DCurve::AddPoint(float px, float py, int state) {
    auto* p = new wCurvePoint();
    p->x = px;
    p->y = py;
    p->State = state;
    p->colour = uint32_t(opt::FontColor1);
    Points.Add(p);
}

// Rebuild copies this into the spline, but the key does not cover it, so a curve whose key still
// matches keeps its old tension.
float& CurveTension() {
    static float tension = 3.0f;
    return tension;
}

bool One2DCurve::IsInRect(float x, float y, float width, float height) const {
    const int n = Points.Count();
    if (n == 0) return true;
    for (int i = 0; i < n; ++i) {
        const wCurvePoint* p = Points[i];
        if (!p || p->x < x || p->x > x + width || p->y < y || p->y > y + height) return false;
    }
    return Points[0]->State == kCurvePointFixedX && Points[n - 1]->State == kCurvePointFixedX;
}

namespace {

uint32_t Word(float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    return w;
}

// Rounding to nearest of v - 0.49999999999: floor that forgives a value a
// hair below a whole number.
int FloorOf(double v) { return int(std::nearbyint(v - 0.49999999999)); }

}  // namespace

// The key leaves out the parameters t: the rebuild writes them from the
// positions, so they follow from what the key already holds, and a second
// rebuild of unchanged points finds the same key.
uint32_t One2DCurve::ComputeKey() const {
    uint32_t key = 0;
    for (int i = 0; i < Points.Count(); ++i) {
        const wCurvePoint* p = Points[i];
        key += uint32_t(reinterpret_cast<uintptr_t>(p));
        if (!p) continue;
        key += Word(p->x) + Word(p->y) + p->colour + uint32_t(p->State);
    }
    return key;
}

void One2DCurve::Rebuild() {
    const int n = Points.Count();
    float length = 0;
    for (int i = 1; i < n; ++i) {
        const wCurvePoint* a = Points[i - 1];
        const wCurvePoint* b = Points[i];
        if (a && b) length += std::hypot(b->x - a->x, b->y - a->y);
    }
    // The parameters are written on every call: points made anew where old
    // ones were freed can give the same key while their parameters are not
    // yet set.
    if (length > 0) {
        float along = 0;
        for (int i = 0; i < n; ++i) {
            wCurvePoint* p = Points[i];
            if (!p) continue;
            const wCurvePoint* next = i + 1 < n ? Points[i + 1] : nullptr;
            // The last point gets exactly 1, free of rounding. For (0,0), (0.3,0.4), (0.3,0.9)
            // both steps are 0.5 long, so t becomes 0, 0.5 and 1.
            p->t = i == n - 1 ? 1.0f : along / length;
            if (next) along += std::hypot(next->x - p->x, next->y - p->y);
        }
    }
    const uint32_t key = ComputeKey();
    // A matching key is not enough when there are no segments: such a curve has nothing to keep
    // and goes on.
    if (key == changeKey_ && spline_.segments.count > 0) return;
    changeKey_ = key;
    if (length > 0) {
        spline_.weight = CurveTension();
        std::vector<comms::CurvePoint2> keys;
        keys.reserve(size_t(n));
        for (int i = 0; i < n; ++i) {
            const wCurvePoint* p = Points[i];
            if (!p) continue;
            const wCurvePoint* next = i + 1 < n ? Points[i + 1] : nullptr;
            const float step = next ? std::hypot(next->x - p->x, next->y - p->y) : 0.0f;
            // An inner point on the same spot as its successor is left out, as both would have the
            // same parameter; the first and last points stay.
            if (i == 0 || i == n - 1 || step > 0) {
                comms::CurvePoint2 k;
                k.x = p->x;
                k.y = p->y;
                k.param = p->t;
                k.corner = p->State == 2;
                k.averaged = p->State == 1;
                keys.push_back(k);
            }
        }
        if (keys.size() > 1) spline_.Build(keys.data(), int(keys.size()), false);
    }
    table_.clear();
    polyline.Reset();
    shadowPolyline.Reset();
}

bool One2DCurve::SplineAt(float t, comms::cVec2* out) const {
    if (spline_.segments.count == 0) return false;
    const comms::CurvePos pos = spline_.Locate(t);
    *out = spline_.segments[pos.segment].Eval(pos.t);
    return true;
}

comms::cVec2 One2DCurve::Evaluate(float t) const {
    if (Points.Count() < 2) return {t, t};
    t = std::fmin(1.0f, std::fmax(0.0f, t));
    comms::cVec2 v;
    if (SplineAt(t, &v)) return v;
    // Every point on one spot: the curve is that spot.
    const wCurvePoint* p = Points[0];
    return p ? comms::cVec2(p->x, p->y) : comms::cVec2(t, t);
}

void One2DCurve::BuildTable() {
    // Rebuild can empty the table, so it has to run before the table is filled below.
    Rebuild();
    const int n = Points.Count();
    // Without two points there is no curve to read; such a curve is reset too.
    bool valid = n >= 2 && n < 128;
    for (int i = 0; valid && i < n; ++i) {
        const wCurvePoint* p = Points[i];
        valid = p && p->x > -1 && p->x < 2 && p->y >= -10 && p->y < 10;
    }
    if (valid) {
        x0_ = Evaluate(0).x;
        x1_ = Evaluate(1).x;
        valid = x0_ != x1_ && std::isfinite(x0_) && std::isfinite(x1_);
    }
    if (!valid) {
        Points.ResetMembers(&Points);
        AddPoint(0, 0, kCurvePointFixedX);
        AddPoint(1, 1, kCurvePointFixedX);
        Rebuild();
        x0_ = Evaluate(0).x;
        x1_ = Evaluate(1).x;
    }
    constexpr int N = kCurveTableSize;
    // The lowest float marks columns no piece has reached, so a negative y still wins the
    // comparison below; marks left over become 0.
    table_.assign(N, -FLT_MAX);
    const double span = double(x1_) - double(x0_);
    double uPrev = 0, yPrev = 0;
    for (int j = 0; j < N; ++j) {
        const comms::cVec2 v = Evaluate(float(j) / float(N - 1));
        const double u = (double(v.x) - x0_) / span * (N - 1);
        const double y = v.y;
        // Pieces that run backwards or straight up in x are skipped, which also keeps the division
        // below from a zero width.
        if (j > 0 && u > uPrev) {
            const int k0 = std::max(0, FloorOf(uPrev + 0.001));
            const int k1 = std::min(N - 1, FloorOf(u + 0.001));
            for (int k = k0; k <= k1; ++k) {
                // A piece from u = 10.2 to 12.7 gives k0 = 10 and k1 = 12; column 10 lies before
                // the piece and is passed over, 11 and 12 are interpolated.
                if (double(k) < uPrev) continue;
                const float value = float(yPrev + (k - uPrev) * (y - yPrev) / (u - uPrev));
                // Where the curve doubles back and several pieces cover a column, the highest
                // value stays.
                if (value > table_[size_t(k)]) table_[size_t(k)] = value;
            }
        }
        uPrev = u;
        yPrev = y;
    }
    for (float& v : table_)
        if (v == -FLT_MAX) v = 0;
}

}  // namespace ui
