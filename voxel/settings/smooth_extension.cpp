/*
 * Keeps the smoothing brush's settings, publishes them as reflected members and hands them to
 * SurfaceSmoothingDab on each dab. The settings are static, so a change made through one instance
 * holds for the others.
 */
#include "voxel/settings/smooth_extension.h"

#include "ClassEngine/slider_range.h"

namespace voxel {

float TSmooth::Smoothness = 0.7f;
bool TSmooth::tangent = true;
int TSmooth::Method = 0;

TSmooth::TSmooth() {
    Smoothness = 0.7f;
    tangent = true;
    Method = 0;
}

void TSmooth::ApplyDab() {
    // The negated test also turns NaN into 0; 1.5 becomes 1, and the clamped value is stored back
    // in the shared setting.
    Smoothness = !(Smoothness > 0) ? 0.0f : Smoothness > 1 ? 1.0f : Smoothness;
    SurfaceSmoothingDab(Smoothness, tangent, Method);
}

void RegisterSmoothExtension() {
    for (int i = 0; i < VoxelExtensionCount(); ++i)
        if (dynamic_cast<TSmooth*>(VoxelExtensionAt(i))) return;
    RegisterVoxelExtension(new TSmooth());
}

}  // namespace voxel

QUIL_MEMBERS(voxel::TSmooth)
{
    PendingFlags().Clear();
    SetPendingStatic();
    AddMember<CtrlFSlider>(&Smoothness, "Smoothness", MemberTypeName<float>(), sizeof(float),
                           new FloatSliderRange{0.0f, 1.0f, 0.7f, 1.0f, 0});
    SetPendingStatic();
    AddMember<_bool>(&tangent, "tangent", MemberTypeName<bool>(), sizeof(bool));
    Enumerator* methods = EnumeratorRegistry::GetOrCreate("Method");
    // The enumerator is looked up by name, so the names are added only while it has none.
    if (methods->OwnCount() == 0)
        for (const char* k : {"Smoothing", "Relaxation"}) methods->AddName(k);
    SetPendingStatic();
    RegisterMember(this, GetTypeHandler<_index>(), &Method, "Method", methods, GetClassName(), 0, -1);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
