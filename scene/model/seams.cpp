// Texture seams of the quad faces and the texture-space direction out of
// the quads at every corner.
#include <algorithm>
#include <cmath>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {

namespace {

// Either kind of patch data is enough for a seam mask, whereas the corner directions below need
// MicroVertices.
bool HasPatchData(const FacePatch& f) { return f.MicroVertices != nullptr || f.TexelList != nullptr; }

// The edge is directed: 3 to 7 and 7 to 3 give different words. The casts to 32 bits keep a
// negative index from spreading its sign into the other half.
uint64_t EdgeWord(int from, int to) { return uint64_t(uint32_t(from)) << 32 | uint32_t(to); }

// Checks the corner indices, closing repeat included; the vertex indices inside the corners are
// not looked at.
bool ValidLoop(const PaintScene& s, const std::vector<int>& loop) {
    for (int c : loop)
        if (c < 0 || c >= s.Corners.NValues) return false;
    return true;
}

}  // namespace

// Sets bit k of a quad's SeamMask when its side k has no texture-continuous neighbour. Sides whose
// directed corner edge occurs twice are settled by the sorted list; the others are looked up in
// EdgeFaces. A border side has no other face there and so counts as a seam.
void PaintScene::FindSeamEdges() {
    const int faceCount = Faces.NValues;
    constexpr int kGrain = 4096;
    // The faces' loops laid out one after the other, read by the workers.
    LoopList loops;
    ListLoops(*this, loops);
    const auto validLoop = [&](int f) {
        const int* loop = loops.Loop(f);
        for (int k = 0; k < loops.Size(f); ++k)
            if (loop[k] < 0 || loop[k] >= Corners.NValues) return false;
        return true;
    };
    // Bytes rather than vector<bool>, whose packed bits would make workers write to the same
    // memory for neighbouring faces. A quad's loop has 5 entries because the first corner is
    // repeated at the end.
    std::vector<uint8_t> quad(static_cast<size_t>(faceCount), 0);
    tbb::parallel_for(tbb::blocked_range<int>(0, faceCount, kGrain), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f)
            quad[size_t(f)] = HasPatchData(Faces[f]) && loops.Size(f) == 5 && validLoop(f);
    });
    // Every directed corner edge of the quads with its place (4 x the quad's
    // number among the quads + its side), sorted: an edge listed twice is
    // shared by two faces the same way round, which every place of it notes.
    std::vector<int> quadsBefore(static_cast<size_t>(faceCount) + 1, 0);
    // Running count that gives each quad its own block of four places: flags 1, 0, 1 give 0, 1, 1,
    // 2, so face 2 is quad number 1 and owns places 4 to 7.
    for (int f = 0; f < faceCount; ++f) quadsBefore[size_t(f) + 1] = quadsBefore[size_t(f)] + quad[size_t(f)];
    struct Listed {
        uint64_t edge;
        uint32_t place;
        bool operator<(const Listed& o) const { return edge != o.edge ? edge < o.edge : place < o.place; }
    };
    const size_t places = size_t(quadsBefore.back()) * 4;
    std::vector<Listed> edges(places);
    tbb::parallel_for(tbb::blocked_range<int>(0, faceCount, kGrain), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            if (!quad[size_t(f)]) continue;
            const int* loop = loops.Loop(f);
            const size_t at = size_t(quadsBefore[size_t(f)]) * 4;
            for (int k = 0; k < 4; ++k) edges[at + size_t(k)] = {EdgeWord(loop[k], loop[k + 1]), uint32_t(at) + uint32_t(k)};
        }
    });
    tbb::parallel_sort(edges.begin(), edges.end());
    // Equal edges lie side by side after the sort, so looking at both neighbours finds them, even
    // across the border of a worker's range. Places are unique, so no two workers write the same
    // element.
    std::vector<uint8_t> twice(places, 0);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, places, 65536), [&](const tbb::blocked_range<size_t>& r) {
        for (size_t i = r.begin(); i < r.end(); ++i)
            twice[edges[i].place] = (i > 0 && edges[i - 1].edge == edges[i].edge) ||
                                    (i + 1 < places && edges[i + 1].edge == edges[i].edge);
    });
    // Each face's seam mask is its own: the faces go to the workers.
    tbb::parallel_for(tbb::blocked_range<int>(0, faceCount, kGrain), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            FacePatch& face = Faces[f];
            if (!HasPatchData(face)) continue;
            // The old mask is cleared before the quad test, so a patch that is not a usable quad
            // ends with no seams.
            face.SeamMask = 0;
            if (!quad[size_t(f)]) continue;
            const int* loop = loops.Loop(f);
            for (int k = 0; k < 4; ++k) {
                const int p = loop[k], c = loop[k + 1];
                // Neighbours with the same winding walk a shared side in opposite directions, so
                // they are not found here and go through the search below.
                if (twice[size_t(quadsBefore[size_t(f)]) * 4 + size_t(k)]) continue;
                const float u = Corners[p].U, v = Corners[p].V;
                const uint32_t a = Corners[p].VertexIndex, b = Corners[c].VertexIndex;
                bool continuous = false;
                UniHash<UniKey2, int>::Iterator it;
                // EdgeFaces is keyed by the vertex pair with the smaller index first, hence the
                // ordering of a and b.
                EdgeFaces.BeginKey(a < b ? UniKey2(a, b) : UniKey2(b, a), it);
                while (const int* other = EdgeFaces.NextValue(it)) {
                    if (*other == f) continue;
                    const auto meets = [&](int e) {
                        // The loop walk cannot be broken off from inside the callback, so a match
                        // makes the remaining entries return at once.
                        if (continuous || e < 0 || e >= Corners.NValues) return;
                        const float du = Corners[e].U - u, dv = Corners[e].V - v;
                        // The squared distance is compared, so the tolerance is 0.00001 in texture
                        // units. The side's start corner is matched against any corner of the
                        // other face.
                        if (du * du + dv * dv < 1e-10f) continuous = true;
                    };
                    // A face number outside the list has no entry in loops and is walked through
                    // the scene's own tables instead.
                    if (*other >= 0 && *other < faceCount) {
                        const int* entries = loops.Loop(*other);
                        for (int k = 0, n = loops.Size(*other); k < n; ++k) meets(entries[k]);
                    } else {
                        ForEachLoopEntry(*this, *other, meets);
                    }
                    if (continuous) break;
                }
                // Seams on sides 0 and 2 give 1 + 4 = 5.
                if (!continuous) face.SeamMask = uint8_t(face.SeamMask | (1u << k));
            }
        }
    });
    ComputeCornerDirections();
}

// Gives each corner a unit vector in texture space that points out of its quads, from the normals
// of the two sides meeting there. Corners shared by several quads add up their shares, which is
// why the directions are zeroed first and the quads are walked by one thread.
void PaintScene::ComputeCornerDirections() {
    tbb::parallel_for(tbb::blocked_range<int>(0, Corners.NValues, 65536), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i) Corners[i].Direction[0] = Corners[i].Direction[1] = 0;
    });
    for (int f = 0; f < Faces.NValues; ++f) {
        if (!Faces[f].MicroVertices) continue;
        const std::vector<int> loop = LoopOf(*this, f);
        if (loop.size() != 5 || !ValidLoop(*this, loop)) continue;
        float q[5][2];
        for (int k = 0; k < 5; ++k) q[k][0] = Corners[loop[size_t(k)]].U, q[k][1] = Corners[loop[size_t(k)]].V;
        const float cx = (q[0][0] + q[1][0] + q[2][0] + q[3][0]) / 4, cy = (q[0][1] + q[1][1] + q[2][1] + q[3][1]) / 4;
        float n[5][2] = {};
        for (int k = 1; k <= 4; ++k) {
            const float dx = q[k][0] - q[k - 1][0], dy = q[k][1] - q[k - 1][1];
            const float length = std::sqrt(dx * dx + dy * dy);
            // A side without length keeps the zero normal and adds nothing to its corners.
            if (length > 0) n[k][0] = -dy / length, n[k][1] = dx / length;
        }
        float s = 0;
        for (int k = 0; k < 4; ++k) {
            const float mx = (q[k][0] + q[k + 1][0]) / 2, my = (q[k][1] + q[k + 1][1]) / 2;
            s += (mx - cx) * n[k + 1][0] + (my - cy) * n[k + 1][1];
        }
        // A positive sum means the side normals already point away from the centre. The unit
        // square (0,0), (1,0), (1,1), (0,1) gives -0.5 for each side, so its normals are flipped.
        const float sign = s > 0 ? 1.0f : -1.0f;
        for (int k = 0; k < 4; ++k) {
            FaceCorner& c = Corners[loop[size_t(k)]];
            const float* a = n[k + 1];
            // The side that arrives at corner k; for k = 0 that is n[4], from corner 3 back to 0.
            // In the unit square corner 0 gets (-1, -1) before scaling.
            const float* b = n[((k + 3) % 4) + 1];
            c.Direction[0] += sign * (a[0] + b[0]);
            c.Direction[1] += sign * (a[1] + b[1]);
        }
    }
    tbb::parallel_for(tbb::blocked_range<int>(0, Corners.NValues, 65536), [&](const tbb::blocked_range<int>& r) {
        for (int i = r.begin(); i < r.end(); ++i) {
            FaceCorner& c = Corners[i];
            const float length = std::sqrt(c.Direction[0] * c.Direction[0] + c.Direction[1] * c.Direction[1]);
            // Corners no quad touched, or whose shares cancel out, stay at zero.
            if (length > 0) c.Direction[0] /= length, c.Direction[1] /= length;
        }
    });
}

}  // namespace scene
