// The spatial cell grid of the paint model: fine cells sized to hold about 25
// faces each, coarse cells of 8 x 8 x 8 fine cells, a wrapping 64 x 64 grid
// over texture space, and the corner-edge set.

#include "scene/model/cell_grid.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_group.h>

#include "comms/core/log.h"
#include "scene/model/face_cell_fills.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {

namespace {

std::atomic<uint64_t> g_faceCellFills{0};

constexpr float kMaxCell = 1073741824.0f;  // 2^30
constexpr float kFacesPerCell = 25.0f;
constexpr int kSizingPasses = 3;

UniKey3 CellKey(int cx, int cy, int cz) { return UniKey3(uint32_t(cx), uint32_t(cy), uint32_t(cz)); }

UniKey3 FineCellOf(const comms::cVec3& p, float size) {
    return CellKey(CellCoordinate(p.x, size), CellCoordinate(p.y, size), CellCoordinate(p.z, size));
}

UniKey3 CoarseCellOf(const UniKey3& c) {
    return CellKey(FloorDiv(int(c.k1), kCoarseCellSpan), FloorDiv(int(c.k2), kCoarseCellSpan),
                   FloorDiv(int(c.k3), kCoarseCellSpan));
}

// Unions box into the table's record of key; a new record gets the box and
// valid = 1, an existing one keeps its valid byte. True when the key was new.
bool UnionCellBox(UniHash<UniKey3, CellBoundsRecord>& table, const UniKey3& key, const comms::cBounds& box) {
    if (CellBoundsRecord* rec = table.Get(key)) {
        rec->Box.Union(box);
        return false;
    }
    CellBoundsRecord rec;
    rec.Box = box;
    rec.Valid = 1;
    table.Add(key, rec);
    return true;
}

// Texture cells a face covers, u0..u1 by v0..v1; empty when u0 > u1.
struct UVRect {
    int u0 = 0, u1 = -1, v0 = 0, v1 = -1;
};

int NonNegativeMod(int64_t a, int m) {
    int r = int(a % m);
    return r < 0 ? r + m : r;
}

}  // namespace

int CellCoordinate(float x, float size) {
    float q = std::floor(x / size);
    if (!(q == q)) return 0;  // no number
    if (q > kMaxCell) return int(kMaxCell);
    if (q < -kMaxCell) return -int(kMaxCell);
    return int(q);
}

namespace {

// The corner loops of faces 0 .. n - 1 in one list: loop k is
// entries[start[k] .. start[k + 1]).
struct FlatLoops {
    std::vector<int> start, entries;
};

// Gives the corner-edge table about to hold `nodes` entries one bucket per
// entry when it would otherwise hold more than two per bucket (the entries
// of one key keep their order and their node numbers). The count is one
// more than a multiple of the hash's step between a corner pair and the
// next (a corner is followed by corner + 1 in most loops): consecutive
// pairs then fill distinct buckets in sweeps that come back next to where
// the last sweep went, so a bulk fill stays within a few pages at a time.
void SizeCornerEdges(UniHash<UniKey2, uint8_t>& table, int64_t nodes) {
    constexpr int64_t kStep = 123762;  // UniKey2(a, a + 1).Hash() grows by this with a
    if (nodes <= 2 * int64_t(table.BucketCount())) return;
    const int64_t count = (nodes + kStep - 1) / kStep * kStep + 1;
    if (count < INT_MAX) table.Rehash(int(count));
}

void AddCornerEdge(UniHash<UniKey2, uint8_t>& edges, int a, int b) {
    edges.AddUnique(UniKey2(uint32_t(a < b ? a : b), uint32_t(a < b ? b : a)), uint8_t(0));
}

// Faces per task of the parallel passes.
constexpr int kFaceGrain = 4096;

}  // namespace

uint64_t FaceCellFills() { return g_faceCellFills.load(std::memory_order_relaxed); }

namespace {

// What the filing works on, per face 0 .. faces - 1 (the faces with a record
// in Faces): the reference point, whether the face is filed, its corner
// loop, and once the cells are known its cell, box and texture rectangle.
struct FaceFiling {
    int faces = 0;
    std::vector<comms::cVec3> refs;
    std::vector<uint8_t> filed;
    FlatLoops loops;
    std::vector<UniKey3> cells;
    std::vector<UVRect> rects;
    std::vector<comms::cBounds> boxes;
};

void ClearCellTables(PaintScene& scene) {
    scene.CellFaces.Clear();
    scene.CoarseCellFaces.Clear();
    scene.CoarseCellFlags.Clear();
    scene.CoarseCellRecords.Clear();
    scene.CellBounds.Clear();
    scene.CoarseCellBounds.Clear();
    scene.UVGridFaces.Clear();
}

// The number of faces to file: those the corner loops name, up to the last
// one with a record in Faces.
int FacesToFile(const PaintScene& scene) {
    const int maxFace = LargestLoopFace(scene);
    const int faceCount = scene.Faces.NValues;
    const int lastFace = maxFace < faceCount ? maxFace : faceCount - 1;
    if (maxFace >= faceCount)
        comms::LogMessage("PutFacesInCells: corner loops name faces up to %d, the scene has %d", maxFace, faceCount);
    return lastFace + 1;
}

// Reference points: the mean of the loop entries' positions. A face is
// filed only when it has a record in Faces and every corner and vertex
// it names exists. The faces are independent here and below, up to the
// tables, which are filled in face order.
void FindReferencePoints(const PaintScene& scene, FaceFiling& filing) {
    const int faces = filing.faces;
    filing.refs.resize(size_t(std::max(faces, 0)));
    filing.filed.resize(filing.refs.size());
    filing.loops.start.assign(filing.refs.size() + 1, 0);
    const int badFaces = tbb::parallel_reduce(
        tbb::blocked_range<int>(0, faces, kFaceGrain), 0,
        [&](const tbb::blocked_range<int>& r, int bad) {
            for (int k = r.begin(); k < r.end(); ++k) {
                comms::cVec3 sum(0.0f, 0.0f, 0.0f);
                bool ok = true;
                const int n = ForEachLoopEntry(scene, k, [&](int corner) {
                    if (corner < 0 || corner >= scene.Corners.NValues ||
                        scene.Corners[corner].VertexIndex >= uint32_t(scene.Vertices.NValues)) {
                        ok = false;
                        return;
                    }
                    sum += scene.Vertices[int(scene.Corners[corner].VertexIndex)].Position;
                });
                if (n > 0 && !ok) ++bad;
                filing.refs[size_t(k)] = n > 0 ? sum / float(n) : sum;
                filing.filed[size_t(k)] = uint8_t(n > 0 && ok);
                filing.loops.start[size_t(k) + 1] = n;
            }
            return bad;
        },
        std::plus<int>());
    if (badFaces) comms::LogMessage("PutFacesInCells: %d faces name missing corners or vertices", badFaces);
}

// The corner loops into one list, from the loop lengths counted with the
// reference points.
void FlattenLoops(const PaintScene& scene, FaceFiling& filing) {
    FlatLoops& loops = filing.loops;
    for (size_t k = 0; k < filing.refs.size(); ++k) loops.start[k + 1] += loops.start[k];
    loops.entries.resize(size_t(loops.start.back()));
    tbb::parallel_for(tbb::blocked_range<int>(0, filing.faces, kFaceGrain), [&](const tbb::blocked_range<int>& r) {
        for (int k = r.begin(); k < r.end(); ++k) {
            int* entry = loops.entries.data() + loops.start[size_t(k)];
            ForEachLoopEntry(scene, k, [&](int corner) { *entry++ = corner; });
        }
    });
}

// The corner edges of every face with a record (faces beyond the last one
// have no loop).
void FillCornerEdges(PaintScene& scene, const FaceFiling& filing) {
    const FlatLoops& loops = filing.loops;
    scene.CornerEdges.Clear();
    SizeCornerEdges(scene.CornerEdges, int64_t(loops.entries.size()));
    for (int k = 0; k < filing.faces; ++k)
        for (int i = loops.start[size_t(k)] + 1; i < loops.start[size_t(k) + 1]; ++i)
            AddCornerEdge(scene.CornerEdges, loops.entries[size_t(i) - 1], loops.entries[size_t(i)]);
}

// Drives the mean number of faces per occupied cell towards 25; gives the
// number of occupied cells of the last pass that counted any, else -1.
int AdaptCellSize(PaintScene& scene, const FaceFiling& filing) {
    const int faces = filing.faces;
    int remembered = -1;
    uint32_t buckets = uint32_t(scene.Faces.NValues / 10 + 10);
    UniHash<UniKey3, int> counts(buckets ? buckets : 32);
    std::vector<UniKey3> keys(filing.refs.size());
    for (int pass = 0; pass < kSizingPasses; ++pass) {
        tbb::parallel_for(tbb::blocked_range<int>(0, faces, kFaceGrain), [&](const tbb::blocked_range<int>& r) {
            for (int k = r.begin(); k < r.end(); ++k)
                if (filing.filed[size_t(k)]) keys[size_t(k)] = FineCellOf(filing.refs[size_t(k)], scene.CellSize);
        });
        counts.Clear();
        int total = 0;
        // Neighbouring faces mostly share a cell: a run of one key finds
        // its counter once.
        int* counter = nullptr;
        UniKey3 counted;
        for (int k = 0; k < faces; ++k) {
            if (!filing.filed[size_t(k)]) continue;
            const UniKey3& key = keys[size_t(k)];
            if (!counter || !(key == counted)) counter = counts.Get(key, 0, true), counted = key;
            ++*counter;
            ++total;
        }
        int cells = counts.NodesInUse();
        if (cells > 0 && total > 0) {
            float size = scene.CellSize / std::sqrt((float(total) / float(cells)) / kFacesPerCell);
            if (size > 0.0f && std::isfinite(size)) scene.CellSize = size;
            remembered = cells;
        }
    }
    return remembered;
}

// The cell tables without buckets yet get one per occupied cell.
void SizeCellTables(PaintScene& scene, int remembered) {
    if (remembered < 0) return;
    const uint32_t buckets = remembered ? uint32_t(remembered) : 32u;
    auto size = [&](auto& table) {
        if (!table.HasBuckets()) table.Rehash(int(buckets));
    };
    size(scene.CellFaces);
    size(scene.CoarseCellFaces);
    size(scene.CoarseCellFlags);
    size(scene.CoarseCellRecords);
    size(scene.CellBounds);
    size(scene.CoarseCellBounds);
}

// Boxes, texture rectangles and the faces' cell fields.
void FindFaceCells(PaintScene& scene, FaceFiling& filing) {
    filing.cells.resize(filing.refs.size());
    filing.rects.resize(filing.refs.size());
    filing.boxes.resize(filing.refs.size());
    const FlatLoops& loops = filing.loops;
    tbb::parallel_for(tbb::blocked_range<int>(0, filing.faces, kFaceGrain), [&](const tbb::blocked_range<int>& r) {
        for (int k = r.begin(); k < r.end(); ++k) {
            if (!filing.filed[size_t(k)]) continue;
            comms::cBounds box = comms::cBounds::Empty();
            float umin = 0, umax = 0, vmin = 0, vmax = 0;
            bool firstCorner = true;
            for (int i = loops.start[size_t(k)]; i < loops.start[size_t(k) + 1]; ++i) {
                const FaceCorner& fc = scene.Corners[loops.entries[size_t(i)]];
                box.Extend(scene.Vertices[int(fc.VertexIndex)].Position * scene.DisplayScale);
                if (firstCorner) {
                    umin = umax = fc.U;
                    vmin = vmax = fc.V;
                    firstCorner = false;
                } else {
                    umin = std::fmin(umin, fc.U);
                    umax = std::fmax(umax, fc.U);
                    vmin = std::fmin(vmin, fc.V);
                    vmax = std::fmax(vmax, fc.V);
                }
            }
            const UniKey3 cell = FineCellOf(filing.refs[size_t(k)], scene.CellSize);
            filing.cells[size_t(k)] = cell;
            filing.boxes[size_t(k)] = box;
            FacePatch& face = scene.Faces[k];
            face.Cell[0] = int(cell.k1);
            face.Cell[1] = int(cell.k2);
            face.Cell[2] = int(cell.k3);
            if (face.MicroVertices || face.TexelList) {
                int ulo = CellCoordinate(umin * float(kUVGridSize), 1.0f);
                int vlo = CellCoordinate(vmin * float(kUVGridSize), 1.0f);
                int uhi = CellCoordinate(umax * float(kUVGridSize), 1.0f);
                int vhi = CellCoordinate(vmax * float(kUVGridSize), 1.0f);
                if (int64_t(uhi) - ulo < kUVGridMaxSpan && int64_t(vhi) - vlo < kUVGridMaxSpan)
                    filing.rects[size_t(k)] = UVRect{ulo, uhi, vlo, vhi};
            }
        }
    });
}

// The boxes of the fine and coarse cells, the coarse cells' flags and their
// lists of fine cells.
void FillCellBounds(PaintScene& scene, const FaceFiling& filing) {
    // A face in the cell of the face before it only widens the two
    // records that face left (the flag is set already).
    CellBoundsRecord *lastFine = nullptr, *lastCoarse = nullptr;
    UniKey3 lastCell;
    for (int k = 0; k < filing.faces; ++k) {
        if (!filing.filed[size_t(k)]) continue;
        const UniKey3 cell = filing.cells[size_t(k)];
        if (lastFine && cell == lastCell) {
            lastFine->Box.Union(filing.boxes[size_t(k)]);
            lastCoarse->Box.Union(filing.boxes[size_t(k)]);
            continue;
        }
        const UniKey3 coarse = CoarseCellOf(cell);
        // The coarse cell is a function of the fine cell, so a fine cell
        // is new to its coarse cell's list exactly when it is new to
        // CellBounds.
        const bool newCell = UnionCellBox(scene.CellBounds, cell, filing.boxes[size_t(k)]);
        scene.CoarseCellFlags.Replace(coarse, 1);
        if (newCell) scene.CoarseCellRecords.Add(coarse, cell);
        UnionCellBox(scene.CoarseCellBounds, coarse, filing.boxes[size_t(k)]);
        lastFine = scene.CellBounds.Get(cell);
        lastCoarse = scene.CoarseCellBounds.Get(coarse);
        lastCell = cell;
    }
}

void FillCellFaces(PaintScene& scene, const FaceFiling& filing) {
    for (int k = filing.faces - 1; k >= 0; --k)
        if (filing.filed[size_t(k)]) scene.CellFaces.PushFront(filing.cells[size_t(k)], k);
}

void FillCoarseCellFaces(PaintScene& scene, const FaceFiling& filing) {
    for (int k = filing.faces - 1; k >= 0; --k)
        if (filing.filed[size_t(k)]) scene.CoarseCellFaces.PushFront(CoarseCellOf(filing.cells[size_t(k)]), k);
}

void FillUVGridFaces(PaintScene& scene, const FaceFiling& filing) {
    for (int k = filing.faces - 1; k >= 0; --k) {
        if (!filing.filed[size_t(k)]) continue;
        const UVRect& rect = filing.rects[size_t(k)];
        for (int j = rect.v1; j >= rect.v0; --j)
            for (int i = rect.u1; i >= rect.u0; --i)
                scene.UVGridFaces.PushFront(UniKey2(uint32_t(NonNegativeMod(i, kUVGridSize)),
                                                    uint32_t(NonNegativeMod(j, kUVGridSize))),
                                            k);
    }
}

}  // namespace

void PaintScene::PutFacesInCells() {
    g_faceCellFills.fetch_add(1, std::memory_order_relaxed);
    ClearCellTables(*this);
    if (FaceCorners.NodesInUse() == 0) return;

    for (SceneVertex& v : Vertices) v.Mark = 1;

    FaceFiling filing;
    filing.faces = FacesToFile(*this);
    FindReferencePoints(*this, filing);
    FlattenLoops(*this, filing);

    // The tables are filled in face order, each by a task of its own: the
    // corner edges from here on, the cell tables once the cells are known.
    // Each task fills a table no other touches, so a scene of few faces,
    // which would spend more on the tasks than on the tables, has them
    // filled one after the other with the same result.
    const bool inTasks = filing.faces >= kFaceGrain;
    tbb::task_group tables;
    const auto fill = [&](auto&& work) {
        if (inTasks) tables.run(work);
        else work();
    };
    fill([&] { FillCornerEdges(*this, filing); });

    // A cell size carried in from a file may be no use at all.
    if (!(CellSize > 0.0f) || !std::isfinite(CellSize)) CellSize = 1.0f;
    SizeCellTables(*this, AdaptCellSize(*this, filing));
    FindFaceCells(*this, filing);

    // A coarse cell holds thousands of faces, so appending at the end of its
    // chain would cost a walk per face; pushing at the front in reverse order
    // gives the same lists, in face order.
    fill([&] { FillCellBounds(*this, filing); });
    fill([&] { FillCellFaces(*this, filing); });
    fill([&] { FillCoarseCellFaces(*this, filing); });
    fill([&] { FillUVGridFaces(*this, filing); });
    tables.wait();
    for (SceneVertex& v : Vertices) v.Mark = 1;
}

void PaintScene::BuildCornerEdges() {
    CornerEdges.Clear();
    SizeCornerEdges(CornerEdges, int64_t(FaceCorners.NodesInUse()));
    for (int f = 0; f < Faces.NValues; ++f)
        ForEachLoopPair(*this, f, [&](int a, int b) { AddCornerEdge(CornerEdges, a, b); });
}

}  // namespace scene
