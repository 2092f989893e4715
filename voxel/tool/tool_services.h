#pragma once
#include "comms/core/math.h"
// Services of the voxel tool that its mode switch, activation and release of
// work call on.

#include "scene/mesh/surface_frames.h"

namespace comms {
class PolyMesh;
}
namespace ui {
class BaseWidget;
class TextMenu;
}

namespace voxel {

class VoxelSculptTool;

// Surface queries of the spline replay.
// After a 3D replay the current volume (when there is one) is marked
// changed, so that the next frame refreshes it.
void RefreshVoxelAfterStroke();
// Adds to *sum, for every volume, the world-space sum of its surface
// normals near the point: a vertex at distance d < radius adds its outward
// normal x (radius - d) / radius, every other vertex of a cell the ball
// meets 0.0001 of it. False (sum untouched) when no volume has a vertex
// there.
bool VoxelSurfaceNormalSum(const comms::cVec3& position, float radius, comms::cVec3* sum);

class VolumeObject;
class VoxTreeBranch;

// The volume holds a surface edit not yet written back into its voxels, and
// the write-back with the surface refresh; a volume in surface mode has its
// shape in its meshes and is left alone (voxel/data/surface_to_voxels.cpp).
bool HasUnwrittenSurfaceEdit(VolumeObject* volume);
void WriteBackSurfaceEdit(VolumeObject* volume);
// Ends the wrap mode on the volume without applying: the vertices the preview
// bent go back to their rest positions. Applies the wrap (the tool's
// WrapParams) to the volume.
void FinishWrap(VolumeObject* volume);
void ApplyWrap(VolumeObject* volume);
// How many times the wrap mode was entered.
extern int WrapUseCount;
// Applies the axial copies to the current volume (voxel/data/volume_reshape.cpp);
// nothing without a current volume.
void ApplyAxialCopies();
// Rebuilds the instance copies of the volume (the wrap mode's frame): the
// live wrap preview of the tool's WrapParams.
void RebuildInstanceCopies(VolumeObject* volume);
// The sketch reference pictures (voxel/extensions/sketch_references.cpp):
// shown or not; their transient state (sketch walls, open strokes, painted
// pixels of planes without a picture) dropped; whether any of the three
// slots holds a picture.
void ShowSketchReferences(bool on);
void ClearSketchReferences();
bool AnySketchReference();
// A merge object is loaded, and it has points; loads one from a file of the
// program folder; merges it into the current volume with the merge
// transform with the merge kind (0 adds, 1 subtracts, 2 subtracts with
// Shift's variant), the tool's merge settings and, while MergeKeepsMesh is
// set, without voxelising (voxel/layers/merge_files.cpp,
// voxel/data/mesh_merges.cpp); the merge does nothing without a current
// volume or a merge object.
bool MergeObjectLoaded();
bool MergeObjectHasPoints();
bool LoadMergeObject(const char* path);
// A merge object placed without rotation or scale is brought to the scene's
// scale (uniform scaling by the scene scale, placed at the model shift).
void FitMergeObjectToSceneScale(VoxelSculptTool& tool);
void MergeObjectIntoVolume(int kind);
// The same merge of a given object into a given volume: MergeMesh's result
// (2 when the user refused a big merge).
int MergeIntoVolume(VolumeObject& volume, comms::PolyMesh& object, int kind);
// The merge's working flag: "MergeWithoutVoxelizing" for the length of one
// merge.
extern bool MergeKeepsMesh;
// The two-sided relief of a set of pictures (file paths, each may be
// empty): colour and bump pictures of the top and the bottom, the two
// stencils, the slab's thickness, the bump's, the side taper in degrees and
// the top/bottom weight: a stencil slab (or, without a top stencil, a full
// box grid) of the pictures' largest size, colours blended from top to
// bottom, each face pushed out by its bump picture. Null when the pictures
// are no larger than 2 pixels on a side (voxel/extensions/image_relief.cpp).
comms::PolyMesh* BuildImageReliefMesh(const char* topColour, const char* topBump, const char* bottomColour,
                                      const char* bottomBump, const char* topStencil, const char* bottomStencil,
                                      float basicThickness, float bumpThickness, float taperAngle,
                                      float topBottomWeight);
// Creates the "Models", "RtpModels" and "Splines" panels whose docks are
// open; shows the "Models" or the "Splines" panel (voxel/layers/panel_shortcuts.cpp).
void EnsureDockedPanels();
void ShowModelsPanel();
void ShowSplinesPanel();
// The popup menu's shortcut to panel 0 "Models", 1 "Splines" or 2
// "RtpModels": made when needed, then shown or hidden as a click on its dock
// header does.
void ToggleShortcutPanel(int index);
// Fills a container with the voxel tool's list of surface shaders (the
// "Shaders" panel's refill; voxel/layers/shader_grid.cpp).
void FillShaderList(ui::BaseWidget* container);
// The panel of the volume layer tree that the "VoxTree" item pops up (null
// while there is none; voxel/layers/layer_panel.cpp).
ui::BaseWidget*& VoxTreePanel();
// The turntable render panel: for an upload (840 x 585), for a video site (0
// YouTube, 1 Vimeo), or with the settings of "TurnRender.xml" writing still
// images (voxel/settings/turntable.cpp).
void UploadTurntable();
void UploadTurntableToVideoSite(int site);
void RenderTurntableScreenshots();
// The retopology wizard's dense-area step is switching modes.
bool RetopoWizardSwitchesModes();
// The transform gizmo's matrices back to the identity (also the axial
// mode's gizmo).
void ResetGizmo();
// Doubles the volume's resolution (voxel/data/double_resolution.cpp): the
// hidden space merged back, every cell replaced by its eight children, the
// placement halved, one undo step of the parents and the redo side dropped.
// An empty volume or one parked in the cache is left alone.
void DoubleResolution(VolumeObject* volume);
// Opens the resample command for the branch's volume (voxel/data/resample.cpp).
void OpenResample(VoxTreeBranch* branch);
// The mirrored copy of a branch with its cells (the symmetric clone, its
// subtree included; voxel/tool/param_commands.h).
void CloneSymmetric(VoxTreeBranch* branch);
// Resamples the source volume's samples into the target volume's lattice
// (both placed by their own transforms), taking the larger value where the
// target holds matter already; the target's surface is refreshed
// (voxel/data/resample.cpp).
void ResampleVolumeInto(VolumeObject* source, VolumeObject* target);
// Makes the volume symmetric about the symmetry settings
// (VolumeObject::MakeSymmetric).
void MakeVolumeSymmetric(VolumeObject* volume);
// Moves the cells of the volume's hidden space into the target volume, which
// stands where the volume stands; the hidden space is left empty
// (voxel/render/layer_visibility.cpp).
void MoveHiddenCellsTo(VolumeObject* volume, VolumeObject* target);
// Writes the colours of the volume's surface cache back into its surface;
// nothing for a volume without one (voxel/extensions/surface_cache.cpp).
void RestoreSurfaceCacheColours(VolumeObject* volume);
// The volume's surface exported into a polygon mesh (the export kind is not
// used; voxel/data/voxel_export.cpp).
void ExportVolumeSurfaceMesh(VolumeObject* volume, int kind, comms::PolyMesh& mesh);

// ---- services the layer menu calls
// Brings the volume into the global (or into uniform) space
// (VolumeObject::NormalizeSpace).
void BringVolumeToSpace(VolumeObject* volume, bool uniform);
// A layer command with a parameter dialog ("CreateSurfaceShell",
// "CloseSurfaceHoles", "MakeVoxHull", "MakeSurfHull", "CloseHoles",
// "BakeColorsFromAllVolumes", "ExtrudeVO") on the branch
// (voxel/tool/param_commands.cpp).
void RunLayerParamCommand(VoxTreeBranch* branch, const char* key);
// "Decompose": every connected piece of the current surface-mode volume in
// a new layer of its own (voxel/cells/surface_parts.h); a cached volume shows
// "ProxyWarning", a voxel-mode one is left alone.
void DecomposeSurface();
// Closes the inner tunnels of a voxel-mode volume (voxel/extensions/
// hull_fill.cpp), one undo step; nothing for a surface-mode volume.
void CloseInnerTunnels(VolumeObject* volume);
// Quadrangulation of the branch (kind -1 plain, 0, 1 and 2 merged into the
// paint model; voxel/layers/quadrangulate_command.cpp).
void QuadrangulateBranch(VoxTreeBranch* branch, int kind);
// Combines the children's volumes into the branch; merges every visible
// volume (or the subtree) into it; merges the branch into another
// (voxel/data/volume_booleans.cpp). A cached volume is left alone.
void CombineChildren(VoxTreeBranch* branch);
void MergeIntoBranch(VoxTreeBranch* branch, bool subtreeOnly);
bool MergeBranchInto(VoxTreeBranch* branch, VoxTreeBranch* target);
// A source of points for "MergeCloud" (voxel/primitives/point_clouds.h):
// Next gives points until it is exhausted; GetProgress tells how far the
// reading has got, 0 to 100.
class PointCloudSource {
public:
    virtual ~PointCloudSource() = default;
    virtual bool Next(comms::cVec3& point) = 0;
    virtual int GetProgress() = 0;
};

// ---- services the voxel menu calls
// Measures the current branch and the visible instances and shows the
// volume statistics in a message (voxel/extensions/volume_stats.cpp).
void ShowVolumeStatistics();
// A surface command of the volume core on a surface-mode volume
// ("CleanSurface", "LegacyFix", "DeleteHidden", "CleanupMemory";
// voxel/data/surface_cleanup.cpp): a cached volume shows "ProxyWarning", a
// volume in voxel mode is left alone. "Decimate" does nothing yet.
void RunSurfaceCommand(VolumeObject* volume, const char* key);
// Removes the self-intersections of the current surface (a cached volume
// shows "ProxyWarning", a volume in voxel mode is left alone).
void RemoveSurfaceSelfIntersections();
// Removes the self-intersections of the volume's surface: the faces that
// cut through others go, the colliding sheets are fused, inner shells go;
// every changed cell is backed up for undo.
void RemoveSurfaceSelfIntersections(VolumeObject& volume);
// Empties every cell of the volume, each backed up for undo
// (voxel/core/whole_volume.cpp).
void EmptyVolumeCells(VolumeObject* volume);
// Deletes the cache files that no volume uses, after asking
// (voxel/tool/small_commands.cpp).
void ClearAllCache();
// The items the registered menu extensions give for the menu "Voxels" (with
// the branch of a layer menu, else null).
void AddVoxelMenuExtensions(ui::TextMenu* menu, VoxTreeBranch* branch);
// The clear command and the smooth-all command of the voxel menu, on the
// current volume (voxel/core/whole_volume.cpp).
void ClearCurrentVolume();
void SmoothAllVolumes();
// Loads the custom surface shaders; frees the host-side staging buffers of
// the GPU path.
void LoadCustomSurfaceShaders();
void FreeGpuStaging();
// Removes the tool's three manipulator widgets from the viewport
// (voxel/primitives/transform_gizmos.cpp).
void RemoveToolManipulators();
// One of the tool's manipulator widgets reports the pointer over it.
bool ManipulatorUnderPointer();
// Marks the tool-parameter widgets "TOOL_PARAM%d" and "TOOL_PARAM%d_SINGLE"
// (0..5) for rebuilding: the panels and their dock windows go, and the next
// tool-parameter panel is built anew.
void MarkToolParamWidgets();
// A scene file is being loaded to be merged: the tool's release of work
// keeps the volumes and the layer tree.
bool SceneLoading();
// Drops the merge object and its preview; with rebuildLists, rebuilds the
// primitive lists.
void DeleteMergeObject(bool rebuildLists = true);
void RebuildPrimitiveLists();
// Empties the ruler's point list (voxel/tool/ruler.cpp).
void ClearRulerPoints();
// The "SURF_TOOLS_HINT" notice, once per run unless hints are off.
void ShowSurfaceToolsNotice();

// The voxel surface painter: applies the texel operation to the voxel
// surface under the pen (the paint room's dabs that miss the paint model),
// on every visible volume (voxel/cells/surface_paint.h).
void ApplyDabToVoxelSurfaces(scene::SurfaceOperation op);
// The same on every voxel object shown in the paint room (the volume filter
// -1 lets all through, i >= 0 the volume VolumeList[i] alone), each
// switched to surface mode (voxel/cells/surface_paint.cpp).
void ApplyOperationToVoxelObjects(scene::SurfaceOperation op, int volumeFilter);
// The texel operation on the voxel surfaces shown in the paint room under
// the screen shape whose bounds are the window rectangle {x, y, width,
// height} (ApplyAreaToVoxelSurfaces).
void PaintVisibleVoxelSurfaces(scene::SurfaceOperation op, float x, float y, float width, float height,
                               float areaParam);
// Smooths the voxel surface colours under the pen
// (SmoothColorsOnVisibleVolumes).
void SmoothVoxelSurfaceUnderPen();
// The colour smoothing of the current dab on every visible volume: the dab's
// point and radius in each instance's space, the smoothing strength (times
// the pen pressure when pressure drives it).
void SmoothColorsOnVisibleVolumes();
// The voxel brush's stroke accumulator (0 at start).
float VoxelStrokeAccumulator();
void SetVoxelStrokeAccumulator(float value);
// Brings the brush path object up to date for an unmirrored direct-points
// run of a surface operation (its frame step with 1, 1, 0.25, 0).
void UpdateBrushPathForSurfaceRun();
// Reverts the preview stroke of the current volume (its backed-up cells) and
// re-polygonises the cells it changed; nothing without backed-up cells.
void RevertVoxelPreview();

// The voxel room's file commands of the File menu: the volume scene, the
// current object, dense quads, a pattern for merging, a curve profile and the
// current volume's raw voxels written out, and raw voxels read in
// (voxel/data/voxel_export.cpp, spline_profile.cpp, raw_voxels.cpp).
bool ExportVoxelScene();
bool ExportVoxelObject();
bool ExportDenseQuads();
bool ExportPatternForMerge();
bool ExportCurveProfile();
bool ExportRawVoxelObject();
// The voxel surface written as a model file (the codec of the path's
// extension); `selectedOnly` as the export dialog's first switch (the
// current volume only).
bool ExportVoxelMesh(const char* path, bool selectedOnly);
// Appends the surfaces of every voxel volume, in the voxel scene's placement,
// to the mesh as polygons (notStl: the target is not an STL file).
void VoxelSurfacesToMesh(comms::PolyMesh& mesh, bool notStl);
bool ImportRawVoxels();
// While raised, a scene file being loaded adds its volumes to the current
// layer tree instead of replacing it (voxel/layers/merge_files.cpp).
void SetSceneMergeFlags(bool raised);
// The guided automatic retopology of the mesh in a model file
// (voxel/layers/retopo_wizard.h); false when the file cannot be read or the
// parameters are cancelled.
bool AutoRetopoFromFile(const char* path);

// A voxel merge setting by name ("MergeToSeparateVolumes",
// "MergeToSeparateInstances", "RespectNegativeVolumes", "MergeAsSkin",
// "MergeWithoutVoxelizing"); another name is logged and ignored.
void SetMergeOption(const char* name, int value);
// The tool's three working transforms back to the identity, and a mesh
// file loaded into the merge mode (fitted to the view, or as it is).
void ResetMergeTransforms();
bool MergeMeshFile(const char* path, bool fitted);
// A spline profile made from a model file; false without a path or when the
// file does not read (voxel/data/spline_profile.cpp).
bool ImportSplineProfileFile(const char* path);

}  // namespace voxel
