/*
 * Turns gizmo movement and the box handle's requests into changes of volumes, branches and surface
 * vertices. RunGizmoFrameStep drives a frame: it collects requests, runs pivot and reset commands,
 * then moves branches in modes 21 and 22, or deforms vertices through the pose gizmo and the cage
 * in mode 16. Movement is applied as the difference from the last applied state, held in
 * FrameMemory and LastCage, so those records must advance together with the surface. Matrices act
 * on row vectors, which makes a product A * B apply A first. MergeWithPen and the transpose drag
 * are the pen-driven routes.
 */
#include "voxel/brush/tool_ops.h"
#include "voxel/tool/gizmo_commands.h"

#include <cmath>
#include <vector>

#include "app/services/dialog_utils.h"
#include "scene/mesh/eigen3.h"
#include "app/input/input_queries.h"
#include "paint/fill/fill_preview.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/tool_services.h"
#include "voxel/settings/tool_settings.h"
#include "comms/io/polymesh.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"
#include "voxel/primitives/primitives.h"
#include "voxel/primitives/transform_gizmos.h"
#include "comms/widgets/transform_tools.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// Requests waiting for the frame step. The pivot and reset requests stand until a mode that
// handles them takes them, while apply and handleLengths are dropped at the end of the frame step
// even if nothing used them.
BoxHandleCommands BoxCommands;
bool MergePenLatched = false;
// Carries MergeWithoutVoxelizing for the length of one MergeWithPen call and is false again once
// that call returns.
bool MergeKeepsMesh = false;

namespace {

// A matrix whose determinant is no larger than this in size is treated as having no inverse. A
// uniform scale of 0.0001 gives 1e-12 and passes; 0.00001 gives 1e-15 and is refused.
constexpr float kSingularDeterminant = 1e-14f;

// Rows 0 to 2 are the axes and row 3 is the translation; the fourth column is left out.
cVec3 Row(const cMat4& m, int r) { return {m[4 * r], m[4 * r + 1], m[4 * r + 2]}; }
void SetRow(cMat4& m, int r, const cVec3& v) {
    m[4 * r] = v.x, m[4 * r + 1] = v.y, m[4 * r + 2] = v.z;
}
// A zero or non-finite length returns the vector unchanged, so callers never divide by zero but
// may get back a vector that is not of unit length.
cVec3 Unit(const cVec3& v) {
    const float len = v.Length();
    return len > 0 && std::isfinite(len) ? v * (1.0f / len) : v;
}
// The point is a row vector with an implied fourth component of 1, so elements 12 to 14 add the
// translation. There is no perspective divide.
cVec3 ThroughPoint(const cMat4& m, const cVec3& p) {
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}
// Leaves the translation out, as an axis has no position. A scaling matrix changes the length,
// which is why the branch axes go through Unit afterwards.
cVec3 ThroughDirection(const cMat4& m, const cVec3& v) {
    return {v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
            v.x * m[2] + v.y * m[6] + v.z * m[10]};
}

// The working matrix of the transform gizmo: its axes as rows, its pivot as
// the translation.
cMat4 GizmoMatrix() {
    cMat4 m;
    // The identity supplies the fourth column (0, 0, 0, 1), which SetRow does not write.
    m.SetIdentity();
    SetRow(m, 0, GizmoFrame.axisX);
    SetRow(m, 1, GizmoFrame.axisY);
    SetRow(m, 2, GizmoFrame.axisZ);
    SetRow(m, 3, GizmoFrame.pivot);
    return m;
}

void WriteUndo() { WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr); }

}  // namespace

void ResetGizmo() { GetVoxelTool().SHandler.ResetMatrices(); }

// Shift matters only together with inversion: plain gives 0, inverted gives 1, inverted with shift
// gives 2, and shift alone still gives 0.
int MergeKindFor(bool inverted, bool shift) { return !inverted ? 0 : shift ? 2 : 1; }

bool MergeWithPen(VolumeObject& volume, bool inverted, bool shift) {
    return MergeWithPen(volume, CurrentMergeObject(), inverted, shift);
}

// The answer is not plain success: it is false when separate instances are wanted without a
// current branch, true after such a merge or after a refused one, and otherwise tells whether the
// volume is in surface mode.
bool MergeWithPen(VolumeObject& volume, comms::PolyMesh* object, bool inverted, bool shift) {
    const int kind = MergeKindFor(inverted, shift);
    MergeKeepsMesh = MergeWithoutVoxelizing;
    // The destructor clears the flag on all the return paths below, so an early return cannot
    // leave it set for a later merge.
    struct Clear {
        ~Clear() { MergeKeepsMesh = false; }
    } clear;
    const cMat4& transform = GetVoxelTool().CHandler.CP.placement[3];
    // This route comes first and ignores the object, the kind and the skin setting; it needs just
    // a current branch.
    if (MergeToSeparateInstances) {
        if (!CurrentVoxTreeBranch()) return false;
        MergeAsNewInstance();
        return true;
    }
    // The skin merge is handed the box placement explicitly, while the MergeIntoVolume call below
    // receives no transform.
    if (MergeAsSkin) {
        MergeSkinWithSymmetry(&volume, object, transform, kind, InSkinThickness, OutSkinThickness);
    } else if (object) {
        // The merge asks about a big mesh itself; a refusal holds the pen
        // until it is lifted, so that the question is not put at every dab.
        if (MergeIntoVolume(volume, *object, kind) == 2) return true;
    }
    return InSurfaceMode(&volume);
}

// Works in two passes: the first averages the world positions of the vertices, the second sums a 3
// by 3 matrix of the triangle centres about that average. It returns false, with the axes
// untouched, when there are no vertices or no valid triangles.
bool SurfacePrincipalAxes(VolumeObject& volume, cVec3 axes[3]) {
    // The sums are kept in double, since adding many world positions in float would lose the small
    // digits.
    double sum[3] = {0, 0, 0};
    long count = 0;
    ForEachVolumeCell(volume, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
            cVec3 p{c->mesh->vertices[i].position[0], c->mesh->vertices[i].position[1],
                    c->mesh->vertices[i].position[2]};
            volume.VolumeToWorld(p);
            sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
            ++count;
        }
    });
    if (count == 0) return false;
    const cVec3 centre{float(sum[0] / count), float(sum[1] / count), float(sum[2] / count)};
    double t[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    long triangles = 0;
    ForEachVolumeCell(volume, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
        if (!c->mesh) return;
        const auto& vs = c->mesh->vertices;
        const auto& ix = c->mesh->indices;
        // Indices are read in threes, and one or two left over at the end are ignored.
        for (int k = 0; k + 2 < ix.Count(); k += 3) {
            cVec3 m{0, 0, 0};
            bool valid = true;
            for (int j = 0; j < 3; ++j) {
                const int v = ix[k + j];
                // One index past the vertex list discards the whole triangle, so a partial sum
                // never reaches the matrix.
                if (v >= vs.Count()) valid = false;
                if (!valid) break;
                cVec3 p{vs[v].position[0], vs[v].position[1], vs[v].position[2]};
                volume.VolumeToWorld(p);
                m = m + p;
            }
            if (!valid) continue;
            cVec3 r = m * (1.0f / 3.0f) - centre;
            // Distinct scales keep the axes apart on a symmetric surface.
            r.x *= 1.001f, r.y *= 1.002f, r.z *= 1.003f;
            const double rr[3] = {r.x, r.y, r.z};
            const double len2 = rr[0] * rr[0] + rr[1] * rr[1] + rr[2] * rr[2];
            // This is the inertia form: squared length on the diagonal minus the outer product. A
            // centre at (2, 0, 0) adds 4 - 4 = 0 to xx and 4 to yy and zz, so the direction of
            // greatest spread collects the smallest value. Triangles count alike whatever their
            // area.
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) t[3 * a + b] += (a == b ? len2 : 0.0) - rr[a] * rr[b];
            ++triangles;
        }
    });
    if (triangles == 0) return false;
    float A[9], d[3];
    for (int i = 0; i < 9; ++i) A[i] = float(t[i]);
    app::PrincipalAxes3(A, axes, d);
    return true;
}

// Starts from the box's present pivot and axes, replaces what the command asks for, and writes the
// result to both the box and its placement matrix. Command 1 takes the volume's axes, 2 the
// average vertex, 3 the centre of the bounds, 4 the principal axes.
void RunPivotCommand(VolumeObject& volume, CubPrim& handle) {
    const int command = BoxCommands.pivot;
    if (command == 0) return;
    // The undo step has to be written before the box changes, or it would store the new placement.
    WriteUndo();
    CubePlacer& box = handle.CP;
    cMat4& transform = box.placement[3];
    cVec3 pivot = box.Pos;
    cVec3 axes[3] = {box.AxisX, box.AxisY, box.AxisZ};
    if (command == 1) {
        for (int a = 0; a < 3; ++a) {
            cVec3 u{a == 0 ? 1.0f : 0.0f, a == 1 ? 1.0f : 0.0f, a == 2 ? 1.0f : 0.0f};
            // The volume's transform can scale, so the converted axis is brought back to unit
            // length.
            volume.VolumeVectorToWorld(u);
            axes[a] = Unit(u);
        }
    } else if (command == 2 || command == 3) {
        double sum[3] = {0, 0, 0};
        long count = 0;
        // The bounds start inside out, so the first vertex sets both ends.
        cVec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        ForEachVolumeCell(volume, [&](VoxelCell* c, int32_t, int32_t, int32_t) {
            if (!c->mesh) return;
            for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
                const float* q = c->mesh->vertices[i].position;
                cVec3 p{q[0], q[1], q[2]};
                volume.VolumeToWorld(p);
                sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
                lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
                hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
                ++count;
            }
        });
        // Without vertices the pivot stays where it was. With x values 0, 0, 0 and 10, command 2
        // gives 2.5, pulled towards the dense part, while command 3 gives 5.
        if (count > 0)
            pivot = command == 2 ? cVec3{float(sum[0] / count), float(sum[1] / count), float(sum[2] / count)}
                                 : (lo + hi) * 0.5f;
    } else if (command == 4) {
        // The mark is set even when no principal axes can be found; the box then keeps its axes.
        BoxCommands.placed = true;
        cVec3 principal[3];
        if (SurfacePrincipalAxes(volume, principal))
            for (int a = 0; a < 3; ++a) axes[a] = principal[a];
    }
    box.SetBox(pivot, axes[0], axes[1], axes[2], box.SideA, box.SideB, box.SideC);
    box.GetFrame(box.previousFrame);
    // The rows are replaced whole, so a scale held in the old matrix is lost unless the axes carry
    // it. Box and matrix get the same pivot and axes and must stay in step.
    for (int a = 0; a < 3; ++a) SetRow(transform, a, axes[a]);
    SetRow(transform, 3, pivot);
    BoxCommands.pivot = 0;
}

bool GizmoChanged(const cMat4& now, const cMat4& last) { return !paint::SameTransformOnProbes(now, last); }

// Returns how many branches moved, 0 when the gizmo's step cannot be computed. Both matrices are
// in world space, so one delta serves all the branches.
int MoveBranchesByGizmo(const cMat4& previous, const cMat4& working) {
    cMat4 inverse;
    if (!(std::fabs(previous.Determinant()) > kSingularDeterminant) || !cMat4::Invert(previous, inverse)) return 0;
    // Takes a point back into the old gizmo's space and out through the new one. A pivot going
    // from x = 10 to x = 13 without turning gives a shift of 3.
    const cMat4 delta = inverse * working;
    // This check stands before the first write, so a bad delta leaves all branches as they were
    // instead of moving a part of them.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(delta[i])) return 0;
    // The current volume's own branches, then their visible descendants.
    DynArray<VoxTreeBranch*> taken;
    // Instances are passed over as starting branches, but they can still join below as children.
    // The IndexOf test keeps a branch that is listed twice from moving twice.
    for (int i = 0; i < VisibleInstances.Count(); ++i) {
        VoxTreeBranch* b = VisibleInstances[i].branch;
        if (b && !b->Instance && VisibleInstances[i].volume == CurrentVolume && taken.IndexOf(b) < 0) taken.Add(b);
    }
    // The list grows while it is walked, so children of children are reached too; the duplicate
    // test also ends the walk if branches refer to one another. A child that is hidden or has no
    // visible volume is not added, and nothing below it is reached through it.
    for (int t = 0; t < taken.Count(); ++t)
        for (int c = 0; c < taken[t]->ChildObjects.Count(); ++c) {
            VoxTreeBranch* child = taken[t]->ChildObjects[c];
            if (child && child->Visible && child->volume && child->volume->visible && taken.IndexOf(child) < 0)
                taken.Add(child);
        }
    int moved = 0;
    for (int t = 0; t < taken.Count(); ++t) {
        VoxTreeBranch* b = taken[t];
        if (!b->volume) continue;
        // The delta is multiplied on the right because it acts in world space, after the branch's
        // own transform.
        const cMat4 matrix = b->transform * delta;
        b->GizmoCenter = ThroughPoint(delta, b->GizmoCenter);
        b->GizmoX = Unit(ThroughDirection(delta, b->GizmoX));
        b->GizmoY = Unit(ThroughDirection(delta, b->GizmoY));
        b->GizmoZ = Unit(ThroughDirection(delta, b->GizmoZ));
        b->transform = matrix;
        // An instance carries its placement in its branch alone, so the volume's own transform is
        // left as it is.
        if (!b->Instance) b->volume->SetTransform(matrix);
        // The stored inverse has to follow each change of the transform.
        cMat4::Invert(matrix, b->inverse);
        ++moved;
    }
    return moved;
}

void RunTransposeDrag(const cVec3& previousHit, const cVec3& hit, const cVec3& normal, float radius) {
    VoxelSculptTool& tool = GetVoxelTool();
    VolumeObject* volume = CurrentVolume;
    if (!volume) return;
    // Read before the drag does any work, so it tells whether changed cells were already pending
    // on entry. It decides at the end whether the gizmo is placed anew.
    const bool hadPending = volume->cellDirty.NodesInUse() > 0;
    const bool inverted = tool.IsActionInverted();
    const cVec3 camera = ViewCameraPosition();
    // A point 0.2 along the normal gives the drag a start that differs from the hit even when the
    // pointer has not moved.
    const cVec3 lifted = hit + normal * 0.2f;
    if (TRN_MODE == 4) {
        VoxTreeBranch* under = VoxTreeBranch::FindListed(LastSurfacePickBranch);
        if (under && (under->volume != volume || under->Instance)) {
            // Changing the branch can change CurrentVolume, so the local pointer is read again
            // before it is used.
            SetCurrentBranch(under, true);
            volume = CurrentVolume ? CurrentVolume : volume;
        }
        GizmoFrame.pivot = TransposeAlong(*volume, lifted, hit, camera, TRN_MODE, inverted ? 1 : 0);
    } else if (TRN_MODE == 3) {
        if (app::IsShiftPressed()) {
            float r = radius;
            // The radius is converted to volume units, while the hit point is passed on in world
            // space.
            volume->WorldLengthToVolume(r);
            volume->mergedMesh.OperateAtSymmetricPoints(hit, r, paint::SmoothDegree * paint::Stroke.PressureScale,
                                                        volume);
        } else {
            const cVec3 from = previousHit.DistanceSq(hit) > 0 ? previousHit : lifted;
            // Bit 0 is inversion and bit 1 the airbrush setting, so both together give 3.
            const int flags = (inverted ? 1 : 0) + (AsAirbrush ? 2 : 0);
            GizmoFrame.pivot = TransposeAlong(*volume, from, hit, camera, TRN_MODE, flags);
            if (ThroughAllVolumes) {
                VolumeObject* first = volume;
                ForEachTargetVolume(
                    [&](VolumeObject& v) {
                        // The first volume has already been handled above and would otherwise be
                        // transposed twice. Pivots returned for the others are dropped.
                        if (&v != first) TransposeAlong(v, from, hit, camera, TRN_MODE, flags);
                    },
                    true);
            }
        }
    }
    if (!hadPending) {
        // With nothing pending on entry, the hit replaces the pivot that TransposeAlong returned
        // above.
        GizmoFrame.pivot = hit;
        const float len = normal.Length();
        // The axis gets a length of 40 along the normal; a zero or non-finite normal leaves the
        // old axis.
        if (len > 0 && std::isfinite(len)) GizmoFrame.axisZ = normal * (40.0f / len);
    }
}

// Lists the mirrors for the active symmetry planes, with the unmirrored copy in slot 0. The
// reference marks the side being edited, and CopyOf later sorts points by it.
SurfaceSymmetry ListSurfaceSymmetry(const cVec3& reference) {
    SurfaceSymmetry s;
    s.mirror[0].SetIdentity();
    const int flags = paint::SymmetryFlags & 7;
    if (!flags || paint::SymmetryMode == -1) return s;
    const cVec3& c = paint::SymmetryCentre;
    s.centre = c;
    s.axes = flags;
    const float r[3] = {reference.x - c.x, reference.y - c.y, reference.z - c.z};
    // The plane's normal is turned so that the reference lies on its
    // positive side (a reference on the plane keeps the axis itself).
    for (int a = 0; a < 3; ++a) s.side[a] = std::isfinite(r[a]) && r[a] < 0 ? -1.0f : 1.0f;
    for (int mask = 1; mask < 8; ++mask) {
        // Keeps the masks made up of active axes alone. Flags of 5 (x and z) give masks 1, 4 and
        // 5: two single mirrors and their combination.
        if ((mask & flags) != mask) continue;
        cMat4& m = s.mirror[s.count];
        m.SetIdentity();
        const float f[3] = {mask & 1 ? -1.0f : 1.0f, mask & 2 ? -1.0f : 1.0f, mask & 4 ? -1.0f : 1.0f};
        m[0] = f[0], m[5] = f[1], m[10] = f[2];
        // Mirroring about a plane at c maps x to 2c - x. With c = 3, x = 5 goes to -5 + 6 = 1, and
        // applying it again gives 5, so these matrices are their own inverses.
        m[12] = c.x * (1 - f[0]), m[13] = c.y * (1 - f[1]), m[14] = c.z * (1 - f[2]);
        s.mask[s.count++] = mask;
    }
    return s;
}

// Picks the copy that carries a world point to the reference's side. With the centre at 0 and the
// reference at x = -4, side is -1: a point at x = -2 gives +2 and stays unmirrored, one at x = 2
// gives -2 and sets bit 0.
int SurfaceSymmetry::CopyOf(const cVec3& p) const {
    if (count <= 1) return 0;
    const float d[3] = {p.x - centre.x, p.y - centre.y, p.z - centre.z};
    int mask = 0;
    // The strict comparison puts a point lying on the plane with the reference's side.
    for (int a = 0; a < 3; ++a)
        if ((axes >> a & 1) && d[a] * side[a] < 0) mask |= 1 << a;
    for (int k = 0; k < count; ++k)
        if (this->mask[k] == mask) return k;
    return 0;
}

int MovePoseSelection(VolumeObject& volume, const cMat4& delta) {
    SurfaceSymmetry none;
    none.mirror[0].SetIdentity();
    return MovePoseSelection(volume, delta, none);
}

namespace {
// Moves surface vertices of every meshed cell of the volume: `place` gets a
// vertex and answers whether it moves, with its new position in the volume.
// A cell backs itself up for the drag's undo step before its first vertex
// moves; a cell that moved gets its bounds and its change mark.
template <class Place>
int MoveCellVertices(VolumeObject& volume, Place place) {
    int moved = 0;
    ForEachVolumeCell(volume, [&](VoxelCell* c, int32_t x, int32_t y, int32_t z) {
        if (!c->mesh || c->mesh->vertices.Count() == 0) return;
        bool touched = false;
        for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
            CellVertex& v = c->mesh->vertices[i];
            cVec3 to;
            // A refused vertex keeps its place, and a cell in which all are refused is neither
            // backed up nor marked.
            if (!place(v, to)) continue;
            if (!touched) {
                volume.BackupCell(x, y, z);
                touched = true;
            }
            v.position[0] = to.x, v.position[1] = to.y, v.position[2] = to.z;
            ++moved;
        }
        if (!touched) return;
        c->UpdateMeshBounds(c->mesh->vertices);
        volume.MarkCellChanged(x, y, z, true, false);
    });
    return moved;
}
}  // namespace

// Moves vertices by a world-space delta, scaled by a selection weight stored in the length of the
// normal: 1 is unselected and 2 is fully selected. Returns the number of vertices moved.
int MovePoseSelection(VolumeObject& volume, const cMat4& delta, const SurfaceSymmetry& symmetry) {
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(delta[i])) return 0;
    // Each copy moves by the transform seen through its mirror.
    cMat4 copies[8];
    // A point is mirrored to the edited side, moved there and mirrored back. With a plane at x = 0
    // and a delta of +2 in x, a point at -5 goes to 5, 7 and then -7, so the two sides move
    // symmetrically.
    for (int k = 0; k < symmetry.count; ++k) copies[k] = symmetry.mirror[k] * delta * symmetry.mirror[k];
    return MoveCellVertices(volume, [&](const CellVertex& v, cVec3& to) {
        const float n = std::sqrt(v.normal[0] * v.normal[0] + v.normal[1] * v.normal[1] + v.normal[2] * v.normal[2]);
        // The weight as the normal carries it, in whole steps of 1/65536,
        // so that a unit normal's rounding moves nothing.
        const float steps = std::floor((n - 1.0f) * 65536.0f);
        // Written as a negation so that a normal that is not a number is turned away too.
        if (!(steps >= 1)) return false;
        const float w = std::fmin(steps / 65536.0f, 1.0f);
        cVec3 p{v.position[0], v.position[1], v.position[2]};
        volume.VolumeToWorld(p);
        // The copy is chosen from the world position, so the conversion above must come first.
        cVec3 q = ThroughPoint(copies[symmetry.CopyOf(p)], p);
        volume.WorldToVolume(q);
        const cVec3 from{v.position[0], v.position[1], v.position[2]};
        // The blend is a straight line between the old and the moved place, so a partly selected
        // vertex cuts across a rotation instead of following its arc.
        to = from + (q - from) * w;
        return true;
    });
}

// The links of the last cage movement, rebuilt from the cage's previous points whenever
// ApplyCageDeformation finds that it moved.
DynArray<CageLink> CageLinks;

// Fills the list with the cage's edges and with links between points that mirror each other across
// a plane through the origin. The points must therefore be in the cage's own frame. The list is
// emptied even when there are no points.
void BuildCageLinks(const cVec3* points, int count, const comms::PolyMesh& cage, DynArray<CageLink>& out) {
    out.Free();
    if (!points || count <= 0) return;
    std::vector<std::vector<int>> near(static_cast<size_t>(count));
    // Neighbours are entered both ways and without duplicates, because the length of a point's
    // list later decides its kind.
    auto join = [&](int a, int b) {
        if (a < 0 || b < 0 || a >= count || b >= count || a == b) return;
        for (int n : near[size_t(a)])
            if (n == b) return;
        near[size_t(a)].push_back(b);
        near[size_t(b)].push_back(a);
    };
    // The polygons: a header with the corner count, then the corners. An
    // edge is entered from the side on which its second index is the
    // smaller, so an edge two faces share is entered once.
    const int records = cage.polygons.count;
    for (int i = 0; i < records;) {
        // A corner count that is not positive or that runs past the end stops the reading. With 5
        // records, a header of 4 at index 0 just fits and a header of 5 does not.
        const int n = cage.polygons.items[i].a;
        if (n <= 0 || n > records - i - 1) break;
        for (int k = 0; k < n; ++k) {
            const int first = cage.polygons.items[i + 1 + k].a;
            // The remainder joins the last corner back to the first.
            const int second = cage.polygons.items[i + 1 + (k + 1) % n].a;
            if (second < first) join(first, second);
        }
        i += n + 1;
    }
    // A point with exactly three neighbours, as at the corner of a box, is kind 1; the rest are
    // kind 2.
    auto kind = [&](int p) { return near[size_t(p)].size() == 3 ? 1 : 2; };
    for (int i = 0; i < count; ++i) {
        const cVec3& pi = points[i];
        for (int j : near[size_t(i)]) {
            // The axes along which an edge of i runs.
            bool covered[3] = {false, false, false};
            for (int k : near[size_t(i)]) {
                cVec3 u = points[k] - pi;
                const float len = u.Length();
                if (!(len > 0)) continue;
                u = u * (1.0f / len);
                const float c[3] = {u.x, u.y, u.z};
                // A cosine above 0.99 accepts edges within about 8 degrees of the axis.
                for (int a = 0; a < 3; ++a)
                    if (std::fabs(c[a]) > 0.99f) covered[a] = true;
            }
            for (int a = 0; a < 3; ++a) {
                // No mirror is looked for along an axis where the point already has an edge, since
                // that edge links it in this direction.
                if (covered[a]) continue;
                cVec3 m = pi;
                (&m.x)[a] = -(&m.x)[a];
                // Searching above i enters a pair from its lower index and keeps a point on the
                // mirror plane from pairing with itself. The first point within 0.001 is taken.
                for (int q = i + 1; q < count; ++q)
                    if ((points[q] - m).Length() <= 0.001f) {
                        CageLink link;
                        link.first = i, link.second = q, link.firstKind = 2, link.secondKind = 2;
                        out.Add(link);
                        break;
                    }
            }
            // Both ends list each other, so this test enters the edge from one end.
            if (i < j) {
                CageLink link;
                link.first = i, link.second = j, link.firstKind = kind(i), link.secondKind = kind(j);
                out.Add(link);
            }
        }
    }
}

// Measures along each axis in units of that axis's length: with an axis of (4, 0, 0), an offset of
// 2 gives 8 / 16 = 0.5. This relies on perpendicular axes. An axis of zero or non-finite length
// gives 0.
cVec3 CageFrame::ToLocal(const cVec3& p) const {
    const cVec3 d = p - origin;
    cVec3 l;
    for (int a = 0; a < 3; ++a) {
        const float len2 = axis[a].LengthSq();
        (&l.x)[a] = len2 > 0 && std::isfinite(len2) ? d.Dot(axis[a]) / len2 : 0.0f;
    }
    return l;
}

// Moves each vertex by a weighted average of the motion of the links near it. The point arrays are
// in world space; distances are measured in the cage's frame, so they follow its proportions,
// while the shifts stay in world space.
int DeformByCage(VolumeObject& volume, const cVec3* before, const cVec3* after, int count, const CageFrame& frame,
                 const DynArray<CageLink>& links, const SurfaceSymmetry& symmetry) {
    if (!before || !after || count <= 0 || links.Count() == 0) return 0;
    // The links in the cage's frame, each with its ends' motion; a corner
    // (kind 1) holds its end twice as firmly as any other point.
    struct Seg {
        cVec3 a, b, moveA, moveB;
        float holdA, holdB;
    };
    std::vector<Seg> segs;
    for (int i = 0; i < links.Count(); ++i) {
        const CageLink& k = links[i];
        // A link to a point outside the arrays is skipped, which matters if the links come from
        // another cage.
        if (k.first < 0 || k.second < 0 || k.first >= count || k.second >= count) continue;
        segs.push_back({frame.ToLocal(before[k.first]), frame.ToLocal(before[k.second]), after[k.first] - before[k.first],
                        after[k.second] - before[k.second], k.firstKind == 1 ? 2.0f : 1.0f,
                        k.secondKind == 1 ? 2.0f : 1.0f});
    }
    if (segs.empty()) return 0;
    return MoveCellVertices(volume, [&](const CellVertex& v, cVec3& to) {
        cVec3 p{v.position[0], v.position[1], v.position[2]};
        volume.VolumeToWorld(p);
        // A vertex on a mirrored side is deformed as its mirror image.
        const cMat4& mirror = symmetry.mirror[symmetry.CopyOf(p)];
        const cVec3 q = ThroughPoint(mirror, p);
        const cVec3 l = frame.ToLocal(q);
        // The largest coordinate is the distance in box shape: up to 1 a vertex follows fully, and
        // from 1.5 on it stays put.
        const float out = std::fmax(std::fabs(l.x), std::fmax(std::fabs(l.y), std::fabs(l.z)));
        if (!(out < 1.5f)) return false;
        float reach = 1;
        if (out > 1) {
            // Fades the influence smoothly between 1 and 1.5. At 1.25, t is 0.5 and the reach is
            // 0.25 * 2 = 0.5, so the surface does not tear at the cage's border.
            const float t = (1.5f - out) / 0.5f;
            reach = t * t * (3 - 2 * t);
        }
        cVec3 sum{0, 0, 0};
        double weights = 0;
        for (const Seg& s : segs) {
            const cVec3 ab = s.b - s.a;
            const float len2 = ab.LengthSq();
            // The nearest place on the link, clamped to its ends below. A link of no length counts
            // as its first end.
            float t = len2 > 0 ? (l - s.a).Dot(ab) / len2 : 0.0f;
            t = t < 0 ? 0 : t > 1 ? 1 : t;
            const float d2 = (s.a + ab * t - l).LengthSq();
            // The weight falls with about the fourth power of the distance. With a hold of 1 it is
            // 10000 on the link and about 0.98 at distance 1; the 0.01 keeps it finite on the link
            // itself.
            const float w = ((1 - t) * s.holdA + t * s.holdB) / ((d2 + 0.01f) * (d2 + 0.01f));
            sum = sum + (s.moveA * (1 - t) + s.moveB * t) * w;
            weights += w;
        }
        if (!(weights > 0)) return false;
        // Dividing by the weights makes this an average: if all cage points move by the same
        // amount, a vertex inside moves by that amount.
        const cVec3 shift = sum * float(reach / weights);
        // A zero shift counts as no move, so its cell is not backed up for nothing.
        if (!std::isfinite(shift.x) || !std::isfinite(shift.y) || !std::isfinite(shift.z) || shift.LengthSq() == 0)
            return false;
        // The shift is made on the mirrored point, and the same mirror then brings it back to the
        // vertex's own side.
        cVec3 w = ThroughPoint(mirror, q + shift);
        volume.WorldToVolume(w);
        to = w;
        return true;
    });
}

namespace {

// The cage as the surface last followed it.
struct CageMemory {
    // Used purely to compare addresses; it is not followed, so it may outlive the shape.
    const void* shape = nullptr;
    std::vector<cVec3> points;
    CageFrame frame;
} LastCage;

}  // namespace

// Compares the cage's points with those of LastCage and deforms the surface by the difference. It
// returns true when a movement was applied. There is no test for a drag here, so any movement of
// the points counts.
bool ApplyCageDeformation() {
    StrightHandlers& g = GetVoxelTool().SHandler;
    auto* shape = g.Active && g.UseFreeForm ? dynamic_cast<FreeFormPrim*>(g.FreeForm.object) : nullptr;
    const comms::PolyMesh* cage = shape ? shape->CP.meshes[FreeFormPlacer::kCage] : nullptr;
    if (!shape || !cage) {
        // Forgetting the cage makes the next one start from its own position instead of from old
        // points.
        LastCage = CageMemory();
        return false;
    }
    FreeFormPlacer& placer = shape->CP;
    std::vector<cVec3> now;
    for (int i = 0; i < placer.pointHandles.count; ++i)
        if (placer.pointHandles.items[i]) now.push_back(placer.pointHandles.items[i]->Pos);
    CageFrame frame;
    frame.origin = placer.Pos;
    for (int a = 0; a < 3; ++a) frame.axis[a] = placer.Axis(a) * placer.Side(a);
    // A new cage, or one of another size, is taken as it stands.
    if (LastCage.shape != shape || LastCage.points.size() != now.size() ||
        now.size() != size_t(placer.pointHandles.count)) {
        LastCage.shape = shape;
        LastCage.points = now;
        LastCage.frame = frame;
        return false;
    }
    bool moved = false;
    // A smaller movement is not recorded either, so slow creep adds up against the old points
    // until it passes 0.0001.
    for (size_t i = 0; i < now.size() && !moved; ++i) moved = (now[i] - LastCage.points[i]).Length() > 0.0001f;
    if (!moved) return false;
    // The links from the cage's points in its own frame, so that a mirror is
    // found across the cage's centre.
    std::vector<cVec3> local(now.size());
    for (size_t i = 0; i < now.size(); ++i) local[i] = LastCage.frame.ToLocal(LastCage.points[i]);
    BuildCageLinks(local.data(), int(local.size()), *cage, CageLinks);
    const SurfaceSymmetry symmetry = ListSurfaceSymmetry(LastCage.frame.origin);
    auto deform = [&](VolumeObject& v) {
        // The old frame is used because the surface still lies where the old cage held it.
        DeformByCage(v, LastCage.points.data(), now.data(), int(now.size()), LastCage.frame, CageLinks, symmetry);
    };
    if (ThroughAllVolumes)
        ForEachTargetVolume(deform, true);
    else if (CurrentVolume)
        deform(*CurrentVolume);
    // Recorded after the deformation, which reads the old points; without it the next frame would
    // apply the same movement again.
    LastCage.points = now;
    LastCage.frame = frame;
    return true;
}

// True while a drag in mode 16 is reshaping the surface: through a cage handle with the free form,
// otherwise through a part of the pose gizmo, where -1 means none.
bool PoseGizmoDragging() {
    const StrightHandlers& g = GetVoxelTool().SHandler;
    if (CurrentVoxMode != 16 || !g.Active) return false;
    // A dragged cage handle deforms the surface frame by frame as well: its
    // undo step waits for the release too.
    if (g.UseFreeForm) {
        BasePrim* shape = g.FreeForm.object;
        WidgetsScheme* placer = shape ? shape->GetPlacer() : nullptr;
        return placer && placer->IsAnyHandleDragged();
    }
    return g.DragPart != -1;
}

// Applies the part of the gizmo's total matrix that the surface has not yet taken, and folds the
// total into the pivots once the drag is over.
void ApplyPoseGizmo() {
    StrightHandlers& g = GetVoxelTool().SHandler;
    VoxelFrameMemory& mem = FrameMemory;
    const cMat4& total = g.TotalMatrix;
    // A change of the gizmo counts only while one of the tool's handles is
    // dragged (or the tool is busy), or when the box handle's apply request
    // stands: a click that merely picks, or a gizmo reset, moves no surface.
    const bool allowed = HandleBeingDragged() || BoxCommands.apply;
    if (g.Active && !g.UseFreeForm && allowed && GizmoChanged(total, mem.poseApplied)) {
        cMat4 inverse;
        if (std::fabs(mem.poseApplied.Determinant()) > kSingularDeterminant && cMat4::Invert(mem.poseApplied, inverse)) {
            // The total grows through the drag, so what was already applied is taken out: 5
            // applied and 8 in total leaves a shift of 3.
            const cMat4 delta = inverse * total;
            // The gizmo's pivot decides which side is the one being edited.
            const SurfaceSymmetry symmetry = ListSurfaceSymmetry(g.PivotPt1);
            if (ThroughAllVolumes) {
                ForEachTargetVolume([&](VolumeObject& v) { MovePoseSelection(v, delta, symmetry); }, true);
            } else if (CurrentVolume) {
                MovePoseSelection(*CurrentVolume, delta, symmetry);
            }
        }
        // Taken over even when the old matrix had no usable inverse; that step is then not made up
        // later, and the next delta starts from here.
        mem.poseApplied = total;
    }
    // A finished drag: the gizmo takes the place the part went to and starts
    // again from the identity, so that the next drag moves from there.
    cMat4 identity;
    identity.SetIdentity();
    if (g.DragPart == -1 && !app::IsKeyPressed(1) &&
        (!total.ApproxEqual(identity, 0) || !mem.poseApplied.ApproxEqual(identity, 0))) {
        // The gizmo follows what the surface took, not a change that was
        // never applied, so that the two stay together.
        const cMat4 done = mem.poseApplied;
        auto through = [&](const cVec3& p) { return ThroughPoint(done, p); };
        g.PivotPt1 = through(g.PivotPt1);
        g.PivotPt2 = through(g.PivotPt2);
        GizmoFrame.pivot = through(GizmoFrame.pivot);
        // Both matrices must return to the identity together. If one were left, the next drag
        // would see their difference as a movement and apply it.
        g.ResetMatrices();
        mem.poseApplied.SetIdentity();
    }
}

// Asks all the handle sets in turn, then falls back on the tool's own busy flag. The markers
// differ: activeHandle uses 0 for no handle, DragPart uses -1.
bool HandleBeingDragged() {
    VoxelSculptTool& tool = GetVoxelTool();
    const TransformGizmoState& g = TransformGizmos;
    if ((g.move && g.move->activeHandle != 0) || (g.rotate && g.rotate->activeHandle != 0) ||
        (g.scale && g.scale->activeHandle != 0))
        return true;
    if (PlacerSchemeBusy() || tool.CHandler.CP.IsAnyHandleDragged()) return true;
    if (tool.SHandler.Active && tool.SHandler.DragPart != -1) return true;
    if (BasePrim* shape = CurrentPrimitive.object)
        if (WidgetsScheme* placer = shape->GetPlacer(); placer && placer->IsAnyHandleDragged()) return true;
    return VoxelToolOperation;
}

// The order matters: requests are collected first, resets and pivot commands change the placement
// next, and the movement is measured and applied last.
void RunGizmoFrameStep(bool hit, const cVec3& previousHit, const cVec3& hitPoint, const cVec3& hitNormal,
                       float radius) {
    VoxelSculptTool& tool = GetVoxelTool();
    VoxelFrameMemory& mem = FrameMemory;
    const int mode = CurrentVoxMode;
    // Read before any command runs, so a placement rewritten by a pivot command first shows in the
    // next frame. That frame moves no branch for it unless a handle is dragged or apply is set.
    const cMat4 working = (mode == 21 || mode == 22) ? tool.CHandler.CP.placement[3] : GizmoMatrix();
    // The box handle's own buttons ("ToLocalCenter", "ToCenterMass",
    // "ToBoundCenter", "ToMainAxis", "ResetSpace") leave their requests on
    // it; they become the frame's pending commands here.
    if (tool.CHandler.PivotRequest != 0) {
        BoxCommands.pivot = tool.CHandler.PivotRequest;
        // Cleared as soon as it is copied, so one press of the button runs one command.
        tool.CHandler.PivotRequest = 0;
    }
    if (tool.CHandler.ResetSpaceRequest) {
        BoxCommands.reset = true;
        tool.CHandler.ResetSpaceRequest = false;
    }
    // "ResetAxis" lines the box up with the world axes; its handles then
    // take the lengths of the transform along each axis.
    if (tool.CHandler.AxesReset) {
        BoxCommands.handleLengths = true;
        tool.CHandler.AxesReset = false;
    }
    if (mode == 31 && MergeMode == 1) {
        if (BoxCommands.reset) {
            WriteUndo();
            tool.CHandler.CP.placement[3].SetIdentity();
            tool.CHandler.CP.Pos = {0, 0, 0};
            // The identity's axes are all of length 1.
            for (float& l : tool.CHandler.CP.handleLength) l = 1;
            // Cleared here so that the reset does not run again in the next frame.
            BoxCommands.reset = false;
        }
        if (BoxCommands.handleLengths) {
            WriteUndo();
            // The unit axes through the merge transform: their lengths are
            // the handle lengths, and the handles are laid out on them.
            CubePlacer& box = tool.CHandler.CP;
            // A placement row of (0, 3, 0) gives a handle length of 3.
            for (int a = 0; a < 3; ++a) box.handleLength[a] = Row(box.placement[3], a).Length();
            box.SetBox(box.Pos, box.AxisX, box.AxisY, box.AxisZ, box.SideA, box.SideB, box.SideC);
            BoxCommands.handleLengths = false;
        }
    }
    VolumeObject* volume = CurrentVolume;
    if (volume && (mode == 16 || mode == 21 || mode == 22)) {
        VoxTreeBranch* branch = CurrentVoxTreeBranch();
        // Without a current branch the reset is not lost; the request stands for a later frame.
        if (BoxCommands.reset && branch) {
            WriteUndo();
            cVec3 centre = branch->GizmoCenter;
            // The gizmo's centre and axes are taken into volume space before the transform is
            // replaced and brought back out after it, so they stay at the same place on the
            // surface.
            volume->WorldToVolume(centre);
            cVec3 ax[3] = {branch->GizmoX, branch->GizmoY, branch->GizmoZ};
            for (cVec3& a : ax) volume->WorldVectorToVolume(a);
            const float s = volume->scale;  // the volume's own scale
            // Drops rotation and translation but keeps the scale, with 1 in place of a scale that
            // is zero, negative or not finite.
            volume->SetTransform(cMat4::ScalingAroundUniform(cVec3{0, 0, 0}, s > 0 && std::isfinite(s) ? s : 1.0f));
            volume->VolumeToWorld(centre);
            branch->GizmoCenter = centre;
            for (cVec3& a : ax) volume->VolumeVectorToWorld(a);
            branch->GizmoX = Unit(ax[0]), branch->GizmoY = Unit(ax[1]), branch->GizmoZ = Unit(ax[2]);
            BoxCommands.reset = false;
        }
        if (BoxCommands.pivot != 0) RunPivotCommand(*volume, tool.CHandler);
        const cMat4 now = working * volume->worldToVolume;
        // A change counts while a handle is dragged, not merely while the
        // button is held: a click that picks another object leaves its
        // placement alone.
        const bool dragging = HandleBeingDragged();
        if ((dragging && GizmoChanged(now, mem.lastApplied)) || BoxCommands.apply) {
            // An undo step is written here for a requested apply, not for a drag.
            if (BoxCommands.apply) WriteUndo();
            // In mode 16 this block merely records the matrix; the surface work follows below.
            if (mode == 21 || mode == 22) MoveBranchesByGizmo(mem.previousWorking, working);
            mem.lastApplied = now;
        }
        if (mode == 16) {
            ApplyPoseGizmo();
            ApplyCageDeformation();
        }
        // The transpose drag runs when no handle is held, so a press on a handle does not also
        // drag the surface.
        if (mode == 16 && hit && app::IsKeyPressed(1) && paint::ShapeMode == 0 && !app::IsUiCapturingInput() &&
            (TRN_MODE == 3 || TRN_MODE == 4) && !HandleBeingDragged())
            RunTransposeDrag(previousHit, hitPoint, hitNormal, radius);
    }
    // Updated in all modes and even when nothing moved, so the next delta spans a single frame.
    mem.previousWorking = working;
    BoxCommands.apply = false;
    BoxCommands.handleLengths = false;
}

}  // namespace voxel
