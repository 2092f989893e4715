// Operation wrappers of the voxel tool's modes: each stores its dab in a
// program-wide slot and runs it once per symmetry copy of its volume. The
// stored points and directions are world space; during a copy the volume
// carries that copy's transform, so taking them into volume space maps them
// into the copy.
#include <cmath>

#include "app/input/input_queries.h"
#include "comms/render/batches.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

// The pen and carve wrappers share this slot. Their callbacks capture nothing, so everything a
// copy needs must be stored here before ApplyWithVolumeSymmetry is called. Only the carve path
// writes modeValue and only the pen path writes usePen and sampling, so each path must read just
// the fields it has set.
struct CapsuleSlot {
    CapsuleShape shape;
    int32_t modeValue = 0;
    int32_t type = 0;
    bool usePen = false;
    bool sampling = false;
    VolumeObject* volume = nullptr;
} Capsule;

struct SegmentSlot {
    comms::cVec3 p0{0, 0, 0}, p1{0, 0, 0};
    float r0 = 0, r1 = 0;
    int32_t kind = 0;
    VolumeObject* volume = nullptr;
} Segment;

struct PinchSlot {
    comms::cVec3 centre{0, 0, 0};
    float radius = 0;
    VolumeObject* volume = nullptr;
} Pinch;

// Signed strength for PinchVertex, which has no parameter for it. PinchSurfaceDab sets it before
// each walk; a negative value pushes vertices away from the centre instead of drawing them in.
float PinchStrength = 0;

// The stored capsule taken into the volume's current (copy) space.
CapsuleShape CapsuleInCopy(const VolumeObject& volume) {
    // Works on a local copy because the conversions change their argument in place. Converting the
    // slot itself would carry one copy's transform over into the next.
    CapsuleShape c = Capsule.shape;
    volume.WorldToVolume(c.p0);
    volume.WorldToVolume(c.p1);
    volume.WorldDirToVolume(c.n0);
    volume.WorldDirToVolume(c.n1);
    return c;
}

void StoreCapsule(VolumeObject* volume, const comms::cVec3& p0, const comms::cVec3& n0, float s0,
                  const comms::cVec3& p1, const comms::cVec3& n1, float s1, float r0, float r1, bool collapse) {
    CapsuleShape& c = Capsule.shape;
    c.p0 = p0, c.n0 = n0, c.s0 = s0, c.p1 = p1, c.n1 = n1, c.s1 = s1, c.r0 = r0, c.r1 = r1;
    // A pen stamping spots stamps at the end of the segment only.
    if (collapse) {
        // The end overwrites the start, so this has to come after every field has been stored.
        c.p0 = c.p1;
        c.n0 = c.n1;
        c.r0 = c.r1;
    }
    Capsule.volume = volume;
}

// Having no current pen counts as not drawing by spots, so the segment keeps both of its ends.
bool PenDrawsBySpots() { return paint::CurrentPen && paint::CurrentPen->DrawBySpots; }

// p through the row-vector matrix m, as a point or as a direction.
comms::cVec3 ThroughPoint(const comms::cMat4& m, const comms::cVec3& p) {
    // The translation sits in m[12] to m[14]. With an identity matrix whose m[12] is 5, the point
    // (1, 0, 0) becomes (6, 0, 0).
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}
comms::cVec3 ThroughDirection(const comms::cMat4& m, const comms::cVec3& v) {
    // Leaves out the translation and does not renormalise, so offsets keep their length under a
    // pure mirror.
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// The mirror by signs (sx, sy, sz) about the symmetry centre.
comms::cMat4 MirrorAboutCentre(float sx, float sy, float sz) {
    comms::cMat4 m;
    m.SetIdentity();
    const comms::cVec3& c = paint::SymmetryCentre;
    m[0] = sx, m[5] = sy, m[10] = sz;
    // The offset keeps the centre fixed. With c.x = 3 and sx = -1 it is 6, so x = 5 goes to 1 and
    // x = 3 stays; an axis with sign 1 gets offset 0.
    m[12] = c.x * (1 - sx), m[13] = c.y * (1 - sy), m[14] = c.z * (1 - sz);
    return m;
}

// The falloff is measured at the reference position while the scaling is applied to position. At
// the centre of the sphere, with strength 0.6 and no freeze, f is 1 - 0.6 * 0.05 = 0.97, so the
// vertex moves 3% closer. At or beyond the radius o is 0, and at freeze 65535 m is 0; both leave f
// at 1.
void PinchVertex(const comms::cVec3& reference, comms::cVec3& position, float freeze) {
    const comms::cVec3 c = BrushDab.sphereCentre;
    const float o = std::fmax(0.0f, 1 - reference.DistanceSq(c) / BrushDab.sphereRadiusSq);
    float m = (65535.0f - freeze) / 65535.0f;
    m = m < 0 ? 0 : m > 1 ? 1 : m;
    const float f = 1 - o * o * m * PinchStrength * 0.05f;
    position = c + (position - c) * f;
}

}  // namespace

// Fills out with the identity first and then one mirror for each further combination of the
// enabled axes, and returns how many were written. Flags 5 (x and z) give four matrices: identity,
// z, x, and both.
int MoveDabInstances(comms::cMat4 out[8]) {
    int count = 0;
    out[count++].SetIdentity();
    // Masking to three bits bounds the result at eight matrices, which is the size of the caller's
    // array.
    const int flags = paint::SymmetryFlags & 7;
    if (!flags || paint::SymmetryMode == -1) return count;
    const int fx = flags & 1, fy = (flags >> 1) & 1, fz = (flags >> 2) & 1;
    for (int x = 0; x <= fx; ++x)
        for (int y = 0; y <= fy; ++y)
            for (int z = 0; z <= fz; ++z)
                if (x || y || z) out[count++] = MirrorAboutCentre(x ? -1.0f : 1.0f, y ? -1.0f : 1.0f, z ? -1.0f : 1.0f);
    return count;
}

void VolumeObject::PenCapsuleDabAllCopies(comms::cVec3 p0, comms::cVec3 n0, float s0, comms::cVec3 p1,
                                          comms::cVec3 n1, float s1, float r0, float r1, int32_t type, bool usePen,
                                          bool sampling) {
    bool collapse = false;
    // Only a pen dab chooses falloffFlag from the pen profile and may collapse to a spot; without
    // the pen the flag is left as it stands and the full segment is used.
    if (usePen) {
        falloffFlag = PenProfileIsMonotone() ? 1 : 0;
        collapse = PenDrawsBySpots();
    }
    StoreCapsule(this, p0, n0, s0, p1, n1, s1, r0, r1, collapse);
    Capsule.type = type;
    Capsule.usePen = usePen;
    Capsule.sampling = sampling;
    ApplyWithVolumeSymmetry(
        [](const comms::cMat4&) {
            VolumeObject* v = Capsule.volume;
            PenCapsuleDabRecord dab;
            dab.shape = CapsuleInCopy(*v);
            dab.type = Capsule.type;
            dab.usePen = Capsule.usePen ? 1 : 0;
            dab.sampling = Capsule.sampling ? 1 : 0;
            v->ApplyPenCapsuleDab(dab);
        },
        this);
    // The earlier value is not saved. These wrappers leave 1 behind as the resting value, so it is
    // written only after the last copy has run.
    falloffFlag = 1;
}

void VolumeObject::CarveCapsuleDabAllCopies(comms::cVec3 p0, comms::cVec3 n0, float s0, comms::cVec3 p1,
                                            comms::cVec3 n1, float s1, float r0, float r1, int32_t modeValue,
                                            int32_t type, bool carveVariant, bool forceCpu) {
    // Unlike the pen capsule wrapper, carving takes the profile and the spot collapse from the
    // current pen without any usePen switch.
    falloffFlag = PenProfileIsMonotone() ? 1 : 0;
    StoreCapsule(this, p0, n0, s0, p1, n1, s1, r0, r1, PenDrawsBySpots());
    Capsule.modeValue = modeValue;
    Capsule.type = type;
    BrushDab.carveVariant = carveVariant ? 1 : 0;
    BrushDab.forceCpu = forceCpu ? 1 : 0;
    ApplyWithVolumeSymmetry(
        [](const comms::cMat4&) {
            VolumeObject* v = Capsule.volume;
            CarveCapsuleDabRecord dab;
            dab.shape = CapsuleInCopy(*v);
            dab.modeValue = Capsule.modeValue;
            dab.type = Capsule.type;
            v->ApplyCarveCapsuleDab(dab);
        },
        this);
    // Both flags live in the shared BrushDab, so they are cleared after the last copy to keep them
    // from reaching a later dab that does not set them.
    BrushDab.carveVariant = 0;
    BrushDab.forceCpu = 0;
    falloffFlag = 1;
}

void VolumeObject::SegmentDabAllCopies(const comms::cVec3& p0, const comms::cVec3& p1, float r0, float r1,
                                       int32_t kind) {
    Segment.p0 = p0, Segment.p1 = p1, Segment.r0 = r0, Segment.r1 = r1, Segment.kind = kind;
    Segment.volume = this;
    ApplyWithVolumeSymmetry(
        [](const comms::cMat4&) {
            VolumeObject* v = Segment.volume;
            SegmentDabRecord dab;
            dab.p0 = Segment.p0;
            dab.p1 = Segment.p1;
            // The ends are converted in the record, not in the slot, so the next copy starts again
            // from world space. The radii are passed on unchanged.
            v->WorldToVolume(dab.p0);
            v->WorldToVolume(dab.p1);
            dab.r0 = Segment.r0;
            dab.r1 = Segment.r1;
            dab.kind = Segment.kind;
            dab.relative = 0;
            paint::SetupStrokeCurve();
            v->ApplySegmentDab(dab);
        },
        this);
}

// Loops over the matrices of MoveDabInstances itself instead of using ApplyWithVolumeSymmetry.
// Each world point or vector is therefore mirrored first and only then taken into volume space.
void VolumeObject::MoveDabAllInstances(const comms::cVec3& c0, float r0, const comms::cVec3& v1,
                                       const comms::cVec3& q, float r1, const comms::cVec3& v2, float strength,
                                       const comms::cVec3& v3) {
    comms::cMat4 instances[8];
    const int count = MoveDabInstances(instances);
    comms::cMat4* scene = comms::RenderSystem::GetSceneParams();
    // Held by value because SetSceneParams runs inside the loop, and each instance needs the
    // unmodified view both to build its own and to restore it.
    const comms::cMat4 view = scene ? *scene : comms::cMat4{};
    for (int i = 0; i < count; ++i) {
        const comms::cMat4& m = instances[i];
        comms::cVec3 a = ThroughPoint(m, c0), b = ThroughPoint(m, q);
        comms::cVec3 d1 = ThroughDirection(m, v1), d2 = ThroughDirection(m, v2), d3 = ThroughDirection(m, v3);
        WorldToVolume(a);
        WorldToVolume(b);
        WorldVectorToVolume(d1);
        WorldVectorToVolume(d2);
        WorldVectorToVolume(d3);
        comms::cVec3* f = BrushDab.penFrame;
        // Fetched again for each instance because the frame is mirrored in place below; reusing it
        // would stack one mirror on the previous one.
        GetPenFrame(f[0], f[1], f[2], false);  // already in the volume's space
        f[0] = ThroughDirection(m, f[0]);
        f[2] = ThroughDirection(m, f[2]);
        // With row vectors the left factor acts first, so geometry is mirrored before the view
        // applies.
        if (scene) comms::RenderSystem::SetSceneParams(m * view);
        ApplyMoveDab(a, r0, d1, b, r1, d2, strength, d3);
        if (scene) comms::RenderSystem::SetSceneParams(view);
    }
}

void VolumeObject::PinchSurfaceAllCopies(const comms::cVec3& centre, float radius) {
    Pinch.centre = centre;
    Pinch.radius = radius;
    Pinch.volume = this;
    ApplyWithVolumeSymmetry(
        [](const comms::cMat4&) {
            VolumeObject* v = Pinch.volume;
            comms::cVec3 c = Pinch.centre;
            v->WorldToVolume(c);
            v->PinchSurfaceDab(c, Pinch.radius);
        },
        this);
}

void VolumeObject::PinchSurfaceDab(const comms::cVec3& centre, float radius) {
    // The negated comparison also rejects NaN. A zero radius would make PinchVertex divide by a
    // zero sphereRadiusSq.
    if (!(radius > 0) || !std::isfinite(radius)) return;
    PinchStrength = paint::PenPressure * 0.6f;
    // Ctrl and an inverting mode cancel out: exactly one of them flips the sign, both together
    // leave it positive.
    if (app::IsCtrlPressed() != InvertActionOfMode(CurrentVoxMode)) PinchStrength = -PinchStrength;
    BrushDab.sphereCentre = centre;
    // The centre, squared radius and strength must all be set before the walk starts, since
    // PinchVertex reads them from the globals.
    BrushDab.sphereRadiusSq = radius * radius;
    SurfaceSampleWalkSphere(centre, radius, PinchVertex);
}

void ApplyDabToCurrentVolume(const VolumeCopyOperation& operation) {
    if (CurrentVolume) ApplyWithVolumeSymmetry(operation, CurrentVolume);
}

}  // namespace voxel
