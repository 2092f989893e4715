#pragma once
// The record of one paint layer. The paint model owns the ordered list of
// layers; what a layer holds per face and per texel lives elsewhere. The
// layer operations themselves belong to the layer code.

#include "ClassEngine/members.h"

namespace scene {

// The colour operation of a normal-map layer: its texels bend the normals of
// the micro-vertices instead of blending colour.
inline constexpr int LOP_NORMALMAP = 26;

class OneLayerInfo : public BaseClass {
    QUIL_REFLECTED(OneLayerInfo)
    OneLayerInfo() = default;
    OneLayerInfo(const OneLayerInfo&) = delete;
    OneLayerInfo& operator=(const OneLayerInfo&) = delete;

    _str Name;
    int LayerID = 0;  // set by whoever adds the layer
    bool Visible = true;
    bool LockTransparency = false;
    int UseAsWeightmap = 0;  // "WMapType": wmNone, wmUnsignedWeightmap, wmSignedWeightmap
    int ColorOp = 0;
    int DepthOp = 0;
    float DepthTransparency = 1.0f;
    float ColorTransparency = 1.0f;
    float EmbossPower = 0.0f;
    float Contrast = 0.0f;
    float Brightness = 0.0f;
    float SpecContrast = 0.0f;
    float SpecularMod = 1.0f;
    float SpecBrightness = 0.0f;
    int LinkedLayer = -1;      // "$LRLINKAGELIST"
    bool InverseLinkage = false;
    int HiddenMaskOwner = -1;  // "$LRLINKAGELIST"

    // Blending back to plain: visible, both opacities 1, no emboss, contrast,
    // brightness, specular offsets or link, mode 0, specular factor 1. The
    // name, id, depth mode, weight-map kind and mask owner stay.
    void ResetBlendSettings();
    // Whether compositing the layer differs from plain blending (so that its
    // blending must be baked before it is merged). The specular offset and
    // the old specular contrast do not count.
    bool HasBlendEffect() const;
    // After the members are read, an old specular contrast is folded into
    // SpecularMod (SpecContrast + 1) and cleared.
    bool LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) override;

    // A member edited in a panel (d: its name): every change but of "Name"
    // recomposites the layer's faces in the application's scene. False.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
};

}  // namespace scene
