#include "paint/strokes/modificators.h"

#include "paint/strokes/stroke_state.h"

namespace paint {

bool IgnoreBackfaces = true;
SurfaceModificator* CurrentModificator = nullptr;

SurfaceModificator::SurfaceModificator() {
    Stroke.Scene = nullptr;
    Stroke.Pick = nullptr;
}

namespace {

// One run of the pens' operation with culling taken from the option, the
// caller's culling state restored afterwards whatever the runner left.
void RunPen(PenOperation op, bool directPoints) {
    const bool cull = Stroke.CullBackfaces;
    Stroke.CullBackfaces = IgnoreBackfaces;
    RunPenOperation(op, true, directPoints);
    Stroke.CullBackfaces = cull;
}

}  // namespace

bool DrawingUsesDirectPoints(int strokeMode) {
    switch (strokeMode) {
        case 4:   // lines
        case 5:   // curves
        case 6:   // preview
        case 9:   // source polygon
        case 11:  // move preview
            return false;
        default:
            return true;
    }
}

void DrawingModificator::Apply() { RunPen(PenOperation::Drawing, DrawingUsesDirectPoints(StrokeMode)); }

void AdditiveModificator::Apply() { RunPen(PenOperation::Additive, true); }

void SmoothModificator::Apply() {
    const bool cull = Stroke.CullBackfaces;
    SmoothUnderDab();
    Stroke.CullBackfaces = cull;
}

// Constructed on first use and never destroyed, so no other global's order
// of construction matters.
DrawingModificator& TheDrawingModificator() {
    static DrawingModificator* instance = new DrawingModificator;
    return *instance;
}

AdditiveModificator& TheAdditiveModificator() {
    static AdditiveModificator* instance = new AdditiveModificator;
    return *instance;
}

SmoothModificator& TheSmoothModificator() {
    static SmoothModificator* instance = new SmoothModificator;
    return *instance;
}

void ChooseFrameModificator(bool smoothing) {
    CurrentModificator = smoothing ? static_cast<SurfaceModificator*>(&TheSmoothModificator())
                                   : static_cast<SurfaceModificator*>(&TheDrawingModificator());
    UpdatePatternTransforms();
}

SurfaceModificator& ChooseToolModificator(bool shiftSmoothing, bool additive) {
    if (shiftSmoothing) return TheSmoothModificator();
    if (additive) return TheAdditiveModificator();
    return TheDrawingModificator();
}

}  // namespace paint
