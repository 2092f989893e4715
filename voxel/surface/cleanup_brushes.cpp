// CleanClay, HookBase and PinHoles: their class-wide parameters, defaults
// and registration (see cleanup_brushes.h).
#include "voxel/surface/cleanup_brushes.h"

#include "ClassEngine/slider_range.h"
#include "voxel/surface/clay_brushes.h"

namespace voxel {

// Each default stands twice, here and in the class's constructor: these hold until the first
// instance is built, and every construction assigns them again. Change both together.
float CleanClay::Detail = 0.5f;
int CleanClay::CollisionAction = kCleanReduce;
int CleanClay::strokeDabs = 0;
float CleanClay::averageTarget = 0.0f;
uint8_t CleanClay::reconstructOnSurface = 1;

float HookBase::Detail = 0.0f;
float HookBase::Smoothing = 0.0f;
int HookBase::ActionType = kCollisionMerge;
int HookBase::ActionList = kActionNone;

float PinHoles::Detail = 1.2f;
float PinHoles::Smoothing = 0.1f;
uint8_t PinHoles::classFlag = 0;

CleanClay::CleanClay() {
    Detail = 0.5f;
    CollisionAction = kCleanReduce;
    // A new brush starts a stroke afresh, like its settings.
    strokeDabs = 0;
    // Just a neutral start: AVERAGE measures its own target on the first dab, which it recognises
    // by strokeDabs.
    averageTarget = 0.0f;
    reconstructOnSurface = 1;
}

HookBase::HookBase() {
    Detail = 0.0f;
    Smoothing = 0.0f;
    ActionType = kCollisionMerge;
    ActionList = kActionNone;
}

// classFlag is not reset here, so its value outlives the construction of another instance.
PinHoles::PinHoles() {
    Detail = 1.2f;
    Smoothing = 0.1f;
}

void RegisterPinHoles() { RegisterOnce<PinHoles>(); }

// RunCleanClayAction depends on the CleanClay registered here.
void RegisterHookAndCleanClay() {
    RegisterOnce<HookBase>();
    RegisterOnce<CleanClay>();
}

}  // namespace voxel

// Slider (0, maximum, third) and enumerated members, class-wide.
#define CLEANUP_SLIDER(value, maximum, third) \
    SetPendingStatic();                       \
    AddMember<CtrlFSlider>(&value, #value, MemberTypeName<float>(), sizeof(float), \
                           new FloatSliderRange{0.0f, maximum, third, 1.0f, 0})
// The variable's name becomes the member's key, so renaming the variable renames the key. The
// member holds a position in values, whose order must match the constants: RECONSTRUCT comes
// third, and kCleanReconstruct is 2.
#define CLEANUP_INDEX(value, values) \
    SetPendingStatic();              \
    RegisterMember(this, GetTypeHandler<_index>(), &value, #value, values, GetClassName(), 0, -1)

QUIL_MEMBERS(voxel::CleanClay)
{
    PendingFlags().Clear();
    // The slider ends at 3 but the dab clamps at 10, so a Detail of 5 set elsewhere passes the dab
    // unchanged.
    CLEANUP_SLIDER(Detail, 3.0f, 0.8f);
    // Presets and tool states keep the method under this key.
    CLEANUP_INDEX(CollisionAction, SharedEnumerator("CleanMethod", {"REDUCE", "DECIMATE", "RECONSTRUCT", "AVERAGE"}));
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::HookBase)
{
    PendingFlags().Clear();
    // A setting of these two sliders lasts only until HookBase next finishes a stroke, which
    // overwrites both.
    CLEANUP_SLIDER(Detail, 3.0f, 0.8f);
    CLEANUP_SLIDER(Smoothing, 1.0f, 0.9f);
    CLEANUP_INDEX(ActionType, SharedEnumerator("LCEnumerator", {"MERGE", "REPEL"}));
    CLEANUP_INDEX(ActionList, SharedEnumerator("ActionEnumerator", {"NONE", "REALTIME"}));
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

QUIL_MEMBERS(voxel::PinHoles)
{
    PendingFlags().Clear();
    CLEANUP_SLIDER(Detail, 3.0f, 0.8f);
    CLEANUP_SLIDER(Smoothing, 1.0f, 0.9f);
    PendingFlags().Clear();
}
QUIL_MEMBERS_END
