// The kit's numeric slider: compact value field or track with knob and value
// box.
#include "ui/kit/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/services/font_pages.h"
#include "app/input/input_boxes.h"
#include "comms/core/parsefloat.h"
#include "comms/core/winmain.h"
#include "ui/options/draw2d.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/options/option_values.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/text_draw.h"
#include "ui/kit/text_widgets.h"

namespace ui {

namespace {

constexpr int kSkinInputField = -13;
// Measure takes 10 off the width, then this box and a gap of 5, which makes the 60 that Mouse
// subtracts as a plain number. A change here has to be carried into Mouse's 55, 60 and 61 too.
constexpr float kBoxWidth = 45;

float PointerX() { return float(Input().MouseX); }
float PointerY() { return float(Input().MouseY); }

bool Dragging(const BaseWidget& w) { return (w.State & kStateActive) != 0; }

uint32_t WithAlpha(uint32_t rgb, uint32_t alpha) { return (rgb & 0xFFFFFFu) | (alpha & 0xFF000000u); }
// Shifting down by 25 and up by 24 halves the alpha, 0xFF becoming 0x7F, and leaves the colour
// bits alone.
uint32_t HalfAlpha(uint32_t c) { return (c & 0xFFFFFFu) | ((c >> 25) << 24); }

}  // namespace

std::string FormatSliderValue(float shown, float scale) {
    char text[64];
    // Rounded from the float's own decimal digits, so that 0.005 shows
    // "0.01" although its binary value lies just below.
    std::snprintf(text, sizeof text, "%.7g", double(shown));
    const double d = std::strtod(text, nullptr);
    const float g = std::fabs(shown);
    // A percentage is cut, not rounded: 57.9 gives "57%". Zero fails both range tests below and
    // lands in the last branch as "0"; 0.01 prints "0.01", 0.25 prints "0.250" and 250.6 prints
    // "251".
    if (scale == 100.0f)
        std::snprintf(text, sizeof text, "%d%%", int(shown));
    else if (g > 0 && g <= 0.01f)
        std::snprintf(text, sizeof text, "%.2f", d);
    else if (g > 0.01f && g <= 100)
        std::snprintf(text, sizeof text, "%.3f", d);
    else
        std::snprintf(text, sizeof text, "%.00f", d);
    return text;
}

SimpleSlider::SimpleSlider() { SimpleSlider::Reset(); }

// The delegated constructor runs Reset first, which registers the callbacks and sets the defaults;
// the assignments here then replace some of those defaults.
SimpleSlider::SimpleSlider(uint32_t colour, float* floatTarget, float minimum, float maximum) : SimpleSlider() {
    FloatTarget = floatTarget;
    Minimum = minimum;
    Maximum = maximum;
    Scale = 1.0f;
    Inverse = false;
    Colour = colour;
}

void SimpleSlider::Reset() {
    BaseWidget::Reset();
    FloatTarget = nullptr;
    IntTarget = nullptr;
    OwnValue = 0;
    Minimum = 0;
    Maximum = 1.0f;
    Scale = 1.0f;
    Inverse = false;
    WholeNumbers = false;
    Label.clear();
    LabelColour = 0xFFFFFFFFu;
    LabelSize = 12;
    Compact = true;
    DragAnchor = 0;
    Colour = opt::InterfaceColor1;
    SetCallback(kEventPaint, NewCallback(this, &SimpleSlider::Paint));
    SetCallback(kEventLeftDown, NewCallback(this, &SimpleSlider::Mouse, 1));
    SetCallback(kEventMouseMove, NewCallback(this, &SimpleSlider::Mouse, 0));
    SetCallback(kEventLeftUp, NewCallback(this, &ClickInside));
}

bool SimpleSlider::FitToLabel() {
    if (!Compact) return false;
    // A label 70 wide gives a width of 128. Measure then leaves a track of 68, and Paint allows
    // the label track + 10 = 78, so it fits uncut with 8 to spare.
    Width = float(app::MeasureTextWidth(Label.c_str())) + 58;
    return true;
}

float SimpleSlider::Display(float stored) const { return (Inverse ? 1.0f / stored : stored) * Scale; }

// Exact reverse of Display: with Inverse and a scale of 100, a stored 0.25 shows as 400, and 1 /
// (400 / 100) gives 0.25 again. A zero on the inverse side gives infinity, which the editing
// methods test for before they store.
float SimpleSlider::FromDisplay(float shown) const { return Inverse ? 1.0f / (shown / Scale) : shown / Scale; }

// A float target wins over an integer one, and OwnValue counts only when neither is bound.
// DragCompact and EditInBox test in the same order, so the value shown is the one they change.
float SimpleSlider::Value() const {
    if (FloatTarget) return *FloatTarget;
    if (IntTarget) return float(*IntTarget);
    return OwnValue;
}

std::string SimpleSlider::ValueText(float shown) const {
    // A count or an 8-bit channel has no decimals to show ("3", not "3.000").
    if (Scale != 100.0f && (WholeNumbers || (IntTarget && !FloatTarget))) {
        char text[32];
        // Halves round away from zero, so 2.5 shows "3".
        std::snprintf(text, sizeof text, "%ld", std::lround(double(shown)));
        return text;
    }
    return FormatSliderValue(shown, Scale);
}

// A width of 200 gives a length of 190, a box of 45 and a track of 140. In track mode a width of
// 90 leaves a length of 80, which is too short for a box, so the track takes all 80.
SimpleSlider::Geometry SimpleSlider::Measure(float value) const {
    Geometry g;
    const float length = Width - 10;
    g.track = length;
    g.box = kBoxWidth;
    if (Compact) g.box = std::min(g.box, length);
    if (length > 80 || Compact)
        g.track = length - g.box - 5;
    else
        g.box = 0;
    float k = 0;
    // Callers give a maximum above the minimum; anything else puts the knob
    // at the start.
    if (Maximum > Minimum) {
        // Taking off almost a half before rounding moves the knob down to the whole pixel it has
        // reached: 70.7 becomes 70.2 and then 70.
        k = std::nearbyint((value - Minimum) * g.track / (Maximum - Minimum) - 0.49999999999f);
        // A compact slider narrower than 60 has a negative track. The inner max keeps the upper
        // bound from falling below the lower one, which std::clamp requires.
        k = std::clamp(k, 0.0f, std::max(0.0f, g.track));
    }
    g.knob = k + 5;
    return g;
}

// Besides drawing, this step runs the compact drag and ends a drag in either mode once the button
// is up, so a release is noticed even when no mouse event reaches the slider.
bool SimpleSlider::Paint() {
    const float v = Value();
    const Geometry g = Measure(v);
    const float x = ScreenX, y = ScreenY, H = Height;
    const uint32_t text = opt::FontColor1;

    if (!Label.empty()) {
        char shown[256];
        FitTextEnd(Label.c_str(), shown, sizeof shown, g.track + 10);
        const float lx = x + (Compact ? 6 : 2);
        const float ly = Compact ? y + (H - 16) / 2 - 1 : y;
        DrawInterfaceText(shown, lx, ly, 10000, 0, LabelSize, WithAlpha(text, LabelColour));
        if (Compact) {
            static OnceTexture arrows;
            const int sheet = arrows.Get("textures/BothSideArrows.tga");
            const float cy = y + (H - 16) / 2;
            DrawIconCellAt(x - 3, cy, sheet, 16, 0, text);
            DrawIconCellAt(lx + float(app::MeasureTextWidth(shown)), cy, sheet, 16, 1, text);
        }
    }

    float trackLine = y + H - 3;
    if (g.box <= 0) {
        DrawLineZ1(x, trackLine, x + g.track + 10, trackLine, 0, HalfAlpha(text));
    } else {
        float bh = std::max(16.0f, H - 7), by = y + 3;
        // With a height of 20 the box keeps its minimum of 16 and starts 2 below the top instead
        // of 3, so it stays centred.
        if (H - 7 < 16) by = y + (H - bh) / 2;
        const float box[4] = {x + g.track + 16, by, g.box - 6, bh};
        const bool underLine = !Label.empty() || Compact;
        trackLine = underLine ? box[1] + box[3] : box[1] + box[3] / 2;
        const uint32_t outline = opt::EditAreaBorderColor1;
        DrawLineZ1(x, trackLine, box[0], trackLine, 0, Compact ? HalfAlpha(outline) : outline);
        const uint32_t fill = WithAlpha(IsHovered() ? opt::EditAreaBorderHighlightColor1 : opt::EditAreaColor1, Colour);
        static OnceTexture field;
        const int texture = field.Get("textures/borders/input_field.tga");
        // The handle only decides whether the skin can be used; without the picture a plain filled
        // rectangle with an outline stands in.
        if (texture >= 0) {
            const float region[4] = {0, 0, 1, 1};
            DrawSkinElement(box, kSkinInputField, region, fill, -1, 1, 1);
        } else {
            FillRect(box, 0, fill);
            DrawRectFrame(box, 0, outline);
        }
        const float px = PointerX(), py = PointerY();
        if (px >= box[0] && px < box[0] + box[2] && py >= box[1] && py < box[1] + box[3]) Cursor = 0;
        const std::string value = ValueText(Display(v));
        const float tw = float(app::MeasureTextWidth(value.c_str()));
        DrawInterfaceText(value.c_str(), box[0] + (box[2] - tw) / 2, box[1] + (box[3] - 16) / 2, 10000, 0, 12, text);
    }

    const bool left = LeftButtonDown();
    if (!Compact) {
        static OnceTexture knob;
        const int texture = knob.Get("textures\\stdbutton.tga");
        if (texture >= 0) {
            const int tex[3] = {texture, -1, -1};
            const float rect[4] = {x - 4 + g.knob, trackLine - 3, 9, 6};
            const float uv[4] = {0, 0, 1, 1};
            const uint32_t c[4] = {opt::ButtonsColor1, opt::ButtonsColor1, opt::ButtonsColor1, opt::ButtonsColor1};
            DrawShaderQuad(HudSmoothShader(), tex, rect, uv, c);
        }
        if (Dragging(*this) && left) {
            // During a track drag the pointer is held at least 2 pixels inside the top and bottom
            // edges, so it can't slip off the slider vertically; its horizontal position, which
            // sets the value, is kept.
            const float py = PointerY();
            if (py < y + 2 || py > y + H - 2)
                comms::SetCursorPosClient(Input().MouseX, int(std::clamp(py, y + 2, y + H - 2)), true);
        } else if (!left) {
            State &= uint8_t(~kStateActive);
        }
    } else if (Dragging(*this)) {
        if (left)
            DragCompact();
        else
            State &= uint8_t(~kStateActive);
    }
    return false;
}

// Paint calls this while the button is held. Movement is counted from DragAnchor, which moves up
// to the pointer once that movement has been used, so no distance is applied twice.
void SimpleSlider::DragCompact() {
    const int px = Input().MouseX;
    const int dx = px - DragAnchor;
    if (dx == 0) return;
    // A drag of 200 pixels crosses the whole displayed range, whatever the slider's width.
    float step = (Display(Maximum) - Display(Minimum)) / 200;
    // For an inverse float the step is one percent of the stored value per pixel instead, so it
    // doesn't depend on the reciprocal of a minimum that may be 0.
    if (Inverse && FloatTarget) step = *FloatTarget / 100;
    step = std::fabs(step);
    if (FloatTarget) {
        // Subtracting makes a drag to the right raise the shown reciprocal: a stored 0.5 moved 10
        // pixels becomes 0.45, and the display goes from 2 to about 2.22.
        float t = Inverse ? *FloatTarget - float(dx) * step : FromDisplay(Display(*FloatTarget) + float(dx) * step);
        if (std::isfinite(t)) *FloatTarget = std::clamp(t, Minimum, std::max(Minimum, Maximum));
        DragAnchor = px;
    } else if (IntTarget) {
        // Movement worth less than one unit leaves the anchor where it is and adds up. For a range
        // of 0 to 100 the step is 0.5, so one pixel does nothing and the second changes the value
        // by 1.
        const int t = int(float(dx) * step);
        if (t != 0) {
            *IntTarget = int(std::clamp(float(*IntTarget + t), Minimum, std::max(Minimum, Maximum)));
            DragAnchor = px;
        }
    } else {
        return;
    }
    SendEvent(kEventValueChanged);
}

void SimpleSlider::EditInBox(float boxX, float boxY) {
    char buf[app::kInputTextBoxSize];
    if (FloatTarget) {
        const float shown = Display(*FloatTarget);
        std::snprintf(buf, sizeof buf, std::fabs(shown) < 100 ? "%.4g" : "%.01f", double(shown));
    } else if (IntTarget) {
        std::snprintf(buf, sizeof buf, "%d", *IntTarget);
    } else {
        std::snprintf(buf, sizeof buf, "%.4g", double(Display(OwnValue)));
    }
    if (!app::InputTextBox(int(boxX), int(boxY), buf)) return;
    const float typed = comms::ParseFloat(buf);
    // A number that makes no value (0 into an inverse slider, an overflow)
    // keeps the old one.
    if (FloatTarget) {
        const float t = FromDisplay(typed);
        if (!std::isfinite(t)) return;
        *FloatTarget = t;
    } else if (IntTarget) {
        // The limits are doubles because a float can't hold 2147483647 exactly; clamping in float
        // could let through a value too big for int.
        if (!std::isfinite(typed)) return;
        *IntTarget = int(std::clamp(double(typed), -2147483648.0, 2147483647.0));
    } else {
        const float t = FromDisplay(typed);
        if (!std::isfinite(t)) return;
        OwnValue = t;
    }
    SendEvent(kEventValueChanged);
}

// Serves both events: down is 1 for a left press and 0 for a move. A press on the track starts a
// drag, later moves carry it on, and a press over the box opens the text edit.
bool SimpleSlider::Mouse(int down) {
    const float W = Width;
    // Counted from the track's start, 5 pixels inside the left edge, the same offset Measure adds
    // to the knob.
    const float xp = std::max(0.0f, PointerX() - ScreenX - 5);
    const bool overBox = xp > W - 55;
    Cursor = overBox ? 0 : 2;
    if (!down && !LeftButtonDown()) State &= uint8_t(~kStateActive);
    const Geometry g = Measure(Value());
    if (xp < W - 60 || Dragging(*this)) {
        if (down && Input().ViewPress) {
            State |= kStateActive;
            DragAnchor = Input().MouseX;
        }
        if (!Compact && Dragging(*this)) {
            // The track zone ends below W - 60, so dividing by W - 61 lets its last whole pixel
            // reach the maximum: with a width of 200, 139 / 139 gives Maximum. A drag can run past
            // that, hence the min below.
            float v = W - 61 > 0 ? Minimum + (Maximum - Minimum) * xp / (W - 61) : Minimum;
            v = std::min(v, Maximum);
            OwnValue = v;
            if (FloatTarget) *FloatTarget = v;
            if (IntTarget) *IntTarget = int(v);
            SendEvent(kEventValueChanged);
        }
    } else if (down && overBox && g.box > 0 && !ResizedFrame()) {
        EditInBox(ScreenX + g.track + 16, ScreenY + 3);
    }
    ClearViewPress();
    return true;
}

}  // namespace ui
