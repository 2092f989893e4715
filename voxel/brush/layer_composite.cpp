// Compositing of the cell meshes' colour layers into the displayed colour,
// specular and emissive values, and the baking of one layer's blending into
// its own vertex colours.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "paint/layers/blend_modes.h"
#include "paint/strokes/packed_colour.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/layers/volume_layers.h"

namespace voxel {

std::atomic<int> ParallelColourPasses{0};

namespace {

using paint::kBlendColorSpecular;
using paint::kBlendDissolve;
using paint::kBlendEmissive;
using paint::kBlendHighlight;
using paint::kBlendNormalMap;

// The scratch of one mesh: room for 16 layers before the heap is used.
template <class T, int N = 16>
struct SmallList {
    T local[N];
    T* data = local;
    int count = 0;
    int capacity = N;
    std::unique_ptr<T[]> heap;

    void Add(const T& v) {
        if (count == capacity) {
            std::unique_ptr<T[]> grown(new T[size_t(capacity) * 2]);
            std::copy(data, data + count, grown.get());
            heap = std::move(grown);
            data = heap.get();
            capacity *= 2;
        }
        data[count++] = v;
    }
    T& operator[](int i) { return data[i]; }
};

// The entry of the key without fitting it, null when none.
const CellMeshLayer* PeekLayer(const CellMesh& mesh, int32_t key) {
    for (int i = 0; i < mesh.layers.Count(); ++i)
        if (mesh.layers[i].Key == key) return &mesh.layers[i];
    return nullptr;
}

// A ColorOp from a damaged scene counts as plain blending.
int SafeOp(int op) { return op >= 0 && op < paint::kColorOpCount ? op : 0; }

struct Pair {
    int entry;                          // index into the mesh's layer array
    int position;                       // 1-based position in the layer list
    const scene::OneLayerInfo* layer;
    const CellMeshLayer* mask;          // the mask layer's entry, null when none
    // Fixed for the whole mesh, taken out of the vertex loop.
    const CellMeshLayer* colours = nullptr;
    paint::LayerBlendFunc blend = nullptr;
    int op = 0;
    bool active = false;  // visible and of an op that adds something
    bool masked = false;
    bool adjust = false;      // contrast or brightness
    bool adjustSpec = false;  // specular factor or offset
    bool baked = false;       // the layer whose blending is baked
};

// The paint layer of the key and its 1-based position, null when the layer
// list has none. Outside a parallel pass a missing layer is made, as every
// key names a layer; inside one the list must not change, and the key then
// adds nothing.
const scene::OneLayerInfo* ResolveLayer(scene::PaintScene& s, int key, int& position) {
    if (key >= 0 && key < s.LayerIndex.NValues) {
        const int p = s.LayerIndex[key];
        if (p >= 1 && p <= s.Layers.NValues && s.Layers[p - 1] && s.Layers[p - 1]->LayerID == key) {
            position = p;
            return s.Layers[p - 1];
        }
    }
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == key) {
            position = i + 1;
            return s.Layers[i];
        }
    if (ParallelColourPasses.load(std::memory_order_relaxed) > 0) return nullptr;
    const scene::OneLayerInfo* made = s.GetLayerById(key);
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] == made) {
            position = i + 1;
            return made;
        }
    return nullptr;
}

// Steps 2 and 3 of the compositing of one mesh: the layers in stack order
// over every vertex. With bakeKey >= 0 the walk stops at that layer, whose
// own colours receive its blended look, and nothing else is written.
void CompositeMesh(CellMesh& mesh, int bakeKey) {
    const int nLayers = mesh.layers.Count();
    if (nLayers == 0) return;
    scene::PaintScene& s = scene::AppScene;
    SmallList<Pair> pairs;
    for (int i = 0; i < nLayers; ++i) {
        const int key = mesh.layers[i].Key;
        if (key == -1) continue;
        int position = 0;
        const scene::OneLayerInfo* layer = ResolveLayer(s, key, position);
        if (!layer) continue;
        const CellMeshLayer* mask = layer->LinkedLayer != -1 ? PeekLayer(mesh, layer->LinkedLayer) : nullptr;
        pairs.Add(Pair{i, position, layer, mask});
    }
    std::stable_sort(pairs.data, pairs.data + pairs.count, [](const Pair& a, const Pair& b) {
        return CompareByPosition(LayerOrderEntry{a.entry, a.position}, LayerOrderEntry{b.entry, b.position}) < 0;
    });
    // A mesh holding only the result entry gets no writes.
    if (pairs.count == 0) return;

    const bool baking = bakeKey >= 0;
    for (int k = 0; k < pairs.count; ++k) {
        Pair& pr = pairs[k];
        const scene::OneLayerInfo& L = *pr.layer;
        pr.colours = &mesh.layers[pr.entry];
        pr.op = SafeOp(L.ColorOp);
        pr.blend = paint::BlendFuncOf(pr.op);
        pr.active = L.Visible && (baking ? pr.op < kBlendNormalMap : pr.op != kBlendNormalMap);
        pr.masked = L.LinkedLayer != -1;
        pr.adjust = L.Contrast != 0 || L.Brightness != 0;
        pr.adjustSpec = !baking && (L.SpecularMod != 1 || L.SpecBrightness != 0);
        pr.baked = baking && pr.colours->Key == bakeKey;
    }
    const int n = mesh.VertexCount();
    CellMeshLayer& result = mesh.layers[0];
    const int resultColours = result.Colors.Count();
    for (int v = 0; v < n; ++v) {
        float A[4] = {255, 255, 255, 0.001f};
        float t = 0.0001f;
        float specSum = 0;
        float S[3] = {128, 128, 128};
        float w = 1;
        float e = 0;
        bool specWritten = false, emissiveWritten = false;
        for (int k = 0; k < pairs.count; ++k) {
            const Pair& pr = pairs[k];
            const scene::OneLayerInfo& L = *pr.layer;
            const CellMeshLayer& E = *pr.colours;
            const int op = pr.op;
            bool adds = pr.active && v < E.Colors.Count();
            float m = 1;
            if (adds && pr.masked) {
                m = pr.mask && v < pr.mask->Colors.Count() ? float(pr.mask->Colors[v] >> 24) / 255.0f : 0.0f;
                if (L.InverseLinkage) m = 1 - m;
                if (!(m > 0)) adds = false;
            }
            if (adds) {
                float K[4];
                paint::UnpackColor(E.Colors[v], K);
                float sp = v < E.Specular.Count() ? float(E.Specular[v]) : 0.0f;
                const float a0 = K[3] * L.ColorTransparency / 255.0f;
                if (pr.adjust) paint::ApplyContrastBrightness(K, L.Contrast, L.Brightness);
                float a = a0 * m;
                float j;
                bool dissolvedAway = false;
                if (pr.blend) {
                    const float Kc[4] = {K[0], K[1], K[2], K[3]};
                    const float ac = a;
                    pr.blend(K, A, a);
                    if (t < 1) {
                        for (int c = 0; c < 4; ++c) K[c] = K[c] * t + Kc[c] * (1 - t);
                        a = a * t + ac * (1 - t);
                    }
                    j = a;
                } else if (op == kBlendDissolve) {
                    j = paint::DissolveWeight(a, K, A);
                    dissolvedAway = j == 0;
                } else {
                    j = a;
                }
                if (pr.adjustSpec) sp = paint::AdjustSpecular(sp, a0, L.SpecularMod, L.SpecBrightness);
                paint::ClampColor255(K);
                if (pr.baked) {
                    if (op == kBlendDissolve) K[3] = dissolvedAway ? 0.0f : 255.0f;
                    else K[3] = std::min(j * 255.0f, 255.0f);
                    mesh.layers[pr.entry].Colors[v] = paint::PackColor(K);
                    break;
                }
                if (op == kBlendColorSpecular && !baking) {
                    const float W = (1 - j) * w + j;
                    if (W > 0) {
                        for (int c = 0; c < 3; ++c) S[c] = (S[c] * w * (1 - j) + K[c] * j) / W;
                        w = W;
                    }
                } else {
                    if (!baking) {
                        if (op == kBlendHighlight) {
                            const float h = j * std::max(K[0], std::max(K[1], K[2])) / 255.0f;
                            e = (1 - h) * e + h;
                            j = 0;
                        } else if (op == kBlendEmissive) {
                            e = (1 - j) * e + j;
                        }
                    }
                    const float W = (1 - j) * t;
                    t = W + j;
                    // One scalar expression per channel: A was just written
                    // channel by channel, and a vector load of it would wait.
                    const float r = t > 0 ? 1.0f / t : 1.0f;
                    const float a0n = A[0] * W + K[0] * j, a1n = A[1] * W + K[1] * j, a2n = A[2] * W + K[2] * j,
                                a3n = A[3] + K[3];
                    A[0] = a0n * r, A[1] = a1n * r, A[2] = a2n * r, A[3] = a3n * r;
                }
                specSum += sp;
            } else if (pr.baked) {
                // The baked layer adds nothing here: its own colour stays.
                break;
            }
            // The write step after every pair; only the last pair's values
            // stay, so they are stored once below.
            t = std::min(t, 1.0f);
            A[3] = t * 255.0f;
            if (baking) continue;
            if (specSum > 0 || result.Specular.Count() > 0) {
                if (result.Specular.Count() == 0) result.Specular.AddValues(0u, n);
                specSum = paint::Clamp255(specSum);
                specWritten = true;
            }
            if (result.Emissive.Count() > 0 || e > 0) {
                if (result.Emissive.Count() != n) result.Emissive.Free();
                if (result.Emissive.Count() == 0) result.Emissive.AddValues(uint8_t(0), n);
                emissiveWritten = true;
            }
        }
        if (baking) continue;
        if (v < resultColours) result.Colors[v] = paint::PackColor(A);
        if (specWritten) result.Specular[v] = paint::PackColor(specSum, S[0], S[1], S[2]);
        if (emissiveWritten) result.Emissive[v] = uint8_t(std::floor(std::min(e * 255.0f, 255.0f)));
    }
}

// Plain in the paint model's sense: compositing it changes nothing beyond
// standard blending.
bool IsPlainLayer(const scene::OneLayerInfo& L) {
    return L.ColorOp == 0 && L.DepthOp == 0 && L.ColorTransparency == 1 && L.DepthTransparency == 1 &&
           L.Contrast == 0 && L.Brightness == 0 && L.EmbossPower == 0 && L.SpecularMod == 1 &&
           L.LinkedLayer == -1 && !L.InverseLinkage;
}

}  // namespace

void CellMesh::CompositeLayers() { CompositeMesh(*this, -1); }

namespace {

// Exchanges two entries of a layer array; the entries hold only pointers to
// their blocks, so moving their bytes moves them.
void SwapEntries(CellMeshLayer& a, CellMeshLayer& b) {
    if (&a == &b) return;
    alignas(CellMeshLayer) unsigned char t[sizeof(CellMeshLayer)];
    std::memcpy(t, static_cast<void*>(&a), sizeof(CellMeshLayer));
    std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof(CellMeshLayer));
    std::memcpy(static_cast<void*>(&b), t, sizeof(CellMeshLayer));
}

// The 1-based position of the layer in the paint layer list, without making
// a missing layer (this may run inside a parallel pass); past every listed
// layer when the list has none of the key.
int ListPosition(const scene::PaintScene& s, int32_t key) {
    if (key >= 0 && key < s.LayerIndex.NValues) {
        const int p = s.LayerIndex[key];
        if (p >= 1 && p <= s.Layers.NValues && s.Layers[p - 1] && s.Layers[p - 1]->LayerID == key) return p;
    }
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == key) return i + 1;
    return s.Layers.NValues + 1;
}

// Lays entry `from` over entry `into` of the same layer, vertex by vertex,
// by its alpha; a specular value of `from` that is set wins.
void MergeEntryInto(CellMeshLayer& into, const CellMeshLayer& from, int n) {
    for (int j = 0; j < n && j < into.Colors.Count(); ++j) {
        const uint32_t top = j < from.Colors.Count() ? from.Colors[j] : 0u;
        const float a = float(top >> 24) / 255.0f;
        if (a <= 0) continue;
        float f[4], t[4];
        paint::UnpackColor(into.Colors[j], f);
        paint::UnpackColor(top, t);
        for (int i = 0; i < 3; ++i) f[i] = f[i] * (1 - a) + t[i] * a;
        f[3] = std::min(255.0f, f[3] + t[3] * (1 - f[3] / 255.0f));
        into.Colors[j] = paint::PackColor(f);
    }
    if (from.Specular.Count() > 0) {
        if (into.Specular.Count() == 0) into.Specular.AddValues(0u, n);
        for (int j = 0; j < n && j < from.Specular.Count() && j < into.Specular.Count(); ++j)
            if (from.Specular[j]) into.Specular[j] = from.Specular[j];
    }
}

}  // namespace

void CellMesh::SyncColorLayers() {
    const int n = VertexCount();
    if (layers.Count() == 0 || n == 0) return;
    // The result entry leads; a mesh that lost it gets a grey one.
    int result = -1;
    for (int i = 0; i < layers.Count() && result < 0; ++i)
        if (layers[i].Key == -1) result = i;
    if (result < 0) {
        CellMeshLayer e{};
        e.Key = -1;
        const int at = layers.AddValues(e, 1);
        layers[at].Colors.AddValues(kLayerGrey, n);
        for (int i = at; i > 0; --i) SwapEntries(layers[i], layers[i - 1]);
    } else if (result > 0) {
        for (int i = result; i > 0; --i) SwapEntries(layers[i], layers[i - 1]);
    }
    // One entry per key: a later entry of a key is laid over the first.
    for (int i = 1; i < layers.Count(); ++i) {
        CellMeshLayer::FitToVertexCount(*this, layers[i]);
        for (int j = layers.Count() - 1; j > i; --j) {
            if (layers[j].Key != layers[i].Key) continue;
            MergeEntryInto(layers[i], layers[j], n);
            layers[j].FreeArrays();
            layers.RemoveAt(j);
        }
    }
    for (int j = layers.Count() - 1; j >= 1; --j)
        if (layers[j].Key == -1) {
            layers[j].FreeArrays();
            layers.RemoveAt(j);
        }
    CellMeshLayer::FitToVertexCount(*this, layers[0]);
    // The layer entries in the order of the paint layer list (stable, so
    // keys the list lacks keep their order at the end).
    const scene::PaintScene& s = scene::AppScene;
    SmallList<int> pos;
    for (int i = 0; i < layers.Count(); ++i) pos.Add(i == 0 ? 0 : ListPosition(s, layers[i].Key));
    for (int i = 2; i < layers.Count(); ++i)
        for (int j = i; j > 1 && pos[j - 1] > pos[j]; --j) {
            SwapEntries(layers[j - 1], layers[j]);
            std::swap(pos[j - 1], pos[j]);
        }
    CompositeLayers();
}

void ApplyLayerBlendToVolumes(int layerId) {
    const scene::OneLayerInfo* L = scene::AppScene.GetLayerById(layerId);
    if (!L || !L->Visible || IsPlainLayer(*L)) return;
    const int key = L->LayerID;
    for (int i = 0; i < VolumeList.Count(); ++i) {
        VolumeObject* volume = VolumeList[i];
        if (!volume) continue;
        ForEachVolumeCell(*volume, [&](VoxelCell* cell, int32_t x, int32_t y, int32_t z) {
            if (!cell->mesh || !PeekLayer(*cell->mesh, key) || cell->mesh->VertexCount() == 0) return;
            VoxelCell* c = volume->GetCell(x, y, z, false, true);
            if (!c || !c->mesh) return;
            if (!c->mesh->FindLayer(key)) return;
            CompositeMesh(*c->mesh, key);
        });
    }
}

}  // namespace voxel
