// Smoothing of the current layer under the dab (the smoothing modificator):
// depth, colour and specular, each while its paint channel is on.
// Micro-vertex faces average the layer over a small disc of neighbouring
// micro-vertices; texel faces average the 8 neighbouring texels, depth pulled
// towards a plane fitted to the texels under the pen. Strength falls off with
// the distance from the stroke and is reduced by the freeze mask, scaled by
// the smoothing strength and optionally by pen pressure. Results go to
// scratch storage first and are committed after the parallel pass, so that
// no face reads values already smoothed in the same dab.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "ClassEngine/spinlock.h"
#include "paint/strokes/dab_faces.h"
#include "paint/layers/layers.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/neighbourhood.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"
#include "voxel/tool/tool_services.h"

namespace paint {

using comms::cVec3;
using scene::FacePatch;
using scene::PaintScene;

// Scales the weight before WeightAt caps it at 1, so a value above 1 widens the fully smoothed
// core. With 2, an unfrozen element at ratio 0.5 gets 0.75 * 2 = 1.5, capped to 1.
float SmoothDegree = 1.0f;
bool SmoothFollowsPressure = true;

namespace {

// Layers with this ColorOp hold normals in their colours, so SmoothTexels averages them without
// alpha weighting and renormalises the result.
constexpr int kNormalMapColorOp = 26;
// A micro-vertex face whose scratch values hold this dab's results.
constexpr uint8_t kSmoothed = 0x20;

// The least-squares plane depth = a x + b y + c over the texels under the pen.
struct PlaneFit {
    // Upper triangle of the symmetric 3x3 normal matrix; SolvePlane mirrors it into the full nine
    // entries. The sums are kept in double because many small products are added up.
    double m[6] = {0, 0, 0, 0, 0, 0};  // xx, xy, x, yy, y, 1
    double rhs[3] = {0, 0, 0};         // xz, yz, z
    // Stays zero when no texel contributed, which is the flat plane at depth 0.
    float a = 0, b = 0, c = 0;
};

// The per-dab values the workers read.
struct SmoothDab {
    cVec3 centre{0, 0, 0};  // CurPoint / scale
    cVec3 axisX{1, 0, 0}, axisY{0, 1, 0};
    PlaneFit plane;
    float strength = 1;  // SMOOTH_DEG x pressure
    // colourSmoothing is set when colour or specular is on, because micro-vertex faces carry
    // specular in the fourth colour component.
    bool depth = true, colour = true, specular = false, colourSmoothing = true;
    bool normalMap = false;
    bool lockTransparency = false;
    int layerId = 0;
};
// SmoothUnderDab fills this before the parallel smoothing pass, whose workers read it without a
// lock. The sums in plane are the exception: they are built during the fit, under g_fitLock.
SmoothDab g_dab;
std::atomic<uint8_t> g_fitLock{0};
std::atomic<uint8_t> g_outputLock{0};

// The face callbacks receive just a face index, so they find their scene here.
PaintScene& PassScene() { return scene::CurrentPaintScene ? *scene::CurrentPaintScene : scene::AppScene; }

// Expects p in the same units as centre, that is, before multiplication by DisplayScale; a
// display-unit point would be measured from the wrong origin.
float LocalX(const cVec3& p) { return (p - g_dab.centre).Dot(g_dab.axisX); }
float LocalY(const cVec3& p) { return (p - g_dab.centre).Dot(g_dab.axisY); }

// The smoothing weight of an element at distance ratio d with freeze f.
float WeightAt(float d, float freeze) {
    // Falls to zero at d = 1 and goes negative beyond it; the lower end is not clamped, so callers
    // must skip weights that are not above zero. With d = 0.5, freeze = 0.2 and strength 1 the
    // result is 0.8 * 0.75 = 0.6.
    const float w = (1 - freeze) * (1 - d * d) * g_dab.strength;
    return std::min(w, 1.0f);
}

// The distance ratio of a world point (display units).
float DistanceRatio(const cVec3& world, float radius) {
    if (ShapeMode != 0) {
        const cVec3 w = WorldToScreenCopy(world);
        // Mask and depth visibility multiply, so a zero in either gives ratio 1 and therefore
        // weight 0.
        return 1 - MaskShapeValueDepth(w.x, w.y, w.z) *
                   ViewDepthBuffer.SampleSmoothed(world.x, world.y, world.z, true);
    }
    // The factor 1.3 makes the weight reach zero at about 0.77 of the radius. For radius 10 and
    // distance 5 the ratio is 0.65 and the falloff 1 - 0.4225 = 0.5775.
    return 1.3f * GetStrokeDistance(world) / radius;
}

// The output copy of a tile's current-layer samples, made from the current
// samples on first use.
scene::TileLayerEntry* OutputCopy(scene::MicroVertexTile& tile) {
    // Faces handled by different workers can share a tile. Test and allocation sit under one lock,
    // so a tile gets a single copy and no worker sees a half-filled one.
    SpinLock::Scoped lock(&g_outputLock);
    if (!tile.WorkingCopy) {
        tile.WorkingCopy = scene::AllocLayerEntry();
        // The whole entry is copied because CommitTexels writes back the full tile; texels that no
        // face smooths must return with their present values.
        std::memcpy(static_cast<void*>(tile.WorkingCopy), tile.Current, sizeof(scene::TileLayerEntry));
    }
    return tile.WorkingCopy;
}

// The fit: one texel inside the footprint adds to the normal equations.
float SmoothPlaneFit(float, void* record, float, float) {
    const auto* t = static_cast<const TexelTarget*>(record);
    // Written as a negated test so that a NaN pen coordinate is rejected too, instead of spoiling
    // the shared sums.
    if (!(t->PenX * t->PenX + t->PenY * t->PenY < 1)) return 1;
    const double x = LocalX(t->Position), y = LocalY(t->Position), z = t->Current->Depth;
    // Taken after the local values are computed, so workers wait for one another just during the
    // additions.
    SpinLock::Scoped lock(&g_fitLock);
    PlaneFit& p = g_dab.plane;
    p.m[0] += x * x, p.m[1] += x * y, p.m[2] += x, p.m[3] += y * y, p.m[4] += y, p.m[5] += 1;
    p.rhs[0] += x * z, p.rhs[1] += y * z, p.rhs[2] += z;
    return 1;
}

// Solves the fit; a matrix that cannot be inverted (fewer than three texels,
// or texels on one line) gives the flat plane at the mean fitted depth.
void SolvePlane() {
    PlaneFit& p = g_dab.plane;
    // m[5] counts the fitted texels. With none, the zero plane from the reset stays, and the
    // division by the count below is not reached.
    if (!(p.m[5] > 0)) return;
    comms::cMat3 m;
    const double full[9] = {p.m[0], p.m[1], p.m[2], p.m[1], p.m[3], p.m[4], p.m[2], p.m[4], p.m[5]};
    for (int k = 0; k < 9; ++k) m.m[k] = float(full[k]);
    comms::cMat3 inverse;
    if (comms::cMat3::Invert(m, inverse)) {
        cVec3 abc;
        inverse.Transform(abc, cVec3(float(p.rhs[0]), float(p.rhs[1]), float(p.rhs[2])));
        // A nearly singular matrix can still invert to infinities or NaN in float; those fall
        // through to the flat plane as well.
        if (std::isfinite(abc.x) && std::isfinite(abc.y) && std::isfinite(abc.z)) {
            p.a = abc.x, p.b = abc.y, p.c = abc.z;
            return;
        }
    }
    p.a = p.b = 0;
    // Sum of depths over the texel count: two texels with depths 1 and 3 give the flat plane c =
    // 2.
    p.c = float(p.rhs[2] / p.m[5]);
}

// ---- micro-vertex faces

void SmoothMicroVertices(PaintScene& s, int face) {
    FacePatch& f = s.Faces[face];
    scene::FaceLayerBlock* block = GetCurrentLayerData(s, face, true);
    if (!block || !block->Data) return;
    // Tells CommitMicroVertices that the scratch fields of this face now hold layer values.
    f.Flags |= kSmoothed;
    const float scale = s.DisplayScale;
    const float radius = Stroke.Radius;
    const int w = f.Width;
    for (int r = 0, i = 0; r < f.Height; ++r)
        for (int c = 0; c < w; ++c, ++i) {
            scene::PatchMicroVertex& m = f.MicroVertices[i];
            const scene::LayerMicroVertex& l = block->Data[i];
            // Read before the next line reuses Position as scratch for the displacement; the
            // distance falloff needs the surface position.
            const cVec3 position = m.Position;
            // The scratch starts with the layer's own values, so a micro-vertex skipped below for
            // zero weight is committed unchanged.
            m.Position = l.Displacement;
            m.Color = l.Color;
            m.Weight = l.Opacity;
            const float d = DistanceRatio(position * scale, radius);
            const float wt = WeightAt(d, m.Freeze);
            if (!(wt > 0)) continue;
            float colour[4];
            float opacity = 0;
            const cVec3 mean =
                scene::AverageNeighbourhood(s, face, c, r, 2, g_dab.colourSmoothing ? colour : nullptr, opacity);
            // Moves the displacement towards the mean by the weight: own 1, mean 3 and weight 0.25
            // give 1.5.
            if (g_dab.depth) m.Position = l.Displacement + (mean - l.Displacement) * wt;
            if (g_dab.colourSmoothing) {
                float own[4], out[4];
                UnpackColor(l.Color, own);
                for (int k = 0; k < 4; ++k) out[k] = own[k] * (1 - wt) + colour[k] * wt;
                // Components of a switched-off channel go back to their own values. Opacity has no
                // such test and is blended when either colour or specular is on.
                if (!g_dab.colour) out[0] = own[0], out[1] = own[1], out[2] = own[2];
                if (!g_dab.specular) out[3] = own[3];
                ClampColor255(out);
                m.Color = PackColor(out);
                m.Weight = opacity * wt + l.Opacity * (1 - wt);
            }
        }
}

void CommitMicroVertices(PaintScene& s, int face) {
    FacePatch& f = s.Faces[face];
    // Without the flag, Position was not filled with a displacement by this dab and must not be
    // written to the layer.
    if (!(f.Flags & kSmoothed)) return;
    // Cleared before the early returns below, so that a face which cannot be committed does not
    // carry the flag into the next dab.
    f.Flags &= uint8_t(~kSmoothed);
    if (!f.MicroVertices || f.Width <= 0 || f.Height <= 0) return;
    scene::FaceLayerBlock* block = GetCurrentLayerData(s, face, false);
    if (!block || !block->Data) return;
    const int n = f.Width * f.Height;
    for (int i = 0; i < n; ++i) {
        scene::LayerMicroVertex& l = block->Data[i];
        const scene::PatchMicroVertex& m = f.MicroVertices[i];
        l.Displacement = m.Position;
        l.Color = m.Color;
        if (!g_dab.lockTransparency) l.Opacity = m.Weight;
    }
}

// ---- texel faces

struct TexelSample {
    float colour[4] = {0, 0, 0, 0};  // premultiplied sum, or plain sum in the 2D view
    // Sum of neighbour alphas, the divisor that turns the premultiplied colour sum back into a
    // mean colour.
    float opacity = 0;
    float specular = 0;
    float depth = 0;
    int count = 0;
};

// The texel (x, y) of the current layer when it counts as a neighbour: its
// tile holds the current layer and it is covered; a margin texel stands for
// its source.
const scene::TileLayerTexel* NeighbourAt(scene::MicroVertexGrid& grid, int x, int y) {
    // The first round may land on a margin texel, the second looks at its source. A source that is
    // itself a margin texel ends the search with null, so a chain cannot loop.
    for (int hop = 0; hop < 2; ++hop) {
        // Wrapping lets neighbours cross the texture border: x = -1 becomes Width - 1.
        x = scene::PositiveMod(x, grid.Width);
        y = scene::PositiveMod(y, grid.Height);
        const scene::MicroVertexTile* tile = grid.TileAt(x >> 4, y >> 4);
        if (!tile || !tile->Current || tile->Current->LayerID != g_dab.layerId) return nullptr;
        // Tiles are 16 texels wide: x = 35, y = 18 lies in tile (2, 1) at column 3, row 2.
        const int i = (y & 15) * scene::kTileSide + (x & 15);
        const uint32_t state = tile->Texels[i].State;
        if (state < 0x10000000u) return nullptr;
        if (scene::TexelKindOf(state) != scene::kTexelMargin) return &tile->Current->Texels[i];
        x = scene::StateSourceX(state);
        y = scene::StateSourceY(state);
    }
    return nullptr;
}

// With view set, distances are measured in texture space and depth uses the plain neighbour mean;
// otherwise they are measured on the surface and the fitted plane takes part. Reads come from
// Current and writes go to the working copy, so the order of faces does not affect the result.
void SmoothTexels(PaintScene& s, int face, bool view) {
    FacePatch& f = s.Faces[face];
    scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
    if (!f.TexelList || !grid || grid->Width <= 0 || grid->Height <= 0) return;
    const scene::FaceTexel* texels = f.TexelList->Texels();
    const int count = f.TexelList->Count;
    const float scale = s.DisplayScale;
    // The larger of the two radii keeps cluster culling from dropping texels when the radius
    // shrinks along the stroke.
    const float reach = std::max(Stroke.Radius, Stroke.PrevRadius);
    const float penRadius = ui::opt::GeneralPen.PenRadius;
    // A normal-map layer has its colours averaged even with the colour and specular channels off.
    const bool colourOn = g_dab.colourSmoothing || g_dab.normalMap;
    static constexpr int kOffsets[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};

    auto runTexels = [&](int first, int n) {
        for (int k = first; k < first + n; ++k) {
            const scene::FaceTexel& x = texels[k];
            cVec3 position(x.Position[0], x.Position[1], x.Position[2]);
            float d;
            if (view) {
                // Half a texel is added to measure from the texel centre.
                float p[2] = {float(x.X) + 0.5f, float(x.Y) + 0.5f};
                WrapTexelCoordsToTile(p);
                d = ShapeMode != 0 ? 1 - MaskShapeValue(p[0], p[1])
                                   : 1.3f * GetStrokeDistance(cVec3(p[0], p[1], 0)) / penRadius;
            } else {
                d = DistanceRatio(position * scale, Stroke.Radius);
            }
            if (!(d > 0)) continue;
            const float e = d * d;
            scene::MicroVertexTile* tile = grid->TileAt(x.X >> 4, x.Y >> 4);
            if (!tile) continue;
            const int i = (x.Y & 15) * scene::kTileSide + (x.X & 15);
            // Freeze is stored in 16 bits and mapped to 0..1; 65535 gives weight 0 and leaves the
            // texel alone.
            const float wt = WeightAt(d, float(tile->Texels[i].Freeze) / 65535.0f);
            if (!(wt > 0) || !tile->Current || tile->Current->LayerID != g_dab.layerId) continue;
            const scene::TileLayerTexel& own = tile->Current->Texels[i];

            TexelSample sum;
            for (const auto& o : kOffsets) {
                const scene::TileLayerTexel* nb = NeighbourAt(*grid, x.X + o[0], x.Y + o[1]);
                if (!nb) continue;
                if (colourOn) {
                    float c[4];
                    UnpackColor(nb->Colour, c);
                    const float a = g_dab.normalMap ? 1.0f : c[3] / 255.0f;
                    // On the surface, colours are weighted by alpha so that transparent neighbours
                    // do not tint the mean. A neighbour of 200 at full alpha and one of 0 at alpha
                    // 0 average to 200, not 100.
                    const float weight = view ? 1.0f : a;
                    for (int q = 0; q < 3; ++q) sum.colour[q] += c[q] * weight;
                    sum.colour[3] += c[3];
                    sum.opacity += a;
                }
                if (g_dab.specular) sum.specular += nb->Specular;
                if (g_dab.depth) sum.depth += nb->Depth;
                ++sum.count;
            }
            if (sum.count == 0) continue;
            // Workers on different faces may mark the same tile, hence the atomic store; they
            // write the same value, so their order is irrelevant.
            std::atomic_ref<uint8_t>(tile->Changed).store(1, std::memory_order_relaxed);
            // The lock in OutputCopy covers just the creation of the copy; the texel is written
            // outside it.
            scene::TileLayerTexel& out = OutputCopy(*tile)->Texels[i];

            // colourOn can be true for specular alone, and then the colour must stay as it was.
            if (colourOn && (g_dab.colour || g_dab.normalMap)) {
                float c[4];
                UnpackColor(own.Colour, c);
                const float ownA = g_dab.normalMap ? 1.0f : c[3] / 255.0f;
                float n[4] = {c[0], c[1], c[2], c[3]};
                if (view) {
                    // The plain mean, blended with weight w.
                    for (int q = 0; q < 4; ++q) n[q] = c[q] * (1 - wt) + sum.colour[q] / float(sum.count) * wt;
                    if (g_dab.lockTransparency) n[3] = c[3];
                } else if (sum.opacity > 0) {
                    const float avgA = sum.opacity / float(sum.count);
                    // Alpha is blended first, then colour is blended premultiplied and divided by
                    // the new alpha. Own colour 100 at alpha 1, mean 200 at alpha 0.5 and weight
                    // 0.5 give A = 0.75 and colour (50 + 50) / 0.75 = 133.3. If the neighbours'
                    // alphas sum to zero, the texel keeps its colour and alpha.
                    const float A = (1 - wt) * ownA + wt * avgA;
                    if (A > 0)
                        for (int q = 0; q < 3; ++q) {
                            const float avg = sum.colour[q] / sum.opacity;
                            n[q] = (c[q] * ownA * (1 - wt) + avg * avgA * wt) / A;
                        }
                    n[3] = g_dab.lockTransparency || g_dab.normalMap ? c[3] : A * 255.0f;
                }
                if (g_dab.normalMap) {
                    // Stored normals: renormalised about the mid value.
                    cVec3 v(n[0] - 128.0f, n[1] - 128.0f, n[2] - 128.0f);
                    // Averaging shortens normals, so the vector is scaled back to unit length and
                    // encoded around 128. A zero vector has no direction and keeps the plain
                    // blend.
                    if (v.Normalize() > 0) n[0] = 128 + 127 * v.x, n[1] = 128 + 127 * v.y, n[2] = 128 + 127 * v.z;
                }
                ClampColor255(n);
                out.Colour = PackColor(n);
            }
            if (g_dab.depth) {
                const float avg = sum.depth / float(sum.count);
                if (view) {
                    out.Depth = avg * wt + own.Depth * (1 - wt);
                } else {
                    const PlaneFit& p = g_dab.plane;
                    const float plane = p.a * LocalX(position) + p.b * LocalY(position) + p.c;
                    // Sixteen parts neighbour mean to 1 - e parts plane, divided by the total. The
                    // plane counts most at the stroke centre and fades out at e = 1. With mean 1,
                    // plane 2.7 and e = 0 the target is 18.7 / 17 = 1.1.
                    const float target = (16 * avg + (1 - e) * plane) / (17 - e);
                    // Relative change; a zero target counts as a full change, which avoids
                    // dividing by it. Negligible changes leave the copied depth as it is.
                    const float change = target != 0 ? std::fabs((target - own.Depth) / target) : 1.0f;
                    if (change > 0.000001f) out.Depth = own.Depth + (target - own.Depth) * wt;
                }
            }
            if (g_dab.specular) {
                const float v = (1 - wt) * float(own.Specular) + wt * sum.specular / float(sum.count);
                // Clamped before the cast, since converting an out-of-range float to uint8_t is
                // undefined. The 2D view rounds down, the surface pass to nearest: 99.6 becomes 99
                // or 100.
                out.Specular = uint8_t(std::clamp(view ? std::floor(v) : std::round(v), 0.0f, 255.0f));
            }
        }
    };

    const scene::TexelClusterList* clusters = f.TexelList->Clusters();
    if (!clusters) {
        runTexels(0, count);
        return;
    }
    for (int k = 0; k < clusters->Count; ++k) {
        const scene::TexelCluster& c = clusters->Items()[k];
        // Skips ranges outside the texel list. Comparing with count - c.Count avoids overflow in
        // First + Count: with 100 texels, First 90 and Count 20, 90 > 80 rejects the cluster.
        if (c.First < 0 || c.Count <= 0 || c.First > count - c.Count) continue;
        bool culled;
        if (view) {
            float p[2] = {16.0f * float(c.BlockX) + 8.0f, 16.0f * float(c.BlockY) + 8.0f};
            WrapTexelCoordsToTile(p);
            // The slack of 16 exceeds the 11.3 texels from a block's centre to its corner, so a
            // block that reaches into the stroke is kept.
            culled = GetStrokeDistance(cVec3(p[0], p[1], 0)) - 16.0f > reach;
        } else {
            // Subtracting the scaled cluster radius gives the nearest distance its bounding sphere
            // could have from the stroke.
            culled = GetStrokeDistance(cVec3(c.Centre[0], c.Centre[1], c.Centre[2]) * scale) - c.Radius * scale > reach;
        }
        if (!culled) runTexels(c.First, c.Count);
    }
}

// Must run after the parallel pass: it overwrites the samples that the workers read as neighbours
// and frees the copies they write to.
void CommitTexels(PaintScene& s) {
    for (int i = 0; i < s.RenderTargets.NValues; ++i) {
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(i);
        if (!grid) continue;
        grid->ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) {
            if (!tile || !tile->WorkingCopy) return;
            // Just the texels are copied back; the other fields of the current entry stay. The
            // scratch copy is freed even if the tile has no current entry, so it cannot leak into
            // the next dab.
            if (tile->Current)
                std::copy(tile->WorkingCopy->Texels, tile->WorkingCopy->Texels + scene::kTileTexels,
                          tile->Current->Texels);
            scene::FreeLayerEntry(tile->WorkingCopy);
            tile->WorkingCopy = nullptr;
            grid->MarkTileChanged(tx, ty, *tile);
        });
    }
}

}  // namespace

void SmoothFaceTexels(int face) {
    PaintScene& s = PassScene();
    if (face < 0 || face >= s.Faces.NValues) return;
    const FacePatch& f = s.Faces[face];
    // Texel storage takes precedence; a face is smoothed through its micro-vertices when it lacks
    // a texel list or its render target has no grid.
    if (f.TexelList && s.GetRenderTargetGrid(f.RenderTarget)) SmoothTexels(s, face, false);
    else if (f.MicroVertices && f.Width > 0 && f.Height > 0) SmoothMicroVertices(s, face);
}

void SmoothFaceTexelsUV(int face) {
    PaintScene& s = PassScene();
    if (face < 0 || face >= s.Faces.NValues) return;
    SmoothTexels(s, face, true);
}

// Runs one dab in a fixed order: set up g_dab, fit the plane, smooth into scratch, commit, then
// rebuild the touched faces. The fit must be solved before the smoothing pass because SmoothTexels
// reads its coefficients.
void SmoothUnderDab() {
    PaintScene& s = StrokeScene();
    StrokeState& st = Stroke;
    scene::SurfacePick& pick = st.Pick ? *st.Pick : s.PenHit;
    const bool view = pick.TextureHit != 0;
    if (pick.Face == -1 && !view) voxel::SmoothVoxelSurfaceUnderPen();
    ApplyStrokeOperation();
    const bool cull = st.CullBackfaces;
    // Overridden for this dab and restored on the last line; an early return added in between
    // would have to restore it too.
    st.CullBackfaces = IgnoreBackfaces;
    GatheredFaces& set = DabFaceSet;
    for (int v : set.InnerVertices)
        if (v >= 0 && v < s.Vertices.NValues) s.Vertices[v].Mark = 1;

    SmoothDab& dab = g_dab;
    dab.depth = ui::opt::EnableChannels[0];
    dab.colour = ui::opt::EnableChannels[1];
    dab.specular = ui::opt::EnableChannels[3];
    dab.colourSmoothing = dab.colour || dab.specular;
    dab.layerId = s.CurrentLayerId;
    for (int f : set.Faces) s.EnsureFaceLayerData(f);
    const scene::OneLayerInfo* layer = s.GetLayerById(s.CurrentLayerId);
    dab.normalMap = layer->ColorOp == kNormalMapColorOp;
    dab.lockTransparency = layer->LockTransparency;
    for (int f : set.Faces) {
        if (f < 0 || f >= s.Faces.NValues || !s.Faces[f].TexelList) continue;
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(s.Faces[f].RenderTarget)) {
            grid->TouchFaceTiles(f);
            if (dab.normalMap) grid->RasterizeFaceFrames(f, 0);
        }
    }
    const float scale = s.DisplayScale != 0 ? s.DisplayScale : 1.0f;
    dab.centre = st.CurPoint / scale;
    cVec3 axis;
    PenLocalFrame(dab.axisX, axis, dab.axisY, false);
    // The fit adds to its sums, so they must start from zero or the previous dab would bend the
    // plane.
    dab.plane = PlaneFit();
    // Pressure above 1 is capped. Zero pressure gives zero strength, and then no element passes
    // the weight test.
    const float pressure = SmoothFollowsPressure ? std::min(PenPressure, 1.0f) : 1.0f;
    dab.strength = SmoothDegree * pressure;
    // The radius is a divisor in DistanceRatio, so zero, negative or NaN values are replaced by a
    // tiny positive one.
    if (!(st.Radius > 0)) st.Radius = 0.00001f;

    SurfaceFitRunning = true;
    RunTexelModificator(SmoothPlaneFit, true);
    SurfaceFitRunning = false;
    SolvePlane();

    s.ForEachFaceParallel(2, view ? SmoothFaceTexelsUV : SmoothFaceTexels, 0, 0);
    CommitTexels(s);
    if (!view)
        for (int f : set.Faces)
            if (f >= 0 && f < s.Faces.NValues && !s.Faces[f].TexelList) CommitMicroVertices(s, f);
    for (int f : set.Faces) {
        if (f < 0 || f >= s.Faces.NValues) continue;
        // Compositing follows both commits so that the faces are rebuilt from the smoothed layer
        // values.
        CompositeFaceLayers(s, f);
        s.BuildFacePatch(f, false);
        s.SetFaceDirty(f);
    }
    for (const DabVertex& d : set.Vertices) {
        if (d.Vertex < 0 || d.Vertex >= s.Vertices.NValues) continue;
        scene::SceneVertex& v = s.Vertices[d.Vertex];
        // Divides an accumulated position by its weight: a sum of 6 with weight 3 becomes 2.
        // Resetting the weight to 1 keeps a vertex that is also in InnerVertices from being
        // divided again by the next loop.
        if (v.Weight > 0 && v.Weight != 1.0f) v.Position = v.Position / v.Weight, v.Weight = 1.0f;
    }
    for (int v : set.InnerVertices) {
        if (v < 0 || v >= s.Vertices.NValues) continue;
        scene::SceneVertex& x = s.Vertices[v];
        // Clears the mark set at the start of the dab, under the same index check.
        x.Mark = 0;
        if (x.Weight > 0 && x.Weight != 1.0f) x.Position = x.Position / x.Weight, x.Weight = 1.0f;
    }
    st.CullBackfaces = cull;
}

}  // namespace paint
