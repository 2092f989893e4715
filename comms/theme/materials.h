#pragma once
// Named lighting materials (ambient, diffuse, specular, shininess) built
// before the program entry; the file-dialog previews shade with them.

#include "comms/core/math.h"
#include "comms/core/str.h"

namespace comms {

struct MaterialPreset {
    cStr name;
    cColor ambient;
    cColor diffuse;
    cColor specular;
    float shininess;

    MaterialPreset(const char* name_, const cColor& ambient_, const cColor& diffuse_, const cColor& specular_,
                   float shininess_)
        : name(name_), ambient(ambient_), diffuse(diffuse_), specular(specular_), shininess(shininess_) {}
};

namespace materials {

constexpr int kCount = 19;
// All presets in their order of definition ("Brass" first).
extern const MaterialPreset kAll[kCount];
extern const MaterialPreset& Brass;
extern const MaterialPreset& Chrome;

// The model preview's cycle: "Brass", "Chrome", "Emerald", "Copper",
// "Pewter", "Jade", "Pearl".
constexpr int kPreviewCount = 7;
extern const MaterialPreset* const kPreviewPalette[kPreviewCount];

}  // namespace materials
}  // namespace comms
