#pragma once
// The state of the current paint stroke and the placement of its dabs.
//
// A stroke is a sequence of dabs. Every frame in which the pen is over the
// paint model the frame step picks the surface under the pen and calls
// ApplyPenDab, which only advances StrokeState: the previous and current dab
// centres, the radii, the segment centre and direction, the quadratic curve
// that continues the previous segment smoothly, and the mirrored centres of
// every symmetric copy. The gatherers, the surface operations and the pens'
// per-point operations read the result. EndStroke closes a stroke when the
// pen is released.
//
// Positions are model positions times the scene's DisplayScale; radii are in
// the same units. Everything here is process-wide and main-thread only.

#include <vector>

#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "paint/pens/brush_dabs.h"
#include "scene/mesh/surface_frames.h"

namespace scene {
class PaintScene;
struct SurfacePick;
struct PickStrokeState;
}  // namespace scene

namespace paint {

struct DisplacedVertex;
// The table of moved vertices while a stroke is under way: vertex index ->
// the position (vertex units) and normal the vertex had when the stroke first
// met it (DabFaceSet.DisplacedVertices). Picks and casts take positions from
// it, so that a stroke that raises the surface keeps to the surface it
// started on. Null while the table is empty.
const UniHash<int, DisplacedVertex>* MovedVertices();

struct StrokeState {
    scene::PaintScene* Scene = nullptr;  // scene of the current dab
    scene::SurfacePick* Pick = nullptr;  // null until the stroke has a placed dab, or after a miss
    float Radius = 0;
    float PrevRadius = 0;
    float MaxRadius = 0;
    float MinRadius = 0.000001f;  // world size of one texel of the faces gathered last
    float PressureScale = 1;
    float PrevPressureScale = 1;
    comms::cVec3 CurPoint{0, 0, 0};
    comms::cVec3 PrevPoint{0, 0, 0};
    comms::cVec3 RefPoint{0, 0, 0};   // tangent reference before PrevPoint
    comms::cVec3 History1{0, 0, 0};   // the two centres before PrevPoint
    comms::cVec3 History2{0, 0, 0};
    comms::cVec3 Direction{0, 0, 0};  // unit PrevPoint -> CurPoint
    comms::cVec3 PenNormal{0, 1, 0};
    comms::cVec3 PrevPenNormal{0, 1, 0};  // PenNormal before the last surface pick set it
    comms::cVec3 DabNormal{0, 0, 0};
    comms::cVec3 ViewDir{0, 0, 0};
    comms::cVec3 ViewUp{0, 0, 0};
    comms::cVec3 Centre{0, 0, 0};
    bool SpotMode = false;
    bool CurveMode = false;
    // C(t) = PrevPoint + t * CurveA + t^2 * CurveC, t in 0..1.
    comms::cVec3 CurveA{0, 0, 0};
    comms::cVec3 CurveB{0, 0, 0};
    comms::cVec3 CurveC{0, 0, 0};
    float CurveASq = 0;
    float CurveDen = 0;
    float CurveLin = 0;
    float Smoothing = 0.85f;
    // Per symmetric copy 1..7 (entry 0 unused).
    int CopyFace[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float CopyStripOffset[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    float CopyPrevStripOffset[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    comms::cVec3 CopyPrev[8], CopyCur[8], CopyCentre[8], CopyNormal[8], CopyRef[8];

    // Mirror factors of the symmetry pass in progress, (1, 1, 1) outside one.
    comms::cVec3 MirrorSigns{1, 1, 1};
    // Set by the voxel brushes around their mirrored passes.
    bool FlipFrame = false;
    // Strip coordinate along the stroke now and at the previous dab.
    float StripOffset = 0;
    float PrevStripOffset = 0;
    // A surface operation runs in direct-points mode (the brush path).
    bool DirectPoints = false;
    // The per-point operations skip micro-vertices facing away from the view.
    // True outside the surface operations, which restore it before returning.
    bool CullBackfaces = true;
    // The surface operation runner's values of the dab being painted: the
    // per-point operation of the micro-vertex or texel pass, whether the
    // stroke mode shapes pressure, the segment's length, the selected strip's
    // length factor (1 without a strip), the product of the mirror factors
    // (flips the across-stroke strip coordinate), and the pen frame.
    scene::SurfaceOperation PointOp = nullptr;
    scene::SurfaceOperation TexelOp = nullptr;
    bool PressureModulated = false;
    float SegmentLength = 0;
    float StripAspect = 1;
    float AcrossScale = 1;
    comms::cVec3 FrameX{1, 0, 0}, FrameY{0, 1, 0}, FrameAxis{0, 0, 1};
    // The pen pressure of the previous dab (the frame step's previous factor).
    float PrevPressure = 1;
    // The dab sampler's phase, carried from segment to segment while the
    // stroke is held, and the colour the stroke started with (alpha 0 unset).
    float DabPhase = 0;
    float StartColor[4] = {0, 0, 0, 0};
    // Set by the spline replay while it moves to the start of a new segment:
    // every dab then starts a new path, so that no line joins the segments.
    bool SegmentBreak = false;
    // Set in the frame in which the button goes down: the next dab on the
    // model starts the stroke's path where it lands, whatever centres and
    // pick the frames before left (the last stroke's end, a hover elsewhere).
    bool NewPath = false;

    StrokeState();
};

extern StrokeState Stroke;

// Stroke modes (StrokeMode values) with a meaning in the engine.
constexpr int kStrokeSpots = 3, kStrokeLines = 4, kStrokeCurves = 5, kStrokePreview = 6;

// The pen-pressure selector's 19 entries: hint key, stroke mode, shape mode.
struct StrokeModeEntry {
    const char* hintKey;
    int strokeMode;
    int shapeMode;
};
extern const StrokeModeEntry kStrokeModeEntries[19];

extern int StrokeMode;
extern int ShapeMode;              // 0 while painting with the pen
extern int SymmetryFlags;          // bit 0 X, bit 1 Y, bit 2 Z
extern int SymmetryMode;           // 0..3 mirror planes, -1 custom transform
extern comms::cVec3 SymmetryCentre;
// The point the symmetry plane goes back to, and the box the symmetry planes
// are drawn in (minimum x, y, z, maximum x, y, z).
extern comms::cVec3 SymmetryDefaultCentre;
extern float SymmetryBox[6];
extern int StrokeSeed;
extern float PenPressure;
extern bool FixedStrokeSmoothing;
extern float& PenRadius;           // "GeneralPen::PenRadius" (world units)
// The rest of the stroke state that the cursor pick reads: the frame step's
// pen-down flag and effective brush radius (world units), the projection mode
// set by the tools (the straight-line lock acts only in mode 0) and the stroke
// anchor, where the current stroke started (view pixels, y from the bottom).
extern bool PenDown;
extern float BrushRadius;
extern int ProjectionMode;
extern float StrokeAnchor[2];
// The stroke state as the cursor pick reads it.
void ReadPickStrokeState(scene::PickStrokeState& out);

// The brush path: the position and radius of every dab of the current brush
// step, read straight from the dab list (paint/pens/brush_dabs.h).
struct BrushPathPoint {
    float Radius = 0;
    comms::cVec3 Position{0, 0, 0};
};
class BrushPathView {
public:
    class iterator {
    public:
        explicit iterator(const BrushDab* d) : d_(d) {}
        BrushPathPoint operator*() const;
        iterator& operator++() {
            ++d_;
            return *this;
        }
        bool operator!=(const iterator& o) const { return d_ != o.d_; }

    private:
        const BrushDab* d_;
    };
    size_t size() const;
    bool empty() const { return size() == 0; }
    BrushPathPoint operator[](size_t i) const;
    iterator begin() const;
    iterator end() const;
};
extern const BrushPathView BrushPath;
// Whether the stroke's spheres (a point with its radius) reach the box: the
// box's half diagonal against each point, refined on its eighths.
bool StrokeTouchesBox(const BrushPathView& stroke, const comms::cVec3& boxMin, const comms::cVec3& boxMax);
// Some stroke point lies closer to the box centre taken through m (row
// vectors) than half the box diagonal times scale plus the point's radius.
bool StrokeTouchesBoxTransformed(const BrushPathView& stroke, const comms::cVec3& boxMin,
                                 const comms::cVec3& boxMax, const comms::cMat4& m, float scale);

// Places the next dab from the scene's PenHit.
void ApplyPenDab(scene::PaintScene& scene, float radius);
// Recomputes MaxRadius, Smoothing, CurveMode and the curve coefficients.
void SetupStrokeCurve();
// The point C(t) of the current curve (only meaningful in curve mode).
comms::cVec3 StrokeCurvePoint(float t);
// Dab radius at parameter t of the current segment.
float RadiusAt(float t, bool clamp);
// The smoothing profile at turning-angle fraction f (clamped to 0..1).
float CurveSmoothingProfile(float f);
// Closes the stroke at pen release.
void EndStroke();
// Draws the pending line or curve of stroke modes 4 and 5 over the 2D texture
// view from CurPoint to (x, y, z) (texel coordinates); fixedPoints is the
// number of points the segment stroke holds.
void DrawLinePreview(float x, float y, float z, int fixedPoints);
// Frees every buffer of the per-face buffer cache (which nothing fills).
void FreeFaceBufferCache();
// A symmetry pass of the stroke engine for copy h (1..7; bit 0 X, bit 1 Y,
// bit 2 Z): the mirror pass below (BeginSymmetryPass, EndSymmetryPass).
void BeginStrokeSymmetryPass(int h);
void EndStrokeSymmetryPass(int h);

// Back to the start-up state (tests and scene reset).
void ResetStrokeState();

// The faces gathered under the current dab (paint/strokes/dab_faces.h).
int DabFaceCount();
int DabFace(int i);  // -1 outside the list

// ---- The stroke flush, the pen pattern, the segment start and the mirror
// passes.
// The stroke flush before an undo or a redo: a stroke that painted in this
// frame or the two before ends now (EndStroke), so that its changes become
// a "MESH" step before the step is undone. Without one nothing is pushed:
// the faces an undo restored keep their state for the next edit and the
// redo steps stay.
void FlushPendingStroke();
// Loads the pen pattern picture (PenPatternPicture) and gives both pattern
// transforms its size, then resets them (paint/strokes/pattern_transform.cpp).
void LoadPenPattern(const char* file);
// In the segment stroke modes 4 and 5, after the first click: the point where
// the current segment began (the last click's dab, model units).
bool SegmentStart(float out[3]);
// The mirror pass for combination h (1..7: bit 0 X, bit 1 Y, bit 2 Z)
// begins and ends: the dab state (the stroke points, directions, view axes,
// phases and pressures, the pick face when a pick is current), the mirror
// signs and the view-projection transform are switched to the mirrored copy
// and back, bit for bit. Passes do not nest: every begin is followed by its
// end before the next begins (an end without a begin does nothing). With
// SymmetryMode -1 and h = 1 the retopology mesh's symmetry maps the
// directions and the transform (positions always come from the copy tables).
void BeginSymmetryPass(int h);
void EndSymmetryPass(int h);
// The mirror combinations a stroke walks after the pass as drawn, in order
// (X bit outermost, Z innermost: 4, 2, 6, 1, 5, 3, 7 with all three bits);
// with mode -1 only combination 1. Returns how many were written.
int SymmetryPassOrder(int flags, int mode, int out[7]);
// p = C + (p - C) * (sx, sy, sz) about the symmetry centre C, in place.
void MirrorPoint(comms::cVec3& p, float sx, float sy, float sz);

// ---- Screen captures of the current view for the smudge and clone tools.
// The smudge tool's region capture is a PixStorage (paint/strokes/pix_storage.cpp),
// in texture space while the 2D texture view is the paint receiver; the clone
// tool's triangle capture is a TriStorage (paint/strokes/tri_storage.cpp).
// One captured texel: height, best distance, colour in stored order (blue,
// green, red), specular 0..255 and opacity 0..1.
struct CapturedTexel {
    float Height = 0;
    float Depth = 1000000;
    float Colour[3] = {0, 0, 0};
    float Specular = 0;
    float Opacity = 0;
};
// The region capture of the view (smudge): filed for the current view every
// frame (the margin factor is not used), filed completely for a stroke pass
// (1), read at a window point (false where nothing was captured); stale once
// a stroke has captured faces, so that the next stroke starts afresh.
void CaptureViewRegion(float margin);
void PrepareViewCapture(int flag);
bool LookupViewCapture(float x, float y, CapturedTexel& out);
bool ViewCaptureStale();
bool ViewCaptureInTextureSpace();
void ClearViewCapture();
// The captured triangles of the view (clone): refreshed every frame, read at
// a window point (in texture space with the flag), freed.
void UpdateTriangleCapture();
bool LookupTriangleCapture(float x, float y, CapturedTexel& out, bool textureSpace);
void DestroyTriangleCapture();

}  // namespace paint
