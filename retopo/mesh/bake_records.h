#pragma once
// The parameter records of the retopology room's bakes: the question asked
// before the mesh takes a normal map from the sculpture ("DPNM_Description":
// whether the local occlusion is baked too, and how far its rays reach), and
// the scan depths inward and outward of the retopology surface that the
// bakers use, with a live preview of either depth on the drawn mesh.

#include "ClassEngine/members.h"

namespace retopo {

class AskDPNM : public BaseClass {
    QUIL_REFLECTED(AskDPNM)
public:
    bool BakeLocalOcclusion = true;
    float RayCastingLength = 20.0f;
};
// The program-wide record; its values stay for the run.
AskDPNM& AskDPNMParams();

// No fields of its own: its members edit the options "BakeScanDepthIn" and
// "BakeScanDepthOut" and the two preview switches below, whichever instance
// is shown.
class BakeDepth : public BaseClass {
    QUIL_REFLECTED(BakeDepth)
public:
    BakeDepth() { RegisterMembers(); }
};
BakeDepth& BakeDepthParams();
// While the scan-depth dialog is open the mesh is drawn lifted by the outer
// depth (outer switch on, first) or sunk by the inner depth.
extern bool PreviewInnerDistance;  // false at start-up
extern bool PreviewOuterDistance;  // true at start-up

// The scan-depth dialog of the retopology room. The drawn lift of the
// retopology tool's mesh and the "ViewBias" option follow the preview
// switches while it is open and come back afterwards; Cancel gives both
// depths their values of before. Returns the dialog's answer.
int RunScanDepthDialog();
// The per-frame step of that dialog, over the values saved when it opened.
void ScanDepthPreviewStep(float savedExtrusion, float savedViewBias);

}  // namespace retopo
