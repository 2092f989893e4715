/*
 * Answers the voxel tool's questions about keys, modes and content, and does small jobs for it:
 * snapping dabs, constraining drags, building mode lists, naming branches and filling stencil
 * tables. Many of the functions read shared globals such as CurrentVolume, CurrentVoxMode and
 * VolumeList when called, so an answer holds only until those change. SnapDabToSurface needs its
 * caller to publish a list through PublishedSnapDabs first, and the stencil tables stay empty
 * until BuildSphereStencils has run. A drag goes from held keys to a plane, then through two ray
 * hits to a world vector.
 */
#include "voxel/brush/tool_input.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <string>

#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "app/input/key_table.h"
#include "ClassEngine/baseclass.h"
#include "comms/core/input.h"
#include "comms/render/batches.h"
#include "comms/widgets/viewer.h"
#include "comms/render/render.h"
#include "paint/pens/brush_dabs.h"
#include "ui/options/draw2d.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"
#include "ui/kit/text_widgets.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/paint_scene.h"
#include "voxel/settings/render_params.h"
#include "voxel/core/surface_dab.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/core/brush_callbacks.h"
#include "voxel/settings/extension.h"
#include "voxel/core/volume.h"
#include "voxel/brush/volume_pick.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/render/voxel_frame.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

float LockedBrushPlane[4] = {0, 0, 0, 0};
// Each table has room for all 8 * 8 * 8 = 512 offsets that BuildSphereStencils tries, so its
// unchecked append cannot run past the end.
SphereStencilEntry SphereStencils[8][512];
int SphereStencilCounts[8] = {0, 0, 0, 0, 0, 0, 0, 0};

// Borrowed, not owned. While it is null, SnapDabToSurface returns without touching anything.
paint::DabArray* PublishedSnapDabs = nullptr;

namespace {
// Two numberings are in use here. Enter and the debug key are key codes for app::IsKeyPressed,
// while the stop keys and the three modifier constants are key indices; one kind must not be
// passed where the other is expected.
constexpr int kEnterKey = 13;
constexpr int kStopKeyA = 0, kStopKeyB = 50;
constexpr int kDebugTrianglesKey = 81;
constexpr int kKeyIndexShift = 47, kKeyIndexCtrl = 48, kKeyIndexAlt = 49;
// The marker the paint scene's ray cast leaves in place on a miss.
constexpr int kNoHitMarker = -100;

bool In(int mode, std::initializer_list<int> modes) {
    for (int m : modes)
        if (m == mode) return true;
    return false;
}

// The hit of the paint scene's ray from origin along direction.
bool CastIntoScene(const comms::cVec3& origin, const comms::cVec3& direction, comms::cVec3& hit) {
    int marker = kNoHitMarker;
    // hit is assigned on a miss too, so callers may read it only after a true result.
    hit = scene::AppScene.RayCast(origin, direction, &marker);
    return marker != kNoHitMarker;
}
}  // namespace

// ---------------------------------------------------------------------------
// Keys

bool NoModifierKeysDown() { return !app::IsAltPressed() && !app::IsCtrlPressed() && !app::IsShiftPressed(); }

bool EnterPressedAlone() { return app::IsKeyPressed(kEnterKey) && NoModifierKeysDown(); }

bool PollStopKeys() {
    comms::cInput::Acquire();
    return comms::GetKeyIndexState(kStopKeyA) || comms::GetKeyIndexState(kStopKeyB);
}

// Shift without Ctrl gives 0, the same as no key at all.
int ModifierState() {
    if (!app::IsCtrlPressed()) return 0;
    return app::IsShiftPressed() ? 2 : 1;
}

// ---------------------------------------------------------------------------
// The stroke state of the voxel brushes, cleared while no stroke is active.

void ClearVoxelStrokeState() {
    for (float& f : LockedBrushPlane) f = 0;
    MirroredPassCount = 0;
}

// ---------------------------------------------------------------------------
// The brush-plane projection of mode 4

void VoxelSculptTool::ProjectToBrushPlane(comms::cVec3* point) {
    // Moves the point along the pen normal onto the plane where Dot(n) + offset is 0. With n = (0,
    // 0, 1), z = 5 and offset -3 the distance is 2, so z becomes 3. This lands on the plane only
    // if the normal has unit length.
    if (!point || CurrentVoxMode != 4 || !CurrentVolume) return;
    paint::StrokeState& s = paint::Stroke;
    const comms::cVec3 saved = s.PenNormal, n = s.PenNormal;
    // The pick gets converted copies, so *point itself is still the caller's value when it is
    // projected below.
    comms::cVec3 p = *point;
    CurrentVolume->WorldToVolume(p);
    comms::cVec3 d = n;
    CurrentVolume->WorldDirToVolume(d);
    // Run for what it leaves in the volume: p and d are not used again, and planeMin or planeMax
    // is read only afterwards. PenNormal is put back at the end, so a pick that changes it cannot
    // alter the stroke.
    CurrentVolume->PickSurface(p, d, false);
    const float offset = IsActionInverted() ? CurrentVolume->planeMin : CurrentVolume->planeMax;
    *point = *point - n * (point->Dot(n) + offset);
    s.PenNormal = saved;
}

// ---------------------------------------------------------------------------
// Dabs of a stroke

void SnapDabToSurface(int i) {
    // Up to three rays are tried: from the centre against the view direction, along the dab's
    // normal, and from the eye towards the centre. With radius 10, a first hit up to 2 away is
    // taken; one 7 away passes to the normal ray, whose hit counts up to 10 away. If the first ray
    // misses altogether, the dab is dropped without trying the others.
    paint::DabArray* list = PublishedSnapDabs;
    if (!list || i < 0 || i >= list->Count()) return;
    paint::BrushDab& dab = (*list)[i];
    // A dropped dab stays in the array, so the indices of the other dabs do not shift while the
    // pass is running.
    auto disable = [&] { dab.RadiusSq = 0, dab.Radius = 0; };
    comms::cVec3 hit;
    if (!CastIntoScene(dab.Center, -paint::Stroke.ViewDir, hit)) return disable();
    if ((hit - dab.Center).Length() <= dab.Radius / 5) {
        dab.Center = hit;
        return;
    }
    // Along the dab's own axis the surface under the dab lies within its
    // radius; a hit farther off is another part of the model (the far side
    // of a sphere, seen through it), where the dab does not belong.
    if (CastIntoScene(dab.Center, dab.Normal, hit) && (hit - dab.Center).Length() <= dab.Radius) {
        dab.Center = hit;
        return;
    }
    // A long stretch that a late frame takes at once (the pointer far on
    // since the frame before) runs straight through the solid, deep beneath
    // the surface the view shows over it: the dab goes onto that surface,
    // where the pointer over it would have picked. Only a surface between
    // the eye and the dab counts; one behind it is not the dab's.
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return disable();
    const comms::cVec3 eye = camera->params.eye, toDab = dab.Center - eye;
    const float reach = toDab.Length();
    // The order of the tests matters: reach is checked before it divides, and hit is compared only
    // after the cast has reported one. The negated comparisons also reject NaN, which a plain
    // reach <= 0 would let through.
    if (!(reach > 0) || !CastIntoScene(eye, toDab * (1.0f / reach), hit) || !((hit - eye).Length() < reach))
        return disable();
    dab.Center = hit;
}

void DrawDebugTriangles(const comms::cVec3* points, int triangleCount) {
    // points must hold 3 * triangleCount entries; triangle t uses 3t to 3t + 2. They are handed to
    // DrawLine2D untransformed.
    if (!points || triangleCount <= 0 || !app::IsKeyPressed(kDebugTrianglesKey)) return;
    namespace rs = comms::RenderSystem;
    rs::ResetShaderOverride();
    rs::SetDepthTest(false);
    constexpr uint32_t kColour = 0xff0000ff;
    for (int t = 0; t < triangleCount; ++t) {
        const comms::cVec3* p = points + 3 * t;
        ui::DrawLine2D(p[0], p[1], kColour);
        ui::DrawLine2D(p[1], p[2], kColour);
        ui::DrawLine2D(p[2], p[0], kColour);
    }
    rs::Flush(true, true, true, true);
}

void EnsureDefaultExtraLight() {
    RenderParams& r = RenderParamsInstance();
    // The index is tested before the flag is cleared, so it outlives the drag by one call. The
    // first call with the button up still sees LightEdited set and only clears it; the next call
    // then resets LightEditIndex to -1.
    if (!r.LightEdited) r.LightEditIndex = -1;
    if (!app::GetHeldLeftButton()) r.LightEdited = 0;
    if (r.Lights.Count() == 0) r.AddLight();
}

// ---------------------------------------------------------------------------
// Predicates of the tool's large operations

namespace {
// Modes 5 and 6 (secondary) and 7 (primary) dab on the CPU only where the
// GPU path does not take the dab.
bool CpuTakesDab() {
    // Without CUDA the CPU takes every dab. With it, the size limit has to be asked of a volume,
    // so no volume means false. The radius is converted to volume units in a local copy, which
    // leaves paint::PenRadius alone.
    if (!UseCUDA) return true;
    if (!CurrentVolume) return false;
    float r = paint::PenRadius;
    CurrentVolume->WorldLengthToVolume(r);
    return !CurrentVolume->IsGpuDabSize(r);
}
}  // namespace

// An extension of another kind does not settle the question; the mode is still tested. In
// IsSurfaceOrDabModeActive a current extension's answer is final, even if it is false in mode 5.
bool IsSecondaryDabActive() {
    if (CurrentVoxExtension && CurrentVoxExtension->StrokeKind() == 2) return true;
    return (CurrentVoxMode == 5 || CurrentVoxMode == 6) && CpuTakesDab();
}

bool IsPrimaryDabActive() {
    if (CurrentVoxExtension && CurrentVoxExtension->StrokeKind() == 1) return true;
    return CurrentVoxMode == 7 && CpuTakesDab();
}

bool IsSurfaceOrDabModeActive() {
    if (CurrentVoxExtension) return CurrentVoxExtension->AvailableInSurfaceMode();
    return IsSurfaceToolActive() || In(CurrentVoxMode, {5, 6, 7});
}

bool IsMode34To37() { return CurrentVoxMode >= 34 && CurrentVoxMode <= 37; }
bool IsMode33To35() { return CurrentVoxMode >= 33 && CurrentVoxMode <= 35; }

void ClearTransformModes() { cmExtrudeMode = cmMoveMode = cmRotateMode = cmScaleMode = false; }

void ClearVolumeSideTables() {
    for (int i = 0; i < VolumeList.Count(); ++i)
        if (VolumeObject* v = VolumeList[i]) v->cellLinks.Clear();
}

// One walk over the cells gathers two boxes, and the one made of real mesh bounds wins whenever it
// has any content. The result is not converted to world space.
void UpdateSceneBoxFromVolume(VolumeObject* volume) {
    if (!volume) return;
    comms::cBounds meshes = comms::cBounds::Empty(), centres = comms::cBounds::Empty();
    VolumeObject::CellTable::Iterator it;
    volume->cells.Begin(it);
    while (auto* node = volume->cells.NextNode(it)) {
        const VoxelCell* cell = node->value;
        if (!cell || !cell->mesh) continue;
        if (cell->mesh->vertices.Count() > 0) {
            const VolumeBox& b = cell->mesh->bounds;
            meshes.Extend(comms::cVec3(b.min[0], b.min[1], b.min[2]));
            meshes.Extend(comms::cVec3(b.max[0], b.max[1], b.max[2]));
        } else if (int32_t(node->key.k2) < 65536) {
            // Stands in for a cell whose mesh has no vertices. Cells are 8 units wide, so key 2
            // has its centre at 8 * 2 + 4 = 20. The casts keep negative keys negative, and cells
            // with k2 of 65536 or more are left out.
            centres.Extend(comms::cVec3(8.0f * float(int32_t(node->key.k1)) + 4, 8.0f * float(int32_t(node->key.k2)) + 4,
                                        8.0f * float(int32_t(node->key.k3)) + 4));
        }
    }
    // A box that was never extended still has its minimum above its maximum.
    auto empty = [](const comms::cBounds& b) { return b.min.x > b.max.x || b.min.y > b.max.y; };
    if (!empty(meshes)) scene::AppScene.Bounds = meshes;
    else if (!empty(centres)) scene::AppScene.Bounds = centres;
}

// ---------------------------------------------------------------------------
// The axis-constrained drag

namespace {
// Where the ray meets the plane through origin with normal n.
bool RayOnPlane(const comms::cSeg& ray, const comms::cVec3& origin, const comms::cVec3& n, comms::cVec3& hit) {
    // Solves start + d * t for the plane. From z = 10 to z = 0 with the plane at z = 4, t = (4 -
    // 10) / -10 = 0.6 and the hit is at z = 4. t is not clamped, so hits behind the start or past
    // the end count too. The length of n cancels out; a ray parallel to the plane fails.
    const comms::cVec3 d = ray.end - ray.start;
    const float den = d.Dot(n);
    if (den == 0 || !std::isfinite(den)) return false;
    const float t = (origin - ray.start).Dot(n) / den;
    if (!std::isfinite(t)) return false;
    hit = ray.start + d * t;
    return true;
}

bool DragOnPlane(const comms::cVec3& origin, const comms::cVec3& n, const float a[2], const float b[2],
                 comms::cVec3& h1, comms::cVec3& h2) {
    return RayOnPlane(ui::GetPointerPickRay(a[0], a[1]), origin, n, h1) &&
           RayOnPlane(ui::GetPointerPickRay(b[0], b[1]), origin, n, h2);
}
}  // namespace

comms::cVec3 AxisConstrainedDrag(const comms::cVec3& origin, const float previousMouse[2], const float currentMouse[2]) {
    const int keys = (app::IsKeyPressed('X') ? 1 : 0) | (app::IsKeyPressed('Y') ? 2 : 0) | (app::IsKeyPressed('Z') ? 4 : 0);
    return AxisConstrainedDragFor(keys, origin, previousMouse, currentMouse);
}

// Both pointer positions are cast onto one plane through origin and the difference of the hits is
// the drag. The held keys pick the plane: one key keeps a single axis, two keys keep the plane of
// those axes, and no key or all three use the plane facing the camera.
comms::cVec3 AxisConstrainedDragFor(int keys, const comms::cVec3& origin, const float previousMouse[2],
                                    const float currentMouse[2]) {
    const comms::cVec3 zero(0, 0, 0);
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return zero;
    const comms::cVec3 view = camera->forward;
    static const comms::cVec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    comms::cVec3 h1, h2;
    if (keys == 1 || keys == 2 || keys == 4) {
        const comms::cVec3& a = kAxes[keys == 1 ? 0 : keys == 2 ? 1 : 2];
        // Builds the plane that contains the axis and faces the camera as squarely as it can. For
        // X and a view along -Z this is a plane of constant z. Looking straight along the axis
        // makes the cross product zero, which cannot be normalized, hence the early return.
        comms::cVec3 n = comms::cVec3::Cross(a, view);
        if (n.LengthSq() == 0) return zero;
        n.Normalize();
        n = comms::cVec3::Cross(n, a);
        n.Normalize();
        if (!DragOnPlane(origin, n, previousMouse, currentMouse, h1, h2)) return zero;
        // Only the part along the axis is kept: hits that differ by (3, 2, 0) give (3, 0, 0) for
        // X.
        return a * (h2 - h1).Dot(a);
    }
    comms::cVec3 m = view;
    // With two keys the normal is the axis that is not held: X and Y are 1 + 2 = 3, so the plane's
    // normal is Z.
    if (keys == 3) m = kAxes[2];
    else if (keys == 5) m = kAxes[1];
    else if (keys == 6) m = kAxes[0];
    // A plane seen exactly edge-on gives no usable hit.
    if (m.Dot(view) == 0) return zero;
    if (!DragOnPlane(origin, m, previousMouse, currentMouse, h1, h2)) return zero;
    return h2 - h1;
}

bool IsHotKeyDown(int code, bool ctrl, bool shift, bool alt) {
    if (code < 0 || code > 254) return false;
    const int index = app::GetKeyIndex(code);
    // The keys as the input being handled left them, not as they are now.
    auto held = [](int key) { return comms::cInput::IsKeyDown(key) != 0; };
    if (index < 0 || !held(index)) return false;
    // Equality, not a mere test for held keys: a hot key with Ctrl alone is not down while Ctrl
    // and Shift are both held.
    return held(kKeyIndexCtrl) == ctrl && held(kKeyIndexShift) == shift && held(kKeyIndexAlt) == alt;
}

bool IsHotKeyDown(const ui::OneHotKey* hotkey) {
    return hotkey && IsHotKeyDown(hotkey->Code, hotkey->Ctrl, hotkey->Shift, hotkey->Alt);
}

// ---------------------------------------------------------------------------
// Mode lists

void MergeExtensionsIntoList(Enumerator& list, bool voxelList, bool surfaceList, bool kindFlag) {
    // names and ids run in parallel and must be inserted into at the same positions. The names are
    // copied because the list is cleared before it is refilled; the copies are owned here and
    // freed in the last loop.
    DynArray<std::string*> names;
    DynArray<int> ids;
    const int n = list.OwnCount();
    for (int i = 0; i < n; ++i) {
        names.Add(new std::string(list.GetName(i) ? list.GetName(i) : ""));
        ids.Add(list.GetValue(i));
    }
    for (int i = 0; i < VoxelExtensionCount(); ++i) {
        VoxelExtension* e = VoxelExtensionAt(i);
        if (!e) continue;
        if (e->NeedsUncachedSurface() == kindFlag) continue;
        if (e->IsBetaTool() && !ui::opt::ShowBetaTools) continue;
        if (e->IsAttachedToMode(CurrentVoxMode)) continue;
        int anchor = -1;
        if (e->InVoxelList() && voxelList) anchor = e->VoxelListAnchor();
        // Comes second so that the surface position overwrites the voxel one.
        if (e->InSurfaceList() && surfaceList) anchor = e->SurfaceListAnchor();
        if (anchor == -1) continue;
        // Inserts right behind the first entry with the anchor's id, so later extensions land in
        // front of earlier ones. From ids 10, 20, extensions 100 and then 101, both anchored at
        // 10, give 10, 101, 100, 20. An inserted id can itself anchor a later extension; an anchor
        // not in the list adds nothing.
        for (int k = 0; k < ids.Count(); ++k) {
            if (ids[k] != anchor) continue;
            names.Insert(k + 1, new std::string(VoxelExtensionDisplayName(e)));
            ids.Insert(k + 1, e->ModeId);
            break;
        }
    }
    list.Clear();
    for (int k = 0; k < ids.Count(); ++k) {
        list.Add(names[k]->c_str(), ids[k]);
        delete names[k];
    }
}

// ---------------------------------------------------------------------------
// Layer-tree branches

VoxTreeBranch* NewBranchWithUniqueName(VoxTreeBranch* branch, bool ownName, const char* base) {
    if (!branch || !base) return nullptr;
    VoxTreeBranch* parent = branch->ParentBranch();
    const std::string source = (ownName || !parent ? branch : parent)->Name.c_str();
    // Cutting at base keeps suffixes from piling up: with base "_c", the source "Arm_c004" gives
    // the prefix "Arm" and the first candidate "Arm_c000", not "Arm_c004_c000".
    const size_t cut = source.find(base);
    const std::string prefix = cut == std::string::npos ? source : source.substr(0, cut);
    std::string name;
    // Counts from 0 on each call, so a number freed by a deleted branch is used again. Past 999
    // the counter simply grows to four digits.
    for (int n = 0;; ++n) {
        char tail[600];
        std::snprintf(tail, sizeof tail, "%s%03d", base, n);
        name = prefix + tail;
        if (IsNameFree(&VoxLayerTree, name.c_str())) break;
    }
    auto* created = new VoxTreeBranch();
    created->Name.Set(name.c_str());
    return created;
}

void RefreshBranchesFromVolumes(VoxTreeBranch* branch) {
    if (!branch) return;
    if (VolumeObject* v = branch->volume) {
        if (!branch->Instance) branch->SetBranchTransform(v->volumeToWorld);
        branch->InCache = IsCachedVolume(v);
        branch->CacheName.Set(v->cachePath);
    } else {
        // Only the transform is reset here; the cache flag and cache name keep their values.
        branch->SetBranchTransform(comms::cMat4::Identity);
    }
    for (int i = 0; i < branch->ChildObjects.Count(); ++i)
        RefreshBranchesFromVolumes(static_cast<VoxTreeBranch*>(branch->ChildObjects[i]));
}

bool TreeItemRenameCallback(ui::TextWidget* item, VoxTreeBranch* target) {
    if (!item || !target) return false;
    float view[4];
    ui::GetViewportRect(view);
    // Centre of the view: a rectangle of 100, 50, 800, 600 gives (500, 350). With 900 in
    // ScreenRect()[3], the box is then placed at 900 - 350 = 550.
    const float x = view[0] + view[2] / 2, y = view[1] + view[3] / 2;
    char text[app::kInputTextBoxSize];
    std::snprintf(text, sizeof text, "%s", item->Text.c_str());
    // The box takes its height from the bottom of the screen.
    if (!app::InputTextBox(int(x), int(ui::ScreenRect()[3] - y), text)) return false;
    target->Name.Set(text);
    item->Text = text;
    return false;
}

// ---------------------------------------------------------------------------
// Small helpers

void BuildSphereStencils() {
    // Counts are appended to and never reset, so a second fill would double the entries; the first
    // table's count serves as the mark that the work is done.
    if (SphereStencilCounts[0] > 0) return;
    for (int pz = 0; pz < 2; ++pz)
        for (int py = 0; py < 2; ++py)
            for (int px = 0; px < 2; ++px) {
                const int t = 4 * pz + 2 * py + px;
                int& count = SphereStencilCounts[t];
                for (int z = -3; z <= 4; ++z)
                    for (int y = -3; y <= 4; ++y)
                        for (int x = -3; x <= 4; ++x) {
                            // Squared distance in half steps from a centre shifted by half a cell
                            // on each odd axis; the weight 12 - d falls from the centre outwards.
                            // With even parity, offset (1, 1, 0) has d = 8 and weight 4, while (1,
                            // 1, 1) reaches 12 and is left out, so 19 entries remain.
                            const int d = (2 * x - px) * (2 * x - px) + (2 * y - py) * (2 * y - py) +
                                          (2 * z - pz) * (2 * z - pz);
                            if (d >= 12) continue;
                            SphereStencils[t][count++] =
                                SphereStencilEntry{int8_t(x), int8_t(y), int8_t(z), int8_t(12 - d)};
                        }
            }
}

void PixelRectAround(float x, float y, int out[4]) {
    // Five pixels centred on the truncated position: x = 10.7 covers 8 to 12.
    out[0] = int(x) - 2, out[1] = int(y) - 2, out[2] = 5, out[3] = 5;
}

int32_t PositionHash16(float x, float y, float z, float d) {
    // The products mix the axes, so swapping coordinates usually changes the value. The sum is
    // truncated to an integer and its low 16 bits kept: the origin gives 1.9386, hence 1, and a
    // negative sum still ends up in 0..65535. Different positions may share a value.
    const float s = 1000 * d, a = x * s, b = y * s, c = z * s;
    const float h = a + b + 1.9386f + 1.3179f * c + 1.56f * a * b + 2.432f * b * c + 2.112f * a * c;
    return int32_t(int64_t(h)) & 0xFFFF;
}

// Not the opposite of IsSceneEmpty. A second volume counts here without a look at its cells, and
// so does an inside cell without a mesh, whereas IsSceneEmpty looks only at paint geometry and
// mesh indices. Both can be true for the same scene.
bool HasVoxelContent() {
    if (!CurrentVolume) return false;
    if (VolumeList.Count() > 1) return true;
    VolumeObject::CellTable::Iterator it;
    CurrentVolume->cells.Begin(it);
    while (auto* node = CurrentVolume->cells.NextNode(it)) {
        const VoxelCell* cell = node->value;
        if (!cell) continue;
        if ((cell->flags & kCellInside) || (cell->mesh && cell->mesh->vertices.Count() > 0)) return true;
    }
    return false;
}

bool IsSceneEmpty() {
    if (scene::AppScene.Faces.Count() != 0 || scene::AppScene.Vertices.Count() != 0) return false;
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* v = VolumeList[i];
        if (!v) continue;
        VolumeObject::CellTable::Iterator it;
        v->cells.Begin(it);
        while (auto* node = v->cells.NextNode(it))
            if (node->value && node->value->mesh && node->value->mesh->indices.Count() > 0) return false;
    }
    return true;
}

}  // namespace voxel
