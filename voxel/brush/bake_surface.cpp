// The voxel surface colour for the texture bakers: the bake material of a
// volume evaluated at a point, multiplied by the paint colour of the cell
// mesh under it, and blended over the shown volumes.
#include "voxel/brush/bake_surface.h"

#include <algorithm>
#include <cmath>

#include "paint/strokes/packed_colour.h"
#include "paint/strokes/picture_sampling.h"
#include "voxel/tool/bake_sources.h"
#include "voxel/brush/cell_box_index.h"
#include "voxel/brush/freeze_ops.h"
#include "voxel/tool/room_services.h"
#include "voxel/core/surface_ray.h"
#include "voxel/core/scene_probes.h"
#include "voxel/core/shading_record.h"
#include "voxel/tool/spatial.h"
#include "voxel/brush/surface_probes.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

struct Colour {
    float c[4] = {0, 0, 0, 0};
    float& operator[](int i) { return c[i]; }
    float operator[](int i) const { return c[i]; }
};

Colour Unpacked(uint32_t packed) {
    Colour r;
    paint::UnpackColor(packed, r.c);
    return r;
}
void Clamp(Colour& k) { paint::ClampColor255(k.c); }
void Rgb(Colour& k, float f) {
    for (int i = 0; i < 3; ++i) k[i] *= f;
}
void All(Colour& k, float f) {
    for (float& x : k.c) x *= f;
}
void Mul(Colour& k, const Colour& m) {
    for (int i = 0; i < 4; ++i) k[i] *= m[i];
}
void Times(Colour& k, const Colour* P) {
    if (P) Mul(k, *P);
}

// Picture slot s at (u, v), wrapping, 0..255 per component.
Colour Sample(const VolumeShadingRecord& m, int slot, float u, float v) {
    static const float kNone[4] = {0, 0, 0, 0};
    Colour r;
    paint::SampleTextureBilinear(m.samplers[slot], u, v, false, false, kNone, r.c);
    return r;
}

// The three-axis blend (a n.z^4 + b n.x^4 + c n.y^4) / (n.x^4 + n.y^4 + n.z^4).
Colour AxisBlend(const Colour& a, const Colour& b, const Colour& c, const comms::cVec3& n) {
    const float x4 = n.x * n.x * n.x * n.x, y4 = n.y * n.y * n.y * n.y, z4 = n.z * n.z * n.z * n.z;
    float sum = x4 + y4 + z4;
    if (!(sum > 0)) sum = 1;
    Colour r;
    for (int i = 0; i < 4; ++i) r[i] = (a[i] * z4 + b[i] * x4 + c[i] * y4) / sum;
    return r;
}

// The triangle's values of a colour-layer entry at u, v: the colour with its
// alpha premultiplied (red, green, blue times alpha 0..255), and byte 0 of
// the specular value.
void Interpolate(const CellMesh& mesh, const CellMeshLayer& e, const SurfaceHit& hit, Colour& colour, float& spec) {
    colour = Colour();
    spec = 0;
    if (hit.corner < 0 || hit.corner + 2 >= mesh.indices.Count()) return;
    Colour c[3];
    float s[3];
    for (int k = 0; k < 3; ++k) {
        const int v = mesh.indices[hit.corner + k];
        c[k] = Unpacked(v < e.Colors.Count() ? e.Colors[v] : 0u);
        for (int i = 0; i < 3; ++i) c[k][i] *= c[k][3];
        s[k] = v < e.Specular.Count() ? float(e.Specular[v] & 0xFFu) : 0.0f;
    }
    for (int i = 0; i < 4; ++i) colour[i] = c[0][i] + (c[1][i] - c[0][i]) * hit.u + (c[2][i] - c[0][i]) * hit.v;
    spec = s[0] + (s[1] - s[0]) * hit.u + (s[2] - s[0]) * hit.v;
}

// The density of an entry's volume at a world point, and the point in the
// volume's space.
float EntryDensity(const VolumeInstance& e, const comms::cVec3& pWorld, comms::cVec3& p) {
    p = pWorld;
    e.WorldToInstance(p);
    VolumeObject* v = e.volume;
    if (!v->surfaceMode) return v->SampleTrilinear(p.x, p.y, p.z, false);
    VolumeObject* proxy = v->linkedVolume;
    if (!proxy) return 0;
    comms::cVec3 q = p;
    proxy->VolumeToWorld(q);
    return proxy->SampleTrilinear(q.x, q.y, q.z, false);
}

// f(entry, point in the entry's volume space, density) for every entry of
// the shown-volume list whose volume holds matter at the world point.
template <class F>
void ForEachDenseEntry(const comms::cVec3& pWorld, F&& f) {
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        if (!e.volume) continue;
        comms::cVec3 p;
        const float d = EntryDensity(e, pWorld, p);
        if (d > 0) f(e, p, d);
    }
}

float Power(float b, int squarings) {
    for (int i = 0; i < squarings; ++i) b *= b;
    return b;
}

}  // namespace

comms::cVec4 VolumeObject::SurfaceColorAt(const comms::cVec3& p, comms::cVec3& normal, int* specularOut,
                                          const SurfaceHit* hit) {
    int spec = 0;
    Colour paint;
    paint[0] = paint[1] = paint[2] = 0.5f, paint[3] = 1;
    float ps = 0;
    const Colour* P = nullptr;
    if (hit && hit->mesh && hit->mesh->layers.Count() > 0) {
        Colour c;
        float s;
        Interpolate(*hit->mesh, hit->mesh->layers[0], *hit, c, s);
        if (c[3] > 0)
            for (int i = 0; i < 3; ++i) c[i] /= c[3] * 255.0f;
        c[3] /= 255.0f;
        paint = c;
        ps = std::trunc(s);
    }
    if (hit) P = &paint;
    const VolumeShadingRecord* m = shadingRecord;
    const int kind = m ? m->materialKind : 0;
    const float gain = SurfaceColourGain;
    Colour out;
    if (kind < 1 || kind > 8 || ((kind == 1 || kind == 8) && !(scale > 0))) {
        // Without a material the volume bakes in its flat bake colour and
        // specular power, which the bake preparation took from its shader.
        spec = int(std::clamp(float(bakeSpecularPower) + ps, 0.0f, 255.0f));
        out = Unpacked(bakeColour);
        Rgb(out, gain);
        Times(out, P);
        Clamp(out);
        if (specularOut) *specularOut = spec;
        return comms::cVec4(out[0], out[1], out[2], out[3]);
    }
    spec = int(std::clamp(ps + m->specularity, 0.0f, 255.0f));
    comms::cVec3 n = surfaceMode ? normal : SurfaceNormalAt(p, false);
    const Colour M = Unpacked(m->colorModulator);
    const float blm = m->bakingLightnessModulator;
    const float s = 0.005f / m->overallScale;
    const float a = p.x * s, b = p.y * s, c = p.z * s;
    switch (kind) {
    case 2: {
        comms::cVec3 q = n;
        if (q.x == 0 && q.y == 0) {
            q.x += 0.01f;
            q.NormalizeOr(q);
        }
        const Colour A = Sample(*m, 0, 0.4f * q.x + 0.5f, 0.4f * q.y + 0.5f);
        const Colour B = Sample(*m, 0, 0.4f * q.z + 0.5f, 0.4f * q.y + 0.5f);
        float wA = q.z * q.z + 0.05f * std::fabs(q.y), wB = q.x * q.x + 0.05f * std::fabs(q.y);
        if (wA == 0 && wB == 0) wA = wB = 0.01f;
        for (int i = 0; i < 4; ++i) out[i] = (A[i] * wA + B[i] * wB) / (wA + wB);
        Mul(out, M);
        All(out, blm);
        Rgb(out, gain);
        All(out, 1.0f / 255.0f);
        Times(out, P);
        Clamp(out);
        break;
    }
    case 3:
    case 4: {
        float g = 0;
        const Colour K = Unpacked(m->cavityColor);
        if (kind == 4) {
            const float o = ProbeOcclusion(p.x, p.y, p.z, 3.0f);
            if (o < 0.5f) {
                g = std::min((0.5f - o) * m->cavityIntensity, 1.0f);
                spec = int(float(spec) * (1 - g));
            }
        }
        const RandomRotation* frames = MakeRandomRotations();
        Colour sum;
        for (int f = 0; f < 8; ++f) {
            const float* R = frames[f].m;
            comms::cVec3 q(n.x * R[0] + n.y * R[3] + n.z * R[6], n.x * R[1] + n.y * R[4] + n.z * R[7],
                           n.x * R[2] + n.y * R[5] + n.z * R[8]);
            if (q.x == 0 && q.y == 0) {
                q.x += 0.01f;
                q.NormalizeOr(q);
            }
            const Colour A = Sample(*m, 0, 0.45f * q.x + 0.5f, 0.45f * q.y + 0.5f);
            const Colour B = Sample(*m, 0, 0.45f * q.z + 0.5f, 0.45f * q.y + 0.5f);
            float wA = q.z * q.z, wB = q.x * q.x;
            // A frame turning the normal onto its Y axis weighs both pictures alike.
            if (!(wA + wB > 0)) wA = wB = 0.01f;
            Colour T;
            for (int i = 0; i < 4; ++i) T[i] = (A[i] * wA + B[i] * wB) / (wA + wB);
            Mul(T, M);
            if (g > 0)
                for (int i = 0; i < 4; ++i) T[i] = T[i] * (1 - g) + K[i] * g * 255.0f;
            for (int i = 0; i < 4; ++i) sum[i] += T[i] / 255.0f;
        }
        out = sum;
        All(out, m->materialFactor * blm / 8.0f);
        Rgb(out, gain);
        Times(out, P);
        Clamp(out);
        break;
    }
    case 1:
    case 8: {
        const Colour Cxy = Sample(*m, 0, a, 1 - b), Cyz = Sample(*m, 0, b, 1 - c), Czx = Sample(*m, 0, c, 1 - a);
        Colour Nxy = Sample(*m, 1, a, 1 - b), Nyz = Sample(*m, 1, b, 1 - c), Nzx = Sample(*m, 1, c, 1 - a);
        All(Nxy, 1.0f / 255.0f), All(Nyz, 1.0f / 255.0f), All(Nzx, 1.0f / 255.0f);
        const float k = m->bumpCoefficient;
        const comms::cVec3 D = comms::cVec3(Nxy[2] - 0.5f, 0.5f - Nxy[1], 0) * (k * n.z * n.z) +
                               comms::cVec3(0, Nyz[2] - 0.5f, 0.5f - Nyz[1]) * (k * n.x * n.x) +
                               comms::cVec3(0.5f - Nzx[1], 0, Nzx[2] - 0.5f) * (k * n.y * n.y);
        Colour mod = M;
        if (m->cavityIntensity > 0) {
            const float o = ProbeOcclusion(p.x, p.y, p.z, 3.0f);
            if (o < 0.5f) {
                const float g = std::min((0.5f - o) * m->cavityIntensity, 1.0f);
                const Colour K = Unpacked(m->cavityColor);
                for (int i = 0; i < 4; ++i) mod[i] = mod[i] * (1 - g) + K[i] * g;
            }
        }
        Colour T = AxisBlend(Cxy, Cyz, Czx, n);
        const float t4 = T[3];
        out = T;
        Mul(out, mod);
        Mul(out, Unpacked(m->ambientColor));
        All(out, blm / 65536.0f);
        Rgb(out, gain);
        Clamp(out);
        comms::cVec3 bent = n - D;
        bent.NormalizeOr(n);
        normal = bent;
        spec = std::min(int(std::trunc(m->specularity * t4 * 0.5f + ps)), 255);
        Times(out, P);
        break;
    }
    case 5:
    case 6: {
        Colour T;
        if (kind == 5)
            T = AxisBlend(Sample(*m, 1, a, 1 - b), Sample(*m, 1, c, 1 - b), Sample(*m, 0, c, 1 - a), n);
        else
            T = AxisBlend(Sample(*m, 0, a, 1 - b), Sample(*m, 0, b, 1 - c), Sample(*m, 0, c, 1 - a), n);
        out = T;
        Mul(out, M);
        All(out, blm / 128.0f);
        if (kind == 6) Times(out, P);
        Clamp(out);
        spec = std::min(int(std::trunc(m->specularity * out[3] + ps)), 255);
        if (kind == 5) Times(out, P);
        break;
    }
    case 7: {
        Colour G;
        float weights = 0;
        // The metal reflects about the axes of the tool's working frame.
        const comms::cVec3 axes[3] = {GizmoFrame.axisX, GizmoFrame.axisY, GizmoFrame.axisZ};
        for (const comms::cVec3& E : axes) {
            const float l = E.Dot(n);
            const comms::cVec3 R = E - n * (2 * l);
            Colour S = Sample(*m, 0, R.x / 3 + 0.5f, R.y / 3 - 0.5f);
            for (int i = 0; i < 4; ++i) G[i] += S[i] * 0.6f * l * l;
            weights += l * l;
        }
        if (weights > 0) All(G, 1.0f / weights);
        const float o = m->cavityIntensity == 0 ? 0.0f : ProbeOcclusion(p.x, p.y, p.z, 3.0f);
        const float g = o < 0.5f ? std::min((0.5f - o) * 10.0f, 1.0f) : 0.0f;
        spec = std::min(int(std::trunc((1.3 - double(g)) * 40.0 + double(ps))), 255);
        const float base[3] = {0.455f * (1 - g) + 0.275f * g, 0.581f * (1 - g) + 0.325f * g,
                               0.828f * (1 - g) + 0.243f * g};
        const float tint[3] = {1, 0.95f, 0.748f};
        out = G;
        for (int i = 0; i < 3; ++i) out[i] += base[i] * tint[i] * 0.6f * 255.0f;
        All(out, blm);
        out[3] = 255;
        Rgb(out, gain);
        Times(out, P);
        Clamp(out);
        break;
    }
    default: break;
    }
    if (specularOut) *specularOut = std::clamp(spec, 0, 255);
    return comms::cVec4(out[0], out[1], out[2], out[3]);
}

uint32_t BlendSurfaceColor(const comms::cVec3& pWorld, int* specularOut, comms::cVec3* normal, const SurfaceHit* hit) {
    Colour sum;
    comms::cVec3 normalSum(0, 0, 0);
    float specSum = 0, weight = 0;
    ForEachDenseEntry(pWorld, [&](const VolumeInstance& e, const comms::cVec3& p, float d) {
        const float w = Power(d / 32768.0f, 6);
        comms::cVec3 n = normal ? *normal : VoxelReferencePoint;
        int s = 0;
        const comms::cVec4 c = e.volume->SurfaceColorAt(p, n, &s, hit);
        sum[0] += c.x * w, sum[1] += c.y * w, sum[2] += c.z * w, sum[3] += c.w * w;
        specSum += float(s) * w;
        if (!(n.LengthSq() > 0)) n = e.volume->SurfaceNormalAt(p, false);
        e.InstanceDirToWorld(n);
        normalSum = normalSum + n * w;
        weight += w;
    });
    if (weight > 0) {
        All(sum, 1.0f / weight);
        specSum /= weight;
        if (normal) {
            normalSum.NormalizeOr(comms::cVec3(0, 0, 0));
            *normal = normalSum;
        }
        if (specularOut) *specularOut = int(specSum);
    }
    Clamp(sum);
    return paint::PackColor(sum[0], sum[1], sum[2], 255.0f);
}

void CollectSurfaceContributions(const comms::cVec3& pWorld, SurfaceContributionList& list, comms::cVec3& normal,
                                 const SurfaceHit* hit) {
    if (hit && hit->mesh) {
        const CellMesh& mesh = *hit->mesh;
        for (int l = 0; l < mesh.layers.Count(); ++l) {
            const CellMeshLayer& e = mesh.layers[l];
            if (e.Key == -1) continue;
            Colour c;
            float s;
            Interpolate(mesh, e, *hit, c, s);
            if (c[3] > 0)
                for (int i = 0; i < 3; ++i) c[i] /= c[3];
            Clamp(c);
            if (!(c[3] > 0)) continue;
            SurfaceContribution r{};
            r.normal[0] = normal.x, r.normal[1] = normal.y, r.normal[2] = normal.z;
            for (int i = 0; i < 4; ++i) r.colour[i] = c[i];
            r.specular = std::min(s, 255.0f);
            r.weight = c[3] / 255.0f;
            r.volume = nullptr;
            r.layer = e.Key;
            list.Add(r);
        }
    }
    const int firstVolume = list.Count();
    comms::cVec3 normalSum(0, 0, 0);
    float W = 0;
    ForEachDenseEntry(pWorld, [&](const VolumeInstance& e, const comms::cVec3& p, float d) {
        const float w = Power(d / 32768.0f, 4);
        if (!(w > 0.001f)) return;
        comms::cVec3 n = normal;
        e.WorldDirToInstance(n);
        int s = 0;
        const comms::cVec4 c = e.volume->SurfaceColorAt(p, n, &s, nullptr);
        e.InstanceDirToWorld(n);
        SurfaceContribution r{};
        r.normal[0] = n.x * w, r.normal[1] = n.y * w, r.normal[2] = n.z * w;
        r.colour[0] = c.x, r.colour[1] = c.y, r.colour[2] = c.z, r.colour[3] = c.w * w;
        r.specular = float(s) * w;
        r.weight = w;
        r.volume = e.volume;
        r.layer = -1;
        list.Add(r);
        normalSum = normalSum + n * w;
        W += w;
    });
    if (W > 0) {
        normalSum = normalSum / W;
        for (int i = firstVolume; i < list.Count(); ++i) {
            SurfaceContribution& r = list[i];
            r.colour[3] /= W;
            for (float& x : r.normal) x /= W;
            r.weight /= W;
            r.specular /= W;
        }
    }
    normal = normalSum;
}

float SurfaceOpennessAt(const comms::cVec3& p, float radius) {
    const float base = ProbeInstancesMax(p.x, p.y, p.z, false);
    float sum = 0;
    for (const comms::cVec3& o : ProbeOffsets) {
        const comms::cVec3 q = p + o * radius;
        const float v = 0.5f - 4.0f * (ProbeInstancesMax(q.x, q.y, q.z, false) - base) / 65535.0f;
        sum += std::clamp(v, 0.0f, 1.0f);
    }
    return sum / 128.0f;
}

bool PickBakeSurface(const comms::cVec3& origin, const comms::cVec3& direction, float length, SurfaceHit& hit,
                     bool maxSearch) {
    if (CellBoxes.size > 0 || SurfaceRayIndex::HasTriangleTree()) {
        // The nearer of the hits ahead of and behind the origin.
        CellBoxRayHit h;
        float offset = 0;
        if (!CastLineThroughCellBoxes(origin, direction, length, h, offset)) return false;
        hit.point = origin + direction * offset;
        hit.point2 = hit.point;
        hit.normal = h.normal;
        hit.volume = h.entry >= 0 && h.entry < VisibleInstances.Count() ? VisibleInstances[h.entry].volume : nullptr;
        hit.hit = true;
        hit.mesh = h.mesh;
        hit.corner = h.corner;
        hit.u = h.u;
        hit.v = h.v;
        return true;
    }
    VolumeObject* volume = CurrentVolume;
    if (!volume) return false;
    comms::cVec3 p = origin;
    if (!volume->FindSurfaceOnLine(p, direction, length, !maxSearch)) return false;
    hit.point = hit.point2 = p;
    hit.hit = true;
    hit.volume = volume;
    hit.mesh = nullptr;
    hit.normal = BlendedSurfaceNormal(p);
    return true;
}

void RebuildBakeIndex(bool smooth) {
    // The tables the samplers read, made here on the main thread.
    MakeRandomRotations();
    RebuildCellBoxOctree(smooth, false);
    BuildCellBoxRayIndex();
}

// ---- the texture bake's voxel sources

void PrepareVoxelSurfaceCache() { RebuildBakeIndex(true); }

void ReleaseVoxelSurfaceCache() {
    ClearCellBoxOctree();
    ClearCellBoxRayIndex();
    CellBoxes.size = 0;
    CellBoxes.built = 0;
    // The smoothing of the index leaves the sculpture as it was.
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* volume = VolumeList[i];
        if (!volume) continue;
        ForEachVolumeCell(*volume, [](VoxelCell* cell, int32_t, int32_t, int32_t) {
            CellMesh* mesh = cell->mesh;
            if (!mesh || mesh->baseVertices.Count() == 0) return;
            if (mesh->baseVertices.Count() == mesh->vertices.Count()) mesh->baseVertices.CopyTo(mesh->vertices);
            mesh->baseVertices.Free();
        });
    }
}

bool CastRayIntoVoxels(const comms::cVec3& origin, const comms::cVec3& direction, float reach, VoxelRayHit& hit) {
    SurfaceHit h;
    if (!PickBakeSurface(origin, direction, reach, h, false)) return false;
    hit.point = h.point;
    hit.normal = h.normal;
    hit.volume = h.volume;
    hit.mesh = h.mesh;
    hit.corner = h.corner;
    hit.u = h.u;
    hit.v = h.v;
    return true;
}

uint32_t VoxelColorAt(const VoxelRayHit& hit, const comms::cVec3& normal, int* specular) {
    SurfaceHit h;
    h.point = h.point2 = hit.point;
    h.normal = hit.normal;
    h.volume = hit.volume;
    h.hit = true;
    h.mesh = hit.mesh;
    h.corner = hit.corner;
    h.u = hit.u;
    h.v = hit.v;
    comms::cVec3 n = normal;
    if (specular) *specular = 0;
    return BlendSurfaceColor(hit.point, specular, &n, &h);
}

comms::cVec3 VoxelGradientAt(const VoxelRayHit& hit, const comms::cVec3& point, float step) {
    const comms::cVec3 g = ProbeInstancesGradient(point.x, point.y, point.z, step);
    return g.LengthSq() > 0 ? g : hit.normal;
}

}  // namespace voxel
