// The cylinder family's placer and the sheet placer: their handles, layout,
// read-back from dragged handles and the cylinder's shape transform.
#include <algorithm>
#include <cmath>

#include "scene/draw/scene_overlay.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

float GridStep() { return scene::CurrentGridStep > 0 ? scene::CurrentGridStep : 1.0f; }

bool Finite(const cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

template <class Kind>
Kind* Add(WidgetsScheme& s) {
    auto* h = new Kind();
    s.AddHandle(h);
    return h;
}

void Line(WidgetsScheme& s, BaseDrawingPrim* from, BaseDrawingPrim* to) {
    auto* l = Add<PassiveLineConnector>(s);
    l->From = from, l->To = to;
}

// The rotation part of a turn matrix applied to a direction.
cVec3 Turned(const cVec3& d, const cMat4& m) {
    return cVec3(d.x * m.m[0] + d.y * m.m[4] + d.z * m.m[8], d.x * m.m[1] + d.y * m.m[5] + d.z * m.m[9],
                 d.x * m.m[2] + d.y * m.m[6] + d.z * m.m[10]);
}

// The unit vector, or the fallback for a zero or broken one.
cVec3 UnitOr(const cVec3& v, const cVec3& fallback) {
    const float l = v.Length();
    return l > 0 && std::isfinite(l) ? v * (1.0f / l) : fallback;
}

}  // namespace

// ---------------------------------------------------------------------------
// CylinderPlacer

CylinderPlacer::CylinderPlacer() {
    bottom = Add<BoundSpherePrim>(*this);
    top = Add<BoundSpherePrim>(*this);
    auto ring = [&](float t) {
        auto* r = Add<RingRadiusPrim>(*this);
        r->From = bottom, r->To = top, r->T = t;
        return r;
    };
    bottomRing = ring(0);
    topRing = ring(1);
    middleRing = ring(0.5f);
    stretchU = Add<CubePrim>(*this);
    stretchV = Add<CubePrim>(*this);
    arcU = Add<RotatorPrim>(*this);
    arcV = Add<RotatorPrim>(*this);
    auto arrow = [&](uint32_t colour) {
        auto* a = Add<ArrowPrim>(*this);
        a->Base = bottom, a->Target = top, a->Color = colour, a->Constraint = kDragCustomLine;
        return a;
    };
    arrowU = arrow(0xFFFF0000u);
    arrowV = arrow(0xFF00FF00u);
    arrowAxis = arrow(0xFF0000FFu);
    middleCube = Add<CubePrim>(*this);
    middleCube->Link = bottom;
    endCube = Add<CubePrim>(*this);
    endCube->Link = bottom;
    Line(*this, bottom, arrowAxis);
    Line(*this, stretchU, arcU);
    Line(*this, stretchV, arcV);
    Line(*this, bottom, arrowU);
    Line(*this, bottom, arrowV);
    SetCylinder(Pos1, Pos2, Radius1, Radius2, Scale1, Scale2);
}

void CylinderPlacer::SetCylinder(const cVec3& p1In, const cVec3& p2In, float r1In, float r2In, float s1In,
                                 float s2In) {
    // A broken value (a typed one, a damaged preset) keeps the last valid
    // shape; sizes are never negative.
    const cVec3 p1 = Finite(p1In) ? p1In : Pos1, p2 = Finite(p2In) ? p2In : Pos2;
    auto size = [](float v, float last) { return std::isfinite(v) ? std::max(v, 0.0f) : last; };
    const float r1 = size(r1In, Radius1), r2 = size(r2In, Radius2);
    const float s1 = size(s1In, Scale1), s2 = size(s2In, Scale2);
    const float S = std::max(Scale1, Scale2);

    bottom->Pos = p1;
    bottom->PickRadius = r1;
    bottomRing->Radius = r1 * S;
    topRing->Radius = r2 * S;
    middleRing->Radius = (r1 + r2) * 0.75f * S;
    middleRing->ValueScale = 1.5f;
    middleRing->Color = 0xFF0000FFu;

    const cVec3 d = p2 - p1;
    const float L = d.Length();
    const float C = (r1 + r2) * S * 0.2f;
    float Ld;
    if (endCube->DragState || top->DragState) {
        Ld = k > 0 ? L / k : L;
    } else if (L < C) {
        k = L / C;
        Ld = C;
    } else {
        k = 1;
        Ld = L;
    }
    // A zero-length cylinder keeps a handle ratio that can grow it again.
    if (!(k > 0)) k = 1e-6f;
    top->Pos = p1 + d * (1.0f / k);

    const cVec3 a = UnitOr(d, cVec3::Cross(U, V).Normalized());
    cVec3 u = cVec3::Cross(a, V);
    if (u.Length() == 0) u = cVec3::Cross(a, cVec3(1, 0, 0));
    if (u.Length() == 0) u = cVec3::Cross(a, cVec3(0, 1, 0));
    u = UnitOr(u, U);
    U = u;
    V = UnitOr(cVec3::Cross(U, a), V);

    Pos1 = p1, Pos2 = p2, Radius1 = r1, Radius2 = r2, Scale1 = s1, Scale2 = s2;

    const float m = (r1 + r2) / 2;
    const cVec3 c = (p1 + p2) * 0.5f;
    auto stretch = [&](CubePrim* cube, const cVec3& axis, float s) {
        cube->Pos = c + axis * (s * m);
        cube->DirA = axis;
        cube->Distance = s * m;
        cube->Constraint = kDragCustomLine;
        cube->LineAxis = axis;
        cube->Link = middleCube;
    };
    if (!stretchU->DragState) stretch(stretchU, U, s1);
    if (!stretchV->DragState) stretch(stretchV, V, s2);
    auto arc = [&](RotatorPrim* r, const cVec3& axis) {
        r->Distance = S * m * 2;
        if (!r->DragState) r->Pos = c + axis * r->Distance;
        r->Dir = axis, r->Axis = a, r->PlaneNormal = a;
        r->Constraint = kDragCustomPlane;
        r->Centre = middleCube;
    };
    arc(arcU, U);
    arc(arcV, V);
    arrowU->Dir = U, arrowV->Dir = V, arrowAxis->Dir = a;
    arrowU->TipOffset = arrowV->TipOffset = S * 1.5f * r1;
    arrowAxis->TipOffset = Ld * 1.4f;
    for (ArrowPrim* ar : {arrowU, arrowV, arrowAxis}) {
        ar->SnapStep = GridStep();
        ar->LineAxis = ar->Dir;
        if (!ar->DragState) ar->Pos = p1 + ar->Dir * ar->TipOffset;
    }
    for (CubePrim* cube : {middleCube, endCube}) {
        cube->DirA = a, cube->DirB = U;
        cube->Constraint = kDragFree;
    }
    middleCube->Distance = Ld * 0.5f;
    endCube->Distance = Ld * 1.6f;
    if (!middleCube->DragState) middleCube->Pos = p1 + a * middleCube->Distance;
    if (!endCube->DragState) endCube->Pos = p1 + a * endCube->Distance;
    middleRing->Visible = topRing->Visible = OneRadius ? 0 : 1;
}

void CylinderPlacer::SyncFromHandles() {
    const float S = std::max(Scale1, Scale2);
    cVec3 p1 = Pos1, p2 = Pos2;
    float r1 = Radius1, r2 = Radius2, s1 = Scale1, s2 = Scale2;
    if (bottom->DragState) {
        p2 += bottom->Pos - p1;
        p1 = bottom->Pos;
    } else {
        p1 = bottom->Pos;
        if (top->DragState || arrowU->DragState || arrowV->DragState || arrowAxis->DragState)
            p2 = p1 + (top->Pos - p1) * k;
    }
    // The ratios below divide by the radii and the length: a zero one keeps
    // the values as they are.
    if (middleRing->DragState) {
        const float base = (r1 + r2) * 0.75f * S;
        if (base > 0) {
            const float f = middleRing->Radius / base;
            r1 *= f, r2 *= f;
        }
    } else if (S > 0) {
        r1 = bottomRing->Radius / S;
        r2 = topRing->Radius / S;
    }
    const cVec3 c = (p1 + p2) * 0.5f;
    const cVec3 a = UnitOr(p2 - p1, cVec3::Cross(U, V).Normalized());
    if (r1 + r2 > 0) {
        if (stretchU->DragState) s1 = (c - stretchU->Pos).Length() / (r1 + r2) * 2;
        if (stretchV->DragState) s2 = (c - stretchV->Pos).Length() / (r1 + r2) * 2;
    }
    if (arcU->DragState) {
        U = UnitOr(Turned(U, arcU->DeltaRotation), U);
        V = UnitOr(cVec3::Cross(U, a), V);
        arcU->DeltaRotation.SetIdentity();
    }
    if (arcV->DragState) {
        V = UnitOr(Turned(V, arcV->DeltaRotation), V);
        U = UnitOr(cVec3::Cross(a, V), U);
        arcV->DeltaRotation.SetIdentity();
    }
    const float L = (p2 - p1).Length();
    if (middleCube->DragState && L > 0) {
        const float f = middleCube->Distance / L * 2 * k;
        p2 = p1 + (p2 - p1) * f;
        r1 *= f, r2 *= f;
    }
    if (endCube->DragState && L > 0) {
        const float f = endCube->Distance * k / L / 1.6f;
        p2 = p1 + (p2 - p1) * f;
    }
    SetCylinder(p1, p2, r1, r2, s1, s2);
}

cMat4 CylinderPlacer::GetShapeMatrix(const cMat4& m) const {
    const cVec3 d = Pos2 - Pos1;
    const float L = d.Length() + 1e-10f;
    // The taper divides by the top radius: a pointed top is taken as a tiny
    // one, so the transform stays finite.
    const float r2 = std::max(Radius2, std::max(Radius1, 1e-20f) * 1e-6f);
    const float h = (Radius1 - r2) / r2 / 2;
    cMat4 P;
    P.SetIdentity();
    P.m[5] = 1 + h, P.m[7] = h;
    P.m[13] = h, P.m[15] = 1 + h;
    const cMat4 Sc = cMat4::Scaling(cVec3(Scale1, 1, Scale2));
    const cVec3 a = d * (1.0f / L);
    const cVec3 x = -U * Radius1, y = a * (L / 2), z = cVec3::Cross(a, U) * Radius1;
    const cVec3 o = (Pos1 + Pos2) * 0.5f;
    cMat4 F;
    F.SetIdentity();
    const cVec3 rows[4] = {x, y, z, o};
    for (int r = 0; r < 4; ++r) F.m[4 * r] = rows[r].x, F.m[4 * r + 1] = rows[r].y, F.m[4 * r + 2] = rows[r].z;
    return m * P * Sc * F;
}

// ---------------------------------------------------------------------------
// SheetPlacer

float SheetPlacer::D = 1.25f;

SheetPlacer::SheetPlacer() {
    defaultHover = 0;
    centre = Add<BoundSpherePrim>(*this);
    centre->Constraint = kDragCustomPlane;
    plane = Add<PlaneBoundPrim>(*this);
    plane->DrawOuter = plane->DrawInner = 1;
    plane->FillOpacity = 0.1f;
    plane->Constraint = kDragCustomPlane;
    for (BoundSpherePrim*& c : corners) {
        c = Add<BoundSpherePrim>(*this);
        c->Constraint = kDragCustomPlane;
    }
    for (int i = 0; i < 4; ++i) {
        edgeCubes[i] = Add<CubePrim>(*this);
        edgeCubes[i]->Constraint = kDragCustomPlane;
        edgeArrows[i] = Add<ArrowPrim>(*this);
    }
    normalArrows[0] = Add<ArrowPrim>(*this);
    normalArrows[0]->Base = centre;
    normalArrows[0]->ScreenSize = 16;
    normalArrows[1] = Add<ArrowPrim>(*this);
    normalArrows[1]->Base = centre;
    Line(*this, centre, normalArrows[0]);
    Line(*this, centre, normalArrows[1]);
    const int ring[4][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}};
    for (const auto& e : ring) Line(*this, corners[e[0]], corners[e[1]]);
    for (int i = 0; i < 4; ++i) Line(*this, edgeCubes[i], edgeArrows[i]);
    SetSheet(Centre, Normal, U, V, Width, Height);
}

void ColourByDominantAxis(ArrowPrim* const* arrows, int count) {
    for (int i = 0; i < count; ++i) {
        ArrowPrim* a = arrows[i];
        const float d[3] = {std::fabs(a->Dir.x), std::fabs(a->Dir.y), std::fabs(a->Dir.z)};
        if (!(d[0] > 0 || d[1] > 0 || d[2] > 0)) continue;
        int best = 0;
        for (int k = 1; k < 3; ++k)
            if (d[k] > d[best]) best = k;
        a->Color = kAxisColours[best];
    }
}

void SheetPlacer::SetSheet(const cVec3& c, const cVec3& n, const cVec3& u, const cVec3& v, float w, float h) {
    Centre = c, Normal = n, U = u, V = v, Width = w, Height = h;
    centre->Pos = c;
    for (BoundSpherePrim* k : corners) k->PlaneNormal = n;
    for (CubePrim* k : edgeCubes) k->PlaneNormal = n;
    centre->PlaneNormal = n;
    plane->Pos = c;
    plane->AxisU = u, plane->AxisV = v;
    plane->OuterU = w * D * 1.125f, plane->OuterV = h * D * 1.125f;
    plane->InnerU = w * D * 1.03f, plane->InnerV = h * D * 1.03f;
    const float R = w / 2 * D, S = h / 2 * D;
    corners[0]->Pos = c - u * R - v * S;
    corners[1]->Pos = c + u * R - v * S;
    corners[2]->Pos = c - u * R + v * S;
    corners[3]->Pos = c + u * R + v * S;
    const cVec3 dirs[4] = {u, -u, -v, v};
    for (int i = 0; i < 4; ++i) {
        const float reach = i < 2 ? R : S;
        edgeCubes[i]->Pos = c + dirs[i] * reach;
        edgeCubes[i]->DirA = n, edgeCubes[i]->DirB = u;
        ArrowPrim* a = edgeArrows[i];
        a->Dir = dirs[i];
        a->LineAxis = dirs[i];
        a->Base = centre;
        a->TipOffset = reach * 1.2f;
        if (!a->DragState) a->Pos = c + dirs[i] * a->TipOffset;
    }
    const bool facing = std::fabs(HandleViewDirection().Dot(n)) < 0.95f;
    for (int i = 0; i < 2; ++i) {
        ArrowPrim* a = normalArrows[i];
        a->Dir = i == 0 ? n : -n;
        a->LineAxis = a->Dir;
        a->TipOffset = (w + h) / 6;
        if (!a->DragState) a->Pos = c + a->Dir * a->TipOffset;
        a->Visible = facing ? 1 : 0;
    }
    ArrowPrim* all[6] = {edgeArrows[0], edgeArrows[1], edgeArrows[2], edgeArrows[3], normalArrows[0], normalArrows[1]};
    ColourByDominantAxis(all, 6);
}

void SheetPlacer::SyncFromHandles() {
    centre->Visible = 0;
    cVec3 c = Centre;
    float w = Width, h = Height;
    if (plane->DragState) c = plane->Pos;
    bool arrowDragged = centre->DragState != 0;
    for (ArrowPrim* a : edgeArrows) arrowDragged |= a->DragState != 0;
    for (ArrowPrim* a : normalArrows) arrowDragged |= a->DragState != 0;
    if (arrowDragged) c = centre->Pos;
    const float Rd = std::sqrt(w * w + h * h) * D / 2;
    for (BoundSpherePrim* k : corners) {
        if (!k->DragState || !(Rd > 0)) continue;
        const float f = (k->Pos - c).Length() / Rd;
        w *= f, h *= f;
    }
    if (edgeCubes[1]->DragState) w = std::fabs((edgeCubes[1]->Pos - c).Dot(U)) * 2 / D;
    if (edgeCubes[0]->DragState) w = std::fabs((edgeCubes[0]->Pos - c).Dot(U)) * 2 / D;
    if (edgeCubes[2]->DragState) h = std::fabs((edgeCubes[2]->Pos - c).Dot(V)) * 2 / D;
    if (edgeCubes[3]->DragState) h = std::fabs((edgeCubes[3]->Pos - c).Dot(V)) * 2 / D;
    if (!Finite(c)) c = Centre;
    if (!std::isfinite(w)) w = Width;
    if (!std::isfinite(h)) h = Height;
    SetSheet(c, Normal, U, V, w, h);
}

}  // namespace voxel
