#pragma once
// The surface shader of a volume (VoxShaderParams) and the parameters that a
// custom surface shader declares (ExShaderParam).

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace voxel {

// One variable of a custom surface shader.
class ExShaderParam : public BaseClass {
    QUIL_REFLECTED(ExShaderParam)
    ExShaderParam() = default;
    ExShaderParam(const ExShaderParam&) = delete;
    ExShaderParam& operator=(const ExShaderParam&) = delete;

    _str ID;
    _str ShortName;
    int Type = 0;              // value of the enumerator "SHPARAMTYPE"; 0 "float"
    int RuntimeValue = -1;
    int SamplerNumber = 0;     // of a texture parameter, set by the shader loader
    int OpacityCache = -1;     // -1 not known yet, else 0 or 1
    float Value[4] = {1, 1, 1, 1};
    uint32_t Color = 0xFF808080u;
    bool Switch = false;
};

// The surface shader of a volume, selected by name ("mcubes" by default).
class VoxShaderParams : public BaseClass {
    QUIL_REFLECTED(VoxShaderParams)
    VoxShaderParams() = default;
    VoxShaderParams(const VoxShaderParams&) = delete;
    VoxShaderParams& operator=(const VoxShaderParams&) = delete;

    _str ShaderName;
    int Textures[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int Handle = -1;
    uint8_t Flag = 0;
    // The shader's variables; the one reflected member.
    ClassArray<ExShaderParam> ExParams;

    // Deletes the first four textures that are set and the shader resource,
    // each handle becoming -1.
    void ReleaseTextures();
    // Numbers the texture variables (type 7) 0, 1, 2 ... in order; every
    // other variable carries the number the next texture variable gets.
    void NumberTextureVariables();
    // Selects the surface shader of that name.
    void SetShaderByName(const char* name);
};

// Opens the editor of a volume's shader parameters. Absent: nothing opens.
void OpenShaderParamsEditor(VoxShaderParams& params);

// One entry of the surface-shader picker's previews; keeps the class name of
// BaseClass.
class ShaderPreviewStrct : public BaseClass {
public:
    BaseClass* CreateInstance() override { return new ShaderPreviewStrct(); }
};

}  // namespace voxel
