// Upkeep of the scene's cell meshes (CellDrawEntries): one render mesh per
// cell of the face grid and render target. Invalidation only sets flags;
// the meshes are refilled in place or rebuilt here.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "app/startup/app_flags.h"
#include "app/input/input_queries.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/elements.h"
#include "scene/model/face_cell_fills.h"
#include "scene/model/paint_scene.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/scene_render.h"

namespace scene {

namespace {

using MeshTable = UniHash<UniKey3, CellDrawEntry*>;

// A list of distinct cell keys in the order they were first added.
class KeyList {
public:
    void Add(const UniKey3& key) {
        if (seen_.Get(key)) return;
        seen_.Add(key, UniNoValue{});
        keys_.push_back(key);
    }
    const std::vector<UniKey3>& Keys() const { return keys_; }

private:
    UniHash<UniKey3, UniNoValue> seen_{4093};
    std::vector<UniKey3> keys_;
};

// Every distinct key of a table, in pool order of its first node.
template <class Table>
std::vector<UniKey3> DistinctKeys(const Table& table) {
    KeyList keys;
    typename Table::Iterator it;
    table.Begin(it);
    for (int i = table.NextIndex(it); i >= 0; i = table.NextIndex(it)) keys.Add(table.NodeAt(i)->key);
    return keys.Keys();
}

// Destroys every mesh under the key and removes its entries.
void DropCell(MeshTable& table, const UniKey3& key) {
    MeshTable::Iterator it;
    table.BeginKey(key, it);
    while (CellDrawEntry** mesh = table.NextValue(it)) {
        delete *mesh;
        *mesh = nullptr;
    }
    table.RemoveNth(key, -1);
}

// Builds the meshes of every cell of the face grid that has none.
// The walk over every face's cell for cells without meshes is the cost of a
// frame at rest. It is skipped while nothing can be missing: the face grid
// was not filled again (by any scene) and no entry came or went since the
// walk left every cell of this scene with its meshes.
struct CellWalk {
    uint64_t fills = ~uint64_t(0);
    int entries = -1;
};

std::unordered_map<const PaintScene*, CellWalk>& CellWalks() {
    static auto* walks = new std::unordered_map<const PaintScene*, CellWalk>();
    return *walks;
}

void BuildMissingCells(PaintScene& scene) {
    for (const UniKey3& cell : DistinctKeys(scene.CoarseCellFaces))
        if (scene.CellDrawEntries.Count(cell) == 0) scene.BuildCellMeshes(cell, -1);
    CellWalk& walk = CellWalks()[&scene];
    walk.fills = FaceCellFills();
    walk.entries = scene.CellDrawEntries.NodesInUse();
}

bool CellsMayBeComplete(const PaintScene& scene) {
    const auto it = CellWalks().find(&scene);
    return it != CellWalks().end() && it->second.fills == FaceCellFills() &&
           it->second.entries == scene.CellDrawEntries.NodesInUse();
}

// A render target whose meshes depend on tessellation or per-texel vertices.
bool NeedsImmediateRebuild(const MRenderTarget& rt) {
    return (rt.SkipNormalmap && rt.DrawMicrovertices) || (rt.Grid && rt.SubPatchLevel != 0);
}

}  // namespace

void PaintScene::CreateMeshes() {
    RequestLowPolyRebuild(AppScene);
    paint::NotifySceneMeshesCreated();

    KeyList invalid;
    {
        MeshTable::Iterator it;
        CellDrawEntries.Begin(it);
        for (int i = CellDrawEntries.NextIndex(it); i >= 0; i = CellDrawEntries.NextIndex(it)) {
            const MeshTable::Node* node = CellDrawEntries.NodeAt(i);
            if (!node->value || !node->value->Built) invalid.Add(node->key);
        }
    }
    for (const UniKey3& cell : invalid.Keys()) DropCell(CellDrawEntries, cell);
    BuildMissingCells(*this);
}

void PaintScene::RebuildAllCellMeshes() {
    MeshTable::Iterator it;
    CellDrawEntries.Begin(it);
    while (CellDrawEntry** e = CellDrawEntries.NextValue(it))
        if (*e) (*e)->Built = 0, (*e)->Changed = 1;
    CreateMeshes();
}

void PaintScene::ShowAllFaces() {
    for (int i = 0; i < Faces.NValues; ++i) {
        FacePatch& f = Faces[i];
        const int o = f.SubObject, m = f.Material;
        const bool objectShown = o >= SubObjects.Count() || !SubObjects[o] || SubObjects[o]->Visible;
        const bool materialShown = m >= Materials.Count() || !Materials[m] || Materials[m]->Visible;
        const uint8_t v = objectShown && materialShown ? 1 : 0;
        if (f.Visible == v) continue;
        f.Visible = v;
        InvalidateFaceCells(i);
    }
    RebuildAllCellMeshes();
}

void PaintScene::RefreshCellMeshes() {
    const bool busy = app::IsViewButtonHeld() || app::IsUiCapturingInput();
    bool replace = !busy;
    for (int i = 0; i < RenderTargets.NValues && !replace; ++i)
        if (RenderTargets[i] && NeedsImmediateRebuild(*RenderTargets[i])) replace = true;

    if (replace) {
        // Stale meshes go; their cells then lose every entry and are built
        // anew from the face grid.
        KeyList emptied;
        MeshTable::Iterator it;
        CellDrawEntries.Begin(it);
        for (int i = CellDrawEntries.NextIndex(it); i >= 0; i = CellDrawEntries.NextIndex(it)) {
            MeshTable::Node* node = CellDrawEntries.NodeAt(i);
            if (node->value && node->value->Changed) {
                delete node->value;
                node->value = nullptr;
            }
            if (!node->value) emptied.Add(node->key);
        }
        const bool dropped = !emptied.Keys().empty();
        for (const UniKey3& cell : emptied.Keys()) DropCell(CellDrawEntries, cell);
        // The walk over every face's cell is the cost of a frame at rest:
        // it runs when something may be missing.
        if (dropped || !CellsMayBeComplete(*this)) BuildMissingCells(*this);
    }

    // Cells left with an empty entry are built; out-of-date meshes are
    // refilled in place.
    KeyList unbuilt;
    std::vector<CellDrawEntry*> refill;
    MeshTable::Iterator it;
    CellDrawEntries.Begin(it);
    for (int i = CellDrawEntries.NextIndex(it); i >= 0; i = CellDrawEntries.NextIndex(it)) {
        MeshTable::Node* node = CellDrawEntries.NodeAt(i);
        if (!node->value) unbuilt.Add(node->key);
        else if (!node->value->Built) refill.push_back(node->value);
    }
    for (const UniKey3& cell : unbuilt.Keys()) {
        // The empty entries make way for what the builder adds.
        while (CellDrawEntries.Remove(cell, nullptr)) {
        }
        BuildCellMeshes(cell, -1);
    }
    for (CellDrawEntry* mesh : refill) {
        FillCellMeshVertices(*mesh);
        mesh->Built = 1;
    }
}

void PaintScene::RefreshFaceVisibility() {
    PaintScene& scene = CurrentPaintScene ? *CurrentPaintScene : *this;
    for (int f = 0; f < scene.Faces.NValues; ++f) {
        FacePatch& face = scene.Faces[f];
        // A face whose sub-object or material record is missing stays shown.
        bool visible = true;
        if (face.SubObject < scene.SubObjects.NValues && scene.SubObjects[face.SubObject])
            visible = visible && scene.SubObjects[face.SubObject]->Visible;
        if (face.Material < scene.Materials.NValues && scene.Materials[face.Material])
            visible = visible && scene.Materials[face.Material]->Visible;
        face.Visible = visible ? 1 : 0;
    }
    MeshTable::Iterator it;
    scene.CellDrawEntries.Begin(it);
    while (CellDrawEntry** mesh = scene.CellDrawEntries.NextValue(it))
        if (*mesh) (*mesh)->Built = 0;
    app::Flags().sceneChanged = true;
    scene.CreateMeshes();
}

}  // namespace scene
