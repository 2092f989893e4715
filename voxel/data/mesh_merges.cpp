// Polygon meshes merged into volumes: the size question and the symmetry
// copies, one placement with its "_negative" sub-objects and separate
// layers, and the skin merge.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "ClassEngine/unihash.h"
#include "comms/io/polymesh.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/brush/brush_dab.h"
#include "voxel/data/volume_ops.h"
#include "voxel/layers/model_preview.h"
#include "voxel/settings/tool_settings.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"
#include "voxel/layers/voxeliser.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;

// ---------------------------------------------------------------------------
// Shared helpers

cVec3 PointThroughMatrix(const cMat4& m, const cVec3& p) {
    // TransformPoint writes into its argument, so it works on a copy.
    cVec3 q = p;
    TransformPoint(m, q);
    return q;
}

// Vectors are rows here, and the translation in elements 12 to 14 is left out. It follows that in
// a product A * B the matrix A acts first, which is how the products of placements in this file
// have to be read.
cVec3 VectorThroughMatrix(const cMat4& m, const cVec3& v) {
    return cVec3(v.x * m[0] + v.y * m[4] + v.z * m[8], v.x * m[1] + v.y * m[5] + v.z * m[9],
                 v.x * m[2] + v.y * m[6] + v.z * m[10]);
}

// Only the y axis is measured, so the figure stands for the whole matrix just when its scaling is
// uniform.
float MatrixScale(const cMat4& m) { return VectorThroughMatrix(m, cVec3(0, 1, 0)).Length(); }

// A negative determinant of the upper 3 x 3 part means that the matrix swaps left and right, as a
// scaling by -1 along one axis does. A flattening matrix has determinant 0 and does not count as
// mirroring.
bool MatrixMirrors(const cMat4& m) {
    const double det = double(m[0]) * (double(m[5]) * m[10] - double(m[6]) * m[9]) -
                       double(m[1]) * (double(m[4]) * m[10] - double(m[6]) * m[8]) +
                       double(m[2]) * (double(m[4]) * m[9] - double(m[5]) * m[8]);
    return det < 0;
}

// The key may stand anywhere in the name and in either case: "Hole_Negative2" matches, "negative"
// without the underscore does not. A null name is not negative.
bool IsNegativeName(const char* name) {
    static const char kKey[] = "_negative";
    if (!name) return false;
    for (const char* s = name; *s; ++s) {
        int i = 0;
        for (; kKey[i]; ++i) {
            char c = s[i];
            // The name ended inside the key. A later start leaves even fewer characters, so the
            // whole search can stop here.
            if (!c) return false;
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            if (c != kKey[i]) break;
        }
        if (!kKey[i]) return true;
    }
    return false;
}

// The areas are taken through the matrix, so the mesh itself need not be moved before the size
// question is asked.
double MergeSizeFigure(const comms::PolyMesh& mesh, const cMat4& m) {
    float areas[3];
    MeshProjectedAreas(mesh, areas, &m);
    return 2.0 * (double(areas[0]) + double(areas[1]) + double(areas[2]));
}

// Rounds to the nearest million: 1400000 gives 1 and 1500000 gives 2.
int64_t MergeSizeMillions(double s) { return int64_t((s + 500000.0) / 1000000.0); }

// Only the first %d is replaced and a double percent sign becomes one; anything else is copied as
// it stands. The format is a translated text, and since it is never handed to printf, a stray
// specifier in it cannot read an argument that was not passed. A null format gives an empty
// string.
std::string FormatOneNumber(const char* format, int64_t value) {
    std::string out;
    bool done = false;
    for (const char* p = format ? format : ""; *p; ++p) {
        if (!done && p[0] == '%' && p[1] == 'd') {
            out += std::to_string(value);
            done = true;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The polygon stream holds a header record, with the corner count in a and the sub-object in c,
// followed by one record per corner. Each polygon is cut into a fan from its first corner with the
// last two corners swapped: a quad 0 1 2 3 gives 0 2 1 and 0 3 2. This turns the set inwards,
// which VoxelizeTriangleSoup relies on. A subObject of -1 takes the whole mesh.
void TriangleSoup::AddPolygons(const comms::PolyMesh& mesh, int subObject, const cMat4* m) {
    const int stream = mesh.polygons.count, vertices = mesh.positions.count;
    int skipped = 0;
    auto at = [&](int i) { return m ? PointThroughMatrix(*m, mesh.positions[i]) : mesh.positions[i]; };
    for (int h = 0; h < stream;) {
        const int n = mesh.polygons[h].a;
        // A negative count, or one that runs past the end, leaves no way to find the next header,
        // so the walk ends. Polygons already added stay in the set.
        if (n < 0 || h + 1 + n > stream) break;
        const comms::RawPolyRecord* c = &mesh.polygons[h + 1];
        const int object = mesh.polygons[h].c;
        // The step to the next header comes before the tests, so that each continue below moves
        // on.
        h += 1 + n;
        if (subObject != -1 && object != subObject) continue;
        if (n < 3) continue;
        bool valid = true;
        for (int k = 0; k < n; ++k) valid &= c[k].a >= 0 && c[k].a < vertices;
        if (!valid) {
            ++skipped;
            continue;
        }
        const cVec3 p0 = at(c[0].a);
        for (int k = 2; k < n; ++k) Add(p0, at(c[k].a), at(c[k - 1].a));
    }
    if (skipped) hooks::Log("Merge: %d polygons name a vertex outside the mesh and are skipped", skipped);
}

void VoxelizeTriangleSoup(VolumeObject* volume, const TriangleSoup& soup, int operation, bool, bool backup) {
    // An empty set returns before the volume is filled, so no operation can act on the volume with
    // an empty shape.
    if (!volume || soup.Count() == 0) return;
    VolumeRaster raster;
    // The set's corner order turns its normals inwards, as the model faces
    // that the voxeliser takes with its facing flipped.
    raster.raster.invertFacing = 1;
    for (int t = 0; t < soup.Count(); ++t) raster.RasterizeTriangle3Axes(soup.points.At(9 * t));
    raster.FillVolume(volume, operation, backup);
}

namespace {

// The mesh's positions, pivots and sub-object matrices, kept to be put back.
struct SavedPlacement {
    std::vector<cVec3> positions;
    std::vector<cVec3> pivots;
    std::vector<cMat4> matrices;

    // Pivots and matrices are kept by sub-object index, so sub-objects must not be reordered
    // between the saving and the restoring.
    explicit SavedPlacement(const comms::PolyMesh& mesh) {
        positions.assign(mesh.positions.begin(), mesh.positions.end());
        for (const comms::MeshObjectInfo& o : mesh.objects) {
            pivots.push_back(o.Pivot);
            matrices.push_back(o.Transform);
        }
    }
    // The kept placement carried through m; a mirroring m also turns the
    // polygons round, so that they keep facing outwards.
    bool reversed = false;
    // The result is worked out from the kept values and never from the mesh's present ones.
    // Repeated calls therefore do not add up, and MergeMesh can go from one symmetry copy to the
    // next without restoring in between.
    void Apply(comms::PolyMesh& mesh, const cMat4& m) {
        // The winding is turned only when its state has to change: two mirroring copies in a row
        // reverse it once, and a plain copy after them turns it back.
        if (MatrixMirrors(m) != reversed) {
            mesh.ReverseWinding();
            reversed = !reversed;
        }
        for (int i = 0; i < mesh.positions.count && i < int(positions.size()); ++i)
            mesh.positions[i] = PointThroughMatrix(m, positions[i]);
        for (int i = 0; i < mesh.objects.count && i < int(pivots.size()); ++i) {
            mesh.objects[i].Pivot = PointThroughMatrix(m, pivots[i]);
            // The sub-object's own matrix acts first, then the placement.
            mesh.objects[i].Transform = matrices[i] * m;
        }
    }
    // Puts back what the constructor saw, which may itself be a placed mesh. Merges can thus be
    // nested: an inner one hands the mesh back in the space of the outer one, which restores the
    // original later.
    void Restore(comms::PolyMesh& mesh) {
        if (reversed) mesh.ReverseWinding();
        reversed = false;
        mesh.positions.count = 0;
        for (const cVec3& p : positions) mesh.positions.Add(p);
        for (int i = 0; i < mesh.objects.count && i < int(pivots.size()); ++i) {
            mesh.objects[i].Pivot = pivots[i];
            mesh.objects[i].Transform = matrices[i];
        }
    }
};

bool SubObjectNegative(const comms::PolyMesh& mesh, int i) {
    return i >= 0 && i < mesh.objects.count && IsNegativeName(mesh.objects[i].Name.c_str());
}

// The volumes of every layer of the tree that owns one, each once.
std::vector<VolumeObject*> LayerVolumes() {
    DynArray<VoxTreeBranch*> branches;
    CollectBranches(&VoxLayerTree, branches);
    std::vector<VolumeObject*> out;
    for (int i = 0; i < branches.Count(); ++i) {
        VoxTreeBranch* b = branches[i];
        // An instance branch shows a volume that another branch owns, so it is passed over.
        if (!b || !b->volume || b->Instance) continue;
        bool seen = false;
        for (VolumeObject* v : out) seen |= v == b->volume;
        if (!seen) out.push_back(b->volume);
    }
    return out;
}

// The owner branches of the tree's volumes, each volume once.
std::vector<VoxTreeBranch*> LayerOwners() {
    DynArray<VoxTreeBranch*> branches;
    CollectBranches(&VoxLayerTree, branches);
    std::vector<VoxTreeBranch*> out;
    std::vector<VolumeObject*> seen;
    for (int i = 0; i < branches.Count(); ++i) {
        VoxTreeBranch* b = branches[i];
        if (!b || !b->volume || b->Instance) continue;
        bool twice = false;
        for (VolumeObject* v : seen) twice |= v == b->volume;
        // The branch met first stands for its volume. A second entry would make a cut through the
        // layers run twice on the same cells.
        if (twice) continue;
        seen.push_back(b->volume);
        out.push_back(b);
    }
    return out;
}

// A new child layer of the branch in the volume's own space, named after
// the sub-object.
VoxTreeBranch* ChildLayerFor(VoxTreeBranch* branch, const VolumeObject& volume, const comms::PolyMesh& mesh, int i) {
    const char* name = i < mesh.objects.count ? mesh.objects[i].Name.c_str() : nullptr;
    return branch->AddChildVolume(volume.volumeToWorld, name);
}

// Hands the first pivot of the sub-objects merged to the volume's branch as
// its gizmo centre.
void TakePivot(VolumeObject& volume, const comms::MeshObjectInfo& object) {
    // The pivot has to be in the volume's space already, since it is lifted from there to the
    // world. A volume without a branch has no gizmo to place.
    VoxTreeBranch* b = FindBranchOfVolume(&VoxLayerTree, &volume);
    if (!b) return;
    cVec3 c = object.Pivot;
    volume.VolumeToWorld(c);
    b->GizmoCenter = c;
    b->GizmoCenrtified = true;
}

// One group of the mesh (all with -1), already in the volume's space,
// written into the volume by kind: a surface-mode volume through the mesh
// boolean (which knows union and subtraction only), else by the voxeliser.
void WriteMeshGroup(VolumeObject& volume, comms::PolyMesh& mesh, int kind, int group) {
    // Surface mode writes the mesh at once, whereas the other path gathers triangles and
    // rasterises them. In surface mode a kind other than 0 or 1 is logged and leaves the volume
    // untouched.
    if (volume.surfaceMode) {
        if (kind != 0 && kind != 1) {
            hooks::Log("Merge: a volume in surface mode takes a mesh by union or subtraction only");
            return;
        }
        volume.MergeIntoSurface(mesh, kind == 1, cMat4::Identity, group, false);
        return;
    }
    TriangleSoup soup;
    soup.AddPolygons(mesh, group);
    VoxelizeTriangleSoup(&volume, soup, kind, false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Merges

int VolumeObject::MergeMesh(comms::PolyMesh& mesh, const cMat4& meshToWorld, int operation, bool passThrough,
                            bool separate, int negativeMode, int subObject) {
    // Returns 2 when the user declines the size question, otherwise 0, also for a mesh without
    // vertices.
    if (mesh.positions.count == 0) return 0;
    // 1. The size question for whole meshes that are voxelised (the merge
    // keeps the mesh while the merge mode runs with MergeWithoutVoxelizing).
    if (subObject == -1 && !MergeKeepsMesh && !surfaceMode) {
        // The size is measured in the volume's space, because the work depends on how many lattice
        // steps the mesh covers and not on its size in the world.
        const double s = MergeSizeFigure(mesh, meshToWorld * worldToVolume);
        if (s > kBigMergeSize) {
            const std::string text =
                FormatOneNumber(ui::GetLocalizedText("BigMeshMerging"), MergeSizeMillions(s));
            // The question stands in the caption bar over an empty text.
            if (ui::ShowModalDialog(" ", text.c_str(), ui::DialogButtonsYesNo, 0) == 2) return 2;
        }
    }
    // 2., 3. One merge per symmetry copy, always from the kept placement.
    cMat4 copies[8];
    // The symmetry copies act in the volume's space, so each matrix is applied last, after mesh to
    // world and world to volume.
    const int n = MoveDabInstances(copies);
    SavedPlacement saved(mesh);
    for (int k = 0; k < n; ++k) {
        saved.Apply(mesh, meshToWorld * worldToVolume * copies[k]);
        MergeMeshOnce(mesh, operation, passThrough, k > 0, separate, negativeMode, subObject);
    }
    // 4.
    saved.Restore(mesh);
    // The restored mesh is in its own space again, so the caller can merge it a second time with
    // the same matrix.
    return 0;
}

// One placement, without the size question and the symmetry copies of MergeMesh. It keeps and
// restores the mesh itself, so it may be called while an outer merge has the mesh placed
// elsewhere; the matrix then has to start from that outer space.
void VolumeObject::MergeTransformedMesh(comms::PolyMesh& mesh, const cMat4& meshToVolume, int operation,
                                        bool passThrough, bool notFirstCopy, bool separate, int negativeMode,
                                        int subObject) {
    if (mesh.positions.count == 0) return;
    SavedPlacement saved(mesh);
    saved.Apply(mesh, meshToVolume);
    MergeMeshOnce(mesh, operation, passThrough, notFirstCopy, separate, negativeMode, subObject);
    saved.Restore(mesh);
}

// Expects the mesh to be in this volume's space already, which is why the identity goes along when
// the mesh is kept unvoxelised. It does not restore the mesh; that is the work of its callers.
void VolumeObject::MergeMeshOnce(comms::PolyMesh& mesh, int operation, bool passThrough, bool notFirstCopy,
                                 bool separate, int negativeMode, int subObject) {
    if (mesh.positions.count == 0) return;
    // 1.
    if (MergeKeepsMesh) {
        MergeWithoutVoxel(mesh, cMat4::Identity, 0);
        return;
    }
    const int objects = mesh.objects.count;
    // 2. One placement.
    if (subObject >= 0 || objects == 0) {
        // Calls for a single sub-object end here, so the calls this method makes to itself go one
        // level deep. Their separate and negative arguments no longer matter by then.
        WriteMeshGroup(*this, mesh, operation, subObject);
        return;
    }
    VoxTreeBranch* branch = separate ? FindBranchOfVolume(&VoxLayerTree, this) : nullptr;
    if (separate && !branch) hooks::Log("Merge: the volume has no layer; the sub-objects go into it as one");
    // 3. Every sub-object in a layer of its own.
    if (branch) {
        // The current volume is remembered and made current again at the end, so that adding child
        // layers does not change what the user works on.
        VolumeObject* current = CurrentVolume;
        // The cuts come before the child layers are made. The new layers therefore keep their full
        // shapes, and only layers that were there before are cut.
        if (negativeMode != 0)
            for (int i = 0; i < objects; ++i) {
                if (!SubObjectNegative(mesh, i)) continue;
                if (CutThroughVolumes) {
                    // Each layer's own merge, the mesh carried from this
                    // volume's space through the world into the layer's.
                    for (VoxTreeBranch* layer : LayerOwners())
                        layer->MergeMeshTransformed(mesh, volumeToWorld, 1, false, 0, i);
                } else {
                    MergeMeshOnce(mesh, 1, passThrough, notFirstCopy, false, 0, i);
                }
            }
        for (int i = 0; i < objects; ++i) {
            if (SubObjectNegative(mesh, i)) continue;
            VoxTreeBranch* child = ChildLayerFor(branch, *this, mesh, i);
            if (!child || !child->volume) continue;
            VolumeObject* v = child->volume;
            // The mesh is in this volume's space and goes through the world into the child's.
            // Operation 0 stays 0 and any other arrives as 1.
            v->MergeTransformedMesh(mesh, volumeToWorld * v->worldToVolume, operation != 0 ? 1 : 0, passThrough,
                                    notFirstCopy, false, 0, i);
        }
        MakeVolumeCurrent(current);
        return;
    }
    // 4. One volume.
    TriangleSoup soup;
    bool pivotTaken = false;
    // Outside surface mode the sub-objects are only gathered here and filled together after the
    // loop. The operation thus acts once with their common shape; filling one by one would make an
    // operation such as an intersection work on the result of the one before.
    auto take = [&](int i) {
        if (surfaceMode) {
            WriteMeshGroup(*this, mesh, operation, i);
        } else {
            soup.AddPolygons(mesh, i);
        }
        // The first taken sub-object with a pivot decides the gizmo centre. Its pivot was moved
        // along with the positions, so it is already in the volume's space.
        if (!pivotTaken && i < objects && mesh.objects[i].HasPivot) {
            pivotTaken = true;
            TakePivot(*this, mesh.objects[i]);
        }
    };
    // Subtracting comes first, so with a union matter added afterwards can fill part of the hole
    // again. The other order would cut the sub-objects just merged.
    if (negativeMode == 1)
        for (int i = 0; i < objects; ++i)
            if (SubObjectNegative(mesh, i)) MergeMeshOnce(mesh, 1, passThrough, notFirstCopy, false, 0, i);
    for (int i = 0; i < objects; ++i)
        if (negativeMode == 2 || !SubObjectNegative(mesh, i)) take(i);
    if (!surfaceMode) VoxelizeTriangleSoup(this, soup, operation, notFirstCopy);
}

// ---------------------------------------------------------------------------
// Meshes into layers

void VoxTreeBranch::MergeMeshTransformed(comms::PolyMesh& mesh, const cMat4& matrix, int kind, bool splitGroups,
                                         int negativeHandling, int group) {
    if (!volume) return;
    // The given matrix leads from the mesh's present space to the world, and the branch's inverse
    // from there into the branch.
    const cMat4 m = matrix * inverse;
    // The unvoxelised merge takes the matrix itself, so the mesh is neither moved nor kept aside
    // here.
    if (MergeKeepsMesh && group == -1) {
        volume->MergeWithoutVoxel(mesh, m, 0);
        return;
    }
    if (mesh.positions.count == 0) return;
    SavedPlacement saved(mesh);
    saved.Apply(mesh, m);
    MergeMesh(mesh, kind, false, splitGroups, negativeHandling, group);
    saved.Restore(mesh);
}

// The mesh has to be in this layer's space already, as MergeMeshTransformed leaves it. A group
// other than -1 is written alone and ignores the splitting and the negative handling.
void VoxTreeBranch::MergeMesh(comms::PolyMesh& mesh, int kind, bool invertedFacing, bool splitGroups,
                              int negativeHandling, int group) {
    if (mesh.positions.count == 0) return;
    const int objects = mesh.objects.count;
    // 1. One group, or every group alike into this layer.
    auto write = [&](int k, int g) {
        if (!volume) return;
        // The winding is reversed for this one write and then reversed back, so the mesh leaves as
        // it came and the next group starts from the same state.
        if (invertedFacing) mesh.ReverseWinding();
        WriteMeshGroup(*volume, mesh, k, g);
        if (invertedFacing) mesh.ReverseWinding();
    };
    if (group != -1 || objects == 0 || (negativeHandling == 0 && !splitGroups)) {
        write(kind, group);
        return;
    }
    // 2. Every ordinary group into a child layer of its name.
    if (splitGroups) {
        if (negativeHandling != 0) {
            if (CutThroughVolumes) {
                // The layers are collected before any child is added for this mesh, so the new
                // children are not among those cut. The branch's transform carries the mesh to the
                // world, and each layer brings it into its own space.
                DynArray<VoxTreeBranch*> subtree;
                CollectBranches(this, subtree);
                for (int b = 0; b < subtree.Count(); ++b)
                    for (int i = 0; i < objects; ++i)
                        if (SubObjectNegative(mesh, i) && subtree[b])
                            subtree[b]->MergeMeshTransformed(mesh, transform, 1, false, 0, i);
            } else {
                for (int i = 0; i < objects; ++i)
                    if (SubObjectNegative(mesh, i)) write(1, i);
            }
        }
        for (int i = 0; i < objects; ++i) {
            if (negativeHandling != 0 && SubObjectNegative(mesh, i)) continue;
            // Groups are matched by name, so two groups of the same name end in the same child,
            // and a second merge of the mesh adds to the layers of the first.
            VoxTreeBranch* child = FindOrAddChild(mesh.objects[i].Name.c_str(), true, nullptr);
            if (!child || !child->volume) continue;
            child->volume->MergeTransformedMesh(mesh, transform * child->volume->worldToVolume, kind, false, false,
                                                false, 0, i);
        }
        return;
    }
    // 3. Every group into this layer, the negative ones subtracted.
    if (negativeHandling == 1) {
        // Take the groups A, B_negative and C. Here B is cut out first, and then A and C are
        // written whole. The loop at the end follows the mesh's order instead: A is written, B is
        // cut from it, and C is added uncut.
        for (int i = 0; i < objects; ++i)
            if (SubObjectNegative(mesh, i)) write(1, i);
        for (int i = 0; i < objects; ++i)
            if (!SubObjectNegative(mesh, i)) write(kind, i);
        return;
    }
    for (int i = 0; i < objects; ++i) write(SubObjectNegative(mesh, i) ? 1 : kind, i);
}

// Makes a branch with a volume of its own but does not put it into the tree. The caller has to
// adopt it into ChildObjects.
VoxTreeBranch* VoxTreeBranch::NewChildBranch(const cMat4* matrix) {
    auto* b = new VoxTreeBranch();
    b->Level = Level + 1;
    cMat4 t = cMat4::Identity;
    if (matrix) {
        t = *matrix;
    } else if (volume) {
        // The parent's volume placement, unless its two matrices disagree.
        const cVec3 up = VectorThroughMatrix(volume->worldToVolume, VectorThroughMatrix(volume->volumeToWorld, cVec3(0, 1, 0)));
        // The up vector is sent to the world and back, and should return as (0, 1, 0). Up to a
        // tenth of error is accepted; with an inverse of half the right scale y comes back as 0.5,
        // and the child starts from the identity instead.
        if (up.y > 0.9f && up.y < 1.1f && up.Length() < 1.1f) t = volume->volumeToWorld;
    }
    b->SetBranchTransform(t);
    b->VobID = AddVolume(t, b->Name.c_str());
    // The volume just added is the last of the list, so it has to be picked up before another one
    // is added.
    b->volume = VolumeList[VolumeList.Count() - 1];
    return b;
}

// Reuse looks at direct children only and compares names exactly, upper and lower case apart. A
// child found this way keeps its placement and the matrix is ignored. A null name is treated as an
// empty one.
VoxTreeBranch* VoxTreeBranch::FindOrAddChild(const char* name, bool reuse, const cMat4* matrix) {
    const char* wanted = name ? name : "";
    if (reuse)
        for (int i = 0; i < ChildObjects.Count(); ++i)
            if (ChildObjects[i] && std::strcmp(ChildObjects[i]->Name.c_str(), wanted) == 0) return ChildObjects[i];
    VoxTreeBranch* b = NewChildBranch(matrix);
    ChildObjects.AdoptElement(b);
    // The branch and its volume each hold the name. Both are set here because the volume was added
    // while the branch still had none.
    b->Name.Set(wanted);
    b->volume->name.Set(wanted);
    return b;
}

// The branch is adopted at the end and then moved. With three children already there, positions 0
// to 2 move it, while 3, a larger or a negative one leaves it last.
void VoxTreeBranch::InsertChild(int position) {
    VoxTreeBranch* b = NewChildBranch(nullptr);
    ChildObjects.AdoptElement(b);
    const int last = ChildObjects.Count() - 1;
    if (position >= 0 && position < last) {
        // The plain pointer array's version is named on purpose: the entry has to go without the
        // branch, because the same pointer is inserted again in the next line.
        ChildObjects.DynArray<VoxTreeBranch*>::RemoveRange(last, 1);
        InsertBranchAt(ChildObjects, position, b);
    }
}

// The result has 2 * nv vertices: i is the moved vertex i of the mesh, and i + nv is the same
// vertex pushed inwards along its normal. The faces below rely on that offset. The mesh's own
// surface is the outer side, so the thickness lies wholly inside it.
void BuildUnvoxelisedSkin(const comms::PolyMesh& mesh, const cMat4& m, int subObject, float inward,
                          comms::PolyMesh& out) {
    const int nv = mesh.positions.count;
    // One sub-object comes as the skin's only group.
    const bool one = subObject >= 0 && subObject < mesh.objects.count;
    if (one)
        out.objects.Add(mesh.objects[subObject]);
    else
        for (const comms::MeshObjectInfo& o : mesh.objects) out.objects.Add(o);
    for (const comms::cMeshMaterial& mt : mesh.materials) out.materials.Add(mt);
    for (const comms::cStr& t : mesh.textureNames) out.textureNames.Add(t);
    for (int i = 0; i < nv; ++i) out.positions.Add(PointThroughMatrix(m, mesh.positions[i]));
    // Triangles (a, b, c, material word, object) in the mesh's winding.
    struct Tri {
        int v[3];
        int32_t word, object;
    };
    std::vector<Tri> tris;
    const int stream = mesh.polygons.count;
    for (int h = 0; h < stream;) {
        const int n = mesh.polygons[h].a;
        if (n < 0 || h + 1 + n > stream) break;
        const comms::RawPolyRecord head = mesh.polygons[h];
        const comms::RawPolyRecord* c = &mesh.polygons[h + 1];
        h += 1 + n;
        // Polygons of other sub-objects are left out, but their vertices stay, so that the corner
        // indices and the offset nv hold.
        if ((subObject != -1 && head.c != subObject) || n < 3) continue;
        bool valid = true;
        for (int k = 0; k < n; ++k) valid &= c[k].a >= 0 && c[k].a < nv;
        if (!valid) continue;
        // When one sub-object is taken, the skin's object list has a single entry, so its
        // triangles must name object 0 instead of their old number.
        for (int k = 2; k < n; ++k) tris.push_back(Tri{{c[0].a, c[k - 1].a, c[k].a}, head.b, one ? 0 : head.c});
    }
    // Through a mirroring matrix the triangles turn round to keep facing out.
    if (MatrixMirrors(m))
        for (Tri& t : tris) std::swap(t.v[1], t.v[2]);
    // Area-weighted vertex normals of the moved triangles.
    std::vector<cVec3> normal(size_t(nv), cVec3(0, 0, 0));
    for (const Tri& t : tris) {
        const cVec3 a = out.positions[t.v[0]], b = out.positions[t.v[1]], c = out.positions[t.v[2]];
        // The cross product is as long as twice the triangle's area. Summed without normalising, a
        // large triangle pulls the vertex normal more than a small one.
        const cVec3 f = cVec3::Cross(b - a, c - a);
        for (int k = 0; k < 3; ++k) normal[size_t(t.v[k])] += f;
    }
    for (int i = 0; i < nv; ++i) {
        const float len = normal[size_t(i)].Length();
        // A vertex that no triangle uses has no direction. It gets a zero normal, and its inner
        // copy stays on the same spot.
        normal[size_t(i)] = len > 0 && std::isfinite(len) ? normal[size_t(i)] * (1.0f / len) : cVec3(0, 0, 0);
    }
    for (int i = 0; i < nv; ++i) out.positions.Add(out.positions[i] - normal[size_t(i)] * inward);
    // Edge uses, either way round.
    UniHash<UniKey2, int32_t> edges(uint32_t(2 * nv + 100));
    // The smaller index comes first, so both directions of an edge share one count. An edge with a
    // count of 1 is open and needs a wall.
    auto key = [](int a, int b) { return a < b ? UniKey2(uint32_t(a), uint32_t(b)) : UniKey2(uint32_t(b), uint32_t(a)); };
    for (const Tri& t : tris)
        for (int k = 0; k < 3; ++k) {
            const UniKey2 e = key(t.v[k], t.v[(k + 1) % 3]);
            if (int32_t* count = edges.Get(e))
                ++*count;
            else
                edges.Add(e, 1);
        }
    auto add = [&](int a, int b, int c, const Tri& t) {
        out.AddHeader(3, t.word, t.object);
        out.AddCorner(a), out.AddCorner(b), out.AddCorner(c);
    };
    for (const Tri& t : tris) {
        add(t.v[0], t.v[1], t.v[2], t);
        // The inner side has two corners swapped, so that it faces away from the outer one.
        add(t.v[0] + nv, t.v[2] + nv, t.v[1] + nv, t);
        for (int k = 0; k < 3; ++k) {
            const int s = t.v[k], e = t.v[(k + 1) % 3];
            const int32_t* count = edges.Get(key(s, e));
            if (!count || *count != 1) continue;
            // The wall runs along the edge from e to s, against the direction of the triangle it
            // hangs on, which keeps the facing consistent round the rim. A lone triangle becomes a
            // closed body of eight: two sides and two for each of its three edges.
            add(e, s, s + nv, t);
            add(s + nv, e + nv, e, t);
        }
    }
    out.ComputeNormals();
}

// Here the mesh stays in its own space and the matrix is applied to copies of the points. With
// separate layers or negative handling the method calls itself once per sub-object, and those
// calls pass no further splitting, so they go straight to the shell.
void VolumeObject::MergeMeshAsSkin(comms::PolyMesh& mesh, const cMat4& meshToVolume, int operation, float inward,
                                   float outward, bool separate, int negativeMode, int subObject) {
    if (mesh.positions.count == 0) return;
    const int objects = mesh.objects.count;
    // 1. Sub-objects one by one.
    if (subObject == -1 && objects > 0 && (negativeMode != 0 || separate)) {
        VoxTreeBranch* branch = separate ? FindBranchOfVolume(&VoxLayerTree, this) : nullptr;
        if (separate && !branch) hooks::Log("Skin merge: the volume has no layer; the sub-objects go into it");
        if (branch) {
            VolumeObject* current = CurrentVolume;
            // With separate layers a negative sub-object cuts as a solid, through the plain mesh
            // merge. In a single volume, further down, it cuts as a skin of the same thickness as
            // the others.
            if (negativeMode != 0)
                for (int i = 0; i < objects; ++i) {
                    if (!SubObjectNegative(mesh, i)) continue;
                    if (CutThroughVolumes) {
                        for (VolumeObject* v : LayerVolumes())
                            v->MergeTransformedMesh(mesh, meshToVolume * volumeToWorld * v->worldToVolume, 1, false,
                                                    false, false, 0, i);
                    } else {
                        MergeTransformedMesh(mesh, meshToVolume, 1, false, false, false, 0, i);
                    }
                }
            for (int i = 0; i < objects; ++i) {
                if (negativeMode != 0 && SubObjectNegative(mesh, i)) continue;
                VoxTreeBranch* child = ChildLayerFor(branch, *this, mesh, i);
                if (!child || !child->volume) continue;
                VolumeObject* v = child->volume;
                // The matrices chain from mesh to this volume, to the world and into the child's
                // own space.
                v->MergeMeshAsSkin(mesh, meshToVolume * volumeToWorld * v->worldToVolume, operation, inward, outward,
                                   false, 0, i);
            }
            MakeVolumeCurrent(current);
            return;
        }
        if (negativeMode == 1) {
            // The negative skins are cut first, so the ordinary ones added after them stay whole.
            for (int i = 0; i < objects; ++i)
                if (SubObjectNegative(mesh, i)) MergeMeshAsSkin(mesh, meshToVolume, 1, inward, outward, false, 0, i);
            for (int i = 0; i < objects; ++i)
                if (!SubObjectNegative(mesh, i))
                    MergeMeshAsSkin(mesh, meshToVolume, operation, inward, outward, false, 0, i);
            return;
        }
        if (negativeMode == 2) {
            // The sub-objects follow the mesh's order, so a negative one cuts only what was
            // written before it. Any nonzero operation is passed on as a subtraction.
            for (int i = 0; i < objects; ++i)
                MergeMeshAsSkin(mesh, meshToVolume, operation != 0 || SubObjectNegative(mesh, i) ? 1 : 0, inward,
                                outward, false, 0, i);
            return;
        }
        // Negative mode 0 in one volume: the whole mesh forms one skin.
    }

    // 4. A single sub-object's pivot becomes the layer's gizmo centre.
    if (subObject >= 0 && subObject < objects && mesh.objects[subObject].HasPivot) {
        // The mesh was not moved here, so the pivot is brought into the volume's space on a copy
        // before TakePivot lifts it to the world.
        comms::MeshObjectInfo moved = mesh.objects[subObject];
        moved.Pivot = PointThroughMatrix(meshToVolume, moved.Pivot);
        TakePivot(*this, moved);
    }

    // 3. Without voxelising the mesh goes in as a shell of the inward
    // thickness, already in the volume's space.
    if (MergeKeepsMesh) {
        comms::PolyMesh skin;
        BuildUnvoxelisedSkin(mesh, meshToVolume, subObject, inward, skin);
        // The skin is already placed and holds just the sub-objects asked for, so it goes in
        // whole. The outward thickness plays no part on this path.
        MergeMeshOnce(skin, operation, false, false, false, 0, -1);
        return;
    }

    // 2. The shell.
    mesh.ComputeNormals();
    const int nv = mesh.positions.count;
    std::vector<cVec3> p(nv), nrm(nv);
    for (int i = 0; i < nv; ++i) {
        p[i] = PointThroughMatrix(meshToVolume, mesh.positions[i]);
        // The normal is given unit length after the matrix, so inward and outward are lengths in
        // the volume's space, whatever the mesh's scale. A vertex without a usable normal is not
        // moved, and the shell has no thickness there.
        cVec3 d = i < mesh.normals.count ? VectorThroughMatrix(meshToVolume, mesh.normals[i]) : cVec3(0, 0, 0);
        const float len = d.Length();
        nrm[i] = len > 0 && std::isfinite(len) ? d * (1.0f / len) : cVec3(0, 0, 0);
    }
    auto outer = [&](int i) { return p[i] + nrm[i] * outward; };
    auto inner = [&](int i) { return p[i] - nrm[i] * inward; };
    // Edge uses: each polygon edge counted once per polygon, either way round.
    UniHash<UniKey2, int32_t> edges(uint32_t(2 * nv + 100));
    auto key = [](int a, int b) { return a < b ? UniKey2(uint32_t(a), uint32_t(b)) : UniKey2(uint32_t(b), uint32_t(a)); };
    // The second pass goes through these headers only, so it need not repeat the tests, and its
    // walls agree with the edge counts.
    std::vector<int> polys;  // headers of the polygons taken
    const int stream = mesh.polygons.count;
    for (int h = 0; h < stream;) {
        const int n = mesh.polygons[h].a;
        if (n < 0 || h + 1 + n > stream) break;
        const int header = h;
        const comms::RawPolyRecord* c = &mesh.polygons[h + 1];
        h += 1 + n;
        if (subObject != -1 && mesh.polygons[header].c != subObject) continue;
        if (n < 3) continue;
        bool valid = true;
        for (int k = 0; k < n; ++k) valid &= c[k].a >= 0 && c[k].a < nv;
        if (!valid) continue;
        polys.push_back(header);
        for (int k = 0; k < n; ++k) {
            // Polygon edges are counted and not those of the fan, so the diagonals inside a
            // polygon never look open and get no wall.
            const UniKey2 e = key(c[k].a, c[(k + 1) % n].a);
            if (int32_t* count = edges.Get(e))
                ++*count;
            else
                edges.Add(e, 1);
        }
    }
    // Through a mirroring matrix the corner order turns round.
    const bool flip = MatrixMirrors(meshToVolume);
    TriangleSoup soup;
    // The corners are given in the inward order that VoxelizeTriangleSoup expects. A mirroring
    // matrix has already turned the shape over, so two corners are swapped to keep that order.
    auto add = [&](const cVec3& a, const cVec3& b, const cVec3& c) { flip ? soup.Add(a, c, b) : soup.Add(a, b, c); };
    for (const int header : polys) {
        const int n = mesh.polygons[header].a;
        const comms::RawPolyRecord* c = &mesh.polygons[header + 1];
        for (int k = 2; k < n; ++k) {
            add(outer(c[0].a), outer(c[k].a), outer(c[k - 1].a));
            add(inner(c[0].a), inner(c[k - 1].a), inner(c[k].a));
        }
        for (int k = 0; k < n; ++k) {
            const int s = c[k].a, e = c[(k + 1) % n].a;
            const int32_t* count = edges.Get(key(s, e));
            if (!count || *count != 1) continue;
            // Two triangles close the gap between the inner and the outer side along an open edge.
            // A lone square thus gives twelve triangles: four for its two sides and eight for its
            // rim. Without the rim the shell would not be closed.
            add(inner(e), inner(s), outer(s));
            add(outer(s), outer(e), inner(e));
        }
    }
    // The whole shell is filled in one go, so sub-objects taken together act on the volume as a
    // single shape.
    VoxelizeTriangleSoup(this, soup, operation, false);
}

// ---------------------------------------------------------------------------
// The merge mode's calls

void MergeSkin(VolumeObject* volume, comms::PolyMesh* object, const cMat4& transform, int kind, float inner,
               float outer) {
    // A missing volume or mesh makes this a no-op. The layer and negative settings are read at the
    // time of the call, with the whole mesh taken.
    if (!volume || !object) return;
    volume->MergeMeshAsSkin(*object, transform, kind, inner, outer, MergeToSeparateVolumes,
                            RespectNegativeVolumes ? 1 : 0, -1);
}

int MergeIntoVolume(VolumeObject& volume, comms::PolyMesh& object, int kind) {
    // The tool's placement is handed over as the mesh-to-world matrix. The result is that of
    // MergeMesh, so 2 means that the user declined and nothing was merged.
    return volume.MergeMesh(object, GetVoxelTool().CHandler.CP.placement[3], kind, false, MergeToSeparateVolumes,
                            RespectNegativeVolumes ? 1 : 0, -1);
}

void MergeObjectIntoVolume(int kind) {
    comms::PolyMesh* object = CurrentMergeObject();
    if (!CurrentVolume || !object) return;
    // The answer to the size question is dropped here; a caller that has to know it uses
    // MergeIntoVolume.
    MergeIntoVolume(*CurrentVolume, *object, kind);
}

}  // namespace voxel
