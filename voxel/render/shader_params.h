#pragma once
// The surface shader of a volume (VoxShaderParams) and the parameters that a
// custom surface shader declares (ExShaderParam).

#include <cstdint>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/str.h"

namespace voxel {

// One variable of a custom surface shader.
class ExShaderParam : public BaseClass {
    QUIL_REFLECTED(ExShaderParam)
    ExShaderParam() = default;
    ExShaderParam(const ExShaderParam&) = delete;
    // "ID" and "Type" always; the members of the parameter's own kind (the
    // group bit 2 << kind).
    int GetMemberMask() override;
    // Whether this is the shader's "Opacity" variable; the answer is taken
    // from the ID once and kept.
    bool IsOpacity();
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

    // "ChooseTexture" of a texture parameter: a picture stored as the
    // parameter's "CustomSampler<n>.dds" of the current volume's custom
    // shader, after the question whether to duplicate the shader first.
    void ChooseTexture();
};

// The surface shader of a volume, selected by name ("mcubes" by default).
class VoxShaderParams : public BaseClass {
    QUIL_REFLECTED(VoxShaderParams)
    VoxShaderParams() = default;
    VoxShaderParams(const VoxShaderParams&) = delete;
    VoxShaderParams& operator=(const VoxShaderParams&) = delete;

    // The constants looked up on load, in this order; -1 when the shader
    // lacks one.
    enum Constant {
        kDu, kDv, kLDirA, kLDir, kLDirNormalized, kLocalViewPos, kLocalViewDir, kShadowMin, kShadowTM,
        kSpare1, kSpare2, kLightColor, kOpacity, kGridConst, kConstantCount
    };

    _str ShaderName;
    int Textures[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int Handle = -1;
    uint8_t Flag = 0;
    int ShadowSampler = -1;
    int DepthSampler = -1;
    int CustomSampler3 = -1;
    int Constants[kConstantCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    bool HasDepthSampler = false;
    // The shader's variables; the one reflected member.
    ClassArray<ExShaderParam> ExParams;

    // Loads the named shader (null: reloads the current one, keeping the
    // variables' values while the file lists the same IDs) with the defines
    // of SurfaceShaderFlags and of the "define" variables; a shader that
    // does not compile falls back to "Custom/Default/mcubes".
    void Load(const char* name);
    // Makes the shader current and sends the scene constants, the shadow
    // and depth textures, "ShadowMin" and the variables; nothing without a
    // shader.
    void Bind();
    // The "#define" lines Load compiles with.
    std::string Defines() const;

    // Deletes the first four textures that are set and the shader resource,
    // each handle becoming -1.
    void ReleaseTextures();
    // Numbers the texture variables (type 7) 0, 1, 2 ... in order; every
    // other variable carries the number the next texture variable gets.
    void NumberTextureVariables();
    // Selects the surface shader of that name.
    void SetShaderByName(const char* name);

    using BaseClass::CopyTo;
    // Makes target equal to this record: name, textures, settings and a copy
    // of every variable (target's own variables are deleted first).
    void CopyTo(VoxShaderParams& target) const;
    // The modal dialog over the variables ("NoParamsToEdit" when there are
    // none); "Ok" with saveToFile writes them to the shader's
    // "Variables.xml" ("Shaders/" + name, every "/mcubes" made
    // "/Variables.xml") when that path holds "/mcubes" and stays inside
    // "Shaders/", else logs and writes nothing.
    void EditVariables(bool saveToFile);
};

// Bit 0 shadows, bit 1 the occlusion pass; 7 until the first switch.
extern int SurfaceShaderFlags;
// The shadow minimum sent as "ShadowMin" (0.25 at start).
extern float ShadowMinimum;
// The scene light intensity (2.0 at start) and the highlight factor (1.0,
// 1.2 while the highlighted volume's shader is bound).
extern float LightIntensity;
extern float HighlightFactor;
// The texture of the depth pre-pass; -1 when none. (The shadow map's is
// ShadowMapTexture, voxel_tool.h.)
extern int DepthPassTexture;

// Opens the variables dialog of a volume's shader (nothing is saved).
void OpenShaderParamsEditor(VoxShaderParams& params);
// The command: the variables dialog of the current volume's shader.
void EditCurrentVolumeShaderVariables();

// One entry of the surface-shader picker's previews: the shader's name, its
// two thumbnail files and the texture of the small one (-1 when none); keeps
// the class name of BaseClass.
class ShaderPreviewStrct : public BaseClass {
public:
    BaseClass* CreateInstance() override { return new ShaderPreviewStrct(); }
    comms::cStr name;
    comms::cStr path256;
    comms::cStr path64;
    int texture = -1;
};

// True when a shader name (its file under "Shaders/" without the extension,
// as "Custom/Rock/mcubes") stays inside that folder, or is empty; a name a
// file brings in that leads elsewhere is never opened.
bool IsShaderNameInside(const char* name);

}  // namespace voxel
