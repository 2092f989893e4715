// Holes of the working mesh: corner angles, the ear clipper, the advancing
// front filler, the fairing of a new patch and the closing of every hole.
#include "voxel/surface/holes.h"

#include <cmath>
#include <vector>

#include "voxel/surface/keys.h"
#include "voxel/tables.h"
#include "voxel/volume.h"

namespace voxel {

using comms::cVec3;

namespace {

constexpr float kPi = 3.14159265f;
constexpr double kTwoPi = 6.283185307179586;

// Returns a live reference into the vertex table shared by the whole class, so writing a position
// through it leaves the cell copies as they were. Code that must move both goes through
// SetVertexPosition.
SurfaceVertex& Rec(VertexId id) { return SurfaceVertexTable::At(id); }

// v normalised with an exact root; a zero vector stays zero.
cVec3 Normalised(const cVec3& v) {
    const float l = v.Length();
    return l > 0 ? v * (1.0f / l) : cVec3(0, 0, 0);
}

// The part of g along n (zero without n).
cVec3 AlongNormal(const cVec3& g, const cVec3& n) {
    // Dividing by n.n lets n have any length. With g = (0, 0, 3) and n = (0, 0, 2) the factor is 6
    // / 4 and the result is (0, 0, 3).
    const float nn = n.Dot(n);
    return nn > 0 ? n * (g.Dot(n) / nn) : cVec3(0, 0, 0);
}

// Shifts the tail down instead of swapping in the last id, because the order of the list is the
// order around the hole. The index must lie inside the list.
void RemoveAt(DynArray<VertexId>& list, int i) {
    for (int k = i + 1; k < list.Count(); ++k) list[k - 1] = list[k];
    --list.NValues;
}

// A loop chained all the way round ends with its start id again. The fillers index modulo the
// count, so that repeat would act as an edge of zero length.
void DropRepeatedLast(DynArray<VertexId>& loop) {
    if (loop.Count() > 1 && loop[0] == loop[loop.Count() - 1]) --loop.NValues;
}

// The loops of one hole-closing attempt: loop number -> ids in loop order,
// id -> its loop, and the loop numbers in the order they were made.
struct LoopTableWork {
    explicit LoopTableWork(uint32_t buckets) : table(buckets), vertexLoop(buckets) {}
    // Ids must be appended in walking order, since the fillers take neighbours in the table as
    // neighbours on the rim.
    void Append(int32_t loop, VertexId id) {
        table.Add(loop, id);
        vertexLoop.Add(id, loop);
    }
    UniHash<int32_t, VertexId> table;
    UniHash<VertexId, int32_t> vertexLoop;
    DynArray<int32_t> list;
};

}  // namespace

// ---- angles

float SurfaceEditMesh::VertexAngle(VertexId p, VertexId q, VertexId r) {
    // The result lies between 0 and pi and does not tell a convex corner from a reflex one. Edges
    // (1,0,0) and (0,1,0) give atan2(1, 0), a right angle.
    const cVec3 u = Rec(q).position - Rec(p).position, v = Rec(r).position - Rec(p).position;
    return std::atan2(cVec3::Cross(v, u).Length(), u.Dot(v));
}

// Extends the angle to the range 0 to 2 pi, with the averaged vertex normals deciding the side.
// For edges (1,0,0) to q and (0,1,0) to r the cross product is (0,0,-1): normals along -z give
// pi/2, normals along +z give 3 pi/2. Swapping q and r therefore changes the answer.
float SurfaceEditMesh::SignedVertexAngle(VertexId p, VertexId q, VertexId r) {
    const cVec3 u = Rec(q).position - Rec(p).position, v = Rec(r).position - Rec(p).position;
    const cVec3 c = cVec3::Cross(v, u);
    const float angle = std::atan2(c.Length(), u.Dot(v));
    const cVec3 n = (Rec(p).normal + Rec(q).normal + Rec(r).normal) * 0.333333f;
    return n.Dot(c) < 0 ? float(kTwoPi - double(angle)) : angle;
}

// ---- loop fillers

void SurfaceEditMesh::ClipLoop(DynArray<VertexId>& loop, DynArray<VertexTriple>& out, bool unsignedAngles) {
    // The caller's loop is used up: each turn cuts off the corner with the smallest angle and
    // removes one id until two are left, so a loop of n distinct entries yields n - 2 triples.
    DropRepeatedLast(loop);
    while (loop.Count() > 2) {
        const int n = loop.Count();
        int best = 0;
        float smallest = 0;
        for (int i = 0; i < n; ++i) {
            const VertexId prev = loop[i], apex = loop[(i + 1) % n], next = loop[(i + 2) % n];
            const float a = unsignedAngles ? VertexAngle(apex, prev, next) : SignedVertexAngle(apex, prev, next);
            if (i == 0 || a <= smallest) smallest = a, best = i;  // a later corner wins a tie
        }
        const VertexId prev = loop[best], apex = loop[(best + 1) % n], next = loop[(best + 2) % n];
        RemoveAt(loop, (best + 1) % n);
        // The winding is the reverse of the prev, apex, next order that FillHoleLoops writes.
        out.Add(VertexTriple{{prev, next, apex}});
        // Cutting a corner adds the edge prev-next, which counts for both its ends. The last
        // triangle closes on edges already counted, so a loop of four raises valences once, not
        // twice.
        if (n != 3) ++Rec(prev).valence, ++Rec(next).valence;
        for (VertexId id : {prev, apex, next}) Rec(id).AddFlags(kStateAccepted);
    }
}

// Fills each listed loop with an advancing front. A narrow corner is clipped with one triangle; a
// wide one gets a new vertex and two triangles, and that vertex takes the corner's place in the
// front. Triples are appended to out, while new vertices and the slight smoothing of the rim go
// straight into the mesh.
void SurfaceEditMesh::FillHoleLoops(const UniHash<int32_t, VertexId>& table, DynArray<VertexTriple>& out,
                                    const DynArray<int32_t>& keys) {
    DynArray<VertexId> loop;
    for (int k = 0; k < keys.Count(); ++k) {
        if (k > 0 && keys[k] == keys[k - 1]) continue;
        loop.NValues = 0;
        UniHash<int32_t, VertexId>::Iterator it;
        table.BeginKey(keys[k], it);
        while (const VertexId* id = table.NextValue(it)) loop.Add(StoredVertexId(uint32_t(*id)));
        // A key without ids ends the whole fill, not just its own turn, so the keys must not name
        // loops that have been taken out of the table.
        if (loop.Count() == 0) return;
        DropRepeatedLast(loop);
        float reference = 0;
        bool firstSweep = true;
        // Growing the front does not shorten the loop; past this many growth
        // steps the loop is only clipped, so that the filling always ends.
        int growthLeft = 10 * loop.Count() + 100;
        while (loop.Count() > 2) {
            const int n = loop.Count();
            vertexCells.GrowIfLoaded();
            float smallest = 0, sum = 0;
            int best = -1;
            for (int i = 0; i < n; ++i) {
                const VertexId prev = loop[i], apex = loop[(i + 1) % n], next = loop[(i + 2) % n];
                const float a = SignedVertexAngle(apex, prev, next);
                // Reflex corners stay put. The angle was measured before the move, and the move is
                // half a percent of the way to the neighbours' midpoint: 0.01 for a corner 2 away
                // from it.
                if (a < kPi) {
                    // The rim is smoothed as it is swept: later corners see the move.
                    const cVec3 p = Rec(apex).position;
                    const cVec3 q = p + ((Rec(prev).position + Rec(next).position) * 0.5f - p) * 0.005f;
                    SetVertexPosition(*this, apex, q.x, q.y, q.z);
                }
                if (best < 0 || a <= smallest) smallest = a, best = i;
                if (firstSweep) sum += (Rec(apex).position - Rec(prev).position).Length();
            }
            // The step limit for new vertices is fixed by the first sweep and kept for the whole
            // loop: a mean rim edge of 2 gives 3.2. Later fronts may have quite different edge
            // lengths.
            if (firstSweep) reference = sum / float(n) * 1.6f;
            firstSweep = false;
            // best is the position of the corner's predecessor, so the apex sits one further on,
            // wrapping at the end.
            const int apexAt = (best + 1) % n;
            const VertexId prev = loop[best], apex = loop[apexAt], next = loop[(best + 2) % n];
            // Clips a corner of at most a right angle, the final triangle, a front without any
            // corner below pi, or a front whose growth allowance is used up.
            const bool clip = smallest <= kPi / 2 || n < 4 || smallest >= kPi || growthLeft <= 0;
            uint32_t made = 0;
            cVec3 normal, direction;
            float step = 0;
            if (!clip) {
                normal = (Rec(apex).normal + Rec(prev).normal + Rec(next).normal) * 0.33333334f;
                // This is the sum of the two edge vectors from the apex, twice the way to the
                // neighbours' midpoint. With the apex at the origin and neighbours (3,1,0) and
                // (-3,1,0) it is (0,2,0), so an unlimited step in a flat corner completes the
                // parallelogram.
                const cVec3 d = Rec(prev).position + Rec(next).position - Rec(apex).position * 2.0f;
                const float length = d.Length();
                direction = Normalised(d);
                // Takes out 30 percent of the part along the normal, which bends the growth
                // towards the tangent plane. The direction may end up slightly shorter than one,
                // and so may the step.
                direction -= AlongNormal(direction, normal) * 0.3f;
                step = reference <= length ? reference : length;
                made = AddMidpointVertex(*this, prev, next);
            }
            // A zero from AddMidpointVertex means that no vertex was made; the corner is then
            // clipped, so the front still shrinks by one.
            if (clip || made == 0) {
                out.Add(VertexTriple{{prev, apex, next}});
                if (n != 3) ++Rec(prev).valence, ++Rec(next).valence;
                RemoveAt(loop, apexAt);
                Rec(apex).AddFlags(kStateAccepted);
                continue;
            }
            --growthLeft;
            const VertexId x = StoredVertexId(made);
            const cVec3 at = Rec(apex).position + direction * step;
            SetVertexPosition(*this, x, at.x, at.y, at.z);
            SetVertexNormal(*this, x, normal.x, normal.y, normal.z);
            // The front keeps its length here and the old apex becomes an inner vertex. That is
            // why growth is counted down separately.
            loop[apexAt] = x;
            // The two triangles bring three new edges, from x to prev, apex and next: three for x
            // and one for each of the others.
            Rec(x).valence = 3;
            out.Add(VertexTriple{{prev, apex, x}});
            out.Add(VertexTriple{{x, apex, next}});
            for (VertexId id : {prev, apex, next}) ++Rec(id).valence;
            // Replacing the flags leaves x without kStateFixedMark, which is what lets FairPatch
            // move it.
            Rec(x).SetFlags(kStateAccepted);
        }
    }
}

// ---- fairing

void FairPatch(SurfaceEditMesh& mesh, const DynArray<VertexTriple>& triangles, float s, int mode) {
    // The other two corners of one triangle around a free vertex, in the triangle's winding order.
    // In a closed fan each neighbour appears exactly once as next.
    struct FanEntry {
        VertexId next, prev;
    };
    const uint32_t buckets = triangles.Count() > 0 ? uint32_t(3 * triangles.Count()) : 32u;
    UniHash<VertexId, FanEntry> fans(buckets);
    UniHash<VertexId, cVec3> curvature(buckets);
    // Marked vertices are the rim: they feed curvature into the patch but are never moved, so the
    // marks must be in place before the call.
    auto fixed = [](VertexId id) { return Rec(id).Has(kStateFixedMark); };
    // The rim's curvature: its outgoing edge vectors, reversed.
    UniHash<UniKey2, FaceRef>::Iterator eit;
    // The table must still hold just the surrounding surface, so fairing has to come before the
    // patch's triangles are added. Evenly spread neighbours in a plane cancel out, while a vertex
    // raised above its neighbours gets a vector pointing away from them.
    mesh.edgeFaces.Begin(eit);
    while (const auto* e = mesh.edgeFaces.NextNode(eit)) {
        const VertexId a = VertexId(e->key.k1), b = VertexId(e->key.k2);
        if (fixed(a)) *curvature.Get(a, 0, true) += Rec(a).position - Rec(b).position;
    }
    for (int t = 0; t < triangles.Count(); ++t) {
        const VertexTriple& tri = triangles[t];
        for (int k = 0; k < 3; ++k)
            if (!fixed(tri.v[k])) fans.Add(tri.v[k], FanEntry{tri.v[(k + 1) % 3], tri.v[(k + 2) % 3]});
    }
    auto curvatureOf = [&](VertexId id) {
        // A free vertex has no entry until its first move and counts as zero until then.
        const cVec3* c = curvature.Get(id);
        return c ? *c : cVec3(0, 0, 0);
    };
    // The free vertices in the order of the fans table, each once.
    std::vector<VertexId> order;
    {
        UniHash<VertexId, UniNoValue> seen(buckets);
        UniHash<VertexId, FanEntry>::Iterator it;
        fans.Begin(it);
        while (const auto* f = fans.NextNode(it))
            if (!seen.Get(f->key)) {
                seen.Add(f->key, UniNoValue{});
                order.push_back(f->key);
            }
    }
    struct Sums {
        cVec3 e{0, 0, 0}, n{0, 0, 0}, g{0, 0, 0};
        float area = 0;
    };
    std::vector<Sums> sums(order.size());
    // s sets the number of passes as well as the strength of the push along the normal: 0 gives
    // one pass of plain averaging, 0.5 gives 251 passes.
    const int passes = int(500.0f * s + 1.0f);
    for (int pass = 0; pass < passes; ++pass) {
        if (mode != 0 && mode != 1) continue;
        for (size_t i = 0; i < order.size(); ++i) {
            const VertexId v = order[i];
            Sums& z = sums[i];
            z = Sums{};
            const cVec3 p = Rec(v).position;
            UniHash<VertexId, FanEntry>::Iterator it;
            fans.BeginKey(v, it);
            while (const FanEntry* f = fans.NextValue(it)) {
                const cVec3 next = Rec(f->next).position, prev = Rec(f->prev).position;
                // The cross product is twice the triangle's area long, so the summed normal is
                // weighted by area.
                const cVec3 n = cVec3::Cross(next - p, prev - p);
                if (mode == 0) {
                    z.e += next;
                } else {
                    const float area = n.Length() * 0.5f;
                    // The triangle's centroid times its area; dividing by the total area later
                    // gives the centroid of the whole fan.
                    z.e += (p + next + prev) * (area / 3.0f);
                    z.area += area;
                }
                z.n += n;
                z.g += curvatureOf(f->next);
            }
            if (mode == 0) {
                // Uniform: moved at once, so later vertices see the move.
                const float valence = float(Rec(v).valence);
                if (valence <= 0) continue;  // no divisor: the vertex stays
                const cVec3 g = z.g * (1.0f / valence);
                // The neighbours' mean pulls the vertex flat, and the normal part of their
                // averaged curvature pushes it back out, so the patch can carry on the bulge of
                // its surroundings. The mean is right when the valence equals the number of fan
                // triangles.
                const cVec3 to = z.e * (1.0f / valence) + AlongNormal(g, Normalised(z.n)) * s;
                SetVertexPosition(mesh, v, to.x, to.y, to.z);
                *curvature.Get(v, 0, true) = g;
            }
        }
        if (mode != 1) continue;
        // Area-weighted: every sum of the pass from the positions before it.
        for (size_t i = 0; i < order.size(); ++i) {
            const VertexId v = order[i];
            const Sums& z = sums[i];
            const float valence = float(Rec(v).valence);
            // Written as a negated comparison so that a NaN area is skipped too. A skipped vertex
            // keeps both its position and its curvature.
            if (valence <= 0 || !(z.area > 0)) continue;
            const cVec3 g = z.g * (1.0f / valence);
            const cVec3 to = z.e * (1.0f / z.area) + AlongNormal(g, Normalised(z.n)) * s;
            SetVertexPosition(mesh, v, to.x, to.y, to.z);
            *curvature.Get(v, 0, true) = g;
        }
    }
}

// ---- closing every hole

void SurfaceEditMesh::CloseHoles(bool protectPinned, float fairing, int maxLoop) {
    using EdgeTable = UniHash<UniKey2, FaceRef>;
    // Kept outside the attempts, so a cell backed up once is not backed up again after a restart.
    CellMask backedUp;
    for (;;) {
        // 1. Every cell the attempt may change is backed up once.
        EdgeTable::Iterator it;
        edgeFaces.Begin(it);
        while (const EdgeTable::Node* e = edgeFaces.NextNode(it)) {
            if (e->key.k1 == e->key.k2 || !volume) continue;
            const CellCoords* c = vertexCellCoords.Get(VertexId(e->key.k1));
            if (!c || backedUp.Test(c->x, c->y, c->z)) continue;
            volume->GetCell(c->x, c->y, c->z, true, true);
            backedUp.Set(c->x, c->y, c->z, true);
        }
        // 2. The open edges.
        const uint32_t buckets = uint32_t(edgeFaces.NodesInUse() / 4 + 32);
        UniHash<VertexId, VertexId> open(buckets);
        edgeFaces.Begin(it);
        while (const EdgeTable::Node* e = edgeFaces.NextNode(it)) {
            const VertexId x = VertexId(e->key.k1), y = VertexId(e->key.k2);
            // Faces of one winding run a shared edge in opposite directions, so an edge is open
            // when its reverse has no face. Triangles (1,2,3) and (1,3,4) pair up 3-1 with 1-3 and
            // leave 1-2, 2-3, 3-4 and 4-1 open.
            if (x == y || edgeFaces.Get(EdgeKey(y, x))) continue;
            if (protectPinned && Rec(x).Boundary() && Rec(y).Boundary()) continue;
            open.Add(x, y);
            Rec(x).AddFlags(kStateFixedMark);
            const FaceRef& f = e->value;
            if (f.mesh && f.firstIndex >= 0 && f.firstIndex + 2 < f.mesh->indices.Count())
                for (int k = 0; k < 3; ++k) {
                    const int local = f.mesh->indices[f.firstIndex + k];
                    // The mark is stored in the same word as the id, so later readers must go
                    // through StoredVertexId.
                    if (local < f.mesh->vertexIds.Count()) f.mesh->vertexIds[local] |= kVertexChangedMark;
                }
        }
        // 3. Loops chained from a start edge: always the first open edge
        // that leaves the current vertex and does not return to the loop's
        // second vertex.
        LoopTableWork loops(buckets);
        UniHash<VertexId, VertexId>::Iterator oit;
        open.Begin(oit);
        while (const auto* start = open.NextNode(oit)) {
            // Both ids are copied out before the entry is removed below; the same goes for next
            // further down.
            const VertexId x = start->key, y = start->value;
            const int32_t number = loops.list.Count();
            loops.list.Add(number);
            loops.Append(number, x);
            loops.Append(number, y);
            open.Remove(x, y);
            VertexId c = y;
            for (;;) {
                UniHash<VertexId, VertexId>::Iterator cit;
                open.BeginKey(c, cit);
                const VertexId* w = nullptr;
                while (const VertexId* cand = open.NextValue(cit))
                    if (*cand != y) {
                        w = cand;
                        break;
                    }
                if (!w) break;
                const VertexId next = *w;
                open.Remove(c, next);
                loops.Append(number, next);
                Rec(next).AddFlags(kStateFixedMark);
                c = next;
            }
        }
        // 4. Loops at the size limit stay open; they leave the fill list too,
        // so that the loops after them are still filled.
        for (int i = loops.list.Count() - 1; i >= 0; --i)
            if (loops.table.Count(loops.list[i]) >= maxLoop - 2) {
                loops.table.RemoveNth(loops.list[i], -1);
                for (int k = i + 1; k < loops.list.Count(); ++k) loops.list[k - 1] = loops.list[k];
                --loops.list.NValues;
            }
        // 5., 6. States: only the rim keeps its flags; its inner neighbours
        // are marked for repair.
        UniHash<VertexId, VertexCellRef>::Iterator vit;
        vertexCells.Begin(vit);
        while (const auto* v = vertexCells.NextNode(vit))
            if (!Rec(v->key).Has(kStateFixedMark)) Rec(v->key).SetFlags(0);
        edgeFaces.Begin(it);
        while (const EdgeTable::Node* e = edgeFaces.NextNode(it)) {
            const VertexId x = VertexId(e->key.k1), y = VertexId(e->key.k2);
            if (Rec(x).Has(kStateFixedMark) && !Rec(x).Boundary() && !Rec(y).Boundary())
                Rec(y).AddFlags(kStateNeedsRepair | kStateAccepted);
        }
        // 7. One sweep of rim smoothing in the tangent planes.
        vertexCells.Begin(vit);
        // The records of the rim now serve as accumulators, position for the sum and valence for
        // the count. The old positions survive in the cell copies.
        while (const auto* v = vertexCells.NextNode(vit))
            if (Rec(v->key).Has(kStateFixedMark)) Rec(v->key).position.Set(0, 0, 0), Rec(v->key).valence = 0;
        edgeFaces.Begin(it);
        while (const EdgeTable::Node* e = edgeFaces.NextNode(it)) {
            SurfaceVertex& r = Rec(VertexId(e->key.k1));
            if (!r.Has(kStateFixedMark)) continue;
            // Neighbours are read from a cell copy, not from their record, because a neighbour on
            // the rim has had its record zeroed. Any one copy will do for a position.
            const VertexCellRef* copy = vertexCells.Get(VertexId(e->key.k2));
            if (!copy) continue;
            const CellVertex& cv = copy->mesh->vertices[copy->localIndex];
            r.position += cVec3(cv.position[0], cv.position[1], cv.position[2]);
            ++r.valence;
        }
        vertexCells.Begin(vit);
        while (const auto* v = vertexCells.NextNode(vit)) {
            const SurfaceVertex& r = Rec(v->key);
            if (!r.Has(kStateFixedMark) || r.valence == 0) continue;
            CellVertex& cv = v->value.mesh->vertices[v->value.localIndex];
            const cVec3 a = r.position * (1.0f / float(r.valence));
            const cVec3 p(cv.position[0], cv.position[1], cv.position[2]);
            // Removing the part along the normal keeps the move in the tangent plane through p.
            // With p at the origin, normal (0,0,1) and average (1,0,0.4), the vertex goes to
            // (1,0,0).
            const cVec3 q = a - AlongNormal(a - p, cVec3(cv.normal[0], cv.normal[1], cv.normal[2]));
            cv.position[0] = q.x, cv.position[1] = q.y, cv.position[2] = q.z;
        }
        // The records are restored in a loop of their own: a vertex with several cell copies needs
        // its sum intact until the last copy is written. Vertices without neighbours get their old
        // position back here.
        vertexCells.Begin(vit);
        while (const auto* v = vertexCells.NextNode(vit)) {
            SurfaceVertex& r = Rec(v->key);
            if (!r.Has(kStateFixedMark)) continue;
            const CellVertex& cv = v->value.mesh->vertices[v->value.localIndex];
            r.position.Set(cv.position[0], cv.position[1], cv.position[2]);
        }
        // 8., 9. Fill, and drop degenerate and repeated triples.
        DynArray<VertexTriple> filled;
        FillHoleLoops(loops.table, filled, loops.list);
        DynArray<VertexTriple> faces;
        {
            UniHash<TriKey, UniNoValue> seen(uint32_t(filled.Count() + 32));
            for (int i = 0; i < filled.Count(); ++i) {
                const VertexTriple& t = filled[i];
                if (t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[0] == t.v[2]) continue;
                const TriKey key(uint32_t(t.v[0]), uint32_t(t.v[1]), uint32_t(t.v[2]));
                if (seen.Get(key)) continue;
                seen.Add(key, UniNoValue{});
                faces.Add(t);
            }
        }
        // 10. A new face whose edge runs against an existing one removes that
        // face and the attempt starts again with the wider hole.
        bool conflict = false;
        for (int i = 0; i < faces.Count(); ++i)
            for (int k = 0; k < 3; ++k) {
                // Triples run along the rim in the direction of the open edges, so the reverse of
                // a rim edge is absent by definition. For ring 1,2,3,4 and triple (1,2,3), the
                // lookups 2-1 and 3-2 find nothing, while 1-3 hits if the surface already has a
                // face on that edge.
                const VertexId from = faces[i].v[(k + 1) % 3], to = faces[i].v[k];
                const FaceRef* hit = edgeFaces.Get(EdgeKey(from, to));
                if (!hit) continue;
                conflict = true;
                // Copied because hit points into the table that the removals below change.
                const FaceRef f = *hit;
                // An entry that no longer leads to a whole face is just dropped; it still counts
                // as a conflict and causes another attempt.
                if (!f.mesh || f.firstIndex < 0 || f.firstIndex + 2 >= f.mesh->indices.Count()) {
                    edgeFaces.RemoveNth(EdgeKey(from, to), -1);
                    continue;
                }
                uint16_t* idx = f.mesh->indices.Data() + f.firstIndex;
                VertexId ids[3];
                for (int c = 0; c < 3; ++c)
                    ids[c] = idx[c] < f.mesh->vertexIds.Count() ? StoredVertexId(f.mesh->vertexIds[idx[c]]) : -1;
                // The ids were collected before the indices are overwritten. With all three edges
                // gone, the neighbours' matching edges turn up as open in the next attempt.
                for (int c = 0; c < 3; ++c) edgeFaces.RemoveNth(EdgeKey(ids[c], ids[(c + 1) % 3]), -1);
                // The face collapses in place instead of being cut out, so the firstIndex of the
                // other faces in this mesh stays valid.
                idx[0] = idx[1] = idx[2];
            }
        if (!conflict) {
            FairPatch(*this, faces, fairing, 0);
            AddTriangles(*this, faces, 0.0f);
            return;
        }
    }
}

}  // namespace voxel
