#pragma once
// The layer stack as layered image files: the colour of every paint layer as
// one PSD document, the specular as another, the depth of every layer as one
// multi-channel EXR image, and one layer under a "Wireframe" layer of the
// texture coordinates; the imports update the paint layer of the same name
// (the last one in the list) or add one. Also the operations that the
// exchange with an external image editor shares: the wireframe image, the
// paint layers reordered to follow an edited PSD document, and the name and
// pixel comparisons. Main thread only.

#include <cstdint>

#include "ClassEngine/containers.h"

namespace scene {
class PaintScene;
}
namespace io {
class psd_Layer;
}

namespace paint {

// "UV_SOURCE": the images are limited to the current render target (on at
// start).
extern bool UseSecondUVPair;

// Each false when no file was written (a layer image that cannot be made
// ends the export).
bool ExportColorLayersPsd(scene::PaintScene& scene, const char* path);
bool ExportSpecularLayersPsd(scene::PaintScene& scene, const char* path);
bool ExportDepthLayersExr(scene::PaintScene& scene, const char* path);
bool ExportLayerWithWireframePsd(scene::PaintScene& scene, int layerId, const char* path);
// Each false when the file was not read (the layers are then as they were).
bool ImportColorLayersPsd(scene::PaintScene& scene, const char* path, bool keepBlendModes);
bool ImportSpecularLayersPsd(scene::PaintScene& scene, const char* path);
bool ImportDepthLayersExr(scene::PaintScene& scene, const char* path);
// The menu's import of a colour (or specular) PSD: as the imports above, as
// one undo step of the layer list and of every layer it writes.
bool ImportLayersPsdUndoable(scene::PaintScene& scene, const char* path, bool specular);

// TextureWidth x TextureHeight packed colours: the texture-coordinate edges of
// the current render target's faces in 0xFF808080 on 0; null without memory.
// Free with delete[].
uint32_t* RenderUvWireframe(scene::PaintScene& scene);
// An integer line into a 32-bit buffer, pixels outside the clip rectangle
// (left and top included, right and bottom not) left alone.
void DrawClippedLine(int x0, int y0, int x1, int y1, uint32_t colour, uint32_t* buffer, int stride, int clipLeft,
                     int clipTop, int clipRight, int clipBottom);
// Deletes the paint layers that no PSD layer names and orders the others as
// the document orders its layers.
void SyncLayersToPsdOrder(scene::PaintScene& scene, ClassArray<io::psd_Layer>& psd);
// The index of the PSD layer whose name equals the paint layer's exactly;
// -1 for none.
int PsdLayerIndexOfName(const char* layerName, ClassArray<io::psd_Layer>& psd);
// Equal after cutting spaces, commas, full stops and semicolons from both
// ends (ASCII case ignored when asked).
bool LayerNamesMatch(const char* a, const char* b, bool ignoreCase);
// For every pixel both alpha bytes are 0 or the colours are equal.
bool PixelsMatch(const uint32_t* a, const uint32_t* b, int count);

}  // namespace paint
