/*
 * Ties the fields of a layer record to the reflection system, which gives them their names, slider
 * ranges and lists of choices, and adds the record's own logic for blending. The reset and the
 * test for a blend effect share one idea of plain blending, so a new blend field has to be
 * considered in both. Loading first lets the base class fill the fields, then converts an old
 * specular setting to the current one.
 */
#include "scene/model/layer_info.h"

#include "ClassEngine/slider_range.h"

namespace scene {

namespace {

// Slider records (minimum, maximum, default[, display factor]) of the slider
// members. The two opacities read in percent, as the pen's opacity does on
// the pen bar: one reading for every opacity the user sets.
FloatSliderRange kDepthTransparencyRange{0.0f, 1.0f, 1.0f, 100.0f};
FloatSliderRange kColorTransparencyRange{0.0f, 1.0f, 1.0f, 100.0f};
FloatSliderRange kEmbossPowerRange{0.0f, 5.0f, 0.0f};
FloatSliderRange kContrastRange{0.0f, 1.0f, 1.0f};
FloatSliderRange kBrightnessRange{-255.0f, 255.0f, 1.0f};
// The old -1 to 1 span lands exactly on the 0 to 2 of SpecularMod once LoadFromXml adds 1.
FloatSliderRange kSpecContrastRange{-1.0f, 1.0f, 1.0f};
FloatSliderRange kSpecularModRange{0.0f, 2.0f, 1.0f};
FloatSliderRange kSpecBrightnessRange{-255.0f, 255.0f, 0.0f};

// The names are added only while the enumerator is empty, so a repeated call does not append them
// again. Their order must match the meaning of UseAsWeightmap, where 0 is wmNone.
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

// The field's own identifier becomes the member name, so renaming a field renames the member as
// well.
#define QUIL_SLIDER(f, range) AddMember<CtrlFSlider>(&(f), #f, "float", sizeof(float), &(range))

// WeightMapKinds runs ahead of the members, so "WMapType" has its names before UseAsWeightmap
// refers to it.
QUIL_MEMBERS(OneLayerInfo)
WeightMapKinds();
QUIL_STR_MEMBER(Name);
QUIL_MEMBER(_int, LayerID);
QUIL_MEMBER(_bool, Visible);
QUIL_MEMBER(_bool, LockTransparency);
QUIL_INDEX_MEMBER(UseAsWeightmap, "WMapType");
// Written as numbers; the panels show the names the layer list fills in.
QUIL_LISTED_MEMBER(ColorOp, "$LRCOLOROP");
QUIL_LISTED_MEMBER(DepthOp, "$LRDEPTHOP");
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

void OneLayerInfo::ResetBlendSettings() {
    // DepthOp is not touched, so a layer with a depth mode still reports a blend effect after a
    // reset.
    Visible = true;
    ColorTransparency = 1.0f;
    DepthTransparency = 1.0f;
    EmbossPower = 0.0f;
    Contrast = 0.0f;
    Brightness = 0.0f;
    SpecContrast = 0.0f;
    SpecBrightness = 0.0f;
    LockTransparency = false;
    ColorOp = 0;
    LinkedLayer = -1;
    InverseLinkage = false;
    SpecularMod = 1.0f;
}

bool OneLayerInfo::HasBlendEffect() const {
    // Exact comparisons are enough, since the plain values are assigned as these same constants;
    // an opacity of 0.999 already counts as an effect.
    return ColorOp != 0 || DepthOp != 0 || DepthTransparency != 1.0f || Brightness != 0.0f || EmbossPower != 0.0f ||
           Contrast != 0.0f || SpecularMod != 1.0f || LinkedLayer != -1 || InverseLinkage ||
           ColorTransparency != 1.0f;
}

bool OneLayerInfo::LoadFromXml(XmlNode* node, void* obj, ErrorCollector* errors, void* extra) {
    BaseClass::LoadFromXml(node, obj, errors, extra);
    // A null obj means that this record itself is filled.
    auto* layer = static_cast<OneLayerInfo*>(static_cast<BaseClass*>(obj ? obj : this));
    // An old contrast of 0.25 becomes a factor of 1.25, and -1 becomes 0. Zero leaves the
    // SpecularMod just read alone; clearing the old field afterwards keeps it from overriding
    // SpecularMod at a later load.
    if (layer->SpecContrast != 0.0f) layer->SpecularMod = layer->SpecContrast + 1.0f;
    layer->SpecContrast = 0.0f;
    return true;
}

}  // namespace scene
