#pragma once
// The voxel tool's dabs of one frame: the stroke samples in the current
// volume's space, the dab operations of the tool modes and their dispatch.
//
// The frame step (VoxelSculptTool::ProcessInput) fills a DabFrame from the
// stroke engine, the pick and the keys, and RunDabOperation hands it to the
// brush operations of the current volume that the operation number selects.
// The operations are reached through DabOperations, whose methods are the
// brush engine's entry points; everything is in the volume's space.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "voxel/brush/stroke_dabs.h"

namespace voxel {

class VolumeObject;

// The brush operations that the dab table calls; points, directions and
// lengths in the volume's space. The methods are the engine's own entry
// points, each applied once per symmetry copy; a test records them instead.
class DabOperations {
public:
    virtual ~DabOperations() = default;
    // One brush application at a point with a strength and a mode value (the
    // smoothing dab when both are 0).
    virtual void ApplyPointDab(VolumeObject& v, const comms::cVec3& p, float radius, float strength, int value);
    // The pen capsule between two dabs.
    virtual void ApplySegment(VolumeObject& v, const comms::cVec3& p0, const comms::cVec3& n0, float s0,
                              const comms::cVec3& p1, const comms::cVec3& n1, float s1, float r0, float r1,
                              bool inverted, int usePen, int sampling);
    // The carving capsule between two dabs.
    virtual void ApplySegmentShape(VolumeObject& v, const comms::cVec3& p0, const comms::cVec3& n0, float s0,
                                   const comms::cVec3& p1, const comms::cVec3& n1, float s1, float r0, float r1,
                                   float value, bool inverted, bool doubleSided, int carveVariant, int forceCpu);
    // The pen shape as a segment between two points.
    virtual void ApplyShapeStamp(VolumeObject& v, const comms::cVec3& p0, const comms::cVec3& p1, float r0,
                                 float r1, bool inverted, int value);
    virtual void ApplyMirroredSegment(VolumeObject& v, const comms::cVec3& p, const comms::cVec3& direction,
                                      float radius, int value);
    // The move dab: from p0 (radius r0, normal n0) to p1 along motion.
    virtual void ApplyOrientedStamp(VolumeObject& v, const comms::cVec3& p0, float r0, const comms::cVec3& n0,
                                    const comms::cVec3& p1, float r1, const comms::cVec3& n1, float strength,
                                    const comms::cVec3& motion);
    // additive: the vector moves the surface on from where it is now (a
    // step of the stroke), not from where it was when the stroke began.
    virtual void ApplyBoxStroke(VolumeObject& v, const comms::cVec3& start, float radius, const comms::cVec3& vector,
                                bool additive = false);
    virtual void ApplyHiddenSpaceTransfer(VolumeObject& v, bool forward, const comms::cVec3& p0,
                                          const comms::cVec3& p1, float r0, float r1);
    virtual void ApplyAtPointSymmetric(VolumeObject& v, const comms::cVec3& p, float radius, int value);
    virtual void ApplyPressureStroke(VolumeObject& v, const comms::cVec3& p0, const comms::cVec3& p1, float r0,
                                     float r1, bool inverted);
    // Surface mode: a pen-shape dab, a kind-driven dab, the grab.
    virtual void ApplySurfaceStroke(VolumeObject& v, const comms::cVec3& p, float radius, float unused,
                                    const comms::cVec3& vector, float strength);
    virtual void ApplySurfaceDab(VolumeObject& v, int kind, const comms::cVec3& p, float radius, float strength);
    virtual void ApplySurfaceGrab(VolumeObject& v, const comms::cVec3& from, const comms::cVec3& to, float radius,
                                  float strength);
    virtual void ApplyPoseSegment(VolumeObject& v, const comms::cVec3& p0, const comms::cVec3& p1, float r0,
                                  float r1, float strength, bool inverted, bool airbrush);
    // The merge object placed at the hit point (merge by pen).
    virtual void MergeAtPoint(VolumeObject& v, const comms::cVec3& point, const comms::cVec3& normal);
    // The volume's background job is waited for before a dab that changes
    // cells.
    virtual void WaitForJob(VolumeObject& v);
};

// The operations the program runs: the brush engine's.
DabOperations& EngineDabOperations();

// The state of one dab operation, gathered by the frame step. Points in the
// current volume's space.
struct DabFrame {
    int operation = 0;        // the mode or the extension's substitute
    int mode = 0;             // CurrentVoxMode
    bool inverted = false;    // Ctrl XOR the mode's invert flag
    bool surfaceMode = false; // the volume is in surface mode
    bool pointerMoved = false;
    bool strokeContinued = false;  // the button was down at the end of the last dab work
    bool busy17 = false, voxel17 = false;
    bool surfaceToolActive = false;
    bool singleSegment = false, singleSegment2 = false;
    bool stampShape = false;      // the pen shape is drawn as a stamp
    bool perDabFlag = false;      // the stroke engine's per-dab flag
    bool onFallbackPlane = false; // the pick's hit lies on its fallback plane
    bool mergeByPen = false;      // MergeMode 0 with a merge object loaded
    bool softScrape = false;
    bool doubleSided = false, airbrush = false;
    int areaShape = 0;   // paint::ShapeMode
    int strokeKind = 0;  // paint::StrokeMode
    comms::cVec3 hitPoint{0, 0, 0}, hitNormal{0, 0, 1};
    comms::cVec3 prevPoint{0, 0, 0}, prevNormal{0, 0, 1};
    comms::cVec3 prevHitPoint{0, 0, 0};  // the volume's last hit point
    comms::cVec3 anchor{0, 0, 0};
    comms::cVec3 toolDirection{0, 0, 1};  // the tool's stored direction (mode 10)
    comms::cVec3 boxStart{0, 0, 0};       // the surface pick's stroke start (mode 17)
    comms::cVec3 eye{0, 0, 0};            // the camera's position, when eyeKnown
    bool eyeKnown = false;
    float radius = 0, prevRadius = 0, penRadius = 0;
    float strength = 0;                   // the global strength
    float pressure1 = 1, pressure2 = 1;   // the pressure factors
    float strokePressure = 1;             // the stroke engine's first pressure value
    float sphereExtrusion = 0;
    const StrokeDab* dabs = nullptr;
    int dabCount = 0;
};

// Runs the dab operation of frame.operation on the volume; numbers without a
// row (14-16, 21-30, 32-40, above 60) do nothing. True when an operation ran.
// The smoothing degree, the falloff option, the pen's depth limit and the
// surface globals an operation changes are put back before it returns.
bool RunDabOperation(const DabFrame& frame, VolumeObject& volume, DabOperations& ops);

// The dab spacing factor of the frame's stroke samples.
float StrokeDabSpacing(int mode, int strokeKind);

// A cell-mesh vertex gathered around a dab.
struct GatheredVertex {
    comms::cVec3 position;
    comms::cVec3 normal;
};
// The cell-mesh vertices of the volume within the squared radius of the
// point (volume space), appended to out.
void GatherVertices(VolumeObject& volume, const comms::cVec3& centre, float radiusSq, DynArray<GatheredVertex>& out);
// Pulls the dab onto the surface of the gathered vertices: each vertex at
// squared distance d2 < r2 weighs (1 - d2 / r2)^4; with a non-zero weight sum
// the normal becomes the negated unit sum of the weighted vertex normals and
// the centre moves by half its distance to the weighted mean along it. A dab
// without a vertex in reach is left alone.
void SnapStrokeDab(StrokeDab& dab, const GatheredVertex* vertices, int count);
// SnapStrokeDab for every dab of the list over the volume's vertices.
void SnapStrokeDabs(VolumeObject& volume, StrokeDabList& dabs);

// ---- settings the frame reads

// "GhostVolumes" allows actions on ghost layers (bit 0).
bool ActsOnGhosts();
// "MoveBasedGrowth": the operations that need a moving pointer rest with it.
// On at start.
extern bool MoveBasedGrowth;
// "AccurateSmoothing" of the voxel menu; off at start.
extern bool AccurateSmoothing;
// "SoftScrape" of mode 11's pen panel; off at start.
extern bool SoftScrape;
// "PlaneSoftness" of modes 44 and 45 (separate values), taken by the surface
// engine's flatten step (FlattenStepValue) for their dabs.
extern float PlaneSoftnessByMode[2];
// Mode 52's own extrude direction, taken by "ExtrudeDir" for its dabs.
extern int ExtrudeDirMode52;
// The falloff switch of two brush callbacks; on at start.
extern bool BrushFalloffOption;
// The sign of the current volume's surface dab (operation 48): -1, 1, or 0
// outside it.
extern int SurfaceSign;

// The point dab (the volume's smoothing dab with its strength and mode)
// once per symmetry copy; the point in the volume's space.
void PointDabAllCopies(VolumeObject& v, const comms::cVec3& p, float radius, float strength, int value);

// The tool's surface smoothing of the kind ("SMOOTHTYPES") at the point
// (volume space) with the radius.
void SmoothSurfaceAt(int kind, const comms::cVec3& point, float radius);

}  // namespace voxel
