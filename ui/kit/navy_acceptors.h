#pragma once
// The two objects that navigation handle rows drive inside the interface:
// the pan and zoom of the colour picker's picture, and the rotation, offset
// and scale of the 2D grid. Both are single global objects over
// global state, shared by every panel that shows them.

#include "paint/strokes/navy_acceptor.h"

namespace ui {

// The picture of the picker's image mode: its size and the size of the view
// that shows it (set by the picker every frame), the zoom (1 shows the
// picture fitted into the view) and the pan in picture pixels.
struct PictureViewState {
    float pictureWidth = 128, pictureHeight = 128;
    float viewWidth = 128, viewHeight = 128;
    float zoom = 1;
    float panX = 0, panY = 0;
};
PictureViewState& PictureView();

class ImNavyAcceptor : public paint::NavyAcceptor {
public:
    void Move(float dx, float dy) override;
    void Scale(float x, float y, float factor, float w) override;
    // Toggles between one picture pixel per view pixel and the fitted view.
    void Reset() override;
    // Keeps the zoom at or above the fitted view (or one picture pixel per
    // view pixel for a picture smaller than the view) and, when enlarged,
    // the picture covering the fitted area. Nothing while a size is 0 or
    // below.
    static void ClampView();
};
ImNavyAcceptor& PictureNavigator();

// The 2D grid's transform (ui/commands/grid2d.h): the drags turn, move and scale it;
// the angle they accumulate is applied as it is, or snapped to steps of
// pi/8 while Shift is held. The grid's matrices follow every change.
class GridNavyCtl : public paint::NavyAcceptor {
public:
    void Rotate(float x, float y, float angle) override;
    void Move(float dx, float dy) override;
    void Scale(float x, float y, float factor, float w) override;
    void Reset() override;
    float accumulatedAngle = 0;
};
GridNavyCtl& GridNavigator();

}  // namespace ui
