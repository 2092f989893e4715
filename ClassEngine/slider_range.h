#pragma once
// Range records: the extra parameter of slider members (CtrlISlider,
// CtrlFSlider). Class dialogs bound their sliders by minimum and maximum; the
// stored value itself is not limited by them.

#include <cstdint>

struct IntSliderRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t defaultValue = 0;
};
static_assert(sizeof(IntSliderRange) == 12);

// The panel shows the value times scale, or scale / value when flag is set;
// defaultValue is kept but no panel reads it.
struct FloatSliderRange {
    float minimum = 0.0f;
    float maximum = 1.0f;
    float defaultValue = 1.0f;
    float scale = 1.0f;
    uint8_t flag = 0;
};
static_assert(sizeof(FloatSliderRange) == 20);
