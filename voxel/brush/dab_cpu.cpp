// The CPU dab: a flood over cell faces finds the cells a brush function
// reaches, a parallel pass rewrites their samples, and a serial step swaps
// in the new blocks, releases uniform ones and marks the changed cells.
//
// Only face points of a cell are probed (every 4, 2 or 1 lattice units,
// finer for small brushes); a cell whose probes find the brush changes
// something is touched, and the flood spreads through the faces on which
// that was found. Cell creation and backups all happen before the parallel
// pass, so the workers never insert into the cell table.
#include <cmath>
#include <cstdlib>

#include "paint/strokes/stroke_state.h"
#include "voxel/core/parallel.h"
#include "voxel/settings/tables.h"
#include "voxel/core/volume.h"

namespace voxel {

DabState CurrentDab;

namespace {

// The cells the current dab touched, kept allocated from dab to dab; the
// seeded dab has its own.
DynArray<CellKey> TouchedCells;
DynArray<CellKey> SeededTouchedCells;

// The flood's queue and cell mask, emptied at the start of every flood and
// kept allocated between dabs (a fresh mask costs more than a small dab).
DynArray<CellKey> FloodQueue;
CellMask FloodMask;

void StartFlood() {
    // A runaway flood's queue is not kept for the next dab.
    if (FloodQueue.NValues > 65536) FloodQueue.Free();
    FloodQueue.NValues = 0;
    FloodMask.words.Reset();
}

// The pass in progress: one at a time.
const DynArray<CellKey>* PassCells = nullptr;
CellPassFunction PassBody = nullptr;
VolumeObject* PassVolume = nullptr;

// Probe points of one cell at a step: the face points of the 9^3 lattice,
// z outermost, then y, then x.
struct ProbeTable {
    int count = 0;
    uint8_t offset[386][3];
    uint8_t faces[386];  // 1 x = 0, 2 x = 8, 4 y = 0, 8 y = 8, 0x10 z = 0, 0x20 z = 8
    // The faces of this probe and of every later one.
    uint8_t facesFrom[386];
};

ProbeTable MakeProbeTable(int step) {
    ProbeTable t;
    for (int z = 0; z <= 8; z += step)
        for (int y = 0; y <= 8; y += step)
            for (int x = 0; x <= 8; x += step) {
                uint8_t f = 0;
                if (x == 0) f |= 0x01;
                if (x == 8) f |= 0x02;
                if (y == 0) f |= 0x04;
                if (y == 8) f |= 0x08;
                if (z == 0) f |= 0x10;
                if (z == 8) f |= 0x20;
                if (!f) continue;
                t.offset[t.count][0] = uint8_t(x);
                t.offset[t.count][1] = uint8_t(y);
                t.offset[t.count][2] = uint8_t(z);
                t.faces[t.count] = f;
                ++t.count;
            }
    uint8_t later = 0;
    for (int i = t.count - 1; i >= 0; --i) t.facesFrom[i] = later |= t.faces[i];
    return t;
}

const ProbeTable& ProbesForStep(int step) {
    static const ProbeTable kStep1 = MakeProbeTable(1), kStep2 = MakeProbeTable(2), kStep4 = MakeProbeTable(4);
    return step == 1 ? kStep1 : step == 2 ? kStep2 : kStep4;
}

// f * 65535 toward zero; NaN counts as 0, and the value is held within
// +-2^30 so that later differences cannot overflow.
int32_t ScaledProbe(float f, bool capAtFull) {
    double v = double(f) * 65535.0;
    if (!(v == v)) return 0;
    if (capAtFull && v > 65535.0) v = 65535.0;
    if (v > 1073741824.0) v = 1073741824.0;
    if (v < -1073741824.0) v = -1073741824.0;
    return int32_t(v);
}

// How the probes of one kind of dab are valued.
struct FloodRules {
    DabFunction function;
    int32_t type;
    bool compare;
    bool fromBackup;
    bool seeded;  // the seeded dab's rule: no upper limit, |difference|
    int cap;
    int step;
};

// Whether the brush would change the cell: a probe value above 0. Once one
// probe has found that, every later probe marks the faces it lies on, so the
// faces marked are those of the first such probe and all after it, and the
// rest need no evaluation.
bool ProbeCell(VolumeObject& volume, const CellKey& q, const FloodRules& rules, SampleCache& cache, uint8_t& faces) {
    const ProbeTable& probes = ProbesForStep(rules.step);
    const int32_t ox = q.x * 8, oy = q.y * 8, oz = q.z * 8;
    faces = 0;
    for (int i = 0; i < probes.count; ++i) {
        const int32_t px = ox + probes.offset[i][0], py = oy + probes.offset[i][1], pz = oz + probes.offset[i][2];
        int32_t v = ScaledProbe(rules.function(float(px), float(py), float(pz)), !rules.seeded);
        if (rules.compare) {
            int32_t s = volume.GetLatticeSample(px, py, pz, cache, rules.fromBackup);
            if (rules.seeded ? rules.type != kDabUnion : rules.type == kDabSubtract) s = 65535 - s;
            v = rules.seeded ? std::abs(v - s) : v - s;
            if (v < 2) v = 0;
        }
        if (v > 0) {
            faces = probes.facesFrom[i];
            return true;
        }
    }
    return false;
}

// Probes the queue in order up to the cap, appending touched cells and
// queueing their neighbours across the marked faces.
void Flood(VolumeObject& volume, DynArray<CellKey>& queue, CellMask& mask, DynArray<CellKey>& touched,
           const FloodRules& rules) {
    SampleCache cache;
    for (int i = 0; i < queue.Count() && i < rules.cap; ++i) {
        const CellKey q = queue[i];
        uint8_t faces = 0;
        if (!ProbeCell(volume, q, rules, cache, faces)) continue;
        touched.Add(q);
        for (int b = 0; b < 6; ++b) {
            if (!(faces & (1u << b))) continue;
            CellKey n = q;
            const int32_t d = (b & 1) ? 1 : -1;
            if (b < 2)
                n.x += d;
            else if (b < 4)
                n.y += d;
            else
                n.z += d;
            if (mask.Test(n.x, n.y, n.z)) continue;
            mask.Set(n.x, n.y, n.z, true);
            queue.Add(n);
        }
    }
}

// Phases A to C and the intersect finish over the touched cells.
void RewriteTouchedCells(VolumeObject& volume, const DynArray<CellKey>& touched, int32_t type, bool pending) {
    // A: every reached cell exists and is backed up before anything changes.
    for (int i = 0; i < touched.Count(); ++i) {
        const CellKey k = touched[i];
        VoxelCell* cell = volume.GetCell(k.x, k.y, k.z, true, true, false);
        if (!cell) continue;
        if (pending) {
            volume.FreeSampleBlock(cell->editBlock);
            cell->editBlock = volume.AllocSampleBlock();
        } else {
            cell->EnsureSamples(kAllocateSamples, false);
        }
    }
    // B: the samples, in parallel.
    volume.RunCellPass(touched, pending ? ApplyFieldToEditBlock : ApplyFieldToCell);
    SwapPendingBlocks(volume, touched, type == kDabIntersect);
    if (type != kDabIntersect) return;
    // An intersection keeps only what it reached: every other cell empties.
    VolumeObject::CellTable::Iterator it;
    volume.cells.Begin(it);
    for (int i = volume.cells.NextIndex(it); i >= 0; i = volume.cells.NextIndex(it)) {
        VolumeObject::CellTable::Node* node = volume.cells.NodeAt(i);
        VoxelCell* cell = node->value;
        if (!cell) continue;
        if (cell->flags & kCellMark2) {
            cell->flags &= uint8_t(~kCellMark2);
            continue;
        }
        const int32_t x = int32_t(node->key.k1), y = int32_t(node->key.k2), z = int32_t(node->key.k3);
        volume.GetCell(x, y, z, false, true, false);
        cell->FreeMesh();
        volume.FreeSampleBlock(cell->samples);
        cell->samples = nullptr;
        cell->uniform = 0;
        cell->flags |= kCellOutside | kCellInside | kCellChanged;
        volume.MarkCellChanged(x, y, z, false, false);
    }
}

bool Finite(const comms::cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Lattice coordinates this far out would overflow the cell arithmetic.
constexpr float kLatticeLimit = 1.0e9f;
bool Usable(const comms::cVec3& v) {
    return Finite(v) && std::fabs(v.x) < kLatticeLimit && std::fabs(v.y) < kLatticeLimit &&
           std::fabs(v.z) < kLatticeLimit;
}

int32_t CellOf(float v) { return int32_t(std::floor(v / 8.0f)); }

// Probes every 4 lattice units, finer for small brushes: the smaller of the
// stroke's current and previous radius decides.
int ProbeStep(const VolumeObject& volume) {
    float reach = std::fmin(paint::Stroke.Radius, paint::Stroke.PrevRadius);
    volume.WorldLengthToVolume(reach);
    return reach < 1.0f ? 1 : reach < 4.0f ? 2 : 4;
}

}  // namespace

int FloodDabCells(VolumeObject& volume, DabFunction function, const DabBox& box, int32_t type, bool compare,
                  bool pending) {
    TouchedCells.NValues = 0;
    if (!function || !Usable(box.min) || !Usable(box.max)) return 0;
    const CellKey start{(CellOf(box.min.x) + CellOf(box.max.x)) / 2, (CellOf(box.min.y) + CellOf(box.max.y)) / 2,
                        (CellOf(box.min.z) + CellOf(box.max.z)) / 2};
    StartFlood();
    DynArray<CellKey>& queue = FloodQueue;
    CellMask& mask = FloodMask;
    const CellKey first[7] = {start,
                              {start.x - 1, start.y, start.z},
                              {start.x + 1, start.y, start.z},
                              {start.x, start.y - 1, start.z},
                              {start.x, start.y + 1, start.z},
                              {start.x, start.y, start.z - 1},
                              {start.x, start.y, start.z + 1}};
    for (const CellKey& k : first) {
        queue.Add(k);
        mask.Set(k.x, k.y, k.z, true);
    }
    const FloodRules rules{function,
                           type,
                           compare,
                           !pending,
                           false,
                           function == SegmentField ? kSegmentDabCellCap : kDabCellCap,
                           ProbeStep(volume)};
    Flood(volume, queue, mask, TouchedCells, rules);
    return TouchedCells.Count();
}

namespace {

// The drawn neighbours of a cell whose samples changed are polygonised anew
// with it: a vertex's normal is the field's gradient one lattice unit either
// side, read across the cell's faces, so a dab that reaches the samples by a
// face changes the shading of the neighbour's vertices there. Left out, the
// neighbour kept the normals of the dab before and the stroke ended with a
// faintly stale patch, which an undo and redo (that rebuild the neighbours of
// what they put back) then drew otherwise. A volume in surface mode keeps its
// meshes as edited; a cell already listed keeps its own entry. The
// neighbour is backed up with the cell whose change reaches it, so that the
// step gives back its mesh as it was drawn before.
void MarkDrawnNeighbours(VolumeObject& volume, const CellKey& k, bool backup) {
    if (volume.surfaceMode) return;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy && !dz) continue;
                const int32_t x = k.x + dx, y = k.y + dy, z = k.z + dz;
                const UniKey3 key = KeyOf(x, y, z);
                if (volume.cellDirty.Get(key)) continue;
                const VoxelCell* n = volume.FindCell(x, y, z);
                if (!n || !n->mesh || n->mesh->vertices.Count() == 0) continue;
                if (backup) volume.GetCell(x, y, z, false, true, false);
                volume.cellDirty.Replace(key, 1u);
                volume.coarseDirty.Replace(KeyOf(FloorDiv(x, volume.coarseBlockSize), FloorDiv(y, volume.coarseBlockSize),
                                                 FloorDiv(z, volume.coarseBlockSize)),
                                           1u);
                volume.redrawGrid.Replace(key, 1u);
            }
}

}  // namespace

void SwapPendingBlocks(VolumeObject& volume, const DynArray<CellKey>& cells, bool intersect, bool mark) {
    for (int i = 0; i < cells.Count(); ++i) {
        const CellKey k = cells[i];
        VoxelCell* cell = volume.GetCell(k.x, k.y, k.z, false, false, false);
        if (!cell) continue;
        if (cell->editBlock) {
            volume.FreeSampleBlock(cell->samples);
            cell->samples = cell->editBlock;
            cell->uniform = cell->samples[0];
            cell->editBlock = nullptr;
            cell->flags &= uint8_t(~kCellFillPending);
        }
        if ((cell->flags & kCellEqualKept) && cell->samples) {
            volume.FreeSampleBlock(cell->samples);
            cell->samples = nullptr;
        }
        cell->flags &= uint8_t(~kCellEqualKept);
        if (intersect) cell->flags |= kCellMark2;
        if (mark && (cell->flags & kCellChanged)) volume.MarkCellChanged(k.x, k.y, k.z, false, false);
    }
    if (!mark) return;
    for (int i = 0; i < cells.Count(); ++i) {
        const VoxelCell* cell = volume.FindCell(cells[i].x, cells[i].y, cells[i].z);
        if (cell && (cell->flags & kCellChanged)) MarkDrawnNeighbours(volume, cells[i], cell->backup != nullptr);
    }
}

// ---------------------------------------------------------------------------

void VoxelCell::Init(VolumeObject* ownerVolume) {
    mesh = nullptr;
    owner = ownerVolume;
    backup = nullptr;
    editBlock = nullptr;
    samples = nullptr;
    uniform = 0;
    samplesPerEdge = 0;
    flags = uint8_t((flags & kCellInEdit) | kCellChanged);
}

void VolumeObject::WorldLengthToVolume(float& length) const { length /= scale; }
void VolumeObject::VolumeLengthToWorld(float& length) const { length *= scale; }

void VolumeObject::RunCellPass(const DynArray<CellKey>& list, CellPassFunction body) {
    if (list.Count() == 0 || !body) return;
    PassCells = &list;
    PassBody = body;
    PassVolume = this;
    ParallelForRange(0, list.Count(), [](int i) {
        const CellKey& k = (*PassCells)[i];
        PassBody(PassVolume, k.x, k.y, k.z);
    });
    PassCells = nullptr;
    PassBody = nullptr;
    PassVolume = nullptr;
}

void VolumeObject::ApplyDabCpu(DabFunction function, const comms::cVec3& centre, const DabBox& box, int32_t type,
                               bool relative, bool compare, bool pending) {
    if (!function || !Finite(centre) || !Usable(box.min) || !Usable(box.max)) return;
    CurrentDab.function = function;
    CurrentDab.type = type;
    CurrentDab.centre = centre;
    CurrentDab.relative = relative ? 1 : 0;

    DabBox b = box;
    if (falloffFlag) {
        const comms::cVec3 c = (b.min + b.max) * 0.5f;
        if ((b.max - b.min).Length() > 1000.0f) {
            b.min = c - comms::cVec3(20, 20, 20);
            b.max = c + comms::cVec3(20, 20, 20);
        } else {
            b.min = b.max = c;
        }
    }
    CurrentDab.box = b;

    FloodDabCells(*this, function, b, type, compare, pending);
    RewriteTouchedCells(*this, TouchedCells, type, pending);
}

void VolumeObject::ApplyDabFromSeeds(DabFunction function, const DynArray<CellKey>& seeds, int32_t type,
                                     bool relative, bool compare, bool pending) {
    if (!function) return;
    CurrentDab.function = function;
    CurrentDab.type = type;
    CurrentDab.relative = relative ? 1 : 0;

    SeededTouchedCells.NValues = 0;
    StartFlood();
    DynArray<CellKey>& queue = FloodQueue;
    CellMask& mask = FloodMask;
    for (int i = 0; i < seeds.Count(); ++i) {
        const CellKey k = seeds[i];
        // A cell named twice would be rewritten by two workers at once.
        if (mask.Test(k.x, k.y, k.z)) continue;
        mask.Set(k.x, k.y, k.z, true);
        queue.Add(k);
    }
    const FloodRules rules{function, type, compare, !pending, true, kSeededDabCellCap, ProbeStep(*this)};
    Flood(*this, queue, mask, SeededTouchedCells, rules);
    RewriteTouchedCells(*this, SeededTouchedCells, type, pending);
}

// ---------------------------------------------------------------------------
// Cell fill bodies

namespace {

// Fills `out` from the old samples (a block, or the uniform value) at the
// cell's lattice points; true when any value changed.
bool FillCell(int32_t cx, int32_t cy, int32_t cz, const uint16_t* old, uint16_t uniform, uint16_t* out) {
    const DabFunction f = CurrentDab.function;
    const int32_t type = CurrentDab.type;
    const bool relative = CurrentDab.relative != 0;
    const float ox = float(cx * 8), oy = float(cy * 8), oz = float(cz * 8);
    bool changed = false;
    int i = 0;
    for (int k = 0; k < kSamplesPerEdge; ++k)
        for (int j = 0; j < kSamplesPerEdge; ++j)
            for (int l = 0; l < kSamplesPerEdge; ++l, ++i) {
                const uint16_t s = old ? old[i] : uniform;
                const uint16_t r = CombineDabSample(s, f(ox + float(l), oy + float(j), oz + float(k)), type, relative);
                changed |= r != s;
                out[i] = r;
            }
    return changed;
}

}  // namespace

VoxelCell* ApplyFieldToCell(VolumeObject* volume, int32_t x, int32_t y, int32_t z) {
    // The operation created and backed up every listed cell before the pass;
    // a worker never inserts into the cell table (a missing cell is skipped).
    VoxelCell* cell = volume->GetCell(x, y, z, false, true, false);
    if (!cell) return nullptr;
    cell->EnsureSamples(cell->samples ? kFillSamples : kAllocateSamples | kFillSamples, false);
    const bool changed = FillCell(x, y, z, cell->samples, cell->uniform, cell->samples);
    cell->CompactIfUniform(false, false);
    if (changed) cell->flags |= kCellChanged;
    return cell;
}

}  // namespace voxel
