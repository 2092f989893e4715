#include "comms/widgets/anchors.h"

#include <cmath>

namespace comms {

bool IsAnchorCode(int code) {
    switch (code) {
    case 0: case 1: case 2: case 4: case 5: case 6: case 8: case 9: case 10: return true;
    default: return false;
    }
}

cVec2 AnchorPoint(const cBounds2& r, int code) {
    if (!IsAnchorCode(code)) return {0, 0};
    const int row = code & ~3, column = code & 3;
    const float x = column == 0 ? r.x0 : column == 1 ? (r.x0 + r.x1) / 2 : r.x1;
    const float y = row == 0 ? r.y1 : row == 4 ? (r.y0 + r.y1) / 2 : r.y0;
    return {x, y};
}

void AlignToAnchor(cBounds2& rect, int code, const cBounds2& reference) {
    if (!IsAnchorCode(code)) return;
    const cVec2 to = AnchorPoint(reference, code);
    rect.MoveTo(code, to.x, to.y);
}

cBounds2 AnchorZone(const cBounds2& a, const cBounds2& b, int code) {
    const float qx = a.Width() / 4, qy = a.Height() / 4;
    float bx = b.Width() / 4, by = b.Height() / 4;
    // A box larger than its area gives a zone of zero size, never a negative one.
    if (bx > qx) bx = qx;
    if (by > qy) by = qy;
    cBounds2 z = a;
    const int row = code & ~3, column = code & 3;
    if (row == 8) {
        z.y0 = a.y0;
        z.y1 = a.y0 + qy - by;
    } else if (row == 4) {
        const float m = (a.y0 + a.y1) / 2;
        z.y0 = m - qy + by;
        z.y1 = m + qy - by;
    } else {
        z.y0 = a.y1 - qy + by;
        z.y1 = a.y1;
    }
    if (column == 2) {
        z.x0 = a.x1 - qx + bx;
        z.x1 = a.x1;
    } else if (column == 1) {
        const float m = (a.x0 + a.x1) / 2;
        z.x0 = m - qx + bx;
        z.x1 = m + qx - bx;
    } else {
        z.x0 = a.x0;
        z.x1 = a.x0 + qx - bx;
    }
    return z;
}

namespace {
// Index 0, 1 or 2 of the smallest of three values; later ones win ties.
int Smallest(float first, float middle, float last) {
    int best = 0;
    float v = first;
    if (middle <= v) best = 1, v = middle;
    if (last <= v) best = 2;
    return best;
}
}  // namespace

int NearestAnchor(const cBounds2& a, const cBounds2& b, cBounds2* zone, cVec2* offset) {
    const int row = Smallest(a.y1 - b.y1, std::fabs((a.y0 + a.y1) / 2 - (b.y0 + b.y1) / 2), b.y0 - a.y0);
    const int column = Smallest(b.x0 - a.x0, std::fabs((a.x0 + a.x1) / 2 - (b.x0 + b.x1) / 2), a.x1 - b.x1);
    const int code = row * 4 + column;
    if (zone) *zone = AnchorZone(a, b, code);
    if (offset) *offset = AnchorPoint(b, code) - AnchorPoint(a, code);
    return code;
}

}  // namespace comms
