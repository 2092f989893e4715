/*
 * Translates one assimp material into the kit's own Material. ReadMaterial drives the work: it
 * copies colours and factors through small readers that leave a default standing when a property
 * is absent, then walks the table of texture stacks to fill the per-channel lists. Two small
 * queries, one over an effect's profiles and one over an import's error text, stand apart from it.
 */
#include "platform/collada/collada_kit.h"

#include <assimp/material.h>
#include <assimp/scene.h>

namespace daekit {

// The pointer refers into this Effect, so it is good only as long as the Effect is.
const StandardEffect* Effect::FindStandard() const {
    for (int type : profileTypes)
        if (type == kProfileCommon) return &standard;
    return nullptr;
}

namespace {

int LightingOf(int shadingModel) {
    switch (shadingModel) {
        case aiShadingMode_Flat:
        case aiShadingMode_NoShading: return kConstant;
        case aiShadingMode_Gouraud: return kLambert;
        case aiShadingMode_Blinn: return kBlinn;
        default: return kPhong;
    }
}

// The assimp key macros expand to the key, type and index arguments together.
void ReadColor(const aiMaterial& m, const char* key, unsigned type, unsigned index, float out[4]) {
    aiColor4D c;
    if (m.Get(key, type, index, c) != AI_SUCCESS) return;
    out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

void ReadFloat(const aiMaterial& m, const char* key, unsigned type, unsigned index, float& out) {
    ai_real v = 0;
    if (m.Get(key, type, index, v) == AI_SUCCESS) out = float(v);
}

// The kit channel that an assimp texture stack stands for.
struct StackChannel {
    aiTextureType stack;
    int channel;
};
// Order matters where two stacks share a channel: normal maps land in the bump list ahead of
// height maps.
constexpr StackChannel kStacks[] = {
    {aiTextureType_AMBIENT, kChannelAmbient},         {aiTextureType_NORMALS, kChannelBump},
    {aiTextureType_HEIGHT, kChannelBump},             {aiTextureType_DIFFUSE, kChannelDiffuse},
    {aiTextureType_DISPLACEMENT, kChannelDisplacement}, {aiTextureType_EMISSIVE, kChannelEmission},
    {aiTextureType_REFLECTION, kChannelReflection},   {aiTextureType_SHININESS, kChannelShininess},
    {aiTextureType_SPECULAR, kChannelSpecular},       {aiTextureType_OPACITY, kChannelTransparent},
};

}  // namespace

Material ReadMaterial(const aiMaterial& m) {
    Material out;
    aiString name;
    if (m.Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = name.C_Str();
    out.hasEffect = true;
    out.effect.profileTypes.push_back(kProfileCommon);
    StandardEffect& s = out.effect.standard;
    int shading = aiShadingMode_Phong;
    if (m.Get(AI_MATKEY_SHADING_MODEL, shading) == AI_SUCCESS) s.lightingType = LightingOf(shading);
    ReadColor(m, AI_MATKEY_COLOR_AMBIENT, s.ambient);
    ReadColor(m, AI_MATKEY_COLOR_DIFFUSE, s.diffuse);
    ReadColor(m, AI_MATKEY_COLOR_SPECULAR, s.specular);
    ReadFloat(m, AI_MATKEY_EMISSIVE_INTENSITY, s.emissionFactor);
    float reflective[4] = {0, 0, 0, 1}, factor = 0;
    ReadColor(m, AI_MATKEY_COLOR_REFLECTIVE, reflective);
    ReadFloat(m, AI_MATKEY_REFLECTIVITY, factor);
    // A red of 0.5 with a factor of 0.4 gives 0.2; if either property is missing the result is 0.
    s.reflectivity = reflective[0] * factor;
    ReadFloat(m, AI_MATKEY_REFRACTI, s.indexOfRefraction);
    ReadFloat(m, AI_MATKEY_OPACITY, s.transparencyFactor);
    aiColor4D transparent;
    if (m.Get(AI_MATKEY_COLOR_TRANSPARENT, transparent) == AI_SUCCESS) s.transparencyMode = kRgbZero;
    ReadFloat(m, AI_MATKEY_SHININESS, s.shininess);
    for (const StackChannel& sc : kStacks) {
        const unsigned n = m.GetTextureCount(sc.stack);
        for (unsigned i = 0; i < n; ++i) {
            aiString path;
            if (m.GetTexture(sc.stack, i, &path) != AI_SUCCESS) continue;
            Texture t;
            // A texture with an empty path is still listed, with hasImage false.
            t.hasImage = path.length > 0;
            t.imageFile = path.C_Str();
            s.textures[sc.channel].push_back(t);
        }
    }
    return out;
}

bool IsMissingSceneError(const std::string& error) {
    // The match rests on assimp's wording, so an error with other text gives false.
    return error.find("Collada: File came out empty") != std::string::npos;
}

}  // namespace daekit
