// The layer list of the paint model: creating, finding and selecting layers,
// its text form, and the per-face blocks that hold each layer's paint.

#include <algorithm>
#include <cstring>
#include <new>

#include "ClassEngine/spinlock.h"
#include "ClassEngine/xmlnode.h"
#include "comms/core/log.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"

namespace paint {

using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::OneLayerInfo;
using scene::PaintScene;

std::atomic<uint8_t> FaceBlockLock{0};

namespace {

bool IdInRange(int id) { return id >= 0 && id <= scene::kMaxLayerId; }

OneLayerInfo* FindLayer(const PaintScene& s, int id) {
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID == id) return s.Layers[i];
    return nullptr;
}

}  // namespace

int AddLayer(PaintScene& s, bool makeCurrent, int insertAfter, int id) {
    FreeFaceBufferCache();
    int largest = -1;
    for (int i = 0; i < s.Layers.NValues; ++i)
        if (s.Layers[i] && s.Layers[i]->LayerID > largest) largest = s.Layers[i]->LayerID;
    const int newId = id == -1 ? largest + 1 : id;
    if (!IdInRange(newId)) {
        // A hostile list or caller must not size the layer index by itself.
        comms::LogMessage("Layer id %d outside 0..%d: layer 0 used instead\n", newId, scene::kMaxLayerId);
        return s.GetLayerById(0)->LayerID;
    }
    auto* layer = new OneLayerInfo();
    layer->ResetBlendSettings();
    layer->LayerID = newId;
    layer->Name.string.Assign("");
    layer->Name.string.AppendFormat("Layer %d", newId);
    if (insertAfter == -1) {
        s.Layers.Add(layer);
    } else if (insertAfter >= 0 && insertAfter + 1 <= s.Layers.NValues) {
        layer->SetParentRecursive(&s.Layers);
        s.Layers.Insert(insertAfter + 1, layer);
    } else {
        delete layer;  // beyond the end: nothing is inserted
    }
    s.RebuildLayerIndex();
    if (makeCurrent) s.CurrentLayerId = newId;
    return newId;
}

int FindOrAddLayerByName(PaintScene& s, bool makeCurrent, const char* name) {
    if (name) {
        for (int i = 0; i < s.Layers.NValues; ++i) {
            OneLayerInfo* l = s.Layers[i];
            if (l && std::strcmp(l->Name.string.TextOr(""), name) == 0) return l->LayerID;
        }
    }
    const int id = AddLayer(s, makeCurrent, -1, -1);
    if (name) {
        if (OneLayerInfo* l = FindLayer(s, id)) l->Name.string.Assign(name);
    }
    return id;
}

void SetCurrentLayer(PaintScene& s, int id) {
    if (id != s.CurrentLayerId) {
        for (int i = 0; i < s.RenderTargets.NValues; ++i)
            if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) grid->SetCurrentLayer(id);
    }
    s.CurrentLayerId = id;
}

bool IsLayerVisible(PaintScene& s, int id) { return s.GetLayerById(id)->Visible; }

// The voxel room draws the paint model with its surfaces as its caller asks;
// the two room state words that would also answer true are kept nowhere.
bool HasVisibleContent(const PaintScene& s) {
    bool subObject = false, material = false;
    for (int i = 0; i < s.SubObjects.NValues && !subObject; ++i) subObject = s.SubObjects[i] && s.SubObjects[i]->Visible;
    for (int i = 0; i < s.Materials.NValues && !material; ++i) material = s.Materials[i] && s.Materials[i]->Visible;
    return subObject && material;
}

void RefillLayerLinkList(const PaintScene& s) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("$LRLINKAGELIST");
    e->Clear();
    e->Add("NO_LINK", -1);
    for (int i = 0; i < s.Layers.NValues; ++i) {
        const OneLayerInfo* l = s.Layers[i];
        if (!l) continue;
        const char* name = l->Name.string.TextOr("");
        const int at = e->IndexOfName(name);
        // One entry per name: a later layer of the same name takes it over.
        if (at >= 0) e->values[at] = l->LayerID;
        else e->Add(name, l->LayerID);
    }
}

void SaveLayerListXml(PaintScene& s, _str& out) {
    RefillLayerLinkList(s);
    XmlNode tree;
    s.Layers.SaveToXml(&tree, static_cast<BaseClass*>(&s.Layers), nullptr);
    out.string.Assign("");
    out.string.AppendInt(s.CurrentLayerId);
    out.string.Append("\n");
    tree.Write(out.string, 0);
}

bool CurrentLayerHidden() { return !IsLayerVisible(scene::AppScene, scene::AppScene.CurrentLayerId); }

FaceLayerBlock* GetFaceLayerData(PaintScene& s, int face, int layerId, bool create) {
    if (face < 0 || face >= s.Faces.NValues) return nullptr;
    FacePatch& f = s.Faces[face];
    if (!create) return f.FindLayerBlock(layerId);
    if (!IdInRange(layerId)) {
        comms::LogMessage("Layer id %d outside 0..%d: no face data made\n", layerId, scene::kMaxLayerId);
        return nullptr;
    }
    // Searched under the lock, so that parallel passes asking for the same
    // block make it once.
    int w = 0, h = 0;
    {
        SpinLock::Scoped lock(&FaceBlockLock);
        if (FaceLayerBlock* found = f.FindLayerBlock(layerId)) return found;
        w = f.Width, h = f.Height;
    }
    if (w <= 0 || h <= 0) return nullptr;
    // A new block is filled outside the lock, so that parallel passes making
    // blocks of many faces do not wait for each other's fills.
    const size_t n = size_t(w) * size_t(h);  // two 16-bit counts: no overflow
    auto* data = static_cast<LayerMicroVertex*>(::operator new(n * sizeof(LayerMicroVertex)));
    for (size_t i = 0; i < n; ++i) data[i] = LayerMicroVertex{comms::cVec3(0.0f, 0.0f, 0.0f), 0x00808080u, 0.0f, 0.0f};
    SpinLock::Scoped lock(&FaceBlockLock);
    if (FaceLayerBlock* found = f.FindLayerBlock(layerId)) {
        ::operator delete(data);
        return found;
    }
    OneLayerInfo* layer = s.GetLayerById(layerId);
    auto position = [&s](int id) { return id >= 0 && id < s.LayerIndex.NValues ? s.LayerIndex[id] : -1; };
    const int mine = position(layerId);
    int at = f.LayerBlocks.NValues;
    // The first block keeps its place: insertion starts at block 1.
    for (int i = 1; i < f.LayerBlocks.NValues; ++i) {
        if (position(f.LayerBlocks[i].LayerID) > mine) {
            at = i;
            break;
        }
    }
    f.LayerBlocks.Insert(at, FaceLayerBlock{data, layerId, layer});
    return &f.LayerBlocks[at];
}

FaceLayerBlock* GetCurrentLayerData(PaintScene& s, int face, bool create) {
    return GetFaceLayerData(s, face, s.CurrentLayerId, create);
}

void DropEmptyFaceLayerBlock(PaintScene& s, int face, int layerId) {
    if (face < 0 || face >= s.Faces.NValues) return;
    FacePatch& f = s.Faces[face];
    const FaceLayerBlock* block = f.FindLayerBlock(layerId);
    if (!block) return;
    if (block->Data) {
        const size_t n = size_t(std::max<int>(0, f.Width)) * size_t(std::max<int>(0, f.Height));
        for (size_t i = 0; i < n; ++i) {
            const LayerMicroVertex& t = block->Data[i];
            if (t.Displacement.LengthSq() > 0.0f || t.Opacity > 0.001f || (t.Color >> 24) != 0) return;
        }
    }
    s.RemoveFaceLayerBlock(face, layerId);
}

int LayerPosition(const scene::PaintScene& scene, int layerId) {
    for (int i = 0; i < scene.Layers.NValues; ++i)
        if (scene.Layers[i] && scene.Layers[i]->LayerID == layerId) return i;
    return -1;
}

}  // namespace paint

namespace scene {

OneLayerInfo* PaintScene::GetLayerById(int id) {
    if (id == -1) id = 0;
    if (!(id >= 0 && id <= kMaxLayerId)) {
        comms::LogMessage("Layer id %d outside 0..%d: layer 0 used instead\n", id, kMaxLayerId);
        id = 0;
    }
    for (int i = 0; i < Layers.NValues; ++i)
        if (Layers[i] && Layers[i]->LayerID == id) return Layers[i];
    paint::AddLayer(*this, false, -1, id);
    OneLayerInfo* layer = nullptr;
    for (int i = Layers.NValues - 1; i >= 0 && !layer; --i)
        if (Layers[i] && Layers[i]->LayerID == id) layer = Layers[i];
    // Blocks that outlived their layer find the new record.
    for (int f = 0; f < Faces.NValues; ++f)
        for (FaceLayerBlock& b : Faces[f].LayerBlocks)
            if (b.LayerID == id) b.Layer = layer;
    return layer;
}

}  // namespace scene
