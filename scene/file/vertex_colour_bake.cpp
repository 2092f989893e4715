#include "scene/file/vertex_colour_bake.h"

#include <algorithm>
#include <cmath>

#include "scene/model/face_loop.h"

namespace scene {

ColouredTriangles TakeColouredTriangles(const PaintScene& scene, const std::vector<uint32_t>& colours) {
    ColouredTriangles out;
    if (colours.empty() || colours.size() < size_t(scene.Vertices.NValues)) return out;
    out.resize(size_t(std::max(scene.RenderTargets.NValues, 0)));
    std::vector<int> loop;
    for (int f = 0; f < scene.Faces.NValues; ++f) {
        const int r = scene.Faces[f].RenderTarget;
        if (r < 0 || r >= int(out.size())) continue;
        loop = LoopOf(scene, f);
        if (!loop.empty()) loop.pop_back();  // the closing repeat
        bool sound = loop.size() >= 3;
        for (int c : loop)
            sound = sound && c >= 0 && c < scene.Corners.NValues &&
                    scene.Corners[c].VertexIndex < uint32_t(scene.Vertices.NValues);
        if (!sound) continue;
        auto put = [&](ColouredTriangle& t, int k, int c) {
            const FaceCorner& corner = scene.Corners[c];
            t.u[k] = corner.U, t.v[k] = corner.V;
            t.colour[k] = colours[corner.VertexIndex];
        };
        for (size_t k = 2; k < loop.size(); ++k) {
            ColouredTriangle t;
            put(t, 0, loop[0]);
            put(t, 1, loop[k - 1]);
            put(t, 2, loop[k]);
            out[size_t(r)].push_back(t);
        }
    }
    return out;
}

std::vector<uint32_t> DrawColouredTriangles(const std::vector<ColouredTriangle>& triangles, int width, int height,
                                            int spread) {
    const size_t n = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    std::vector<uint32_t> image(n, 0xFF808080u);
    if (n == 0) return image;
    std::vector<uint8_t> covered(n, 0);
    for (const ColouredTriangle& t : triangles) {
        double x[3], y[3];
        bool finite = true;
        for (int k = 0; k < 3; ++k) {
            x[k] = double(t.u[k]) * width, y[k] = double(t.v[k]) * height;
            finite = finite && std::isfinite(x[k]) && std::isfinite(y[k]);
        }
        if (!finite) continue;
        const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        if (area == 0) continue;
        const int x0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
        const int x1 = std::min(width - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
        const int y0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
        const int y1 = std::min(height - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const double cx = px + 0.5, cy = py + 0.5;
                double w[3];
                for (int k = 0; k < 3; ++k) {
                    const int a = (k + 1) % 3, b = (k + 2) % 3;
                    w[k] = ((x[b] - x[a]) * (cy - y[a]) - (cx - x[a]) * (y[b] - y[a])) / area;
                }
                const double eps = -1e-9;
                if (w[0] < eps || w[1] < eps || w[2] < eps) continue;
                uint32_t packed = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    double sum = 0;
                    for (int k = 0; k < 3; ++k) sum += w[k] * double((t.colour[k] >> shift) & 0xFF);
                    packed |= uint32_t(std::clamp(int(std::lround(sum)), 0, 255)) << shift;
                }
                const size_t at = size_t(py) * size_t(width) + size_t(px);
                image[at] = packed;
                covered[at] = 1;
            }
    }
    // The edges of the charts spread outwards, one texel a pass.
    std::vector<size_t> fresh;
    for (int pass = 0; pass < spread; ++pass) {
        fresh.clear();
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px) {
                const size_t at = size_t(py) * size_t(width) + size_t(px);
                if (covered[at]) continue;
                int sum[4] = {0, 0, 0, 0}, count = 0;
                const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
                for (int d = 0; d < 4; ++d) {
                    const int qx = px + dx[d], qy = py + dy[d];
                    if (qx < 0 || qy < 0 || qx >= width || qy >= height) continue;
                    const size_t q = size_t(qy) * size_t(width) + size_t(qx);
                    if (covered[q] != 1) continue;
                    for (int c = 0; c < 4; ++c) sum[c] += int((image[q] >> (8 * c)) & 0xFF);
                    ++count;
                }
                if (count == 0) continue;
                uint32_t packed = 0;
                for (int c = 0; c < 4; ++c) packed |= uint32_t((sum[c] + count / 2) / count) << (8 * c);
                image[at] = packed;
                fresh.push_back(at);
            }
        if (fresh.empty()) break;
        for (size_t at : fresh) covered[at] = 1;
    }
    return image;
}

}  // namespace scene
