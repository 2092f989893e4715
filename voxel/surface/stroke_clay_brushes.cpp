// The clay brushes that shape along the stroke (see stroke_clay_brushes.h).
#include "voxel/surface/stroke_clay_brushes.h"

#include "ClassEngine/slider_range.h"
#include "voxel/surface/vertex_brush.h"

namespace voxel {

// These values belong to the classes, so all instances of a brush share one set. The initialisers
// match what the constructors assign.
ClayCoreParams Ripple::core;
float Ripple::frecuency = 0.5f;
ClayNoiseParams Ripple::noise;
ClayBlendParams Ripple::blend;
ClayCoreParams ExtrudeClay::core;
int ExtrudeClay::dir = kExtrudeVertexNormal;
ClayNoiseParams ExtrudeClay::noise;
ClayBlendParams ExtrudeClay::blend;
ClayCoreParams WrinkleClay::core;
ClayBlendParams WrinkleClay::blend;
ClayCoreParams SmudgeClay::core{1.2f, 0.05f};
ClayBlendParams SmudgeClay::blend;
bool SwirlClay::Strong = false;
ClayCoreParams SwirlClay::core;
ClayBlendParams SwirlClay::blend;

// Like the other four constructors, this writes the class-wide values, so making another instance
// resets the settings for those that exist.
Ripple::Ripple() {
    core = ClayCoreParams{};
    frecuency = 0.5f;
    noise = ClayNoiseParams{};
    blend = ClayBlendParams{};
}
ExtrudeClay::ExtrudeClay() {
    core = ClayCoreParams{};
    dir = kExtrudeVertexNormal;
    noise = ClayNoiseParams{};
    blend = ClayBlendParams{};
}
WrinkleClay::WrinkleClay() {
    core = ClayCoreParams{};
    blend = ClayBlendParams{};
}
SmudgeClay::SmudgeClay() {
    // Smudge alone starts from its own first two core values; they must agree with the initialiser
    // of SmudgeClay::core.
    core = ClayCoreParams{1.2f, 0.05f};
    blend = ClayBlendParams{};
}
SwirlClay::SwirlClay() {
    Strong = false;
    core = ClayCoreParams{};
    blend = ClayBlendParams{};
}

// Copies the value, so a later change of frecuency has no effect on VertexBrushRule until this is
// called again.
void Ripple::SetVertexRule() { VertexBrushRule.frecuency = frecuency; }
void ExtrudeClay::SetVertexRule() {
    // A dir outside 0 to 5 falls back to the vertex normal: 7 is passed on as 0, while 5 is kept.
    VertexBrushRule.extrudeDirection = dir >= kExtrudeVertexNormal && dir <= kExtrudeAvgNormal ? dir : kExtrudeVertexNormal;
}

}  // namespace voxel

QUIL_MEMBERS(voxel::Ripple)
{
    PendingFlags().Clear();
    RegisterCoreBlock(core);
    SetPendingStatic();
    AddMember<CtrlFSlider>(&frecuency, "frecuency", MemberTypeName<float>(), sizeof(float),
                           new FloatSliderRange{0.001f, 2.0f, 2.0f, 1.0f, 0});
    RegisterNoiseBlock(noise, {"Basic", "Perlin", "Perlin 2", "Voronoi 1", "Voronoi 2", "Voronoi 3", "Voronoi 4",
                               "Voronoi 5", "Voronoi Crackle", "Cell"});
    RegisterBlendBlock(blend);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::ExtrudeClay)
{
    PendingFlags().Clear();
    RegisterCoreBlock(core);
    QUIL_DELIMITER("D");
    QUIL_DELIMITER("Extrude direction");
    QUIL_DELIMITER("D");
    // dir holds the index into this list, so the order must follow the kExtrude constants: View is
    // 1, Avg Normal is 5.
    Enumerator* dirs = SharedEnumerator("dir", {"Vertex Normal", "View", "X", "Y", "Z", "Avg Normal"});
    SetPendingStatic();
    RegisterMember(this, GetTypeHandler<_index>(), &dir, "dir", dirs, GetClassName(), 0, -1);
    RegisterNoiseBlock(noise);
    RegisterBlendBlock(blend);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::WrinkleClay)
{
    PendingFlags().Clear();
    // Only two blocks are registered, because WrinkleClay has no noise values of its own; the same
    // holds for SmudgeClay and SwirlClay.
    RegisterCoreBlock(core);
    RegisterBlendBlock(blend);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::SmudgeClay)
{
    PendingFlags().Clear();
    RegisterCoreBlock(core);
    RegisterBlendBlock(blend);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::SwirlClay)
{
    PendingFlags().Clear();
    SetPendingStatic();
    // DabSteps reads Strong on each call, so a change here switches between equalising and the
    // late flips from the next call on.
    AddMember<_bool>(&Strong, "Strong", MemberTypeName<bool>(), sizeof(bool));
    RegisterCoreBlock(core, 1.0f);
    RegisterBlendBlock(blend);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
