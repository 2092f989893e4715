#pragma once
// Three surface-mode extensions of the voxel tool besides the clay brushes:
// CleanClay, a brush that tidies the mesh under the dab by one of four
// methods; HookBase, which attaches itself to the tool's own surface modes
// and removes the stretching a stroke left when the stroke ends (with the
// tool's RemoveStretching option on); PinHoles, a tool that finds the holes
// of the current volume's surface and closes them.
//
// Their reflected parameters are class-wide, like those of the clay
// brushes: constructing an instance puts its class's values back to their
// defaults. Their dabs and stroke ends live in voxel/surface/clean_clay.cpp.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "ClassEngine/unihash.h"
#include "comms/core/math.h"
#include "voxel/settings/extension.h"
#include "voxel/surface/holes.h"

namespace voxel {

struct CellTriSet;
struct CellMesh;

// The "CleanMethod" values of CleanClay::CollisionAction.
constexpr int kCleanReduce = 0, kCleanDecimate = 1, kCleanReconstruct = 2, kCleanAverage = 3;

class CleanClay : public VoxelExtension {
    QUIL_REFLECTED(CleanClay)
public:
    // ---- reflected, class-wide
    static float Detail;          // fineness; clamped to 0..10 at each dab
    static int CollisionAction;   // the clean-up method, "CleanMethod"

    // ---- class-wide working values of a stroke
    // Dabs of the stroke so far outside the mirror passes: counts up to 3,
    // then back to 0 (AVERAGE stays at 3); the stroke end sets it to 0.
    static int strokeDabs;
    // The target edge length AVERAGE measures on the first dab of a stroke.
    static float averageTarget;
    // RECONSTRUCT places the new vertices onto the old surface (set) or
    // leaves them where the front put them.
    static uint8_t reconstructOnSurface;

    CleanClay();
    const char* GetName() override { return GetClassName(); }
    int SurfaceListAnchor() override { return -3; }
    bool InVoxelList() override { return false; }
    // Clamps Detail, then runs the clean-up dab once per symmetry copy.
    void ApplyDab() override;
    int StrokeKind() override { return CollisionAction == kCleanReconstruct ? 1 : 2; }
    bool HasVoxelTarget() override { return false; }
    bool IsAirbrushStroke() override { return true; }
    void FinishStroke(VolumeObject*) override { strokeDabs = 0; }
    const char* GetHintKey() override { return "CleanClay_HINT"; }
};

class HookBase : public VoxelExtension {
    QUIL_REFLECTED(HookBase)
public:
    // Reflected, class-wide. Detail and Smoothing are rewritten at the end
    // of every stroke HookBase finishes.
    static float Detail;
    static float Smoothing;
    static int ActionType;  // "LCEnumerator": MERGE, REPEL
    static int ActionList;  // "ActionEnumerator": NONE, REALTIME

    HookBase();
    const char* GetName() override { return GetClassName(); }
    // True while the current volume is in surface mode and not cached, the
    // tool's RemoveStretching is on and the mode is 17 or one of 41..60
    // other than 52.
    bool IsAttachedToMode(int mode) override;
    bool InVoxelList() override { return false; }
    bool OnPrimaryPress() override { return false; }
    void ApplyDab() override {}
    int StrokeKind() override { return 2; }
    bool HasVoxelTarget() override { return false; }
    // Remeshes the cells the stroke changed towards a length that follows
    // the pen radius, then smooths them.
    void FinishStroke(VolumeObject* volume) override;
    const char* GetHintKey() override { return "HookBase_HINT"; }
};

// The end of a surface tool's stroke without the stretch removal: the
// brushes move every vertex along its own normal, and where a stroke
// crosses the wall an earlier one raised, neighbours whose normals part
// cross each other and leave folded faces, spikes in the skin. The corners
// of the folded faces of the cells the stroke changed are relaxed until no
// face turns more than a right angle from its neighbour; a skin without
// folds is left alone. Whether there were folds.
bool RelaxFoldsOfStroke(VolumeObject* volume);

class PinHoles : public VoxelExtension {
    QUIL_REFLECTED(PinHoles)
public:
    // Reflected, class-wide; clamped to 0..10 and 0..1 at each dab.
    static float Detail;
    static float Smoothing;
    static uint8_t classFlag;

    // ---- the working tables of the hole search
    HoleLoopTable holeVertices{3517};              // hole id -> its loop's vertex ids, in order
    UniHash<VertexId, int32_t> vertexHole{3517};   // vertex id -> hole id
    DynArray<int32_t> holeIds;                     // the holes of the last scan
    DynArray<int32_t> holesUnderBrush;             // the holes of the last press, each once
    UniHash<VertexId, comms::cVec3> boundaryOffsets;  // vertex id -> offset
    int32_t scanStamp = 0;      // the undo step number after the last scan or fill
    int32_t holeEdgeCount = 0;  // open edges the last scan found
    int32_t spare[4] = {0, 0, 0, 0};
    // The whole surface of the scanned volume, its cells (a cell of a hole's
    // rim marked pending by a press) and the volume itself.
    SurfaceEditMesh* workMesh = nullptr;
    CellTriSet* scanCells = nullptr;
    DynArray<uint8_t> pendingCells;
    VolumeObject* scannedVolume = nullptr;
    // What the scan (or the last fill) left in each cell of scanCells, to
    // tell whether another edit has changed it since.
    struct ScannedCell {
        CellMesh* mesh;
        int32_t vertices, indices;
    };
    DynArray<ScannedCell> scannedCells;

    PinHoles();
    ~PinHoles() override;
    const char* GetName() override { return GetClassName(); }
    int SurfaceListAnchor() override { return -3; }
    bool InVoxelList() override { return false; }
    void OnFrame() override {}
    // Finds and outlines the holes under the brush; true when there is one.
    bool OnPrimaryPress() override;
    // Fills the holes the press found; true when it did.
    bool OnPrimaryRelease() override;
    // Scans the current volume's whole surface for holes.
    void OnActivate() override;
    // The scan itself (also run by a press after an undo).
    void ScanHoles();
    bool PenOptionQueryC() override { return false; }
    bool PenOptionQueryD() override { return false; }
    // Clamps the two values, then runs a dab that changes nothing.
    void ApplyDab() override;
    int StrokeKind() override { return 2; }
    bool HasVoxelTarget() override { return false; }
    int StrokeFlags() override { return 0; }
    const char* GetHintKey() override { return "PinHoles_HINT"; }
};

// The voxel tool's own clean-up action: the registered CleanClay's dab with
// the method (and, when given, Detail) set for this one call and put back
// afterwards. RECONSTRUCT gives back the dab it counted, so that an AVERAGE
// call after it still measures its target. Nothing without a registered
// CleanClay.
void RunCleanClayAction(int method, const float* detail);

// Registers PinHoles, HookBase and CleanClay where the built-in order puts
// them (PinHoles before the reference saver, the other two after it).
void RegisterPinHoles();
void RegisterHookAndCleanClay();

}  // namespace voxel
