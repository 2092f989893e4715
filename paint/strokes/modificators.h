#pragma once
// Surface modificators: the objects a paint tool asks, once per frame of a
// stroke (and once more per mirror pass), to change the paint model under the
// current dab. One process-wide instance of each concrete class exists; the
// tools reach them through the accessors below and keep at most a pointer to
// the one chosen for the frame. They own nothing: everything they change is
// global stroke state, restored before Apply returns.

namespace paint {

class SurfaceModificator {
public:
    // No dab is placed yet: the stroke's scene and pick are cleared.
    SurfaceModificator();
    SurfaceModificator(const SurfaceModificator&) = delete;
    SurfaceModificator& operator=(const SurfaceModificator&) = delete;

    // Runs the modificator's surface operation for the current dab.
    virtual void Apply() {}
    // A constant of the class.
    virtual bool ClassFlag() const { return false; }

protected:
    // The instances live for the whole process and are never destroyed
    // through the base.
    ~SurfaceModificator() = default;
};

// Paints with the pens' drawing operation.
class DrawingModificator final : public SurfaceModificator {
public:
    void Apply() override;
    bool ClassFlag() const override { return false; }
};

// Paints with the pens' additive operation (values accumulate from dab to
// dab, the airbrush).
class AdditiveModificator final : public SurfaceModificator {
public:
    void Apply() override;
    bool ClassFlag() const override { return true; }
};

// Smooths depth, colour and specular of the current layer under the dab.
class SmoothModificator final : public SurfaceModificator {
public:
    void Apply() override;
    bool ClassFlag() const override { return true; }
};

// The single instances.
DrawingModificator& TheDrawingModificator();
AdditiveModificator& TheAdditiveModificator();
SmoothModificator& TheSmoothModificator();

// The paint tools' "IgnoreBackfaces" option: the surface operations leave
// the surface facing away from the view alone.
extern bool IgnoreBackfaces;

// The modificator the frame step chose for the dabs of the current frame;
// null until the first choice.
extern SurfaceModificator* CurrentModificator;

// The frame step's choice: the smoothing modificator under Shift smoothing,
// otherwise the drawing one; both pen pattern transforms are updated.
void ChooseFrameModificator(bool smoothing);

// The pen tools' choice: smoothing while Shift is held (and not taken by the
// view), else the additive one when the tool's additive switch is on, else
// the drawing one.
SurfaceModificator& ChooseToolModificator(bool shiftSmoothing, bool additive);

// The pens' per-point operations that the modificators hand to the surface
// operation runner.
enum class PenOperation : int { Drawing = 0, Additive = 1 };
// The surface operation runner for the current dab with the pens' drawing or
// additive per-point operation; createLayerData makes the layer blocks of the
// gathered faces first, directPoints picks the direct mode (false: pen-local
// footprint coordinates and weights).
void RunPenOperation(PenOperation op, bool createLayerData, bool directPoints);
// Smooths depth, colour and specular of the current layer under the dab, each
// while its paint channel is on (surface_smoothing.cpp).
void SmoothUnderDab();
// The smoothing strength ("SMOOTH_DEG", 0..1, 1 at start) and whether it
// follows the pen pressure ("ALLOW_SMOOTH_VAR_HINT", on at start).
extern float SmoothDegree;
extern bool SmoothFollowsPressure;
// Updates both pen pattern transforms for the frame (paint/strokes/pattern_transform.cpp).
void UpdatePatternTransforms();

// The direct-points mode of the drawing run for a stroke mode: off for the
// line, curve, preview, move-preview and source-polygon modes.
bool DrawingUsesDirectPoints(int strokeMode);

}  // namespace paint
