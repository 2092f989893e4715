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
#include "paint/tools/picture_extrusion.h"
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

}  // namespace

void BuildStencilSlab(const comms::cImage& top, const comms::cImage& bottom, comms::PolyMesh& mesh, float scale,
                      int layers, int, float, float weight) {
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
    paint::ExtrudeCoverage(values, W, H, mesh, 1.0f, rows);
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
