#include "comms/render/fonts.h"

namespace comms {

bool FontData::Read(NamedBuffer&) { return false; }
void FontData::Write(NamedBuffer&) const {}
cList<FontEntry>& GetFontRegistry() {
    static cList<FontEntry> fonts;
    return fonts;
}
int LoadFont(const char*) { return -1; }
static cBounds2& Zero(cBounds2* b) { return *b = cBounds2(0, 0, 0, 0); }
cBounds2& RenderText(cBounds2* box, int, const char*, float, float, int, const cColor*) { return Zero(box); }
cBounds2& RenderText3D(cBounds2* box, int, const char*, const cVec3&, int, const cColor*) { return Zero(box); }
cBounds2& RenderTextAt(cBounds2* box, int, const char*, const cVec2&, int, const cColor*) { return Zero(box); }
cBounds2& RenderTextPlain(cBounds2* box, int, const char*, const cVec2&, const cColor*) { return Zero(box); }
cBounds2& RenderTextXY(cBounds2* box, int, const char*, float, float, int, const cColor*) { return Zero(box); }
cBounds2& MeasureText(cBounds2* box, int, const char*) { return Zero(box); }
cBounds2& MeasureTextInk(cBounds2* box, int, const char*) { return Zero(box); }
cBounds2& FitBounds(cBounds2* out, const cBounds2&, const cBounds2&) { return Zero(out); }

}  // namespace comms
