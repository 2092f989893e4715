#include "io/foreign/collada_materials.h"

namespace comms {

namespace {

// Slot -> kit channel: colour map, specular map, (bump has no channel),
// normal map from the bump channel, the specular level, the emission.
constexpr int kSlotChannels[kMeshTextureSlots] = {
    daekit::kChannelDiffuse, daekit::kChannelSpecular,     daekit::kChannelNone,     daekit::kChannelBump,
    daekit::kChannelSpecularLevel, daekit::kChannelEmission, daekit::kChannelNone, daekit::kChannelNone,
};

// The file a texture names: its image, else the first image of its
// sampler's surface; empty when it names none.
std::string TextureFile(const daekit::Texture& t) {
    if (t.hasImage) return t.imageFile;
    if (!t.surfaceImages.empty()) return t.surfaceImages.front();
    return std::string();
}

}  // namespace

int ColladaSlotChannel(int slot) {
    if (slot < 0 || slot >= kMeshTextureSlots) return daekit::kChannelNone;
    return kSlotChannels[slot];
}

void CopyColladaColor(const float from[4], float to[4]) {
    for (int i = 0; i < 4; ++i) to[i] = from[i];
}

bool FCMaterialImporter::Import() {
    record_.Name.Set(material_.name.c_str());
    if (!material_.hasEffect) return true;
    const daekit::StandardEffect* s = material_.effect.FindStandard();
    if (!s) return true;  // other profiles only: the defaults stay
    CopyColladaColor(s->diffuse, record_.Color);
    CopyColladaColor(s->ambient, record_.Ambient);
    CopyColladaColor(s->diffuse, record_.Diffuse);
    if (s->lightingType == daekit::kPhong || s->lightingType == daekit::kBlinn)
        CopyColladaColor(s->specular, record_.Specular);
    // The record's floats in their order: emission, reflectivity, index of
    // refraction, opacity mode, transparency, shininess.
    record_.Luminosity = s->emissionFactor;
    record_.Reflection = s->reflectivity;
    record_.Spare1 = s->indexOfRefraction;
    record_.Transparency = s->transparencyMode == daekit::kAOne ? 1.0f : 0.0f;
    record_.Translucency = s->transparencyFactor;
    record_.Shininess = s->shininess;
    for (int slot = 0; slot < kMeshTextureSlots; ++slot) {
        const int channel = ColladaSlotChannel(slot);
        if (channel < 0 || channel >= daekit::kChannelCount) continue;
        for (const daekit::Texture& t : s->textures[channel]) {
            const std::string file = TextureFile(t);
            if (!file.empty()) record_.TextureSlots[slot].Path.Set(file.c_str());
        }
    }
    return true;
}

}  // namespace comms
