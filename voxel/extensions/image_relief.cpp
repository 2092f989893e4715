// The two-sided relief of the "ImageAsMesh_HINT" import: a slab cut out by a
// stencil picture (or a full box), its top and bottom pushed out by two
// bump pictures and coloured by two colour pictures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "comms/core/image.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/curves/picture_extrusion.h"
#include "scene/mesh/primitive_meshes.h"
#include "ui/options/texture_files.h"
#include "voxel/extensions/image_relief.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/tool_services.h"

namespace voxel {

namespace {

// A stencil with any pixel under alpha 254 is cut out by its alpha: its
// colour turns white.
bool LoadStencil(const char* path, comms::cImage& image) {
    if (!path || !*path || !ui::LoadImageRGBA(image, path) || !image.data || image.width <= 0 || image.height <= 0)
        return false;
    const size_t n = size_t(image.width) * size_t(image.height);
    bool cut = false;
    for (size_t i = 0; i < n && !cut; ++i) cut = image.data[i * 4 + 3] < 254;
    if (cut)
        for (size_t i = 0; i < n; ++i) image.data[i * 4] = image.data[i * 4 + 1] = image.data[i * 4 + 2] = 255;
    return true;
}

// The stencil's coverage: the mean colour weighted by alpha, 0..255.
float Coverage(const comms::cImage& image, int x, int y) {
    const uint8_t* p = image.data + (size_t(y) * size_t(image.width) + size_t(x)) * 4;
    return float(((int(p[0]) + p[1] + p[2]) * p[3] / 255) / 3);
}

// Leans the walls: the outline at height y (-0.5..0.5, the slab being
// layers pixels thick) moves inwards by slope x layers x |y| pixels, so the
// slab is widest on its mid plane and both faces shrink (a negative slope
// widens them). The cap points near the outline follow in a band one pixel
// wider than the inset, their distance to the outline mapped monotonically
// (D -> D + d (1 - D / R)), so no cap triangle turns over; points deeper in
// stay. They move along the gradient of the coverage blurred about as wide
// as the band, a direction that turns slowly enough that neighbouring
// points keep their order (a convex corner's short cut is not turned
// over). Positions are in pixels (x column, z row).
void TaperSlab(comms::PolyMesh& mesh, int first, const std::vector<float>& values, int W, int H,
               const std::vector<float>& outline, float slope, int layers) {
    const size_t segments = outline.size() / 4;
    if (!std::isfinite(slope) || slope == 0 || segments == 0) return;
    const float most = std::fabs(slope) * float(layers) * 0.5f;
    const int reach = int(std::ceil(most + 1)) + 1;
    // The blurred coverage on a grid padded by pad pixels: two box passes
    // each way.
    const int pad = reach + 2, bw = W + 2 * pad, bh = H + 2 * pad;
    std::vector<float> blur(size_t(bw) * size_t(bh), 0.0f), line;
    for (int z = 0; z < H; ++z)
        for (int x = 0; x < W; ++x)
            blur[size_t(z + pad) * size_t(bw) + size_t(x + pad)] = values[size_t(z) * size_t(W) + size_t(x)];
    const int radius = std::max(1, reach - 1);
    auto boxPass = [&](int count, int stride, int lines, int lineStride) {
        line.resize(size_t(count));
        for (int l = 0; l < lines; ++l) {
            float* row = blur.data() + size_t(l) * size_t(lineStride);
            for (int i = 0; i < count; ++i) line[size_t(i)] = row[size_t(i) * size_t(stride)];
            double sum = 0;
            for (int i = -radius; i <= radius; ++i) sum += i >= 0 && i < count ? line[size_t(i)] : 0;
            for (int i = 0; i < count; ++i) {
                row[size_t(i) * size_t(stride)] = float(sum / (2 * radius + 1));
                const int out = i - radius, in = i + radius + 1;
                if (out >= 0) sum -= line[size_t(out)];
                if (in < count) sum += line[size_t(in)];
            }
        }
    };
    for (int pass = 0; pass < 2; ++pass) {
        boxPass(bw, 1, bh, bw);
        boxPass(bh, bw, bw, 1);
    }
    auto blurred = [&](float x, float z) {
        x += float(pad), z += float(pad);
        const float fx = std::floor(x), fz = std::floor(z);
        const int x0 = std::clamp(int(fx), 0, bw - 2), z0 = std::clamp(int(fz), 0, bh - 2);
        const float tx = std::clamp(x - float(x0), 0.0f, 1.0f), tz = std::clamp(z - float(z0), 0.0f, 1.0f);
        const float* r0 = blur.data() + size_t(z0) * size_t(bw) + size_t(x0);
        const float* r1 = r0 + bw;
        return (r0[0] * (1 - tx) + r0[1] * tx) * (1 - tz) + (r1[0] * (1 - tx) + r1[1] * tx) * tz;
    };
    // Segments by the pixel cell that holds their middle; cells run from -1
    // to W + 1 and -1 to H + 1.
    const int cw = W + 3, ch = H + 3;
    std::vector<int> start(size_t(cw) * size_t(ch) + 1, 0), order(segments);
    auto cellOf = [&](size_t i, int& cx, int& cz) {
        const float* e = &outline[i * 4];
        cx = std::clamp(int(std::floor((e[0] + e[2]) / 2)) + 1, 0, cw - 1);
        cz = std::clamp(int(std::floor((e[1] + e[3]) / 2)) + 1, 0, ch - 1);
    };
    for (size_t i = 0; i < segments; ++i) {
        int cx, cz;
        cellOf(i, cx, cz);
        ++start[size_t(cz) * size_t(cw) + size_t(cx) + 1];
    }
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (size_t i = 0; i < segments; ++i) {
            int cx, cz;
            cellOf(i, cx, cz);
            order[size_t(fill[size_t(cz) * size_t(cw) + size_t(cx)]++)] = int(i);
        }
    }
    for (int v = first; v < mesh.positions.count; ++v) {
        comms::cVec3& p = mesh.positions[v];
        const float d = slope * float(layers) * std::fabs(p.y);
        if (d == 0) continue;
        const float R = std::fabs(d) + 1;
        // The distance to the nearest outline point, and the pieces of
        // outline that come that near.
        const int px = int(std::floor(p.x)) + 1, pz = int(std::floor(p.z)) + 1;
        auto eachSegment = [&](auto&& visit) {
            for (int cz = std::max(0, pz - reach); cz <= std::min(ch - 1, pz + reach); ++cz)
                for (int cx = std::max(0, px - reach); cx <= std::min(cw - 1, px + reach); ++cx) {
                    const size_t c = size_t(cz) * size_t(cw) + size_t(cx);
                    for (int k = start[c]; k < start[c + 1]; ++k) {
                        const float* e = &outline[size_t(order[size_t(k)]) * 4];
                        const float ex = e[2] - e[0], ez = e[3] - e[1], len2 = ex * ex + ez * ez;
                        if (!(len2 > 0)) continue;
                        const float t = std::clamp(((p.x - e[0]) * ex + (p.z - e[1]) * ez) / len2, 0.0f, 1.0f);
                        const float ox = p.x - e[0] - ex * t, oz = p.z - e[1] - ez * t;
                        visit(ox * ox + oz * oz, ex, ez, len2);
                    }
                }
        };
        float best = R * R;
        eachSegment([&](float dist, float, float, float) { best = std::min(best, dist); });
        const float D = std::sqrt(best);
        if (D >= R) continue;
        const float gx = blurred(p.x + 0.5f, p.z) - blurred(p.x - 0.5f, p.z);
        const float gz = blurred(p.x, p.z + 0.5f) - blurred(p.x, p.z - 0.5f);
        const float g = std::sqrt(gx * gx + gz * gz);
        if (!(g > 1e-6f)) continue;
        const float ux = gx / g, uz = gz / g;
        // The step is lengthened so that it crosses the best aligned of the
        // nearest outline pieces by the inset (exact along straight walls).
        float across = 0;
        eachSegment([&](float dist, float ex, float ez, float len2) {
            if (dist <= best + 1e-6f) across = std::max(across, std::fabs(uz * ex - ux * ez) / std::sqrt(len2));
        });
        const float m = d * (1 - D / R) / (across > 0.5f ? across : 1.0f);
        p.x += ux * m, p.z += uz * m;
    }
}

}  // namespace

void BuildStencilSlab(const comms::cImage& top, const comms::cImage& bottom, comms::PolyMesh& mesh, float scale,
                      int layers, int, float taperSlope, float weight) {
    const int W = top.width, H = top.height;
    if (W <= 0 || H <= 0 || !top.data) return;
    const bool second = bottom.data && bottom.width > 0 && bottom.height > 0;
    const float w = std::clamp(weight, 0.0f, 1.0f);
    std::vector<float> values(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            float v = Coverage(top, x, y);
            if (second) {
                const int bx = std::min(bottom.width - 1, x * bottom.width / W);
                const int by = std::min(bottom.height - 1, y * bottom.height / H);
                v = v * w + Coverage(bottom, bx, by) * (1 - w);
            }
            values[size_t(y) * size_t(W) + size_t(x)] = v;
        }
    const int L = std::max(layers, 1);
    std::vector<float> rows;
    for (int i = 1; i < L; ++i) rows.push_back(float(i) / float(L));
    const int first = mesh.positions.count;
    std::vector<float> outline;
    paint::ExtrudeCoverage(values, W, H, mesh, 1.0f, rows, &outline);
    TaperSlab(mesh, first, values, W, H, outline, taperSlope, L);
    // Pixel centres to -0.5..0.5 on both sides (the outline's crossings lie
    // at most half a pixel beyond them).
    for (int i = first; i < mesh.positions.count; ++i) {
        comms::cVec3& p = mesh.positions[i];
        p = comms::cVec3(((p.x + 0.5f) / float(W) - 0.5f) * scale, p.y * scale, ((p.z + 0.5f) / float(H) - 0.5f) * scale);
    }
    EnsureDefaultObjectEntries(mesh);
}

comms::PolyMesh* BuildImageReliefMesh(const char* topColour, const char* topBump, const char* bottomColour,
                                      const char* bottomBump, const char* topStencil, const char* bottomStencil,
                                      float basicThickness, float bumpThickness, float taperAngle,
                                      float topBottomWeight) {
    comms::cImage stencil[2];
    const bool hasStencil = LoadStencil(topStencil, stencil[0]);
    LoadStencil(bottomStencil, stencil[1]);
    paint::PatternImage pictures[4];  // top colour, top bump, bottom colour, bottom bump
    const char* paths[4] = {topColour, topBump, bottomColour, bottomBump};
    for (int i = 0; i < 4; ++i)
        if (paths[i] && *paths[i]) pictures[i].LoadFromFile(paths[i], false);
    int W = hasStencil ? stencil[0].width : 0, H = hasStencil ? stencil[0].height : 0;
    for (const paint::PatternImage& p : pictures) W = std::max(W, p.Width), H = std::max(H, p.Height);
    if (W <= 2 || H <= 2) return nullptr;
    const int L = std::max(3, int(std::lround(double(basicThickness) + double(bumpThickness) / 2 - 0.49999999999)));

    auto mesh = std::make_unique<comms::PolyMesh>();
    if (hasStencil) {
        BuildStencilSlab(stencil[0], stencil[1], *mesh, 1.0f, L, 1, std::tan(taperAngle * float(M_PI) / 180.0f),
                         topBottomWeight);
    } else {
        scene::MakeBoxMeshDivided(W, L, H, *mesh);
        EnsureDefaultObjectEntries(*mesh);
    }
    const float fw = float(W), fh = float(H);
    mesh->vertexColours.SetCount(mesh->positions.count, 0xff808080u);
    const float none[4] = {0, 0, 0, 0};
    for (int i = 0; i < mesh->positions.count; ++i) {
        comms::cVec3& p = mesh->positions[i];
        p.x *= fw, p.z *= fh;
        const float u = (p.x + fw / 2) / fw, v = (p.z + fh / 2) / fh;
        float s[4][4];
        for (int k = 0; k < 4; ++k) {
            if (pictures[k].Width > 0 && pictures[k].Height > 0) {
                paint::SampleTextureBilinear(pictures[k], u, v, false, false, none, s[k]);
            } else {
                const bool colour = k % 2 == 0;
                for (int c = 0; c < 4; ++c) s[k][c] = colour ? (c == 3 ? 255.0f : 128.0f) : 0.0f;
            }
        }
        const float w = std::clamp(p.y + 0.5f, 0.0f, 1.0f);
        float c[4];
        for (int k = 0; k < 4; ++k) c[k] = s[0][k] * w + s[2][k] * (1 - w);
        mesh->vertexColours[i] = paint::PackColor(c);
        const float* bump = p.y > 0 ? s[1] : s[3];
        const float h = (bump[0] + bump[1] + bump[2]) / 3;
        p.y *= basicThickness + bumpThickness * h / 255.0f;
    }
    return mesh.release();
}

}  // namespace voxel
