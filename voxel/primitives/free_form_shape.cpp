// The free-form shapes: their preview and merge, the reload after an undo
// step, the variant list, the identity copied into a list's fresh entry,
// the selection of cage points by a stroke and the panel's buttons that
// reset, move, scale and turn the shape.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/input/input_boxes.h"
#include "app/input/input_queries.h"
#include "comms/core/parsefloat.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "paint/pens/selection_shapes.h"
#include "paint/strokes/stroke_geometry.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/primitives.h"
#include "voxel/layers/model_preview.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;
using comms::PolyMesh;

// Cancelling the box returns the fallback, while accepted text goes straight to the parser.
// Callers therefore pass a fallback that means no change (0 for a move or turn, 1 for a scale) and
// test the result for range and finiteness themselves.
float AskPrimitiveNumber(const char* initial, float fallback) {
    char text[app::kInputTextBoxSize] = {};
    std::snprintf(text, 256, "%s", initial ? initial : "");
    if (!app::InputTextBoxAtPointer(text)) return fallback;
    text[255] = 0;
    return comms::ParseFloat(text);
}

// Copies which preset and variant this entry stands for, not its box or edited points. A target of
// another kind, or the shape itself, is left untouched.
void FreeFormPrim::CopyIdentityTo(BasePrim& other) {
    auto* o = dynamic_cast<FreeFormPrim*>(&other);
    if (!o || o == this) return;
    o->ffName.Set(ffName);
    o->ffSubName.Set(ffSubName);
    o->SubIndex = SubIndex;
    o->GeneralIndex = GeneralIndex;
    o->SubPrim = SubPrim;
    o->CurIndex = CurIndex;
    o->BaseIndex = BaseIndex;
    o->Name.Set(Name);
    // The fresh entry loads the same preset when it is picked.
    o->CP.SurfacePath.Set(CP.SurfacePath);
    o->CP.IsSurf = CP.IsSurf;
}

void FreeFormPrim::DrawPreview() {
    // A value other than -1 on any axis is a request for a new cage resolution. Axes still at -1
    // are filled with the current resolution, so a request of (-1, 5, -1) on a 4, 4, 4 lattice
    // loads 4, 5, 4.
    if (CP.cageSize[0] != -1 || CP.cageSize[1] != -1 || CP.cageSize[2] != -1) {
        for (int i = 0; i < 3; ++i)
            if (CP.cageSize[i] == -1) CP.cageSize[i] = CageResolutionOfShape(i);
        // The reload reads the surface file the shape was loaded from: the
        // preset's folder name alone names no file a mesh reader can open,
        // and the shape would lose its surface.
        const std::string path = CP.MeshName.c_str()[0] ? CP.MeshName.c_str() : ffName.c_str();
        CP.LoadShape(path.c_str(), CP.cageSize[0], CP.cageSize[1], CP.cageSize[2]);
        // Must run before the request is cleared, because CustomFFP copies the resolution out of
        // cageSize here.
        OnCageReloaded();
        CP.cageSize[0] = CP.cageSize[1] = CP.cageSize[2] = -1;
    }
    if (CP.renderMesh) {
        cMat4 identity;
        identity.SetIdentity();
        DrawPreviewMesh(CP.renderMesh, identity);
    }
    // SubPrim is the variant picked in the list and SubIndex the one this entry holds. With
    // BaseIndex 12 and SubPrim 2 the current entry becomes 14, which relies on the variants of a
    // preset standing side by side in PrimitiveList, in list order.
    if (SubPrim != SubIndex) {
        const int entry = BaseIndex + SubPrim;
        if (CurrentVoxMode == 16)
            GetVoxelTool().SHandler.FreeFormIndex = entry;
        else
            CurrentPrimitiveIndex = entry;
    }
}

// Subdivides the shape until its point count suits the surface it covers in volume units, then
// merges it. A null volume or an empty mesh merges nothing.
void FreeFormPrim::MergeIntoVolume(VolumeObject* volume, int mode) {
    PolyMesh* world = CP.Subdivided();
    if (!volume || !world || world->positions.count == 0) return;
    float areas[3] = {0, 0, 0};
    MeshProjectedAreas(*world, areas);
    cVec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    volume->WorldVectorToVolume(X);
    volume->WorldVectorToVolume(Y);
    volume->WorldVectorToVolume(Z);
    // Each cross product tells how much the volume transform enlarges an area in that plane. A
    // uniform scale of 2 gives 4 for all three.
    const float sXY = cVec3::Cross(X, Y).Length(), sYZ = cVec3::Cross(Z, Y).Length(),
                sXZ = cVec3::Cross(X, Z).Length();
    const float A = 2 * (sXY * areas[2] + sYZ * areas[0] + sXZ * areas[1]);
    const float detail = GetPrimDetailsLevel();
    // With factors of 4, three areas of 100 and a detail of 1, A is 2400 and the target 800
    // points. Doubling the detail asks for four times as many.
    const float target = A * detail * detail / 3;
    // One subdivision level at least; each level quadruples the count, so
    // the walk ends well before any limit of sizes.
    constexpr int kMaxLevels = 8;
    PolyMesh* previous = world;
    PolyMesh* result = nullptr;
    for (int level = 0; level < kMaxLevels; ++level) {
        auto* next = new PolyMesh();
        SubdWeights step;
        step.Subdivide(*previous, *next, nullptr, false, false, !CP.Smooth);
        // The starting mesh comes from CP and is not deleted here; the intermediate levels belong
        // to this loop. Only the last one survives, as result, and is deleted after the merge.
        if (previous != world) delete previous;
        previous = result = next;
        // Tested after the step, so even a tiny target gets one level. From 100 points and a
        // target of 800, the counts run about 400, then 1600, and the loop stops.
        if (float(next->positions.count) >= target) break;
    }
    if (!result) return;
    cMat4 identity;
    identity.SetIdentity();
    volume->MergeMesh(*result, identity, mode, false, false, 0, 0);
    delete result;
}

// Loads the mesh again, then puts the point handles back at the positions kept in PStore. A
// CustomFFP passes its remembered cage resolution; other shapes pass -1 on each axis.
void FreeFormPrim::ReloadShape() {
    if (auto* custom = dynamic_cast<CustomFFP*>(this))
        CP.LoadShape(CP.MeshName.c_str(), custom->seenCage[0], custom->seenCage[1], custom->seenCage[2]);
    else
        CP.LoadShape(CP.MeshName.c_str(), -1, -1, -1);
    // The reloaded cage and the store may differ in size, so only the points both have are
    // restored.
    const int n = std::min(CP.pointHandles.count, CP.PStore.Count());
    for (int k = 0; k < n; ++k) {
        CP.pointHandles.items[k]->Pos = cVec3(CP.PStore[k]->x, CP.PStore[k]->y, CP.PStore[k]->z);
        CP.pointHandles.items[k]->DragState = 1;
    }
    for (int pass = 0; pass < 2; ++pass) CP.SetBox(CP.Pos, CP.AxisX, CP.AxisY, CP.AxisZ, CP.SideA, CP.SideB, CP.SideC);
    // The drag mark is needed only while the box is set, so it is cleared on all handles,
    // including those beyond the restored count.
    for (int k = 0; k < CP.pointHandles.count; ++k) CP.pointHandles.items[k]->DragState = 0;
}

// Lists the entries whose preset key equals this one's, numbered from 0 in PrimitiveList order.
// DrawPreview later adds that number to BaseIndex.
void FreeFormPrim::BuildVariantList() {
    Enumerator* list = EnumeratorRegistry::GetOrCreate("SUBPRIM");
    list->Clear();
    comms::cStr key, other;
    GetPresetKey(key);
    for (int i = 0; i < PrimitiveList.Count(); ++i) {
        auto* f = dynamic_cast<FreeFormPrim*>(PrimitiveList[i]);
        if (!f) continue;
        f->GetPresetKey(other);
        if (std::strcmp(key.c_str(), other.c_str()) != 0) continue;
        list->Add(f->ffSubName.c_str(), list->OwnCount());
    }
    // A single variant leaves nothing to choose, so the list is emptied.
    if (list->OwnCount() == 1) list->Clear();
    // Starts the pick at the entry's own variant; otherwise the next DrawPreview would switch to
    // another entry.
    SubPrim = SubIndex;
}

// Adds the handles under the stroke's mask to the selection, or removes them while Ctrl is held.
// Handles outside the mask keep their state, so strokes accumulate. Line and face connectors are
// skipped.
void FreeFormPrim::SelectHandlesInMask() {
    const bool deselect = app::IsCtrlPressed();
    for (BaseDrawingPrim* h : CP.handles) {
        if (dynamic_cast<ActiveLineConnector*>(h) || dynamic_cast<ActiveFaceConnector*>(h)) continue;
        // A copy, because the projection overwrites its argument with screen coordinates.
        cVec3 s = h->Pos;
        paint::WorldToScreenClipped(s);
        if (paint::MaskShapeValue(s.x, s.y) > 0) h->Selected = deselect ? 0 : 1;
    }
}

// Restores the points from the loaded cage mesh and returns the box to the origin with world axes
// and sides of 50. Without a cage mesh the current points stay.
void FreeFormPrim::ResetPrim() {
    if (PolyMesh* cage = CP.meshes[FreeFormPlacer::kCage]) {
        CP.localPoints.Reset();
        CP.localPoints.AddArray(cage->positions.items, cage->positions.count);
    }
    // The world meshes are made again from the loaded coordinates.
    for (int m : {FreeFormPlacer::kWorldSurface, FreeFormPlacer::kWorldCage}) {
        delete CP.meshes[m];
        CP.meshes[m] = nullptr;
    }
    for (BoundSpherePrim* h : CP.pointHandles) h->Selected = 0, h->Moved = 0, h->DragState = 0;
    CP.changed = 1;
    CP.SetBox(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 50, 50, 50);
    // Taken after SetBox, so the remembered frame is the reset one.
    CP.GetFrame(CP.previousFrame);
}

void FreeFormPrim::EditPoints() { CP.EditPointsDialog(); }

// Restores only the points from restPoints and keeps position, axes and sides. If the counts
// differ, the points are left alone and the box is just applied again.
void FreeFormPrim::ResetPoints() {
    PrimitiveUndo::Write();
    if (CP.restPoints.count == CP.localPoints.count) {
        CP.localPoints.Reset();
        CP.localPoints.AddArray(CP.restPoints.items, CP.restPoints.count);
    }
    CP.changed = 1;
    CP.SetBox(CP.Pos, CP.AxisX, CP.AxisY, CP.AxisZ, CP.SideA, CP.SideB, CP.SideC);
}

void FreeFormPrim::MoveBy(const cVec3& direction) {
    const float d = AskPrimitiveNumber("0.0", 0);
    // Leaves before the undo write, so a cancelled or zero move adds no undo step.
    if (d == 0 || !std::isfinite(d)) return;
    PrimitiveUndo::Write();
    CP.changed = 1;
    CP.SetBox(CP.Pos + direction * d, CP.AxisX, CP.AxisY, CP.AxisZ, CP.SideA, CP.SideB, CP.SideC);
}

// The three moves follow world axes, however the shape is turned: 5 typed here takes Pos from (10,
// 0, 0) to (15, 0, 0).
void FreeFormPrim::MoveX() { MoveBy(cVec3(1, 0, 0)); }
void FreeFormPrim::MoveY() { MoveBy(cVec3(0, 1, 0)); }
void FreeFormPrim::MoveZ() { MoveBy(cVec3(0, 0, 1)); }

void FreeFormPrim::ScaleBy(int axis) {
    const float f = AskPrimitiveNumber("1.0", 1);
    // Written as a negated comparison so that NaN is refused along with zero and negative factors.
    if (!(f > 0) || !std::isfinite(f)) return;
    PrimitiveUndo::Write();
    float s[3] = {CP.SideA, CP.SideB, CP.SideC};
    // An axis of -1 scales all three sides. With sides of 50 and a factor of 2, axis 1 gives 50,
    // 100, 50.
    for (int i = 0; i < 3; ++i)
        if (axis < 0 || axis == i) s[i] *= f;
    CP.changed = 1;
    CP.SetBox(CP.Pos, CP.AxisX, CP.AxisY, CP.AxisZ, s[0], s[1], s[2]);
}

void FreeFormPrim::Scale() { ScaleBy(-1); }
void FreeFormPrim::ScaleX() { ScaleBy(0); }
void FreeFormPrim::ScaleY() { ScaleBy(1); }
void FreeFormPrim::ScaleZ() { ScaleBy(2); }

void FreeFormPrim::RotateAround(const cVec3& axis) {
    const float radians = AskPrimitiveNumber("0.0", 0);
    PrimitiveUndo::Write();
    if (radians == 0 || !std::isfinite(radians) || axis.Length() == 0) return;
    // The typed angle is in radians and is passed on in degrees: 1.5708 becomes about 90.
    const cMat4 R = cMat4::RotationAround(CP.Pos, axis.Normalized(), radians * 180.0f / 3.14159265f);
    auto turn = [&](const cVec3& d) {
        // A w of 0 drops the translation part of the matrix, so a direction is turned but not
        // shifted. The result is scaled back to unit length to keep rounding from building up over
        // repeated turns.
        const comms::cVec4 r = comms::cVec4(d.x, d.y, d.z, 0) * R;
        const cVec3 v(r.x, r.y, r.z);
        const float l = v.Length();
        return l > 0 ? v * (1.0f / l) : d;
    };
    const comms::cVec4 c = R.TransformPoint(CP.Pos);
    CP.changed = 1;
    CP.SetBox(cVec3(c.x, c.y, c.z), turn(CP.AxisX), turn(CP.AxisY), turn(CP.AxisZ), CP.SideA, CP.SideB, CP.SideC);
}

void FreeFormPrim::Rotate() { RotateAround(HandleViewDirection()); }
// Unlike the moves, these turns use the shape's own axes, which change with each rotation.
void FreeFormPrim::RotateX() { RotateAround(CP.AxisX); }
void FreeFormPrim::RotateY() { RotateAround(CP.AxisY); }
void FreeFormPrim::RotateZ() { RotateAround(CP.AxisZ); }

int FreeFormPrim::CageResolutionOfShape(int axis) { return CP.lattice[axis]; }

// Answers with the resolution last loaded, which DrawPreview uses for the axes a request leaves at
// -1.
int CustomFFP::CageResolutionOfShape(int axis) { return seenCage[axis]; }

void CustomFFP::OnCageReloaded() {
    for (int i = 0; i < 3; ++i) seenCage[i] = CP.cageSize[i];
}

bool CustomFFP::LoadCage(const char* folder, int resolutionX, int resolutionY, int resolutionZ) {
    std::string path = folder ? folder : "";
    const size_t dot = path.rfind('.');
    // A dot counts as an extension only when no slash follows it. "a.b/cube" is a folder and
    // becomes "a.b/cube/Surface.obj", while "cube.obj" is used as it stands.
    const bool isFile = dot != std::string::npos && path.find('/', dot) == std::string::npos;
    if (!isFile && !path.empty()) path += path.back() == '/' ? "Surface.obj" : "/Surface.obj";
    CP.Smooth = SmoothPrimitive ? 1 : 0;
    if (!CP.LoadShape(path.c_str(), resolutionX, resolutionY, resolutionZ)) return false;
    // Stored only after a successful load, so a failure keeps the previous resolution for later
    // reloads.
    seenCage[0] = resolutionX, seenCage[1] = resolutionY, seenCage[2] = resolutionZ;
    return true;
}

}  // namespace voxel
