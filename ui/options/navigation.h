#pragma once
// The navigation system (navigation events, the action in progress, the pick
// saved when a pen-parameter tweak began), the navigation-device plug-ins and
// the overlay drawing of the navigation icons. The bindings themselves are
// ui/options/navi_system.h, their engine and the handle steps
// ui/options/navigation_steps.h, the plug-ins ui/options/nav_plugins.h.

#include <cstdint>

namespace scene {
struct SurfacePick;
}
namespace paint {
class NavyAcceptor;
}

namespace ui {

// Index of the navigation event whose action is in progress (-1 none), the
// number of navigation events and the action kind of event i ("NAVIEVENTS";
// -1 outside the list).
int NavActionIndex();
int NavEventCount();
int NavEventKind(int index);
// The pick record stored when the pen-parameter tweak in progress began;
// false when there is none.
bool TweakStartPick(scene::SurfacePick& out);
// While a pen-parameter tweak is under way (navigation actions 16 to 22),
// the pick stored when it began replaces `pick`: the pen stays where the
// tweak started. Otherwise nothing.
void ApplyPenModePick(scene::SurfacePick& pick);
// A camera transition runs or ended within the last 500 ms.
bool CameraTransitionRecent();
// Loads the navigation-device plug-ins; polls them once per frame.
void LoadNavPlugins();
void PollNavPlugins();
// Overlay drawing with the "hud" shader: a textured rectangle (x, y, width,
// height) with texture coordinates (u0, v0)-(u1, v1); a text; the flush of
// both.
void DrawHudImage(const char* texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                  uint32_t colour);
void DrawHudText(const char* text, float x, float y, float size, uint32_t colour);
void FlushHud();

// ---- the commands of the navigation bar
// Starts the navigation drag or runs the navigation command of the code
// (0 rotate, 1 move, 2 zoom, 3 home view, 4 light direction, 5 brightness,
// 6 ambient, 7 field of view, 32 field of view back to 50 degrees, 34 and 35
// frame the focus box or the pen area; 8 the aspect drag of a target; +256
// from the navigator and the handle rows). With a target the rotate, move,
// scale and aspect drags turn, move and scale it instead of the camera, and
// 3 asks it to centre itself.
bool NavigationButton(int code, paint::NavyAcceptor* target = nullptr);
// The text of the brightness, ambient and field-of-view labels (codes 105,
// 106, 107) while their drag runs.
const char* NavigationLabelText(int code);
// The camera to a standard view: 1 front, 2 back, 3 left, 4 right, 5 top,
// 6 bottom.
void SetStandardView(int view);
// Camera presets: 0 add the camera, 1 delete the current, 2 previous,
// 3 next.
void CameraPresetCommand(int operation);
// The rotation centre mode (0 pick point, 1 world centre, 2 last drawn
// point, 3 bounding box centre, 4 custom point).
void SetRotationCentreMode(int mode);
// The navigation settings dialog over the navigation scheme.
void ShowNavigationSettings();
// Loads "NavigationPresets/" + name + ".navigation" into the navigation
// scheme (its events emptied first, the SPACE events of action 23 dropped
// after).
void LoadNavigationScheme(const char* name);
// The dropped picture (Input().DroppedFile) becomes the reference image of
// the axis the camera looks along, and the placement editor opens; true.
bool UseDroppedPictureAsReference();

// ---- the application's hot keys (the bindings of the options and scripts)
// The hot keys offered a key-down; true when one took it (the slot
// hotKeysTakeKey; ui/options/hot_keys.cpp).
bool HotKeysTakeKey(int key);
// The hot keys offered a button press nobody took (code 1 left, 2 right, 4
// middle, 0 pointer move, which none takes); true when one took it.
bool HotKeysTakeButton(int buttonCode);
// The hot key of a command (text key without "$"): key code and the Ctrl,
// Alt and Shift it needs; false when it has none.
bool CommandHotKey(const char* command, int* key, bool* ctrl, bool* alt, bool* shift);
// Empties the hot-key list (the option "HotKeys").
void ClearHotKeys();
// Empties the event list of the navigation bindings.
void ClearNavigationEvents();

}  // namespace ui
