#pragma once
// The parameters of the morph render (a folder of scene files rendered as a
// sequence of in-between frames): the source file, the number of frames and
// the output folder, with the "Open" command that shows that folder. The
// render command keeps them in "Temp/rendermorph.xml" between runs.

#include "ClassEngine/members.h"
#include "comms/core/str.h"

namespace voxel {

class MorphParam : public BaseClass {
    QUIL_REFLECTED(MorphParam)
    MorphParam() = default;

    _str MorphSource;        // a scene file of the sequence ("*.qx")
    int NumFrames = 0;       // the dialog's slider runs from 2 to 1024
    _str RenderDestination;  // absolute folder, a name under "RenderedImages/", or empty

    // The output folder with '\' separators: an absolute destination as it
    // stands; otherwise the rendered-images folder of the user data folder
    // followed by the destination, or else the source's file name (with its
    // extension), or else "render_morph", and one trailing '\'.
    comms::cStr GetRenderFolder() const;
    // "Open": creates the output folder along its path and asks the desktop
    // to show it; reports nothing.
    void OpenRenderFolder();
};

// The one record of the morph render.
MorphParam& MorphParams();
// The record from / into "Temp/rendermorph.xml" under the user data folder.
// Loading clamps a frame count outside 2..1024 (with a log line) and leaves
// the record as it was when the file is missing or unreadable (false).
bool LoadMorphParams();
bool SaveMorphParams();

}  // namespace voxel
