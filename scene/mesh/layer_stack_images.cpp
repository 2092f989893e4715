// One layer of the current render target's texel store as an image, and an
// image written back into a layer, for the layer stack files.
#include <new>

#include "scene/mesh/displacement_maps.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace scene {

namespace {

// Copies one paint layer's colour, specular or depth between the active texture set's grid and a
// plain image. Every path starts by looking up that grid, which is null when no set is active.
// Without a grid, reads go to the raster versions, while writes fail except for depth. With one,
// the image size must equal the grid's, and an image allocated here with new[] passes to the
// caller.
MicroVertexGrid* CurrentGrid(const PaintScene& s) {
    return s.ActiveTextureSet >= 0 ? s.GetRenderTargetGrid(s.ActiveTextureSet) : nullptr;
}

// Returns null on a size mismatch, failed allocation or failed read. The pixels start at zero, and
// the sides are widened before multiplying because 50000 * 50000 would overflow an int.
template <class T>
T* Image(PaintScene& s, bool (MicroVertexGrid::*read)(T*, int, int, int), int layerId) {
    MicroVertexGrid* g = CurrentGrid(s);
    const int w = s.TextureWidth, h = s.TextureHeight;
    if (!g || w <= 0 || h <= 0 || g->Width != w || g->Height != h) return nullptr;
    T* image = new (std::nothrow) T[size_t(w) * size_t(h)]();
    if (image && !(g->*read)(image, w, h, layerId)) {
        delete[] image;
        return nullptr;
    }
    return image;
}

}  // namespace

// Needed after the grid's size changes: the layer reads return null while the stored size differs
// from it.
void PaintScene::SyncTextureSize() {
    if (MicroVertexGrid* g = CurrentGrid(*this)) {
        TextureWidth = g->Width;
        TextureHeight = g->Height;
    }
}

uint32_t* PaintScene::RenderLayerColorImage(int layerId) {
    if (!CurrentGrid(*this)) return RasterLayerColorImage(layerId, true);
    return Image<uint32_t>(*this, &MicroVertexGrid::ExportLayerColour, layerId);
}

// ExportLayerSpecular takes a fifth argument and does not fit Image's function pointer, so the
// same steps are written out here.
uint32_t* PaintScene::RenderLayerSpecularImage(int layerId) {
    MicroVertexGrid* g = CurrentGrid(*this);
    if (!g) return RasterLayerSpecularImage(layerId, true);
    const int w = TextureWidth, h = TextureHeight;
    if (!g || w <= 0 || h <= 0 || g->Width != w || g->Height != h) return nullptr;
    uint32_t* image = new (std::nothrow) uint32_t[size_t(w) * size_t(h)]();
    if (image && !g->ExportLayerSpecular(image, w, h, layerId, false)) {
        delete[] image;
        return nullptr;
    }
    return image;
}

float* PaintScene::RenderLayerDepthImage(int layerId) {
    if (!CurrentGrid(*this)) return RasterLayerDepthImage(layerId, true);
    return Image<float>(*this, &MicroVertexGrid::ExportLayerDepth, layerId);
}

bool PaintScene::WriteLayerColor(int layerId, const uint32_t* image, int width, int height) {
    MicroVertexGrid* g = CurrentGrid(*this);
    if (!g || !image || g->Width != width || g->Height != height) return false;
    return g->ImportLayerColour(image, width, height, layerId, false);
}

bool PaintScene::WriteLayerSpecular(int layerId, const uint32_t* image, int width, int height) {
    MicroVertexGrid* g = CurrentGrid(*this);
    if (!g || !image || g->Width != width || g->Height != height) return false;
    return g->ImportLayerSpecular(image, width, height, layerId);
}

bool PaintScene::WriteLayerDepth(int layerId, const float* image, int width, int height) {
    MicroVertexGrid* g = CurrentGrid(*this);
    // Without a grid the depth is applied through the displacement code, and the answer is true
    // whatever happens there.
    if (!g && image && width == TextureWidth && height == TextureHeight) {
        ApplyDepthBuffer(*this, layerId, ActiveTextureSet >= 0, image);
        return true;
    }
    if (!g || !image || g->Width != width || g->Height != height) return false;
    return g->ImportLayerDepthFromFloats(image, width, height, layerId, 1.0f, 0.0f);
}

}  // namespace scene
