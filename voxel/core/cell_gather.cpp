// Gathering of the cells a surface-mode dab works on, by descent through the
// volume's octree levels: by the current stroke, by the stroke through a
// transform, and by a sphere with per-vertex callbacks and the normal
// rebuild across cell borders.
#include <cmath>
#include <cstring>
#include <utility>

#include "comms/render/batches.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "scene/draw/scene_render.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/cell_set.h"
#include "voxel/core/octree_descent.h"
#include "voxel/core/volume.h"

namespace voxel {

// Collects the cells an edit will work on. A gathering runs DescendOctree with its own box test,
// then prepares the meshes of the cells found, lists them in the set and marks them changed in the
// volume. The stroke and whole-volume gatherings stop there, while the sphere gathering also runs
// the caller's callbacks on the vertices and can rebuild normals, matching them across cell
// borders through weldTable. A gathering empties that table first but appends to cells and total,
// which it does not reset.
int GatherStrokeDebugLevel = -1;
int GatherTransformedDebugLevel = -1;
int GatherSphereDebugLevel = -1;

namespace {

// Factor that lets an unmoved vertex keep its direction through the face
// normal sum of the rebuild.
constexpr float kKeepDirection = 1048576.0f;

inline comms::cVec3 Vec(const float* p) { return {p[0], p[1], p[2]}; }

// The reached cell's mesh made ready for a stroke: its snapshot and its
// accumulators.
void PrepareStrokeMesh(CellMesh& mesh) {
    // The snapshot is taken only while there is none, so gathering the cell again keeps the
    // earlier reference positions. The accumulators follow the same rule: one zeroed record per
    // vertex, not cleared on a later visit.
    if (mesh.vertices.Count() > 0 && mesh.referenceVertices.Count() == 0) mesh.vertices.CopyTo(mesh.referenceVertices);
    if (mesh.accumulators.Count() == 0 && mesh.vertices.Count() > 0)
        mesh.accumulators.AddValues(CellVertexAccumulator{{0, 0, 0, 0}}, mesh.vertices.Count());
}

// The reached cells of a stroke gathering: each meshed one prepared and
// listed (its vertices counted with countTotal), every one marked.
void TakeStrokeCells(CellTriSet& set, VolumeObject& target, const DynArray<CellKey>& found, bool countTotal) {
    for (int n = 0; n < found.Count(); ++n) {
        const CellKey c = found[n];
        // Fetched for editing before the mesh is prepared; the result may be null or have no mesh,
        // and then only the marking below happens.
        VoxelCell* cell = target.GetCell(c.x, c.y, c.z, false, true);
        if (cell && cell->mesh) {
            PrepareStrokeMesh(*cell->mesh);
            set.cells.Add(CellSetEntry{cell, c.x, c.y, c.z});
            if (countTotal) set.total += cell->mesh->vertices.Count();
        }
        target.MarkCellChanged(c.x, c.y, c.z, true, false);
    }
}

void NormaliseWithFreeze(CellVertex& v) {
    comms::cVec3 n = Vec(v.normal);
    n.Normalize();
    // The normal's length carries the freeze amount: 1 for a free vertex, 2 for a fully frozen one
    // at 65535. Readers that need a pure direction have to normalise it.
    n *= 1 + float(v.freeze) / 65535.0f;
    v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
}

comms::cVec3 BoxCentre(const VolumeBox& b) {
    return {(b.min[0] + b.max[0]) * 0.5f, (b.min[1] + b.max[1]) * 0.5f, (b.min[2] + b.max[2]) * 0.5f};
}
// Radius of the sphere around the box; a box of 8 by 8 by 8 gives 6.93.
float HalfDiagonal(const VolumeBox& b) {
    const float dx = b.max[0] - b.min[0], dy = b.max[1] - b.min[1], dz = b.max[2] - b.min[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) * 0.5f;
}

}  // namespace

void CellTriSet::GatherStrokeCells(VolumeObject& target) {
    volume = &target;
    weldTable.Clear();
    DynArray<CellKey> found;
    DescendOctree(
        target,
        [](const VolumeBox& b) { return paint::StrokeTouchesBox(paint::BrushPath, Vec(b.min), Vec(b.max)); },
        false, GatherStrokeDebugLevel, found);
    // This gathering counts vertices into total; the transformed one passes false and leaves total
    // alone.
    TakeStrokeCells(*this, target, found, true);
}

void CellTriSet::GatherWholeVolume(VolumeObject& target) {
    volume = &target;
    weldTable.Clear();
    DynArray<CellKey> found;
    DescendOctree(target, [](const VolumeBox&) { return true; }, true, -1, found);
    for (int n = 0; n < found.Count(); ++n) {
        const CellKey c = found[n];
        VoxelCell* cell = target.FindCell(c.x, c.y, c.z);
        // Looked up first, so that a cell without a mesh is neither fetched for editing nor
        // marked, unlike in TakeStrokeCells.
        if (!cell || !cell->mesh) continue;
        cell = target.GetCell(c.x, c.y, c.z, false, true);
        PrepareStrokeMesh(*cell->mesh);
        cells.Add(CellSetEntry{cell, c.x, c.y, c.z});
        total += cell->mesh->vertices.Count();
        target.MarkCellChanged(c.x, c.y, c.z, true, false);
    }
}

void CellTriSet::GatherStrokeCellsTransformed(VolumeObject& target, const comms::cMat4& m) {
    volume = &target;
    weldTable.Clear();
    float s = 0;
    for (int r = 0; r < 3; ++r) {
        // The longest of the matrix's three rows, its largest stretch, handed to the box test
        // along with the matrix. Row lengths 1, 2 and 1.5 give 2.
        const float len = Vec(&m[4 * r]).Length();
        if (len > s) s = len;
    }
    DynArray<CellKey> found;
    DescendOctree(
        target,
        [&](const VolumeBox& b) {
            return paint::StrokeTouchesBoxTransformed(paint::BrushPath, Vec(b.min), Vec(b.max), m, s);
        },
        false, GatherTransformedDebugLevel, found);
    TakeStrokeCells(*this, target, found, false);
}

void CellTriSet::GatherSphere(float x, float y, float z, float r, VolumeObject& target, SurfaceVisitFunction visit,
                              SurfaceVisitPairFunction visitPair, bool rebuildNormals, int phase, int period) {
    volume = &target;
    centre[0] = x, centre[1] = y, centre[2] = z;
    radius = r;
    weldTable.Clear();
    // Keeps the modulo below from dividing by zero. The phase must lie in 0 to period - 1, or no
    // cell is taken.
    if (period < 1) period = 1;
    const comms::cVec3 c(x, y, z);
    const float r2 = r * r;
    const comms::cVec3 world = paint::Stroke.ViewDir;
    viewDirection[0] = world.x, viewDirection[1] = world.y, viewDirection[2] = world.z;
    comms::cVec3 view = world;
    // Vertex normals are compared in volume space, while the set keeps the world direction.
    target.WorldDirToVolume(view);
    const bool cullBackfaces = paint::IgnoreBackfaces;

    DynArray<CellKey> found;
    // Compares against the sphere around the box, so it may accept a cell the dab misses; the
    // vertex test below settles that.
    DescendOctree(
        target, [&](const VolumeBox& b) { return BoxCentre(b).Distance(c) < r + HalfDiagonal(b); }, true,
        GatherSphereDebugLevel, found);

    int candidates = 0;
    for (int n = 0; n < found.Count(); ++n) {
        const CellKey key = found[n];
        // Counts before the test and includes cells without a mesh. With period 4, phase 1 takes
        // the first, fifth and ninth cell found, and phase 0 the fourth and eighth.
        ++candidates;
        VoxelCell* cell = target.FindCell(key.x, key.y, key.z);
        if (!cell || !cell->mesh || candidates % period != phase) continue;
        CellMesh* mesh = cell->mesh;
        if (mesh->vertices.Count() > 0 && mesh->referenceVertices.Count() == 0)
            mesh->vertices.CopyTo(mesh->referenceVertices);
        const int refCount = mesh->referenceVertices.Count();
        // One snapshot vertex strictly inside is enough. The live positions are not consulted, so
        // vertices moved earlier do not change which cells are taken.
        bool inside = false;
        for (int m = 0; m < refCount && !inside; ++m)
            inside = Vec(mesh->referenceVertices[m].position).DistanceSq(c) < r2;
        if (!inside) continue;
        // The edit's undo copy; the live mesh and its arrays stay where they are.
        target.GetCell(key.x, key.y, key.z, false, true);
        cells.Add(CellSetEntry{cell, key.x, key.y, key.z});
        total += refCount;

        // The live mesh and its snapshot may differ in length; only the common part is visited,
        // though total counts the snapshot.
        const int count = refCount < mesh->vertices.Count() ? refCount : mesh->vertices.Count();
        if (visit || visitPair) {
            // Runs over vertices outside the sphere too; the record's inside flag tells the
            // callback which are which.
            for (int m = 0; m < count; ++m) {
                CellVertex& a = mesh->referenceVertices[m];
                CellVertex& b = mesh->vertices[m];
                if (cullBackfaces && Vec(a.normal).Dot(view) > 0) continue;
                // Runs before the record is filled, so a position it changes is what visit
                // receives as the current one.
                if (visitPair) visitPair(&a, &b, b.normal);
                if (!visit) continue;
                SurfaceVertexVisit rec;
                std::memcpy(rec.referencePosition, a.position, 12);
                std::memcpy(rec.position, b.position, 12);
                std::memcpy(rec.referenceNormal, a.normal, 12);
                std::memcpy(rec.normal, a.normal, 12);
                rec.inside = Vec(a.position).DistanceSq(c) < r2 ? 1 : 0;
                std::memcpy(rec.priorPosition, b.position, 12);
                visit(&rec, a.freeze);
                // A moved vertex starts its normal from zero and takes it wholly from the faces.
                // An unmoved one gets a huge length, against which the added face normals hardly
                // count. Both are intermediate values until the rebuild normalises them.
                if (std::memcmp(rec.position, rec.priorPosition, 12) != 0) {
                    b.normal[0] = b.normal[1] = b.normal[2] = 0;
                } else {
                    for (float& e : b.normal) e *= kKeepDirection;
                }
                std::memcpy(b.position, rec.position, 12);
            }
        }

        if (rebuildNormals) {
            AddFaceNormals(*mesh);
            for (int m = 0; m < mesh->vertices.Count(); ++m) {
                CellVertex& v = mesh->vertices[m];
                const uint16_t e = v.edgeCode;
                if (!OnLatticeEdge(e)) {
                    NormaliseWithFreeze(v);
                    continue;
                }
                // The code packs x + 9 * y + 81 * z + 729 * axis, with x, y and z from 0 to 8;
                // 1169 is x 8, y 3, z 5, axis 1. Adding 8 * key makes the edge global, so x 8 in
                // cell 2 and x 0 in cell 3 both give 24 and meet in the table. The cast to 16 bits
                // keeps negative keys from spilling into the neighbouring half.
                const uint32_t ex = uint16_t(e % 9 + 8 * key.x), ey = uint16_t(e / 9 % 9 + 8 * key.y),
                               ez = uint16_t(e / 81 % 9 + 8 * key.z), axis = uint16_t(e / 729);
                const UniKey2 edge(ex | ey << 16, ez | axis << 16);
                // Saved because the loop changes v.normal: the other vertex must receive this
                // cell's own sum, not one that already includes its own.
                const comms::cVec3 before = Vec(v.normal);
                UniHash<UniKey2, CellVertex*>::Iterator it;
                weldTable.BeginKey(edge, it);
                while (CellVertex** slot = weldTable.NextValue(it)) {
                    CellVertex& other = **slot;
                    for (int k = 0; k < 3; ++k) {
                        v.normal[k] += other.normal[k];
                        other.normal[k] += before[k];
                    }
                    // The border vertices must coincide, so the cell handled later sets the
                    // position.
                    std::memcpy(other.position, v.position, 12);
                }
                // The table holds pointers into the mesh's vertex array, which must not be
                // reallocated before the final loop.
                weldTable.Add(edge, &v);
            }
        }
        target.MarkCellChanged(key.x, key.y, key.z, true, false);
    }

    // Border normals wait until here, since a later cell may still add its share; normalising
    // earlier would distort the weights of the sum.
    if (rebuildNormals) {
        UniHash<UniKey2, CellVertex*>::Iterator it;
        weldTable.Begin(it);
        while (CellVertex** slot = weldTable.NextValue(it)) NormaliseWithFreeze(**slot);
    }
}

}  // namespace voxel
