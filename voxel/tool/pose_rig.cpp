// The displacement of a point by the pose rig.
#include "voxel/tool/pose_rig.h"

#include <cmath>

#include "voxel/core/brush_callbacks.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

PoseRigState PoseRig;

namespace {

// Row vector times matrix, with the translation but no division by w, so m has to be affine.
cVec3 ThroughPoint(const cMat4& m, const cVec3& p) {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}
cVec3 ThroughDirection(const cMat4& m, const cVec3& v) {
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// The end weights (wa, wb) at t by the two end types.
void EndWeights(float t, int32_t endA, int32_t endB, float& wa, float& wb) {
    // In each case wa + wb is 1, with wa = 1 at t = 0 and 0 at t = 1. A smooth end has zero slope
    // there. At t = 0.5 wa is 0.5625 with both ends smooth, 0.75 with only A, 0.25 with only B and
    // 0.5 with neither.
    const bool smoothA = endA == 2, smoothB = endB == 2;
    if (smoothA && smoothB) {
        wa = (1 - t) * (1 - t) * (1 + t) * (1 + t);
        wb = 1 - wa;
    } else if (smoothA) {
        wa = 1 - t * t;
        wb = t * t;
    } else if (smoothB) {
        wa = (1 - t) * (1 - t);
        wb = 1 - wa;
    } else {
        wa = 1 - t;
        wb = t;
    }
}

}  // namespace

// Blends the joints' motions by weights at the point, in pose space, then turns the result back.
// Segments, if there are any, give the weights; otherwise closeness to the joints does. out is
// zeroed first, so each early return means no motion.
void PoseDisplacement(float out[3], float x, float y, float z, int copy) {
    out[0] = out[1] = out[2] = 0;
    const PoseRigState& rig = PoseRig;
    const size_t n = rig.joints.size();
    if (n == 0 || rig.rest.size() < n || rig.moved.size() < n) return;
    const bool hasTo = copy >= 0 && size_t(copy) < rig.toPose.size();
    const bool hasFrom = copy >= 0 && size_t(copy) < rig.fromPose.size();
    const cVec3 P = hasTo ? ThroughPoint(rig.toPose[size_t(copy)], cVec3(x, y, z)) : cVec3(x, y, z);
    cVec3 D(0, 0, 0);
    // Up to 32 weights without a heap allocation.
    float local[32];
    std::vector<float> grown;
    float* w = local;
    if (n > 32) {
        grown.resize(n);
        w = grown.data();
    }
    if (!rig.segments.empty()) {
        // Weights start at 1 because segments multiply into them: a joint shared by several
        // segments gets the product, and one in no valid segment keeps 1.
        for (size_t j = 0; j < n; ++j) w[j] = 1;
        for (const PoseSegment& s : rig.segments) {
            if (s.a < 0 || s.b < 0 || size_t(s.a) >= n || size_t(s.b) >= n) continue;
            const cVec3 A = rig.joints[size_t(s.a)], B = rig.joints[size_t(s.b)];
            const float L = (B - A).Length();
            // Also rejects a NaN length, and guards the divisions by L.
            if (!(L > 0)) continue;
            float t = ((B - A) * (1 / L)).Dot(P - A) / L;
            // Past either end the point keeps that end's weights. For A (0, 0, 0), B (4, 0, 0) and
            // P (1, 2, 0), t is 0.25, and linear ends give 0.75 and 0.25.
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            float wa, wb;
            EndWeights(t, s.endA, s.endB, wa, wb);
            w[s.a] *= wa;
            w[s.b] *= wb;
        }
        float sum = 0;
        for (size_t j = 0; j < n; ++j) sum += w[j];
        // Weights that all vanished give no displacement.
        if (!(sum != 0) || !std::isfinite(sum)) return;
        cVec3 weighted(0, 0, 0), centre(0, 0, 0);
        for (size_t j = 0; j < n; ++j) {
            w[j] /= sum;
            D += (rig.moved[j] - rig.rest[j]) * w[j];
            weighted += rig.joints[j] * w[j];
            centre += rig.joints[j];
        }
        centre = centre * (1 / float(n));
        const cVec3 m = P - weighted;
        const float* R = rig.rotation;
        const cVec3 mr(m.x * R[0] + m.y * R[3] + m.z * R[6], m.x * R[1] + m.y * R[4] + m.z * R[7],
                       m.x * R[2] + m.y * R[5] + m.z * R[8]);
        // Adds the part that varies with the offset from the weighted joint position. The joints'
        // offsets from their mean sum to zero, so a motion shared by all joints adds nothing here
        // and stays a pure shift.
        for (size_t j = 0; j < n; ++j) D += (rig.moved[j] - rig.rest[j]) * (rig.joints[j] - centre).Dot(mr);
    } else {
        // 0 at the joint, rising towards 1 away from it. At joint j every other product below
        // contains this 0, so the point follows joint j alone.
        for (size_t j = 0; j < n; ++j) w[j] = 1 - std::exp(-(P - rig.joints[j]).LengthSq());
        float q = 0;
        for (size_t j = 0; j < n; ++j) {
            float g = 1 - w[j];
            for (size_t k = 0; k < n; ++k)
                if (k != j) g *= w[k];
            q += g;
            D += (rig.moved[j] - rig.rest[j]) * g;
        }
        // Far from all joints the exponentials underflow and q is 0; D then stays zero instead of
        // being divided by it.
        if (q > 0) D = D * (1 / q);
    }
    // A displacement is a difference of points, so the translation of the matrix must not enter.
    if (hasFrom) D = ThroughDirection(rig.fromPose[size_t(copy)], D);
    out[0] = D.x, out[1] = D.y, out[2] = D.z;
}

cVec3 PieceDisplacement(const cVec3& point, int piece) {
    float out[3];
    PoseDisplacement(out, point.x, point.y, point.z, piece);
    return {out[0], out[1], out[2]};
}

}  // namespace voxel
