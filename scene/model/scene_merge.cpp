// Merging a second paint model into the scene: every import that adds to
// the current object builds a temporary scene, merges it here and destroys
// it. Plain arrays are copied with their indices shifted; element objects,
// texel stores and face buffers are moved, so that the temporary scene owns
// nothing the scene now holds.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_group.h>

#include "paint/layers/layers.h"
#include "retopo/tool/symmetry_cache.h"
#include "scene/model/cell_bounds.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace scene {

namespace {

// Moves every element of from to the end of to (from keeps null slots).
template <class T, class Fix>
void MoveElements(ClassArray<T>& from, ClassArray<T>& to, Fix&& fix) {
    for (int i = 0; i < from.Count(); ++i) {
        T* element = from[i];
        if (!element) continue;
        from.Values[i] = nullptr;
        fix(*element);
        to.Add(element);
    }
}

// base, base1, base2 ... : the first name no element of the array has.
template <class T>
void MakeNameUnique(const ClassArray<T>& array, _str& name) {
    auto taken = [&](const char* text) {
        for (int i = 0; i < array.Count(); ++i)
            if (array[i] && std::strcmp(array[i]->Name.c_str(), text) == 0) return true;
        return false;
    };
    const std::string base = name.c_str();
    if (!taken(base.c_str())) return;
    for (int k = 1;; ++k) {
        const std::string candidate = base + std::to_string(k);
        if (!taken(candidate.c_str())) {
            name.Set(candidate.c_str());
            return;
        }
    }
}

// When n is more than the capacity, the capacity becomes n, the elements
// copied over by parallel tasks (as bytes, as the array itself moves them).
template <class T, int Slack>
void ReserveCopying(DynArray<T, Slack>& array, int n) {
    if (n <= array.MaxValues) return;
    T* block = static_cast<T*>(dynarray_detail::AllocBytes(size_t(n) * sizeof(T)));
    constexpr size_t kChunk = size_t(1) << 20;  // bytes per task
    const size_t bytes = size_t(array.NValues) * sizeof(T);
    const char* from = reinterpret_cast<const char*>(array.Values);
    char* to = reinterpret_cast<char*>(block);
    tbb::parallel_for(size_t(0), (bytes + kChunk - 1) / kChunk, [&](size_t k) {
        std::memcpy(to + k * kChunk, from + k * kChunk, std::min(kChunk, bytes - k * kChunk));
    });
    DynArray<T, Slack>::FreeBlock(array.Values);
    array.Values = block;
    array.MaxValues = n;
}

// What walk(k, put) puts for k = 0 .. n - 1, gathered by parallel tasks
// (a walk may only read): item k's are items[start[k] .. start[k + 1]).
template <class T>
struct Gathered {
    std::vector<size_t> start;
    std::vector<T> items;
};

template <class T, class Walk>
Gathered<T> Gather(int n, Walk&& walk) {
    Gathered<T> out;
    out.start.assign(size_t(std::max(n, 0)) + 1, 0);
    tbb::parallel_for(tbb::blocked_range<int>(0, n, 4096), [&](const tbb::blocked_range<int>& r) {
        for (int k = r.begin(); k < r.end(); ++k) {
            size_t count = 0;
            walk(k, [&](const T&) { ++count; });
            out.start[size_t(k) + 1] = count;
        }
    });
    for (size_t k = 0; k + 1 < out.start.size(); ++k) out.start[k + 1] += out.start[k];
    out.items.resize(out.start.back());
    tbb::parallel_for(tbb::blocked_range<int>(0, n, 4096), [&](const tbb::blocked_range<int>& r) {
        for (int k = r.begin(); k < r.end(); ++k) {
            T* at = out.items.data() + out.start[size_t(k)];
            walk(k, [&](const T& item) { *at++ = item; });
        }
    });
    return out;
}

void ShiftList(comms::cList<int>& list, int by) {
    for (int& v : list) v += by;
}

// The counts the scene had before the merge, by which the incoming indices
// are shifted, and the number of incoming faces.
struct MergeBase {
    int V0, N0, C0, F0, FI;
};

// The corner loops of the incoming faces, its polygon loops and its
// subdivision weights go into tables of their own, each filled in order by a
// task of its own.
void FileLoopTables(tbb::task_group& tables, PaintScene& s, PaintScene& incoming, MergeBase base) {
    tables.run([&s, &incoming, base] {
        const Gathered<int> loops =
            Gather<int>(base.FI, [&](int f, auto&& put) { ForEachLoopEntry(incoming, f, put); });
        for (int f = 0; f < base.FI; ++f)
            for (size_t i = loops.start[size_t(f)]; i < loops.start[size_t(f) + 1]; ++i)
                s.FaceCorners.Add(base.F0 + f, loops.items[i] + base.C0);
    });
    tables.run([&s, &incoming, base] {
        // Polygon loops, numbered behind the scene's own.
        const int K0 = s.CountPolygons(), K1 = incoming.CountPolygons();
        for (int k = 0; k < K1; ++k) {
            UniHash<int, int>::Iterator it;
            incoming.PolygonCorners.BeginKey(k, it);
            while (const int* c = incoming.PolygonCorners.NextValue(it)) s.PolygonCorners.Add(k + K0, *c + base.C0);
        }
    });
    tables.run([&s, &incoming, base] {
        for (SubdivisionWeight w : incoming.SubdivisionWeights) {
            w.TargetCorner += base.C0;
            w.SourceCorner += base.C0;
            s.SubdivisionWeights.Add(w);
        }
        incoming.SubdivisionWeights.Free();
    });
}

// Layers, matched by LayerID; the incoming ones stay where they are.
void MergeLayers(PaintScene& s, PaintScene& incoming) {
    for (int i = 0; i < incoming.Layers.Count(); ++i) {
        OneLayerInfo* from = incoming.Layers[i];
        if (!from) continue;
        OneLayerInfo* target = nullptr;
        for (int j = 0; j < s.Layers.Count() && !target; ++j)
            if (s.Layers[j] && s.Layers[j]->LayerID == from->LayerID) target = s.Layers[j];
        if (!target) {
            paint::AddLayer(s, false, -1, from->LayerID);
            target = s.GetLayerById(from->LayerID);
        }
        if (target) from->CopyTo(target, true);
    }
}

// The vertices without a source position take their own.
void FillSourcePositions(PaintScene& s) {
    const int from = s.SourcePositions.Count(), to = s.Vertices.Count();
    if (from >= to) return;
    ReserveCopying(s.SourcePositions, to);
    tbb::parallel_for(tbb::blocked_range<int>(from, to, 65536), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i) s.SourcePositions.Values[i] = s.Vertices[i].Position;
    });
    s.SourcePositions.NValues = to;
}

// Positions; a vertex without a source position takes its own.
void AppendPositions(PaintScene& s, PaintScene& incoming, MergeBase base) {
    const int VI = incoming.Vertices.Count();
    ReserveCopying(s.SourcePositions,
                   std::max(base.V0, s.SourcePositions.Count()) + std::max(VI, incoming.SourcePositions.Count()));
    FillSourcePositions(s);
    ReserveCopying(s.Vertices, base.V0 + VI);
    s.Vertices.AddMany(incoming.Vertices.Values, VI);
    s.SourcePositions.AddMany(incoming.SourcePositions.Values, incoming.SourcePositions.Count());
    FillSourcePositions(s);
}

// Normals and their locks.
void AppendNormals(PaintScene& s, PaintScene& incoming, MergeBase base) {
    ReserveCopying(s.Normals, base.N0 + incoming.Normals.Count());
    s.Normals.AddMany(incoming.Normals.Values, incoming.Normals.Count());
    for (int n = 0; n < incoming.Normals.Count(); ++n)
        if (incoming.LockedNormals.Test(n)) s.LockedNormals.Set(n + base.N0, true);
}

// Corners, naming the appended positions and normals.
void AppendCorners(PaintScene& s, PaintScene& incoming, MergeBase base) {
    const int CI = incoming.Corners.Count();
    ReserveCopying(s.Corners, base.C0 + CI);
    tbb::parallel_for(tbb::blocked_range<int>(0, CI, 16384), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i) {
            FaceCorner c = incoming.Corners[i];
            c.VertexIndex += uint32_t(base.V0);
            c.NormalIndex += uint32_t(base.N0);
            s.Corners.Values[base.C0 + i] = c;
        }
    });
    s.Corners.NValues = base.C0 + CI;
}

// The edges of the new faces, as AddFaceEdges face by face: from the incoming
// loops shifted, or (late) from the scene's complete loops.
void FileNewFaceEdges(PaintScene& s, PaintScene& incoming, MergeBase base, bool fromIncoming) {
    const Gathered<UniKey2> keys = Gather<UniKey2>(base.FI, [&](int f, auto&& put) {
        if (fromIncoming)
            ForEachLoopEdge(s, incoming, f, base.C0, put);
        else
            ForEachLoopEdge(s, base.F0 + f, put);
    });
    for (int f = 0; f < base.FI; ++f)
        for (size_t i = keys.start[size_t(f)]; i < keys.start[size_t(f) + 1]; ++i)
            s.EdgeFaces.AddUnique(keys.items[i], base.F0 + f);
}

void MoveSubFaceLists(PaintScene& s, PaintScene& incoming, MergeBase base) {
    MoveElements(incoming.SubFaceLists, s.SubFaceLists, [&](SubFaceList& list) {
        ShiftList(list.Faces, base.F0);
        ShiftList(list.Vertices, base.V0);
        ShiftList(list.NormalIndices, base.N0);
        ShiftList(list.CornerIndices, base.C0);
    });
}

// Faces: the records move with their buffers, shifted and copied in
// parallel; their layer blocks are then linked to the scene's layers in face
// order (a missing layer is added on the way, and links the blocks that name
// it).
void MoveFaceRecords(PaintScene& s, PaintScene& incoming, MergeBase base, int M0, int S0, int R0) {
    const int F0 = base.F0, FI = base.FI;
    ReserveCopying(s.Faces, F0 + FI);
    tbb::parallel_for(tbb::blocked_range<int>(0, FI, 4096), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            FacePatch& in = incoming.Faces[f];
            for (int* neighbour : {&in.NeighbourBelow, &in.NeighbourAbove, &in.NeighbourLeft, &in.NeighbourRight})
                if (*neighbour != -1) *neighbour += F0;
            in.Material = uint16_t(in.Material + M0);
            in.SubObject = uint16_t(in.SubObject + S0);
            if (in.RenderTarget >= 0) in.RenderTarget = int16_t(in.RenderTarget + R0);
            std::memcpy(static_cast<void*>(s.Faces.Values + F0 + f), &in, sizeof(FacePatch));
            s.Faces.Values[F0 + f].CachedSnapshot = nullptr;
            in.MicroVertices = nullptr;
            in.TexelList = nullptr;
            in.CachedSnapshot = nullptr;
            in.LayerBlocks.Values = nullptr;
            in.LayerBlocks.NValues = in.LayerBlocks.MaxValues = 0;
        }
    });
    s.Faces.NValues = F0 + FI;
    for (int g = F0; g < F0 + FI; ++g) {
        for (FaceLayerBlock& block : s.Faces[g].LayerBlocks) block.Layer = s.GetLayerById(block.LayerID);
        s.SetFaceDirty(g);
    }
}

// Render targets with their texel stores.
void MoveRenderTargets(PaintScene& s, PaintScene& incoming, int S0, int M0) {
    MoveElements(incoming.RenderTargets, s.RenderTargets, [&](MRenderTarget& target) {
        MicroVertexGrid* grid = target.Grid;
        if (!grid) return;
        grid->Scene = &s;
        grid->ForEachTile([&](int, int, MicroVertexTile* tile) {
            for (TileLayerEntry* entry : tile->Entries)
                if (entry) entry->Layer = s.GetLayerById(entry->LayerID);
            // The grid keeps the low eight bits of both.
            for (GridTexel& texel : tile->Texels) {
                texel.SubObject = uint8_t(texel.SubObject + S0);
                texel.Material = uint8_t(texel.Material + M0);
            }
        });
    });
    for (int i = 0; i < s.RenderTargets.Count(); ++i)
        if (s.RenderTargets[i] && s.RenderTargets[i]->Grid) s.RenderTargets[i]->Grid->SyncLayerEntries();
}

// Only null slots are left in incoming's element arrays.
void EmptyElementArrays(PaintScene& incoming) {
    incoming.RenderTargets.ResetMembers(&incoming.RenderTargets);
    incoming.UVSets.ResetMembers(&incoming.UVSets);
    incoming.SubObjects.ResetMembers(&incoming.SubObjects);
    incoming.Materials.ResetMembers(&incoming.Materials);
    incoming.SubFaceLists.ResetMembers(&incoming.SubFaceLists);
}

void MarkCellMeshesUnbuilt(PaintScene& s) {
    decltype(s.CellDrawEntries)::Iterator it;
    s.CellDrawEntries.Begin(it);
    while (CellDrawEntry** entry = s.CellDrawEntries.NextValue(it))
        if (*entry) (*entry)->Built = 0;
}

}  // namespace

void PaintScene::MergeFrom(PaintScene& incoming) {
    retopo::DiscardSymmetryCache();
    const MergeBase base{Vertices.Count(), Normals.Count(), Corners.Count(), Faces.Count(), incoming.Faces.Count()};

    // The loop tables are filled while the lists and records are moved
    // below; the edges follow from the complete loops.
    const int largestLoop = LargestLoopFace(*this);
    const bool edgesEarly = largestLoop < base.F0;
    tbb::task_group tables;
    FileLoopTables(tables, *this, incoming, base);

    MergeLayers(*this, incoming);
    AppendPositions(*this, incoming, base);
    AppendNormals(*this, incoming, base);
    AppendCorners(*this, incoming, base);

    // The edges of the new faces: the corners are complete now, and the
    // loops are the incoming ones shifted, unless the scene's table already
    // holds entries under the new faces' numbers (a damaged scene): then they
    // wait for the complete loops below.
    tbb::task_group edges;
    auto fileEdges = [this, &incoming, base, edgesEarly] { FileNewFaceEdges(*this, incoming, base, edgesEarly); };
    if (edgesEarly) edges.run(fileEdges);

    MoveSubFaceLists(*this, incoming, base);
    const int S0 = SubObjects.Count(), M0 = Materials.Count();
    MoveElements(incoming.SubObjects, SubObjects, [&](OneSubObject& o) { MakeNameUnique(SubObjects, o.Name); });
    MoveElements(incoming.Materials, Materials, [&](OneMaterial& m) { MakeNameUnique(Materials, m.Name); });
    const int R0 = RenderTargets.Count();
    MoveFaceRecords(*this, incoming, base, M0, S0, R0);
    tables.wait();
    // The edges of the new faces are filed while the cells are made below.
    if (!edgesEarly) edges.run(fileEdges);

    SourceUVs.Free();
    SourceCornerRefs.Free();
    FaceIndexMap.Free();
    FaceIndexUnmap.Free();

    MoveRenderTargets(*this, incoming, S0, M0);
    MoveElements(incoming.UVSets, UVSets, [&](RTUVSet& set) {
        for (int i = 0; i < set.MtlsList.Count(); ++i)
            if (set.MtlsList[i]) set.MtlsList[i]->MtlIndex += M0;
    });

    Bounds.SetEmpty();
    for (const SceneVertex& v : Vertices) Bounds.Extend(v.Position);
    CellSize = ComputeCellSize(Bounds);
    EmptyElementArrays(incoming);

    PolygonCount += incoming.PolygonCount;
    PutFacesInCells();
    edges.wait();
    MarkCellMeshesUnbuilt(*this);
    CellBoundsStale = true;
    RefreshFaceIndexMaps();
    CreateMeshes();
    SetAllDirty();
    SetupUVIds();
}

}  // namespace scene
