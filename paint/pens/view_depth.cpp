// The depth image of the visible scene over a shape's rectangle, its hole
// filling, and the visibility test that keeps shape operations off the
// surfaces hidden behind the visible one. Also the stroke engine's shape
// buffer steps that build it and the outline grid.
#include <algorithm>
#include <cmath>
#include <vector>

#include "scene/mesh/triangulate.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/screen_area.h"
#include "paint/pens/selection_shapes.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/panels/panels.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

using comms::cVec3;

// Draws visible paint faces and voxel cells in screen space into a depth grid, where OnPixel keeps
// the nearest value per cell. BuildViewDepthBuffer then records which cells were drawn, lets
// GrowIntoHoles extend the depth into nearby gaps and has SmoothGrownBand relax just those added
// cells. SampleSmoothed works the other way: it compares a point's depth with stored values and
// answers a weight from 0 to 1. The shape rectangle in ShapeState must be set before
// BuildShapeDepthBuffer runs, and the image stays in this shared buffer until FreeShapeBuffers or
// the next build.
ZChecker ViewDepthBuffer;

namespace {

// Depths below this count as surface and depths above it as holes, so kEmptyDepth has to lie above
// it for untouched cells to be filled.
constexpr float kCovered = 10000.0f;
// One pass advances one cell, so a gap up to 16 cells wide can close from two opposite sides;
// cells farther from the drawn area keep the empty value.
constexpr int kGrowPasses = 8;
constexpr int kSmoothPasses = 8;

// A screen box that starts empty.
struct ScreenBox {
    float x0, y0, x1, y1;
    // The box starts inside out, so the first point sets both sides: x = 300 gives x0 = x1 = 300.
    // A coordinate beyond the start value only makes the box larger, so no added point ever lies
    // outside it.
    explicit ScreenBox(float start) : x0(start), y0(start), x1(-start), y1(-start) {}
    void Add(const cVec3& p) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    // Neither lies wholly to one side of the other.
    bool Meets(const Rect& r) const {
        // Boxes that merely touch the rectangle's edge count as meeting it.
        return !(x1 < r.x || x0 > r.x + r.width || y1 < r.y || y0 > r.y + r.height);
    }
};

// Works on a copy because WorldToScreen overwrites its argument; x and y become screen coordinates
// and z the depth.
cVec3 Projected(cVec3 p) {
    WorldToScreen(p);
    return p;
}

// While the voxel tool is active the paint faces are left out and the volumes are drawn whatever
// ShowVoxelsInPaintRoom says. Testing the active tool first keeps "no tool" from matching a failed
// lookup.
bool VolumesAreTheSurface() {
    BasicTool* active = GetActiveTool();
    return active && active == FindToolByName(kVoxelToolName);
}

// Rejects in two stages: the box of the four corner vertices spares the walk over the whole patch,
// then each small cell is tested before it is rasterized.
void DrawPatchFace(ZChecker& buffer, scene::PaintScene& s, int f, const Rect& rect) {
    const scene::FacePatch& face = s.Faces[f];
    const float scale = s.DisplayScale;
    int corners[4];
    if (!scene::FirstFourLoopEntries(s, f, corners)) return;
    ScreenBox box(100000.0f);
    for (int c : corners) {
        // One index out of range drops the whole face, before anything of it is drawn.
        if (c < 0 || c >= s.Corners.NValues || s.Corners[c].VertexIndex >= uint32_t(s.Vertices.NValues)) return;
        box.Add(Projected(StrokeVertexPosition(s, int(s.Corners[c].VertexIndex)) * scale));
    }
    if (!box.Meets(rect)) return;
    const int nu = face.Width, nv = face.Height;
    // Starting at -1 adds the strip between this patch and the points just outside it. With Width
    // 4, u runs from -1 to 3 and the cells touch columns -1 to 4; a cell with a corner that
    // resolves to no point is skipped.
    for (int v = -1; v < nv; ++v)
        for (int u = -1; u < nu; ++u) {
            cVec3 p[4];
            bool all = true;
            for (int k = 0; k < 4 && all; ++k) {
                // Bit 0 of k steps in u and bit 1 in v, so p[3] is the corner diagonally opposite
                // p[0].
                const scene::PatchTexelRef ref = s.ResolvePatchTexel(f, u + (k & 1), v + (k >> 1), nullptr, true);
                if (!ref.Point) all = false;
                else p[k] = Projected(ref.Point->Position * scale);
            }
            if (!all) continue;
            ScreenBox cell(100000.0f);
            for (const cVec3& q : p) cell.Add(q);
            if (!cell.Meets(rect)) continue;
            buffer.RasterizeTriangle(p[0], p[1], p[2]);
            // Shares the diagonal p[1]-p[2] with the first triangle and is wound the same way
            // round.
            buffer.RasterizeTriangle(p[3], p[2], p[1]);
        }
}

void DrawPolygonFace(ZChecker& buffer, scene::PaintScene& s, int f, const Rect& rect, app::TriangulatedPolygon& polygon) {
    const float scale = s.DisplayScale;
    // One polygon object serves all faces of a build, so its list is emptied here; otherwise
    // triangles of earlier faces would be drawn again.
    polygon.triangles.count = 0;
    s.AppendFaceTriangles(polygon, f, true);  // quads directly, other polygons by ear clipping
    // Drops an incomplete triple at the end: 8 indices give 6, two triangles.
    const int n = polygon.triangles.count - polygon.triangles.count % 3;
    for (int k = 0; k < n; k += 3) {
        cVec3 w[3];
        bool valid = true;
        for (int i = 0; i < 3 && valid; ++i) {
            const int c = polygon.triangles[k + i];
            if (c < 0 || c >= s.Corners.NValues || s.Corners[c].VertexIndex >= uint32_t(s.Vertices.NValues)) {
                valid = false;
                break;
            }
            w[i] = s.Vertices[int(s.Corners[c].VertexIndex)].Position * scale;
        }
        if (!valid) continue;
        ScreenBox box(100000.0f);
        // Projection serves the box test alone; RasterizeWorldTriangle is handed the unprojected
        // points.
        for (const cVec3& q : w) box.Add(Projected(q));
        if (box.Meets(rect)) buffer.RasterizeWorldTriangle(w[0], w[1], w[2]);
    }
}

void DrawVolumes(ZChecker& buffer, const Rect& rect) {
    for (const voxel::VolumeInstance& instance : voxel::VisibleInstances) {
        voxel::VolumeObject* volume = instance.volume;
        if (!volume) continue;
        voxel::VolumeObject::CellTable::Iterator it;
        volume->cells.Begin(it);
        while (voxel::VoxelCell** slot = volume->cells.NextValue(it)) {
            const voxel::CellMesh* mesh = *slot ? (*slot)->mesh : nullptr;
            if (!mesh || mesh->indices.Count() < 3) continue;
            const voxel::VolumeBox& b = mesh->bounds;
            ScreenBox box(10000.0f);
            for (int i = 0; i < 8; ++i) {
                // The three bits of i choose min or max per axis: i = 5 takes max x, min y, max z.
                // All eight corners are transformed, so the screen box also encloses a rotated
                // instance.
                cVec3 p(b.min[0] + (i & 1 ? b.max[0] - b.min[0] : 0), b.min[1] + (i & 2 ? b.max[1] - b.min[1] : 0),
                        b.min[2] + (i & 4 ? b.max[2] - b.min[2] : 0));
                instance.InstanceToWorld(p);
                WorldToScreenClipped(p);
                box.Add(p);
            }
            if (!box.Meets(rect)) continue;
            const int vertexCount = mesh->vertices.Count();
            const int n = mesh->indices.Count() - mesh->indices.Count() % 3;
            for (int k = 0; k < n; k += 3) {
                cVec3 w[3];
                bool shown = true;
                for (int i = 0; i < 3 && shown; ++i) {
                    const int v = mesh->indices[k + i];
                    // A single vertex with freeze equal to 1 hides the whole triangle, so whatever
                    // lies behind it can show in the depth image.
                    if (v >= vertexCount || mesh->vertices[v].freeze == 1) {
                        shown = false;
                        break;
                    }
                    const float* q = mesh->vertices[v].position;
                    w[i] = cVec3(q[0], q[1], q[2]);
                    instance.InstanceToWorld(w[i]);
                }
                if (shown) buffer.RasterizeWorldTriangle(w[0], w[1], w[2]);
            }
        }
    }
}

// Continues the covered area into its holes, one cell a pass, by the
// linear continuation of the depth along each axis.
void GrowIntoHoles(ZChecker& b) {
    const int w = b.Width, h = b.Height;
    std::vector<uint8_t> covered(size_t(w) * size_t(h));
    float* d = b.Data;
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int pass = 0; pass < kGrowPasses; ++pass) {
        // Coverage is fixed at the start of the pass. Cells filled during the pass do not become
        // sources until the next one, otherwise a value would run along the scan direction across
        // the whole hole.
        for (size_t i = 0; i < covered.size(); ++i) covered[i] = d[i] < kCovered;
        // The margin of 2 keeps the far neighbour inside the grid; the two outermost rows and
        // columns are never filled.
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < w - 2; ++x) {
                const int i = x + y * w;
                if (!(d[i] > kCovered)) continue;
                float sum = 0;
                int count = 0;
                for (const auto& s : steps) {
                    const int near = (x + s[0]) + (y + s[1]) * w, far = (x + 2 * s[0]) + (y + 2 * s[1]) * w;
                    if (covered[size_t(near)] && covered[size_t(far)] && d[near] < kCovered && d[far] < kCovered) {
                        // Continues the slope: near 100 and far 90 give 110. If another direction
                        // gives 130, the cell receives the average, 120.
                        sum += 2 * d[near] - d[far];
                        ++count;
                    }
                }
                if (count) d[i] = sum / float(count);
            }
    }
}

void SmoothGrownBand(ZChecker& b, const std::vector<uint8_t>& drawn) {
    const int w = b.Width, h = b.Height;
    float* d = b.Data;
    for (int pass = 0; pass < kSmoothPasses; ++pass)
        for (int y = 2; y < h - 2; ++y)
            for (int x = 2; x < w - 2; ++x) {
                const int i = x + y * w;
                // Drawn cells stay fixed and act as the boundary toward which the filled ones
                // settle.
                if (drawn[size_t(i)]) continue;
                if (d[i] < kCovered && d[i - 1] < kCovered && d[i + 1] < kCovered && d[i - w] < kCovered &&
                    d[i + w] < kCovered)
                    d[i] = 0.5f * d[i] + 0.125f * (d[i - 1] + d[i + 1] + d[i - w] + d[i + w]);
            }
}

}  // namespace

void ZChecker::OnPixel(int x, int y, float depth, float, float) {
    if (!Data || x < X0 || y < Y0 || x - X0 >= Width || y - Y0 >= Height) return;
    float& p = Data[(x - X0) + int64_t(y - Y0) * Width];
    // Smaller depth is nearer: over a stored 5, a 4 is kept and a 6 ignored. The small tolerance
    // lets a practically equal depth overwrite.
    if (p + 0.00001f >= depth) p = depth;
}

void BuildViewDepthBuffer(ZChecker& buffer, float x, float y, float width, float height) {
    // Freed before the checks, so a rejected rectangle does not leave the previous image in place.
    buffer.Free();
    const float m = MaskBorderMargin();
    x -= m, y -= m, width += 2 * m, height += 2 * m;
    // Written as a negated condition so that NaN sizes fail too; the limits keep the integer
    // conversions below within range.
    if (!(std::isfinite(x) && std::isfinite(y) && width > 0 && height > 0 && width < 1e8f && height < 1e8f &&
          std::fabs(x) < 1e9f && std::fabs(y) < 1e9f))
        return;
    buffer.clip = true;
    buffer.clipRect[0] = x, buffer.clipRect[1] = y, buffer.clipRect[2] = width, buffer.clipRect[3] = height;
    if (!buffer.Allocate(int64_t(x), int64_t(y), int64_t(width), int64_t(height), kEmptyDepth)) return;
    const Rect rect{x, y, width, height};

    const bool volumesAlone = VolumesAreTheSurface();
    if (!volumesAlone) {
        scene::PaintScene& s = StrokeScene();
        app::TriangulatedPolygon polygon;
        for (int f = 0; f < s.Faces.NValues; ++f) {
            const scene::FacePatch& face = s.Faces[f];
            if (!face.Visible) continue;
            if (face.MicroVertices && face.Width > 0 && face.Height > 0)
                DrawPatchFace(buffer, s, f, rect);
            else
                DrawPolygonFace(buffer, s, f, rect, polygon);
        }
    }
    if (ui::ShowVoxelsInPaintRoom || volumesAlone) DrawVolumes(buffer, rect);

    std::vector<uint8_t> drawn(size_t(buffer.Width) * size_t(buffer.Height));
    // Must be taken before GrowIntoHoles, since afterwards filled cells would pass for drawn ones
    // and SmoothGrownBand would skip them.
    for (size_t i = 0; i < drawn.size(); ++i) drawn[i] = buffer.Data[i] < kCovered;
    GrowIntoHoles(buffer);
    SmoothGrownBand(buffer, drawn);
}

float CurveBuffer::SampleSmoothed(float x, float y, float depth, bool project) const {
    // Without a depth image nothing is held back: the weight is 1.
    if (!Data) return 1.0f;
    if (project) {
        cVec3 p(x, y, depth);
        WorldToScreen(p);
        x = p.x, y = p.y, depth = p.z;
    }
    if (depth < 0) return 0.0f;
    const float r = Sample(x + 0.5f, y), l = Sample(x - 0.5f, y);
    const float d = Sample(x, y + 0.5f), u = Sample(x, y - 0.5f);
    float g = 1.0f;
    // Fades steep places by the depth difference across one cell: full weight up to about 1.8,
    // 0.78 at 2, and 0 from about 3.
    if (IgnoreBackfaces) g = std::clamp(5.0f / (std::sqrt((d - u) * (d - u) + (r - l) * (r - l)) + 0.1f) - 1.6f, 0.0f, 1.0f);
    const float n = std::min({r, l, d, u});
    // Distance from the nearest of the four samples counts in both directions: a difference of 5
    // gives o = 1 and weight 0.728, and from 6 on the weight is 0.
    const float o = std::min(std::fabs(n - depth) / 5.0f, 1.2f);
    // 1.728 - 1.2^3 rounds just below 0: a weight never goes negative.
    return std::clamp(1.728f - o * o * o, 0.0f, 1.0f) * g;
}

// ---------------------------------------------------------------------------
// The stroke engine's shape buffers

void FreeShapeBuffers() {
    SelectionShapeBuffer.Free();
    ViewDepthBuffer.Free();
}

void BuildShapeMaskBuffer() { SelectionShapeBuffer.Build(StrokePointList, true); }

void BuildShapeDepthBuffer() {
    const StrokeShapeState& s = ShapeState();
    BuildViewDepthBuffer(ViewDepthBuffer, s.rect[0], s.rect[1], s.rect[2], s.rect[3]);
}

}  // namespace paint
