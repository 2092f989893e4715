// The interface colour scheme record.
#include "ui/options/interface_scheme.h"

#include "app/startup/app_main.h"
#include "ui/options/option_values.h"

namespace ui {

namespace {

// The record's fields beside the live values they mirror, in member order.
struct SchemeColour {
    // A pointer to member, so one row serves whichever scheme object it is applied to; live is the
    // address of the one global option it mirrors.
    uint32_t IntfWrapper::*field;
    opt::Argb* live;
    const char* name;
};

// One row per colour drives registration, capture and apply alike, so a new colour needs a field
// and a row here. The strings are element names, some with the "AppOptions::" prefix and some
// without, and must match the theme page exactly.
const SchemeColour kColours[] = {
    {&IntfWrapper::TopBackgroundColor, &opt::TopBackgroundColor1, "TOP_BACKGR_COLOR"},
    {&IntfWrapper::BottomBackgroundColor, &opt::BottomBackgroundColor1, "BTM_BACKGR_COLOR"},
    {&IntfWrapper::GridColor, &opt::GridColor1, "GRID_COLOR"},
    {&IntfWrapper::InterfaceColor, &opt::InterfaceColor1, "INTERFACE_COLOR"},
    {&IntfWrapper::HeadersColor, &opt::HeadersColor1, "HEADERS_COLOR"},
    {&IntfWrapper::FontColor, &opt::FontColor1, "AppOptions::FontColor"},
    {&IntfWrapper::HeadersFontColor, &opt::HeadersFontColor1, "AppOptions::HeadersFontColor"},
    {&IntfWrapper::ButtonsColor, &opt::ButtonsColor1, "AppOptions::ButtonsColor"},
    {&IntfWrapper::HighlightColor, &opt::HighlightColor1, "AppOptions::HighlightColor"},
};

struct SchemeSwitch {
    bool IntfWrapper::*field;
    bool* live;
    const char* name;
};

const SchemeSwitch kSwitches[] = {
    {&IntfWrapper::ControlsIn3D, &opt::ControlsIn3D, "AppOptions::ControlsIn3D"},
    {&IntfWrapper::ControlsWithGradient, &opt::ControlsWithGradient, "AppOptions::ControlsWithGradient"},
};

}  // namespace

QUIL_MEMBERS(IntfWrapper)
for (const SchemeColour& c : kColours) AddMember<_color>(&(this->*c.field), c.name, "unsigned int", sizeof(uint32_t));
// Switches are registered after the colours, and both loops follow row order, so reordering a
// table reorders the members.
for (const SchemeSwitch& s : kSwitches) AddMember<_bool>(&(this->*s.field), s.name, "bool", sizeof(bool));
QUIL_MEMBERS_END

void IntfWrapper::CaptureFromInterface() {
    for (const SchemeColour& c : kColours) this->*c.field = *c.live;
    for (const SchemeSwitch& s : kSwitches) this->*s.field = *s.live;
}

// Raises the rebuild flag only after the values are in place; nothing is rebuilt within this call.
void IntfWrapper::ApplyToInterface() {
    for (const SchemeColour& c : kColours) *c.live = this->*c.field;
    for (const SchemeSwitch& s : kSwitches) *s.live = this->*s.field;
    app::Frame().rebuildRequest = true;
}

IntfWrapper& SavedInterfaceScheme() {
    // Built at the first call with the field defaults, so until a capture has run, applying it
    // would set the colours to 0 and both switches to false.
    static IntfWrapper scheme;
    return scheme;
}

ClassArray<IntfWrapper>& InterfaceSchemes() {
    static ClassArray<IntfWrapper> schemes;
    return schemes;
}

}  // namespace ui
