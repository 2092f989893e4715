// Check boxes, drop-downs, buttons and sliders of the tool options bar.
#include "ui/menus/pen_bar_controls.h"

#include <string>

#include "ClassEngine/baseclass.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/menus.h"
#include "ui/options/option_values.h"
#include "ui/menus/panel_builders.h"
#include "ui/menus/panels.h"
#include "ui/commands/shared_commands.h"
#include "ui/kit/slider.h"
#include "ui/kit/text_widgets.h"
#include "ui/commands/widget_callbacks.h"

namespace ui {

namespace {

// The tool options bar: its own when set, else the pen panel.
BaseWidget* ToolBar() { return OptionBarB() ? OptionBarB() : PenPanel; }

// Puts w at the bar's next free x and returns the same pointer, so callers can go on with the
// concrete type. A bar 30 high gives a height of 26, with 2 left free above and below. Callers
// that measure their content replace the width afterwards.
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

// Lets a button be made without an action: a null click answers false instead of being called.
bool ReleaseButton(bool (*click)()) { return click ? click() : false; }

}  // namespace

TextWidget* AddPanelCheckbox(bool* target, const char* labelKey, const char* hintKey) {
    BaseWidget* bar = ToolBar();
    if (!bar) return nullptr;
    auto* box = PlaceOnBar(bar, new TextWidget, 100);
    box->FontSize = 12;
    box->Text = GetLocalizedText(labelKey ? labelKey : "");
    // Named after the key and not the localized text, so the name is the same in each language; a
    // null key leaves just "$".
    box->Name = std::string("$") + (labelKey ? labelKey : "");
    box->CheckTarget = target;
    // Measured only after font size and text are set, replacing the provisional 100: a text of 60
    // and a box of 14 give 82.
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
    if (target) {
        const int at = values->IndexOfValue(*target);
        // Selected is a position, not a value: with values 0, 2 and 5, a target of 5 selects 2. A
        // value not in the list selects entry 0, and *target is not changed here.
        combo->Selected = at < 0 ? 0 : at;
    }
    combo->SetHint(hintKey);
    return combo;
}

ComboBox* AddPanelDropDown(const char* hintKey, int width, int* target, const char* listName,
                           const PanelChoice* choices, int count) {
    Enumerator* values = EnumeratorRegistry::GetOrCreate(listName ? listName : "");
    // The registry shares the list by name, so a later call with the same listName reuses the
    // first call's entries and ignores its own choices.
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
    button->SetCallback(kEventLeftUp, NewCallback(static_cast<BaseWidget*>(button), &ReleaseButton, click));
    return button;
}

void AddPanelSlider(const char* captionKey, const char* hintKey, int width, float minimum, float maximum,
                    float* value) {
    BaseWidget* bar = ToolBar();
    if (!bar) return;
    auto* slider = new SimpleSlider(opt::InterfaceColor1, value, minimum, maximum);
    slider->Label = GetLocalizedText(captionKey ? captionKey : "");
    slider->Compact = true;
    slider->LabelSize = 12;
    slider->Name = std::string("$") + (captionKey ? captionKey : "");
    slider->SetHint(hintKey);
    PlaceOnBar(bar, slider, float(width));
    // Has to follow PlaceOnBar, which sets the inset y and height; the slider takes the bar's full
    // height instead.
    slider->Y = 0;
    slider->Height = OptionBarHeight();
}

void AddPanelToggle(bool* flag, const char* hintKey, int style) {
    BaseWidget* bar = ToolBar();
    if (!bar) return;
    auto* toggle = PlaceOnBar(bar, new TextWidget, 20);
    toggle->CheckTarget = flag;
    toggle->BoxElement = style;
    // A toggle has no text, so its name comes from the hint key and its width from the box alone.
    toggle->Name = std::string("$") + (hintKey ? hintKey : "");
    toggle->Width = float(toggle->GetCheckSize() + 4);
    toggle->SetHint(hintKey);
}

}  // namespace ui
