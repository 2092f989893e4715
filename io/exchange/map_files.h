#pragma once
// The map and layer files of the paint model: the texture writers, the layer
// file readers and writers and the displacement maps. Each reads the paint
// model's current texture set (ActiveTextureSet, one set at a time) and
// current material choice, asks its own questions (answered as before while
// ExportLaterItemFlag is set) and reports its own errors and progress.

namespace scene {
class PaintScene;
}
namespace ui {
class VDispParams;
}

namespace io {

// Set while a tangent-space normal map is written from the first layer only.
extern bool MapExportFirstLayerOnly;

// Texture writers; true when a file was written.
bool ExportColorTexture(scene::PaintScene& scene, const char* path, bool withAlpha);
bool ExportNormalMap(scene::PaintScene& scene, const char* path, bool tangentSpace, bool second);
bool ExportEmissivePower(scene::PaintScene& scene, const char* path);
bool ExportEmissive(scene::PaintScene& scene, const char* path);
bool ExportColorSpecular(scene::PaintScene& scene, const char* path);
// The specular map under the texture export's progress box; a failed save is
// told by the picture writer, so this is true whenever a path was given.
bool ExportSpecular(scene::PaintScene& scene, const char* path);
// Rebuilds the tangent table first.
bool ExportTangentNormalMap(scene::PaintScene& scene, const char* path);
bool ExportLayerToPsd(scene::PaintScene& scene, int layerId, const char* path);
bool ExportLayersToPsd(scene::PaintScene& scene, const char* path);
bool ExportLayerSet(scene::PaintScene& scene, const char* path);
// Layer file readers; true when something was read.
bool ImportPsdLayers(scene::PaintScene& scene, const char* path, bool asSpecular);
bool ImportSpecularLayers(scene::PaintScene& scene, const char* path);
bool ImportDepthLayers(scene::PaintScene& scene, const char* path);
bool ImportLayerSet(scene::PaintScene& scene, const char* path);
// An image file into a layer (resized to the texture set).
bool ImportImageIntoLayer(scene::PaintScene& scene, int layerId, const char* path);
// One Ptex channel of the model into a new Ptex file (0 colour, 1 specular,
// 2 displacement, 3 absolute position, 4 vector displacement).
bool ExportPtexChannelFile(scene::PaintScene& scene, const char* path, int channel);

// Displacement maps with the settings record: the writers answer the scale
// coefficient of the written map, the readers take one.
float ExportVectorDisplacement(scene::PaintScene& scene, const char* path, ui::VDispParams& settings);
float ExportLayerDisplacement(scene::PaintScene& scene, const char* path, ui::VDispParams& settings);
float ExportLayersDisplacement(scene::PaintScene& scene, const char* path, ui::VDispParams& settings);
bool ImportVectorDisplacement(scene::PaintScene& scene, const char* path, float scale, ui::VDispParams& settings);
bool ImportDisplacement(scene::PaintScene& scene, const char* path, float scale, ui::VDispParams& settings);

}  // namespace io
