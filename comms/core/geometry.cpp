#include "comms/core/geometry.h"

#include <climits>

#include "ClassEngine/hooks.h"
#include "comms/core/image.h"

namespace comms {

namespace {

// Float to integer truncating toward zero; values outside the 32-bit range
// (and NaN) give the most negative integer, as the processor's conversion does.
int32_t TruncInt(float v) {
    if (!(v > -2147483904.0f && v < 2147483648.0f)) return INT32_MIN;
    return int32_t(v);
}

}  // namespace

cBounds cBounds::FromPoints2D(const cVec2* points, int n) {
    cBounds b;
    b.min.Set(points[0].x, points[0].y, 0);
    b.max = b.min;
    for (int i = 1; i < n; ++i) {
        b.min.x = std::min(b.min.x, points[i].x);
        b.min.y = std::min(b.min.y, points[i].y);
        b.max.x = std::max(b.max.x, points[i].x);
        b.max.y = std::max(b.max.y, points[i].y);
    }
    return b;
}

void cBounds::GetCorners(cVec3 out[8]) const {
    for (int i = 0; i < 8; ++i) {
        out[i].x = (((i ^ (i >> 1)) + 1) & 1) ? max.x : min.x;
        out[i].y = (i & 2) ? max.y : min.y;
        out[i].z = (i & 4) ? max.z : min.z;
    }
}

bool cBounds::IntersectRay(const cVec3& o, const cVec3& d, float& t) const {
    int chosen = -1;
    int insideAxes = 0;
    for (int a = 0; a < 3; ++a) {
        float plane;
        if (o[a] < min[a]) {
            plane = min[a];
        } else if (o[a] > max[a]) {
            plane = max[a];
        } else {
            ++insideAxes;
            continue;
        }
        if (d[a] == 0) continue;
        float e = o[a] - plane;
        if (chosen < 0 || std::fabs(e) > std::fabs(t * d[a])) {
            chosen = a;
            t = -(e / d[a]);
        }
    }
    if (chosen < 0) {
        t = 0;
        return insideAxes == 3;
    }
    for (int k = 1; k <= 2; ++k) {
        int b = (chosen + k) % 3;
        float h = o[b] + t * d[b];
        if (!(h >= min[b] && h <= max[b])) return false;
    }
    return true;
}

cBounds cBounds::Transformed(const cMat4& m) const {
    if (min.x > max.x || min.y > max.y) return Empty();
    cVec3 corners[8];
    GetCorners(corners);
    for (cVec3& c : corners) {
        cVec4 p = m.TransformPoint(c);
        c = p.ToVec3();
        if (p.w != 1.0f) c = c * (1.0f / p.w);
    }
    return FromPoints(corners, 8);
}

void cBounds2::Transform(const cMat4& m) {
    cVec2 a = m.TransformPoint2(cVec2(x0, y0));
    cVec2 b = m.TransformPoint2(cVec2(x1, y1));
    x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
}

void cBounds2::Round() {
    x0 = RoundFloat(x0), y0 = RoundFloat(y0);
    x1 = RoundFloat(x1), y1 = RoundFloat(y1);
}

bool cRect::ClipTo(cRect& r) const {
    int32_t right = TruncInt(r.x + r.width);
    int32_t bottom = TruncInt(r.y + r.height);
    if (r.x < float(TruncInt(x))) r.x = x;
    if (r.y < float(TruncInt(y))) r.y = y;
    r.width = float(std::min(TruncInt(x + width), right)) - r.x;
    r.height = float(std::min(TruncInt(y + height), bottom)) - r.y;
    if (r.width < 0) r.width = 0;
    if (r.height < 0) r.height = 0;
    return r.width > 0 && r.height > 0;
}

namespace {
const float kPlaneAreaMin = 1.0000001e-6f;
}

float cPlane::FromPoints(const cVec3& p1, const cVec3& p2, const cVec3& p3) {
    cVec3 n = cVec3::Cross(p2 - p1, p3 - p1);
    float nn = n.Dot(n);
    if (nn < kPlaneAreaMin) {
        a = b = c = d = 0;
        return 0;
    }
    float len = Sqrt(nn);
    cVec3 unit = n / len;
    a = unit.x, b = unit.y, c = unit.z;
    d = -unit.Dot(p1);
    return len;
}

float WrapAngle180(float deg) {
    if (deg < 0 || deg >= 360) deg = float(double(deg) - std::floor(double(deg) / 360.0) * 360.0);
    if (deg > 180) deg -= 360;
    return deg;
}

int GetTextureKind(int texture) {
    int width = 0, height = 0, depth = 0;
    if (!hooks::TextureSize(texture, &width, &height, &depth)) return 0;
    return cImage::GetKind(height, depth);
}

}  // namespace comms

namespace comms {
namespace {
bool IsValidAnchorMode(int mode) { return (mode & 3) != 3 && ((mode >> 2) & 3) != 3 && mode >= 0 && mode <= 10; }
}  // namespace

void cBounds2::SetWidth(int mode, float width) {
    if (!IsValidAnchorMode(mode)) return;
    switch (mode & 3) {
        case 0: x1 = x0 + width; break;
        case 1: {
            float c = (x0 + x1) / 2;
            x0 = c - width / 2;
            x1 = c + width / 2;
            break;
        }
        default: x0 = x1 - width; break;
    }
}

void cBounds2::SetHeight(int mode, float height) {
    if (!IsValidAnchorMode(mode)) return;
    switch ((mode >> 2) & 3) {
        case 0: y0 = y1 - height; break;
        case 1: {
            float c = (y0 + y1) / 2;
            y0 = c - height / 2;
            y1 = c + height / 2;
            break;
        }
        default: y1 = y0 + height; break;
    }
}

void cBounds2::MoveTo(int mode, float x, float y) {
    if (!IsValidAnchorMode(mode)) return;
    float ax = (mode & 3) == 0 ? x0 : (mode & 3) == 1 ? (x0 + x1) / 2 : x1;
    int v = (mode >> 2) & 3;
    float ay = v == 0 ? y1 : v == 1 ? (y0 + y1) / 2 : y0;
    Offset(x - ax, y - ay);
}

}  // namespace comms
