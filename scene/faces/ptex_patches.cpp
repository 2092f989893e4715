// Per-face patches of the Ptex layout: every quad gets micro-vertices of its
// own resolution on its parameter square, flat or on a bicubic patch through
// its corner normals, with colours resampled from the material's texture.
#include <algorithm>
#include <atomic>
#include <cmath>

#include "comms/core/image.h"
#include "comms/core/patches.h"
#include "paint/layers/layers.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/faces/ptex_patches.h"

namespace scene {

using comms::cVec3;

PtexBuildRun PtexRun;
comms::cImage DefaultSamplingImage;

namespace {

constexpr int kMaxPatchTexels = 16000;
constexpr int kMaxCallerSide = 256;
constexpr uint32_t kMidGrey = 0x808080u;

// Bilinear channels of an 8-bit four-channel picture at (s, t) in 0..1 (rows
// from the first stored one), in the byte order of the picture's pixels: blue,
// green, red, alpha, as the program's picture loader lays them out (each
// pixel a packed colour word). Transparent black outside or without pixels.
void SampleImage(const comms::cImage& image, float s, float t, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!image.data || image.format != comms::cImage::Rgba8 || image.width <= 0 || image.height <= 0) return;
    if (!(s >= 0 && s <= 1 && t >= 0 && t <= 1)) return;
    const float x = s * float(image.width) - 0.5f, y = t * float(image.height) - 0.5f;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const float fx = x - float(x0), fy = y - float(y0);
    auto px = [&](int i, int j, int c) {
        i = i < 0 ? 0 : (i >= image.width ? image.width - 1 : i);
        j = j < 0 ? 0 : (j >= image.height ? image.height - 1 : j);
        return float(image.data[(size_t(j) * size_t(image.width) + size_t(i)) * 4 + size_t(c)]);
    };
    for (int c = 0; c < 4; ++c) {
        const float a = px(x0, y0, c), b = px(x0 + 1, y0, c), d = px(x0, y0 + 1, c), e = px(x0 + 1, y0 + 1, c);
        out[c] = a + (b - a) * fx + (d - a) * fy + (a + e - b - d) * fx * fy;
    }
}

// The packed colour (red in bits 16-23) of a sample in picture byte order.
uint32_t PackRgb(const float bgra[4]) {
    auto byte = [](float v) { return uint32_t(v <= 0 ? 0 : (v >= 255 ? 255 : int(v + 0.5f))); };
    return (byte(bgra[2]) << 16) | (byte(bgra[1]) << 8) | byte(bgra[0]);
}

template <class T>
T Blend(const T& x0, const T& x1, const T& x2, const T& x3, float u, float v) {
    return x0 + (x1 - x0) * u + (x3 - x0) * v + (x0 + x2 - x1 - x3) * (u * v);
}

}  // namespace

void PaintScene::BuildPtexQuadPatch(int f) {
    if (f < 0 || f >= Faces.NValues) return;
    FacePatch& face = Faces[f];
    const PtexBuildRun& run = PtexRun;
    if (run.materialFilter != -1 && face.Material != run.materialFilter) return;
    int loop[5], entries = 0;
    ForEachLoopEntry(*this, f, [&](int c) {
        if (entries < 5) loop[entries] = c;
        ++entries;
    });
    bool quad = entries == 5;
    for (int k = 0; k < 4 && quad; ++k)
        quad = loop[k] >= 0 && loop[k] < Corners.NValues && Corners[loop[k]].VertexIndex < uint32_t(Vertices.NValues);
    if (!quad) {
        if (face.MicroVertices) ::operator delete(face.MicroVertices);
        face.MicroVertices = nullptr;
        face.Width = face.Height = 0;
        face.NeighbourBelow = face.NeighbourAbove = face.NeighbourLeft = face.NeighbourRight = f;
        return;
    }
    cVec3 P[4], N[4];
    float uv[4][2], source[4][2];
    int vertex[4];
    for (int k = 0; k < 4; ++k) {
        const FaceCorner& c = Corners[loop[k]];
        vertex[k] = int(c.VertexIndex);
        P[k] = Vertices[vertex[k]].Position;
        N[k] = c.NormalIndex < uint32_t(Normals.NValues) ? Normals[int(c.NormalIndex)] : cVec3(0, 0, 0);
        N[k].Normalize();
        uv[k][0] = c.U, uv[k][1] = c.V;
        source[k][0] = c.SourceU, source[k][1] = c.SourceV;
    }

    int W = face.Width, H = face.Height;
    if (run.materialFilter != -1) {
        auto d = [&](int a, int b) { return std::hypot(uv[a][0] - uv[b][0], uv[a][1] - uv[b][1]); };
        const double t = run.texelSize > 0 ? run.texelSize : 1.0;
        const double w = ((d(0, 1) + d(2, 3)) / 2) / t, h = ((d(1, 2) + d(3, 0)) / 2) / t;
        W = std::isfinite(w) && w < 1e6 ? std::max(int(w), 2) : 2;
        H = std::isfinite(h) && h < 1e6 ? std::max(int(h), 2) : 2;
        // Shrink in the ratio of the patch until it fits.
        const int W0 = W, H0 = H;
        int64_t e = 0;
        while (int64_t(W) * H > kMaxPatchTexels) {
            if (e < 0)
                --H, e += W0;
            else
                --W, e -= H0;
        }
        W = std::max(W, 2), H = std::max(H, 2);
    }
    if (W <= 0 || H <= 0) W = H = 2;
    // Sizes set by the caller come from the Ptex import's rule, at most
    // kMaxCallerSide a side, or from the sizes a model file asks for: a file
    // asking for more is held to that, so that it cannot exhaust memory.
    W = std::min(W, kMaxCallerSide), H = std::min(H, kMaxCallerSide);
    const bool resized = W != face.Width || H != face.Height || !face.MicroVertices;
    face.Width = int16_t(W), face.Height = int16_t(H);
    std::atomic_ref<int>(PolygonCount).fetch_add(W * H);
    if (face.MicroVertices) ::operator delete(face.MicroVertices);
    face.MicroVertices = static_cast<PatchMicroVertex*>(::operator new(sizeof(PatchMicroVertex) * size_t(W * H)));
    for (int k = 0; k < W * H; ++k) face.MicroVertices[k] = PatchMicroVertex{};
    if (resized) {
        // Blocks made for another size no longer match the patch.
        for (FaceLayerBlock& b : face.LayerBlocks)
            if (b.Data) ::operator delete(b.Data);
        face.FreeLayerBlocks();
        face.CachedSnapshot = nullptr;
    }

    const comms::cImage* texture = run.materialTexture ? run.materialTexture(face.Material) : nullptr;
    paint::GetCurrentLayerData(*this, f, true);
    if (texture) paint::GetFaceLayerData(*this, f, 1, true);
    // Both blocks are looked up once both exist: making the second may move
    // the face's block list, and with it the first.
    FaceLayerBlock* C = paint::GetCurrentLayerData(*this, f, false);
    FaceLayerBlock* T = texture ? paint::GetFaceLayerData(*this, f, 1, false) : nullptr;
    if (C == T) T = nullptr;  // the current layer is layer 1: it takes the texture
    const bool curved = run.curved;
    comms::BezierQuadPatch patch;
    if (curved) patch.Setup(P[0], N[0], P[1], N[1], P[3], N[3], P[2], N[2]);
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            const float u = (float(i) + 0.5f) / float(W), v = (float(j) + 0.5f) / float(H);
            const int k = j * W + i;
            PatchMicroVertex& m = face.MicroVertices[k];
            m.Position = curved ? patch.Evaluate(u, v) : Blend(P[0], P[1], P[2], P[3], u, v);
            m.Normal = cVec3(0, 0, 0);
            if (curved) m.BaseNormal = cVec3(0, 0, 0);
            m.Freeze = 0;
            if (C && C->Data) C->Data[k].Displacement = m.Position;
            const float s = Blend(source[0][0], source[1][0], source[2][0], source[3][0], u, v);
            const float r = Blend(source[0][1], source[1][1], source[2][1], source[3][1], u, v);
            float rgba[4];
            if (texture && T && T->Data) {
                SampleImage(*texture, s, 1 - r, rgba);
                T->Data[k].Color = PackRgb(rgba);
                T->Data[k].Opacity = rgba[3] / 255.0f;
                if (C && C->Data) {
                    C->Data[k].Color = kMidGrey;
                    C->Data[k].Opacity = curved ? 0.0f : 1.0f;
                }
            } else if (C && C->Data) {
                if (DefaultSamplingImage.data) {
                    SampleImage(DefaultSamplingImage, s, r, rgba);
                    C->Data[k].Color = PackRgb(rgba);
                } else {
                    C->Data[k].Color = kMidGrey;  // no grey picture shipped: mid-grey
                }
                C->Data[k].Opacity = 1.0f;
            }
        }

    // The four faces across the quad's edges.
    auto across = [&](int a, int b) { return FaceAcrossEdge(f, uint32_t(vertex[a]), uint32_t(vertex[b])); };
    face.NeighbourBelow = across(0, 1);
    face.NeighbourAbove = across(2, 3);
    face.NeighbourLeft = across(3, 0);
    face.NeighbourRight = across(1, 2);
}

void PaintScene::RefreshQuadPatchBaseNormals() {
    ComputeVertexNormals(true);
    for (int f = 0; f < Faces.NValues; ++f) {
        FacePatch& face = Faces[f];
        if (!face.MicroVertices || face.Width <= 0 || face.Height <= 0) continue;
        int loop[5], entries = 0;
        ForEachLoopEntry(*this, f, [&](int c) {
            if (entries < 5) loop[entries] = c;
            ++entries;
        });
        if (entries != 5) continue;
        cVec3 N[4];
        bool valid = true;
        for (int k = 0; k < 4 && valid; ++k) {
            valid = loop[k] >= 0 && loop[k] < Corners.NValues && Corners[loop[k]].NormalIndex < uint32_t(Normals.NValues);
            if (valid) N[k] = Normals[int(Corners[loop[k]].NormalIndex)];
        }
        if (!valid) continue;
        const int W = face.Width, H = face.Height;
        for (int j = 0; j < H; ++j)
            for (int i = 0; i < W; ++i) {
                cVec3 n = Blend(N[0], N[1], N[2], N[3], (float(i) + 0.5f) / float(W), (float(j) + 0.5f) / float(H));
                n.Normalize();
                face.MicroVertices[j * W + i].BaseNormal = n;
            }
    }
}

void RefreshTexelNormals(PaintScene& scene) { scene.RefreshQuadPatchBaseNormals(); }

}  // namespace scene
