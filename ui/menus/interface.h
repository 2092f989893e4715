#pragma once
// The interface as the frame step builds and reads it: the build (and
// rebuild) of the whole interface, its main dock space, the work viewport and
// work area it lays out and the interface option of the options dialog.

namespace ui {

// Builds the whole interface (menus, docks and panels); also used to rebuild
// it after a size change: BuildMainInterface (ui/menus/main_interface.h).
void BuildInterface();

// The frame's viewport step: the camera's view-projection into the render
// facade, the screen and work rectangles (x, y, width, height in client
// pixels; the work rectangle inside the central dock space when it exists),
// the scissor over the screen. The work rectangle goes to workViewport; false
// without a camera (the viewport stays).
bool SetupVPTM(float workViewport[4]);

// The main dock space of the interface exists (ui/kit/docking.cpp); while it
// does not, the frame step ends after the first-frame set-up.
bool HasMainDockSpace();
// The interface option that the options dialog may change: the compact
// layout switch (ui/menus/main_interface.cpp).
int InterfaceOption();
// The work area rectangle (x, y, width, height) that the last viewport step
// set (ui/options/draw2d.cpp); false while it has no size.
bool WorkArea(float out[4]);

}  // namespace ui
