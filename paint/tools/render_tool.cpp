/*
 * Drives the voxel renderer while the render tool is current. The settings live in the shared
 * RenderParams instance, which the options panel edits and the scene chunk stores as XML text.
 * RenderScene either refines a progressive picture, restarted when a key over the render state,
 * camera and light changes, or draws the volumes once with shadows; then it lays the focus plane
 * and the image frame on top. It borrows global render switches and the global light direction,
 * and puts them back after drawing.
 */
#include "paint/tools/render_tool.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/xmlnode.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/services/dialog_utils.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/tool_registry.h"
#include "retopo/mesh/tool_modes.h"
#include "ui/options/draw2d.h"
#include "ui/panels/panels.h"
#include "ui/kit/widget_tree.h"
#include "voxel/brush/tool_input.h"
#include "voxel/render/render_accumulator.h"
#include "voxel/settings/render_params.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// A sum of the key's terms cut to 32 bits; NaN counts as 0.
int32_t Cut(double v) {
    if (!std::isfinite(v)) return 0;
    // Converting a double beyond the 64-bit range is undefined, so the value is first held within
    // 9.0e18, just below 2^63.
    if (v > 9.0e18) v = 9.0e18;
    if (v < -9.0e18) v = -9.0e18;
    // Keeps the low 32 bits, so large sums wrap instead of sticking at a limit: 4294967301 becomes
    // 5.
    return int32_t(uint32_t(uint64_t(int64_t(v))));
}

}  // namespace

RenderTool& GetRenderTool() {
    static RenderTool* tool = new RenderTool();  // lives until exit, like every tool
    return *tool;
}

void RenderTool::OnActivate() {
    active = true;
    voxel::RestartProgressiveRender(false);
}

void RenderTool::OnDeactivate() {
    active = false;
    // ProcessInput writes the frame's position through this pointer whenever it is set, so it must
    // not outlast the tool's activity.
    voxel::RenderFrameWidget = nullptr;
    voxel::RenderFrameCompanion = nullptr;
    voxel::RestartProgressiveRender(false);
}

void RenderTool::ProcessInput() {
    // The light drag ends with the button, so the render stops restarting
    // once a light is let go; an empty light list gets its default light.
    voxel::EnsureDefaultExtraLight();
    voxel::RenderParams& r = voxel::RenderParamsInstance();
    // A changed layout of the settings class calls for a new panel. The hash is stored before the
    // rebuild, so one change causes one rebuild.
    const int32_t hash = app::GetClassLayoutHash(&r, &r);
    if (hash != layoutHash) {
        layoutHash = hash;
        RebuildToolPanel();
    }
    // Placed anew each frame, so the widget follows the viewport when that is resized.
    if (ui::BaseWidget* frame = voxel::RenderFrameWidget) {
        float view[4], placed[4];
        ui::GetViewportRect(view);
        voxel::PlaceRenderFrame(view, placed);
        frame->X = placed[0], frame->Y = placed[1];
        frame->Width = placed[2], frame->Height = placed[3];
    }
}

void RenderTool::ResetState() {
    voxel::RestartProgressiveRender(false);
    // Zeroed keys make the next real-time RenderScene see a changed state and restart, unless the
    // new key itself comes to 0.
    renderKey[0] = renderKey[1] = 0;
    voxel::ResetExtraLights();
}

bool RenderTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    return ui::BuildToolParamsPanel(panel, "Render", &voxel::RenderParamsInstance());
}

// Adds up everything that should restart the picture. The factor 1000 makes small moves count: an
// eye whose coordinates sum to 1.2345 adds 1234, and a field of view of 45 adds 450. Without a
// camera its terms are left out.
int32_t RenderTool::RenderStateKey() {
    double key = double(voxel::RenderStateSignature(false));
    if (comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
        const comms::cVec3& eye = camera->params.eye;
        key += double(Cut(1000.0 * (double(eye.x) + eye.y + eye.z)));
        key += 10.0 * double(camera->params.fov);
    }
    const float* light = voxel::LightDirection;
    key += double(Cut(1000.0 * (double(light[0]) + light[1] + light[2])));
    return Cut(key);
}

void RenderTool::RenderScene() {
    voxel::RenderParams& r = voxel::RenderParamsInstance();
    // Both switches are program-wide; they are restored before the first return below, so other
    // drawing finds them unchanged.
    const bool surfacePass = voxel::VoxelSurfacePass, shadows = voxel::CastShadows;
    voxel::VoxelSurfacePass = false;
    voxel::CastShadows = true;
    voxel::PrepareVoxelRender();
    if (r.RealtimeRender) {
        const int32_t key = RenderStateKey();
        // The restart must come before the step, otherwise new rays would be added to a picture of
        // the old state.
        if (key != renderKey[0]) {
            renderKey[0] = renderKey[1] = key;
            voxel::RestartProgressiveRender(true);
        }
        voxel::ProgressiveRenderStep(true, true, true);
        // The picture refines frame by frame until its rays are in.
        const voxel::RenderAccumulator& acc = voxel::RenderAccumulatorInstance();
        if (acc.rays < acc.rayLimit) app::RequestNextFrame();
        if (r.ShowRetopoMesh) retopo::DrawRetopoMeshOverlay();
    } else {
        // This points at the shared light itself, not a copy. The values kept here go back after
        // the draw; without that, the brightness factor would be applied again to its own result
        // in the next frame.
        float* light = voxel::LightDirection;
        const float kept[3] = {light[0], light[1], light[2]};
        const float length = std::sqrt(kept[0] * kept[0] + kept[1] * kept[1] + kept[2] * kept[2]);
        const int chosen = voxel::ShadowLightIndex(r);
        // A negative index means no light was chosen: the global light is used as it is, and
        // Lightness has no effect.
        if (chosen >= 0) {
            const voxel::ExtraLight& l = *r.Lights[chosen];
            const float a = l.xPos * kDegrees, b = l.yPos * kDegrees;
            // The render settings' brightness, in percent, scales the light.
            const float s = length * r.Lightness * 0.01f;
            // The angles give a unit direction, scaled by s. With length 1 and Lightness 100,
            // angles 0 and 0 give (0, 0, 1), and xPos 90 with yPos 0 gives (-1, 0, 0).
            light[0] = -std::cos(b) * std::sin(a) * s;
            light[1] = -std::sin(b) * s;
            light[2] = std::cos(b) * std::cos(a) * s;
        }
        voxel::DrawVolumesWithShadows(light, voxel::CastShadows, r.ShowRetopoMesh != 0);
        light[0] = kept[0], light[1] = kept[1], light[2] = kept[2];
    }
    voxel::VoxelSurfacePass = surfacePass;
    voxel::CastShadows = shadows;

    // While a render is in progress neither the focus plane nor the frame is drawn over the
    // picture.
    if (app::Flags().renderingInProgress) return;
    comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    comms::cVec3 plane[4];
    if (r.ShowDOFPlane && camera &&
        voxel::FocusPlaneCorners(camera->params.eye, camera->forward, camera->right, camera->up, camera->params.fov,
                                 camera->params.nearZ, r.DOF_Shift, plane)) {
        // Seen through, meeting the model where it is in focus.
        // The quad takes its corners row by row, the outline goes round.
        const comms::cVec3 rows[4] = {plane[0], plane[1], plane[3], plane[2]};
        comms::RenderSystem::QueueWorldQuadColor(rows, kFocusPlaneFill);
        // The modulo joins the last corner to the first and closes the outline.
        for (int k = 0; k < 4; ++k) comms::RenderSystem::QueueWorldLineColor(plane[k], plane[(k + 1) % 4], kFocusPlaneEdge);
        // Drawn now, before the depth test is switched off for the frame, so the model can still
        // hide parts of the plane.
        comms::RenderSystem::FlushAll();
    }
    float view[4], size[4];
    ui::GetViewportRect(view);
    voxel::RenderImageRect(size);
    // Centres the image in the view and cuts to whole pixels: a view at x 100, 800 wide, with an
    // image 600 wide puts the frame at 100 + 400 - 300 = 200.
    const float frame[4] = {float(int(view[0] + view[2] / 2 - size[2] / 2)),
                            float(int(view[1] + view[3] / 2 - size[3] / 2)), size[2], size[3]};
    // The frame shows over the rendered picture, whatever depth it left.
    comms::RenderSystem::SetDepthTest(false);
    ui::DrawRectFrame(frame, 0, kRenderFrameColour);
    // The queued frame has to go out before the depth test returns, or it would be tested against
    // the picture's depth.
    comms::RenderSystem::FlushAll();
    comms::RenderSystem::SetDepthTest(true);
}

uint32_t RenderTool::GetSceneChunkTag() { return kRenderChunkTag; }

// Writes a length, the XML text and a closing zero byte. The length counts the zero: a text of 10
// bytes stores 11, an empty one stores 1.
void RenderTool::WriteSceneChunk(BinStream* stream) {
    if (!stream) return;
    _str text;
    voxel::RenderParamsInstance().SaveXmlToString(&text);
    const int length = text.string.length;
    stream->WriteDWORD(length + 1);
    if (length > 0) stream->Write(text.string.text, length);
    const char zero = 0;
    stream->Write(&zero, 1);
}

void RenderTool::ReadSceneChunk(BinStream* stream) {
    if (!stream) return;
    // The settings start from their defaults; a chunk that cannot be read
    // leaves them there.
    voxel::RenderParams& r = voxel::RenderParamsInstance();
    r.ResetMembers(&r);
    r.resultFromFile.clear();
    // The bytes that remain after the 4-byte length. Signed 64-bit arithmetic makes a chunk too
    // short for the length come out negative instead of huge.
    const int64_t left = int64_t(stream->Size()) - stream->ReadPos() - 4;
    if (left < 0) {
        hooks::Log("Render settings: chunk too short, defaults taken");
        return;
    }
    const uint32_t n = stream->ReadDWORD();
    // The stored length must fit in the chunk; a longer one is refused.
    if (int64_t(n) > left) {
        hooks::Log("Render settings: text of %u bytes in a chunk of %lld, defaults taken", n, (long long)left);
        return;
    }
    // Allocated only after the length has been checked against the chunk. The extra zero ends the
    // text even when the stored bytes have no zero of their own.
    std::vector<char> text(size_t(n) + 1, 0);
    if (n > 0 && stream->Read(text.data(), int(n)) != int(n)) {
        hooks::Log("Render settings: text cut off, defaults taken");
        return;
    }
    XmlNode tree;
    if (tree.Parse(text.data()) > 0) {
        ErrorCollector silent;
        r.LoadFromXml(&tree, &r, &silent, nullptr);
        // Values from the file pass through Sanitize and KeepFileNamesInside before the restart
        // below puts them to use.
        r.Sanitize();
        r.KeepFileNamesInside();
    } else {
        hooks::Log("Render settings: the chunk's text is not a settings record, defaults taken");
    }
    voxel::RestartProgressiveRender(false);
}

void RenderTool::AddActiveMenuItems(ui::BaseWidget* menu, const char* menuName) {
    // The render tool has no entries of its own here; it offers those of the voxel tool.
    voxel::GetVoxelTool().AddActiveMenuItems(menu, menuName);
}

}  // namespace paint
