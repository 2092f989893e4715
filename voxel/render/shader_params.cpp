/*
 * Loads a volume's surface shader together with its variables and pictures, and sends their values
 * to the renderer when the volume is drawn. SetShaderByName checks the name and hands it to Load,
 * which reads the variables first, because their "define" switches go into the compilation, and
 * then looks up samplers and constants. Bind relies on those lookups, where -1 means that the
 * shader lacks the item. The member table of ExShaderParam ties each variable kind to the fields
 * that are shown for it.
 */
#include "voxel/render/shader_params.h"

#include <cstdio>
#include <cstring>

#include "ClassEngine/diskfile.h"
#include "ClassEngine/slider_range.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/namedbuffer.h"
#include "comms/core/math.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "scene/draw/scene_draw.h"
#include "ui/options/texture_files.h"
#include "voxel/core/block_meshes.h"
#include "voxel/settings/member_registrar.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

// The start value has bits 0 and 1 set, so Defines gives both SHADOWS and AOPASS. DrawShadowMap
// skips the exact value 7, so shaders can be compiled with shadows while no map is drawn.
int SurfaceShaderFlags = 7;
float ShadowMinimum = 0.25f;
float LightIntensity = 2.0f;
float HighlightFactor = 1.0f;
int DepthPassTexture = -1;

namespace {

namespace R = comms::cRender;
namespace RS = comms::RenderSystem;

// These numbers are positions in the "SHPARAMTYPE" list below, counted from 0; inserting a name
// before "texture" or "define" there would shift them.
constexpr int kTextureVariable = 7;
constexpr int kDefineVariable = 10;
constexpr const char* kFallbackShader = "Custom/Default/mcubes";
// Must keep the order of VoxShaderParams::Constant. The two nulls hold the places of kSpare1 and
// kSpare2, whose slots Load sets to -1.
constexpr const char* kConstantNames[VoxShaderParams::kConstantCount] = {
    "du", "dv", "LDirA", "LDir", "LDirNormalized", "g_LocalViewPos", "g_LocalViewDir", "ShadowMin", "ShadowTM",
    nullptr, nullptr, "LightColor", "Opacity", "GridConst"};

constexpr int KindMask(int kind) { return 2 << kind; }

// The folder part of a shader name: up to and including its last slash.
std::string FolderOf(const char* name) {
    const std::string s = name ? name : "";
    const size_t cut = s.find_last_of("/\\");
    // "Custom/Rock/mcubes" gives "Custom/Rock/", while a bare "mcubes" gives an empty folder, so
    // its variables are read from "Shaders/Variables.xml".
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

bool ShaderNameInside(const std::string& name) { return IsShaderNameInside(name.c_str()); }


std::string VariablesPath(const char* name) { return "Shaders/" + FolderOf(name) + "Variables.xml"; }

// A missing or broken file leaves the list empty.
void ReadVariables(const std::string& path, ClassArray<ExShaderParam>& list) {
    // The list makes its entries by class name.
    // (The registry makes and keeps its own prototype.)
    static const bool registered = [] {
        ExShaderParam p;
        BaseClass::RegisterPrototype(&p, nullptr);
        return true;
    }();
    (void)registered;
    list.ResetMembers(&list);
    comms::NamedBuffer bytes;
    if (!comms::cIO::ReadDiskFile(path.c_str(), bytes) || bytes.Size() <= 0) return;
    _str text;
    // The string is built from the byte count because the buffer need not end in a zero; c_str()
    // supplies the terminator.
    text.Set(std::string(reinterpret_cast<const char*>(bytes.Data()), size_t(bytes.Size())).c_str());
    list.LoadXmlFromString(&text);
}

// Order counts, and a null entry makes the lists differ. Types and defaults are not compared, so a
// reload does not notice a change in those alone.
bool SameIds(ClassArray<ExShaderParam>& a, ClassArray<ExShaderParam>& b) {
    if (a.Count() != b.Count()) return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!a[i] || !b[i] || std::strcmp(a[i]->ID.c_str(), b[i]->ID.c_str()) != 0) return false;
    return true;
}

}  // namespace

int ExShaderParam::GetMemberMask() {
    // A kind this program does not know shows nothing (a group bit no
    // member has); "ID" and "Type" stay saved.
    const unsigned kind = unsigned(Type) & 31u;
    // Kind 7 gives bit 256. An unknown kind such as 12, or -1 masked to 31, gets 4096, the bit of
    // the unused kind 11.
    return kind <= unsigned(kDefineVariable) ? KindMask(int(kind)) : KindMask(11);
}

bool ExShaderParam::IsOpacity() {
    // Code that changes the ID after the first call must set OpacityCache back to -1, or the old
    // answer stays.
    if (OpacityCache == -1) OpacityCache = std::strcmp(ID.c_str(), "Opacity") == 0 ? 1 : 0;
    return OpacityCache != 0;
}

QUIL_MEMBERS(ExShaderParam)
{
    Enumerator* kinds = FillWhenEmpty("SHPARAMTYPE", {"float", "float3", "float4", "slider01", "slider010",
                                                      "slider0100", "slider-11", "texture", "method", "float_bool",
                                                      "define"});
    GetTypeHandler<_str>();
    GetTypeHandler<_float>();
    GetTypeHandler<_bool>();
    GetTypeHandler<CtrlFSlider>();
    GetTypeHandler<_color>();
    MemberRegistrar r{this};
    r.hidden = true;
    r.Value<_str>(&ID, "ID");
    r.Index(&Type, "Type", kinds);
    r.hidden = false;
    // Sets the mask for the registrations that follow it, so each kind's fields must come directly
    // after its call.
    auto named = [&](int kind, const char* row) {
        r.mask = KindMask(kind);
        if (row) r.Delim(row);
        r.Value<_str>(&ShortName, "!ShortName");
    };
    named(0, "2");
    r.Value<_float>(&Value[0], "$Default");
    named(1, "4");
    r.Value<_float>(&Value[0], "$DefaultX");
    r.Value<_float>(&Value[1], "$DefaultY");
    r.Value<_float>(&Value[2], "$DefaultZ");
    named(2, "2");
    r.Value<_color>(&Color, "$Default");
    // Static because the registrar is handed pointers to the entries. They serve kinds 3 to 6 in
    // order.
    static FloatSliderRange ranges[4] = {{0, 1, 1, 1, 0}, {0, 10, 1, 1, 0}, {0, 100, 1, 1, 0}, {-1, 1, 1, 1, 0}};
    for (int k = 0; k < 4; ++k) {
        named(3 + k, "2");
        r.Value<CtrlFSlider>(&Value[0], "$Default", false, &ranges[k]);
    }
    named(kTextureVariable, "2");
    r.Command("ChooseTexture", &ExShaderParam::ChooseTexture);
    named(9, "2");
    r.Value<_bool>(&Switch, "$Default");
    // A "define" is switched in the shader's own file, never in the dialog.
    r.hidden = true;
    named(kDefineVariable, nullptr);
    r.Value<_bool>(&Switch, "$Default");
    PendingFlags().Clear();
}
QUIL_MEMBERS_END

void VoxShaderParams::ReleaseTextures() {
    const bool renderer = comms::cRender::GetRenderer() != nullptr;
    for (int i = 0; i < 4; ++i) {
        if (Textures[i] != -1 && renderer) comms::cRender::DeleteTexture(Textures[i]);
        Textures[i] = -1;
    }
    if (Handle != -1 && renderer) comms::cRender::DeleteShader(Handle);
    Handle = -1;
}

void VoxShaderParams::NumberTextureVariables() {
    int counter = 0;
    for (int i = 0; i < ExParams.Count(); ++i) {
        ExShaderParam* p = ExParams[i];
        if (!p) continue;
        // The number is given before counting: texture, slider, texture get 0, 1, 1.
        p->SamplerNumber = counter;
        if (p->Type == kTextureVariable) ++counter;
    }
}

std::string VoxShaderParams::Defines() const {
    std::string d;
    // Bit 1 counts only together with bit 0: flags 2 add neither line.
    if ((SurfaceShaderFlags & 3) == 3) d = "#define SHADOWS\n#define AOPASS\n";
    else if (SurfaceShaderFlags & 1) d = "#define SHADOWS\n";
    auto& list = const_cast<ClassArray<ExShaderParam>&>(ExParams);
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] && list[i]->Type == kDefineVariable && list[i]->Switch) d += "#define " + std::string(list[i]->ID.c_str()) + "\n";
    return d;
}

void VoxShaderParams::Load(const char* name) {
    const bool reload = name == nullptr;
    // Copied before ShaderName is set, since SetShaderByName passes ShaderName's own buffer as the
    // argument.
    std::string chosen = reload ? std::string(ShaderName.c_str()) : std::string(name);
    if (!ShaderNameInside(chosen)) {
        comms::LogMessage("Shader name \"%s\" leads out of Shaders/; %s is used.", chosen.c_str(), kFallbackShader);
        chosen = kFallbackShader;
    }
    ShaderName.Set(chosen.c_str());
    const std::string variables = VariablesPath(chosen.c_str());
    if (reload) {
        ClassArray<ExShaderParam> fresh;
        ReadVariables(variables, fresh);
        // Matching IDs leave ExParams untouched, and with it the user's values; otherwise the
        // file's list replaces it whole.
        if (!SameIds(fresh, ExParams)) ReadVariables(variables, ExParams);
        fresh.ResetMembers(&fresh);
    } else {
        ReadVariables(variables, ExParams);
    }
    const std::string defines = Defines();
    Handle = R::GetRenderer() ? RS::LoadShader(chosen.c_str(), VoxelSurfaceVertexFormat(), defines.c_str()) : -1;
    if (Handle == -1) {
        // The name test ends the recursion when the fallback itself fails. Without a renderer the
        // handle is -1 too, so calling Load then would replace the chosen name; SetShaderByName
        // therefore checks for a renderer first.
        if (chosen != kFallbackShader) Load(kFallbackShader);
        return;
    }
    R::SetShader(Handle);
    ShadowSampler = R::GetShaderSampler(Handle, "ShadowSampler");
    CustomSampler3 = R::GetShaderSampler(Handle, "CustomSampler3");
    DepthSampler = R::GetShaderSampler(Handle, "DepthSampler");
    const std::string folder = FolderOf(chosen.c_str());
    for (int k = 1; k <= 8; ++k) {
        char path[512];
        // File numbers start at 1 and slots at 0: "CustomSampler3.dds" goes to Textures[2].
        std::snprintf(path, sizeof path, "Shaders/%sCustomSampler%d.dds", folder.c_str(), k);
        Textures[k - 1] = ui::LoadTextureFile(path, false, false);
    }
    NumberTextureVariables();
    HasDepthSampler = DepthSampler != -1;
    for (int c = 0; c < kConstantCount; ++c)
        Constants[c] = kConstantNames[c] ? R::GetShaderConstant(Handle, kConstantNames[c]) : -1;
}

void VoxShaderParams::Bind() {
    if (Handle == -1) return;
    R::SetShader(Handle);
    int* table = scene::SceneCustomTextures();
    for (int k = 0; k < 8; ++k) table[k] = Textures[k];
    // The highlighted volume is bound with a factor of 1.2, so at the starting intensity it gets
    // 2.0 * 1.2 = 2.4.
    scene::SetSceneShaderConstants(Handle, LightIntensity * HighlightFactor);
    if (ShadowSampler != -1 && ShadowMapTexture >= 0) RS::SetTexture(ShadowSampler, ShadowMapTexture);
    if (DepthSampler != -1 && DepthPassTexture >= 0) RS::SetTexture(DepthSampler, DepthPassTexture);
    if (Constants[kShadowMin] != -1) R::SetConstantFloat(Constants[kShadowMin], ShadowMinimum);
    for (int i = 0; i < ExParams.Count(); ++i) {
        ExShaderParam* p = ExParams[i];
        if (!p) continue;
        p->RuntimeValue = R::GetShaderConstant(Handle, p->ID.c_str());
        if (p->RuntimeValue == -1) continue;
        // This also covers kind 9, whose value is replaced by the switch's 0 or 1 below, so that
        // step must stay after this one.
        if (p->Type == 0 || p->Type > 2) R::SetConstantFloat(p->RuntimeValue, p->Value[0]);
        // A "float3" is sent as four floats; the fourth has no field in the dialog and starts as
        // 1.
        if (p->Type == 1) R::SetConstantFloat4(p->RuntimeValue, p->Value);
        if (p->Type == 2) {
            const uint32_t c = p->Color;
            // The colour is packed with alpha in the top byte, then red, green and blue: the
            // default 0xFF808080 becomes about 0.502, 0.502, 0.502, 1.
            const float v[4] = {float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f,
                                float(c & 0xff) / 255.0f, float(c >> 24) / 255.0f};
            R::SetConstantFloat4(p->RuntimeValue, v);
        }
        if (p->Type == 9) R::SetConstantFloat(p->RuntimeValue, p->Switch ? 1.0f : 0.0f);
    }
}

// A shader's variables and sampler pictures lie beside its file: a name
// that a file brings in (a scene's volume) and that leads out of the folder
// would have the shader, its variables and its pictures all read from
// elsewhere on the disk. Checked as every name a file brings in is.
bool IsShaderNameInside(const char* name) {
    return !name || !*name || diskfile::IsNameInside((std::string(name) + ".glsl").c_str(), "Shaders");
}

void VoxShaderParams::SetShaderByName(const char* name) {
    // Without a renderer the name is only kept: a name leading out of the
    // folder is refused here too, so that no save keeps it.
    const std::string chosen = name ? name : "";
    ShaderName.Set(ShaderNameInside(chosen) ? chosen.c_str() : kFallbackShader);
    if (R::GetRenderer()) Load(ShaderName.c_str());
}

QUIL_MEMBERS(VoxShaderParams)
// The variables are made by class name when a record is loaded.
GetTypeHandler<ExShaderParam>();
// Only the variables are reflected; the shader name, handles and textures are not part of this
// table.
QUIL_OBJECT_MEMBER(ExParams);
QUIL_MEMBERS_END

}  // namespace voxel
