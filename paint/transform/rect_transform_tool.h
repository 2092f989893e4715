#pragma once
// RectTransformTool moves, scales and rotates a rectangular region of the
// painted image and exchanges the region with an external image editor
// through a PSD file. Its settings are program-wide values.

#include <cstdint>
#include <string>
#include <vector>

#include "ClassEngine/members.h"
#include "comms/core/math.h"
#include "io/exchange/external_editor.h"
#include "paint/pens/spline_points.h"
#include "paint/strokes/pix_storage.h"
#include "paint/tools/basic_tool.h"

namespace paint {

extern float RectDepthMod, RectOpacityMod, RectSpecularMod;  // 0 .. 2, 1 at start
extern bool RectEraseOldPosition;
extern bool RectCopyVisibleLayers;
extern bool RectIncludingLayer0;  // true at start; listed only with visible layers copied
extern bool RectPasteMerged;

// The picture the tool shows and transforms: the captured samples, the
// rectangle of the view they were taken from (the picture's own frame), the
// quad the picture is shown on and the outline of the captured area.
//
// The quad is a projective map of the unit square onto the corners: (0, 0)
// at corner 0, (1, 0) at corner 1, (1, 1) at corner 2, (0, 1) at corner 3.
// Screen positions are view pixels with y down. Handles: -1 none, 2i corner
// i, 2i + 1 the midpoint of the edge from corner i to corner i + 1.
struct RectTransformState {
    PixStorage store;
    float source[4] = {100, 100, 50, 70};  // x0, y0, W, H
    float corners[4][2] = {};              // all (0, 0) while no picture is shown
    float centre[2] = {0, 0};
    float previous[2] = {0, 0};            // pointer of the last drag step
    comms::cMat3 quadToSquare = comms::cMat3::Identity;
    comms::cMat3 squareToQuad = comms::cMat3::Identity;
    std::vector<StrokePoint> outline;  // closed outline in source coordinates
    int grabbed = -1, hovered = -1;
    int dragMode = 0;  // 0 none, 1 move, 2 rotate
    int colourTexture = -1, normalTexture = -1;
    int shader = -2;   // -2 not loaded yet
    bool textureView = false;
    bool leftHeld = false;  // from the tool's press to its release
};
RectTransformState& RectState();

// The quad's matrices from its corners (row vectors, (x, y, 1) x m); a
// singular map keeps the matrix it had.
void UpdateRectMatrices(RectTransformState& r);
// A screen point to the source frame through the quad, and back.
void RectScreenToSource(const RectTransformState& r, float x, float y, float out[2]);
void RectSourceToScreen(const RectTransformState& r, float x, float y, float out[2]);
// Even-odd test of the point against the quad's edges.
bool PointInQuad(const float corners[4][2], float x, float y);
// The handle within reach of the point (corners 5 px, midpoints 4 px; the
// last in order wins), -1 none.
int RectHandleAt(const float corners[4][2], float x, float y);
// A press at p: a handle is grabbed, else move (inside) or rotate (outside).
void RectPress(RectTransformState& r, const float p[2]);
// One pointer step to p: the quad follows the grabbed handle or the drag.
void RectDrag(RectTransformState& r, const float p[2], bool leftDown, bool shift, bool ctrl);
// Puts the quad on the rectangle (x, y, w, h).
void SetRectQuad(RectTransformState& r, float x, float y, float w, float h);
// The quad of a picture of w x h shown about (cx, cy), cut to 512 on its
// longer side.
void CentreRectQuad(RectTransformState& r, float cx, float cy, int w, int h);
// The closed outline of the rectangle (five points).
void SetRectOutline(RectTransformState& r, float x, float y, float w, float h);

// The captured area of the selection rectangle (view pixels), at least 3 px
// one way: the samples under it, the preview, the erase of the old place
// (with one undo step per erased layer) and the quad on it.
void CaptureRectRegion(float x, float y, float w, float h);
// Writes the shown picture back into its layer or layers, one undo step per
// layer, grouped; the number of layers written.
int ApplyRectTransform();
// The two 256 x 256 preview pictures (colour with specular in the fourth
// byte, relief normal with the display opacity), row 0 first, unflipped.
void BuildRectPreviewImages(uint32_t* colour, uint32_t* normal);
// The preview textures made again from the store.
void BuildPreviewTextures();

// The per-sample weight 1 - (dx^2 + dy^2) of the offset, 0 outside the unit disc.
float RectSampleWeight(float dx, float dy);
// The write-back and erase operations on micro-vertices and on texels.
float RectWriteSample(float scale, void* target, float radius, float weightedRadius);
float RectWriteTexel(float scale, void* target, float radius, float weightedRadius);
float RectEraseSample(float scale, void* target, float radius, float weightedRadius);
float RectEraseTexel(float scale, void* target, float radius, float weightedRadius);

// ---- exchange
// The clipboard's picture as the capture, shown about the pointer.
void PasteClipboardImage();
// The picture of an image of w x h pixels, 4 bytes a pixel (blue, green,
// red, any), rows top first, as the capture shown about (cx, cy).
void TakePictureAsCapture(const uint8_t* bgra, int w, int h, float cx, float cy);
// The PSD file into the capture; the capture as a PSD file.
void LoadPsdIntoCapture(const char* path);
bool SaveCaptureAsPsd(const char* path);
// The "RECT" store file.
bool SaveRectStore(const char* path);
bool LoadRectStore(const char* path);
constexpr uint32_t kRectStoreTag = uint32_t('R') << 24 | uint32_t('E') << 16 | uint32_t('C') << 8 | 'T';
// The connector identifier of the picture's exchange with the external
// editor ("Temp/rect.psd" under the user data folder).
constexpr uint32_t kRectEditorConnector = 0xABCD9832u;
// The exchange of the picture with the external image editor: every save
// there loads the file back into the capture (the frame step's watch of the
// exchange files calls it).
class TransformConnector : public io::BaseConnector {
    QUIL_REFLECTED(TransformConnector)
public:
    void OnFileChanged() override;
};

// The tool's services for its hooks and buttons.
void ClearCapturedRegion();
bool RectHandleUnderPointer();
void RectRegionToPsd();
void RectRegionFromPsd();
void RectRegionEditPsd();

class RectTransformTool : public BasicTool {
    QUIL_REFLECTED(RectTransformTool)
public:
    RectTransformTool();

    int active = 0;
    // The stroke shape and pressure mode the activation replaced; -1 while
    // it replaced none.
    int savedShape = -1, savedPressMode = 0;

    // All members while a render target has a texel grid and visible layers
    // are copied, else 1.
    int GetMemberMask() override;
    float GetOrderKey() override { return 5.5f; }
    bool IsActive() override { return active != 0; }
    // Without a stroke shape the pen bar switches to the rectangle (shape 1,
    // the first pressure mode) while the tool is current.
    void OnActivate() override;
    void OnDeactivate() override;
    void ResetState() override { ClearCapturedRegion(); }
    bool OnLeftButtonDown() override;
    bool OnLeftButtonUp() override;
    bool OnMouseMove() override;
    bool OnKeyDown(int key) override;
    void ProcessInput() override;
    void DrawOverlay() override;
    void DoDab(float x, float y, float width, float height) override;
    void SaveStoreFile(const char* path) override { SaveRectStore(path); }
    bool LoadStoreFile(const char* path) override { return LoadRectStore(path); }
    const char* GetNameKey() override { return "TRANSFORM_TOOL"; }
    const char* GetHintKey() override { return "TRANSFORM_TOOL_HINT"; }
    const char* GetWorkHintKey() override { return "TRANSFORM_TOOL_WORK_HINT"; }
    ToolIcon GetIcon() override;
    bool BuildOptionsPanel(ui::BaseWidget* panel) override;
    void BuildPenPanel() override;
    void GetStoreKind(_str* kind, _str* extension) override;
    bool IsPointerOverHandle() override { return RectHandleUnderPointer(); }

    void ToPSD() { RectRegionToPsd(); }
    void FromPSD() { RectRegionFromPsd(); }
    void EditPSD() { RectRegionEditPsd(); }
    void StoreRect();
    void RestoreRect();
};

RectTransformTool& GetRectTransformTool();
// The write and erase operations with their texel twins, and the tool.
void RegisterRectTransformTool();

// (x, y) divided by its length when that is above 0.
void NormalizeInPlace(float& x, float& y);

}  // namespace paint
