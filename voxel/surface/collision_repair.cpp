// Collision repair of the working mesh: faces that cut through other faces
// (found with the face tree) and faces on broken or folded edges are
// removed, and the holes they leave are closed again by weighted ear
// clipping. With loop joining, two holes linked by an intersection become
// one loop first, so that the filling builds a tube and the colliding sheets
// fuse; without it every hole is closed by itself.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cfloat>

#include "voxel/surface/face_tree.h"
#include "voxel/surface/holes.h"
#include "voxel/surface/predicates.h"
#include "voxel/settings/tables.h"
#include "voxel/core/volume.h"

namespace voxel {

using comms::cVec3;

namespace {

using LinkTable = UniHash<VertexId, FaceIds>;
using EdgeTable = UniHash<UniKey2, FaceRef>;
using BoundaryTable = UniHash<VertexId, VertexId>;
using VertexLoopTable = UniHash<VertexId, int32_t>;
using ShellTable = UniHash<int32_t, VertexId>;
using VertexShellTable = UniHash<VertexId, int32_t>;

constexpr int kRepairCycles = 4;
constexpr int kRepairLoopLimit = 10000000;
constexpr float kPiExact = float(3.141592653589793);
// Ears spanning two former loops are this much cheaper than others.
constexpr float kCrossLoopWeight = 0.01f;
constexpr float kReflexPenalty = 1000.0f;

inline SurfaceVertex& Record(VertexId id) { return SurfaceVertexTable::At(id); }
inline bool Pinned(VertexId id) { return Record(id).Boundary(); }
inline bool NeedsRepair(VertexId id) { return Record(id).Has(kStateNeedsRepair); }


// The working tables of one repair; kept between calls so that a repair
// after every dab allocates nothing once they have grown.
struct RepairTables {
    LinkTable links{kEditTableBuckets};
    FaceHitTable hits{64};
    BoundaryTable boundary{kEditTableBuckets};
    HoleLoopTable loops{kEditTableBuckets};
    VertexLoopTable vertexLoops{kEditTableBuckets};
    ShellTable shells{kEditTableBuckets};
    VertexShellTable vertexShells{kEditTableBuckets};
    DynArray<int32_t> loopList, innerShells;
    DynArray<VertexTriple> newFaces;
    DynArray<uint8_t> doomed;
    DynArray<VertexId> first, second;
    // The intersection queries of step 2: each face's corners and box, its
    // place in faces, and what the batch found.
    DynArray<FaceIds> queryIds;
    DynArray<VolumeBox> queryBoxes;
    DynArray<int32_t> queryFaces, foundStart;
    DynArray<FaceHit> found;

    void Reset() {
        links.Reset();
        shells.Reset();
        vertexShells.Reset();
        innerShells.NValues = 0;
    }
};

RepairTables& Tables() {
    static RepairTables tables;
    return tables;
}

// Backs up, once per cell of the mask, every cell the build recorded for
// the vertex (a vertex may lie in several cells; the face being changed
// sits in one of them).
void BackUpVertexCells(SurfaceEditMesh& mesh, VertexId id, CellMask& backedUp) {
    if (!mesh.volume) return;
    UniHash<VertexId, CellCoords>::Iterator it;
    mesh.vertexCellCoords.BeginKey(id, it);
    while (const CellCoords* c = mesh.vertexCellCoords.NextValue(it)) {
        if (backedUp.Test(c->x, c->y, c->z)) continue;
        mesh.volume->GetCell(c->x, c->y, c->z, false, true);
        backedUp.Set(c->x, c->y, c->z, true);
    }
}

// Takes the face out of edgeFaces (only its own entries: a second face on a
// doubled edge keeps its entry) and makes it degenerate in its cell mesh;
// the triangle pass of the write-back drops it.
void RemoveFace(SurfaceEditMesh& mesh, const FaceRef& face, const VertexId c[3]) {
    RemoveFaceEdges(mesh, face, c);
    uint16_t* in = &face.mesh->indices[face.firstIndex];
    in[0] = in[1] = in[2] = 0;
}

// Removes the faces flagged in doomed (one flag per entry of faces) and
// compacts faces, keeping its order.
void RemoveDoomedFaces(SurfaceEditMesh& mesh, const DynArray<uint8_t>& doomed) {
    int kept = 0;
    for (int i = 0; i < mesh.faces.NValues; ++i) {
        const FaceRef face = mesh.faces[i];
        VertexId c[3];
        if (doomed[i] && FaceCornerIds(face, c)) {
            RemoveFace(mesh, face, c);
            continue;
        }
        mesh.faces[kept++] = face;
    }
    mesh.faces.NValues = kept;
}

// Whether the face sits on an edge that does not have exactly one face on
// each side (unless both its ends are pinned), or is folded onto a
// neighbour (two of its edges lead to the same face). Reads only.
bool IsBroken(const SurfaceEditMesh& mesh, const FaceRef& face) {
    VertexId c[3];
    if (!FaceCornerIds(face, c)) return true;
    const FaceRef* across[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < 3; ++k) {
        const VertexId a = c[k], b = c[(k + 1) % 3];
        // The reverse edge's first face and its count in one walk.
        EdgeTable::Iterator it;
        mesh.edgeFaces.BeginKey(EdgeKey(b, a), it);
        across[k] = mesh.edgeFaces.NextValue(it);
        if (Pinned(a) && Pinned(b)) continue;
        // Counted up to three: any more make the face broken all the same.
        int reverse = across[k] ? 1 : 0;
        while (reverse > 0 && reverse < 3 && mesh.edgeFaces.NextValue(it)) ++reverse;
        if (mesh.edgeFaces.Count(EdgeKey(a, b)) + reverse != 2) return true;
    }
    for (int k = 0; k < 3; ++k) {
        const FaceRef *x = across[k], *y = across[(k + 1) % 3];
        if (x && y && SameFace(*x, *y)) return true;
    }
    return false;
}

// Step 1: the broken and folded faces go. All are found before any goes, so
// that a removal does not make its neighbours look broken in turn; the
// finding reads only and runs in parallel, the backups and removals follow
// in list order. False, with nothing removed, at a face without a cell mesh
// (the backups of the broken faces before it are made).
bool RemoveBrokenFaces(SurfaceEditMesh& mesh, bool backupCells, CellMask& backedUp, DynArray<uint8_t>& doomed) {
    const int n = mesh.faces.NValues;
    doomed.NValues = 0;
    doomed.AddCopies(0, n);
    // Every record the workers read exists before they start.
    if (mesh.volume) SurfaceVertexTable::Cover(mesh.volume->vertexIdPool.lastIssued + 1);
    tbb::parallel_for(tbb::blocked_range<int>(0, n, 512), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i)
            if (const FaceRef& face = mesh.faces[i]; face.mesh) doomed[i] = uint8_t(IsBroken(mesh, face));
    });
    for (int i = 0; i < n; ++i) {
        const FaceRef& face = mesh.faces[i];
        if (!face.mesh) return false;
        VertexId c[3];
        if (doomed[i] && backupCells && FaceCornerIds(face, c)) BackUpVertexCells(mesh, c[0], backedUp);
    }
    RemoveDoomedFaces(mesh, doomed);
    return true;
}

// Step 2 one face after the other, for a tree that BuildFaceTree did not
// lay out for the batch queries.
bool FindLinkedIntersectionsOneByOne(SurfaceEditMesh& mesh, RepairTables& t) {
    bool found = false;
    for (int i = 0; i < mesh.faces.NValues; ++i) {
        const FaceRef& face = mesh.faces[i];
        VertexId c[3];
        if (!FaceCornerIds(face, c)) continue;
        VolumeBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
        for (const VertexId id : c) box.Grow(&Record(id).position.x);
        t.hits.Reset();
        VertexId last[3] = {0, 0, 0};
        if (FaceTree::QueryIntersections(mesh.faceTreeRoot, box, face, last, t.hits, mesh) == 0) continue;
        if (Pinned(c[0]) || Pinned(c[1]) || Pinned(c[2]) || Pinned(last[0]) || Pinned(last[1]) || Pinned(last[2]))
            continue;
        VertexId s[3] = {c[0], c[1], c[2]};
        std::sort(s, s + 3);
        const UniKey3 key{uint32_t(s[0]), uint32_t(s[1]), uint32_t(s[2])};
        const FaceIds self{{c[0], c[1], c[2]}};
        FaceHitTable::Iterator it;
        t.hits.BeginKey(key, it);
        while (const FaceIds* cut = t.hits.NextValue(it))
            for (const VertexId id : cut->v) t.links.Add(id, self);
        for (const VertexId corner : c) {
            t.hits.BeginKey(key, it);
            while (const FaceIds* cut = t.hits.NextValue(it)) t.links.Add(corner, *cut);
        }
        for (int k = 0; k < 3; ++k) face.mesh->vertexIds[face.mesh->indices[face.firstIndex + k]] |= kVertexChangedMark;
        found = true;
    }
    return found;
}

// Step 2: every face queries the face tree; the faces it cuts (and it
// itself) are linked to the vertices around them. Whether any intersection
// was found. The queries run together in parallel; their marks and links
// are then made face by face in list order, as one query after the other
// would make them.
bool FindLinkedIntersections(SurfaceEditMesh& mesh, RepairTables& t) {
    if (!mesh.faceTreeRoot) return false;
    t.queryIds.NValues = 0;
    t.queryBoxes.NValues = 0;
    t.queryFaces.NValues = 0;
    for (int i = 0; i < mesh.faces.NValues; ++i) {
        FaceIds q;
        if (!FaceCornerIds(mesh.faces[i], q.v)) continue;
        VolumeBox box{{1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}};
        for (const VertexId id : q.v) box.Grow(&Record(id).position.x);
        t.queryIds.Add(q);
        t.queryBoxes.Add(box);
        t.queryFaces.Add(i);
    }
    if (!FaceTree::QueryAll(mesh, t.queryIds.Values, t.queryBoxes.Values, t.queryIds.NValues, t.found, t.foundStart))
        return FindLinkedIntersectionsOneByOne(mesh, t);
    bool found = false;
    for (int k = 0; k < t.queryIds.NValues; ++k) {
        const int begin = t.foundStart[k], end = t.foundStart[k + 1];
        if (begin == end) continue;
        const VertexId* c = t.queryIds[k].v;
        // The marks of the triangle test, hit after hit.
        for (int h = begin; h < end; ++h)
            for (int j = 0; j < 3; ++j) {
                SurfaceVertex& r = Record(c[j]);
                r.ClearFlags(kStateSideAbove | kStateSideBelow);
                r.AddFlags((t.found[h].sides[j] ? kStateSideAbove : kStateSideBelow) | kStateNeedsRepair);
            }
        const VertexId* last = t.found[end - 1].ids.v;
        if (Pinned(c[0]) || Pinned(c[1]) || Pinned(c[2]) || Pinned(last[0]) || Pinned(last[1]) || Pinned(last[2]))
            continue;
        const FaceIds self{{c[0], c[1], c[2]}};
        for (int h = begin; h < end; ++h)
            for (const VertexId id : t.found[h].ids.v) t.links.Add(id, self);
        for (int j = 0; j < 3; ++j)
            for (int h = begin; h < end; ++h) t.links.Add(c[j], t.found[h].ids);
        const FaceRef& face = mesh.faces[t.queryFaces[k]];
        for (int j = 0; j < 3; ++j) face.mesh->vertexIds[face.mesh->indices[face.firstIndex + j]] |= kVertexChangedMark;
        found = true;
    }
    return found;
}

// Appends the loop as a closed walk from its first occurrence of start:
// start, the vertices after it, those before it, start again.
void AppendFrom(DynArray<VertexId>& loop, VertexId start, HoleLoopTable& loops, int32_t key) {
    DropClosingId(loop);
    int at = 0;
    while (at < loop.NValues && loop[at] != start) ++at;
    if (at == loop.NValues) at = 0;
    for (int k = 0; k < loop.NValues; ++k) loops.Add(key, uint32_t(loop[(at + k) % loop.NValues]));
    loops.Add(key, uint32_t(start));
}

// A loop of the vertex other than loop that is still listed, -1 when none.
int32_t OtherListedLoop(const VertexLoopTable& vertexLoops, VertexId id, int32_t loop, const DynArray<int32_t>& list) {
    VertexLoopTable::Iterator it;
    vertexLoops.BeginKey(id, it);
    while (const int32_t* l = vertexLoops.NextValue(it))
        if (*l != loop && list.IndexOf(*l) >= 0) return *l;
    return -1;
}

// Step 5.6: each loop is joined with the loops its vertices are linked to,
// at the pair that sees the linked face under the largest solid angle.
// Whether any loops were joined.
bool JoinLinkedLoops(RepairTables& t) {
    bool joined = false;
    for (int li = 0; li < t.loopList.NValues;) {
        const int32_t loop = t.loopList[li];
        LoopVertices(t.loops, loop, t.first);
        float best = FLT_MIN;
        VertexId bestX = -1, bestY = -1;
        int32_t other = -1;
        for (int i = 0; i < t.first.NValues; ++i) {
            const VertexId x = t.first[i];
            const cVec3& px = Record(x).position;
            LinkTable::Iterator it;
            t.links.BeginKey(x, it);
            while (const FaceIds* face = t.links.NextValue(it))
                for (int j = 0; j < 3; ++j) {
                    const VertexId y = face->v[j];
                    if (!Record(y).Has(kStateFixedMark)) continue;
                    const int32_t l2 = OtherListedLoop(t.vertexLoops, y, loop, t.loopList);
                    if (l2 < 0) continue;
                    const float a = TriangleSolidAngle(Record(y).position, px, Record(face->v[(j + 1) % 3]).position,
                                                       Record(face->v[(j + 2) % 3]).position);
                    if (a > best) best = a, bestX = x, bestY = y, other = l2;
                }
        }
        if (other < 0) {
            ++li;
            continue;
        }
        LoopVertices(t.loops, other, t.second);
        t.loops.RemoveNth(loop, -1);
        t.loops.RemoveNth(other, -1);
        AppendFrom(t.first, bestX, t.loops, loop);
        AppendFrom(t.second, bestY, t.loops, loop);
        // The joined loop's former vertices keep their old loop numbers, so
        // that the filling can tell ears spanning the two.
        if (const int i = t.loopList.IndexOf(other); i >= 0) {
            t.loopList.RemoveRange(i, 1);
            if (i < li) --li;
        }
        joined = true;
    }
    return joined;
}

float WeightedEarCost(const void* context, VertexId prev, VertexId apex, VertexId next) {
    const auto& vertexLoops = *static_cast<const VertexLoopTable*>(context);
    const int32_t* a = vertexLoops.Get(prev);
    const int32_t* b = vertexLoops.Get(next);
    const float angle = SignedVertexAngle(apex, prev, next);
    float cost = angle * (a && b && *a == *b ? 1.0f : kCrossLoopWeight);
    if (angle > kPiExact) cost *= kReflexPenalty;
    return cost;
}

}  // namespace

void SurfaceEditMesh::FillLoops(const UniHash<int32_t, uint32_t>& loops, const UniHash<VertexId, int32_t>& vertexLoops,
                                DynArray<VertexTriple>& out, const DynArray<int32_t>& loopList, int maxLoopSize) {
    DynArray<VertexId>& loop = Tables().first;
    for (int k = 0; k < loopList.NValues; ++k) {
        if (k > 0 && loopList[k] == loopList[k - 1]) continue;
        LoopVertices(loops, loopList[k], loop);
        DropClosingId(loop);
        if (loop.NValues < maxLoopSize) ClipEars(loop, out, WeightedEarCost, &vertexLoops, true);
    }
}

int SurfaceEditMesh::ClassifyShells(UniHash<int32_t, VertexId>& shellVertices,
                                    UniHash<VertexId, int32_t>& vertexShells, DynArray<int32_t>& innerShells) {
    const int n = faces.NValues;
    // Vertex -> the faces around it, to flood through shared vertices.
    UniHash<VertexId, int32_t> around(uint32_t(std::max(64, n)));
    DynArray<int32_t> shellOf, stack;
    shellOf.AddCopies(-1, n);
    for (int i = 0; i < n; ++i) {
        VertexId c[3];
        if (!FaceCornerIds(faces[i], c)) {
            shellOf[i] = -2;  // not a face: in no shell
            continue;
        }
        for (const VertexId id : c) {
            around.Add(id, i);
            Record(id).ClearFlags(kStateShellMark);
        }
    }
    auto inZone = [](const VertexId c[3]) {
        int sided = 0;
        for (int k = 0; k < 3; ++k) sided += Record(c[k]).Has(kStateSideAbove | kStateSideBelow);
        return sided == 3;
    };
    auto enter = [&](VertexId id, int32_t shell) {
        SurfaceVertex& r = Record(id);
        if (r.Has(kStateShellMark)) return;
        r.AddFlags(kStateShellMark);
        shellVertices.Add(shell, id);
        vertexShells.Add(id, shell);
        stack.Add(id);
    };
    int32_t shells = 0;
    for (int seed = 0; seed < n; ++seed) {
        if (shellOf[seed] != -1) continue;
        const int32_t shell = shells++;
        shellOf[seed] = shell;
        VertexId c[3];
        FaceCornerIds(faces[seed], c);
        for (const VertexId id : c) enter(id, shell);
        while (stack.NValues > 0) {
            const VertexId v = stack[--stack.NValues];
            UniHash<VertexId, int32_t>::Iterator it;
            around.BeginKey(v, it);
            while (const int32_t* f = around.NextValue(it)) {
                if (shellOf[*f] != -1) continue;
                VertexId d[3];
                FaceCornerIds(faces[*f], d);
                if (inZone(d)) continue;
                shellOf[*f] = shell;
                for (const VertexId id : d) enter(id, shell);
            }
        }
    }
    for (int32_t s = 0; s < shells; ++s) {
        int below = 0, above = 0;
        UniHash<int32_t, VertexId>::Iterator it;
        shellVertices.BeginKey(s, it);
        while (const VertexId* id = shellVertices.NextValue(it)) {
            const SurfaceVertex& r = Record(*id);
            if (r.Has(kStateSideBelow))
                ++below;
            else if (r.Has(kStateSideAbove))
                ++above;
        }
        if (below > above) innerShells.Add(s);
    }
    return shells;
}

void SurfaceEditMesh::RemoveInnerShells(const UniHash<VertexId, int32_t>& vertexShells,
                                        const DynArray<int32_t>& innerShells, CellMask& backedUp) {
    DynArray<uint8_t>& doomed = Tables().doomed;
    doomed.NValues = 0;
    for (int i = 0; i < faces.NValues; ++i) {
        VertexId c[3];
        bool inner = false;
        if (FaceCornerIds(faces[i], c))
            for (int k = 0; k < 3 && !inner; ++k) {
                const int32_t* shell = vertexShells.Get(c[k]);
                inner = shell && innerShells.IndexOf(*shell) >= 0;
                if (inner) BackUpVertexCells(*this, c[k], backedUp);
            }
        doomed.Add(uint8_t(inner));
    }
    RemoveDoomedFaces(*this, doomed);
}

int SurfaceEditMesh::RepairSelfIntersections(bool joinLoops, bool backupCells) {
    RepairTables& t = Tables();
    t.Reset();
    CellMask backedUp;
    if (!RemoveBrokenFaces(*this, backupCells, backedUp, t.doomed)) return 0;
    if (!FindLinkedIntersections(*this, t)) return 0;
    if (backupCells) ClassifyShells(t.shells, t.vertexShells, t.innerShells);

    const NewFaceRule rule{0u, true, true, true};
    int cycle = 0;
    while (cycle < kRepairCycles) {
        bool work = false;
        const int allowed = joinLoops && cycle == 0 ? 2 : 0;
        t.doomed.NValues = 0;
        for (int i = 0; i < faces.NValues; ++i) {
            VertexId c[3];
            bool doomed = false;
            if (FaceCornerIds(faces[i], c)) {
                const int marked = NeedsRepair(c[0]) + NeedsRepair(c[1]) + NeedsRepair(c[2]);
                doomed = marked > allowed && !Pinned(c[0]) && !Pinned(c[1]) && !Pinned(c[2]);
                // Every cell changed later on is backed up now: the cells of
                // the marked faces in the first cycle, those of each face
                // removed in a later one.
                if (backupCells && (doomed || (cycle == 0 && marked > 0))) BackUpVertexCells(*this, c[0], backedUp);
            }
            t.doomed.Add(uint8_t(doomed));
        }
        RemoveDoomedFaces(*this, t.doomed);
        if (backupCells && cycle == 0) RemoveInnerShells(t.vertexShells, t.innerShells, backedUp);

        t.boundary.Reset();
        t.loops.Reset();
        t.vertexLoops.Reset();
        t.loopList.NValues = 0;
        t.newFaces.NValues = 0;
        CollectOpenEdges(*this, false, t.boundary, true);
        ChainHoleLoops(t.boundary, t.loops, t.vertexLoops, t.loopList);
        if (joinLoops && cycle == 0 && t.loopList.NValues >= 2) work |= JoinLinkedLoops(t);
        FillLoops(t.loops, t.vertexLoops, t.newFaces, t.loopList, kRepairLoopLimit);
        DropRepeatedTriples(t.newFaces);
        if (backupCells)
            for (const VertexTriple& f : t.newFaces) BackUpVertexCells(*this, f.v[0], backedUp);
        vertexCells.GrowIfLoaded();
        edgeFaces.GrowIfLoaded();
        if (AddTriangles(*this, t.newFaces, 0.0f, rule) > 0) work = true;
        ++cycle;
        if (!work) break;
    }
    return cycle;
}

}  // namespace voxel
