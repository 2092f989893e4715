#pragma once
// The base of the voxel tool's extensions: the brushes, savers and auxiliary
// tools that own the tool modes above 188. While its mode is current an
// extension answers the voxel tool's questions first; every operation has the
// answer a plain extension gives.

#include <cstdint>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/dynarray.h"
#include "ClassEngine/members.h"

class BinStream;
class Enumerator;

namespace ui {
class BaseWidget;
}

namespace voxel {

class VolumeObject;
struct VolumeInstance;
using InstanceList = DynArray<VolumeInstance>;

// The first mode number of the extensions. The built-in extensions own
// 189..219 by their fixed rows (a row whose class is missing leaves its
// number free); custom and cloned tools follow from 220.
constexpr int kFirstExtensionMode = 189;
constexpr int kFirstCustomExtensionMode = 220;

class VoxelExtension : public BaseClass {
public:
    static constexpr const char* kClassName = "VoxelExtension";
    const char* GetClassName() const override { return kClassName; }

    int ModeId = 0;
    // The name a user gave a custom copy; replaces GetName in the mode lists.
    _str Caption;
    // The pen panel's "SMOOTH_STROKE" amount and switch in force when the
    // extension became current.
    float SavedStrokeSmoothing = 0;
    bool SavedSmoothStroke = false;

    // ---- the mode lists
    virtual const char* GetName() { return "???"; }
    // Takes part in the undo steps of this built-in mode.
    virtual bool IsAttachedToMode(int) { return false; }
    // The entry value after which the extension is listed; -1 keeps it out.
    virtual int VoxelListAnchor() { return 0; }
    virtual int SurfaceListAnchor() { return 0; }
    virtual bool InVoxelList() { return true; }
    virtual bool InSurfaceList() { return true; }

    // ---- panels
    virtual bool HidesPenOptions() { return false; }
    // Builds the options panel from the extension's members; false (the tool
    // builds its own) when it has none.
    virtual bool ShowParams(ui::BaseWidget* panel);

    // ---- input; true: handled, the tool does nothing more
    virtual void OnFrame() {}
    virtual bool OnPrimaryPress() { return false; }
    virtual bool OnPrimaryRelease() { return false; }
    virtual bool OnMiddlePress() { return false; }
    virtual bool OnMiddleRelease() { return false; }
    virtual bool OnSecondaryPress() { return false; }
    virtual bool OnSecondaryRelease() { return false; }
    virtual bool OnKey(int) { return false; }
    virtual bool CursorQueryC() { return true; }
    virtual bool CursorQueryB() { return true; }
    virtual bool AcceptsPointerInput() { return true; }
    virtual bool HasPendingPick() { return false; }

    // ---- lifecycle while current
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void ReleaseWork() {}

    // ---- strokes and dabs
    virtual bool UsesRadiusVariation() { return false; }
    virtual bool DrawsOnPlane() { return false; }
    // A finished screen area (x, y, width, height) or a spline dab (x, y,
    // radius, pressure); true ends the dab with that answer.
    virtual bool ApplyCut(float, float, float, float) { return false; }
    virtual bool PenOptionQueryA() { return true; }
    virtual bool RequiresAreaStroke() { return false; }
    virtual bool PenOptionQueryC() { return true; }
    virtual bool PenOptionQueryD() { return true; }
    virtual bool UsesDrag() { return false; }
    virtual void ApplyDab() {}
    virtual int StrokeKind() { return 0; }
    virtual bool FrameStepFlag() { return false; }
    virtual bool NeedsVertexIds() { return true; }
    virtual bool VertexIdEdgePass() { return false; }
    virtual bool HasVoxelTarget() { return true; }
    virtual bool UsesStrokePlane() { return false; }
    virtual bool IsAirbrushStroke() { return false; }
    virtual bool NeedsSurfaceFinish() { return InSurfaceList(); }
    virtual bool IsBetaTool() { return true; }
    virtual bool ShowsThroughAllVolumes() { return false; }
    virtual bool ShowsRadiusVariation() { return true; }
    virtual bool ShowsPenDepth() { return true; }
    // True while a current volume exists and is in surface mode.
    virtual bool AvailableInSurfaceMode();
    virtual bool ShowsAreaShapeMembers() { return false; }
    virtual bool ReservedQuery() { return false; }
    // The pick of the stroke's first point is kept for the whole stroke;
    // where the cursor hits nothing, the pick falls back to the stroke point.
    virtual bool ContinuesFromFirstPoint() { return false; }
    virtual bool PicksEmptySpace() { return false; }
    virtual bool NeedsUncachedSurface() { return true; }
    // True switches "SMOOTH_STROKE" on with the amount written.
    virtual bool GetForcedSmoothing(float&) { return false; }
    virtual void FinishStroke(VolumeObject*) {}
    virtual bool SnapsMidPoints() { return false; }
    // The voxel pick moves its hit onto the brush plane; with the live
    // surface picked, onto the plane of the nearest depth.
    virtual bool SnapsPickToPlane() { return false; }
    virtual bool PicksLiveSurface() { return true; }
    // A mode whose built-in dab runs for the extension, -1 none.
    virtual int EmulatedMode() { return -1; }
    virtual bool SuppressesSurfaceNotice() { return true; }
    virtual bool CanInvertAction() { return false; }
    // The start and end value of the flatten-flow curve in the extension's
    // mode; false when the extension has no default of its own.
    virtual bool GetFlowCurveDefault(float& /*y0*/, float& /*y1*/) { return false; }
    // Called once at the end of a walk of the whole layer tree with the
    // finished instance list; may append entries (marked extra) or change them.
    virtual void EditInstanceList(InstanceList& /*list*/) {}
    virtual float DabSpacing() { return 0.333f; }
    virtual int StrokeFlags() { return 1; }
    // The marker tools' pen-profile factor for the voxel room's frame step.
    virtual float FrameStepFactor() { return 1.0f; }
    // Whether the extension's screen areas carry a border: the voxel tool
    // passes it on as its answer to the frame step's stroke-offset question.
    virtual bool AnswersToolQuery() { return false; }
    // A factor of every dab radius the stroke sampler places.
    virtual float DabRadiusFactor() { return 1.0f; }

    // ---- scene chunks the extension adds after the tool's own two
    virtual int GetChunkCount() { return 0; }
    virtual uint32_t GetChunkTag(int) { return 0; }
    virtual void LoadChunk(int, BinStream&) {}
    virtual void SaveChunk(int, BinStream&) {}

    // The hint key of a brush or tool; none for the savers.
    virtual const char* GetHintKey() { return ""; }
};

// The extension that owns the current tool mode, null for a built-in mode.
extern VoxelExtension* CurrentVoxExtension;

// Every registered extension, in registration order; owns them.
extern ClassArray<VoxelExtension> VoxelExtensionList;

// The registered extensions in list order, and the registration of a new
// one: ModeId = the next number after every one given so far (189 + the
// list's length at least; a built-in registered by RegisterBuiltInExtensions
// takes its row's number), the list owns it from then on, and the mode lists
// are built again. A null extension, or one already listed, is left alone.
// Mode numbers never change once given; the list only grows.
int VoxelExtensionCount();
VoxelExtension* VoxelExtensionAt(int i);
void RegisterVoxelExtension(VoxelExtension* extension);
// The mode number of a built-in extension's row by its class name, 0 for a
// class that is not built in.
int BuiltInExtensionMode(const char* className);
// The built-in extensions in their fixed order, once per run (a later call
// registers nothing): the savers with the hole tool among them, HookBase,
// CleanClay, the clay brushes, TSmooth, the extensions of the start-up
// hooks, then the screen-area tools.
void RegisterBuiltInExtensions();
// The order itself (voxel/settings/tool_queries.cpp).
void RegisterBuiltInExtensionsInOrder();
// The extension of a mode number, null when no extension owns it.
VoxelExtension* FindExtensionByMode(int mode);
// An extension's caption ("" when it has none) and its change.
const char* VoxelExtensionNameString(VoxelExtension* extension);
void SetVoxelExtensionNameString(VoxelExtension* extension, const char* text);
// The extension's built-in name (GetName).
const char* VoxelExtensionBuiltInName(VoxelExtension* extension);
// The name the mode lists, the tool's widgets ("VOXTOOL_#" + name) and its
// presets show: the caption when it is not empty, else the built-in name
// ("" for none).
const char* VoxelExtensionDisplayName(VoxelExtension* extension);

// Null while an extension is current; otherwise the first extension that is
// attached to the current built-in mode, or null.
VoxelExtension* GetActiveExtension();

// The three mode lists an extension can be entered in.
enum class ModeListKind { Voxel, Surface, CachedSurface };
// Enters every registered extension the list offers after its anchor entry:
// the cached-surface list takes the extensions that need no uncached surface,
// the others those that do; beta tools only with "ShowBetaTools"; not those
// attached to the current mode; an anchor of -1 or one not in the list gives
// no entry.
void AddExtensionsToModeList(Enumerator& list, ModeListKind kind);

}  // namespace voxel
