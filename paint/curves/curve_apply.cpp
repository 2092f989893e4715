// Applying the curve tools' curve: as a row of pen dabs along it ("UseSpacing")
// or as a band swept over the micro-vertices near it, on the model or in the
// texture of the current render target; and the two per-sample operations of
// the curve tool itself (pull to the curve's plane, and paint from there).

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "comms/core/half.h"
#include "comms/core/math.h"
#include "paint/layers/layers.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/curves/curve_tools.h"
#include "paint/tools/eraser_tool.h"
#include "paint/tools/freeze_tool.h"
#include "paint/tools/progress_box.h"
#include "paint/tools/tool_registry.h"
#include "scene/picks/cursor_pick.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/mesh/surface_frames.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "voxel/brush/voxel_texel.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/frame_input.h"
#include "voxel/layers/layer_commands.h"
#include "voxel/layers/volume_layers.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

using comms::cVec3;

cVec3 CurvePlanePoint(0, 0, 0);

namespace {

cVec3 Unit(const cVec3& v) {
    const float l = v.Length();
    return l > 0 ? v * (1.0f / l) : v;
}

// The pen shape's depth at the sample's pen-local pair, with its freeze; 1
// without a pen shape. Negative when the pair lies outside the unit circle.
float PlaneWeight(const PaintTarget& t) {
    const float r = std::sqrt(t.PenX * t.PenX + t.PenY * t.PenY);
    if (!(r < 1)) return -1;
    if (!CurrentPen) return 1;
    const float freeze = t.MicroVertex ? t.MicroVertex->Freeze : 0;
    return (1 - freeze) * CurrentPen->Depth(t.PenX, t.PenY, 0);
}

// The strip length ratio of the current pen: a strip pen is as long as its
// picture's aspect times its radius; 1 without a strip pen (or for a picture
// that gives no usable aspect).
float StripLengthRatio() {
    const float q = CurrentStripIndex > 0 && CurrentStrip ? CurrentStrip->GetAspect() : 1.0f;
    return q > 0 && std::isfinite(q) ? q : 1.0f;
}

}  // namespace

float CurveSetPlaneCallback(float, void* record, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(record);
    const float w = PlaneWeight(t);
    if (w < 0 || !t.MicroVertex || !t.Current) return 0;
    const cVec3& n = scene::StrokePlaneNormal;
    const float h = n.Dot(t.MicroVertex->Position - CurvePlanePoint) * w;
    t.Current->Displacement = t.Current->Displacement - n * h;
    return w;
}

float CurveAbsoluteCallback(float s, void* record, float b, float c) {
    PaintTarget& t = *static_cast<PaintTarget*>(record);
    const float w = PlaneWeight(t);
    // A band of no width gives no step: w c / b would divide by zero.
    if (w < 0 || !t.MicroVertex || !t.Current || !(b != 0)) return 0;
    const cVec3& n = scene::StrokePlaneNormal;
    const float h = (w * c / b) * n.Dot(t.MicroVertex->Position - CurvePlanePoint);
    const cVec3 move = n * h;
    t.Current->Displacement = t.Current->Displacement - move;
    t.MicroVertex->Position = t.MicroVertex->Position - move;
    cVec3 base(0, 0, 0);
    if (t.Start && t.Start != t.Current) {
        base = t.Start->Displacement;
        t.Start->Displacement = base - move;
    }
    StdPenTexel(s, record, b, c);
    if (t.Start && t.Start != t.Current) t.Start->Displacement = base;
    return w;
}

// The micro-vertex operation of WhatToDo.
PointOperation CurveVertexOperation() {
    switch (CurveWhatToDo) {
    case 1: return EraseVertexOp;
    case 2:
        FreezeTool::Unfreezing = IsInvertActive();
        return FreezeVertexOp;
    case 3: return CurveSetPlaneCallback;
    case 4: return CurveAbsoluteCallback;
    default: return StdPenTexel;
    }
}

// ---------------------------------------------------------------------------
// Dabs along the curve

std::vector<CurveDab> CurveTool::PlanDabs() {
    std::vector<CurveDab> dabs;
    if (PointCount() < 2 || Spline.segments.count == 0) return dabs;
    const double s = 1.0 / double(CurveSpacing);
    if (!(s > 0)) return dabs;
    // The length in local radii.
    double length = 0;
    cVec3 prevP = CurvePointAt(0);
    float prevR = ProfileValueAt(0)[3];
    // The parameter is a single-precision value, each step of 0.001 added in
    // double precision.
    for (float t = float(0.0 + 0.001); t <= 1.0f; t = float(double(t) + 0.001)) {
        const cVec3 p = CurvePointAt(t);
        const float r = ProfileValueAt(t)[3];
        length += double((p - prevP).Length()) / (double(r + prevR) * double(CurveRadiusModulator) / 2);
        prevP = p, prevR = r;
    }
    if (!std::isfinite(length)) length = 0;  // zero radii or modulator
    double rounded = std::floor(length / s + 1e-11 + 0.5);
    if (rounded > kMaxCurveDabs) rounded = kMaxCurveDabs;
    const int n = rounded < 1 ? 1 : int(rounded);
    const double dt = 1.0 / double(n);
    uint32_t seed = 178965;
    int counter = 0;
    const float penLength = StripLengthRatio();
    // The pen's depth gives the dabs its sign; the profile's own sign and the
    // jitter act on top of it.
    const float sign = ui::opt::GeneralPen.DeepDegree > 0 ? 1.0f : -1.0f;
    cVec3 previous = CurvePointAt(0);
    for (double t = 0; t < 1.00001 && int(dabs.size()) <= kMaxCurveDabs;) {
        ++counter;
        seed = (seed + 3173719u) ^ 0xABF5733Fu;
        comms::RandomSeed(int32_t(seed));
        float u[5];
        for (float& v : u) v = float(comms::RandomIntInRange(0, 32768) - 16384) / 16384.0f;
        const float tc = float(std::min(t, 1.0));
        CurveDab d;
        d.t = tc;
        d.counter = counter;
        const CurveProfileValue m = ProfileValueAt(tc);
        d.direction = cVec3(m[0], m[1], m[2]);
        const float r = m[3];
        const float rs = r * CurveRadiusModulator;
        d.tangent = CurveTangentAt(tc);
        d.side = Unit(cVec3::Cross(d.tangent, d.direction));
        d.position = CurvePointAt(tc) + d.side * (rs * CurveFlip * u[0] * CurvePosJitter);
        t += dt * (1 + u[1] * CurveSpacingJitter);
        d.depth = sign * m[4] * CurveDepthModulator / r * (1 + u[2] * CurveDepthJitter) /
                  (CurveRadiusModulator + 0.0001f);
        d.radius = rs * (1 + u[3] * CurveRadiusJitter);
        d.rotation = u[4] * CurveRotJitter;
        // A dab of no radius paints nothing, and its travel would divide by
        // the radius: it is left out, as one whose depth is not a number.
        d.paints = r != 0 && std::isfinite(d.depth) && std::isfinite(d.radius) && d.radius != 0;
        if (d.paints) {
            d.travel = (d.position - previous).Length() / std::max(d.radius, 1e-20f) / penLength;
            previous = d.position;
        }
        dabs.push_back(d);
    }
    return dabs;
}

void CurveTool::StampAlongCurve() {
    scene::PaintScene& s = scene::AppScene;
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    PenPressure = 1;
    Stroke.PrevPressure = 1;
    const PointOperation op = CurveVertexOperation();
    const std::vector<CurveDab> dabs = PlanDabs();
    const float savedDeep = pen.DeepDegree;
    const float savedRadius = pen.PenRadius, savedRotation = pen.PenRotation, savedOpacity = pen.ColorOpacity;
    BasicPenShape* savedPen = CurrentPen;
    const float savedTravel = Stroke.StripOffset;
    float w = 1, h = 1;
    const int set = s.ActiveTextureSet;
    if (set >= 0 && set < s.RenderTargets.NValues && s.RenderTargets[set])
        w = float(s.RenderTargets[set]->rtSizeX), h = float(s.RenderTargets[set]->rtSizeY);
    const float scale = s.DisplayScale > 0 ? s.DisplayScale : 1;
    for (const CurveDab& d : dabs) {
        if (d.counter % 8 == 7) ShowProgressText("CURVE_PROGRESS", int(d.t * 100), 100);
        if (!d.paints) continue;
        cVec3 hit = d.position;
        s.PenHit.Object = nullptr;
        if (OnSurface) {
            int face = -1;
            // Through the dab's point: the hit nearest to it, on the side the
            // curve lies on.
            hit = s.RayCast(d.position, d.direction, &face);
            s.PenHit.Face = face;
            s.PenHit.Hit = 1;
            s.PenHit.TextureHit = 0;
        } else {
            // Texels of the current render target: the pen goes to that
            // texture point as the texture view places it, on the face that
            // holds it.
            float u = w > 0 ? d.position.x / w : 0, v = h > 0 ? d.position.y / h : 0;
            ui::UVToScreen(u, v);
            s.PlacePenAtUV(u, v);
        }
        s.PenHit.Point = hit;
        pen.DeepDegree = d.depth;
        pen.PenRadius = d.radius;
        pen.PenRotation = savedRotation + d.rotation;
        pen.ColorOpacity = savedOpacity * CurveOpacityModulator;
        // The dab's frame runs back along the curve, its side across it.
        Stroke.FrameX = -d.tangent;
        Stroke.FrameY = -d.side;
        ApplyPenDab(s, pen.PenRadius);
        s.PenHit.Point = hit + d.tangent * 0.01f;
        CurvePlanePoint = s.PenHit.Point * (1.0f / scale);
        ApplyPenDab(s, pen.PenRadius);
        Stroke.PenNormal = d.direction;
        scene::StrokePlaneNormal = d.direction;
        const cVec3 n = ApplyStrokeOperation();
        if (n.Length() > 0) Stroke.PenNormal = n, scene::StrokePlaneNormal = n;
        const bool cull = Stroke.CullBackfaces;
        Stroke.CullBackfaces = CurveIgnoreBackFaces;
        PenLocalFrame(Stroke.FrameX, Stroke.FrameAxis, Stroke.FrameY, true);
        const float travel = Stroke.StripOffset + d.travel;
        Stroke.StripOffset = travel;
        if (s.PenHit.Hit) RunModificator(op, true, false);
        Stroke.StripOffset = travel;
        Stroke.CullBackfaces = cull;
    }
    CurrentPen = savedPen;
    pen.DeepDegree = savedDeep;
    pen.PenRadius = savedRadius;
    pen.PenRotation = savedRotation;
    pen.ColorOpacity = savedOpacity;
    Stroke.StripOffset = savedTravel;
    FreezeTool::Unfreezing = false;
}

// ---------------------------------------------------------------------------
// The band over the micro-vertices near the curve

namespace {

// The curve's sample of one micro-vertex at p (scene units): false outside
// the band.
struct BandSample {
    CurveCoordinates at;
    cVec3 offset;
    float F = 0;
};

// The whole repeats of the texture that move the face's UV centre nearest
// to the paint centre.
void FaceRepeatShift(const scene::PaintScene& s, int face, float shift[2]) {
    const comms::cVec4 c = s.GetFaceUVCircle(face);
    float uv[2] = {c.x, c.y};
    WrapUVToTile(uv);
    shift[0] = std::round(uv[0] - c.x);
    shift[1] = std::round(uv[1] - c.y);
}

bool SampleBand(CurveTool& tool, const cVec3& p, BandSample& out) {
    out.offset = p;
    out.at = tool.LocateOnCurve(out.offset);
    out.F = 1 - out.at.up * out.at.up / 2;
    return out.F > 0 && std::isfinite(out.F) && out.at.width != 0 && std::isfinite(out.at.width);
}

}  // namespace

void CurveTool::SweepFaces(const std::vector<int>& faces, bool texture, PointOperation op) {
    scene::PaintScene& s = scene::AppScene;
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    const float scale = s.DisplayScale > 0 && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1;
    const float d0 = pen.DeepDegree;
    // Along the band the texels count in pen lengths: a strip pen is as long
    // as its picture's aspect times its width.
    const float W0 = StripLengthRatio() * CurveRadiusModulator;
    const float W = W0 != 0 ? W0 : 1e-20f;
    // On the model each texel is painted as seen from the band's own side:
    // the pen faces against the curve's direction there. The camera's view
    // comes back after the sweep.
    const cVec3 viewDir = Stroke.ViewDir;
    float tw = 0, th = 0;
    const int set = s.ActiveTextureSet;
    if (set >= 0 && set < s.RenderTargets.NValues && s.RenderTargets[set])
        tw = float(s.RenderTargets[set]->rtSizeX), th = float(s.RenderTargets[set]->rtSizeY);
    int k = 0;
    for (int face : faces) {
        if ((k & 1023) == 1023) ShowProgressText("CURVE_PROGRESS", k, int(faces.size()));
        ++k;
        if (face < 0 || face >= s.Faces.NValues) continue;
        scene::FacePatch& f = s.Faces[face];
        if (!f.MicroVertices || f.Width <= 0 || f.Height <= 0) {
            SweepFaceTexels(face, texture, op);
            continue;
        }
        cVec3 corners[4];
        if (texture) {
            int loop[4];
            if (!scene::FirstFourLoopEntries(s, face, loop)) continue;
            if (loop[3] == loop[0]) loop[3] = loop[2];  // a triangle: its third corner twice
            // The face goes whole to the texture's repeat nearest the paint
            // centre, so that a band across the texture's edge reaches it.
            float shift[2];
            FaceRepeatShift(s, face, shift);
            for (int c = 0; c < 4; ++c)
                corners[c] = cVec3((s.Corners[loop[c]].U + shift[0]) * tw, (s.Corners[loop[c]].V + shift[1]) * th, 0);
        }
        s.EnsureFaceLayerData(face);
        scene::FaceLayerBlock* block = GetCurrentLayerData(s, face, true);
        if (!block || !block->Data) continue;
        scene::LayerMicroVertex* layer = block->Data;
        auto* start = static_cast<scene::LayerMicroVertex*>(s.FindFaceLayerData(face));
        if (!start) start = layer;
        PaintTarget t;
        t.InitCurrentLayer(s);
        t.Face = face;
        for (int r = 0; r < f.Height; ++r)
            for (int c = 0; c < f.Width; ++c) {
                const int i = r * f.Width + c;
                scene::PatchMicroVertex& m = f.MicroVertices[i];
                cVec3 p = m.Position * scale;
                if (texture) {
                    const float u = (float(c) + 0.5f) / float(f.Width), v = (float(r) + 0.5f) / float(f.Height);
                    p = corners[0] + (corners[1] - corners[0]) * u + (corners[3] - corners[0]) * v +
                        (corners[0] - corners[1] + corners[2] - corners[3]) * (u * v);
                }
                BandSample b;
                if (!SampleBand(*this, p, b)) continue;
                const float R = b.at.width;
                t.Column = c, t.Row = r;
                t.MicroVertex = &m;
                t.Current = &layer[i];
                t.Start = &start[i];
                t.ReferencePoint = m.Position;
                t.Accumulator = nullptr;
                t.Accum = 0;
                t.Normal = b.at.normal;
                t.PenX = b.at.forward;
                t.PenY = b.at.across;
                t.StripS = b.at.along / W;
                t.StripT = b.at.across;
                t.Weight = 1;
                const float depth = d0 * b.at.depth * b.F / R;
                if (!std::isfinite(depth)) continue;
                pen.DeepDegree = depth;
                scene::StrokePlaneNormal = b.at.normal;
                CurvePlanePoint = (p - b.offset * (1.0f / SideSign)) * (1.0f / scale);
                if (!texture) Stroke.ViewDir = -b.at.normal;
                float stamp[2] = {t.PenX, t.PenY};
                const float coverage = PictureCoverage(stamp, b.at.t, (b.at.across + 1) / 2);
                t.PenX = stamp[0];
                t.PenY = stamp[1];
                t.Weight = coverage;
                // Over the texture the coverage also weakens the strength.
                if (coverage > 0) op(scale, &t, R / scale, texture ? R / scale * coverage : R / scale);
            }
    }
    pen.DeepDegree = d0;
    Stroke.ViewDir = viewDir;
}

std::vector<int> CurveTool::FacesNearCurve(const std::vector<int>& candidates) {
    scene::PaintScene& s = scene::AppScene;
    const float scale = s.DisplayScale > 0 && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1;
    float tw = 0, th = 0;
    const int set = s.ActiveTextureSet;
    if (set >= 0 && set < s.RenderTargets.NValues && s.RenderTargets[set])
        tw = float(s.RenderTargets[set]->rtSizeX), th = float(s.RenderTargets[set]->rtSizeY);
    // The widest the band gets (the arrow profiles swell to below twice the
    // radius): a face farther than that from the curve's box cannot be near.
    float widest = 0;
    for (int i = 0; i < Radii.Count(); ++i) widest = std::max(widest, std::fabs(Radii[i]));
    widest *= 2 * std::max(WidthScale, 0.0f);
    const comms::cBounds box = Spline.bounds;
    const bool boxed = box.min.x <= box.max.x && std::isfinite(widest);
    std::vector<int> faces;
    for (int f : candidates) {
        if (f < 0 || f >= s.Faces.NValues) continue;
        cVec3 centre;
        float radius;
        if (OnSurface) {
            const comms::cVec4 sphere = s.GetFaceSphere(f);
            centre = cVec3(sphere.x * scale, sphere.y * scale, sphere.z * scale);
            radius = sphere.w * scale;
        } else {
            if (s.Faces[f].RenderTarget != set) continue;
            const comms::cVec4 c = s.GetFaceUVCircle(f);
            float uv[2] = {c.x, c.y};
            WrapUVToTile(uv);
            centre = cVec3(uv[0] * tw, uv[1] * th, 0);
            radius = c.w * tw;
        }
        if (boxed) {
            const float reach = (radius + widest) * 1.3f;
            if (centre.x < box.min.x - reach || centre.x > box.max.x + reach || centre.y < box.min.y - reach ||
                centre.y > box.max.y + reach || centre.z < box.min.z - reach || centre.z > box.max.z + reach)
                continue;
        }
        const CurveCoordinates at = LocateOnCurve(centre);
        if (!OnSurface && !(std::fabs(at.up) < 2)) continue;
        if (centre.Length() < (radius + at.width) * 1.3f) faces.push_back(f);
    }
    return faces;
}

void CurveTool::ApplyCurveToFaces(const std::vector<int>& candidates, PointOperation op) {
    SweepFaces(FacesNearCurve(candidates), !OnSurface, op);
}

void CurveTool::SweepFaceTexels(int face, bool texture, PointOperation op) {
    scene::PaintScene& s = scene::AppScene;
    scene::FacePatch& f = s.Faces[face];
    scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
    if (!f.TexelList || !grid) return;
    // The plane operations paint the grid's texels as the pen does.
    const PointOperation texelOp = CurveWhatToDo >= 3 ? StdPenPixel : scene::FindTexelOperation(op);
    if (!texelOp) return;
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    const float scale = s.DisplayScale > 0 && std::isfinite(s.DisplayScale) ? s.DisplayScale : 1;
    const float d0 = pen.DeepDegree;
    const float W0 = StripLengthRatio() * CurveRadiusModulator;
    const float W = W0 != 0 ? W0 : 1e-20f;
    const cVec3 viewDir = Stroke.ViewDir;
    grid->SetCurrentLayer(s.CurrentLayerId);
    // Every tile under the face exists, is marked changed and holds its snapshots.
    s.EnsureFaceLayerData(face);
    grid->TouchFaceTiles(face);
    const scene::FaceTexel* texels = f.TexelList->Texels();
    const int count = f.TexelList->Count;
    TexelTarget t;
    t.Face = face;
    t.Grid = grid;
    t.Layer = s.GetLayerById(s.CurrentLayerId);
    auto run = [&](int first, int n) {
        for (int k = first; k < first + n; ++k) {
            const scene::FaceTexel& x = texels[k];
            scene::MicroVertexTile* tile = grid->TileAt(x.X >> 4, x.Y >> 4);
            if (!tile || !tile->Current) continue;
            const int i = (x.Y & 15) * scene::kTileSide + (x.X & 15);
            int wx = x.X, wy = x.Y;
            if (texture) WrapTexelToTile(wx, wy);
            const cVec3 p = texture ? cVec3(float(wx) + 0.5f, float(wy) + 0.5f, 0)
                                    : cVec3(x.Position[0], x.Position[1], x.Position[2]) * scale;
            BandSample b;
            if (!SampleBand(*this, p, b)) continue;
            const float R = b.at.width;
            const float depth = d0 * b.at.depth * (texture ? b.F : 1.0f) / R;
            if (!std::isfinite(depth)) continue;
            t.Tile = &tile->Texels[i];
            t.Current = &tile->Current->Texels[i];
            t.Start = tile->StrokeSnapshot ? &tile->StrokeSnapshot->Texels[i] : t.Current;
            t.Accumulator = nullptr;
            t.PixelX = x.X;
            t.PixelY = x.Y;
            t.Normal = cVec3(x.Normal[0], x.Normal[1], x.Normal[2]);
            t.Position = texture ? p : cVec3(x.Position[0], x.Position[1], x.Position[2]);
            t.ViewX = p.x, t.ViewY = p.y;
            float stamp[2] = {b.at.forward, b.at.across};
            const float coverage = PictureTexelCoverage(stamp, b.at.t, (b.at.across + 1) / 2);
            t.PenX = stamp[0];
            t.PenY = stamp[1];
            t.StripS = b.at.along / W;
            t.StripT = b.at.across;
            t.Weight = texture ? 1.0f : (1 - (1 - b.F) * (1 - b.F)) * coverage;
            pen.DeepDegree = depth;
            scene::StrokePlaneNormal = t.Normal;
            CurvePlanePoint = (p - b.offset * (1.0f / SideSign)) * (1.0f / scale);
            if (!texture) Stroke.ViewDir = -b.at.normal;
            if (!(coverage > 0)) continue;
            const float c = texture ? R / scale * coverage : R / scale;
            if (texelOp(scale, &t, R / scale, c) != 0) tile->Changed = 1;
        }
    };
    const scene::TexelClusterList* clusters = f.TexelList->Clusters();
    if (clusters) {
        const scene::TexelCluster* items = clusters->Items();
        for (int k = 0; k < clusters->Count; ++k) {
            const scene::TexelCluster& c = items[k];
            if (c.First < 0 || c.Count <= 0 || c.First > count - c.Count) continue;
            int bx = 16 * int(c.BlockX) + 8, by = 16 * int(c.BlockY) + 8;
            if (texture) WrapTexelToTile(bx, by);
            cVec3 centre = texture ? cVec3(float(bx), float(by), 0)
                                   : cVec3(c.Centre[0], c.Centre[1], c.Centre[2]) * scale;
            const CurveCoordinates at = LocateOnCurve(centre);
            const float R = at.width;
            if (!(R != 0) || !std::isfinite(R)) continue;
            if (texture) {
                if (centre.Length() > R + 12) continue;
            } else {
                const float reach = 1 + c.Radius * scale / std::fabs(R);
                if (std::fabs(at.forward) > reach || std::fabs(at.across) > reach) continue;
            }
            run(c.First, c.Count);
        }
    } else {
        run(0, count);
    }
    pen.DeepDegree = d0;
    Stroke.ViewDir = viewDir;
}

void CurveTool::SweepTextureCurve(PointOperation op) {
    scene::PaintScene& s = scene::AppScene;
    // The paint centre: the mean of the points, in texels; the faces and
    // texels are moved to the texture's repeat nearest to it.
    cVec3 mean(0, 0, 0);
    for (int i = 0; i < PointCount(); ++i) mean += Positions[i];
    if (PointCount() > 0) mean = mean * (1.0f / float(PointCount()));
    SetUVWrapOrigin(s, mean.x, mean.y, 2);
    // The faces of the current render target near the curve, kept for the
    // finish.
    std::vector<int> candidates;
    DabFaceSet.ClearLists();
    for (int f = 0; f < s.Faces.NValues; ++f)
        if (s.Faces[f].RenderTarget == s.ActiveTextureSet) candidates.push_back(f);
    for (int f : FacesNearCurve(candidates)) DabFaceSet.Faces.Add(f);
    candidates.assign(DabFaceSet.Faces.begin(), DabFaceSet.Faces.end());
    SweepFaces(candidates, true, op);
}

// ---------------------------------------------------------------------------
// The band on voxel surfaces

namespace {

struct NearCell {
    int32_t x, y, z;
};

}  // namespace

bool CurveTool::ApplyToVolumeSurface(voxel::VoxTreeBranch* layer, const comms::cMat4& M, TexelOperation op) {
    scene::PaintScene& s = scene::AppScene;
    s.RebuildLayerIndex();
    if (!layer || !layer->volume || PointCount() < 2) return false;
    voxel::VolumeObject& volume = *layer->volume;
    // The grid operation of WhatToDo unless one is given; the plane modes
    // paint.
    if (!op) op = CurveWhatToDo >= 3 ? StdPenPixel : scene::FindTexelOperation(CurveVertexOperation());
    if (!op) return false;
    // The cells whose mesh box, placed by M, comes within the band of the
    // curve. A volume that has none is left as it is, in its own mode: the
    // switch to surface mode would ask about, and on Yes rewrite, the colours
    // kept for a volume that the curve never reaches, and move the sculpt
    // room to its surface tools for nothing.
    auto nearCells = [&]() {
        std::vector<NearCell> near;
        voxel::ForEachVolumeCell(volume, [&](voxel::VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            const voxel::CellMesh* mesh = cell->mesh;
            if (!mesh || mesh->VertexCount() == 0) return;
            const voxel::VolumeBox& b = mesh->bounds;
            if (b.min[0] > b.max[0] || b.min[1] > b.max[1]) return;
            cVec3 c((b.min[0] + b.max[0]) / 2, (b.min[1] + b.max[1]) / 2, (b.min[2] + b.max[2]) / 2);
            voxel::TransformPoint(M, c);
            float rc = 0;
            for (int k = 0; k < 8; ++k) {
                cVec3 q((k & 1) ? b.max[0] : b.min[0], (k & 2) ? b.max[1] : b.min[1], (k & 4) ? b.max[2] : b.min[2]);
                voxel::TransformPoint(M, q);
                rc = std::max(rc, (q - c).Length());
            }
            cVec3 offset = c;
            const CurveCoordinates at = LocateOnCurve(offset);
            if (offset.Length() < rc + std::fabs(at.width)) near.push_back({x, y, z});
        });
        return near;
    };
    if (nearCells().empty()) return false;
    voxel::EnsureSurfaceMode(&volume);
    const std::vector<NearCell> cells = nearCells();  // the surface mode's meshes

    const int layerId = s.CurrentLayerId;
    scene::OneLayerInfo* info = s.GetLayerById(layerId);
    const float q = StripLengthRatio();
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    const float d0 = pen.DeepDegree;
    const bool specularOn = ui::opt::EnableChannels[3];
    voxel::VoxelTexel texel(info);
    scene::GridTexel& freeze = texel.freeze;
    scene::TileLayerTexel& current = texel.current;
    voxel::VoxelPaintVertex& extras = texel.extras;
    TexelTarget& t = texel.t;
    t.Face = -1;
    bool anyCell = false;
    // Each vertex is painted as seen from the band's own side: the pen faces
    // against the curve's direction there. The camera's view comes back after
    // the volume, for the model's faces painted next.
    const cVec3 viewDir = Stroke.ViewDir;
    for (const NearCell& nc : cells) {
        voxel::VoxelCell* cell = volume.GetCell(nc.x, nc.y, nc.z, false, true, false);
        if (!cell || !cell->mesh) continue;
        voxel::CellMesh& mesh = *cell->mesh;
        const int n = mesh.VertexCount();
        if (n == 0 || !mesh.GetLayer(layerId)) continue;
        if (mesh.auxiliary.Count() < n) mesh.auxiliary.AddValues(0u, n - mesh.auxiliary.Count());
        voxel::CellMeshLayer* E = mesh.FindLayer(layerId);
        if (specularOn && E && E->Specular.Count() == 0) E->Specular.AddValues(0u, n);
        E = mesh.FindLayer(layerId);  // the lists may have moved
        if (!E) continue;
        // The colours from before the edit: the backup copy's entries.
        const voxel::CellMesh* before = cell->backup && cell->backup->mesh ? cell->backup->mesh : nullptr;
        const voxel::CellMeshLayer* previous = voxel::LayerEntryOf(before, layerId);
        const voxel::CellMeshLayer* shown =
            before && before->layers.Count() > 0 ? &before->layers[0] : voxel::LayerEntryOf(&mesh, -1);
        for (int j = 0; j < n; ++j) {
            voxel::CellVertex& v = mesh.vertices[j];
            const uint32_t colour = j < E->Colors.Count() ? E->Colors[j] : E->DefaultColour();
            const uint32_t spec = j < E->Specular.Count() ? E->Specular[j] : 0u;
            texel.LoadVertex(mesh, j, &volume);
            texel.LoadColours(colour, spec, previous, shown, j, layerId);
            cVec3 P = extras.position;
            voxel::TransformPoint(M, P);
            const float* m = M.m;
            cVec3 normal(-v.normal[0], -v.normal[1], -v.normal[2]);
            normal = cVec3(normal.x * m[0] + normal.y * m[4] + normal.z * m[8],
                           normal.x * m[1] + normal.y * m[5] + normal.z * m[9],
                           normal.x * m[2] + normal.y * m[6] + normal.z * m[10]);
            normal.NormalizeOr(cVec3(0, 0, 0));
            BandSample b;
            const float W = SampleBand(*this, P, b) ? b.at.width : 0;
            // Outside the band, or no band width there: the vertex keeps its
            // values.
            if (W != 0 && std::isfinite(W)) {
                const float depth = d0 * b.at.depth / W;
                float stamp[2] = {b.at.forward, b.at.across};
                const float coverage = std::isfinite(depth)
                                           ? PictureTexelCoverage(stamp, b.at.t, (b.at.across + 1) / 2)
                                           : 0.0f;
                if (coverage > 0) {
                    t.Position = P;
                    t.Normal = normal;
                    t.PenX = stamp[0];
                    t.PenY = stamp[1];
                    t.StripS = b.at.along / q;
                    t.StripT = b.at.across;
                    t.Weight = (1 - (1 - b.F) * (1 - b.F)) * coverage;
                    extras.radius = W;
                    pen.DeepDegree = depth;
                    scene::StrokePlaneNormal = normal;
                    CurvePlanePoint = P - b.offset * (1.0f / SideSign);
                    Stroke.ViewDir = -b.at.normal;
                    op(1.0f, &t, W, W);
                }
            }
            if (j < E->Colors.Count()) E->Colors[j] = current.Colour;
            if (j < E->Specular.Count()) E->Specular[j] = (E->Specular[j] & ~0xFFu) | current.Specular;
            v.SetMaskValue(freeze.Freeze);
            cVec3 nv(v.normal[0], v.normal[1], v.normal[2]);
            nv.NormalizeOr(nv);
            nv = nv * (1.0f + float(v.freeze) / 65535.0f);
            v.normal[0] = nv.x, v.normal[1] = nv.y, v.normal[2] = nv.z;
        }
        mesh.SyncColorLayers();
        volume.MarkCellChanged(nc.x, nc.y, nc.z, true, false);
        anyCell = true;
    }
    pen.DeepDegree = d0;
    Stroke.ViewDir = viewDir;
    return anyCell;
}

void CurveTool::ApplyToVolumeSurfaces(TexelOperation op) {
    voxel::VoxTreeBranch* current = voxel::CurrentVoxTreeBranch();
    bool changed = false;
    // The volumes the paint room shows, each where it is shown; the current
    // layer's volume last, once, with its own placement.
    if (ui::opt::ShowBetaTools && ui::ShowVoxelsInPaintRoom)
        for (int i = 0; i < voxel::VisibleInstances.Count(); ++i) {
            const voxel::VolumeInstance& e = voxel::VisibleInstances[i];
            if (!e.branch || e.branch == current || e.extra || !voxel::GhostTakesActions(e.branch)) continue;
            changed = ApplyToVolumeSurface(e.branch, e.transform, op) || changed;
        }
    if (current && current->volume)
        changed = ApplyToVolumeSurface(current, current->Instance ? current->transform : current->volume->volumeToWorld,
                                       op) ||
                  changed;
    if (changed) voxel::WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
}

void CurveTool::ApplyCurve() {
    const float m = std::fabs(CurveRadiusModulator);
    WidthScale = m;
    SideSign = (m == 0 ? 1.0f : m / CurveRadiusModulator) * CurveAcrossSign();
    if (PointCount() < 2) return;
    if (CurveUseSpacing) {
        StampAlongCurve();
        return;
    }
    scene::PaintScene& s = scene::AppScene;
    ui::opt::GeneralPenOptions& pen = ui::opt::GeneralPen;
    const PointOperation op = CurveVertexOperation();
    std::vector<int> candidates;
    if (OnSurface) {
        cVec3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (int i = 0; i < PointCount() && i < Radii.Count(); ++i) {
            const float h = Radii[i] * 2 * m;
            const cVec3& p = Positions[i];
            lo = cVec3(std::min(lo.x, p.x - h), std::min(lo.y, p.y - h), std::min(lo.z, p.z - h));
            hi = cVec3(std::max(hi.x, p.x + h), std::max(hi.y, p.y + h), std::max(hi.z, p.z + h));
        }
        GatherFacesInWorldBox(lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
        candidates.assign(DabFaceSet.Faces.begin(), DabFaceSet.Faces.end());
    }
    const float opacity = pen.ColorOpacity;
    pen.ColorOpacity = opacity * CurveOpacityModulator;
    const bool cull = Stroke.CullBackfaces;
    Stroke.CullBackfaces = CurveIgnoreBackFaces;
    if (OnSurface) {
        ApplyToVolumeSurfaces();
        ApplyCurveToFaces(candidates, op);
    } else {
        SweepTextureCurve(op);
    }
    Stroke.CullBackfaces = cull;
    pen.ColorOpacity = opacity;
    FinishGatheredFaces(s, true);
    FreezeTool::Unfreezing = false;
}

}  // namespace paint
