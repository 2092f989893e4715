#pragma once
// The three texts the user writes onto a screenshot before it is uploaded.
// One record for the run: the next screenshot proposes the last texts.

#include "ClassEngine/members.h"

namespace ui {

class ScrUploadParams : public BaseClass {
    QUIL_REFLECTED(ScrUploadParams)
    _str CaptionText;   // centred at the top edge
    _str CentralText;   // centred on the picture
    _str BrandingText;  // at the lower right corner
};

ScrUploadParams& UploadParams();

}  // namespace ui
