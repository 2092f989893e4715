#pragma once
// The records of the voxel tool's spline curves: the points a curve set
// stores once, the knots by which a curve refers to them, the curve itself,
// and the options panel's link record. The curve keeps the class name of
// its base, so its array is "ClassArray.BaseClass".

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"
#include "comms/core/curve.h"
#include "comms/core/geometry.h"
#include "comms/core/spline.h"

namespace comms {
class PolyMesh;
class StaticMesh;
}  // namespace comms

namespace voxel {

class CurveSet;
class VolumeObject;

// One point of a curve set, shared by every curve that passes through it.
struct CurvePoint {
    float position[3];  // world space
    float radius[3];    // x: spacing along the curve; y, z: the cross-section
    uint8_t flag;       // 1 when placed by the editor
    uint8_t padding[3];
};
static_assert(sizeof(CurvePoint) == 28);

// One knot of a curve: a point of the set with the cross-section there.
struct CurveKnot {
    enum : uint8_t { kSharp = 1, kExplicitUp = 2 };
    uint32_t pointWord;  // low 16 bits: the point index; the high half is carried
    uint8_t flags;
    uint8_t spare[3];
    uint32_t reserved;
    float up[3];
    float tangent[3];
    float angles[3];  // degrees; the second is the twist
    float scale[3];

    int Point() const { return int(pointWord & 0xFFFFu); }
    void SetPoint(int p) { pointWord = (pointWord & 0xFFFF0000u) | (uint32_t(p) & 0xFFFFu); }
    // A knot on the point with the given up vector (none: zero), the sharp
    // corner flag taken from bit 0 of sharp.
    static CurveKnot Make(int point, const float* up, int sharp);
};
static_assert(sizeof(CurveKnot) == 60);

class SplineCurve : public BaseClass {
public:
    SplineCurve() = default;
    SplineCurve(const SplineCurve&) = delete;
    SplineCurve& operator=(const SplineCurve&) = delete;
    ~SplineCurve() override;
    BaseClass* CreateInstance() override { return new SplineCurve(); }
    DynArray<CurveKnot> Knots;
    uint8_t closed = 0;
    uint8_t dirty = 0;         // the geometry must be rebuilt
    uint8_t filledInside = 0;  // "CurveFilledInside"
    uint8_t strokeCurve = 0;   // recorded from a brush stroke
    int32_t profileType = 0;   // "CURV_PROF_3D"
    float profileParam = 1.0f;
    float backScale = 1.0f;
    _str profileMeshPath;
    // The mesh bent along the curve (loaded from profileMeshPath), or null.
    comms::PolyMesh* profileMesh = nullptr;
    // Built from the knots by BuildMesh: the centre line on 0..1, the
    // radius and up vector keyed per knot, the geometry and its preview
    // (null until built, and again once the curve has fewer than 2 knots).
    comms::CurveSpline spline;
    comms::cSplineTCB<comms::cVec3> radiusSpline, upSpline;
    comms::PolyMesh* mesh = nullptr;
    comms::StaticMesh* renderMesh = nullptr;

    // Rebuilds the splines, the mesh and its preview from the set's points;
    // fewer than 2 knots leave no mesh.
    void BuildMesh(CurveSet& set);
    // The radius factor of the profile at the curve fraction t, for a mean
    // radius and the curve length.
    float ProfileFactor(float t, float meanRadius, float length) const;
    // The screen rectangle of the built mesh; (10000, 10000, -20000,
    // -20000) when there is none.
    comms::cRect MeshBounds() const;
    // Drops the mesh and the preview.
    void DropMeshes();
    // Drops the profile mesh and empties its path.
    void DropProfileMesh();

    // One smoothing pass over the inner knots of a stroke: each moves to
    // (P + a (previous + next)) / (2a + 1) and takes the mean up vector of
    // its neighbours; with snap it then drops onto the scene surface along
    // that up vector.
    void SmoothStroke(CurveSet& set, float a, bool snap);
    // Moves the first (or last) knot's point along the volume's gradient by
    // its radius: into the matter when outward, out of it otherwise.
    void DiveEnd(CurveSet& set, VolumeObject& volume, bool lastEnd, bool outward);
    // Runs the current pen along the curve, dab by dab at radius-relative
    // spacing (A x spacing dabs over the radius-relative length A), each
    // dropped onto the surface; the radius and up vector come from the
    // points and the surface, not from the knots. The dabs placed; none
    // without a pen, with spacing 0 or fewer than 2 knots.
    int StrokeBrush(CurveSet& set, VolumeObject& volume, float spacing, bool rotateAlongMotion, float positionJitter,
                    float rotationJitter, float radiusJitter, float depthJitter, bool invert);
};

// The centre line at t, carried on along the end tangents beyond 0..1
// (scaled by extrapolation); the derivative at t clamped to 0..1.
comms::cVec3 CurvePointAt(const comms::CurveSpline& spline, float t, float extrapolation);
comms::cVec3 CurveTangentAt(const comms::CurveSpline& spline, float t);

using SplineCurveArray = ClassArray<SplineCurve>;

// A link record of the voxel tool's options panel: the points a linked
// transform moves.
class DepLink : public BaseClass {
public:
    BaseClass* CreateInstance() override { return new DepLink(); }
    float total = 0;
    int32_t anchorPoint = -1;
    int32_t currentPoint = -1;
    DynArray<int> Items;
};

}  // namespace voxel
