#pragma once
// The texture-space raster operations of the map exports. Triangles laid out
// in texel units are scan converted by RasterOp; each covered texel (wrapped
// around the texture size) takes the interpolated corner attributes into the
// output buffers the caller attached, unless a triangle of higher priority
// wrote it before (equal priority: the later triangle wins).
//
// Float outputs are stored at row y, packed colours at the flipped row
// TexHeight - 1 - y (image row order). Buffers are borrowed, TexWidth x
// TexHeight elements each; an empty slot is skipped.

#include <cstdint>

#include "comms/core/math.h"
#include "scene/mesh/raster_op.h"

namespace scene {

// A value at (a, b) of a quad from its four corners c[0..3] in face order
// (c[0] at (0, 0), c[1] at (1, 0), c[2] at (1, 1), c[3] at (0, 1)).
inline float QuadCornerBlend(const float c[4], float a, float b) {
    return c[0] + (c[1] - c[0]) * a + (c[3] - c[0]) * b + (c[0] + c[2] - c[1] - c[3]) * a * b;
}

class PaintScene;

class RastPN : public RasterOp {
public:
    RastPN() = default;
    virtual ~RastPN();
    RastPN(const RastPN&) = delete;
    RastPN& operator=(const RastPN&) = delete;

    int TexWidth = 0;
    int TexHeight = 0;
    comms::cVec3 CornerPos[3];
    comms::cVec3 CornerNormal[3];
    float CornerValue[3] = {0, 0, 0};
    float CornerColor[3][4] = {};  // 0..255 in packed byte order, alpha last

    float* PosOut = nullptr;     // 3 per texel
    float* NormalOut = nullptr;  // 3 per texel, not normalised
    float* ValueOut = nullptr;
    float* NormalXOut = nullptr;
    float* NormalYOut = nullptr;
    float* NormalZOut = nullptr;
    uint32_t* ColorOut = nullptr;
    uint32_t* NormalColorOut = nullptr;  // alpha 255 unless normal maps keep the specularity
    uint32_t* SpecGreyOut = nullptr;     // alpha 255
    uint32_t* SpecColorOut = nullptr;
    uint32_t* EmissiveOut = nullptr;
    uint32_t* EmissivePowerOut = nullptr;

    float TrianglePriority = 0.0f;
    // Created zero-filled on the first texel written; owned.
    float* PriorityMap = nullptr;

    void OnPixel(int x, int y, float z, float c, float d) override;

protected:
    // Wraps x and y and answers the texel index, or -1 when the texel is
    // kept (or the texture has no size); records the priority.
    int Claim(int& x, int& y);
};

// The vector displacement of one paint-object face: detailed surface minus
// reference surface in world space (z stored negated) or tangent space, or
// the absolute position, into NormalXOut, NormalYOut, NormalZOut.
class RastPN2 : public RastPN {
public:
    enum { WorldSpace = 0, TangentSpace = 1, AbsolutePosition = 2 };
    explicit RastPN2(PaintScene& scene) : Scene(scene) {}

    bool FlipParams = false;  // second half of a quad: parameters (1 - c, 1 - d)
    int SpaceKind = WorldSpace;
    int FaceIndex = -1;
    int ReferenceLayer = 0;  // the layer whose vectors give the reference surface
    comms::cVec3 CornerTangent[3];
    comms::cVec3 CornerFrameNormal[3];
    comms::cVec3 CornerBitangent[3];

    void OnPixel(int x, int y, float z, float c, float d) override;

private:
    PaintScene& Scene;
};

}  // namespace scene
