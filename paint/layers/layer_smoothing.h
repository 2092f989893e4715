#pragma once
// Smoothing and sharpening of a layer: every micro-vertex and texel is pulled
// towards (or, sharpening, pushed away from) the average of its four
// neighbours, across face edges too.
#include "paint/layers/layer_ops.h"

namespace paint {

class LayerOpSmooth : public BasicLayerOp {
    QUIL_REFLECTED(LayerOpSmooth)
public:
    LayerOpSmooth() { RegisterMembers(); }
    float Degree = 1;
    const char* GetNameKey() override { return "SMOOTH_LAYER"; }
    const char* GetHintKey() override { return "SMOOTH_LAYER_HINT"; }
    bool NeedsNeighbours() override { return true; }
    bool SmoothsVolumes() override { return true; }
    void AdjustFaceMicroVertex(PaintTarget& p) override;
    void AdjustTexel(TexelTarget& t) override;
    void SmoothVolumeLayer(voxel::VoxTreeBranch* branch, int layerId) override;

protected:
    void AddSmoothingMembers();
};

class LayerOpSharpen : public LayerOpSmooth {
    QUIL_REFLECTED(LayerOpSharpen)
public:
    LayerOpSharpen() { RegisterMembers(); }
    float SavedDegree = 1;
    const char* GetNameKey() override { return "SHARPEN_LAYER"; }
    const char* GetHintKey() override { return "SHARPEN_LAYER_HINT"; }
    // The weight applied is -Degree / 2 while the dialog shows Degree.
    void PrepareRun() override {
        SavedDegree = Degree;
        Degree = -Degree / 2;
    }
    void FinishRun() override { Degree = SavedDegree; }
};

}  // namespace paint
