// The reference grid on the ground plane: minor and major lines and the
// coloured axes in one line list through "Colored".

#include <cstdint>

#include "comms/core/list.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/vertexformat.h"

namespace comms {

namespace {

#pragma pack(push, 1)
// Handed to DrawVertices as raw vertex data for VF_PosColor, so the packing and the 16 byte size
// must hold.
struct GridVertex {
    float x, y, z;
    uint32_t colour;
};
#pragma pack(pop)
static_assert(sizeof(GridVertex) == 16);

// Red lands in the lowest byte, so kX is 0xFF0000FF.
constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
constexpr uint32_t kMinor = Rgba(128, 128, 128, 255), kMajor = Rgba(105, 105, 105, 255),
                   kNegative = Rgba(0, 0, 0, 255), kX = Rgba(255, 0, 0, 255), kY = Rgba(0, 255, 0, 255),
                   kZ = Rgba(0, 0, 255, 255);

void Line(cList<GridVertex>& v, float ax, float ay, float az, float bx, float by, float bz, uint32_t c) {
    v.Add({ax, ay, az, c});
    v.Add({bx, by, bz, c});
}

// Adds the lines at distance d on both sides of the x and z axes, each running from -e to e at
// height 0.
void FourLines(cList<GridVertex>& v, float d, float e, uint32_t c) {
    Line(v, -e, 0, d, e, 0, d, c);
    Line(v, -e, 0, -d, e, 0, -d, c);
    Line(v, d, 0, -e, d, 0, e, c);
    Line(v, -d, 0, -e, -d, 0, e, c);
}

}  // namespace

// The comparisons are negated so that NaN also falls back to the default; a plain less-than test
// would let it through.
void GridParams::Validate() {
    if (!(extent >= 1.0f)) extent = 20.0f;
    if (!(axisHeight >= 0.001f)) axisHeight = 20.0f;
    if (!(majorSpacing >= 0.001f)) majorSpacing = 5.0f;
    if (subdivisions < 1) subdivisions = 1;
}

void cRender::DrawGrid(GridParams p) {
    static cList<GridVertex> vertices;
    static RendererCached<int> shader;
    // p is a copy, so the corrections don't reach the caller's values.
    p.Validate();
    vertices.Reset();
    const float e = p.extent;
    if (p.showMinor) {
        const float step = p.majorSpacing / float(p.subdivisions);
        // With extent 20, spacing 5 and 5 subdivisions, step is 1 and n is 20; i = 5, 10, 15 and
        // 20 are skipped because they fall on major lines.
        const int n = int(e / step);
        for (int i = 1; i <= n; ++i) {
            if (i % p.subdivisions == 0) continue;
            FourLines(vertices, float(i) * step, e, kMinor);
        }
    }
    // Both line loops start at 1, so the lines through the origin come from here alone.
    if (p.showAxes) {
        Line(vertices, 0, 0, 0, -e, 0, 0, kNegative);
        Line(vertices, 0, 0, 0, 0, 0, -e, kNegative);
        Line(vertices, 0, 0, 0, e, 0, 0, kX);
        Line(vertices, 0, 0, 0, 0, p.axisHeight, 0, kY);
        Line(vertices, 0, 0, 0, 0, 0, e, kZ);
    }
    if (p.showMajor) {
        const int n = int(e / p.majorSpacing);
        for (int i = 1; i <= n; ++i) FourLines(vertices, float(i) * p.majorSpacing, e, kMajor);
    }
    if (vertices.count == 0) return;
    SetShader(shader.Get([] { return GetShader("Colored", VF_PosColor, ""); }));
    DrawVertices(PrimLines, vertices.items, vertices.count);
}

}  // namespace comms
