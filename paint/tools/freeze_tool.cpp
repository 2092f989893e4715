/*
 * Edits a freeze mask kept in two forms: a float from 0 to 1 on face points, and a 16-bit value
 * from 0 to 65535 on texels of the render-target grids. Pen input passes through ProcessInput or
 * DoDab to per-sample operations, while menu and panel commands walk the scene's faces and tiles.
 * The settings are static fields, so the free functions run per sample see the same values as the
 * tool. DeriveConditionParameters has to run after ConditionStrength changes and before a
 * condition is evaluated. The bulk commands push an undo record before they write to the faces.
 */
#include "paint/tools/freeze_tool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/frame/paint_room_state.h"
#include "app/input/input_queries.h"
#include "app/startup/app_main.h"
#include "paint/tools/colour_dependence.h"
#include "paint/fill/fill_members.h"
#include "paint/layers/layers.h"
#include "paint/tools/mask_commands.h"
#include "paint/pens/paint_modulation.h"
#include "paint/pens/pen_shape.h"
#include "paint/pens/pen_tool_samples.h"
#include "paint/strokes/screen_area.h"
#include "paint/tools/std_pen_tool.h"
#include "paint/tools/store_files.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/surface_ops.h"
#include "paint/tools/tool_registry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/draw/patch_texel.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/layers/volume_layers.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

using comms::cVec3;
using scene::FacePatch;
using scene::PaintScene;

// Index into FREEZE_MODE_ENUM, tested by number in FreezeConditionValue: 0 applies no condition, 1
// and 2 look at height, 3 and 4 at colour. Reordering the enumerator's items would change what a
// number selects.
int FreezeTool::FreezeMode = 0;
// Index into FREEZE_COMMAND_ENUM; 0 means that nothing is pending.
int FreezeTool::FreezeCommand = 0;
// Panel value from 0 to 1. The condition does not read it directly but through HeightCoefficient
// and ColourThreshold.
float FreezeTool::ConditionStrength = 0.8f;
float FreezeTool::SmoothingDegree = 1.0f;
// Upper limit of the value a freezing stroke or FreezeByCondition gives to a face point;
// unfreezing ignores it.
float FreezeTool::FreezeDegree = 1.0f;
// Recomputed on every ProcessInput call. The freeze operations and FreezeConditionValue both read
// it, and the latter changes the meaning of its result with it.
bool FreezeTool::Unfreezing = false;
// Derived from ConditionStrength, as is ColourThreshold. The initial values agree with its
// default: 0.8 * 100 = 80 and (1 - 0.8) * 256 = 51.2.
float FreezeTool::HeightCoefficient = 80.0f;
float FreezeTool::ColourThreshold = 51.2f;

namespace {

// Adds names only while the enumerator is empty, so running the member registration again does not
// duplicate the items. Their order gives the numbers stored in FreezeMode and FreezeCommand.
void FillEnumerator(Enumerator* e, std::initializer_list<const char*> items) {
    if (e && e->OwnCount() == 0)
        for (const char* item : items) e->AddName(item);
}

}  // namespace

QUIL_MEMBERS(FreezeTool)
    FillEnumerator(EnumeratorRegistry::GetOrCreate("FREEZE_MODE_ENUM"), {"FREEZE_BY_PEN_MSG", "FREEZE_TOP_POINTS_MSG", "FREEZE_BOTTOM_POINTS_MSG",
                                           "FREEZE_BY_COLOR_MSG", "FREEZE_BY_INVERSE_COLOR_MSG"});
    // The positions here must match the cases in RunPendingCommand; they differ from the row
    // numbers that RunMenuCommand takes.
    FillEnumerator(EnumeratorRegistry::GetOrCreate("FREEZE_COMMAND_ENUM"),
                      {"MENU_FREEZE_SELECT", "MENU_FREEZE_CURRENT_CONDITION", "MENU_UNFREEZE_ALL", "MENU_INVERT_FREEZE",
                       "MENU_TOGGLE_FREEZE_VIEW", "MENU_BLUR_FREEZE", "MENU_SHARPEN_FREEZE"});
    RegisterStoreMembers(this, "STORE_FREEZE", &FreezeTool::StoreFreeze, "RESTORE_FREEZE", &FreezeTool::RestoreFreeze,
                         "FreezeMask");
    // The condition of the pen and the pending command are offered in the
    // options panel, each as a list of its enumerator's items; a chosen
    // command runs in the next frame and the list returns to its first item,
    // so the command is never stored.
    fillreg::NextFlags(true);
    RegisterMember(this, GetTypeHandler<_index>(), &FreezeTool::FreezeMode, "FREEZE_MODE",
                   EnumeratorRegistry::GetOrCreate("FREEZE_MODE_ENUM"), GetClassName(), 0, -1);
    fillreg::NextFlags(true, false, true);
    RegisterMember(this, GetTypeHandler<_index>(), &FreezeTool::FreezeCommand, "FREEZE_COMMAND",
                   EnumeratorRegistry::GetOrCreate("FREEZE_COMMAND_ENUM"), GetClassName(), 0, -1);
QUIL_MEMBERS_END

void FreezeTool::DeriveConditionParameters() {
    // A stronger setting raises the height factor, so smaller bumps saturate, and lowers the
    // colour threshold, so fewer colours count as close. At 1 the threshold is 0 and no colour is
    // close.
    HeightCoefficient = ConditionStrength * 100.0f;
    ColourThreshold = (1.0f - ConditionStrength) * 256.0f;
}

void FreezeTool::StoreFreeze() { StoreToolData(this); }
void FreezeTool::RestoreFreeze() { RestoreToolData(this); }

ToolIcon FreezeTool::GetIcon() {
    ToolIcon icon = GetDefaultToolIcon();
    icon.index = 19;
    return icon;
}

// Key 13 applies the current condition to the whole scene, with -1 standing for any object and any
// material. Other keys are reported as not handled.
bool FreezeTool::OnKeyDown(int key) {
    if (key != 13) return false;
    FreezeByCondition(-1, -1);
    return true;
}

// The sliders are given the addresses of the static fields. Go by the pointer when matching a
// slider to its setting: the FREEZE_SMOOTH section edits FreezeDegree, and FREEZE_SM_DEGREE edits
// SmoothingDegree.
void FreezeTool::BuildPenPanel() {
    ui::AddStrokeOptionsPanel(true, true);
    ui::AddPanelSection("FREEZE_DIFF");
    ui::AddPanelSlider("FREEZE_DIFF", "FREEZE_DIFF_HINT", 180, 0, 1, &ConditionStrength);
    ui::AddPanelSection("FREEZE_DETAILS");
    ui::AddPanelSection("FREEZE_SM_DEGREE");
    ui::AddPanelSlider("FREEZE_SM_DEGREE", "FREEZE_SMOOTH_HINT", 180, 0, 1, &SmoothingDegree);
    ui::AddPanelSection("FREEZE_SMOOTH");
    ui::AddPanelSlider("FREEZE_SMOOTH", "FREEZE_DEGREE_HINT", 180, 0, 1, &FreezeDegree);
}

bool FreezeTool::BuildOptionsPanel(ui::BaseWidget* panel) {
    return ui::BuildToolParamsPanel(panel, "FREEZE_MENU", this);
}

// Either pointer may be null when the caller wants just the other string. The kind is the same
// text that is passed to RegisterStoreMembers.
void FreezeTool::GetStoreKind(_str* kind, _str* extension) {
    if (kind) kind->Set("FreezeMask");
    if (extension) extension->Set("friz");
}

void FreezeTool::SaveStoreFile(const char* path) { SaveFreezeFile(scene::AppScene, path); }
bool FreezeTool::LoadStoreFile(const char* path) { return LoadFreezeFile(scene::AppScene, path); }

// ---- the command table

namespace {

// A row's position is its command number, and RunMenuCommand switches on it. The blank rows 1, 8,
// 12, 18 and 21 take up numbers too and have no case there, so inserting or removing a row means
// renumbering the switch.
constexpr MaskCommandRow kCommands[24] = {
    {"MENU_TOGGLE_FREEZE_VIEW", "MENU_TOGGLE_FREEZE_VIEW_HINT", 70, false, true},
    {"", "", 0, false, true},
    {"FREEZE_TRANSP", "FREEZE_TRANSP_HINT", 0, false, true},
    {"FREEZE_TRANSP_INV", "FREEZE_TRANSP_INV_HINT", 0, false, true},
    {"MENU_FREEZE_CURRENT_CONDITION", "MENU_FREEZE_CURRENT_CONDITION_HINT", 0, false, true},
    {"MENU_FREEZE_BORDER", "MENU_FREEZE_BORDER_HINT", 111, false, true},
    {"MENU_FREEZE_OBJECT", "MENU_FREEZE_OBJECT_HINT", 0, false, true},
    {"MENU_FREEZE_MTL", "MENU_FREEZE_MTL_HINT", 0, false, true},
    {"", "", 0, false, true},
    {"MENU_UNFREEZE_OBJECT", "MENU_UNFREEZE_OBJECT_HINT", 0, false, true},
    {"MENU_UNFREEZE_MTL", "MENU_UNFREEZE_MTL_HINT", 0, false, true},
    {"MENU_UNFREEZE_ALL", "MENU_UNFREEZE_ALL_HINT", 68, false, true},
    {"", "", 0, false, true},
    {"MENU_INVERT_FREEZE", "MENU_INVERT_FREEZE_HINT", 73, true, true},
    {"MENU_BLUR_FREEZE", "MENU_BLUR_FREEZE_HINT", 106, false, true},
    {"MENU_SHARPEN_FREEZE", "MENU_SHARPEN_FREEZE_HINT", 0, false, true},
    {"FILLLAYER", "FILLLAYER_HINT", 0, false, true},
    {"DEL_UNFROZEN_PARTS", "DEL_UNFROZEN_PARTS_HINT", 0, false, true},
    {"", "", 0, false, true},
    {"MENU_EXPAND_FREEZE", "MENU_EXPAND_FREEZE_HINT", 107, false, true},
    {"MENU_CONTRACT_FREEZE", "MENU_CONTRACT_FREEZE_HINT", 109, false, true},
    {"", "", 0, false, true},
    {"STORE_FREEZE_DATA", "STORE_FREEZE_DATA_HINT", 0, false, true},
    {"RESTORE_FREEZE_DATA", "RESTORE_FREEZE_DATA_HINT", 0, false, true},
};

}  // namespace

const char* FreezeTool::GetMenuCommandCaption(int i) { return MaskCommandCaption(kCommands, i); }
const char* FreezeTool::GetMenuCommandHint(int i) { return MaskCommandHint(kCommands, i); }
bool FreezeTool::GetMenuCommandHotKey(int i, int* key, bool* shift, bool* ctrl, bool* alt) {
    return MaskCommandHotKey(kCommands, i, key, shift, ctrl, alt);
}

void FreezeTool::RunMenuCommand(int i) {
    PaintScene& s = scene::AppScene;
    switch (i) {
    case 0: ToggleView(); break;
    case 2: FreezeByLayerOpacity(s, s.CurrentLayerId, false); break;
    case 3: FreezeByLayerOpacity(s, s.CurrentLayerId, true); break;
    case 4: FreezeByCondition(-1, -1); break;
    case 5: FreezeBorder(); break;
    case 6: {
        const int object = ui::PickObjectDialog("MENU_FREEZE_OBJECT");
        // A dialog result of -1 must stop here. Passed on, it would mean "any object" and freeze
        // the whole scene; the material and unfreeze cases below check for the same reason.
        if (object != -1) FreezeByCondition(object, -1);
        break;
    }
    case 7: {
        const int material = ui::PickMaterialDialog("MENU_FREEZE_MTL");
        if (material != -1) FreezeByCondition(-1, material);
        break;
    }
    case 9: {
        const int object = ui::PickObjectDialog("MENU_UNFREEZE_OBJECT");
        if (object != -1) Unfreeze(object, -1);
        break;
    }
    case 10: {
        const int material = ui::PickMaterialDialog("MENU_UNFREEZE_MTL");
        if (material != -1) Unfreeze(-1, material);
        break;
    }
    case 11: Unfreeze(-1, -1); break;
    case 13: Invert(); break;
    case 14: BlurFreeze(1.0f); break;
    // A negative amount moves values away from their neighbours' mean instead of towards it, which
    // sharpens the edge of the mask.
    case 15: BlurFreeze(-0.5f); break;
    case 16: FillLayer(s, s.CurrentLayerId, false); break;
    case 17:
        s.DeleteUnfrozenParts(s.CurrentLayerId);
        if (ui::ShowVoxelsInPaintRoom && ui::opt::ShowBetaTools) voxel::DeleteUnfrozenPartsOnVolumes(s.CurrentLayerId);
        break;
    case 19: GrowFreeze(false); break;
    case 20: GrowFreeze(true); break;
    case 22: StoreFreeze(); break;
    case 23: RestoreFreeze(); break;
    default: break;
    }
}

// Runs the command chosen in the options panel. The field is cleared before the command starts, so
// one choice runs once and not again on the next frame.
void FreezeTool::RunPendingCommand() {
    const int command = FreezeCommand;
    if (command == 0) return;
    FreezeCommand = 0;
    switch (command) {
    case 1: FreezeByCondition(-1, -1); break;
    case 2: Unfreeze(-1, -1); break;
    case 3: Invert(); break;
    case 4: ToggleView(); break;
    case 5: BlurFreeze(1.0f); break;
    case 6: BlurFreeze(-0.5f); break;
    default: break;
    }
}

void FreezeTool::ToggleView() { FreezeVisible = !FreezeVisible; }

// ---- the condition and the per-sample operations

namespace {

bool ShowsVoxels() { return ui::ShowVoxelsInPaintRoom; }

// Tells the active tool, which need not be this one, that the mask has changed; does nothing when
// no tool is active.
void NotifyFreezeChanged() {
    if (BasicTool* tool = GetActiveTool()) tool->OnFreezeChanged();
}

// Opacity of the pen's shape at pen coordinates u, v. Without a pen the shape counts as fully
// opaque, so the dab is limited by its square bounds and the other weights.
float ShapeAlpha(float u, float v) {
    if (!CurrentPen) return 1.0f;
    float colour[4] = {1, 1, 1, 1}, factors[4] = {0, 0, 0, 0};
    CurrentPen->ColorAndSpecular(u, v, colour, factors, 0.0f);
    return colour[3];
}

// Column and row may lie outside the face, since callers step past its edges; the scene then
// resolves the point, possibly on another face. Returns false and leaves position untouched when
// there is no such point.
bool Resolve(PaintScene& s, int face, int column, int row, cVec3* position) {
    const scene::PatchTexelRef ref = s.ResolvePatchTexel(face, column, row, nullptr, true);
    if (!ref.Point) return false;
    if (position) *position = ref.Point->Position;
    return true;
}

// The colour of a packed micro-vertex as 0..255 blue, green, red (the pen
// colour's order).
void Unpack(uint32_t c, float out[3]) {
    out[0] = float(c & 255u);
    out[1] = float((c >> 8) & 255u);
    out[2] = float((c >> 16) & 255u);
}

}  // namespace

// Evaluates the condition at one face point. The internal strength qp is 1 where the mask should
// be fully affected. It is returned as it is while unfreezing but as 1 - qp while freezing, so
// freezing callers must take 1 minus the result. Invalid coordinates give 0, which means full
// effect when freezing and none when unfreezing.
float FreezeConditionValue(PaintScene& s, int face, int column, int row) {
    if (face < 0 || face >= s.Faces.NValues) return 0.0f;
    const FacePatch& f = s.Faces[face];
    if (!f.MicroVertices || column < 0 || row < 0 || column >= f.Width || row >= f.Height) return 0.0f;
    const scene::PatchMicroVertex& p = f.MicroVertices[row * f.Width + column];
    float q = 0.0f;
    const int mode = FreezeTool::FreezeMode;
    if (mode == 1 || mode == 2) {
        cVec3 l, r, u, d;
        // All four points two steps away are needed. If one is missing, as at an open border, q
        // stays 0 and the point is affected at full strength.
        if (Resolve(s, face, column - 2, row, &l) && Resolve(s, face, column + 2, row, &r) &&
            Resolve(s, face, column, row - 2, &u) && Resolve(s, face, column, row + 2, &d)) {
            const cVec3 m = (l + r + u + d) * 0.25f;
            const float D = (r - l).Length() + (d - u).Length();
            // Guards the division below when the four neighbours coincide.
            if (D > 0) {
                // B is the point's height above its neighbours' mean along the normal, divided by
                // the squared span, so it is positive on bumps and negative in hollows. With a
                // span D of 8 and a height of 0.4, B is 0.4 / 64 = 0.00625; times 80 that is 0.5,
                // so mode 1 gets q = 0 and strength 1. A flat spot gives q = 0.5 in both modes.
                const float B = p.Normal.Dot(p.Position - m) / (D * D);
                q = mode == 1 ? 0.5f - B * FreezeTool::HeightCoefficient : 0.5f + B * FreezeTool::HeightCoefficient;
                q = Clamp01(q);
            }
        }
    } else if (mode == 3 || mode == 4) {
        float c[3];
        Unpack(p.Color, c);
        const float* pen = ui::opt::GeneralPen.Color;
        const float d0 = c[0] - pen[0] * 255.0f, d1 = c[1] - pen[1] * 255.0f, d2 = c[2] - pen[2] * 255.0f;
        const float e = std::sqrt(d0 * d0 + d1 * d1 + d2 * d2);
        const float T = FreezeTool::ColourThreshold;
        // Closeness to the pen colour, with a plateau from the factor 4 below. For T = 51.2, a
        // distance of 45 gives 1 - 45 / 52.2 = 0.138, then 0.552; up to about 39 the result is 1.
        // The added 1 keeps the divisor above zero when T is 0.
        q = e < T ? 1.0f - e / (T + 1.0f) : 0.0f;
        q = std::min(1.0f, 4.0f * q);
        // Since strength is 1 - q, mode 3 spares colours near the pen's and affects the distant
        // ones; mode 4 does the reverse.
        if (mode == 4) q = 1.0f - q;
    }
    float qp = 1.0f - q;
    // PaintModulation receives the strength by pointer and may change it, so it must run before
    // the direction is chosen in the return. It needs a target describing this point.
    if (DependenceMode != 0) {
        PaintTarget t;
        t.Face = face;
        t.Column = column;
        t.Row = row;
        t.MicroVertex = const_cast<scene::PatchMicroVertex*>(&p);
        PaintModulation(&qp, t);
    }
    return FreezeTool::Unfreezing ? qp : 1.0f - qp;
}

// Stroke operation for one face point. It raises the mask with max or lowers it with min instead
// of adding, so going over a spot again with the same weight does not build up: 0.3 under a dab of
// 0.6 becomes 0.6 and stays there.
float FreezeVertexOp(float scale, void* sample, float b, float c) {
    PaintTarget& t = *static_cast<PaintTarget*>(sample);
    if (!t.MicroVertex) return 0.0f;
    const float u = t.PenX, v = t.PenY;
    // Samples outside the pen's square, where u and v run from -1 to 1, are left alone, as are
    // dabs with no positive b.
    if (u * u >= 1.0f || v * v >= 1.0f || b <= 0) return 0.0f;
    float w = ShapeAlpha(u, v) * SecondShapeAlpha(t.StripS, t.StripT);
    w *= PenMaskFactor(t.ReferencePoint * scale, t.MicroVertex->Normal);
    const float p = std::min(1.0f, DabRatio(b, c) * Clamp01(w));
    float& freeze = t.MicroVertex->Freeze;
    const float cond = FreezeConditionValue(scene::AppScene, t.Face, t.Column, t.Row);
    if (FreezeTool::Unfreezing) {
        // The condition value is already the strength here. With cond = 1 and p = 0.7 the mask can
        // be at most 0.3 afterwards.
        freeze = std::min(freeze, 1.0f - Clamp01(cond) * p);
    } else {
        // While freezing, the condition value is the inverse of the strength, hence 1 - cond.
        // FreezeDegree then caps the result.
        const float f = Clamp01((1.0f - cond) * FreezeTool::FreezeDegree);
        freeze = std::max(freeze, f * p);
    }
    return 0.0f;
}

// Texel counterpart of FreezeVertexOp with the same max and min rule. FreezeMode is not consulted
// here; the strength comes from the colour dependence alone. It returns the dab weight, where the
// point version returns 0.
float FreezeMicroVertexOp(float scale, void* sample, float b, float c) {
    TexelTarget& t = *static_cast<TexelTarget*>(sample);
    if (!t.Tile) return 0.0f;
    const float u = t.PenX, v = t.PenY;
    if (u * u >= 1.0f || v * v >= 1.0f || b <= 0) return 0.0f;
    const cVec3 world = t.Position * scale;
    // With direct points the weight comes from the dab list at the world position, so the pen
    // shape is not sampled at all.
    float w = Stroke.DirectPoints ? DabListWeight(world) : ShapeAlpha(u, v) * SecondShapeAlpha(t.StripS, t.StripT);
    w *= PenMaskFactor(world, t.Normal);
    w = Clamp01(w);
    const float p = std::min(1.0f, DabRatio(b, c) * w);
    float f = 1.0f;
    if (DependenceMode != 0) ApplyColorDependence(f, t);
    if (!FreezeTool::Unfreezing) f *= FreezeTool::FreezeDegree;
    // Keeps f * p within 0 to 1 before it is scaled to 65535, so the narrowing casts below do not
    // wrap.
    f = Clamp01(f);
    uint16_t& value = t.Tile->Freeze;
    if (FreezeTool::Unfreezing)
        value = uint16_t(std::min<int>(value, int(std::floor((1.0f - f * p) * 65535.0f))));
    else
        value = uint16_t(std::max<int>(value, int(std::floor(f * p * 65535.0f))));
    return w;
}

// Pulls one face point towards the mean of its diagonal neighbours. Neighbours that do not resolve
// are left out of the mean, and with none the point stays unchanged.
float SmoothFreezeVertexOp(float, void* sample, float, float) {
    PaintTarget& t = *static_cast<PaintTarget*>(sample);
    if (!t.MicroVertex) return 0.0f;
    const float u = t.PenX, v = t.PenY;
    if (std::fabs(u) >= 1.0f || std::fabs(v) >= 1.0f) return 0.0f;
    const float w = std::min(1.0f, ShapeAlpha(u, v));
    if (w <= 0) return 0.0f;
    PaintScene& s = scene::AppScene;
    float sum = 0;
    int n = 0;
    for (int dy = -1; dy <= 1; dy += 2)
        for (int dx = -1; dx <= 1; dx += 2) {
            const scene::PatchTexelRef ref = s.ResolvePatchTexel(t.Face, t.Column + dx, t.Row + dy, nullptr, true);
            if (ref.Point) {
                sum += ref.Point->Freeze;
                ++n;
            }
        }
    if (n == 0) return 0.0f;
    const float a = sum / float(n), ws = w * FreezeTool::SmoothingDegree;
    // Weighted mean in which the old value counts 1 and the neighbours count ws. With ws = 1, a
    // mean of 0.5 and an old value of 1 give 0.75, so a single pass goes at most halfway.
    t.MicroVertex->Freeze = (a * ws + t.MicroVertex->Freeze) / (ws + 1.0f);
    return 0.0f;
}

// The same smoothing on the 16-bit texel mask, taking diagonal neighbours by pixel position in the
// grid instead of through the faces.
float SmoothFreezeMicroVertexOp(float, void* sample, float, float) {
    TexelTarget& t = *static_cast<TexelTarget*>(sample);
    if (!t.Tile || !t.Grid) return 0.0f;
    const float u = t.PenX, v = t.PenY;
    if (std::fabs(u) >= 1.0f || std::fabs(v) >= 1.0f) return 0.0f;
    const float w = std::min(1.0f, ShapeAlpha(u, v));
    if (w <= 0) return 0.0f;
    float sum = 0;
    int n = 0;
    for (int dy = -1; dy <= 1; dy += 2)
        for (int dx = -1; dx <= 1; dx += 2)
            if (const scene::GridTexel* g = t.Grid->TexelAt(t.PixelX + dx, t.PixelY + dy)) {
                sum += g->Freeze;
                ++n;
            }
    if (n == 0) return 0.0f;
    const float a = sum / float(n), ws = w * FreezeTool::SmoothingDegree;
    // The cast drops the fraction, so a value of 1 among zeros becomes 0 at full weight.
    t.Tile->Freeze = uint16_t((a * ws + float(t.Tile->Freeze)) / (ws + 1.0f));
    return w;
}

// Per-frame entry point. The pending panel command runs first, so it is carried out even in frames
// where the pen does not paint.
void FreezeTool::ProcessInput() {
    RunPendingCommand();
    // The tablet pen's eraser end unfreezes like the invert modifier.
    Unfreezing = IsInvertActive() || app::Frame().eraser;
    if (!PenToolPaintsNow()) return;
    // Refreshed before the stroke so that the operations use the current slider value.
    DeriveConditionParameters();
    // Shift smooths the mask, except while Shift holds a straight stroke.
    if (!app::PaintRoom().shiftSmoothing) {
        RunModificatorMirrored(FreezeVertexOp, true, false);
        return;
    }
    if (ShowsVoxels()) voxel::GetVoxelTool().SmoothFreezeDab(Stroke.CurPoint, Stroke.Radius, PenPressure);
    RunModificatorMirrored(SmoothFreezeVertexOp, true, false);
}

// Applies one rectangular dab. The faces under the rectangle are collected before the dab is
// applied to them. The operation is chosen from the Shift key itself, whereas ProcessInput follows
// the room's shiftSmoothing flag.
void FreezeTool::DoDab(float x, float y, float width, float height) {
    const Rect rect{x, y, width, height};
    CollectFacesInRect(rect);
    ApplyDabWithSymmetry(app::IsShiftPressed() ? SmoothFreezeVertexOp : FreezeVertexOp, rect, 3.0f, true);
}

// ---- the commands

namespace {

// Selects the faces a command may touch. A negative object or material matches any; hidden and
// unpaintable faces never match.
bool Matches(const FacePatch& f, int object, int material) {
    if (!f.Paintable || !f.Visible) return false;
    if (object >= 0 && f.SubObject != object) return false;
    if (material >= 0 && f.Material != material) return false;
    return true;
}

// Zero when the face has no point array or an empty size, so loops up to this count can index
// MicroVertices without a check of their own.
int PointCount(const FacePatch& f) {
    return f.MicroVertices ? std::max(0, int(f.Width)) * std::max(0, int(f.Height)) : 0;
}

// Calls fn(texel) for every texel of the face's texel list whose tile exists.
template <class Fn>
void ForFaceTexels(PaintScene& s, const FacePatch& f, Fn fn) {
    if (!f.TexelList) return;
    scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
    if (!grid) return;
    const scene::FaceTexel* texels = f.TexelList->Texels();
    for (int i = 0; i < f.TexelList->Count; ++i) {
        scene::TileCursor cursor;
        if (!grid->GetTile(cursor, texels[i].X, texels[i].Y, false, true, false)) continue;
        // The tile is marked for each texel visited, before fn runs and whether or not fn alters
        // the value.
        cursor.Tile->MarkChanged();
        fn(cursor.Texel());
    }
}

// Calls fn(tile) for every tile of every texel store.
template <class Fn>
void ForAllTiles(PaintScene& s, Fn fn) {
    // Reaches texels by storage, not by face, so visibility and object filters do not apply. The
    // grid and key are handed over so that fn can also record the tile in ChangedTiles.
    for (int r = 0; r < s.RenderTargets.NValues; ++r) {
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(r);
        if (!grid) continue;
        typename decltype(grid->Tiles)::Iterator it;
        grid->Tiles.Begin(it);
        while (const auto* node = grid->Tiles.NextNode(it)) {
            scene::MicroVertexTile* tile = node->value;
            if (!tile) continue;
            fn(*grid, node->key, *tile);
        }
    }
}

}  // namespace

// Replaces the mask of the matching faces with the condition's value, so earlier values are
// overwritten, lower or higher. An object below -1 affects the voxel part alone.
void FreezeTool::FreezeByCondition(int object, int material) {
    if (ShowsVoxels()) voxel::GetVoxelTool().FreezeSurfaceVertices(object);
    if (object < -1) return;
    DeriveConditionParameters();
    scene::PushFreezeUndo();
    PaintScene& s = scene::AppScene;
    bool any = false;
    for (int i = 0; i < s.Faces.NValues; ++i) {
        FacePatch& f = s.Faces[i];
        if (!Matches(f, object, material)) continue;
        bool changed = false;
        // May be 0, but then PointCount is 0 as well and the division and remainder by w are not
        // reached.
        const int w = std::max(0, int(f.Width));
        for (int j = 0; j < PointCount(f); ++j) {
            // A condition value of 0.25 with a FreezeDegree of 0.8 gives 0.75 * 0.8 = 0.6.
            const float v = Clamp01((1.0f - FreezeConditionValue(s, i, j % w, j / w)) * FreezeDegree);
            if (f.MicroVertices[j].Freeze != v) changed = true;
            f.MicroVertices[j].Freeze = v;
        }
        // Texels are set to fully frozen here, whatever the condition and FreezeDegree say.
        ForFaceTexels(s, f, [&](scene::GridTexel& g) {
            if (g.Freeze != 65535) changed = true;
            g.Freeze = 65535;
        });
        if (changed) {
            s.SetFaceDirty(i);
            // Brings FreezeState into line with the new values; FreezeSnapshot and
            // IsFreezeBorderFace rely on it instead of scanning the points.
            s.UpdateFreezeState(i);
            any = true;
        }
    }
    if (any) {
        s.UpdateDirtyFaces(false, -1);
        NotifyFreezeChanged();
    }
}

void FreezeTool::Unfreeze(int object, int material) {
    if (ShowsVoxels()) voxel::GetVoxelTool().UnfreezeSurfaceVertices();
    scene::PushFreezeUndo();
    PaintScene& s = scene::AppScene;
    // Without a filter the stores are cleared tile by tile, which also reaches texels that belong
    // to hidden or unpaintable faces.
    if (object == -1 && material == -1)
        ForAllTiles(s, [](scene::MicroVertexGrid& grid, const UniKey2& key, scene::MicroVertexTile& tile) {
            for (scene::GridTexel& g : tile.Texels) g.Freeze = 0;
            tile.MarkChanged();
            grid.ChangedTiles.Replace(key, 1);
        });
    bool any = false;
    for (int i = 0; i < s.Faces.NValues; ++i) {
        FacePatch& f = s.Faces[i];
        if (!Matches(f, object, material)) continue;
        bool changed = false;
        for (int j = 0; j < PointCount(f); ++j) {
            if (f.MicroVertices[j].Freeze != 0.0f) changed = true;
            f.MicroVertices[j].Freeze = 0.0f;
        }
        if (changed) any = true;
        ForFaceTexels(s, f, [&](scene::GridTexel& g) {
            if (g.Freeze != 0) changed = true;
            g.Freeze = 0;
        });
        if (changed) {
            s.SetFaceDirty(i);
            // Every point was just set to 0, so the state is known and needs no recount.
            f.FreezeState = 0;
        }
    }
    if (any) {
        s.UpdateDirtyFaces(false, -1);
        NotifyFreezeChanged();
    }
}

// Works in one of two ways. When there is at least one render target and each has a grid, whole
// tiles are inverted and the function returns. Otherwise it goes face by face over the visible,
// paintable faces.
void FreezeTool::Invert() {
    if (ShowsVoxels()) voxel::GetVoxelTool().InvertSurfaceFreeze(true);
    scene::PushFreezeUndo();
    PaintScene& s = scene::AppScene;
    bool allStores = s.RenderTargets.NValues > 0;
    for (int r = 0; r < s.RenderTargets.NValues; ++r)
        if (!s.GetRenderTargetGrid(r)) allStores = false;
    if (allStores) {
        ForAllTiles(s, [](scene::MicroVertexGrid& grid, const UniKey2& key, scene::MicroVertexTile& tile) {
            // Exact in 16 bits: 65535 - 20000 = 45535, and a second inversion restores 20000.
            for (scene::GridTexel& g : tile.Texels) g.Freeze = uint16_t(65535 - g.Freeze);
            tile.MarkChanged();
            grid.ChangedTiles.Replace(key, 1);
            delete[] tile.FreezeSnapshot;
            // Cleared right after the array is freed, so the tile does not keep a dangling
            // pointer.
            tile.FreezeSnapshot = nullptr;
        });
        return;
    }
    for (int i = 0; i < s.Faces.NValues; ++i) {
        FacePatch& f = s.Faces[i];
        if (!Matches(f, -1, -1)) continue;
        for (int j = 0; j < PointCount(f); ++j) f.MicroVertices[j].Freeze = 1.0f - f.MicroVertices[j].Freeze;
        ForFaceTexels(s, f, [](scene::GridTexel& g) { g.Freeze = uint16_t(65535 - g.Freeze); });
        s.UpdateFreezeState(i);
        s.SetFaceDirty(i);
    }
    s.UpdateDirtyFaces(false, -1);
    NotifyFreezeChanged();
}

// Turns the mask into a band along its edge. The curve 4c(1 - c) is 0 at both 0 and 1 and peaks at
// 1 for c = 0.5, so 0.9 becomes 0.36. Repeating the command transforms the band again.
void FreezeTool::FreezeBorder() {
    scene::PushFreezeUndo();
    PaintScene& s = scene::AppScene;
    bool any = false;
    for (int i = 0; i < s.Faces.NValues; ++i) {
        FacePatch& f = s.Faces[i];
        bool changed = false;
        for (int j = 0; j < PointCount(f); ++j) {
            float& c = f.MicroVertices[j].Freeze;
            const float v = 4.0f * c * (1.0f - c);
            if (v != c) changed = true;
            c = v;
        }
        ForFaceTexels(s, f, [&](scene::GridTexel& g) {
            const double d = g.Freeze / 65535.0;
            // The same curve in 16 bits, 262140 being 4 * 65535. A texel of 16384 becomes 49151.
            // The min keeps rounding from pushing the value past what uint16_t holds.
            const uint16_t v = uint16_t(std::min(65535.0, std::floor(262140.0 * d * (1.0 - d))));
            if (v != g.Freeze) changed = true;
            g.Freeze = v;
        });
        if (changed) {
            s.UpdateFreezeState(i);
            s.SetFaceDirty(i);
            any = true;
        }
    }
    if (any) NotifyFreezeChanged();
}

namespace {

// The mask as it was before a blur or grow: per face an offset into Values,
// -1 for a face that reads 0 everywhere and -2 for one that reads 1.
struct FreezeSnapshot {
    // Indexed by face number. The two negative markers spare uniform faces a copy of their points.
    std::vector<int> Offset;
    std::vector<float> Values;

    explicit FreezeSnapshot(const PaintScene& s) : Offset(size_t(std::max(0, s.Faces.NValues)), -1) {
        for (int i = 0; i < s.Faces.NValues; ++i) {
            const FacePatch& f = s.Faces[i];
            const int n = PointCount(f);
            // A face without points or with state 0 keeps the -1 from the constructor. State 2
            // stands for fully frozen, and other states have their points copied. The shortcut
            // holds only if FreezeState was refreshed after the last edit.
            if (n == 0 || f.FreezeState == 0) continue;
            if (f.FreezeState == 2) {
                Offset[size_t(i)] = -2;
                continue;
            }
            Offset[size_t(i)] = int(Values.size());
            for (int j = 0; j < n; ++j) Values.push_back(f.MicroVertices[j].Freeze);
        }
    }
    // The value at a resolved point; false when it does not exist.
    bool At(PaintScene& s, int face, int column, int row, float* out) const {
        const scene::PatchTexelRef ref = s.ResolvePatchTexel(face, column, row, nullptr, true);
        if (!ref.Point || ref.Face < 0 || ref.Face >= int(Offset.size())) return false;
        // The lookup uses the resolved face, row and width, which can differ from the ones asked
        // for. With an offset of 100, row 2, width 8 and column 3 the value is at 100 + 16 + 3 =
        // 119.
        const int o = Offset[size_t(ref.Face)];
        *out = o == -1 ? 0.0f : (o == -2 ? 1.0f : Values[size_t(o + ref.Row * ref.Width + ref.Column)]);
        return true;
    }
};

// Tells whether a blur or grow can alter the face. A uniform face whose four neighbours share its
// state has equal values all round and can be skipped; a mixed face, state 1, always counts.
bool IsFreezeBorderFace(const PaintScene& s, int face) {
    const FacePatch& f = s.Faces[face];
    if (f.FreezeState == 1) return true;
    for (int n : {f.NeighbourBelow, f.NeighbourAbove, f.NeighbourLeft, f.NeighbourRight})
        if (n >= 0 && n < s.Faces.NValues && s.Faces[n].FreezeState != f.FreezeState) return true;
    return false;
}

// Column and row steps to the four side neighbours; diagonals are not included.
constexpr int kCross[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

}  // namespace

// Moves each point towards the mean of its side neighbours by amount: 1 lands on the mean, a
// negative amount overshoots the other way. With -0.5, a value of 0.6 and a mean of 0.4 give 0.7.
void FreezeTool::BlurFreeze(float amount) {
    if (ShowsVoxels()) voxel::GetVoxelTool().BlurFreeze(amount);
    PaintScene& s = scene::AppScene;
    // Neighbours are read from this copy, so the result does not depend on the order in which
    // faces and points are visited.
    const FreezeSnapshot snap(s);
    scene::PushFreezeUndo();
    std::vector<int> changedFaces;
    for (int i = 0; i < s.Faces.NValues; ++i) {
        FacePatch& f = s.Faces[i];
        if (!Matches(f, -1, -1) || PointCount(f) == 0 || !IsFreezeBorderFace(s, i)) continue;
        bool changed = false;
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x) {
                float sum = 0, v;
                int n = 0;
                for (const auto& d : kCross)
                    if (snap.At(s, i, x + d[0], y + d[1], &v)) {
                        sum += v;
                        ++n;
                    }
                if (n == 0) continue;
                float& value = f.MicroVertices[y * f.Width + x].Freeze;
                const float old = value;
                value = Clamp01((sum / float(n) - old) * amount + old);
                if (value != old) changed = true;
            }
        if (changed) changedFaces.push_back(i);
    }
    // Face states are refreshed after the loop on purpose. IsFreezeBorderFace compares the states
    // of neighbours, so updating them earlier would change which later faces are processed.
    for (int i : changedFaces) {
        s.UpdateFreezeState(i);
        s.SetFaceDirty(i);
    }
    for (int r = 0; r < s.RenderTargets.NValues; ++r)
        if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(r)) grid->BlurFreeze(amount);
    NotifyFreezeChanged();
}

// Moves the edge of the mask by one point: growing takes the largest value of a point and its side
// neighbours, shrinking the smallest. As in BlurFreeze, values come from a snapshot and face
// states wait until the loop is done.
void FreezeTool::GrowFreeze(bool shrink) {
    if (ShowsVoxels()) voxel::GetVoxelTool().GrowFreeze(shrink);
    scene::PushFreezeUndo();
    PaintScene& s = scene::AppScene;
    const FreezeSnapshot snap(s);
    std::vector<int> changedFaces;
    for (int i = 0; i < s.Faces.NValues; ++i) {
        FacePatch& f = s.Faces[i];
        if (PointCount(f) == 0 || !IsFreezeBorderFace(s, i)) continue;
        bool changed = false;
        for (int y = 0; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x) {
                // Starts at the neutral value for the comparison, 1 for a minimum and 0 for a
                // maximum.
                float r = shrink ? 1.0f : 0.0f, v;
                if (snap.At(s, i, x, y, &v)) r = shrink ? std::min(r, v) : std::max(r, v);
                for (const auto& d : kCross)
                    if (snap.At(s, i, x + d[0], y + d[1], &v)) r = shrink ? std::min(r, v) : std::max(r, v);
                float& value = f.MicroVertices[y * f.Width + x].Freeze;
                if (value != r) changed = true;
                value = r;
            }
        if (changed) changedFaces.push_back(i);
    }
    for (int i : changedFaces) {
        s.UpdateFreezeState(i);
        s.SetFaceDirty(i);
    }
    // Faces painted per pixel: grow spreads every frozen texel's value to its
    // cross neighbours; shrink erodes each texel to the least of its cross.
    struct Gathered {
        int x, y;
        uint16_t value;
    };
    for (int r = 0; r < s.RenderTargets.NValues; ++r) {
        scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(r);
        if (!grid) continue;
        // Changes are collected first and written afterwards. Writing during the scan would let a
        // texel pass on a value it had just received, and the mask would spread by more than one
        // texel per call.
        std::vector<Gathered> gathered;
        for (int i = 0; i < s.Faces.NValues; ++i) {
            const FacePatch& f = s.Faces[i];
            // Texel coordinates are meaningful only in the face's own render target.
            if (!f.TexelList || f.RenderTarget != r) continue;
            const scene::FaceTexel* texels = f.TexelList->Texels();
            for (int k = 0; k < f.TexelList->Count; ++k) {
                const scene::GridTexel* g = grid->TexelAt(texels[k].X, texels[k].Y);
                if (!g) continue;
                if (shrink) {
                    uint16_t least = g->Freeze;
                    for (const auto& d : kCross) {
                        const scene::GridTexel* n = grid->TexelAt(texels[k].X + d[0], texels[k].Y + d[1]);
                        // Neighbours without a texel are ignored and do not count as unfrozen, so
                        // the mask is not eaten away at the edge of the stored tiles.
                        if (n) least = std::min(least, n->Freeze);
                    }
                    if (least != g->Freeze) gathered.push_back({texels[k].X, texels[k].Y, least});
                } else if (g->Freeze != 0) {
                    // When growing, the entry holds the source texel and its own value; when
                    // shrinking, it holds the new value for that same texel.
                    gathered.push_back({texels[k].X, texels[k].Y, g->Freeze});
                }
            }
        }
        for (const Gathered& m : gathered) {
            if (shrink) {
                scene::TileCursor cursor;
                if (!grid->GetTile(cursor, m.x, m.y, false, true, false)) continue;
                cursor.Tile->MarkChanged();
                cursor.Texel().Freeze = m.value;
                continue;
            }
            for (const auto& d : kCross) {
                scene::TileCursor cursor;
                if (!grid->GetTile(cursor, m.x + d[0], m.y + d[1], false, true, false)) continue;
                scene::GridTexel& n = cursor.Texel();
                // Keeping the larger value makes the order of entries irrelevant: a texel between
                // 20000 and 50000 ends at 50000 either way. Tiles are marked only when something
                // was raised.
                if (n.Freeze < m.value) {
                    n.Freeze = m.value;
                    cursor.Tile->MarkChanged();
                }
            }
        }
    }
    if (!changedFaces.empty()) NotifyFreezeChanged();
}

// The tool is created on first use and held by a plain pointer, so no destructor runs for it at
// exit and the address given to RegisterTool stays valid.
FreezeTool& GetFreezeTool() {
    static FreezeTool* tool = new FreezeTool();
    return *tool;
}

// Pairs each point operation with its texel counterpart. ProcessInput and DoDab name only the
// point version, so a new operation for both mask forms needs a registration here as well.
void RegisterFreezeTool() {
    scene::RegisterTexelOperation(FreezeVertexOp, FreezeMicroVertexOp);
    scene::RegisterTexelOperation(SmoothFreezeVertexOp, SmoothFreezeMicroVertexOp);
    RegisterTool(&GetFreezeTool(), "FreezeTool");
}

// The magic wand's invert command.
void InvertFreeze() { GetFreezeTool().Invert(); }

}  // namespace paint
