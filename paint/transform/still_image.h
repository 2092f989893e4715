#pragma once
// Reference pictures placed in the 3D view: a textured rectangle with a
// centre, a normal and two axes (StillImage), and the tool that places and
// edits them, which stays active beside the current tool (StillImageTool).

#include <cstdint>

#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/spline_points.h"
#include "comms/core/image.h"

class BinStream;
namespace scene { class BasicUndoMaker; }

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
    bool Loaded = false;  // a picture file was read into this plane
    // Pixel rectangle (x, y, width, height) around the pixels whose green
    // exceeds 128; all 0 when there are none.
    float BrightRect[4] = {0, 0, 0, 0};

    // Turns the picture within its plane, clockwise as seen from the viewer.
    void Rotate(float degrees);

    // Shared by every picture.
    static float PreviewOpacity;     // 0.5
    static float PreviewOpacityIns;  // 0.25
    static bool ShowAllPlanes;
    static bool TransformAll;
};

// The steps of the picture placement that the tool runs: the press, the
// per-frame step and the reset; the three picture slots' release; the
// placement's edit flag, on while a handle of the placement is dragged. The
// press always answers false.
bool StillImagePress();
void StillImageFrameStep();
void StillImageReset();
void ReleaseStillImageSlot(int slot);
// Whether the placement's handles hold the pointer: the pictures are shown
// and one of the gizmo's handles is under the pointer. While they do, the
// bindings of the left button alone wait.
bool StillImageHandlesHavePointer();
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
    bool IsPointerOverHandle() override { return StillImageHandlesHavePointer(); }
    void DrawOverlay() override;
    void WriteSceneChunk(BinStream* stream) override;
    void ReadSceneChunk(BinStream* stream) override;
};

StillImageTool& GetStillImageTool();

// The three reference pictures: 0 the X plane, 1 the Y plane, 2 the Z plane,
// each in its standard placement at the start.
StillImage* SImg();
// The reference-picture panel is open and the pictures are shown (off at
// start; set by the panel and the sketch references).
extern bool ReferencePicturesShown;
// The outline of the area where green x alpha / 255 exceeds 127, as closed
// loops (LastPoint set on each loop's last point), in picture pixels
// (paint/curves/picture_outlines.cpp).
void TraceOutline(const uint32_t* pixels, int width, int height, StrokePointList_t& out);

// The reference plane (0 X, 1 Y, 2 Z) whose normal lies most along the
// camera's view direction (the lower axis on ties, 0 when all are 0);
// onlyShown considers only visible planes that hold a picture.
int GetCurrentPicture(bool onlyShown);
// The pictures to draw: all three with ShowAllPlanes, else the current one.
int GetShownPictures(int list[3]);
// Removes the plane's picture (-1: the current plane), then loads the file
// as its picture at the previous picture's world scale and opens the panel;
// a file that is no picture leaves the plane empty and the panel closed.
void LoadPictureIntoPlane(int index, const char* path);
// Takes a decoded RGBA picture into the plane's sizes and bright rectangle.
void TakePictureSizes(StillImage& plane, const comms::cImage& image);
// Removes the plane's picture (-1: the current plane).
void ClearPicture(int index);
// Pushes one "SIMG" undo step of the three planes' current state.
void PushPictureUndo();
// Opens or closes the floating "StillImage" panel (374 x 99, centred over
// the 3D view, 38 pixels below its top); nothing before the view exists.
void ShowPicturePanel(bool show);
// The open-file dialog for a picture of the plane (-1: the current one),
// then LoadPictureIntoPlane; cancelling changes nothing.
void ChoosePictureForPlane(int index);
// The plane's standard normal and axes (index 0, 1, 2).
void SetStandardPlacement(int index);
// The alpha bytes of the through and front drawing passes for the two
// opacities (0: the pass draws nothing).
void PicturePassAlphas(float opacity, float opacityInside, int* through, int* front);
// The gizmo's centre and sizes taken into the current picture p, or, with
// TransformAll, into all three (scaled along p's axes, moved by p's move).
void ApplyGizmoToPictures(StillImage& p, const comms::cVec3& centre, float sizeX, float sizeY);
// The Move (kind 0, 1, 2: world x, y, z) and Scale (3 width, 4 height, in
// percent) entries; text without a leading whole number changes nothing.
void PictureNumericEntry(int kind, const char* text);
// The three planes' records: u32 length, then XML text and a zero byte each.
void WritePictureRecords(BinStream& stream);
void ReadPictureRecords(BinStream& stream);


scene::BasicUndoMaker* NewStillImgUndo();

}  // namespace paint
