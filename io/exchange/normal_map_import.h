#pragma once
// Normal maps and pictures brought into the paint layers.

#include "ClassEngine/baseclass.h"

namespace comms {
class cImage;
}

namespace io {

// The normal-map question's choices; one instance for the program's run.
class NM_question : public BaseClass {
    QUIL_REFLECTED(NM_question)
public:
    bool FlipRedChannel = false;
    bool FlipGreenChannel = false;
    bool SwapRedGreen = false;
};
NM_question& NormalMapQuestion();

// The channel changes of the question over a picture of packed colours
// (red in bits 16-23): red inverted, then green, then the two swapped; alpha
// made opaque.
void PrepareNormalMapPixels(comms::cImage& image, const NM_question& choices);

}  // namespace io
