#pragma once
// The end of the frame step around the command line (EndOfFrameStep in
// app/startup/app_main.h) and the pieces of it that tests reach.

namespace comms {
class cFreeViewer;
}

namespace app {

// Keeps the orbit camera's projection in line with the orthographic switch
// of the navigation bar: a changed switch switches the camera (keeping its
// orthographic size); a camera switched by other means (a camera preset, a
// loaded scene, the keypad) carries the switch along. Nothing while a
// stroke is drawn along a curve or without a camera.
void SyncProjectionSwitch(comms::cFreeViewer* viewer, bool& orthographicSwitch, bool strokeAlongCurve);

}  // namespace app
