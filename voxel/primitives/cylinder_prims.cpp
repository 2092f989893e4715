// The cylinder family: cylinder, cone and capsule with their panel rows,
// buttons, previews and merges, and the tube, gear and prism with their
// cached previews built in code.
#include <algorithm>
#include <cmath>

#include "ClassEngine/slider_range.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "scene/mesh/primitive_meshes.h"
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

constexpr float kPi = 3.1415927f;
// Generator counts are capped so that a huge shape on a fine volume cannot
// ask for a mesh that fills memory.
constexpr float kMaxCount = 1024;

// A world length in voxels of the volume (world units without one).
float Vox(VolumeObject* volume, float length) {
    // WorldLengthToVolume rewrites its argument in place; length is this function's own copy, so
    // the caller's value stays as it was.
    if (volume) volume->WorldLengthToVolume(length);
    return length;
}

// trunc(v), within 0 .. the cap.
int Count(float v) { return std::isfinite(v) ? int(std::clamp(v, 0.0f, kMaxCount)) : 0; }

// The generated mesh spans y 0..2: moved onto -1..1 and placed.
cMat4 GeneratedPlacement(const CylinderPlacer& p) {
    // The shift stands on the left so that it acts before the placement: a generated point at y 0
    // goes to -1 and one at y 2 goes to 1, and only then does the shape matrix apply.
    return cMat4::TranslationXYZ(0, -1, 0) * p.GetShapeMatrix(cMat4::Identity);
}

}  // namespace

// ---------------------------------------------------------------------------
// CylinderPrim

CylinderPrim::CylinderPrim() { CP.SetCylinder(cVec3(0, 0, 0), CP.Pos2 - CP.Pos1, CP.Radius1, CP.Radius2, CP.Scale1, CP.Scale2); }

// Hands the placer's own fields back to SetCylinder, so that fields written directly, as ResetAxis
// writes U, V and Pos2, go through the same call as the other edits.
void CylinderPrim::Relayout() { CP.SetCylinder(CP.Pos1, CP.Pos2, CP.Radius1, CP.Radius2, CP.Scale1, CP.Scale2); }

void CylinderPrim::PushToPlacer() { Relayout(); }

// The four arguments are ignored: whichever member changed, the whole cylinder is laid out again.
bool CylinderPrim::OnMemberChanged(void*, void*, void*, void*) {
    Relayout();
    return true;
}

// Bit 0x10000 is the mask that TrailingRows gives to the DetailsLevel row, so it is added only
// while the current volume is in surface mode. Bit 1 is reported in both cases.
int CylinderPrim::GetMemberMask() { return IsCurrentVolumeInSurfaceMode() ? 0x10001 : 1; }

// Draws one stock mesh. Radii, scales and end points enter only through the shape matrix, so
// nothing has to be rebuilt when they change.
void CylinderPrim::DrawPreview() {
    HandleMeshEntry* entry = GetHandleMesh("ToolsPresets//Cylinder2.obj", true);
    if (entry->Render) DrawPreviewMesh(entry->Render, CP.GetShapeMatrix(cMat4::Identity));
}

// Fills the mesh in the generator's own space and returns its place separately in placement. The
// counts given to the generators grow with the size in voxels and with the detail level, until
// Count cuts them off at the cap.
bool CylinderPrim::BuildMergeMesh(VolumeObject* volume, comms::PolyMesh& mesh, cMat4& placement) {
    const float DL = GetPrimDetailsLevel();
    const float r1 = CP.Radius1, r2 = CP.Radius2;
    // With a Radius2 of 0.1, the value ConePrim starts with, this branch is taken once Radius1
    // exceeds 5. Two zero radii do not satisfy the strict comparison and go to the cylinder
    // branch.
    if (r2 < r1 / 50) {
        // A pointed cone: the transform gets no taper, the mesh has the tip.
        CP.SetCylinder(CP.Pos1, CP.Pos2, r1, r1, CP.Scale1, CP.Scale2);
        scene::MakeConeMesh(mesh, 1, Count(Vox(volume, DL * r1)), 6, 0, 2);
        // The placement has to be read here, while both radii are still r1; after the next line
        // the matrix would taper a mesh that already narrows to a tip.
        placement = GeneratedPlacement(CP);
        // The real radii go back, so the merge leaves the user's shape as it was.
        CP.SetCylinder(CP.Pos1, CP.Pos2, r1, r2, CP.Scale1, CP.Scale2);
    } else {
        // r already contains the detail level and l does not, which is why only l is multiplied by
        // DL in the call below. Without a volume, at level 1, radii 4 and 6 and length 20 give the
        // counts 5 and 23.
        const float r = Vox(volume, DL * (r1 + r2) / 2), l = Vox(volume, (CP.Pos2 - CP.Pos1).Length());
        scene::MakeCylinderMesh(mesh, Count(r), 6, Count(DL * l + 3), 2, 1, 1);
        placement = GeneratedPlacement(CP);
    }
    // Generated meshes are turned round before a merge. The capsule and the tube do the same; the
    // gear, which lays out its own quads, does not.
    mesh.ReverseWinding();
    EnsureDefaultObjectEntries(mesh);
    return true;
}

void CylinderPrim::MergeIntoVolume(VolumeObject* volume, int mode) {
    if (!volume) return;
    comms::PolyMesh mesh;
    cMat4 placement;
    // The cylinder's own version returns true on both paths, but those of the capsule and the gear
    // can refuse, and then the volume is left untouched.
    if (!BuildMergeMesh(volume, mesh, placement)) return;
    volume->MergeMesh(mesh, placement, mode, false, false, 0, -1);
}

// Turns the shape about Pos1 and keeps its length, provided d has unit length; a d of length 2
// would double it. The undo call comes before the first change, as in the other button methods
// below.
void CylinderPrim::SetAxisDirection(const cVec3& d) {
    PrimitiveUndo::Write();
    const float L = (CP.Pos2 - CP.Pos1).Length();
    CP.SetCylinder(CP.Pos1, CP.Pos1 + d * L, CP.Radius1, CP.Radius2, CP.Scale1, CP.Scale2);
}

// Moves the shape back by its own length, so that the new Pos2 is the old Pos1: a span of 10 to 30
// along the axis becomes -10 to 10. Radii and scales stay with their ends.
void CylinderPrim::StepBack() {
    PrimitiveUndo::Write();
    CP.SetCylinder(CP.Pos1 * 2 - CP.Pos2, CP.Pos1, CP.Radius1, CP.Radius2, CP.Scale1, CP.Scale2);
}

// The counterpart of StepBack: a span of 10 to 30 becomes 30 to 50.
void CylinderPrim::StepForward() {
    PrimitiveUndo::Write();
    CP.SetCylinder(CP.Pos2, CP.Pos2 * 2 - CP.Pos1, CP.Radius1, CP.Radius2, CP.Scale1, CP.Scale2);
}

// Resets the taper together with the scales, because both ends take the mean radius: 4 and 10
// become 7 and 7.
void CylinderPrim::ResetScales() {
    PrimitiveUndo::Write();
    const float r = (CP.Radius1 + CP.Radius2) / 2;
    CP.SetCylinder(CP.Pos1, CP.Pos2, r, r, 1, 1);
}

// Moves Pos1 to the origin and Pos2 by the same offset, so direction and length survive: (5,5,5)
// to (5,15,5) becomes (0,0,0) to (0,10,0).
void CylinderPrim::ResetPositions() {
    PrimitiveUndo::Write();
    CP.SetCylinder(cVec3(0, 0, 0), CP.Pos2 - CP.Pos1, CP.Radius1, CP.Radius2, CP.Scale1, CP.Scale2);
}

// Stands the shape upright on Pos1. The length is measured before Pos2 is replaced, and the cross
// axes are set to z and x, both perpendicular to the new y axis.
void CylinderPrim::ResetAxis() {
    PrimitiveUndo::Write();
    const float L = (CP.Pos2 - CP.Pos1).Length();
    CP.U = cVec3(0, 0, 1), CP.V = cVec3(1, 0, 0);
    CP.Pos2 = CP.Pos1 + cVec3(0, L, 0);
    PushToPlacer();
}

// ---------------------------------------------------------------------------
// ConePrim, CapsulePrim

ConePrim::ConePrim() {
    // Written before SetCylinder reads the fields back. The cone's panel has no row for Radius2,
    // so this value is not edited there.
    CP.Radius2 = 0.1f;
    CP.OneRadius = 1;
    CP.SetCylinder(cVec3(0, 0, 0), CP.Pos2 - CP.Pos1, CP.Radius1, CP.Radius2, CP.Scale1, CP.Scale2);
}

void CapsulePrim::DrawPreview() {
    const float L = (CP.Pos2 - CP.Pos1).Length();
    // Written as a negated comparison so that a NaN length is refused along with zero; both cap
    // matrices divide by L.
    if (!(L > 0)) return;
    HandleMeshEntry* cap = GetHandleMesh("ToolsPresets//Hemisphere2.obj", true);
    HandleMeshEntry* side = GetHandleMesh("ToolsPresets//OpenCylinder.obj", true);
    if (!cap->Render || !side->Render) return;
    // The shape's own space runs from -1 to 1 along y, so one unit is L/2 in the world and a cap
    // height h becomes 2h/L. With L 20, radius 5 and cap scale 1 that is 0.5, or 5 world units.
    // The shift then seats the cap on the end at y 1.
    const cMat4 first = cMat4::ScalingXYZ(1, 2 * CP.Radius1 * CapScale1 / L, 1) * cMat4::TranslationXYZ(0, 1, 0);
    // Both x and y are negated, which is a half turn about z and not a reflection, so the second
    // cap keeps the winding of the first.
    const cMat4 second = cMat4::ScalingXYZ(-1, -2 * CP.Radius2 * CapScale2 / L, 1) * cMat4::TranslationXYZ(0, -1, 0);
    DrawPreviewMesh(cap->Render, CP.GetShapeMatrix(first));
    DrawPreviewMesh(cap->Render, CP.GetShapeMatrix(second));
    DrawPreviewMesh(side->Render, CP.GetShapeMatrix(cMat4::Identity));
}

bool CapsulePrim::BuildMergeMesh(VolumeObject* volume, comms::PolyMesh& mesh, cMat4& placement) {
    // The cap heights divide by the length: a zero-length capsule merges
    // nothing.
    const float L = (CP.Pos2 - CP.Pos1).Length();
    if (!(L > 0)) return false;
    const float DL = GetPrimDetailsLevel();
    // Three times the sum of the radii is close to the mean circumference, whose exact factor is
    // pi: radii 5 and 5 give 30 against 31.4.
    const float c = Vox(volume, DL * (CP.Radius1 + CP.Radius2) * 3), a = Vox(volume, DL * L);
    scene::MakeCapsuleMesh(mesh, Count(c + 3), Count(a + 1), 2, 1, 1, 2 * CP.Radius2 / L, 2 * CP.Radius1 / L);
    mesh.ReverseWinding();
    placement = GeneratedPlacement(CP);
    EnsureDefaultObjectEntries(mesh);
    return true;
}

// ---------------------------------------------------------------------------
// TubePrim

TubePrim::~TubePrim() {
    delete previewMesh;
    delete previewRender;
}

// Takes ownership of mesh and frees the old pair first, so the current previewMesh must not be
// passed back in. A null mesh leaves both pointers null.
void TubePrim::ReplacePreview(comms::PolyMesh* mesh) {
    delete previewMesh;
    delete previewRender;
    previewMesh = mesh;
    previewRender = mesh ? BuildPreviewMeshLarge(*mesh) : nullptr;
}

// Rebuilds the ring only when the relation or the larger radius in voxels of the current volume
// has changed. Moving or lengthening the tube only alters the matrix used by DrawPreview.
void TubePrim::UpdatePreviewMesh() {
    const float m = Vox(CurrentVolume, std::max(CP.Radius1, CP.Radius2));
    if (RadiusRelation == builtRelation && m == builtRadius) return;
    builtRelation = RadiusRelation, builtRadius = m;
    // About eight segments per voxel of radius, and never fewer than the 3 a closed ring needs: a
    // radius of 2 gives 17, and a radius of 0 gives 3 instead of 1.
    const int n = std::max(3, Count(8 * m + 1));
    const float R = RadiusRelation;
    auto* mesh = new comms::PolyMesh();
    // Each step adds four points in a fixed order: outer bottom, outer top, inner top, inner
    // bottom. The quads below rely on step i starting at index 4 * i.
    for (int i = 0; i < n; ++i) {
        const float a = i * 2 * kPi / n, c = std::cos(a), s = std::sin(a);
        mesh->positions.Add(cVec3(c, -1, s));
        mesh->positions.Add(cVec3(c, 1, s));
        mesh->positions.Add(cVec3(R * c, 1, R * s));
        mesh->positions.Add(cVec3(R * c, -1, R * s));
    }
    for (int i = 0; i < n; ++i) {
        // The remainder joins the last step to the first: with 3 segments, step 2 has v 8 and w 0.
        const int v = 4 * i, w = 4 * ((i + 1) % n);
        // In this order: outer wall, top ring, inner wall, bottom ring.
        const int quads[4][4] = {{v, v + 1, w + 1, w}, {v + 1, v + 2, w + 2, w + 1}, {v + 2, v + 3, w + 3, w + 2},
                                 {v + 3, v, w, w + 3}};
        for (const auto& q : quads) {
            mesh->AddHeader(4, 0, 0);
            for (int k : q) mesh->AddCorner(k);
        }
    }
    ReplacePreview(mesh);
}

void TubePrim::DrawPreview() {
    UpdatePreviewMesh();
    if (previewMesh && previewRender) DrawPreviewMesh(previewRender, CP.GetShapeMatrix(cMat4::Identity));
}

bool TubePrim::BuildMergeMesh(VolumeObject* volume, comms::PolyMesh& mesh, cMat4& placement) {
    const float DL = GetPrimDetailsLevel();
    const float r = Vox(volume, DL * (CP.Radius1 + CP.Radius2) / 2);
    const float l = Vox(volume, DL * (CP.Pos2 - CP.Pos1).Length());
    // The merge works on a cleaned copy and leaves the member alone: NaN and infinities become
    // 0.5, other values are brought into 0 to 1.
    const float R = std::clamp(std::isfinite(RadiusRelation) ? RadiusRelation : 0.5f, 0.0f, 1.0f);
    // (1 - R) * r is the wall thickness in voxels, so a thin wall gets few steps: R 0.75 and r 40
    // give 10. The 6 * r term approximates the circumference, here 244 with the added 4.
    scene::MakeTubeMesh(mesh, 1, R, 0, Count(l + 2), Count((1 - R) * r), 2, Count(6 * r + 4), 0.1f);
    mesh.ReverseWinding();
    placement = GeneratedPlacement(CP);
    EnsureDefaultObjectEntries(mesh);
    return true;
}

// ---------------------------------------------------------------------------
// GearPrim, NGonPrim

GearPrim::GearPrim() = default;

// The settings of a regular prism: prism gives one rim point per corner, depth 0 keeps every
// corner at full radius, and sharpness 0.5 makes the angle offset zero, so the corners are evenly
// spaced.
NGonPrim::NGonPrim() {
    GearOrder = 6;
    GearDepth = 0;
    GearSharpness = 0.5f;
    prism = 1;
}

// Cleans the stored members in place, then rebuilds the cached mesh if one of the four differs
// from the last build. Later readers such as BuildMergeMesh therefore see the corrected values.
void GearPrim::UpdatePreviewMesh() {
    // At 1 the offset in angle() would be half a step, and each odd point would land on the even
    // point after it.
    if (GearSharpness > 0.99f) GearSharpness = 0.99f;
    // Stored values (presets, undo steps) may be anything: no fewer than 3
    // and no more than 32 teeth, finite fractions.
    GearOrder = std::clamp(GearOrder, 3, 32);
    // The finite test has to come first, because clamp passes a NaN through. A NaN left in place
    // would also never equal the stored value, and the mesh would be rebuilt on every call.
    auto fraction = [](float& v, float fallback) {
        if (!std::isfinite(v)) v = fallback;
        v = std::clamp(v, 0.0f, 1.0f);
    };
    fraction(GearDepth, 0.1f);
    fraction(GearSharpness, 0.5f);
    fraction(RadiusRelation, 0.5f);
    // Every value is compared on its own: opposite edits of two of them must
    // still rebuild.
    if (GearOrder == builtOrder && GearDepth == builtDepth && GearSharpness == builtSharpness &&
        RadiusRelation == builtRelation)
        return;
    builtOrder = GearOrder, builtDepth = GearDepth, builtSharpness = GearSharpness, builtRelation = RadiusRelation;

    // A gear tooth takes four rim points, two at the root and two at the tip, while a prism corner
    // takes one.
    int n = prism ? GearOrder : 4 * GearOrder;
    const float R = RadiusRelation;
    auto* mesh = new comms::PolyMesh();
    auto quad = [&](int a, int b, int c, int d) {
        mesh->AddHeader(4, 0, 0);
        for (int k : {a, b, c, d}) mesh->AddCorner(k);
    };
    // Shifts even points back and odd points forward by the same angle, widening the flats and
    // narrowing the flanks as sharpness rises. With 16 teeth the step is 5.625 degrees; sharpness
    // 0.75 turns it into alternating gaps of 8.4375 and 2.8125.
    auto angle = [&](int j, int count) {
        const float delta = 2 * kPi / count * (GearSharpness - 0.5f);
        return j * 2 * kPi / count + ((j & 1) ? delta : -delta);
    };
    // Points 0 and 1 of each group of four lie at the root radius, points 2 and 3 at the full
    // radius.
    auto factor = [&](int j) { return (j & 2) ? 1.0f : 1 - GearDepth; };
    if (R != 0) {
        for (int j = 0; j < n; ++j) {
            const float a = angle(j, n), f = factor(j), c = std::cos(a), s = std::sin(a);
            mesh->positions.Add(cVec3(f * c, -1, f * s));
            mesh->positions.Add(cVec3(f * c, 1, f * s));
            mesh->positions.Add(cVec3(R * c, 1, R * s));
            mesh->positions.Add(cVec3(R * c, -1, R * s));
        }
        for (int j = 0; j < n; ++j) {
            const int v = 4 * j, w = 4 * ((j + 1) % n);
            quad(v, v + 1, w + 1, w);
            quad(v + 1, v + 2, w + 2, w + 1);
            quad(v + 2, v + 3, w + 3, w + 2);
            quad(v + 3, v, w, w + 3);
        }
    } else {
        // The two centre points take indices 0 and 1, so the rim pair of step j is at 2 * j + 2
        // below and 2 * j + 3 above.
        mesh->positions.Add(cVec3(0, -1, 0));
        mesh->positions.Add(cVec3(0, 1, 0));
        float g = 1;
        // Only a prism can have an odd count. Each cap quad spans two rim edges, so the count is
        // doubled and the added points go to the middle of the sides. g must be taken before the
        // doubling: for 5 corners it is cos 36, about 0.81, and n becomes 10.
        if (n & 1) {
            g = std::cos(kPi / n);
            n *= 2;
        }
        for (int j = 0; j < n; ++j) {
            const float a = angle(j, n), f = factor(j) * ((j & 1) ? g : 1.0f), c = std::cos(a), s = std::sin(a);
            mesh->positions.Add(cVec3(f * c, -1, f * s));
            mesh->positions.Add(cVec3(f * c, 1, f * s));
        }
        for (int j = 0; j < n; ++j) {
            const int p = (j + 1) % n;
            quad(2 * j + 2, 2 * j + 3, 2 * p + 3, 2 * p + 2);
            // Each odd step closes the caps over the points j, j + 1 and j + 2 and the centre, so
            // n / 2 quads cover each cap. The bottom and top quads list their corners in opposite
            // directions.
            if (!(j & 1)) continue;
            const int q = (j + 2) % n;
            quad(2 * j + 2, 2 * p + 2, 2 * q + 2, 0);
            quad(1, 2 * q + 3, 2 * p + 3, 2 * j + 3);
        }
    }
    ReplacePreview(mesh);
}

// Merges the cached preview mesh, refined, instead of a generated one. The update comes first so
// that the mesh matches the present members even if nothing has been drawn yet.
bool GearPrim::BuildMergeMesh(VolumeObject* volume, comms::PolyMesh& mesh, cMat4& placement) {
    UpdatePreviewMesh();
    if (!previewMesh || !previewRender) return false;
    placement = CP.GetShapeMatrix(cMat4::Identity);
    // The wanted edge length is one voxel divided by the detail level, turned into world units in
    // place: level 2 asks for half a voxel.
    float e = 1.0f / GetPrimDetailsLevel();
    if (volume) volume->VolumeLengthToWorld(e);
    EnsureDefaultObjectEntries(*previewMesh);
    mesh.Copy(*previewMesh);
    // Never more steps along the shape than the cap allows.
    const float extent = std::max((CP.Pos2 - CP.Pos1).Length(), 2 * std::max(CP.Radius1, CP.Radius2) *
                                                                    std::max(CP.Scale1, CP.Scale2));
    // The larger of the two steps wins: an extent of 2048 with a step of 0.5 is refined at 2.
    // Triangulation has to wait until after this call, which works on quads.
    RefineQuadMesh(mesh, placement, std::max(e, extent / kMaxCount));
    EnsureDefaultObjectEntries(mesh);
    mesh.Triangulate();
    return true;
}

}  // namespace voxel

namespace {

using voxel::CylinderPrim;
using voxel::MemberRegistrar;

FloatSliderRange* DetailRange() {
    // Static, because the registered row keeps working with this address after the function has
    // returned.
    static FloatSliderRange details{0.1f, 4.0f, 1.0f, 1.0f, 0};
    return &details;
}

// The rows every shape of the family starts with: the axis and step
// buttons and the two end points.
void LeadingRows(const MemberRegistrar& r, voxel::CylinderPlacer& p) {
    // The second cross axis is stored though no row shows it, so that presets
    // and undo steps keep a turned section (the first follows from it).
    MemberRegistrar stored = r;
    // Set on a copy of the registrar, so the visible rows registered through r are not hidden as
    // well.
    stored.hidden = true;
    stored.Value<_float>(&p.V.x, "CP.V.x");
    stored.Value<_float>(&p.V.y, "CP.V.y");
    stored.Value<_float>(&p.V.z, "CP.V.z");
    r.Delim("8");
    r.Command("#X", &CylinderPrim::AxisX);
    r.Command("#-X", &CylinderPrim::AxisMinusX);
    r.Command("#Y", &CylinderPrim::AxisY);
    r.Command("#-Y", &CylinderPrim::AxisMinusY);
    r.Command("#Z", &CylinderPrim::AxisZ);
    r.Command("#-Z", &CylinderPrim::AxisMinusZ);
    r.Command("#<--", &CylinderPrim::StepBack);
    r.Command("#-->", &CylinderPrim::StepForward);
    r.Delim("4");
    r.Delim("Pos1");
    r.Value<_float>(&p.Pos1.x, "%$p1x");
    r.Value<_float>(&p.Pos1.y, "%$p1y");
    r.Value<_float>(&p.Pos1.z, "%$p1z");
    r.Delim("4");
    r.Delim("Pos2");
    r.Value<_float>(&p.Pos2.x, "%$p2x");
    r.Value<_float>(&p.Pos2.y, "%$p2y");
    r.Value<_float>(&p.Pos2.z, "%$p2z");
}

void Scales(const MemberRegistrar& r, voxel::CylinderPlacer& p) {
    r.Value<_float>(&p.Scale1, "Scale1");
    r.Value<_float>(&p.Scale2, "Scale2");
}

void TrailingRows(const MemberRegistrar& r) {
    r.Delim("3");
    r.Command("ResetScales", &CylinderPrim::ResetScales);
    r.Command("ResetPositions", &CylinderPrim::ResetPositions);
    r.Command("ResetAxis", &CylinderPrim::ResetAxis);
    MemberRegistrar detail = r;
    // Matches the bit GetMemberMask adds in surface mode. The mask is set on a copy, so the
    // buttons above keep the mask of r.
    detail.mask = 0x10000;
    detail.Value<CtrlFSlider>(&voxel::BasePrim::DetailsLevel, "DetailsLevel", true, DetailRange());
    PendingFlags().Clear();
}

// Every member block calls this before it registers its first row; the returned handlers are not
// used.
void Handlers() {
    GetTypeHandler<_float>();
    GetTypeHandler<_int>();
    GetTypeHandler<CtrlFSlider>();
    GetTypeHandler<CtrlISlider>();
}

// The tube, gear and prism rows between the end points and the trailing
// buttons.
void HollowRows(const MemberRegistrar& r, voxel::TubePrim& t, voxel::GearPrim* gear, bool scales) {
    static FloatSliderRange relation{0, 1, 0.5f, 1, 0}, depth{0, 1, 0.1f, 1, 0}, sharpness{0, 1, 0.5f, 1, 0};
    // The limits agree with the clamp in GearPrim::UpdatePreviewMesh, so a value chosen on the
    // slider is not altered there.
    static IntSliderRange order{3, 32, 16};
    r.Value<_float>(&t.CP.Radius1, "%Radius1");
    r.Value<_float>(&t.CP.Radius2, "%Radius2");
    r.Value<CtrlFSlider>(&t.RadiusRelation, "RadiusRelation", false, &relation);
    // A prism gets no rows for depth and sharpness, since NGonPrim's constructor fixes both; a
    // tube passes a null gear and gets no gear rows.
    if (gear && !gear->prism) {
        r.Value<CtrlFSlider>(&gear->GearDepth, "GearDepth", false, &depth);
        r.Value<CtrlFSlider>(&gear->GearSharpness, "GearSharpness", false, &sharpness);
    }
    if (gear) r.Value<CtrlISlider>(&gear->GearOrder, "GearOrder", false, &order);
    if (scales) Scales(r, t.CP);
}

}  // namespace

QUIL_MEMBERS(voxel::CylinderPrim)
{
    Handlers();
    MemberRegistrar r{this};
    LeadingRows(r, CP);
    // The rows write through these addresses straight into the placer, past SetCylinder, which is
    // why OnMemberChanged lays the cylinder out again.
    r.Value<_float>(&CP.Radius1, "Radius1");
    r.Value<_float>(&CP.Radius2, "Radius2");
    Scales(r, CP);
    TrailingRows(r);
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::CapsulePrim)
{
    Handlers();
    MemberRegistrar r{this};
    LeadingRows(r, CP);
    r.Value<_float>(&CP.Radius1, "%Radius1");
    r.Value<_float>(&CP.Radius2, "%Radius2");
    Scales(r, CP);
    r.Value<_float>(&CapScale1, "CapScale1");
    r.Value<_float>(&CapScale2, "CapScale2");
    TrailingRows(r);
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ConePrim)
{
    Handlers();
    MemberRegistrar r{this};
    LeadingRows(r, CP);
    r.Value<_float>(&CP.Radius1, "%Radius1");
    Scales(r, CP);
    TrailingRows(r);
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::TubePrim)
{
    Handlers();
    MemberRegistrar r{this};
    LeadingRows(r, CP);
    HollowRows(r, *this, nullptr, true);
    TrailingRows(r);
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::GearPrim)
{
    Handlers();
    MemberRegistrar r{this};
    LeadingRows(r, CP);
    HollowRows(r, *this, this, false);
    TrailingRows(r);
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::NGonPrim)
{
    Handlers();
    MemberRegistrar r{this};
    LeadingRows(r, CP);
    HollowRows(r, *this, this, false);
    TrailingRows(r);
}
QUIL_MEMBERS_END
