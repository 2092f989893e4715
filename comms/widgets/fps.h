#pragma once
// The frame-rate overlay of widget layer 4: "%s FPS" or "Paused" in a soft
// rounded box that fades in while the timer delivers a rate and out when it
// does not. The user drags it anywhere; it then sticks to the nearest of the
// nine anchor points of the screen. It draws directly with the 2D overlay
// calls (no theme).

#include "comms/core/geometry.h"
#include "comms/core/math.h"
#include "comms/core/str.h"
#include "comms/widgets/widget.h"

namespace comms {

class cFpsDisplay : public cWidget {
public:
    cFpsDisplay(int anchor, float offsetX, float offsetY);

    bool OnKeyDown(int key) override;
    bool OnKeyUp(int key) override;
    bool OnMouseMove() override;
    void OnRender() override;

    // "Paused", or the rate without decimals followed by " FPS".
    static cStr Text(bool paused, float rate);
    // The shared fade: toward 1 while a rate (not 0) arrives, else toward 0,
    // at 5 per second.
    static float StepFade(float rate, float frameTime);
    static float& SharedFade();
    static float& LastRate();
    // The timer's answers; tests replace them.
    static float (*rateSource)();
    static bool (*pausedSource)();

    cVec2 offset{0, 0};
    int anchor = 0;
    cBounds2 zone{1e30f, 1e30f, -1e30f, -1e30f};
    bool dragging = false;
    cBounds2 rect{1e30f, 1e30f, -1e30f, -1e30f};
    cVec2 lastPointer{0, 0};
};

}  // namespace comms
