/*
 * Releases a surface shader's render resources, numbers its texture variables and registers its
 * one reflected member.
 */
#include "voxel/shader_params.h"

#include "comms/render/render.h"

namespace voxel {

namespace {
constexpr int kTextureVariable = 7;
}  // namespace

void VoxShaderParams::ReleaseTextures() {
    const bool renderer = comms::cRender::GetRenderer() != nullptr;
    for (int i = 0; i < 4; ++i) {
        // Without a renderer nothing is deleted, but the handles are still forgotten.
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
        // Assigned before the counter moves: types 7, 0, 7 get the numbers 0, 1, 1. Null entries
        // take no number.
        p->SamplerNumber = counter;
        if (p->Type == kTextureVariable) ++counter;
    }
}

QUIL_MEMBERS(VoxShaderParams)
QUIL_OBJECT_MEMBER(ExParams);
QUIL_MEMBERS_END

}  // namespace voxel
