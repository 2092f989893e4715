#pragma once
// The render parameters of the voxel surface and its extra lights. Their
// member tables join them with the render settings panel.

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace voxel {

// One extra light of the voxel render.
class ExtraLight : public BaseClass {
    QUIL_VALUE_TYPE(ExtraLight)
    // A changed member whose name (d) holds "Pos" makes this light the one
    // being edited and flags the lights as changed. Answers false.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
};

// The program-wide render parameters of the voxel surface.
class RenderParams : public BaseClass {
    QUIL_VALUE_TYPE(RenderParams)
    RenderParams() { Lights.SetParent(this); }
    RenderParams(const RenderParams&) = delete;
    RenderParams& operator=(const RenderParams&) = delete;

    // A stamp of the settings that a progressive render depends on. Absent:
    // 0.
    uint32_t ComputeStateStamp();

    uint8_t _32bitRendering = 0;
    int32_t LightEditIndex = -1;  // the extra light last edited, -1 none
    uint8_t LightEdited = 0;      // set with LightEditIndex
    int32_t FrameMarginX = 0, FrameMarginY = 0;  // inset of the render frame in the viewport
    int32_t ViewSizeX = 640, ViewSizeY = 480;    // size of the rendered view
    ClassArray<ExtraLight> Lights;  // "Lights"
};

// The one record of the program.
RenderParams& RenderParamsInstance();
// (0, 0, ViewSizeX, ViewSizeY).
void RenderImageRect(float out[4]);
// The render frame inside the viewport (x, y, width, height): inset by the
// frame margins, each kept to at most half the viewport's size less 20.
void PlaceRenderFrame(const float viewport[4], float out[4]);
// Tells the render tool to restart when it changes: with quick the 32-bit
// switch alone; else the record's stamp plus a counter that each call with
// the lights flagged as changed advances.
int32_t RenderStateSignature(bool quick);

}  // namespace voxel
