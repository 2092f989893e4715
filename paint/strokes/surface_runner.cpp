// The surface operation runner: one surface operation for the current dab.
// It picks the representation the dab lands on (the faces' micro-vertex
// grids, a render target's texel grid, the 2D texture view or a voxel
// surface), prepares the per-dab stroke state, gathers the faces, runs the
// per-face workers in parallel and then recomposites, rebuilds and marks the
// touched faces. Main thread; every exit clears StrokeState::DirectPoints and
// restores what the run changed of the pen and stroke state.
#include <algorithm>
#include <cmath>

#include "ClassEngine/containers.h"
#include "app/frame/overlay_drawing.h"
#include "app/frame/paint_room_state.h"
#include "comms/core/half.h"
#include "comms/core/math.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "io/exchange/value_limits.h"
#include "paint/strokes/dab_faces.h"
#include "paint/layers/layers.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/paint_modulation.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/libraries/pen_library.h"
#include "paint/tools/colour_dependence.h"
#include "paint/tools/progress_box.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/strokes/symmetry_clip.h"
#include "paint/pens/texel_paint.h"
#include "scene/model/cell_bounds.h"
#include "scene/picks/cursor_pick.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/model/face_loop.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/model/scene_utilities.h"
#include "ui/commands/commands.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/tool/tool_services.h"

namespace paint {

using comms::cVec3;
using scene::FacePatch;
using scene::PaintScene;

namespace RS = comms::RenderSystem;

namespace {

constexpr uint32_t kPreviewYellow = 0xFFFFFF00u;
constexpr uint32_t kPreviewRed = 0xFFFF0000u;

bool DepthChannelOn() { return ui::opt::EnableChannels[0]; }

scene::SurfacePick& StrokePick(PaintScene& s) { return Stroke.Pick ? *Stroke.Pick : s.PenHit; }

bool OverTextureView(PaintScene& s) { return StrokeOverTextureView(s); }

// x, y, z divided by w, then w = 1; left alone unless w is positive.
void NormaliseVertex(scene::SceneVertex& v) {
    if (!(v.Weight > 0)) return;
    if (v.Weight != 1.0f) {
        v.Position = v.Position / v.Weight;
        v.Weight = 1.0f;
    }
}

// The renderer's batches and states, only while a renderer exists.
bool HaveRenderer() { return comms::cRender::GetRenderer() != nullptr; }
void FlushBatches() {
    if (HaveRenderer()) RS::Flush(true, true, true, true);
}

bool ValidVertex(const PaintScene& s, int v) { return v >= 0 && v < s.Vertices.NValues; }

// The pen frame and the derived fields of a dab (after the curve, the dab
// counter and the dab's pen).
void PrepareDab() {
    StrokeState& st = Stroke;
    PenLocalFrame(st.FrameX, st.FrameAxis, st.FrameY, true);
    st.PressureModulated = StrokeMode == 0 || StrokeMode == 1 || StrokeMode == 7 || StrokeMode == 8;
    st.SegmentLength = st.PrevPoint.Distance(st.CurPoint);
    float aspect = CurrentStrip ? CurrentStrip->GetAspect() : 1.0f;
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1.0f;
    st.StripAspect = aspect;
    const float across = st.MirrorSigns.x * st.MirrorSigns.y * st.MirrorSigns.z;
    st.AcrossScale = across == 0 ? 1.0f : across;
}

// A strip over a segment too short to measure: nothing is painted, so that
// strip coordinates never divide by a zero length. A strip is chosen only
// past the strip list's empty first entry; without one a dab of no length (a
// click, a paste) paints like any other.
bool StripSegmentTooShort() {
    return CurrentStripIndex > 0 && CurrentStrip && Stroke.PrevPoint.Distance(Stroke.CurPoint) < 0.001f;
}

// The pen of one dab: with several pens mixed into the stroke, one of them
// at random (drawn after the reseed, so it repeats at the same screen
// position); an index past the loaded pens keeps the current one. The
// caller puts the kept pen back when the dab is done.
struct DabPen {
    BasicPenShape* pen = CurrentPen;
    int index = CurrentPenIndex;
    DabPen() {
        const int n = MixedPenList.Count();
        if (n <= 1) return;
        const int k = MixedPenList[comms::RandomIntInRange(0, 32768) % n];
        if (BasicPenShape* p = PenShapeAt(k)) {
            CurrentPen = p;
            CurrentPenIndex = k;
        }
    }
    void Restore() const {
        CurrentPen = pen;
        CurrentPenIndex = index;
    }
};

void AdvanceStripOffset() {
    StrokeState& st = Stroke;
    if (st.Radius > 0) st.StripOffset += st.SegmentLength / st.Radius / st.StripAspect;
}

void CompositeJob(int face) { CompositeFaceLayers(*scene::CurrentPaintScene, face); }
void RebuildJob(int face) { scene::CurrentPaintScene->BuildFacePatch(face, false); }

// The layer copies of the gathered faces before a pass (EnsureFaceLayerData
// in list order). Each face's look-up waits on three reads far apart (the
// table's bucket, its node, the copy it names); a batch of faces asks for
// them one level at a time first, so that the batch's reads overlap. The
// asking changes nothing.
//
// Over a stroke nearly every face under a dab has its copy from the dabs
// before: such a face is passed over here on the look-up alone, without the
// table's lock (taken and given back once per face it would stall the
// batch's reads). That is safe because this runs on the main thread between
// passes, while no face job can change the table; a face without its copy
// goes through EnsureFaceLayerData, and the layer list is kept as that
// function keeps it for a face whose copy stands.
void EnsureGatheredLayerData(PaintScene& s) {
    const DynArray<int>& faces = DabFaceSet.Faces;
    constexpr int kBatch = 32;
    const uint32_t layer = static_cast<uint32_t>(s.CurrentLayerId);
    const bool peek = !scene::PaintScene::FacePassRunning();
    bool copyStands = false;
    for (int b = 0; b < faces.NValues; b += kBatch) {
        const int e = std::min(faces.NValues, b + kBatch);
        for (int i = b; i < e; ++i) s.FaceLayerData.Prefetch(UniKey2(static_cast<uint32_t>(faces[i]), layer));
        for (int i = b; i < e; ++i) {
            decltype(s.FaceLayerData)::Iterator it;
            s.FaceLayerData.BeginKey(UniKey2(static_cast<uint32_t>(faces[i]), layer), it);
            // The copy's written byte lies past its first line.
            if (it.node && it.node->value) __builtin_prefetch(&it.node->value->written);
        }
        for (int i = b; i < e; ++i) {
            if (peek) {
                scene::FaceLayerSnapshot* const* first =
                    s.FaceLayerData.Get(UniKey2(static_cast<uint32_t>(faces[i]), layer));
                // The face had no patch when first asked: nothing to do.
                if (first && !*first) continue;
                if (first && !(*first)->written) {
                    copyStands = true;
                    continue;
                }
            }
            s.EnsureFaceLayerData(faces[i]);
        }
    }
    if (copyStands && s.LayerListXml.c_str()[0] == '\0') SaveLayerListXml(s, s.LayerListXml);
}

// Marks and normalisation of the gathered vertices before a pass.
void MarkVerticesBusy(PaintScene& s) {
    GatheredFaces& set = DabFaceSet;
    for (int v : set.InnerVertices) {
        if (!ValidVertex(s, v)) continue;
        s.Vertices[v].Mark = 1;
        NormaliseVertex(s.Vertices[v]);
    }
    const float scale = s.DisplayScale != 0 ? s.DisplayScale : 1.0f;
    for (const DabVertex& d : set.Vertices)
        if (!set.DisplacedVertices.Get(d.Vertex)) set.DisplacedVertices.Add(d.Vertex, {d.Position / scale, d.Normal});
    // A stroke over a dense model displaces many thousands of vertices.
    if (!scene::PaintScene::FacePassRunning()) set.DisplacedVertices.GrowIfLoaded();
}

}  // namespace

void FinishVertices(PaintScene& s, bool depth) {
    GatheredFaces& set = DabFaceSet;
    if (depth) {
        for (const DabVertex& d : set.Vertices) {
            if (!ValidVertex(s, d.Vertex)) continue;
            NormaliseVertex(s.Vertices[d.Vertex]);
            if (d.NormalIndex >= 0 && d.NormalIndex < s.Normals.NValues) s.Normals[d.NormalIndex].Normalize();
        }
        for (int v : set.InnerVertices) {
            if (!ValidVertex(s, v)) continue;
            s.Vertices[v].Mark = 0;
            NormaliseVertex(s.Vertices[v]);
        }
    } else {
        for (const DabVertex& d : set.Vertices)
            if (ValidVertex(s, d.Vertex)) s.Vertices[d.Vertex].Mark = 0;
    }
}

namespace {

// The micro-vertex pass of a run with the given per-face worker.
void MicroVertexPass(PaintScene& s, PointOperation op, bool createLayerData, void (*worker)(int)) {
    StrokeState& st = Stroke;
    st.PointOp = op;
    if (StripSegmentTooShort()) {
        st.DirectPoints = false;
        return;
    }
    comms::RandomSeed(StrokeSeed);
    if (CurrentLayerIsHidden(s)) {
        ui::WarnInvisibleLayer();
        st.DirectPoints = false;
        return;
    }
    SetupStrokeCurve();
    ++DabCounter;
    MarkVerticesBusy(s);
    const DabPen pen;
    PrepareDab();
    // The workers look the current layer up: it is made here, on the main
    // thread, when missing.
    s.GetLayerById(s.CurrentLayerId);
    const float deep = ui::opt::GeneralPen.DeepDegree;
    if (createLayerData) EnsureGatheredLayerData(s);
    SurfacePassRunning = true;
    s.ForEachFaceParallel(2, worker, 0, 0);
    SurfacePassRunning = false;
    ui::opt::GeneralPen.DeepDegree = deep;
    FinishGatheredFaces(s, DepthChannelOn());
    AdvanceStripOffset();
    pen.Restore();
    st.DirectPoints = false;
}

// Stroke modes 4 and 5: the whole pending segment as 41 dabs along it.
void PaintSegment(PaintScene& s, PointOperation op, bool createLayerData) {
    StrokeState& st = Stroke;
    scene::SurfacePick& pick = StrokePick(s);
    const cVec3 prev = st.PrevPoint, cur = st.CurPoint, normal = st.PenNormal, ref = st.RefPoint;
    const float prevRadius = st.PrevRadius, radius = st.Radius;
    const cVec3 pickPoint = pick.Point;
    const int pickFace = pick.Face;
    const uint8_t pickHit = pick.Hit;
    const bool view = pick.TextureHit != 0;

    struct Sample {
        cVec3 point, normal;
        float radius;
        int face;
    };
    static DynArray<Sample> samples;
    samples.NValues = 0;
    const cVec3 n = normal.Normalized();
    if (!view && scene::CellBoundsStale) scene::RefreshInvalidCellBoxes(s);
    for (int i = 0; i <= 40; ++i) {
        const float t = float(i) / 40.0f;
        const cVec3 p = st.PrevPoint - StrokePointOffset(cVec3(0, 0, 0), t);
        const float r = RadiusAt(t, true);
        if (view) {
            samples.Add({p, n, r, pickFace});
            continue;
        }
        // -5 is no face index: a face hit overwrites it, a miss keeps it.
        int face = -5;
        const cVec3 hit = s.RayCast(p, st.ViewDir, &face);
        if (face >= 0 && face < s.Faces.NValues) samples.Add({hit, n, r, face});
    }

    const int mode = StrokeMode, symmetry = SymmetryFlags;
    StrokeMode = 0;
    SymmetryFlags = 0;
    if (samples.NValues > 1) {
        st.DabNormal = st.PenNormal = samples[0].normal;
        st.CurPoint = st.RefPoint = st.PrevPoint = pick.Point = samples[0].point;
        for (const Sample& k : samples) {
            st.PenNormal = k.normal;
            pick.Point = k.point;
            pick.Face = k.face;
            pick.Hit = 1;
            ApplyPenDab(s, k.radius);
            if (view) SetUVWrapOrigin(s, k.point.x, k.point.y, 2);
            ApplyStrokeOperation();
            RunModificator(op, createLayerData, false);
        }
    }
    st.CurPoint = cur;
    st.PrevPoint = prev;
    st.RefPoint = ref;
    st.PenNormal = normal;
    st.PrevRadius = prevRadius;
    st.Radius = radius;
    pick.Point = pickPoint;
    pick.Face = pickFace;
    pick.Hit = pickHit;
    SymmetryFlags = symmetry;
    StrokeMode = mode;
    st.DirectPoints = false;
    samples.NValues = 0;
}

// The texel pass of RunTexelModificator and its 2D view twin after their own
// preparations.
void TexelPass(PaintScene& s, TexelOperation op, bool createLayerData, bool view) {
    StrokeState& st = Stroke;
    st.TexelOp = op;
    if (StripSegmentTooShort()) return;
    comms::RandomSeed(StrokeSeed);
    if (CurrentLayerIsHidden(s)) {
        ui::WarnInvisibleLayer();
        return;
    }
    SetupStrokeCurve();
    ++DabCounter;
    const DabPen pen;
    PrepareDab();
    s.GetLayerById(s.CurrentLayerId);
    const float deep = ui::opt::GeneralPen.DeepDegree;
    if (createLayerData) EnsureGatheredLayerData(s);
    if (!view && HaveRenderer()) {
        RS::ResetShaderOverride();
        RS::SetDepthTest(false);
    }
    // The cavity choices of the pen (dependence modes 14 and 15) read the
    // surface's curvature from the texels' shading records: they are made
    // anew from the surface as it is before the dab reads them.
    const bool cavity = !view && createLayerData && (DependenceMode == 14 || DependenceMode == 15);
    if (createLayerData || view) {
        // The faces of a dab share a few dozen tiles: each is touched once.
        // The cavity frames are written between the touches: no memo then.
        scene::MicroVertexGrid::TouchMemo touched;
        for (int f : DabFaceSet.Faces) {
            if (f < 0 || f >= s.Faces.NValues || !s.Faces[f].TexelList) continue;
            if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(s.Faces[f].RenderTarget)) {
                if (cavity) {
                    grid->TouchFaceTiles(f);
                    grid->RasterizeFaceFrames(f, 1);
                } else {
                    grid->TouchFaceTiles(f, touched);
                }
            }
        }
    }
    if (!view) FlushBatches();
    SurfacePassRunning = true;
    s.ForEachFaceParallel(2, view ? ModifyFaceTexelsSerial : ModifyFaceTexels, 0, 0);
    SurfacePassRunning = false;
    ui::opt::GeneralPen.DeepDegree = deep;
    AdvanceStripOffset();
    pen.Restore();
    if (ui::opt::PenInterface.DisplaceObject)
        for (int f : DabFaceSet.Faces) s.InvalidateFaceCells(f);
}

}  // namespace

bool CurrentLayerIsHidden(const PaintScene& s) {
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == s.CurrentLayerId) return !s.Layers[i]->Visible;
    return false;
}

bool StrokeOverTextureView(PaintScene& s) { return StrokePick(s).TextureHit != 0; }

void FinishGatheredFaces(PaintScene& s, bool rebuild) {
    s.ForEachFaceParallel(2, CompositeJob, 0, 0);
    if (rebuild) s.ForEachFaceParallel(2, RebuildJob, 0, 0);
    for (int f : DabFaceSet.Faces) s.SetFaceDirty(f);
    FinishVertices(s, rebuild);
}

void PrepareSymmetryCopies() { scene::UpdateSymmetryClipPlane(); }

void RunModificator(PointOperation op, bool createLayerData, bool directPoints) {
    const ModulationRun modulation;
    StrokeState& st = Stroke;
    PaintScene& s = StrokeScene();
    if (StrokeMode == 6 || StrokeMode == 11) st.SpotMode = true;
    if (st.SpotMode) directPoints = false;
    // A points stroke stamps once per press: its stroke ends with this dab.
    if (StrokeMode == kStrokeSpots) app::PaintRoom().strokeActive = false;
    st.DirectPoints = directPoints;

    // The pen over no face of the paint model: the voxel surfaces take the dab.
    if (StrokePick(s).Face == -1) {
        if (TexelOperation texelOp = scene::FindTexelOperation(op)) {
            if (CurrentLayerIsHidden(s)) {
                ui::WarnInvisibleLayer();
            } else {
                SetupStrokeCurve();
                voxel::ApplyDabToVoxelSurfaces(texelOp);
            }
            st.DirectPoints = false;
            return;
        }
    }

    if (directPoints) {
        const cVec3& m = st.MirrorSigns;
        if (std::fabs(m.x - 1) <= 0.001f && std::fabs(m.y - 1) <= 0.001f && std::fabs(m.z - 1) <= 0.001f)
            voxel::UpdateBrushPathForSurfaceRun();
        else
            DabList.Mirror();
    }
    ApplyStrokeOperation();

    if (DabFaceSet.Faces.NValues > 0) {
        const int first = DabFaceSet.Faces[0];
        if (first >= 0 && first < s.Faces.NValues && s.GetRenderTargetGrid(s.Faces[first].RenderTarget)) {
            if (TexelOperation texelOp = scene::FindTexelOperation(op)) RunTexelModificator(texelOp, createLayerData);
            st.DirectPoints = false;
            return;
        }
    }
    if (OverTextureView(s)) {
        st.CullBackfaces = false;
        RunModificatorUV(op, createLayerData);
        st.DirectPoints = false;
        return;
    }
    if (StrokeMode == 4 || StrokeMode == 5) {
        PaintSegment(s, op, createLayerData);
        return;
    }
    MicroVertexPass(s, op, createLayerData, ModifyFaceMicroVertices);
}

void RunModificatorMirrored(PointOperation op, bool createLayerData, bool directPoints) {
    PaintScene& s = StrokeScene();
    const cVec3 normal = Stroke.PenNormal;
    const float accumulator = voxel::VoxelStrokeAccumulator();
    if (CurrentLayerIsHidden(s)) {
        ui::WarnInvisibleLayer();
        return;
    }
    PrepareSymmetryCopies();
    RunModificator(op, createLayerData, directPoints);
    const float unmirrored = voxel::VoxelStrokeAccumulator();
    voxel::SetVoxelStrokeAccumulator(accumulator);
    if (SymmetryFlags) {
        const int bi = SymmetryFlags & 1, bj = (SymmetryFlags >> 1) & 1, bk = (SymmetryFlags >> 2) & 1;
        for (int i = 0; i <= bi; ++i)
            for (int j = 0; j <= bj; ++j)
                for (int k = 0; k <= bk; ++k) {
                    if (!i && !j && !k) continue;
                    const int h = i + 2 * j + 4 * k;
                    BeginStrokeSymmetryPass(h);
                    PrepareSymmetryCopies();
                    RunModificator(op, createLayerData, directPoints);
                    EndStrokeSymmetryPass(h);
                }
    }
    voxel::SetVoxelStrokeAccumulator(unmirrored);
    Stroke.PenNormal = normal;
    SymmetryClip.Active = false;
}

void RunTexelModificator(TexelOperation op, bool createLayerData) {
    PaintScene& s = StrokeScene();
    if (s.LayerListXml.c_str()[0] == '\0') SaveLayerListXml(s, s.LayerListXml);
    if (OverTextureView(s)) {
        Stroke.CullBackfaces = false;
        RunTexelModificatorUV(op, createLayerData);
        return;
    }
    TexelPass(s, op, createLayerData, false);
}

void RunTexelModificatorUV(TexelOperation op, bool createLayerData) {
    Stroke.CullBackfaces = false;
    TexelPass(StrokeScene(), op, createLayerData, true);
}

void RunModificatorUV(PointOperation op, bool createLayerData) {
    StrokeState& st = Stroke;
    st.PenNormal = st.DabNormal = cVec3(0, 0, 1);
    st.CullBackfaces = false;
    TextureSpacePainting = true;
    MicroVertexPass(StrokeScene(), op, createLayerData, ModifyFaceMicroVerticesUV);
    TextureSpacePainting = false;
}

void RunModificatorOnWholeFaces(PointOperation op, bool finishGeometry, int volumes) {
    PaintScene& s = StrokeScene();
    StrokeState& st = Stroke;
    st.CurveMode = false;
    const TexelOperation texelOp = scene::FindTexelOperation(op);
    scene::OneLayerInfo* layer = s.GetLayerById(s.CurrentLayerId);
    GatheredFaces& set = DabFaceSet;
    EnsureGatheredLayerData(s);
    const float scale = s.DisplayScale;
    const float radius = scale != 0 ? st.Radius / scale : st.Radius;
    const int count = set.Faces.NValues;
    for (int j = 0; j < count; ++j) {
        if ((j & 2047) == 2047) ShowProgress(j, count, "");
        const int face = set.Faces[j];
        if (face < 0 || face >= s.Faces.NValues) continue;
        FacePatch& f = s.Faces[face];
        float sum = 0;
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
        if (f.TexelList && texelOp && grid) {
            TexelTarget t;
            t.Face = face;
            t.Layer = layer;
            t.Grid = grid;
            scene::TileCursor cursor(s.CurrentLayerId);
            const scene::FaceTexel* texels = f.TexelList->Texels();
            for (int k = 0; k < f.TexelList->Count; ++k) {
                const scene::FaceTexel& x = texels[k];
                // The tile with its stroke-start copy, the undo step's data.
                if (!grid->GetTile(cursor, x.X, x.Y, true, true, true)) continue;
                scene::MicroVertexTile* tile = cursor.Tile;
                if (!tile->Current || !tile->StrokeSnapshot) continue;
                const int i = (x.Y & 15) * scene::kTileSide + (x.X & 15);
                t.Tile = &tile->Texels[i];
                t.Current = &tile->Current->Texels[i];
                t.Start = &tile->StrokeSnapshot->Texels[i];
                t.Accumulator = tile->StrokeBuffer ? &tile->StrokeBuffer[i] : nullptr;
                t.Position = cVec3(x.Position[0], x.Position[1], x.Position[2]);
                t.Normal = cVec3(x.Normal[0], x.Normal[1], x.Normal[2]);
                t.PixelX = x.X;
                t.PixelY = x.Y;
                sum += texelOp(scale, &t, radius, radius);
                grid->MarkTileChanged(x.X >> 4, x.Y >> 4, *tile);
            }
        } else if (f.MicroVertices && f.Width > 0 && f.Height > 0 && op) {
            scene::FaceLayerBlock* block = GetCurrentLayerData(s, face, true);
            if (block && block->Data) {
                auto* start = static_cast<scene::LayerMicroVertex*>(s.FindFaceLayerData(face));
                if (!start) start = block->Data;
                PaintTarget t;
                t.InitCurrentLayer(s);
                t.Face = face;
                for (int r = 0, i = 0; r < f.Height; ++r)
                    for (int c = 0; c < f.Width; ++c, ++i) {
                        t.Column = c;
                        t.Row = r;
                        t.MicroVertex = &f.MicroVertices[i];
                        t.Current = &block->Data[i];
                        t.Start = &start[i];
                        t.Normal = f.MicroVertices[i].Normal;
                        t.ReferencePoint = f.MicroVertices[i].Position;
                        sum += op(scale, &t, radius, radius);
                    }
            }
        }
        f.Value += io::ClampNonNegative(sum);
    }

    if (ui::ShowVoxelsInPaintRoom && ui::opt::ShowBetaTools && texelOp && volumes >= -1) {
        const float penRadius = ui::opt::GeneralPen.PenRadius, prev = st.PrevRadius, rad = st.Radius;
        const bool direct = st.DirectPoints;
        BasicPenShape* strip = CurrentStrip;
        ui::opt::GeneralPen.PenRadius = st.PrevRadius = st.Radius = 1000000.0f;
        CurrentStrip = nullptr;
        st.DirectPoints = false;
        SetupStrokeCurve();
        voxel::ApplyOperationToVoxelObjects(texelOp, volumes);
        ui::opt::GeneralPen.PenRadius = penRadius;
        st.PrevRadius = prev;
        st.Radius = rad;
        CurrentStrip = strip;
        st.DirectPoints = direct;
    }

    if (finishGeometry)
        for (const DabVertex& d : set.Vertices)
            if (ValidVertex(s, d.Vertex)) s.Vertices[d.Vertex].Mark = 1;
    for (int f : set.Faces) {
        CompositeFaceLayers(s, f);
        s.SetFaceDirty(f);
    }
    if (finishGeometry) {
        for (int f : set.Faces) s.BuildFacePatch(f, false);
        FinishVertices(s, true);
    }
}

void DrawLineModePreview(float x, float y, float z) {
    PaintScene& s = StrokeScene();
    StrokeState& st = Stroke;
    if (OverTextureView(s) || !st.Pick) return;
    const cVec3 target(x, y, z);
    if (StrokeMode == 4) {
        app::DrawThickLine3D(st.Pick->Point, target, kPreviewYellow, kPreviewYellow);
        FlushBatches();
        return;
    }
    if (StrokeMode != 5) return;
    const StrokeState saved = st;
    SetupStrokeCurve();
    st.History2 = st.History1;
    st.History1 = st.PrevPoint;
    st.RefPoint = st.CurveMode ? StrokeCurvePoint(0.99f) : st.PrevPoint;
    st.PrevPoint = st.CurPoint;
    st.PrevRadius = st.Radius = ui::opt::GeneralPen.PenRadius;
    st.CurPoint = target;
    SetupStrokeCurve();
    if (st.CurveMode) {
        comms::cList<cVec3> line;
        for (int i = 0; i < 100; ++i) line.Add(StrokeCurvePoint(float(i) / 100.0f));
        app::DrawPolyline3D(line, kPreviewYellow);
        for (int i = 0; i < 20; ++i) {
            const float t = float(i) / 20.0f;
            app::DrawCircle3D(StrokeCurvePoint(t), st.PenNormal, std::fabs(RadiusAt(t, false)), kPreviewRed);
        }
    } else {
        app::DrawThickLine3D(st.PrevPoint, target, kPreviewYellow, kPreviewYellow);
    }
    st = saved;
    FlushBatches();
}

void RevertPreviewStroke() {
    PaintScene& s = StrokeScene();
    // The face buffer cache holds nothing to give back (FreeFaceBufferCache);
    // the texel grids keep the preview's copies in their stroke snapshots.
    FreeFaceBufferCache();
    for (int i = 0; i < s.RenderTargets.NValues; ++i) {
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(i);
        if (!grid || !grid->PreviewTaken) continue;
        grid->ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) {
            if (!tile || !tile->StrokeSnapshot) return;
            if (tile->Current)
                std::copy(tile->StrokeSnapshot->Texels, tile->StrokeSnapshot->Texels + scene::kTileTexels,
                          tile->Current->Texels);
            scene::FreeLayerEntry(tile->StrokeSnapshot);
            tile->StrokeSnapshot = nullptr;
            grid->MarkTileChanged(tx, ty, *tile);
        });
        grid->PreviewTaken = false;
    }
    voxel::RevertVoxelPreview();
}

namespace {

// The mean corner normal of a face, zero when it has none.
cVec3 FaceCornerNormal(const PaintScene& s, int face) {
    cVec3 sum(0, 0, 0);
    DynArray<int> corners;
    s.GetFaceCorners(face, corners);
    for (int i = 0; i < corners.NValues; ++i) {
        const int c = corners[i];
        if (c < 0 || c >= s.Corners.NValues) continue;
        const uint32_t n = s.Corners[c].NormalIndex;
        if (n < uint32_t(s.Normals.NValues)) sum += s.Normals[int(n)];
    }
    if (!(sum.Normalize() > 0) || !std::isfinite(sum.x) || !std::isfinite(sum.y) || !std::isfinite(sum.z))
        return cVec3(0, 0, 0);
    return sum;
}

}  // namespace

void LandSegmentDabsOnSurface(DabArray& dabs) {
    const StrokeState& st = Stroke;
    PaintScene& s = StrokeScene();
    DynArray<int>& seeds = PathSeedFaces();
    seeds.NValues = 0;
    const float length = st.PrevPoint.Distance(st.CurPoint);
    const float radius = std::max(st.Radius, st.PrevRadius);
    if (st.SpotMode || !(length > 2 * radius) || dabs.Count() < 3 || s.Faces.NValues == 0) return;
    if (scene::CellBoundsStale) scene::RefreshInvalidCellBoxes(s);
    for (int i = 0; i < dabs.Count(); ++i) {
        BrushDab& d = dabs[i];
        cVec3 w = d.Center;
        WorldToScreenRaw(w);
        cVec3 nearPoint(w.x, w.y, 0), farPoint(w.x, w.y, 1);
        ScreenToWorld(nearPoint);
        ScreenToWorld(farPoint);
        const cVec3 ray = farPoint - nearPoint;
        if (!(ray.LengthSq() > 0) || !std::isfinite(ray.x) || !std::isfinite(ray.y) || !std::isfinite(ray.z)) continue;
        int face = -1000;
        const cVec3 hit = s.RayCast(d.Center, ray, &face);
        if (face < 0 || face >= s.Faces.NValues) continue;
        if (!std::isfinite(hit.x) || !std::isfinite(hit.y) || !std::isfinite(hit.z)) continue;
        if (hit.Distance(d.Center) > 0.5f * length) continue;
        d.Center = hit;
        if (seeds.NValues == 0 || seeds[seeds.NValues - 1] != face) seeds.Add(face);
        // The dab presses along the surface it now lies on.
        const cVec3 n = FaceCornerNormal(s, face);
        if (n.LengthSq() > 0) d.Normal = n;
    }
}

// ---- the modificators' runs

void RunPenOperation(PenOperation op, bool createLayerData, bool directPoints) {
    RunModificator(op == PenOperation::Additive ? AdditiveTexel : DrawingTexel, createLayerData, directPoints);
}

}  // namespace paint
