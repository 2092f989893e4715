// Check boxes, drop-downs, buttons and sliders of the tool options bar.
#include "ui/panels/pen_bar_controls.h"

#include <algorithm>
#include <set>
#include <string>

#include "ClassEngine/baseclass.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/modificators.h"
#include "paint/tools/tool_registry.h"
#include "ui/commands/pen_curve_editor.h"
#include "ui/commands/pen_interface.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/menus/main_interface.h"
#include "ui/options/folder_states.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/text_draw.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/panels/panel_builders.h"
#include "ui/panels/panels.h"
#include "ui/commands/shared_commands.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"
#include "ui/commands/widget_state.h"

namespace ui {

namespace {

// The tool options bar: its own when set, else the pen panel.
BaseWidget* ToolBar() { return OptionBarB() ? OptionBarB() : PenPanel; }

// Reads the next free x before the widget joins the bar, because a visible child counts in that
// sum and would push itself right. The width may be provisional: callers often change it
// afterwards, and the next control measures the bar again at its own placement.
template <class W>
W* PlaceOnBar(BaseWidget* bar, W* w, float width) {
    w->X = GetToolBarNextX(bar);
    w->Y = 2;
    w->Width = width;
    w->Height = OptionBarHeight() - 4;
    w->State |= kStateVisible | kStateEnabled;
    bar->AddChild(w);
    return w;
}

// Adapter that lets AddPanelButton bind a plain function pointer as the callback's argument; a
// null click does nothing and yields false.
bool ReleaseButton(bool (*click)()) { return click ? click() : false; }

// The kit's horizontal-resize pointer.
constexpr int kResizeCursor = 2;

// Replaces the top byte and keeps the three colour bytes: 0xFF336699 with alpha 0x80 gives
// 0x80336699. The alpha must lie in 0..255, since higher bits would be shifted out.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha << 24); }

// Keys outlive the widgets that pass them to the collapse command.
const char* KeptKey(const char* key) {
    // A std::set never moves its nodes, so the returned pointer stays valid while later keys are
    // added. A repeated key gives back the string already stored, so the set grows only with
    // distinct keys; null is kept as "".
    static std::set<std::string> keys;
    return keys.insert(key ? key : "").first->c_str();
}

// The callback holds only a pointer to the key, hence the detour through KeptKey rather than
// passing the caller's string.
WBaseCallback* CollapseCommand(BaseWidget* w, const char* key) {
    return NewCallback(w, &ToggleSliderCollapse, KeptKey(key));
}

// An empty widget that takes up width in the bar's sum; the caller must have checked bar for null.
BaseWidget* BarSpacer(BaseWidget* bar, float width) {
    auto* gap = PlaceOnBar(bar, new BaseWidget, width);
    gap->Y = 4;
    gap->Height = OptionBarHeight() - 8;
    return gap;
}

// The x after the last visible live child of the menu bar row.
template <class W>
W* PlaceOnMenuRow(BaseWidget* row, W* w, float width) {
    // As on the pen bar, the position is taken before AddChild so that the new widget's own right
    // edge does not count.
    w->X = GetBarNextX(row);
    w->Y = 2;
    w->Width = width;
    w->Height = OptionBarHeight() - 4;
    w->State |= kStateVisible | kStateEnabled;
    row->AddChild(w);
    return w;
}

// Shared finish for the check boxes of both rows. Font size and text must be set before
// GetTextWidth, whose result replaces the provisional width given at placement; the flag is kept
// by address and has to outlive the box.
TextWidget* CheckBox(TextWidget* box, bool* flag, const char* key, const char* hintKey) {
    box->FontSize = 12;
    box->Text = GetLocalizedText(key ? key : "");
    box->Name = std::string("$") + (key ? key : "");
    box->CheckTarget = flag;
    box->Width = float(box->GetTextWidth() + 28);
    box->SetHint(hintKey);
    return box;
}

// One hidden slider per factory (index 0..2), made on first need and shared by every collapsed
// slider of that kind. Both targets are cleared on each request so that it does not stay bound to
// an earlier caller's value; other fields keep what the last caller wrote.
SimpleSlider* StandBy(int factory) {
    static SimpleSlider* sliders[3] = {};
    if (!sliders[factory]) sliders[factory] = new SimpleSlider;
    SimpleSlider* s = sliders[factory];
    s->FloatTarget = nullptr;
    s->IntTarget = nullptr;
    s->State &= uint8_t(~kStateVisible);
    return s;
}

// factory: 0 integer, 1 float, 2 percent.
SimpleSlider* BarSlider(int factory, const char* key, const char* hintKey, int width, float* f, int* i,
                        float minimum, float maximum) {
    // State true means the group is expanded. Both early exits hand out the stand-by slider, so
    // this function does not return null, unlike the other bar factories.
    if (!GetSliderState(key ? key : "", false).State) return StandBy(factory);
    BaseWidget* bar = ToolBar();
    if (!bar) return StandBy(factory);
    // The three public factories pass exactly one of f and i; the integer slider therefore starts
    // with a null float target and gets its binding through IntTarget.
    auto* slider = new SimpleSlider(opt::InterfaceColor1, f, minimum, maximum);
    slider->IntTarget = i;
    // Only the displayed number is scaled: a stored 0.35 reads as 35 on the percent slider, while
    // the limits are passed on as given.
    slider->Scale = factory == 2 ? 100.0f : 1.0f;
    slider->Label = GetLocalizedText(key ? key : "");
    slider->Compact = true;
    slider->LabelSize = 12;
    if (factory != 0) slider->Name = std::string("$") + (key ? key : "");
    slider->SetHint(hintKey);
    PlaceOnBar(bar, slider, float(width));
    // Overrides the inset that PlaceOnBar applied, so the slider fills the bar's full height.
    slider->Y = 0;
    slider->Height = OptionBarHeight();
    // Widens the slider when the label needs it: with width 80 and a label of 50 pixels the result
    // is max(80, 98) = 98.
    slider->Width = std::max(float(width), float(GetTextWidth(slider->Label.c_str()) + 48));
    return slider;
}

ComboBox* Combo(ComboBox* combo, const char* hintKey) {
    combo->ItemFontSize = 12;
    combo->SetHint(hintKey);
    return combo;
}

// The right and bottom edges are exclusive, so a point on the border between two adjoining widgets
// belongs to just one of them. A null widget contains nothing.
bool Inside(const BaseWidget* w, float x, float y) {
    return w && x >= w->ScreenX && x < w->ScreenX + w->Width && y >= w->ScreenY && y < w->ScreenY + w->Height;
}

// The toggle's "EditCurves" button shows while the pointer is over the
// toggle or over the button itself.
bool ShowOnHoverOfParent() {
    // Installed as a paint callback of the toggle, so the current widget is the toggle and the
    // test is repeated whenever it paints.
    BaseWidget* toggle = GetCurrentWidget();
    if (!toggle) return false;
    const float x = float(Input().MouseX), y = float(Input().MouseY);
    for (BaseWidget* c : toggle->Children) {
        if (c->Name != "EditCurves") continue;
        // The button's own area counts only while it is already showing. Without the visibility
        // test, moving over the empty place below the toggle would make it pop up.
        const bool over = Inside(toggle, x, y) || (c->IsVisible() && Inside(c, x, y));
        if (over) c->State |= kStateVisible;
        else c->State &= uint8_t(~kStateVisible);
    }
    return false;
}

// The smoothing's pressure switch: the surface smoothing keeps a switch of
// its own for the same choice, which follows it.
bool ToggleSmoothVariation() {
    // The flip has to come first: the copy then carries the new value, so both flags always leave
    // here equal.
    ToggleByteFlag(&paint::AllowSmoothVariation);
    paint::SmoothFollowsPressure = paint::AllowSmoothVariation;
    return true;
}

// The click of a pressure toggle: the radius and depth switches have
// commands of their own.
WBaseCallback* PressureToggleCommand(BaseWidget* toggle, bool* flag) {
    // The flags are told apart by address, not by value. Any flag not listed gets the plain flip,
    // and its address is stored in the callback, so it must outlive the toggle.
    if (flag == &AllowRadiusVariation) return NewCallback(toggle, &ToggleRadiusVariation);
    if (flag == &paint::AllowDepthVariation) return NewCallback(toggle, &ToggleDepthVariation);
    if (flag == &paint::AllowSmoothVariation) return NewCallback(toggle, &ToggleSmoothVariation);
    return NewCallback(toggle, &ToggleByteFlag, flag);
}

bool OpenCurve(int curve) {
    EditPressureCurve(curve);
    return true;
}

int Icons16Texture() {
    static OnceTexture dark, light;
    static const bool darkSheet = IsUiStateBit7Clear();  // chosen once per run
    return darkSheet ? dark.Get("textures/dark/Icons16.tga") : light.Get("textures/light/Icons16.tga");
}

}  // namespace

// Works on bytes but returns a whole character, so a collapsed marker never shows half of a
// multi-byte letter.
std::string FirstCharacter(const char* text) {
    if (!text || !text[0]) return "?";
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so a two-byte letter such as C3 A9
    // is taken whole. A byte that is no valid lead counts as one.
    size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
    // Stops at the first byte that is not a continuation byte. The terminating zero is none
    // either, so a text cut off in mid-sequence is not read past its end.
    size_t have = 1;
    while (have < n && (static_cast<unsigned char>(text[have]) & 0xC0) == 0x80) ++have;
    return std::string(text, have);
}

// Curve 3 becomes 2 and the rest pass through unchanged, including 4, which AddPressureToggle
// treats as having no editor.
int PressureToggleCurve(int curve) { return curve == 3 ? 2 : curve; }

FrameWidget* AddSliderHeader(const char* key) {
    BaseWidget* bar = ToolBar();
    if (!bar) return nullptr;
    const float h = OptionBarHeight();
    // The expanded form takes 3 + 2 + 3 = 8 pixels. It is chosen from the same state that
    // BarSlider reads, so header and slider agree when both use the same key.
    if (GetSliderState(key ? key : "", false).State) {
        BaseWidget* before = BarSpacer(bar, 3);
        auto* line = PlaceOnBar(bar, new FrameWidget, 2);
        line->Y = 1;
        line->Height = h - 1;
        line->Colour = opt::InterfaceColor1;
        line->SetHint("COLLAPSE_SLIDER");
        BaseWidget* after = BarSpacer(bar, 3);
        // All three pieces get the cursor and the command, which makes the whole 8-pixel strip
        // pressable instead of the 2-pixel line alone.
        for (BaseWidget* w : {before, static_cast<BaseWidget*>(line), after}) {
            w->Cursor = kResizeCursor;
            w->SetCallback(kEventLeftDown, CollapseCommand(w, key));
        }
        return line;
    }
    // The 10 is provisional; the real width follows once the character is set and measured. The
    // character comes from the localized label, so it changes with the language.
    auto* marker = PlaceOnBar(bar, new FrameWidget, 10);
    marker->FontSize = 12;
    marker->Text = FirstCharacter(GetLocalizedText(key ? key : ""));
    marker->Width = float(marker->GetTextWidth() + 8);
    marker->SetHint("EXPAND_SLIDER");
    marker->Cursor = kResizeCursor;
    marker->SetCallback(kEventLeftDown, CollapseCommand(marker, key));
    return marker;
}

TextWidget* AddMenuBarCheckBox(bool* flag, const char* key, const char* hintKey) {
    BaseWidget* row = MenuBarWidget();
    if (!row) return nullptr;
    // The width of 20 only serves the placement; CheckBox replaces it with the measured one.
    return CheckBox(PlaceOnMenuRow(row, new TextWidget, 20), flag, key, hintKey);
}

TextWidget* AddMenuBarLabel(const char* key, const char* hintKey) {
    BaseWidget* row = MenuBarWidget();
    if (!row) return nullptr;
    auto* label = PlaceOnMenuRow(row, new TextWidget, 20);
    label->FontSize = 12;
    label->Text = GetLocalizedText(key ? key : "");
    label->Width = float(label->GetTextWidth() + 12);
    label->SetHint(hintKey);
    return label;
}

TextWidget* AddBarCheckBox(bool* flag, const char* key, const char* hintKey) {
    BaseWidget* bar = ToolBar();
    if (!bar) return nullptr;
    return CheckBox(PlaceOnBar(bar, new TextWidget, 20), flag, key, hintKey);
}

// Comes back without a command, and its final width is the measured text plus 12.
FrameWidget* AddBarButton(const char* key, const char* hintKey) {
    BaseWidget* bar = ToolBar();
    if (!bar) return nullptr;
    auto* button = PlaceOnBar(bar, new FrameWidget, 20);
    button->FontSize = 12;
    button->Text = GetLocalizedText(key ? key : "");
    button->Name = std::string("$") + (key ? key : "");
    button->FrameTexture = kSkinStandardButton;
    button->Width = float(button->GetTextWidth() + 12);
    button->SetHint(hintKey);
    return button;
}

SimpleSlider* AddBarIntSlider(const char* key, const char* hintKey, int width, int* value, float minimum,
                              float maximum) {
    return BarSlider(0, key, hintKey, width, nullptr, value, minimum, maximum);
}

SimpleSlider* AddBarFloatSlider(const char* key, const char* hintKey, int width, float* value, float minimum,
                                float maximum) {
    return BarSlider(1, key, hintKey, width, value, nullptr, minimum, maximum);
}

SimpleSlider* AddBarPercentSlider(const char* key, const char* hintKey, int width, float* value, float minimum,
                                  float maximum) {
    return BarSlider(2, key, hintKey, width, value, nullptr, minimum, maximum);
}

// Builds a small frame with an icon child and, for curves that have an editor, a hidden button
// child that the hover callback reveals.
FrameWidget* AddPressureToggle(bool* flag, const char* hintKey, int curve) {
    BaseWidget* bar = ToolBar();
    if (!bar) return nullptr;
    // Mapped before the test below, so the specular toggle gets a button that opens curve 2.
    curve = PressureToggleCurve(curve);
    BarSpacer(bar, 2);
    auto* toggle = PlaceOnBar(bar, new FrameWidget, 18);
    toggle->Y = 3;
    toggle->Height = 18;
    toggle->Colour = WithAlpha(opt::InterfaceColor1, 0x80);
    toggle->SetHint(hintKey);
    toggle->Name = std::string("$") + (hintKey ? hintKey : "");
    auto* icon = new DrawTexRect;
    icon->X = 1, icon->Y = 1, icon->Width = 16, icon->Height = 16;
    icon->State |= kStateVisible | kStateEnabled;
    icon->Colour = WithAlpha(opt::FontColor1, 0x80);
    icon->SetIcon(Icons16Texture(), 0, 4, 4);
    toggle->AddChild(icon);
    toggle->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(toggle), &DrawValueToggle, flag));
    toggle->SetCallback(kEventLeftDown, PressureToggleCommand(toggle, flag));
    // Smoothing (4) ends here: it has neither an edit button nor the hover callback that would
    // look for one.
    if (curve >= 4) return toggle;
    auto* edit = new FrameWidget;
    edit->FontSize = 12;
    edit->Text = GetLocalizedText("EditCurves");
    edit->Name = "EditCurves";
    const float tw = float(edit->GetTextWidth());
    // Puts the button roughly centred under the toggle: for a text of 60 pixels it spans -30 to
    // 46, with its middle at 8 in an 18-pixel frame.
    edit->X = -tw / 2;
    // The toggle is 18 high, so the button overlaps it by 2 pixels. With a gap, the pointer would
    // leave both on the way down and the button would vanish before it could be pressed.
    edit->Y = 16;
    edit->Width = tw + 16;
    edit->Height = 24;
    edit->FrameTexture = kSkinStandardButton;
    edit->State |= kStateEnabled;  // shown while the pointer is near
    edit->Flags |= kFlagPopupLayer;  // over the rows below the bar
    edit->SetCallback(kEventLeftDown, NewCallback(static_cast<BaseWidget*>(edit), &OpenCurve, curve));
    toggle->AddChild(edit);
    toggle->SetCallback(kEventPaint, NewCallback(static_cast<BaseWidget*>(toggle), &ShowOnHoverOfParent));
    return toggle;
}

ComboBox* AddUpperRowCombo(const char* hintKey, int width) {
    BaseWidget* row = MenuBarWidget();
    if (!row) return nullptr;
    return Combo(PlaceOnMenuRow(row, new ComboBox, float(width)), hintKey);
}

ComboBox* AddPenBarCombo(const char* hintKey, int width) {
    BaseWidget* bar = ToolBar();
    if (!bar) return nullptr;
    return Combo(PlaceOnBar(bar, new ComboBox, float(width)), hintKey);
}

// The state is held by reference, so the flip lasts beyond the widgets. With no active tool
// nothing is rebuilt, and the change shows when the bar is next built.
bool ToggleSliderCollapse(const char* key) {
    SliderState& state = GetSliderState(key ? key : "", false);
    state.State = !state.State;
    if (paint::AnyToolActive()) {
        paint::RebuildToolPanel();
        paint::RebuildPenPanel();
    }
    return true;
}

TextWidget* AddPanelCheckbox(bool* target, const char* labelKey, const char* hintKey) {
    BaseWidget* bar = ToolBar();
    if (!bar) return nullptr;
    auto* box = PlaceOnBar(bar, new TextWidget, 100);
    box->FontSize = 12;
    box->Text = GetLocalizedText(labelKey ? labelKey : "");
    box->Name = std::string("$") + (labelKey ? labelKey : "");
    box->CheckTarget = target;
    // Unlike CheckBox, this adds the box's actual size to the text width instead of a fixed
    // allowance.
    box->Width = float(box->GetTextWidth() + box->GetCheckSize() + 8);
    box->SetHint(hintKey);
    return box;
}

ComboBox* AddPanelDropDown(const char* hintKey, int width, int* target, Enumerator* values) {
    BaseWidget* bar = ToolBar();
    if (!bar || !values) return nullptr;
    auto* combo = PlaceOnBar(bar, new ComboBox, float(width));
    combo->Bound = target;
    combo->SetEnumerator(values);
    // Selected is an entry index, while the target holds a value, hence the lookup. A value not in
    // the list shows entry 0 but leaves *target as it was.
    if (target) {
        const int at = values->IndexOfValue(*target);
        combo->Selected = at < 0 ? 0 : at;
    }
    combo->SetHint(hintKey);
    return combo;
}

ComboBox* AddPanelDropDown(const char* hintKey, int width, int* target, const char* listName,
                           const PanelChoice* choices, int count) {
    Enumerator* values = EnumeratorRegistry::GetOrCreate(listName ? listName : "");
    // Filled only while empty, so a later call with the same listName reuses the first call's
    // entries whatever choices it passes. Different lists need different names.
    if (values->OwnCount() == 0)
        for (int i = 0; i < count; ++i) values->AddName(choices[i].labelKey);
    return AddPanelDropDown(hintKey, width, target, values);
}

FrameWidget* AddPanelButton(const char* textKey, const char* hintKey, bool (*click)()) {
    BaseWidget* bar = ToolBar();
    if (!bar) return nullptr;
    auto* button = PlaceOnBar(bar, new FrameWidget, 80);
    button->FontSize = 12;
    button->Text = GetLocalizedText(textKey ? textKey : "");
    button->Name = std::string("$") + (textKey ? textKey : "");
    button->Width = float(button->GetTextWidth() + 16);
    button->SetHint(hintKey);
    // The command is bound to the release, not the press, and goes through ReleaseButton so that a
    // null click is harmless.
    button->SetCallback(kEventLeftUp, NewCallback(static_cast<BaseWidget*>(button), &ReleaseButton, click));
    return button;
}

void AddPanelSlider(const char* captionKey, const char* hintKey, int width, float minimum, float maximum,
                    float* value) {
    BaseWidget* bar = ToolBar();
    if (!bar) return;
    // Built directly rather than through BarSlider: it ignores the collapsed state and keeps the
    // given width even when the label is longer.
    auto* slider = new SimpleSlider(opt::InterfaceColor1, value, minimum, maximum);
    slider->Label = GetLocalizedText(captionKey ? captionKey : "");
    slider->Compact = true;
    slider->LabelSize = 12;
    slider->Name = std::string("$") + (captionKey ? captionKey : "");
    slider->SetHint(hintKey);
    PlaceOnBar(bar, slider, float(width));
    slider->Y = 0;
    slider->Height = OptionBarHeight();
}

void AddPanelToggle(bool* flag, const char* hintKey, int style) {
    BaseWidget* bar = ToolBar();
    if (!bar) return;
    auto* toggle = PlaceOnBar(bar, new TextWidget, 20);
    toggle->CheckTarget = flag;
    toggle->BoxElement = style;
    // The toggle has no caption, so its name is formed from the hint key and its width from the
    // icon box alone.
    toggle->Name = std::string("$") + (hintKey ? hintKey : "");
    toggle->Width = float(toggle->GetCheckSize() + 4);
    toggle->SetHint(hintKey);
}

}  // namespace ui
