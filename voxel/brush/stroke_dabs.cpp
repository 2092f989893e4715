#include "voxel/brush/stroke_dabs.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "comms/core/half.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/packed_colour.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/paint_receiver.h"
#include "paint/pens/texel_paint.h"
#include "paint/tools/pressure_curves.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_registry.h"
#include "voxel/settings/extension.h"
#include "voxel/core/parallel.h"
#include "voxel/tool/spatial.h"
#include "voxel/brush/tool_input.h"
#include "voxel/core/volume.h"
#include "voxel/tool/tool_services.h"

namespace voxel {

using comms::cVec3;

int RandomShort() { return int(comms::RandomFloat() * 32768.0f); }

namespace {

// The sampling runs for the brush path of the paint model's surface run.
bool g_paintModelRun = false;

bool Finite(const cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float Curve(int id, float p) { return paint::EvaluatePressureCurve(paint::GetPressureCurve(id), p); }

// The stroke's path at t: straight, curved, or the fixed dab at CurPoint.
cVec3 PathAt(float t) {
    const paint::StrokeState& s = paint::Stroke;
    if (s.SpotMode) return s.CurPoint;
    if (s.CurveMode) return s.PrevPoint + s.CurveA * t + (s.CurveB - s.CurveA) * (t * t);
    return s.PrevPoint + (s.CurPoint - s.PrevPoint) * t;
}

// The texture level of detail of a pen whose picture is T texels across.
float MipLevel(paint::BasicPenShape* pen, float sampleSize, float radius) {
    if (!pen) return 0;
    float w = 0, h = 0;
    pen->GetPictureSize(&w, &h);
    const float t = w > h ? w : h;
    if (!(t > 0)) return 0;
    const float level = std::log2(t * sampleSize / (2 * radius)) - 0.25f;
    return level > 0 ? level : 0;
}

cVec3 Without(const cVec3& v, const cVec3& axis) { return v - axis * v.Dot(axis); }

// The component order of the paint colours (blue first) is kept as it is.
void PaintColour(const float* rgba, float out[4]) { std::memcpy(out, rgba, 4 * sizeof(float)); }

void DabColour(float out[4], paint::BasicPenShape* pen) {
    const app::PaintRoomState& room = app::PaintRoom();
    // With the pen colour switched off the pens paint white.
    if (!paint::UseCurrentColor) {
        out[0] = out[1] = out[2] = out[3] = 1;
        return;
    }
    PaintColour(paint::CurrentColor, out);
    if (paint::ColorChoice == app::kColorModeOneOf) {
        if (RandomShort() < 16384) PaintColour(room.current2, out);
    } else if (paint::ColorChoice == app::kColorModeRandomBlend) {
        const float w = float(RandomShort()) / 32767.0f;
        for (int c = 0; c < 4; ++c) out[c] = paint::CurrentColor[c] * w + room.current2[c] * (1 - w);
    }
    out[3] = 1;
    if (!pen || (pen->HueJitter == 0 && pen->BrightJitter == 0 && pen->SaturationJitter == 0)) return;
    float hsv[3] = {out[0], out[1], out[2]};
    paint::RgbToHsv(hsv);
    auto clamp01 = [](float v) { return v < 0 ? 0.0f : v > 1 ? 1.0f : v; };
    if (pen->HueJitter != 0) hsv[0] += float(RandomShort() - 16384) * pen->HueJitter / 16384.0f;
    if (pen->BrightJitter != 0)
        hsv[2] = clamp01(hsv[2] + float(RandomShort() - 16384) * pen->BrightJitter / 16384.0f / 100.0f);
    if (pen->SaturationJitter != 0)
        hsv[1] = clamp01(hsv[1] + float(RandomShort() - 16384) * pen->SaturationJitter / 16384.0f / 100.0f);
    paint::HsvToRgb(hsv);
    out[0] = hsv[0], out[1] = hsv[1], out[2] = hsv[2];
}

}  // namespace

namespace {

// One call of the sampler: what the tool asks for, the spacing, and the walk
// along the stroke's latest segment that lays the dabs.
struct DabSampler {
    DabSampler(paint::BrushDabList& dabs, bool world, bool forceEnd, float spacingAsked)
        : list(dabs), worldSpace(world), forceEndDab(forceEnd), spacing(spacingAsked), st(paint::Stroke),
          room(app::PaintRoom()), tool(paint::GetActiveTool()), pen(paint::CurrentPen), raw(dabs.Pending) {}

    paint::BrushDabList& list;
    const bool worldSpace, forceEndDab;
    const float spacing;
    paint::StrokeState& st;
    const app::PaintRoomState& room;
    paint::BasicTool* tool;
    paint::BasicPenShape* pen;
    paint::DabArray& raw;

    // No 2D paint receiver takes the stroke: a picture being painted gets
    // neither the tool's snapping nor its kept last dab nor its mip levels.
    const bool active = paint::ActivePaintReceiver == nullptr;

    // What the tool asks for.
    bool held = false, keepLast = false, snap = false, mip = false;
    float radiusFactor = 1;
    // The previous call's last dab.
    bool hadDabs = false;
    paint::BrushDab lastDab;
    // Minimum spacing radius, sample size, spacing fraction.
    VolumeObject* volume = nullptr;
    float rs = 0.01f, ss = 0, s = 0;
    // Sub-samples; the stroke's spot mode as it came.
    int n = 0;
    bool savedSpot = false;
    // The walk: the phase split, the last sample and its radius.
    int k = 0;
    float frac = 0, rPrev = 0;
    cVec3 prevSample;
    cVec3 frameU, frameN, frameV;
    std::vector<int> randomPens;
    float p0 = 0, p1 = 0, pj = 0, f0 = 0, f1 = 0, mirror = 1;
    cVec3 n0, n1;

    // 1. What the tool asks for.
    void AskTool() {
        held = room.strokeActive;
        keepLast = tool && tool->SpotPenFlag() && active;
        snap = tool && tool->VoxelFrameQueryA() && active;
        mip = tool && tool->VoxelFrameQueryB() && active;
        // The frame in which the button came up still lays the stroke's
        // last stretch onto the surface, as the frames before did theirs.
        if ((!held && !room.strokeActiveSnapshot) || app::IsCtrlPressed()) snap = false;
        list.HasDabs = 0;
        list.ToolFlag = keepLast ? 1 : 0;
        radiusFactor = CurrentVoxExtension ? CurrentVoxExtension->DabRadiusFactor() : 1.0f;
    }

    // 2. The previous call's last dab; the start colour from its first.
    void TakePreviousDabs() {
        hadDabs = raw.Count() > 0;
        if (hadDabs) {
            lastDab = raw[raw.Count() - 1];
            std::memcpy(st.StartColor, raw[0].Color, sizeof st.StartColor);
        }
        raw.Clear();
        paint::PathSeedFaces().NValues = 0;
    }

    // 3-4. Minimum spacing radius, sample size, spacing fraction.
    void ChooseSpacing() {
        volume = CurrentVolume;
        if (volume && active && !worldSpace) {
            rs = 1.0f;
            if (CurrentVoxExtension && !CurrentVoxExtension->HasVoxelTarget()) {
                const float r = paint::PenRadius / 30.0f;
                rs = r < 0.01f ? r : 0.01f;
            }
            volume->VolumeLengthToWorld(rs);
        }
        ss = st.MinRadius * 0.5f;
        if (volume && tool && std::strcmp(tool->GetRoomName(), "Voxels") == 0) ss = volume->scale;
        list.StripAspect = paint::CurrentStrip ? paint::CurrentStrip->GetAspect() : 1.0f;
        s = spacing;
        if (pen && pen->UseSpacing && pen->Spacing > 0) s = 1.0f / pen->Spacing;
        if (!(s > 0)) s = 0.25f;
    }

    // 5. Sub-samples; false when the segment has no finite length.
    bool CountSubSamples() {
        float d = (st.CurPoint - st.PrevPoint).Length();
        if (st.SpotMode) d = 0;
        if (!std::isfinite(d)) return false;
        float rm = (st.PrevRadius + st.Radius) * 0.5f;
        if (rm < rs) rm = rs;
        float& phase = st.DabPhase;
        n = int(d * 3.0f / rm / s);
        if (paint::StrokeMode == 11) n = 1;
        if (d > 0 && pen && pen->DrawBySpots) {
            n = 0, d = 0, phase = 0;
        } else if (d > 0 && n < 1) {
            n = 1;
        }
        const bool spot = st.SpotMode || (pen && pen->DrawBySpots);
        savedSpot = st.SpotMode;
        st.SpotMode = spot;
        return true;
    }

    void StartWalk() {
        // 6. The stroke's path and its first radius.
        if (!worldSpace) paint::SetupStrokeCurve();
        rPrev = paint::RadiusAt(0, true);

        // 7. Phase split: k = ceil(phase), frac in (-1, 0].
        const float phase = st.DabPhase;
        k = int(std::nearbyint(phase - 0.49999999999));
        frac = phase - float(k);
        if (frac > 0) frac -= 1, k += 1;

        // 8. Start of the walk.
        prevSample = PathAt(0);
        // The stroke keeps one seed, taken at the press; its second term is 0.
        comms::RandomSeed(paint::StrokeSeed * 737);
        paint::PenLocalFrame(frameU, frameN, frameV, true);
        randomPens = paint::RandomPenSet();
        p0 = st.PrevPressure, p1 = paint::PenPressure, pj = paint::PenPressure;
        f0 = st.PrevPressureScale, f1 = st.PressureScale;
        n0 = st.PrevPenNormal, n1 = st.PenNormal;
        const cVec3& m = st.MirrorSigns;
        mirror = m.x * m.y * m.z;
    }

    // The dab's place and frame between the last sample and this one.
    void PlaceDab(paint::BrushDab& dab, const cVec3& sample, float u, float tDab, float ord, float r) const {
        dab.Center = sample * u + prevSample * (1 - u);
        cVec3 normal = n0 + (n1 - n0) * tDab;
        normal.Normalize();
        dab.Normal = normal;
        cVec3 dir = paint::StrokeDirectionAt(tDab);
        if (dir.LengthSq() > 0) {
            dir = Without(dir, normal);
            dir.Normalize();
        }
        dab.Tangent = dir;
        dab.Side = cVec3::Cross(dir, normal) * mirror;
        dab.StripCoord = ord * s;
        dab.TipX = Without(frameU, normal);
        dab.TipY = Without(Without(frameV, normal),
                           dab.TipX.LengthSq() > 0 ? dab.TipX * (1.0f / dab.TipX.Length()) : cVec3(0, 0, 0));
        dab.Radius = (rPrev * (1 - u) + r * u) * radiusFactor;
        dab.RadiusSq = dab.Radius * dab.Radius;
    }

    // The pressure at the dab through its curves.
    void PressureOfDab(paint::BrushDab& dab, float tDab) const {
        float pressure = p0 + (p1 - p0) * tDab;
        dab.PressureCurved = Curve(paint::kRadiusCurve, pressure);
        dab.DepthByPressure = paint::AllowDepthVariation ? Curve(paint::kDepthCurve, pressure) : 1.0f;
        dab.OpacityByPressure = paint::AllowOpacityVariation ? Curve(paint::kOpacityCurve, pressure) : 1.0f;
        dab.SpecularByPressure = paint::AllowSpecularVariation ? Curve(paint::kSpecularCurve, pressure) : 1.0f;
        dab.SmoothByPressure = paint::AllowSmoothVariation ? Curve(paint::kSmoothingCurve, pressure) : 1.0f;
        dab.Pressure = pressure < 0 ? 0 : pressure;
    }

    // The pen of the dab: one of the random set when there is one.
    paint::BasicPenShape* ChooseTip() const {
        paint::BasicPenShape* chosen = pen;
        if (randomPens.size() >= 2) {
            const int pick = randomPens[size_t(RandomShort()) % randomPens.size()];
            if (paint::BasicPenShape* p = paint::PenShapeAt(pick)) chosen = p;
        }
        return chosen;
    }

    // Radius slope along the path.
    static float RadiusSlopeAt(float tDab) {
        const float ra = paint::RadiusAt(tDab, true), rb = paint::RadiusAt(tDab + 0.01f, true);
        const float da = (PathAt(tDab + 0.01f) - PathAt(tDab)).Length();
        float slope = 0;
        if (da > 0 && ra > 0) {
            slope = (rb - ra) / ra / da;
            slope = slope < -0.1f ? -0.1f : slope > 0.1f ? 0.1f : slope;
        }
        return slope;
    }

    // Depth and opacity variation, faded for small radii.
    void VaryDepthAndOpacity(paint::BrushDab& dab, const paint::BasicPenShape* chosen, float tDab) const {
        float depth = 1, opacity = 1;
        if (pen && pen->DepthVariation > 0 && paint::StrokeMode != 6) {
            float j = pen->DepthVariation;
            if (pen->DepthVariationDependsOnPressure) j *= pj;
            depth = 1 + float(RandomShort() - 16384) * j / 1639000.0f;
        }
        if (pen && pen->OpacityVariation > 0 && paint::StrokeMode != 6) {
            float o = pen->OpacityVariation;
            if (pen->OpacityVariationDependsOnPressure) o *= pj;
            o = o < 0 ? 0 : o > 100 ? 100 : o;
            opacity = 1 - float(RandomShort()) * o / 3276900.0f;
        }
        const float fade = f0 + (f1 - f0) * tDab;
        dab.DepthAmp = depth * (chosen ? chosen->DepthModulator : 1.0f) * fade;
        dab.OpacityAmp = opacity * fade;
    }

    // The dab of sub-sample i at x spacings past the last one; x steps on
    // by one for a dab on the path.
    void AddDab(int i, float t, float tPrev, float r, const cVec3& sample, float& x) {
        paint::BrushDab dab;
        float u = x == frac ? frac : -frac / (x - frac);
        float tDab = t * u + tPrev * (1 - u);
        float ord = float(k + 1);
        if (x < 0) u = 1, tDab = 1, ord += x;
        dab.StrokeStep = float(k) + x;
        list.HasDabs = 1;
        dab.TipLevel = dab.StripLevel = 0;
        dab.BatchIndex = float(i) / 10000.0f;
        PlaceDab(dab, sample, u, tDab, ord, r);
        PressureOfDab(dab, tDab);
        paint::BasicPenShape* chosen = ChooseTip();
        dab.Tip = chosen;
        DabColour(dab.Color, pen);
        dab.RadiusSlope = RadiusSlopeAt(tDab);
        VaryDepthAndOpacity(dab, chosen, tDab);
        if (x >= 0) x -= 1, k += 1;
        if (st.StartColor[3] == 0) std::memcpy(st.StartColor, dab.Color, sizeof st.StartColor);
        if (pen && pen->KeepColorAlongStroke) std::memcpy(dab.Color, st.StartColor, sizeof dab.Color);
        if (dab.Radius > 0 && ss > 0 && mip) {
            dab.TipLevel = MipLevel(chosen, ss, dab.Radius);
            dab.StripLevel = MipLevel(paint::CurrentStrip, ss, dab.Radius);
        }
        raw.Add(dab);
    }

    // 9. The sub-samples; false when the path leaves the finite numbers.
    bool Walk() {
        for (int i = 0; i <= n; ++i) {
            const float t = n > 0 ? float(i) / float(n) : 0.0f;
            const float tPrev = n > 0 ? float(i - 1) / float(n) : 0.0f;
            const float r = paint::RadiusAt(t, true);
            const float rMean = (r + rPrev) * 0.5f;
            const cVec3 sample = PathAt(t);
            if (!Finite(sample)) return false;
            float x = (sample - prevSample).Length() / rMean / s + frac;
            const bool forced = x < 0 && i == n && forceEndDab && !list.HasDabs;
            if (x >= 0 || forced) {
                AddDab(i, t, tPrev, r, sample, x);
                if (raw.Count() > kMaxDabsPerCall) {
                    frac = x, prevSample = sample, rPrev = r;
                    break;
                }
            }
            frac = x, prevSample = sample, rPrev = r;
        }
        return true;
    }

    // 10. Snapped onto the surface, the spacing evened out.
    void SnapOntoSurface(int count) {
        PublishedSnapDabs = &raw;
        if (count <= 3) {
            for (int i = 0; i < count; ++i) SnapDabToSurface(i);
        } else {
            ParallelForRange(0, count, [](int i) { SnapDabToSurface(i); });
        }
        PublishedSnapDabs = nullptr;
        for (int j = 2; j < count; ++j) {
            const cVec3 mid = (raw[j - 2].Center + raw[j].Center) * 0.5f;
            cVec3 dir = raw[j].Center - raw[j - 2].Center;
            dir.Normalize();
            raw[j - 1].Center += dir * (mid - raw[j - 1].Center).Dot(dir);
        }
    }

    // 11. Directions from the neighbours.
    void DirectionsFromNeighbours(int count) {
        for (int l = 0; l < count; ++l) {
            const int a = l - 1 > 0 ? l - 1 : 0, b = a + 1 < count - 1 ? a + 1 : count - 1;
            if (a >= b) continue;
            cVec3 dir = raw[b].Center - raw[a].Center;
            dir.Normalize();
            raw[l].Tangent = dir;
            raw[l].Normal = Without(raw[l].Normal, dir);
            raw[l].Normal.Normalize();
        }
    }

    // The dabs the snapping gave no radius leave.
    void DropDabsWithoutRadius(int count) {
        paint::DabArray kept;
        for (int i = 0; i < count; ++i)
            if (raw[i].Radius != 0) kept.Add(raw[i]);
        if (kept.Count() != count) raw.CopyFrom(kept);
    }

    // 12. The view fade.
    void FadeOnEdge() {
        for (paint::BrushDab& dab : raw) {
            float c = -st.ViewDir.Dot(dab.Normal);
            c = c < 0 ? 0 : c > 1 ? 1 : c;
            dab.Pressure *= c * c;
        }
    }

    // 13. Into the volume's space.
    void IntoVolume() {
        for (paint::BrushDab& dab : raw) {
            volume->WorldDirToVolume(dab.Normal);
            volume->WorldDirToVolume(dab.Tangent);
            volume->WorldDirToVolume(dab.TipX);
            volume->WorldDirToVolume(dab.TipY);
            volume->WorldDirToVolume(dab.Side);
            volume->WorldToVolume(dab.Center);
            volume->WorldLengthToVolume(dab.Radius);
            dab.RadiusSq = dab.Radius * dab.Radius;
        }
    }

    // 14. Orthonormal frames.
    void OrthonormalFrames() {
        for (paint::BrushDab& dab : raw) {
            OrthonormaliseFrame(dab.Normal, dab.TipX, dab.TipY);
            OrthonormaliseFrame(dab.Normal, dab.Tangent, dab.Side);
        }
    }

    // 16. The output, with the previous segment's last dab in front.
    void HandOut(bool copyToOut) {
        list.Dabs.Clear();
        if (copyToOut) list.Dabs.CopyFrom(raw);
        const bool touchDown = room.penDownHistory[0] && !room.penDownHistory[1];
        if (keepLast && hadDabs && !touchDown) {
            list.Dabs.AddFront(lastDab);
            raw.AddFront(lastDab);
        }
    }

    // 17. Boxes.
    void SetBoxes() {
        for (paint::BrushDab& dab : list.Dabs) {
            const cVec3 e(dab.Radius, dab.Radius, dab.Radius);
            dab.BoxMin = dab.Center - e;
            dab.BoxMax = dab.Center + e;
        }
    }
};

}  // namespace

void SampleStrokeDabs(paint::BrushDabList& list, bool worldSpace, bool copyToOut, float spacing, bool forceEndDab) {
    DabSampler sampler(list, worldSpace, forceEndDab, spacing);
    sampler.AskTool();
    sampler.TakePreviousDabs();
    sampler.ChooseSpacing();
    if (!sampler.CountSubSamples()) return;
    sampler.StartWalk();
    const bool finite = sampler.Walk();
    sampler.st.SpotMode = sampler.savedSpot;
    if (!finite) return;
    // 9b. The paint model's surface run: a long segment laid onto the model.
    if (g_paintModelRun) paint::LandSegmentDabsOnSurface(sampler.raw);

    const int count = sampler.raw.Count();
    if (sampler.snap && count > 0) sampler.SnapOntoSurface(count);
    sampler.DirectionsFromNeighbours(count);
    if (sampler.snap && count > 0) sampler.DropDabsWithoutRadius(count);
    if (paint::FadeOnEdge) sampler.FadeOnEdge();
    if (sampler.volume && !worldSpace) sampler.IntoVolume();
    sampler.OrthonormalFrames();
    // 15. The phase carried on.
    if (sampler.held) sampler.st.DabPhase = float(sampler.k) + sampler.frac + 1e-6f;
    sampler.HandOut(copyToOut);
    sampler.SetBoxes();
}

// The brush path of an unmirrored direct-points surface run: the stroke's
// latest segment as world-space dabs a quarter radius apart.
void UpdateBrushPathForSurfaceRun() {
    g_paintModelRun = true;
    SampleStrokeDabs(paint::DabList, true, true, 0.25f, false);
    g_paintModelRun = false;
}

void CollectStrokeDabs(StrokeDabList& list, bool copyToOut, float spacing) {
    paint::BrushDabList& source = paint::DabList;
    SampleStrokeDabs(source, false, copyToOut, spacing, false);
    const paint::DabArray& samples = copyToOut ? source.Dabs : source.Pending;
    for (int i = 0; i < samples.Count(); ++i) {
        const paint::BrushDab& d = samples[i];
        StrokeDab out;
        out.position = d.Center;
        out.normal = d.Normal;
        out.radius = d.Radius;
        out.strength = d.PressureCurved;
        list.Add(out);
    }
}

}  // namespace voxel
