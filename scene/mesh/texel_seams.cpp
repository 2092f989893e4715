// The seam half of a texel store's build: the island border edges of a
// texture set's faces (directed corner edges without their reverse), the map
// of each seam edge's UV side onto its twin's (an edge of another face over
// the same two vertices, the other way round), an index of the border edges
// by texel box (wrapped copies for edges across the texture's edge), and the
// margin-link pass over 32 x 32 blocks that reads them.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <cmath>

#include "ClassEngine/intbox.h"
#include "comms/core/log.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/margin_links.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/raster_op.h"
#include "voxel/extensions/int_box_tree.h"

namespace scene {

namespace {

// The states of a seam edge's map across.
constexpr uint8_t kMapUnknown = 0, kMapBusy = 1, kMapMade = 2, kMapNone = 3;

UniKey2 Pair(int a, int b) { return UniKey2(uint32_t(a), uint32_t(b)); }

uint32_t BucketsFor(int n) { return n > 0 ? uint32_t(n) + 1 : 32u; }

// k with v + k n inside 0..n-1 for the centre v.
int WrapShift(int v, int n) {
    if (v < 0) return ((-int64_t(v) + n - 1) / n) * n;
    if (v >= n) return -(v / n) * n;
    return 0;
}

// Texel cell of a texture coordinate; false when it is not usable.
bool CellOfCoordinate(float t, int size, int& out) {
    const float s = float(size) * t;
    if (!(std::fabs(s) < 1e8f)) return false;
    out = CellOf(s);
    return true;
}

// Corners of a pass from which its tables go to a thread of their own,
// some tens of megabytes of them. Below, starting the thread costs more than
// the freeing it saves.
constexpr int kCornersFreedOnAThread = 1 << 18;

// The tables of one pass, let go of by a thread of their own once the pass is
// done: for a model of millions of faces they are above a gigabyte, and
// handing that back to the system takes tens of milliseconds that the open
// need not wait for. Without a thread, or for a small pass, they are freed
// where the pass ends.
class FreedAfterwards {
public:
    explicit FreedAfterwards(bool onAThread) : onAThread_(onAThread) {}
    FreedAfterwards(const FreedAfterwards&) = delete;
    FreedAfterwards& operator=(const FreedAfterwards&) = delete;
    ~FreedAfterwards() {
        if (held_.empty() || !onAThread_) return;
        auto* held = new std::vector<std::unique_ptr<Base>>(std::move(held_));
        try {
            std::thread([held] { delete held; }).detach();
        } catch (const std::system_error&) {
            delete held;
        }
    }
    template <class T>
    void Keep(T&& owner) {
        held_.push_back(std::make_unique<Held<std::decay_t<T>>>(std::forward<T>(owner)));
    }

private:
    struct Base {
        virtual ~Base() = default;
    };
    template <class T>
    struct Held : Base {
        explicit Held(T&& v) : value(std::move(v)) {}
        T value;
    };
    bool onAThread_;
    std::vector<std::unique_ptr<Base>> held_;
};

// Every texel's map normal back to (128, 128), the pass's last step.
void ResetPassRelief(const MicroVertexGrid& grid) {
    std::vector<MicroVertexTile*> tiles;
    tiles.reserve(size_t(grid.Tiles.NodesInUse()));
    grid.ForEachTile([&](int, int, MicroVertexTile* tile) { tiles.push_back(tile); });
    tbb::parallel_for(tbb::blocked_range<size_t>(0, tiles.size(), 256), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i != r.end(); ++i)
            for (GridTexel& t : tiles[i]->Texels) t.MapNormalX = t.MapNormalY = 128;
    });
}

}  // namespace

bool SeamEdgeTransform(const PaintScene& scene, int faceA, int a, int b, int faceB, int twinA, int twinB,
                       SeamTransform& out) {
    comms::cMat4 F, G, inverse;
    // Without a frame on either side (no corner spans a triangle with the
    // edge), or when the twin's frame has no inverse, the product would map
    // texels through the identity stand-in (or the uninverted frame) rather
    // than the faces' frames and link them to unrelated texels: no map
    // across is made and the edge is linked like a border, to covered
    // neighbours only.
    if (!FaceUVFrame(scene, faceA, a, b, F)) return false;
    if (!FaceUVFrame(scene, faceB, twinA, twinB, G)) return false;
    if (!comms::cMat4::Invert(G, inverse)) return false;
    F.MulAssign(inverse);
    for (int k = 0; k < 16; ++k) out.Matrix[k] = F.m[k];
    out.TwinA = int32_t(twinA);
    out.TwinB = int32_t(twinB);
    return true;
}

void MicroVertexGrid::BuildSeams(int uvSet, const int* ownerMap) {
    if (!Scene || !ownerMap || Width <= 0 || Height <= 0) return;
    PaintScene& scene = *Scene;
    const int faceCount = scene.Faces.NValues;
    const int cornerCount = scene.Corners.NValues;
    const auto vertexOf = [&](int corner) {
        return corner >= 0 && corner < cornerCount ? scene.Corners[corner].VertexIndex : 0xFFFFFFFFu;
    };

    // A margin texel is an uncovered one next to a covered one: where the
    // faces cover no texel of the store (a texture set whose faces all draw
    // on another render target) the pass would link nothing, and its seam
    // index of every edge of the set is not built for nothing.
    const size_t texels = size_t(Width) * size_t(Height);
    const bool anyCovered = tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, texels, size_t(1) << 18), false,
        [&](const tbb::blocked_range<size_t>& r, bool found) {
            for (size_t i = r.begin(); i < r.end() && !found; ++i) found = ownerMap[i] != -1;
            return found;
        },
        [](bool a, bool b) { return a || b; });
    if (!anyCovered) {
        ResetPassRelief(*this);
        return;
    }

    MarginLinkInputs in;
    in.OwnerMap = ownerMap;
    in.Width = Width;
    in.Height = Height;
    in.Grid = this;
    in.Scene = &scene;

    // The directed corner edges of the texture set's faces (a != b), each
    // with the first face that has it; the seam edges are those whose
    // reverse no face has, in the order the faces first give them.
    // Each seam edge comes once, with its face.
    // (Declared first, so that it goes last, holding what the others held.)
    FreedAfterwards freed(cornerCount >= kCornersFreedOnAThread);
    DynArray<UniKey2> seamOrder;
    std::vector<int> seamFace;
    auto addSeam = [&](const UniKey2& ab, int face) {
        seamOrder.Add(ab);
        seamFace.push_back(face);
    };
    LoopList loops;
    ListLoops(scene, loops);
    const bool inRange = tbb::parallel_reduce(
        tbb::blocked_range<size_t>(0, loops.entries.size(), 65536), true,
        [&](const tbb::blocked_range<size_t>& r, bool ok) {
            for (size_t i = r.begin(); i < r.end() && ok; ++i) ok = loops.entries[i] >= 0 && loops.entries[i] < cornerCount;
            return ok;
        },
        [](bool a, bool b) { return a && b; });
    if (inRange) {
        // Edges listed under their first corner in face and loop order.
        struct Out {
            int to, face;
        };
        std::vector<int> start(size_t(cornerCount) + 1, 0);
        auto forEachEdge = [&](auto&& fn) {
            for (int f = 0; f < faceCount; ++f) {
                if (scene.Faces[f].TextureSet != uvSet) continue;
                const int* loop = loops.Loop(f);
                for (int k = 0; k + 1 < loops.Size(f); ++k)
                    if (loop[k] != loop[k + 1]) fn(loop[k], loop[k + 1], f);
            }
        };
        forEachEdge([&](int a, int, int) { ++start[size_t(a) + 1]; });
        for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
        std::vector<Out> out(size_t(start.back()));
        {
            std::vector<int> fill(start.begin(), start.end() - 1);
            forEachEdge([&](int a, int b, int f) { out[size_t(fill[size_t(a)]++)] = Out{b, f}; });
        }
        // Each corner's list sorted by the corner it leads to (then by
        // listing), so that a corner many faces share is searched, not walked.
        struct Sorted {
            int to, listing;
            bool operator<(const Sorted& o) const { return to != o.to ? to < o.to : listing < o.listing; }
        };
        std::vector<Sorted> sorted(out.size());
        tbb::parallel_for(tbb::blocked_range<int>(0, cornerCount, 8192), [&](const tbb::blocked_range<int>& r) {
            for (int a = r.begin(); a < r.end(); ++a) {
                for (int i = start[size_t(a)]; i < start[size_t(a) + 1]; ++i) sorted[size_t(i)] = Sorted{out[size_t(i)].to, i};
                std::sort(sorted.begin() + start[size_t(a)], sorted.begin() + start[size_t(a) + 1]);
            }
        });
        auto firstListing = [&](int a, int b) {
            const auto end = sorted.begin() + start[size_t(a) + 1];
            const auto it = std::lower_bound(sorted.begin() + start[size_t(a)], end, Sorted{b, -1});
            return it != end && it->to == b ? it->listing : -1;
        };
        // An edge is a seam at its first listing when its reverse is not listed.
        std::vector<uint8_t> seam(out.size(), 0);
        tbb::parallel_for(tbb::blocked_range<int>(0, cornerCount, 8192), [&](const tbb::blocked_range<int>& r) {
            for (int a = r.begin(); a < r.end(); ++a)
                for (int i = start[size_t(a)]; i < start[size_t(a) + 1]; ++i) {
                    const int b = out[size_t(i)].to;
                    seam[size_t(i)] = firstListing(a, b) == i && firstListing(b, a) < 0;
                }
        });
        // In the order the faces give them; a texture set cut into many
        // islands has nearly every edge a seam.
        const int seamCount = tbb::parallel_reduce(
            tbb::blocked_range<size_t>(0, seam.size(), 65536), 0,
            [&](const tbb::blocked_range<size_t>& r, int n) {
                for (size_t i = r.begin(); i < r.end(); ++i) n += seam[i];
                return n;
            },
            [](int a, int b) { return a + b; });
        seamOrder.Reserve(seamCount);
        seamFace.reserve(size_t(seamCount));
        std::vector<int> fill(start.begin(), start.end() - 1);
        forEachEdge([&](int a, int b, int f) {
            const int i = fill[size_t(a)]++;
            if (seam[size_t(i)]) addSeam(Pair(a, b), f);
        });
        freed.Keep(std::move(start));
        freed.Keep(std::move(out));
        freed.Keep(std::move(sorted));
        freed.Keep(std::move(seam));
        freed.Keep(std::move(fill));
    } else {
        UniHash<UniKey2, int> edges(BucketsFor(faceCount));
        for (int f = 0; f < faceCount; ++f) {
            if (scene.Faces[f].TextureSet != uvSet) continue;
            ForEachLoopPair(scene, f, [&](int a, int b) {
                if (a != b) edges.AddIfMissing(Pair(a, b), f);
            });
        }
        decltype(edges)::Iterator it;
        edges.Begin(it);
        while (const auto* node = edges.NextNode(it)) {
            const UniKey2 ab = node->key;
            if (edges.Get(UniKey2(ab.k2, ab.k1))) continue;  // inner edge
            addSeam(ab, node->value);
        }
    }

    // The twin of a seam edge a -> b: the first seam edge over the vertices
    // of b and a, in that order; the seams sorted by their vertex pair (then
    // by listing) find it.
    struct VertexPair {
        uint64_t key;
        int seam;
        bool operator<(const VertexPair& o) const { return key != o.key ? key < o.key : seam < o.seam; }
    };
    const auto pairKey = [](uint32_t from, uint32_t to) { return uint64_t(from) << 32 | to; };
    std::vector<VertexPair> byVertices(size_t(seamOrder.NValues));
    tbb::parallel_for(tbb::blocked_range<int>(0, seamOrder.NValues, 16384), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i) {
            const UniKey2& ab = seamOrder[i];
            byVertices[size_t(i)] = VertexPair{pairKey(vertexOf(int(ab.k1)), vertexOf(int(ab.k2))), i};
        }
    });
    tbb::parallel_sort(byVertices.begin(), byVertices.end());
    const auto twinOf = [&](const UniKey2& ab) {
        const uint64_t key = pairKey(vertexOf(int(ab.k2)), vertexOf(int(ab.k1)));
        const auto it = std::lower_bound(byVertices.begin(), byVertices.end(), VertexPair{key, -1});
        return it != byVertices.end() && it->key == key ? it->seam : -1;
    };

    // Texel boxes of the seam edges, each moved so that its centre lies in
    // the texture, with wrapped copies where it reaches past an edge. Each
    // seam's boxes are worked out on the workers and laid down in seam order
    // (the counts first, their running sums giving each seam its place; the
    // boxes are worked out again to be laid down rather than kept, as
    // keeping them costs more fresh memory than the arithmetic).
    // The tables of the seams below are some hundred megabytes for a model
    // of millions of faces: they are taken without being cleared, and every
    // entry is written on the workers (which also spreads the first touch of
    // their pages over the workers).
    const size_t seamCount = size_t(seamOrder.NValues);
    // The box of seam i and its count of boxes: 0 without a usable texel
    // cell, 1 inside the texture, 9 with its eight wrapped copies.
    const auto placeSeam = [&](int i, IntBox3& box) -> uint8_t {
        const int a = int(seamOrder[i].k1), b = int(seamOrder[i].k2);
        if (a < 0 || a >= cornerCount || b < 0 || b >= cornerCount) return 0;
        int xa, ya, xb, yb;
        if (!CellOfCoordinate(scene.Corners[a].U, Width, xa) || !CellOfCoordinate(scene.Corners[a].V, Height, ya) ||
            !CellOfCoordinate(scene.Corners[b].U, Width, xb) || !CellOfCoordinate(scene.Corners[b].V, Height, yb))
            return 0;
        box = IntBox3();
        box.Extend(IntVec3(xa, ya, 0));
        box.Extend(IntVec3(xb, yb, 0));
        const int dx = WrapShift((box.Min.x + box.Max.x) / 2, Width);
        const int dy = WrapShift((box.Min.y + box.Max.y) / 2, Height);
        box.Min.x += dx, box.Max.x += dx;
        box.Min.y += dy, box.Max.y += dy;
        return box.Min.x >= 0 && box.Max.x < Width && box.Min.y >= 0 && box.Max.y < Height ? 1 : 9;
    };
    std::unique_ptr<uint8_t[]> placed(new uint8_t[seamCount]);
    tbb::parallel_for(tbb::blocked_range<int>(0, seamOrder.NValues, 16384), [&](const tbb::blocked_range<int>& r) {
        IntBox3 box;
        for (int i = r.begin(); i < r.end(); ++i) placed[size_t(i)] = placeSeam(i, box);
    });
    std::vector<int> edgeAt(seamCount + 1, 0), boxAt(seamCount + 1, 0);
    for (size_t i = 0; i < seamCount; ++i) {
        edgeAt[i + 1] = edgeAt[i] + (placed[i] ? 1 : 0);
        boxAt[i + 1] = boxAt[i] + placed[i];
    }
    const int edgeCount = edgeAt.back(), boxCount = boxAt.back();
    std::unique_ptr<unsigned char[]> edgeRoom(new unsigned char[size_t(edgeCount) * sizeof(UniKey2)]);
    std::unique_ptr<unsigned char[]> boxRoom(new unsigned char[size_t(boxCount) * sizeof(BoxEntry)]);
    UniKey2* const seamEdges = reinterpret_cast<UniKey2*>(edgeRoom.get());
    BoxEntry* const boxes = reinterpret_cast<BoxEntry*>(boxRoom.get());
    std::unique_ptr<int[]> seamOfEdge(new int[size_t(edgeCount)]);
    tbb::parallel_for(tbb::blocked_range<int>(0, seamOrder.NValues, 16384), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i) {
            IntBox3 box;
            const uint8_t count = placeSeam(i, box);
            if (!count) continue;
            const int index = edgeAt[size_t(i)];
            new (seamEdges + index) UniKey2(seamOrder[i]);
            seamOfEdge[size_t(index)] = i;
            BoxEntry entry;
            entry.Box = box;
            entry.Value = index;
            BoxEntry* out = boxes + boxAt[size_t(i)];
            new (out++) BoxEntry(entry);
            if (count == 1) continue;
            for (int sy = -1; sy <= 1; ++sy)
                for (int sx = -1; sx <= 1; ++sx) {
                    if (sx == 0 && sy == 0) continue;
                    BoxEntry copy = entry;
                    IntBox3& c = copy.Box;
                    if (sx == -1 && c.Min.x < 0) c.Min.x += Width, c.Max.x += Width;
                    if (sy == -1 && c.Min.y < 0) c.Min.y += Height, c.Max.y += Height;
                    if (sx == 1 && c.Max.x >= Width) c.Min.x -= Width, c.Max.x -= Width;
                    if (sy == 1 && c.Max.y >= Height) c.Min.y -= Height, c.Max.y -= Height;
                    new (out++) BoxEntry(copy);
                }
        }
    });

    // The map across a seam edge is wanted only where a margin texel takes
    // that edge as its nearest: it is worked out on first use, once, by
    // whichever worker asks first (a map is a function of the two faces
    // alone, so every worker would make the same one).
    std::unique_ptr<SeamTransform[]> maps(new SeamTransform[size_t(edgeCount)]);
    // (Zeroed: every map's state starts as kMapUnknown.)
    static_assert(kMapUnknown == 0);
    std::unique_ptr<std::atomic<uint8_t>[]> mapState(new std::atomic<uint8_t>[size_t(edgeCount)]());
    const auto twinMap = [&](int edge, SeamTransform& out) {
        std::atomic<uint8_t>& state = mapState[size_t(edge)];
        const uint8_t known = state.load(std::memory_order_acquire);
        if (known == kMapMade) {
            out = maps[size_t(edge)];
            return true;
        }
        if (known == kMapNone) return false;
        const int seam = seamOfEdge[size_t(edge)];
        const UniKey2& ab = seamOrder[seam];
        const int twin = twinOf(ab);
        bool made = false;
        if (twin >= 0) {  // else a border of the mesh
            const UniKey2& ba = seamOrder[twin];
            made = SeamEdgeTransform(scene, seamFace[size_t(seam)], int(ab.k1), int(ab.k2), seamFace[size_t(twin)],
                                     int(ba.k1), int(ba.k2), out);
        }
        uint8_t expected = kMapUnknown;
        if (state.compare_exchange_strong(expected, kMapBusy, std::memory_order_acq_rel)) {
            if (made) maps[size_t(edge)] = out;
            state.store(made ? kMapMade : kMapNone, std::memory_order_release);
        }
        return made;
    };

    auto tree = std::make_unique<voxel::IntBoxIndex>();
    tree->Build(boxes, boxCount);
    in.EdgeIndex = tree.get();
    in.BorderEdges = seamEdges;
    in.BorderEdgeCount = edgeCount;
    in.TwinEdges = nullptr;
    in.TwinOfEdge = twinMap;
    if (edgeCount) {
        tbb::parallel_for(tbb::blocked_range<int>(0, in.BlockCount()), [&](const tbb::blocked_range<int>& range) {
            for (int block = range.begin(); block != range.end(); ++block) MarginLinkJob(in, block);
        });
    }
    freed.Keep(std::move(tree));
    freed.Keep(std::move(maps));
    freed.Keep(std::move(mapState));
    freed.Keep(std::move(seamOfEdge));
    freed.Keep(std::move(boxRoom));
    freed.Keep(std::move(edgeRoom));
    freed.Keep(std::move(edgeAt));
    freed.Keep(std::move(boxAt));
    freed.Keep(std::move(placed));
    freed.Keep(std::move(byVertices));
    freed.Keep(std::move(seamFace));
    freed.Keep(std::move(seamOrder));
    freed.Keep(std::move(loops));

    ResetPassRelief(*this);
}



}  // namespace scene
