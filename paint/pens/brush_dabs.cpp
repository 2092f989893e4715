#include "paint/pens/brush_dabs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/tool/tool_services.h"

namespace paint {

using comms::cVec3;

BrushDabList DabList;

bool AllowDepthVariation = true;
bool AllowOpacityVariation = true;
bool AllowSpecularVariation = true;
bool AllowSmoothVariation = true;
int CurrentPenIndex = 0;
int CurrentStripIndex = 0;

float CullingRoot(float x) { return comms::ApproxSqrt(x) / 1.065f; }

void BrushDab::Place(const cVec3& centre, float radius) {
    Center = centre;
    Radius = radius;
    RadiusSq = radius * radius;
    const cVec3 e(radius, radius, radius);
    BoxMin = centre - e;
    BoxMax = centre + e;
}

// ---------------------------------------------------------------- array

DabArray::~DabArray() { delete[] items_; }

void DabArray::SetCapacity(int n) {
    if (n <= 0) {
        delete[] items_;
        items_ = nullptr;
        count_ = capacity_ = 0;
        return;
    }
    BrushDab* items = new BrushDab[size_t(n)];
    const int keep = std::min(count_, n);
    std::copy(items_, items_ + keep, items);
    delete[] items_;
    items_ = items;
    count_ = keep;
    capacity_ = n;
}

void DabArray::Grow(int needed) {
    if (needed <= capacity_) return;
    SetCapacity(needed + capacity_ / 2 + 32);
}

int DabArray::Add(const BrushDab& dab) {
    if (count_ == capacity_) {
        const BrushDab copy = dab;  // dab may live in this array
        Grow(count_ + 1);
        items_[count_] = copy;
    } else {
        items_[count_] = dab;
    }
    return count_++;
}

void DabArray::AddFront(const BrushDab& dab) {
    const BrushDab copy = dab;
    Grow(count_ + 1);
    std::copy_backward(items_, items_ + count_, items_ + count_ + 1);
    items_[0] = copy;
    ++count_;
}

void DabArray::CopyFrom(const DabArray& other) {
    if (&other == this) return;
    Grow(other.count_);
    std::copy(other.items_, other.items_ + other.count_, items_);
    count_ = other.count_;
}

// ---------------------------------------------------------------- list operations

void BrushDabList::Clear() {
    Dabs.Clear();
    Pending.Clear();
    HasDabs = 0;
}

void ClearSegmentPending() {
    DabList.Clear();
    voxel::SetVoxelStrokeAccumulator(0);
}

void BrushDabList::AddDab(const BrushDab& dab) {
    BrushDab d = dab;
    d.Place(dab.Center, dab.Radius);
    Dabs.Add(d);
}

void BrushDabList::Mirror() {
    const cVec3 c = SymmetryCentre;
    const cVec3 s = Stroke.MirrorSigns;
    for (BrushDab& d : Dabs) {
        cVec3 p = d.Center - c;
        p.MulComponents(s);
        d.Center = c + p;
        d.Normal.MulComponents(s);
        d.TipX.MulComponents(s);
        d.TipY.MulComponents(s);
        d.Tangent.MulComponents(s);
        d.Side.MulComponents(s);
        // The box stays the box of the dab's sphere.
        const cVec3 e(d.Radius, d.Radius, d.Radius);
        d.BoxMin = d.Center - e;
        d.BoxMax = d.Center + e;
    }
}

// ---------------------------------------------------------------- proximity tests

namespace {

inline bool InBox(const cVec3& p, const cVec3& mn, const cVec3& mx) {
    return mn.x <= p.x && p.x <= mx.x && mn.y <= p.y && p.y <= mx.y && mn.z <= p.z && p.z <= mx.z;
}

// The tip column test shared by the column and box tests: v = Center - p.
inline bool InColumn(const BrushDab& d, const cVec3& v, float reach) {
    const float a = d.TipX.Dot(v), b = d.TipY.Dot(v);
    return CullingRoot(a * a + b * b) < reach && std::fabs(d.Normal.Dot(v)) / DabAxialReach() < d.Radius;
}

}  // namespace

bool BrushDabList::AnyCornerInDabBox(const cVec3& a, const cVec3& b, const cVec3& c) const {
    for (const BrushDab& d : Dabs)
        if (InBox(a, d.BoxMin, d.BoxMax) || InBox(b, d.BoxMin, d.BoxMax) || InBox(c, d.BoxMin, d.BoxMax))
            return true;
    return false;
}

bool BrushDabList::AnyCornerInGrownDabBox(const cVec3& a, const cVec3& b, const cVec3& c, float margin) const {
    const cVec3 m(margin, margin, margin);
    bool hit = false;
    for (const BrushDab& d : Dabs) {
        const cVec3 mn = d.BoxMin - m, mx = d.BoxMax + m;
        hit |= InBox(a, mn, mx) || InBox(b, mn, mx) || InBox(c, mn, mx);
    }
    return hit;
}

float BrushDabList::MaxSquareFalloff(const cVec3& p, float extra) const {
    float best = 0;
    for (const BrushDab& d : Dabs) {
        const float d2 = p.DistanceSq(d.Center);
        if (d2 <= d.RadiusSq) best = std::max(best, 1.0f - d2 / (d.RadiusSq + extra));
    }
    return best;
}

float BrushDabList::MaxLinearFalloff(const cVec3& p) const {
    float best = 0;
    for (const BrushDab& d : Dabs) {
        const float d2 = p.DistanceSq(d.Center);
        if (d2 <= d.RadiusSq) best = std::max(best, 1.0f - std::sqrt(d2 / d.RadiusSq));
    }
    return best;
}

bool BrushDabList::IsNearTipColumn(const cVec3& p, float margin, float growth) const {
    for (const BrushDab& d : Dabs) {
        const float g = std::min(d.Radius * (growth - 1.0f), 1.0f);
        if (InColumn(d, d.Center - p, d.Radius + g + margin)) return true;
    }
    return false;
}

bool BrushDabList::IsWithinTipColumn(const cVec3& p, float margin) const {
    for (const BrushDab& d : Dabs)
        if (InColumn(d, d.Center - p, d.Radius + margin)) return true;
    return false;
}

bool BrushDabList::BoxTouchesDabs(const cVec3& boxMin, const cVec3& boxMax) const {
    const cVec3 c = (boxMin + boxMax) * 0.5f;
    const float h = (boxMax - boxMin).Length() * 0.5f;
    for (const BrushDab& d : Dabs) {
        const cVec3 v = d.Center - c;
        const float a = d.TipX.Dot(v), b = d.TipY.Dot(v);
        const float reach = d.Radius + h;
        if (reach > CullingRoot(a * a + b * b) && reach > std::fabs(d.Normal.Dot(v)) / DabAxialReach()) return true;
    }
    return false;
}

bool BrushDabList::BoxTouchesDabsFine(const cVec3& boxMin, const cVec3& boxMax) const {
    if (!BoxTouchesDabs(boxMin, boxMax)) return false;
    const cVec3 extent = boxMax - boxMin;
    const float m = std::min({extent.x + 0.01f, extent.y + 0.01f, extent.z + 0.01f});
    if (!(m > 0)) return true;
    const float e = 1.5f * m;
    int n[3];
    bool cut = false;
    for (int a = 0; a < 3; ++a) {
        float f = std::floor((extent[a] + 0.01f) / e);
        if (!(f < 3)) f = 3;  // at most 4 slices (and no NaN into an int)
        if (f < 0) f = 0;
        n[a] = int(f) + 1;
        cut |= f > 0;
    }
    if (!cut) return true;
    const cVec3 step(extent.x / float(n[0]), extent.y / float(n[1]), extent.z / float(n[2]));
    for (int i = 0; i < n[0]; ++i)
        for (int j = 0; j < n[1]; ++j)
            for (int k = 0; k < n[2]; ++k) {
                const cVec3 lo(boxMin.x + float(i) * step.x, boxMin.y + float(j) * step.y,
                               boxMin.z + float(k) * step.z);
                const cVec3 hi(boxMin.x + float(i + 1) * step.x, boxMin.y + float(j + 1) * step.y,
                               boxMin.z + float(k + 1) * step.z);
                if (BoxTouchesDabs(lo, hi)) return true;
            }
    return false;
}

bool BrushDabList::TransformedBoxNearDabs(const cVec3& boxMin, const cVec3& boxMax, const comms::cMat4& matrix,
                                          float scale) const {
    const comms::cVec4 c4 = matrix.TransformPoint((boxMin + boxMax) * 0.5f);
    cVec3 c(c4.x, c4.y, c4.z);
    if (c4.w != 1.0f) c *= 1.0f / c4.w;
    const float r0 = (boxMax - boxMin).Length() * 0.5f * scale;
    for (const BrushDab& d : Dabs) {
        const float reach = r0 + d.Radius;
        if (reach > 0 && d.Center.DistanceSq(c) < reach * reach) return true;
    }
    return false;
}

}  // namespace paint
