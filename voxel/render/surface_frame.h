#pragma once
// The frame state the surface refresh and the surface renderer share: the
// full or incremental decision of the frame, the incremental target and the
// drawing switches the refresh watches.
//
// The redraw stamp is VoxelChangeCounter (vox_tree.h) and the screen area of
// an incremental frame is RedrawRect (volume.h).

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/core/math.h"
#include "voxel/core/volume.h"

namespace voxel {

class VolumeObject;
struct CellKey;

// Set when the view or the drawing state changed: every block is drawn.
extern uint8_t FullRedraw;
// The volumes' full-refresh request: the next frame redraws every volume's
// surface whole.
void RequestFullSurfaceRefresh();
// Draw into IncrementalTarget and only where RedrawRect is.
extern uint8_t IncrementalFrame;
// A switch that the still renderer turns off while it runs; on at start.
extern bool IncrementalDrawingAllowed;
// The voxel menu's "IncrementalRender"; on at start.
extern bool IncrementalRender;
// Draw the surfaces as wireframe.
extern bool WireframeView;
// 3 colour, 4 specular, 5 relief; any other value: each volume's own shader.
extern int SurfaceViewMode;
// Light direction in camera axes (x right, y up, z forward).
extern comms::cVec3 ViewLightDirection;
// The light colour the surface shaders get as "LightColor" (1, 1, 1, 1 at
// start; the still renderer tints it per ray).
extern float SurfaceLightColor[4];
// The voxel menu's "Highlight"; on at start.
extern bool HighlightCurrentVolume;
// Suppresses the F8 bake of surface edits in the refresh.
extern bool SuppressSurfaceBake;

// The off-screen target of incremental frames: 8-bit RGBA, each side the
// smallest power of two not below the viewport side; -1 when none.
struct SurfaceTarget {
    int texture = -1;
    int depth = -1;
    int width = 0, height = 0;
};
extern SurfaceTarget IncrementalTarget;
// Makes t an 8-bit RGBA render texture of width x height with its depth
// buffer, deleting the old pair when the size differs; -1 handles when the
// renderer refuses. The texture samples linearly and clamped, so the passes
// that read it back can bind it.
void EnsureSurfaceTarget(SurfaceTarget& t, int width, int height);

// The smallest power of two not below n (1 for n below 2).
int PowerOfTwoAtLeast(int n);
// Width and height of the current viewport (640 x 480 without a camera).
void ViewportSize(int& width, int& height);

// The clock the refresh reads, in milliseconds; tests may replace it.
extern uint32_t (*SurfaceClock)();

// What the last RefreshSurface did, for the benchmark and the tests.
struct SurfaceRefreshStats {
    int polygonisedCells = 0;  // cells that went through the polygoniser
    int boundsOnlyCells = 0;
    int gpuBatches = 0;        // batches the device path formed
    int cpuCells = 0;          // cells polygonised by the CPU loop
    int rebuiltBlocks = 0;
};
extern SurfaceRefreshStats LastRefreshStats;

// Splits a list of cells into the device batches: at most 3584 cells each,
// closing a batch early when its cells would span more than 31 cells on an
// axis. Appends the start index of every batch to starts (the list's count
// ends the last one).
void SplitIntoDeviceBatches(const DynArray<CellKey>& cells, DynArray<int>& starts);

// Polygonises one batch of cells on the CUDA device; false when the device
// path is not there (the caller then polygonises the batch on the CPU).
bool PolygoniseBatchOnDevice(VolumeObject& volume, const CellKey* cells, int count);

// A stroke of the active voxel tool leaves the octree bounds for later,
// unless the stroke is an airbrush stroke (it picks the surface it keeps
// changing and needs live bounds); the stroke's undo step stores them.
bool BoundsDeferredByStroke();

// One drawn copy of a volume: the instance, its depth for the drawing order
// and whether it is a ghost or casts no shadow.
struct SurfaceInstanceRecord {
    VolumeInstance instance;
    bool ghost = false;
    float sortKey = 0;
    bool noShadow = false;
};
// The instances of the visible branches; when one is transparent (ghost,
// or an "Opacity" variable below 0.9) ordered by depth with the
// transparent ones last.
void BuildSurfaceInstanceList(DynArray<SurfaceInstanceRecord>& out);
extern DynArray<SurfaceInstanceRecord> SurfaceInstances;
// The voxel menu's "SkipRendering".
extern bool SkipSurfaceRendering;
// Triangles of the last frame, and of the current volume.
extern int DrawnTriangles;
extern int CurrentVolumeTriangles;

// The surfaces of the shown volumes, and the paint model with includePaintModel,
// drawn by the current volume's surface render; with no current volume the
// paint model and the shown volumes are drawn all the same.
void RenderSceneSurfaces(bool includePaintModel, bool showRetopoMesh);

// The voxel tool's condition for drawing incrementally: the voxel room is
// current, "IncrementalRender" is on, "CastShadows" is off, and the tool is
// not in one of the modes that draw over the whole view.
bool IncrementalRenderCondition();

// The float sum of the drawing switches the refresh watches.
float DrawingStateSignature();

// The depth pre-pass target (exactly the viewport size) and the 2048 x 2048
// shadow map, each with its own depth buffer; -1 until first needed.
extern SurfaceTarget DepthPassTarget;
extern SurfaceTarget ShadowMap;
// The incremental frames copied back to the screen (for the tests).
extern int CopyBacks;

// The light matrix of the shadow map (row vectors): volume corners seen
// from the light, centred on centre, fitted so that the sphere holding every
// point maps to x, y in [-1, 1] and the depth into [0.25, 0.75]. False when
// the fit degenerates (no extent, or the light along the Y axis).
bool FitShadowLight(const comms::cVec3& centre, const comms::cVec3& light, const DynArray<comms::cVec3>& points,
                    comms::cMat4& out);

}  // namespace voxel
