// Surface probes: line and gradient searches for the surface crossing,
// projection onto the surface and surface normals.
#include "voxel/brush/surface_probes.h"

#include <cmath>

#include "scene/picks/ray_tests.h"
#include "voxel/core/scene_probes.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// The crossing between the previous point a (value va) and b (value vb).
comms::cVec3 Crossing(const comms::cVec3& a, float va, const comms::cVec3& b, float vb) {
    // Linear interpolation to the zero value: va 100 and vb -300 give 0.75 a + 0.25 b, a quarter
    // of the way to b. The callers pass values on different sides of zero, which keeps the divisor
    // from being zero.
    return (b * va - a * vb) / (va - vb);
}

}  // namespace

// Steps from P until the field changes side, then interpolates between the last two points. The
// first pass goes along dir from inside matter and against it from outside, so it suits a dir that
// points outwards. P changes only when true is returned.
bool VolumeObject::FindSurfaceOnLine(comms::cVec3& P, const comms::cVec3& dir, float L, bool soft) {
    if (!CurrentVolume || VisibleInstances.Count() == 0) return false;
    if (soft) L = std::fmin(L, std::fmax(scene::BakeScanDepthIn, scene::BakeScanDepthOut));
    const auto field = [soft](const comms::cVec3& q) {
        return (soft ? ProbeInstancesBlurred(q.x, q.y, q.z) : ProbeInstancesMax(q.x, q.y, q.z, false)) - 32768.0f;
    };
    comms::cVec3 d = dir;
    const float len = d.FastLength();
    if (len > 0) d = d / len;
    const float vs = field(P);
    if (vs < 0) d = -d;
    const bool inside = vs >= 0;
    const float s = scale;
    const comms::cVec3 step = d * (s * (soft ? 0.5f : 0.25f));
    const float steps = s > 0 ? 2.0f * L / s : 0.0f;
    const int limit = soft ? 100 : 400;
    // Compared as a float before the cast, so a huge L cannot overflow the int; a zero or NaN
    // count gives no steps. With scale 1 and L 10 there are 20 steps, covering 10 units when soft
    // and 5 otherwise.
    const int n = !(steps > 0) ? 0 : steps >= float(limit) ? limit : int(steps);
    const comms::cVec3 start = P;
    for (const float sign : {1.0f, -1.0f}) {
        comms::cVec3 qp = start;
        float vp = vs;
        for (int i = 0; i < n; ++i) {
            const comms::cVec3 q = qp + step * sign;
            const float v = field(q);
            if ((v >= 0) != inside) {
                P = Crossing(qp, vp, q, v);
                return true;
            }
            qp = q;
            vp = v;
        }
    }
    return false;
}

// The path bends with the field: after each quarter-scale step the direction is turned by a small
// share of the gradient and set back to the same length. P itself is the walking point, so after
// false it holds the last position tried, not the start.
bool VolumeObject::FindSurfaceAlongGradient(comms::cVec3& P, const comms::cVec3& d) {
    if (!CurrentVolume) return false;
    const float s = scale;
    float v = ProbeInstancesBlurred(P.x, P.y, P.z) - 32768.0f;
    comms::cVec3 step = -d * (s * 0.25f);
    for (int i = 0; i < 200; ++i) {
        const comms::cVec3 prev = P;
        if (v < 0) P = P + step;
        else P = P - step;
        const float v2 = ProbeInstancesBlurred(P.x, P.y, P.z) - 32768.0f;
        if (v * v2 < 0) {
            P = Crossing(prev, v, P, v2);
            return true;
        }
        step = step + ProbeInstancesGradient(P.x, P.y, P.z, 0.1f) * (0.02f * s);
        step.FastNormalize();
        step = step * (s * 0.25f);
        v = v2;
    }
    return false;
}

comms::cVec3 VolumeObject::SurfaceNormalAt(const comms::cVec3& p, bool fromBackup) {
    SampleCache cache;
    const auto at = [&](float x, float y, float z) { return SampleTrilinearCached(x, y, z, fromBackup, cache); };
    // Central differences over two lattice units; the vector points to rising samples, which is
    // into the matter.
    comms::cVec3 g(at(p.x + 1, p.y, p.z) - at(p.x - 1, p.y, p.z), at(p.x, p.y + 1, p.z) - at(p.x, p.y - 1, p.z),
                   at(p.x, p.y, p.z + 1) - at(p.x, p.y, p.z - 1));
    g.FastNormalize();
    return g;
}

comms::cVec3 ProjectPointToSurface(const comms::cVec3& start, VolumeObject& volume) {
    comms::cVec3 p = start;
    SampleCache cache;
    for (int iteration = 0; iteration < 9; ++iteration) {
        // Rounding after taking off just under a half gives the lower lattice corner: 3.7 gives 3
        // with fraction 0.7. A full half would turn 3.0 into 2.5, which rounds to the even 2.
        const int32_t c[3] = {int32_t(std::nearbyint(double(p.x) - 0.49999999999)),
                              int32_t(std::nearbyint(double(p.y) - 0.49999999999)),
                              int32_t(std::nearbyint(double(p.z) - 0.49999999999))};
        const float f[3] = {p.x - float(c[0]), p.y - float(c[1]), p.z - float(c[2])};
        float s[2][2][2];
        for (int m = 0; m < 2; ++m)
            for (int l = 0; l < 2; ++l)
                for (int k = 0; k < 2; ++k)
                    s[m][l][k] = volume.GetLatticeSample(c[0] + m, c[1] + l, c[2] + k, cache, false);
        comms::cVec3 g(0, 0, 0);
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) {
                g.x += s[1][a][b] - s[0][a][b];
                g.y += s[a][1][b] - s[a][0][b];
                g.z += s[a][b][1] - s[a][b][0];
            }
        g = g / 4.0f;
        const float len = g.Length();
        if (!(len > 0)) return p;
        float t = 0;
        for (int m = 0; m < 2; ++m)
            for (int l = 0; l < 2; ++l)
                for (int k = 0; k < 2; ++k)
                    t += s[m][l][k] * (m ? f[0] : 1 - f[0]) * (l ? f[1] : 1 - f[1]) * (k ? f[2] : 1 - f[2]);
        // Estimated distance to the surface in lattice units: t 36864 with slope 8192 gives 0.5,
        // so the point moves half a unit against the gradient and is done. Beyond 1 it takes a
        // unit step and samples again.
        const float G = (t - 32768.0f) / len;
        const comms::cVec3 n = g / len;
        if (std::fabs(G) <= 1) return p - n * G;
        p = p - n * (G > 0 ? 1.0f : -1.0f);
    }
    return p;
}

void ProjectPointsToSurface(DynArray<comms::cVec3>& points, VolumeObject& volume) {
    for (comms::cVec3& p : points) p = ProjectPointToSurface(p, volume);
}

comms::cVec3 BlendedSurfaceNormal(const comms::cVec3& P) {
    comms::cVec3 sum(0, 0, 0);
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& e = VisibleInstances[i];
        if (!e.volume) continue;
        comms::cVec3 q = P;
        e.WorldToInstance(q);
        const float b = e.volume->SampleTrilinear(q.x, q.y, q.z, false) / 32768.0f;
        if (!(b > 0)) continue;
        // Six squarings give the 64th power, so the highest sample dominates: b 1 keeps weight 1,
        // while 0.9 drops to about 0.001.
        float w = b;
        for (int k = 0; k < 6; ++k) w *= w;
        comms::cVec3 n = e.volume->SurfaceNormalAt(q, false);
        e.InstanceDirToWorld(n);
        n.FastNormalize();
        sum = sum + n * w;
    }
    sum.FastNormalize();
    return sum;
}

}  // namespace voxel
