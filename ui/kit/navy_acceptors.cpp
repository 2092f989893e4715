/*
 * Applies pan, zoom and rotation to two shared views, the picker's picture and the 2D grid. The
 * picture's handlers change the one PictureViewState and end in ClampView, which pulls zoom and
 * pan back into range. The grid's handlers write to Grid2D() without limits and then call
 * BuildGridMatrices, so that the matrices match the new values.
 */
#include "ui/kit/navy_acceptors.h"

#include <algorithm>
#include <cmath>

#include "app/input/input_queries.h"
#include "ui/commands/grid2d.h"

namespace ui {

PictureViewState& PictureView() {
    static PictureViewState state;
    return state;
}

ImNavyAcceptor& PictureNavigator() {
    static ImNavyAcceptor acceptor;
    return acceptor;
}

GridNavyCtl& GridNavigator() {
    static GridNavyCtl acceptor;
    return acceptor;
}

namespace {
bool HasSizes(const PictureViewState& v) {
    return v.pictureWidth > 0 && v.pictureHeight > 0 && v.viewWidth > 0 && v.viewHeight > 0;
}
float Fit(const PictureViewState& v) { return std::min(v.viewWidth / v.pictureWidth, v.viewHeight / v.pictureHeight); }
}  // namespace

void ImNavyAcceptor::ClampView() {
    PictureViewState& v = PictureView();
    // An empty picture or view has no fit: nothing to clamp against (and no
    // division by zero into the pans).
    if (!HasSizes(v)) return;
    const float fit = Fit(v);
    // At zoom 1 / fit the scale s is 1: a 64-pixel picture in a 128-pixel view has fit 2 and may
    // shrink to 0.5.
    const float lowest = 1 / fit < 1 ? 1 / fit : 1.0f;
    if (v.zoom < lowest) v.zoom = lowest;
    if (v.zoom <= 1) {
        v.panX = v.panY = 0;
        return;
    }
    const float W = v.pictureWidth * fit, H = v.pictureHeight * fit;
    const float s = fit * v.zoom;
    // A positive dx is a gap before the near edge. With picture and view 100 wide, zoom 2 and panX
    // -80, dx is 50 - 20 = 30, and panX becomes -50.
    float dx = W / 2 - (v.pictureWidth + v.panX) * s / 2;
    if (dx > 0) v.panX += 2 * dx / s;
    float dy = H / 2 - (v.pictureHeight + v.panY) * s / 2;
    if (dy > 0) v.panY += 2 * dy / s;
    dx = W / 2 - (v.pictureWidth + v.panX) * s / 2;
    const float ex = W - (v.pictureWidth * s + dx);
    if (ex > 0) v.panX -= 2 * ex / s;
    dy = H / 2 - (v.pictureHeight + v.panY) * s / 2;
    const float ey = H - (v.pictureHeight * s + dy);
    if (ey > 0) v.panY -= 2 * ey / s;
}

void ImNavyAcceptor::Move(float dx, float dy) {
    PictureViewState& v = PictureView();
    if (!HasSizes(v)) return;
    const float s = Fit(v) * v.zoom;
    // 2 / s undoes the s / 2 in ClampView's edge formula, so a drag covers the same view distance
    // at every zoom.
    v.panX += 2 * dx / s;
    v.panY -= 2 * dy / s;
    ClampView();
}

void ImNavyAcceptor::Scale(float, float, float factor, float) {
    PictureView().zoom *= factor;
    ClampView();
}

void ImNavyAcceptor::Reset() {
    PictureViewState& v = PictureView();
    if (HasSizes(v)) v.zoom = v.zoom == 1 ? 1 / Fit(v) : 1.0f;
    ClampView();
}

void GridNavyCtl::Rotate(float, float, float angle) {
    accumulatedAngle += angle;
    // Snapping starts from the unsnapped sum, so small drags still add up under Shift: 0.5 rad
    // gives floor(1.27 + 0.5) = 1 step, 0.3927.
    Grid2D().rotation =
        app::IsShiftPressed() ? 0.3926991f * std::floor(accumulatedAngle / 3.14159265f * 8 + 0.5f) : accumulatedAngle;
    BuildGridMatrices();
}

void GridNavyCtl::Move(float dx, float dy) {
    Grid2DState& g = Grid2D();
    g.originX -= dx;
    g.originY += dy;
    BuildGridMatrices();
}

void GridNavyCtl::Scale(float, float, float factor, float) {
    Grid2D().scale *= factor;
    BuildGridMatrices();
}

void GridNavyCtl::Reset() {
    Grid2DState& g = Grid2D();
    g.originX = g.originY = 0;
    g.scale = 1;
    g.rotation = 0;
    // Without this the next Rotate would bring the old angle back.
    accumulatedAngle = 0;
    BuildGridMatrices();
}

}  // namespace ui
