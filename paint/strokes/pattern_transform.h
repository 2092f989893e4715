#pragma once
// Where a painted point falls on the pen's two patterns: the material
// pattern and the mask pattern, each laid onto the model by its own placement
// from window pixels to pattern coordinates (one tile covers u and v from 0
// to 1). The navigation handles turn, move, scale and reset a placement; the
// paint code projects every painted point through the screen, or, while
// CubeMapping is on, onto the axis plane its normal faces most, blending
// towards the second plane near the cube's edges.
//
// The placements change on the main thread only; the projections only read
// them and are called from the parallel per-point passes.

#include "comms/core/math.h"
#include "paint/strokes/navy_acceptor.h"
#include "paint/strokes/picture_sampling.h"

namespace paint {

class TexturePatternTransform : public NavyAcceptor {
public:
    // Half the view's width and height in pixels, refreshed every frame.
    float HalfViewWidth = 0, HalfViewHeight = 0;
    // One tile's size in pixels at the reset placement (the picture's size).
    float TileWidth = 0, TileHeight = 0;
    // The scaling and the turn (radians) since the last reset; Angle keeps
    // the remainder of the 45-degree steps taken with Shift.
    float ScaleFactor = 1;
    float Angle = 0;
    comms::cVec3 Offset{0, 0, 0};
    // (u, v) = the first two components of (x, y, depth, 1) x ScreenToPattern.
    comms::cMat4 ScreenToPattern = comms::cMat4::Zero;

    // Turns the pattern about the pivot by 12 x amount radians; with Shift
    // in whole 45-degree steps.
    void Rotate(float pivotX, float pivotY, float amount) override;
    // Shifts the pattern by window pixels; the material pattern in cube mode
    // moves along the camera's axes at the point under the pen.
    void Move(float dx, float dy) override;
    void Scale(float pivotX, float pivotY, float fx, float fy) override;
    // One tile of TileWidth x TileHeight pixels, upright, centred on the view
    // (the placement stays while the tile has no size).
    void Reset() override;
    // Scales about the tile centre in pattern space ((1, -1) and (-1, 1)
    // mirror the tile).
    void ScaleAboutCentre(float fx, float fy);
    void UpdateWorldToPattern();
};

// What the material overlay reads of the projection of the two patterns.
struct PatternProjectionState {
    comms::cVec3 Anchor{0, 0, 0};  // the projection's anchor point (world)
    bool FollowModel = false;      // the placements follow the model when the camera moves
    bool MaterialProjected = false;
    bool MaskProjected = false;
    int Display = 0;        // the overlay: 0 "Shown", 1 "Hidden", 2 "Auto"
    int DraggedHandle = 0;  // the navigation handle being dragged, 0 none
};
extern PatternProjectionState PatternProjection;

extern TexturePatternTransform MaterialPattern;
extern TexturePatternTransform MaskPattern;
// The samplers asked for it show the material as one tile instead of
// repeating it.
extern bool TileControl;

TexturePatternTransform& PatternTransformOf(PatternSlot slot);

// Pattern coordinates of a world point with its normal: the primary (u, v)
// and, in cube mode near a cube edge, a second pair with its weight.
void ProjectToPatternUV(const TexturePatternTransform& t, const comms::cVec3& world, const comms::cVec3& normal,
                        PatternCoords& out);
// Without a blend partner; through the screen when no normal is given.
void ProjectPointToPattern(const TexturePatternTransform& t, const comms::cVec3& world, const comms::cVec3* normal,
                           float uv[2]);
// M[|a|-1][0] = +-1, M[|b|-1][1] = -+1, translation row (-1, 1): u = +-p[|a|-1] - 1,
// v = -+p[|b|-1] + 1 (a, b signed axis numbers 1 x, 2 y, 3 z).
void AxisPermutationMatrix(int a, int b, comms::cMat4& m);
// The projection of the cube face the direction faces most; m stays as it
// is when the two largest components tie.
void CubeFaceMatrix(float x, float y, float z, comms::cMat4& m);

}  // namespace paint
