// Scene-wide probes over the instance list and the local occlusion probe.
#include "voxel/core/scene_probes.h"


#include "comms/widgets/values.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// Reads how full the volumes are around a point, over the instances in VisibleInstances or within
// one volume. The gradient probe is built from six calls of the blurred probe, which reads through
// the fixed offsets. The occlusion probe instead walks ProbeDirections, so FillProbeDirections has
// to run before its result means anything. The probes only read the tables and the instance list.
comms::cVec3 ProbeOffsets[128];
comms::cVec3 ProbeDirections[128];

const comms::cVec3 BlurProbeOffsets[16] = {
    {-0.263f, 0.524f, 0.741f},  {-0.015f, -0.797f, -0.025f}, {-0.035f, -0.374f, -0.692f},
    {0.515f, -0.144f, -0.61f},  {-0.061f, -0.108f, -0.163f}, {0.08f, 0.913f, -0.357f},
    {-0.021f, -0.478f, 0.05f},  {0.037f, 0.141f, -0.427f},   {0.571f, 0.657f, -0.17f},
    {-0.858f, -0.331f, -0.161f}, {0.207f, -0.382f, 0.233f},  {0.062f, -0.06f, 0.808f},
    {0.427f, 0.021f, 0.854f},   {0.098f, 0.374f, 0.068f},    {-0.188f, -0.297f, -0.832f},
    {-0.556f, 0.343f, 0.682f},
};

// Each vector is stored beside its negation, so either table sums to zero and favours no side. The
// radius in the first loop is drawn evenly, so offsets crowd towards the centre rather than
// filling the ball evenly.
void FillProbeDirections() {
    for (int k = 0; k < 64; ++k) {
        const int r = comms::RandomIntInRange(0, 32768);
        const comms::cVec3 v = comms::RandomUnitVector() * (float(r) / 32768.0f);
        ProbeOffsets[2 * k] = v;
        ProbeOffsets[2 * k + 1] = -v;
    }
    for (int k = 0; k < 64; ++k) {
        const comms::cVec3 u = comms::RandomUnitVector();
        ProbeDirections[2 * k] = u;
        ProbeDirections[2 * k + 1] = -u;
    }
}

float ProbeInstancesMax(float x, float y, float z, bool fromBackup) {
    float result = 0;
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        const VolumeInstance& entry = VisibleInstances[i];
        VolumeObject* v = entry.volume;
        if (!v || !v->visible) continue;
        // A fresh copy for each instance, because WorldToInstance changes the point in place.
        comms::cVec3 p(x, y, z);
        entry.WorldToInstance(p);
        float f = 0;
        if (v->surfaceMode) {
            if (VolumeObject* linked = v->linkedVolume) {
                linked->VolumeToWorld(p);
                f = linked->SampleTrilinear(p.x, p.y, p.z, fromBackup);
            }
        } else {
            f = v->SampleTrilinear(p.x, p.y, p.z, fromBackup);
        }
        if (f > result) result = f;
    }
    return result;
}

float ProbeInstancesBlurred(float x, float y, float z) {
    const int n = VisibleInstances.Count();
    if (n == 0) return 0;
    // Instance by instance, keeping the largest read per offset: the point is
    // transformed once per instance, the offsets are added in its lattice
    // units, and its 16 reads mostly fall into one cell, which the cache keeps.
    float best[16] = {};
    for (int i = 0; i < n; ++i) {
        const VolumeInstance& entry = VisibleInstances[i];
        VolumeObject* v = entry.volume;
        if (!v) continue;
        comms::cVec3 base(x, y, z);
        entry.WorldToInstance(base);
        // One cache per instance, so a cell remembered from one volume is not used for the next.
        SampleCache cache;
        for (int k = 0; k < 16; ++k) {
            const comms::cVec3 p = base + BlurProbeOffsets[k];
            const float f = v->SampleTrilinearCached(p.x, p.y, p.z, true, cache);
            if (f > best[k]) best[k] = f;
        }
    }
    float sum = 0;
    for (float m : best) sum += m;
    // The factor can lift the result past the sample range: sixteen reads of 65535 give about
    // 67173.
    return sum / 16.0f * 1.025f;
}

comms::cVec3 ProbeInstancesGradient(float x, float y, float z, float step) {
    const float h = step;
    comms::cVec3 g(ProbeInstancesBlurred(x + h, y, z) - ProbeInstancesBlurred(x - h, y, z),
                   ProbeInstancesBlurred(x, y + h, z) - ProbeInstancesBlurred(x, y - h, z),
                   ProbeInstancesBlurred(x, y, z + h) - ProbeInstancesBlurred(x, y, z - h));
    // No slope (or no finite one): no direction rather than NaN or infinity.
    if (!(g.LengthSq() > 0) || !(g.LengthSq() < 3.0e38f)) return comms::cVec3(0, 0, 0);
    g.FastNormalize();
    return g;
}

float VolumeObject::ProbeOcclusion(float x, float y, float z, float distance) {
    const float s0 = SampleTrilinear(x, y, z, false) / 65535.0f;
    float sum = 0;
    for (const comms::cVec3& d : ProbeDirections) {
        const float s = SampleTrilinear(x + distance * d.x, y + distance * d.y, z + distance * d.z, false) / 65535.0f;
        // Equal samples give 0.5, and a difference of 1/8 either way saturates. With s0 = 0.5, a
        // neighbour of 0.45 gives 0.7 and one of 0.3 gives 1, so a higher mean tells of emptier
        // surroundings.
        float c = (s0 - s) * 4.0f + 0.5f;
        c = c < 0 ? 0 : c > 1 ? 1 : c;
        sum += c;
    }
    return sum / 128.0f;
}

}  // namespace voxel
