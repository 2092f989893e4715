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

// The upload region picker: the picture at picturePath shown at the given
// size with the region's corners to drag (app::EditUploadRegion), and the
// three upload texts to edit, in the modal dialog. True when the first
// button closed it; false on cancel or when the picture cannot be shown
// (logged).
bool PickRegion(const char* picturePath, float pictureWidth, float pictureHeight);

}  // namespace ui
