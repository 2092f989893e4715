// The first stage of the edge-loop friendly retopology: the half-edge mesh
// of the extracted triangles, the face records and the curvature tensors,
// smoothed over a fixed radius so that the principal directions follow the
// large-scale shape rather than voxel noise.

#include <algorithm>
#include <cmath>

#include "app/services/threader.h"
#include "retopo/auto/cross_field_engine.h"
#include "voxel/core/extracted_mesh.h"

namespace retopo {

// The half-edge must belong to its face's loop of three: whatever is neither the first nor the
// second is reported as 2 without a further test.
int CrossFieldQuadrangulator::EdgeIndex(const scene::HalfEdge* h) {
    const scene::HalfEdge* first = h->face->halfEdge;
    if (h == first) return 0;
    return h == first->next ? 1 : 2;
}

// The inverse of EdgeIndex. The face has to be alive when k is above 0, since the walk starts at
// its first half-edge.
scene::HalfEdge* CrossFieldQuadrangulator::FaceEdge(int f, int k) {
    scene::HalfEdge* h = mesh.Face(f)->halfEdge;
    for (; k > 0; --k) h = h->next;
    return h;
}

// Coplanar normals pointing the same way give 0, and reversing e flips the sign. With nA =
// (0,0,1), nB = (0,-1,0) and e = (1,0,0) the cross product is (1,0,0), so the result is atan2(1,
// 0), a quarter turn.
float SignedDihedralAngle(const comms::cVec3& nA, const comms::cVec3& nB, const comms::cVec3& e) {
    return std::atan2(comms::cVec3::Cross(nA, nB).Dot(e), nA.Dot(nB));
}

void CrossFieldQuadrangulator::BuildInitialMesh(const voxel::ExtractedMesh& surface, bool smooth) {
    mesh.BuildFromTriangles(surface);
    const int nv = mesh.vertices.Count(), nf = mesh.faces.Count();
    faces.SetCount(0);
    faces.AddValues(ZeroFace(), nf);
    // Zero is a valid index into corners, so the zeroed records need an explicit -1 here.
    for (CrossFieldFace& f : faces) f.corner[0] = f.corner[1] = f.corner[2] = -1;
    vertexValence.SetCount(0);
    vertexValence.AddValues(4, nv);
    DynArray<comms::cVec3> sums;
    DynArray<int> counts;
    for (int v = 0; v < nv; ++v) {
        sums.Add(comms::cVec3(0, 0, 0));
        counts.Add(0);
    }
    // The centroids are all summed from the unmoved positions before a vertex is changed; moving
    // vertices inside this loop would make the result depend on the face order.
    for (int f = 0; f < nf; ++f) {
        if (!FaceAlive(f)) continue;
        comms::cVec3 p0, p1, p2;
        FaceCorners(f, p0, p1, p2);
        const comms::cVec3 c = TriangleCentroid(p0, p1, p2);
        const scene::HalfEdge* h = mesh.Face(f)->halfEdge;
        for (int k = 0; k < 3; ++k, h = h->next) {
            sums[h->origin->index] += c;
            ++counts[h->origin->index];
        }
    }
    // A vertex that no live face uses has a count of 0 and keeps its position, which also avoids
    // dividing by zero.
    if (smooth)
        for (int v = 0; v < nv; ++v)
            if (counts[v] > 0) mesh.Vertex(v)->position = sums[v] / float(counts[v]);
    // This has to come after the move and before the tensors, because EdgeCurvature reads the
    // normals of both faces at an edge.
    UpdateFaceGeometry();
    // Each face sums its own edges' tensors.
    ForEachItem(nf, [&](int f) {
        if (!FaceAlive(f)) return;
        float* c = faces[f].curvature;
        const scene::HalfEdge* h = mesh.Face(f)->halfEdge;
        for (int k = 0; k < 3; ++k, h = h->next) {
            float t[9];
            if (!EdgeCurvature(h, t)) continue;
            // The sum starts from the zeros that ZeroFace put into the record. The parallel pass
            // writes only this face's tensor and merely reads its neighbours' normals.
            for (int i = 0; i < 9; ++i) c[i] += t[i];
        }
    });
}

// Both half-edges of an edge yield the same tensor, as swapping the normals and reversing u cancel
// out in the angle. An edge of length 2 along X with an angle of 0.5 gives s = 1, so out[0] is 1
// and the other entries are 0.
bool CrossFieldQuadrangulator::EdgeCurvature(const scene::HalfEdge* h, float out[9]) {
    comms::cVec3 e = h->next->origin->position - h->origin->position;
    const float L = e.Length();
    // Written as a negated comparison so that a NaN length is refused too. A twin whose face is
    // dead counts as a border, and out is left unwritten.
    if (!(L > 0) || !h->opposite || !h->opposite->face->halfEdge) return false;
    const comms::cVec3 u = e * (1.0f / L);
    const float beta =
        SignedDihedralAngle(faces[int(h->face->index)].normal, faces[int(h->opposite->face->index)].normal, u);
    const float s = beta * L;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out[r * 3 + c] = s * u[r] * u[c];
    return true;
}

namespace {

class CurvatureSmoother : public app::Threader {
public:
    CrossFieldQuadrangulator* engine = nullptr;
    float radius = 0;
    void Run(int worker, int count) override { engine->SmoothCurvatureWorker(worker, count, radius); }
};

}  // namespace

// Works from copies of the tensors and normals, because the workers overwrite both in the face
// records while others still read the old values of neighbouring faces. Centroids and areas stay
// unchanged throughout.
void CrossFieldQuadrangulator::SmoothCurvature(float radius) {
    const int n = faces.count;
    tensorScratch.NValues = 0;
    normalScratch.NValues = 0;
    for (int f = 0; f < n; ++f) {
        FaceTensor t;
        std::copy(faces[f].curvature, faces[f].curvature + 9, t.m);
        tensorScratch.Add(t);
        normalScratch.Add(faces[f].normal);
    }
    // The floods below walk faces across edges many times over: the faces
    // across each edge and the centroids are read from packed arrays.
    acrossScratch.assign(size_t(n) * 3, -1);
    centroidScratch.resize(size_t(n));
    ForEachItem(n, [&](int f) {
        centroidScratch[size_t(f)] = faces[f].centroid;
        if (!FaceAlive(f)) return;
        const scene::HalfEdge* h = mesh.Face(f)->halfEdge;
        for (int k = 0; k < 3; ++k, h = h->next)
            if (h->opposite && h->opposite->face->halfEdge)
                acrossScratch[size_t(f) * 3 + size_t(k)] = int32_t(h->opposite->face->index);
    });
    if (n < kParallelItemsFrom) {
        SmoothCurvatureWorker(0, 1, radius);  // a small mesh's threads cost more than its faces
    } else {
        CurvatureSmoother smoother;
        smoother.engine = this;
        smoother.radius = radius;
        smoother.RunParallel();
    }
    tensorScratch.Free();
    normalScratch.Free();
    std::vector<int32_t>().swap(acrossScratch);
    std::vector<comms::cVec3>().swap(centroidScratch);
}

// The weight is (1 - d²/r²)² times the area, which fades to zero at the radius: a face at half the
// radius has a = 0.75 and counts with 0.5625 of its area.
void CrossFieldQuadrangulator::SmoothCurvatureWorker(int worker, int count, float radius) {
    CurvatureWork work;
    work.r2 = radius * radius;
    const int n = faces.count;
    // Zero matches no flood, since flood numbers start at 1. Each worker has its own array, so the
    // marks never clash.
    work.takenBy.assign(size_t(n), 0);
    // Each face's result is its own: neighbouring faces, whose discs
    // overlap, go to one worker for the sake of the caches.
    count = std::max(count, 1);
    // The product is taken in 64 bits so that it cannot overflow. Ten faces on three workers give
    // the ranges 0-3, 3-6 and 6-10, each end excluded, with no gap or overlap.
    const int begin = int(int64_t(n) * worker / count), end = int(int64_t(n) * (worker + 1) / count);
    for (int i = begin; i < end; ++i) {
        if (!FaceAlive(i)) continue;
        work.centre = centroidScratch[size_t(i)];
        work.flood = i + 1;
        CollectFacesInRadius(i, work);
        work.list.Add(i);
        float S[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        comms::cVec3 M(0, 0, 0);
        for (int j : work.list) {
            const float d2 = work.centre.DistanceSq(centroidScratch[size_t(j)]);
            const float a = 1.0f - d2 / work.r2;
            const float w = a * a * faces[j].area;
            for (int e = 0; e < 9; ++e) S[e] += w * tensorScratch[j].m[e];
            M += normalScratch[j] * w;
        }
        M.Normalize();
        std::copy(S, S + 9, faces[i].curvature);
        faces[i].normal = M;
        work.list.SetCount(0);
    }
}

// Only faces connected through other faces within the radius are found, so a sheet that lies close
// in space but is not joined on the surface nearby stays out of the average.
void CrossFieldQuadrangulator::CollectFacesInRadius(int face, CurvatureWork& work) {
    // An explicit stack keeps the depth-first order without deep recursion
    // on large flat regions.
    std::vector<std::pair<int32_t, int32_t>>& stack = work.stack;
    stack.clear();
    stack.emplace_back(face, 0);
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second == 3) {
            stack.pop_back();
            continue;
        }
        // The edge counter is advanced before anything is pushed, because emplace_back may move
        // the stack's storage and leave top dangling.
        const int b = acrossScratch[size_t(top.first) * 3 + size_t(top.second++)];
        if (b < 0) continue;
        // A face exactly on the radius is refused, where its weight would be zero anyway; the
        // negated comparison also refuses a NaN distance.
        if (work.takenBy[size_t(b)] == work.flood || !(work.centre.DistanceSq(centroidScratch[size_t(b)]) < work.r2))
            continue;
        work.takenBy[size_t(b)] = work.flood;
        work.list.Add(b);
        stack.emplace_back(b, 0);
    }
}

}  // namespace retopo
