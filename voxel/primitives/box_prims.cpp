// The box shapes: the box primitive (also the box of the transform gizmos),
// its dialog variant and the ellipsoid: panel rows, buttons, previews and
// merges.
#include <algorithm>
#include <cmath>

#include "ClassEngine/ctext.h"
#include "ClassEngine/slider_range.h"
#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/geometric_prims.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/quad_refine.h"
#include "voxel/settings/member_registrar.h"
#include "voxel/layers/model_preview.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

// A box edge is cut into at most this many steps, whatever the detail.
constexpr float kMaxBoxSteps = 2048;
constexpr int kMaxSphereSubdivisions = 512;
constexpr float kPi = 3.1415927f;

// The typed number at the pointer, or the fallback when cancelled.
float PromptNumber(const char* initial, float fallback) {
    char text[app::kInputTextBoxSize];
    ctext::Format(text, sizeof text, "%s", initial);
    if (!app::InputTextBoxAtPointer(text)) return fallback;
    const float v = ctext::ParseFloat(text);
    return std::isfinite(v) ? v : fallback;
}

float SafeSize(float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

// Rows: the axes times the factors, then the translation to the centre.
cMat4 BoxFrame(const CubePlacer& p, float factor) {
    cMat4 m;
    m.SetIdentity();
    const cVec3 rows[3] = {p.AxisX * (factor * SafeSize(p.SideA)), p.AxisY * (factor * SafeSize(p.SideB)),
                           p.AxisZ * (factor * SafeSize(p.SideC))};
    for (int r = 0; r < 3; ++r) m.m[4 * r] = rows[r].x, m.m[4 * r + 1] = rows[r].y, m.m[4 * r + 2] = rows[r].z;
    return m * cMat4::Translation(p.Pos);
}

bool Finite(const cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The box laid out again from its own fields; stored values that are not
// finite (a damaged preset or step) give the origin, the world axes and no
// size.
void SetBoxFrom(CubePlacer& p) {
    const cVec3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    cVec3 axes[3];
    for (int i = 0; i < 3; ++i) {
        const cVec3& a = p.Axis(i);
        axes[i] = Finite(a) && a.Length() > 0 ? a : world[i];
    }
    p.SetBox(Finite(p.Pos) ? p.Pos : cVec3(0, 0, 0), axes[0], axes[1], axes[2], SafeSize(p.SideA), SafeSize(p.SideB),
             SafeSize(p.SideC));
}

}  // namespace

// ---------------------------------------------------------------------------
// CubPrim

float CubPrim::AskScaleFactor() { return PromptNumber("100.0", 100) / 100; }
float CubPrim::AskAngle() { return PromptNumber("0.0", 0); }

CubPrim::CubPrim() {
    Owned.SetParent(this);
    OwnedList.SetParent(this);
}

void CubPrim::DrawPreview() {
    HandleMeshEntry* entry = GetHandleMesh("ToolsPresets//Cube.obj", false);
    if (entry->Render) DrawPreviewMesh(entry->Render, BoxFrame(CP, 1));
}

void CubPrim::PushToPlacer() { SetBoxFrom(CP); }

void CubPrim::BuildMergeMesh(comms::PolyMesh& mesh, cMat4& placement) {
    static const float corners[8][3] = {{-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},  {1, -1, 1},
                                        {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}};
    static const int quads[6][4] = {{1, 2, 3, 0}, {3, 7, 4, 0}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {4, 7, 6, 5}};
    for (const auto& c : corners) mesh.positions.Add(cVec3(c[0], c[1], c[2]) * 0.5f);
    for (const auto& q : quads) {
        mesh.AddHeader(4, 0, 0);
        for (int v : q) mesh.AddCorner(v);
    }
    placement = BoxFrame(CP, 2);
    EnsureDefaultObjectEntries(mesh);
    // Edges no longer than 1 / detail, but never more steps than the cap.
    const float largest = 2 * std::max(SafeSize(CP.SideA), std::max(SafeSize(CP.SideB), SafeSize(CP.SideC)));
    const float step = std::max(1.0f / GetPrimDetailsLevel(), largest / kMaxBoxSteps);
    RefineQuadMesh(mesh, placement, step);
    EnsureDefaultObjectEntries(mesh);
}

void CubPrim::MergeIntoVolume(VolumeObject* volume, int mode) {
    if (!volume) return;
    comms::PolyMesh mesh;
    cMat4 placement;
    BuildMergeMesh(mesh, placement);
    volume->MergeMesh(mesh, placement, mode, false, false, 0, -1);
}

int CubPrim::GetMemberMask() {
    ShownPos = CP.Pos;
    const int base = IsCurrentVolumeInSurfaceMode() ? 0x10000 : 0;
    if (TransformOnly) return base + 0x08;
    if (CP.frozenFrame) return base + 0x53;
    return base + 0x01 + (AxisDirectionShown ? 0x80 : 0x100);
}

namespace {

// The attached object follows the box's change since the last sync.
void SyncForced(CubePlacer& p) {
    p.AccumulateTransform(p.previousFrame, true);
    p.GetFrame(p.previousFrame);
}

void SetCentre(CubePlacer& p, const cVec3& c) { p.SetBox(c, p.AxisX, p.AxisY, p.AxisZ, p.SideA, p.SideB, p.SideC); }

}  // namespace

bool CubPrim::OnMemberChanged(void*, void*, void*, void*) {
    SetBoxFrom(CP);
    SyncForced(CP);
    CP.changed = 1;
    if (CP.LocalSpace && !CP.MoveOnlyGizmo) {
        // The typed edit acted through the sync; the row shows the centre as
        // it was.
        SetCentre(CP, ShownPos);
        CP.GetFrame(CP.previousFrame);
    }
    return true;
}

void CubPrim::PushUndo() {
    if (!CP.frozenFrame) PrimitiveUndo::Write();
}

void CubPrim::CentreToOrigin() {
    SetCentre(CP, cVec3(0, 0, 0));
    SyncForced(CP);
    if (CP.frozenFrame && !CP.MoveOnlyGizmo) {
        SetCentre(CP, ShownPos);
        CP.GetFrame(CP.previousFrame);
    }
    CP.changed = 1;
}

void CubPrim::ResetPosition() {
    PushUndo();
    SetCentre(CP, cVec3(0, 0, 0));
}

void CubPrim::ResetAxis() {
    PushUndo();
    CP.SetBox(CP.Pos, cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), CP.SideA, CP.SideB, CP.SideC);
    AxesReset = true;
}

void CubPrim::ResetSize() {
    PushUndo();
    CP.SetBox(CP.Pos, CP.AxisX, CP.AxisY, CP.AxisZ, 50, 50, 50);
}

void CubPrim::ApplyTransform(const cMat4& m) {
    if (CP.frozenFrame) {
        for (int i : {0, 2, 3}) CP.placement[i] = m * CP.placement[i];
        CP.changed = 1;
        return;
    }
    PushUndo();
    const comms::cVec4 c = comms::cVec4(CP.Pos.x, CP.Pos.y, CP.Pos.z, 1) * m;
    cVec3 axes[3];
    float sides[3];
    for (int i = 0; i < 3; ++i) {
        const cVec3& a = CP.Axis(i);
        const comms::cVec4 d = comms::cVec4(a.x, a.y, a.z, 0) * m;
        cVec3 turned(d.x, d.y, d.z);
        float l = turned.Length();
        if (!std::isfinite(l)) turned = a, l = 1;
        // A flattened axis stays zero, with a zero side.
        axes[i] = l > 0 ? turned * (1.0f / l) : turned;
        sides[i] = CP.Side(i) * l;
    }
    const cVec3 centre(c.x, c.y, c.z);
    CP.SetBox(Finite(centre) ? centre : CP.Pos, axes[0], axes[1], axes[2], sides[0], sides[1], sides[2]);
}

void CubPrim::ApplyRotation(const cMat4& r) {
    if (!CP.frozenFrame) {
        ApplyTransform(r);
        return;
    }
    for (int i : {0, 2, 3}) CP.placement[i] = CP.placement[i] * r;
    CP.changed = 1;
}

void CubPrim::ScaleAlong(const cVec3& factors) {
    const float f = AskScaleFactor();
    ApplyTransform(cMat4::ScalingAround(CP.Pos, cVec3(1, 1, 1) + factors * (f - 1)));
}

void CubPrim::RotateAbout(const cVec3& axis) {
    const float degrees = AskAngle();
    ApplyRotation(cMat4::RotationAround(CP.Pos, axis, degrees));
}

// The scale masks: 1 marks the axes the typed factor acts along.
void CubPrim::Scale() { ScaleAlong(cVec3(1, 1, 1)); }
void CubPrim::ScaleX() { ScaleAlong(cVec3(1, 0, 0)); }
void CubPrim::ScaleY() { ScaleAlong(cVec3(0, 1, 0)); }
void CubPrim::ScaleZ() { ScaleAlong(cVec3(0, 0, 1)); }
void CubPrim::Rotate() { RotateAbout(HandleViewDirection()); }
void CubPrim::RotateX() { RotateAbout(CP.AxisX); }
void CubPrim::RotateY() { RotateAbout(CP.AxisY); }
void CubPrim::RotateZ() { RotateAbout(CP.AxisZ); }

// ---------------------------------------------------------------------------
// CubPrimClose

void CubPrimClose::ResetAxisOnly() {
    CP.SetBox(CP.Pos, cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), CP.SideA, CP.SideB, CP.SideC);
}

void CubPrimClose::ToLocalSpace() { retopo::AlignBoxWithSelection(*this); }

void CubPrimClose::CloseDialog() { retopo::GetUVMapTool()->FreeOverlayMesh(); }

// ---------------------------------------------------------------------------
// EllipsePrim

EllipsePrim::~EllipsePrim() {
    delete previewMesh;
    delete previewRender;
}

void EllipsePrim::UpdatePreviewMesh() {
    float a = 32;
    if (CurrentVolume) CurrentVolume->WorldLengthToVolume(a);
    if (!std::isfinite(a) || a < 0) a = 0;
    // The resolution is capped so that a very fine volume cannot ask for a
    // preview that fills memory.
    a = std::min(a, 256.0f);
    const float b = a;
    const float key = a + b;
    if (key == previewKey) return;
    previewKey = key;
    delete previewMesh;
    delete previewRender;
    previewMesh = nullptr;
    previewRender = nullptr;
    const int nLon = int(4 * a + 1), nLat = int(2 * b + 1);
    auto* mesh = new comms::PolyMesh();
    for (int i = 0; i < nLon; ++i) {
        const float phi = 2 * kPi * i / nLon;
        for (int j = 0; j <= nLat; ++j) {
            const float theta = kPi * j / nLat;
            mesh->positions.Add(cVec3(std::cos(phi) * std::sin(theta), std::cos(theta), std::sin(phi) * std::sin(theta)));
            if (j == nLat) continue;
            const int k = (nLat + 1) * i + j, k2 = ((i + 1) % nLon) * (nLat + 1) + j;
            mesh->AddHeader(4, 0, 0);
            for (int v : {k, k2, k2 + 1, k + 1}) mesh->AddCorner(v);
        }
    }
    previewMesh = mesh;
    previewRender = BuildPreviewMeshLarge(*mesh);
}

void EllipsePrim::DrawPreview() {
    UpdatePreviewMesh();
    if (previewRender) DrawPreviewMesh(previewRender, BoxFrame(CP, 1));
}

void EllipsePrim::BuildMergeMesh(comms::PolyMesh& mesh, cMat4& placement) {
    placement = BoxFrame(CP, 1);
    float n = GetPrimDetailsLevel() * std::max(SafeSize(CP.SideA), std::max(SafeSize(CP.SideB), SafeSize(CP.SideC)));
    if (CurrentVolume) CurrentVolume->WorldLengthToVolume(n);
    BuildUnitSphereMesh(mesh, std::isfinite(n) ? int(std::min(n + 1, float(kMaxSphereSubdivisions))) : 1);
    EnsureDefaultObjectEntries(mesh);
}

void EllipsePrim::MergeIntoVolume(VolumeObject* volume, int mode) {
    if (!volume) return;
    comms::PolyMesh mesh;
    cMat4 placement;
    BuildMergeMesh(mesh, placement);
    volume->MergeMesh(mesh, placement, mode, false, false, 0, -1);
}

int EllipsePrim::GetMemberMask() { return IsCurrentVolumeInSurfaceMode() ? 0x10001 : 1; }

bool EllipsePrim::OnMemberChanged(void*, void*, void*, void*) {
    SetBoxFrom(CP);
    return true;
}

}  // namespace voxel

namespace {

using voxel::MemberRegistrar;

FloatSliderRange* DetailRange() {
    static FloatSliderRange details{0.1f, 4.0f, 1.0f, 1.0f, 0};
    return &details;
}

void Floats(const MemberRegistrar& r, comms::cVec3& v, const char* x, const char* y, const char* z) {
    r.Value<_float>(&v.x, x);
    r.Value<_float>(&v.y, y);
    r.Value<_float>(&v.z, z);
}

void AxisRows(const MemberRegistrar& r, voxel::CubePlacer& p) {
    r.Delim("4");
    r.Delim("AxisA");
    Floats(r, p.AxisX, "$ax", "$ay", "$az");
    r.Delim("4");
    r.Delim("AxisB");
    Floats(r, p.AxisY, "$bx", "$by", "$bz");
    r.Delim("4");
    r.Delim("AxisC");
    Floats(r, p.AxisZ, "$cx", "$cy", "$cz");
}

}  // namespace

QUIL_MEMBERS(voxel::CubPrim)
{
    using voxel::CubPrim;
    GetTypeHandler<_bool>();
    GetTypeHandler<_float>();
    GetTypeHandler<CtrlFSlider>();
    MemberRegistrar r{this};
    // In the normal state the axes are stored whatever rows the panel shows,
    // so that presets and undo steps keep a turned box; the object mode and
    // the transform-only dialog store neither axes nor sides.
    r.hidden = true;
    r.mask = 0x180;
    Floats(r, CP.AxisX, "CP.AxisX.x", "CP.AxisX.y", "CP.AxisX.z");
    Floats(r, CP.AxisY, "CP.AxisY.x", "CP.AxisY.y", "CP.AxisY.z");
    Floats(r, CP.AxisZ, "CP.AxisZ.x", "CP.AxisZ.y", "CP.AxisZ.z");
    r.hidden = false;
    r.mask = 0x40;
    r.Value<_bool>(&CP.MoveOnlyGizmo, "MoveOnlyGizmo");
    r.Value<_bool>(&CP.LocalSpace, "LocalSpace");
    r.mask = 0x18A;
    r.Delim("D");
    r.Delim("244455");
    r.Delim("Pos");
    Floats(r, CP.Pos, "%$px", "%$py", "%$pz");
    r.Command("X", &CubPrim::CentreToOrigin);
    r.mask = 0x180;
    r.Delim("11114");
    r.Delim("Size");
    r.Value<_float>(&CP.SideA, "[scale=2.0]%$sa");
    r.Value<_float>(&CP.SideB, "[scale=2.0]%$sb");
    r.Value<_float>(&CP.SideC, "[scale=2.0]%$sc");
    r.mask = 0x100;
    r.Command("[^]ShowAxisDirection", &CubPrim::ShowAxisDirection);
    r.Delim("2");
    r.Command("ResetAxis", &CubPrim::ResetAxis);
    r.Command("ResetSize", &CubPrim::ResetSize);
    r.Delim("D");
    r.mask = 0x80;
    r.Command("[^]HideAxisDirection", &CubPrim::HideAxisDirection);
    AxisRows(r, CP);
    r.Delim("2");
    r.Command("ResetAxis", &CubPrim::ResetAxis);
    r.Command("ResetSize", &CubPrim::ResetSize);
    r.Delim("D");
    r.Delim("3");
    r.Command("ResetAxis", &CubPrim::ResetAxis);
    r.Command("ResetSize", &CubPrim::ResetSize);
    r.Command("ResetPosition", &CubPrim::ResetPosition);
    r.Delim("D");
    r.mask = 0x09;
    r.Delim("2");
    r.Command("Scale", &CubPrim::Scale);
    r.Command("ScaleX", &CubPrim::ScaleX);
    r.Delim("2");
    r.Command("ScaleY", &CubPrim::ScaleY);
    r.Command("ScaleZ", &CubPrim::ScaleZ);
    r.Delim("D");
    r.Delim("2");
    r.Command("Rotate", &CubPrim::Rotate);
    r.Command("RotateX", &CubPrim::RotateX);
    r.Delim("2");
    r.Command("RotateY", &CubPrim::RotateY);
    r.Command("RotateZ", &CubPrim::RotateZ);
    r.Delim("D");
    r.mask = 0x08;
    r.Command("ResetAxis", &CubPrim::ResetAxis);
    r.mask = 0x02;
    r.Delim("2");
    r.Command("ResetAxis", &CubPrim::ResetAxis);
    r.Command("ResetSpace", &CubPrim::ResetSpace);
    r.Command("ToLocalCenter", &CubPrim::ToLocalCenter);
    r.mask = 0x10;
    r.Command("ToMainAxis", &CubPrim::ToMainAxis);
    r.Command("ToCenterMass", &CubPrim::ToCenterMass);
    r.Command("ToBoundCenter", &CubPrim::ToBoundCenter);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::CubPrimClose)
{
    using voxel::CubPrim;
    using voxel::CubPrimClose;
    GetTypeHandler<_bool>();
    GetTypeHandler<_float>();
    MemberRegistrar r{this};
    r.Value<_bool>(&CP.MoveOnlyGizmo, "MoveOnlyGizmo");
    r.Delim("4");
    r.Delim("Pos");
    Floats(r, CP.Pos, "%$px", "%$py", "%$pz");
    r.Delim("2");
    r.Command("Scale", &CubPrim::Scale);
    r.Command("ScaleX", &CubPrim::ScaleX);
    r.Delim("2");
    r.Command("ScaleY", &CubPrim::ScaleY);
    r.Command("ScaleZ", &CubPrim::ScaleZ);
    r.Delim("D");
    r.Delim("2");
    r.Command("Rotate", &CubPrim::Rotate);
    r.Command("RotateX", &CubPrim::RotateX);
    r.Delim("2");
    r.Command("RotateY", &CubPrim::RotateY);
    r.Command("RotateZ", &CubPrim::RotateZ);
    r.Delim("D");
    r.mask = 0x08;
    r.Command("ResetAxis", &CubPrimClose::ResetAxisOnly);
    r.Command("ToLocalSpace", &CubPrimClose::ToLocalSpace);
    r.Delim("D");
    r.Command("CloseDialog", &CubPrimClose::CloseDialog);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::EllipsePrim)
{
    using voxel::CubPrim;
    GetTypeHandler<_float>();
    GetTypeHandler<CtrlFSlider>();
    MemberRegistrar r{this};
    r.Delim("4");
    r.Delim("Pos");
    Floats(r, CP.Pos, "%$px", "%$py", "%$pz");
    AxisRows(r, CP);
    r.Delim("4");
    r.Delim("Size");
    r.Value<_float>(&CP.SideA, "%$sa");
    r.Value<_float>(&CP.SideB, "%$sb");
    r.Value<_float>(&CP.SideC, "%$sc");
    r.Delim("2");
    r.Command("ResetAxis", &CubPrim::ResetAxis);
    r.Command("ResetSize", &CubPrim::ResetSize);
    r.mask = 0x10000;
    r.Value<CtrlFSlider>(&DetailsLevel, "DetailsLevel", true, DetailRange());
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
