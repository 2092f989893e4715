#pragma once
// RenderTool: the tool of the render room. While it is current the view
// shows the voxel surfaces as the render settings draw them, either the
// progressive render or the lit surface with the shadow of one extra light,
// and a yellow frame marks what a final render covers. The render settings
// are shown in its options panel and kept in the scene chunk "REND".

#include <cstdint>

#include "ClassEngine/members.h"
#include "paint/tools/basic_tool.h"

class BinStream;

namespace paint {

class RenderTool : public BasicTool {
    QUIL_VALUE_TYPE(RenderTool)

    bool active = false;
    int32_t layoutHash = 0;           // of the render settings, when the panel was built
    int32_t renderKey[2] = {0, 0};    // the render-state key last seen

    bool IsActive() override { return active; }
    void OnActivate() override;
    // Also forgets the render frame widgets.
    void OnDeactivate() override;
    // Rebuilds the options panel when the settings' layout changed; keeps the
    // frame widget at the render frame inside the view.
    void ProcessInput() override;
    // Restarts the render, forgets the render-state key and leaves one
    // default extra light.
    void ResetState() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    const char* GetRoomName() override { return "Render"; }
    // The status line speaks of the view and the render frame, not of painting.
    const char* GetWorkHintKey() override { return "RENDER_TOOL_WORK_HINT"; }
    void RenderScene() override;
    // "REND": u32 n, then n bytes: the render settings' XML text and a zero.
    void WriteSceneChunk(BinStream* stream) override;
    uint32_t GetSceneChunkTag() override;
    void ReadSceneChunk(BinStream* stream) override;
    void AddActiveMenuItems(ui::BaseWidget* menu, const char* menuName) override;

    // The sum of the settings' change value, the camera's eye and field of
    // view and the light direction, as one integer.
    static int32_t RenderStateKey();
};

constexpr uint32_t kRenderChunkTag = uint32_t('R') << 24 | uint32_t('E') << 16 | uint32_t('N') << 8 | 'D';
constexpr uint32_t kRenderFrameColour = 0xFFFFFF00u;
// The depth-of-field focus plane shown while "ShowDOFPlane" is on: a
// see-through fill and its outline.
constexpr uint32_t kFocusPlaneFill = 0x4040A0FFu, kFocusPlaneEdge = 0xFF40A0FFu;

// The one instance, registered as "RenderTool" at start-up.
RenderTool& GetRenderTool();

}  // namespace paint
