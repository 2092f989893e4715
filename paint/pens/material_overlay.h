#pragma once
// The current material and mask shown over the view as a translucent
// overlay, the selector "PAINT_OR_DISTORT" that paints into their pictures
// or warps them with distortion grids, the separate pen radius of picture
// work, and the two pattern placements following the model when the camera
// moves. MaterialOverlayStep runs once per frame from the application step.
// Main thread only.
//
// The pictures come from the material and mask libraries: PenMaterial's four
// slots (0 depth, 1 colour, 2 opacity, 3 specular, each with its switch) and
// PenMask's picture (paint/pens/texel_paint.h).

#include <cstdint>

#include "comms/core/math.h"
#include "paint/pens/paint_receiver.h"

namespace paint {

class PatternImage;
class TexturePatternTransform;

// "NAVY_HINT": what navigation and distortion act on: 0 "NAVY_MTL" the
// material, 1 "NAVY_MASK" the mask, 2 "NAVY_BOTH".
extern int NavyTarget;
// The overlay's opacity; below 0.01 the step does nothing.
extern float OverlayOpacity;
// The pen radius kept for picture work and for model work.
extern float PictureModeRadius;  // 100 at start
extern float ModelModeRadius;    // 20 at start
// Changes whenever a grid, the pictures or the placements change.
extern int DistortionChangeKey;

// The receivers of the pen's overlay pictures: the current mask's picture
// (grey levels) and the current material's colour picture. Screen points map
// through the picture's pattern placement into the picture.
class OverlayPainter : public PaintAcceptor2D_RGBA {
public:
    // Set by BeginStroke: the inverse of the placement.
    comms::cMat4 PictureToScreenMatrix = comms::cMat4::Identity;

    bool ScreenToPicture(const float screen[2], float picture[2], float direction[3]) override;
    bool PictureToScreen(const float picture[2], float screen[2]) override;
    void SyncWithSource() override;
    void BeginStroke() override;
    void UploadTexture() override;
    bool StaysCurrent() override;
    // With changes, asks whether to duplicate the item, store its picture or
    // discard the changes; then the receiver is no longer current and the
    // selector returns to "PAINT_MTL".
    void Finish() override;

    // The picture painted into, null without one.
    virtual PatternImage* Source() const = 0;
    virtual TexturePatternTransform& Placement() const = 0;

protected:
    // Keys of the question: caption, then duplicate, store, discard.
    virtual const char* const* FinishKeys() const = 0;
    virtual void Duplicate() = 0;
    virtual void Store() = 0;
};

class MaskPainter final : public OverlayPainter {
public:
    void BeginStroke() override;
    PatternImage* Source() const override;
    TexturePatternTransform& Placement() const override;

protected:
    const char* const* FinishKeys() const override;
    void Duplicate() override;
    void Store() override;
};

class MtlPainter final : public OverlayPainter {
public:
    PatternImage* Source() const override;
    TexturePatternTransform& Placement() const override;

protected:
    const char* const* FinishKeys() const override;
    void Duplicate() override;
    void Store() override;
};

MaskPainter& GetMaskPainter();
MtlPainter& GetMtlPainter();

// The material picture that distortion acts on: the first of the colour,
// depth and specular slots (never the opacity one) that is switched on and
// has a texture; null without one.
PatternImage* MaterialTargetPicture();
// The current mask's picture, null without one.
PatternImage* MaskOverlayPicture();

// The per-frame step; rect (x, y, width, height) draws the overlay inside a
// panel instead of over the view.
void MaterialOverlayStep(const float* rect);
// Grid editing by dragging: a press after a pause over 300 ms starts a new
// gesture (one undo step each); Shift smooths instead of pushing.
void DistortionDragStep(PatternImage* material, PatternImage* mask);
// The local scale of a matrix at a point: 1 / w of the transformed point,
// or, for w = 1, the size of the upper-left 3 x 3 part.
float ScaleAtPoint(float x, float y, float z, const comms::cMat4& m);
// Sum over the 16 elements of trunc(element x 1000).
int MatrixChangeKey(const comms::cMat4& m);

// Test seam: the state the step keeps between frames back to the start.
void ResetMaterialOverlayForTesting();

}  // namespace paint
