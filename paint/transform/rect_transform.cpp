// The rectangle transform: the capture of a screen area into the tool's
// store, the quad with its handles and drags, the preview pictures, the
// overlay and the write-back of the picture through the quad.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "app/frame/overlay_drawing.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/layers/layers.h"
#include "paint/pens/selection_shapes.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/transform/rect_transform_tool.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/undo_groups.h"
#include "scene/file/paint_undo.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/commands/commands.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"

namespace paint {

using comms::cMat3;
using comms::cVec3;

namespace {

constexpr int kPreviewSide = 256;
// Squared distances, compared without a square root: 5 pixels for a corner and 4 for an edge
// midpoint. They match the radii of the circles that DrawOverlay draws, so the visible handle is
// the area that can be grabbed.
constexpr float kCornerReachSq = 25.0f, kMidpointReachSq = 16.0f;
constexpr uint32_t kEdgeColour = 0x8000FF00u, kOutlineColour = 0x6000FF00u;

float Len2(float x, float y) { return x * x + y * y; }

// (x, y, 1) x m divided through.
void MapPoint(const cMat3& m, float x, float y, float out[2]) {
    const float px = x * m[0] + y * m[3] + m[6];
    const float py = x * m[1] + y * m[4] + m[7];
    const float pw = x * m[2] + y * m[5] + m[8];
    // A point whose divisor is 0 has no image under the map; it comes out as the origin so that no
    // infinity reaches the callers.
    if (pw == 0 || !std::isfinite(pw)) {
        out[0] = out[1] = 0;
        return;
    }
    out[0] = px / pw;
    out[1] = py / pw;
}

bool FiniteMatrix(const cMat3& m) {
    for (float v : m.m)
        if (!std::isfinite(v)) return false;
    return true;
}

// The component of d along the direction from corner a to corner b.
void EdgeDragComponent(const float c[4][2], int a, int b, const float d[2], float out[2]) {
    // Callers pass indices such as i - 2, and % keeps the sign in C++, so 4 is added before the
    // second %: -2 becomes 2.
    a = (a % 4 + 4) % 4, b = (b % 4 + 4) % 4;
    const float ex = c[b][0] - c[a][0], ey = c[b][1] - c[a][1];
    const float l2 = Len2(ex, ey);
    if (!(l2 > 0)) {
        out[0] = out[1] = 0;
        return;
    }
    // Projection onto the edge: an edge of (10, 0) and a drag of (3, 4) give k = 30 / 100 = 0.3
    // and the component (3, 0). An edge of no length was sorted out above, which keeps l2 from
    // dividing as 0.
    const float k = (d[0] * ex + d[1] * ey) / l2;
    out[0] = ex * k;
    out[1] = ey * k;
}

void Move(float p[2], const float d[2]) {
    p[0] += d[0];
    p[1] += d[1];
}

void UpdateCentre(RectTransformState& r) {
    r.centre[0] = r.centre[1] = 0;
    for (auto& c : r.corners) r.centre[0] += c[0] * 0.25f, r.centre[1] += c[1] * 0.25f;
}

scene::PaintScene& Scene() { return StrokeScene(); }

// The visible layers from list position `first` on, by id.
std::vector<int> VisibleLayerIds(const scene::PaintScene& s, int first) {
    std::vector<int> ids;
    // List positions and layer ids are different numbers: the walk goes by position, the result
    // holds the ids that SetCurrentLayer takes. Empty entries and hidden layers are passed over.
    for (int i = std::max(0, first); i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->Visible) ids.push_back(s.Layers[i]->LayerID);
    return ids;
}

// Runs op over the rectangle on each layer in turn, one surface undo step a
// layer and, from `grouped` steps on, a marker that makes one undo take them
// all back. The current layer comes back. The number of layers written.
int WriteLayers(const std::vector<int>& ids, PointOperation op, const Rect& rect, bool symmetry, int grouped,
                const std::function<void(int)>& before) {
    scene::PaintScene& s = Scene();
    const int current = s.CurrentLayerId;
    int written = 0;
    for (size_t k = 0; k < ids.size(); ++k) {
        SetCurrentLayer(s, ids[k]);
        // The hook runs when the layer is already current but nothing has been written.
        // ApplyRectTransform uses it to select the captured picture that belongs to this layer.
        if (before) before(int(k));
        CollectFacesInRect(rect);
        if (symmetry) ApplyDabWithSymmetry(op, rect, 0, true);
        else ApplyDabPass(op, rect, 0, true);
        scene::PushSurfaceUndo(true);
        ++written;
    }
    // The count tells the marker how many surface steps belong together. Three layers written by
    // an erase with grouped 2 are marked as 3, while a single erased layer stays an ordinary undo
    // step. An apply passes 1 and is marked from its first layer on.
    if (written >= grouped) retopo::PushUndoMarker(written);
    SetCurrentLayer(s, current);
    // The operation ends as a stroke does.
    DabFaceSet.DisplacedVertices.Clear();
    scene::ClearDisplacedVertices(s);
    return written;
}

// The sample's window position: projected, or through the 2D texture view.
void SampleScreen(const cVec3& world, float u, float v, bool textureView, float out[2]) {
    // In the 2D texture view a sample's place is its texture position, not its projection.
    // UVToScreen changes its arguments, which are local copies here.
    if (textureView) {
        ui::UVToScreen(u, v);
        out[0] = u, out[1] = v;
        return;
    }
    cVec3 p = world;
    WorldToScreenClipped(p);
    out[0] = p.x, out[1] = p.y;
}

// These three switches follow the pen's channel rows: 0 depth, 1 colour and 3 specular. The sample
// operations below ask them before touching the matching part of a layer.
bool DepthOn() { return ui::opt::EnableChannels[0]; }
bool ColourOn() { return ui::opt::EnableChannels[1]; }
bool SpecularOn() { return ui::opt::EnableChannels[3]; }

}  // namespace

RectTransformState& RectState() {
    static auto* state = new RectTransformState();  // lives for the whole run
    return *state;
}

// ---- the quad

void UpdateRectMatrices(RectTransformState& r) {
    // Derives the two maps between the quad and the unit square. Corners 0 to 3 correspond to
    // (0,0), (1,0), (1,1) and (0,1), so their order round the quad matters. Callers that move
    // corners must have this run before the maps are used again.
    const float(&c)[4][2] = r.corners;
    const float x0 = c[0][0], y0 = c[0][1], x1 = c[1][0], y1 = c[1][1];
    const float x2 = c[2][0], y2 = c[2][1], x3 = c[3][0], y3 = c[3][1];
    const float sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    cMat3 m;
    // Both sums are 0 when opposite sides are parallel and equal. The map then needs no
    // perspective: rows 0 and 1 are the quad's two sides and row 2 is corner 0.
    if (std::fabs(sx) < 1e-15f && std::fabs(sy) < 1e-15f) {
        m.SetRow(0, cVec3(x1 - x0, y1 - y0, 0));
        m.SetRow(1, cVec3(x2 - x1, y2 - y1, 0));
        m.SetRow(2, cVec3(x0, y0, 1));
    } else {
        const float dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const float den = dx1 * dy2 - dy1 * dx2;
        // For corners (0,0), (4,0), (3,2), (1,2) the sums are (-2, 0) and den is -4, which gives g
        // = 0 and h = 1. The rows become (4,0,0), (2,4,1) and (0,0,1), so (1,1) maps to (6,4) / 2
        // = (3,2), the third corner.
        const float g = (sx * dy2 - sy * dx2) / den, h = (dx1 * sy - dy1 * sx) / den;
        m.SetRow(0, cVec3(x1 - x0 + g * x1, y1 - y0 + g * y1, g));
        m.SetRow(1, cVec3(x3 - x0 + h * x3, y3 - y0 + h * y3, h));
        m.SetRow(2, cVec3(x0, y0, 1));
    }
    if (!FiniteMatrix(m)) return;  // three corners on one line: the last good map stays
    cMat3 inverse = m;
    cMat3::Invert(m, inverse);
    r.quadToSquare = inverse;
    cMat3 back = inverse;
    cMat3::Invert(inverse, back);
    r.squareToQuad = back;
}

// Goes from the screen through the unit square into the source rectangle. With source (100, 50,
// 200, 80), a point at (0.5, 0.25) of the square lands on (200, 70). Points outside the quad are
// not held back here; RectWriteSample tests the range itself.
void RectScreenToSource(const RectTransformState& r, float x, float y, float out[2]) {
    float uv[2];
    MapPoint(r.quadToSquare, x, y, uv);
    out[0] = r.source[0] + uv[0] * r.source[2];
    out[1] = r.source[1] + uv[1] * r.source[3];
}

void RectSourceToScreen(const RectTransformState& r, float x, float y, float out[2]) {
    // A source without width or height maps to 0 on that axis instead of dividing by zero.
    const float u = r.source[2] != 0 ? (x - r.source[0]) / r.source[2] : 0.0f;
    const float v = r.source[3] != 0 ? (y - r.source[1]) / r.source[3] : 0.0f;
    MapPoint(r.squareToQuad, u, v, out);
}

// Counts the edges that lie at a larger y than the point, in the point's column; an odd count
// means inside. The half-open span makes a corner shared by two edges count once, and a vertical
// edge never passes it, so the division has a nonzero divisor. A collapsed quad contains no point.
bool PointInQuad(const float c[4][2], float px, float py) {
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        const float* a = c[i];
        const float* b = c[(i + 1) % 4];
        if (a[0] > b[0]) std::swap(a, b);
        if (!(a[0] <= px && px < b[0])) continue;
        const float y = a[1] + (b[1] - a[1]) * (px - a[0]) / (b[0] - a[0]);
        if (py < y) inside = !inside;
    }
    return inside;
}

// Handles are numbered round the quad: 2 * i is corner i, and 2 * i + 1 the midpoint of the side
// from corner i to the next, so 7 lies between corners 3 and 0. Where handles overlap the last
// match wins, in the same order as in DrawOverlay, so the highlighted handle is the one a press
// takes.
int RectHandleAt(const float c[4][2], float x, float y) {
    int handle = -1;
    for (int i = 0; i < 4; ++i) {
        const int n = (i + 1) % 4;
        if (Len2(x - c[i][0], y - c[i][1]) < kCornerReachSq) handle = 2 * i;
        const float mx = (c[i][0] + c[n][0]) * 0.5f, my = (c[i][1] + c[n][1]) * 0.5f;
        if (Len2(x - mx, y - my) < kMidpointReachSq) handle = 2 * i + 1;
    }
    return handle;
}

void RectPress(RectTransformState& r, const float p[2]) {
    r.grabbed = -1;
    // A drag mode already running is left alone until the button is released.
    if (r.dragMode != 0) return;
    r.grabbed = RectHandleAt(r.corners, p[0], p[1]);
    // Off the handles, a press inside the quad starts a move (1) and one outside starts a turn
    // about the centre (2).
    if (r.grabbed == -1) r.dragMode = PointInQuad(r.corners, p[0], p[1]) ? 1 : 2;
    r.previous[0] = p[0];
    r.previous[1] = p[1];
}

void RectDrag(RectTransformState& r, const float p[2], bool leftDown, bool shift, bool ctrl) {
    // A step works with the movement since the last one, not since the press, so rounding aside
    // the corners follow the pointer even if modifier keys change midway.
    float d[2] = {p[0] - r.previous[0], p[1] - r.previous[1]};
    auto& c = r.corners;
    if (leftDown) {
        const int h = r.grabbed;
        if (h == -1 && r.dragMode == 1) {
            for (auto& k : c) Move(k, d);
        } else if (h == -1 && r.dragMode == 2) {
            float a[2] = {p[0] - r.centre[0], p[1] - r.centre[1]};
            float b[2] = {r.previous[0] - r.centre[0], r.previous[1] - r.centre[1]};
            NormalizeInPlace(a[0], a[1]);
            NormalizeInPlace(b[0], b[1]);
            // With unit vectors from the centre to the new and the old pointer, these are the
            // cosine and the signed sine of the turn. For old (1,0) and new (0,1), cs = 0 and sn =
            // -1, and a corner at (1,0) from the centre goes to (0,1), along with the pointer.
            const float cs = a[0] * b[0] + a[1] * b[1], sn = a[0] * b[1] - a[1] * b[0];
            for (auto& k : c) {
                const float x = k[0] - r.centre[0], y = k[1] - r.centre[1];
                k[0] = r.centre[0] + cs * x + sn * y;
                k[1] = r.centre[1] - sn * x + cs * y;
            }
        } else if (h >= 0 && h < 8) {
            const int i = h / 2, n = (i + 1) % 4;
            const bool corner = (h % 2) == 0;
            // Shift keeps the part of the drag that runs along the diagonal from the opposite
            // corner. The later corner case then scales a rectangle without changing its
            // proportions.
            if (corner && shift) {
                const int o = (i + 2) % 4;
                float e[2] = {c[i][0] - c[o][0], c[i][1] - c[o][1]};
                const float l2 = Len2(e[0], e[1]);
                if (l2 > 0) {
                    const float k = (d[0] * e[0] + d[1] * e[1]) / l2;
                    d[0] = e[0] * k, d[1] = e[1] * k;
                }
            }
            // Ctrl lets the grabbed corner, or both ends of the grabbed side, go freely while the
            // others stay. This is how the quad gets its perspective shape.
            if (ctrl) {
                Move(c[i], d);
                if (!corner) Move(c[n], d);
            } else if (corner) {
                float a[2], b[2];
                // The opposite corner stays fixed and the two neighbours slide along their sides
                // towards it, so a rectangle remains one. In the square (0,0), (10,0), (10,10),
                // (0,10), dragging corner 0 by (2,1) moves corner 3 to (2,10) and corner 1 to
                // (10,1).
                EdgeDragComponent(c, i - 2, i - 1, d, a);
                EdgeDragComponent(c, n + 1, n, d, b);
                Move(c[i], d);
                Move(c[(i + 3) % 4], a);
                Move(c[n], b);
            } else {
                float a[2], b[2];
                // Both ends of the side slide along the sides that meet it. On a rectangle, the
                // part of the drag that runs along the grabbed side has no effect.
                EdgeDragComponent(c, i - 1, i, d, a);
                EdgeDragComponent(c, n + 1, n, d, b);
                Move(c[i], a);
                Move(c[n], b);
            }
        }
    } else {
        r.grabbed = -1;
    }
    // The position is recorded with the button up as well, so a later step does not take in the
    // movement made between drags.
    r.previous[0] = p[0];
    r.previous[1] = p[1];
    UpdateCentre(r);
}

void SetRectQuad(RectTransformState& r, float x, float y, float w, float h) {
    // The corners run round the rectangle in the order that UpdateRectMatrices expects; swapping
    // two of them would mirror or twist the picture.
    const float q[4][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    for (int i = 0; i < 4; ++i) r.corners[i][0] = q[i][0], r.corners[i][1] = q[i][1];
    r.centre[0] = x + w / 2;
    r.centre[1] = y + h / 2;
    UpdateRectMatrices(r);
}

void CentreRectQuad(RectTransformState& r, float cx, float cy, int w, int h) {
    // The longer side is cut to 512 and the other follows in proportion: 2048 by 1024 becomes 512
    // by 256. This limits the quad, not the picture in the store. The product is 64 bits wide so
    // that a large side cannot overflow.
    if (w > 512 || h > 512) {
        if (w >= h) {
            h = int(int64_t(h) * 512 / w);
            w = 512;
        } else {
            w = int(int64_t(w) * 512 / h);
            h = 512;
        }
    }
    // The half is rounded down but the far corners add the full size, so an odd width is kept:
    // width 5 reaches from cx - 2 to cx + 3.
    const int hw = w / 2, hh = h / 2;
    const float q[4][2] = {{cx - float(hw), cy - float(hh)},
                           {cx - float(hw) + float(w), cy - float(hh)},
                           {cx - float(hw) + float(w), cy - float(hh) + float(h)},
                           {cx - float(hw), cy - float(hh) + float(h)}};
    for (int i = 0; i < 4; ++i) r.corners[i][0] = q[i][0], r.corners[i][1] = q[i][1];
    r.centre[0] = cx;
    r.centre[1] = cy;
    UpdateRectMatrices(r);
}

void SetRectOutline(RectTransformState& r, float x, float y, float w, float h) {
    r.outline.clear();
    // The first point is repeated at the end to close the outline, which is kept in source
    // coordinates and mapped through the quad when it is needed.
    const float q[5][2] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
    for (const auto& p : q) r.outline.push_back(MakeStrokePoint(p[0], p[1]));
}

// ---- the per-sample operations

float RectSampleWeight(float dx, float dy) {
    // The weight is 1 at the pen's centre and falls to 0 at distance 1; an offset of (0.6, 0)
    // gives 0.64. The negated test also turns away values that are not numbers.
    const float d2 = dx * dx + dy * dy;
    if (!(d2 < 1)) return 0.0f;
    return 1 - d2;
}

// Writes the captured picture to one micro-vertex of the current layer. The sample's screen
// position is taken back through the quad to find its place in the picture, and the pen weight
// blends the result in. It returns the weight, or 0 when nothing was written.
float RectWriteSample(float scale, void* target, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(target);
    if (!t.MicroVertex || !t.Current) return 0.0f;
    const float f = RectSampleWeight(t.PenX, t.PenY);
    if (f <= 0) return 0.0f;
    RectTransformState& r = RectState();
    float screen[2], src[2];
    SampleScreen(t.MicroVertex->Position * scale, t.PixelX, t.PixelY, r.textureView, screen);
    RectScreenToSource(r, screen[0], screen[1], src);
    // The bounding box of a turned quad covers samples beyond the picture, which end here. The
    // test is negated as a whole, so a position that is not a number is refused too.
    if (!(src[0] >= r.source[0] && src[0] <= r.source[0] + r.source[2] && src[1] >= r.source[1] &&
          src[1] <= r.source[1] + r.source[3]))
        return 0.0f;
    CapturedTexel c;
    r.store.SampleBilinear(src[0], src[1], &c);
    scene::LayerMicroVertex& cur = *t.Current;
    const float h = c.Height * RectDepthMod;
    // Displacement is written on layers with an id above 0, so the base layer keeps its shape.
    if (DepthOn() && Scene().CurrentLayerId > 0) {
        const cVec3 n = t.MicroVertex->Normal;
        t.Normal = n;
        if (AdditivePenUsage) cur.Displacement += n * (h * f);
        else if (h * f > cur.Displacement.Dot(n)) cur.Displacement = n * (h * f);
    }
    if (ColourOn() || SpecularOn()) {
        const float o = std::clamp(c.Opacity * RectOpacityMod, 0.0f, 1.0f);
        float C[4];
        UnpackColor(cur.Color, C);
        float value[4] = {c.Colour[0], c.Colour[1], c.Colour[2], std::clamp(c.Specular * RectSpecularMod, 0.0f, 255.0f)};
        // Colour and specular share one packed value, so a channel that is switched off is given
        // its present value and comes out of the blend unchanged.
        if (!SpecularOn()) value[3] = C[3];
        if (!ColourOn()) value[0] = C[0], value[1] = C[1], value[2] = C[2];
        const float a = f * o, v = cur.Opacity;
        // Lays the new paint over the old: with a = 0.5 on an opacity of 0.5, the result is 0.75.
        // Old colour 90 and new colour 180 then give (90 * 0.25 + 180 * 0.5) / 0.75 = 150. At a
        // result of 0 the division is skipped and the colour stays.
        const float v2 = (1 - a) * v + a;
        if (v2 > 0) {
            for (int k = 0; k < 4; ++k) C[k] = std::clamp((C[k] * (1 - a) * v + value[k] * a) / v2, 0.0f, 255.0f);
            cur.Color = PackColor(C);
        }
        cur.Opacity = v2;
    }
    return f;
}

float RectWriteTexel(float scale, void* target, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(target);
    if (!t.Current) return 0.0f;
    float f = RectSampleWeight(t.PenX, t.PenY);
    if (f <= 0) return 0.0f;
    RectTransformState& r = RectState();
    float screen[2], src[2];
    SampleScreen(t.Position * scale, t.ViewX, t.ViewY, r.textureView, screen);
    RectScreenToSource(r, screen[0], screen[1], src);
    // A positive product means that the surface faces away from the view, and it gets nothing.
    // Otherwise the weight shrinks with the slant: a product of -0.5 halves it. The limit of -1
    // stops a vector longer than 1 from raising the weight.
    if (Stroke.CullBackfaces && !r.textureView) {
        const float c = Stroke.ViewDir.Dot(t.Normal);
        if (c > 0) return 0.0f;
        f *= -std::max(c, -1.0f);
    }
    CapturedTexel c;
    r.store.SampleBilinear(src[0], src[1], &c);
    scene::TileLayerTexel& cur = *t.Current;
    const float h = c.Height * RectDepthMod;
    if (DepthOn()) {
        if (AdditivePenUsage) cur.Depth += h * f;
        else if (h * f > cur.Depth) cur.Depth = h * f;
    }
    if (SpecularOn()) {
        const float g = std::min(f, 1.0f);
        // Specular is added to what is there and stops at 255, unlike in the micro-vertex form,
        // which blends it by opacity.
        const float s = std::min(255.0f, float(cur.Specular) + std::min(255.0f, c.Specular * RectSpecularMod) * g);
        cur.Specular = uint8_t(std::max(0.0f, s));
    }
    if (ColourOn()) {
        const float a = std::min(1.0f, f * std::min(1.0f, c.Opacity * RectOpacityMod));
        float C[4];
        UnpackColor(cur.Colour, C);
        // The texel keeps its opacity in the fourth colour byte. Old colour is weighted with it,
        // new colour with a, and the sum is divided by the joint opacity l2; if that is 0, the
        // texel is left as it was.
        const float l = C[3] / 255.0f;
        for (int k = 0; k < 3; ++k) C[k] = C[k] * (1 - a) * l + c.Colour[k] * a;
        const float l2 = (1 - a) * l + a;
        if (l2 != 0) {
            for (int k = 0; k < 3; ++k) C[k] = std::clamp(C[k] / l2, 0.0f, 255.0f);
            C[3] = std::clamp(l2 * 255.0f, 0.0f, 255.0f);
            cur.Colour = PackColor(C);
        }
    }
    return f;
}

float RectEraseSample(float, void* target, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(target);
    if (!t.Current) return 0.0f;
    const float f = RectSampleWeight(t.PenX, t.PenY);
    if (f <= 0) return 0.0f;
    // The part kept is 1 - f, so the pen's centre is wiped completely and its rim hardly at all.
    // Colour itself is not changed, just its opacity.
    if (DepthOn() && Scene().CurrentLayerId > 0) t.Current->Displacement *= 1 - f;
    if (ColourOn() || SpecularOn()) t.Current->Opacity *= 1 - f;
    return f;
}

float RectEraseTexel(float, void* target, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(target);
    if (!t.Current) return 0.0f;
    const float f = RectSampleWeight(t.PenX, t.PenY);
    if (f <= 0) return 0.0f;
    scene::TileLayerTexel& cur = *t.Current;
    if (DepthOn() && Scene().CurrentLayerId > 0) cur.Depth *= 1 - f;
    if (SpecularOn()) cur.Specular = uint8_t(float(cur.Specular) * (1 - f));
    if (ColourOn()) {
        // Scales the top byte and puts the three colour bytes back untouched: an alpha of 200 with
        // f = 0.25 becomes 150.
        const uint32_t alpha = uint32_t(float(cur.Colour >> 24) * (1 - f));
        cur.Colour = (cur.Colour & 0x00FFFFFFu) | (std::min(alpha, 255u) << 24);
    }
    return f;
}

// ---- capture

void CaptureRectRegion(float x, float y, float w, float h) {
    // Both sides have to be under 3 for the area to be ignored as a stray click; a strip 100 wide
    // and 2 high is still captured.
    if (w < 3 && h < 3) return;
    RectTransformState& r = RectState();
    r.source[0] = x, r.source[1] = y, r.source[2] = w, r.source[3] = h;
    r.outline.clear();
    switch (ShapeMode) {
    case kShapeSquare:
    case kShapeRectangle: SetRectOutline(r, x, y, w, h); break;
    case kShapeLasso:
    case kShapeContour:
    case kShapeSpline:
        for (int i = 0; i < StrokePointList.Count(); ++i) r.outline.push_back(StrokePointList[i]);
        break;
    case kShapeEllipse:
    case kShapeCircle: {
        const StrokeShapeState& shape = ShapeState();
        // Thirty-three points in steps of 11.25 degrees; the last falls on the first and closes
        // the outline.
        for (int k = 0; k <= 32; ++k) {
            const float a = 2.0f * std::numbers::pi_v<float> * float(k) / 32.0f;
            r.outline.push_back(MakeStrokePoint(shape.centre[0] + shape.radii[0] * std::cos(a),
                                                shape.centre[1] + shape.radii[1] * std::sin(a)));
        }
        break;
    }
    default: break;
    }
    const ScreenProjection view = CurrentScreenProjection();
    scene::PaintScene& s = Scene();
    r.store.Clear();
    r.store.SetView(view.viewProjection, int(view.width), int(view.height));
    for (int pass = 0; pass < 2; ++pass) {
        r.store.AllLayers = RectCopyVisibleLayers;
        r.store.SetFirstLayer(RectIncludingLayer0);
        if (pass == 0) r.store.IndexFaces(s, true);
    }
    r.store.CaptureRegion(x, y, w, h);
    // The preview is made while ShapeMode still names the drawn shape, because a freehand shape
    // masks it, and before the paint is erased from the surface.
    BuildPreviewTextures();
    if (RectEraseOldPosition) {
        // Erased paint comes back with one undo step per layer.
        std::vector<int> ids =
            RectCopyVisibleLayers ? VisibleLayerIds(s, r.store.FirstLayerIndex) : std::vector<int>{s.CurrentLayerId};
        // By now the store holds the picture, so the paint can be taken off the surface. Symmetry
        // is off, so the erase runs on the drawn area without mirrored passes.
        WriteLayers(ids, RectEraseSample, Rect{x, y, w, h}, false, 2, nullptr);
    }
    ShapeMode = 0;
    // The quad starts exactly on the captured area, so the picture appears where it was taken from
    // until the user drags it.
    SetRectQuad(r, x, y, w, h);
}

// ---- apply

int ApplyRectTransform() {
    RectTransformState& r = RectState();
    scene::PaintScene& s = Scene();
    // The outline, mapped through the quad, becomes a lasso selection, so that a picture cut out
    // with an ellipse or a freehand shape is written back in that shape.
    ShapeMode = kShapeLasso;
    StrokePointList.NValues = 0;
    for (const StrokePoint& p : r.outline) {
        // The point is copied whole and then just its screen position is replaced; its other
        // values carry over.
        StrokePoint q = p;
        RectSourceToScreen(r, p.pt2D[0], p.pt2D[1], q.pt2D);
        StrokePointList.Add(q);
    }
    SelectionShapeBuffer.Build(StrokePointList, true);
    float lo[2] = {100000, 100000}, hi[2] = {-100000, -100000};
    for (const auto& c : r.corners)
        for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    const Rect box{lo[0], lo[1], hi[0] - lo[0], hi[1] - lo[1]};
    const float m = MaskBorderMargin();
    StrokeShapeState& shape = ShapeState();
    // The shape rectangle grows by the border margin on all four sides: a margin of 4 turns a
    // width of 100 into 108. The box handed to WriteLayers stays without it.
    shape.rect[0] = box.x - m, shape.rect[1] = box.y - m;
    shape.rect[2] = box.width + 2 * m, shape.rect[3] = box.height + 2 * m;
    // Must be set before the passes, because the sample operations read it to tell projected
    // positions from texture positions.
    r.textureView = r.store.TextureMode;
    const std::vector<int> ids =
        r.store.AllLayers ? VisibleLayerIds(s, r.store.FirstLayerIndex) : std::vector<int>{s.CurrentLayerId};
    // Slot k + 1 goes with the k-th id of the list, so layer order must agree with the captured
    // slots. Afterwards slot 0 is selected again, which is the one the preview then reads.
    const int written = WriteLayers(ids, RectWriteSample, box, true, 1, [&](int k) { r.store.LayerSlot = k + 1; });
    r.store.LayerSlot = 0;
    ShapeMode = 0;
    return written;
}

// ---- preview

namespace {

// Reads the store for the preview on the main thread, outside the passes;
// the tiles read last are kept, so that most reads skip the look-up.
class PreviewReader {
public:
    explicit PreviewReader(PixStorage& store) : store_(store) {}

    const CapturedTexel& At(int x, int y) {
        const int tx = x >> 5, ty = y >> 5;
        // The low four bits of both tile indices choose one of 256 slots, so tiles 1 and 17 of a
        // row share one. The full indices are compared for that reason, and a mismatch replaces
        // the entry.
        Slot& e = cache_[(tx & 15) + 16 * (ty & 15)];
        if (!e.valid || e.tx != tx || e.ty != ty) {
            e.valid = true;
            e.tx = tx, e.ty = ty;
            e.texels = nullptr;
            if (PixTile* t = store_.FindTile(tx, ty)) {
                if (!t->Captured) store_.GetCapturedTexel(x, y, true);
                const int slot = store_.AllLayers && store_.LayerSlot >= 0 && store_.LayerSlot <= t->LayerIds.NValues
                                     ? store_.LayerSlot
                                     : 0;
                if (t->Texels) e.texels = t->Texels + size_t(slot) * kPixTileTexels;
            }
        }
        // The low five bits give the place within the 32 by 32 tile. A tile without texels reads
        // as one shared empty texel, so callers need no test for null.
        return e.texels ? e.texels[(x & 31) + 32 * (y & 31)] : empty_;
    }
    // The height of the store's bilinear sample at the screen position.
    float Height(float x, float y) {
        int ix, iy;
        float fx, fy;
        Cell(x, y, ix, iy, fx, fy);
        const float a = At(ix, iy).Height, b = At(ix + 1, iy).Height;
        const float c = At(ix, iy + 1).Height, d = At(ix + 1, iy + 1).Height;
        return a + (b - a) * fx + (c - a) * fy + (a + d - b - c) * fx * fy;
    }
    // The opacity-weighted bilinear sample, as the store gives it.
    void Sample(float x, float y, CapturedTexel& out) {
        int ix, iy;
        float fx, fy;
        Cell(x, y, ix, iy, fx, fy);
        const CapturedTexel* q[4] = {&At(ix, iy), &At(ix + 1, iy), &At(ix, iy + 1), &At(ix + 1, iy + 1)};
        const float w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        // Summed in locals: the texels and the result may not share memory.
        float opacity = 0, height = 0, depth = 0, specular = 0, colour[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const CapturedTexel t = *q[k];
            opacity += t.Opacity * w[k];
            height += t.Height * w[k];
            depth += t.Depth * w[k];
            specular += t.Specular * w[k];
            // Colour is weighted by opacity so that empty neighbours do not darken an edge. An
            // opaque 200 beside an empty texel, half and half, sums to 100 at opacity 0.5, and the
            // division below gives 200 again.
            for (int c = 0; c < 3; ++c) colour[c] += t.Colour[c] * t.Opacity * w[k];
        }
        out.Opacity = opacity, out.Height = height, out.Depth = depth, out.Specular = specular;
        for (int c = 0; c < 3; ++c) out.Colour[c] = std::clamp(opacity > 0 ? colour[c] / opacity : colour[c], 0.0f, 255.0f);
    }

private:
    void Cell(float x, float y, int& ix, int& iy, float& fx, float& fy) const {
        x *= store_.CaptureScale;
        y *= store_.CaptureScale;
        // Rounding goes down rather than towards zero, so the fractions stay within 0 and 1 for
        // negative positions too. With CaptureScale 2, x = 10.25 becomes 20.5: cell 20, fraction
        // 0.5.
        const float flx = std::floor(x), fly = std::floor(y);
        ix = int(flx), iy = int(fly);
        fx = x - flx, fy = y - fly;
    }

    // A direct-mapped cache of the tiles read last.
    struct Slot {
        bool valid = false;
        int tx = 0, ty = 0;
        const CapturedTexel* texels = nullptr;
    };
    PixStorage& store_;
    Slot cache_[256];
    const CapturedTexel empty_{};
};

}  // namespace

// Fills two pictures of kPreviewSide by kPreviewSide pixels, which the caller provides. The first
// carries colour with specular in its fourth byte, the second the surface normal with opacity
// there. Both are sampled evenly over the source rectangle, whatever its size: for a source 512
// wide, pixel 128 lies 256 from its left edge.
void BuildRectPreviewImages(uint32_t* colour, uint32_t* normal) {
    RectTransformState& r = RectState();
    const float k = LayerDepthScale(Scene());
    const bool masked = ShapeMode == kShapeLasso || ShapeMode == kShapeContour || ShapeMode == kShapeSpline;
    const float x0 = r.source[0], y0 = r.source[1], W = r.source[2], H = r.source[3];
    // Rows in parallel: the store is only read, and every row writes its own pixels.
    tbb::parallel_for(tbb::blocked_range<int>(0, kPreviewSide, 16), [&](const tbb::blocked_range<int>& rows) {
        // The reader's cache changes with every look-up, so each block of rows has its own.
        PreviewReader read(r.store);
        for (int i = rows.begin(); i < rows.end(); ++i)
            for (int j = 0; j < kPreviewSide; ++j) {
                const float sx = x0 + float(j) * W / kPreviewSide, sy = y0 + float(i) * H / kPreviewSide;
                CapturedTexel c;
                read.Sample(sx, sy, c);
                // The slope is the height difference between half a step before and half a step
                // after the position; the layer's depth scale is applied in the cross product.
                const float dx = read.Height(sx - 0.5f, sy) - read.Height(sx + 0.5f, sy);
                const float dy = read.Height(sx, sy - 0.5f) - read.Height(sx, sy + 0.5f);
                cVec3 n = cVec3::Cross(cVec3(1, 0, dx * k), cVec3(0, -1, dy * k));
                if (!(n.Normalize() > 0)) n = cVec3(0, 0, 1);
                float opacity = c.Opacity * 230.0f;
                if (masked) opacity *= 0.5f * MaskShapeValue(sx, sy);
                const size_t at = size_t(i) * kPreviewSide + size_t(j);
                // The store keeps blue first, so channels 2 and 0 change places on the way to the
                // packed colour.
                colour[at] = PackColor(c.Colour[2], c.Colour[1], c.Colour[0], std::clamp(c.Specular, 0.0f, 255.0f));
                normal[at] =
                    PackColor(n.x * 127 + 128, n.y * 127 + 128, n.z * 127 + 128, std::clamp(opacity, 0.0f, 255.0f));
            }
    });
}

void BuildPreviewTextures() {
    RectTransformState& r = RectState();
    if (r.colourTexture != -1) comms::RenderSystem::DeleteTexture(r.colourTexture);
    if (r.normalTexture != -1) comms::RenderSystem::DeleteTexture(r.normalTexture);
    // -1 stands for no texture. Resetting the handles right after the deletion means that the
    // early returns below cannot leave a deleted texture in use.
    r.colourTexture = r.normalTexture = -1;
    if (!comms::cRender::GetRenderer()) return;
    comms::cImage colour, normal;
    colour.Create(comms::cImage::Rgba8, kPreviewSide, kPreviewSide, 1, 1);
    normal.Create(comms::cImage::Rgba8, kPreviewSide, kPreviewSide, 1, 1);
    if (!colour.data || !normal.data) return;
    std::vector<uint32_t> c(size_t(kPreviewSide) * kPreviewSide), n(c.size());
    BuildRectPreviewImages(c.data(), n.data());
    // Flipped: the view counts y from the bottom.
    auto* cp = reinterpret_cast<uint32_t*>(colour.data);
    auto* np = reinterpret_cast<uint32_t*>(normal.data);
    for (int i = 0; i < kPreviewSide; ++i) {
        // The last row is copied first: image row 0 comes from row 255 of the computed picture.
        std::copy_n(&c[size_t(kPreviewSide - 1 - i) * kPreviewSide], kPreviewSide, cp + size_t(i) * kPreviewSide);
        std::copy_n(&n[size_t(kPreviewSide - 1 - i) * kPreviewSide], kPreviewSide, np + size_t(i) * kPreviewSide);
    }
    r.colourTexture = comms::RenderSystem::CreateTexture(colour);
    r.normalTexture = comms::RenderSystem::CreateTexture(normal);
}

// ---- the services of the tool

void ClearCapturedRegion() {
    RectTransformState& r = RectState();
    r.store.Clear();
    // Four equal corners are the sign for no quad: no point is inside them, and LoadPsdIntoCapture
    // then places its picture anew.
    for (auto& c : r.corners) c[0] = c[1] = 0;
    r.centre[0] = r.centre[1] = 0;
    r.grabbed = r.hovered = -1;
    r.dragMode = 0;
}

bool RectHandleUnderPointer() {
    const RectTransformState& r = RectState();
    float p[2];
    ShapePointer(p);
    // The hovered handle is the one found when the overlay was last drawn, while the inside test
    // uses the pointer's present place.
    return r.hovered != -1 || PointInQuad(r.corners, p[0], p[1]);
}

// ---- the tool's hooks

// The button as the tool saw it pressed and released, or as the frame reads
// it: pointer steps may arrive before the frame has taken the press.
bool LeftHeld(const RectTransformState& r) { return r.leftHeld || app::Frame().buttons[0]; }

bool RectTransformTool::OnLeftButtonDown() {
    RectTransformState& r = RectState();
    float p[2];
    ShapePointer(p);
    RectPress(r, p);
    r.leftHeld = true;
    return true;
}

bool RectTransformTool::OnLeftButtonUp() {
    RectTransformState& r = RectState();
    r.leftHeld = false;
    r.grabbed = -1;
    r.dragMode = 0;
    return false;
}

bool RectTransformTool::OnMouseMove() {
    RectTransformState& r = RectState();
    float p[2];
    ShapePointer(p);
    // Runs with the button up as well, where it drops the grabbed handle and keeps the previous
    // position current.
    RectDrag(r, p, LeftHeld(r), app::IsShiftPressed(), app::IsCtrlPressed());
    return false;
}

bool RectTransformTool::OnKeyDown(int key) {
    if (app::IsShiftPressed() || app::IsCtrlPressed() || app::IsAltPressed()) return false;
    RectTransformState& r = RectState();
    if (key == kKeyEscape) {
        for (auto& c : r.corners) c[0] = c[1] = 0;
        r.centre[0] = r.centre[1] = 0;
        // The source becomes a unit rectangle, not an empty one, so that its width and height
        // remain usable as divisors.
        r.source[0] = r.source[1] = 0, r.source[2] = r.source[3] = 1;
        // With a picture on the quad, Escape goes back to drawing a rectangle, and the next
        // ProcessInput then empties the store. If a shape mode is already set, it stays.
        if (ShapeMode == 0) {
            StrokeMode = 0;
            ShapeMode = kShapeRectangle;
        }
        return false;
    }
    if (key == kKeyEnter) {
        // A merged paste switches the store to one layer, so ApplyRectTransform writes the current
        // layer alone. If the current layer is hidden, the user is warned and nothing is written.
        if (RectPasteMerged) r.store.AllLayers = false;
        const scene::OneLayerInfo* layer = Scene().GetLayerById(Scene().CurrentLayerId);
        if (layer && !layer->Visible) {
            ui::WarnInvisibleLayer();
            return true;
        }
        ApplyRectTransform();
        return false;
    }
    return false;
}

void RectTransformTool::ProcessInput() {
    RectTransformState& r = RectState();
    // A shape mode means that a new area is being drawn, so the old picture and quad are given up.
    // Code that brings a picture in must therefore leave ShapeMode at 0.
    if (ShapeMode != 0) {
        for (auto& c : r.corners) c[0] = c[1] = 0;
        r.centre[0] = r.centre[1] = 0;
        r.store.Clear();
    }
    static int variant = -2;
    const int now = GetMemberMask();
    // The start value -2 marks the first call, which just notes the member mask. Later a change in
    // it rebuilds the panel so that it shows the fitting settings.
    if (now != variant) {
        if (variant != -2) RebuildToolPanel();
        variant = now;
    }
    // RectDrag moves corners without touching the maps; they catch up here.
    UpdateRectMatrices(r);
    if (!LeftHeld(r)) r.dragMode = 0;
}

void RectTransformTool::DoDab(float x, float y, float width, float height) { CaptureRectRegion(x, y, width, height); }

void RectTransformTool::DrawOverlay() {
    namespace RS = comms::RenderSystem;
    RectTransformState& r = RectState();
    float p[2];
    ShapePointer(p);
    // Hovering is worked out anew while the handles are drawn. A handle is tested just before its
    // own circle is coloured, so the highlight belongs to this frame; a grabbed handle keeps its
    // own colour over the hovered one.
    r.hovered = -1;
    auto handleColour = [&](int h) {
        return h == r.grabbed ? 0xFFFF0000u : (h == r.hovered ? 0xFFFFFFFFu : 0xFF00FF00u);
    };
    for (int i = 0; i < 4; ++i) {
        const int n = (i + 1) % 4;
        const auto& a = r.corners[i];
        const auto& b = r.corners[n];
        RS::QueueScreenLineColor(a[0], a[1], b[0], b[1], 0, kEdgeColour);
        if (Len2(p[0] - a[0], p[1] - a[1]) < kCornerReachSq) r.hovered = 2 * i;
        app::DrawCircle2D(a[0], a[1], 5, handleColour(2 * i));
        const float mx = (a[0] + b[0]) * 0.5f, my = (a[1] + b[1]) * 0.5f;
        if (Len2(p[0] - mx, p[1] - my) < kMidpointReachSq) r.hovered = 2 * i + 1;
        app::DrawCircle2D(mx, my, 4, handleColour(2 * i + 1));
    }
    // Queued edges and handles are drawn now, before the override, or they would go through the
    // preview shader.
    RS::FlushAll();
    // -2 means that the shader has not been looked up yet. A negative result skips the textures
    // and constants below.
    if (r.shader == -2) r.shader = RS::GetScreenShader("preview_rect");
    RS::SetShaderOverride(r.shader);
    if (r.shader >= 0) {
        RS::SetShader(r.shader);
        const int s0 = comms::cRender::GetShaderSampler(r.shader, "s_Sampler0");
        const int s1 = comms::cRender::GetShaderSampler(r.shader, "s_Sampler1");
        RS::SetTexture(s0, r.colourTexture);
        RS::SetTexture(s1, r.normalTexture);
        cVec3 light(ui::opt::LightDirX, ui::opt::LightDirY, ui::opt::LightDirZ);
        // The length is taken before normalising, since it goes to the shader separately as the
        // diffuse strength. A light without direction falls back to the z axis.
        const float lightLength = light.Length();
        cVec3 l = light;
        if (!(l.Normalize() > 0)) l = cVec3(0, 0, 1);
        l = -l;
        float e1[2] = {r.corners[1][0] - r.corners[0][0], r.corners[1][1] - r.corners[0][1]};
        float e2[2] = {r.corners[3][0] - r.corners[0][0], r.corners[3][1] - r.corners[0][1]};
        NormalizeInPlace(e1[0], e1[1]);
        NormalizeInPlace(e2[0], e2[1]);
        auto vec3 = [&](const char* name, const cVec3& v) {
            const int c = RS::GetShaderConstant(r.shader, name);
            if (c >= 0) RS::SetShaderVector3({r.shader, c, v});
        };
        // The light's x follows the quad's first side and its y the side from corner 0 to 3, so
        // the shading turns with the picture.
        vec3("LDir", cVec3(l.x * e1[0] + l.y * e2[0], l.x * e1[1] + l.y * e2[1], l.z));
        vec3("LDir2", cVec3(-0.5f * e1[0], -0.5f * e1[1], 0.2f));
        vec3("VDir", cVec3(0, 0, 1));
        for (auto [name, v] : {std::pair{"LDiffuse", lightLength}, std::pair{"LAmbient", ui::opt::LightAmbient}}) {
            const int c = RS::GetShaderConstant(r.shader, name);
            if (c >= 0) RS::SetShaderFloat(r.shader, c, v);
        }
    }
    // Corners 3 and 2 trade places because the quad call takes its points row by row, while the
    // corners run round the edge. The texture range below follows the same order.
    const cVec3 quad[4] = {{r.corners[0][0], r.corners[0][1], 0}, {r.corners[1][0], r.corners[1][1], 0},
                           {r.corners[3][0], r.corners[3][1], 0}, {r.corners[2][0], r.corners[2][1], 0}};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    // Corner 0 takes the picture's first row, which the flipped texture
    // holds at its top and the shader turns over.
    const float uv[4] = {0, 0, 1, 1};
    RS::QueueScreenQuadUV(quad, white, uv);
    RS::FlushAll();
    RS::ResetShaderOverride();
    const size_t n = r.outline.size();
    for (size_t i = 0; i < n; ++i) {
        float a[2], b[2];
        const StrokePoint& p0 = r.outline[i];
        // The last point joins the first. Outlines that repeat their first point get a last line
        // of no length, and an empty outline never reaches the modulo.
        const StrokePoint& p1 = r.outline[(i + 1) % n];
        RectSourceToScreen(r, p0.pt2D[0], p0.pt2D[1], a);
        RectSourceToScreen(r, p1.pt2D[0], p1.pt2D[1], b);
        RS::QueueScreenLineColor(a[0], a[1], b[0], b[1], 0, kOutlineColour);
    }
    RS::FlushAll();
}

void RegisterRectTransformTool() {
    // WriteLayers is given the micro-vertex operation alone; the registration ties it to the form
    // for texels, so both must be changed together.
    scene::RegisterTexelOperation(RectWriteSample, RectWriteTexel);
    scene::RegisterTexelOperation(RectEraseSample, RectEraseTexel);
    RegisterTool(&GetRectTransformTool(), "RectTransformTool");
}

}  // namespace paint
