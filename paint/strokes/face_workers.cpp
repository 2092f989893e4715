// The per-face workers of the surface operations: each walks one gathered
// face's micro-vertices (or its texels in the render target's texel grid),
// fills the per-point record, decides in footprint mode where the point lies
// relative to the pen and how strongly the dab reaches it, and calls the
// running operation. A worker writes only its own face's records, totals and
// the texels of its tiles.
#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "ClassEngine/spinlock.h"
#include "io/exchange/value_limits.h"
#include "paint/strokes/dab_faces.h"
#include "paint/layers/layers.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/strokes/symmetry_clip.h"
#include "scene/model/face_loop.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"

namespace paint {

using comms::cVec3;
using scene::FacePatch;
using scene::PaintScene;

// While set, RunTexelFace walks a face's clusters in the calling thread instead of splitting them
// among tasks.
bool SurfaceFitRunning = false;
bool SurfacePassRunning = false;
int DabCounter = 0;

void PaintTarget::InitCurrentLayer(PaintScene& scene) {
    Layer = scene.GetLayerById(scene.CurrentLayerId);
    Weight = 1;
}

namespace {

// Grids of this many micro-vertices per side and more run in 8 x 8 blocks.
constexpr int kBlockedFrom = 13;
constexpr int kBlockSide = 8;

// The lock around the creation of tiles' per-stroke cell arrays.
std::atomic<uint8_t> g_strokeCellLock{0};

// Looked up afresh for each face, so CurrentPaintScene must not change while a pass over the faces
// is running.
PaintScene& PassScene() { return scene::CurrentPaintScene ? *scene::CurrentPaintScene : scene::AppScene; }

// Stroke mode 9 paints only the faces of the source polygon under the pen.
bool OutsideSourcePolygon(PaintScene& s, int face) {
    // Without a valid pick in mode 9 every face counts as outside and nothing is painted.
    // Otherwise faces are compared through MapFaceIndex, so all faces that map to the same index
    // as the picked one are painted together.
    if (StrokeMode != 9) return false;
    const int pick = Stroke.Pick ? Stroke.Pick->Face : -1;
    if (pick < 0) return true;
    return s.MapFaceIndex(face) != s.MapFaceIndex(pick);
}

// The cross product is perpendicular to both the stroke direction and the surface normal, so the
// dot product is the signed sideways offset. An offset of 2 straight across the stroke with r = 4
// and AcrossScale = 1 gives 0.5 in magnitude. The caller must pass a non-zero r.
float StripAcross(const cVec3& o, const cVec3& d, const cVec3& normal, float r) {
    return o.Dot(cVec3::Cross(d, normal)) * Stroke.AcrossScale / r;
}

// Where a point lies relative to the dab: pen-local coordinates, strip
// coordinates and the weight h x g; false when the dab does not reach it.
struct Footprint {
    float penX = 0, penY = 0, stripS = 0, stripT = 0;
    // radius and weight are already divided by the scale given to FootprintAt. tc is the position
    // along the dab segment limited to 0..1: 1 takes the current dab's pressure, 0 the previous
    // one's.
    float radius = 0, weight = 0, tc = 1;
};

// p times scale must be in the units of the stroke's own points and radii, since GetStrokeOffset
// compares them directly. On a false return fp is only partly filled and must not be used.
bool FootprintAt(const cVec3& p, const cVec3& normal, float scale, Footprint& fp) {
    const StrokeState& st = Stroke;
    float t = 1;
    const cVec3 o = GetStrokeOffset(p * scale, t);
    // Only the pressure blend uses the clamped value. The radius, the direction and the strip
    // position below take t as GetStrokeOffset returned it.
    fp.tc = std::clamp(t, 0.0f, 1.0f);
    const float r = RadiusAt(t, true);
    // Linear blend along the segment: with PenPressure 0.8, PrevPressure 0.4 and tc 0.25 it is 0.2
    // + 0.3 = 0.5.
    const float pressure = PenPressure * fp.tc + st.PrevPressure * (1 - fp.tc);
    const float g = st.PressureModulated ? r * pressure : r;
    float h = 1;
    fp.penX = fp.penY = fp.stripS = fp.stripT = 0;
    // In mode 9 h stays 1 and the pen coordinates stay 0, so distance from the pen neither rejects
    // nor weakens a point of the chosen polygon.
    if (StrokeMode != 9) {
        fp.penX = st.FrameX.Dot(o) / r;
        fp.penY = st.FrameY.Dot(o) / r;
        const float m = st.FrameAxis.Dot(o) / r;
        // m is the offset along the frame axis in radii. The weight falls off as a parabola: 1 at
        // m = 0, 0.75 at m = 0.5, and 0 one radius away on either side.
        h = 1 - m * m;
    }
    // Written as a negation so that NaN is rejected too, which a zero radius can produce. It also
    // keeps the divisions by h below away from zero.
    if (!(h > 0)) return false;
    // Dividing by h pushes points outward in pen space as they leave the dab's plane, so the pen
    // shape narrows with depth: penX 0.6 at h = 0.75 becomes 0.8.
    fp.penX /= h;
    fp.penY /= h;
    if (CurrentStrip && st.Radius > 0) {
        const cVec3 d = StrokeDirectionAt(t);
        // Distance travelled along the segment, in dab radii, then in strip lengths. With t 0.5,
        // SegmentLength 40, no offset along d, Radius 10, StripAspect 2 and StripOffset 0.25 it is
        // 20 / 10 / 2 + 0.25 = 1.25. This uses the dab's Radius, while the across coordinate uses
        // the local r.
        fp.stripS = (t * st.SegmentLength + d.Dot(o)) / st.Radius / st.StripAspect + st.StripOffset;
        fp.stripT = StripAcross(o, d, normal, r);
    }
    fp.radius = r / scale;
    // With h 0.75, r 10, modulated pressure 0.5 and scale 2, g is 5 and the weight 1.875, while
    // the radius above is 5.
    fp.weight = h * g / scale;
    return true;
}

// What one run over a part of a face adds up.
struct Partial {
    // A default Partial is the neutral element the parallel reductions start from. The counts do
    // not depend on how the work was split, but the float sum may round differently with the
    // grouping.
    float sum = 0;
    int free = 0, frozen = 0, counted = 0;
    void Add(const Partial& o) {
        sum += o.sum;
        free += o.free;
        frozen += o.frozen;
        counted += o.counted;
    }
};

void FinishFace(FacePatch& f, Partial p) {
    // 0 means all counted points are free, 2 all frozen, 1 a mixture. With nothing counted the
    // first test holds and the state is 0.
    f.FreezeState = p.free == p.counted ? 0 : (p.frozen == p.counted ? 2 : 1);
    // Value is added to, not replaced, so it keeps growing over successive passes.
    f.Value += io::ClampNonNegative(p.sum);
}

// The micro-vertex walk of one face, shared by the plain, blocked and UV
// workers.
struct MicroVertexPass {
    // Bind must succeed before Run is called, and the corners must be filled in when uv is set.
    // After that the pass is only read, so parallel blocks can share one instance.
    PaintScene* s = nullptr;
    FacePatch* f = nullptr;
    int face = -1;
    scene::LayerMicroVertex* layer = nullptr;
    scene::LayerMicroVertex* start = nullptr;
    StrokeAccumulator* work = nullptr;
    scene::OneLayerInfo* info = nullptr;
    float depthFactor = 1;
    float scale = 1;
    PointOperation op = nullptr;
    bool uv = false;
    cVec3 corners[4];  // 2D view: the face's corners in view units

    bool Bind(PaintScene& scene, int faceIndex) {
        s = &scene;
        face = faceIndex;
        op = Stroke.PointOp;
        if (!op || face < 0 || face >= scene.Faces.NValues) return false;
        f = &scene.Faces[face];
        if (!f->MicroVertices || f->Width <= 0 || f->Height <= 0) return false;
        scene::FaceLayerBlock* block = GetCurrentLayerData(scene, face, true);
        if (!block || !block->Data) return false;
        layer = block->Data;
        float* cells = nullptr;
        start = static_cast<scene::LayerMicroVertex*>(scene.FindFaceLayerData(face, &cells));
        // Without a stroke-start copy the start aliases the current data. The displacement
        // difference in Run is then zero and only the emboss is taken off the position.
        if (!start) start = layer;
        work = reinterpret_cast<StrokeAccumulator*>(cells);
        info = scene.GetLayerById(scene.CurrentLayerId);
        // DepthOp 1 turns the sign round: a DepthTransparency of 0.5 gives -0.5, so the relief is
        // taken off in the opposite direction.
        depthFactor = info->DepthTransparency * (info->DepthOp == 1 ? -1.0f : 1.0f);
        scale = scene.DisplayScale;
        // Radii are divided by the scale: a scene without one paints nothing.
        return scale > 0 && std::isfinite(scale);
    }

    // The view position of micro-vertex (c, r): the corners' bilinear blend.
    cVec3 ViewPosition(int c, int r) const {
        // The half step samples cell centres: at Width 4 the columns lie at u = 0.125, 0.375,
        // 0.625 and 0.875, never on the face's edge.
        const float u = (float(c) + 0.5f) / float(f->Width), v = (float(r) + 0.5f) / float(f->Height);
        // The corners run round the face, so corner 3 lies opposite corner 0 along v, and corner 2
        // opposite corner 1.
        return (corners[0] * (1 - u) + corners[1] * u) * (1 - v) + (corners[3] * (1 - u) + corners[2] * u) * v;
    }

    // The ranges are half open. The target record is local to the call, and concurrent calls must
    // be given ranges that do not overlap, because the operation receives pointers into the face's
    // own arrays.
    Partial Run(int c0, int c1, int r0, int r1) const {
        Partial out;
        PaintTarget t;
        t.Face = face;
        t.Layer = info;
        const int w = f->Width;
        const float penRadius = ui::opt::GeneralPen.PenRadius / scale;
        for (int r = r0; r < r1; ++r) {
            const int row = r * w;
            for (int c = c0; c < c1; ++c) {
                const int i = row + c;
                scene::PatchMicroVertex& m = f->MicroVertices[i];
                t.Column = c;
                t.Row = r;
                t.MicroVertex = &m;
                t.Current = &layer[i];
                t.Start = &start[i];
                // The relief comes off along the normal the layers raised it
                // along (before the normal-map layers).
                t.ReferencePoint = m.Position - ((layer[i].Displacement - start[i].Displacement) * depthFactor +
                                                 m.BaseNormal * layer[i].Emboss);
                t.Normal = Stroke.FrameAxis;
                t.Weight = 1;
                t.StripS = t.StripT = 0;
                cVec3 where = t.ReferencePoint;
                if (uv) {
                    const cVec3 v = ViewPosition(c, r);
                    t.PixelX = v.x;
                    t.PixelY = v.y;
                    where = v;
                }
                // With direct points the operation is called for every micro-vertex without a
                // footprint test. It gets the pen radius as both radius and weight, plus the
                // point's own accumulator, or null if the face has no cells.
                if (Stroke.DirectPoints) {
                    t.PenX = t.PenY = 0;
                    t.Accumulator = work ? &work[i] : nullptr;
                    out.sum += op(scale, &t, penRadius, penRadius);
                } else {
                    Footprint fp;
                    t.Accumulator = nullptr;
                    // The 2D view measures in view units, where the scene's
                    // scale does not apply.
                    if (FootprintAt(where, m.Normal, uv ? 1.0f : scale, fp)) {
                        t.PenX = fp.penX;
                        t.PenY = fp.penY;
                        t.StripS = fp.stripS;
                        t.StripT = fp.stripT;
                        t.Accum = 0;
                        // For the 2D view FootprintAt ran with scale 1, so radius and weight are
                        // still in view units and are divided by the scale only here.
                        out.sum += uv ? op(scale, &t, fp.radius / scale, fp.weight / scale)
                                      : op(scale, &t, fp.radius, fp.weight);
                    }
                }
                // Freeze is tallied for points the dab misses as well, so the face's state
                // describes the whole grid and not just the painted part.
                if (m.Freeze < 0.001f) ++out.free;
                else if (m.Freeze > 0.999f) ++out.frozen;
                ++out.counted;
            }
        }
        return out;
    }
};

Partial RunBlocked(const MicroVertexPass& pass) {
    const int w = pass.f->Width, h = pass.f->Height;
    // Rounded up, so a width of 20 gives 3 blocks per row, the last of them 4 wide through the
    // std::min limits below.
    const int perRow = (w + kBlockSide - 1) / kBlockSide;
    const int blocks = perRow * ((h + kBlockSide - 1) / kBlockSide);
    return tbb::parallel_reduce(
        tbb::blocked_range<int>(0, blocks), Partial(),
        [&](const tbb::blocked_range<int>& range, Partial mine) {
            for (int b = range.begin(); b != range.end(); ++b) {
                // Block numbers run row by row: with perRow 3, block 4 is column 1, row 1 and
                // starts at micro-vertex (8, 8).
                const int c0 = kBlockSide * (b % perRow), r0 = kBlockSide * (b / perRow);
                mine.Add(pass.Run(c0, std::min(c0 + kBlockSide, w), r0, std::min(r0 + kBlockSide, h)));
            }
            return mine;
        },
        [](Partial a, const Partial& b) {
            a.Add(b);
            return a;
        });
}

void RunMicroVertexFace(int face, bool uv, bool blocked) {
    PaintScene& s = PassScene();
    if (face < 0 || face >= s.Faces.NValues || OutsideSourcePolygon(s, face)) return;
    MicroVertexPass pass;
    pass.uv = uv;
    if (!pass.Bind(s, face)) return;
    if (uv) {
        // The corners' texture positions in texels, moved next to the stroke
        // by the wrap of the first one.
        const FacePatch& f = *pass.f;
        float w = 0, h = 0;
        if (f.RenderTarget >= 0 && f.RenderTarget < s.RenderTargets.NValues && s.RenderTargets[f.RenderTarget]) {
            w = float(s.RenderTargets[f.RenderTarget]->rtSizeX);
            h = float(s.RenderTargets[f.RenderTarget]->rtSizeY);
        }
        // If either side is missing both are replaced, so the two sizes come from the same source.
        if (!(w > 0) || !(h > 0)) w = UVWrapState.Size[0], h = UVWrapState.Size[1];
        int loop[4];
        if (!scene::FirstFourLoopEntries(s, face, loop)) return;
        for (int k = 0; k < 4; ++k) pass.corners[k] = cVec3(s.Corners[loop[k]].U * w, s.Corners[loop[k]].V * h, 0);
        float first[2] = {pass.corners[0].x, pass.corners[0].y};
        WrapTexelCoordsToTile(first);
        // One shift moves all corners. Wrapping each corner separately could send the corners of a
        // face that crosses a tile edge to opposite sides and stretch it over the texture.
        const cVec3 shift(first[0] - pass.corners[0].x, first[1] - pass.corners[0].y, 0);
        for (cVec3& c : pass.corners) c += shift;
    }
    const Partial p = blocked ? RunBlocked(pass) : pass.Run(0, pass.f->Width, 0, pass.f->Height);
    FinishFace(*pass.f, p);
}

// ---- texels

// The tile's per-stroke cells, made on first use: the check is repeated
// under the lock, and the array is published only whole.
StrokeAccumulator* StrokeCells(scene::MicroVertexTile& tile) {
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees the zeroed cells behind it.
    std::atomic_ref<StrokeAccumulator*> cells(tile.StrokeBuffer);
    if (StrokeAccumulator* c = cells.load(std::memory_order_acquire)) return c;
    auto* made = static_cast<StrokeAccumulator*>(::operator new(sizeof(StrokeAccumulator) * scene::kTileTexels));
    std::memset(static_cast<void*>(made), 0, sizeof(StrokeAccumulator) * scene::kTileTexels);
    StrokeAccumulator* found = nullptr;
    {
        // Allocation and clearing happen before the lock, which keeps it short. A thread that
        // loses the race deletes its own array and uses the published one.
        SpinLock::Scoped lock(&g_strokeCellLock);
        found = cells.load(std::memory_order_acquire);
        if (!found) cells.store(made, std::memory_order_release);
    }
    if (found) {
        ::operator delete(made);
        return found;
    }
    return made;
}

struct TexelPass {
    PaintScene* s = nullptr;
    scene::MicroVertexGrid* grid = nullptr;
    const scene::FaceTexel* texels = nullptr;
    int face = -1;
    float scale = 1;
    TexelOperation op = nullptr;
    bool view = false;  // the 2D texture view

    Partial Run(int first, int count) const {
        Partial out;
        TexelTarget t;
        t.Face = face;
        t.Grid = grid;
        t.Layer = s->GetLayerById(s->CurrentLayerId);
        const StrokeState& st = Stroke;
        const SymmetryClipPlane& clip = SymmetryClip;
        for (int k = first; k < first + count; ++k) {
            const scene::FaceTexel& x = texels[k];
            // Tiles are 16 texels a side: X 37, Y 18 lies in tile (2, 1) at column 5, row 2. The
            // unwrapped coordinates address the grid; only the position for the 2D view is
            // wrapped.
            scene::MicroVertexTile* tile = grid->TileAt(x.X >> 4, x.Y >> 4);
            if (!tile || !tile->Current) continue;
            const int i = (x.Y & 15) * scene::kTileSide + (x.X & 15);
            t.Tile = &tile->Texels[i];
            t.Current = &tile->Current->Texels[i];
            // Without a snapshot the start is the current texel, so the operation sees no change
            // since the stroke began.
            t.Start = tile->StrokeSnapshot ? &tile->StrokeSnapshot->Texels[i] : t.Current;
            t.PixelX = x.X;
            t.PixelY = x.Y;
            t.Normal = cVec3(x.Normal[0], x.Normal[1], x.Normal[2]);
            if (view) {
                float p[2] = {float(x.X) + 0.5f, float(x.Y) + 0.5f};
                WrapTexelCoordsToTile(p);
                t.Position = cVec3(p[0], p[1], 0);
                t.ViewX = p[0];
                t.ViewY = p[1];
            } else {
                t.Position = cVec3(x.Position[0], x.Position[1], x.Position[2]);
            }
            const uint16_t freeze = t.Tile->Freeze;
            // Only an exact 0 counts as free and only values above 65000 as frozen; anything
            // between makes the face mixed.
            if (freeze == 0) ++out.free;
            else if (freeze > 65000) ++out.frozen;
            ++out.counted;
            // Texels beyond the symmetry plane are skipped after the tally, so they still count
            // towards the face's freeze state. The position is scaled first, to match
            // SymmetryCentre.
            if (!view && clip.Active && (t.Position * scale - SymmetryCentre).Dot(clip.Normal) > 0) continue;
            float result = 0;
            // The stroke's point list lies in the model's space; the 2D view
            // paints each dab's footprint in texels.
            if (st.DirectPoints && !view) {
                t.PenX = t.PenY = t.StripS = t.StripT = 0;
                t.Weight = 1;
                t.Accumulator = StrokeCells(*tile) + i;
                const float radius = ui::opt::GeneralPen.PenRadius / scale;
                result = op(scale, &t, radius, radius);
            } else {
                Footprint fp;
                // A dab makes no cells of its own: it passes on those the tile already has, else
                // null.
                t.Accumulator = tile->StrokeBuffer ? tile->StrokeBuffer + i : nullptr;
                if (!FootprintAt(t.Position, t.Normal, view ? 1.0f : scale, fp)) continue;
                t.PenX = fp.penX;
                t.PenY = fp.penY;
                t.StripS = fp.stripS;
                t.StripT = fp.stripT;
                t.Weight = view || StrokeMode == 9 ? 1.0f
                                                   : st.PressureScale * fp.tc + st.PrevPressureScale * (1 - fp.tc);
                result = view ? op(scale, &t, fp.radius / scale, fp.weight / scale) : op(scale, &t, fp.radius, fp.weight);
            }
            // Faces worked on in parallel can share a tile, hence the atomic write. Relaxed order
            // is enough because the flag is only ever set to 1 here. A negative result marks the
            // tile too.
            if (result != 0) std::atomic_ref<uint8_t>(tile->Changed).store(1, std::memory_order_relaxed);
            out.sum += result;
        }
        return out;
    }
};

void RunTexelFace(int face, bool view) {
    PaintScene& s = PassScene();
    if (face < 0 || face >= s.Faces.NValues || OutsideSourcePolygon(s, face)) return;
    FacePatch& f = s.Faces[face];
    scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
    // Leaving here or at the check below skips FinishFace, so the face keeps its earlier
    // FreezeState and Value.
    if (!f.TexelList || !grid) return;
    TexelPass pass;
    pass.s = &s;
    pass.grid = grid;
    pass.texels = f.TexelList->Texels();
    pass.face = face;
    pass.scale = s.DisplayScale;
    pass.op = Stroke.TexelOp;
    pass.view = view;
    if (!pass.op || !(pass.scale > 0) || !std::isfinite(pass.scale)) return;
    const int count = f.TexelList->Count;
    // The radius can change along the segment, so culling uses the larger end; the smaller one
    // could drop clusters the wide end still reaches.
    const float reach = std::max(Stroke.Radius, Stroke.PrevRadius);
    const scene::TexelClusterList* clusters = f.TexelList->Clusters();
    Partial total;
    // Mode 9 paints its polygon whatever the distance from the pen, so distance culling must not
    // apply to it.
    if (clusters && StrokeMode != 9) {
        auto culled = [&](const scene::TexelCluster& c) {
            // Drops empty clusters and those running past the list. Subtracting on the right
            // avoids overflow in First + Count: with 100 texels, First 90 and Count 20 fails
            // because 90 > 80.
            if (c.First < 0 || c.Count <= 0 || c.First > count - c.Count) return true;
            if (view) {
                float p[2] = {16.0f * float(c.BlockX) + 8.0f, 16.0f * float(c.BlockY) + 8.0f};
                WrapTexelCoordsToTile(p);
                // Half the diagonal of a 16-texel block is about 11.3, so a margin of 12.8 round
                // its centre covers the whole block.
                return GetStrokeDistance(cVec3(p[0], p[1], 0)) - 12.8f > reach;
            }
            const cVec3 centre(c.Centre[0], c.Centre[1], c.Centre[2]);
            // The nearest the cluster's sphere can come to the stroke: distance 30, Radius 4 and
            // scale 2 leave 22, which is culled at a reach of 20.
            return GetStrokeDistance(centre * pass.scale) - c.Radius * pass.scale > reach;
        };
        const scene::TexelCluster* items = clusters->Items();
        const int n = clusters->Count;
        if (view || SurfaceFitRunning) {
            for (int k = 0; k < n; ++k)
                if (!culled(items[k])) total.Add(pass.Run(items[k].First, items[k].Count));
        } else {
            total = tbb::parallel_reduce(
                tbb::blocked_range<int>(0, n), Partial(),
                [&](const tbb::blocked_range<int>& range, Partial mine) {
                    for (int k = range.begin(); k != range.end(); ++k)
                        if (!culled(items[k])) mine.Add(pass.Run(items[k].First, items[k].Count));
                    return mine;
                },
                [](Partial a, const Partial& b) {
                    a.Add(b);
                    return a;
                });
        }
    } else {
        total = pass.Run(0, count);
    }
    FinishFace(f, total);
}

}  // namespace

// Both sides must reach the limit: a 12 x 40 grid runs plainly, a 13 x 13 one as four blocks.
void ModifyFaceMicroVertices(int face) {
    const PaintScene& s = PassScene();
    if (face < 0 || face >= s.Faces.NValues) return;
    const FacePatch& f = s.Faces[face];
    // Large grids go to the blocked form, which runs their blocks in parallel.
    if (f.Width >= kBlockedFrom && f.Height >= kBlockedFrom) {
        ModifyFaceMicroVerticesBlocked(face);
        return;
    }
    RunMicroVertexFace(face, false, false);
}

void ModifyFaceMicroVerticesBlocked(int face) { RunMicroVertexFace(face, false, true); }

// The 2D view uses the plain walk whatever the grid's size.
void ModifyFaceMicroVerticesUV(int face) { RunMicroVertexFace(face, true, false); }

void ModifyFaceTexels(int face) { RunTexelFace(face, false); }

// Serial also means the 2D texture view here: the true argument selects wrapped texel positions,
// turns off the symmetry clip and keeps the clusters in the calling thread.
void ModifyFaceTexelsSerial(int face) { RunTexelFace(face, true); }

}  // namespace paint
