/*
 * Turns a polygon soup with arbitrary corner counts into linked half-edges. One walk over the
 * headers sizes the lists, a second fills the records and pairs edges through a hash table, and
 * two closing passes derive creases and boundary marks, then valences. The order matters: creases
 * need the final normal indices, and the valence walk needs the starting half-edge that the
 * boundary marking picks.
 */
#include "scene/mesh/poly_half_edge_mesh.h"

#include <cassert>

#include "ClassEngine/unihash.h"

namespace scene {

// Circles the polygon until it meets the half-edge pointing back here, so it takes n - 1 steps for
// n corners and needs a closed next ring. A one-corner polygon returns itself.
PolyHalfEdge* PolyHalfEdge::Prev() const {
    const PolyHalfEdge* h = this;
    while (h->next != this) h = h->next;
    return const_cast<PolyHalfEdge*>(h);
}

namespace {

// The polygon headers of a stream: walks header to header and stops at a
// header that does not fit the stream (counts are valid by contract).
template <class Visit>
void ForEachPolygon(const comms::PolyMesh& mesh, Visit visit) {
    const int count = mesh.polygons.count;
    int i = 0;
    while (i < count) {
        const int n = mesh.polygons[i].a;
        assert(n >= 0 && i + 1 + n <= count);
        if (n < 0 || n > count - i - 1) return;
        visit(i, n);
        i += n + 1;
    }
}

}  // namespace

void PolyHalfEdgeMesh::BuildFromPolyMesh(const comms::PolyMesh& source, bool weldNormals) {
    const int vertexCount = source.positions.count;
    const int normalCount = source.normals.count;
    vertices.SetCount(vertexCount, PolyHalfEdgeVertex{});
    for (int i = 0; i < vertexCount; ++i) {
        vertices[i].index = i;
        vertices[i].position = source.positions[i];
    }
    // The same walker drives this count and the fill below, so both stop at the same header and
    // the lists fit exactly.
    int cornerCount = 0, polygonCount = 0;
    ForEachPolygon(source, [&](int, int n) {
        cornerCount += n;
        ++polygonCount;
    });
    halfEdges.SetCount(cornerCount, PolyHalfEdge{});
    faces.SetCount(polygonCount, PolyHalfEdgeFace{});

    // Maps a directed edge (from, to) to the index of its half-edge. The size falls back to 32
    // when there are fewer than two corners.
    UniHash<UniKey2, int32_t> table(uint32_t(cornerCount / 2 > 0 ? cornerCount / 2 : 32));
    auto normalOf = [&](const PolyHalfEdge* h, comms::cVec3& out) {
        const int i = h->NormalIndex();
        if (i >= normalCount) return false;
        out = source.normals[i];
        return true;
    };
    int p = 0, r = 0;
    ForEachPolygon(source, [&](int header, int n) {
        const comms::RawPolyRecord* c = &source.polygons[header + 1];
        PolyHalfEdgeFace& face = faces[p];
        face.index = uint32_t(p);
        face.halfEdge = n > 0 ? &halfEdges[r] : nullptr;
        for (int k = 0; k < n; ++k) {
            // The modulo closes the polygon: with n = 4, corner 3 runs back to corner 0.
            const int from = c[k].a, to = c[(k + 1) % n].a;
            assert(from >= 0 && from < vertexCount);
            PolyHalfEdge& h = halfEdges[r + k];
            h.index = r + k;
            h.origin = &vertices[from];
            // The mask keeps the crease bit out of the index. A normal index of -1 turns into
            // 0x7FFFFFFF, which normalOf rejects as past the end.
            h.flags = (h.flags & PolyHalfEdge::kCrease) | (uint32_t(c[k].c) & PolyHalfEdge::kNormalMask);
            h.face = &face;
            h.next = &halfEdges[r + (k + 1) % n];
            vertices[from].halfEdge = &h;
            // A neighbour with the same winding runs along the shared edge the other way, hence
            // the swapped key. A half-edge that finds its partner is not entered in the table
            // itself.
            if (int32_t* found = table.Get(UniKey2(uint32_t(to), uint32_t(from)))) {
                PolyHalfEdge& w = halfEdges[*found];
                // A half-edge that w held before (a third polygon on the
                // edge) is left a boundary, so that opposites come in pairs.
                if (w.opposite && w.opposite->opposite == &w) w.opposite->opposite = nullptr;
                w.opposite = &h;
                h.opposite = &w;
                comms::cVec3 nw, nh;
                if (weldNormals && normalOf(w.next, nw) && normalOf(&h, nh) && nw == nh) {
                    // Both corners at `from`: the smaller normal index for both.
                    const uint32_t a = w.next->flags & PolyHalfEdge::kNormalMask;
                    const uint32_t b = h.flags & PolyHalfEdge::kNormalMask;
                    const uint32_t smaller = a < b ? a : b;
                    w.next->flags = (w.next->flags & PolyHalfEdge::kCrease) | smaller;
                    h.flags = (h.flags & PolyHalfEdge::kCrease) | smaller;
                }
            } else {
                table.Add(UniKey2(uint32_t(from), uint32_t(to)), r + k);
            }
        }
        ++p;
        r += n;
    });

    for (PolyHalfEdge& h : halfEdges) {
        if (const PolyHalfEdge* o = h.opposite) {
            // h and o->next start at one end of the edge, h.next and o at the other. One matching
            // end is enough to keep the edge smooth; only when the indices differ at both ends is
            // it a crease.
            const bool agree = h.NormalIndex() == o->next->NormalIndex() || h.next->NormalIndex() == o->NormalIndex();
            h.flags = agree ? (h.flags & ~PolyHalfEdge::kCrease) : (h.flags | PolyHalfEdge::kCrease);
        } else {
            // Replaces whatever the fill stored, so that the valence walk starts on the boundary
            // and ends there with a count of 1.
            h.origin->halfEdge = &h;
            h.origin->boundary = 1;
            h.next->origin->boundary = 1;
            h.flags |= PolyHalfEdge::kCrease;
        }
    }

    for (PolyHalfEdgeVertex& v : vertices) {
        int count = 0;
        if (const PolyHalfEdge* start = v.halfEdge) {
            const PolyHalfEdge* current = start;
            for (;;) {
                ++count;
                if (!current->opposite) break;
                // The opposite ends at this vertex, so its next leaves it again. An interior
                // vertex with six edges is back at start with count 6; the cap ends walks that
                // never return there.
                current = current->opposite->next;
                if (!current || current == start || count >= kMaxValence) break;
            }
        }
        v.valence = int16_t(count);
    }
}

}  // namespace scene
