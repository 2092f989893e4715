#pragma once
// The paint layers edited in an outside image editor through layered PSD
// files: the current layer over the texture-coordinate wireframe, all
// layers' colour or all layers' specular in texture space. Each export keeps
// the exported images with its connector; each save in the editor brings the
// layers back by name, rewriting only the texels whose pixels changed, and
// (all-layers exchanges) deletes and reorders the paint layers as the file
// does. The projection exchange sends every layer as the view shows it,
// with a lightmap, and paints each save back through the bake's depth. Also
// the layer set: four files beside each other that hold the
// layer list, the colour, the specular and the depth of every layer.
// Main thread only.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "io/exchange/external_editor.h"

namespace scene {
class PaintScene;
}

namespace io {

// One exported paint layer and the image it was exported with (owned), the
// reference against which returning pixels are compared.
class LayerData : public BaseClass {
    QUIL_REFLECTED(LayerData)
public:
    LayerData() = default;
    LayerData(const char* layerName, int id, uint32_t* exported);
    ~LayerData() override;
    LayerData(const LayerData&) = delete;
    LayerData& operator=(const LayerData&) = delete;
    _str name;
    int layerId = 0;
    uint32_t* image = nullptr;
};

class LayersConnector : public BaseConnector {
    QUIL_REFLECTED(LayersConnector)
public:
    int uvSet = 0;
    bool specular = false;
    ClassArray<LayerData> layers;
    void OnFileChanged() override;
};

// The projection exchange: the view's size in image pixels, the bake's
// view-projection and depth buffer (owned), the layers exported.
class LayersZConnector : public BaseConnector {
    QUIL_REFLECTED(LayersZConnector)
public:
    LayersZConnector() = default;
    ~LayersZConnector() override;
    LayersZConnector(const LayersZConnector&) = delete;
    LayersZConnector& operator=(const LayersZConnector&) = delete;
    int width = 0;
    int height = 0;
    float viewMatrix[16] = {};
    float* depthBuffer = nullptr;
    ClassArray<LayerData> layers;
    void OnFileChanged() override;
};

// The record whose name matches a PSD layer's: exactly, then with spaces,
// commas, full stops and semicolons cut from both ends, then also ignoring
// ASCII case; in each pass the last match wins. Null for none.
LayerData* MatchLayerData(ClassArray<LayerData>& list, const char* psdName);

// The exchange files under the user data folder.
constexpr const char* kLayersExchangeFile = "Temp/Layers.psd";
constexpr const char* kSpecularExchangeFile = "Temp/LayersSpec.psd";
constexpr const char* kProjectionExchangeFile = "Temp/LayersZ.psd";

// The texture-space exports (the texture set and export size already
// chosen); false when nothing was written.
bool ExportCurrentLayerToEditor(scene::PaintScene& scene);
bool ExportLayersToEditor(scene::PaintScene& scene, bool specular);
// The view as the camera shows it: every layer as seen and the lightmap,
// each save painted back into the layers by projection; factor scales the
// viewport into image pixels. False when nothing was written.
bool ExportProjectionToEditor(scene::PaintScene& scene, float factor);

// The layer-set files of a base name: base.layers_xml, base.color.psd,
// base.specular.psd and base.depth.exr.
std::string LayerSetBase(const char* fileName);

}  // namespace io
