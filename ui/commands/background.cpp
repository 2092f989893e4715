#include "ui/commands/background.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/lifetime.h"
#include "comms/render/mesh.h"
#include "comms/widgets/viewer.h"
#include "paint/transform/still_image.h"
#include "ui/commands/panel_callbacks.h"
#include "ui/commands/pen_interface.h"
#include "ui/kit/color_picker_dialog.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/app_options.h"
#include "ui/options/draw2d.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/folder_states.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"
#include "voxel/layers/model_preview.h"

namespace ui {

namespace {

struct Handles {
    int depthState = -1;
    bool depthMade = false;
    int hudShader = -2;
    // The sky object's render mesh (made from the loaded mesh for this
    // renderer); null until made.
    comms::StaticMesh* sky = nullptr;
};

constexpr const char* kSkyObjectFile = "Textures/sky_object.obj";

// The sky object as loaded, once for the run; null when it cannot be read.
comms::PolyMesh* SkyObjectMesh() {
    static bool tried = false;
    static std::unique_ptr<comms::PolyMesh> mesh;
    if (!tried) {
        tried = true;
        mesh.reset(comms::cMeshIO::LoadMesh(kSkyObjectFile));
        if (!mesh) comms::LogMessage("The sky object \"%s\" cannot be read; the panorama background shows the gradient",
                                     kSkyObjectFile);
    }
    return mesh.get();
}
Handles& H() {
    static comms::cRender::RendererCached<Handles> handles;
    return handles.Current();
}

// The background neither tests nor writes depth: the scene draws over it.
void UseBackgroundDepthState() {
    Handles& h = H();
    if (!h.depthMade) {
        h.depthState = comms::cRender::CreateDepthState(false, false, comms::CmpAlways);
        h.depthMade = true;
    }
    comms::cRender::SetDepthState(h.depthState);
}

int HudShader() {
    Handles& h = H();
    if (h.hudShader == -2) h.hudShader = comms::RenderSystem::GetScreenShader("hud_smooth");
    return h.hudShader;
}

uint32_t Mix(uint32_t top, uint32_t bottom, float t) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float a = float(top >> s & 0xFF), b = float(bottom >> s & 0xFF);
        const int v = int(a + (b - a) * t);
        out |= uint32_t(std::clamp(v, 0, 255)) << s;
    }
    return out;
}

// The panorama: the sky object around the eye, drawn over the whole
// viewport and clipped to C (x, y, width, height).
void DrawSkyObject(comms::cViewer& camera, const float C[4], float yShift) {
    Handles& h = H();
    float saved[4];
    std::copy(camera.params.viewport, camera.params.viewport + 4, saved);
    const float full[4] = {0, 0, saved[2] - saved[0], saved[3] - saved[1]};
    std::copy(full, full + 4, camera.params.viewport);
    camera.UpdateCamera();
    // A radius between the near and far planes keeps every face in view.
    const float nearZ = std::max(camera.params.nearZ, 1e-4f);
    const float radius = camera.params.infiniteFar ? nearZ * 100.0f
                                                   : std::sqrt(nearZ * std::max(camera.params.farZ, nearZ));
    const comms::cMat4 world = comms::cMat4::UniformScaling(radius) * comms::cMat4::Translation(camera.params.eye);
    const comms::cMat4 keptWorld = comms::cRender::GetWorldMatrix();
    comms::cRender::SetWorldMatrix(world);
    h.sky->SetTexture(opt::SkyBoxImage, 0);
    UseBackgroundDepthState();
    comms::cRender::PushScissorRect();
    SetScissorRect(C[0], C[1] + yShift, C[2], C[3]);
    h.sky->Draw();
    comms::cRender::PopScissorRect();
    comms::cRender::SetWorldMatrix(keptWorld);
    std::copy(saved, saved + 4, camera.params.viewport);
    camera.UpdateCamera();
}

}  // namespace

bool EnsureSkyObject(bool rebuild) {
    Handles& h = H();
    if (rebuild && h.sky) {
        delete h.sky;
        h.sky = nullptr;
    }
    if (h.sky) return true;
    comms::PolyMesh* mesh = SkyObjectMesh();
    if (!mesh || !comms::cRender::GetRenderer()) return false;
    h.sky = voxel::BuildSkyPreviewMesh(*mesh);
    return h.sky != nullptr;
}

void RenderBackground(const float rect[4], float yShift) {
    comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!comms::cRender::GetRenderer() || !camera) return;
    const float* cv = camera->params.viewport;
    const float V[4] = {cv[0], cv[1], cv[2] - cv[0], cv[3] - cv[1]};
    // The rectangle clipped to the viewport.
    const float x0 = std::max(rect[0], V[0]), y0 = std::max(rect[1], V[1]);
    const float x1 = std::min(rect[0] + rect[2], V[0] + V[2]), y1 = std::min(rect[1] + rect[3], V[1] + V[3]);
    if (x1 > x0 && y1 > y0 && V[2] > 0 && V[3] > 0) {
        const float C[4] = {x0, y0, x1 - x0, y1 - y0};
        int mode = opt::UseBackgrImage;
        if (mode == 1 && opt::BackgrImage < 0) mode = 0;
        if (mode == 2 && (opt::SkyBoxImage < 0 || camera->params.orthographic || !EnsureSkyObject(false))) mode = 0;
        const float shifted[4] = {C[0], C[1] + yShift, C[2], C[3]};
        if (mode == 2) {
            DrawSkyObject(*camera, C, yShift);
        } else if (mode == 1) {
            const int shader = HudShader();
            comms::RenderSystem::SetShaderOverride(shader);
            if (shader >= 0)
                comms::RenderSystem::SetTexture(comms::cRender::GetShaderSampler(shader, "s_Sampler0"),
                                                opt::BackgrImage);
            UseBackgroundDepthState();
            const float uv[4] = {(C[0] - V[0]) / V[2], (C[1] - V[1]) / V[3], C[2] / V[2], C[3] / V[3]};
            FillRectWithUV(shifted, uv, 0, 0xFFFFFFFFu);
            comms::RenderSystem::FlushAll();
            comms::RenderSystem::ResetShaderOverride();
        } else if (mode == 0) {
            const uint32_t top = Mix(opt::TopBackgroundColor1, opt::BottomBackgroundColor1, (C[1] - V[1]) / V[3]);
            const uint32_t bottom =
                Mix(opt::TopBackgroundColor1, opt::BottomBackgroundColor1, (C[1] + C[3] - V[1]) / V[3]);
            comms::RenderSystem::ResetShaderOverride();
            UseBackgroundDepthState();
            const uint32_t corners[4] = {top, top, bottom, bottom};
            FillRectColors(shifted, 0, corners);
            comms::RenderSystem::FlushAll();
        }
    }
    comms::RenderSystem::SetDepthTest(true);
}

namespace {

// The picture of a background mode chosen in the texture dialog; the mode
// changes only when the picture loaded.
void ChooseBackgroundPicture(int* texture, int mode) {
    int chosen = -1;
    if (!ChooseSlotTexture(&chosen)) return;
    if (chosen < 0) {
        comms::LogMessage("The chosen background picture could not be loaded; the background stays as it was");
        return;
    }
    *texture = chosen;
    opt::UseBackgrImage = mode;
}

void ChooseReferencePicture(int axis) {
    static char folder[kFolderBufferSize] = "";
    OpenFileDialog dialog;
    dialog.SetFilter("tga,bmp,jpg,png,dds - files", "*.tga;*.bmp;*.png;*.jpg;*.dds");
    if (!RunFileDialogRemembered(dialog, folder)) return;
    paint::LoadPictureIntoPlane(axis, dialog.GetFileName());
}

}  // namespace

bool SetDroppedImageAsBackground() {
    const std::string path = Input().DroppedFile;
    const int texture = LoadTextureFile(path.c_str(), false, false);
    if (texture < 0) {
        comms::LogMessage("The dropped file \"%s\" could not be loaded as a picture", path.c_str());
        ShowModalDialog("NON_PICTURE_WARNING", " ", DialogButtonsOk, 0);
        return true;
    }
    opt::BackgrImage = texture;
    opt::UseBackgrImage = 1;
    return true;
}

void BackgroundCommand(int code) {
    switch (code) {
    case 257:
    case 258:
    case 259: opt::UseBackgrImage = code - 257; break;
    case 260:
    case 261:
        opt::UseBackgrImage = 0;
        PickColorDialog(code == 260 ? &opt::TopBackgroundColor1 : &opt::BottomBackgroundColor1);
        break;
    case 262: ChooseBackgroundPicture(&opt::BackgrImage, 1); break;
    case 263: ChooseBackgroundPicture(&opt::SkyBoxImage, 2); break;
    case 300:
    case 301:
    case 302: ChooseReferencePicture(code - 300); break;
    case 303: paint::ShowPicturePanel(true); break;
    default: break;
    }
}

}  // namespace ui
