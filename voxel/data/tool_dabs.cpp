// The view-direction dab and the smoothing dabs of the voxel tool, each run
// once per symmetry copy, and the smoothing step with its nine kinds. The
// kinds borrow the clay brushes with settings changed for one dab only.
#include "voxel/data/tool_dabs.h"

#include <cstring>
#include <memory>

#include "ClassEngine/members.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/data/cursor_point.h"
#include "voxel/settings/extension.h"
#include "voxel/brush/stroke_dabs.h"
#include "voxel/surface/cleanup_brushes.h"
#include "voxel/extensions/surface_cache.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_dabs.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

SmoothDabParams SmoothDabHeld;

namespace {

cVec3 ThroughCopy(const cMat4& m, const cVec3& d) {
    return {d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
            d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]};
}

// A value put back when the scope ends.
template <class T>
class Scoped {
public:
    explicit Scoped(T& value) : value_(value), kept_(value) {}
    Scoped(T& value, const T& now) : value_(value), kept_(value) { value_ = now; }
    ~Scoped() { value_ = kept_; }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    T& value_;
    T kept_;
};

// A reflected member of an object, changed by name and put back when the
// scope ends; a member the object does not have, or of another type, is
// left alone.
class ScopedMember {
public:
    ScopedMember(BaseClass* object, const char* name) {
        BaseClass* handler = nullptr;
        void* extra = nullptr;
        if (!object || !object->FindMemberByName(name, handler, address_, extra, object) || !address_) {
            address_ = nullptr;
            return;
        }
        if (dynamic_cast<_float*>(handler)) size_ = sizeof(float), kind_ = kFloat;
        else if (dynamic_cast<_int*>(handler)) size_ = sizeof(int), kind_ = kInt;
        else if (dynamic_cast<_bool*>(handler)) size_ = sizeof(bool), kind_ = kBool;
        else address_ = nullptr;
        if (address_) std::memcpy(kept_, address_, size_);
    }
    ~ScopedMember() {
        if (address_) std::memcpy(address_, kept_, size_);
    }
    ScopedMember(const ScopedMember&) = delete;
    ScopedMember& operator=(const ScopedMember&) = delete;

    void Set(float v) {
        if (kind_ == kFloat) *static_cast<float*>(address_) = v;
    }
    void Set(int v) {
        if (kind_ == kInt) *static_cast<int*>(address_) = v;
    }
    void Set(bool v) {
        if (kind_ == kBool) *static_cast<bool*>(address_) = v;
    }

private:
    enum Kind { kNone, kFloat, kInt, kBool };
    void* address_ = nullptr;
    int size_ = 0;
    Kind kind_ = kNone;
    unsigned char kept_[sizeof(float) > sizeof(int) ? sizeof(float) : sizeof(int)] = {};
};

// The registered extension of a class ("BuildClay", "TSmooth"), or null.
VoxelExtension* RegisteredExtension(const char* className) {
    for (int i = 0; i < VoxelExtensionCount(); ++i) {
        VoxelExtension* e = VoxelExtensionAt(i);
        if (e && std::strcmp(e->GetClassName(), className) == 0) return e;
    }
    return nullptr;
}

// "TSmooth" methods.
constexpr int kTSmoothSmoothing = 0, kTSmoothRelaxation = 1;

// One clay dab; the undo step is told that the surface changed.
void ClayDab(VoxelExtension* brush, VolumeObject* volume) {
    if (!brush) return;
    brush->ApplyDab();
    if (volume) volume->changedMark = 1;
}

void BuildClayDab(VolumeObject* volume, float detail) {
    VoxelExtension* clay = RegisteredExtension("BuildClay");
    if (!clay) return;
    ScopedMember d(clay, "Detail");
    d.Set(detail);
    ClayDab(clay, volume);
}

void TSmoothDab(VolumeObject* volume, int method, bool tangent, float smoothness) {
    // The registered brush, its settings changed for this dab only: a new
    // one would put the user's settings back to their defaults.
    VoxelExtension* brush = RegisteredExtension("TSmooth");
    if (!brush) return;
    ScopedMember m(brush, "Method");
    m.Set(method);
    ScopedMember t(brush, "tangent");
    t.Set(tangent);
    ScopedMember s(brush, "Smoothness");
    s.Set(smoothness);
    ClayDab(brush, volume);
}

// The volume's cell-mesh vertices carry volume-wide ids.
bool HasVertexIds(const VolumeObject& volume) { return volume.vertexIdPool.lastIssued > 0; }

// The smoothing step's own stroke sample record.
paint::BrushDabList& SmoothStepSamples() {
    static paint::BrushDabList list;
    return list;
}

}  // namespace

bool SmoothDabAt(VolumeObject* volume, const cVec3& centre, float radius, float second, const cVec3& direction,
                 float strength) {
    WaitForSurfaceJob();
    if (!volume || !CurrentVolume) return false;
    SmoothDabParams& h = SmoothDabHeld;
    h.volume = volume;
    h.centre = centre;
    h.radius = radius;
    h.second = second;
    h.direction = direction;
    h.strength = strength;
    ApplyDabToCurrentVolume(SmoothDabCopy);
    return true;
}

void SmoothDabCopy(const cMat4& copy) {
    SmoothDabParams& h = SmoothDabHeld;
    VolumeObject* volume = CurrentVolume ? CurrentVolume : h.volume;
    if (!volume) return;
    cVec3 p = h.centre;
    TransformPoint(copy, p);
    cVec3 n = h.direction;
    h.directionLength = n.Length();
    n.Normalize();
    n = ThroughCopy(copy, n);
    // The dab's degree is the step's strength for this dab.
    Scoped<float> degree(paint::SmoothDegree, h.strength);
    Scoped<bool> follows(paint::SmoothFollowsPressure, false);
    volume->SmoothDab(p.x, p.y, p.z, h.radius, h.second, 0);
}

void SmoothSurfaceAt(int kind, const cVec3& point, float radius) {
    GetVoxelTool().SmoothStep(kind, point.x, point.y, point.z, radius);
}

float SmoothStepStrength() {
    float r = paint::SmoothDegree;
    if (paint::SmoothFollowsPressure) r *= paint::PenPressure;
    return r < 0.001f ? 0.001f : r;
}

float RelaxSmoothness(float r) {
    const float s = 1.0f - r / 2.0f;
    return s < 0 ? 0.0f : (s > 1 ? 1.0f : s);
}

void VoxelSculptTool::SmoothStep(int kind, float x, float y, float z, float radius) {
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    int mode = CurrentVoxMode;
    if (CurrentVoxExtension && CurrentVoxExtension->EmulatedMode() != -1) mode = CurrentVoxExtension->EmulatedMode();

    // For the duration of the step: the first pen shape and no pen depth.
    Scoped<paint::BasicPenShape*> pen(paint::CurrentPen);
    if (paint::BasicPenShape* first = paint::PenShapeAt(0)) paint::CurrentPen = first;
    float deep = 0.5f;
    paint::GetPenParam("GeneralPen::DeepDegree", &deep);
    paint::SetPenParam("GeneralPen::DeepDegree", 0);
    struct DeepRestore {
        float value;
        ~DeepRestore() { paint::SetPenParam("GeneralPen::DeepDegree", value); }
    } deepRestore{deep};

    const cVec3 centre(x, y, z);
    if (mode == 16) {
        float strength = paint::SmoothDegree * paint::PenPressure;
        cVec3 p = VoxelCursor.point;
        volume->WorldToVolume(p);
        float r = paint::PenRadius;
        volume->WorldLengthToVolume(r);
        SmoothSurfaceCache(volume, p, r, strength);
        return;
    }
    if (mode == 53 || mode == 54) {
        volume->SurfaceModeBrush(centre, radius, paint::SmoothDegree);
        return;
    }

    Scoped<bool> dense(MarkDenseAreas, false);
    const float r = SmoothStepStrength();
    if (IsCachedVolume(volume) || volume->inCache || mode == 52) kind = 0;
    if (kind != 0) volume->AssignVertexIds();
    if (kind > 0) SampleStrokeDabs(SmoothStepSamples(), false, true, 0.25f, true);

    const float detail12 = 1.2f;
    switch (kind) {
        case 0:
            SmoothDabAt(volume, centre, radius, 0, cVec3(0, 0, 0), r);
            break;
        case 1:
            if (HasVertexIds(*volume)) RunCleanClayAction(kCleanAverage, &detail12);
            SmoothDabAt(volume, centre, radius, 0, cVec3(0, 0, 0), r);
            break;
        case 2:
            TSmoothDab(volume, kTSmoothRelaxation, false, r * 0.7f);
            break;
        case 3:
            TSmoothDab(volume, kTSmoothSmoothing, true, RelaxSmoothness(r));
            break;
        case 4:
            RunCleanClayAction(kCleanReduce, nullptr);
            break;
        case 5:
            RunCleanClayAction(kCleanDecimate, nullptr);
            break;
        case 6:
            paint::SetPenParam("GeneralPen::DeepDegree", 0.5f);
            RunCleanClayAction(kCleanReconstruct, nullptr);
            RunCleanClayAction(kCleanAverage, &detail12);
            break;
        case 7:
            paint::SetPenParam("GeneralPen::DeepDegree", 0);
            BuildClayDab(volume, 1.3f);
            break;
        case 8:
            paint::SetPenParam("GeneralPen::DeepDegree", 0);
            BuildClayDab(volume, 2.0f);
            break;
        default:
            break;
    }
}

}  // namespace voxel
