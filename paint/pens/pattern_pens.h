#pragma once
// Pattern and strip pens: pens whose depth, colour, specular and erase
// values come from a material clip. The pen square -1..1 maps onto the whole
// clip (u = (x + 1) / 2, v = (y + 1) / 2), which repeats outside it. A strip
// pen is a pattern pen sampled along the stroke as a band. Both keep the base
// class's name and member table.
//
// Evaluation runs from parallel passes and only reads the clip and the
// outline; the outline of the clip's opacity that EdgeDistance reads is
// built once, under a lock, by the first caller after the data was loaded.

#include <atomic>
#include <mutex>

#include "paint/libraries/material_clip.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/selection_shapes.h"

namespace paint {

class PatternPen : public BasicPenShape {
public:
    PatternPen() = default;
    ~PatternPen() override;

    MaterialClip Clip;     // FileName: the pen's file
    CurveBuffer Outline;   // distance field of the opacity's outline, once built
    // The level the picture's grey is read against and its switch, as the
    // item import sets them (255 and clear for clips, brushes and models).
    float Level = 0;
    uint8_t LevelFlag = 0;

    float Depth(float x, float y, float lod) override;
    float* Color(float* out, float x, float y) override;
    void ColorAndSpecular(float x, float y, float* colour, float* factors, float lod) override;
    // The clip's file and its settings file (".xml").
    void DeleteItemFiles() override;
    // Pen-local distance to the outline of the picture's opacity, positive
    // inside; 1000 without a picture.
    float EdgeDistance(float x, float y) override;
    void LoadItemData() override;
    void FreeItemData() override;
    void GetPictureSize(float* width, float* height) override;
    // Previews: "preview__" + the file as a texture, else rendered; the
    // colour preview cached as a thumbnail file, within the frame's budget.
    int GetDepthPreview() override;
    int GetColorPreview() override;

private:
    void BuildOutline();
    std::mutex outlineLock_;
    std::atomic<bool> outlineBuilt_{false};
};

class StripPen : public PatternPen {
public:
    // Cut across (x) only: Depth(x, y, 0) x sqrt(1 - x^2), x clamped to -1..1.
    float ClippedDepth(float x, float y) override;
    // SizeY / SizeX; 1 when a side is 0.
    float GetAspect() override;
};

// The outline points of a grey picture (4-byte pixels, grey in the low
// byte), level 128 between inside and outside, as closed loops at pixel
// centres in pixels; false when no point was added.
bool TraceImageOutlines(const uint32_t* pixels, int width, int height, StrokePointList_t& out);

}  // namespace paint
