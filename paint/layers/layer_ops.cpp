/*
 * Runs a layer adjustment from its modal dialog to the stored paint data. RunLayerOpDialog loops
 * over the dialog buttons, and Apply brackets ApplyLayerOp with the hooks of the derived tool.
 * ApplyLayerOp takes the layers one at a time, lends each to the scene as its current layer, and
 * hands texels to AdjustTexel and then face micro-vertices to AdjustFaceMicroVertex, once per
 * pass. ApplyToVolume may follow for the voxel meshes. The passes share passBackups, the face data
 * from before the pass, and stepMarks, the undo positions that UndoLastStep returns to. The limits
 * must be -1 based by the time ApplyLayerOp runs.
 */
#include "paint/layers/layer_ops.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <tbb/parallel_for.h>

#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "paint/layers/colour_adjustments.h"
#include "paint/layers/layer_smoothing.h"
#include "paint/layers/layers.h"
#include "paint/tools/progress_box.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/elements.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/file/undo_store.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"

namespace paint {

using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::MicroVertexGrid;
using scene::MicroVertexTile;
using scene::PaintScene;

namespace {

// An index outside the list or an empty slot counts as shown, so a face without a valid sub-object
// or material is not left out by this test.
template <class T>
bool ElementShown(ClassArray<T>& list, int i) {
    return i < 0 || i >= list.Count() || !list[i] || list[i]->Visible;
}

// Refills an enumerator with "NoLimits" and one literal caption per element.
template <class T>
void RefillLimitList(const char* name, ClassArray<T>& list) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    e->Clear();
    // Value 0 is the no-limit choice, so element i is stored as i + 1. The dialog loop subtracts
    // one again before applying: "NoLimits" becomes -1 and the first element becomes 0.
    e->Add("NoLimits", 0);
    for (int i = 0; i < list.Count(); ++i) {
        // An empty slot still gets a bare "#" entry, which keeps the list position and the element
        // index in step.
        const std::string caption = std::string("#") + (list[i] ? list[i]->Name.c_str() : "");
        e->Add(caption.c_str(), i + 1);
    }
}

// The adjustments of the program's lifetime, in menu order.
std::vector<std::pair<const char*, BasicLayerOp*>>& LayerOps() {
    // The adjustments live as long as the program, as the other tools do.
    static LayerOpSmooth smooth;
    static LayerOpSharpen sharpen;
    static CorrectHSV hsv;
    static CorrectCMYK cmyk;
    static TransformColorSpace colorSpace;
    static CorrectBrightContrast brightContrast;
    static CorrectRGB rgb;
    static CorrectGamma gamma;
    // The table holds pointers to the statics above, so the dialog, the preview query and the
    // registration all see the same objects and their state.
    static std::vector<std::pair<const char*, BasicLayerOp*>> ops = {
        {"LayerOpSmooth", &smooth},
        {"LayerOpSharpen", &sharpen},
        {"CorrectHSV", &hsv},
        {"CorrectCMYK", &cmyk},
        {"TransformColorSpace", &colorSpace},
        {"CorrectBrightContrast", &brightContrast},
        {"CorrectRGB", &rgb},
        {"CorrectGamma", &gamma},
    };
    return ops;
}

// Zero stands for a face without usable micro-vertices, and callers take it as the sign to skip
// the face.
int PatchSize(const FacePatch& f) { return f.MicroVertices && f.Width > 0 && f.Height > 0 ? f.Width * f.Height : 0; }

}  // namespace

void BasicLayerOp::AddCommonMembers() {
    AddMember<_bool>(&ApplyToFrozenAreas, "ApplyToFrozenAreas", "bool", sizeof(bool));
    AddMember<_bool>(&ApplyToHiddenFaces, "ApplyToHiddenFaces", "bool", sizeof(bool));
    AddMember<_bool>(&ApplyToAllLayers, "ApplyToAllLayers", "bool", sizeof(bool));
    // The two lists are only made known by name here. Their entries depend on the scene and are
    // filled each time the dialog command starts.
    EnumeratorRegistry::GetOrCreate("OBJSLIST");
    EnumeratorRegistry::GetOrCreate("MTLSLIST");
    AddIndexMember(&LimitByObject, "LimitByObject", "OBJSLIST");
    AddIndexMember(&LimitByMaterial, "LimitByMaterial", "MTLSLIST");
    AddMember<_bool>(&Preview, "Preview", "bool", sizeof(bool));
}

void BasicLayerOp::AddSliderMember(float* value, const char* name, float minimum, float maximum, float third) {
    GetTypeHandler<CtrlFSlider>();
    AddMember<CtrlFSlider>(value, name, "float", sizeof(float), new FloatSliderRange{minimum, maximum, third, 1.0f, 0});
}

float BasicLayerOp::FaceFreeze(const PaintTarget& p) const {
    return ApplyToFrozenAreas || !p.MicroVertex ? 0.0f : p.MicroVertex->Freeze;
}

// The stored weight is an integer scaled to 0..1, so 65535 gives 1.0 and 13107 gives 0.2. A target
// without a texel counts as unfrozen.
float BasicLayerOp::TexelFreeze(const TexelTarget& t) const {
    return ApplyToFrozenAreas || !t.Tile ? 0.0f : float(t.Tile->Freeze) / 65535.0f;
}

void BasicLayerOp::RunMenuCommand(int i) { RunLayerOpDialog(i); }

void BasicLayerOp::Apply() {
    PrepareRun();
    ApplyLayerOp();
    FinishRun();
    // The capture was taken before the layers changed, so it is dropped and cannot be recoloured a
    // second time.
    PreviewGrid.Clear();
}

// Pops the newest mark and undoes until the store's cursor is back at it. With a mark of 7 and a
// cursor of 10, records are undone until the cursor is 7 or less.
bool BasicLayerOp::UndoLastStep() {
    if (stepMarks.empty()) return false;
    const int mark = stepMarks.back();
    stepMarks.pop_back();
    // A layer's step may be filed as several records (faces, tiles and the
    // marker joining them): all of them go.
    for (int cursor = scene::UndoStore().cursor; cursor > mark; cursor = scene::UndoStore().cursor) {
        // An undo that does not lower the cursor ends the loop, which would otherwise never
        // finish.
        scene::UndoStep();
        if (scene::UndoStore().cursor >= cursor) break;
    }
    return true;
}

// Cancel only closes the dialog: steps already applied stay in the scene, and taking them back is
// the work of the Undo button.
void BasicLayerOp::RunLayerOpDialog(int) {
    PaintScene& s = scene::AppScene;
    PreviewDirty = true;
    AppliedSteps = 0;
    // Marks from an earlier dialog run are forgotten, so Undo reaches back no further than this
    // one.
    stepMarks.clear();
    RefillLimitList("OBJSLIST", s.SubObjects);
    RefillLimitList("MTLSLIST", s.Materials);
    static const char* const kThree[] = {"Ok", "Apply", "Cancel"};
    static const char* const kFour[] = {"Ok", "Apply", "Undo", "Cancel"};
    for (;;) {
        DialogOpen = true;
        PreviewDirty = true;
        // The Undo button is offered only once something has been applied. Button 3 therefore
        // means Cancel in the first dialog and Undo in the second.
        const int r = AppliedSteps == 0 ? ui::ShowModalDialogKeys("", GetNameKey(), kThree, 3, 525, this, nullptr, nullptr, 0)
                                        : ui::ShowModalDialogKeys("", GetNameKey(), kFour, 4, 525, this, nullptr, nullptr, 0);
        DialogOpen = false;
        // The stored hash is reset after each round, so no value from the closed dialog is carried
        // into the next one.
        PreviewParamsHash = -1;
        if (r == 1 || r == 2) {
            // The limits are shifted to element indices just for the call and shifted back after
            // it, because the dialog shows them 0 based. An early exit between the two shifts
            // would leave the choice off by one.
            --LimitByMaterial;
            --LimitByObject;
            Apply();
            ++LimitByMaterial;
            ++LimitByObject;
            ++AppliedSteps;
            if (r == 1) break;
            continue;
        }
        // AppliedSteps tells Undo from the three-button Cancel, which also returns 3 and must fall
        // through to the break.
        if (r == 3 && AppliedSteps > 0) {
            UndoLastStep();
            --AppliedSteps;
            continue;
        }
        break;
    }
    PreviewGrid.Clear();
}

// Works layer by layer, and within a layer pass by pass: texel stores first, then faces. Both
// parts of a later pass start from the result of the earlier one.
void BasicLayerOp::ApplyLayerOp() {
    PaintScene& s = scene::AppScene;
    const bool neighbours = NeedsNeighbours();
    std::vector<int> ids;
    if (ApplyToAllLayers) {
        for (int i = 0; i < s.Layers.Count(); ++i)
            if (s.Layers[i] && s.Layers[i]->Visible) ids.push_back(s.Layers[i]->LayerID);
    } else {
        ids.push_back(s.CurrentLayerId);
    }
    // A repeat count below 1 still gives one pass.
    const int passes = RepeatCount < 1 ? 1 : RepeatCount;
    const int faceCount = s.Faces.NValues;
    const int total = int(ids.size()) * passes * faceCount;
    int counter = 0;
    std::vector<uint8_t> marked(size_t(faceCount), 0);
    // One copy per face of the layer data before the pass; an empty copy means that the face had
    // none. The outer vector keeps its size, so pointers into the copies last until a copy is
    // reassigned.
    std::vector<std::vector<LayerMicroVertex>> before(faceCount > 0 ? size_t(faceCount) : 0u);
    for (const int id : ids) {
        // The list is recorded with the current layer it has, not the one lent.
        if (s.LayerListXml.c_str()[0] == '\0') SaveLayerListXml(s, s.LayerListXml);
        const int current = s.CurrentLayerId;
        // The face smoothing reads the layer from CurrentLayerId and not from its target, so the
        // id has to be lent for all passes and restored afterwards.
        s.CurrentLayerId = id;
        scene::OneLayerInfo* layer = s.GetLayerById(id);
        for (int pass = 0; pass < passes; ++pass) {
            // The texel stores.
            for (int rt = 0; rt < s.RenderTargets.Count(); ++rt) {
                MicroVertexGrid* grid = s.GetRenderTargetGrid(rt);
                if (!grid) continue;
                grid->ForEachTile([&](int tx, int ty, MicroVertexTile* tile) {
                    // Only the first pass is recorded: the undo step holds
                    // the layer as it was before the application.
                    // An entry that the pass creates is recorded as absent.
                    if (pass == 0 && (tile->BackupLayer(id, neighbours) || neighbours)) grid->SnapshotTaken = true;
                    // Tools that read neighbours ask for the entry even where the tile lacks the
                    // layer, since colour may spread into it. For the others a tile without the
                    // layer is passed over.
                    scene::TileLayerEntry* entry = tile->FindLayer(s, layer, neighbours);
                    if (!entry) return;
                    bool visited = false;
                    for (int i = 0; i < scene::kTileTexels; ++i) {
                        scene::GridTexel& texel = tile->Texels[i];
                        // A limit of -1 lets everything through; otherwise the texel must carry
                        // exactly that index.
                        if (LimitByMaterial != -1 && texel.Material != LimitByMaterial) continue;
                        if (LimitByObject != -1 && texel.SubObject != LimitByObject) continue;
                        TexelTarget t;
                        t.Tile = &texel;
                        t.Current = t.Start = &entry->Texels[i];
                        // A tile row is 16 texels, so the low four bits of i give the column and
                        // the rest the row. In tile (3, 1), i = 37 is column 5, row 2, which gives
                        // pixel (53, 18).
                        t.PixelX = tx * 16 + (i & 15);
                        t.PixelY = ty * 16 + (i >> 4);
                        t.Layer = layer;
                        t.Grid = grid;
                        AdjustTexel(t);
                        visited = true;
                    }
                    if (visited) grid->MarkTileChanged(tx, ty, *tile);
                    // Comes after the adjustment, so an entry requested above that received no
                    // paint need not stay in the tile.
                    tile->DropLayerIfEmpty(id);
                });
            }
            // The faces: which hold the layer, and their data before the pass.
            for (int f = 0; f < faceCount; ++f) {
                FaceLayerBlock* b = GetFaceLayerData(s, f, id, false);
                const int n = PatchSize(s.Faces[f]);
                // Taken for all faces before any is changed, so the neighbour test below sees the
                // state at the start of the pass. Paint can thus spread by at most one face per
                // pass.
                marked[size_t(f)] = b && b->Data && n > 0;
                if (marked[size_t(f)]) before[size_t(f)].assign(b->Data, b->Data + n);
                else before[size_t(f)].clear();
            }
            // PassBackup serves these pointers to the adjustments; null means that the face had no
            // data of the layer.
            passBackups.assign(size_t(faceCount), nullptr);
            for (int f = 0; f < faceCount; ++f)
                if (!before[size_t(f)].empty()) passBackups[size_t(f)] = before[size_t(f)].data();
            // The faces this pass changes, with their data made where the
            // smoothing spreads into a face without it.
            struct Work {
                int face;
                LayerMicroVertex* data;
                const LayerMicroVertex* start;
                scene::OneLayerInfo* layer;
            };
            std::vector<Work> work;
            for (int f = 0; f < faceCount; ++f) {
                ++counter;
                // Reports once every 2048 faces, first at a count of 2047, to keep the progress
                // display cheap.
                if ((counter & 0x7FF) == 0x7FF) ShowProgress(counter, total, nullptr);
                FacePatch& face = s.Faces[f];
                // A hidden sub-object or material excludes the face whatever ApplyToHiddenFaces
                // says; that option only concerns faces hidden themselves.
                if (!ElementShown(s.SubObjects, face.SubObject) || !ElementShown(s.Materials, face.Material)) continue;
                if (!face.Visible && !ApplyToHiddenFaces) continue;
                if (LimitByMaterial != -1 && face.Material != LimitByMaterial) continue;
                if (LimitByObject != -1 && face.SubObject != LimitByObject) continue;
                const int n = PatchSize(face);
                if (n == 0) continue;
                bool takes = marked[size_t(f)] != 0;
                if (!takes && neighbours) {
                    for (const int nb : {face.NeighbourLeft, face.NeighbourRight, face.NeighbourAbove, face.NeighbourBelow})
                        if (nb != -1 && nb >= 0 && nb < faceCount && marked[size_t(nb)]) takes = true;
                }
                if (!takes) continue;
                if (pass == 0) s.EnsureFaceLayerDataIfPainted(f);
                // Missing data is created here, in the serial loop, so the parallel part below
                // only writes into blocks that already exist.
                FaceLayerBlock* b = GetFaceLayerData(s, f, id, true);
                if (!b || !b->Data) continue;
                const LayerMicroVertex* start = before[size_t(f)].empty() ? nullptr : before[size_t(f)].data();
                work.push_back({f, b->Data, start, b->Layer ? b->Layer : layer});
            }
            // A face whose data this pass made is read by its neighbours as
            // made (the layer's defaults), so that every face of the pass
            // reads only data that no other face of it writes.
            for (const Work& w : work)
                if (!passBackups[size_t(w.face)]) {
                    before[size_t(w.face)].assign(w.data, w.data + PatchSize(s.Faces[w.face]));
                    passBackups[size_t(w.face)] = before[size_t(w.face)].data();
                }
            // Each face appears once in the work list and a task writes only that face's data.
            // Adjustments must read other faces through PassBackup, or the result would depend on
            // the order of the tasks.
            tbb::parallel_for(size_t(0), work.size(), [&](size_t i) {
                const Work& w = work[i];
                FacePatch& face = s.Faces[w.face];
                PaintTarget p;
                p.Face = w.face;
                p.Layer = w.layer;
                int k = 0;
                for (int y = 0; y < face.Height; ++y)
                    for (int x = 0; x < face.Width; ++x, ++k) {
                        p.Column = x;
                        p.Row = y;
                        p.MicroVertex = &face.MicroVertices[k];
                        p.Current = &w.data[k];
                        // Start is null for a face that had no data before the pass, so an
                        // adjustment has to test it before reading.
                        p.Start = w.start ? const_cast<LayerMicroVertex*>(w.start + k) : nullptr;
                        AdjustFaceMicroVertex(p);
                    }
            });
            for (const Work& w : work) DropEmptyFaceLayerBlock(s, w.face, id);
            // The pointers lead into a local vector and must not outlive the pass.
            passBackups.clear();
            if (pass == 0) {
                // The mark is the cursor before the push, which is the position UndoLastStep has
                // to return to. Later passes push nothing and belong to the same step.
                stepMarks.push_back(scene::UndoStore().cursor);
                scene::PushSurfaceUndo(true);
            }
        }
        // The visible result is rebuilt once after the last pass, for every face that holds the
        // layer.
        for (int f = 0; f < faceCount; ++f) {
            if (!s.Faces[f].FindLayerBlock(id)) continue;
            s.SetFaceDirty(f);
            CompositeFaceLayers(s, f);
        }
        s.CurrentLayerId = current;
    }
    if (ui::ShowVoxelsInPaintRoom && ui::opt::ShowBetaTools && voxel::CurrentVolume) ApplyToVolume(ids);
}

void BasicLayerOp::ApplyToVolume(const std::vector<int>& ids) {
    PaintScene& s = scene::AppScene;
    voxel::VolumeObject* volume = voxel::CurrentVolume;
    s.RebuildLayerIndex();
    // Volume smoothing handles a whole layer in one call, so such tools skip the vertex loop
    // below.
    if (SmoothsVolumes()) {
        for (const int id : ids) SmoothVolumeLayer(voxel::CurrentVoxTreeBranch(), id);
        return;
    }
    // The cells first: backing a cell up may touch the table.
    struct CellRef {
        int32_t x, y, z;
    };
    std::vector<CellRef> cells;
    voxel::VolumeObject::CellTable::Iterator it;
    volume->cells.Begin(it);
    while (auto* node = volume->cells.NextNode(it)) {
        const voxel::VoxelCell* cell = node->value;
        if (cell && cell->mesh && cell->mesh->VertexCount() > 0)
            cells.push_back({int32_t(node->key.k1), int32_t(node->key.k2), int32_t(node->key.k3)});
    }
    for (const CellRef& c : cells) {
        // The cell is looked up again by its key, since only keys were kept; its mesh may be
        // absent or empty by now and is tested again.
        voxel::VoxelCell* cell = volume->GetCell(c.x, c.y, c.z, false, true);
        voxel::CellMesh* mesh = cell ? cell->mesh : nullptr;
        if (!mesh || mesh->VertexCount() == 0) continue;
        bool visited = false;
        for (const int id : ids) {
            voxel::CellMeshLayer* layer = mesh->FindLayer(id);
            if (!layer || !mesh->FindLayer(-1)) continue;
            scene::OneLayerInfo* info = s.GetLayerById(id);
            // The two arrays can differ in length, so only vertices that have both a position and
            // a layer colour are visited.
            const int n = std::min(mesh->VertexCount(), layer->Colors.Count());
            for (int v = 0; v < n; ++v) {
                // A vertex is dressed up as a texel so that AdjustTexel serves both. Only the
                // colour is copied back; the null grid tells the adjustment that there are no grid
                // neighbours.
                scene::GridTexel texel{};
                texel.Freeze = mesh->vertices[v].freeze;
                scene::TileLayerTexel sample{};
                sample.Colour = layer->Colors[v];
                TexelTarget t;
                t.Tile = &texel;
                t.Current = t.Start = &sample;
                t.Layer = info;
                t.Grid = nullptr;
                AdjustTexel(t);
                layer->Colors[v] = sample.Colour;
                visited = true;
            }
        }
        // Done once per cell after all layers, and not at all for a cell in which no vertex was
        // visited.
        if (visited) {
            mesh->SyncColorLayers();
            volume->MarkCellChanged(c.x, c.y, c.z, false, false);
        }
    }
}

bool LayerOpPreviewShown() {
    for (auto& entry : LayerOps())
        if (entry.second->DialogOpen && entry.second->Preview) return true;
    return false;
}

void RegisterLayerOps() {
    // Registration follows the table, so the order of its entries is the order of the tools.
    for (auto& [key, op] : LayerOps()) RegisterTool(op, key);
}

}  // namespace paint
