// The standard pen bar: stroke smoothing, inverted action, radius with its
// screen lock, focal shift, falloff, depth with its lock, smoothing degree,
// opacity, specular, the pressure toggles of these quantities and the paint
// channel switches; and the pen bar's layout step.
#include "ui/panels/pen_options_bar.h"

#include <algorithm>
#include <string>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_cursor.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/smooth_stroke_values.h"
#include "paint/strokes/modificators.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/shared_commands.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/commands/widget_state.h"
#include "ui/kit/icons.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/menus/main_interface.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/panels/pen_bar_controls.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"
#include "voxel/settings/extension.h"

namespace ui {

// The lock icons hold the addresses of these flags and flip them through FlipLock; RadiusLockOn
// and DepthLinkOn hand out the values.
bool ScreenRadiusLock = false;
bool DepthLock = false;

namespace {

// The option-bar slider width.
constexpr int kSliderWidth = 140;
constexpr int kSmoothStrokeWidth = 100;
constexpr int kKeyS = 'S';

// The option bar wins when it exists, else the pen panel is used. Both may be null, so the
// builders test the result before they add to it.
BaseWidget* Bar() { return OptionBarB() ? OptionBarB() : PenPanel; }

paint::BasicTool* Tool() { return paint::AnyToolActive() ? paint::GetActiveTool() : nullptr; }

// With no active tool the radius controls are still shown, since the radius they edit belongs to
// the shared pen.
bool UsesRadius(paint::BasicTool* t) { return !t || t->ShowsRadiusControls(); }

bool FlipLock(bool* lock) {
    if (lock) *lock = !*lock;
    return true;
}

// A 16 x 16 lock icon, vertically centred, showing the lock's state.
DrawTexRect* AddLockIcon(bool* lock, const char* hintKey, const char* name) {
    BaseWidget* bar = Bar();
    if (!bar) return nullptr;
    auto* icon = new DrawTexRect;
    // Asked for before the icon joins the bar, so the icon takes the next free place. Vertically,
    // a 40 pixel bar gives (40 - 16) / 2 = 12.
    icon->X = GetToolBarNextX(bar);
    icon->Y = (OptionBarHeight() - 16) / 2;
    icon->Width = icon->Height = 16;
    icon->State |= kStateVisible | kStateEnabled;
    icon->Colour = opt::FontColor1 | 0xFF000000u;
    icon->SetHint(hintKey);
    if (name) icon->Name = name;
    icon->SetIcon(GetLocksTexture(), *lock ? 0 : 1, 2, 1);
    // Both callbacks keep the address of the lock, not its value, so the lock must outlive the
    // icon.
    icon->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(icon), &DrawLockIcon, lock));
    icon->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(icon), &FlipLock, lock));
    bar->AddChild(icon);
    return icon;
}

// The overlay over a channel icon shows while the channel is switched off.
std::vector<StoredBarItem>& Stored() {
    // Filled by StoreRoomPenPanelLayout and handed out by RoomPenPanelLayout. It holds plain
    // numbers, so it stays valid after the widgets are gone.
    static std::vector<StoredBarItem> items;
    return items;
}

bool Live(const BaseWidget* w) { return w && w->IsVisible() && !w->Dead; }

}  // namespace

// Controls go in from left to right in call order. withStroke brings stroke smoothing and the
// inverted action, withShape the focal shift and falloff where their options are on; the radius
// group depends on the tool alone.
void AddStrokeOptionsPanel(bool withStroke, bool withShape) {
    BaseWidget* bar = Bar();
    if (!bar) return;
    paint::BasicTool* tool = Tool();
    AddToolBarGap(4);
    bool stroke = withStroke;
    // A voxel brush with a stroke smoothing of its own hides the pen's.
    if (stroke && tool && std::string(tool->name.c_str() ? tool->name.c_str() : "") == paint::kVoxelToolName) {
        // Clearing the local flag drops the smoothing box and slider and also the screen radius
        // lock further down. withStroke stays set, so the invert box is still offered.
        float own = 0;
        voxel::VoxelExtension* brush = voxel::CurrentVoxExtension;
        if (brush && brush->GetForcedSmoothing(own)) stroke = false;
    }
    if (stroke) {
        TextWidget* box = AddBarCheckBox(&paint::SmoothStrokeFlag(), "", "SMOOTH_STROKE_HINT");
        if (box) {
            box->Name = "$SMOOTH_STROKE";
            // The caption is empty, so the width is cut to the check mark plus 4 pixels and the
            // slider can follow closely.
            box->Width = float(box->GetCheckSize() + 4);
            // The shortcut is set only if IsDefaultKeyAllowed agrees to the same key and modifier
            // flags, so both calls must keep matching arguments.
            if (IsDefaultKeyAllowed(kKeyS, false, false, true)) SetDefaultHotKeyForWidget(box, kKeyS, false, false, true);
        }
        // Scale is set straight on the result, which relies on the bar test at the top.
        AddBarPercentSlider("SMOOTH_STROKE", "SMOOTH_STROKE_HINT", kSmoothStrokeWidth, &paint::SmoothStrokeValue(), 0,
                            20)
            ->Scale = 1;
        AddToolBarGap(6);
    }
    if (withStroke && tool && tool->AllowsInvert()) {
        AddPanelSeparator();
        // Unlike the pen values, this flag lives in the tool, so the box points into the active
        // tool and must not outlast it.
        if (TextWidget* box = AddBarCheckBox(&tool->invertAction, "InvertToolAction", "InvertToolAction_HINT"))
            box->Name = "$INVACTION";
    }
    if (UsesRadius(tool)) {
        AddSliderHeader("PEN_RADIUS");
        // A tool with a fixed radius keeps the slider but gets no pressure toggle.
        if (!tool || !tool->IsRadiusFixed()) AddPressureToggle(&AllowRadiusVariation, "ALLOW_RADIUS_VAR_HINT", 0);
        if (stroke) AddLockIcon(&ScreenRadiusLock, "LOCK_SCREEN_RADIUS", "$LOCK_SCREEN_RADIUS");
        AddToolBarGap(4);
        AddBarPercentSlider("PEN_RADIUS", "PEN_RADIUS_HINT", kSliderWidth, &opt::GeneralPen.PenRadius, 0, 50)->Scale =
            paint::PenRadiusDisplayScale();
    }
    if (withShape) {
        if (opt::ShowFocalShift) {
            AddSliderHeader("FOCAL_SHIFT");
            AddBarPercentSlider("FOCAL_SHIFT", "FOCAL_SHIFT_HINT", kSliderWidth, &opt::GeneralPen.FocalShift, -1, 1);
        }
        if (opt::ShowFalloff) {
            AddSliderHeader("FALLOFF");
            AddBarPercentSlider("FALLOFF", "FALLOFF_HINT", kSliderWidth, &opt::GeneralPen.Falloff, 0, 1);
        }
    }
}

// Without withDepth the depth header and its pressure toggle stay; only the lock and the slider
// are left out.
void BuildPenOptionsBar(bool withDepth) {
    if (!Bar()) return;
    AddSliderHeader("PEN_DEPTH");
    AddPressureToggle(&paint::AllowDepthVariation, "ALLOW_DEPTH_VAR_HINT", 1);
    if (withDepth) {
        AddLockIcon(&DepthLock, "LOCK_DEPTH_HINT", nullptr);
        AddBarPercentSlider("PEN_DEPTH", "PEN_DEPTH_HINT", kSliderWidth, &opt::GeneralPen.DeepDegree, 0, 1);
    }
    AddSliderHeader("SMOOTH_DEG");
    // The last argument numbers the quantity, not its place in the bar: radius 0, depth 1, opacity
    // 2, specular 3, smoothing 4.
    AddPressureToggle(&paint::AllowSmoothVariation, "ALLOW_SMOOTH_VAR_HINT", 4);
    AddBarPercentSlider("SMOOTH_DEG", "SMOOTH_DEG_HINT", kSliderWidth, &paint::SmoothDegree, 0, 1);
}

SimpleSlider* AddOpacitySlider() {
    if (!Bar()) return nullptr;
    AddSliderHeader("PEN_MASK");
    AddPressureToggle(&paint::AllowOpacityVariation, "ALLOW_OPACITY_VAR_HINT", 2);
    return AddBarPercentSlider("PEN_MASK", "PEN_MASK_HINT", kSliderWidth, &opt::GeneralPen.ColorOpacity, 0, 2);
}

SimpleSlider* AddSpecularSlider() {
    if (!Bar()) return nullptr;
    AddSliderHeader("PEN_SPEC");
    AddPressureToggle(&paint::AllowSpecularVariation, "ALLOW_SPECL_VAR_HINT", 3);
    return AddBarPercentSlider("PEN_SPEC", "PEN_SPEC_HINT", kSliderWidth, &opt::GeneralPen.SpecularDegree, 0, 1);
}

void AddPenOpacitySection() { AddOpacitySlider(); }
void AddPenSpecularSection() { AddSpecularSlider(); }

void AddPanelSection(const char* captionKey) { AddSliderHeader(captionKey); }

void AddChannelToggle(int channel) {
    static const char* const kHints[3] = {"PEN_TOGGLE_DEPTH_HINT", "PEN_TOGGLE_MASK_HINT", "PEN_TOGGLE_SPEC_HINT"};
    if (channel < 0 || channel > 2) return;
    // EnableChannels keeps specular at index 3, so channel 2 maps to 3 while 0 and 1 stay. The
    // hint and the icon cell (57 to 59) still go by channel, the callbacks by index.
    const int index = channel == 2 ? 3 : channel;
    const bool on = opt::EnableChannels[index];
    const int sheet = paint::GetIconSheetTexture();
    DrawTexRect* icon = AddBarIcon(kHints[channel], 57 + channel, sheet, true);
    if (!icon) return;
    auto* overlay = new DrawTexRect;
    overlay->X = overlay->Y = 0;
    overlay->Width = icon->Width;
    overlay->Height = icon->Height;
    // Starts visible when the channel is off, so its state is right before ShowIfChannelDisabled
    // has run.
    overlay->State |= kStateEnabled | (on ? 0 : kStateVisible);
    overlay->SetIcon(sheet, 3, 0, 0);
    if (sheet > 0) overlay->SetIconByCellSize(sheet, 3, 32, 32);
    overlay->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &ShowIfChannelDisabled, index,
                                                  static_cast<BaseWidget*>(overlay)));
    icon->AddChild(overlay);
    icon->SetCallback(kEventLeftDown, NewCallback(GetPenInterface(), &ToggleChannel, index));
    icon->SetCallback(kEventRightUp, NewCallback(GetPenInterface(), &ToggleChannel, index));
    // Over the icon, handling no click (the presses reach the icon below): it
    // carries the channel's usage pop-up.
    auto* hover = new BaseWidget;
    hover->Name = "ChannelUsage";
    hover->X = hover->Y = 0;
    hover->Width = icon->Width;
    hover->Height = icon->Height;
    hover->State |= kStateVisible | kStateEnabled;
    hover->SetCallback(kEventPaint, NewCallback(GetPenInterface(), &BuildChannelPopup, index,
                                                static_cast<BaseWidget*>(hover), HudSmoothShader()));
    icon->AddChild(hover);
}

bool DepthLinkOn() { return DepthLock; }
bool RadiusLockOn() { return ScreenRadiusLock; }

// Hidden children are reported too, so that item k stands for child k and ApplyPenPanelItems can
// write back by index; the bar's children must not change between the two calls. Children beyond
// capacity are left out, and without a bar the outputs stay untouched.
bool PenPanelItems(paint::PenPanelItem* out, int capacity, int* count, float* viewportWidth, float* usedWidth) {
    BaseWidget* bar = Bar();
    if (!bar) return false;
    int n = 0;
    for (const BaseWidget* c : bar->Children) {
        if (n >= capacity) break;
        paint::PenPanelItem& item = out[n++];
        item = paint::PenPanelItem{};
        item.visible = Live(c);
        const uint32_t type = c->GetWidgetTypeId();
        item.stretchable = type == kTypeComboBox || type == kTypeSimpleSlider;
        item.x = c->X;
        item.width = c->Width;
    }
    *count = n;
    *viewportWidth = bar->Width;
    *usedWidth = GetToolBarNextX(bar);
    return true;
}

void ApplyPenPanelItems(const paint::PenPanelItem* items, int count) {
    BaseWidget* bar = Bar();
    if (!bar) return;
    const int n = std::min(count, int(bar->Children.size()));
    for (int k = 0; k < n; ++k) {
        // Hidden children keep their place and width; for the others a negative width is raised to
        // 0.
        if (!items[k].visible) continue;
        bar->Children[k]->X = items[k].x;
        bar->Children[k]->Width = std::max(items[k].width, 0.0f);
    }
}

// The old layout is cleared first, so without a bar the stored list ends up empty.
void StoreRoomPenPanelLayout() {
    std::vector<StoredBarItem>& stored = Stored();
    stored.clear();
    if (BaseWidget* bar = Bar())
        for (const BaseWidget* c : bar->Children) stored.push_back({c->X, c->Width});
}

const std::vector<StoredBarItem>& RoomPenPanelLayout() { return Stored(); }

// Skips the leading run of plain text widgets. The first other widget starts the tool part, and
// from there the rest is marked dead, later plain texts included: of text, text, icon, text the
// last two go. A text widget with a CheckTarget counts as a tool widget.
void MarkTopBarToolWidgets() {
    FrameWidget* row = MenuBarWidget();
    if (!row) return;
    bool tools = false;
    for (BaseWidget* c : row->Children) {
        // Dead children are passed over before the test, so one left from an earlier call cannot
        // start the tool part.
        if (c->Dead) continue;
        if (!tools) {
            const bool plainText =
                c->GetWidgetTypeId() == kTypeTextWidget && !static_cast<TextWidget*>(c)->CheckTarget;
            if (plainText) continue;
            tools = true;
        }
        c->MarkDead();
    }
}

}  // namespace ui
