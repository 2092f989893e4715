#pragma once
// The records of the voxel tool's spline curves: the points a curve set
// stores once, the knots by which a curve refers to them, the curve itself,
// and the options panel's link record. The curve keeps the class name of
// its base, so its array is "ClassArray.BaseClass".

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"

namespace voxel {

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
};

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
