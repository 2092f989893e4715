// Copying a volume's surface shader record, and the dialog that edits the
// variables of its custom shader (written back to the shader's
// "Variables.xml" on request).
#include <string>

#include "comms/core/log.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/render/shader_params.h"
#include "voxel/render/surface_frame.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

constexpr const char* kShaderFileSuffix = "/mcubes";

// "Shaders/<name>" with every "/mcubes" turned into "/Variables.xml" (the
// base shader "mcubes" gives "Shaders/Variables.xml"). Empty when the path
// holds no "/mcubes": the save would then overwrite whatever file the name
// (taken from a scene) points at. Empty too when the name would lead out of
// "Shaders/".
std::string VariablesFileOf(const std::string& name) {
    const size_t n = name.size(), k = std::string(kShaderFileSuffix).size();
    if (n == 0 || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return {};
    // No ".." component, whichever slash separates it.
    size_t from = 0;
    while (from <= n) {
        const size_t to = name.find_first_of("/\\", from);
        const std::string part = name.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (part == "..") return {};
        if (to == std::string::npos) break;
        from = to + 1;
    }
    std::string path = "Shaders/" + name;
    bool replaced = false;
    for (size_t at = path.find(kShaderFileSuffix); at != std::string::npos;
         at = path.find(kShaderFileSuffix, at + 14)) {
        path.replace(at, k, "/Variables.xml");
        replaced = true;
    }
    return replaced ? path : std::string();
}

}  // namespace

void VoxShaderParams::CopyTo(VoxShaderParams& target) const {
    if (&target == this) return;
    target.ShaderName.Set(ShaderName.c_str() ? ShaderName.c_str() : "");
    for (int i = 0; i < 8; ++i) target.Textures[i] = Textures[i];
    target.Handle = Handle;
    target.Flag = Flag;
    target.ShadowSampler = ShadowSampler;
    target.DepthSampler = DepthSampler;
    target.CustomSampler3 = CustomSampler3;
    for (int i = 0; i < kConstantCount; ++i) target.Constants[i] = Constants[i];
    target.HasDepthSampler = HasDepthSampler;
    target.ExParams.ResetMembers(&target.ExParams);
    for (int i = 0; i < ExParams.Count(); ++i) {
        ExShaderParam* from = ExParams[i];
        if (!from) continue;
        auto* to = new ExShaderParam();
        from->CopyTo(to, false);
        target.ExParams.Add(to);
    }
}

void VoxShaderParams::EditVariables(bool saveToFile) {
    const bool incremental = IncrementalRender;
    IncrementalRender = false;
    const bool empty = ExParams.Count() == 0;
    const int pressed = ui::ShowModalDialog(" ", empty ? "NoParamsToEdit" : "", ui::DialogButtonsOkCancel, 0,
                                            &ExParams, nullptr, nullptr, nullptr, 0, 525);
    if (pressed == 1 && saveToFile) {
        const std::string name = ShaderName.c_str() ? ShaderName.c_str() : "";
        const std::string path = VariablesFileOf(name);
        if (path.empty())
            comms::LogMessage("Shader variables of \"%s\" not saved: no shader file inside Shaders/\n", name.c_str());
        else
            ExParams.SaveXmlFile(path.c_str());
    }
    IncrementalRender = incremental;
}

void OpenShaderParamsEditor(VoxShaderParams& params) { params.EditVariables(false); }

void EditCurrentVolumeShaderVariables() {
    if (CurrentVolume) CurrentVolume->shaderParams.EditVariables(false);
}

}  // namespace voxel
