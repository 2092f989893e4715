/*
 * Maps world points to pattern coordinates and lets the user turn, move and scale that mapping. A
 * point reaches the pattern either through the window, as a pixel position, or, with CubeMapping,
 * through the cube face its normal points to; both ways end in ScreenToPattern. Points are row
 * vectors, so a matrix multiplied on the left of ScreenToPattern acts in window pixels before the
 * placement, and one on the right acts in pattern units after it. The window route reads the
 * projection afresh but the half view sizes from the placement, so UpdatePatternTransforms has to
 * run after the view changes size.
 */
#include "paint/strokes/pattern_transform.h"

#include <cmath>

#include "app/input/input_queries.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/stroke_geometry.h"
#include "paint/pens/texel_paint.h"
#include "scene/model/paint_scene.h"

namespace paint {

using comms::cMat4;
using comms::cVec3;
using comms::cVec4;

PatternProjectionState PatternProjection;
TexturePatternTransform MaterialPattern;
TexturePatternTransform MaskPattern;
bool TileControl = true;

namespace {

constexpr float kPi = 3.1415927f;

// The cube face a normal faces most: 0 x, 1 y, 2 z, -1 when the two largest
// components tie (a zero normal too).
int PrimaryFace(const cVec3& n) {
    const float a[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    if (a[0] > a[1] && a[0] > a[2]) return 0;
    if (a[1] > a[0] && a[1] > a[2]) return 1;
    if (a[2] > a[0] && a[2] > a[1]) return 2;
    return -1;
}

// The point's coordinates on a cube face, before the placement.
void FaceUV(int face, const cVec3& p, float& u, float& v) {
    switch (face) {
    case 0: u = p.z, v = -p.y; break;
    case 1: u = -p.x, v = p.z; break;
    default: u = -p.x, v = -p.y; break;
    }
}

// The second face: the larger of the two other components, the later one on
// a tie.
int SecondaryFace(int face, const cVec3& n) {
    // The given face must be a real one; -1 would be treated as the z face.
    const float a[3] = {std::fabs(n.x), std::fabs(n.y), std::fabs(n.z)};
    switch (face) {
    case 0: return a[1] > a[2] ? 1 : 2;
    case 1: return a[0] > a[2] ? 0 : 2;
    default: return a[0] > a[1] ? 0 : 1;
    }
}

float Component(const cVec3& n, int axis) { return axis == 0 ? n.x : (axis == 1 ? n.y : n.z); }

cVec4 Place(const TexturePatternTransform& t, float x, float y, float z) {
    return cVec4(x, y, z, 1.0f) * t.ScreenToPattern;
}

// The screen projection: the window pixel of the point (y downwards) and its
// depth, through the placement.
void ThroughScreen(const TexturePatternTransform& t, const cVec3& p, float uv[2]) {
    const ScreenProjection pr = CurrentScreenProjection();
    // The division by w turns clip coordinates into -1 to 1, and is skipped for w = 0. In an 800 x
    // 600 view, (0.5, 0.5) then becomes pixel (600, 150), as y is turned over.
    cVec4 q = pr.viewProjection.TransformPoint(p);
    if (q.w != 0) q = cVec4(q.x / q.w, q.y / q.w, q.z / q.w, 1.0f);
    const float sx = (q.x + 1.0f) * t.HalfViewWidth, sy = (1.0f - q.y) * t.HalfViewHeight;
    const cVec4 r = Place(t, sx, sy, q.z);
    uv[0] = r.x, uv[1] = r.y;
}

}  // namespace

// Without Shift the turn follows the input directly. With Shift the input is doubled and collected
// in Angle until it fills steps of 45 degrees, and the unused rest stays there for the next call.
// An amount of 0.02 adds 0.48 radians: from zero, the first call turns nothing, the second reaches
// 0.96, turns 0.785 and keeps 0.175.
void TexturePatternTransform::Rotate(float pivotX, float pivotY, float amount) {
    float a = 12.0f * amount, turn = a;
    if (!app::IsShiftPressed()) {
        Angle = a;
    } else {
        a *= 2.0f;
        Angle += a;
        const int k = int(Angle / kPi * 4.0f);
        turn = k == 0 ? 0.0f : float(k) * kPi / 4.0f;
        Angle -= turn;
    }
    if (turn == 0) return;
    const cMat4 r = cMat4::RotationAround2D(comms::cVec2(pivotX, pivotY), turn * 180.0f / kPi);
    ScreenToPattern = r * ScreenToPattern;
}

void TexturePatternTransform::Move(float dx, float dy) {
    if (!(CubeMapping && this == &MaterialPattern)) {
        Offset += cVec3(dx, dy, 0);
        // Window y runs downwards while dy counts upwards, hence the minus sign.
        ScreenToPattern = cMat4::TranslationXYZ(dx, -dy, 0) * ScreenToPattern;
        return;
    }
    const comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera();
    if (!camera) return;
    const cVec3 p = scene::AppScene.PenHit.Point;
    // The direction back to the viewer selects one cube face for all three projections, so their
    // differences are comparable.
    const cVec3 n = -camera->forward;
    float p0[2], pr[2], pu[2];
    ProjectPointToPattern(*this, p, &n, p0);
    ProjectPointToPattern(*this, p + camera->right, &n, pr);
    ProjectPointToPattern(*this, p + camera->up, &n, pu);
    // The differences tell how far the pattern coordinates travel for one step along the camera's
    // right and up axes, which converts the drag into pattern directions.
    const cVec3 d((pr[0] - p0[0]) * dx + (pu[0] - p0[0]) * dy, (pr[1] - p0[1]) * dx + (pu[1] - p0[1]) * dy, 0);
    cVec3 s0 = p, s1 = p + camera->up;
    WorldToScreenClipped(s0);
    WorldToScreenClipped(s1);
    const float length = (s1 - s0).Length();
    // An up axis with no extent on screen gives no measure of the move.
    if (!(length > 0) || !std::isfinite(length)) return;
    Offset += d;
    // Dividing by the up axis's length on screen makes dx and dy count as pixels. If right changes
    // u by 0.2 and up covers 50 pixels, dx = 10 shifts u by 0.2 x 10 / 50 = 0.04.
    ScreenToPattern = ScreenToPattern * cMat4::TranslationXYZ(d.x / length, d.y / length, 0);
}

// The pivot is in window pixels, so the pattern point under it stays where it is.
void TexturePatternTransform::Scale(float pivotX, float pivotY, float fx, float fy) {
    ScaleFactor *= fx;
    ScreenToPattern = cMat4::ScalingAroundXY(comms::cVec2(pivotX, pivotY), fx, fy) * ScreenToPattern;
}

// Here the fixed point is the middle of the tile, (0.5, 0.5) in pattern units, wherever it shows
// in the window.
void TexturePatternTransform::ScaleAboutCentre(float fx, float fy) {
    ScaleFactor *= fx * fy;
    ScreenToPattern = ScreenToPattern * cMat4::ScalingAroundXY(comms::cVec2(0.5f, 0.5f), fx, fy);
}

void TexturePatternTransform::Reset() {
    Angle = 0;
    ScaleFactor = 1;
    Offset = cVec3(0, 0, 0);
    // Without a tile size there is nothing to divide by, so the old matrix stays although the
    // angle, factor and offset are already reset.
    if (!(TileWidth > 0) || !(TileHeight > 0)) return;
    const ScreenProjection pr = CurrentScreenProjection();
    // Centres the tile in the view at one picture pixel per window pixel: with an 800 wide view
    // and a 256 wide tile, x = 400 gives 0.5 and x = 528 gives 1.
    ScreenToPattern = cMat4::TranslationXYZ(-pr.width / 2, -pr.height / 2, 0) *
                      cMat4::ScalingXYZ(1.0f / TileWidth, 1.0f / TileHeight, 1.0f) *
                      cMat4::TranslationXYZ(0.5f, 0.5f, 0);
}

void TexturePatternTransform::UpdateWorldToPattern() {
    const ScreenProjection pr = CurrentScreenProjection();
    HalfViewWidth = pr.width / 2;
    HalfViewHeight = pr.height / 2;
}

TexturePatternTransform& PatternTransformOf(PatternSlot slot) {
    return slot == PatternSlot::Mask ? MaskPattern : MaterialPattern;
}

// Near an edge between two cube faces the point is projected on both. uv2 is written only when
// weight ends above zero, so check weight before reading it.
void ProjectToPatternUV(const TexturePatternTransform& t, const cVec3& p, const cVec3& n, PatternCoords& out) {
    out.weight = 0;
    if (!CubeMapping) {
        ThroughScreen(t, p, out.uv);
        return;
    }
    const int face = PrimaryFace(n);
    if (face < 0) {
        // A tie names no face, so the point's own x and y go through the placement.
        const cVec4 r = Place(t, p.x, p.y, p.z);
        out.uv[0] = r.x, out.uv[1] = r.y;
        return;
    }
    float u, v;
    FaceUV(face, p, u, v);
    const cVec4 r = Place(t, u, v, 0);
    out.uv[0] = r.x, out.uv[1] = r.y;
    const int second = SecondaryFace(face, n);
    const float ratio = std::fabs(Component(n, second)) / std::fabs(Component(n, face));
    if (!(ratio > 0.75f)) return;
    FaceUV(second, p, u, v);
    const cVec4 r2 = Place(t, u, v, 0);
    out.uv2[0] = r2.x, out.uv2[1] = r2.y;
    // The ratio stays below 1 because the first face is strictly the largest, so weight grows from
    // 0 towards 0.5 at the edge. A normal of (1, 0.9, 0) gives (0.9 - 0.75) x 2 = 0.3.
    out.weight = (ratio - 0.75f) * 2.0f;
}

// Gives a single projection without the second face. A null normal selects the window route even
// with CubeMapping on.
void ProjectPointToPattern(const TexturePatternTransform& t, const cVec3& p, const cVec3* n, float uv[2]) {
    if (!CubeMapping || !n) {
        ThroughScreen(t, p, uv);
        return;
    }
    const int face = PrimaryFace(*n);
    cVec4 r;
    if (face < 0) {
        r = Place(t, p.x, p.y, p.z);
    } else {
        float u, v;
        FaceUV(face, p, u, v);
        r = Place(t, u, v, 0);
    }
    uv[0] = r.x, uv[1] = r.y;
}

void ProjectToPatternUV(PatternSlot slot, const cVec3& world, const cVec3& normal, PatternCoords& out) {
    ProjectToPatternUV(PatternTransformOf(slot), world, normal, out);
}

void ProjectPointToPattern(PatternSlot slot, const cVec3& world, const cVec3* normal, float uv[2]) {
    ProjectPointToPattern(PatternTransformOf(slot), world, normal, uv);
}

// a and b name the source axes of u and v, counted from 1, with the sign as direction. (3, -2)
// yields u = z - 1 and v = y + 1. An axis outside 1 to 3 leaves a matrix that sends every point to
// the origin.
void AxisPermutationMatrix(int a, int b, cMat4& m) {
    m = cMat4::Zero;
    m.m[15] = 1;
    const int ia = std::abs(a) - 1, ib = std::abs(b) - 1;
    if (ia < 0 || ia > 2 || ib < 0 || ib > 2) return;
    m.m[ia * 4 + 0] = a > 0 ? 1.0f : -1.0f;
    m.m[ib * 4 + 1] = b > 0 ? -1.0f : 1.0f;
    m.m[12] = -1;
    m.m[13] = 1;
}

// When no face wins, m is left untouched, so the caller has to fill it beforehand.
void CubeFaceMatrix(float x, float y, float z, cMat4& m) {
    switch (PrimaryFace(cVec3(x, y, z))) {
    case 0: AxisPermutationMatrix(3, -2, m); break;
    case 1: AxisPermutationMatrix(-1, 3, m); break;
    case 2: AxisPermutationMatrix(-1, -2, m); break;
    default: break;
    }
}

void UpdatePatternTransforms() {
    MaterialPattern.UpdateWorldToPattern();
    MaskPattern.UpdateWorldToPattern();
}

void LoadPenPattern(const char* file) {
    PenPatternPicture.LoadFromFile(file, false);
    for (TexturePatternTransform* t : {&MaterialPattern, &MaskPattern}) {
        // The tile size must be set before Reset, which divides by it. After a failed load it is
        // zero, and Reset then keeps the previous matrix.
        t->TileWidth = float(PenPatternPicture.Width);
        t->TileHeight = float(PenPatternPicture.Height);
        t->Reset();
    }
}

}  // namespace paint
