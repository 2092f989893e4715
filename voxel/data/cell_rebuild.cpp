// The surface cell rebuild (every triangle into the cell of its scaled
// centroid, compact vertex lists per cell) and the volume symmetry, in
// voxel mode by samples and in surface mode by cell meshes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ClassEngine/hooks.h"
#include "ClassEngine/unihash.h"
#include "paint/strokes/stroke_state.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/core/cell_set.h"
#include "voxel/data/cursor_point.h"
#include "voxel/data/volume_ops.h"
#include "voxel/data/voxel_undo.h"
#include "voxel/data/surface_jobs.h"
#include "voxel/settings/tables.h"
#include "voxel/tool/tool_services.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

using comms::cVec3;

namespace {

// Lattice units per cell edge. Cell c covers [8c, 8c + 8) on an axis, so its centre is (c + 0.5) *
// 8: cell -1 covers -8 to 0 and has its centre at -4.
constexpr int kCellEdge = 8;
constexpr int kBusyCell = 20000;      // above this the centroid scale grows
constexpr int kFullCell = 65000;      // the rebuild repeats while a cell holds more
constexpr float kScaleStep = 1.233461f;
constexpr float kLargestScale = 100.0f;
constexpr int kRepairPasses = 8;
constexpr int kLocalVertexLimit = 65535;  // 16-bit local indices

// The keys are copied out before any work starts, so that callers can create, empty or back up
// cells in their loops without changing the cell structure while it is being walked.
std::vector<CellKey> CellKeys(VolumeObject& v) {
    std::vector<CellKey> keys;
    ForEachVolumeCell(v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
    return keys;
}

void BackupEveryCell(VolumeObject& v) {
    for (const CellKey& k : CellKeys(v)) v.BackupCell(k.x, k.y, k.z);
    v.allBackedUp = 1;
    v.changedMark = 1;
}

// One vertex of the whole surface: its record and where its colours are.
struct GlobalVertex {
    CellVertex record;
    // Zero when the mesh carries no id for the vertex. Such a vertex is never merged with one from
    // another cell.
    uint32_t id;
    // Points into the old cell mesh, so it may be followed only until step 4 of the rebuild frees
    // those meshes. The record above is a copy and outlives them.
    const CellMesh* source;
    int local;
};

struct GlobalTriangle {
    int32_t v[3];
};

// The key of a triangle's cell packed for sorting.
struct KeyedTriangle {
    int32_t x, y, z;
    int32_t triangle;
    // Ordering by cell first puts the triangles of one cell into a single run, which both the
    // count and the vertex lists rely on. The triangle number as the last criterion makes the
    // order, and with it the local vertex order, fully determined.
    bool operator<(const KeyedTriangle& o) const {
        if (x != o.x) return x < o.x;
        if (y != o.y) return y < o.y;
        if (z != o.z) return z < o.z;
        return triangle < o.triangle;
    }
};

// The cells of the triangles for the scale f; the largest count per cell.
int AssignCells(const std::vector<GlobalVertex>& vertices, const std::vector<GlobalTriangle>& triangles, float f,
                std::vector<KeyedTriangle>& out) {
    out.resize(triangles.size());
    for (size_t t = 0; t < triangles.size(); ++t) {
        // The three corners are summed, not averaged; the division by three is part of f, which
        // starts at 1/3. Corners with x of 9, 10 and 11 give 30, times 1/3 is 10, and floor(10 /
        // 8) puts the triangle into cell 1.
        float s[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) s[a] += vertices[size_t(triangles[t].v[k])].record.position[a];
        int32_t c[3];
        for (int a = 0; a < 3; ++a) {
            const double q = std::floor(double(s[a]) * f / kCellEdge);
            // Clamped while still a double, because converting a value outside the int32_t range
            // to an integer is undefined.
            c[a] = int32_t(std::clamp(q, -1.0e9, 1.0e9));
        }
        out[t] = {c[0], c[1], c[2], int32_t(t)};
    }
    std::sort(out.begin(), out.end());
    int largest = 0;
    for (size_t i = 0; i < out.size();) {
        size_t j = i;
        while (j < out.size() && out[j].x == out[i].x && out[j].y == out[i].y && out[j].z == out[i].z) ++j;
        largest = std::max(largest, int(j - i));
        i = j;
    }
    return largest;
}

// The colour layer keys of the volume's meshes.
std::vector<int32_t> LayerKeys(VolumeObject& v) {
    std::vector<int32_t> keys;
    ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh) return;
        for (int i = 0; i < cell->mesh->layers.Count(); ++i) {
            const int32_t key = cell->mesh->layers[i].Key;
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
    });
    return keys;
}

const CellMeshLayer* LayerOf(const CellMesh& mesh, int32_t key) {
    for (int i = 0; i < mesh.layers.Count(); ++i)
        if (mesh.layers[i].Key == key) return &mesh.layers[i];
    return nullptr;
}

// A new cell's colour values, taken from the vertices' source meshes.
struct KeptColours {
    // Entry n of each vector below belongs to keys[n], and the inner vectors are indexed by global
    // vertex number.
    std::vector<int32_t> keys;
    // Per key and global vertex: colour, specular, emissive.
    std::vector<std::vector<uint32_t>> colours, specular;
    std::vector<std::vector<uint8_t>> emissive;
    // Set for a key when at least one vertex of the whole surface had the channel. Each new cell
    // then gets the full channel, with zero for vertices that had none, so its length matches the
    // vertex count.
    std::vector<bool> hasSpecular, hasEmissive;
};

}  // namespace

namespace {

// Steps 2 to 7 of the rebuild; false when it left the volume as it was.
bool RebuildCells(VolumeObject& volume, bool backup, bool repair);

}  // namespace

// With backup set, the cells are backed up and the undo step is written before the rebuild, while
// the old meshes still exist. Without it, the caller must have made its own backups first, as the
// surface symmetry does. A rebuild that gives up skips the surface refresh, since no mesh was
// replaced.
void VolumeObject::RebuildSurfaceCells(bool backup, bool repair) {
    WaitForSurfaceJob();
    // 1.
    if (backup) {
        BackupEveryCell(*this);
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    }
    if (!RebuildCells(*this, backup, repair)) {
        if (!backup) CommitVolumeBackups();
        return;
    }
    // 8.
    RefreshSurface(true);
    CommitVolumeBackups();
}

// For use inside a larger edit: cells are fetched with backup on, but no undo step is written and
// no backups are committed here. The repair passes are left out too.
void RebuildCellsWithinEdit(VolumeObject& volume) {
    WaitForSurfaceJob();
    if (RebuildCells(volume, true, false)) volume.RefreshSurface(true);
}

namespace {

bool RebuildCells(VolumeObject& v, bool backup, bool repair) {

    // 2. One triangle mesh of the whole surface, vertices shared by id.
    v.AssignVertexIds();
    std::vector<GlobalVertex> vertices;
    std::vector<GlobalTriangle> triangles;
    {
        // Maps a vertex id to its global number. Border vertices are stored once in each cell that
        // uses them, and this map joins the copies again; the first copy met supplies the
        // position, normal and colours for all of them.
        UniHash<uint32_t, int32_t> byId(uint32_t(std::max(1024, v.vertexIdPool.lastIssued + 1)));
        std::vector<int32_t> local;
        ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            const CellMesh* mesh = cell->mesh;
            if (!mesh || mesh->indices.Count() < 3) return;
            const int n = mesh->vertices.Count();
            // Global number for each vertex of the current mesh, -1 until a triangle uses it.
            // Vertices that no triangle refers to are therefore dropped from the surface.
            local.assign(size_t(n), -1);
            for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
                GlobalTriangle g;
                bool valid = true;
                for (int k = 0; k < 3; ++k) {
                    const int i = mesh->indices[t + k];
                    if (i >= n) {
                        valid = false;
                        break;
                    }
                    if (local[size_t(i)] < 0) {
                        const bool hasId = i < mesh->vertexIds.Count();
                        const uint32_t id = hasId ? mesh->vertexIds[i] & kVertexIdMask : 0;
                        const int32_t* found = hasId && id ? byId.Get(id) : nullptr;
                        if (found) {
                            local[size_t(i)] = *found;
                        } else {
                            local[size_t(i)] = int32_t(vertices.size());
                            vertices.push_back({mesh->vertices[i], id, mesh, i});
                            if (hasId && id) byId.Add(id, local[size_t(i)]);
                        }
                    }
                    g.v[k] = local[size_t(i)];
                }
                // Joining by id can make two corners the same vertex, for example 5, 9, 5. Such a
                // triangle has no area and is left out, as is one with an index past the vertex
                // list.
                if (valid && g.v[0] != g.v[1] && g.v[1] != g.v[2] && g.v[0] != g.v[2]) triangles.push_back(g);
            }
        });
    }
    // 3. The cells, the centroid scale growing while cells are crowded.
    std::vector<KeyedTriangle> keyed;
    float f = 1.0f / 3.0f;
    // A larger f spreads the same centroids over more cells. A corner sum of 60 gives floor(20 /
    // 8) = 2 at f = 1/3, and floor(24.67 / 8) = 3 after one step to about 0.411. The cell
    // coordinates then no longer equal the place of the triangle in space.
    for (;;) {
        const int largest = AssignCells(vertices, triangles, f, keyed);
        if (largest <= kFullCell || f >= kLargestScale) break;
        // Reached only with a count above kFullCell, which is also above kBusyCell, so each repeat
        // enlarges f and the loop must end: from 1/3 the limit of 100 is passed at the 28th step.
        // A largest count of 40000 is accepted without any growth.
        if (largest > kBusyCell) f *= kScaleStep;
    }
    // The new cells' vertex lists, counted before anything is emptied: a
    // cell past the 16-bit local indices leaves the volume as it was.
    struct NewCell {
        int32_t x, y, z;
        size_t first, end;  // range of keyed
        std::vector<int32_t> vertices;  // global indices in local order
    };
    std::vector<NewCell> cellsOut;
    {
        // Holds, for each global vertex, the number of the last new cell that listed it. Comparing
        // with the current cell's number finds repeats without clearing the array between cells.
        std::vector<int32_t> stamp(vertices.size(), -1);
        for (size_t i = 0; i < keyed.size();) {
            size_t j = i;
            while (j < keyed.size() && keyed[j].x == keyed[i].x && keyed[j].y == keyed[i].y && keyed[j].z == keyed[i].z)
                ++j;
            NewCell c{keyed[i].x, keyed[i].y, keyed[i].z, i, j, {}};
            const int32_t mark = int32_t(cellsOut.size());
            for (size_t t = i; t < j; ++t)
                for (int k = 0; k < 3; ++k) {
                    const int32_t g = triangles[size_t(keyed[t].triangle)].v[k];
                    if (stamp[size_t(g)] != mark) {
                        stamp[size_t(g)] = mark;
                        c.vertices.push_back(g);
                    }
                }
            // The triangle limit does not bound the vertices: 65000 triangles that share no
            // corners have 195000. The scale loop may also have stopped at its limit with a cell
            // still too full. With at most 65535 vertices the highest local index is 65534, which
            // fits uint16_t.
            if (int(c.vertices.size()) > kLocalVertexLimit) {
                hooks::Log("Cell rebuild: cell (%d, %d, %d) would hold %d vertices; the volume is left as it was",
                           int(c.x), int(c.y), int(c.z), int(c.vertices.size()));
                return false;
            }
            cellsOut.push_back(std::move(c));
            i = j;
        }
    }
    // The colours of every vertex, from its source mesh, while they exist.
    KeptColours kept;
    // Must come before step 4: the colours are read through the source pointers, which dangle once
    // the old meshes are freed.
    kept.keys = LayerKeys(v);
    for (const int32_t key : kept.keys) {
        std::vector<uint32_t> col(vertices.size()), spec(vertices.size(), 0);
        std::vector<uint8_t> em(vertices.size(), 0);
        bool anySpec = false, anyEm = false;
        for (size_t g = 0; g < vertices.size(); ++g) {
            const CellMeshLayer* layer = LayerOf(*vertices[g].source, key);
            const int i = vertices[g].local;
            // A vertex whose source mesh lacks this layer gets a neutral value: kLayerGrey for
            // keys of zero or below, and 0 for the layers above.
            col[g] = layer && i < layer->Colors.Count() ? layer->Colors[i] : (key <= 0 ? kLayerGrey : 0u);
            if (layer && i < layer->Specular.Count()) spec[g] = layer->Specular[i], anySpec = true;
            if (layer && i < layer->Emissive.Count()) em[g] = layer->Emissive[i], anyEm = true;
        }
        kept.colours.push_back(std::move(col));
        kept.specular.push_back(std::move(spec));
        kept.emissive.push_back(std::move(em));
        kept.hasSpecular.push_back(anySpec);
        kept.hasEmissive.push_back(anyEm);
    }
    // 4. Every old mesh and sample block goes.
    for (const CellKey& k : CellKeys(v)) {
        VoxelCell* cell = v.FindCell(k.x, k.y, k.z);
        if (!cell) continue;
        if (cell->mesh) {
            cell->mesh->vertices.Free();
            cell->mesh->indices.Free();
            cell->mesh->vertexIds.Free();
            v.MarkCellChanged(k.x, k.y, k.z, true, false);
            cell->FreeMesh();
        }
        v.FreeSampleBlock(cell->samples);
        cell->samples = nullptr;
        cell->uniform = 0;
        // With mesh and samples gone the cell counts as wholly outside. Clearing the other state
        // bits keeps an old inside mark or a pending fill from being applied to the emptied cell.
        cell->flags = uint8_t((cell->flags & ~(kCellInside | kCellEqualKept | kCellFillPending)) | kCellOutside);
    }
    // 5., 6. The new meshes.
    std::vector<int32_t> localOf(vertices.size(), -1);
    for (const NewCell& c : cellsOut) {
        VoxelCell* cell = v.GetCell(c.x, c.y, c.z, true, backup, false);
        if (!cell) continue;
        cell->EnsureMesh();
        CellMesh* mesh = cell->mesh;
        for (size_t i = 0; i < c.vertices.size(); ++i) {
            const GlobalVertex& g = vertices[size_t(c.vertices[i])];
            // localOf is not reset between cells. A shared vertex has a different local index in
            // each cell, and this loop overwrites the entries of all vertices the cell uses before
            // the index loop below reads them.
            localOf[size_t(c.vertices[i])] = int32_t(i);
            // This v hides the volume of the same name until the end of the loop body.
            CellVertex v = g.record;
            v.edgeCode = kNoLatticeEdge;
            mesh->vertices.Add(v);
            mesh->vertexIds.Add(g.id | kLatticeEdgeIdBit);
        }
        for (size_t t = c.first; t < c.end; ++t)
            for (int k = 0; k < 3; ++k)
                mesh->indices.Add(uint16_t(localOf[size_t(triangles[size_t(keyed[t].triangle)].v[k])]));
        for (size_t n = 0; n < kept.keys.size(); ++n) {
            // Fetched only after the vertices are in, because the colours are assigned by index
            // rather than added, so the layer needs an entry for each vertex already.
            CellMeshLayer* layer = mesh->GetLayer(kept.keys[n]);
            if (!layer) continue;
            for (size_t i = 0; i < c.vertices.size(); ++i) layer->Colors[int(i)] = kept.colours[n][size_t(c.vertices[i])];
            if (kept.hasSpecular[n]) {
                layer->Specular.Free();
                for (size_t i = 0; i < c.vertices.size(); ++i) layer->Specular.Add(kept.specular[n][size_t(c.vertices[i])]);
            }
            if (kept.hasEmissive[n]) {
                layer->Emissive.Free();
                for (size_t i = 0; i < c.vertices.size(); ++i) layer->Emissive.Add(kept.emissive[n][size_t(c.vertices[i])]);
            }
        }
        cell->UpdateMeshBounds(mesh->vertices);
        v.MarkCellChanged(c.x, c.y, c.z, true, false);
    }
    // 7. Repair passes until the cell count settles.
    if (repair)
        for (int pass = 0; pass < kRepairPasses; ++pass) {
            // Each pass gathers the triangles of all cells afresh, since the consolidation of the
            // pass before may have moved them or changed which cells exist. Equal cell counts
            // before and after end the passes early.
            CellTriSet set;
            set.volume = &v;
            ForEachVolumeCell(v, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) { set.AddCell(&v, x, y, z, cell); });
            const int before = set.Count();
            set.ConsolidateCells();
            int after = 0;
            ForEachVolumeCell(v, [&](VoxelCell*, int32_t, int32_t, int32_t) { ++after; });
            if (after == before) break;
        }
    return true;
}

}  // namespace

// Returns false with a warning when there is no current volume or it is a cached one, and false
// silently outside surface mode. True means that the rebuild was run, not that it changed the
// cells.
bool CleanupMemoryCommand() {
    VolumeObject* v = CurrentVolume;
    if (!v || IsCachedVolume(v)) {
        ShowProxyWarning();
        return false;
    }
    if (!InSurfaceMode(v)) return false;
    v->RebuildSurfaceCells(true, true);
    return true;
}

// ---------------------------------------------------------------------------
// Symmetry

SymmetryPlane CurrentSymmetryPlane() {
    SymmetryPlane p;
    const int flags = paint::SymmetryFlags & 7;
    p.enabled = flags != 0;
    for (int a = 0; a < 3; ++a) {
        p.signs[a] = (flags >> a) & 1 ? -1.0f : 1.0f;
        // A later axis overwrites an earlier one, so the last flagged axis alone decides the
        // sides, while signs mirrors all flagged axes. Flags of 5 give signs (-1, 1, -1) and the
        // normal (0, 0, 1).
        if ((flags >> a) & 1) p.normal = cVec3(a == 0, a == 1, a == 2);
    }
    p.centre = paint::SymmetryCentre;
    return p;
}

namespace {

// Its own inverse: with the centre at 4 on a flagged axis, 10 goes to -2 and -2 back to 10. An
// axis with sign 1 keeps its coordinate.
cVec3 Mirror(const SymmetryPlane& s, const cVec3& p) {
    return cVec3(s.signs[0] * (p.x - s.centre.x) + s.centre.x, s.signs[1] * (p.y - s.centre.y) + s.centre.y,
                 s.signs[2] * (p.z - s.centre.z) + s.centre.z);
}

// The whole cell is judged by its centre. A centre exactly on the plane is not above it, so it
// belongs to the kept side only when keep is false.
bool CellOnKeptSide(const SymmetryPlane& s, int32_t x, int32_t y, int32_t z, bool keep) {
    const cVec3 centre((x + 0.5f) * kCellEdge, (y + 0.5f) * kCellEdge, (z + 0.5f) * kCellEdge);
    return ((centre - s.centre).Dot(s.normal) > 0) == keep;
}

// Floor, not truncation, so that negative coordinates fall into the right cell: -4 gives -1, where
// truncation would give 0.
int32_t CellOf(float v) { return int32_t(std::floor(v / kCellEdge)); }

void MakeSurfaceSymmetric(VolumeObject& v, const SymmetryPlane& s, bool keep) {
    BackupEveryCell(v);
    WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    // Sorts the triangles into cells by centroid, so the halves can be dropped and copied as whole
    // cells. It also puts the shared ids into the new meshes, and the seam search below depends on
    // those.
    v.RebuildSurfaceCells(false, false);
    // The other half goes; its ids are kept.
    UniHash<uint32_t, uint8_t> removed(3517);
    std::vector<CellKey> source;
    for (const CellKey& k : CellKeys(v)) {
        VoxelCell* cell = v.FindCell(k.x, k.y, k.z);
        if (!cell || !cell->mesh || cell->mesh->vertices.Count() == 0) continue;
        if (CellOnKeptSide(s, k.x, k.y, k.z, keep)) {
            source.push_back(k);
            continue;
        }
        cell = v.GetCell(k.x, k.y, k.z, false, true, false);
        for (int i = 0; i < cell->mesh->vertexIds.Count(); ++i) {
            const uint32_t id = cell->mesh->vertexIds[i] & kVertexIdMask;
            if (!removed.Get(id)) removed.Add(id, 1);
        }
        cell->FreeMesh();
        v.MarkCellChanged(k.x, k.y, k.z, true, false);
    }
    // The kept half, mirrored.
    UniHash<uint32_t, uint32_t> fresh(3517);
    for (const CellKey& k : source) {
        const cVec3 centre((k.x + 0.5f) * kCellEdge, (k.y + 0.5f) * kCellEdge, (k.z + 0.5f) * kCellEdge);
        const cVec3 m = Mirror(s, centre);
        // The target cell follows from the mirrored cell centre. With the plane at x = 3, cell 1
        // has its centre at 12, which mirrors to -6 and so to cell -1.
        const CellKey t{CellOf(m.x), CellOf(m.y), CellOf(m.z)};
        if (CellOnKeptSide(s, t.x, t.y, t.z, keep)) continue;  // a cell on the plane maps onto the kept half
        VoxelCell* from = v.FindCell(k.x, k.y, k.z);
        VoxelCell* to = v.GetCell(t.x, t.y, t.z, true, true, false);
        if (!from || !from->mesh || !to) continue;
        to->EnsureMesh();
        CellMesh* src = from->mesh;
        CellMesh* dst = to->mesh;
        dst->vertices.Free();
        dst->indices.Free();
        dst->vertexIds.Free();
        dst->FreeLayers();
        const int n = src->vertices.Count();
        auto idOf = [&](int i) { return i < src->vertexIds.Count() ? src->vertexIds[i] : 0u; };
        for (int i = 0; i < n; ++i) {
            const uint32_t sid = idOf(i), id = sid & kVertexIdMask;
            uint32_t out;
            bool seam = false;
            if (id && removed.Get(id)) {
                // The seam vertex keeps its id in the copy, which is what joins the two halves
                // into one surface.
                out = id;
                seam = true;
            } else if (const uint32_t* given = id ? fresh.Get(id) : nullptr) {
                out = *given;
            } else {
                out = uint32_t(v.vertexIdPool.Take());
                if (id) fresh.Add(id, out);
            }
            CellVertex c = src->vertices[i];
            const cVec3 p = Mirror(s, cVec3(c.position[0], c.position[1], c.position[2]));
            cVec3 nrm(c.normal[0] * s.signs[0], c.normal[1] * s.signs[1], c.normal[2] * s.signs[2]);
            c.position[0] = p.x, c.position[1] = p.y, c.position[2] = p.z;
            c.normal[0] = nrm.x, c.normal[1] = nrm.y, c.normal[2] = nrm.z;
            // The source vertex is moved as well as the copy, so both end at the same point. With
            // one mirrored axis that point is on the plane: x = 0.5 about 0 mirrors to -0.5, and
            // the mean is 0. Other source cells holding this vertex start from the same values and
            // reach the same mean.
            if (seam) {
                CellVertex& a = src->vertices[i];
                for (int e = 0; e < 3; ++e) {
                    const float mean = 0.5f * (a.position[e] + c.position[e]);
                    a.position[e] = c.position[e] = mean;
                }
                cVec3 sum(a.normal[0] + c.normal[0], a.normal[1] + c.normal[1], a.normal[2] + c.normal[2]);
                const float len = sum.Length();
                // Opposite normals cancel to a zero sum, which is stored as it is to avoid
                // dividing by zero.
                if (len > 0) sum *= 1.0f / len;
                a.normal[0] = c.normal[0] = sum.x, a.normal[1] = c.normal[1] = sum.y, a.normal[2] = c.normal[2] = sum.z;
            }
            dst->vertices.Add(c);
            dst->vertexIds.Add(out | (sid & kLatticeEdgeIdBit));
        }
        for (int t3 = 0; t3 + 2 < src->indices.Count(); t3 += 3) {
            uint16_t a = src->indices[t3], b = src->indices[t3 + 1], c = src->indices[t3 + 2];
            auto onSeam = [&](uint16_t i) { return i < n && removed.Get(idOf(i) & kVertexIdMask) != nullptr; };
            // A triangle with all its corners on the seam would coincide with its own mirror
            // image. The copy is collapsed to 0, 0, 0, which keeps the index count, and only the
            // source triangle remains visible.
            if (onSeam(a) && onSeam(b) && onSeam(c)) a = b = c = 0;
            // Mirroring one axis reverses the winding, so the second and third corners are swapped
            // to keep the face pointing outwards.
            dst->indices.Add(a), dst->indices.Add(c), dst->indices.Add(b);
        }
        for (int l = 0; l < src->layers.Count(); ++l) {
            const CellMeshLayer& sl = src->layers[l];
            CellMeshLayer* dl = dst->GetLayer(sl.Key);
            if (!dl) continue;
            for (int i = 0; i < n && i < sl.Colors.Count() && i < dl->Colors.Count(); ++i) dl->Colors[i] = sl.Colors[i];
            dl->Specular.Free();
            for (int i = 0; i < sl.Specular.Count(); ++i) dl->Specular.Add(sl.Specular[i]);
            dl->Emissive.Free();
            for (int i = 0; i < sl.Emissive.Count(); ++i) dl->Emissive.Add(sl.Emissive[i]);
        }
        // The source bounds are renewed too, because the seam step may have moved vertices of the
        // source mesh.
        from->UpdateMeshBounds(src->vertices);
        to->UpdateMeshBounds(dst->vertices);
        v.MarkCellChanged(k.x, k.y, k.z, true, false);
        v.MarkCellChanged(t.x, t.y, t.z, true, false);
    }
}

void MakeVoxelSymmetric(VolumeObject& v, SymmetryPlane s, bool keep) {
    // A whole-number centre makes lattice points mirror onto lattice points: 5.7 becomes 5, and
    // sample 3 then takes its value from sample 7. The plane is a copy, so the caller's centre is
    // unchanged.
    s.centre = cVec3(std::trunc(s.centre.x), std::trunc(s.centre.y), std::trunc(s.centre.z));
    CellMask marked;
    std::vector<CellKey> list;
    // Lists each cell once, though the neighbourhoods marked below overlap heavily.
    auto mark = [&](int32_t x, int32_t y, int32_t z) {
        if (marked.Test(x, y, z)) return;
        marked.Set(x, y, z, true);
        list.push_back({x, y, z});
    };
    for (const CellKey& k : CellKeys(v)) {
        // Cells on the other side are listed even if nothing mirrors onto them, since their old
        // content has to be replaced as well.
        if (!CellOnKeptSide(s, k.x, k.y, k.z, keep)) {
            mark(k.x, k.y, k.z);
            continue;
        }
        const cVec3 m = Mirror(s, cVec3((k.x + 0.5f) * kCellEdge, (k.y + 0.5f) * kCellEdge, (k.z + 0.5f) * kCellEdge));
        const int32_t cx = CellOf(m.x), cy = CellOf(m.y), cz = CellOf(m.z);
        // A mirrored cell need not line up with the cell grid. About 5, the span 8 to 16 of cell 1
        // becomes -6 to 2, which touches cells -1 and 0. Taking the neighbours on each axis covers
        // such overlaps; kept cells caught by this lose nothing, because their kept samples are
        // skipped below.
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) mark(cx + dx, cy + dy, cz + dz);
    }
    SampleCache cache;
    for (const CellKey& k : list) {
        VoxelCell* cell = v.GetCell(k.x, k.y, k.z, true, true, false);
        if (!cell) continue;
        // A cell without a sample block needs a filled one first, because only the samples off the
        // kept side are overwritten and the rest must hold their present values.
        cell->EnsureSamples(kAllocateSamples | kFillSamples, false);
        if (!cell->samples) continue;
        for (int kz = 0; kz < kSamplesPerEdge; ++kz)
            for (int jy = 0; jy < kSamplesPerEdge; ++jy)
                for (int ix = 0; ix < kSamplesPerEdge; ++ix) {
                    const cVec3 q(float(k.x * kCellEdge + ix), float(k.y * kCellEdge + jy), float(k.z * kCellEdge + kz));
                    // Samples on the kept side are the source and stay untouched. A point off the
                    // plane mirrors to the kept side, so its read does not meet a value already
                    // rewritten here, and the order of the cells does not matter.
                    if (((q - s.centre).Dot(s.normal) > 0) == keep) continue;
                    const cVec3 m = Mirror(s, q);
                    // The mirrored coordinates are whole numbers held as floats; rounding turns
                    // them into indices without losing one to a value such as 6.9999.
                    cell->samples[ix + kSamplesPerEdge * (jy + kSamplesPerEdge * kz)] = v.GetLatticeSample(
                        int32_t(std::lround(m.x)), int32_t(std::lround(m.y)), int32_t(std::lround(m.z)), cache, true);
                }
        cell->CompactIfUniform(true, false);
        v.MarkCellChanged(k.x, k.y, k.z, false, false);
    }
    v.changedMark = 1;
}

}  // namespace

// True for the side the normal points to; a point on the plane counts as the other side. The point
// must be in volume space, like the plane's centre.
bool KeptSymmetrySide(const SymmetryPlane& s, const cVec3& pointInVolume) {
    return (pointInVolume - s.centre).Dot(s.normal) > 0;
}

void VolumeObject::MakeSymmetric() {
    const SymmetryPlane s = CurrentSymmetryPlane();
    if (!s.enabled) return;
    WaitForSurfaceJob();
    // The half under the cursor is the one that survives. The anchor is in world space and is
    // converted first, because the plane is given in the volume's own space.
    cVec3 picked = VoxelCursor.anchor;
    WorldToVolume(picked);
    const bool keep = KeptSymmetrySide(s, picked);
    if (surfaceMode) {
        MakeSurfaceSymmetric(*this, s, keep);
    } else {
        MakeVoxelSymmetric(*this, s, keep);
        // The cells keep their state from before for the step that undoes
        // the change.
        WriteVoxelUndoStep(nullptr, nullptr, 0, nullptr);
    }
    CommitVolumeBackups();
}

void MakeVolumeSymmetric(VolumeObject* volume) {
    if (volume) volume->MakeSymmetric();
}

}  // namespace voxel
