// The sphere shape: its panel rows, preview, placer upkeep and merge.
#include <algorithm>
#include <cmath>

#include "ClassEngine/slider_range.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/geometric_prims.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/settings/member_registrar.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

namespace {

// Negative, infinite and NaN radii all become 0, so the methods below work with a finite radius
// that is not negative.
float SafeRadius(float r) { return std::isfinite(r) ? std::max(r, 0.0f) : 0.0f; }

// Scaling comes first in the product, so the radius does not scale the centre as well.
cMat4 SpherePlacement(const cVec3& centre, float radius) {
    return cMat4::UniformScaling(radius) * cMat4::Translation(centre);
}

}  // namespace

void SpherePrim::DrawPreview() {
    HandleMeshEntry* entry = GetHandleMesh("ToolsPresets//Sphere2.obj", false);
    if (!entry->Render) return;
    DrawPreviewMesh(entry->Render, SpherePlacement(SP.SP.Pos, SafeRadius(SP.SP.Radius)));
}

void SpherePrim::PushToPlacer() {
    SP.centreHandle->Pos = SP.SP.Pos;
    SP.radiusHandle->Radius = SafeRadius(SP.SP.Radius);
}

// In surface mode a sphere mesh is merged with a world placement; otherwise a dab is stamped in
// volume units. A radius of 0 merges nothing.
void SpherePrim::MergeIntoVolume(VolumeObject* volume, int mode) {
    if (!volume) return;
    const float radius = SafeRadius(SP.SP.Radius);
    if (radius <= 0) return;
    if (volume->surfaceMode) {
        MergeSphereMesh(volume, radius, SpherePlacement(SP.SP.Pos, radius), mode);
        return;
    }
    // The conversions change their argument in place, so they work on copies and the shape keeps
    // its world values.
    float r = radius;
    volume->WorldLengthToVolume(r);
    cVec3 p = SP.SP.Pos;
    volume->WorldToVolume(p);
    SegmentDabRecord dab;
    // A segment whose two ends coincide is a sphere.
    dab.p0 = dab.p1 = p;
    dab.r0 = dab.r1 = r;
    dab.kind = mode == 0 ? 0 : 1;
    // The stamp is the plain sphere: a brush's own field, if one is switched
    // in, is set aside for it.
    const bool alternative = UseAltSegmentField;
    UseAltSegmentField = false;
    volume->ApplySegmentDab(dab);
    UseAltSegmentField = alternative;
}

// Bit 0x10000 is the mask of the DetailsLevel row, which therefore appears only in surface mode,
// where the detail level has an effect.
int SpherePrim::GetMemberMask() { return IsCurrentVolumeInSurfaceMode() ? 0x10001 : 1; }

// Any edit goes back through SetSphere, so a negative radius typed in the panel becomes 0.
bool SpherePrim::OnMemberChanged(void*, void*, void*, void*) {
    SP.SetSphere(SP.SP.Pos.x, SP.SP.Pos.y, SP.SP.Pos.z, SafeRadius(SP.SP.Radius));
    return true;
}

}  // namespace voxel

QUIL_MEMBERS(voxel::SpherePrim)
{
    GetTypeHandler<_float>();
    GetTypeHandler<CtrlFSlider>();
    voxel::MemberRegistrar r{this};
    // Static, so the address handed to the registrar stays valid after this call.
    static FloatSliderRange details{0.1f, 4.0f, 1.0f, 1.0f, 0};
    r.Delim("4");
    r.Delim("Pos");
    r.Value<_float>(&SP.SP.Pos.x, "%$x");
    r.Value<_float>(&SP.SP.Pos.y, "%$y");
    r.Value<_float>(&SP.SP.Pos.z, "%$z");
    r.Value<_float>(&SP.SP.Radius, "%Radius");
    r.mask = 0x10000;
    r.Value<CtrlFSlider>(&DetailsLevel, "DetailsLevel", true, &details);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
