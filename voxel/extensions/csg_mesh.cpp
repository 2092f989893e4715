// The boolean engine's mesh: filling, the edge tables, the walks around
// vertices, edge collapses and the whole-mesh operations.
#include "voxel/extensions/csg_mesh.h"
#include "voxel/extensions/csg_work.h"
#include "voxel/core/parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace voxel {

namespace {

// One sequence per thread, so a boolean on a worker and one on the main
// thread never take each other's draws.
thread_local uint32_t t_csgSeed = 0;

// The blank record counts as deleted (sourceId -1), so the slots that AddVertex and SetVertex add
// to fill a gap are passed over by CompactInto until a real vertex is written there.
CsgVertex BlankVertex() {
    CsgVertex v{};
    v.position = comms::cVec3(0, 0, 0);
    v.normal = comms::cVec3(0, 0, 0);
    v.userRef = 0;
    v.userValue = 0;
    v.useCount = 0;
    v.seamMark = 0;
    v.sourceId = -1;
    return v;
}

// Both directions of an edge get one key, the smaller index in the high half: (7, 3) and (3, 7)
// both give 3 << 32 | 7. The casts through uint32_t keep the low half from sign-extending into the
// high one.
uint64_t PairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

// A zero vector stays zero instead of being divided by its length, so a triangle without area gets
// a zero normal rather than NaNs.
comms::cVec3 UnitOrZero(const comms::cVec3& v) {
    const float len = v.Length();
    return len > 0 ? v * (1.0f / len) : comms::cVec3(0, 0, 0);
}

// EdgeTriangles returns a reference, so it needs a lasting empty list for ids such as the -1 of
// FindEdge; callers can then loop over the result without a test.
const CsgEdgeTriangles kNoTriangles;

}  // namespace

// Up to four entries live in inPlace_; from the fifth on more_ holds the whole list, not just the
// surplus, so begin() can hand out one contiguous range either way.
void CsgEdgeTriangles::Add(int t) {
    if (count_ < kInPlace) {
        inPlace_[count_++] = t;
        return;
    }
    if (count_ == kInPlace) more_.assign(inPlace_, inPlace_ + kInPlace);
    more_.push_back(t);
    ++count_;
}

// Closes the gap by shifting instead of swapping in the last entry, because the listing order is
// visible: TriangleAcross returns the first other triangle and CollectFan takes the last match.
bool CsgEdgeTriangles::Remove(int t) {
    int* list = count_ <= kInPlace ? inPlace_ : more_.data();
    int at = 0;
    while (at < count_ && list[at] != t) ++at;
    if (at == count_) return false;
    for (int i = at; i + 1 < count_; ++i) list[i] = list[i + 1];
    --count_;
    // Going from six to five entries only shortens more_. Going from five to four moves the list
    // back in place: more_ still has five elements here, of which the first four are the shifted,
    // valid ones.
    if (count_ > kInPlace) {
        more_.pop_back();
    } else if (count_ == kInPlace) {
        for (int i = 0; i < kInPlace; ++i) inPlace_[i] = more_[size_t(i)];
        more_.clear();
    }
    return true;
}

void CsgEdgeTriangles::Clear() {
    count_ = 0;
    more_.clear();
}

CsgMesh::~CsgMesh() { Free(); }

// Swapping with an empty temporary gives the memory back, where clear() would keep the capacity,
// as Clear does for the edge vectors so that a refill needn't allocate again.
void CsgMesh::Free() {
    edgeIds_.release();
    std::vector<Edge>().swap(edges_);
    std::vector<int>().swap(freeEdges_);
    std::vector<CsgEdgeTriangles>().swap(edgeTriangles_);
    std::vector<int32_t>().swap(triangleEdges_);
    std::unordered_map<uint64_t, uint64_t>().swap(pairTable);
    vertices.Free();
    triangles.Free();
    triangleCounter = 0;
    spare = 0;
}

void CsgMesh::Reserve(int vertexCount, int triangleCount) {
    // In a closed mesh each triangle has three edges and shares each with one neighbour, hence 3/2
    // edges per triangle; 1000 triangles reserve 1516. The 16 leaves room for small or open
    // meshes.
    const size_t edges = size_t(std::max(triangleCount, 0)) * 3 / 2 + 16;
    if (vertexCount > 0 && uint32_t(vertexCount) > edgeIds_.Spread())
        edgeIds_.SpreadKeys(uint32_t(vertexCount), edges);
    else
        edgeIds_.reserve(edges);
    edges_.reserve(edges);
    edgeTriangles_.reserve(edges);
    triangleEdges_.reserve(size_t(triangleCount) * 3);
}

void CsgMesh::Clear() {
    vertices.Free();
    triangles.Free();
    edgeIds_.clear();
    edges_.clear();
    freeEdges_.clear();
    edgeTriangles_.clear();
    triangleEdges_.clear();
    triangleCounter = 0;
    spare = 0;
}

// A negative index appends. Otherwise the whole slot is rewritten, normal and seamMark back to
// zero included; only useCount is carried over, since triangles may already name this slot.
int CsgMesh::AddVertex(float x, float y, float z, int index, int sourceId, uint32_t userRef, int32_t userValue) {
    CsgVertex v = BlankVertex();
    v.position = comms::cVec3(x, y, z);
    v.sourceId = sourceId;
    v.userRef = userRef;
    v.userValue = userValue;
    if (index < 0) return vertices.Add(v);
    while (vertices.Count() <= index) vertices.Add(BlankVertex());
    v.useCount = vertices[index].useCount;
    vertices[index] = v;
    return index;
}

int CsgMesh::SetVertex(const CsgVertex& v, int index) {
    if (index < 0) return vertices.Add(v);
    while (vertices.Count() <= index) vertices.Add(BlankVertex());
    // Read before the record is overwritten: v brings the count of wherever it came from, while
    // the slot's own count belongs to the triangles of this mesh.
    const uint8_t uses = vertices[index].useCount;
    vertices[index] = v;
    vertices[index].useCount = uses;
    return index;
}

int CsgMesh::FindEdge(int a, int b) const {
    if (a < 0 || b < 0) return -1;
    const int32_t* id = edgeIds_.find(PairKey(a, b));
    return id ? *id : -1;
}

// Finds or creates the edge in one insert: a new key goes in with the placeholder -1, which is
// replaced through slot once the id is known. Nothing between the insert and that write may touch
// edgeIds_, or slot could dangle.
int CsgMesh::EdgeId(int a, int b) {
    const uint32_t lower = uint32_t(std::min(a, b));
    // Keys a little beyond the layout wrap around to its start; far beyond
    // it, the layout grows.
    if (lower / 2 >= edgeIds_.Spread()) {
        // A closed triangle mesh has about three edges per vertex.
        const uint32_t upper = std::max({lower + 1, uint32_t(vertices.Count()), edgeIds_.Spread() * 2});
        edgeIds_.SpreadKeys(upper, size_t(upper) * 3);
    }
    const uint64_t key = PairKey(a, b);
    const auto [slot, added] = edgeIds_.insert(key, -1);
    if (!added) return *slot;
    int id;
    // Freed ids are reused, the last freed first, so ids follow creation order only until the
    // first removal. New ids extend edges_ and edgeTriangles_ together, which lets one id index
    // both.
    if (!freeEdges_.empty()) {
        id = freeEdges_.back();
        freeEdges_.pop_back();
    } else {
        id = int(edges_.size());
        edges_.emplace_back();
        edgeTriangles_.emplace_back();
    }
    // The ends are stored sorted, as ListTriangleLike expects when it checks a hint, and
    // CheckOrientation takes a to b as its forward direction.
    edges_[size_t(id)].a = std::min(a, b);
    edges_[size_t(id)].b = std::max(a, b);
    edgeTriangles_[size_t(id)].Clear();
    *slot = id;
    return id;
}

const CsgEdgeTriangles& CsgMesh::EdgeTriangles(int id) const {
    if (id < 0 || id >= int(edgeTriangles_.size())) return kNoTriangles;
    return edgeTriangles_[size_t(id)];
}

// The stored ids are good only while adjacency is on: a live triangle then stands in its edges'
// lists and keeps those edges from being freed. With adjacency off the lists are empty and
// RemoveTriangle frees an edge at once, so its id may come to name another edge; the lookup by
// corners is used instead.
int CsgMesh::TriangleEdge(int t, int k) const {
    const int* c = triangles[t].corners;
    if ((adjacency[0] || adjacency[1]) && TriangleLive(t) && size_t(t) * 3 < triangleEdges_.size())
        return triangleEdges_[size_t(t) * 3 + size_t(k)];
    return FindEdge(c[k], c[(k + 1) % 3]);
}

// Expects the corners to be in place already. Slots in triangleEdges_ that belong to triangles not
// listed hold -1.
void CsgMesh::ListTriangle(int t) {
    if (!edgeTables) return;
    const CsgTriangle& tri = triangles[t];
    if (triangleEdges_.size() < size_t(triangles.Count()) * 3) triangleEdges_.resize(size_t(triangles.Count()) * 3, -1);
    for (int k = 0; k < 3; ++k) {
        const int id = EdgeId(tri.corners[k], tri.corners[(k + 1) % 3]);
        triangleEdges_[size_t(t) * 3 + size_t(k)] = id;
        // The edge gets its id in either case; adjacency only decides whether the triangle is
        // entered in the edge's list.
        if (adjacency[0] || adjacency[1]) edgeTriangles_[size_t(id)].Add(t);
    }
}

// Carries edge ids over from the source mesh. If source edge 12 became edge 5 here, edgeHints[12]
// is 5, and the second triangle on that edge takes the 5 without hashing its corners.
void CsgMesh::ListTriangleLike(int t, const CsgMesh& src, int source, std::vector<int32_t>& edgeHints) {
    if (!edgeTables) return;
    const bool srcKnown = src.edgeTables && (src.adjacency[0] || src.adjacency[1]) && source >= 0 &&
                          size_t(source) * 3 + 2 < src.triangleEdges_.size();
    // Without stored edge ids in the source there is nothing to index the hints by, so the
    // triangle is listed the ordinary way.
    if (!srcKnown) {
        ListTriangle(t);
        return;
    }
    // Growing keeps the hints learned from earlier triangles; the new entries start as unknown.
    if (edgeHints.size() < src.edges_.size()) edgeHints.resize(src.edges_.size(), -1);
    const CsgTriangle& tri = triangles[t];
    if (triangleEdges_.size() < size_t(triangles.Count()) * 3) triangleEdges_.resize(size_t(triangles.Count()) * 3, -1);
    for (int k = 0; k < 3; ++k) {
        const int a = tri.corners[k], b = tri.corners[(k + 1) % 3];
        const int from = src.triangleEdges_[size_t(source) * 3 + size_t(k)];
        int id = from >= 0 && size_t(from) < edgeHints.size() ? edgeHints[size_t(from)] : -1;
        // A hint counts only while it still names this very edge here.
        if (id < 0 || size_t(id) >= edges_.size() || edges_[size_t(id)].a != std::min(a, b) ||
            edges_[size_t(id)].b != std::max(a, b)) {
            // Reached when the hint is unknown, its edge was freed or recycled, or the copy's
            // corners differ from those the hint was learned for. The fresh id replaces the hint
            // for the next triangle.
            id = EdgeId(a, b);
            if (from >= 0 && size_t(from) < edgeHints.size()) edgeHints[size_t(from)] = id;
        }
        triangleEdges_[size_t(t) * 3 + size_t(k)] = id;
        if (adjacency[0] || adjacency[1]) edgeTriangles_[size_t(id)].Add(t);
    }
}

int CsgMesh::AddTriangleLike(int c0, int c1, int c2, int tag, const CsgMesh& src, int source,
                             std::vector<int32_t>& edgeHints) {
    const bool listed = edgeTables;
    // With the tables switched off AddTriangleRecord skips its own listing; otherwise the triangle
    // would be entered twice in each edge's list. The flag is restored before ListTriangleLike,
    // which tests it too.
    edgeTables = false;
    const int index = AddTriangleRecord(c0, c1, c2, tag);
    edgeTables = listed;
    if (index < 0) return 0;
    ListTriangleLike(index, src, source, edgeHints);
    triangles[index].normal = FaceNormal(index);
    return index;
}

// Rejects bad corners before anything is changed, so a refusal leaves counts and tables as they
// were. It reports refusal as -1, since 0 is a real index here; AddTriangle and AddTriangleLike
// turn that into 0. The normal stays zero until the caller fills it.
int CsgMesh::AddTriangleRecord(int c0, int c1, int c2, int tag) {
    if (c0 == c1 || c1 == c2 || c0 == c2) return -1;
    const int n = vertices.Count();
    if (c0 < 0 || c1 < 0 || c2 < 0 || c0 >= n || c1 >= n || c2 >= n) return -1;
    CsgTriangle t{};
    t.corners[0] = c0, t.corners[1] = c1, t.corners[2] = c2;
    t.tag = tag;
    // The count is one byte and stops at 255 instead of wrapping to 0, which would make a busy
    // vertex look unused.
    for (int c : {c0, c1, c2})
        if (vertices[c].useCount < 255) ++vertices[c].useCount;
    const int index = triangles.Add(t);
    triangleCounter = index + 1;
    ListTriangle(index);
    return index;
}

int CsgMesh::AddTriangle(int c0, int c1, int c2, int tag) {
    const int index = AddTriangleRecord(c0, c1, c2, tag);
    if (index < 0) return 0;
    triangles[index].normal = FaceNormal(index);
    return index;
}

// Every triangle in first .. last-1 must have valid corners. Each block writes only its own
// triangles' normals and reads positions, so the blocks need no locking. 20000 triangles make
// three blocks, the last one running from 16384 to 19999; fewer than 8192 are done on the calling
// thread.
void CsgMesh::FillFaceNormals(int first, int last) {
    constexpr int kBlock = 8192;
    if (last - first < kBlock) {
        for (int t = first; t < last; ++t) triangles[t].normal = FaceNormal(t);
        return;
    }
    ParallelForRange(0, (last - first + kBlock - 1) / kBlock, [&](int b) {
        const int end = std::min(last, first + (b + 1) * kBlock);
        for (int t = first + b * kBlock; t < end; ++t) triangles[t].normal = FaceNormal(t);
    });
}

// Bad indices leave the slot untouched, and index is returned all the same. This only adds the new
// corners' uses and edge listings; taking back those of a live triangle is the work of
// RemoveTriangle.
int CsgMesh::SetTriangle(int c0, int c1, int c2, int tag, int index) {
    const int n = vertices.Count();
    if (index < 0 || index >= triangles.Count() || c0 < 0 || c1 < 0 || c2 < 0 || c0 >= n || c1 >= n || c2 >= n)
        return index;
    CsgTriangle& t = triangles[index];
    t.corners[0] = c0, t.corners[1] = c1, t.corners[2] = c2;
    t.tag = tag;
    for (int c : {c0, c1, c2})
        if (vertices[c].useCount < 255) ++vertices[c].useCount;
    t.normal = FaceNormal(index);
    ListTriangle(index);
    return index;
}

// The slot stays in the array, marked by tag and corners of -1, so the indices of other triangles
// held in edge lists and fans remain valid. The edges and use counts are undone first because they
// are found through the corners.
void CsgMesh::RemoveTriangle(int t) {
    if (t < 0 || t >= triangles.Count()) return;
    CsgTriangle& tri = triangles[t];
    // A slot that is already dead skips the bookkeeping, so removing a triangle twice doesn't
    // lower the use counts twice.
    if (tri.tag != -1 && tri.corners[0] >= 0) {
        for (int k = 0; k < 3; ++k) {
            const int a = tri.corners[k], b = tri.corners[(k + 1) % 3];
            const uint64_t key = PairKey(a, b);
            const int32_t* found = edgeIds_.find(key);
            if (!found) continue;
            // Copied out of the table because the id is still needed after erase has dropped the
            // entry that found points to.
            const int id = *found;
            CsgEdgeTriangles& list = edgeTriangles_[size_t(id)];
            list.Remove(t);
            // An edge lives as long as a triangle is listed on it. Resetting the slot makes
            // EdgeLive false, and the id waits in freeEdges_ for EdgeId to hand out again.
            if (list.empty()) {
                edgeIds_.erase(key);
                edges_[size_t(id)] = Edge();
                freeEdges_.push_back(id);
            }
        }
        for (int k = 0; k < 3; ++k) {
            CsgVertex& v = vertices[tri.corners[k]];
            if (v.useCount > 0) --v.useCount;
        }
    }
    tri.corners[0] = tri.corners[1] = tri.corners[2] = -1;
    tri.tag = -1;
}

// Marks the slot without moving others. Triangles that still name the vertex are not touched, so
// CollapseEdge removes them first.
void CsgMesh::KillVertex(int v) {
    if (v < 0 || v >= vertices.Count()) return;
    vertices[v].sourceId = -1;
    vertices[v].useCount = 0;
}

// Gives -1 on a border edge, for a dead triangle, or when edges are not listed. Where more than
// two triangles meet, the one listed first is taken.
int CsgMesh::TriangleAcross(int t, int k) const {
    if (!TriangleLive(t)) return -1;
    const int id = TriangleEdge(t, k);
    for (int other : EdgeTriangles(id))
        if (other != t) return other;
    return -1;
}

bool CsgMesh::TriangleHasEdge(int t, int a, int b) const {
    if (t < 0 || t >= triangles.Count()) return false;
    const int* c = triangles[t].corners;
    for (int k = 0; k < 3; ++k) {
        const int p = c[k], q = c[(k + 1) % 3];
        if ((p == a && q == b) || (p == b && q == a)) return true;
    }
    return false;
}

// The length is twice the triangle's area: legs of 2 and 2 at a right angle give 4 for an area of
// 2. ComputeNormals uses that as its weight. The triangle must be live, as a removed one has
// corners of -1.
comms::cVec3 CsgMesh::FaceCross(int t) const {
    const int* c = triangles[t].corners;
    const comms::cVec3 p0 = vertices[c[0]].position;
    return comms::cVec3::Cross(vertices[c[1]].position - p0, vertices[c[2]].position - p0);
}

comms::cVec3 CsgMesh::FaceNormal(int t) const { return UnitOrZero(FaceCross(t)); }

// Sine of the angle at the corner facing edge {a, b}: 1 for a right angle, 0.5 for 30 degrees. It
// goes to 0 for a needle with a short {a, b}, and is 0 when a side has no length.
float CsgMesh::CornerSine(int t, int a, int b) const {
    const int* c = triangles[t].corners;
    int r = -1;
    for (int k = 0; k < 3; ++k)
        if (c[k] != a && c[k] != b) r = c[k];
    if (r < 0) return 0;
    const comms::cVec3 pr = vertices[r].position;
    const comms::cVec3 ua = UnitOrZero(vertices[a].position - pr), ub = UnitOrZero(vertices[b].position - pr);
    return comms::cVec3::Cross(ua, ub).Length();
}

// Walks around center from the edge to start: each step takes a triangle on the current edge other
// than the one just left, then moves on to that triangle's third corner. The list comes back empty
// at a border, when center has triangles outside the loop (six walked but a useCount of eight), or
// when the fan has more than 21 triangles.
void CsgMesh::CollectFan(int center, int start, std::vector<int>& list) const {
    list.clear();
    int cur = start, prev = -1;
    for (int step = 0; step < 21; ++step) {
        int next = -1;
        for (int t : EdgeTriangles(FindEdge(center, cur)))
            if (t != prev && TriangleHasEdge(t, center, cur)) next = t;
        if (next < 0) break;
        list.push_back(next);
        prev = next;
        const int* c = triangles[next].corners;
        for (int k = 0; k < 3; ++k)
            if (c[k] != center && c[k] != cur) {
                cur = c[k];
                break;
            }
        if (cur == start) break;
    }
    // Only a walk that closes around all of the vertex's triangles is a fan.
    if (cur != start || center < 0 || center >= vertices.Count() || int(list.size()) != vertices[center].useCount)
        list.clear();
}

// Rates moving a onto b; lower is better and 1e20 means not allowed. It changes nothing and reads
// stored face normals, so these must be up to date.
double CsgMesh::CollapseCost(int a, int b) const {
    constexpr double kForbidden = 1e20;
    const int edge = FindEdge(a, b);
    if (edge < 0) return kForbidden;
    if (vertices[a].useCount == 3 && vertices[b].useCount == 3) return kForbidden;
    for (int t : EdgeTriangles(edge)) {
        // The corner opposite the edge loses one triangle in the collapse. With three it would be
        // left with two lying back to back, so the collapse is refused.
        const int* c = triangles[t].corners;
        for (int k = 0; k < 3; ++k)
            if (c[k] != a && c[k] != b && vertices[c[k]].useCount == 3) return kForbidden;
        // The neighbour across {a, b} is sorted into n[2], which leaves in n[0] and n[1] the two
        // that become neighbours when t vanishes. A dot product below 0.9, about 26 degrees apart,
        // would make a crease and forbids the collapse; at a border there is no such pair to
        // compare.
        int n[3] = {TriangleAcross(t, 0), TriangleAcross(t, 1), TriangleAcross(t, 2)};
        if (n[0] < 0 || n[1] < 0) continue;
        if (n[2] >= 0 && !TriangleHasEdge(n[2], a, b)) {
            if (TriangleHasEdge(n[1], a, b))
                std::swap(n[1], n[2]);
            else if (TriangleHasEdge(n[0], a, b))
                std::swap(n[0], n[2]);
        }
        if (triangles[n[0]].normal.Dot(triangles[n[1]].normal) < 0.9f) return kForbidden;
    }
    std::vector<int> fan;
    CollectFan(a, b, fan);
    double minSine = 1, minDot = 1;
    for (int f : fan) {
        const int* c = triangles[f].corners;
        // Triangles that hold b vanish, so only their thinness counts: the smallest sine facing
        // the edge is kept. The others survive and are tested with a moved to b.
        if (c[0] == b || c[1] == b || c[2] == b) {
            minSine = std::min(minSine, double(CornerSine(f, a, b)));
            continue;
        }
        comms::cVec3 p[3];
        for (int k = 0; k < 3; ++k) p[k] = vertices[c[k] == a ? b : c[k]].position;
        const comms::cVec3 moved = UnitOrZero(comms::cVec3::Cross(p[1] - p[0], p[2] - p[0]));
        const double dot = moved.Dot(triangles[f].normal);
        // A negative dot product means the triangle would turn over, which forbids the collapse.
        // Smaller tilts only raise the cost through minDot.
        if (dot < 0) return kForbidden;
        minDot = std::min(minDot, dot);
    }
    const double s2 = minSine * minSine;
    // The fourth power favours needles strongly. A sine of 0.1 on a flat fan costs 0.1 * 0.0001 =
    // 1e-5, and 6e-5 if some normal's dot product falls to 0.5. Using 1.1 instead of 1 keeps the
    // factor above zero, so flat fans still rank by sine. An empty fan leaves both minima at 1 and
    // costs 0.1, but CollapseEdge refuses it.
    return (1.1 - minDot) * s2 * s2;
}

// Replaces a by b in a's fan. The survivors are copied first because RemoveTriangle wipes the
// corners they are read from.
bool CsgMesh::CollapseEdge(int a, int b) {
    if (FindEdge(a, b) < 0) return false;
    std::vector<int> fan;
    CollectFan(a, b, fan);
    struct Copy {
        int c[3], tag;
    };
    std::vector<Copy> copies;
    int vanishing = 0;
    for (int f : fan) {
        const CsgTriangle& t = triangles[f];
        if (t.corners[0] == b || t.corners[1] == b || t.corners[2] == b) {
            ++vanishing;
            continue;
        }
        Copy copy{{t.corners[0], t.corners[1], t.corners[2]}, t.tag};
        for (int& c : copy.c)
            if (c == a) c = b;
        copies.push_back(copy);
    }
    // Both triangles on the edge must be in the fan; an empty fan fails here too. Nothing has been
    // changed up to this point, so a refusal leaves the mesh intact.
    if (vanishing < 2) return false;
    // Removing comes before adding so that the use counts and edge lists are rid of the old fan.
    // The survivors return as new triangles with their old tags and fresh normals, so triangle
    // indices held from before the collapse no longer name them.
    for (int f : fan) RemoveTriangle(f);
    KillVertex(a);
    for (const Copy& c : copies) AddTriangle(c.c[0], c.c[1], c.c[2], c.tag);
    return true;
}

// Works from the edge lists, so a mesh that lists no triangles per edge passes without being
// examined. Triangles (0, 1, 2) and (0, 1, 3) both run 0 to 1 and fail; (0, 1, 2) with (1, 0, 3)
// has one each way and passes.
bool CsgMesh::CheckOrientation() const {
    // A directed edge in two live triangles: two of the edge's triangles
    // run along it the same way.
    for (size_t id = 0; id < edges_.size(); ++id) {
        const Edge& e = edges_[id];
        if (e.a < 0) continue;
        int forward = 0, backward = 0;
        for (int t : edgeTriangles_[id]) {
            if (!TriangleLive(t)) continue;
            const int* c = triangles[t].corners;
            for (int k = 0; k < 3; ++k) {
                if (c[k] == e.a && c[(k + 1) % 3] == e.b) ++forward;
                if (c[k] == e.b && c[(k + 1) % 3] == e.a) ++backward;
            }
        }
        if (forward > 1 || backward > 1) return false;
    }
    return true;
}

// Swapping two corners reverses the winding, and negating the stored normals matches that without
// computing them again. Removed triangles just swap -1 with -1.
void CsgMesh::Invert() {
    for (int i = 0; i < triangles.Count(); ++i) {
        CsgTriangle& t = triangles[i];
        std::swap(t.corners[0], t.corners[1]);
        t.normal = t.normal * -1.0f;
    }
    for (int i = 0; i < vertices.Count(); ++i) vertices[i].normal = vertices[i].normal * -1.0f;
}

// Face normals need no update: a uniform factor multiplies each face's cross product by f * f,
// which keeps its direction for a nonzero f.
void CsgMesh::Scale(float f) {
    for (int i = 0; i < vertices.Count(); ++i) vertices[i].position = vertices[i].position * f;
}

void CsgMesh::ComputeNormals() {
    for (int i = 0; i < vertices.Count(); ++i) vertices[i].normal = comms::cVec3(0, 0, 0);
    for (int t = 0; t < triangles.Count(); ++t) {
        if (!TriangleLive(t)) continue;
        const comms::cVec3 cross = FaceCross(t);
        // Subtracting makes the vertex normals point against the faces. The cross product is left
        // unnormalized so that larger triangles weigh more; a vertex without live triangles ends
        // with a zero normal.
        for (int c : triangles[t].corners) vertices[c].normal = vertices[c].normal - cross;
    }
    for (int i = 0; i < vertices.Count(); ++i) vertices[i].normal = UnitOrZero(vertices[i].normal);
}

// Deleted vertices are copied as well, so a corner's new index is simply its old one plus base;
// CompactInto is the variant that drops them. Pair table entries are not carried over.
void CsgMesh::AppendTo(CsgMesh& dst, bool keep) const {
    if (&dst == this) return;
    if (!keep) dst.Clear();
    const int base = dst.vertices.Count();
    if (dst.edgeTables) {
        dst.edgeIds_.reserve(dst.edgeIds_.size() + size_t(triangles.Count()) * 3 / 2 + 16);
        dst.edges_.reserve(dst.edges_.size() + size_t(triangles.Count()) * 3 / 2 + 16);
        dst.edgeTriangles_.reserve(dst.edgeTriangles_.size() + size_t(triangles.Count()) * 3 / 2 + 16);
    }
    // The counts come from the triangles added below: a record copied whole
    // would count its uses twice.
    for (int i = 0; i < vertices.Count(); ++i) dst.vertices[dst.vertices.Add(vertices[i])].useCount = 0;
    // The vertices are in dst by now, as AddTriangleRecord requires when it checks corners. It
    // leaves normals out, and first marks where the new triangles begin for the fill at the end.
    const int first = dst.triangles.Count();
    for (int t = 0; t < triangles.Count(); ++t) {
        const CsgTriangle& tri = triangles[t];
        if (tri.tag == -1 || tri.corners[0] < 0) continue;
        dst.AddTriangleRecord(tri.corners[0] + base, tri.corners[1] + base, tri.corners[2] + base, tri.tag);
    }
    dst.FillFaceNormals(first, dst.triangles.Count());
}

// Works in passes so that vertices keep this mesh's order instead of the order in which triangles
// reach them. flags needs an entry for every triangle, the removed ones included.
void CsgMesh::AppendPartTo(CsgMesh& dst, const std::vector<uint8_t>& flags, uint8_t bit,
                           std::vector<int32_t>& vertexOf, std::vector<int32_t>& triangleOf) const {
    const int nv = vertices.Count(), nt = triangles.Count();
    vertexOf.assign(size_t(nv), -1);
    triangleOf.assign(size_t(nt), -1);
    int taken = 0;
    for (int t = 0; t < nt; ++t) {
        const CsgTriangle& tri = triangles[t];
        if (!(flags[size_t(t)] & bit) || tri.tag == -1 || tri.corners[0] < 0) continue;
        // Zero marks the vertex as wanted for now; the vertex pass replaces it by the index in
        // dst. With 10 vertices in dst, wanted vertices 2 and 5 become 10 and 11.
        for (int c : tri.corners) vertexOf[size_t(c)] = 0;
        ++taken;
    }
    if (dst.edgeTables) {
        dst.edgeIds_.reserve(dst.edgeIds_.size() + size_t(taken) * 3 / 2 + 16);
        dst.edges_.reserve(dst.edges_.size() + size_t(taken) * 3 / 2 + 16);
        dst.edgeTriangles_.reserve(dst.edgeTriangles_.size() + size_t(taken) * 3 / 2 + 16);
    }
    for (int v = 0; v < nv; ++v)
        if (vertexOf[size_t(v)] == 0) {
            vertexOf[size_t(v)] = dst.vertices.Add(vertices[v]);
            dst.vertices[vertexOf[size_t(v)]].useCount = 0;
        }
    const int first = dst.triangles.Count();
    for (int t = 0; t < nt; ++t) {
        const CsgTriangle& tri = triangles[t];
        if (!(flags[size_t(t)] & bit) || tri.tag == -1 || tri.corners[0] < 0) continue;
        triangleOf[size_t(t)] = dst.AddTriangleRecord(vertexOf[size_t(tri.corners[0])], vertexOf[size_t(tri.corners[1])],
                                                      vertexOf[size_t(tri.corners[2])], tri.tag);
    }
    dst.FillFaceNormals(first, dst.triangles.Count());
}

void CsgMesh::FillWithoutTables(const comms::cVec3* positions, int vertexCount, float scale, const int32_t* corners,
                                int triangleCount, int tagBase) {
    constexpr int kBlock = 16384;
    // Room and count are set up front so that the blocks below can write their own slots by index
    // without the array growing under them.
    vertices.ReserveExact(vertexCount);
    vertices.NValues = vertexCount;
    // Counted in 32 bits and clamped to 255 only when stored, because a byte counter would wrap.
    // Triangles in different blocks can share a vertex, hence the atomic adds; relaxed order is
    // enough, since only the totals matter and they are read in the next pass.
    std::vector<int32_t> uses(static_cast<size_t>(vertexCount), 0);
    ParallelForRange(0, (triangleCount + kBlock - 1) / kBlock, [&](int b) {
        for (int t = b * kBlock; t < std::min(triangleCount, (b + 1) * kBlock); ++t)
            for (int k = 0; k < 3; ++k)
                std::atomic_ref<int32_t>(uses[size_t(corners[size_t(t) * 3 + size_t(k)])])
                    .fetch_add(1, std::memory_order_relaxed);
    });
    ParallelForRange(0, (vertexCount + kBlock - 1) / kBlock, [&](int b) {
        for (int i = b * kBlock; i < std::min(vertexCount, (b + 1) * kBlock); ++i) {
            CsgVertex v = BlankVertex();
            const comms::cVec3& p = positions[i];
            v.position = comms::cVec3(p.x * scale, p.y * scale, p.z * scale);
            // Any value but -1 marks the vertex as live, so CompactInto will keep it.
            v.sourceId = 0;
            v.useCount = uint8_t(std::min(uses[size_t(i)], 255));
            vertices[i] = v;
        }
    });
    triangles.ReserveExact(triangleCount);
    triangles.NValues = triangleCount;
    ParallelForRange(0, (triangleCount + kBlock - 1) / kBlock, [&](int b) {
        for (int i = b * kBlock; i < std::min(triangleCount, (b + 1) * kBlock); ++i) {
            CsgTriangle& t = triangles[i];
            for (int k = 0; k < 3; ++k) t.corners[k] = corners[size_t(i) * 3 + size_t(k)];
            // With a tagBase of 100 triangle 3 gets tag 103; with 0 all share tag 0. The normals
            // can be computed in this pass because the one before has written every position.
            t.tag = tagBase ? tagBase + i : 0;
            t.normal = FaceNormal(i);
        }
    });
    triangleCounter = triangleCount;
}

// Renumbers in order, leaving out vertices with sourceId -1, then carries over pair entries and
// triangles whose vertices all survived. Use counts restart at zero and are rebuilt by the
// triangles added.
void CsgMesh::CompactInto(CsgMesh& dst) const {
    if (&dst == this) return;
    dst.Clear();
    std::vector<int> renumber(static_cast<size_t>(vertices.Count()), -1);
    if (dst.edgeTables) {
        dst.edgeIds_.reserve(size_t(triangles.Count()) * 3 / 2 + 16);
        dst.edges_.reserve(size_t(triangles.Count()) * 3 / 2 + 16);
        dst.edgeTriangles_.reserve(size_t(triangles.Count()) * 3 / 2 + 16);
    }
    for (int i = 0; i < vertices.Count(); ++i) {
        if (vertices[i].sourceId == -1) continue;
        renumber[size_t(i)] = dst.vertices.Add(vertices[i]);
        dst.vertices[renumber[size_t(i)]].useCount = 0;
    }
    auto mapped = [&](int v) { return v >= 0 && v < int(renumber.size()) ? renumber[size_t(v)] : -1; };
    // Clear keeps the pair table, so old entries, keyed by the previous numbering, have to go
    // here.
    dst.pairTable.clear();
    for (const auto& [key, value] : pairTable) {
        const int a = mapped(int(key >> 32)), b = mapped(int(uint32_t(key)));
        if (a >= 0 && b >= 0) dst.pairTable[PairKey(a, b)] = value;
    }
    std::vector<int32_t> edgeHints;
    const bool listed = dst.edgeTables;
    for (int t = 0; t < triangles.Count(); ++t) {
        if (!TriangleLive(t)) continue;
        const int* c = triangles[t].corners;
        const int a = mapped(c[0]), b = mapped(c[1]), d = mapped(c[2]);
        if (a < 0 || b < 0 || d < 0) continue;
        // The same switch as in AddTriangleLike: the record is added unlisted, then listed through
        // the hints, which spares the second hash lookup on shared edges. The normals wait for the
        // parallel fill.
        dst.edgeTables = false;
        const int index = dst.AddTriangleRecord(a, b, d, triangles[t].tag);
        dst.edgeTables = listed;
        if (index >= 0) dst.ListTriangleLike(index, *this, t, edgeHints);
    }
    dst.FillFaceNormals(0, dst.triangles.Count());
}

// Affects the calling thread's sequence only; the same draws then follow again, starting with
// 28403.
void RestartCsgRandom() { t_csgSeed = 0; }

// Steps the seed modulo 2^32 and puts its low 23 bits into the mantissa of a float in [1, 2),
// which is scaled and rounded to 0 .. 32768, both ends included. memcpy reads the bits as a float
// without breaking the aliasing rules.
int CsgRandomInt() {
    t_csgSeed = t_csgSeed * 1664525u + 1013904223u;
    uint32_t bits = 0x3F800000u | (t_csgSeed & 0x7FFFFFu);
    float oneToTwo;
    std::memcpy(&oneToTwo, &bits, 4);
    return int(std::floor((oneToTwo - 1.0f) * 32768.0f + 0.5f));
}

void CsgMesh::RandomShift(CsgMesh& mesh, float amount) {
    comms::cVec3 offset(0, 0, 0);
    do {
        // Separate statements fix the order of the draws, which argument evaluation would leave
        // open; the first one goes to z. A draw of 28403 gives (28403 - 16384) / 16384, about 0.73
        // of amount. Offsets shorter than half of amount are drawn again, and an amount of 0 gives
        // no shift but still uses three draws.
        const int r1 = CsgRandomInt();
        const int r2 = CsgRandomInt();
        const int r3 = CsgRandomInt();
        offset = comms::cVec3(float(r3 - 16384) * amount / 16384.0f, float(r2 - 16384) * amount / 16384.0f,
                              float(r1 - 16384) * amount / 16384.0f);
    } while (amount > 0 && offset.Length() < amount / 2);
    for (int i = 0; i < mesh.vertices.Count(); ++i) mesh.vertices[i].position = mesh.vertices[i].position + offset;
}

}  // namespace voxel
