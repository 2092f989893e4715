#pragma once
// Smoothing of a surface-mode volume's whole skin: the cell meshes welded
// into one triangle mesh, relaxed a number of passes towards the centres of
// their triangles, and written back, with the dialog record of the voxel
// menu's "SmoothObject".

#include <cstdint>
#include <vector>

#include "ClassEngine/members.h"
#include "voxel/core/extracted_mesh.h"

namespace voxel {

class VolumeObject;

// The smoothing dialog's settings ("SurfSmoothParams"); one program-wide
// record that keeps its values for the run.
class SmoothParams : public BaseClass {
    QUIL_REFLECTED(SmoothParams)
public:
    SmoothParams();
    float SmoothingDegree;  // slider 0 .. 10
    bool Tangent;           // move only in the plane of the normal
    bool Relaxation;        // weight the triangle centres by area
    bool KeepSharpEdges;    // sharp-edge vertices (marker 0xFFFD) stay
    bool KeepOpenEdges;     // vertices of edges with one triangle stay
    bool InvertFreeze = false;
};
SmoothParams& SurfaceSmoothSettings();

// Marker of a vertex on a sharp edge (the 16-bit -3).
constexpr uint16_t kSharpEdgeMarker = 0xFFFD;

// The pass count and step size for a smoothing degree: n = 1 + the nearest
// integer (halves to even) to degree - 0.49999999999, at least 1; the step is
// degree / n.
int SmoothPassCount(float degree, float* step);

// The welded working mesh of one smoothing run.
class SmoothWorkspace {
public:
    // Welds the cell meshes of the volume (each cell backed up for undo
    // first) and decides which vertices may move: a freeze value below
    // 65534 (after inverting with invertFreeze) makes a vertex movable; a
    // freeze value of 1, a sharp marker with keepSharp, or an open edge with
    // keepOpen (when the volume's vertices carry ids) fixes it.
    void Build(VolumeObject* volume, bool keepSharp, bool keepOpen, bool invertFreeze);
    // One relaxation pass: every free vertex moves towards the average of
    // the centres of its triangles (area weighted with relax) by x times its
    // freedom, at most all the way; with tangent only within the plane of
    // its normal.
    void Step(bool tangent, bool relax, float x, bool invertFreeze);
    // Unit area-weighted normals of the movable vertices.
    void UpdateNormals();
    // Positions and normals of the movable vertices back into the cell
    // meshes; the cells written are marked changed.
    void WriteBack();

    int VertexCount() const { return int(positions.size()); }
    const comms::cVec3& Position(int v) const { return positions[size_t(v)]; }
    bool Fixed(int v) const { return flags[size_t(v)] & kFixed; }

private:
    static constexpr uint8_t kMovable = 1, kFixed = 2;
    VolumeObject* volume = nullptr;
    std::vector<comms::cVec3> positions;
    std::vector<int32_t> triangles;  // three welded indices each
    std::vector<int32_t> map;        // welded index of every cell-mesh vertex, cell by cell
    std::vector<uint16_t> freeze;
    std::vector<comms::cVec3> normals;
    std::vector<uint8_t> flags;
    std::vector<int32_t> affected;  // first-corner positions of the triangles with a movable vertex
    std::vector<float> accumulator;  // x, y, z, weight per vertex
};

// "SmoothObject" on a surface-mode volume: the settings dialog, then the
// passes; a cancelled dialog or a volume without cell meshes changes
// nothing.
void SmoothSurfaceCommand(VolumeObject* volume);

}  // namespace voxel
