// New geometry under the old paint: the layer objects and their stack order
// are held aside while the model import builds the new faces and render
// targets, then put back, and the old texel stores hand their tiles' layer
// entries to the new stores' tiles of the same coordinates.

#include <string>
#include <utility>
#include <vector>

#include "ClassEngine/binstream.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/exchange/import_settings.h"
#include "paint/layers/layers.h"
#include "scene/file/scene_files.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "ui/options/option_values.h"

namespace scene {

namespace {

struct KeptGrid {
    MicroVertexGrid* grid;
    int renderTarget;
    int width, height;
};

// True when the file loads through the mesh codecs with at least one polygon.
bool LoadsWithFaces(const char* path) {
    comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path);
    const bool faces = mesh && mesh->polygons.count > 0;
    delete mesh;
    return faces;
}

// What a reload of the safety copy changes beside the scene itself.
struct NamesKept {
    std::string sceneName, objectName, sourceFile;
    std::vector<std::string> recent;

    explicit NamesKept(const PaintScene& s)
        : sceneName(CurrentSceneName.c_str()), objectName(s.ObjectName.c_str()), sourceFile(s.SourceFileName.c_str()) {
        const ClassArray<_str>& list = ui::opt::RecentFiles();
        for (int i = 0; i < list.NValues; ++i)
            if (list[i]) recent.emplace_back(list[i]->c_str());
    }
    void Restore(PaintScene& s) const {
        CurrentSceneName.Set(sceneName.c_str());
        s.ObjectName.Set(objectName.c_str());
        s.SourceFileName.Set(sourceFile.c_str());
        ClassArray<_str>& list = ui::opt::RecentFiles();
        list.ResetMembers(&list);
        for (const std::string& entry : recent) list.Add(new _str(entry.c_str()));
    }
};

// Moves every layer entry of the old grid's tiles into the new grid's tile
// of the same key; the new tile's own entries go. Tiles the new grid lacks
// keep their paint, which goes with the old grid.
void MoveTileEntries(MicroVertexGrid& from, MicroVertexGrid& to) {
    from.ForEachTile([&](int tx, int ty, MicroVertexTile* old) {
        MicroVertexTile* tile = to.TileAt(tx, ty);
        if (!old || !tile) return;
        for (TileLayerEntry* entry : tile->Entries) FreeLayerEntry(entry);
        tile->Entries.Free();
        tile->Current = nullptr;
        for (TileLayerEntry* entry : old->Entries) tile->Entries.Add(entry);
        old->Entries.Free();
        old->Current = nullptr;
        to.MarkTileChanged(tx, ty, *tile);
    });
}

}  // namespace

bool PaintScene::ReplaceGeometry(const char* path) {
    if (!LoadsWithFaces(path)) {
        comms::LogMessage("Replace geometry: %s does not load as a model with faces; nothing changed\n",
                          path ? path : "");
        return false;
    }
    // The import empties the scene before it asks its question: a cancel or
    // a failure brings the scene back from this copy.
    const std::string safety = NewTempFilePath();
    if (!SaveSceneCopy(*this, safety.c_str())) {
        comms::LogMessage("Replace geometry: no safety copy of the scene could be written; nothing changed\n");
        return false;
    }
    const NamesKept names(*this);

    // The layers and their places, held aside; the list's entries become
    // null so that clearing it destroys none of them.
    std::vector<OneLayerInfo*> layers;
    for (int i = 0; i < Layers.NValues; ++i) {
        layers.push_back(Layers[i]);
        Layers.Values[i] = nullptr;
    }
    Layers.ResetMembers(&Layers);
    DynArray<int> places;
    places.AddMany(LayerIndex.Values, LayerIndex.NValues);
    LayerIndex.Free();
    const int currentLayer = CurrentLayerId;

    std::vector<KeptGrid> grids;
    io::ForcedTextureSizes.Free();
    for (int r = 0; r < RenderTargets.NValues; ++r) {
        MRenderTarget* rt = RenderTargets[r];
        if (!rt) {
            io::ForcedTextureSizes.Add({0, 0});
            continue;
        }
        if (rt->Grid) {
            grids.push_back({rt->Grid, r, rt->rtSizeX, rt->rtSizeY});
            rt->Grid = nullptr;
            rt->GridCompanion = nullptr;
        }
        io::ForcedTextureSizes.Add({rt->rtSizeX, rt->rtSizeY});
    }

    const bool imported = ImportModel(nullptr, path);

    // Whatever layers the import made go; the kept ones come back in order.
    Layers.ResetMembers(&Layers);
    io::ForcedTextureSizes.Free();

    if (!imported) {
        for (OneLayerInfo* layer : layers) delete layer;
        for (const KeptGrid& kept : grids) delete kept.grid;
        comms::LogMessage("Replace geometry: the import of %s did not complete; the scene is restored\n",
                          path ? path : "");
        LoadSceneFile(*this, safety.c_str());
        names.Restore(*this);
        comms::cIO::RemoveFile(safety.c_str());
        return false;
    }
    comms::cIO::RemoveFile(safety.c_str());

    for (OneLayerInfo* layer : layers) {
        if (!layer) continue;
        layer->SetParentRecursive(&Layers);
        Layers.Add(layer);
    }
    LayerIndex.Free();
    LayerIndex.AddMany(places.Values, places.NValues);
    CurrentLayerId = currentLayer;

    for (const KeptGrid& kept : grids) {
        if (MicroVertexGrid* grid = GetRenderTargetGrid(kept.renderTarget)) MoveTileEntries(*kept.grid, *grid);
        delete kept.grid;
    }

    // The entries find their layer objects by id (so do the faces' blocks,
    // which the import may have pointed at the layers it made).
    for (FacePatch& face : Faces)
        for (FaceLayerBlock& block : face.LayerBlocks) block.Layer = GetLayerById(block.LayerID);
    for (int r = 0; r < RenderTargets.NValues; ++r) {
        MicroVertexGrid* grid = GetRenderTargetGrid(r);
        if (!grid) continue;
        grid->ForEachTile([&](int, int, MicroVertexTile* tile) {
            for (TileLayerEntry* entry : tile->Entries) entry->Layer = GetLayerById(entry->LayerID);
        });
        grid->SetCurrentLayer(CurrentLayerId);
    }
    return true;
}

}  // namespace scene
