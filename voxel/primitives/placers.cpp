// The handle scheme base, the box placer's box and accumulated transform,
// and the free-form placer's construction and teardown.
#include "voxel/primitives/placers.h"

#include <cmath>

#include "app/inputquery.h"
#include "comms/io/polymesh.h"
#include "comms/render/render.h"
#include "comms/widgets/manipulators.h"
#include "comms/widgets/viewer.h"

namespace voxel {

using comms::cMat3;
using comms::cMat4;
using comms::cVec3;

WidgetsScheme::WidgetsScheme() {
    ResetMatrices();
    placement[3].SetIdentity();
}

void WidgetsScheme::ResetMatrices() {
    for (int i = 0; i < 3; ++i) placement[i].SetIdentity();
}

bool WidgetsScheme::IsAnyHandleDragged() const { return child && child->IsAnyHandleDragged(); }

CubePlacer::CubePlacer() {
    keepSize = 0;
    GetFrame(previousFrame);
}

void CubePlacer::UpdatePlacement() { placement[3] = cMat4::Translation(Pos); }

void CubePlacer::SetBox(const cVec3& centre, const cVec3& x, const cVec3& y, const cVec3& z, float a, float b,
                        float c) {
    Pos = centre;
    AxisX = x, AxisY = y, AxisZ = z;
    SideA = a, SideB = b, SideC = c;
}

void CubePlacer::GetFrame(float frame[15]) const {
    const float values[15] = {Pos.x,   Pos.y,   Pos.z,   SideA,   SideB,   SideC,   AxisX.x, AxisX.y,
                              AxisX.z, AxisY.x, AxisY.y, AxisY.z, AxisZ.x, AxisZ.y, AxisZ.z};
    for (int i = 0; i < 15; ++i) frame[i] = values[i];
}

namespace {

// The matrix whose columns are the three axes.
cMat3 AxisColumns(const cVec3& x, const cVec3& y, const cVec3& z) {
    cMat3 m;
    const cVec3 axes[3] = {x, y, z};
    for (int c = 0; c < 3; ++c) {
        m.At(0, c) = axes[c].x;
        m.At(1, c) = axes[c].y;
        m.At(2, c) = axes[c].z;
    }
    return m;
}

// Scaling by s along the unit direction d through q (row vectors):
// v + (s - 1) ((v - q) . d) d.
cMat4 AxisScaling(float s, const cVec3& d, const cVec3& q) {
    cMat4 m;
    m.SetIdentity();
    if (s == 1.0f || !std::isfinite(s)) return m;
    const float k = s - 1.0f;
    const float dv[3] = {d.x, d.y, d.z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m.m[4 * r + c] += k * dv[r] * dv[c];
    const float qd = q.Dot(d);
    m.m[12] = -k * qd * d.x, m.m[13] = -k * qd * d.y, m.m[14] = -k * qd * d.z;
    return m;
}

float Ratio(float now, float before) { return before != 0 ? now / before : 1.0f; }

}  // namespace

void CubePlacer::AccumulateTransform(const float before[15], bool force) {
    if (!IsAnyHandleDragged() && !force) {
        if (!frozenFrame || keepSize) return;
        // A frozen box keeps a constant size on the screen.
        if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
            const float size = comms::manipulator::ScreenConstantLength(*camera, Pos, 100.0f);
            if (size > 0) SideA = SideB = SideC = size;
        }
        if (!LocalSpace) {
            AxisX = cVec3(1, 0, 0), AxisY = cVec3(0, 1, 0), AxisZ = cVec3(0, 0, 1);
            placement[1].SetIdentity();
            placement[2].SetIdentity();
        }
        return;
    }
    if (MoveOnlyGizmo || app::IsShiftPressed()) return;
    const cVec3 oldCentre(before[0], before[1], before[2]);
    const cVec3 oldAxes[3] = {{before[6], before[7], before[8]},
                              {before[9], before[10], before[11]},
                              {before[12], before[13], before[14]}};
    const cMat4 T = cMat4::Translation(Pos - oldCentre);
    const cMat3 A = AxisColumns(AxisX, AxisY, AxisZ);
    const cMat3 B = AxisColumns(oldAxes[0], oldAxes[1], oldAxes[2]);
    cMat3 inverseA;
    cMat4 Rc;
    Rc.SetIdentity();
    if (cMat3::Invert(A, inverseA)) {
        cMat3 R;
        cMat3::Multiply(R, B, inverseA);
        // About the old centre, before the move: the box may move and turn in
        // one step.
        Rc = cMat4::Translation(-oldCentre) * cMat4::FromMat3(R, cVec3(0, 0, 0)) * cMat4::Translation(oldCentre);
    }
    const cMat4 S = AxisScaling(Ratio(SideA, before[3]), oldAxes[0], oldCentre) *
                    AxisScaling(Ratio(SideB, before[4]), oldAxes[1], oldCentre) *
                    AxisScaling(Ratio(SideC, before[5]), oldAxes[2], oldCentre);
    for (int i = 2; i < 4; ++i) placement[i] = placement[i] * S * Rc * T;
}

FreeFormPlacer::FreeFormPlacer() { PStore.SetParent(this); }

FreeFormPlacer::~FreeFormPlacer() {
    for (comms::PolyMesh*& m : meshes) {
        delete m;
        m = nullptr;
    }
}

}  // namespace voxel

QUIL_MEMBERS(voxel::Pt3D2)
AddMember<_float>(&x, "Pt.x", MemberTypeName<float>(), sizeof(float));
AddMember<_float>(&y, "Pt.y", MemberTypeName<float>(), sizeof(float));
AddMember<_float>(&z, "Pt.z", MemberTypeName<float>(), sizeof(float));
QUIL_MEMBERS_END
