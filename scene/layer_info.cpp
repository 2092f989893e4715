#include "scene/layer_info.h"

namespace scene {

namespace {

// Slider records {minimum, maximum, third value} of the slider members.
float kDepthTransparencyRange[3] = {0.0f, 1.0f, 1.0f};
float kColorTransparencyRange[3] = {0.0f, 1.0f, 1.0f};
float kEmbossPowerRange[3] = {0.0f, 5.0f, 0.0f};
float kContrastRange[3] = {0.0f, 1.0f, 1.0f};
float kBrightnessRange[3] = {-255.0f, 255.0f, 1.0f};
float kSpecContrastRange[3] = {-1.0f, 1.0f, 1.0f};
float kSpecularModRange[3] = {0.0f, 2.0f, 1.0f};
float kSpecBrightnessRange[3] = {-255.0f, 255.0f, 0.0f};

Enumerator* WeightMapKinds() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("WMapType");
    if (e->OwnCount() == 0) {
        e->AddName("wmNone");
        e->AddName("wmUnsignedWeightmap");
        e->AddName("wmSignedWeightmap");
    }
    return e;
}

}  // namespace

#define QUIL_SLIDER(f, range) AddMember<CtrlFSlider>(&(f), #f, "float", sizeof(float), (range))

QUIL_MEMBERS(OneLayerInfo)
WeightMapKinds();
QUIL_STR_MEMBER(Name);
QUIL_MEMBER(_int, LayerID);
QUIL_MEMBER(_bool, Visible);
QUIL_MEMBER(_bool, LockTransparency);
QUIL_INDEX_MEMBER(UseAsWeightmap, "WMapType");
QUIL_MEMBER(_int, ColorOp);
QUIL_MEMBER(_int, DepthOp);
QUIL_SLIDER(DepthTransparency, kDepthTransparencyRange);
QUIL_SLIDER(ColorTransparency, kColorTransparencyRange);
QUIL_SLIDER(EmbossPower, kEmbossPowerRange);
QUIL_SLIDER(Contrast, kContrastRange);
QUIL_SLIDER(Brightness, kBrightnessRange);
QUIL_SLIDER(SpecContrast, kSpecContrastRange);
QUIL_SLIDER(SpecularMod, kSpecularModRange);
QUIL_SLIDER(SpecBrightness, kSpecBrightnessRange);
QUIL_INDEX_MEMBER(LinkedLayer, "$LRLINKAGELIST");
QUIL_MEMBER(_bool, InverseLinkage);
QUIL_INDEX_MEMBER(HiddenMaskOwner, "$LRLINKAGELIST");
QUIL_MEMBERS_END

}  // namespace scene
