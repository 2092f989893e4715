#include "comms/render/ui_draw.h"

namespace comms {

uint32_t PackVertexColor(const cColor&) { return 0; }
int GetUIBlendState() { return -1; }
int GetUISamplerState() { return -1; }
void FillRects(const cBounds2*, int, const cColor&) {}
void FillRect(const cBounds2&, const cColor&) {}
void FillGradientRects(const cBounds2*, int, const cColor&, const cColor&, int) {}
void FillGradientRect(const cBounds2&, const cColor&, const cColor&, int) {}
void DrawCrossMark(const cBounds2&, const cColor&) {}
void DrawTexture(const cBounds2&, int, float, bool, int, bool) {}
void DrawTexturedQuad(const cBounds2&, bool, bool) {}
void DrawIcon(const cBounds2&, int, int, int, float, int, int) {}
void DrawDitherRect(const cBounds2&, const cVec2&, const cColor&, const cColor&) {}
void DrawUILine2D(const cVec2&, const cVec2&, const cColor&) {}
void DrawUILine2DXY(float, float, float, float, const cColor&) {}
void DrawBoundsFrame(const cBounds2&, const cColor&) {}
void DrawDottedFrames(const cBounds2*, int, const cColor&) {}
void DrawDottedFrame(const cBounds2&, const cColor&) {}
void SetHomeButtonQuery(HomeButtonQuery) {}

}  // namespace comms
