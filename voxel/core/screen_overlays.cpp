// Screen rectangles of boxes, the selection collection pass, the ruler, the
// plane marker, the capture frame, the centred crop and the scratch lists.
#include "voxel/core/screen_overlays.h"

#include <cmath>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "ClassEngine/spinlock.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/tools/length_units.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/paint_scene.h"
#include "voxel/render/debug_overlay.h"
#include "voxel/core/parallel.h"
#include "voxel/core/volume.h"

namespace voxel {

// Projects volume data and overlay shapes through the current view, to select cells, measure
// rectangles and draw guides. CollectCellsInSelection publishes its arguments in the shared Pass,
// runs CollectVisibleCell over the slots of the cell table in parallel and then clears Pass, so
// one collection may run at a time. The ruler takes its tick count and spacing from RulerTicks
// before drawing. The scratch lists are kept as parallel arrays under one lock, which the append
// functions and FreeVoxelTempBuffers take.
comms::cRect VoxelSelectionRect(0, 0, 0, 0);
int CaptureFrameWidth = 840, CaptureFrameHeight = 585;

// Entry i of a colour list belongs to entry i of the list before it, so both must grow together.
DynArray<comms::cVec3> ScratchPoints;
DynArray<uint32_t> ScratchPointColours;
DynArray<ScratchBox> ScratchBoxes;
DynArray<uint32_t> ScratchBoxColours;
DynArray<comms::cVec3> ScratchSegments;
DynArray<uint32_t> ScratchSegmentColours;

namespace {

// Bits 0, 1 and 2 of k pick the maximum in x, y and z: k = 5 gives max x, min y, max z.
comms::cVec3 Corner(const VolumeBox& b, int k) {
    return {k & 1 ? b.max[0] : b.min[0], k & 2 ? b.max[1] : b.min[1], k & 4 ? b.max[2] : b.min[2]};
}

comms::cRect RectOfCorners(const VolumeBox& box, const comms::cMat4* m) {
    // Reversed start values, so the first projected corner within 10000 of the origin replaces
    // both ends.
    float lo[2] = {10000, 10000}, hi[2] = {-10000, -10000};
    for (int k = 0; k < 8; ++k) {
        comms::cVec3 p = Corner(box, k);
        if (m) TransformPoint(*m, p);
        paint::WorldToScreenClipped(p);
        lo[0] = std::fmin(lo[0], p.x), lo[1] = std::fmin(lo[1], p.y);
        hi[0] = std::fmax(hi[0], p.x), hi[1] = std::fmax(hi[1], p.y);
    }
    // The 2 extra pixels make up for rounding down: x from 10.4 to 20.7 gives a left edge of 10
    // and a width of 12, reaching 22.
    return {std::floor(lo[0]), std::floor(lo[1]), std::floor(hi[0] - lo[0] + 2), std::floor(hi[1] - lo[1] + 2)};
}

// The comparisons are strict, so rectangles that only share an edge do not meet: x 0 with width 10
// misses one starting at x 10.
bool Meets(const comms::cRect& a, const comms::cRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Takes the points by value because projection overwrites them. Depth plays no part in the result.
float ScreenDistance(comms::cVec3 a, comms::cVec3 b) {
    paint::WorldToScreenClipped(a);
    paint::WorldToScreenClipped(b);
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

float SceneScale() { return scene::CurrentPaintScene ? scene::CurrentPaintScene->DisplayScale : 1.0f; }

bool CanDraw() { return comms::cRender::GetRenderer() != nullptr; }

// The collection pass's state, valid while the pass runs.
struct CollectPass {
    VolumeObject* volume = nullptr;
    comms::cMat4 transform;
    DynArray<CellSetEntry>* collector = nullptr;
} Pass;

}  // namespace

comms::cRect BoxScreenRect(const VolumeBox& box) { return RectOfCorners(box, nullptr); }

comms::cRect TransformedBoxScreenRect(const VolumeBox& box, const comms::cMat4& m) { return RectOfCorners(box, &m); }

// Returns early for free slots and for cells without a mesh to show, then builds the screen
// rectangle of the mesh bounds corner by corner.
void CollectVisibleCell(int slot) {
    if (!Pass.volume || !Pass.collector) return;
    const VolumeObject::CellTable::Node* node = Pass.volume->cells.NodeAt(slot);
    if (!node || !node->value) return;
    VoxelCell* cell = node->value;
    const CellMesh* mesh = cell->mesh;
    if (!mesh || mesh->vertices.Count() == 0) return;
    const VolumeBox& b = mesh->bounds;
    if (b.min[0] > b.max[0] || b.min[1] > b.max[1]) return;
    // An inside-out rectangle whose right and bottom edges lie at -10000, so the first corner sets
    // all four sides.
    comms::cRect r(10000, 10000, -20000, -20000);
    for (int k = 0; k < 8; ++k) {
        comms::cVec3 p = Corner(b, k);
        paint::WorldToScreenClipped(p);
        const float x0 = std::fmin(r.x, p.x), y0 = std::fmin(r.y, p.y);
        const float x1 = std::fmax(r.x + r.width, p.x), y1 = std::fmax(r.y + r.height, p.y);
        r.Set(x0, y0, x1 - x0, y1 - y0);
    }
    if (!Meets(r, VoxelSelectionRect)) return;
    // The workers share one collector. The lock is taken after the projection work, so it is held
    // for the append alone.
    SpinLock::Scoped guard(&VisibleCellListLock);
    Pass.collector->Add(CellSetEntry{cell, int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)});
}

void CollectCellsInSelection(DynArray<CellSetEntry>& collector, VolumeObject* volume, const comms::cMat4& transform) {
    if (!volume) return;
    Pass.volume = volume;
    Pass.transform = transform;
    Pass.collector = &collector;
    // A block of the table has 512 slots, and free ones are passed over in the slot body.
    const int slots = volume->cells.BlockCount() * 512;
    ParallelForRange(0, slots, [](int i) { CollectVisibleCell(i); });
    // Leaves no pointer to the caller's list behind; a later stray call of CollectVisibleCell
    // returns at once.
    Pass = CollectPass{};
}

// ---------------------------------------------------------------------------
// Ruler

int RulerTicks(const RulerRecord& r, float& step) {
    const float u1 = paint::GeneralPen::MeasureScale, u2 = paint::GeneralPen::UnitsScale, s = SceneScale();
    step = 1;
    comms::cVec3 d = r.second - r.first;
    float length = d.Length() * u1 * u2 / s;
    // The negated comparisons also catch NaN, and they come before the division by the length
    // below.
    if (!(s > 0) || !(length > 0) || !std::isfinite(length)) return 0;
    d *= 1.0f / d.Length();
    while (length < 1) {
        const float D = ScreenDistance(r.first, r.first + d * (step / u1 / u2 * s));
        // A ruler shorter than one unit is divided further only while the present step spans more
        // than 60 scaled pixels. Stopping here leaves the length below 1, so the result is 0
        // ticks.
        if (!(D / s > 60)) break;
        length *= 10;
        step /= 10;
        // Ends the loop should the repeated scaling overflow the length or bring the step down to
        // zero.
        if (!std::isfinite(length) || !(step > 0)) return 0;
    }
    while (length > 10) {
        length /= 10;
        step *= 10;
        if (!std::isfinite(step)) return 0;
    }
    return int(std::floor(length));
}

void DrawRuler(const RulerRecord& r) {
    if (!CanDraw()) return;
    namespace RS = comms::RenderSystem;
    RS::SetDepthTest(r.depthTest != 0);
    RS::QueueWorldLineColor(r.first, r.second, r.lineColour);
    // The line is sent before the ticks are worked out, so a ruler without ticks still shows.
    RS::FlushAll();
    float step = 1;
    const int ticks = RulerTicks(r, step);
    comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera();
    if (ticks <= 0 || !camera) return;
    const float u1 = paint::GeneralPen::MeasureScale, u2 = paint::GeneralPen::UnitsScale, s = SceneScale();
    comms::cVec3 d = r.second - r.first;
    // A positive tick count means RulerTicks found a positive length, so this does not divide by
    // zero.
    d *= 1.0f / d.Length();
    // Ticks lie across both the ruler and the viewing direction, so they appear side-on. A ruler
    // pointing straight along the view gives a zero vector, and its ticks shrink to points.
    comms::cVec3 t = comms::cVec3::Cross(d, camera->forward);
    const float tl = t.Length();
    if (tl > 0) t *= 1.0f / tl;
    const float h = step * 0.1f / u1 * u2 * s;
    const float E = ScreenDistance(r.first, r.first + camera->up * h);
    // E / h is the pixels per world unit near the first point, measured with a trial length h. If
    // h = 0.5 projects to 20 pixels, that is 40 per unit, and a half tick of 0.1 units covers 4
    // pixels.
    const float half = E > 0 ? 4.0f / (E / h) : 0.0f;
    for (int i = 1; i <= ticks; ++i) {
        // The step is in measured units; dividing by both unit scales and multiplying by the scene
        // scale undoes the conversion in RulerTicks.
        const comms::cVec3 p = r.first + d * (step * float(i) / u1 / u2 * s);
        RS::QueueWorldLineColor(p - t * half, p + t * half, r.tickColour);
    }
    RS::FlushAll();
}

// ---------------------------------------------------------------------------
// Plane marker and capture frame

void DrawPlaneMarker(const PlaneMarker& m) {
    comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera();
    if (!camera) return;
    comms::cVec3 n = m.normal;
    const float nl = n.Length();
    if (nl > 0) n *= 1.0f / nl;
    // f and g are perpendicular to the normal and to each other, so they span the marker's plane.
    // The length checks avoid dividing by zero when a cross product vanishes.
    comms::cVec3 f = comms::cVec3::Cross(n, camera->up);
    if (f.Length() > 0) f *= 1.0f / f.Length();
    comms::cVec3 g = comms::cVec3::Cross(f, n);
    if (g.Length() > 0) g *= 1.0f / g.Length();
    const comms::cVec3 o = camera->forward * 0.01f, p = m.position;
    const comms::cVec3 c[4] = {p + (f + g) * m.halfSize + o, p + (f - g) * m.halfSize + o,
                               p - (f - g) * m.halfSize + o, p - (f + g) * m.halfSize + o};
    // Handled before the renderer check, so the redraw area widens even with no renderer. Each
    // corner adds a 5-pixel square: one at x = 100 covers 98 to 103.
    if (m.markOnly) {
        for (comms::cVec3 q : c) {
            paint::WorldToScreenClipped(q);
            RedrawRect.Union(comms::cRect(q.x - 2, q.y - 2, 5, 5));
        }
        return;
    }
    if (!CanDraw()) return;
    namespace RS = comms::RenderSystem;
    RS::SetDepthTest(true);
    RS::ResetShaderOverride();
    RS::QueueWorldQuadColor(c, 0x40FF0000u);
    RS::QueueWorldLineColor(c[0], c[1], 0x80FFFF00u);
    RS::QueueWorldLineColor(c[1], c[2], 0x80FFFF00u);
    RS::QueueWorldLineColor(c[2], c[3], 0x80FFFF00u);
    RS::FlushAll();
}

void DrawCentredFrame() {
    if (!CanDraw()) return;
    const paint::ScreenProjection view = paint::CurrentScreenProjection();
    const float w = view.width, h = view.height, fw = float(CaptureFrameWidth), fh = float(CaptureFrameHeight);
    // Truncation puts the corner on whole pixels: a view 1080 high with a frame of 585 gives 247,
    // not 247.5. A frame larger than the view starts at a negative position.
    const float rect[4] = {std::trunc(w / 2 - fw / 2), std::trunc(h / 2 - fh / 2), fw, fh};
    comms::RenderSystem::QueueScreenRectFrame(rect, 0, 0xFFFFFF00u);
    comms::RenderSystem::FlushAll();
}

void CropImageCentred(comms::cImage& image, int width, int height) {
    // An image already of the wanted size is left as it is, whatever its format, and nothing is
    // logged.
    if (image.width == width && image.height == height) return;
    if (comms::cImage::GetBytesPerTexel(image.format) != 4 || !image.data) {
        hooks::Log("CropImageCentred: only images of 4-byte pixels are cropped");
        return;
    }
    // The size is cut down to the image first, so the offsets below cannot be negative and the row
    // copies stay inside the source.
    if (width > image.width) width = image.width;
    if (height > image.height) height = image.height;
    if (width <= 0 || height <= 0) return;
    comms::cImage out;
    out.Create(image.format, width, height, 1, 1);
    // An odd margin leaves the extra pixel on the right or at the bottom: cropping 101 to 50 skips
    // 25 on the left and 26 on the right.
    const int x0 = (image.width - width) / 2, y0 = (image.height - height) / 2;
    // Rows are copied singly because source and result have different row lengths. The products
    // use size_t, so large images do not overflow int.
    for (int j = 0; j < height; ++j)
        std::memcpy(out.data + size_t(j) * size_t(width) * 4,
                    image.data + (size_t(y0 + j) * size_t(image.width) + size_t(x0)) * 4, size_t(width) * 4);
    // Assigned last, since the loop still reads the old pixels.
    image = out;
}

// ---------------------------------------------------------------------------
// Scratch lists

void AppendPointToScratchList(const comms::cVec3& p, uint32_t colour) {
    // Held over both appends; otherwise two threads could interleave and pair a point with
    // another's colour.
    SpinLock::Scoped guard(&ScratchListLock);
    ScratchPoints.Add(p);
    ScratchPointColours.Add(colour);
}

void AppendBoxToScratchList(const ScratchBox& box, uint32_t colour) {
    SpinLock::Scoped guard(&ScratchListLock);
    ScratchBoxes.Add(box);
    ScratchBoxColours.Add(colour);
}

// Each segment adds two points and two colours under one lock, so the ends of a segment stay next
// to each other.
void AppendToScratchList(const comms::cVec3& a, const comms::cVec3& b, uint32_t colourA, uint32_t colourB) {
    SpinLock::Scoped guard(&ScratchListLock);
    ScratchSegments.Add(a);
    ScratchSegments.Add(b);
    ScratchSegmentColours.Add(colourA);
    ScratchSegmentColours.Add(colourB);
}

// Empties the point, box and segment lists together with their colours in one locked step, so an
// append never finds a list freed but its colours still there. The debug overlay's own lists are
// freed here as well.
void FreeVoxelTempBuffers() {
    SpinLock::Scoped guard(&ScratchListLock);
    ScratchPoints.Free();
    ScratchPointColours.Free();
    ScratchBoxes.Free();
    ScratchBoxColours.Free();
    ScratchSegments.Free();
    ScratchSegmentColours.Free();
    DebugBoxes.Free();
    DebugSpheres.Free();
    DebugScreenPoints.Free();
    DebugScreenPointColours.Free();
    DebugScreenLines.Free();
    DebugScreenLineColours.Free();
    DebugCells.Free();
    DebugLabels.Free();
}

}  // namespace voxel
