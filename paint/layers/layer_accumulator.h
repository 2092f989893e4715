#pragma once
// The step-by-step compositor: rebuilds what lies under a layer by adding
// the layers the caller chooses, one at a time, at one micro-vertex of a face
// or one texel of a tile. The caller picks which layers and in which order;
// hidden layers and normal-map layers are not skipped here.

#include "comms/core/math.h"

namespace scene {
class PaintScene;
class OneLayerInfo;
struct FacePatch;
struct LayerMicroVertex;
struct PatchMicroVertex;
struct TileLayerTexel;
}  // namespace scene

namespace paint {

struct LayerAccumulator {
    static constexpr int kMaxMasks = 1024;

    scene::PaintScene* Scene = nullptr;
    scene::FacePatch* Face = nullptr;
    int Width = 0, Height = 0, Count = 0;
    int BlockCount = 0;
    scene::PatchMicroVertex* MicroVertices = nullptr;
    // One entry per block of the face (at most kMaxMasks): the records of the
    // block's linked layer, or null.
    const scene::LayerMicroVertex* Masks[kMaxMasks];
    int MaskCount = 0;
    float DepthScale = 1.0f;

    float U[4] = {0, 0, 0, 0};  // the colour so far
    comms::cVec3 Displacement{0, 0, 0};
    float D = 0.0f;  // the opacity so far
    bool FirstLayer = true;
    int Index = 0;

    // Takes the face and gathers its masks; false when the face has no
    // micro-vertices.
    bool PrepareFace(scene::PaintScene& scene, int face);
    // Starts micro-vertex index: nothing accumulated yet.
    void BeginTexel(int index);
    // Adds one layer's record of the current micro-vertex; blockIndex names
    // its mask entry (beyond the list: unmasked). With withDepth the depth
    // modes act on Displacement.
    void AddFaceLayer(scene::LayerMicroVertex& t, const scene::OneLayerInfo& layer, int blockIndex, bool withDepth);
    // The same for one texel of a tile, its mask factor times factor; a
    // normal-map layer is not added.
    void AddTileLayer(const scene::TileLayerTexel& t, const scene::OneLayerInfo& layer, int blockIndex, float factor);

private:
    float MaskFactor(const scene::OneLayerInfo& layer, int blockIndex) const;
};

}  // namespace paint
