// The screen-area extensions of the voxel tool: "CutOff" takes the matter
// under the area away from every target volume, "CloseHole" closes the
// surface holes under it, "Blob" places the area dab at the point under the
// area's centre.
#include "voxel/settings/area_extensions.h"

#include "app/input/input_queries.h"
#include "comms/core/geometry.h"
#include "comms/widgets/picking.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/pens/selection_shapes.h"
#include "paint/pens/spline_points.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "voxel/tool/area_dab.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/frame_input.h"
#include "voxel/settings/outline.h"
#include "voxel/tool/pick_surface.h"
#include "voxel/cells/surface_cut.h"
#include "voxel/brush/tool_ops.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

using comms::cVec3;

// The answers the three share.
class AreaExtension : public VoxelExtension {
public:
    // These answers hold for all three tools unless a class below overrides them.
    int VoxelListAnchor() override { return 4; }
    bool RequiresAreaStroke() override { return true; }
    bool NeedsVertexIds() override { return false; }
    bool AvailableInSurfaceMode() override { return false; }
    bool DrawsOnPlane() override { return DrawOnPlane; }
    bool AcceptsPointerInput() override { return OutlineTakesPointer(); }
};

// Asked anew on each call, so the answer follows the current volume. Without a current volume it
// is false.
bool SurfaceCurrent() { return CurrentVolume && CurrentVolume->surfaceMode; }
int BetaAnchor() { return ui::opt::ShowBetaTools ? -3 : -4; }

// The cut works on voxel and surface volumes alike, but it joins the surface list only while the
// current volume is in surface mode.
class CutterExt : public AreaExtension {
public:
    static constexpr const char* kClassName = "CutterExt";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new CutterExt(); }
    const char* GetName() override { return "CutOff"; }
    const char* GetHintKey() override { return "CutOff_HINT"; }
    int SurfaceListAnchor() override { return BetaAnchor(); }
    bool InSurfaceList() override { return SurfaceCurrent(); }
    bool ShowsThroughAllVolumes() override { return true; }
    bool ShowsRadiusVariation() override { return false; }
    // The rectangle is ignored: the cut rebuilds the area from the stroke's own points.
    bool ApplyCut(float, float, float, float) override { return ApplyAreaCut(true); }
};

// The one tool of the three that uses the rectangle it is handed, because it needs the centre as
// the place of its dab.
class BlobExt : public AreaExtension {
public:
    static constexpr const char* kClassName = "BlobExt";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new BlobExt(); }
    const char* GetName() override { return "Blob"; }
    const char* GetHintKey() override { return "Blob_HINT"; }
    bool InSurfaceList() override { return false; }
    bool ShowsAreaShapeMembers() override { return true; }
    bool ApplyCut(float x, float y, float w, float h) override { return ApplyBlob(x, y, w, h); }
};

// Shares its whole run with the cut and differs in the flag it passes. It stays out of the voxel
// list and shows up only while a surface-mode volume is current.
class CloseHoleExt : public AreaExtension {
public:
    static constexpr const char* kClassName = "CloseHoleExt";
    const char* GetClassName() const override { return kClassName; }
    BaseClass* CreateInstance() override { return new CloseHoleExt(); }
    const char* GetName() override { return "CloseHole"; }
    const char* GetHintKey() override { return "CloseHoleExt_HINT"; }
    int SurfaceListAnchor() override { return BetaAnchor(); }
    bool InVoxelList() override { return false; }
    bool InSurfaceList() override { return SurfaceCurrent(); }
    bool IsBetaTool() override { return false; }
    bool ShowsThroughAllVolumes() override { return true; }
    bool ShowsRadiusVariation() override { return false; }
    bool ApplyCut(float, float, float, float) override { return ApplyAreaCut(false); }
};

// The area as a closed outline with its signed distances: outside it the
// field falls below zero, so the area ends at the outline, not at its box.
void RebuildAreaBuffer() { paint::SelectionShapeBuffer.BuildSmooth(paint::StrokePointList, false); }

}  // namespace

bool OutlineTakesPointer() {
    // The point search comes last, so it runs only when the outline is in use and the pick plane
    // has a kind above 0. Its -1 means that no point was found.
    return (Outline.capture || Outline.shape) && PickPlaneKind > 0 && Outline.PointUnderCursor() == -1;
}

bool ApplyAreaCut(bool cut) {
    // Set before any volume is processed and cleared on both ways out, so the flag does not
    // outlast this call.
    BrushShiftFlag = app::IsShiftPressed();
    RebuildAreaBuffer();
    // An empty area changes no volume, and the result is still true.
    if (ScreenAreaIsEmpty()) {
        BrushShiftFlag = false;
        return true;
    }
    // Set once before the walk, so every voxel volume in it has its matter removed. Closing leaves
    // the flag as it finds it.
    if (cut) ScreenDab.removeFromSource = 1;
    ForEachTargetVolume([cut](VolumeObject& volume) {
        // Cached volumes are passed over just like proxies.
        if (volume.proxy || IsCachedVolume(&volume)) return;
        if (volume.surfaceMode) {
            if (cut)
                CutSurfaceByScreenArea(volume, volume.volumeToWorld);
            else
                CloseSurfaceByScreenArea(volume, volume.volumeToWorld);
        } else {
            // The outline is prepared again for each voxel volume, because each has its own
            // matrix. This has to come before the dab that follows.
            Outline.PrepareForMatrix(volume.worldToVolume);
            // The dab gets no volume argument. It works on the current volume, so it relies on the
            // walk having made this one current.
            ApplyDabToCurrentVolume(ScreenDabCallback);
        }
    });
    BrushShiftFlag = false;
    return true;
}

bool ApplyBlob(float x, float y, float w, float h) {
    // The last picked point is the fallback whenever no ray below finds a hit.
    cVec3 p = ToolPickPoint;
    RebuildAreaBuffer();
    // A rectangle at x 100 with width 40 gives a centre of 120.
    const float cx = x + 0.5f * w, cy = y + 0.5f * h;
    // Without a camera the direction stays the positive z axis.
    cVec3 forward(0, 0, 1);
    if (comms::cViewer* camera = comms::widget_hooks::GetCurrentCamera()) forward = camera->forward;
    const comms::cSeg ray = ui::GetPointerPickRay(cx, cy);
    cVec3 hit, normal;
    // With an outline shape only the shape is tried. A miss keeps the picked point and does not
    // fall through to the plane.
    if (Outline.shape) {
        if (Outline.IntersectRay(cx, cy, hit, normal)) p = hit;
    } else {
        comms::cPlane plane;
        plane.Set(p, forward);
        // The degenerate ray is ruled out first, since it has no direction to intersect with.
        if (!ray.IsDegenerate() && plane.RayIntersect(ray.start, ray.dir, nullptr, &hit)) p = hit;
    }
    if (!CurrentVolume) return true;
    cVec3 direction = forward;
    // Up to here the point and the direction are in world space. They are converted separately
    // because a direction must not pick up the volume's translation.
    CurrentVolume->WorldToVolume(p);
    CurrentVolume->WorldDirToVolume(direction);
    ApplyAreaDab(*CurrentVolume, p, direction);
    // Cleared only after the dab has run, so the dab still meets the flag as the caller left it.
    CarveFlag = false;
    return true;
}

void RegisterCutterExtensions() {
    // One registered CutterExt stands for all three, since they are added together. A second call
    // therefore adds nothing.
    for (int i = 0; i < VoxelExtensionCount(); ++i)
        if (dynamic_cast<CutterExt*>(VoxelExtensionAt(i))) return;
    // The registry receives the raw pointers, and nothing here deletes them.
    RegisterVoxelExtension(new CutterExt());
    RegisterVoxelExtension(new BlobExt());
    RegisterVoxelExtension(new CloseHoleExt());
}

}  // namespace voxel
