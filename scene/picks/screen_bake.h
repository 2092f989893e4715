#pragma once
// The screen bake: what the view shows of the paint model, one sample a
// pixel of an image window, as a depth and a reference to the surface point
// seen there (a face's patch point, a texel of a render target's store), and
// the way back: an edited screen image painted into a layer at every point
// whose depth agrees with the bake's and that faces the eye.
//
// Buffers hold the top image row first: window pixel (x, y), y counted up
// from the window's bottom as projected screen coordinates are, is element
// (height - 1 - y) * width + x.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"
#include "scene/mesh/raster_op.h"

namespace voxel {
struct CellMesh;
}

namespace scene {

class MicroVertexGrid;
class PaintScene;

// Depth of a pixel where nothing was drawn.
constexpr float kBakeFarDepth = 10000000.0f;

// u and v from -0.5 up to below 1.5 in 16 bits each: low word u, high word v.
inline uint32_t PackBakeUV(float u, float v) {
    auto word = [](float a) {
        const float w = a * 32768.0f + 16384.0f;
        return uint32_t(w <= 0.0f ? 0 : w >= 65535.0f ? 65535 : int(w));
    };
    return word(u) | word(v) << 16;
}
inline void UnpackBakeUV(uint32_t packed, float& u, float& v) {
    u = (float(packed & 0xFFFFu) - 16384.0f) / 32768.0f;
    v = (float(packed >> 16) - 16384.0f) / 32768.0f;
}

// What one pixel saw: `what` is ~0 (nothing), a face index (a face with a
// texel patch; `where` its packed patch UV), or, with the top bit set, the
// normal there packed as a colour (bytes 0-2 n * 127 + 128) with 128 + the
// render target in byte 3 (`where` the packed UV in the target's texture),
// or 0x7FFFFFFF: a triangle of a voxel cell mesh (`where` the index of its
// VolumePixelSample).
struct PixelRef {
    uint32_t what;
    uint32_t where;
};
static_assert(sizeof(PixelRef) == 8);
constexpr uint32_t kPixelNothing = 0xFFFFFFFFu;
constexpr uint32_t kPixelVolume = 0x7FFFFFFFu;

// A pixel that saw a voxel triangle: the cell mesh, the triangle's first
// position in its index list, and the weights of its second and third corner
// times 16384 (truncated); the first corner has the rest.
struct VolumePixelSample {
    const voxel::CellMesh* mesh;
    uint32_t firstIndex;
    uint16_t weight1;
    uint16_t weight2;
};

// One bake. The depth buffer is handed on with TakeDepthBuffer (the
// projection exchange keeps it until the edited images come back); what is
// not taken is freed with the record.
struct ScreenBake {
    comms::cMat4 view = comms::cMat4::Identity;
    float* depth = nullptr;
    PixelRef* refs = nullptr;
    // The voxel samples; they point into the cell meshes, which the image
    // makers expect unchanged since the bake.
    std::vector<VolumePixelSample> volumeSamples;
    int width = 0;
    int height = 0;

    ScreenBake() = default;
    ScreenBake(const ScreenBake&) = delete;
    ScreenBake& operator=(const ScreenBake&) = delete;
    ~ScreenBake() {
        delete[] refs;
        delete[] depth;
    }
    float* TakeDepthBuffer() {
        float* d = depth;
        depth = nullptr;
        return d;
    }
};

// The projection of the bake and of the write-back: c = (p, 1) times the
// view-projection; x = (c.x / c.w + 1) * screen width / 2, y likewise and
// growing upwards, depth = c.z times the depth scale, before the division.
struct ScreenProjector {
    comms::cMat4 view = comms::cMat4::Identity;
    int screenWidth = 1, screenHeight = 1;
    float depthScale = 1.0f;
    comms::cVec3 Project(const comms::cVec3& p) const;
};

// False when the three projected points lie wholly beside the screen.
bool IsTriangleOnScreen(const comms::cVec3& p0, const comms::cVec3& p1, const comms::cVec3& p2, int screenWidth,
                        int screenHeight);

// Writes depth and reference for the nearest (or equally near, drawn later)
// surface at each pixel of the window.
class RastP : public RasterOp {
public:
    PixelRef* refs = nullptr;
    float* depth = nullptr;
    ScreenProjector projector;
    int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
    MicroVertexGrid* grid = nullptr;  // set while a face of a texel store is drawn
    // Set while voxel triangles are drawn: their mesh, the triangle's first
    // index, and the list their pixels go to.
    const voxel::CellMesh* cellMesh = nullptr;
    uint32_t firstIndex = 0;
    std::vector<VolumePixelSample>* volumeSamples = nullptr;
    int renderTarget = -1;
    int face = -1;
    // The corners of the triangle being drawn.
    comms::cVec3 tangent[3], bitangent[3], normal[3];
    float uv[3][2] = {};

    void OnPixel(int column, int row, float z, float w1, float w2) override;
};

// The write-back's projection and facing weight, and (as a raster
// operation) a colour and depth buffer of screenWidth x screenHeight.
class RastZ : public RasterOp {
public:
    ScreenProjector projector;
    float colour[3][4] = {};  // the corner colours, 0..255
    bool eyePending = true;
    comms::cVec3 eye{0, 0, 0};
    float* depth = nullptr;
    uint32_t* colourBuffer = nullptr;

    // 1 for a point seen head-on, falling to 0 where the normal turns 75.5
    // degrees or more from the eye: clamp(-4 dir.n - 1, 0, 1).
    float FacingWeight(const comms::cVec3& position, const comms::cVec3& normal);
    void OnPixel(int column, int row, float z, float w1, float w2) override;
};

// The depth at a continuous position (pixel centres at integers, y down from
// the top row), bilinear; a missing sample (1000000 or more) is filled from
// the others: from the plane of its three neighbours when they are there,
// else by mirroring through the nearest valid sample. 1000000 outside.
float SampleDepthBuffer(const float* buffer, int width, int height, float x, float y);

// The bilinear, wrapping sample of an image of 0xAARRGGBB pixels (top row
// first) at (u, v): blue, green, red, alpha, each 0..255
// (scene/model/layer_image.cpp).
void SampleImageWrapped(const uint32_t* image, int width, int height, float u, float v, float out[4]);

}  // namespace scene
