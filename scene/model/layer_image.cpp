// A picture into the current layer, the refresh of the dirty faces' patches,
// and the deletion of a layer's unfrozen paint.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/io/io_hooks.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/tools/progress_box.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/layer_transfer.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/picks/screen_bake.h"
#include "ui/options/option_values.h"

namespace scene {

namespace {

// A picture of 4-byte pixels; order gives the byte of blue, green, red and
// alpha within a pixel.
struct PictureView {
    const uint8_t* data;
    int width, height;
    int order[4];
};

PictureView ViewOf(const comms::cImage& image) { return {image.data, image.width, image.height, {2, 1, 0, 3}}; }

// The picture's colour at (u, v), wrapping, bilinear; out blue, green, red,
// alpha, each 0..255.
void SampleWrapped(const PictureView& image, float u, float v, float out[4]) {
    const int w = image.width, h = image.height;
    const float x = u * float(w) - 0.5f, y = v * float(h) - 0.5f;
    const float fx = std::floor(x), fy = std::floor(y);
    const float ax = x - fx, ay = y - fy;
    auto wrap = [](long long a, int n) { return int(((a % n) + n) % n); };
    const int x0 = wrap((long long)fx, w), x1 = wrap((long long)fx + 1, w);
    const int y0 = wrap((long long)fy, h), y1 = wrap((long long)fy + 1, h);
    const uint8_t* p = image.data;
    auto at = [&](int px, int py, int c) { return float(p[(size_t(py) * size_t(w) + size_t(px)) * 4 + size_t(c)]); };
    for (int k = 0; k < 4; ++k) {
        const int c = image.order[k];
        const float top = at(x0, y0, c) * (1 - ax) + at(x1, y0, c) * ax;
        const float bottom = at(x0, y1, c) * (1 - ax) + at(x1, y1, c) * ax;
        out[k] = top * (1 - ay) + bottom * ay;
    }
}

// The picture sampled over the patch of every quad face that takes part, at
// each texel's blended corner texture coordinate, v upwards, into the
// layer's block. takes(face) chooses the faces, changed(U, V) the texels
// written (texture coordinates, v downwards), write sets one layer texel
// from the sample (blue, green, red, alpha 0..255) and holds tells whether a
// texel still carries paint: a block of a layer other than id 0 that holds
// none afterwards is removed again. With blockForEveryFace each face taken
// gets a block of the layer first, before the quad test, so a face the
// picture cannot reach (not a quad) keeps an empty block.
template <class Takes, class Changed, class Write, class Holds>
void WriteIntoFaces(PaintScene& s, int layerId, const PictureView& image, bool sourceUV, bool blockForEveryFace,
                    Takes takes, Changed changed, Write write, Holds holds) {
    for (int f = 0; f < s.Faces.NValues; ++f) {
        FacePatch& face = s.Faces[f];
        if (!takes(face)) continue;
        if (blockForEveryFace) paint::GetFaceLayerData(s, f, layerId, true);
        int loop[5];
        int n = 0;
        ForEachLoopEntry(s, f, [&](int c) {
            if (n < 5) loop[n] = c;
            ++n;
        });
        // Only quads take the picture.
        if (n != 5) continue;
        float su[4], sv[4];
        bool valid = true;
        for (int k = 0; k < 4; ++k) {
            if (loop[k] < 0 || loop[k] >= s.Corners.NValues) {
                valid = false;
                continue;
            }
            const FaceCorner& c = s.Corners[loop[k]];
            su[k] = sourceUV ? c.SourceU : c.U;
            sv[k] = sourceUV ? c.SourceV : c.V;
        }
        if (!valid) continue;
        FaceLayerBlock* block = paint::GetFaceLayerData(s, f, layerId, true);
        if (!block || !block->Data) continue;
        bool painted = false;
        int k = 0;
        for (int j = 0; j < face.Height; ++j)
            for (int i = 0; i < face.Width; ++i, ++k) {
                const float a = (float(i) + 0.5f) / float(face.Width), b = (float(j) + 0.5f) / float(face.Height);
                const float U = su[0] + (su[1] - su[0]) * a + (su[3] - su[0]) * b + (su[0] + su[2] - su[1] - su[3]) * a * b;
                const float V = sv[0] + (sv[1] - sv[0]) * a + (sv[3] - sv[0]) * b + (sv[0] + sv[2] - sv[1] - sv[3]) * a * b;
                LayerMicroVertex& m = block->Data[k];
                if (changed(U, 1.0f - V)) {
                    float c[4];
                    SampleWrapped(image, U, 1.0f - V, c);
                    write(m, c);
                }
                painted = painted || holds(m);
            }
        if (!painted && layerId != 0) s.RemoveFaceLayerBlock(f, layerId);
    }
}

bool HoldsPaint(const LayerMicroVertex& m) { return m.Opacity > 0.0f || m.Displacement.LengthSq() > 0.0f; }

template <class Write>
void WritePictureIntoFaces(PaintScene& s, const comms::cImage& image, bool restrict, bool sourceUV,
                           bool blockForEveryFace, Write write) {
    WriteIntoFaces(
        s, s.CurrentLayerId, ViewOf(image), sourceUV, blockForEveryFace,
        [&](const FacePatch& face) { return !restrict || face.TextureSet == s.ActiveTextureSet; },
        [](float, float) { return true; }, write, HoldsPaint);
}

// A texture-space image of the export size into a layer through the texel
// store or over the faces: only texels whose pixel differs from the previous
// image, when one is given.
template <class Write, class Holds>
void ImportLayerImage(PaintScene& s, int layerId, bool filterFaces, const uint32_t* image, const uint32_t* previous,
                      bool specular, Write write, Holds holds) {
    const int W = s.TextureWidth, H = s.TextureHeight;
    if (!image || W <= 0 || H <= 0) return;
    if (MicroVertexGrid* grid = s.ActiveTextureSet >= 0 ? s.GetRenderTargetGrid(s.ActiveTextureSet) : nullptr) {
        if (specular)
            grid->ImportLayerSpecular(image, W, H, layerId);
        else
            grid->ImportLayerColour(image, W, H, layerId, false);
    } else {
        // Pixels 0xAARRGGBB lie in memory as blue, green, red, alpha bytes.
        const PictureView view{reinterpret_cast<const uint8_t*>(image), W, H, {0, 1, 2, 3}};
        int seen = 0;
        WriteIntoFaces(
            s, layerId, view, UVSource, false,
            [&](const FacePatch& face) {
                if ((++seen & 4095) == 2048) paint::ShowProgressText("LOADCOLOR_PROGRESS", seen - 1, s.Faces.NValues);
                return !filterFaces || face.Material == s.ActiveMaterial || face.TextureSet == s.ActiveTextureSet;
            },
            [&](float U, float V) {
                const float x = U - 0.5f / float(W) - std::floor(U - 0.5f / float(W));
                const float y = V - 0.5f / float(H) - std::floor(V - 0.5f / float(H));
                const int px = int(float(W) * x), py = int(float(H) * y);
                if (px < 0 || py < 0 || px >= W || py >= H) return false;
                const size_t at = size_t(py) * size_t(W) + size_t(px);
                return !previous || previous[at] != image[at];
            },
            write, holds);
    }
    paint::RecompositeLayer(s, layerId);
    s.SetAllDirty();
}

bool UsablePicture(const comms::cImage& image) {
    return image.width > 0 && image.height > 0 && image.data && image.format == comms::cImage::Rgba8;
}

}  // namespace

// "UV_SOURCE" of the Textures menu: on until the user turns it off (not saved).
bool UVSource = true;

void SampleImageWrapped(const uint32_t* image, int width, int height, float u, float v, float out[4]) {
    if (!image || width <= 0 || height <= 0) {
        out[0] = out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    // Pixels 0xAARRGGBB lie in memory as blue, green, red, alpha bytes.
    SampleWrapped({reinterpret_cast<const uint8_t*>(image), width, height, {0, 1, 2, 3}}, u, v, out);
}

void PaintScene::ImportLayerColorImage(int layerId, bool filterFaces, const uint32_t* image, const uint32_t* previous) {
    ImportLayerImage(
        *this, layerId, filterFaces, image, previous, false,
        [](LayerMicroVertex& m, const float c[4]) {
            m.Color = (paint::PackColor(c[0], c[1], c[2], 0.0f) & 0x00FFFFFFu) | (m.Color & 0xFF000000u);
            m.Opacity = c[3] / 255.0f;
        },
        [](const LayerMicroVertex& m) { return m.Opacity > 0.0001f || m.Displacement.LengthSq() > 0.0f; });
}

void PaintScene::ImportLayerSpecularImage(int layerId, bool filterFaces, const uint32_t* image,
                                          const uint32_t* previous) {
    ImportLayerImage(
        *this, layerId, filterFaces, image, previous, true,
        [](LayerMicroVertex& m, const float c[4]) {
            const uint32_t packed = paint::PackColor(c[0], c[1], c[2], c[3]);
            const uint32_t value = (packed & 0xFFu) * (packed >> 24) / 255u;
            m.Color = (m.Color & 0x00FFFFFFu) | value << 24;
        },
        [](const LayerMicroVertex& m) {
            return m.Opacity > 0.0001f || m.Displacement.LengthSq() > 0.0f || m.Color != 0;
        });
}

void PaintScene::LoadImageIntoLayer(comms::cImage& image) {
    if (!UsablePicture(image)) return;
    MicroVertexGrid* grid = ActiveTextureSet >= 0 ? GetRenderTargetGrid(ActiveTextureSet) : nullptr;
    if (grid) {
        if (image.width != grid->Width || image.height != grid->Height) {
            if (!image.Resize(grid->Width, grid->Height)) return;
        }
        grid->ImportLayerColour(reinterpret_cast<const uint32_t*>(image.data), image.width, image.height,
                                CurrentLayerId, false);
    } else {
        WritePictureIntoFaces(*this, image, true, true, false, [](LayerMicroVertex& m, const float c[4]) {
            m.Color = (paint::PackColor(c[0], c[1], c[2], 0.0f) & 0x00FFFFFFu) | (m.Color & 0xFF000000u);
            m.Opacity = c[3] / 255.0f;
        });
    }
    paint::RecompositeLayer(*this, CurrentLayerId);
    SetAllDirty();
}

void ImportSpecularImage(PaintScene& scene, comms::cImage& image, bool currentTargetOnly) {
    if (!UsablePicture(image)) return;
    const int target = scene.ActiveTextureSet;
    if (MicroVertexGrid* grid = target >= 0 ? scene.GetRenderTargetGrid(target) : nullptr) {
        if (image.width != grid->Width || image.height != grid->Height) {
            if (!image.Resize(grid->Width, grid->Height)) return;
        }
        // The grid reads the rows bottom-up itself.
        grid->ImportLayerSpecular(reinterpret_cast<const uint32_t*>(image.data), image.width, image.height,
                                  scene.CurrentLayerId);
        return;
    }
    // Every face taken gets a block of the current layer, quad or not.
    WritePictureIntoFaces(scene, image, currentTargetOnly, UVSource, true, [](LayerMicroVertex& m, const float c[4]) {
        const uint32_t green = uint32_t(std::lround(std::clamp(c[1], 0.0f, 255.0f)));
        m.Color = (m.Color & 0x00FFFFFFu) | green << 24;
        m.Opacity = std::max(m.Opacity, c[3] / 255.0f);
    });
    paint::RecompositeLayer(scene, scene.CurrentLayerId);
    scene.SetAllDirty();
}

void PaintScene::ImportSpecularMap(int texture, bool currentTargetOnly) {
    const char* name = hooks::GetTextureName(texture);
    comms::cImage image;
    // A picture that cannot be read changes nothing, in either mode.
    if (!name || !*name || !comms::io_hooks::LoadImageRGBA(image, name)) {
        comms::LogMessage("Specular map: cannot read \"%s\"", name ? name : "");
        return;
    }
    ImportSpecularImage(*this, image, currentTargetOnly);
}

void PaintScene::ImportTextureToLayer(int texture, bool restrict) {
    const char* name = hooks::GetTextureName(texture);
    comms::cImage image;
    if (!name || !*name || !comms::io_hooks::LoadImageRGBA(image, name)) {
        comms::LogMessage("Layer texture: cannot read \"%s\"", name ? name : "");
        return;
    }
    // Read as the colour texture of a render target is: rows bottom first.
    image.FlipVertical();
    WriteImageToCurrentLayer(image, restrict);
}

void PaintScene::WriteImageToCurrentLayer(comms::cImage& image, bool restrict) {
    if (restrict) {
        LoadImageIntoLayer(image);
        return;
    }
    // Every texture set in turn, each from the picture as given.
    const int active = ActiveTextureSet;
    for (int r = 0; r < RenderTargets.Count(); ++r) {
        comms::cImage copy(image);
        ActiveTextureSet = r;
        LoadImageIntoLayer(copy);
    }
    ActiveTextureSet = active;
}

void PaintScene::RefreshDirtyFacePatches() {
    std::vector<int> listed;
    UniHash<int, int>::Iterator it;
    DirtyFaces.Begin(it);
    while (const auto* node = DirtyFaces.NextNode(it)) {
        const int f = node->key;
        if (f < 0 || f >= Faces.NValues) continue;
        paint::CompositeFaceLayers(*this, f);
        listed.push_back(f);
        ForEachLoopEntry(*this, f, [&](int c) {
            if (c >= 0 && c < Corners.NValues && Corners[c].VertexIndex < uint32_t(Vertices.NValues))
                Vertices[int(Corners[c].VertexIndex)].Mark = 1;
        });
    }
    DirtyFaces.Reset();
    for (const int f : listed) {
        const FacePatch& face = Faces[f];
        for (const int n : {face.NeighbourBelow, face.NeighbourAbove, face.NeighbourLeft, face.NeighbourRight})
            if (n >= 0 && n < Faces.NValues) SetFaceDirty(n);
        SetFaceDirty(f);
    }
    std::vector<int> dirty;
    DirtyFaces.Begin(it);
    while (const auto* node = DirtyFaces.NextNode(it)) dirty.push_back(node->key);
    for (const int f : dirty) BuildFacePatch(f, false);
    for (const int f : dirty)
        ForEachLoopEntry(*this, f, [&](int c) {
            if (c < 0 || c >= Corners.NValues || Corners[c].VertexIndex >= uint32_t(Vertices.NValues)) return;
            SceneVertex& v = Vertices[int(Corners[c].VertexIndex)];
            if (!v.Mark) return;
            if (v.Weight != 0.0f) v.Position = v.Position / v.Weight;
            v.Weight = 1.0f;
            v.Mark = 0;
        });
}

void PaintScene::DeleteUnfrozenParts(int layerId) {
    const bool D = ui::opt::EnableChannels[0], C = ui::opt::EnableChannels[1], S = ui::opt::EnableChannels[3];
    for (int f = 0; f < Faces.NValues; ++f) {
        FacePatch& face = Faces[f];
        if (!face.Visible || face.FreezeState == 2 || !face.MicroVertices) continue;
        FaceLayerBlock* block = face.FindLayerBlock(layerId);
        if (!block || !block->Data) continue;
        // The snapshot of the layer being changed.
        EnsureFaceLayerDataOfLayer(layerId, f, false);
        block = face.FindLayerBlock(layerId);
        if (!block || !block->Data) continue;
        const int n = face.Width * face.Height;
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            const float w = face.MicroVertices[i].Freeze;
            if (w >= 0.999f) continue;
            LayerMicroVertex& t = block->Data[i];
            if (D && t.Displacement.LengthSq() != 0.0f) t.Displacement = t.Displacement * w, changed = true;
            if (C && t.Opacity != 0.0f) t.Opacity *= w, changed = true;
            if (S && !C && (t.Color >> 24) != 0) {
                const float v = w * float(t.Color >> 24);
                const uint32_t sp = v <= 0.0f ? 0u : (v >= 255.0f ? 255u : uint32_t(v));
                t.Color = (t.Color & 0x00FFFFFFu) | (sp << 24);
                changed = true;
            }
        }
        if (!changed) continue;
        SetFaceDirty(f);
        bool holds = false;
        for (int i = 0; i < n && !holds; ++i)
            holds = block->Data[i].Displacement.LengthSq() != 0.0f || block->Data[i].Opacity > 0.0f;
        if (!holds) RemoveFaceLayerBlock(f, layerId);
    }
    if (D) {
        RefreshDirtyFacePatches();
    } else {
        UniHash<int, int>::Iterator it;
        DirtyFaces.Begin(it);
        while (const auto* node = DirtyFaces.NextNode(it)) paint::CompositeFaceLayers(*this, node->key);
    }
    for (int r = 0; r < RenderTargets.Count(); ++r)
        if (MicroVertexGrid* grid = GetRenderTargetGrid(r)) grid->KeepFrozenPart(layerId, D, C, S);
}

}  // namespace scene
