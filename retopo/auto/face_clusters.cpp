// The quad mesher's source records (faces, edges, vertex neighbours, the
// centroid grid) and the clustering of its faces: smoothed normals,
// farthest-point seeds mirrored into the octants, growth by distance within
// a normal cone, Lloyd steps and seeds for the regions no cluster reached.

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "comms/core/half.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/progress_box.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/auto/retopo_grids.h"

namespace retopo {

using comms::cVec3;

namespace {

// The cell of the centroid grid: each coordinate over 4, toward zero.
UniKey3 GridCell(int ix, int iy, int iz) { return UniKey3(uint32_t(ix), uint32_t(iy), uint32_t(iz)); }
// Dropping the fraction toward zero makes cell 0 twice as wide as the others: -3.9 and 3.9 both
// give 0, while 4.0 gives 1. Two coordinates less than 4 apart still differ by at most one cell,
// and FindNearestFace relies on that.
int CellOf(float c) { return int(c / 4.0f); }

// Bits 1, 2 and 4 of the code flip x, y and z, so code 5 takes (1, 2, 3) to (-1, 2, -3). Applying
// a code twice gives the point back.
cVec3 Mirrored(cVec3 p, int code) {
    if (code & 1) p.x = -p.x;
    if (code & 2) p.y = -p.y;
    if (code & 4) p.z = -p.z;
    return p;
}

// The three draws are scaled to a vector of length 255, so their ratio sets the hue and equal
// draws give about 147 in each channel. The result is packed with x in the low byte and an opaque
// top byte.
uint32_t RandomColour() {
    const float r1 = float(comms::RandomIntInRange(0, 32768));
    const float r2 = float(comms::RandomIntInRange(0, 32768));
    const float r3 = float(comms::RandomIntInRange(0, 32768));
    cVec3 c(r3, r2, r1);
    c.Normalize();
    c = c * 255.0f;
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 255.0f)); };
    return byte(c.x) | byte(c.y) << 8 | byte(c.z) << 16 | 255u << 24;
}

// Attempts of the seed placement that may place nothing before it stops.
constexpr int kEmptySeedAttempts = 1000;
// The most pops of one growth.
constexpr int64_t kMostGrowthPops = 150000001;

}  // namespace

QuadMesher::QuadMesher() = default;

// SetSourceMesh appends to faces and edges without emptying them, so this has to run before
// another mesh is set. The clusters hold face indices and go with them.
void QuadMesher::ResetLists() {
    vertices.clear();
    faces.clear();
    edges.clear();
    adjacency.clear();
    clusters.clear();
}

// The mean of the first three corners; further corners of a larger polygon do not count. The
// corners are read through source, so that mesh must still exist and be unchanged.
cVec3 QuadMesher::FaceCentroid(int face) const {
    const int h = faces[size_t(face)].polygon;
    cVec3 sum(0, 0, 0);
    for (int k = 1; k <= 3; ++k) sum = sum + source->positions[source->polygons[h + k].a];
    return sum / 3.0f;
}

// Keeps a pointer to the mesh, which therefore has to outlive its use here. Builds the vertex
// neighbour lists, then faces and edges with their links, and last the centroid grid that
// FindNearestFace searches.
void QuadMesher::SetSourceMesh(comms::PolyMesh& mesh) {
    source = &mesh;
    const int total = mesh.polygons.count, positions = mesh.positions.count;
    // The triangles whose corners fit the stream and name existing positions.
    std::vector<int32_t> headers;
    // The stream is a corner count followed by that many corner entries, so a triangle at 0 puts
    // the next count at 4. A count that is negative or reaches past the end stops the walk, as no
    // later header could be located.
    for (int h = 0; h < total;) {
        const int n = mesh.polygons[h].a;
        if (n < 0 || n > total - h - 1) break;
        // A polygon with too few corners or a bad index is left out whole, but its count is still
        // good for stepping to the next one.
        bool valid = n >= 3;
        for (int k = 1; k <= n && valid; ++k) {
            const int v = mesh.polygons[h + k].a;
            valid = v >= 0 && v < positions;
        }
        if (valid) headers.push_back(h);
        h += n + 1;
    }
    vertices.assign(size_t(positions), QuadMesherVertex{});
    for (int32_t h : headers)
        for (int k = 1; k <= mesh.polygons[h].a; ++k) ++vertices[size_t(mesh.polygons[h + k].a)].count;
    // The corner counts become offsets into one shared array: counts 2, 0, 3 give first = 0, 2, 2
    // and a total of 5. Each count goes back to zero to serve as the write position below, and
    // ends at its old value.
    int running = 0;
    for (QuadMesherVertex& v : vertices) {
        v.first = running;
        running += v.count;
        v.count = 0;
    }
    adjacency.assign(size_t(running), 0);
    for (int32_t h : headers) {
        const int n = mesh.polygons[h].a;
        for (int k = 0; k < n; ++k) {
            // Each corner v records the corner u before it in its polygon, with the first corner
            // wrapping round to the last. A vertex thus gets one entry for each polygon corner
            // that names it.
            const int u = mesh.polygons[h + 1 + (k + n - 1) % n].a, v = mesh.polygons[h + 1 + k].a;
            QuadMesherVertex& r = vertices[size_t(v)];
            adjacency[size_t(r.first + r.count++)] = u;
        }
    }
    UniHash<UniKey2, int32_t> pairs(uint32_t(std::max(1024, positions + 1000)));
    faces.reserve(headers.size());
    for (int32_t h : headers) {
        const int f = int(faces.size());
        QuadMesherFace face;
        int used = 0;
        const int n = mesh.polygons[h].a;
        for (int k = 0; k < n; ++k) {
            const int u = mesh.polygons[h + 1 + (k + n - 1) % n].a, v = mesh.polygons[h + 1 + k].a;
            // Ordered by index, so that both faces find the same edge although they usually run
            // along it in opposite directions.
            const UniKey2 key(uint32_t(std::min(u, v)), uint32_t(std::max(u, v)));
            if (const int32_t* e = pairs.Get(key)) {
                QuadMesherEdge& edge = edges[size_t(*e)];
                // On an edge shared by more than two faces, faceA stays the first and faceB
                // becomes the latest. Each later face is linked to faceA, not to the others.
                edge.faceB = f;
                // A polygon that runs along one edge twice finds itself as faceA; the comparison
                // with f keeps it from becoming its own neighbour.
                if (edge.faceA >= 0 && edge.faceA < f) {
                    QuadMesherFace& a = faces[size_t(edge.faceA)];
                    // The link goes into the first free slot and is dropped when none is left, so
                    // a link may exist on one side only.
                    for (int32_t& slot : a.neighbours)
                        if (slot < 0) {
                            slot = f;
                            break;
                        }
                    if (used < 3) face.neighbours[used++] = edge.faceA;
                }
            } else {
                pairs.Add(key, int32_t(edges.size()));
                edges.push_back({f, -1, u, v});
            }
        }
        const cVec3 p0 = mesh.positions[mesh.polygons[h + 1].a], p1 = mesh.positions[mesh.polygons[h + 2].a],
                    p2 = mesh.positions[mesh.polygons[h + 3].a];
        // Left unnormalised on purpose of weight: the length is twice the area of the first three
        // corners' triangle, so larger faces count for more in SmoothFaceNormals.
        face.normal = cVec3::Cross(p1 - p0, p2 - p0);
        face.polygon = h;
        face.cluster = -1;
        faces.push_back(face);
    }
    readiness = 0;
    faceGrid.Free();
    if (!faceGrid.HasBuckets()) faceGrid.Rehash(int(kFaceGridBuckets));
    // The grid stores each face once, under its centroid's cell. The centroids are copies, so
    // moving the mesh's positions later leaves both them and the grid as they were.
    for (size_t f = 0; f < faces.size(); ++f) {
        faces[f].centroid = FaceCentroid(int(f));
        const cVec3& c = faces[f].centroid;
        faceGrid.Add(GridCell(CellOf(c.x), CellOf(c.y), CellOf(c.z)), int32_t(f));
    }
    readiness = 1;
}

void QuadMesher::ClearFaceClusters() {
    for (QuadMesherFace& f : faces) f.cluster = -1;
}

int QuadMesher::UnclusteredFaces() const {
    return int(std::count_if(faces.begin(), faces.end(), [](const QuadMesherFace& f) { return f.cluster < 0; }));
}

// Each pass adds the neighbours' normals to a face's own, reading from a copy so that the result
// does not depend on the face order. Unit length comes only at the end, even with zero passes;
// GrowClusters needs it for its angle test.
void QuadMesher::SmoothFaceNormals(int passes) {
    std::vector<cVec3> copy(faces.size());
    for (int i = 0; i < passes; ++i) {
        if (i % 2 == 1) paint::ShowProgressText("SmoothingNormals", i, passes);
        for (size_t f = 0; f < faces.size(); ++f) copy[f] = faces[f].normal;
        float largest = 0;
        for (size_t f = 0; f < faces.size(); ++f) {
            cVec3 sum = copy[f];
            for (int32_t m : faces[f].neighbours)
                if (m >= 0) sum = sum + copy[size_t(m)];
            faces[f].normal = sum;
            largest = std::max(largest, sum.LengthSq());
        }
        // One common factor brings the longest normal back to 1. Sums can grow fourfold in a pass,
        // and scaling all alike stops that while keeping the area weights between faces.
        if (largest > 0) {
            const float s = 1.0f / std::sqrt(largest);
            for (QuadMesherFace& f : faces) f.normal = f.normal * s;
        }
    }
    for (QuadMesherFace& f : faces) {
        const float len = f.normal.Length();
        // A zero normal stays zero. Its dot product is 0, so such a face fails the angle test in
        // GrowClusters and joins a cluster there only as a seed.
        if (len > 0) f.normal = f.normal / len;
    }
}

// Searches the 27 cells around p, which surely covers distances up to the cell size of 4; a larger
// maxDistance would need a wider loop. The limit is exclusive, and -1 means that no centroid lies
// within it.
int QuadMesher::FindNearestFace(const cVec3& p, float maxDistance) const {
    const int ix = CellOf(p.x), iy = CellOf(p.y), iz = CellOf(p.z);
    float best = maxDistance;
    int found = -1;
    for (int x = ix - 1; x <= ix + 1; ++x)
        for (int y = iy - 1; y <= iy + 1; ++y)
            for (int z = iz - 1; z <= iz + 1; ++z) {
                UniHash<UniKey3, int32_t>::Iterator it;
                faceGrid.BeginKey(GridCell(x, y, z), it);
                while (const int32_t* f = faceGrid.NextValue(it)) {
                    const float d = (faces[size_t(*f)].centroid - p).Length();
                    if (d < best) {
                        best = d;
                        found = *f;
                    }
                }
            }
    return found;
}

// Returns the new cluster's index. Adding it may move the array, so references to clusters do not
// survive this call and callers hold indices instead. The face itself is not assigned here:
// GrowClusters does that from seedFace, and SeedUncoveredRegion does it by hand.
int QuadMesher::NewCluster(int face, const cVec3& normal, const cVec3& position, int parent, int mirror) {
    QuadCluster c;
    c.normal = normal;
    c.position = position;
    c.seedFace = face;
    c.colour = RandomColour();
    c.parent = parent;
    c.mirror = mirror;
    c.mean = cVec3(0, 0, 0);
    c.bestFace = face;
    clusters.push_back(c);
    return int(clusters.size()) - 1;
}

// Each round takes the best of 30 random open faces, the one farthest from all seeds so far.
// Mirrored seeds count toward n as well, so the last round can overshoot it by up to seven.
// Nothing is placed when n exceeds the number of open faces.
void QuadMesher::PlaceSeeds(int n) {
    std::vector<int32_t> open;
    for (size_t f = 0; f < faces.size(); ++f)
        if (faces[f].cluster < 0) open.push_back(int32_t(f));
    if (n <= 0 || open.empty() || n > int(open.size())) return;
    const int size = int(open.size());
    int emptyAttempts = 0;
    while (n > 0) {
        int best = -1;
        float bestScore = 0;
        for (int t = 0; t < 30; ++t) {
            const int r = comms::RandomIntInRange(0, 32768);
            const int k = int(std::floor(double(size) * r / 32768.0));
            // A draw of 32768 would give k = size, one past the end; 16384 with 1000 open faces
            // gives 500.
            if (k >= size) continue;
            const cVec3 c = faces[size_t(open[size_t(k)])].centroid;
            float score = FLT_MAX;
            for (const QuadCluster& q : clusters) score = std::min(score, (c - q.position).Length());
            // Twice the distance to a coordinate plane is the distance to the candidate's own
            // mirror image: (1, 5, 5) scores at most 2. This keeps a seed and its images from
            // crowding at the planes.
            score = std::min({score, 2 * std::fabs(c.x), 2 * std::fabs(c.y), 2 * std::fabs(c.z)});
            // With no clusters yet, any candidate is taken and the last one wins. After that a
            // score of 0 does not qualify, which rules out faces already used as seeds although
            // the open list is not updated.
            if (clusters.empty() || (score > bestScore && score < FLT_MAX)) {
                best = k;
                bestScore = score;
            }
        }
        if (best < 0) {
            // Nothing qualifies: the relaxation's seeding of uncovered
            // regions takes over after enough empty attempts.
            if (++emptyAttempts >= kEmptySeedAttempts) return;
            continue;
        }
        const int face = open[size_t(best)];
        const int primary = NewCluster(face, faces[size_t(face)].normal, faces[size_t(face)].centroid, -1, 0);
        // The images are made for all seven codes whatever the symmetry flags say; where the
        // surface has no face near the mirrored point, that image is left out. Parents are added
        // before their images, an order RelaxClusters depends on.
        for (int code : {4, 2, 6, 1, 5, 3, 7}) {
            const int g = FindNearestFace(Mirrored(clusters[size_t(primary)].position, code), 4.0f);
            if (g < 0) continue;
            NewCluster(g, faces[size_t(g)].normal, faces[size_t(g)].centroid, primary, code);
            --n;
        }
        --n;
    }
}

// Starts afresh from the seeds and hands out faces in order of their straight distance to the
// cluster's position, not the path along the surface. Faces that no cluster accepts stay at -1 for
// RelaxClusters to deal with.
void QuadMesher::GrowClusters() {
    ClearFaceClusters();
    DistanceBucketQueue queue;
    for (size_t i = 0; i < clusters.size(); ++i) {
        QuadCluster& c = clusters[i];
        if (c.seedFace < 0 || c.seedFace >= int(faces.size())) continue;
        faces[size_t(c.seedFace)].cluster = int32_t(i);
        c.radius = 1000000.0f;
        queue.Push(c.seedFace, 0.0f);
    }
    int64_t pops = 0;
    while (const DistanceBucketQueue::Node* node = queue.Pop()) {
        if (++pops > kMostGrowthPops) break;
        const int f = node->payload;
        const float k = node->key;
        QuadCluster& c = clusters[size_t(faces[size_t(f)].cluster)];
        const int ci = faces[size_t(f)].cluster;
        bool contact = false;
        for (int32_t m : faces[size_t(f)].neighbours) {
            if (m < 0) continue;
            QuadMesherFace& face = faces[size_t(m)];
            if (face.cluster < 0) {
                // For unit normals this admits faces turned less than about 72 degrees from the
                // cluster's normal, so a cluster does not wrap round a sharp edge.
                if (face.normal.Dot(c.normal) > 0.3f) {
                    const float d = (c.position - face.centroid).Length();
                    // Before first contact the radius of 1000000 sets practically no limit. After
                    // a contact at distance 2 the cluster may still take faces closer than 2 * 5 +
                    // 3 = 13.
                    if (c.radius * 5.0f + 3.0f > d) {
                        // Assigned when pushed rather than when popped, so that no second cluster
                        // can claim the face while it waits in the queue.
                        face.cluster = ci;
                        queue.Push(m, d);
                    }
                }
            } else if (face.cluster != ci) {
                contact = true;
            }
        }
        if (contact) c.radius = std::min(c.radius, k);
    }
}

// One Lloyd step: each cluster's seed moves to the face nearest its mean, ready for the next
// GrowClusters. It reads the face assignment of the last growth, so it has to follow one.
void QuadMesher::RelaxClusters() {
    // Pairs of touching clusters, each once.
    UniHash<int32_t, int32_t> touching(uint32_t(std::max<size_t>(1024, clusters.size() * 2 + 1)));
    for (const QuadMesherFace& f : faces) {
        if (f.cluster < 0) continue;
        for (int32_t m : f.neighbours) {
            if (m < 0 || faces[size_t(m)].cluster < 0) continue;
            // Entered in both directions because a neighbour link may be held by one of the two
            // faces only.
            touching.AddUnique(f.cluster, faces[size_t(m)].cluster);
            touching.AddUnique(faces[size_t(m)].cluster, f.cluster);
        }
    }
    for (QuadCluster& c : clusters) {
        c.mean = cVec3(0, 0, 0);
        c.faceCount = 0;
        c.bestDistance = FLT_MAX;
        // The old seed is the fallback for a cluster that holds no faces, for which the search
        // below finds nothing better.
        c.bestFace = c.seedFace;
    }
    int unclustered = 0;
    for (const QuadMesherFace& f : faces) {
        if (f.cluster < 0) {
            ++unclustered;
            continue;
        }
        QuadCluster& c = clusters[size_t(f.cluster)];
        c.mean = c.mean + f.centroid;
        ++c.faceCount;
    }
    for (QuadCluster& c : clusters)
        if (c.faceCount > 0) c.mean = c.mean / float(c.faceCount);
    // A cluster with more than 200 entries here gets a mean weighted by face count over its own
    // and its neighbours' positions. Those are still the positions of the last step, as they
    // change only further down.
    for (size_t q = 0; q < clusters.size(); ++q) {
        if (touching.Count(int32_t(q)) <= 200) continue;
        QuadCluster& c = clusters[q];
        cVec3 sum = c.position * float(c.faceCount);
        float weight = float(c.faceCount);
        UniHash<int32_t, int32_t>::Iterator it;
        touching.BeginKey(int32_t(q), it);
        while (const int32_t* r = touching.NextValue(it)) {
            if (*r == 0) continue;  // cluster 0 takes no part as a neighbour
            sum = sum + clusters[size_t(*r)].position * float(clusters[size_t(*r)].faceCount);
            weight += float(clusters[size_t(*r)].faceCount);
        }
        if (weight > 0) c.mean = sum / weight;
    }
    // The mean of a curved patch lies off the surface, so the face whose centroid is closest to it
    // stands in as the seed.
    for (size_t f = 0; f < faces.size(); ++f) {
        if (faces[f].cluster < 0) continue;
        QuadCluster& c = clusters[size_t(faces[f].cluster)];
        const float d = (faces[f].centroid - c.mean).Length();
        if (d < c.bestDistance) {
            c.bestDistance = d;
            c.bestFace = int32_t(f);
        }
    }
    // Index order matters: a parent comes before its images, so its position is already the new
    // one when they mirror it.
    for (size_t s = 0; s < clusters.size(); ++s) {
        QuadCluster& c = clusters[s];
        c.seedFace = c.bestFace;
        if (c.parent >= 0) {
            const cVec3 point = Mirrored(clusters[size_t(c.parent)].position, c.mirror);
            const int g = FindNearestFace(point, 4.0f);
            if (g >= 0) {
                // The image takes the exact mirrored point, not the centroid of the face found,
                // which keeps the pair symmetric. Its seedFace remains the best face of its own.
                c.position = point;
                c.normal = faces[size_t(g)].normal;
                continue;
            }
        }
        if (c.seedFace >= 0 && c.seedFace < int(faces.size())) {
            c.position = faces[size_t(c.seedFace)].centroid;
            c.normal = faces[size_t(c.seedFace)].normal;
        }
        // With no face near the mirrored point the image is cut loose for good and moves as an
        // independent cluster from now on.
        c.parent = -1;
    }
    // Comes last because it adds clusters, which would break the references and sums above. The
    // loop ends since each call assigns at least one open face.
    if (unclustered > 0)
        while (SeedUncoveredRegion()) {
        }
}

// Puts a cluster on the first open face and floods the open faces connected to it, with no limit
// on angle or distance. Returns false once no open face is left, so it is called until then.
bool QuadMesher::SeedUncoveredRegion() {
    int first = -1;
    for (size_t f = 0; f < faces.size(); ++f)
        if (faces[f].cluster < 0) {
            first = int(f);
            break;
        }
    if (first < 0) return false;
    const int primary = NewCluster(first, faces[size_t(first)].normal, faces[size_t(first)].centroid, -1, 0);
    faces[size_t(first)].cluster = primary;
    std::vector<int32_t> frontier{first};
    // Unlike PlaceSeeds, this mirrors only across the axes whose symmetry is switched on; flags of
    // 5 give the codes 4, 1 and 5.
    const int flags = paint::SymmetryFlags & 7;
    for (int fx = 0; fx <= ((flags & 1) ? 1 : 0); ++fx)
        for (int fy = 0; fy <= ((flags & 2) ? 1 : 0); ++fy)
            for (int fz = 0; fz <= ((flags & 4) ? 1 : 0); ++fz) {
                const int code = fx | fy << 1 | fz << 2;
                if (code == 0) continue;
                const int g = FindNearestFace(Mirrored(faces[size_t(first)].centroid, code), 4.0f);
                if (g < 0) continue;
                const int c = NewCluster(g, faces[size_t(g)].normal, faces[size_t(g)].centroid, primary, code);
                // The face goes over to the new cluster even if another one held it, so that the
                // image has a face to spread from.
                faces[size_t(g)].cluster = c;
                frontier.push_back(g);
            }
    std::vector<int32_t> next;
    // Spreads one ring of neighbours at a time, so the first cluster and its images grow in step
    // and share the region where they meet.
    for (;;) {
        next.clear();
        for (int32_t f : frontier)
            for (int32_t m : faces[size_t(f)].neighbours)
                if (m >= 0 && faces[size_t(m)].cluster < 0) {
                    faces[size_t(m)].cluster = faces[size_t(f)].cluster;
                    next.push_back(m);
                }
        if (next.empty()) break;
        frontier.swap(next);
    }
    return true;
}

}  // namespace retopo
