#pragma once
// SculptEngine: the state behind the surface sculpt tool. One weight per
// vertex of the paint model (-1..1, 0 unselected) with the lists derived
// from it, the snapshot the absolute transforms start from, the mobility
// (1 - freeze) of every vertex, the adjacency and border edges of the faces,
// the region handles, and the record of what one gesture changed, which
// becomes one undo step when the left button is released.
//
// Positions are in model units (world = model x the scene's DisplayScale).
// Everything runs on the main thread, except FollowFaceTexels, which the
// texel follow-up runs for many faces at once.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace scene {
class PaintScene;
}

namespace paint {

// A handle on the surface: its region is the part of the mesh nearer to it
// (along the edges, relative to the radii) than to any other handle.
struct RegionHandle {
    comms::cVec3 position{0, 0, 0};  // model units
    float radius = 0;                // model units
    int vertex = 0;
    std::vector<float> distances;    // along the edges to every vertex; empty until needed
};

// The mirror plane of the transforms and the weight operations: the last
// enabled symmetry axis, its reflection and the width (world units) of the
// band in which a vertex blends with its mirror image.
struct SculptMirrorState {
    int axis[3] = {0, 0, 0};
    comms::cVec3 scale{1, 1, 1};
    float width = 1;
};
extern SculptMirrorState SculptMirror;

void SetupMirrorPlane();
// 1 without symmetry; else 0..1 across the blend band (p in model units).
float MirrorSideFactor(const comms::cVec3& p);
bool IsOnPositiveSide(const comms::cVec3& p);
comms::cVec3 MirrorWorldPoint(const comms::cVec3& p);
comms::cVec3 MirrorModelPoint(const comms::cVec3& p);

// Per selected vertex: writes the new position from the snapshot p0 and the
// fraction a (weight x mobility); returns a.
using SelectionVertexFn = float (*)(comms::cVec3& position, const comms::cVec3& p0, float a, scene::PaintScene& s);
// Per dab vertex: may move the position (model units), writes its strength
// to slot and returns it. n is the stroke's average normal.
using DabVertexFn = float (*)(comms::cVec3& position, float& slot, const comms::cVec3& n, scene::PaintScene& s);

// The brushes (see sculpt_brushes.cpp).
float PlaneDeform(comms::cVec3& position, float& slot, const comms::cVec3& n, scene::PaintScene& s);
float InflateDeform(comms::cVec3& position, float& slot, const comms::cVec3& n, scene::PaintScene& s);
float FollowDeform(comms::cVec3& position, float& slot, const comms::cVec3& n, scene::PaintScene& s);
float FollowTangentDeform(comms::cVec3& position, float& slot, const comms::cVec3& n, scene::PaintScene& s);
float DrawDeform(comms::cVec3& position, float& slot, const comms::cVec3& n, scene::PaintScene& s);
float SmoothFalloff(comms::cVec3& position, float& slot, const comms::cVec3& n, scene::PaintScene& s);
// The per-vertex drag of the "SCULPT_DRAG" mode (reads the tool's offsets).
float DragDeform(comms::cVec3& position, const comms::cVec3& p0, float a, scene::PaintScene& s);

// The brushes' strength factor: 1 while dragging points or handles, else the
// pen pressure.
extern float DeformStrength;
// The drag offsets of "SCULPT_DRAG" (model units) and the mirror plane
// normal that chooses between them.
extern comms::cVec3 DragOffset;
extern comms::cVec3 MirroredDragOffset;
extern comms::cVec3 DragMirrorNormal;

// (rand(0..32768) - 16384) * x / 16384.
float RandomSigned(float x);

class SculptEngine {
public:
    // ---- state
    std::vector<comms::cVec3> snapshot;             // per vertex, when the drag began
    std::vector<comms::cVec3> activationNormals;    // per normal
    std::vector<comms::cVec3> activationPositions;  // per vertex
    std::vector<comms::cVec3> activationNormals2;   // per normal
    std::vector<uint8_t> touched;                   // bit 0 moved, bit 1 next to a moved vertex
    std::vector<float> SelectionWeight;
    std::vector<float> Mobility;
    std::vector<int> SelectedVertices;
    std::vector<int> AffectedFaces;
    std::vector<uint8_t> BorderEdgeBits;  // per face, bit d: ring edge d-1..d borders another polygon
    std::vector<std::vector<int>> adjacency;  // one entry per ring edge
    comms::cVec3 averageNormal{0, 0, 1};
    comms::cVec3 mirroredAverageNormal{0, 0, 1};
    UniHash<int, comms::cVec3> savedPositions{1031};
    UniHash<int, float> savedWeights{1031};
    std::vector<uint8_t> positionSaved;  // per vertex: in savedPositions
    std::vector<int> positionSavedList;
    std::vector<int> refreshFaces;
    std::vector<uint8_t> refreshMark;
    std::vector<RegionHandle> handles;
    int currentHandle = -1;
    std::vector<int> activeHandles;
    // The normal (and model position) each vertex had when the stroke first
    // reached it.
    struct CachedVertex {
        comms::cVec3 position, normal;
    };
    std::vector<CachedVertex> strokeCache;  // per vertex, valid where strokeCached is set
    std::vector<uint8_t> strokeCached;
    std::vector<int> strokeCacheList;
    void ClearStrokeCache();
    // Faces whose texels the last follow-up moved.
    std::vector<int> followedFaces;

    // ---- face rings: per face its corner entries, first repeated at the end
    std::vector<int> ringStart;  // faces + 1 entries
    std::vector<int> ringCorners;
    void BuildRings(const scene::PaintScene& s);
    // The model still has the vertex, normal, corner and face counts the
    // rings were built for; operations on a model that changed under the
    // tool do nothing.
    bool Fits() const;
    int builtCounts[4] = {-1, -1, -1, -1};
    int RingLength(int f) const { return ringStart[f + 1] - ringStart[f]; }
    const int* Ring(int f) const { return ringCorners.data() + ringStart[f]; }

    // ---- undo records
    void SaveWeight(int v);
    void SavePosition(int v);
    void RebuildLists();
    // The gesture's end: one "VERT" step, or else one "VSEL" step.
    void CommitGesture();

    // ---- selection (weights)
    comms::cVec3 SelectionCentre(bool useSnapshot);
    void SnapshotPositions();
    void BrushSelect(float amount, int type);
    void BrushSelectWithSymmetry(int type);
    void AreaSelect(int type);
    void GradientSelect(const comms::cVec3& p0, const comms::cVec3& p1);
    void SelectConnected(const comms::cVec3& p);
    void GrowSelection(float f);
    void ClearSelection();
    void ContractSelection();
    void ExpandSelection();
    void WidenSelection();
    void SmoothSelection(int passes, bool record);
    // Vertices of hidden faces or locked sub-objects.
    std::vector<uint8_t> ExcludedVertices() const;

    // ---- transforms (absolute, from the snapshot)
    void TranslateSelection(const comms::cVec3& offset);
    void TransformSelection(const comms::cMat4& m);
    void RotateSelectionByDrag(const comms::cVec3& start, const comms::cVec3& offset);
    void ScaleSelectionByDrag(const comms::cVec3& start, const comms::cVec3& offset);
    void ApplyToSelection(SelectionVertexFn fn);
    void UpdateSelectionNormals();

    // ---- brushes over the current dab
    void DeformDab(DabVertexFn fn);
    void SmoothDab(DabVertexFn fn, float strength);

    // ---- region handles
    void GeodesicDistances(int start, std::vector<float>& out) const;
    void AddHandle(const comms::cVec3& worldPoint, float worldRadius, bool add);
    // The press in the handle mode; true when a handle was picked.
    bool PressHandles(bool overModel, const comms::cVec3& surfacePoint, bool add);
    void SelectHandleRegion(int index, bool add);
    void DeleteHandle(int index);
    void DeleteAllHandles();
    void DrawHandles();
    // "HAND" files; the save answers whether the file was written.
    bool SaveHandles(const char* path) const;
    bool LoadHandles(const char* path);
    // "VSEL" files.
    bool SaveSelection(const char* path) const;
    bool LoadSelection(const char* path);

    // ---- life cycle
    void Activate();
    void UpdateMobility();
    void Release();
    void SyncTexels(int final);
    void FollowFaceTexels(int face);
    bool Active() const { return !SelectionWeight.empty() || !ringStart.empty(); }

    // ---- services for other tools, on any model
    void BuildAdjacency(const scene::PaintScene& m);
    void SmoothPositionsStep(const scene::PaintScene& m, const std::vector<comms::cVec3>& in,
                             std::vector<comms::cVec3>& out);
    void SmoothedNormals(const scene::PaintScene& m, const std::vector<comms::cVec3>& p,
                         std::vector<comms::cVec3>& n);
    void SceneSmoothedNormals(const std::vector<comms::cVec3>& p, std::vector<comms::cVec3>& n);

    // Work tables of the brushes, kept between calls and cleared by entry.
    struct BrushWork {
        std::vector<uint8_t> vertexMark, faceMark, normalMark, weight;
        std::vector<int> vertices, faces, normals;
        std::vector<comms::cVec3> normalSum, positionSum;
        std::vector<int> count;
    } work;

    // Work state of the texel follow-up.
    struct FollowState {
        int final = 0;
        std::vector<comms::cVec3> smoothedBefore, smoothedAfter, current;
        std::vector<comms::cVec3> normalsBefore, normalsAfter;
    } follow;

private:
public:
    void MarkRefresh(int face);
};

extern SculptEngine TheSculptEngine;

// The mirror combinations of the enabled symmetry axes other than (0, 0, 0):
// i (X) outer, k (Z) inner; each as bit 0 X, bit 1 Y, bit 2 Z.
std::vector<int> SculptMirrorCombinations();

}  // namespace paint
