#pragma once
// A set of spline curves of the voxel tool: the tool keeps one for the curves
// mode, one for the text mode and a scratch set of the stroke modes. The set
// stores its points once; curves refer to them by index through their knots,
// so two curves that meet at a point share it.

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/bitarray.h"
#include "comms/core/math.h"
#include "voxel/settings/curve_records.h"

class BinStream;

namespace voxel {

// A hit of the cursor ray on a curve's tube (CurveSet::PickOnTubeAt): the
// curve, the ray's distance from the centre line, the segment (knot j to
// knot j + 1), the knot prepared for insertion there (angles and scale
// interpolated, flags clear), the point on the centre line and the tube's
// radius there.
struct CurvePick {
    int curve = -1;
    float distance = 0;
    int knot = -1;
    CurveKnot insert{};
    comms::cVec3 position{0, 0, 0};
    float radius[3] = {0, 0, 0};
};

class CurveSet : public BaseClass {
public:
    static constexpr const char* kClassName = "CurveSet";
    const char* GetClassName() const override { return kClassName; }

    CurveSet() { curves.SetParent(this); }
    CurveSet(const CurveSet&) = delete;
    CurveSet& operator=(const CurveSet&) = delete;

    DynArray<CurvePoint> points;
    SplineCurveArray curves;
    int currentCurve = -1;  // -1 none
    int currentPoint = -1;  // -1 none: every knot of the current curve
    int anchorPoint = -1;
    // 0 idle; 1 after a radius drag began, 3 after a point was inserted; the
    // voxel tool sets other values while it drags.
    int editState = 0;
    // The point under the cursor, -1 none (the tool's per-frame pick).
    int hoverPoint = -1;
    float dragOrigin[3] = {0, 0, 0};
    // The pointer drag of the curve modes: where it started (window
    // pixels), the new point's tangent flag and length, and the settings
    // byte copied from the tool at the press.
    float dragStart[2] = {0, 0};
    uint8_t tangentFlag = 0;
    float tangentLength = 0;
    uint8_t pressSettings = 0;
    // The press appended the current point: it stays current while the
    // button is held and is let go on release, so the next click appends.
    uint8_t appendedByPress = 0;
    uint8_t radiusDragActive = 0;
    uint8_t previewQuality = 0;
    uint8_t flipProfile = 0;
    uint8_t sharpDefault = 0;  // bit 0: new knots are sharp corners
    uint8_t singleSegment = 0;
    float radiusDragScale = 1.0f;
    float minPointSpacing = 0;
    int defaultProfileType = 0;
    _str profileMeshPath;

    int CurveCount() const { return curves.Count(); }
    // The current curve, or null when currentCurve names none.
    SplineCurve* Current() const;

    // Appends a point (flag 1); its index.
    int AddPoint(const float position[3], const float radius[3]);
    // Appends a curve of the default profile type and makes it current; its
    // index.
    int NewCurve();
    // Adds a knot for the point to the curve after the current point: in
    // front when the current point is the curve's first knot, on a new
    // branch curve when it is an inner knot; nothing when the curve already
    // ends on the point.
    void AppendKnot(int curve, int point, const float* up);
    // 0 for an index that names no curve.
    int KnotCount(int curve) const;
    // The first knot of the current curve on the current point, or null.
    CurveKnot* FindCurrentKnot() const;
    // Scale y times radius y at the first knot that uses the point; 0 when
    // none does.
    float PointRadius(int point) const;
    // Stores the position and marks the curves through the point dirty
    // (nothing for an equal position with onlyIfMoved).
    void MovePoint(int point, const float position[3], bool onlyIfMoved);
    void MarkAllDirty();
    // On the curve's knots on the point (every knot for -1): reset the
    // angles, or add twist to the second angle; reset the scale, or multiply
    // it. The curve is marked dirty.
    void SetKnotAngles(int curve, int point, float twist, bool reset);
    void ScaleKnots(int curve, int point, float factor, bool reset);
    void DeleteLastKnot();
    void DeleteCurve(int curve);
    // Removes every knot on the point, then the unused points.
    void DeletePoint(int point);
    // Removes the points no knot uses and renumbers the knots.
    void Compact();

    // The "SPL_CLOSENESS" and "SPL_HARDNESS" commands on the current curve:
    // close or open it (when it has more than one knot); make the knots on
    // the current point (every knot for -1) soft when any of them is sharp,
    // else sharp. Both mark the curve dirty; nothing without a current curve.
    void ToggleClosed();
    void ToggleHardness();

    // Draws every curve's mesh with the shader once per symmetry copy of
    // the current volume, then restores the identity world matrix.
    void DrawMeshes(int shader);
    // Draws every curve's preview once per symmetry copy: dimly through the
    // surface, then lit (the current curve brighter); with showPoints every
    // point as a red sphere, the one under the cursor larger.
    void Draw(bool showPoints);

    // The set's record (version word 0xC00D0003 first), and its reader
    // (fromFile: ".curves" files and the scene chunk, whose knots may be 52
    // bytes); false leaves the set as it was.
    void Write(BinStream& stream);
    bool Read(BinStream& stream, bool fromFile);

    // The curve nearest to the pointer position (as app::GetCursorPos2D
    // gives it) within kPickPixels of the projected curve:
    // its index and, when a knot of it lies that near, the knot's point
    // (else -1). hit false when nothing lies that near.
    struct PickResult {
        bool hit = false;
        int point = -1;
        int curve = -1;
    };
    static constexpr float kPickPixels = 10.0f;
    // skip: a point that never counts (-1 none).
    PickResult PickNearest(float x, float y, int skip = -1) const;
    // Adds a point under the pointer position at the depth of the current point
    // (of the cursor point when none is current) with the radius, as a knot
    // of the current curve (a new curve when none); the new point becomes
    // current. Its index, or -1 when the view gives no point there.
    int AddPointAtCursor(float x, float y, float radius);

    // Drops every curve, every point and the selection.
    void Clear();

    // ---- profile meshes and symmetry
    // The profile mesh new curves receive (empty or null: none); the current
    // curve drops its own and, with a path, loads that one (a file that does
    // not load leaves the curve without a mesh but keeps the path).
    void SetProfileMesh(const char* path);
    bool CurrentHasProfileMesh() const;
    // With symmetry on: every point that is not on the symmetry plane gets
    // its mirror (one within 0.01 of the reflection is shared), and every
    // curve through a new mirror gets a mirrored copy with negated angles.
    void Mirror();

    // ---- picking on the tube, the radius drag and linked transforms
    // The nearest tube under the pointer position (as app::GetCursorPos2D
    // gives it; of the current curve alone with onlyCurrent); true when the
    // ray passes inside the tube's radius. Nothing in segment mode or with a
    // point under the pointer.
    bool PickOnTubeAt(CurvePick& pick, bool onlyCurrent, float x, float y);
    // Inserts the picked knot after knot j of the hit curve on a new point
    // at the hit; the new point becomes current (editState 3). Its index.
    int InsertAtPick(const CurvePick& pick);
    // The secondary press: the point under the cursor becomes current and
    // its radius follows the cursor (DragUpdate) until the button is up.
    void BeginRadiusDrag();
    // For every knot on the point the previous knot's point, and for every
    // knot after one on it its point (closed curves wrap); duplicates kept.
    void NeighbourPoints(int point, DynArray<int>& out) const;
    // The points connected to start away from parent, depth first.
    void GatherLinked(DepLink& link, int parent, int start);
    // The gizmo's step from `from` to `to` on the linked points: the turn
    // about the anchor-to-current axis by the screen motion, the turn about
    // the anchor, the move, the scale about the anchor (0 < k < 1000).
    void TransformLinked(DepLink& link, const comms::cVec3& from, const comms::cVec3& to, bool move, bool turn,
                         bool scale, bool screenTurn);
    // Every distinct point of the curve through the matrix; a point moves
    // only beyond 0.1, and then the curve is dirty.
    void TransformCurve(int curve, const comms::cMat4& matrix);

    // ---- strokes recorded into the set
    // A sample of the tube stroke: a point of radius 1 on the current curve
    // (a new one when the set has none) whose knot keeps the surface normal
    // as up vector and scales by (radius, radius, radius x depth).
    void AddStrokePoint(const comms::cVec3& position, float radius, float depth, const comms::cVec3& normal);
    // A sample of the other stroke modes: appended to the current curve,
    // or, closer than minPointSpacing to the point before the last, moving
    // the last point there instead.
    void AddStrokeSample(const comms::cVec3& position, float radius, const float* up);
    // The radius falls from the stroke's largest to 0 at its end.
    void TaperStroke(int curve);
    // Every built curve merged into the volume (subtracted with subtract),
    // rebuilt in full quality first when the meshes are previews.
    void MergeIntoVolume(VolumeObject& volume, bool subtract);
    // SplineCurve::StrokeBrush on every curve in order; the dabs placed.
    int StrokeBrushAll(VolumeObject& volume, float spacing, bool rotateAlongMotion, float positionJitter,
                       float rotationJitter, float radiusJitter, float depthJitter, bool invert);

    // The frame's upkeep: the radius drag, then every dirty curve rebuilt
    // in preview quality, its screen area before and after and every
    // point's radius box added to the redraw rectangle.
    void RebuildDirty();
    // The radius drag on the current point while the secondary button is
    // held: 80 pixels farther from the point multiply its radius by e.
    void DragUpdate();
    // The segment under the pointer position whose radius reaches the cursor
    // ray, nearest to the camera: its far end, then the end nearer to the
    // hit; false when none.
    bool PickSegment(float x, float y, int& farEnd, int& nearEnd) const;
    // Where a click would put a new point: the surface point under the
    // cursor, else the view plane through the current point (the current
    // curve's last point, the origin), kept on the symmetry plane's side.
    // An out-of-range current curve becomes the last one. False without a
    // view.
    bool ProjectCursor(comms::cVec3& out);
    // With symmetry and "SnapCurveToSymmPlane": a point on the far side of
    // the symmetry plane (the side away from the set's points) is put onto
    // it (true); false leaves it alone.
    bool SnapToSymmetryPlane(comms::cVec3& point) const;
    // Whether the point lies on the symmetry plane that new points snap to.
    static constexpr float kOnSymmetryPlane = 0.01f;
    bool IsClose(const comms::cVec3& point) const;
};

// The point reflected across the active symmetry plane (in the tool's model
// space); true when the reflection lies more than 0.01 away. False, and the
// point unchanged, without symmetry.
bool MirrorBySymmetry(comms::cVec3& point);

// The tool-wide set of visited points of the linked-point walks, and its
// emptying.
BitArray& VisitedPoints();
void ClearVisitedPoints();

// Where the ray under the pointer position (40,000 units long) crosses the
// plane through point facing the view; point itself when it does not.
comms::cVec3 CursorOnViewPlane(const comms::cVec3& point, float x, float y);

}  // namespace voxel
