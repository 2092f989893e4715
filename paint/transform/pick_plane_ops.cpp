// The eyedropper (the pick tool and the colour, depth and layer pick
// commands) and the plane tool's fit and pull. Their per-sample operations
// add into shared sums under one spin lock; the passes that sum also switch
// "UseMultiCore" off while they run.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "ClassEngine/spinlock.h"
#include "app/startup/app_main.h"
#include "app/input/input_queries.h"
#include "paint/layers/layers.h"
#include "paint/pens/colour_ops.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/screen_area.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/transform/pick_plane_tools.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"

namespace paint {

using comms::cVec3;

namespace {

// Each operation works out its values first and takes this lock just for the update of the shared
// sums.
std::atomic<uint8_t> SumLock{0};

scene::PaintScene& Scene() { return StrokeScene(); }

// The brush value |pen shape depth| at the sample, 0 outside the brush.
float BrushValue(float u, float v) {
    // The absolute value lets a pen shape with negative depth pick as strongly as one with
    // positive depth. PlaneWeight keeps the sign instead.
    if (!InPenDisc(u, v)) return 0.0f;
    return std::fabs(PenShapeDepth(u, v));
}

// Colour and relief into the sums: weighted, or the sample nearest the
// brush centre alone.
void AddColour(const float c[4], float h, float w, float distance) {
    PickSums& p = PickAccumulators();
    SpinLock::Scoped hold(&SumLock);
    // Central mode replaces the stored sample and ignores w. The weight of 1 makes the later
    // division in FinishColourPick leave colour and relief unweighted, and the strict comparison
    // keeps the first of two equally near samples.
    if (ui::opt::PickFromCentralPoint) {
        if (distance < p.nearest) {
            p.nearest = distance;
            for (int k = 0; k < 4; ++k) p.colour[k] = c[k];
            p.weight = 1;
            p.depth = h;
        }
        return;
    }
    // Weighted sums, turned into a mean by FinishColourPick. A channel of 100 at weight 1 and one
    // of 200 at weight 0.5 sum to 200 over 1.5, which gives about 133.
    for (int k = 0; k < 4; ++k) p.colour[k] += c[k] * w;
    p.weight += w;
    p.depth += h * w;
}

// Packed red 16-23, green 8-15, blue 0-7 with the specular byte: blue,
// green, red (the pen colours' order), specular 0..255.
void TexelColour(uint32_t packed, float specular, float out[4]) {
    // For example 0x00FF8000 with specular 40 becomes 0, 128, 255, 40. The top byte is not read
    // here; PickColorTexel uses it as the weight's alpha.
    out[0] = float(packed & 0xFF);
    out[1] = float((packed >> 8) & 0xFF);
    out[2] = float((packed >> 16) & 0xFF);
    out[3] = specular;
}

void OfferLayer(int id, float weight) {
    PickSums& p = PickAccumulators();
    SpinLock::Scoped hold(&SumLock);
    // Strictly greater, so on a tie the layer offered first stays. The test and both writes sit
    // under one lock, so weight and id belong to the same sample.
    if (weight > p.bestLayerWeight) {
        p.bestLayerWeight = weight;
        p.pickedLayer = id;
    }
}

// Saved and put back on every way out.
template <class T>
struct Keep {
    T& ref;
    T saved;
    explicit Keep(T& r) : ref(r), saved(r) {}
    Keep(T& r, T now) : ref(r), saved(r) { r = now; }
    ~Keep() { ref = saved; }
};

// The picked colour into the pen: slot 0, or 1 for the right button.
void TakePickedColour(int slot) {
    const PickSums& p = PickAccumulators();
    // Expects colours already brought down by FinishColourPick, so it has to run after that call
    // has returned true.
    SetPenColor(slot, p.colour[0], p.colour[1], p.colour[2], 1.0f);
}

// The pen depth from the picked relief, when asked for and possible.
void TakePickedDepth(float relief) {
    const float unit = PenDepthUnit();
    // A relief of 0 leaves the pen depth as it was, and a unit of 0 means PenDepthUnit had no
    // usable scale, so the division is skipped. A relief of -1.5 with a unit of 5 gives a degree
    // of 0.3; the sign is dropped.
    if (ui::opt::PickDepthToo && ui::opt::EnableChannels[0] && relief != 0 && unit != 0)
        ui::opt::GeneralPen.DeepDegree = std::fabs(relief) / unit;
}

// Divides the colour sums by the weight and 255; the relief times the depth
// scale. False when nothing was picked.
bool FinishColourPick(float* relief) {
    PickSums& p = PickAccumulators();
    // Written as a negated comparison so that a NaN weight also counts as nothing picked. The
    // relief is then left unwritten and the sums unchanged.
    if (!(p.weight > 0)) return false;
    *relief = p.depth / p.weight * LayerDepthScale(Scene());
    // Divides in place, so it may run once per pick: a second call would scale the colour down
    // again. The specular in the fourth entry is scaled along with the colour.
    for (float& c : p.colour) c /= p.weight * 255.0f;
    return true;
}

// The pen's positions on the surface point under the pointer while a
// command picks; the stroke state comes back afterwards.
struct DabAtPointer {
    // The member initialiser copies the stroke before the constructor body moves the pen, so the
    // destructor puts back the state from before the pick.
    StrokeState saved = Stroke;
    DabAtPointer() {
        scene::PaintScene& s = scene::AppScene;
        // Without a surface hit the pen positions stay those of the last dab.
        if (s.PenHit.Hit) ApplyPenDab(s, ui::opt::GeneralPen.PenRadius);
        // Previous and current point coincide, so the pick does not span the way from an earlier
        // dab.
        Stroke.PrevPoint = Stroke.CurPoint;
    }
    ~DabAtPointer() { Stroke = saved; }
};

// The layer's block of the face, or null.
const scene::LayerMicroVertex* LayerSample(scene::PaintScene& s, int face, int layerId, int row, int column) {
    // Face, row and column are checked against the patch before the data is indexed. The block is
    // stored row by row: at width 8, row 2 and column 3 is entry 19.
    if (face < 0 || face >= s.Faces.NValues) return nullptr;
    const scene::FacePatch& f = s.Faces[face];
    const scene::FaceLayerBlock* b = GetFaceLayerData(s, face, layerId, false);
    if (!b || !b->Data || column < 0 || row < 0 || column >= f.Width || row >= f.Height) return nullptr;
    return &b->Data[row * f.Width + column];
}

}  // namespace

// One set of sums for all picks, so two picks cannot overlap. Each pick resets it, runs its pass
// and reads the result before the next one starts.
PickSums& PickAccumulators() {
    static PickSums sums;
    return sums;
}

// Takes no lock, so it belongs before a pass, not inside one.
void ResetPickSums() { PickAccumulators() = PickSums(); }

float PenDepthUnit() {
    const scene::PaintScene& s = Scene();
    const float scale = s.DisplayScale;
    if (!(scale > 0) || !std::isfinite(scale)) return 0.0f;
    return ui::opt::GeneralPen.PenRadius * LayerDepthScale(s) / scale;
}

// ---- the per-sample picks

float PickColorSample(float, void* target, float, float) {
    // The result leaves through the shared sums; the return value is 0 on every path.
    PaintTarget& t = *static_cast<PaintTarget*>(target);
    if (!t.MicroVertex) return 0.0f;
    const float a = BrushValue(t.PenX, t.PenY);
    if (a <= 0) return 0.0f;
    float c[4], packed[4];
    float h = 0;
    // The relief is the part of the layer's displacement along the surface normal. It comes from
    // the current layer even when the colour is picked from all layers, and is 0 without one.
    if (t.Current) h = t.Current->Displacement.Dot(t.MicroVertex->Normal);
    if (ui::opt::PickFromAllLayers) {
        UnpackColor(t.MicroVertex->Color, packed);
    } else {
        if (!t.Current) return 0.0f;
        UnpackColor(t.Current->Color, packed);
    }
    // Swaps the first and third channel so the sums hold the same order that TexelColour produces.
    c[0] = packed[2], c[1] = packed[1], c[2] = packed[0], c[3] = packed[3];
    AddColour(c, h, a, std::sqrt(t.PenX * t.PenX + t.PenY * t.PenY));
    return 0.0f;
}

float PickColorTexel(float, void* target, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(target);
    const float a = BrushValue(t.PenX, t.PenY);
    if (a <= 0) return 0.0f;
    float c[4], h = 0, w = a;
    if (ui::opt::PickFromAllLayers) {
        if (!t.Tile) return 0.0f;
        TexelColour(t.Tile->Colour, float(std::clamp(t.Tile->Specular, 0, 255)), c);
        h = t.Tile->Depth;
    } else {
        if (!t.Current) return 0.0f;
        TexelColour(t.Current->Colour, float(t.Current->Specular), c);
        h = t.Current->Depth;
        // A single layer's texel counts by its alpha as well: brush value 0.8 at alpha 128 weighs
        // about 0.4. A fully transparent texel is dropped, so its stored colour cannot tint the
        // mean.
        w = a * float(t.Current->Colour >> 24) / 255.0f;
        if (w <= 0) return 0.0f;
    }
    AddColour(c, h, w, std::sqrt(t.PenX * t.PenX + t.PenY * t.PenY));
    return 0.0f;
}

float PickDepthSample(float, void* target, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(target);
    const float u = PenDepthUnit();
    if (!t.MicroVertex || !t.Current || !(u > 0) || BrushValue(t.PenX, t.PenY) <= 0) return 0.0f;
    const float v = std::fabs(t.Current->Displacement.Dot(t.MicroVertex->Normal) * LayerDepthScale(Scene())) / u;
    PickSums& p = PickAccumulators();
    SpinLock::Scoped hold(&SumLock);
    // The depth picks use the weight field for the largest depth found, in units of PenDepthUnit,
    // not for a sum. PickDepthCommand reads it back from there.
    p.weight = std::max(p.weight, v);
    return 0.0f;
}

float PickDepthTexel(float, void* target, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(target);
    const float u = PenDepthUnit();
    if (!t.Current || !(u > 0) || BrushValue(t.PenX, t.PenY) <= 0) return 0.0f;
    const float v = std::fabs(t.Current->Depth * LayerDepthScale(Scene())) / u;
    PickSums& p = PickAccumulators();
    SpinLock::Scoped hold(&SumLock);
    p.weight = std::max(p.weight, v);
    return 0.0f;
}

float PickLayerSample(float, void* target, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(target);
    const float a = BrushValue(t.PenX, t.PenY);
    if (a <= PickAccumulators().bestLayerWeight) return 0.0f;
    scene::PaintScene& s = Scene();
    // Walks from the end of the list and stops at the first visible layer with opacity above 0.01,
    // so this sample offers at most one layer. An almost clear layer lets the search go on to the
    // ones before it.
    for (int i = s.Layers.NValues - 1; i >= 0; --i) {
        const scene::OneLayerInfo* layer = s.Layers[i];
        if (!layer || !layer->Visible) continue;
        const scene::LayerMicroVertex* m = LayerSample(s, t.Face, layer->LayerID, t.Row, t.Column);
        if (m && m->Opacity > 0.01f) {
            OfferLayer(layer->LayerID, a * m->Opacity);
            break;
        }
    }
    return 0.0f;
}

float PickLayerTexel(float, void* target, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(target);
    const float a = BrushValue(t.PenX, t.PenY);
    // Alpha can only lower the brush value, so a sample that does not beat the best weight already
    // cannot win and the layer search is skipped. A negative pixel is refused because division and
    // remainder would not give a valid tile position.
    if (a <= PickAccumulators().bestLayerWeight || !t.Grid || t.PixelX < 0) return 0.0f;
    const scene::MicroVertexTile* tile = t.Grid->TileAt(t.PixelX / scene::kTileSide, t.PixelY / scene::kTileSide);
    if (!tile) return 0.0f;
    // Position inside the tile, row by row. Taking a side of 8 as an example, pixel (19, 10) lies
    // in tile (2, 1) at row 2, column 3, index 19.
    const int index = (t.PixelY % scene::kTileSide) * scene::kTileSide + t.PixelX % scene::kTileSide;
    for (int i = tile->Entries.NValues - 1; i >= 0; --i) {
        const scene::TileLayerEntry* e = tile->Entries[i];
        if (!e) continue;
        const uint32_t alpha = e->Texels[index].Colour >> 24;
        if (alpha != 0) {
            OfferLayer(e->LayerID, a * float(alpha) / 255.0f);
            break;
        }
    }
    return 0.0f;
}

// ---- the pick tool

void PickTool::ProcessInput() {
    const app::FrameState& f = app::Frame();
    if (!scene::AppScene.PenHit.Hit || !(f.buttons[0] || f.buttons[1]) || app::IsUiCapturingInput()) return;
    ResetPickSums();
    {
        // The pass runs with both modes at 0. The enclosing block puts modes and multi-core
        // setting back before the pen is changed.
        Keep<int> mode(StrokeMode, 0), shape(ShapeMode, 0);
        Keep<bool> multi(ui::opt::UseMultiCore, false);
        RunModificator(PickColorSample, false, false);
    }
    float relief = 0;
    if (!FinishColourPick(&relief)) return;
    // The left button wins when both are held: slot 1 is used for the right button alone.
    TakePickedColour(f.buttons[1] && !f.buttons[0] ? 1 : 0);
    if (f.buttons[0]) ui::opt::GeneralPen.SpecularDegree = 1.0f;
    TakePickedDepth(relief);
}

void PickTool::DoDab(float x, float y, float width, float height) {
    ResetPickSums();
    const Rect rect{x, y, width, height};
    CollectFacesInRect(rect);
    {
        Keep<bool> multi(ui::opt::UseMultiCore, false);
        ApplyDabPass(PickColorSample, rect, 0, false);
    }
    float relief = 0;
    if (!FinishColourPick(&relief)) return;
    const PickSums& p = PickAccumulators();
    // An area pick writes colour and specular straight into the pen; the pen's depth degree stays
    // as it was.
    ui::opt::GeneralPen.Color[0] = p.colour[0];
    ui::opt::GeneralPen.Color[1] = p.colour[1];
    ui::opt::GeneralPen.Color[2] = p.colour[2];
    ui::opt::GeneralPen.Color[3] = 1.0f;
    ui::opt::GeneralPen.SpecularDegree = p.colour[3];
}

// ---- the pick commands

// Every sub-object, material and face patch counts as shown while the
// colour command picks; all come back as they were.
struct AllShown {
    scene::PaintScene& s;
    std::vector<uint8_t> faces, materials, subObjects;
    template <class List>
    static void Show(List& list, std::vector<uint8_t>& kept) {
        for (int i = 0; i < list.Count(); ++i) {
            // A null entry stores 0 too, so that positions in the kept list match positions in the
            // scene list when PutBack walks both.
            kept.push_back(list[i] && list[i]->Visible);
            if (list[i]) list[i]->Visible = true;
        }
    }
    template <class List>
    static void PutBack(List& list, const std::vector<uint8_t>& kept) {
        // Bounded by both lengths, so a list that changed size in between is not read past either
        // end.
        for (int i = 0; i < list.Count() && size_t(i) < kept.size(); ++i)
            if (list[i]) list[i]->Visible = kept[size_t(i)] != 0;
    }
    explicit AllShown(scene::PaintScene& scene) : s(scene) {
        Show(s.SubObjects, subObjects);
        Show(s.Materials, materials);
        for (int i = 0; i < s.Faces.NValues; ++i) faces.push_back(s.Faces[i].Visible), s.Faces[i].Visible = 1;
    }
    ~AllShown() {
        PutBack(s.SubObjects, subObjects);
        PutBack(s.Materials, materials);
        for (int i = 0; i < s.Faces.NValues && size_t(i) < faces.size(); ++i) s.Faces[i].Visible = faces[size_t(i)];
    }
};

void PickColorCommand() {
    scene::PaintScene& s = scene::AppScene;
    const app::FrameState& f = app::Frame();
    float relief = 0;
    {
        // Lives until the end of this block, so both the surface lookup and the sampling see
        // everything shown. The early return inside the block restores the visibility as well.
        const AllShown shown(s);
        // The surface under the pointer as the active tool sees it with
        // everything shown.
        BasicTool* active = GetActiveTool();
        float pointer[2] = {0, 0};
        app::GetCursorPos2D(pointer);
        // Must come before DabAtPointer, which places the pen from the scene's hit. GetActiveTool
        // never returns null, so no check is needed.
        active->PickAt(pointer[0], pointer[1]);
        if (!(f.buttons[0] || f.buttons[1]) && active == &GetPickTool()) return;  // the tool picks by itself
        ResetPickSums();
        {
            Keep<bool> multi(ui::opt::UseMultiCore, false);
            DabAtPointer dab;
            RunModificator(PickColorSample, false, false);
        }
    }
    if (!FinishColourPick(&relief)) return;
    const PickSums& p = PickAccumulators();
    if (ui::opt::EnableChannels[3]) ui::opt::GeneralPen.SpecularDegree = p.colour[3];
    // Here the right button decides even when the left is held too, unlike in
    // PickTool::ProcessInput.
    TakePickedColour(f.buttons[1] ? 1 : 0);
    // The pen keeps no colour operation of its own (the colour tool's
    // operation belongs to that tool), so a left-button pick always serves
    // the plain pen: it takes the picked specular.
    if (f.buttons[0]) ui::opt::GeneralPen.SpecularDegree = p.colour[3];
    TakePickedDepth(relief);
}

bool PickDepthCommand(float* depth) {
    // Layer ids of 0 and below have no depth to pick. On every false return the caller's depth
    // value is left untouched.
    if (Scene().CurrentLayerId <= 0) return false;
    ResetPickSums();
    {
        Keep<bool> multi(ui::opt::UseMultiCore, false);
        DabAtPointer dab;
        RunModificator(PickDepthSample, false, false);
    }
    const float v = PickAccumulators().weight;
    if (!(v > 0)) return false;
    if (depth) *depth = v;
    return true;
}

void PickLayerCommand() {
    ResetPickSums();
    {
        Keep<bool> multi(ui::opt::UseMultiCore, false);
        DabAtPointer dab;
        RunModificator(PickLayerSample, false, false);
    }
    scene::PaintScene& s = Scene();
    const int id = PickAccumulators().pickedLayer;
    // An id of -1 means no sample offered a layer. Picking the layer that is already current ends
    // here as well, without a hint.
    if (id == -1 || id == s.CurrentLayerId) return;
    const scene::OneLayerInfo* layer = s.GetLayerById(id);
    if (!layer) return;
    SetCurrentLayer(s, id);
    const std::string hint = std::string(ui::GetLocalizedText("LAYER_PICKED")) + " " + layer->Name.c_str();
    ui::ShowTimedHint(hint.c_str(), 1000);
}

// The frame step's requests: served with a surface point under the pointer
// and Ctrl up; the colour request picks from every layer.
void PickColor() {
    if (!scene::AppScene.PenHit.Hit || app::IsCtrlPressed()) return;
    Keep<bool> all(ui::opt::PickFromAllLayers, true);
    PickColorCommand();
}

bool PickDepth(float* depth) {
    if (!scene::AppScene.PenHit.Hit || app::IsCtrlPressed()) return false;
    return PickDepthCommand(depth);
}

void PickLayer() {
    if (!scene::AppScene.PenHit.Hit || app::IsCtrlPressed()) return;
    PickLayerCommand();
}

// ---- the plane tool

namespace {

// The sample's weight: (1 - freeze) x the pen shape's depth, 0 outside.
float PlaneWeight(float u, float v, float freeze) {
    // A shape depth of 0.8 at freeze 0.25 weighs 0.6, and a fully frozen sample weighs 0. The sign
    // of the shape is kept, so the result can be negative; the fit and move operations drop
    // weights of 0 or less.
    if (!InPenDisc(u, v)) return 0.0f;
    return (1.0f - std::clamp(freeze, 0.0f, 1.0f)) * PenShapeDepth(u, v);
}

void AddNormal(const cVec3& n, float w) {
    if (w <= 0) return;
    SpinLock::Scoped hold(&SumLock);
    CurrentPlane().normal += n * w;
}

void AddOffset(float np, float w) {
    if (w <= 0) return;
    PlaneFit& p = CurrentPlane();
    SpinLock::Scoped hold(&SumLock);
    // With a shape mode the offset is the highest projection found. The weight stays 0, which
    // tells FitPlane to skip the mean and the extrusion.
    if (ShapeMode != 0) {
        p.offset = std::max(p.offset, np);
        p.weight = 0;
    } else {
        p.offset += np * w;
        p.weight += w;
    }
}

// The move towards the plane, one-sided when asked, scaled by the degree
// and divided by the layer's depth transparency; false when dropped.
bool PlaneDelta(cVec3& delta) {
    const PlaneFit& p = CurrentPlane();
    if (p.oneSided) {
        const float along = delta.Dot(p.normal);
        // Mode 2 keeps moves along the plane normal, the other modes keep moves against it. With
        // normal (0, 0, 1) a delta of (0, 0, -2) is dropped in mode 2 and kept in mode 1.
        if (PlaneMode == 2 ? along < 0 : along > 0) return false;
    }
    // The cap keeps the scaled move from passing the plane before the layer's transparency is
    // applied. Degree 0.8 at pressure 1.5 gives 1, and a transparency of 0.5 then doubles the
    // delta. A transparency of 0 counts as 1 to avoid dividing by zero.
    const float s = std::min(1.0f, PlaneDegree * Stroke.PressureScale);
    const float k = p.depthTransparency != 0 ? p.depthTransparency : 1.0f;
    delta = delta * (s / k);
    return true;
}

void RunOverDab(PointOperation op) { RunModificator(op, false, false); }

// Held outside the functions because the pass runners are plain function pointers and cannot carry
// a rectangle. DoDab must set it before any area pass runs.
Rect AreaRect;
void RunOverArea(PointOperation op) { ApplyDabPass(op, AreaRect, 0, false); }

}  // namespace

// The plane outlives a single step: a zero normal means it is not fitted yet, any other normal is
// reused by the following steps of the stroke.
PlaneFit& CurrentPlane() {
    static PlaneFit plane;
    return plane;
}

float PlaneFitNormal(float, void* target, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(target);
    if (!t.MicroVertex) return 0.0f;
    AddNormal(t.MicroVertex->Normal, PlaneWeight(t.PenX, t.PenY, t.MicroVertex->Freeze));
    return 0.0f;
}

float PlaneFitNormalTexel(float, void* target, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(target);
    // The tile stores freeze in 16 bits, so 65535 is fully frozen. A texel without a tile counts
    // as not frozen.
    const float freeze = t.Tile ? float(t.Tile->Freeze) / 65535.0f : 0.0f;
    AddNormal(t.Normal, PlaneWeight(t.PenX, t.PenY, freeze));
    return 0.0f;
}

float PlaneFitOffset(float, void* target, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(target);
    if (!t.MicroVertex) return 0.0f;
    AddOffset(CurrentPlane().normal.Dot(t.MicroVertex->Position), PlaneWeight(t.PenX, t.PenY, t.MicroVertex->Freeze));
    return 0.0f;
}

float PlaneFitOffsetTexel(float, void* target, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(target);
    const float freeze = t.Tile ? float(t.Tile->Freeze) / 65535.0f : 0.0f;
    // The relief surface, not the base: the base position raised along its normal by the layer's
    // depth.
    const cVec3 p = t.Position + t.Normal * (t.Current ? t.Current->Depth : 0.0f);
    AddOffset(CurrentPlane().normal.Dot(p), PlaneWeight(t.PenX, t.PenY, freeze));
    return 0.0f;
}

float PlaneMoveSample(float, void* target, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(target);
    if (!t.MicroVertex || !t.Current) return 0.0f;
    const float w = PlaneWeight(t.PenX, t.PenY, t.MicroVertex->Freeze);
    if (w <= 0) return 0.0f;
    const PlaneFit& p = CurrentPlane();
    // Signed distance from the sample to the plane along the unit normal. With offset 5,
    // projection 3 and weight 0.5 the delta is 1 along the normal, before PlaneDelta scales it.
    const float g = p.offset - p.normal.Dot(t.MicroVertex->Position);
    cVec3 delta = p.normal * (g * w);
    if (!PlaneDelta(delta)) return 0.0f;
    t.Current->Displacement += delta;
    return w;
}

float PlaneMoveTexel(float, void* target, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(target);
    if (!t.Current || !t.Tile) return 0.0f;
    const float w = PlaneWeight(t.PenX, t.PenY, float(t.Tile->Freeze) / 65535.0f);
    if (w <= 0) return 0.0f;
    const PlaneFit& p = CurrentPlane();
    const cVec3 N = t.Normal;
    const float nN = p.normal.Dot(N);
    if (std::fabs(nN) < 1e-6f) return 0.0f;  // along the plane: no finite move
    const cVec3 at = t.Position + N * t.Tile->Depth;
    const float g = p.offset - p.normal.Dot(at);
    // A texel can move only along its own normal, so the gap is divided by the cosine between the
    // two normals. A gap of 1 at cosine 0.5 needs a move of 2, whose share along the plane normal
    // is 1 again.
    cVec3 delta = N * (g * w / nN);
    if (!PlaneDelta(delta)) return 0.0f;
    t.Current->Depth += delta.Dot(N);
    return w;
}

bool FitPlane(void (*run)(PointOperation op), float startOffset, bool addExtrusion) {
    PlaneFit& p = CurrentPlane();
    p.normal = cVec3(0, 0, 0);
    // The normal has to be summed and normalised first, because the offset pass projects every
    // position onto it.
    run(PlaneFitNormal);
    // Fails when no sample counted or the normals cancelled out. The normal is left at zero, so
    // the next step fits again.
    if (!(p.normal.Normalize() > 0)) {
        p.normal = cVec3(0, 0, 0);
        return false;
    }
    p.offset = startOffset;
    p.weight = 0;
    run(PlaneFitOffset);
    // A zero weight means the offset is the maximum, or that no sample was added and it is still
    // the start value; neither may be divided. Otherwise a sum of 12 over weight 4 gives 3, and
    // the extrusion is added in the layer's own depth scale.
    if (p.weight > 0) {
        p.offset /= p.weight;
        const float k = LayerDepthScale(Scene());
        if (addExtrusion && k > 0) p.offset += PlaneExtrusion / k;
    }
    return true;
}

namespace {

// The move and, per mirrored pass, its own plane; fitted again when the
// primary plane was fitted in this step.
void MoveWithMirrors(void (*run)(PointOperation op), bool fitted, float startOffset, bool addExtrusion,
                     void (*beforePass)()) {
    PlaneFit& p = CurrentPlane();
    if (p.offset != 0) run(PlaneMoveSample);
    // Three symmetry bits have seven non-empty combinations, which is the most passes there can
    // be.
    int order[7];
    const int n = (SymmetryFlags & 7) ? SymmetryPassOrder(SymmetryFlags & 7, SymmetryMode, order) : 0;
    for (int i = 0; i < n; ++i) {
        const int h = order[i];
        // The operations read the one shared plane, so the primary plane is set aside while a
        // mirrored pass puts its own there.
        const cVec3 normal = p.normal;
        const float offset = p.offset, weight = p.weight;
        BeginSymmetryPass(h);
        // Runs after the symmetry pass has begun, so the stroke or the faces are set up for the
        // mirrored side before anything samples it.
        if (beforePass) beforePass();
        p.normal = p.mirrorNormal[h];
        p.weight = p.mirrorWeight[h];
        bool ok = true;
        {
            // Multi-core is off for the fit, which adds into shared sums, and back to its former
            // setting for the move after this block.
            Keep<bool> multi(ui::opt::UseMultiCore, false);
            if (fitted) ok = FitPlane(run, startOffset, addExtrusion);
        }
        if (ok && p.offset != 0) run(PlaneMoveSample);
        // Kept for the following steps, which reuse this pass's normal when the primary plane is
        // not fitted again.
        p.mirrorNormal[h] = p.normal;
        p.mirrorWeight[h] = p.weight;
        p.normal = normal, p.offset = offset, p.weight = weight;
        EndSymmetryPass(h);
    }
}

void StrokePass() { ApplyStrokeOperation(); }
void AreaPass() { CollectFacesInRect(AreaRect); }

float CurrentDepthTransparency() {
    scene::PaintScene& s = Scene();
    const scene::OneLayerInfo* layer = s.GetLayerById(s.CurrentLayerId);
    // Without a current layer the factor is 1, so PlaneDelta's division changes nothing.
    return layer ? layer->DepthTransparency : 1.0f;
}

}  // namespace

void PlaneTool::ProcessInput() {
    PlaneFit& p = CurrentPlane();
    p.depthTransparency = CurrentDepthTransparency();
    const bool stroke = app::Frame().buttons[0] || app::Frame().buttons[1];
    if (!scene::AppScene.PenHit.Hit || !stroke || app::IsUiCapturingInput()) {
        // The plane is forgotten only once both buttons are up. Leaving the surface or passing
        // over the interface during a stroke keeps it, so the stroke goes on with the same plane.
        if (!stroke) p.normal = cVec3(0, 0, 0);
        return;
    }
    p.oneSided = app::IsCtrlPressed() || PlaneMode != 0;
    if (app::IsShiftPressed()) {
        bool* ch = ui::opt::EnableChannels;
        // Shift smooths instead of flattening. The channel switches are saved by hand and must be
        // put back before the return, after the mirrored passes, which need them too.
        const bool saved[4] = {ch[0], ch[1], ch[2], ch[3]};
        ch[0] = true, ch[1] = false, ch[3] = false;
        TheSmoothModificator().Apply();
        int order[7];
        const int n = (SymmetryFlags & 7) ? SymmetryPassOrder(SymmetryFlags & 7, SymmetryMode, order) : 0;
        for (int i = 0; i < n; ++i) {
            BeginSymmetryPass(order[i]);
            ApplyStrokeOperation();
            TheSmoothModificator().Apply();
            EndSymmetryPass(order[i]);
        }
        for (int i = 0; i < 4; ++i) ch[i] = saved[i];
        return;
    }
    // Source 1 clears the normal on every step, so the test below fits a new plane each time
    // instead of holding the first one of the stroke.
    if (PlaneNormalSource == 1) p.normal = cVec3(0, 0, 0);
    bool fitted = false;
    if (p.normal.x == 0 && p.normal.y == 0 && p.normal.z == 0) {
        Keep<bool> multi(ui::opt::UseMultiCore, false);
        FitPlane(RunOverDab, 0, true);
        fitted = true;
    }
    // Captures nothing, so it converts to the plain function pointer MoveWithMirrors takes.
    auto run = [](PointOperation op) { RunModificator(op, op == PlaneMoveSample, false); };
    MoveWithMirrors(run, fitted, 0, true, StrokePass);
}

void PlaneTool::DoDab(float x, float y, float width, float height) {
    PlaneFit& p = CurrentPlane();
    p.depthTransparency = CurrentDepthTransparency();
    AreaRect = Rect{x, y, width, height};
    if (PlaneNormalSource == 1) p.normal = cVec3(0, 0, 0);
    CollectFacesInRect(AreaRect);
    // An area takes the highest point under it; a dab outside one the mean.
    const float start = ShapeMode != 0 ? -1000000.0f : 0.0f;
    bool fitted = false;
    if (p.normal.x == 0 && p.normal.y == 0 && p.normal.z == 0) {
        Keep<bool> multi(ui::opt::UseMultiCore, false);
        FitPlane(RunOverArea, start, false);
        fitted = true;
    }
    auto run = [](PointOperation op) { ApplyDabPass(op, AreaRect, 0, op == PlaneMoveSample); };
    {
        // An area has no pen pressure to follow, so the move uses the plane degree alone. The
        // stroke's own scale returns after the mirrored passes.
        Keep<float> strength(Stroke.PressureScale, 1.0f);
        MoveWithMirrors(run, fitted, start, false, AreaPass);
    }
}

}  // namespace paint
