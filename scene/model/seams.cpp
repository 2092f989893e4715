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

bool HasPatchData(const FacePatch& f) { return f.MicroVertices != nullptr || f.TexelList != nullptr; }

uint64_t EdgeWord(int from, int to) { return uint64_t(uint32_t(from)) << 32 | uint32_t(to); }

bool ValidLoop(const PaintScene& s, const std::vector<int>& loop) {
    for (int c : loop)
        if (c < 0 || c >= s.Corners.NValues) return false;
    return true;
}

}  // namespace

void PaintScene::FindSeamEdges() {
    const int faceCount = Faces.NValues;
    constexpr int kGrain = 4096;
    std::vector<std::vector<int>> loops(static_cast<size_t>(faceCount));
    std::vector<uint8_t> quad(static_cast<size_t>(faceCount), 0);
    tbb::parallel_for(tbb::blocked_range<int>(0, faceCount, kGrain), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            if (!HasPatchData(Faces[f])) continue;
            loops[size_t(f)] = LoopOf(*this, f);
            quad[size_t(f)] = loops[size_t(f)].size() == 5 && ValidLoop(*this, loops[size_t(f)]);
        }
    });
    // Every directed corner edge of the quads, sorted: an edge listed twice
    // is shared by two faces the same way round.
    std::vector<uint64_t> edges;
    for (int f = 0; f < faceCount; ++f) {
        if (!quad[size_t(f)]) continue;
        const std::vector<int>& loop = loops[size_t(f)];
        for (size_t k = 0; k + 1 < loop.size(); ++k) edges.push_back(EdgeWord(loop[k], loop[k + 1]));
    }
    tbb::parallel_sort(edges.begin(), edges.end());
    const auto listedTwice = [&](int p, int c) {
        const auto range = std::equal_range(edges.begin(), edges.end(), EdgeWord(p, c));
        return range.second - range.first >= 2;
    };
    // Each face's seam mask is its own: the faces go to the workers.
    tbb::parallel_for(tbb::blocked_range<int>(0, faceCount, kGrain), [&](const tbb::blocked_range<int>& r) {
        for (int f = r.begin(); f < r.end(); ++f) {
            FacePatch& face = Faces[f];
            if (!HasPatchData(face)) continue;
            face.SeamMask = 0;
            if (!quad[size_t(f)]) continue;
            const std::vector<int>& loop = loops[size_t(f)];
            for (int k = 0; k < 4; ++k) {
                const int p = loop[size_t(k)], c = loop[size_t(k + 1)];
                if (listedTwice(p, c)) continue;
                const float u = Corners[p].U, v = Corners[p].V;
                const uint32_t a = Corners[p].VertexIndex, b = Corners[c].VertexIndex;
                bool continuous = false;
                UniHash<UniKey2, int>::Iterator it;
                EdgeFaces.BeginKey(a < b ? UniKey2(a, b) : UniKey2(b, a), it);
                while (const int* other = EdgeFaces.NextValue(it)) {
                    if (*other == f) continue;
                    ForEachLoopEntry(*this, *other, [&](int e) {
                        if (continuous || e < 0 || e >= Corners.NValues) return;
                        const float du = Corners[e].U - u, dv = Corners[e].V - v;
                        if (du * du + dv * dv < 1e-10f) continuous = true;
                    });
                    if (continuous) break;
                }
                if (!continuous) face.SeamMask = uint8_t(face.SeamMask | (1u << k));
            }
        }
    });
    ComputeCornerDirections();
}

void PaintScene::ComputeCornerDirections() {
    for (FaceCorner& c : Corners) c.Direction[0] = c.Direction[1] = 0;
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
            if (length > 0) n[k][0] = -dy / length, n[k][1] = dx / length;
        }
        float s = 0;
        for (int k = 0; k < 4; ++k) {
            const float mx = (q[k][0] + q[k + 1][0]) / 2, my = (q[k][1] + q[k + 1][1]) / 2;
            s += (mx - cx) * n[k + 1][0] + (my - cy) * n[k + 1][1];
        }
        const float sign = s > 0 ? 1.0f : -1.0f;
        for (int k = 0; k < 4; ++k) {
            FaceCorner& c = Corners[loop[size_t(k)]];
            const float* a = n[k + 1];
            const float* b = n[((k + 3) % 4) + 1];
            c.Direction[0] += sign * (a[0] + b[0]);
            c.Direction[1] += sign * (a[1] + b[1]);
        }
    }
    for (FaceCorner& c : Corners) {
        const float length = std::sqrt(c.Direction[0] * c.Direction[0] + c.Direction[1] * c.Direction[1]);
        if (length > 0) c.Direction[0] /= length, c.Direction[1] /= length;
    }
}

}  // namespace scene
