/*
 * Turns the stroke state, the current pen, the strip and the mask picture into per-sample factors
 * for the pen tools. The pen, strip and mask factors fall back to 1, which leaves a product
 * unchanged, when their source is absent, so a caller can multiply them without testing first.
 */
#include "paint/pens/pen_tool_samples.h"

#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/strokes/stroke_state.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"

namespace paint {

PaintChannels PenChannelsOn() {
    PaintChannels c;
    c.depth = ui::opt::EnableChannels[0];
    c.colour = ui::opt::EnableChannels[1];
    c.specular = ui::opt::EnableChannels[3];
    return c;
}

bool FacesAwayFromView(const comms::cVec3& normal) { return Stroke.CullBackfaces && normal.Dot(Stroke.ViewDir) > 0; }

float PenShapeDepth(float u, float v) { return CurrentPen ? CurrentPen->Depth(u, v, 0) : 1.0f; }

float PenMaskFactor(const comms::cVec3& world, const comms::cVec3& normal) {
    PenPictureRead read;
    // The missing picture is answered before the inversion is looked at, so an inverted but absent
    // mask still gives 1, not 0.
    if (!ReadPenMaskPicture(world, &normal, read)) return 1.0f;
    // A byte of 51 gives 0.2, or 0.8 when inverted.
    const float m = read.channel[1] / 255.0f;
    return PenMaskInverted() ? 1.0f - m : m;
}

float SecondShapeDepth(float stripS, float stripT) {
    if (CurrentStripIndex <= 0 || !CurrentStrip) return 1.0f;
    // The strip takes T first, then S.
    return CurrentStrip->Depth(stripT, stripS, 0.0f);
}

float SecondShapeAlpha(float stripS, float stripT) {
    if (CurrentStripIndex <= 0 || !CurrentStrip) return 1.0f;
    float colour[4] = {1, 1, 1, 1}, factors[4] = {0, 0, 0, 0};
    CurrentStrip->ColorAndSpecular(stripT, stripS, colour, factors, 0.0f);
    return colour[3];
}

void AddStrokeAndChannelToggles() {
    ui::AddStrokeOptionsPanel(true, true);
    for (int channel = 0; channel < 3; ++channel) ui::AddChannelToggle(channel);  // depth, colour, specular
}

float DabListWeight(const comms::cVec3& world) {
    float colour[4] = {0, 0, 0, 0}, factors[4] = {0, 0, 0, 0};
    DabList.StrokeListSample(world, colour, factors);
    return colour[3];
}

}  // namespace paint
