#pragma once
// The Collada scene kit as the program's codecs call it: a document's
// materials, each with its effect, the effect's profiles and its standard
// (common) profile of lighting values and per-channel texture lists, with
// the kit's numbering of lighting types, transparency modes, profile types
// and texture channels. Implemented over assimp's imported scenes.

#include <string>
#include <vector>

struct aiMaterial;
struct aiScene;

namespace daekit {

// Lighting types of the standard profile.
enum LightingType { kConstant = 0, kLambert = 1, kPhong = 2, kBlinn = 3 };
// Transparency modes: opacity from the alpha of the transparent colour
// ("A_ONE") or from its luminance, inverted ("RGB_ZERO").
enum TransparencyMode { kAOne = 0, kRgbZero = 1 };
// Profile types; the standard profile is "COMMON".
enum ProfileType { kProfileCg = 0, kProfileHlsl = 1, kProfileGlsl = 2, kProfileGles = 3, kProfileCommon = 4 };
// Texture channels; kChannelNone stands for no channel at all.
enum TextureChannel {
    kChannelAmbient = 0,
    kChannelBump = 1,
    kChannelDiffuse = 2,
    kChannelDisplacement = 3,
    kChannelEmission = 4,
    kChannelFilter = 5,
    kChannelReflection = 6,
    kChannelRefraction = 7,
    kChannelShininess = 8,
    kChannelSpecular = 9,
    kChannelSpecularLevel = 10,
    kChannelTransparent = 11,
    kChannelOther = 12,
    kChannelNone = 13,
};
constexpr int kChannelCount = 13;

// A texture: the image it names, else the images of its sampler's surface.
struct Texture {
    bool hasImage = false;
    std::string imageFile;
    std::vector<std::string> surfaceImages;
};

// The standard profile's values as the kit reports them.
struct StandardEffect {
    int lightingType = kPhong;
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float emissionFactor = 1;
    // The reflective colour's first component times the reflectivity factor.
    float reflectivity = 0;
    float indexOfRefraction = 1;
    float transparencyFactor = 1;
    int transparencyMode = kAOne;
    float shininess = 20;
    std::vector<Texture> textures[kChannelCount];
};

struct Effect {
    std::vector<int> profileTypes;  // in document order
    StandardEffect standard;        // meaningful when a kProfileCommon is listed
    // The standard profile, or null when the effect has none.
    const StandardEffect* FindStandard() const;
};

struct Material {
    std::string name;
    bool hasEffect = false;
    Effect effect;
};

// One material of an imported scene in the kit's terms: assimp's shading
// model gives the lighting type, the presence of a transparent colour the
// transparency mode (RGB_ZERO), its texture stacks the channels.
Material ReadMaterial(const aiMaterial& material);

// True when a document was refused only because it instances no visual
// scene (the reader's error text of an import).
bool IsMissingSceneError(const std::string& error);

}  // namespace daekit
