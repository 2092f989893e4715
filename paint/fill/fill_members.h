#pragma once
// Member registration helpers shared by the fill patterns and the fill tools:
// sliders with their range records, flags of the next member.

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"

namespace paint::fillreg {

// Registers every handler these members use, so that no prototype
// registration during a member's registration clears its pending flags.
inline void PrepareHandlers() {
    GetTypeHandler<_bool>();
    GetTypeHandler<_int>();
    GetTypeHandler<_float>();
    GetTypeHandler<_index>();
    GetTypeHandler<_str>();
    GetTypeHandler<_color>();
    GetTypeHandler<_TextureID>();
    GetTypeHandler<Delimiter>();
    GetTypeHandler<CtrlFSlider>();
}

// A slider range shown unscaled; it lives as long as the member table.
inline FloatSliderRange* Range(float minimum, float maximum, float third) {
    return new FloatSliderRange{minimum, maximum, third, 1.0f, 0};
}

// Sets the flags of the next registered member.
inline void NextFlags(bool isStatic, bool hidden = false, bool noSave = false) {
    PendingMemberFlags& p = PendingFlags();
    p.Clear();
    p.isStatic = isStatic ? 1 : 0;
    p.hiddenInPanel = hidden ? 1 : 0;
    p.noSave = noSave ? 1 : 0;
}

}  // namespace paint::fillreg
