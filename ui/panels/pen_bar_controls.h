#pragma once
// Controls of the tool options bar (the pen bar) that the tools' bar
// builders add one after another: check boxes, drop-down lists and buttons
// bound to program-wide settings. Each is placed after the bar's last item;
// without a bar nothing is added (null). Main thread only.

#include <string>

class Enumerator;

namespace ui {

class BaseWidget;
class ComboBox;
class FrameWidget;
class SimpleSlider;
class TextWidget;

// One entry of a drop-down built from keys: the label key and its hint key
// (null for none); the entries are valued 0, 1, 2 ... in order.
struct PanelChoice {
    const char* labelKey;
    const char* hintKey;
};

// A check box bound to *target with the localized label and hint.
TextWidget* AddPanelCheckbox(bool* target, const char* labelKey, const char* hintKey);
// A drop-down of the width bound to *target, listing a named enumerator's
// entries, or the choices of an enumerator registered under listName (made
// once from the entries on first use).
ComboBox* AddPanelDropDown(const char* hintKey, int width, int* target, Enumerator* values);
ComboBox* AddPanelDropDown(const char* hintKey, int width, int* target, const char* listName,
                           const PanelChoice* choices, int count);
// A button with the text (a key, localized) that calls click when released.
FrameWidget* AddPanelButton(const char* textKey, const char* hintKey, bool (*click)());

// ---- factories of the two option rows
// The pen bar places every control at its next free x (the summed widths of
// its visible live children); the menu bar row at the largest right edge of
// its visible live children. Text keys are localized, hint keys kept.

// The collapse marker of a slider group keyed by the slider's text key:
// expanded, a 3-pixel spacer, a 2-pixel divider and another spacer that fold
// the group on a press; collapsed, one button with the label's first
// character that unfolds it. The divider or the button.
FrameWidget* AddSliderHeader(const char* key);
// A check box of the menu bar row and its plain label.
TextWidget* AddMenuBarCheckBox(bool* flag, const char* key, const char* hintKey);
TextWidget* AddMenuBarLabel(const char* key, const char* hintKey);
// A check box and a framed button of the pen bar (the caller attaches the
// button's command).
TextWidget* AddBarCheckBox(bool* flag, const char* key, const char* hintKey);
FrameWidget* AddBarButton(const char* key, const char* hintKey);
// Sliders of the pen bar, at least as wide as their label + 48; the percent
// slider shows the value times 100. While the key's group is collapsed the
// factory's stand-by slider comes back instead (in no row, kept for the run),
// so callers may set its fields without a test.
SimpleSlider* AddBarIntSlider(const char* key, const char* hintKey, int width, int* value, float minimum,
                              float maximum);
SimpleSlider* AddBarFloatSlider(const char* key, const char* hintKey, int width, float* value, float minimum,
                                float maximum);
SimpleSlider* AddBarPercentSlider(const char* key, const char* hintKey, int width, float* value, float minimum,
                                  float maximum);
// The pressure toggle of a pen quantity (curve 0 radius, 1 depth, 2 opacity,
// 3 specular, 4 smoothing): an 18 x 18 frame that flips the flag, with an
// "EditCurves" button under it (not for smoothing) that opens the pen curve
// editor; the specular toggle opens the opacity curve.
FrameWidget* AddPressureToggle(bool* flag, const char* hintKey, int curve);
// Combo boxes at the right end of the menu bar row and of the pen bar; the
// caller binds the value and adds the entries.
ComboBox* AddUpperRowCombo(const char* hintKey, int width);
ComboBox* AddPenBarCombo(const char* hintKey, int width);
// The curve the toggle's button opens: the specular curve is the opacity's.
int PressureToggleCurve(int curve);

// Flips the remembered state of the key, then has the active tool rebuild
// the tool options panel and the pen bar at once; true.
bool ToggleSliderCollapse(const char* key);

// The first character of a text (one UTF-8 sequence), "?" for an empty text.
std::string FirstCharacter(const char* text);

}  // namespace ui
