#pragma once
// The marker tools of the voxel tool: the user paints a marker on the
// current volume's surface (the cell vertices' freeze weight, painted by the
// tool's surface freeze dab), then presses "Apply" and the tool turns the
// marked area into geometry. PaintHoleTool cuts it out, ReconstructTool
// rebuilds it, BridgeTool joins two marked areas by a tube; VoxLayerTool,
// VoxIndentTool and VoxExtrudeTool are listed with them and share the
// marker display and "Clear_Marker".
//
// A vertex is marked when its weight is above 0x7FFF. The boundary drawn on
// screen is the iso-line at 0x7FFF, rebuilt only when the change key (the
// volume, the undo position, its transform, a replayed pointer) moves.

#include <cstdint>
#include <vector>

#include "comms/core/math.h"
#include "voxel/settings/extension.h"

namespace comms {
class PolyMesh;
}

namespace voxel {

class VolumeObject;
class VoxTreeBranch;

constexpr uint16_t kMarkerLevel = 0x7FFF;
// The voxel tool's surface freeze mode, which paints the marker.
constexpr int kMarkerDabMode = 53;

// ---- the boundary outline, one list for all marker tools

struct MarkerBoundaryCache {
    bool built = false;
    int32_t key = 0;
    std::vector<comms::cVec3> points;  // two per segment, world space
    int rebuilds = 0;                  // counted for tests and benchmarks
};
MarkerBoundaryCache& MarkerBoundary();
// The change key of the volume's boundary: 32-bit sum of the volume's
// identity, the undo position, the rounded thousandths of its transform's
// trace and determinant and, during a replayed stroke, the pointer.
int32_t MarkerChangeKey(const VolumeObject& volume);
// Appends the boundary segments of every meshed cell of the volume, in
// world space.
void CollectMarkerBoundary(const VolumeObject& volume, std::vector<comms::cVec3>& points);
// Rebuilds the outline when the key changed, then (with draw) draws it
// faintly through the model and solid where visible. Nothing while a voxel
// undo step is being applied.
void DrawMarkerBoundary(VolumeObject& volume, bool draw = true);

// Clears the marker of every visible volume: a cell is backed up and marked
// changed at its first weighted vertex; a weight of exactly 1 stays.
void ClearMarkersOfVisibleVolumes();

// The layer tools' pen profile factor: 1 from the seventh pen on, else the
// reciprocal of the radius fraction where the depth profile reaches one
// half (1 when it never does).
float PenProfileScaleOf(float (*depthAt)(float x), int penIndex);
float MarkerPenProfileScale();

// ---- the tools

// What the six tools share; not a class of its own in the reflection.
class MarkerToolBase : public VoxelExtension {
public:
    bool HasVoxelTarget() override { return false; }
    bool IsBetaTool() override { return false; }
    bool SnapsMidPoints() override { return true; }
    // The marker dab takes the tool's other plane offset.
    bool IsAirbrushStroke() override { return true; }
    int EmulatedMode() override { return kMarkerDabMode; }
    // Leaving the tool in voxel mode clears the current volume's marker.
    void OnDeactivate() override;
    void ClearMarker() { ClearMarkersOfVisibleVolumes(); }
    // The answers the voxel tool's dab-set builder and pen depth take.
    virtual float PenProfileScale() { return 1.0f; }
    virtual bool HalfRadiusPick() { return false; }
    // The voxel tool asks them through its own two hooks.
    float FrameStepFactor() override { return PenProfileScale(); }
    bool AnswersToolQuery() override { return HalfRadiusPick(); }
};

class VoxLayerTool : public MarkerToolBase {
    QUIL_REFLECTED(VoxLayerTool)
public:
    VoxTreeBranch* lastLayer = nullptr;
    float Thickness = 2.0f;
    float LayerOffset = 0.5f;
    int voxelize = 0;  // "VoxelizeLayer": 0 "Auto-Voxelize", 1 "CreateAsSurface"
    static bool InvertMarked;

    VoxLayerTool() { InvertMarked = false; }
    const char* GetName() override { return "VoxLayer"; }
    int VoxelListAnchor() override { return -3; }
    int SurfaceListAnchor() override { return -5; }
    // The outline, the pen depth at one half and the radius at least 32.
    void OnFrame() override;
    bool ShowsPenDepth() override { return false; }
    float PenProfileScale() override { return MarkerPenProfileScale(); }
    bool HalfRadiusPick() override { return true; }
    const char* GetHintKey() override { return "VoxLayer_HINT"; }
    // A new layer "<name>_space_copy" after the current one holding a shell
    // over the marked area, LayerOffset from the surface and Thickness thick;
    // one undo step (the layer and the shell's cells together).
    void Apply();

protected:
    // The layer and its shell, after the undo step that takes the layer
    // back; false when it stopped before writing that step.
    bool BuildLayer();
};

// The shell over the marked (or, with invert, the unmarked) part of the
// volume's cell meshes: layer 0 at offset o, layer 3 at o + h against the
// smoothed normals, walls along the marker boundary (three rows with
// surfaceWalls, else one); positions scaled by s. Vertex ids must exist.
// False when nothing lies inside.
bool BuildMarkerShell(VolumeObject& volume, float s, float o, float h, bool invert, bool surfaceWalls,
                      comms::PolyMesh& out, std::vector<int>* layerOf = nullptr);

class VoxIndentTool : public VoxLayerTool {
    QUIL_REFLECTED(VoxIndentTool)
public:
    float IndentDepth = 3.0f;

    VoxIndentTool() = default;
    const char* GetName() override { return "VoxIndent"; }
    const char* GetHintKey() override { return "VoxIndent_HINT"; }
    // A shell reaching IndentDepth into the surface, subtracted from the
    // current layer; one undo step.
    void Apply();
};

class VoxExtrudeTool : public MarkerToolBase {
    QUIL_REFLECTED(VoxExtrudeTool)
public:
    float Offset = 1.0f;
    float SmoothEdge = 1.0f;
    uint8_t FlatternExtrudedPart = 0;
    static int ExtrudeDir;  // "EXTRUDIR"
    static bool InvertMarked;

    VoxExtrudeTool() {
        ExtrudeDir = 0;
        InvertMarked = false;
    }
    const char* GetName() override { return "VoxExtrude"; }
    int VoxelListAnchor() override { return -3; }
    int SurfaceListAnchor() override { return -5; }
    void OnFrame() override;
    bool ShowsPenDepth() override { return false; }
    float PenProfileScale() override { return MarkerPenProfileScale(); }
    bool HalfRadiusPick() override { return true; }
    const char* GetHintKey() override { return "VoxExtrude_HINT"; }
    // Moves the marked area by Offset (Ctrl held: the other way) along
    // ExtrudeDir, splits the triangles the marker boundary crosses and joins
    // the moved part to the rest by a band of rows; one undo step. Nothing
    // changes when a cell would outgrow the cell vertex limit.
    void Apply();
};

// The extrude band: N rows for the move |e0| + D (in voxels) and the
// parameter of row r, crowded at both ends.
int ExtrudeBandRows(float move);
float ExtrudeRowParameter(int r, int rows);
// The band smoothing for SmoothEdge: its passes ks and strength f; false
// when SmoothEdge smooths nothing.
bool ExtrudeRimSmoothing(float smoothEdge, int& passes, float& strength);

class PaintHoleTool : public MarkerToolBase {
    QUIL_REFLECTED(PaintHoleTool)
public:
    static bool RemeshCutArea;   // "Remesh_cut_area"
    static bool CutAccurately;

    PaintHoleTool() {
        RemeshCutArea = false;
        CutAccurately = true;
    }
    const char* GetName() override { return "PaintHole"; }
    int SurfaceListAnchor() override { return -3; }
    bool InVoxelList() override { return false; }
    // The outline and the pen depth; the radius stays.
    void OnFrame() override;
    bool HalfRadiusPick() override { return true; }
    const char* GetHintKey() override { return "PaintHole_HINT"; }
    void Apply();
};

class ReconstructTool : public MarkerToolBase {
    QUIL_REFLECTED(ReconstructTool)
public:
    static float Detail;

    ReconstructTool() { Detail = 0.7f; }
    const char* GetName() override { return "Reconstruct"; }
    int SurfaceListAnchor() override { return -3; }
    bool InVoxelList() override { return false; }
    const char* GetHintKey() override { return "Reconstruct_HINT"; }
    void Apply();
};

class BridgeTool : public MarkerToolBase {
    QUIL_REFLECTED(BridgeTool)
public:
    static float Detail;
    static float Smoothness;
    static bool Cut;

    BridgeTool() { Detail = Smoothness = 0.7f; }
    const char* GetName() override { return "Bridge"; }
    int SurfaceListAnchor() override { return -3; }
    bool InVoxelList() override { return false; }
    const char* GetHintKey() override { return "Bridge_HINT"; }
    void Apply();
};

// The reference edge length of the rebuilt faces: the pen radius over the
// volume's scale over (20 Detail + 1); 0 for a Detail of 0 or less.
float MarkerEdgeLength(const VolumeObject& volume, float detail);

// Registers the six tools in their built-in order (after the three savers).
void RegisterMarkerTools();

}  // namespace voxel
