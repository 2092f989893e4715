#pragma once
// The numeric slider of the widget kit: a labelled control bound to a float
// or an integer, drawn as a compact value field changed by dragging sideways
// or as a track with a knob and a value box that opens a text edit.
// Main thread only.

#include <string>

#include "ui/kit/widget_tree.h"

namespace ui {

class SimpleSlider : public BaseWidget {
    QUIL_WIDGET_CLASS(SimpleSlider)

public:
    SimpleSlider();
    SimpleSlider(uint32_t colour, float* floatTarget, float minimum, float maximum);
    void Reset() override;
    std::string GetWidgetClassName() const override { return "SimpleSlider"; }
    uint32_t GetWidgetTypeId() const override { return kTypeSimpleSlider; }

    // Compact mode: the width becomes the label's width + 58; true. Track
    // mode: nothing; false.
    bool FitToLabel();

    // Geometry from the width: track length, value box width (0 = no box)
    // and the knob's offset from the slider's left edge.
    struct Geometry {
        float track = 0;
        float box = 0;
        float knob = 0;
    };
    Geometry Measure(float value) const;
    // Stored value to displayed value and back (scale and inverse applied).
    float Display(float stored) const;
    float FromDisplay(float shown) const;
    // The current value (own value, or the bound target's).
    float Value() const;
    // The text the value box shows for a displayed value.
    std::string ValueText(float shown) const;

    float* FloatTarget = nullptr;
    int* IntTarget = nullptr;
    float OwnValue = 0;
    float Minimum = 0, Maximum = 1.0f;
    float Scale = 1.0f;
    bool Inverse = false;
    // Whole numbers in the value box (8-bit colour channels, say); an
    // integer target shows them anyway.
    bool WholeNumbers = false;
    std::string Label;
    uint32_t LabelColour = 0xFFFFFFFFu;
    int LabelSize = 12;
    bool Compact = true;
    int DragAnchor = 0;

    bool Paint();
    bool Mouse(int down);

private:
    void DragCompact();
    void EditInBox(float boxX, float boxY);
};

// The format of a slider's displayed value: "%d%%" (truncated) for scale
// 100, else "%.2f", "%.3f" or "%.00f" by its magnitude.
std::string FormatSliderValue(float shown, float scale);

}  // namespace ui
