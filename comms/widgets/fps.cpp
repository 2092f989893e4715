/*
 * Draws a small frame-rate box that the user can drag. Each render steps a fade shared by all
 * displays, builds the text from the last non-zero rate, then places the box by an anchor of the
 * viewport plus an offset. The key and mouse handlers only change the offset and the dragging
 * flag. OnRender does the rest: it picks the nearest anchor, clamps the offset and stores the
 * rectangle that the next click is tested against.
 */
#include "comms/widgets/fps.h"

#include <algorithm>

#include "ClassEngine/hooks.h"
#include "comms/core/input.h"
#include "comms/core/timer.h"
#include "comms/widgets/anchors.h"
#include "comms/widgets/control_util.h"
#include "comms/widgets/widget_hooks.h"

namespace comms {

namespace {

float TimerRate() { return cTimer::GetFps(); }
bool TimerPaused() { return cTimer::IsPaused(); }

// The display font, looked up once.
int DisplayFont() {
    static int font = -2;
    // A result of -1 counts as unresolved just like the initial -2, so the lookup repeats at each
    // call until FindFont returns something else.
    if (font == -2 || font == -1) font = widget_hooks::FindFont("Comic Sans MS BI24");
    return font;
}

bool ViewTurned() {
    const hooks::EngineSettings s = hooks::GetEngineSettings();
    return s.homeButtonOnTheRight || s.homeButtonOnTheLeft;
}

const cVec2& Pointer() { return cInput::GetOrientedMousePos(); }

}  // namespace

float (*cFpsDisplay::rateSource)() = &TimerRate;
bool (*cFpsDisplay::pausedSource)() = &TimerPaused;

float& cFpsDisplay::SharedFade() {
    static float fade = 0;
    return fade;
}

float& cFpsDisplay::LastRate() {
    static float rate = 0;
    return rate;
}

cFpsDisplay::cFpsDisplay(int a, float offsetX, float offsetY) : offset(offsetX, offsetY), anchor(a) {}

cStr cFpsDisplay::Text(bool paused, float rate) {
    if (paused) return cStr("Paused");
    const cStr number = cStr::Format("%.0f", double(rate));
    return cStr::Format("%s FPS", number.text);
}

float cFpsDisplay::StepFade(float rate, float frameTime) {
    float& fade = SharedFade();
    float direction = -1;
    // A rate of 0 leaves LastRate alone, so the box fades out still showing the last real number
    // instead of "0 FPS".
    if (rate != 0) {
        LastRate() = rate;
        direction = 1;
    }
    // A full fade takes 0.2 seconds; a frame of 0.02 seconds moves it by 0.1.
    fade = std::clamp(fade + frameTime * direction * 5, 0.f, 1.f);
    return fade;
}

bool cFpsDisplay::OnKeyDown(int key) {
    // While captured, every key press is swallowed, so nothing else reacts in the middle of a
    // drag.
    if (IsWidgetCaptured(this)) return true;
    if (key == kKeyLeftButton && RectContains(rect, Pointer())) {
        lastPointer = Pointer();
        dragging = true;
        CaptureWidget(this);
        return true;
    }
    return false;
}

bool cFpsDisplay::OnKeyUp(int key) {
    if (!dragging) return false;
    if (key == kKeyLeftButton) {
        dragging = false;
        // The capture may have passed to another widget during the drag, so it is given up only if
        // still held here.
        if (IsWidgetCaptured(this)) ReleaseWidgetCapture();
    }
    return true;
}

bool cFpsDisplay::OnMouseMove() {
    if (!dragging) return false;
    const cVec2 p = Pointer();
    offset.x += p.x - lastPointer.x;
    offset.y += p.y - lastPointer.y;
    lastPointer = p;
    return true;
}

void cFpsDisplay::OnRender() {
    // StepFade must run before Text, because it stores the rate that LastRate hands to the text. A
    // null source counts as rate 0.
    const float fade = StepFade(rateSource ? rateSource() : 0, cTimer::GetFrameTime());
    const cStr text = Text(pausedSource && pausedSource(), LastRate());
    const bool turned = ViewTurned();
    const cBounds2 area = MainViewportArea(turned);
    const int font = DisplayFont();
    const float margin = 8;
    const float w = widget_hooks::MeasureText(font, text.text), h = widget_hooks::FontHeight(font);
    auto place = [&] {
        cBounds2 box{0, 0, w + 2 * margin, h + 2 * margin};
        AlignToAnchor(box, anchor, area);
        box.Offset(offset);
        return box;
    };
    cBounds2 box = place();
    if (dragging || zone.IsEmpty()) {
        const int nearest = NearestAnchor(area, box, nullptr, nullptr);
        if (nearest != anchor || zone.IsEmpty()) {
            anchor = nearest;
            // The offset is expressed again relative to the new anchor, so the box does not jump
            // when the anchor changes.
            offset = AnchorPoint(box, anchor) - AnchorPoint(area, anchor);
        }
        zone = AnchorZone(area, box, anchor);
    } else {
        // The zone as offsets from its own anchor point, so that it holds
        // for any size of the area.
        const cVec2 z = AnchorPoint(zone, anchor);
        // With a zone from 0 to 300 and its anchor point at 300, offset.x stays within -300 to 0.
        // The max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        offset.x = std::clamp(offset.x, zone.x0 - z.x, std::max(zone.x0, zone.x1) - z.x);
        offset.y = std::clamp(offset.y, zone.y0 - z.y, std::max(zone.y0, zone.y1) - z.y);
        box = place();
    }
    rect = box;
    if (dragging) widget_hooks::FillRect(zone, cColor(10 / 255.f, 35 / 255.f, 105 / 255.f, 100 / 255.f), turned);
    const cColor white(1, 1, 1, 0.3f * fade), whiteRim(1, 1, 1, 0);
    widget_hooks::DrawSoftBox(box, 10, 8, 20, white, whiteRim, turned);
    cBounds2 inner{box.x0 + 4, box.y0 + 4, box.x1 - 4, box.y1 - 4};
    const cColor blue(0, 0, 1, 0.3f * fade), blueRim(0, 0, 1, 0);
    widget_hooks::DrawSoftBox(inner, 10, 8, 20, blue, blueRim, turned);
    widget_hooks::DrawText(font, text.text, box.x0 + margin, box.y1 - margin, cColor(1, 1, 0, 0.8f * fade), 64, turned);
}

}  // namespace comms
