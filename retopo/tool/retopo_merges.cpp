// The merges of the retopology mesh into the paint model. Every variant
// writes the mesh to "Temp\test.obj", reads it back into a temporary model
// through the model importers, optionally carries the existing detail onto
// the new surface and joins the temporary model to the paint model. The
// paint model is unchanged when the import fails or is cancelled, and its
// current layer is restored in every case.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/startup/app_main.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/exchange/import_questions.h"
#include "paint/layers/layers.h"
#include "paint/bake/bake_tool.h"
#include "paint/sculpt/sculpt_engine.h"
#include "scene/model/face_loop.h"
#include "retopo/mesh/bake_records.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/mesh/tool_modes.h"
#include "retopo/tool/retopo_room_tool.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/user_folders.h"
#include "voxel/core/volume.h"
#include "voxel/layers/vox_tree.h"

namespace retopo {

bool MergeSelectedOnly = false;
bool MergeCoarsedMesh = false;
bool UseNamesCorrespondence = false;

bool MergeCoarsedMeshOn() { return MergeCoarsedMesh; }

namespace {

// The retopology mesh written with no offset and no name; the path, empty
// when there was nothing to write or it could not be written.
std::string WriteMergeFile(RetopoTool& tool) {
    const std::string path = ui::MakeUserDataPath("Temp\\test.obj");
    comms::PolyMesh mesh;
    if (MergeSelectedOnly)
        tool.Mesh.ExportSelectedToMesh(mesh, 0, nullptr);
    else
        tool.Mesh.ExportShownToMesh(mesh, 0, nullptr, -1);
    if (mesh.polygons.count == 0) {
        // Nothing to merge: said at once rather than by each importer.
        ui::ShowModalDialog("The_model_is_empty", "Warning", ui::DialogButtonsOk, 0);
        return "";
    }
    if (!SaveRetopoModelFile(mesh, path)) return "";
    return path;
}

// The temporary model of one merge, and what the merge restores: the
// current layer, the scene the per-face code works on and the importer's
// patch wording.
struct MergeRun {
    scene::PaintScene& model = scene::AppScene;
    std::unique_ptr<scene::PaintScene> temporary = std::make_unique<scene::PaintScene>();
    int layer = scene::AppScene.CurrentLayerId;
    scene::PaintScene* context = scene::CurrentPaintScene;

    explicit MergeRun(bool patch) {
        temporary->PlacementMerge = true;
        io::MergingRetopoMesh = patch;
    }
    ~MergeRun() {
        io::MergingRetopoMesh = false;
        scene::CurrentPaintScene = context;
        model.CurrentLayerId = layer;
    }
    bool ImportPerPixel(const std::string& path) {
        const bool ok = temporary->ImportModel(&model, path.c_str()) && temporary->Vertices.Count() > 0;
        io::MergingRetopoMesh = false;
        return ok;
    }
    bool ImportMicroVertices(const std::string& path, bool ptex) {
        const bool ok = temporary->ImportModelForMicroVertices(path.c_str(), &model, ptex) &&
                        temporary->Vertices.Count() > 0;
        io::MergingRetopoMesh = false;
        return ok;
    }
    void Merge(int currentLayer) {
        const float offset = GlobalRetopoTool().RetopoExtrusion;
        OffsetSceneAlongNormals(*temporary, offset, model.DisplayScale);
        model.MergeFrom(*temporary);
        layer = currentLayer < 0 ? layer : currentLayer;
        model.ChangeMark = 1;
        app::Frame().rebuildRequest = true;
    }
};

// Layers 0 (the base) and 1 exist before the volumes get layers of their
// names, which would otherwise take those ids in an empty model.
void KeepBaseLayers(scene::PaintScene& model) {
    model.GetLayerById(0);
    model.GetLayerById(1);
}

}  // namespace

void OffsetSceneAlongNormals(scene::PaintScene& model, float offset, float scale) {
    if (offset == 0 || !(scale != 0)) return;
    model.RebuildSmoothNormals();
    // One smooth normal per position, reached through the corners.
    std::vector<const comms::cVec3*> normal(static_cast<size_t>(model.Vertices.Count()), nullptr);
    for (const scene::FaceCorner& c : model.Corners)
        if (c.VertexIndex < normal.size() && c.NormalIndex < uint32_t(model.SmoothNormals.Count()))
            normal[c.VertexIndex] = &model.SmoothNormals[int(c.NormalIndex)];
    const float d = offset / scale;
    for (size_t i = 0; i < normal.size(); ++i)
        if (normal[i]) model.Vertices[int(i)].Position += *normal[i] * d;
}

int RetopoTool::MergeIntoScene(int mode) {
    if (mode == 2) return MergeForDPNM();
    const std::string path = WriteMergeFile(*this);
    if (path.empty()) return 0;
    MergeRun run(false);
    if (!run.ImportMicroVertices(path, mode != 0)) return 0;
    // Every volume paints into a layer of its name; the layers that took
    // nothing go again after the merge.
    paint::BakeTextureTool bake;
    KeepBaseLayers(run.model);
    bake.MatchVolumesToLayers(run.model);
    bake.ProjectDetail(run.model, *run.temporary, UseNamesCorrespondence);
    run.Merge(-1);
    bake.DropUnusedVolumeLayers();
    return 0;
}

int RetopoTool::MergeHullIntoScene(int mode) {
    paint::BakePreferOuterDetails = true;
    MergeIntoScene(mode);
    paint::BakePreferOuterDetails = false;
    return 0;
}

int RetopoTool::MergePatchIntoScene(int ptex) {
    const std::string path = WriteMergeFile(*this);
    if (path.empty()) return 0;
    MergeRun run(true);
    if (run.ImportMicroVertices(path, ptex != 0)) run.Merge(-1);
    return 0;
}

int RetopoTool::MergePatchIntoSceneDP() {
    const std::string path = WriteMergeFile(*this);
    if (path.empty()) return 0;
    MergeRun run(true);
    if (run.ImportPerPixel(path)) run.Merge(-1);
    return 0;
}

namespace {

// The first layer takes id 0 before a detail merge writes into layer 1.
void FirstLayerToZero(scene::PaintScene& model) {
    model.RemoveUnusedElements();
    if (model.Layers.Count() > 0 && model.Layers[0]) model.Layers[0]->LayerID = 0;
}

// Some volume layer carries painted colours.
bool VolumesCarryPaint() {
    DynArray<voxel::VoxTreeBranch*> branches;
    voxel::CollectBranches(&voxel::VoxLayerTree, branches);
    for (voxel::VoxTreeBranch* b : branches)
        if (b && b->volume && b->volume->HasPaint()) return true;
    return false;
}

// The id of the first layer of the model with that blending, -1 none.
int LayerWithColorOp(scene::PaintScene& model, int op) {
    for (int i = 0; i < model.Layers.Count(); ++i)
        if (model.Layers[i] && model.Layers[i]->ColorOp == op) return model.Layers[i]->LayerID;
    return -1;
}

// The one layer "BakedOcclusion" of the model, just above its last layer:
// of several the last is kept, a missing one is made.
int PrepareOcclusionLayer(scene::PaintScene& model) {
    int kept = -1;
    std::vector<int> others;
    for (int i = 0; i < model.Layers.Count(); ++i) {
        const scene::OneLayerInfo* l = model.Layers[i];
        if (!l || std::strcmp(l->Name.c_str(), "BakedOcclusion") != 0) continue;
        if (kept >= 0) others.push_back(kept);
        kept = l->LayerID;
    }
    for (int id : others) paint::DeleteLayer(model, id, false);
    if (kept < 0) {
        kept = paint::AddLayer(model, false, -1, -1);
    } else {
        const scene::OneLayerInfo* last = model.Layers[model.Layers.Count() - 1];
        if (last && last->LayerID != kept) paint::MoveLayerTo(model, kept, last->LayerID, true);
    }
    if (scene::OneLayerInfo* l = model.GetLayerById(kept)) {
        l->Name.Set("BakedOcclusion");
        l->ColorOp = 23;
    }
    return kept;
}

}  // namespace

void NormaliseBakedOcclusion(scene::PaintScene& model, int normalLayer, int occlusionLayer) {
    // The bright samples average to 128 over the whole model.
    double sum = 0;
    long bright = 0;
    for (int r = 0; r < model.RenderTargets.NValues; ++r) {
        scene::MicroVertexGrid* grid = model.GetRenderTargetGrid(r);
        if (!grid) continue;
        grid->ForEachTile([&](int, int, scene::MicroVertexTile* tile) {
            const scene::TileLayerEntry* e = tile ? tile->EntryOf(normalLayer) : nullptr;
            if (!e) return;
            for (const scene::TileLayerTexel& t : e->Texels)
                if (t.Specular > 127) sum += t.Specular, ++bright;
        });
    }
    const float factor = bright > 0 ? float(128.0 / (sum / double(bright))) : 1.0f;
    for (int r = 0; r < model.RenderTargets.NValues; ++r) {
        scene::MicroVertexGrid* grid = model.GetRenderTargetGrid(r);
        if (!grid) continue;
        std::vector<std::pair<int, int>> tiles;
        grid->ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) {
            if (tile && tile->EntryOf(normalLayer)) tiles.emplace_back(tx, ty);
        });
        for (const auto& [tx, ty] : tiles) {
            scene::TileCursor from(normalLayer), to(occlusionLayer);
            for (int i = 0; i < scene::kTileTexels; ++i) {
                const int x = tx * 16 + (i & 15), y = ty * 16 + (i >> 4);
                if (!grid->GetTileLocked(from, x, y, false, false, false) || !from.Entry) break;
                if (!grid->GetTileLocked(to, x, y, true, true, false) || !to.Entry) break;
                scene::TileLayerTexel& source = from.Sample();
                const uint32_t v = uint32_t(std::clamp(float(source.Specular) * factor, 0.0f, 255.0f));
                scene::TileLayerTexel& grey = to.Sample();
                grey.Colour = 0xFF000000u | v << 16 | v << 8 | v;
                source.Specular = 0;
            }
        }
    }
}

namespace {

// One smoothing step of the surface sculpt tool over the model's vertices:
// the new surface loses the facets of the retopology cage before the
// detail is measured from it. The step's rule is made for vertices all
// round which faces lie; on an open border it would draw the border in (a
// lone quad shrinks to its middle), so vertices on a border edge stay where
// they are. The sculpt tool's own engine keeps its state: the step runs on
// an engine of its own.
void RelaxVertices(scene::PaintScene& m) {
    const int n = m.Vertices.NValues;
    if (n == 0) return;
    std::unordered_map<uint64_t, int> edgeUses;
    for (int f = 0; f < m.Faces.NValues; ++f)
        scene::ForEachLoopPair(m, f, [&](int a, int b) {
            if (a < 0 || b < 0 || a >= m.Corners.NValues || b >= m.Corners.NValues) return;
            const uint32_t x = m.Corners[a].VertexIndex, y = m.Corners[b].VertexIndex;
            ++edgeUses[uint64_t(std::min(x, y)) << 32 | std::max(x, y)];
        });
    std::vector<uint8_t> onBorder(size_t(n), 0);
    for (const auto& [key, uses] : edgeUses)
        if (uses == 1)
            for (const uint64_t v : {key >> 32, key & 0xFFFFFFFFu})
                if (v < uint64_t(n)) onBorder[size_t(v)] = 1;
    std::vector<comms::cVec3> positions, relaxed;
    positions.resize(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v) positions[size_t(v)] = m.Vertices[v].Position;
    auto engine = std::make_unique<paint::SculptEngine>();
    engine->BuildAdjacency(m);
    engine->SmoothPositionsStep(m, positions, relaxed);
    for (int v = 0; v < n && size_t(v) < relaxed.size(); ++v)
        if (!onBorder[size_t(v)]) m.Vertices[v].Position = relaxed[size_t(v)];
}

}  // namespace

int RetopoTool::MergeForDisplacement() {
    scene::PaintScene& model = scene::AppScene;
    FirstLayerToZero(model);
    const std::string path = WriteMergeFile(*this);
    if (path.empty()) return 0;
    MergeRun run(true);
    if (!run.ImportPerPixel(path)) return 0;
    // The new surface starts from its base in layer 1, which takes the
    // depth and colour found above and below it.
    scene::CopyLayerEntries(*run.temporary, 0, 1, false);
    RelaxVertices(*run.temporary);
    paint::BakeTextureTool bake;
    bake.projectionDepthLayer = 1;
    bake.projectionColourLayer = 1;
    bake.ProjectDetail(model, *run.temporary, UseNamesCorrespondence);
    model.GetLayerById(0);
    run.Merge(1);
    return 0;
}

int RetopoTool::MergeForDPNM() {
    scene::PaintScene& model = scene::AppScene;
    AskDPNM& ask = AskDPNMParams();
    const bool voxelColour = LastProjectedVolume && VolumesCarryPaint();
    if (voxelColour && ui::ShowModalDialog(" ", "DPNM_Description", ui::DialogButtonsOkCancel, 0, &ask) != 1)
        return 0;
    const bool occlusion = ask.BakeLocalOcclusion && voxelColour;
    FirstLayerToZero(model);
    const std::string path = WriteMergeFile(*this);
    if (path.empty()) return 0;
    MergeRun run(true);
    if (!run.ImportPerPixel(path)) return 0;

    paint::BakeTextureTool bake;
    // The paint model's colour goes to a layer of its own when the model is
    // what the detail comes from; the volumes' colours go to layers of their
    // names.
    paint::DetectProjectionSources();
    const bool modelColour = paint::ProjectFromPaintModel && model.Vertices.Count() > 0 && !voxelColour;
    KeepBaseLayers(model);
    const int colourLayer = modelColour ? paint::FindOrAddLayerByName(model, false, "Color") : -1;
    bake.MatchVolumesToLayers(model);
    int normalLayer = LayerWithColorOp(model, 26);
    if (normalLayer < 0) {
        normalLayer = paint::AddLayer(model, false, -1, -1);
        if (scene::OneLayerInfo* l = model.GetLayerById(normalLayer)) {
            l->Name.Set("Normalmap");
            l->ColorOp = 26;
        }
    }
    const int occlusionLayer = occlusion ? PrepareOcclusionLayer(model) : -1;
    scene::CopyLayerEntries(*run.temporary, 0, normalLayer, false);
    if (colourLayer >= 0) scene::CopyLayerEntries(*run.temporary, 0, colourLayer, false);

    const bool savedOcclusion = paint::ProjectionOcclusion;
    const float savedRadius = paint::ProjectionOcclusionRadius;
    paint::ProjectionOcclusion = occlusion;
    paint::ProjectionOcclusionRadius = ask.RayCastingLength;
    bake.params.ProjectNormals = true;
    bake.projectionDepthLayer = normalLayer;
    bake.projectionColourLayer = colourLayer;
    run.temporary->ComputeVertexNormals(true);
    bake.ProjectDetail(model, *run.temporary, UseNamesCorrespondence);
    paint::ProjectionOcclusion = savedOcclusion;
    paint::ProjectionOcclusionRadius = savedRadius;
    if (occlusionLayer >= 0) NormaliseBakedOcclusion(*run.temporary, normalLayer, occlusionLayer);

    model.GetLayerById(0);
    run.Merge(1);
    bake.DropUnusedVolumeLayers();
    return 0;
}

int CheckGroupsCorrespondence() {
    const ClusteredMesh& mesh = GlobalRetopoTool().Mesh;
    DynArray<voxel::VoxTreeBranch*> branches;
    voxel::CollectBranches(&voxel::VoxLayerTree, branches);
    std::string missing;
    for (int g = 0; g < mesh.Groups.Count(); ++g) {
        const char* name = mesh.Groups[g] ? mesh.Groups[g]->Name.c_str() : "";
        bool found = false;
        for (voxel::VoxTreeBranch* b : branches) {
            if (!b || !b->volume) continue;
            const char* layer = b->Name.c_str();
            if (std::strncmp(name, layer, std::strlen(layer)) == 0) found = true;
        }
        if (!found) missing += std::string("\n") + name;
    }
    if (missing.empty())
        ui::ShowModalDialog("FullCorrespondenceDetected", "", ui::DialogButtonsOk, 0);
    else
        ui::ShowModalDialog((std::string("#") + ui::GetLocalizedText("ListOfMissingGroups") + missing).c_str(), "",
                            ui::DialogButtonsOk, 0);
    return 0;
}

}  // namespace retopo
