#pragma once
// The navigation bindings: an ordered list of events, each mapping a key and
// button combination plus conditions to one navigation action, and the
// navigation zone along the edges of the 3D view. The options keep one
// NaviSystem ("Navi", navigation section); whole sets are exchanged as
// "*.Navigation" files in "NavigationPresets/". Main thread only.

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"

namespace ui {

// The actions of "NAVIEVENTS", value = position.
enum NaviAction : int {
    kNaviMoveScreen = 0,
    kNaviMoveZX,
    kNaviMoveYZ,
    kNaviMoveXY,
    kNaviScale,
    kNaviRotate,
    kNaviRoll,
    kNaviScreenRotate,
    kNaviScreenRoll,
    kNaviFov,
    kNaviMoveMtl,
    kNaviScaleMtl,
    kNaviRotateMtl,
    kNaviAspectMtl,
    kNaviHome,
    kNaviPickPivot,
    kNaviTweakPenParams,
    kNaviTweakDepth,
    kNaviTweakRadius,
    kNaviTweakRotation,
    kNaviTweakFalloff,
    kNaviTweakOpacity,
    kNaviTweakSpecular,
    kNaviMoveUv,
    kNaviZb,
    kNaviActionCount
};

class NaviEvent : public BaseClass {
    QUIL_REFLECTED(NaviEvent)
    NaviEvent() = default;

    // Removes the event from the options' bindings; it lives on in
    // DeletedNaviEvents until the next navigation step.
    void DelEvnt();
    // Opens the key-capture window for this event (refused while a capture
    // is armed).
    void AssignSequence();
    // The per-frame step of the capture window.
    bool CaptureKeysStep();

    // The codes of the key text, parsed once (when the list is empty).
    const DynArray<int>& Codes();
    // False for the pen tweaks and for events with a mouse button.
    bool IsKeyboardOnly();

    DynArray<int> codes;  // not saved
    _str Keys;            // key names joined by "+"
    int ActionType = kNaviMoveScreen;
    float XScale = 1.0f, YScale = 1.0f;
    bool InsideObject = true, OutsideObject = true, InNaviZone = false;
    bool InPerspective = true, InOrthography = true, OnlyInUV = false;
    bool SwapXY = false, NotStrict = false;
};

class NaviSystem : public BaseClass {
    QUIL_REFLECTED(NaviSystem)
    NaviSystem() = default;
    void ResetMembers(void* obj) override;

    // Asks for a preset file and loads it into the options' bindings.
    void UseExistingNavi();
    // Asks for a file name and saves the options' bindings there.
    void StoreNaviPreset();
    // A default event at the front of the list.
    void AddEvent();

    bool HasActiveEvent() const { return activeEvent != -1; }

    ClassArray<NaviEvent> Events;
    int NaviZoneWidth = 64;
    bool DisplayNaviZone = false;
    float NaviZoneOpacity = 0.3f;

    // Run-time state of the navigation step (not saved).
    int activeEvent = -1;
    float lastX = 0, lastY = 0;
    float pressX = 0, pressY = 0;
    float idleX = 0, idleY = 0;
    float startRadius = 1, startDepth = 0, startSmooth = 0, startRotation = 0;
    float startPivot[3] = {0, 0, 0};
    bool startPivotValid = false;
};

// The options' bindings ("Navi").
NaviSystem& NaviScheme();
// Events removed by DelEvnt, freed at the start of the next navigation step.
ClassArray<NaviEvent>& DeletedNaviEvents();
// Set while a key-capture window collects keys.
extern bool KeyCaptureArmed;

// Fills "NAVIEVENTS" when it is still empty.
void FillNaviEventNames();
// The codes of a key text: split at "+,.;\r\n\t- ", each piece upper-cased
// and looked up in the key-name table; unknown names dropped.
void ParseNaviKeys(const char* text, DynArray<int>& out);
// Drops the events that "SPACE" (exactly) triggers with NAVI_MOVE_UV.
void RemoveSpaceUvEvents(NaviSystem& system);
// Empties the bindings and reads the file into them, then drops the SPACE
// events of NAVI_MOVE_UV; false when the file could not be read (the
// bindings then stay reset).
bool LoadNaviPresetFile(NaviSystem& system, const char* path);
// The shipped default set.
constexpr const char* kDefaultNaviPreset = "NavigationPresets/Quillom.navigation";

// One frame of a key capture from the held codes (ascending, 1..254, each
// with a name): the capture state machine without the window. Returns true
// when the capture is over (text written, or Esc).
bool CaptureKeysFrame(NaviEvent& event, const int* held, int heldCount);

}  // namespace ui
