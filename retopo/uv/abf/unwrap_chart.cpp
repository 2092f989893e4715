/*
 * Builds the half-edge mesh of one chart and measures and moves its uvs. Allocate sizes the lists,
 * SetVertex and SetFace fill them while edgeLookup pairs the half-edges, and Prepare marks the
 * boundary, sets the pins and frees that table. Vertices, half-edges and triangles refer to each
 * other by address into the lists, so the lists must not be resized once SetFace has run. The uv
 * operations change the vertices in place and can run in any order after a flattening. The planar
 * flag, the solver flag and the wait's clock and sleep are shared by all charts.
 */
#include "retopo/uv/abf/unwrap_chart.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "comms/core/threads.h"
#include "comms/core/timer.h"

namespace retopo {

bool AllChartsPlanar = true;
std::atomic<bool> UnwrapSolverBusy{false};

namespace {
// Going through int64_t keeps the conversion defined once the time exceeds 32 bits; the result
// wraps after about 49.7 days, so only differences of ticks mean anything.
uint32_t RealTicks() { return uint32_t(int64_t(comms::GetTime() * 1000.0)); }
}  // namespace

uint32_t (*UnwrapSolverTicks)() = RealTicks;
void (*UnwrapSolverSleep)(int) = comms::SleepMs;

UnwrapCluster::~UnwrapCluster() {
    faceAngles.Free();
    edgeLookup.Free();
    faces.Free();
    edges.Free();
    vertices.Free();
}

void UnwrapCluster::Allocate(int vertexCount, int faceCount) {
    Clear();
    if (vertexCount < 0) vertexCount = 0;
    // Three half-edges per triangle must fit an int, so more than 715827882 triangles are treated
    // as none, as is a negative count.
    if (faceCount < 0 || faceCount > INT32_MAX / 3) faceCount = 0;
    if (!edgeLookup.HasBuckets()) {
        // Computed in 64 bits because twice a large vertex count overflows an int; 100 vertices
        // ask for 210 buckets.
        const int64_t buckets = std::min<int64_t>(2 * int64_t(vertexCount) + 10, INT32_MAX);
        edgeLookup.Rehash(buckets == 0 ? 32 : int(buckets));
    }
    vertexTotal = vertexCount;
    faceTotal = faceCount;
    edgeTotal = 3 * faceCount;
    vertices.SetCount(vertexCount);
    faces.SetCount(faceCount);
    edges.SetCount(3 * faceCount);
}

void UnwrapCluster::Clear() {
    vertices.Reset();
    edges.Reset();
    faces.Reset();
    edgeLookup.Free();
    vertexTotal = edgeTotal = faceTotal = 0;
    // The pins point into the vertex list and must not outlive its records.
    pinA = pinB = nullptr;
}

// Must come before the triangles that use the vertex, because it resets edge, which SetFace fills
// in.
void UnwrapCluster::SetVertex(int i, float x, float y, float z, int sourceVertex, float u, float v) {
    if (i < 0 || i >= vertices.count) return;
    ChartVertex& cv = vertices[i];
    cv.index = i;
    cv.sourceVertex = sourceVertex;
    cv.edge = nullptr;
    // Every vertex starts as interior; Prepare only ever takes the mark away.
    cv.interior = true;
    cv.pinned = false;
    cv.position = comms::cVec3(x, y, z);
    cv.uv = comms::cVec2(u, v);
}

void UnwrapCluster::SetFace(int f, int a, int b, int c, int sourceFace) {
    if (f < 0 || f >= faces.count || 3 * f + 2 >= edges.count) return;
    const int w[3] = {a, b, c};
    // All three numbers are checked before anything is written, so a rejected triangle leaves its
    // record without an edge and Prepare drops it.
    for (int k : w)
        if (k < 0 || k >= vertices.count) return;
    ChartFace& face = faces[f];
    face.sourceFace = sourceFace;
    face.edge = &edges[3 * f];
    face.index = f;
    if (!edgeLookup.HasBuckets()) edgeLookup.AllocBuckets();
    for (int k = 0; k < 3; ++k) {
        ChartEdge& e = edges[3 * f + k];
        e.vertex = &vertices[w[k]];
        // The ring closes on itself: triangle 2 runs 6, 7, 8 and back to 6.
        e.next = &edges[3 * f + (k + 1) % 3];
        e.face = &face;
        e.index = 3 * f + k;
        e.pair = nullptr;
        const int from = w[k], to = w[(k + 1) % 3];
        // Neighbours with the same winding cross their shared edge in opposite directions. After
        // triangle (0, 1, 2), the first half-edge of (2, 1, 3) runs from 2 to 1, looks up (1, 2)
        // and finds its partner; both are then linked. Neighbours with opposite windings do not
        // find each other and the edge stays a boundary on both sides.
        if (ChartEdge** found = edgeLookup.Get(UniKey2(uint32_t(to), uint32_t(from)))) {
            e.pair = *found;
            (*found)->pair = &e;
        }
        edgeLookup.Add(UniKey2(uint32_t(from), uint32_t(to)), &e);
        vertices[w[k]].edge = &e;
    }
}

bool UnwrapCluster::Prepare() {
    bool complete = true;
    for (int f = 0; f < faces.count; ++f)
        if (!faces[f].edge) complete = false;
    for (int i = 0; i < vertices.count; ++i)
        if (!vertices[i].edge) {
            vertices[i].interior = false;
            complete = false;
        }
    // A half-edge without a pair lies on the boundary. Marking its start is enough, since the
    // boundary half-edge that follows marks its end. Storing it as the vertex's edge lets the walk
    // around the vertex begin at one end of the fan and reach all of it. Half-edges of triangles
    // never set have no vertex and are skipped.
    for (int i = 0; i < edges.count; ++i) {
        ChartEdge& e = edges[i];
        if (!e.pair && e.vertex) {
            e.vertex->interior = false;
            e.vertex->edge = &e;
        }
    }

    // Pins: the extremes of the longest axis, where an axis whose extent
    // dwarfs its distance from the origin is preferred (a flat chart far from
    // the origin along the others).
    pinA = pinB = nullptr;
    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    ChartVertex* loVertex[3] = {};
    ChartVertex* hiVertex[3] = {};
    double sum[3] = {0, 0, 0};
    for (int i = 0; i < vertices.count; ++i) {
        ChartVertex& v = vertices[i];
        const float p[3] = {v.position.x, v.position.y, v.position.z};
        for (int k = 0; k < 3; ++k) {
            if (p[k] < lo[k]) lo[k] = p[k], loVertex[k] = &v;
            if (p[k] > hi[k]) hi[k] = p[k], hiVertex[k] = &v;
            sum[k] += p[k];
        }
    }
    if (vertices.count > 0)
        for (double& s : sum) s /= vertices.count;
    int preferred = -1;
    // With x from -1 to 1 averaging 0 and z from 500 to 550, x is preferred and z's extent shrinks
    // from 50 to 0.5, so x wins with 2. Only the extents are scaled; the vertices found at them
    // stay the same.
    for (int k = 0; k < 3; ++k)
        if (hi[k] - lo[k] > 100.0f * std::fabs(float(sum[k]))) preferred = k;
    if (preferred >= 0)
        for (int k = 0; k < 3; ++k)
            if (k != preferred) lo[k] *= 0.01f, hi[k] *= 0.01f;
    int chosen = -1;
    float best = 0;
    // Only an extent above 0 is chosen, so the two pins are different vertices. A chart that is
    // empty or shrunk to one point gets no pins, and UnwrapConformal refuses it.
    for (int k = 0; k < 3; ++k)
        if (hi[k] - lo[k] > best) best = hi[k] - lo[k], chosen = k;
    if (chosen >= 0 && loVertex[chosen] && hiVertex[chosen]) {
        pinA = loVertex[chosen];
        pinB = hiVertex[chosen];
        pinA->pinned = pinB->pinned = true;
        pinA->uv = comms::cVec2(0, 0);
        pinB->uv = comms::cVec2(1, 0);
    }

    edgeLookup.Free();

    int kept = 0;
    for (int f = 0; f < faces.count; ++f) {
        const ChartEdge* e = faces[f].edge;
        if (!e || !e->next || !e->next->next || !e->next->next->next) continue;
        // Triangles move up in order but their half-edges stay put. With triangle 1 of three
        // missing, triangle 2 moves to position 1 and keeps half-edges 6 to 8, so from here on
        // reach them through its edge, not as 3f.
        faces[kept++] = faces[f];
    }
    // The half-edges point at their triangle's record: follow the move.
    for (int f = 0; f < kept; ++f) {
        ChartEdge* e = faces[f].edge;
        for (int k = 0; k < 3 && e; ++k, e = e->next) e->face = &faces[f];
    }
    faces.count = kept;
    return complete;
}

void UnwrapCluster::GetUVCentre(comms::cVec2& out) const {
    out = comms::cVec2(0, 0);
    if (vertices.count == 0) return;
    // Summed in double so that many vertices do not lose precision; this is the mean of the
    // vertices, not weighted by area.
    double u = 0, v = 0;
    for (int i = 0; i < vertices.count; ++i) u += vertices[i].uv.x, v += vertices[i].uv.y;
    out = comms::cVec2(float(u / vertices.count), float(v / vertices.count));
}

void UnwrapCluster::OffsetUV(float du, float dv) {
    for (int i = 0; i < vertices.count; ++i) vertices[i].uv.x += du, vertices[i].uv.y += dv;
}

void UnwrapCluster::ScaleUV(float s) {
    for (int i = 0; i < vertices.count; ++i) vertices[i].uv.x *= s, vertices[i].uv.y *= s;
}

void UnwrapCluster::MoveUVToOrigin() {
    float mu = FLT_MAX, mv = FLT_MAX;
    for (int i = 0; i < vertices.count; ++i) {
        if (vertices[i].uv.x < mu) mu = vertices[i].uv.x;
        if (vertices[i].uv.y < mv) mv = vertices[i].uv.y;
    }
    // Smallest values of u = -2 and v = 3 shift the chart by (2, -3), so it touches both axes from
    // the positive side.
    if (vertices.count) OffsetUV(-mu, -mv);
}

namespace {
// The start vertices of a triangle's three half-edges, or false.
bool Corners(const ChartFace& f, const ChartVertex* out[3]) {
    const ChartEdge* e = f.edge;
    for (int k = 0; k < 3; ++k, e = e->next) {
        if (!e || !e->vertex) return false;
        out[k] = e->vertex;
    }
    return true;
}
}  // namespace

float UnwrapCluster::GetUVArea() const {
    double a = 0, l = 0;
    for (int f = 0; f < faces.count; ++f) {
        const ChartVertex* c[3];
        if (!Corners(faces[f], c)) continue;
        const comms::cVec2 d1 = c[1]->uv - c[0]->uv, d2 = c[2]->uv - c[0]->uv;
        // The absolute value makes mirrored triangles add to the area instead of cancelling
        // others; overlaps count twice.
        a += std::fabs(d1.x * d2.y - d1.y * d2.x);
        l += d1.Length() * d2.Length();
    }
    // The replacement applies when the weighted mean sine between the sides falls below 0.001.
    // Sides (1, 0) and (1, 0.0005) give a = 0.0005 and l of about 1, so the result is 0.025
    // instead of 0.00025.
    if (l / 2000 > a / 2) return float(l / 40);
    return float(a / 2);
}

float UnwrapCluster::GetSurfaceArea() const {
    double sum = 0;
    for (int f = 0; f < faces.count; ++f) {
        const ChartVertex* c[3];
        if (!Corners(faces[f], c)) continue;
        sum += comms::cVec3::Cross(c[1]->position - c[0]->position, c[2]->position - c[0]->position).Length();
    }
    return float(sum / 2);
}

void TriangleCornerAngles(const comms::cVec3& p1, const comms::cVec3& p2, const comms::cVec3& p3, float out[3]) {
    auto angle = [](const comms::cVec3& q, const comms::cVec3& p, const comms::cVec3& r) {
        const float c = (p - q).Normalized().Dot((r - q).Normalized());
        // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos
        // would return NaN.
        if (c <= -1) return float(M_PI);
        if (c >= 1) return 0.0f;
        return std::acos(c);
    };
    out[0] = angle(p1, p3, p2);
    out[1] = angle(p2, p1, p3);
    out[2] = angle(p3, p2, p1);
    // Spreads the rounding error over the three angles in proportion to their size; a sum of 0 is
    // left alone to avoid dividing by it.
    const float s = (out[0] + out[1] + out[2]) / float(M_PI);
    if (s > 0)
        for (int k = 0; k < 3; ++k) out[k] /= s;
}

}  // namespace retopo
