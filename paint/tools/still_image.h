#pragma once
// Reference pictures placed in the 3D view: a textured rectangle with a
// centre, a normal and two axes (StillImage), and the tool that places and
// edits them, which stays active beside the current tool (StillImageTool).

#include <cstdint>

#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/spline_points.h"

namespace paint {

class StillImage : public BaseClass {
    QUIL_REFLECTED(StillImage)
public:
    StillImage() { RegisterMembers(); }

    int32_t TextureID = -1;  // "TextureID", -1 none
    bool Visible = false;    // placed pictures are made visible
    uint8_t flag = 0;        // a new picture was put in; its painter reads it again
    float SizeX = 256, SizeY = 256;
    float VisibleSizeX = 256, VisibleSizeY = 256;
    comms::cVec3 Center{0, 0, 0};
    comms::cVec3 Normal{0, 0, 0};
    comms::cVec3 AxisX{0, 0, 0};
    comms::cVec3 AxisY{0, 0, 0};
    float extra[4] = {0, 0, 0, 0};

    // Shared by every picture.
    static float PreviewOpacity;     // 0.5
    static float PreviewOpacityIns;  // 0.25
    static bool ShowAllPlanes;
    static bool TransformAll;
};

// The steps of the picture placement that the tool runs: the press, the
// per-frame step and the reset; the three picture slots' release; the
// placement's edit flag. Absent: no press taken, nothing done, not editing.
bool StillImagePress();
void StillImageFrameStep();
void StillImageReset();
void ReleaseStillImageSlot(int slot);
extern bool StillImageEditing;

constexpr uint32_t kStillImageChunkTag = uint32_t('S') << 24 | uint32_t('T') << 16 | uint32_t('I') << 8 | 'L';

class StillImageTool : public ActiveBasicTool {
    QUIL_VALUE_TYPE(StillImageTool)

    float GetOrderKey() override { return 1.0f; }
    bool OnLeftButtonDown() override { return StillImagePress(); }
    void ProcessInput() override { StillImageFrameStep(); }
    // The placement's reset, then the three picture slots are released.
    void ResetState() override;
    uint32_t GetSceneChunkTag() override { return kStillImageChunkTag; }
    bool VetoesVoxelView() override { return StillImageEditing; }
};

StillImageTool& GetStillImageTool();

// The three reference pictures: 0 the X plane, 1 the Y plane, 2 the Z plane,
// each in its standard placement at the start.
StillImage* SImg();
// The reference-picture panel is open and the pictures are shown. Absent
// (paint/pending.cpp): never.
extern bool ReferencePicturesShown;
// The outline of the area where green x alpha / 255 exceeds 127, as closed
// loops (LastPoint set on each loop's last point), in picture pixels.
// Absent (paint/pending.cpp): no outline.
void TraceOutline(const uint32_t* pixels, int width, int height, StrokePointList_t& out);

// The reference plane (0 X, 1 Y, 2 Z) whose normal lies most along the
// camera's view direction (the lower axis on ties, 0 when all are 0);
// withImageOnly considers only planes that hold a picture.
int MostAlignedReferenceAxis(bool withImageOnly);
// Removes the axis's picture (-1: the most aligned axis), then loads the
// file as its picture; a file that is no picture leaves the axis empty.
void LoadReferenceImage(int axis, const char* path);
// Opens the placement editor of the reference pictures.
void OpenReferencePlacementEditor(bool open);

// Hands a loaded picture (a renderer texture) to the picture tools as the
// pending picture they place next. Absent (paint/pending.cpp): nothing.
void SetPendingPicture(int texture);

}  // namespace paint
