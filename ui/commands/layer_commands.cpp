// The layer commands of the Layers panel and the Layers and Textures menus,
// and the edit values the panel's sliders and combos are bound to.
#include "ui/commands/layer_commands.h"

#include <algorithm>

#include "app/input/input_queries.h"
#include "app/frame/paint_room_state.h"
#include "paint/layers/layers.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/commands.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/panels/panels.h"
#include "ui/options/option_values.h"
#include "scene/file/paint_undo.h"
#include "voxel/layers/volume_layers.h"

namespace ui {

using scene::OneLayerInfo;
using scene::PaintScene;

namespace {

PaintScene& Scene() { return scene::AppScene; }

// A tool that moves vertices changes the current layer only: tell so, until
// the warning is switched off. The layer changes whatever the answer.
void WarnOfLayerChange() {
    paint::BasicTool* tool = paint::GetActiveTool();
    if (!tool || !tool->EditsVertices() || !opt::CurrentLayerWarning) return;
    if (ShowModalDialog("CURR_LAYER_WARN", "WARNING", DialogButtonsOkDontShowAgain, 1) == 2)
        opt::CurrentLayerWarning = false;
}

OneLayerInfo* FindLayer(int id) {
    PaintScene& s = Scene();
    const int at = paint::LayerPosition(s, id);
    return at >= 0 ? s.Layers[at] : nullptr;
}

template <class T>
bool SyncOne(LayerEditValue<T>& pair, T& field) {
    if (pair.edited == pair.applied) {
        pair.edited = pair.applied = field;
        return false;
    }
    field = pair.edited;
    pair.applied = pair.edited;
    return true;
}

}  // namespace

int LayerIdOf(int layer) { return layer == -1 ? Scene().CurrentLayerId : layer; }

LayerEdits& CurrentLayerEdits() {
    static LayerEdits edits;
    return edits;
}

void LoadLayerEdits(const OneLayerInfo& l) {
    LayerEdits& e = CurrentLayerEdits();
    auto load = [](auto& pair, auto value) { pair.edited = pair.applied = value; };
    load(e.ColorOp, l.ColorOp);
    load(e.DepthOp, l.DepthOp);
    load(e.LinkedLayer, l.LinkedLayer);
    load(e.LockTransparency, l.LockTransparency);
    load(e.InverseLinkage, l.InverseLinkage);
    load(e.ColorTransparency, l.ColorTransparency);
    load(e.DepthTransparency, l.DepthTransparency);
    load(e.EmbossPower, l.EmbossPower);
    load(e.Contrast, l.Contrast);
    load(e.Brightness, l.Brightness);
    load(e.SpecContrast, l.SpecContrast);
    load(e.SpecularMod, l.SpecularMod);
    load(e.SpecBrightness, l.SpecBrightness);
}

namespace {

// An edit of the panel runs over several frames while a slider is dragged:
// the list as it was before the edit's first change is kept, and the undo
// step is written once the button is let go, so one Ctrl+Z takes the whole
// edit back.
struct PendingLayerEdit {
    bool open = false;
    int layerId = -1;
    _str before;
};

PendingLayerEdit& PendingEdit() {
    static PendingLayerEdit pending;
    return pending;
}

void ClosePendingEdit(PaintScene& s) {
    PendingLayerEdit& p = PendingEdit();
    if (!p.open) return;
    p.open = false;
    s.LayerListXml.Set(p.before.c_str());
    paint::WriteLayersUndo(s, p.layerId);
    p.before.Set("");
}

template <class T>
bool Edited(const LayerEditValue<T>& pair) {
    return pair.edited != pair.applied;
}

// Every edit value that changes the picture, with its member of the record
// (the transparency lock is none).
template <class F>
void ForEachCounted(LayerEdits& e, OneLayerInfo& l, F&& f) {
    f(e.ColorOp, l.ColorOp);
    f(e.DepthOp, l.DepthOp);
    f(e.LinkedLayer, l.LinkedLayer);
    f(e.InverseLinkage, l.InverseLinkage);
    f(e.ColorTransparency, l.ColorTransparency);
    f(e.DepthTransparency, l.DepthTransparency);
    f(e.EmbossPower, l.EmbossPower);
    f(e.Contrast, l.Contrast);
    f(e.Brightness, l.Brightness);
    f(e.SpecContrast, l.SpecContrast);
    f(e.SpecularMod, l.SpecularMod);
    f(e.SpecBrightness, l.SpecBrightness);
}

// The edit is written once the button is up (a click or a drag let go).
void CloseEditOnRelease(PaintScene& s) {
    if (PendingEdit().open && !app::IsKeyPressed(1)) ClosePendingEdit(s);
}

}  // namespace

bool SyncCurrentLayerEdits() {
    PaintScene& s = Scene();
    PendingLayerEdit& pending = PendingEdit();
    if (s.Layers.NValues == 0 || s.CurrentLayerId == -1) {
        pending.open = false;
        return false;
    }
    if (pending.open && pending.layerId != s.CurrentLayerId) ClosePendingEdit(s);
    OneLayerInfo* l = FindLayer(s.CurrentLayerId);
    if (!l) return false;
    LayerEdits& e = CurrentLayerEdits();
    // Every counted value is checked before any is written: the snapshot
    // the undo step restores must be the list before this change.
    bool counted = false;
    ForEachCounted(e, *l, [&counted](const auto& pair, const auto&) { counted = counted || Edited(pair); });
    if (counted && !pending.open) {
        paint::SaveLayerListXml(s, pending.before);
        pending.open = true;
        pending.layerId = l->LayerID;
    }
    ForEachCounted(e, *l, [](auto& pair, auto& field) { SyncOne(pair, field); });
    // The transparency lock is no change of the picture and writes no step.
    SyncOne(e.LockTransparency, l->LockTransparency);
    if (counted) {
        paint::FreeFaceBufferCache();
        paint::RecompositeLayer(s, l->LayerID);
    }
    CloseEditOnRelease(s);
    return false;
}

void NoteLayerRecordEdit(const OneLayerInfo& edited) {
    PaintScene& s = Scene();
    PendingLayerEdit& pending = PendingEdit();
    OneLayerInfo* l = FindLayer(edited.LayerID);
    if (!l || l != &edited || l->LayerID != s.CurrentLayerId) return;
    if (pending.open && pending.layerId != l->LayerID) ClosePendingEdit(s);
    LayerEdits& e = CurrentLayerEdits();
    if (!pending.open) {
        bool changed = false;
        ForEachCounted(e, *l, [&changed](const auto& pair, const auto& field) {
            changed = changed || pair.applied != field;
        });
        if (!changed) return;
        // The edit values still hold the record as it was before this
        // change: the list is saved with those for the step's snapshot.
        LayerEdits now;
        ForEachCounted(now, *l, [](auto& pair, auto& field) { pair.applied = field; });
        ForEachCounted(e, *l, [](const auto& pair, auto& field) { field = pair.applied; });
        paint::SaveLayerListXml(s, pending.before);
        ForEachCounted(now, *l, [](const auto& pair, auto& field) { field = pair.applied; });
        pending.open = true;
        pending.layerId = l->LayerID;
    }
    LoadLayerEdits(*l);
    CloseEditOnRelease(s);
}

void FinishLayerEditOnRelease() { CloseEditOnRelease(Scene()); }

void SelectLayer(int id) {
    PaintScene& s = Scene();
    if (id >= 0) {
        // The scene reader and the layer undo name the layer that is current
        // already: only the edit values follow it then.
        if (id != s.CurrentLayerId) {
            WarnOfLayerChange();
            paint::SetCurrentLayer(s, id);
        }
        if (OneLayerInfo* l = FindLayer(id)) LoadLayerEdits(*l);
        return;
    }
    paint::SaveLayerListXml(s, s.LayerListXml);
    paint::WriteLayersUndo(s, s.CurrentLayerId);
    const int below = id == -65536 ? paint::LayerPosition(s, s.CurrentLayerId) : -id - 1;
    const int after = below >= 0 && below < s.Layers.NValues ? below : s.Layers.NValues - 1;
    const int added = paint::AddLayer(s, false, after, -1);
    paint::SetCurrentLayer(s, added);
    if (OneLayerInfo* l = FindLayer(added)) LoadLayerEdits(*l);
}

bool DeleteLayerCommand(int layer) {
    PaintScene& s = Scene();
    const int id = LayerIdOf(layer);
    if (id <= 0 || !FindLayer(id)) return false;
    // The layer now at the place below the current layer's takes over.
    const int at = std::max(0, paint::LayerPosition(s, s.CurrentLayerId));
    paint::DeleteLayer(s, id, true);
    const int next = at > 0 && at - 1 < s.Layers.NValues && s.Layers[at - 1] ? s.Layers[at - 1]->LayerID : 0;
    SelectLayer(next);
    return false;
}

bool DuplicateLayerCommand(int layer) {
    const int id = LayerIdOf(layer);
    if (id > 0 && FindLayer(id)) paint::DuplicateLayer(Scene(), id);
    return false;
}

bool MoveLayerUpCommand(int layer) {
    const int id = LayerIdOf(layer);
    if (id > 0) paint::MoveLayerUp(Scene(), id);
    return false;
}

bool MoveLayerDownCommand(int layer) {
    const int id = LayerIdOf(layer);
    // Layer 0 stays at the bottom.
    if (id > 0 && paint::LayerPosition(Scene(), id) > 1) paint::MoveLayerDown(Scene(), id);
    return false;
}

bool MergeLayerDownCommand(int layer) {
    const int id = LayerIdOf(layer);
    if (id <= 0 || !FindLayer(id)) return false;
    const bool wasCurrent = id == Scene().CurrentLayerId;
    const int into = paint::MergeLayerDown(Scene(), id);
    if (wasCurrent) SelectLayer(FindLayer(into) ? into : 0);
    return false;
}

bool MergeLayerUpCommand(int layer) {
    PaintScene& s = Scene();
    const int id = LayerIdOf(layer);
    const int at = paint::LayerPosition(s, id);
    if (id <= 0 || at < 0 || at + 1 >= s.Layers.NValues || !s.Layers[at + 1]) return false;
    const bool wasCurrent = id == s.CurrentLayerId;
    const int into = paint::MergeLayerDown(s, s.Layers[at + 1]->LayerID);
    if (wasCurrent) SelectLayer(FindLayer(into) ? into : id);
    return false;
}

bool MergeVisibleLayersCommand() {
    const int into = paint::MergeVisibleLayers(Scene());
    if (into >= 0 && FindLayer(into)) SelectLayer(into);
    return false;
}

bool ApplyLayerMaskCommand(int layer) {
    const int id = LayerIdOf(layer);
    if (FindLayer(id)) paint::ApplyLayerMask(Scene(), id);
    return false;
}

bool ApplyBlendingCommand(int layer) {
    const int id = LayerIdOf(layer);
    if (id <= 0 || !FindLayer(id)) return false;
    paint::SaveLayerListXml(Scene(), Scene().LayerListXml);
    paint::ApplyLayerBlending(Scene(), id);
    if (id == Scene().CurrentLayerId)
        if (OneLayerInfo* l = FindLayer(id)) LoadLayerEdits(*l);
    return false;
}

bool FillLayerCommand(int layer, int whereAlreadyPainted) {
    const int id = LayerIdOf(layer);
    if (FindLayer(id)) {
        paint::FillLayer(Scene(), id, whereAlreadyPainted != 0);
        scene::PushSurfaceUndo(true);
    }
    return false;
}

bool FreezeByLayerCommand(int layer, int inverse) {
    const int id = LayerIdOf(layer);
    if (FindLayer(id)) paint::FreezeByLayerOpacity(Scene(), id, inverse != 0);
    return false;
}

bool DeleteUnfrozenPartsCommand(int layer) {
    const int id = LayerIdOf(layer);
    if (!FindLayer(id)) return false;
    Scene().DeleteUnfrozenParts(id);
    // The volumes keep paint layers of their own only while they are shown
    // in the paint room with the beta tools on.
    if (ShowVoxelsInPaintRoom && opt::ShowBetaTools) voxel::DeleteUnfrozenPartsOnVolumes(id);
    return false;
}

bool LayerChannelCommand(int layer, int op) {
    const int id = LayerIdOf(layer);
    if (!FindLayer(id)) return false;
    PaintScene& s = Scene();
    switch (LayerChannelOp(op)) {
        case LayerChannelOp::kColorToSpecular: paint::ColorToSpecular(s, id); break;
        case LayerChannelOp::kInvertColor: paint::InvertLayerColor(s, id); break;
        case LayerChannelOp::kInvertSpecular: paint::InvertLayerSpecular(s, id); break;
        case LayerChannelOp::kZeroDepth: paint::ClearLayerDepth(s, id); break;
        case LayerChannelOp::kZeroColor: paint::ClearLayerColor(s, id); break;
        case LayerChannelOp::kZeroSpecular: paint::ClearLayerSpecular(s, id); break;
    }
    return false;
}

bool HasDefaultBlending(const OneLayerInfo& l) {
    return l.ColorOp == 0 && l.ColorTransparency == 1.0f && l.Brightness == 0.0f && l.DepthTransparency == 1.0f &&
           l.Contrast == 0.0f && l.EmbossPower == 0.0f;
}

bool LayerItemState(int mode) {
    auto* item = dynamic_cast<TextWidget*>(GetCurrentWidget());
    if (!item) return false;
    PaintScene& s = Scene();
    bool enabled;
    if (mode == -2) {
        const OneLayerInfo* l = FindLayer(s.CurrentLayerId);
        enabled = l && !HasDefaultBlending(*l);
    } else {
        enabled = s.CurrentLayerId != 0;
        if (mode == 1 && s.Layers.NValues >= 2 && paint::LayerPosition(s, s.CurrentLayerId) == 1) enabled = false;
        item->TextColour = enabled ? kNormalItemColour : kGreyedItemColour;
    }
    if (enabled)
        item->State |= kStateEnabled;
    else
        item->State &= uint8_t(~kStateEnabled);
    return false;
}

bool LayerMaskItemState(int layer) {
    auto* item = dynamic_cast<TextWidget*>(GetCurrentWidget());
    if (!item) return false;
    const OneLayerInfo* l = FindLayer(LayerIdOf(layer));
    item->TextColour = l && l->LinkedLayer != -1 ? kNormalItemColour : kGreyedItemColour;
    return false;
}

}  // namespace ui
