// Texel writers of the texture-space raster operations (texture_raster.h).
#include "scene/mesh/texture_raster.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "paint/strokes/packed_colour.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"

namespace scene {

using comms::cVec3;

namespace {

// Turns each pixel handed over by the scan conversion into one texel of the attached buffers. Both
// OnPixel overrides first call Claim, which wraps the coordinates in place, settles overlaps
// through PriorityMap and yields the index for the float outputs. The base class then blends
// values held at the triangle's corners, while the derived one samples the scene's surfaces.
// Texture size, corner values and priority must be set before a triangle is rasterised.
template <class T>
T Interpolate(const T a[3], float c, float d) {
    return a[0] + (a[1] - a[0]) * c + (a[2] - a[0]) * d;
}

float InterpolateFloat(const float a[3], float c, float d) { return a[0] + (a[1] - a[0]) * c + (a[2] - a[0]) * d; }

}  // namespace

RastPN::~RastPN() { delete[] PriorityMap; }

int RastPN::Claim(int& x, int& y) {
    if (TexWidth <= 0 || TexHeight <= 0) return -1;
    if (!PriorityMap) {
        // The map is sized once, so the texture size must not grow while it exists. A failed
        // allocation drops the texel instead of throwing.
        PriorityMap = new (std::nothrow) float[size_t(TexWidth) * size_t(TexHeight)]();
        if (!PriorityMap) return -1;
    }
    // The unsigned compare catches negative values too and spares texels in range the division.
    // With a width of 512, x = -3 leaves remainder -3 and becomes 509.
    if (unsigned(x) >= unsigned(TexWidth)) {
        x %= TexWidth;
        if (x < 0) x += TexWidth;
    }
    if (unsigned(y) >= unsigned(TexHeight)) {
        y %= TexHeight;
        if (y < 0) y += TexHeight;
    }
    const size_t i = size_t(x) + size_t(y) * size_t(TexWidth);
    // Untouched texels hold 0, so a negative priority loses even there.
    if (TrianglePriority < PriorityMap[i]) return -1;
    PriorityMap[i] = TrianglePriority;
    return int(i);
}

void RastPN::OnPixel(int x, int y, float, float c, float d) {
    const int at = Claim(x, y);
    if (at < 0) return;
    const size_t i = size_t(at);
    if (PosOut || NormalOut || NormalXOut || NormalYOut || NormalZOut) {
        if (PosOut) {
            const cVec3 p = Interpolate(CornerPos, c, d);
            PosOut[i * 3] = p.x, PosOut[i * 3 + 1] = p.y, PosOut[i * 3 + 2] = p.z;
        }
        const cVec3 n = Interpolate(CornerNormal, c, d);
        if (NormalOut) NormalOut[i * 3] = n.x, NormalOut[i * 3 + 1] = n.y, NormalOut[i * 3 + 2] = n.z;
        if (NormalXOut) NormalXOut[i] = n.x;
        if (NormalYOut) NormalYOut[i] = n.y;
        if (NormalZOut) NormalZOut[i] = n.z;
    }
    if (ValueOut) ValueOut[i] = InterpolateFloat(CornerValue, c, d);
    if (!(ColorOut || NormalColorOut || SpecGreyOut || SpecColorOut || EmissiveOut || EmissivePowerOut)) return;
    float k[4];
    for (int q = 0; q < 4; ++q) {
        const float v = CornerColor[0][q] + (CornerColor[1][q] - CornerColor[0][q]) * c +
                        (CornerColor[2][q] - CornerColor[0][q]) * d;
        k[q] = v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f;  // NaN gives 0
    }
    const uint32_t packed = paint::PackColor(k);
    const uint32_t opaque = packed | 0xFF000000u;
    // Uses the x and y that Claim wrapped. In a 4 x 4 texture, texel (1, 0) has i = 1 but j = 1 +
    // 3 * 4 = 13.
    const size_t j = size_t(x) + size_t(TexHeight - 1 - y) * size_t(TexWidth);
    if (ColorOut) ColorOut[j] = packed;
    if (NormalColorOut) NormalColorOut[j] = ui::opt::PenInterface.SaveSpecInNM ? packed : opaque;
    if (SpecGreyOut) SpecGreyOut[j] = opaque;
    if (SpecColorOut) SpecColorOut[j] = packed;
    if (EmissiveOut) EmissiveOut[j] = packed;
    if (EmissivePowerOut) EmissivePowerOut[j] = packed;
}

void RastPN2::OnPixel(int x, int y, float, float c, float d) {
    const int at = Claim(x, y);
    if (at < 0 || !NormalXOut) return;
    const size_t i = size_t(at);
    // Only the face parameters flip, so c = 0.25 samples at 0.75; the corner frames below belong
    // to this triangle and keep c and d.
    const float u = FlipParams ? 1.0f - c : c, v = FlipParams ? 1.0f - d : d;
    cVec3 p(0, 0, 0);
    Scene.SampleDetailSurface(&p, FaceIndex, u, v);
    cVec3 out = p;
    if (SpaceKind != AbsolutePosition) {
        cVec3 r(0, 0, 0);
        Scene.SampleReferenceSurface(&r, FaceIndex, u, v, ReferenceLayer);
        const cVec3 dd = p - r;
        if (SpaceKind == TangentSpace) {
            cVec3 t = Interpolate(CornerTangent, c, d), n = Interpolate(CornerFrameNormal, c, d),
                  b = Interpolate(CornerBitangent, c, d);
            // Blending shortens the axes, which would scale the displacement.
            t.Normalize();
            n.Normalize();
            b.Normalize();
            // Stored in the order tangent, bitangent, normal.
            out.Set(t.Dot(dd), b.Dot(dd), n.Dot(dd));
        } else {
            out.Set(dd.x, dd.y, -dd.z);
        }
    }
    NormalXOut[i] = out.x;
    if (NormalYOut) NormalYOut[i] = out.y;
    if (NormalZOut) NormalZOut[i] = out.z;
}

}  // namespace scene
