// Derivation of the marching-cubes case tables.
#include "voxel/brush/marching_cubes.h"

#include <cmath>
#include <cstring>

namespace voxel {

// Corners 0 to 3 go round the z = 0 face and corner c + 4 lies above corner c. The case index
// bits, the edge table and the face cycles all rely on this order.
const int8_t kCubeCornerOffset[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                        {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
const int8_t kCubeEdgeCorners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                        {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
// Two edges lie in a common face exactly when their values share a bit, which Triangulate tests
// with one AND. Edge 0 runs along y = 0 and z = 0, so it holds 2 + 4 = 6.
const uint8_t kCubeEdgeFaces[12] = {6, 12, 20, 5, 34, 40, 48, 33, 3, 10, 24, 17};

namespace {

// The six faces as corner cycles.
constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};

// The order of a and b does not matter. BuildCase passes consecutive corners of a kFaces cycle,
// which always form an edge, so it never gets -1.
int EdgeOf(int a, int b) {
    for (int e = 0; e < 12; ++e) {
        const int p = kCubeEdgeCorners[e][0], q = kCubeEdgeCorners[e][1];
        if ((p == a && q == b) || (p == b && q == a)) return e;
    }
    return -1;
}

struct Vec {
    double x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec Corner(int c) { return {double(kCubeCornerOffset[c][0]), double(kCubeCornerOffset[c][1]), double(kCubeCornerOffset[c][2])}; }
Vec Midpoint(int e) {
    const Vec a = Corner(kCubeEdgeCorners[e][0]), b = Corner(kCubeEdgeCorners[e][1]);
    return {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
}

// Triangulates the loop (already oriented) with the least total area,
// appending three edges per triangle. No diagonal joins two points of one
// cube face: it would lie in the face, where the neighbouring cube may put
// an edge of its own.
void Triangulate(const int* loop, int m, int8_t* row, int& used) {
    auto allowed = [&](int i, int j) {
        // Sides of the polygon, the closing pair 0 and m - 1 included, do lie in a cube face, so
        // they must pass before the face test would reject them.
        if (j - i == 1 || (i == 0 && j == m - 1)) return true;
        return (kCubeEdgeFaces[loop[i]] & kCubeEdgeFaces[loop[j]]) == 0;
    };
    double cost[12][12] = {};
    int split[12][12] = {};
    auto area = [&](int i, int k, int j) {
        const Vec a = Midpoint(loop[i]);
        const Vec c = Cross(Sub(Midpoint(loop[k]), a), Sub(Midpoint(loop[j]), a));
        return std::sqrt(Dot(c, c));
    };
    // Shorter spans come first, so both parts of a split are final when they are summed. Sides
    // keep cost 0, and the last span, 0 to m - 1, is the whole loop.
    for (int gap = 2; gap < m; ++gap)
        for (int i = 0; i + gap < m; ++i) {
            const int j = i + gap;
            cost[i][j] = 1e30;
            for (int k = i + 1; k < j; ++k) {
                if (!allowed(i, k) || !allowed(k, j)) continue;
                const double c = cost[i][k] + cost[k][j] + area(i, k, j);
                // The margin keeps the lowest k when areas tie, so that rounding noise does not
                // pick the triangles.
                if (c < cost[i][j] - 1e-12) cost[i][j] = c, split[i][j] = k;
            }
        }
    // Emit in loop order: (i, k, j) keeps the loop's orientation.
    struct Span {
        int i, j;
    };
    // Waiting spans share no side and a loop has at most 12 points, so at most 11 spans wait at
    // once.
    Span stack[12];
    int top = 0;
    stack[top++] = {0, m - 1};
    while (top > 0) {
        const Span s = stack[--top];
        if (s.j - s.i < 2) continue;
        const int k = split[s.i][s.j];
        row[used++] = int8_t(loop[s.i]);
        row[used++] = int8_t(loop[k]);
        row[used++] = int8_t(loop[s.j]);
        stack[top++] = {k, s.j};
        stack[top++] = {s.i, k};
    }
}

void BuildCase(int index, MarchingCubesTables& t) {
    bool below[8];
    for (int c = 0; c < 8; ++c) below[c] = (index >> c & 1) != 0;
    uint16_t mask = 0;
    for (int e = 0; e < 12; ++e)
        if (below[kCubeEdgeCorners[e][0]] != below[kCubeEdgeCorners[e][1]]) mask |= uint16_t(1u << e);
    t.edgeMask[index] = mask;
    std::memset(t.triangles[index], -1, sizeof t.triangles[index]);

    // The contour on each face: one segment per corner cut off, the corners
    // below kept apart where the face is ambiguous.
    int link[12][2];
    int links[12] = {};
    auto connect = [&](int a, int b) {
        link[a][links[a]++] = b;
        link[b][links[b]++] = a;
    };
    // A crossed edge lies in two faces and gets one link from each, so both its slots are filled
    // after this loop. Signs change an even number of times round a face, which leaves 0, 2 or 4
    // crossings.
    for (const auto& f : kFaces) {
        int crossed[4], n = 0;
        for (int k = 0; k < 4; ++k)
            if (below[f[k]] != below[f[(k + 1) % 4]]) crossed[n++] = EdgeOf(f[k], f[(k + 1) % 4]);
        if (n == 2) {
            connect(crossed[0], crossed[1]);
        } else if (n == 4) {
            for (int k = 0; k < 4; ++k)
                if (below[f[k]]) connect(EdgeOf(f[(k + 3) % 4], f[k]), EdgeOf(f[k], f[(k + 1) % 4]));
        }
    }

    int used = 0;
    bool seen[12] = {};
    for (int start = 0; start < 12; ++start) {
        if (!(mask >> start & 1) || seen[start]) continue;
        int loop[12], m = 0, previous = -1, e = start;
        // Leaving by the link that does not lead back keeps the walk going one way until it
        // returns to the start.
        while (!seen[e]) {
            seen[e] = true;
            loop[m++] = e;
            const int next = link[e][0] != previous ? link[e][0] : link[e][1];
            previous = e;
            e = next;
        }
        // Orientation: the loop's normal towards the corners below.
        Vec normal{0, 0, 0}, towards{0, 0, 0};
        for (int k = 0; k < m; ++k) {
            const Vec a = Midpoint(loop[k]), b = Midpoint(loop[(k + 1) % m]);
            normal.x += (a.y - b.y) * (a.z + b.z);
            normal.y += (a.z - b.z) * (a.x + b.x);
            normal.z += (a.x - b.x) * (a.y + b.y);
            int p = kCubeEdgeCorners[loop[k]][0], q = kCubeEdgeCorners[loop[k]][1];
            if (!below[p]) p = q, q = kCubeEdgeCorners[loop[k]][0];
            const Vec d = Sub(Corner(p), Corner(q));
            towards.x += d.x, towards.y += d.y, towards.z += d.z;
        }
        // With only corner 0 below, the walk gives 0, 3, 8 with normal (0.25, 0.25, 0.25) and
        // towards (-1, -1, -1). The dot product is -0.75, so the loop becomes 8, 3, 0.
        if (Dot(normal, towards) < 0)
            for (int k = 0; k < m / 2; ++k) {
                const int s = loop[k];
                loop[k] = loop[m - 1 - k];
                loop[m - 1 - k] = s;
            }
        Triangulate(loop, m, t.triangles[index], used);
    }
}

MarchingCubesTables BuildTables() {
    MarchingCubesTables t{};
    for (int i = 0; i < 256; ++i) BuildCase(i, t);
    return t;
}

}  // namespace

const MarchingCubesTables& GetMarchingCubesTables() {
    // Built on the first call and kept until the program ends; a thread that calls during the
    // build waits for it.
    static const MarchingCubesTables tables = BuildTables();
    return tables;
}

}  // namespace voxel
