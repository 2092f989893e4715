// The parallel gather of surface samples round a point.
#include "voxel/settings/sample_gather.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cfloat>
#include <cmath>

#include "ClassEngine/spinlock.h"
#include "voxel/cells/cell_mesh.h"

namespace voxel {

SampleGatherParams SampleGather;
DynArray<GatherAccumulator*> GatherAccumulators;
std::atomic<uint8_t> GatherAccumulatorLock{0};

namespace {

// Accumulators of earlier passes, emptied, kept with their storage so that
// a pass does not allocate again what the last one grew; guarded by the
// accumulator lock while a pass runs.
struct SpareList {
    DynArray<GatherAccumulator*> list;
    ~SpareList() {
        for (int i = 0; i < list.Count(); ++i) delete list[i];
    }
};
SpareList Spares;
DynArray<GatherAccumulator*>& SpareAccumulators = Spares.list;
// An accumulator that grew past this many entries gives its storage back.
constexpr int kSpareCapacityLimit = 1 << 20;

void GatherCell(GatherAccumulator& acc, const CellKey& key) {
    const SampleGatherParams& p = SampleGather;
    VoxelCell* cell = p.volume->GetCell(key.x, key.y, key.z, false, false, true);
    if (!cell || !cell->mesh || cell->mesh->indices.Count() == 0) return;
    CellMesh& mesh = *cell->mesh;
    PtrDynArray<CellVertex>* list = &mesh.vertices;
    uint8_t flags = cell->flags;
    // The vertices and the flags have to describe the same state, so both switch together to the
    // backed-up one.
    if (cell->backup && p.useAlternate) {
        list = &mesh.referenceVertices;
        flags = cell->backup->flags;
    }
    const int count = (flags & 0x40) ? 0 : list->Count();
    CellVertex* v = list->Data();
    float prev[3] = {0, 0, 0};
    const comms::cVec3 c = p.centre;
    // Room for every vertex of the cell (grown by half again when short).
    acc.positions.Reserve(acc.positions.Count() + count);
    acc.normals.Reserve(acc.normals.Count() + count);
    for (int i = 0; i < count; ++i) {
        CellVertex& vertex = v[i];
        const comms::cVec3 pos(vertex.position[0], vertex.position[1], vertex.position[2]);
        const float dx = pos.x - c.x, dy = pos.y - c.y, dz = pos.z - c.z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Squared distances spare the root: with outerRadiusSq 4, a vertex at distance 2 gives 4
        // and stays out. A NaN distance fails the test too.
        if (d2 < p.outerRadiusSq) {
            const comms::cVec3 n(vertex.normal[0], vertex.normal[1], vertex.normal[2]);
            // NaN fails both comparisons and an infinity fails one of them, so such an x takes the
            // other branch.
            if (n.x >= -FLT_MAX && n.x <= FLT_MAX) {
                if (d2 < p.innerRadiusSq) acc.normalSum = acc.normalSum + n;
            } else {
                vertex.normal[0] = prev[0], vertex.normal[1] = prev[1], vertex.normal[2] = prev[2];
            }
            // n was copied before the repair above, so the list gets the vertex's own normal. Both
            // lists grow in the same step, which keeps entry i of one paired with entry i of the
            // other.
            acc.normals.Add(n);
            acc.positions.Add(pos);
        }
        // Vertices outside the radius update prev as well, and a repaired normal is passed on, so
        // a run of bad ones repeats the last value before it.
        prev[0] = vertex.normal[0], prev[1] = vertex.normal[1], prev[2] = vertex.normal[2];
    }
}

}  // namespace

void GatherSurfaceSamples(int begin, int end) {
    GatherAccumulator* acc = nullptr;
    {
        // The block releases the lock before the gathering starts, so tasks wait for one another
        // only while an accumulator changes hands.
        SpinLock::Scoped lock(&GatherAccumulatorLock);
        // An accumulator already used in this pass is preferred, which keeps the number to merge
        // low; a spare one comes next, a new one last.
        if (GatherAccumulators.Count() > 0)
            acc = GatherAccumulators.Pop();
        else if (SpareAccumulators.Count() > 0)
            acc = SpareAccumulators.Pop();
    }
    if (!acc) acc = new GatherAccumulator();
    for (int i = begin; i < end; ++i) GatherCell(*acc, SampleGather.cells[i]);
    SpinLock::Scoped lock(&GatherAccumulatorLock);
    GatherAccumulators.Add(acc);
}

// Parameters and accumulators are globals, so two passes must not overlap. The order of the
// samples follows the task scheduling, not the order of the cells.
void RunSurfaceSampleGather(VolumeObject& volume, const DynArray<CellKey>& cells, const comms::cVec3& centre,
                            float outerRadiusSq, float innerRadiusSq, bool useAlternate,
                            DynArray<comms::cVec3>& positions, DynArray<comms::cVec3>& normals,
                            comms::cVec3& normalSum) {
    SampleGatherParams& p = SampleGather;
    p.cells.NValues = 0;
    for (int i = 0; i < cells.Count(); ++i) p.cells.Add(cells[i]);
    p.volume = &volume;
    p.centre = centre;
    p.outerRadiusSq = outerRadiusSq;
    p.innerRadiusSq = innerRadiusSq;
    p.useAlternate = useAlternate ? 1 : 0;
    GatherAccumulators.NValues = 0;
    if (p.cells.Count() > 0)
        tbb::parallel_for(tbb::blocked_range<int>(0, p.cells.Count()),
                          [](const tbb::blocked_range<int>& r) { GatherSurfaceSamples(r.begin(), r.end()); });
    // One growth of the results for the whole merge.
    int64_t gathered = 0;
    // The merge needs no lock: parallel_for returns only after every task has put its accumulator
    // back.
    for (int i = 0; i < GatherAccumulators.Count(); ++i) gathered += GatherAccumulators[i]->positions.Count();
    if (gathered > 0 && positions.Count() + gathered < 0x7FFFFFFF) {
        positions.Reserve(positions.Count() + int(gathered));
        normals.Reserve(normals.Count() + int(gathered));
    }
    comms::cVec3 sum(0, 0, 0);
    for (int i = 0; i < GatherAccumulators.Count(); ++i) {
        GatherAccumulator* acc = GatherAccumulators[i];
        if (acc->positions.Count() > 0) positions.AddMany(&acc->positions[0], acc->positions.Count());
        if (acc->normals.Count() > 0) normals.AddMany(&acc->normals[0], acc->normals.Count());
        if (std::isfinite(acc->normalSum.x)) sum = sum + acc->normalSum;
        // MaxValues is the storage, not the fill: an accumulator with room for 1048577 positions
        // is deleted even if few were used, one with room for 1048576 is kept.
        if (acc->positions.MaxValues > kSpareCapacityLimit) {
            delete acc;
            continue;
        }
        acc->positions.NValues = acc->normals.NValues = 0;
        acc->normalSum = comms::cVec3(0, 0, 0);
        SpareAccumulators.Add(acc);
    }
    // Each pointer is now deleted or in the spare list; left here as well, it could be handed out
    // a second time.
    GatherAccumulators.NValues = 0;
    normalSum = normalSum + sum;
}

}  // namespace voxel
