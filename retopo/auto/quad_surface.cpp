// The last stage of the cluster quadrangulation: coarse vertices relaxed
// along the sculpted surface, every polygon subdivided into quads, and each
// moved or new vertex put back on the surface, by a march through the
// volume's field to its iso-surface or, failing that, a walk over the
// intermediate mesh.

#include <algorithm>
#include <cfloat>

#include "comms/io/polymesh.h"
#include "retopo/auto/quad_mesher.h"
#include "retopo/auto/retopo_grids.h"
#include "voxel/core/volume.h"

namespace retopo {

using comms::cVec3;

namespace {

// After its first step the march advances half a voxel at a time, so twenty steps reach roughly
// ten voxels from the start.
constexpr int kMarchSteps = 20;
constexpr int kWalkSteps = 200;
constexpr float kWalkGivesUp = 100000000.0f;

// Shifts the samples so that the iso-surface lies at zero. The march takes positive values as
// inside the solid and reads crossings from the sign.
float Field(voxel::VolumeObject& volume, const cVec3& c) {
    return volume.SampleTrilinear(c.x, c.y, c.z, false) - 32768.0f;
}

// The unit field gradient by central differences one voxel apart.
cVec3 UnitGradient(voxel::VolumeObject& volume, const cVec3& c) {
    // Raw samples are enough here, because the constant offset that Field subtracts cancels in
    // each difference.
    auto at = [&](float x, float y, float z) { return volume.SampleTrilinear(x, y, z, false); };
    cVec3 g(at(c.x + 1, c.y, c.z) - at(c.x - 1, c.y, c.z), at(c.x, c.y + 1, c.z) - at(c.x, c.y - 1, c.z),
            at(c.x, c.y, c.z + 1) - at(c.x, c.y, c.z - 1));
    const float len = g.Length();
    // In a flat stretch of the field the result is the zero vector, which the march takes as a
    // sign to keep its previous direction.
    return len > 0 ? g / len : cVec3(0, 0, 0);
}

}  // namespace

// Writes the surface point for p to out and returns a squared distance that callers use to compare
// candidates. The march through the field comes first, and if it finds a crossing, hint stays as
// it was. Otherwise the search runs over the vertices of the source mesh starting from hint, which
// is then moved to the vertex chosen. With neither a crossing nor a source mesh, p comes back
// unmoved with distance 0.
float QuadMesher::ProjectToSurface(int& hint, const cVec3& p, const cVec3& n, cVec3& out) {
    cVec3 d = n;
    if (volume) {
        cVec3 c = p;
        volume->WorldToVolume(c);
        cVec3 s = n;
        volume->WorldDirToVolume(s);
        s = s * 0.5f;
        float v = Field(*volume, c);
        const bool inside = v > 0;
        for (int i = 0; i < kMarchSteps; ++i) {
            const cVec3 previous = c;
            const float pv = v;
            // The step s points outwards, so a start inside the solid follows it and a start
            // outside goes against it.
            c = inside ? c + s : c - s;
            const float w = Field(*volume, c);
            if (inside ? w < 0 : w > 0) {
                // Linear interpolation of the zero between the last two samples. With pv = 300 and
                // w = -100 the point lies 300/400, three quarters of the way from previous to c.
                // The divisor can't be zero, since w is strictly past zero while pv is not.
                cVec3 r = (c * pv - previous * w) / (pv - w);
                volume->VolumeToWorld(r);
                out = r;
                return (out - p).LengthSq();
            }
            const cVec3 g = UnitGradient(*volume, c);
            // The field grows inwards, so the negated gradient turns the step outwards again and
            // lets the march bend with the shape.
            if (g.LengthSq() > 0) s = g * -0.5f;
            v = w;
        }
        d = s;
    }
    if (!source || vertices.empty()) {
        out = p;
        return 0;
    }
    const int count = int(vertices.size());
    // A hint outside the vertex table restarts the walk at vertex 0.
    int h = hint >= 0 && hint < count ? hint : 0;
    const int start = h;
    const comms::cList<cVec3>& positions = source->positions;
    float best = NormalDiscountedDistance2(positions[h], p, d);
    // Greedy descent: each round moves to the neighbour with the smallest measure, if it beats the
    // current one. The measure falls strictly, so no vertex is met twice, and the walk ends at a
    // local minimum or at the step limit.
    for (int step = 0; step < kWalkSteps; ++step) {
        const QuadMesherVertex& r = vertices[size_t(h)];
        int next = -1;
        float nextBest = best;
        for (int k = 0; k < r.count; ++k) {
            const int y = adjacency[size_t(r.first + k)];
            const float m = NormalDiscountedDistance2(positions[y], p, d);
            if (m < nextBest) {
                nextBest = m;
                next = y;
            }
        }
        if (next < 0) break;
        h = next;
        best = nextBest;
    }
    // When even the best vertex measures this badly, the vertices around the start are compared
    // one by one instead. The squared radius reaches a little past p: at distance 3 it is 9 + 4 =
    // 13, a radius of about 3.6.
    if (best > kWalkGivesUp) {
        const float o = (p - positions[start]).Length();
        std::vector<int32_t> near;
        CollectNearVertices(positions[start], o * o + 4.0f, start, near, 0);
        // The marks must go before any other walk, because a negative count makes the neighbour
        // loop above see no neighbours.
        UnmarkVertices(near);
        h = start;
        best = NormalDiscountedDistance2(positions[start], p, d);
        for (int32_t y : near) {
            const float m = NormalDiscountedDistance2(positions[y], p, d);
            if (m < best) {
                best = m;
                h = y;
            }
        }
    }
    hint = h;
    out = positions[h];
    return best;
}

// Appends to list the vertices connected to vertex through the neighbourhood within the radius.
// They stay marked as visited on return, so the caller has to pass the same list to
// UnmarkVertices.
void QuadMesher::CollectNearVertices(const cVec3& centre, float radius2, int vertex, std::vector<int32_t>& list,
                                     int depth) {
    // Depth first with an explicit stack, in the order of a recursive walk.
    struct Frame {
        int vertex, next, depth;
    };
    const comms::cList<cVec3>& positions = source->positions;
    auto visit = [&](int x) {
        list.push_back(x);
        QuadMesherVertex& r = vertices[size_t(x)];
        // Marks without losing the count: 6 becomes -7, and -(-7) - 1 gives 6 again.
        if (r.count > 0) r.count = -r.count - 1;
    };
    auto entries = [&](int x) {
        const int c = vertices[size_t(x)].count;
        return c < 0 ? -c - 1 : c;
    };
    std::vector<Frame> stack;
    visit(vertex);
    stack.push_back({vertex, 0, depth});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next >= entries(f.vertex)) {
            stack.pop_back();
            continue;
        }
        const int y = adjacency[size_t(vertices[size_t(f.vertex)].first + f.next++)];
        if (vertices[size_t(y)].count < 0) continue;
        // Direct neighbours of the start are taken at any distance, so long edges can't leave the
        // list with the start alone.
        if (f.depth != 0 && !(positions[y].DistanceSq(centre) < radius2)) continue;
        // Read before the push, which may reallocate the stack and leave f dangling.
        const int d = f.depth + 1;
        visit(y);
        stack.push_back({y, 0, d});
    }
}

void QuadMesher::UnmarkVertices(const std::vector<int32_t>& list) {
    for (int32_t x : list) {
        QuadMesherVertex& r = vertices[size_t(x)];
        if (r.count < 0) r.count = -r.count - 1;
    }
}

// Moves each vertex by the fraction t towards the average of its neighbours, weighted by edge
// length, then projects it if asked. The sums are complete before anything moves, so the result
// doesn't depend on vertex order.
void QuadMesher::RelaxVertices(comms::PolyMesh& mesh, std::vector<int32_t>& hints, float t, bool project) {
    mesh.ComputeNormals();
    const int count = mesh.positions.count;
    std::vector<cVec3> sum(size_t(count), cVec3(0, 0, 0));
    std::vector<float> weight(size_t(count), 0.0f);
    for (int h = 0; h < mesh.polygons.count;) {
        const int n = mesh.polygons[h].a;
        // Each polygon is a header holding its corner count, followed by that many corner records.
        // A count that overruns the list ends the reading.
        if (n < 0 || n > mesh.polygons.count - h - 1) break;
        for (int k = 0; k < n; ++k) {
            const int a = mesh.polygons[h + 1 + (k + n - 1) % n].a, b = mesh.polygons[h + 1 + k].a;
            if (a < 0 || a >= count || b < 0 || b >= count) continue;
            const float len = (mesh.positions[b] - mesh.positions[a]).Length();
            // An edge adds to both its ends once per polygon, so one shared by two polygons counts
            // double against a border edge. Neighbours at distances 1 and 3 weigh 1/4 and 3/4.
            sum[size_t(b)] = sum[size_t(b)] + mesh.positions[a] * len;
            weight[size_t(b)] += len;
            sum[size_t(a)] = sum[size_t(a)] + mesh.positions[b] * len;
            weight[size_t(a)] += len;
        }
        h += n + 1;
    }
    hints.resize(size_t(count), 0);
    const std::vector<cVec3> before(mesh.positions.begin(), mesh.positions.end());
    for (int v = 0; v < count; ++v) {
        // Vertices without edges, or with only zero-length ones, have no average and stay put.
        if (!(weight[size_t(v)] > 0)) continue;
        const cVec3 blended = sum[size_t(v)] / weight[size_t(v)] * t + before[size_t(v)] * (1.0f - t);
        if (project) {
            const cVec3 normal = v < mesh.normals.count ? mesh.normals[v] : cVec3(0, 0, 1);
            int hint = hints[size_t(v)];
            ProjectToSurface(hint, blended, normal, mesh.positions[v]);
            hints[size_t(v)] = hint;
        } else {
            mesh.positions[v] = blended;
        }
    }
}

// Turns each n-cornered polygon into n quads around a new centre vertex, so a triangle gives
// three. Corners keep their indices and positions, new vertices are appended, and hints grows in
// step with the positions.
void QuadMesher::SubdivideToQuads(comms::PolyMesh& mesh, std::vector<int32_t>& hints) {
    mesh.ComputeNormals();
    hints.resize(size_t(mesh.positions.count), 0);
    UniHash<UniKey2, int32_t> mids(uint32_t(std::max(1024, mesh.positions.count * 2 + 1)));
    comms::cList<comms::RawPolyRecord> polygons;
    auto normalOf = [&](int v) { return v < mesh.normals.count ? mesh.normals[v] : cVec3(0, 0, 1); };
    auto addVertex = [&](const cVec3& p, int hint) {
        hints.push_back(hint);
        const int v = mesh.positions.Add(p);
        mesh.normals.Add(cVec3(0, 0, 1));  // recomputed at the end
        return v;
    };
    for (int h = 0; h < mesh.polygons.count;) {
        const int n = mesh.polygons[h].a;
        if (n < 0 || n > mesh.polygons.count - h - 1) break;
        std::vector<int32_t> c(size_t(std::max(n, 0)));
        bool valid = n > 2;
        for (int k = 0; k < n && valid; ++k) {
            c[size_t(k)] = mesh.polygons[h + 1 + k].a;
            valid = c[size_t(k)] >= 0 && c[size_t(k)] < mesh.positions.count;
        }
        // Advanced before the validity test, so that a skipped polygon doesn't stall the loop.
        // Polygons with fewer than three corners or a bad index are left out of the result.
        h += n + 1;
        if (!valid) continue;
        std::vector<int32_t> edgeMid(static_cast<size_t>(n));
        cVec3 centre(0, 0, 0), normals(0, 0, 0);
        for (int k = 0; k < n; ++k) {
            const int a = c[size_t((k + n - 1) % n)], b = c[size_t(k)];
            // Sorting the ends gives both polygons of an edge the same key, whichever way they run
            // along it, so they share one midpoint and no crack opens.
            const UniKey2 key(uint32_t(std::min(a, b)), uint32_t(std::max(a, b)));
            if (const int32_t* found = mids.Get(key)) {
                edgeMid[size_t(k)] = *found;
            } else {
                const cVec3 m = (mesh.positions[a] + mesh.positions[b]) * 0.5f;
                cVec3 dir = (normalOf(a) + normalOf(b)) * 0.5f;
                dir.Normalize();
                int hb = hints[size_t(b)], ha = hints[size_t(a)];
                cVec3 pb, pa;
                const float db = ProjectToSurface(hb, m, dir, pb);
                const float da = ProjectToSurface(ha, m, dir, pa);
                // The midpoint is projected from the hints of both ends and the nearer result
                // wins. A tie, as when the march finds the surface both times, keeps the hint of
                // b.
                const bool takeA = da < db;
                const int v = addVertex(takeA ? pa : pb, takeA ? ha : hb);
                mids.Add(key, v);
                edgeMid[size_t(k)] = v;
            }
            centre = centre + mesh.positions[b];
            normals = normals + normalOf(b);
        }
        centre = centre / float(n);
        normals.Normalize();
        float best = FLT_MAX;
        cVec3 bestPoint = centre;
        int bestHint = hints[size_t(c[0])];
        for (int k = 0; k < n; ++k) {
            int hint = hints[size_t(c[size_t(k)])];
            cVec3 q;
            const float d = ProjectToSurface(hint, centre, normals, q);
            // The first corner's result is taken whatever its distance, so bestPoint is a
            // projected point even if no comparison succeeds.
            if (k == 0 || d < best) {
                best = d;
                bestPoint = q;
                bestHint = hint;
            }
        }
        const int centreVertex = addVertex(bestPoint, bestHint);
        // Edge w runs from corner w - 1 to corner w, so each quad goes from the midpoint before
        // its corner, through the corner, to the midpoint after it and the centre. This keeps the
        // winding of the original polygon.
        for (int w = 0; w < n; ++w) {
            polygons.Add({4, 0, 0});
            polygons.Add({edgeMid[size_t(w)], -1, -1});
            polygons.Add({c[size_t(w)], -1, -1});
            polygons.Add({edgeMid[size_t((w + 1) % n)], -1, -1});
            polygons.Add({centreVertex, -1, -1});
        }
    }
    mesh.polygons.Copy(polygons);
    mesh.ComputeNormals();
}

// With shift the mesh isn't subdivided either, and with both flags set it stays unchanged.
void QuadMesher::RelaxAndSubdivide(comms::PolyMesh& mesh, std::vector<int32_t>& hints, bool shift, bool ctrl) {
    if (!shift) {
        for (int i = 0; i < 3; ++i) RelaxVertices(mesh, hints, 0.1f, true);
        SubdivideToQuads(mesh, hints);
    }
    if (!ctrl) {
        // The blend rises from 0.5 to 0.9 over the five passes.
        for (int i = 0; i < 5; ++i) RelaxVertices(mesh, hints, std::min(0.5f + 0.1f * float(i), 1.0f), true);
        // The last sweep is put back on the surface as well: left where the
        // averages fall, every vertex of a curved model sank below it (by a
        // tenth of a quad's width on a sphere, more where it bends).
        RelaxVertices(mesh, hints, 0.5f, true);
    }
}

}  // namespace retopo
