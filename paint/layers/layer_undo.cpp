// The layer list's text form on the undo side: the "LR01" step written from
// the pending layer-list text, and the restore of the list from such a text.
#include <cstdlib>
#include <cstring>
#include <string>

#include "ClassEngine/binstream.h"
#include "ClassEngine/pool.h"
#include "ClassEngine/xmlnode.h"
#include "paint/layers/layers.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "ui/commands/commands.h"

namespace paint {

using scene::PaintScene;

void WriteLayersUndo(PaintScene& s, int layerId) {
    MemoryBinStream step;
    step.WriteDWORD(int(MakeFourCC("LR01")));
    step.WriteDWORD(layerId);
    const char* text = s.LayerListXml.c_str();
    const int n = int(std::strlen(text)) + 1;
    step.WriteDWORD(n);
    step.Write(text, n);
    scene::PushUndoChunk(step);
    s.LayerListXml.Set("");
}

void ReconcileFaceBlocks(PaintScene& s) {
    // Read live: relinking may re-create a layer, which grows the index.
    auto position = [&](int id) { return id >= 0 && id < s.LayerIndex.NValues ? s.LayerIndex[id] : -1; };
    // Every face is pruned before any block is relinked: relinking re-creates
    // a layer that only first blocks still name, and the blocks of that
    // layer elsewhere must go all the same.
    for (int f = 0; f < s.Faces.NValues; ++f) {
        scene::FacePatch& face = s.Faces[f];
        if (!face.MicroVertices) continue;
        DynArray<scene::FaceLayerBlock>& blocks = face.LayerBlocks;
        // The first block stays whatever it names.
        for (int i = blocks.NValues - 1; i >= 1; --i) {
            if (position(blocks[i].LayerID) > 0) continue;
            if (blocks[i].Data) ::operator delete(blocks[i].Data);
            blocks.RemoveRange(i, 1);
        }
    }
    for (int f = 0; f < s.Faces.NValues; ++f) {
        scene::FacePatch& face = s.Faces[f];
        if (!face.MicroVertices) continue;
        DynArray<scene::FaceLayerBlock>& blocks = face.LayerBlocks;
        for (scene::FaceLayerBlock& b : blocks) b.Layer = s.GetLayerById(b.LayerID);
        OrderFaceBlocks(s, f);
    }
}

void OrderFaceBlocks(PaintScene& s, int face) {
    if (face < 0 || face >= s.Faces.NValues) return;
    auto position = [&](int id) { return id >= 0 && id < s.LayerIndex.NValues ? s.LayerIndex[id] : -1; };
    DynArray<scene::FaceLayerBlock>& blocks = s.Faces[face].LayerBlocks;
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < blocks.NValues; ++i) {
            if (position(blocks[i].LayerID) <= position(blocks[i + 1].LayerID)) continue;
            std::swap(blocks[i], blocks[i + 1]);
            swapped = true;
        }
    }
}

void RestoreLayerListXml(PaintScene& s, const char* text) {
    if (!text || !*text) return;
    _str present;
    SaveLayerListXml(s, present);
    if (std::strcmp(present.c_str(), text) == 0) return;
    s.CurrentLayerId = int(std::strtol(text, nullptr, 10));
    const char* xml = std::strchr(text, '\n');
    if (!xml) return;
    XmlNode tree;
    tree.Parse(xml + 1);
    s.Layers.ResetMembers(&s.Layers);
    ErrorCollector silent;
    s.Layers.LoadFromXml(&tree, &s.Layers, &silent, nullptr);
    s.RebuildLayerIndex();
    ReconcileFaceBlocks(s);
    // The texel stores follow the list and show the current layer.
    for (int i = 0; i < s.RenderTargets.Count(); ++i)
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(i)) {
            grid->SyncLayerEntries();
            grid->SetCurrentLayer(s.CurrentLayerId);
        }
    ui::SelectLayer(s.CurrentLayerId);
}

}  // namespace paint
