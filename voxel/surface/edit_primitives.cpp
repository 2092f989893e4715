// Small editing operations of the working mesh that keep a vertex's record
// and its cell copies in step.
#include "voxel/surface/edit_primitives.h"

#include <cmath>

#include "voxel/core/volume.h"

namespace voxel {

using comms::cVec3;

// Finds open edges, moves and adds vertices, and adds or unlinks triangles through two multi-value
// tables: vertexCells leads from a vertex id to its copies, edgeFaces from a directed edge to the
// faces that run along it. An edge is open when its opposite direction has no entry, so both
// directions must stay keyed by the stored corner order. AddTriangles ties the helpers together:
// it tests edgeFaces, finds or appends corner copies, then enters the new face in both face
// tables. A midpoint from AddMidpointVertex needs its record position set before AddTriangles
// copies it into another cell mesh, because new copies are filled from the record.
void MarkBoundary(SurfaceEditMesh& mesh, bool countValence) {
    using Table = UniHash<UniKey2, FaceRef>;
    Table& edges = mesh.edgeFaces;
    Table::Iterator it;
    edges.Begin(it);
    while (const Table::Node* node = edges.NextNode(it)) {
        const VertexId a = VertexId(node->key.k1), b = VertexId(node->key.k2);
        const bool open = edges.Get(EdgeKey(b, a)) == nullptr;
        // Each undirected edge counts once: an interior one from its
        // direction with a < b, an open one from the direction it has.
        const bool counts = countValence && (a < b || (open && b < a));
        if (open) {
            // Only the start of the open edge is marked; b gets the mark when an open edge starts
            // at b itself.
            SurfaceVertex& r = SurfaceVertexTable::At(a);
            r.SetBoundary(true);
            r.SetFlags(0);
        }
        if (counts) {
            // Adds to the stored valence without resetting it, so a true edge count needs valences
            // that start at zero. With 3->7 and 7->3 both present only 3->7 counts; with 7->3
            // alone, that one does.
            ++SurfaceVertexTable::At(a).valence;
            ++SurfaceVertexTable::At(b).valence;
        }
    }
}

namespace {

using CellTable = UniHash<VertexId, VertexCellRef>;

// Writes three floats into the record field and every cell copy's field.
template <class RecordField, class CopyField>
void WriteEverywhere(SurfaceEditMesh& mesh, VertexId id, float x, float y, float z, RecordField recordField,
                     CopyField copyField) {
    (SurfaceVertexTable::At(id).*recordField).Set(x, y, z);
    CellTable::Iterator it;
    mesh.vertexCells.BeginKey(id, it);
    while (const VertexCellRef* ref = mesh.vertexCells.NextValue(it)) {
        // An entry without a mesh, or with an index past the mesh's present vertices, is passed
        // over. Base vertices are not written and keep their old values.
        if (!ref->mesh || ref->localIndex >= ref->mesh->vertices.Count()) continue;
        float* f = ref->mesh->vertices[ref->localIndex].*copyField;
        f[0] = x, f[1] = y, f[2] = z;
    }
}

}  // namespace

// The quality stored in face records is not recomputed after the move.
void SetVertexPosition(SurfaceEditMesh& mesh, VertexId id, float x, float y, float z) {
    WriteEverywhere(mesh, id, x, y, z, &SurfaceVertex::position, &CellVertex::position);
}

void SetVertexNormal(SurfaceEditMesh& mesh, VertexId id, float x, float y, float z) {
    WriteEverywhere(mesh, id, x, y, z, &SurfaceVertex::normal, &CellVertex::normal);
}

// Nothing is cleared first, so the copies of several vertices can lie one after another in one
// array, with the returned counts as run lengths. Entries without a usable mesh are counted too;
// WriteCopyPositions skips them.
int AppendCellCopies(const SurfaceEditMesh& mesh, VertexId id, DynArray<VertexCellRef>& copies) {
    int count = 0;
    CellTable::Iterator it;
    mesh.vertexCells.BeginKey(id, it);
    while (const VertexCellRef* ref = mesh.vertexCells.NextValue(it)) copies.Add(*ref), ++count;
    return count;
}

void WriteCopyPositions(const VertexCellRef* copies, int count, const cVec3& to) {
    for (int c = 0; c < count; ++c) {
        const VertexCellRef& ref = copies[c];
        if (!ref.mesh || ref.localIndex >= ref.mesh->vertices.Count()) continue;
        // The address is looked up anew on each call, so a vertex array that has moved in memory
        // since the copies were gathered does no harm.
        float* f = ref.mesh->vertices[ref.localIndex].position;
        f[0] = to.x, f[1] = to.y, f[2] = to.z;
    }
}

float TriangleInradius(const float* p0, const float* p1, const float* p2) {
    auto length = [](const float* a, const float* b) {
        const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    const float l01 = length(p0, p1), l12 = length(p1, p2), l20 = length(p2, p0);
    const float s = (l01 + l12 + l20) * 0.5f;
    // Written as a negation so that NaN lengths also end here, as do three coinciding points,
    // before the division by s.
    if (!(s > 0.0f)) return 0.0f;
    // Sides 3, 4, 5 give s = 6 and areaSq = 6 * 3 * 2 * 1 = 36, so the inradius is 6 / 6 = 1.
    // Rounding can push the product of a sliver below zero, hence the test before the root.
    const float areaSq = s * (s - l01) * (s - l12) * (s - l20);
    return areaSq > 0.0f ? std::sqrt(areaSq) / s : 0.0f;
}

bool RemoveFaceEdge(SurfaceEditMesh& mesh, VertexId from, VertexId to, const FaceRef& face) {
    const UniKey2 key = EdgeKey(from, to);
    UniHash<UniKey2, FaceRef>::Iterator it;
    mesh.edgeFaces.BeginKey(key, it);
    // Several faces can share one directed edge, so n counts the position of the matching entry
    // and only that one is removed. Returning at once keeps the iterator from being used after the
    // table has changed.
    for (int n = 0; const FaceRef* f = mesh.edgeFaces.NextValue(it); ++n)
        if (SameFace(*f, face)) return mesh.edgeFaces.RemoveNth(key, n);
    return false;
}

// The ids must come in stored corner order; reversed, they would name the opposite edges, where
// this face has no entry. The face list, the indices and the valences are left alone.
void RemoveFaceEdges(SurfaceEditMesh& mesh, const FaceRef& face, const VertexId ids[3]) {
    for (int c = 0; c < 3; ++c) RemoveFaceEdge(mesh, ids[c], ids[(c + 1) % 3], face);
}

int CellCopyIn(const SurfaceEditMesh& mesh, VertexId id, const CellMesh* m) {
    CellTable::Iterator it;
    mesh.vertexCells.BeginKey(id, it);
    while (const VertexCellRef* ref = mesh.vertexCells.NextValue(it))
        if (ref->mesh == m) return ref->localIndex;
    return -1;
}

void AppendColoursOfId(const SurfaceEditMesh& mesh, VertexId id, CellMesh& m) {
    using ColourTable = UniHash<VertexId, VertexColourEntry>;
    ColourTable::Iterator it;
    mesh.vertexColours.BeginKey(id, it);
    // A first probe tells an id without any colour entry from one that merely lacks some layers.
    if (!mesh.vertexColours.NextValue(it)) {
        m.AppendDefaultVertexValues();
        return;
    }
    // One value per layer of m, taken by the layer's key.
    DynArray<uint32_t> values;
    for (int i = 0; i < m.layers.Count(); ++i) {
        // With layers keyed 5 and 9 and an entry for 9 alone, the values are layer 5's default and
        // then the entry's value. Entries for keys that m lacks are ignored.
        uint32_t colour = m.layers[i].DefaultColour();
        mesh.vertexColours.BeginKey(id, it);
        while (const VertexColourEntry* e = mesh.vertexColours.NextValue(it))
            if (e->layerKey == m.layers[i].Key) {
                colour = e->value;
                break;
            }
        values.Add(colour);
    }
    m.AppendVertexValues(values.Values, values.Count());
}

// The caller must have checked for room: the index is cut to 16 bits here without a test.
// Vertices, ids, colour values and any kept base vertices each grow by one, so one local index
// serves them all.
int AppendCellCopy(SurfaceEditMesh& mesh, VertexId id, CellMesh& m, const CellVertex& v) {
    const int local = m.vertices.Add(v);
    if (m.baseVertices.Count() > 0) m.baseVertices.Add(v);
    m.vertexIds.Add(MarkedVertexId(id));
    mesh.vertexCells.PushFront(id, VertexCellRef{&m, uint16_t(local)});
    AppendColoursOfId(mesh, id, m);
    return local;
}

uint32_t AddMidpointVertex(SurfaceEditMesh& mesh, VertexId a, VertexId b) {
    const VertexCellRef* first = mesh.vertexCells.Get(a);
    if (!first || !first->mesh || !mesh.volume) return 0;
    CellMesh& m = *first->mesh;
    // The refusals come before an id is taken, so a failed call uses none up. The last index
    // allowed is 65535; 65536 would wrap to 0 in the 16-bit reference.
    if (m.vertices.Count() >= kMaxCellVertices) return 0;
    const VertexId id = mesh.volume->vertexIdPool.Take();
    const cVec3 p = (SurfaceVertexTable::At(a).position + SurfaceVertexTable::At(b).position) * 0.5f;
    CellVertex v{{p.x, p.y, p.z}, {0, 0, 0}, kNoLatticeEdge, 0};
    // Done step by step instead of through AppendCellCopy, which would look the colours up under
    // the new id and not under a.
    const int local = m.vertices.Add(v);
    mesh.vertexCells.PushFront(id, VertexCellRef{&m, uint16_t(local)});
    if (m.baseVertices.Count() > 0) m.baseVertices.Add(v);
    // The new vertex takes a's colours.
    AppendColoursOfId(mesh, a, m);
    SurfaceVertex& r = SurfaceVertexTable::At(id);
    r.SetBoundary(false);
    r.SetFlags(kStateAccepted);
    r.normal.Set(0, 0, 0);
    const uint32_t marked = MarkedVertexId(id);
    m.vertexIds.Add(marked);
    return marked;
}

namespace {

float TriangleQuality(const float* p0, const float* p1, const float* p2, float referenceLength) {
    return referenceLength == 0.0f ? 0.0f : TriangleInradius(p0, p1, p2) / referenceLength;
}

}  // namespace

int AddTriangles(SurfaceEditMesh& mesh, DynArray<VertexTriple>& triples, float referenceLength,
                 const NewFaceRule& rule) {
    int refusedByEdge = 0;
    // t moves on only after a triangle is added, since a removal brings the next triple to t.
    // Afterwards the list holds just the added triples.
    for (int t = 0; t < triples.Count();) {
        const VertexId a = triples[t].v[0], b = triples[t].v[1], c = triples[t].v[2];
        // Stored as (c, b, a): its directed edges are c->b, b->a and a->c.
        const VertexId from[3] = {c, b, a}, to[3] = {b, a, c};
        const VertexCellRef* first = mesh.vertexCells.Get(a);
        bool refused = false;
        for (int e = 0; e < 3; ++e) {
            // Faces added earlier in this call count as well, so of two triples sharing a directed
            // edge the first wins. For (1, 2, 3) the edges tested are 3->2, 2->1 and 1->3; a
            // neighbour holding 2->3 is no obstacle.
            if (!mesh.edgeFaces.Get(EdgeKey(from[e], to[e]))) continue;
            refused = true;
            // Without marking, one clash settles it; with marking, the remaining edges are still
            // visited so that their ends are marked too.
            if (!rule.markRefused) break;
            for (const VertexId end : {from[e], to[e]}) {
                SurfaceVertex& r = SurfaceVertexTable::At(end);
                if (!r.Boundary()) r.AddFlags(kStateNeedsRepair);
            }
        }
        // Counts a triple once however many edges clash, and before the cell test, so a triple
        // lacking only a cell copy is not in the result.
        refusedByEdge += refused;
        refused = refused || !first || !first->mesh;
        if (refused) {
            triples.RemoveRange(t, 1);
            continue;
        }
        CellMesh& m = *first->mesh;
        int missing = 0;
        // Missing corners are counted before anything is appended, so a refusal for lack of room
        // leaves the mesh untouched. With 65534 vertices two new corners still fit; with 65535
        // they do not.
        for (const VertexId id : from) missing += CellCopyIn(mesh, id, &m) < 0;
        if (m.vertices.Count() + missing > kMaxCellVertices) {  // 16-bit local indices
            triples.RemoveRange(t, 1);
            continue;
        }
        int local[3];  // of c, b, a
        for (int i = 0; i < 3; ++i) {
            const VertexId id = from[i];
            local[i] = CellCopyIn(mesh, id, &m);
            if (local[i] < 0) {
                const SurfaceVertex& r = SurfaceVertexTable::At(id);
                CellVertex v{{r.position.x, r.position.y, r.position.z},
                             {r.normal.x, r.normal.y, r.normal.z},
                             kNoLatticeEdge,
                             0};
                if (rule.zeroNormals) v.normal[0] = v.normal[1] = v.normal[2] = 0;
                local[i] = AppendCellCopy(mesh, id, m, v);
            } else if (rule.markShared) {
                m.vertexIds[local[i]] |= kVertexChangedMark;
            }
        }
        // The offset of the first corner index identifies the face within its mesh, which is what
        // SameFace compares.
        const int firstIndex = m.indices.Count();
        for (int i = 0; i < 3; ++i) m.indices.Add(uint16_t(local[i]));
        const FaceRef face{&m, firstIndex,
                           TriangleQuality(m.vertices[local[0]].position, m.vertices[local[1]].position,
                                           m.vertices[local[2]].position, referenceLength)};
        mesh.faces.Add(face);
        // The corners' flags are set first, so that a repair mark one edge
        // sets is not wiped by the next edge of the triangle.
        for (int e = 0; e < 3; ++e) {
            mesh.edgeFaces.Add(EdgeKey(from[e], to[e]), face);
            SurfaceVertexTable::At(from[e]).SetFlags(rule.cornerFlags);
        }
        for (int e = 0; e < 3; ++e)
            if (mesh.edgeFaces.Count(EdgeKey(from[e], to[e])) > 1 || mesh.edgeFaces.Count(EdgeKey(to[e], from[e])) > 1) {
                SurfaceVertexTable::At(from[e]).AddFlags(kStateNeedsRepair);
                SurfaceVertexTable::At(to[e]).AddFlags(kStateNeedsRepair);
            }
        ++t;
    }
    return refusedByEdge;
}

}  // namespace voxel
