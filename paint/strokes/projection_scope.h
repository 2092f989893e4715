#pragma once
// The projection override of the screen projections (paint/strokes/stroke_geometry.h)
// as it stands, for passes that set their own for a while and put the
// previous one back.

#include "paint/strokes/stroke_geometry.h"

namespace paint {

// The override in force, null while the camera is read.
const ScreenProjection* ScreenProjectionOverride();

// The screen projection held for the scope's life, then the previous
// override put back: the current view frozen, or with a placement that
// maps the pass's points to world space first (row vectors).
class ProjectionScope {
public:
    ProjectionScope() : world(CurrentScreenProjection()), saved(ScreenProjectionOverride()), projection(world) {
        SetScreenProjectionOverride(&projection);
    }
    explicit ProjectionScope(const comms::cMat4& placement) : ProjectionScope() {
        projection.viewProjection = placement * projection.viewProjection;
    }
    ~ProjectionScope() { SetScreenProjectionOverride(saved); }
    ProjectionScope(const ProjectionScope&) = delete;
    ProjectionScope& operator=(const ProjectionScope&) = delete;

    const ScreenProjection world;  // the view as it was

private:
    const ScreenProjection* saved;
    ScreenProjection projection;
};

}  // namespace paint
