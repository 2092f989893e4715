#pragma once
// Controls of the tool options bar (the pen bar) that the tools' bar
// builders add one after another: check boxes, drop-down lists and buttons
// bound to program-wide settings. Each is placed after the bar's last item;
// without a bar nothing is added (null). Main thread only.

class Enumerator;

namespace ui {

class ComboBox;
class FrameWidget;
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

}  // namespace ui
