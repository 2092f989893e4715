// The cut graph of the edge-loop friendly retopology: a dual spanning tree
// per part of the surface, the cut edges it leaves pruned back and joined to
// every singular vertex, the arms of the cross combed into u and v across the
// tree, and one parameter corner per vertex and wedge between cuts.

#include <cmath>

#include "retopo/auto/cross_field_engine.h"

namespace retopo {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = kPi / 2;
constexpr float kQuarterPi = kPi / 4;
constexpr float kUnreached = 3.4028235e38f;
constexpr int kQueueBlock = 2048;
constexpr int kLongestPath = 100000;

// A missing twin and a twin on a dead face are treated alike, so the fan walks below end at either
// as at a border.
bool Live(const scene::HalfEdge* h) { return h && h->face->halfEdge; }

}  // namespace

// Seeds are appended, so the caller passes an empty list. A vertex beyond the end of vertexPart
// counts as part 0: with that list empty, the first live face is the only seed. Faces of a
// negative part are passed over.
void CrossFieldQuadrangulator::PartSeeds(comms::cList<int32_t>& seeds) {
    comms::cList<uint8_t> seen;
    for (int f = 0; f < faces.count; ++f) {
        if (!FaceAlive(f)) continue;
        const int v = mesh.Face(f)->halfEdge->origin->index;
        const int part = v < vertexPart.count ? vertexPart[v] : 0;
        if (part < 0) continue;
        // The flags grow on demand: part 4 with two flags present adds three more, making index 4
        // valid.
        if (part >= seen.count) seen.AddValues(0, part + 1 - seen.count);
        if (seen[part]) continue;
        seen[part] = 1;
        seeds.Add(f);
    }
}

// Turns about the vertex by stepping from each outgoing half-edge to the twin of the face's
// incoming one. A result of 1 marks a dangling end and 0 a vertex off the cut. Since 0 is also a
// valid vertex index, farEnd means something only when a cut edge was counted.
int CrossFieldQuadrangulator::CountCutEdges(int vertex, int& farEnd) {
    farEnd = 0;
    scene::HalfEdge* start = mesh.Vertex(vertex)->halfEdge;
    if (!Live(start)) return 0;
    int count = 0;
    scene::HalfEdge* h = start;
    for (int guard = 0; guard < FanGuard(); ++guard) {
        // A clear bit means cut. With the bits at 10 (8 for reached, 2 for edge 1), edge 1 is
        // crossed by the tree while edges 0 and 2 are cut.
        if (!(faceTreeBits[int(h->face->index)] >> EdgeIndex(h) & 1)) {
            ++count;
            farEnd = h->next->origin->index;
        }
        scene::HalfEdge* in = h->next->next;
        h = in->opposite;
        if (!Live(h)) {
            ++count;  // the walk ends at a border
            break;
        }
        if (h == start) break;
    }
    return count;
}

// Sets the bits on both sides of each edge, as the two faces must agree on whether it is cut. The
// bit may also be set on a half-edge without a twin, which is why IsTreeEdge asks for an opposite
// too.
void CrossFieldQuadrangulator::UncutVertexEdges(int vertex) {
    scene::HalfEdge* start = mesh.Vertex(vertex)->halfEdge;
    if (!Live(start)) return;
    scene::HalfEdge* h = start;
    for (int guard = 0; guard < FanGuard(); ++guard) {
        faceTreeBits[int(h->face->index)] |= uint8_t(1u << EdgeIndex(h));
        if (Live(h->opposite)) faceTreeBits[int(h->opposite->face->index)] |= uint8_t(1u << EdgeIndex(h->opposite));
        h = h->next->next->opposite;
        if (!Live(h) || h == start) break;
    }
}

// Floods the faces breadth first, and the edges the flood did not cross form the raw cut. On a
// tetrahedron the seed reaches its three neighbours across three edges, leaving three cut edges
// that meet at the opposite vertex; pruning takes away two of them and keeps the last.
void CrossFieldQuadrangulator::BuildCutGraph() {
    comms::cList<int32_t> queue;
    PartSeeds(queue);
    faceTreeBits.SetCount(0);
    faceTreeBits.AddValues(0, faces.count);
    // The seeds are all marked before the flood starts, so the tree of one cannot take in another.
    for (int i = 0; i < queue.count; ++i) faceTreeBits[queue[i]] |= 8;
    for (int i = 0; i < queue.count; ++i) {
        const int f = queue[i];
        faceTreeBits[f] |= 8;
        for (int k = 0; k < 3; ++k) {
            scene::HalfEdge* h = FaceEdge(f, k);
            if (!Live(h->opposite)) continue;
            const int g = int(h->opposite->face->index);
            // The edge to a face already reached keeps its clear bit, unless the tree itself
            // crossed it, and so belongs to the cut.
            if (faceTreeBits[g] & 8) continue;
            faceTreeBits[g] |= 8;
            faceTreeBits[f] |= uint8_t(1u << k);
            faceTreeBits[g] |= uint8_t(1u << EdgeIndex(h->opposite));
            queue.Add(g);
        }
    }
    // Dangling cut edges are pruned back to where they join. A vertex can
    // come to end a dangling edge only when the edge of a pruned neighbour
    // goes, and that neighbour notes it: one sweep and the noted ones reach
    // the end, which a further sweep would only confirm.
    const int nv = mesh.vertices.Count();
    comms::cList<int32_t> noted;
    auto prune = [&](int v) {
        int far = 0, farOfFar = 0;
        if (CountCutEdges(v, far) != 1) return;
        // When both ends are dangling this is a lone last edge. It is kept, so that
        // ShortestPathToCut still has a cut to find on a closed surface.
        if (CountCutEdges(far, farOfFar) == 1) return;
        UncutVertexEdges(v);
        noted.Add(far);
    };
    for (int v = 0; v < nv; ++v) prune(v);
    // The list grows while it is read, so the count is looked up afresh each time and a chain of
    // dangling edges is followed to its end.
    for (int i = 0; i < noted.count; ++i) prune(noted[i]);
    // Joining has to follow the pruning: a path ending at a singular vertex is itself a dangling
    // edge and would be pruned away again.
    ConnectSingularitiesToCut();
}

void CrossFieldQuadrangulator::ConnectSingularitiesToCut() {
    comms::cList<int32_t> path;
    // Each path is opened before the next search, so later singular vertices can join an earlier
    // path. One already on the cut gets a path of one vertex and changes nothing.
    for (int s : singularVertices) {
        ShortestPathToCut(s, path, true);
        for (int i = 1; i < path.count; ++i) {
            scene::HalfEdge* start = mesh.Vertex(path[i - 1])->halfEdge;
            if (!Live(start)) continue;
            scene::HalfEdge* h = start;
            for (int guard = 0; guard < FanGuard(); ++guard) {
                if (h->next->origin->index == path[i]) {
                    faceTreeBits[int(h->face->index)] &= uint8_t(~(1u << EdgeIndex(h)));
                    if (Live(h->opposite))
                        faceTreeBits[int(h->opposite->face->index)] &= uint8_t(~(1u << EdgeIndex(h->opposite)));
                }
                h = h->next->next->opposite;
                if (!Live(h) || h == start) break;
            }
        }
    }
}

// The queue is read in order of arrival, not of distance, and the first cut vertex read ends the
// search. A vertex is queued again whenever a shorter way to it turns up.
void CrossFieldQuadrangulator::ShortestPathToCut(int source, comms::cList<int32_t>& path, bool wantPath) {
    const int nv = mesh.vertices.Count();
    // The two lists are filled only when the vertex count differs; otherwise they must still hold
    // the unreached values that the end of the previous call restored.
    if (pathDistance.count != nv) {
        pathDistance.SetCount(0);
        pathDistance.AddValues(kUnreached, nv);
    }
    if (pathPredecessor.count != nv) {
        pathPredecessor.SetCount(0);
        pathPredecessor.AddValues(-1, nv);
    }
    path.SetCount(0);
    comms::cList<int32_t> queue, touched;
    queue.Add(source);
    touched.Add(source);
    pathDistance[source] = 0;
    for (int read = 0; read < queue.count;) {
        const int c = queue[read++];
        if (IsOnCut(c)) {
            if (wantPath) {
                path.Add(c);
                for (int v = c; v != source && path.count < kLongestPath;) {
                    v = pathPredecessor[v];
                    if (v < 0) break;
                    path.Add(v);
                }
            }
            break;
        }
        scene::HalfEdge* start = mesh.Vertex(c)->halfEdge;
        if (Live(start)) {
            scene::HalfEdge* h = start;
            for (int guard = 0; guard < FanGuard(); ++guard) {
                const int n = h->next->origin->index;
                const float d = pathDistance[c] + mesh.Vertex(c)->position.Distance(mesh.Vertex(n)->position);
                if (pathDistance[n] > d) {
                    // A predecessor of -1 shows the first visit, so each vertex is noted for the
                    // reset once. The source keeps -1 because no distance is below its 0.
                    if (pathPredecessor[n] == -1) touched.Add(n);
                    pathDistance[n] = d;
                    pathPredecessor[n] = c;
                    queue.Add(n);
                }
                h = h->next->next->opposite;
                if (!Live(h) || h == start) break;
            }
        }
        // Drops the entries already read to bound the queue's growth: at read = 2049 the first
        // 2048 go and read becomes 1, still pointing at the same next entry.
        if (read > kQueueBlock) {
            queue.RemoveRange(0, kQueueBlock);
            read -= kQueueBlock;
        }
    }
    // Resetting only the visited vertices keeps a short search cheap on a large mesh.
    for (int v : touched) {
        pathPredecessor[v] = -1;
        pathDistance[v] = kUnreached;
    }
}

// Both faces must be combed first, as the marks 254 and 255 would be taken for arm numbers. With
// equal angles and no transport, u arms 0 here and 1 across give delta = pi/2 and the result 1;
// the other way round r is -1, which the final modulo turns into 3.
int CrossFieldQuadrangulator::TransitionRotation(int f, int k) {
    const scene::HalfEdge* h = FaceEdge(f, k);
    if (!Live(h->opposite)) return 0;
    const CrossFieldFace &F = faces[f], &G = faces[int(h->opposite->face->index)];
    float delta = (float(G.uBranch) * kHalfPi + G.angle + F.transport[k]) - (float(F.uBranch) * kHalfPi + F.angle);
    int r = 0;
    while (delta >= kQuarterPi) delta -= kHalfPi, ++r;
    while (delta <= -kQuarterPi) delta += kHalfPi, --r;
    return ((r % 4) + 4) % 4;
}

// Visits the faces breadth first across uncut edges and gives each the u arm that best continues
// those of its neighbours already done. Pruning can open edges beyond the spanning tree, so up to
// three neighbours may have a say.
void CrossFieldQuadrangulator::CombCrossField() {
    for (CrossFieldFace& F : faces) F.uBranch = F.vBranch = 255;
    comms::cList<int32_t> queue;
    PartSeeds(queue);
    for (int f : queue) faces[f].uBranch = 254;
    auto wrap = [](float e) {
        while (e >= kPi) e -= 2 * kPi;
        while (e < -kPi) e += 2 * kPi;
        return e;
    };
    for (int i = 0; i < queue.count; ++i) {
        const int f = queue[i];
        CrossFieldFace& F = faces[f];
        const float a = F.angle;
        int neighbours[3], edges[3], n = 0;
        for (int k = 0; k < 3; ++k) {
            if (!IsTreeEdge(f, k)) continue;
            const int g = int(FaceEdge(f, k)->opposite->face->index);
            // Values below 254 are real arms; neighbours that are queued or unassigned have
            // nothing to compare with yet.
            if (faces[g].uBranch < 254) neighbours[n] = g, edges[n++] = k;
        }
        // A seed has no finished neighbour, so it sets the arms that the rest of its part follows.
        if (n == 0) {
            F.uBranch = 0;
            F.vBranch = 1;
        } else {
            auto energy = [&](int j, bool v) {
                float sum = 0;
                for (int m = 0; m < n; ++m) {
                    const CrossFieldFace& G = faces[neighbours[m]];
                    const float branch = float(v ? G.vBranch : G.uBranch);
                    // The difference is wrapped so that nearly a full turn counts as small: 6.0
                    // becomes about -0.28 and adds 0.08 rather than 36.
                    const float e = wrap(kHalfPi * float(j) + a - (kHalfPi * branch + G.angle + F.transport[edges[m]]));
                    sum += e * e;
                }
                return sum;
            };
            int best = 0;
            float bestEnergy = energy(0, false);
            for (int j = 1; j < 4; ++j)
                if (const float e = energy(j, false); e < bestEnergy) best = j, bestEnergy = e;
            F.uBranch = uint8_t(best);
            // v has to be one of the two arms at right angles to u: for best = 3 these are 0 and
            // 2. On a tie the first is taken.
            const int v1 = (best + 1) % 4, v3 = (best + 3) % 4;
            F.vBranch = uint8_t(energy(v3, true) < energy(v1, true) ? v3 : v1);
        }
        for (int k = 0; k < 3; ++k) {
            if (!IsTreeEdge(f, k)) continue;
            const int g = int(FaceEdge(f, k)->opposite->face->index);
            if (faces[g].uBranch == 255) {
                // Marked as soon as it is queued, so that a second neighbour does not queue it
                // again.
                faces[g].uBranch = 254;
                queue.Add(g);
            }
        }
    }
}

// Gives the faces round a vertex one shared corner as long as no cut separates them. A vertex with
// two cut edges inside the surface gets two corners; one with a single cut edge gets one, because
// its fan still hangs together round the other side.
void CrossFieldQuadrangulator::BuildCorners() {
    comms::cList<int32_t> queue;
    PartSeeds(queue);
    BitArray marked;
    for (int f : queue) marked.Set(f, true);
    for (CrossFieldFace& F : faces) F.corner[0] = F.corner[1] = F.corner[2] = -1;
    corners.SetCount(0);
    auto cornerAt = [&](const scene::HalfEdge* h) { return faces[int(h->face->index)].corner[EdgeIndex(h)]; };
    for (int i = 0; i < queue.count; ++i) {
        const int f = queue[i];
        for (int k = 0; k < 3; ++k) {
            scene::HalfEdge* r = FaceEdge(f, k);
            const int v = r->origin->index;
            int found = -1;
            // If edge k is itself cut, r already bounds the wedge and only the walk the other way
            // is needed.
            bool bounded = true;
            scene::HalfEdge* stop = r;
            if (IsTreeEdge(f, k)) {
                const int g = int(r->opposite->face->index);
                if (!marked.Test(g)) {
                    marked.Set(g, true);
                    queue.Add(g);
                }
                // Across the tree edge: the half-edge leaving v in the
                // neighbour, then on through its incoming edges' twins.
                bounded = false;
                scene::HalfEdge* cur = r->opposite->next;
                for (int guard = 0; guard < FanGuard(); ++guard) {
                    // A full turn without meeting a cut or an assigned corner leaves bounded
                    // false: the whole fan has been seen, so the second walk is skipped.
                    if (cur == r) break;
                    if (const int c = cornerAt(cur); c >= 0) {
                        found = c;
                        break;
                    }
                    if (!(faceTreeBits[int(cur->face->index)] >> EdgeIndex(cur) & 1) || !Live(cur->opposite)) {
                        bounded = true;
                        // The second walk starts from this boundary, so it sweeps back over r and
                        // on to the far side of the wedge.
                        stop = cur;
                        break;
                    }
                    cur = cur->opposite->next;
                }
            }
            if (found < 0 && bounded) {
                // The other way round v: through each face's edge arriving
                // at v.
                scene::HalfEdge* cur = stop;
                for (int guard = 0; guard < FanGuard(); ++guard) {
                    if (const int c = cornerAt(cur); c >= 0) {
                        found = c;
                        break;
                    }
                    scene::HalfEdge* in = cur->next->next;
                    // The incoming edge is cut, so the faces beyond it belong to another wedge and
                    // their corners must not be shared.
                    if (!(faceTreeBits[int(in->face->index)] >> EdgeIndex(in) & 1)) break;
                    cur = in->opposite;
                    if (!Live(cur) || cur == stop) break;
                }
            }
            // No face of the wedge has a corner yet, so this one opens it with u and v at 0; faces
            // visited later find it through cornerAt.
            if (found < 0) found = corners.Add(ParamCorner{0, 0, v});
            faces[f].corner[k] = found;
        }
    }
}

}  // namespace retopo
