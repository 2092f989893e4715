#include "paint/layer_ops.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ClassEngine/members.h"
#include "ClassEngine/slider_range.h"
#include "paint/colour_adjustments.h"
#include "paint/layer_smoothing.h"
#include "paint/layers.h"
#include "paint/progress_box.h"
#include "paint/tool_registry.h"
#include "scene/elements.h"
#include "scene/layer_info.h"
#include "scene/micro_vertex_grid.h"
#include "scene/paint_scene.h"
#include "scene/paint_undo.h"
#include "scene/patch_micro_vertex.h"
#include "scene/undo_store.h"
#include "ui/modal_dialog.h"

namespace paint {

using scene::FaceLayerBlock;
using scene::FacePatch;
using scene::LayerMicroVertex;
using scene::MicroVertexGrid;
using scene::MicroVertexTile;
using scene::PaintScene;

namespace {

template <class T>
bool ElementShown(ClassArray<T>& list, int i) {
    return i < 0 || i >= list.Count() || !list[i] || list[i]->Visible;
}

// Refills an enumerator with "NoLimits" and one literal caption per element.
template <class T>
void RefillLimitList(const char* name, ClassArray<T>& list) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    e->Clear();
    e->Add("NoLimits", 0);
    for (int i = 0; i < list.Count(); ++i) {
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

int PatchSize(const FacePatch& f) { return f.MicroVertices && f.Width > 0 && f.Height > 0 ? f.Width * f.Height : 0; }

}  // namespace

void BasicLayerOp::AddCommonMembers() {
    AddMember<_bool>(&ApplyToFrozenAreas, "ApplyToFrozenAreas", "bool", sizeof(bool));
    AddMember<_bool>(&ApplyToHiddenFaces, "ApplyToHiddenFaces", "bool", sizeof(bool));
    AddMember<_bool>(&ApplyToAllLayers, "ApplyToAllLayers", "bool", sizeof(bool));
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

float BasicLayerOp::TexelFreeze(const TexelTarget& t) const {
    return ApplyToFrozenAreas || !t.Tile ? 0.0f : float(t.Tile->Freeze) / 65535.0f;
}

void BasicLayerOp::RunMenuCommand(int i) { RunLayerOpDialog(i); }

void BasicLayerOp::Apply() {
    PrepareRun();
    ApplyLayerOp();
    FinishRun();
}

bool BasicLayerOp::UndoLastStep() {
    if (stepMarks.empty()) return false;
    const int mark = stepMarks.back();
    stepMarks.pop_back();
    // A layer's step may be filed as several records (faces, tiles and the
    // marker joining them): all of them go.
    for (int cursor = scene::UndoStore().cursor; cursor > mark; cursor = scene::UndoStore().cursor) {
        scene::UndoStep();
        if (scene::UndoStore().cursor >= cursor) break;
    }
    return true;
}

void BasicLayerOp::RunLayerOpDialog(int) {
    PaintScene& s = scene::AppScene;
    PreviewDirty = true;
    AppliedSteps = 0;
    stepMarks.clear();
    RefillLimitList("OBJSLIST", s.SubObjects);
    RefillLimitList("MTLSLIST", s.Materials);
    static const char* const kThree[] = {"Ok", "Apply", "Cancel"};
    static const char* const kFour[] = {"Ok", "Apply", "Undo", "Cancel"};
    for (;;) {
        DialogOpen = true;
        PreviewDirty = true;
        const int r = AppliedSteps == 0 ? ui::ShowModalDialogKeys("", GetNameKey(), kThree, 3, 525, this, nullptr, nullptr, 0)
                                        : ui::ShowModalDialogKeys("", GetNameKey(), kFour, 4, 525, this, nullptr, nullptr, 0);
        DialogOpen = false;
        PreviewParamsHash = -1;
        if (r == 1 || r == 2) {
            --LimitByMaterial;
            --LimitByObject;
            Apply();
            ++LimitByMaterial;
            ++LimitByObject;
            ++AppliedSteps;
            if (r == 1) break;
            continue;
        }
        if (r == 3 && AppliedSteps > 0) {
            UndoLastStep();
            --AppliedSteps;
            continue;
        }
        break;
    }
}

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
    const int passes = RepeatCount < 1 ? 1 : RepeatCount;
    const int faceCount = s.Faces.NValues;
    const int total = int(ids.size()) * passes * faceCount;
    int counter = 0;
    std::vector<uint8_t> marked(size_t(faceCount), 0);
    std::vector<std::vector<LayerMicroVertex>> before(faceCount > 0 ? size_t(faceCount) : 0u);
    for (const int id : ids) {
        // The list is recorded with the current layer it has, not the one lent.
        if (s.LayerListXml.c_str()[0] == '\0') SaveLayerListXml(s, s.LayerListXml);
        const int current = s.CurrentLayerId;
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
                    scene::TileLayerEntry* entry = tile->FindLayer(s, layer, neighbours);
                    if (!entry) return;
                    bool visited = false;
                    for (int i = 0; i < scene::kTileTexels; ++i) {
                        scene::GridTexel& texel = tile->Texels[i];
                        if (LimitByMaterial != -1 && texel.Material != LimitByMaterial) continue;
                        if (LimitByObject != -1 && texel.SubObject != LimitByObject) continue;
                        TexelTarget t;
                        t.Tile = &texel;
                        t.Current = t.Start = &entry->Texels[i];
                        t.PixelX = tx * 16 + (i & 15);
                        t.PixelY = ty * 16 + (i >> 4);
                        t.Layer = layer;
                        t.Grid = grid;
                        AdjustTexel(t);
                        visited = true;
                    }
                    if (visited) grid->MarkTileChanged(tx, ty, *tile);
                    tile->DropLayerIfEmpty(id);
                });
            }
            // The faces: which hold the layer, and their data before the pass.
            for (int f = 0; f < faceCount; ++f) {
                FaceLayerBlock* b = GetFaceLayerData(s, f, id, false);
                const int n = PatchSize(s.Faces[f]);
                marked[size_t(f)] = b && b->Data && n > 0;
                if (marked[size_t(f)]) before[size_t(f)].assign(b->Data, b->Data + n);
                else before[size_t(f)].clear();
            }
            passBackups.assign(size_t(faceCount), nullptr);
            for (int f = 0; f < faceCount; ++f)
                if (!before[size_t(f)].empty()) passBackups[size_t(f)] = before[size_t(f)].data();
            for (int f = 0; f < faceCount; ++f) {
                ++counter;
                if ((counter & 0x7FF) == 0x7FF) ShowProgress(counter, total, nullptr);
                FacePatch& face = s.Faces[f];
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
                FaceLayerBlock* b = GetFaceLayerData(s, f, id, true);
                if (!b || !b->Data) continue;
                const LayerMicroVertex* start = before[size_t(f)].empty() ? nullptr : before[size_t(f)].data();
                PaintTarget p;
                p.Face = f;
                p.Layer = b->Layer ? b->Layer : layer;
                int k = 0;
                for (int y = 0; y < face.Height; ++y)
                    for (int x = 0; x < face.Width; ++x, ++k) {
                        p.Column = x;
                        p.Row = y;
                        p.MicroVertex = &face.MicroVertices[k];
                        p.Current = &b->Data[k];
                        p.Start = start ? const_cast<LayerMicroVertex*>(start + k) : nullptr;
                        AdjustFaceMicroVertex(p);
                    }
                DropEmptyFaceLayerBlock(s, f, id);
            }
            passBackups.clear();
            if (pass == 0) {
                stepMarks.push_back(scene::UndoStore().cursor);
                scene::PushSurfaceUndo(true);
            }
        }
        for (int f = 0; f < faceCount; ++f) {
            if (!s.Faces[f].FindLayerBlock(id)) continue;
            s.SetFaceDirty(f);
            CompositeFaceLayers(s, f);
        }
        s.CurrentLayerId = current;
    }
}

BasicLayerOp* FindLayerOp(const char* name) {
    for (auto& [key, op] : LayerOps())
        if (std::strcmp(key, name) == 0) return op;
    return nullptr;
}

void RegisterLayerOps() {
    for (auto& [key, op] : LayerOps()) RegisterTool(op, key);
}

}  // namespace paint
