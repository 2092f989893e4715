// The passes of the screen-area operations over the faces that
// CollectFacesInRect gathered: the micro-vertex passes of the 3D view and of
// the 2D texture view, the texel passes over the render targets' texel
// grids, and the symmetry entry that runs them once per mirror combination.
// The operation is called face by face on the main thread; only the
// recompositing and rebuild of a micro-vertex pass run in parallel.
#include "paint/strokes/screen_area.h"

#include <algorithm>
#include <cmath>

#include "io/exchange/value_limits.h"
#include "paint/strokes/dab_faces.h"
#include "paint/layers/layers.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/face_loop.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/commands/commands.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/tool/tool_services.h"

namespace paint {

using comms::cVec3;
using scene::FacePatch;
using scene::PaintScene;

float FacingWeight(const cVec3& normal, const cVec3& viewDir) {
    // Example: a dot product of -0.1 gives 0.4, and -0.5 gives 2, cut to 1. A NaN product fails
    // the test below and weighs 0.
    const float w = -4.0f * normal.Dot(viewDir);
    return w > 0 ? std::min(w, 1.0f) : 0.0f;
}

// The point must already be multiplied by the display scale. It is projected in a copy because
// WorldToScreen works in place, and the projected depth goes to the mask along with the screen
// position.
float MaskAtWorldPoint(const Rect&, const cVec3& p, float) {
    cVec3 q = p;
    WorldToScreen(q);
    return MaskShapeValueDepth(q.x, q.y, q.z);
}

// The coordinates are wrapped before they go to the screen, because the mask shape is described in
// screen positions. No depth is involved, unlike the world-point mask.
float MaskAtUV(const Rect&, float u, float v, float) {
    float p[2] = {u, v};
    WrapUVToTile(p);
    ui::UVToScreen(p[0], p[1]);
    return MaskShapeValue(p[0], p[1]);
}

namespace {

// Radii are divided by the scale: a scene without one paints nothing.
bool UsableScale(float scale) { return scale > 0 && std::isfinite(scale); }

// Remembers the gathered vertices first met during the stroke; the sum of
// the normals facing the camera (every normal while culling is off).
cVec3 RecordDisplacedVertices(const PaintScene& s) {
    // Each pass calls this before it sets its own culling flag, so the flag read here is the one
    // left in the stroke state; a pass that runs to its end leaves it true.
    GatheredFaces& set = DabFaceSet;
    const float scale = s.DisplayScale;
    const bool cull = Stroke.CullBackfaces;
    const cVec3 view = Stroke.ViewDir;
    cVec3 sum(0, 0, 0);
    for (const DabVertex& d : set.Vertices) {
        // A vertex met earlier in the stroke contributes the normal stored at that first meeting,
        // so the summed direction does not follow the surface as the stroke deforms it.
        if (const DisplacedVertex* known = set.DisplacedVertices.Get(d.Vertex)) {
            if (!cull || known->Normal.Dot(view) < 0) sum += known->Normal;
            continue;
        }
        if (!cull || d.Normal.Dot(view) < 0) sum += d.Normal;
        // Stored on first meeting only, with the position divided by the display scale, so later
        // dabs never overwrite the values from before them. The back-facing vertices are recorded
        // too; only the sum leaves them out.
        set.DisplacedVertices.Add(d.Vertex, {d.Position / scale, d.Normal});
    }
    // A stroke over a dense model displaces many thousands of vertices.
    if (!scene::PaintScene::FacePassRunning()) set.DisplacedVertices.GrowIfLoaded();
    return sum;
}

// Flags the vertices whose surrounding edges are all shared inside the gathered set. The 3D texel
// pass takes the flags off again itself before it ends.
void MarkInnerVertices(PaintScene& s) {
    for (int v : DabFaceSet.InnerVertices)
        if (v >= 0 && v < s.Vertices.NValues) s.Vertices[v].Mark = 1;
}

// 0 every point free, 2 every point frozen, 1 otherwise.
uint8_t FreezeClass(int free, int frozen, int total) { return free == total ? 0 : (frozen == total ? 2 : 1); }

// The micro-vertex pass of either view.
void MicroVertexAreaPass(PointOperation op, const Rect& rect, float areaParam, bool snapshotFaces, bool uvView) {
    PaintScene& s = StrokeScene();
    StrokeState& st = Stroke;
    // Tested here as well as in the symmetry entry, since the pass functions can be called on
    // their own.
    if (CurrentLayerIsHidden(s)) {
        ui::WarnInvisibleLayer();
        return;
    }
    // In the 3D view, a strip element after the first paints nothing while the stroke point has
    // not moved from the previous one.
    if (!uvView && CurrentStripIndex > 0 && CurrentStrip && st.CurPoint.Distance(st.PrevPoint) == 0) return;
    const float scale = s.DisplayScale;
    if (!op || !UsableScale(scale)) return;
    // Has to run before the operation touches any point, because it stores the vertices' positions
    // and normals as they are now.
    cVec3 direction = RecordDisplacedVertices(s);
    MarkInnerVertices(s);
    // Written as a negated comparison so that a NaN length is caught along with a zero one. Zero
    // arises when no vertex was gathered, none faced the camera or the normals cancel out; a fixed
    // unit axis then keeps the operation supplied with a valid direction.
    if (!(direction.Normalize() > 0) || !std::isfinite(direction.x + direction.y + direction.z))
        direction = cVec3(1, 0, 0);
    // Facing the camera means nothing in the texture view, so culling is off there; the 3D view
    // follows the user's setting. The flag is shared stroke state and is put back to true after
    // the face loop.
    st.CullBackfaces = uvView ? false : IgnoreBackfaces;
    const float radius = st.Radius / scale;

    for (int face : DabFaceSet.Faces) {
        if (face < 0 || face >= s.Faces.NValues) continue;
        // The starting layer data must exist before the operation changes the current data; it is
        // looked up again below as the start of each point.
        if (snapshotFaces) s.EnsureFaceLayerData(face);
        FacePatch& f = s.Faces[face];
        float sum = 0;
        scene::FaceLayerBlock* block = nullptr;
        if (f.MicroVertices && f.Width > 0 && f.Height > 0 && f.Paintable)
            block = GetCurrentLayerData(s, face, true);
        float uv[4][2] = {};
        // The texture view needs four corners to interpolate between. A face that cannot supply
        // them loses its block here and so is passed over by the operation.
        if (block && block->Data && uvView) {
            int corners[4];
            if (!scene::FirstFourLoopEntries(s, face, corners)) block = nullptr;
            else
                for (int k = 0; k < 4; ++k) {
                    uv[k][0] = s.Corners[corners[k]].U;
                    uv[k][1] = s.Corners[corners[k]].V;
                }
        }
        if (block && block->Data) {
            PaintTarget t;
            t.InitCurrentLayer(s);
            t.Face = face;
            // Every point of the dab gets the same averaged direction, not its own normal, so one
            // dab pushes the whole area one way.
            t.Normal = direction;
            scene::LayerMicroVertex* current = block->Data;
            auto* start = static_cast<scene::LayerMicroVertex*>(s.FindFaceLayerData(face));
            // Without separate starting data the current data stands in for it, so the
            // displacement difference below is zero and only the emboss is taken off.
            if (!start) start = current;
            float k = 1;
            // The factor by which the layer's displacement shows in the position. A transparency
            // of 0.5 gives 0.5, or -0.5 when DepthOp is 1, so the subtraction below undoes the
            // displacement with the sign it was applied with.
            if (t.Layer) k = t.Layer->DepthTransparency * (t.Layer->DepthOp == 1 ? -1.0f : 1.0f);
            int free = 0, frozen = 0;
            const int total = f.Width * f.Height;
            for (int r = 0, i = 0; r < f.Height; ++r)
                for (int c = 0; c < f.Width; ++c, ++i) {
                    scene::PatchMicroVertex& m = f.MicroVertices[i];
                    t.MicroVertex = &m;
                    t.Current = &current[i];
                    t.Start = &start[i];
                    float w = 1;
                    // A weight of 0 skips the operation for this point, yet the point is still
                    // counted for the freeze state further down.
                    if (st.CullBackfaces) w = FacingWeight(m.Normal, st.ViewDir);
                    if (w > 0) {
                        t.Column = c;
                        t.Row = r;
                        // The relief comes off along the normal the layers
                        // raised it along (before the normal-map layers).
                        const cVec3 startPos = m.Position - ((current[i].Displacement - start[i].Displacement) * k +
                                                             m.BaseNormal * current[i].Emboss);
                        t.ReferencePoint = startPos;
                        float v;
                        if (uvView) {
                            // Samples are taken at cell centres: with a width of 8, column 0 lies
                            // at 0.0625 and column 7 at 0.9375.
                            const float a = (float(c) + 0.5f) / float(f.Width), b = (float(r) + 0.5f) / float(f.Height);
                            float p[2];
                            // Bilinear interpolation over the four corners, taken in loop order.
                            // At a = b = 0 it gives corner 0, at a = 1, b = 0 corner 1, and at a =
                            // b = 1 the terms cancel down to corner 2.
                            for (int j = 0; j < 2; ++j)
                                p[j] = uv[0][j] + (uv[1][j] - uv[0][j]) * a + (uv[3][j] - uv[0][j]) * b +
                                       (uv[0][j] - uv[1][j] + uv[2][j] - uv[3][j]) * a * b;
                            t.PixelX = p[0];
                            t.PixelY = p[1];
                            v = MaskAtUV(rect, p[0], p[1], areaParam);
                        } else {
                            // Two positions are used on purpose: visibility is sampled where the
                            // point is now, while the mask is read at its position without this
                            // stroke's relief. The shape's coverage therefore does not slide as
                            // the surface rises under it.
                            const comms::cVec3 q = m.Position * scale;
                            w *= ViewDepthBuffer.SampleSmoothed(q.x, q.y, q.z, true);
                            v = MaskAtWorldPoint(rect, startPos * scale, areaParam);
                        }
                        // The pen coordinate runs against the coverage: full coverage of 1 gives
                        // 0, and the rim of the shape approaches 1.
                        t.PenX = 1 - v;
                        t.PenY = 0;
                        // The last argument carries the strength. In the texture view it is the
                        // radius times the coverage; in the 3D view it is the radius times the
                        // facing and depth weight, and the coverage reaches the operation through
                        // PenX alone.
                        if (v > 0 && w > 0) sum += op(scale, &t, radius, radius * (uvView ? v : w));
                    }
                    // Read after the operation, so a dab that changes the freeze is already
                    // reflected in the face's class.
                    if (m.Freeze < 0.001f) ++free;
                    if (m.Freeze > 0.999f) ++frozen;
                }
            // With 64 points, 64 free ones give 0, 64 frozen ones give 2, and 63 free with one
            // partly frozen give 1.
            f.FreezeState = FreezeClass(free, frozen, total);
        }
        f.Value += io::ClampNonNegative(sum);
    }

    // Voxel surfaces are painted from here only if the operation has a texel counterpart, since
    // that is the form they are given.
    if (!uvView && ui::ShowVoxelsInPaintRoom && ui::opt::ShowBetaTools)
        if (TexelOperation texelOp = scene::FindTexelOperation(op))
            voxel::PaintVisibleVoxelSurfaces(texelOp, rect.x, rect.y, rect.width, rect.height, areaParam);
    st.CullBackfaces = true;
    FinishGatheredFaces(s, true);
}

// The texel grid of the first collected face's render target, or null.
scene::MicroVertexGrid* FirstFaceGrid(const PaintScene& s) {
    // The first face decides for the whole gathered set whether the work goes by texels. An empty
    // set or an invalid first index gives null, which sends the caller on to the micro-vertex
    // route.
    if (DabFaceSet.Faces.NValues == 0) return nullptr;
    const int first = DabFaceSet.Faces[0];
    if (first < 0 || first >= s.Faces.NValues) return nullptr;
    return s.GetRenderTargetGrid(s.Faces[first].RenderTarget);
}

// The texel walk of one face: fetches the tile of every texel not culled,
// fills the target and hands the texel to visit(texel, target, tile).
// Answers the face sum; free and frozen count the visited texels.
template <class Culled, class Visit>
float WalkFaceTexels(scene::MicroVertexGrid& grid, int layerId, const scene::FaceTexelList& list, TexelTarget& t,
                     Culled&& culled, Visit&& visit) {
    scene::TileCursor cursor(layerId);
    const scene::FaceTexel* texels = list.Texels();
    const int count = list.Count;
    float sum = 0;
    // Walks a contiguous range of the list. The cursor is kept across ranges, and a texel whose
    // tile or layer entry cannot be had is skipped without reaching visit.
    auto run = [&](int first, int n) {
        for (int k = first; k < first + n; ++k) {
            const scene::FaceTexel& x = texels[k];
            if (!grid.GetTile(cursor, x.X, x.Y, true, true, true)) continue;
            scene::MicroVertexTile* tile = cursor.Tile;
            if (!tile || !cursor.Entry) continue;
            const int i = cursor.Index;
            t.Tile = &tile->Texels[i];
            t.Current = &cursor.Entry->Texels[i];
            // The stroke snapshot belongs to the tile's current entry, so it serves as the start
            // only when the cursor stands on that entry. Otherwise start and current are the same
            // texel and no change is seen between them.
            t.Start = tile->StrokeSnapshot && cursor.Entry == tile->Current ? &tile->StrokeSnapshot->Texels[i] : t.Current;
            t.Normal = cVec3(x.Normal[0], x.Normal[1], x.Normal[2]);
            t.PixelX = x.X;
            t.PixelY = x.Y;
            sum += visit(x, *tile, cursor);
        }
    };
    // A list without clusters is walked whole and culled is never asked.
    const scene::TexelClusterList* clusters = list.Clusters();
    if (!clusters) {
        run(0, count);
        return sum;
    }
    const scene::TexelCluster* items = clusters->Items();
    for (int c = 0; c < clusters->Count; ++c) {
        const scene::TexelCluster& cl = items[c];
        // Compared by subtraction so that First + Count cannot overflow. With 100 texels, a
        // cluster at 90 holding 20 is dropped because 90 > 80.
        if (cl.First < 0 || cl.Count <= 0 || cl.First > count - cl.Count) continue;
        // The test comes before any tile is fetched, so a cluster outside the rectangle costs one
        // check rather than a fetch per texel.
        if (!culled(cl)) run(cl.First, cl.Count);
    }
    return sum;
}

// Runs after the face loop and does nothing unless the pen displaces the object; otherwise the
// cells of every valid gathered face are invalidated.
void InvalidateDisplacedFaces(PaintScene& s) {
    if (!ui::opt::PenInterface.DisplaceObject) return;
    for (int f : DabFaceSet.Faces)
        if (f >= 0 && f < s.Faces.NValues) s.InvalidateFaceCells(f);
}

}  // namespace

// The caller must have collected the faces for the first, unmirrored pass. The mirror passes
// collect their own into the same DabFaceSet, so afterwards it holds the faces of the last pass
// run.
void ApplyDabWithSymmetry(PointOperation op, Rect rect, float areaParam, bool snapshotFaces) {
    PaintScene& s = StrokeScene();
    if (CurrentLayerIsHidden(s)) {
        ui::WarnInvisibleLayer();
        return;
    }
    ApplyDabPass(op, rect, areaParam, snapshotFaces);
    if (SymmetryFlags == 0) return;
    // One bit per axis. With flags 5 the bounds are 1, 0 and 1, and the loops run the combinations
    // 4, 1 and 5.
    const int fx = SymmetryFlags & 1, fy = (SymmetryFlags >> 1) & 1, fz = (SymmetryFlags >> 2) & 1;
    for (int i = 0; i <= fx; ++i)
        for (int j = 0; j <= fy; ++j)
            for (int k = 0; k <= fz; ++k) {
                // The combination without a mirror was painted by the call above; running it again
                // would apply the dab twice.
                if (!i && !j && !k) continue;
                const int c = i + 2 * j + 4 * k;
                // The mirror has to be in force before the faces are gathered, since they differ
                // from those of the unmirrored stroke, and it stays on until the pass is done. The
                // end call must get the same combination number.
                BeginStrokeSymmetryPass(c);
                CollectFacesInRect(rect);
                ApplyDabPass(op, rect, areaParam, snapshotFaces);
                EndStrokeSymmetryPass(c);
            }
}

void ApplyDabPass(PointOperation op, Rect rect, float areaParam, bool snapshotFaces) {
    PaintScene& s = StrokeScene();
    // The grid is tested before the texture view because ApplyDabTexelPass makes that distinction
    // itself.
    if (FirstFaceGrid(s)) {
        if (TexelOperation texelOp = scene::FindTexelOperation(op))
            ApplyDabTexelPass(texelOp, rect, areaParam, snapshotFaces);
        return;
    }
    if (StrokeOverTextureView(s)) {
        ApplyDabPassUV(op, rect, areaParam, snapshotFaces);
        return;
    }
    MicroVertexAreaPass(op, rect, areaParam, snapshotFaces, false);
}

void ApplyDabPassUV(PointOperation op, Rect rect, float areaParam, bool snapshotFaces) {
    PaintScene& s = StrokeScene();
    // Chooses between texels and micro-vertices as ApplyDabPass does, but keeps to the texture
    // view in both cases.
    if (FirstFaceGrid(s)) {
        if (TexelOperation texelOp = scene::FindTexelOperation(op))
            ApplyDabTexelPassUV(texelOp, rect, areaParam, snapshotFaces);
        return;
    }
    MicroVertexAreaPass(op, rect, areaParam, snapshotFaces, true);
}

void ApplyDabTexelPass(TexelOperation op, Rect rect, float areaParam, bool snapshotFaces) {
    PaintScene& s = StrokeScene();
    StrokeState& st = Stroke;
    if (StrokeOverTextureView(s)) {
        ApplyDabTexelPassUV(op, rect, areaParam, snapshotFaces);
        return;
    }
    // Reached directly, the pass must not paint a hidden layer either.
    if (CurrentLayerIsHidden(s)) {
        ui::WarnInvisibleLayer();
        return;
    }
    const float scale = s.DisplayScale;
    if (!op || !UsableScale(scale)) return;
    RecordDisplacedVertices(s);
    MarkInnerVertices(s);
    st.CullBackfaces = IgnoreBackfaces;
    scene::OneLayerInfo* layer = s.GetLayerById(s.CurrentLayerId);
    // The tiles of all gathered faces are touched first, and only then is the current layer
    // selected in the changed tiles of every render target, so the walk below finds that layer's
    // entries in place.
    for (int f : DabFaceSet.Faces) {
        if (f < 0 || f >= s.Faces.NValues || !s.Faces[f].TexelList) continue;
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(s.Faces[f].RenderTarget)) grid->TouchFaceTiles(f);
    }
    for (int i = 0; i < s.RenderTargets.NValues; ++i)
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) grid->SelectLayerInChangedTiles(s.CurrentLayerId, true);
    // The camera's up vector for one object unit, in display units. The cluster test uses it to
    // turn a radius into a screen distance.
    const cVec3 up = CurrentScreenProjection().up * scale;
    const float radius = st.Radius / scale;

    for (int j = 0; j < DabFaceSet.Faces.NValues; ++j) {
        const int face = DabFaceSet.Faces[j];
        if (face < 0 || face >= s.Faces.NValues) continue;
        // No lock here: the 3D texel pass runs on the main thread alone.
        if (snapshotFaces) s.EnsureFaceLayerDataIfPainted(face);
        FacePatch& f = s.Faces[face];
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
        float sum = 0;
        if (f.TexelList && f.Paintable && grid) {
            TexelTarget t;
            t.Face = j;
            t.Layer = layer;
            t.Grid = grid;
            int free = 0, frozen = 0;
            // Projects the centre and a point one radius above it, and takes their screen distance
            // as the half side of a square. A centre at (100, 50) with a distance of 10 gives the
            // square from (90, 40) to (110, 60), and the cluster is skipped when that misses the
            // rectangle.
            auto culled = [&](const scene::TexelCluster& cl) {
                const cVec3 c = cVec3(cl.Centre[0], cl.Centre[1], cl.Centre[2]) * scale;
                cVec3 a = c, b = c + up * cl.Radius;
                WorldToScreenClipped(a);
                WorldToScreenClipped(b);
                const float d = a.Distance(b);
                return !RectsMeet(Rect{a.x - d, a.y - d, 2 * d, 2 * d}, rect);
            };
            sum = WalkFaceTexels(*grid, s.CurrentLayerId, *f.TexelList, t, culled,
                                 [&](const scene::FaceTexel& x, scene::MicroVertexTile& tile,
                                     const scene::TileCursor& cursor) {
                                     const cVec3 p(x.Position[0], x.Position[1], x.Position[2]);
                                     t.Position = p;
                                     // Stays 0 for a texel that is turned away, hidden or outside
                                     // the shape; such a texel still goes on to the freeze count.
                                     float amount = 0;
                                     float w = st.CullBackfaces ? FacingWeight(t.Normal, st.ViewDir) : 1.0f;
                                     if (w > 0) {
                                         const comms::cVec3 q = p * scale;
                                         w *= ViewDepthBuffer.SampleSmoothed(q.x, q.y, q.z, true);
                                         const float v = MaskAtWorldPoint(rect, p * scale, areaParam);
                                         t.PenX = 1 - v;
                                         if (v > 0 && w > 0) {
                                             // The weight travels in the target here and the
                                             // operation gets the plain radius twice, whereas the
                                             // micro-vertex pass multiplies the weight into the
                                             // last argument.
                                             t.Weight = w;
                                             amount = op(scale, &t, radius, radius);
                                             // Only tiles in which the operation ran on some texel
                                             // are marked, so tiles that were merely walked over
                                             // do not count as changed.
                                             grid->MarkTileChanged(cursor.TileX, cursor.TileY, tile);
                                         }
                                     }
                                     // The stored freeze is an integer with 65535 standing for 1,
                                     // and it is read after the operation. A value of 65 gives
                                     // about 0.00099 and counts as free; 66 gives about 0.00101
                                     // and does not.
                                     const float q = float(tile.Texels[cursor.Index].Freeze) / 65535.0f;
                                     if (q < 0.001f) ++free;
                                     if (q > 0.999f) ++frozen;
                                     return amount;
                                 });
            // Texels of culled clusters are in neither count, while the total is that of the whole
            // list.
            f.FreezeState = FreezeClass(free, frozen, f.TexelList->Count);
        }
        f.Value += io::ClampNonNegative(sum);
    }
    st.CullBackfaces = true;
    // The inner vertices are busy only while the pass runs: a mark left set
    // would stay on the vertices for the next geometry operation.
    for (int v : DabFaceSet.InnerVertices)
        if (v >= 0 && v < s.Vertices.NValues) s.Vertices[v].Mark = 0;
    InvalidateDisplacedFaces(s);
}

void ApplyDabTexelPassUV(TexelOperation op, Rect rect, float areaParam, bool snapshotFaces) {
    PaintScene& s = StrokeScene();
    StrokeState& st = Stroke;
    if (CurrentLayerIsHidden(s)) {
        ui::WarnInvisibleLayer();
        return;
    }
    const float scale = s.DisplayScale;
    if (!op || !UsableScale(scale)) return;
    RecordDisplacedVertices(s);
    const int set = s.ActiveTextureSet;
    float sizeX = 0, sizeY = 0;
    if (set >= 0 && set < s.RenderTargets.NValues && s.RenderTargets[set]) {
        sizeX = float(s.RenderTargets[set]->rtSizeX);
        sizeY = float(s.RenderTargets[set]->rtSizeY);
    }
    st.CullBackfaces = false;
    // The sizes divide the texel coordinates below, so without a valid texture set there is
    // nothing to map. The culling flag was already switched off and must be restored on this way
    // out too.
    if (!(sizeX > 0) || !(sizeY > 0)) {
        st.CullBackfaces = true;
        return;
    }
    // Two opposite corners are converted and then put in order, because an axis may run the other
    // way in texel space and the overlap test expects a non-negative width and height.
    float x0 = rect.x, y0 = rect.y, x1 = rect.x + rect.width, y1 = rect.y + rect.height;
    ui::ScreenToTexel(x0, y0);
    ui::ScreenToTexel(x1, y1);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const Rect texelRect{x0, y0, x1 - x0, y1 - y0};
    scene::OneLayerInfo* layer = s.GetLayerById(s.CurrentLayerId);
    const float radius = st.Radius / scale;

    for (int face : DabFaceSet.Faces) {
        if (face < 0 || face >= s.Faces.NValues) continue;
        if (snapshotFaces) s.EnsureFaceLayerData(face);
        FacePatch& f = s.Faces[face];
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
        float sum = 0;
        if (f.TexelList && grid) {
            TexelTarget t;
            t.Face = face;
            t.Layer = layer;
            t.Grid = grid;
            auto culled = [&](const scene::TexelCluster& cl) {
                // Clusters are tested as blocks of 16 by 16 texels: block 3 covers 48 to 64. The
                // test lets the block move by whole grid sizes, so a rectangle lying beyond the
                // texture's border still finds the texels it wraps onto.
                const Rect square{16.0f * float(cl.BlockX), 16.0f * float(cl.BlockY), 16, 16};
                return !RectMeetsWrapped(square, texelRect, float(grid->Width), float(grid->Height));
            };
            sum = WalkFaceTexels(*grid, s.CurrentLayerId, *f.TexelList, t, culled,
                                 [&](const scene::FaceTexel& x, scene::MicroVertexTile& tile,
                                     const scene::TileCursor& cursor) {
                                     // In this pass the position is the texel's place in the
                                     // texture with a zero depth, not a point on the surface.
                                     t.Position = cVec3(float(x.X), float(x.Y), 0);
                                     t.ViewX = float(x.X) / sizeX;
                                     t.ViewY = float(x.Y) / sizeY;
                                     const float v = MaskAtUV(rect, t.ViewX, t.ViewY, areaParam);
                                     t.PenX = 1 - v;
                                     // Called even where the coverage is 0, with a last argument
                                     // of 0, so the tile is marked by the result and not by the
                                     // mask. A NaN result counts as a change.
                                     const float amount = op(scale, &t, radius, radius * v);
                                     if (amount != 0 || std::isnan(amount))
                                         grid->MarkTileChanged(cursor.TileX, cursor.TileY, tile);
                                     return amount;
                                 });
        }
        f.Value += io::ClampNonNegative(sum);
    }
    // Set back for the next user of the stroke state, as at the end of the other passes.
    st.CullBackfaces = true;
    InvalidateDisplacedFaces(s);
}

}  // namespace paint
