#pragma once
// The parameters and the command of the hole closing of a surface-mode
// volume (the counting and closing are operations of VolumeObject).

#include "ClassEngine/baseclass.h"

namespace voxel {

class VolumeObject;

// The panel of the hole-closing command: loops of at least MaxContourLength
// boundary edges stay open; Accuracy is the fairing of the new faces.
class InputContourLength : public BaseClass {
    QUIL_REFLECTED(InputContourLength)
public:
    int MaxContourLength = 300;
    float Accuracy = 0.2f;
};

// The command's one record.
InputContourLength& HoleClosingParams();

// The voxel menu's hole closing on a volume: reports the holes (their
// sizes, or that there are none) and closes them on "Ok"; a cached volume
// is left alone.
void CloseSurfaceHolesCommand(VolumeObject* volume);

}  // namespace voxel
