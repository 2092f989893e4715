#include "paint/pen_tool_samples.h"

#include "paint/brush_dabs.h"
#include "paint/pen_shape.h"
#include "paint/picture_sampling.h"
#include "paint/stroke_state.h"
#include "ui/option_values.h"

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
    if (!ReadPenMaskPicture(world, &normal, read)) return 1.0f;
    const float m = read.channel[1] / 255.0f;
    return PenMaskInverted() ? 1.0f - m : m;
}

float DabListWeight(const comms::cVec3& world) {
    float colour[4] = {0, 0, 0, 0}, factors[4] = {0, 0, 0, 0};
    DabList.StrokeListSample(world, colour, factors);
    return colour[3];
}

}  // namespace paint
