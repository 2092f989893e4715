#pragma once
// The render parameters of the voxel surface and its extra lights. Their
// member tables join them with the render settings panel.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace ui {
class BaseWidget;
}

namespace voxel {

// One extra light of the voxel render.
class ExtraLight : public BaseClass {
    QUIL_REFLECTED(ExtraLight)
public:
    float xPos = 45.0f;  // "xPos", degrees, -180 .. 180
    float yPos = 45.0f;  // "yPos", degrees, -90 .. 90
    float Light_Scatter = 0.05f;
    uint32_t Color = 0xFF808080u;
    float Power = 1.0f;  // 0 .. 1

    // A changed member whose name (d) holds "Pos" makes this light the one
    // being edited and flags the lights as changed. Answers false.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
};

// The program-wide render parameters of the voxel surface.
class RenderParams : public BaseClass {
    QUIL_REFLECTED(RenderParams)
public:
    RenderParams() { Lights.SetParent(this); }
    RenderParams(const RenderParams&) = delete;
    RenderParams& operator=(const RenderParams&) = delete;
    // Back to the defaults of a new record: no lights.
    void ResetMembers(void* obj) override;

    // A stamp of the settings that a progressive render depends on. Absent:
    // 0.
    uint32_t ComputeStateStamp();

    uint8_t RealtimeRender = 0;  // the render tool renders progressively into the view
    uint8_t _32bitRendering = 0;
    uint8_t ShowRetopoMesh = 0;  // the retopology mesh is drawn over the render
    int32_t ShadowLight = -1;    // the extra light that casts the shadow, -1 the strongest
    int32_t LightEditIndex = -1;  // the extra light last edited, -1 none
    uint8_t LightEdited = 0;      // set with LightEditIndex
    int32_t FrameMarginX = 0, FrameMarginY = 0;  // inset of the render frame in the viewport
    int32_t ViewSizeX = 640, ViewSizeY = 480;    // size of the rendered view
    ClassArray<ExtraLight> Lights;  // "Lights"
};

// The one record of the program.
RenderParams& RenderParamsInstance();
// Empties the extra lights and appends one default light.
void ResetExtraLights();
// Appends a default extra light (the list told of the change first).
void AddExtraLight();
// The extra light that casts the shadow: ShadowLight when it names a light,
// else the light of the largest power above 0 (the first of equal ones);
// -1 for none.
int ShadowLightIndex(const RenderParams& params);
// (0, 0, ViewSizeX, ViewSizeY).
void RenderImageRect(float out[4]);
// The render frame inside the viewport (x, y, width, height): inset by the
// frame margins, each kept to at most half the viewport's size less 20.
void PlaceRenderFrame(const float viewport[4], float out[4]);
// Tells the render tool to restart when it changes: with quick the 32-bit
// switch alone; else the record's stamp plus a counter that each call with
// the lights flagged as changed advances.
int32_t RenderStateSignature(bool quick);

// ---------------------------------------------------------------------------
// The render of the voxel surfaces in the render room. Not built yet:
// voxel/pending.cpp gives the absent answers.

// The render room's frame widget, kept at the render frame inside the view,
// and its companion; null when the render panel has not made them.
extern ui::BaseWidget* RenderFrameWidget;
extern ui::BaseWidget* RenderFrameCompanion;
// Volumes cast shadows (the voxel menu's "CastShadows"); off at start.
extern bool CastShadows;
// The voxel room draws its surfaces in its own pass; the render room and the
// spline replay clear it while they draw the surfaces themselves. On at start.
extern bool VoxelSurfacePass;
// The scale of the extra lights' directions (1 at start).
extern float LightScale;
// Prepares the voxel render at the start of a render-room frame. Absent:
// nothing.
void PrepareVoxelRender();
// Restarts the progressive render (with fullReset also its accumulation).
// Absent: nothing.
void RestartProgressiveRender(bool fullReset);
// One step of the progressive render of the view with the render settings.
// Absent: nothing drawn.
void ProgressiveRenderStep(bool surfaces, bool lights, bool display);
// Draws the shown volumes lit along the light with its shadow, and the
// retopology mesh over them when asked. Absent: nothing drawn.
void DrawVolumesWithShadows(const float light[3], bool castShadows, bool retopoMesh);

}  // namespace voxel
