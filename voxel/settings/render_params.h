#pragma once
// The render parameters of the voxel surface and its extra lights. Their
// member tables join them with the render settings panel.

#include <cstdint>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/math.h"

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

    // 1 while the light's list holds more than one light (its delete button
    // shows), else 2.
    int GetMemberMask() override;
    // A changed member whose name (d) holds "Pos" makes this light the one
    // being edited and flags the lights as changed. Answers false.
    bool OnMemberChanged(void* a, void* b, void* c, void* d) override;
    // Removes this light from its list and deletes it; nothing when it is in
    // no list.
    void DelLight();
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
    // The visibility of the members: the custom size only with
    // "CustomRenderSize" (16), the result file for a single image (8), the
    // sequence name for a sequence (1), its sub-range with
    // RenderSubSequence (4); above those bits the view size sum of the call,
    // so the value changes with the size. Rebuilds "RENDERSIZE" and keeps a
    // custom size inside the viewport.
    int GetMemberMask() override;

    // A stamp of the settings that a progressive render depends on.
    uint32_t ComputeStateStamp();
    // Brings values read from a file into their ranges: sizes 1 .. 16384,
    // frame counts at least 1, the sub-range inside the sequence, numbers
    // that are not finite back to their defaults.
    void Sanitize();
    // The two names a scene file brings, the sequence folder and the still's
    // file, kept inside the user data folder's "RenderedImages/": a name
    // that would lead out (absolute, up the folders, through a link) keeps
    // only its last part there, and none when that part is no plain name.
    // The still's name is then remembered as the scene's (resultFromFile).
    void KeepFileNamesInside();

    // The commands of the record's buttons.
    void Render();
    void RenderAnimation();
    void AddLight();
    void ShowImagesFolder();

    uint8_t InMorphRender = 0;  // the morph-animation render drives the renderer
    float AO_Percent = 25.0f;
    float DOF_Degree = 0.1f;
    float DOF_Shift = 0.0f;
    float Lightness = 125.0f;
    uint8_t ShowDOFPlane = 0;
    uint8_t Use_AA = 1;
    uint8_t _32bitRendering = 0;
    uint8_t RenderFramesSeq = 0;
    uint8_t UseCameraShortcuts = 0;
    uint8_t CCW = 0;
    uint8_t SaveAsBMP = 0;
    uint8_t DontOverwriteFiles = 0;
    uint8_t StoreAlphaChannel = 0;
    uint8_t RealtimeRender = 0;  // the render tool renders progressively into the view
    uint8_t WithoutShadow = 0;
    int32_t LightEditIndex = -1;  // the extra light last edited, -1 none
    uint8_t LightEdited = 0;      // set with LightEditIndex
    int32_t FrameMarginX = 0, FrameMarginY = 0;  // inset of the render frame in the viewport
    int32_t MaxRenederSteps = 100;
    int32_t NumFinalFrames = 360;
    int32_t RenderSize = 0;  // value of "RENDERSIZE": (k + 1) times the view size
    int32_t ViewSize = 0;    // 0 "WholeScreen", 1 "CustomRenderSize"
    int32_t ViewSizeX = 640, ViewSizeY = 480;  // size of the rendered view
    uint8_t ClosedSpline = 0;
    _str SequenceName;
    _str RenderResult;
    uint8_t RenderSubSequence = 0;
    uint8_t HideGuides = 1;
    uint8_t ShowRetopoMesh = 0;  // the retopology mesh is drawn over the render
    int32_t StartSubFrame = 0, EndSubFrame = 0;
    ClassArray<ExtraLight> Lights;  // "Lights"
    int32_t ShadowLight = -1;  // the extra light that casts the shadow, -1 the strongest
    // RenderResult as the last scene file gave it (not stored): while the
    // member still holds it, the name is the file's, not the person's, and
    // an existing file of that name is replaced only once the person agrees.
    std::string resultFromFile;
};

// The one record of the program.
RenderParams& RenderParamsInstance();
// Empties the extra lights and appends one default light.
void ResetExtraLights();
// Appends a default extra light to the program's record (the list told of
// the change first).
void AddExtraLight();
// Set by the "RenderAnimation" command; the application step takes it and
// renders the morph animation.
extern bool MorphRenderRequested;
// The state stamp's steps: the value truncated toward zero through 64 bits,
// its low 32 bits kept; a value that is no number counts as 0.
uint32_t StampBits(long double value);
// The folder "ShowImagesFolder" opens for a sequence name: an absolute name
// as it stands, a relative one under the user data folder's
// "RenderedImages/"; always ending in a separator.
std::string ImagesFolderFor(const char* sequenceName);
// True when `name` is a plain relative name that stays inside the user data
// folder's "RenderedImages/" (no link along it leading out).
bool StaysInRenderedImages(const char* name);
// The file a still is written to for a RenderResult: a relative name under
// the user data folder's "RenderedImages/" (as a sequence folder is), an
// absolute one as it stands; empty for an empty name.
std::string StillFileFor(const char* result);
// The extra light that casts the shadow: ShadowLight when it names a light,
// else the light of the largest power above 0 (the first of equal ones);
// -1 for none.
int ShadowLightIndex(const RenderParams& params);
// The square of the depth-of-field focus plane that the render tool shows
// while "ShowDOFPlane" is on: the plane through forward x shift (the point
// the render turns the model about) facing the view, centred where the view
// axis meets it, as wide as the view there. False when that point is not in
// front of the camera (or the camera's frame is not usable).
bool FocusPlaneCorners(const comms::cVec3& eye, const comms::cVec3& forward, const comms::cVec3& right,
                       const comms::cVec3& up, float fov, float nearZ, float shift, comms::cVec3 out[4]);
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
// The render of the voxel surfaces in the render room
// (voxel/render/progressive_render.cpp, voxel/render/frame_step.cpp).

// The render room's frame widget, kept at the render frame inside the view,
// and its companion; null when the render panel has not made them.
extern ui::BaseWidget* RenderFrameWidget;
extern ui::BaseWidget* RenderFrameCompanion;
// Volumes cast shadows (the voxel menu's "CastShadows"); off at start.
extern bool CastShadows;
// The voxel room draws its surfaces in its own pass; the render room and the
// spline replay clear it while they draw the surfaces themselves. On at start.
extern bool VoxelSurfacePass;
// Renders the current view with the program's render parameters (a frame
// sequence with RenderFramesSeq).
void RenderCurrentView();
// Prepares the voxel render at the start of a render-room frame: the voxel
// surfaces brought up to date when a current volume exists.
void PrepareVoxelRender();
// Restarts the progressive render (with fullReset also its accumulation).
void RestartProgressiveRender(bool fullReset);
// One step of the progressive render of the view with the render settings.
void ProgressiveRenderStep(bool surfaces, bool lights, bool display);
// Draws the shown volumes and the paint model lit along the light with its
// shadow, and the retopology mesh over them when asked.
void DrawVolumesWithShadows(const float light[3], bool castShadows, bool retopoMesh);

}  // namespace voxel
