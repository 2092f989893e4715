#pragma once
// The camera and light controls at the right end of the room-tab row, the
// "SELECT_VIEW" menu beside them and the floating "NAVIGATOR" panel. The
// buttons start a navigation drag or run a view command; the drags and the
// camera, background and scheme work belong to the navigation services
// (ui/options/navigation.h). Main thread only.

#include <cstdint>

namespace ui {

class BaseWidget;

// The tint of the navigation icons (full while hovered, alpha masked by 0xA0
// otherwise).
extern uint32_t NavigationIconColour;
// The light or dark 4 x 4 sheet of navigation icons, each loaded once.
int GetNavigationIcons();
// Adds the icon row, its value labels and the "SELECT_VIEW" menu to the
// container (the room-tab row); null puts them on the top bar.
void BuildNavigationBar(BaseWidget* container);
// Creates the "NAVIGATOR" panel and its three drag buttons.
void BuildNavigatorPanel();
// The command of every "SELECT_VIEW" item; true.
bool SelectViewCommand(int code);
// The turn that follows the top (0, 0, -1) and bottom (0, 0, 1) views: those
// views keep the camera the standard view gave them, so nothing changes for
// these codes; true.
bool CameraViewCommand(int code, int b, int c);

}  // namespace ui
