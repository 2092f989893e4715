/*
 * Splits a mesh's polygons into quads, one per corner, by smoothing rules that place face points
 * first, then edge points, then the moved source vertices, because each rule reads points made
 * before it. The rules either sum positions straight into the target mesh or, when weights are
 * recorded, fill a table that gives target vertices as weighted sums of base vertices. A table
 * from an earlier level can be folded in, so that several levels collapse into one. ApplyWeights
 * then replays the table on new positions without touching topology.
 */
#include "scene/mesh/subd_weights.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "comms/core/log.h"
#include "scene/mesh/poly_half_edge_mesh.h"

namespace scene {

using comms::cVec3;
using comms::PolyMesh;

namespace {

// Bounds the walk around a vertex; a larger ring is weighted over its first 128 half-edges.
constexpr int kMaxRing = 128;

// A copy of the mesh's lists without the polygons that name positions
// outside the list (meshes from files); null when every polygon is sound.
std::unique_ptr<PolyMesh> WithoutBrokenPolygons(const PolyMesh& mesh) {
    bool broken = !comms::ForEachRawPolygon(mesh.polygons, [](int, int) {});
    auto inRange = [&](int h) {
        for (int k = h + 1; k <= h + mesh.polygons[h].a; ++k)
            if (mesh.polygons[k].a < 0 || mesh.polygons[k].a >= mesh.positions.count) return false;
        return true;
    };
    comms::ForEachRawPolygon(mesh.polygons, [&](int h, int) { broken = broken || !inRange(h); });
    if (!broken) return nullptr;
    comms::LogMessage("Subdivide: mesh \"%s\" has polygons outside its lists; they are left out", mesh.name.c_str());
    auto copy = std::make_unique<PolyMesh>();
    // Positions are copied whole, so vertex indices stay the same as in the source mesh.
    copy->positions.Copy(mesh.positions);
    copy->normals.Copy(mesh.normals);
    comms::ForEachRawPolygon(mesh.polygons, [&](int h, int) {
        if (inRange(h)) copy->polygons.AddArray(mesh.polygons.items + h, mesh.polygons[h].a + 1);
    });
    return copy;
}

}  // namespace

// A source at or above baseVertexCount is a point made earlier and is replaced by its own weights,
// so that point must be complete by now. They are gathered before recursing because the recursion
// adds to the same table. Weights for a repeated pair are summed, leaving one entry per target and
// source.
void SubdWeights::AddWeight(int target, int source, float w) {
    if (source >= baseVertexCount) {
        std::vector<Weight> expanded;
        decltype(table)::Iterator it;
        table.BeginKey(source, it);
        while (const Weight* e = table.NextValue(it)) expanded.push_back(*e);
        for (const Weight& e : expanded) AddWeight(target, e.source, w * e.weight);
        return;
    }
    decltype(table)::Iterator it;
    table.BeginKey(target, it);
    while (Weight* e = table.NextValue(it))
        if (e->source == source) {
            e->weight += w;
            return;
        }
    table.Add(target, Weight{source, w});
}

// Expects an empty target, since quads are appended to its polygon list. base must be another
// object, because this table is freed early on, and its targets must be this source's vertices: a
// vertex with no key in base contributes nothing.
void SubdWeights::Subdivide(PolyMesh& source, PolyMesh& target, const SubdWeights* base, bool unifyNormals,
                            bool recordWeights, bool allSharp) {
    if (source.normals.count == 0) source.ComputeNormals();
    const std::unique_ptr<PolyMesh> cleaned = WithoutBrokenPolygons(source);
    const PolyMesh& src = cleaned ? *cleaned : source;

    PolyHalfEdgeMesh he;
    he.BuildFromPolyMesh(src, unifyNormals);
    const int NV = src.positions.count, F = he.faces.count, NN = src.normals.count;
    const float K = Smoothing;

    // About one chain per target vertex.
    const int buckets = NV + F + he.halfEdges.count + 32;
    table.Free();
    table.Rehash(buckets);
    // Must be set before the first add, as AddWeight uses it to tell source vertices from made
    // points.
    baseVertexCount = NV;
    target.materials.Copy(source.materials);
    target.objects.Copy(source.objects);
    // Layout: source vertices, then face points from NV, then edge points appended. A closed cube
    // gives 8 + 6 + 12 = 26 positions. Normals follow the same pattern from NN, but only their
    // slots are made here, with zero values.
    target.positions.SetCount(NV + F, cVec3::Zero);
    target.normals.SetCount(NN + F, cVec3::Zero);

    // The source of a rule: a source vertex, or a point made earlier.
    auto add = [&](int t, int s, float w) {
        if (recordWeights)
            AddWeight(t, s, w);
        else
            target.positions[t] += (s < NV ? src.positions[s] : target.positions[s]) * w;
    };
    auto facePoint = [&](const PolyHalfEdge* h) { return NV + int(h->face->index); };

    for (int f = 0; f < F; ++f) {
        const PolyHalfEdge* first = he.faces[f].halfEdge;
        // An empty face keeps its unused slot, so NV + f stays valid for the others.
        if (!first) continue;
        int n = 0;
        for (const PolyHalfEdge* h = first; n == 0 || h != first; h = h->next) ++n;
        const PolyHalfEdge* h = first;
        for (int k = 0; k < n; ++k, h = h->next) add(NV + f, h->origin->index, 1.0f / float(n));
    }

    const int H = he.halfEdges.count;
    std::vector<int> edgePoint(size_t(H), -1), edgeNormal(size_t(H), -1);
    for (int i = 0; i < H; ++i) {
        const PolyHalfEdge& h = he.halfEdges[i];
        // The lower-indexed half of a pair makes the point and stores it for both halves.
        if (h.opposite && h.opposite->index < h.index) continue;
        const int e = target.positions.Add(cVec3::Zero);
        const int en = target.normals.Add(cVec3::Zero);
        edgePoint[size_t(i)] = e;
        edgeNormal[size_t(i)] = en;
        if (h.opposite) {
            edgePoint[size_t(h.opposite->index)] = e;
            edgeNormal[size_t(h.opposite->index)] = en;
        }
        const int P = h.origin->index, Q = h.next->origin->index;
        if (h.IsCrease() || allSharp || !h.opposite) {
            add(e, P, 0.5f);
            add(e, Q, 0.5f);
        } else {
            // Between two quads, P ends up with 0.25 + 2 x 0.25 x 0.25 = 0.375, as does Q, and the
            // four far corners get 0.0625 each, 1 in total.
            add(e, P, 0.25f);
            add(e, Q, 0.25f);
            add(e, facePoint(&h), 0.25f);
            add(e, facePoint(h.opposite), 0.25f);
        }
    }

    std::vector<const PolyHalfEdge*> ring;
    std::vector<int> sharpPoints;
    for (int v = 0; v < NV; ++v) {
        const PolyHalfEdge* start = he.vertices[v].halfEdge;
        if (!start) continue;
        ring.clear();
        sharpPoints.clear();
        int s = 0;
        const PolyHalfEdge* h = start;
        // Visits the half-edges leaving v, turning one way only. At an open border the last edge
        // has no half leaving v, so it is counted as sharp through prev. The whole fan is covered
        // there only if start lies on the opposite border edge.
        for (int step = 0; step < kMaxRing; ++step) {
            ring.push_back(h);
            if (h->IsCrease()) ++s, sharpPoints.push_back(edgePoint[size_t(h->index)]);
            const PolyHalfEdge* prev = h->Prev();
            if (!prev->opposite) {
                ++s;
                sharpPoints.push_back(edgePoint[size_t(prev->index)]);
                break;
            }
            h = prev->opposite;
            if (h == start) break;
        }
        const int k = int(ring.size());
        // Forces the corner rule below, which leaves the vertex where it is.
        if (k == 1 || allSharp) s = 3;
        if (s == 2) {
            // With sharp edge points at midpoints, this comes to 0.75 of v and 0.125 of each
            // neighbour along the crease.
            add(v, v, 0.5f);
            for (int e : sharpPoints) add(v, e, 0.25f);
        } else if (s > 2) {
            add(v, v, 1.0f);
        } else {
            // The weights sum to 1 for any K. With k = 4 and K = 1, face points get 1/16 each,
            // edge points 1/8 each and v itself 1/4. A single sharp edge also lands here.
            const float kk = float(k) * float(k);
            for (const PolyHalfEdge* j : ring) {
                add(v, facePoint(j), 1.0f / kk);
                add(v, edgePoint[size_t(j->index)], (K + 1.0f) / kk);
            }
            add(v, v, (float(k) - 2.0f - K) / float(k));
        }
    }

    for (int f = 0; f < F; ++f) {
        const PolyHalfEdge* first = he.faces[f].halfEdge;
        if (!first) continue;
        const PolyHalfEdge* h = first;
        do {
            const PolyHalfEdge* next = h->next;
            target.AddHeader(4, 0, 0);
            // Corner, edge ahead, face centre, edge behind: this order keeps the polygon's
            // winding.
            target.AddCorner(next->origin->index, -1, next->NormalIndex());
            target.AddCorner(edgePoint[size_t(next->index)], -1, edgeNormal[size_t(next->index)]);
            target.AddCorner(NV + f, -1, NN + f);
            target.AddCorner(edgePoint[size_t(h->index)], -1, edgeNormal[size_t(h->index)]);
            h = next;
        } while (h != first);
    }

    if (base && recordWeights) {
        // Each target's weights re-expressed over the base's vertices, one
        // weight per base vertex: the products that reach the same base
        // vertex are summed (in the order the level's weights come), so the
        // table holds no more entries than the targets have sources.
        std::vector<std::pair<int32_t, Weight>> entries;
        decltype(table)::Iterator it;
        table.Begin(it);
        while (auto* node = table.NextNode(it)) entries.push_back({node->key, node->value});
        table.Free();
        table.Rehash(buckets);
        // The weights of one target, in pool order, one after the other.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        std::vector<float> sum;
        // slotOf maps a base vertex to its place in sum, or -1. It outlives the target loop, so
        // only the touched slots are reset after each target.
        std::vector<int32_t> slotOf, sources;
        for (size_t first = 0; first < entries.size();) {
            const int32_t t = entries[first].first;
            size_t end = first;
            sources.clear();
            for (; end < entries.size() && entries[end].first == t; ++end) {
                decltype(base->table)::Iterator bi;
                base->table.BeginKey(entries[end].second.source, bi);
                while (const Weight* b = base->table.NextValue(bi)) {
                    // If a target is half a and half b, with a = 0.5 p + 0.5 q and b = p, then p
                    // gets 0.25 + 0.5 = 0.75 and q gets 0.25.
                    const float w = entries[end].second.weight * b->weight;
                    if (b->source < 0) {
                        table.Add(t, Weight{b->source, w});
                        continue;
                    }
                    if (size_t(b->source) >= slotOf.size()) slotOf.resize(size_t(b->source) + 1, -1);
                    int32_t& slot = slotOf[size_t(b->source)];
                    if (slot < 0) {
                        slot = int32_t(sources.size());
                        sources.push_back(b->source);
                        sum.resize(sources.size());
                        sum[size_t(slot)] = w;
                    } else {
                        sum[size_t(slot)] += w;
                    }
                }
            }
            for (size_t k = 0; k < sources.size(); ++k) {
                table.Add(t, Weight{sources[k], sum[k]});
                slotOf[size_t(sources[k])] = -1;
            }
            first = end;
        }
        // The sources now number the base's vertices, so ApplyWeights must check against that
        // count.
        baseVertexCount = base->baseVertexCount;
    }
    targetVertexCount = target.positions.count;
    targetNormalCount = target.normals.count;
    targetPolygonWords = target.polygons.count;
}

// Takes positions of the base vertices, in the same order; extra ones are ignored. On false,
// output keeps its former contents. Without recorded weights the table is empty and output becomes
// all zeros.
bool SubdWeights::ApplyWeights(const comms::cList<cVec3>& positions) {
    if (positions.count < baseVertexCount) {
        comms::LogMessage("SubdWeights::ApplyWeights: %d positions for weights over %d vertices; not applied",
                          positions.count, baseVertexCount);
        return false;
    }
    output.SetCount(targetVertexCount, cVec3::Zero);
    // Clears values left by an earlier call, since the loop below only adds.
    output.Fill(cVec3::Zero);
    decltype(table)::Iterator it;
    table.Begin(it);
    while (auto* node = table.NextNode(it)) {
        const int t = node->key;
        if (t >= 0 && t < output.count) output[t] += positions[node->value.source] * node->value.weight;
    }
    return true;
}

}  // namespace scene
