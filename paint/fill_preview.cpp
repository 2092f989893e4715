#include "paint/fill_preview.h"

#include <cmath>

#include "ClassEngine/spinlock.h"
#include "comms/render/render.h"
#include "paint/layers.h"
#include "paint/packed_colour.h"
#include "scene/micro_vertex_grid.h"
#include "scene/paint_scene.h"

namespace paint {

bool FillPreviewHighlighted = false;

std::atomic<uint8_t>& FillPreviewLock() {
    static std::atomic<uint8_t> lock{0};
    return lock;
}

FillPreviewGrid& FillToolPreview() {
    static auto* grid = new FillPreviewGrid();  // lives until exit
    return *grid;
}

// ---------------------------------------------------------------------------
// FillPreviewGrid

void FillPreviewGrid::Init() {
    Clear();
    objectFilter = materialFilter = -1;
    layerFlag = 0;
}

void FillPreviewGrid::Clear() {
    samples.Free();
    for (PreviewTile& t : tiles) {
        if (t.colourTexture != -1) comms::cRender::DeleteTexture(t.colourTexture);
        if (t.normalTexture != -1) comms::cRender::DeleteTexture(t.normalTexture);
    }
    tiles.Free();
    pixelTable.Free();
    originX = originY = width = height = 0;
    minX = minY = maxX = maxY = 0;
    shadedCount = 0;
}

void FillPreviewGrid::BeginCapture(float x, float y, float w, float h) {
    Clear();
    const int cw = int(w), ch = int(h);
    if (cw > 0 && ch > 0 && int64_t(cw) * ch <= (int64_t(1) << 28)) {
        width = cw;
        height = ch;
        pixelTable.AddCopies(-1, cw * ch);
        // A pixel holds at most one sample: with the whole block in place no
        // append moves the samples while the workers wait on the lock.
        samples.ReserveExact(cw * ch);
    }
    originX = int(x);
    originY = int(y);
    minX = minY = 1000000;
    maxX = maxY = 0;
}

FillPreviewSample* FillPreviewGrid::SampleAt(int x, int y) {
    if (pixelTable.Count() == 0) return nullptr;
    const int px = x - originX, py = y - originY;
    if (px < 0 || px >= width || py < 0 || py >= height) return nullptr;
    const int index = pixelTable[px + py * width];
    return index >= 0 && index < samples.Count() ? &samples[index] : nullptr;
}

// ---------------------------------------------------------------------------
// RastFPreview

RastFPreview::RastFPreview() {
    for (int i = 0; i < 3; ++i) {
        positions[i] = normals[i] = tangents[i] = bitangents[i] = comms::cVec3(0, 0, 0);
    }
}

namespace {

inline comms::cVec3 Blend(const comms::cVec3 c[3], float g, float d, float e) {
    return c[0] * g + c[1] * d + c[2] * e;
}

inline uint8_t ToByte(float v) {
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : uint8_t(v);
}

}  // namespace

void RastFPreview::OnPixel(int x, int y, float depth, float d, float e) {
    if (x < 0 || x >= width || y < 0 || y >= height || !target) return;
    const int p = x + y * width;

    // The record is made first, from this operation's own data; only the
    // update of the shared grid runs under the lock.
    FillPreviewSample r{};
    const float s = flip ? 1.0f - d : d;
    const float t = flip ? 1.0f - e : e;
    const float g = 1.0f - d - e;
    uint8_t alpha = 255;
    r.depth = depth;

    comms::cVec3 normal = Blend(normals, g, d, e);
    normal.Normalize();
    const float u = g * uvs[0][0] + d * uvs[1][0] + e * uvs[2][0];
    const float v = g * uvs[0][1] + d * uvs[1][1] + e * uvs[2][1];
    r.u = u;
    r.v = v;
    uint32_t colour = 0x808080;

    scene::PaintScene& paintModel = model ? *model : scene::AppScene;
    if (texelStore) {
        comms::cVec3 tangent = Blend(tangents, g, d, e);
        comms::cVec3 bitangent = Blend(bitangents, g, d, e);
        tangent.Normalize();
        bitangent.Normalize();
        scene::GridTexel texel{};
        texelStore->SampleComposite(u, v, &texel);
        const uint32_t c = texel.Colour;
        alpha = uint8_t(c >> 24);
        colour = (c & 0x00FFFFFFu) | (uint32_t(uint8_t(texel.Specular)) << 24);
        float n[2] = {0, 0};
        texelStore->SampleNormal(n, u, v);
        const float nz = std::sqrt(std::fmax(0.0f, 1.0f - n[0] * n[0] - n[1] * n[1]));
        const comms::cVec3 detail = normal * nz - tangent * n[0] - bitangent * n[1];
        r.normalColour = PackColor(detail.x * 127.0f + 128.0f, detail.y * 127.0f + 128.0f,
                                   detail.z * 127.0f + 128.0f, float(c >> 24));
    } else if (face >= 0) {
        paintModel.SampleFacePatch(face, s, t, nullptr, nullptr, &colour, &alpha);
    } else {
        float c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = colours[0][k] + (colours[1][k] - colours[0][k]) * d + (colours[2][k] - colours[0][k]) * e;
        colour = PackColor(c);
        normal = normal * 0.5f;
    }

    const comms::cVec3 position = Blend(positions, g, d, e);
    const int column = scene::CellOf(s * patchColumnsF);
    const int row = scene::CellOf(t * patchRowsF);
    r.column = int16_t(column);
    r.row = int16_t(row);
    r.face = face;

    const bool withMask = target->layerFlag != 0;
    if (withMask) {
        uint8_t extra = 0;
        if (texelStore) {
            scene::TileLayerTexel layer{};
            texelStore->SampleUV(u, v, paintModel.CurrentLayerId, &layer, false);
            extra = uint8_t(layer.Colour >> 24);
        } else if (face >= 0) {
            scene::FaceLayerBlock* block = GetCurrentLayerData(paintModel, face, false);
            if (block && block->Data && column >= 0 && column < patchColumns && row >= 0 && row < patchRows)
                extra = ToByte(block->Data[row * patchColumns + column].Opacity * 255.0f);
        } else {
            extra = ToByte(extras[0] + (extras[1] - extras[0]) * d + (extras[2] - extras[0]) * e);
        }
        r.mask = extra;
    }

    r.baseColour = colour;
    r.outputColour = colour;
    r.normal = normal;
    r.position = position;
    r.position2 = position;
    r.coverage = alpha;
    const int sx = x + offsetX, sy = y + offsetY;
    r.x = int16_t(sx);
    r.y = int16_t(sy);

    SpinLock::Scoped lock(&FillPreviewLock());
    FillPreviewGrid& grid = *target;
    if (p >= grid.pixelTable.Count()) return;
    int32_t index = grid.pixelTable[p];
    if (index < 0 || index >= grid.samples.Count()) {
        FillPreviewSample fresh{};
        fresh.depth = kPreviewEmptyDepth;
        fresh.face = -1;
        index = grid.samples.Add(fresh);
        grid.pixelTable[p] = index;
    }
    FillPreviewSample& stored = grid.samples[index];
    if (stored.depth < depth) return;  // the nearer sample stays; an equal depth replaces
    if (!withMask) r.mask = stored.mask;
    stored = r;
    if (sx < grid.minX) grid.minX = sx;
    if (sy < grid.minY) grid.minY = sy;
    if (sx > grid.maxX) grid.maxX = sx;
    if (sy > grid.maxY) grid.maxY = sy;
}

bool SameTransformOnProbes(const comms::cMat4& a, const comms::cMat4& b) {
    static const comms::cVec3 kProbes[6] = {{50, 0, 0}, {-50, 0, 0}, {0, 50, 0}, {0, -50, 0}, {0, 0, 50}, {0, 0, -50}};
    for (const comms::cVec3& p : kProbes) {
        const comms::cVec4 pa = a.TransformPoint(p), pb = b.TransformPoint(p);
        if (std::fabs(pa.x - pb.x) > 1e-6f || std::fabs(pa.y - pb.y) > 1e-6f || std::fabs(pa.z - pb.z) > 1e-6f ||
            std::fabs(pa.w - pb.w) > 1e-6f)
            return true;
    }
    return false;
}

}  // namespace paint
