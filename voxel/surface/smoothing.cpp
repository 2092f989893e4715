// Relaxation and smoothing of the working mesh (see smoothing.h).
#include "voxel/surface/smoothing.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "voxel/surface/level_queue.h"

namespace voxel {

using comms::cVec3;

namespace {

using CellTable = UniHash<VertexId, VertexCellRef>;
using EdgeTable = UniHash<UniKey2, FaceRef>;

CellVertex& CopyOf(const VertexCellRef& r) { return r.mesh->vertices[r.localIndex]; }
cVec3 PositionOf(const CellVertex& v) { return cVec3(v.position[0], v.position[1], v.position[2]); }
cVec3 NormalOf(const CellVertex& v) { return cVec3(v.normal[0], v.normal[1], v.normal[2]); }
void SetPosition(CellVertex& v, const cVec3& p) { v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z; }
void ZeroNormal(CellVertex& v) { v.normal[0] = v.normal[1] = v.normal[2] = 0; }
float PinWeight(const CellVertex& v) { return float(v.freeze) / 65535.0f; }

// The first cell copy of a vertex, null when it has none.
const CellVertex* FirstCopy(const SurfaceEditMesh& mesh, VertexId id) {
    const VertexCellRef* r = mesh.vertexCells.Get(id);
    return r ? &CopyOf(*r) : nullptr;
}

// Who takes part, by the record.
bool Member(const SurfaceVertex& r) { return r.Has(kStateMember) && !r.Boundary(); }
bool MemberFree(const SurfaceVertex& r) { return Member(r) && !r.Kept(); }
bool RelaxMarked(const SurfaceVertex& r) { return r.Has(kStateRelaxMark) && !r.Boundary() && !r.Kept(); }

template <class Visit>
void ForEachCopy(const SurfaceEditMesh& mesh, const Visit& visit) {
    CellTable::Iterator it;
    mesh.vertexCells.Begin(it);
    while (const CellTable::Node* n = mesh.vertexCells.NextNode(it)) visit(n->key, n->value);
}

template <class Visit>
void ForEachEdge(const SurfaceEditMesh& mesh, const Visit& visit) {
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const EdgeTable::Node* n = mesh.edgeFaces.NextNode(it))
        visit(VertexId(n->key.k1), VertexId(n->key.k2), n->value);
}

// Zeroes the sums of the eligible vertices (with resetValence their
// valences too), then adds every neighbour's first copy to them; with
// countValence each neighbour found counts 1.
template <class Eligible>
void SumNeighbours(SurfaceEditMesh& mesh, const Eligible& eligible, bool countValence) {
    ForEachCopy(mesh, [&](VertexId id, const VertexCellRef&) {
        SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (!eligible(r)) return;
        r.position.Set(0, 0, 0);
        if (countValence) r.valence = 0;
    });
    ForEachEdge(mesh, [&](VertexId a, VertexId b, const FaceRef&) {
        SurfaceVertex& r = SurfaceVertexTable::At(a);
        if (!eligible(r)) return;
        const CellVertex* nb = FirstCopy(mesh, b);
        if (!nb) return;
        r.position += PositionOf(*nb);
        if (countValence) ++r.valence;
    });
}

// Every eligible vertex's record takes its copy's position (the last copy
// visited wins; the copies of one vertex move alike).
template <class Eligible>
void CopyPositionsBack(SurfaceEditMesh& mesh, const Eligible& eligible) {
    ForEachCopy(mesh, [&](VertexId id, const VertexCellRef& ref) {
        SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (eligible(r)) r.position = PositionOf(CopyOf(ref));
    });
}

// What Smooth hands its jobs; one smoothing at a time. Every copy of a
// vertex is moved from its first copy's place and normal, taken before the
// jobs start, so that the copies land together: moved each from its own
// normal, the copies in neighbouring cells (whose normals the brushes leave
// a little apart) drifted apart and tore the skin along the cells' borders.
struct SmoothEntry {
    VertexId id;
    CellMesh* mesh;
    uint16_t localIndex;
    cVec3 position, normal;
    float pin;
};
const std::vector<SmoothEntry>* SmoothEntries = nullptr;
float SmoothStrength = 0;
bool SmoothWithFalloff = false;

float FalloffAt(const cVec3& p, bool useFalloff) { return useFalloff ? paint::DabList.MaxLinearFalloff(p) : 1.0f; }

// The entry's copy, its vertex's first copy as it stood, and the neighbour
// mean when the jobs may move it.
bool SmoothInputs(int i, CellVertex*& copy, const SmoothEntry*& first, cVec3& mean) {
    const SmoothEntry& e = (*SmoothEntries)[size_t(i)];
    const SurfaceVertex& r = SurfaceVertexTable::At(e.id);
    copy = &e.mesh->vertices[e.localIndex];
    first = &e;
    if (!MemberFree(r) || r.valence == 0 || !(e.normal.LengthSq() > 0)) return false;
    mean = r.position * (1.0f / float(r.valence));
    return true;
}

}  // namespace

void Relax(SurfaceEditMesh& mesh) {
    SumNeighbours(mesh, RelaxMarked, true);
    ForEachCopy(mesh, [&](VertexId id, const VertexCellRef& ref) {
        const SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (!RelaxMarked(r) || r.valence == 0) return;
        CellVertex& v = CopyOf(ref);
        const cVec3 p = PositionOf(v);
        const float w = PinWeight(v);
        SetPosition(v, p * w + (r.position + p * 6.0f) * ((1.0f - w) / float(r.valence + 6)));
    });
    // The first copy met gives the record its values and ends the vertex's
    // turn; its other copies moved alike.
    ForEachCopy(mesh, [&](VertexId id, const VertexCellRef& ref) {
        SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (!RelaxMarked(r)) return;
        const CellVertex& v = CopyOf(ref);
        r.position = PositionOf(v);
        r.normal = NormalOf(v);
        r.ClearFlags(kStateRelaxMark);
    });
}

void SmoothVertexJob(int begin, int end) {
    for (int i = begin; i < end; ++i) {
        CellVertex* v;
        const SmoothEntry* e;
        cVec3 m;
        if (!SmoothInputs(i, v, e, m)) continue;
        const cVec3 p = e->position;
        const float f = FalloffAt(p, SmoothWithFalloff);
        const float w = e->pin;
        SetPosition(*v, p * w + (m * f + p * (1.0f - f)) * (1.0f - w));
        ZeroNormal(*v);
    }
}

void SmoothVertexTangentJob(int begin, int end) {
    for (int i = begin; i < end; ++i) {
        CellVertex* v;
        const SmoothEntry* e;
        cVec3 m;
        if (!SmoothInputs(i, v, e, m)) continue;
        const cVec3 p = e->position, nrm = e->normal;
        const cVec3 d = m - p;
        const cVec3 dn = ProjectOnto(d, nrm);
        const float f = FalloffAt(p, SmoothWithFalloff);
        SetPosition(*v, (m - dn * SmoothStrength) * f + p * (1.0f - f));
        ZeroNormal(*v);
    }
}

void Smooth(SurfaceEditMesh& mesh, float strength, bool tangentPreserving, bool useFalloff) {
    SumNeighbours(mesh, Member, false);
    std::vector<SmoothEntry> entries;
    entries.reserve(size_t(mesh.vertexCells.NodesInUse()));
    ForEachCopy(mesh, [&](VertexId id, const VertexCellRef& ref) {
        const CellVertex* first = FirstCopy(mesh, id);
        const CellVertex& from = first ? *first : CopyOf(ref);
        entries.push_back({id, ref.mesh, ref.localIndex, PositionOf(from), NormalOf(from), PinWeight(from)});
    });
    if (!entries.empty()) {
        SmoothEntries = &entries;
        SmoothStrength = strength;
        SmoothWithFalloff = useFalloff;
        tbb::parallel_for(tbb::blocked_range<int>(0, int(entries.size()), 1),
                          [tangentPreserving](const tbb::blocked_range<int>& r) {
                              if (tangentPreserving)
                                  SmoothVertexTangentJob(r.begin(), r.end());
                              else
                                  SmoothVertexJob(r.begin(), r.end());
                          });
        SmoothEntries = nullptr;
    }
    CopyPositionsBack(mesh, Member);
}

void SmoothByFaceCentroids(SurfaceEditMesh& mesh, bool tangentPreserving, bool useFalloff) {
    int k = 0;
    ForEachCopy(mesh, [&](VertexId id, const VertexCellRef&) {
        SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (!Member(r)) return;
        r.position.Set(0, 0, 0);
        ++k;
    });
    UniHash<VertexId, float> areas(uint32_t(k + 1));
    ForEachEdge(mesh, [&](VertexId a, VertexId, const FaceRef& face) {
        SurfaceVertex& r = SurfaceVertexTable::At(a);
        if (!Member(r) || !face.mesh || face.firstIndex < 0 || face.firstIndex + 2 >= face.mesh->indices.Count()) return;
        const CellMesh& m = *face.mesh;
        cVec3 p[3];
        for (int c = 0; c < 3; ++c) {
            const int local = m.indices[face.firstIndex + c];
            if (local >= m.vertices.Count() || local >= m.vertexIds.Count()) return;
            const CellVertex* copy = FirstCopy(mesh, StoredVertexId(m.vertexIds[local]));
            p[c] = PositionOf(copy ? *copy : m.vertices[local]);
        }
        const float area = cVec3::Cross(p[1] - p[0], p[2] - p[0]).Length() * 0.5f;
        *areas.Get(a, 0, true) += area;
        r.position += (p[0] + p[1] + p[2]) * (area / 3.0f);
    });
    ForEachCopy(mesh, [&](VertexId id, const VertexCellRef& ref) {
        const SurfaceVertex& r = SurfaceVertexTable::At(id);
        const float* area = areas.Get(id);
        // A zero area sum (only degenerate triangles) has no centroid.
        if (!MemberFree(r) || r.valence == 0 || !(r.position.LengthSq() > 0) || !area || !(*area > 0)) return;
        CellVertex& v = CopyOf(ref);
        const cVec3 p = PositionOf(v), nrm = NormalOf(v);
        cVec3 c = r.position * (1.0f / *area);
        // Without a normal there is no tangent plane to keep.
        if (tangentPreserving && nrm.LengthSq() > 0) c -= ProjectOnto(c - p, nrm);
        const float f = FalloffAt(p, useFalloff);
        SetPosition(v, p * (1.0f - f) + c * f);
        ZeroNormal(v);
    });
    CopyPositionsBack(mesh, Member);
}

void SmoothToNeighbourMean(SurfaceEditMesh& mesh) {
    SumNeighbours(mesh, Member, true);
    ForEachCopy(mesh, [&](VertexId id, const VertexCellRef& ref) {
        const SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (Member(r) && r.valence > 0) SetPosition(CopyOf(ref), r.position * (1.0f / float(r.valence)));
    });
    CopyPositionsBack(mesh, Member);
}

}  // namespace voxel
