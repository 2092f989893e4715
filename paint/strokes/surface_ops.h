#pragma once
// Surface operations of the stroke engine: the per-point records that a
// pen's or tool's per-point operation receives, the per-face workers that
// walk the micro-vertices or texels of the gathered faces and call it, and
// the runner that carries out one operation for the current dab (gather,
// parallel pass, recomposite, rebuild, redraw marks).
//
// A per-point operation takes (scene scale, record, radius, weighted radius)
// and answers the amount of change it made (0 nothing). It receives a
// PaintTarget for micro-vertices and a TexelTarget for texels, passed as the
// record pointer. The workers run in parallel; during a pass the stroke
// state, the layer list and the pen are read-only.

#include <cstdint>

#include "comms/core/math.h"
#include "paint/pens/texel_paint.h"  // the pens' per-point operations
#include "scene/mesh/surface_frames.h"

namespace scene {
class PaintScene;
class OneLayerInfo;
class MicroVertexGrid;
struct GridTexel;
struct LayerMicroVertex;
struct PatchMicroVertex;
struct TileLayerTexel;
}  // namespace scene

namespace voxel {
struct VoxelPaintVertex;
}

namespace paint {

class DabArray;

using PointOperation = scene::SurfaceOperation;
using TexelOperation = scene::SurfaceOperation;
using scene::StrokeAccumulator;

// One micro-vertex of a face patch handed to a per-point operation.
struct PaintTarget {
    int32_t Column = 0;
    int32_t Row = 0;
    int32_t Face = -1;
    float Accum = 0;                                // 0 before each footprint-mode call
    scene::PatchMicroVertex* MicroVertex = nullptr;  // composite record: position, freeze, normal
    scene::LayerMicroVertex* Current = nullptr;      // the current layer's record
    scene::LayerMicroVertex* Start = nullptr;        // the stroke-start copy (Current without one)
    scene::OneLayerInfo* Layer = nullptr;
    StrokeAccumulator* Accumulator = nullptr;        // the stroke's work cell (direct mode only)
    float PenX = 0, PenY = 0;                        // pen frame / dab radius (footprint mode)
    float StripS = 0, StripT = 0;                    // along and across the stroke (with a strip)
    float PixelX = 0, PixelY = 0;                    // position in the 2D texture view
    float Weight = 1;
    comms::cVec3 Normal{0, 0, 0};                    // in/out: displacement direction
    comms::cVec3 ReferencePoint{0, 0, 0};            // the position at stroke start, model units

    // Points Layer at the scene's current layer (made when missing) and sets
    // Weight to 1.
    void InitCurrentLayer(scene::PaintScene& scene);
};

// One texel of a render target's texel grid handed to a per-texel operation.
struct TexelTarget {
    scene::GridTexel* Tile = nullptr;           // the texel's record (freeze, coverage state)
    scene::TileLayerTexel* Current = nullptr;   // the current layer's sample
    scene::TileLayerTexel* Start = nullptr;     // the stroke-start sample (Current without one)
    StrokeAccumulator* Accumulator = nullptr;   // the tile's per-stroke cell, made on demand in direct mode
    comms::cVec3 Position{0, 0, 0};             // model units; view position in the 2D texture view
    comms::cVec3 Normal{0, 0, 0};
    float PenX = 0, PenY = 0;
    float StripS = 0, StripT = 0;
    float ViewX = 0, ViewY = 0;                 // 2D texture view only
    float Weight = 1;                           // the pressure scale along the segment
    int32_t PixelX = 0, PixelY = 0;             // texel in the grid; PixelX -1: addressed by U, V
    float U = 0, V = 0;                         // texture position of a texel addressed by it
    int32_t Face = -1;                          // screen-area texel passes
    scene::OneLayerInfo* Layer = nullptr;
    scene::MicroVertexGrid* Grid = nullptr;
    // A cell-mesh vertex of the voxel paint stroke: what it holds besides
    // this record (null for texel stores).
    voxel::VoxelPaintVertex* Voxel = nullptr;
};

// ---- per-face workers (face_workers.cpp); operation and mode from the stroke state
void ModifyFaceMicroVertices(int face);
void ModifyFaceMicroVerticesBlocked(int face);
void ModifyFaceTexels(int face);
void ModifyFaceTexelsSerial(int face);
void ModifyFaceMicroVerticesUV(int face);

// While set, ModifyFaceTexels runs a face's clusters one after another in the
// calling thread (the smoothing plane fit shares its sums).
extern bool SurfaceFitRunning;
// Set while a runner's parallel pass is under way.
extern bool SurfacePassRunning;
// Counts the dabs of the surface passes.
extern int DabCounter;

// ---- the runner (surface_runner.cpp)
// One surface operation for the current dab. createLayerData makes the
// gathered faces' layer blocks and stroke-start copies first (operations that
// write paint); directPoints passes every micro-vertex with its stroke-start
// position (false: pen-local footprint coordinates and weights).
void RunModificator(PointOperation op, bool createLayerData, bool directPoints);
// RunModificator, then once per active mirror combination (4, 2, 6, 1, 5, 3, 7
// with all three axes).
void RunModificatorMirrored(PointOperation op, bool createLayerData, bool directPoints);
// The texel pass over the gathered faces.
void RunTexelModificator(TexelOperation op, bool createLayerData);
// The passes while the pen is over the 2D texture view.
void RunTexelModificatorUV(TexelOperation op, bool createLayerData);
void RunModificatorUV(PointOperation op, bool createLayerData);
// The operation on every micro-vertex and texel of the gathered faces,
// without a footprint (filling faces); finishGeometry rebuilds the faces'
// patches and vertices. The texel twin also runs on the voxel volumes shown
// in the paint room: volumes -1 every one, i >= 0 volume i alone, below -1
// none.
void RunModificatorOnWholeFaces(PointOperation op, bool finishGeometry, int volumes = -1);
// Draws the pending segment of the line and curve stroke modes towards the
// point.
void DrawLineModePreview(float x, float y, float z);
// Undoes the previous preview stroke of the preview stroke modes.
void RevertPreviewStroke();
// The symmetry-active flag and the mirror plane turned away from the pen.
void PrepareSymmetryCopies();
// The current layer exists and is hidden.
bool CurrentLayerIsHidden(const scene::PaintScene& s);
// The stroke's pick (the scene's pen hit without one) lies in the 2D texture view.
bool StrokeOverTextureView(scene::PaintScene& s);
// After a pass over the gathered faces: their layers composited (and, with
// rebuild, their patches rebuilt) in parallel, the faces marked for redraw,
// the busy marks of the inner vertices cleared and, with rebuild, the
// gathered vertices brought back to weight 1 with unit normals.
void FinishGatheredFaces(scene::PaintScene& s, bool rebuild);
// The vertex part of FinishGatheredFaces.
void FinishVertices(scene::PaintScene& s, bool rebuild);
// A segment between two frames' hits runs straight through space, and on a
// curved surface a long one (a slow frame's) leaves it: the dabs sampled in
// its middle lie under the surface, farther off than their radius, and the
// snap onto the surface drops them. In a segment longer than two radii each
// dab is moved along the view ray through it onto the surface nearest to it
// and presses along that face's normal: the stroke lies where the pointer
// passed over the model. A dab whose ray meets no face, or one farther than
// half the segment away, stays as it is.
void LandSegmentDabsOnSurface(DabArray& dabs);

// ---- smoothing (surface_smoothing.cpp): the per-face workers of the
// smoothing modificator in the 3D view and over the 2D texture view.
void SmoothFaceTexels(int face);
void SmoothFaceTexelsUV(int face);



}  // namespace paint
