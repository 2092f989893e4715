// The six clay brushes as voxel tool extensions (see clay_brushes.h).
#include "voxel/surface/clay_brushes.h"

#include <typeinfo>

#include "ClassEngine/slider_range.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/surface/general_brush.h"
#include "voxel/surface/stroke_clay_brushes.h"

namespace voxel {

Enumerator* SharedEnumerator(const char* name, std::initializer_list<const char*> names) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    // Only the first caller's names take effect: a later class passing other names under the same
    // key gets the first list back, and its stored index is read against that list.
    if (e->OwnCount() == 0)
        for (const char* n : names) e->AddName(n);
    return e;
}

// These initial values repeat what the constructors below assign, so a changed default has to be
// changed in both places.
ClayCoreParams ZidoDozi::core;
ClayNoiseParams ZidoDozi::noise;
ClayBlendParams ZidoDozi::blend;
ClayCoreParams TubeClay::core;
ClayNoiseParams TubeClay::noise;
ClayBlendParams TubeClay::blend;
ClayCoreParams CreaseClay::core{0.0f, 0.0f};
// Detail equals the struct's default; Smoothing is 0.05 instead of 0.1, which makes the early
// smoothing strength, 1 - Smoothing, 0.95 instead of 0.9.
ClayCoreParams InflateClay::core{1.2f, 0.05f};
bool InflateClay::useFalloff = true;
ClayNoiseParams InflateClay::noise;
ClayBlendParams InflateClay::blend;
ClayCoreParams FlattenClay::core{1.2f, 0.05f};
bool FlattenClay::pullfaces = false;
ClayCoreParams BuildClay::core;
ClayNoiseParams BuildClay::noise;
ClayBlendParams BuildClay::blend;

// The blocks are static, so constructing a further instance also resets values set through an
// existing one. RegisterOnce looks for the class before it calls new, which keeps a repeated
// registration from doing this.
ZidoDozi::ZidoDozi() {
    core = ClayCoreParams{};
    noise = ClayNoiseParams{};
    blend = ClayBlendParams{};
}
TubeClay::TubeClay() {
    core = ClayCoreParams{};
    noise = ClayNoiseParams{};
    blend = ClayBlendParams{};
}
CreaseClay::CreaseClay() { core = ClayCoreParams{0.0f, 0.0f}; }
InflateClay::InflateClay() {
    core = ClayCoreParams{1.2f, 0.05f};
    useFalloff = true;
    noise = ClayNoiseParams{};
    blend = ClayBlendParams{};
}
FlattenClay::FlattenClay() {
    core = ClayCoreParams{1.2f, 0.05f};
    pullfaces = false;
}
BuildClay::BuildClay() {
    core = ClayCoreParams{};
    noise = ClayNoiseParams{};
    blend = ClayBlendParams{};
}

// The clamped values go into the static blocks before the first symmetry copy runs, so all copies
// of a dab work with the same numbers.
void ClayBrush::ApplyDab() {
    if (ClayCoreParams* c = Core()) {
        // The limit is wider than the slider's 0 to 3: a Detail of 5 set by other means stays,
        // while 12 becomes 10. The lower bound keeps the divisor in ClayTargetEdge from falling
        // below 1.
        c->Detail = ClampInto(c->Detail, 0.0f, 10.0f);
        c->Smoothing = ClampInto(c->Smoothing, 0.0f, 1.0f);
    }
    // Each octave costs a noise sample per vertex: held to the slider's range.
    if (ClayNoiseParams* n = Noise()) n->deph = n->deph < 0 ? 0 : n->deph > 8 ? 8 : n->deph;
    ApplyDabToCurrentVolume([this](const comms::cMat4&) { RunClayDab(*this); });
}

void ClayBrush::RegisterCoreBlock(ClayCoreParams& core, float smoothingStep) {
    // The mark is set anew before each member with a class-wide address; a per-instance member
    // such as Airbrush goes without it.
    SetPendingStatic();
    AddMember<CtrlFSlider>(&core.Detail, "Detail", MemberTypeName<float>(), sizeof(float),
                           new FloatSliderRange{0.0f, 3.0f, 0.8f, 1.0f, 0});
    SetPendingStatic();
    AddMember<CtrlFSlider>(&core.Smoothing, "Smoothing", MemberTypeName<float>(), sizeof(float),
                           new FloatSliderRange{0.0f, 1.0f, smoothingStep, 1.0f, 0});
}

void ClayBrush::RegisterNoiseBlock(ClayNoiseParams& noise, std::initializer_list<const char*> basisNames) {
    QUIL_DELIMITER("D");
    QUIL_DELIMITER("Procedural Noise");
    QUIL_DELIMITER("D");
    SetPendingStatic();
    AddMember<CtrlFSlider>(&noise.noisefac, "noisefac", MemberTypeName<float>(), sizeof(float),
                           new FloatSliderRange{0.0f, 10.0f, 0.0f, 1.0f, 0});
    SetPendingStatic();
    AddMember<CtrlFSlider>(&noise.noisesize, "noisesize", MemberTypeName<float>(), sizeof(float),
                           new FloatSliderRange{0.0f, 10.0f, 0.25f, 1.0f, 0});
    SetPendingStatic();
    AddMember<_bool>(&noise.hard, "hard", MemberTypeName<bool>(), sizeof(bool));
    // The position of a name is what gets stored, so the order matters. BasisCode() skips 1: with
    // this default list "Perlin" at index 1 gives code 2 and "Voronoi Crackle" at index 7 gives 8.
    Enumerator* basis = SharedEnumerator(
        "noisebasis", basisNames.size() ? basisNames
                                        : std::initializer_list<const char*>{"Basic", "Perlin", "Voronoi Inward",
                                                                             "Voronoi 2", "Voronoi 3", "Voronoi 4",
                                                                             "Voronoi 5", "Voronoi Crackle"});
    SetPendingStatic();
    RegisterMember(this, GetTypeHandler<_index>(), &noise.noisebasis, "noisebasis", basis, GetClassName(), 0, -1);
    SetPendingStatic();
    AddMember<CtrlISlider>(&noise.deph, "deph", MemberTypeName<int>(), sizeof(int), new IntSliderRange{0, 8, 1});
}

void ClayBrush::RegisterBlendBlock(ClayBlendParams& blend) {
    QUIL_DELIMITER("D");
    QUIL_DELIMITER("Tool Blend Factors");
    QUIL_DELIMITER("D");
    // The positions in this list and the next must match kCollisionMerge, kCollisionRepel,
    // kActionNone and kActionRealtime, because RunClayDab compares the stored indices with those
    // constants.
    Enumerator* collision = SharedEnumerator("LCEnumerator", {"MERGE", "REPEL"});
    SetPendingStatic();
    RegisterMember(this, GetTypeHandler<_index>(), &blend.CollisionAction, "CollisionAction", collision,
                   GetClassName(), 0, -1);
    Enumerator* actions = SharedEnumerator("ActionEnumerator", {"NONE", "REALTIME"});
    SetPendingStatic();
    RegisterMember(this, GetTypeHandler<_index>(), &blend.ActionList, "ActionList", actions, GetClassName(), 0, -1);
}

void RegisterClayBrushes() {
    // The order of the built-in list, which fixes their mode numbers.
    RegisterOnce<GeneralBrush>();
    RegisterOnce<WrinkleClay>();
    RegisterOnce<FlattenClay>();
    RegisterOnce<Ripple>();
    RegisterOnce<SwirlClay>();
    RegisterOnce<InflateClay>();
    RegisterOnce<SmudgeClay>();
    RegisterOnce<TubeClay>();
    RegisterOnce<SnakeClay>();
    RegisterOnce<ExtrudeClay>();
    RegisterOnce<CreaseClay>();
    RegisterOnce<BuildClay>();
    RegisterOnce<ZidoDozi>();
}

}  // namespace voxel

QUIL_MEMBERS(voxel::ZidoDozi)
{
    // Cleared on entry so that no flag left pending earlier reaches the first member, and again at
    // the end so that none carries over to a later registration.
    PendingFlags().Clear();
    RegisterCoreBlock(core);
    RegisterNoiseBlock(noise);
    RegisterBlendBlock(blend);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::TubeClay)
{
    PendingFlags().Clear();
    RegisterCoreBlock(core);
    RegisterNoiseBlock(noise);
    RegisterBlendBlock(blend);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::CreaseClay)
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::InflateClay)
{
    PendingFlags().Clear();
    RegisterCoreBlock(core);
    // Registered between class-wide members but without SetPendingStatic, because its address lies
    // in the instance.
    QUIL_MEMBER(_bool, Airbrush);
    SetPendingStatic();
    AddMember<_bool>(&useFalloff, "useFalloff", MemberTypeName<bool>(), sizeof(bool));
    RegisterNoiseBlock(noise);
    RegisterBlendBlock(blend);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::FlattenClay)
{
    PendingFlags().Clear();
    // No noise or blend block follows, in keeping with Noise() and Blend(), which return null for
    // this class; its dabs therefore skip the real-time repair.
    RegisterCoreBlock(core);
    SetPendingStatic();
    AddMember<_bool>(&pullfaces, "pullfaces", MemberTypeName<bool>(), sizeof(bool));
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::BuildClay)
{
    PendingFlags().Clear();
    RegisterCoreBlock(core);
    RegisterNoiseBlock(noise);
    RegisterBlendBlock(blend);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
