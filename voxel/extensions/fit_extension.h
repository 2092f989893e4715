#pragma once
// The fit tool's extension record: four pairs of coloured markers (a start
// point on the volume and the end point it should move to), the scaling
// switch, the target point cloud of the exact fit and the options panel. The
// commands' bodies and the tool hooks' behaviour are the voxel tool's
// (voxel/extensions/fit_tool.h).

#include <cstdint>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"

namespace voxel {
class VoxTreeBranch;
}

namespace app {

// Marker colours (ARGB) of the four pairs, in pair order blue, green, red, yellow.
constexpr uint32_t kFitMarkerColours[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFF00u};

// Marker state: idle, placing marker m (0..7: pair m / 2, even = end point,
// odd = start point), or dragging marker m (kFitDragBase + m).
constexpr int kFitMarkerIdle = -1;
constexpr int kFitDragBase = 1024;

struct FitMarkerPair {
    comms::cVec3 end{0, 0, 0};    // world
    comms::cVec3 start{0, 0, 0};  // world
    comms::cVec3 endWork{0, 0, 0};    // working copies of the point-pair solver
    comms::cVec3 startWork{0, 0, 0};
    // The layer-tree nodes whose surfaces were under the cursor when the
    // points were placed.
    voxel::VoxTreeBranch* endLayer = nullptr;
    voxel::VoxTreeBranch* startLayer = nullptr;
    uint8_t endSet = 0;
    uint8_t startSet = 0;

    // Both points to zero, both references and flags cleared; the working
    // copies stay.
    void Discard();
};

// One target point: a small disc of the target surface.
struct FitPoint {
    comms::cVec3 position;  // world
    comms::cVec3 normal;    // unit
    float weight;
    float radius;
};

// Spatial hash of target points on integer cell coordinates (position / cell
// size rounded down on each axis); one cell may hold many points.
class FitPointCloud {
public:
    using Table = UniHash<UniKey3, FitPoint, 512>;

    float cellSize = 1.0f;  // world units per cell
    Table points;

    // Cell key of a world position; false when the position (or the cell
    // size) gives no defined cell: non-finite, or beyond the int range.
    bool CellOf(const comms::cVec3& position, int32_t cell[3]) const;
    static UniKey3 Key(int32_t x, int32_t y, int32_t z) { return UniKey3(uint32_t(x), uint32_t(y), uint32_t(z)); }

    // Pushes the point at the head of its cell's chain and grows the table
    // when it holds more than three points per bucket. A point with a
    // non-finite position, normal, weight or radius is refused (false).
    bool Add(const FitPoint& point);
    void Clear() { points.Free(); }
    int Count() const { return points.NodesInUse(); }
};

class FitExt : public BaseClass {
    QUIL_REFLECTED(FitExt)
    FitExt();
    FitExt(const FitExt&) = delete;
    FitExt& operator=(const FitExt&) = delete;

    FitMarkerPair pairs[4];
    int markerState = kFitMarkerIdle;

    // The marker under the cursor while idle (-1 none).
    int hoveredMarker = -1;

    // Working fields of the pair fit: the node the last preview run moved and
    // the accumulated transform of that run, the decaying normalisers and the
    // run switch.
    voxel::VoxTreeBranch* previewLayer = nullptr;
    comms::cMat4 previewTransform;
    float anglePeak = 0;
    float stepFactor = 16.0f;
    float scalePeak = 0;
    bool running = false;

    // Working fields of the exact fit: the current volume's surface (area
    // weighted centroid and inertia about it, volume space) and the decaying
    // normalisers of its motion.
    comms::cVec3 surfaceCentroid{0, 0, 0};
    comms::cMat3 surfaceInertia;
    float surfaceArea = 0;
    float motionPeak = 0;
    float exactScalePeak = 0;

    bool fitAllowScaling = false;
    FitPointCloud cloud;

    // ---- answers to the voxel tool
    bool MembersTakeParent() const { return true; }
    const char* ToolNameKey() const { return "FitTool"; }
    const char* HintKey() const { return "FitTool_HINT"; }
    // The two integer queries, in order.
    int IntegerQuery1() const { return 16; }
    int IntegerQuery2() const { return 16; }
    // The five boolean queries that differ from the extension defaults, in order.
    bool BooleanQuery1() const { return false; }
    bool BooleanQuery2() const { return false; }
    bool BooleanQuery3() const { return false; }
    bool BooleanQuery4() const { return true; }
    bool BooleanQuery5() const { return false; }
    bool AvailableInSurfaceMode() const { return false; }
    int StrokeFlags() const { return 0; }
    int SceneChunkCount() const { return 1; }
    // Tag of scene chunk i: "FITT".
    uint32_t SceneChunkTag(int i) const;
    bool LoadSceneChunk(void* stream, int size);
    bool SaveSceneChunk(void* stream);
    // A drawable instance of the preview layer takes the preview transform;
    // false for any other record.
    bool ApplyFitted(void* objectRecord);

    // ---- tool hooks
    void FrameStep();
    // True when the press was consumed.
    bool PointerPress();
    // Ends a drag (state kFitDragBase or more becomes idle).
    void PointerRelease();
    // Four pairs cleared, marker state idle, scaling off.
    void Reset();

    // ---- commands of the panel
    template <int Marker>
    void BeginMarker() {
        markerState = Marker;
    }
    template <int Pair>
    void DiscardPair() {
        pairs[Pair].Discard();
    }
    void FitPoints();
    void ExactFit();
    void ClearColors();
    void LegendSwatch() {}

private:
    void AddCommand(const char* name, void (FitExt::*function)());
};

static_assert(sizeof(FitPoint) == 32);

// Colour (ARGB) of a signed distance on the fit legend and the distance mask:
// distance + 3 clamped to 0..6 interpolates channel by channel between
// magenta, blue, cyan, grey, green, yellow and red (distances -3..3).
uint32_t FitDistanceColour(float distance);

// The one fit extension, created by the start-up hook of the extensions
// (null before it ran).
FitExt* GetFitExtension();
// The creator that the start-up hook runs: makes the extension once and
// enters it into the voxel tool's list.
void CreateFitExtension();

}  // namespace app
