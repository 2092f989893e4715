#pragma once
// Walking the closed corner loop of a face as FaceCorners stores it.

#include <algorithm>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>

#include "scene/model/paint_scene.h"

namespace scene {

// The largest face number with an entry in the loop table, -1 for none; the
// node pool is read in parallel.
inline int LargestLoopFace(const PaintScene& scene) {
    const UniHash<int, int>& table = scene.FaceCorners;
    return tbb::parallel_reduce(
        tbb::blocked_range<int>(0, table.NodesInUse() + table.FreeCount(), 65536), -1,
        [&](const tbb::blocked_range<int>& r, int largest) {
            for (int i = r.begin(); i < r.end(); ++i)
                if (const auto* node = table.NodeAt(i)) largest = std::max(largest, node->key);
            return largest;
        },
        [](int a, int b) { return std::max(a, b); });
}

// Calls fn(corner) for every entry of the face's corner loop, in order (the
// first corner comes again at the end); returns the number of entries.
template <class Fn>
int ForEachLoopEntry(const PaintScene& scene, int face, Fn&& fn) {
    UniHash<int, int>::Iterator it;
    scene.FaceCorners.BeginKey(face, it);
    int n = 0;
    while (const int* corner = scene.FaceCorners.NextValue(it)) {
        fn(*corner);
        ++n;
    }
    return n;
}

// The face's corner loop as a list, the closing repeat included.
inline std::vector<int> LoopOf(const PaintScene& scene, int face) {
    std::vector<int> loop;
    ForEachLoopEntry(scene, face, [&](int corner) { loop.push_back(corner); });
    return loop;
}

// Calls fn(a, b) for every two consecutive entries of the face's corner loop.
template <class Fn>
void ForEachLoopPair(const PaintScene& scene, int face, Fn&& fn) {
    bool first = true;
    int previous = 0;
    ForEachLoopEntry(scene, face, [&](int corner) {
        if (!first) fn(previous, corner);
        first = false;
        previous = corner;
    });
}

// Calls fn(key) with the vertex pair of every two consecutive entries of the
// face's corner loop whose corners exist, the lower vertex first (the keys
// of the edge table).
// The loop may come from another scene, its corners shifted by `shift`
// into the scene's.
template <class Fn>
void ForEachLoopEdge(const PaintScene& scene, const PaintScene& loops, int face, int shift, Fn&& fn) {
    ForEachLoopPair(loops, face, [&](int a, int b) {
        a += shift;
        b += shift;
        if (a < 0 || b < 0 || a >= scene.Corners.NValues || b >= scene.Corners.NValues) return;
        const uint32_t va = scene.Corners[a].VertexIndex, vb = scene.Corners[b].VertexIndex;
        fn(UniKey2(va < vb ? va : vb, va < vb ? vb : va));
    });
}
template <class Fn>
void ForEachLoopEdge(const PaintScene& scene, int face, Fn&& fn) {
    ForEachLoopEdge(scene, scene, face, 0, fn);
}

// Calls fn(position, corner) for every corner of the face once: every entry
// equal to the first corner after the first entry (the closing repeat) is
// passed over. Positions count from 0; fn returns false to stop the walk.
// Returns the corners given.
template <class Fn>
int ForEachFaceCorner(const PaintScene& scene, int face, Fn&& fn) {
    UniHash<int, int>::Iterator it;
    scene.FaceCorners.BeginKey(face, it);
    const int* first = scene.FaceCorners.NextValue(it);
    if (!first) return 0;
    const int c0 = *first;
    int n = 0;
    if (!fn(n++, c0)) return n;
    while (const int* c = scene.FaceCorners.NextValue(it)) {
        if (*c == c0) continue;
        if (!fn(n++, *c)) return n;
    }
    return n;
}

// The first four entries of the face's corner loop (a triangle's fourth is
// its first corner again); false when the loop is shorter or names a corner
// outside Corners.
inline bool FirstFourLoopEntries(const PaintScene& scene, int face, int out[4]) {
    UniHash<int, int>::Iterator it;
    scene.FaceCorners.BeginKey(face, it);
    for (int k = 0; k < 4; ++k) {
        const int* c = scene.FaceCorners.NextValue(it);
        if (!c || *c < 0 || *c >= scene.Corners.NValues) return false;
        out[k] = *c;
    }
    return true;
}

// The corner loops of faces 0 .. faces-1 laid out one after the other, as
// the loop table holds them (closing repeat included): face f's entries are
// entries[first[f]] .. entries[first[f + 1] - 1]. The table is read by the
// workers; passes over the whole mesh walk this instead of the chains.
struct LoopList {
    std::vector<int> first;
    std::vector<int> entries;
    int Size(int f) const { return first[size_t(f) + 1] - first[size_t(f)]; }
    const int* Loop(int f) const { return entries.data() + first[size_t(f)]; }
};

inline void ListLoops(const UniHash<int, int>& table, int faces, LoopList& out) {
    out.first.assign(size_t(std::max(faces, 0)) + 1, 0);
    tbb::parallel_for(tbb::blocked_range<int>(0, std::max(faces, 0), 4096), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            UniHash<int, int>::Iterator it;
            table.BeginKey(f, it);
            int n = 0;
            while (table.NextValue(it)) ++n;
            out.first[size_t(f) + 1] = n;
        }
    });
    for (size_t f = 1; f < out.first.size(); ++f) out.first[f] += out.first[f - 1];
    out.entries.resize(size_t(out.first.back()));
    tbb::parallel_for(tbb::blocked_range<int>(0, std::max(faces, 0), 4096), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            UniHash<int, int>::Iterator it;
            table.BeginKey(f, it);
            int* at = out.entries.data() + out.first[size_t(f)];
            while (const int* c = table.NextValue(it)) *at++ = *c;
        }
    });
}

inline void ListLoops(const PaintScene& scene, LoopList& out) {
    ListLoops(scene.FaceCorners, scene.Faces.NValues, out);
}

}  // namespace scene
