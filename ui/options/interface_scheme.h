#pragma once
// One colour scheme of the interface: the background, grid and control
// colours and the two look switches, under the same element names as the
// theme page of the option files, so a scheme written as XML reads like
// that page. Main thread only.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace ui {

class IntfWrapper : public BaseClass {
    QUIL_REFLECTED(IntfWrapper)
    uint32_t TopBackgroundColor = 0;
    uint32_t BottomBackgroundColor = 0;
    uint32_t GridColor = 0;
    uint32_t InterfaceColor = 0;
    uint32_t HeadersColor = 0;
    uint32_t FontColor = 0;
    uint32_t HeadersFontColor = 0;
    uint32_t ButtonsColor = 0;
    uint32_t HighlightColor = 0;
    bool ControlsIn3D = false;
    bool ControlsWithGradient = false;

    // Takes the scheme from the live option values.
    void CaptureFromInterface();
    // Puts the scheme into the live option values and asks for the interface
    // to be rebuilt in it.
    void ApplyToInterface();
};

// The scheme kept for the run: the Preferences dialog captures it when it
// opens and puts it back when it is cancelled.
IntfWrapper& SavedInterfaceScheme();
// Schemes the user may try out.
ClassArray<IntfWrapper>& InterfaceSchemes();

}  // namespace ui
