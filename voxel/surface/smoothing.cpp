// Relaxation and the smoothing steps of the working mesh.
#include "voxel/surface/smoothing.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <cmath>
#include <vector>

#include "paint/brush_dabs.h"

namespace voxel {

namespace {

using comms::cVec3;
using EdgeTable = UniHash<UniKey2, FaceRef>;
using CopyTable = UniHash<VertexId, VertexCellRef>;

// Which vertices a pass accumulates and moves.
struct Eligibility {
    uint32_t required;     // a state flag that must be set
    uint8_t excludedPins;  // pinFlags bits that rule the vertex out

    bool Of(const SurfaceVertex& r) const { return r.Has(required) && (r.pinFlags & excludedPins) == 0; }
    bool Of(VertexId id) const { return Of(SurfaceVertexTable::At(id)); }
};
constexpr Eligibility kRelaxed{kStateRelaxMark, kVertexBoundary | kVertexKept};
constexpr Eligibility kSummed{kStateMember, kVertexBoundary};
constexpr Eligibility kMoved{kStateMember, kVertexBoundary | kVertexKept};

CellVertex* CopyOf(const VertexCellRef& ref) {
    if (!ref.mesh || ref.localIndex >= ref.mesh->vertices.Count()) return nullptr;
    return &ref.mesh->vertices[ref.localIndex];
}

// The vertex's first cell copy, null when it has none.
const CellVertex* FirstCopy(const SurfaceEditMesh& mesh, VertexId id) {
    const VertexCellRef* ref = mesh.vertexCells.Get(id);
    return ref ? CopyOf(*ref) : nullptr;
}

cVec3 PositionOf(const CellVertex& v) { return cVec3(v.position[0], v.position[1], v.position[2]); }
cVec3 NormalOf(const CellVertex& v) { return cVec3(v.normal[0], v.normal[1], v.normal[2]); }
void Store(CellVertex& v, const cVec3& p) {
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
}
void ZeroNormal(CellVertex& v) { v.normal[0] = v.normal[1] = v.normal[2] = 0; }
float PinWeight(const CellVertex& v) { return float(v.freeze) / 65535.0f; }

// body(id, copy) for every vertexCells entry whose copy exists.
template <class Body>
void ForEachCopy(const SurfaceEditMesh& mesh, const Body& body) {
    CopyTable::Iterator it;
    mesh.vertexCells.Begin(it);
    while (const CopyTable::Node* node = mesh.vertexCells.NextNode(it))
        if (CellVertex* v = CopyOf(node->value)) body(node->key, *v);
}

// Zeroes the sum of every eligible vertex (and its valence with recount);
// the number of vertex copies zeroed.
int ZeroSums(const SurfaceEditMesh& mesh, Eligibility who, bool recount) {
    int copies = 0;
    ForEachCopy(mesh, [&](VertexId id, CellVertex&) {
        SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (!who.Of(r)) return;
        r.position.Set(0, 0, 0);
        if (recount) r.valence = 0;
        ++copies;
    });
    return copies;
}

// Adds every neighbour b with a cell copy to the sum of each eligible a
// (with recount, 1 to a's valence per neighbour).
void SumNeighbours(const SurfaceEditMesh& mesh, Eligibility who, bool recount) {
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = mesh.edgeFaces.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        SurfaceVertex& r = SurfaceVertexTable::At(a);
        if (!who.Of(r)) continue;
        const CellVertex* nb = FirstCopy(mesh, b);
        if (!nb) continue;
        r.position += PositionOf(*nb);
        if (recount) ++r.valence;
    }
}

// Every eligible record takes its cell copy's position again.
void CopyPositionsBack(const SurfaceEditMesh& mesh, Eligibility who) {
    ForEachCopy(mesh, [&](VertexId id, CellVertex& v) {
        SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (who.Of(r)) r.position = PositionOf(v);
    });
}

float Falloff(const cVec3& p, bool useFalloff) { return useFalloff ? paint::DabList.MaxLinearFalloff(p) : 1.0f; }

// ---- the parallel step of Smooth

struct SmoothEntry {
    VertexId id;
    CellMesh* mesh;
    uint16_t localIndex;
};

// What the jobs of the running Smooth read; written only by Smooth on the
// main thread while no job runs. The entry array keeps its storage.
struct SmoothJobState {
    std::vector<SmoothEntry> entries;
    float strength = 0;
    bool useFalloff = false;
};
SmoothJobState Job;

// The entry's copy and record when the jobs may move it.
CellVertex* MovableCopy(const SmoothEntry& e, const SurfaceVertex*& record) {
    const SurfaceVertex& r = SurfaceVertexTable::At(e.id);
    if (!kMoved.Of(r) || r.valence == 0) return nullptr;
    CellVertex* v = CopyOf(VertexCellRef{e.mesh, e.localIndex});
    if (!v || !(NormalOf(*v).LengthSq() > 0)) return nullptr;
    record = &r;
    return v;
}

}  // namespace

void Relax(SurfaceEditMesh& mesh) {
    ZeroSums(mesh, kRelaxed, true);
    SumNeighbours(mesh, kRelaxed, true);
    ForEachCopy(mesh, [&](VertexId id, CellVertex& v) {
        const SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (!kRelaxed.Of(r) || r.valence == 0) return;
        const float w = PinWeight(v);
        const cVec3 p = PositionOf(v);
        const cVec3 relaxed = (r.position + p * 6.0f) * (1.0f / float(r.valence + 6));
        Store(v, p * w + relaxed * (1.0f - w));
    });
    // The first copy met hands its values to the record and ends the
    // vertex's eligibility; the other copies were moved above.
    ForEachCopy(mesh, [&](VertexId id, CellVertex& v) {
        SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (!kRelaxed.Of(r)) return;
        r.position = PositionOf(v);
        r.normal = NormalOf(v);
        r.ClearFlags(kStateRelaxMark);
    });
}

void SmoothVertexJob(int begin, int end) {
    for (int i = begin; i < end; ++i) {
        const SmoothEntry& e = Job.entries[size_t(i)];
        const SurfaceVertex* r = nullptr;
        CellVertex* v = MovableCopy(e, r);
        if (!v) continue;
        const cVec3 p = PositionOf(*v);
        const cVec3 mean = r->position * (1.0f / float(r->valence));
        const float f = Falloff(p, Job.useFalloff);
        const float w = PinWeight(*v);
        Store(*v, p * w + (mean * f + p * (1.0f - f)) * (1.0f - w));
        ZeroNormal(*v);
    }
}

void SmoothVertexTangentJob(int begin, int end) {
    for (int i = begin; i < end; ++i) {
        const SmoothEntry& e = Job.entries[size_t(i)];
        const SurfaceVertex* r = nullptr;
        CellVertex* v = MovableCopy(e, r);
        if (!v) continue;
        const cVec3 p = PositionOf(*v), n = NormalOf(*v);
        const cVec3 mean = r->position * (1.0f / float(r->valence));
        const cVec3 along = n * ((mean - p).Dot(n) / n.Dot(n));
        const float f = Falloff(p, Job.useFalloff);
        Store(*v, (mean - along * Job.strength) * f + p * (1.0f - f));
        ZeroNormal(*v);
    }
}

void Smooth(SurfaceEditMesh& mesh, float strength, bool tangentPreserving, bool useFalloff) {
    ZeroSums(mesh, kSummed, false);
    SumNeighbours(mesh, kSummed, false);
    Job.entries.clear();
    CopyTable::Iterator it;
    mesh.vertexCells.Begin(it);
    while (const CopyTable::Node* node = mesh.vertexCells.NextNode(it))
        Job.entries.push_back(SmoothEntry{node->key, node->value.mesh, node->value.localIndex});
    Job.strength = strength;
    Job.useFalloff = useFalloff;
    const int n = int(Job.entries.size());
    if (n > 0) {
        void (*job)(int, int) = tangentPreserving ? SmoothVertexTangentJob : SmoothVertexJob;
        tbb::task_group_context context;
        tbb::parallel_for(
            tbb::blocked_range<int>(0, n, 1), [job](const tbb::blocked_range<int>& r) { job(r.begin(), r.end()); },
            context);
    }
    CopyPositionsBack(mesh, kSummed);
}

void SmoothByFaceCentroids(SurfaceEditMesh& mesh, bool tangentPreserving, bool useFalloff) {
    const int k = ZeroSums(mesh, kSummed, false);
    UniHash<VertexId, float> areas(uint32_t(k + 1));
    EdgeTable::Iterator it;
    mesh.edgeFaces.Begin(it);
    while (const EdgeTable::Node* node = mesh.edgeFaces.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1);
        SurfaceVertex& r = SurfaceVertexTable::At(a);
        if (!kSummed.Of(r)) continue;
        const FaceRef& face = node->value;
        const CellMesh* m = face.mesh;
        if (!m || face.firstIndex < 0 || face.firstIndex + 3 > m->indices.Count()) continue;
        cVec3 corner[3];
        bool complete = true;
        for (int c = 0; c < 3 && complete; ++c) {
            const uint16_t local = m->indices[face.firstIndex + c];
            const CellVertex* copy =
                local < m->vertexIds.Count() ? FirstCopy(mesh, StoredVertexId(m->vertexIds[local])) : nullptr;
            complete = copy != nullptr;
            if (copy) corner[c] = PositionOf(*copy);
        }
        if (!complete) continue;
        const float area = cVec3::Cross(corner[1] - corner[0], corner[2] - corner[0]).Length() * 0.5f;
        *areas.Get(a, 0, true) += area;
        r.position += (corner[0] + corner[1] + corner[2]) * (area / 3.0f);
    }
    ForEachCopy(mesh, [&](VertexId id, CellVertex& v) {
        const SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (!kMoved.Of(r) || r.valence == 0 || !(r.position.LengthSq() > 0)) return;
        const float* area = areas.Get(id);
        if (!area || !(*area > 0)) return;
        const cVec3 p = PositionOf(v), n = NormalOf(v);
        cVec3 c = r.position * (1.0f / *area);
        if (tangentPreserving && n.LengthSq() > 0) c -= n * ((c - p).Dot(n) / n.Dot(n));
        const float f = Falloff(p, useFalloff);
        Store(v, p * (1.0f - f) + c * f);
        ZeroNormal(v);
    });
    CopyPositionsBack(mesh, kSummed);
}

void SmoothToNeighbourMean(SurfaceEditMesh& mesh) {
    ZeroSums(mesh, kSummed, true);
    SumNeighbours(mesh, kSummed, true);
    ForEachCopy(mesh, [&](VertexId id, CellVertex& v) {
        const SurfaceVertex& r = SurfaceVertexTable::At(id);
        if (kSummed.Of(r) && r.valence > 0) Store(v, r.position * (1.0f / float(r.valence)));
    });
    CopyPositionsBack(mesh, kSummed);
}

}  // namespace voxel
