// The curve buffer, the outline rasteriser and the mask functions of the
// selection shapes.
#include "paint/pens/selection_shapes.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"

namespace paint {

// Answers how far a point lies inside the current selection shape and how strongly that shape
// masks it. Build turns a drawn outline into a grid of inside distances, Sample reads the grid
// between cells, and the mask functions choose by ShapeMode between the grid, the rectangle and
// the ellipse. Border width and far plane are globals read at each query, so changing them needs
// no rebuild. The lasso, contour and spline modes read only the buffer, which must therefore be
// filled before they are queried.
CurveBuffer SelectionShapeBuffer;

float BorderWidth = 12.0f;
bool EnableFarPlane = false;
float DepthLimit = 30.0f;
float FarPlaneDepth = 30.0f;
bool ToolUsesBorderMargin = true;

namespace {

// 64M cells (256 MB): far beyond any window; a larger box comes from
// broken coordinates.
constexpr int64_t kMaxCells = int64_t(1) << 26;

// A coordinate that takes part in a box: finite and inside the int32 range.
bool UsableCoordinate(float v) { return v >= -2147483520.0f && v <= 2147483520.0f; }

}  // namespace

void CurveBuffer::Free() {
    delete[] Data;
    Data = nullptr;
    X0 = Y0 = Width = Height = 0;
}

bool CurveBuffer::Allocate(int64_t x0, int64_t y0, int64_t width, int64_t height, float fill) {
    Free();
    // Each side is checked on its own first, so the int64 product cannot overflow: it is at most
    // 2^26 * 2^26 = 2^52. The old grid is already freed, so a refused box leaves the buffer empty.
    if (width <= 0 || height <= 0 || width > kMaxCells || height > kMaxCells || width * height > kMaxCells)
        return false;
    if (x0 < INT32_MIN || x0 > INT32_MAX || y0 < INT32_MIN || y0 > INT32_MAX) return false;
    if (x0 + width > INT32_MAX || y0 + height > INT32_MAX) return false;
    const int64_t n = width * height;
    Data = new float[size_t(n)];
    std::fill(Data, Data + n, fill);
    X0 = int32_t(x0);
    Y0 = int32_t(y0);
    Width = int32_t(width);
    Height = int32_t(height);
    return true;
}

float CurveBuffer::Sample(float x, float y) const {
    // The negated test also catches NaN, and the 2e9 limit keeps i + 1 and j + 1 inside int32.
    if (!(x >= -2.0e9f && x <= 2.0e9f && y >= -2.0e9f && y <= 2.0e9f)) return OutsideValue;
    const float fi = std::floor(x), fj = std::floor(y);
    const int i = int(fi), j = int(fj);
    const float fx = x - fi, fy = y - fj;
    const float a = Get(i, j), b = Get(i + 1, j), c = Get(i, j + 1), d = Get(i + 1, j + 1);
    return a + (b - a) * fx + (c - a) * fy + (a + d - b - c) * fx * fy;
}

void CurveBuffer::Build(const StrokePoint* points, int count, bool twoWay) {
    // The inside distances are 0 outside the outline: a smooth field built
    // into this buffer before leaves its far outside value, which would make
    // every point beyond the new box read as deep outside.
    OutsideValue = 0.0f;
    Free();
    if (!points || count < 3) return;
    // The start values are inverted, so an outline with no usable point gives a negative width,
    // which Allocate refuses.
    int64_t minX = 100000, minY = 100000, maxX = -100000, maxY = -100000;
    for (int i = 0; i < count; ++i) {
        const float x = points[i].pt2D[0], y = points[i].pt2D[1];
        if (!UsableCoordinate(x) || !UsableCoordinate(y)) continue;
        const int64_t ix = int64_t(x), iy = int64_t(y);
        minX = std::min(minX, ix), maxX = std::max(maxX, ix);
        minY = std::min(minY, iy), maxY = std::max(maxY, iy);
    }
    if (minX < 0) minX = 0;
    if (minY < 0) minY = 0;
    if (!Allocate(minX - 2, minY - 2, maxX - minX + 4, maxY - minY + 4, 0.0f)) return;

    // Column crossings: every edge adds its height at each integer column c
    // with A.x <= c < B.x, so a shared end point counts once.
    std::vector<std::vector<float>> columns(static_cast<size_t>(Width));
    for (int i = 0; i < count; ++i) {
        // No edge leaves a point flagged LastPoint, so outlines stored one after another are not
        // joined; an unflagged final point connects back to point 0.
        if (points[i].LastPoint) continue;
        const StrokePoint& p = points[i];
        const StrokePoint& q = points[(i + 1) % count];
        if (!UsableCoordinate(p.pt2D[0]) || !UsableCoordinate(p.pt2D[1]) || !UsableCoordinate(q.pt2D[0]) ||
            !UsableCoordinate(q.pt2D[1]))
            continue;
        float ax = p.pt2D[0] - float(X0), ay = p.pt2D[1] - float(Y0);
        float bx = q.pt2D[0] - float(X0), by = q.pt2D[1] - float(Y0);
        // A vertical edge has ax == bx and matches no column, so its zero span is never divided
        // by. An edge from (2, 10) to (6, 18) adds about 10, 12, 14 and 16 at columns 2 to 5.
        if (ax > bx) std::swap(ax, bx), std::swap(ay, by);
        const float a = ax - 0.001f, span = (bx - 0.001f) - a;
        for (int64_t c = std::max<int64_t>(int64_t(std::ceil(ax)), 0); c < Width && float(c) < bx; ++c)
            columns[size_t(c)].push_back((float(c) - a) * (by - ay) / span + ay);
    }

    // Spans between pairs of crossings (an unpaired last one is ignored).
    for (int c = 0; c < Width; ++c) {
        std::vector<float>& h = columns[size_t(c)];
        if (h.size() < 2) continue;
        std::sort(h.begin(), h.end());
        // Even-odd filling: each row gets its distance to the nearer crossing. For lo = 10.25 and
        // hi = 14.25, rows 10 to 14 get 0, 0.75, 1.75, 1.25 and 0.25.
        for (size_t k = 0; k + 1 < h.size(); k += 2) {
            const float lo = h[k], hi = h[k + 1];
            for (int64_t r = std::max<int64_t>(int64_t(std::floor(lo)), 0); r < Height && float(r) < hi; ++r)
                Data[c + r * Width] = std::max(0.0f, std::min(float(r) - lo, hi - float(r)));
        }
    }
    columns.clear();

    if (!twoWay) return;
    // Column distances alone read too deep beside a steep edge. The outline with x and y exchanged
    // gives the distances along rows, and the smaller one is kept: in a 10 by 10 square the cell
    // at (1, 5) drops from 5 to 1.
    std::vector<StrokePoint> swapped(points, points + count);
    for (StrokePoint& p : swapped) std::swap(p.pt2D[0], p.pt2D[1]);
    CurveBuffer rows;
    rows.Build(swapped.data(), count, false);
    for (int j = 0; j < Height; ++j)
        for (int i = 0; i < Width; ++i) {
            float& v = Data[i + int64_t(j) * Width];
            v = std::min(v, rows.Get(j + Y0, i + X0));
        }
    // Chamfer relaxation: no cell may exceed its smallest neighbour by more
    // than 1.41; at most 7 sweeps.
    for (int sweep = 0; sweep < 7; ++sweep) {
        bool changed = false;
        for (int j = 1; j < Height - 1; ++j)
            for (int i = 1; i < Width - 1; ++i) {
                // The sweep works in place, so a lowered cell already acts on the cells after it.
                // The outermost ring is read but not changed, which keeps the 3 by 3 block inside
                // the grid.
                float m = 10000.0f;
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) m = std::min(m, Data[(i + di) + int64_t(j + dj) * Width]);
                float& v = Data[i + int64_t(j) * Width];
                if (v - m > 1.41f) {
                    // A 5 beside a 2 becomes 3.4. Stopping at 1.4, just under the 1.41 limit,
                    // keeps rounding from triggering the same cell again.
                    v = m + 1.4f;
                    changed = true;
                }
            }
        if (!changed) break;
    }
}

// ---------------------------------------------------------------------------
// Mask functions

namespace {

Rect ShapeRect() {
    const StrokeShapeState& s = ShapeState();
    return Rect{s.rect[0], s.rect[1], s.rect[2], s.rect[3]};
}

// The ellipse's inside distance d (m - distance in the circle of radius m),
// false for a degenerate ellipse.
bool EllipseDistance(float x, float y, float& d, float& m) {
    const StrokeShapeState& s = ShapeState();
    const float rx = s.radii[0], ry = s.radii[1];
    m = std::max(rx, ry);
    if (!(m > 0 && rx > 0 && ry > 0)) return false;
    // Stretches the ellipse to a circle of the larger radius, so distances along the shorter axis
    // grow: with radii 20 and 10, a point 5 inside the short end gets d = 10.
    const float u = (x - s.centre[0]) * m / rx, w = (y - s.centre[1]) * m / ry;
    d = m - std::sqrt(u * u + w * w);
    return true;
}

}  // namespace

float MaskShapeValue(float x, float y) {
    switch (ShapeMode) {
    case kShapeNone: return 1.0f;
    case kShapeSquare:
    case kShapeRectangle: return RectCoverage(ShapeRect(), x, y, BorderWidth);
    case kShapeLasso:
    case kShapeContour:
    case kShapeSpline: {
        const float v = SelectionShapeBuffer.Sample(x, y);
        if (BorderWidth > 0) return std::min(v / BorderWidth, 1.0f);
        return v > 0 ? 1.0f : 0.0f;
    }
    case kShapeEllipse:
    case kShapeCircle: {
        float d = 0, m = 0;
        if (!EllipseDistance(x, y, d, m)) return 0.0f;
        if (BorderWidth > 0) return std::clamp(d / BorderWidth, 0.0f, 1.0f);
        return d > 0 ? 1.0f : 0.0f;
    }
    default: return 0.0f;
    }
}

float MaskShapeValueDepth(float x, float y, float depth) {
    if (!EnableFarPlane) return MaskShapeValue(x, y);
    if (depth > FarPlaneDepth + BorderWidth) return 0.0f;
    const float v = MaskShapeValue(x, y);
    if (v <= 0) return 0.0f;
    // The fade is centred on the far plane: with BorderWidth 12 and the plane at 30, depth 24
    // gives 1, 30 gives 0.5 and 36 gives 0.
    const float g = std::clamp((FarPlaneDepth - depth) / BorderWidth + 0.5f, 0.0f, 1.0f);
    return std::min(v, g);
}

float MaskShapeDistance(float x, float y) {
    switch (ShapeMode) {
    case kShapeNone: return 1.0f;
    case kShapeSquare:
    case kShapeRectangle: return RectInsideDistance(ShapeRect(), x, y);
    case kShapeLasso:
    case kShapeContour:
    case kShapeSpline: return SelectionShapeBuffer.Sample(x, y);
    case kShapeEllipse:
    case kShapeCircle: {
        float d = 0, m = 0;
        if (!EllipseDistance(x, y, d, m)) return kNoShapeDistance;
        // Equals d - d * d / (2 * m), which starts with slope 1 at the rim and flattens toward the
        // centre: with m = 10, d = 2 becomes 1.8 and d = 10 becomes 5.
        if (d > 0 && ShapeRoundProfile) d = (m * m - (m - d) * (m - d)) / 2 / m;
        return d;
    }
    default: return kNoShapeDistance;
    }
}

float MaskShapeDistanceDepth(float x, float y, float depth, float depthScale) {
    // The margin moves only the shape's zero line outward; the far plane's distance is taken
    // without it.
    const float d = MaskShapeDistance(x, y) + MaskBorderMargin();
    if (!EnableFarPlane) return d;
    return std::min(d, (FarPlaneDepth - depth) / depthScale);
}

float MaskShapeInnerSize() {
    switch (ShapeMode) {
    case kShapeNone: return 1.0f;
    case kShapeSquare:
    case kShapeRectangle: {
        const Rect r = ShapeRect();
        return std::min(std::fabs(r.width), std::fabs(r.height)) / 2;
    }
    case kShapeLasso:
    case kShapeContour:
    case kShapeSpline: {
        const CurveBuffer& b = SelectionShapeBuffer;
        float best = 0;
        if (b.Data)
            for (int64_t i = 0, n = int64_t(b.Width) * b.Height; i < n; ++i) best = std::max(best, b.Data[i]);
        return 2 * best;
    }
    case kShapeEllipse:
    case kShapeCircle: return std::min(ShapeState().radii[0], ShapeState().radii[1]);
    default: return kNoShapeDistance;
    }
}

float MaskBorderMargin() { return ToolUsesBorderMargin ? BorderWidth / 2 : 0.0f; }

void ScreenToClip(float& x, float& y) {
    const ScreenProjection p = CurrentScreenProjection();
    x = 2 * x / p.width - 1;
    // Screen y grows downward and clip y upward, hence the flip: with a projection of 800 by 600,
    // (0, 0) becomes (-1, 1).
    y = 1 - 2 * y / p.height;
}

}  // namespace paint
