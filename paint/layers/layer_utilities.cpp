// The layer utilities' records, their lists and their dialogs.
#include "paint/layers/layer_utilities.h"

#include "paint/layers/layers.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_globals.h"
#include "ui/commands/commands.h"
#include "ui/kit/modal_dialog.h"

namespace scene {

// Fills named pick lists from the scene, shows a parameter record in a modal dialog and, on Ok,
// runs a scene operation with its values. The records are globals that outlive each dialog and
// hold list positions, not layer ids. Each run therefore rebuilds its list together with an array
// that maps entries back to layers, and checks the choice against that array both before and after
// the dialog.
paint::DepthClamper DepthClamperSettings;
paint::RemoveSpikes RemoveSpikesSettings;
paint::ChannelsCopier ChannelsCopierSettings;

}  // namespace scene

namespace paint {

namespace {

Enumerator* Refilled(Enumerator* e, std::initializer_list<const char*> entries) {
    e->Clear();
    for (const char* entry : entries) e->AddName(entry);
    return e;
}

// The order of the entries matters: the choices reach CopyLayerChannel as plain numbers, so moving
// an entry would change what a stored choice selects.
void FillChannelLists() {
    Refilled(EnumeratorRegistry::GetOrCreate("CNLIST"), {"Red", "Green", "Blue", "Luminosity", "Alphs", "Specular", "Depth"});
    Refilled(EnumeratorRegistry::GetOrCreate("CPMTH"), {"Replace", "Move", "Blend", "Add", "Subtract"});
}

// Only the answer 1 counts as Ok; any other result makes the caller stop without touching the
// scene. The button sets are built on first use.
bool AskOk(const char* textKey, BaseClass* record) {
    if (ui::DialogButtonsOkCancel.empty()) ui::InitDialogButtonSets();
    return ui::ShowModalDialog(textKey, " ", ui::DialogButtonsOkCancel, 0, record) == 1;
}

}  // namespace

QUIL_MEMBERS(DepthClamper)
QUIL_INDEX_MEMBER(LayerToClamp, "M1LAYERS");
QUIL_MEMBER(_float, MinDepth);
QUIL_MEMBER(_float, MaxDepth);
QUIL_MEMBERS_END

QUIL_MEMBERS(RemoveSpikes)
QUIL_INDEX_MEMBER(LayerToCleanup, "M1LAYERS");
QUIL_MEMBER(_float, MinDepthToCheck);
QUIL_MEMBERS_END

QUIL_MEMBERS(ChannelsCopier)
QUIL_INDEX_MEMBER(SrcLayer, "LRLIST");
QUIL_INDEX_MEMBER(SrcChannel, "CNLIST");
// Source and target share one list, so a single position array serves both.
QUIL_INDEX_MEMBER(DstLayer, "LRLIST");
QUIL_INDEX_MEMBER(DstChannel, "CNLIST");
QUIL_INDEX_MEMBER(CopyMethod, "CPMTH");
QUIL_MEMBER(_float, ModFactor);
QUIL_MEMBERS_END

DynArray<int> RefillLayerChoices() {
    scene::PaintScene& s = scene::AppScene;
    Enumerator* e = Refilled(EnumeratorRegistry::GetOrCreate("M1LAYERS"), {"All_Layers"});
    DynArray<int> ids;
    // Pairs with "All_Layers" at entry 0, so the array is never empty and index 0 is a valid
    // fallback.
    ids.Add(-1);
    const bool all = ui::AnyUVSetMarked();
    for (int i = 0; i < s.Layers.NValues; ++i) {
        const scene::OneLayerInfo* l = s.Layers[i];
        if (!l || (l->LayerID == 0 && !all)) continue;
        // A name already listed adds no entry: the entries and the ids
        // must stay in step.
        const int before = e->GetCount();
        e->AddName(l->Name.string.TextOr(""));
        // Layers 3 "Skin", 4 "Skin" and 5 "Dirt" give the ids -1, 3, 5: entry 2 is layer 5, and
        // layer 4 cannot be picked.
        if (e->GetCount() > before) ids.Add(l->LayerID);
    }
    return ids;
}

void RunClampLayerDepthDialog() {
    DepthClamper& r = scene::DepthClamperSettings;
    const DynArray<int> ids = RefillLayerChoices();
    // The choice may date from a longer list; out of range, it falls back to all layers.
    if (r.LayerToClamp < 0 || r.LayerToClamp >= ids.NValues) r.LayerToClamp = 0;
    if (!AskOk("Clamp_HINT", &r)) return;
    // Checked again because the dialog had the record to edit in the meantime.
    const int at = r.LayerToClamp >= 0 && r.LayerToClamp < ids.NValues ? r.LayerToClamp : 0;
    scene::AppScene.ClampLayerDepth(r.MinDepth, r.MaxDepth, ids[at]);
}

void RunRemoveSpikesDialog() {
    RemoveSpikes& r = scene::RemoveSpikesSettings;
    const DynArray<int> ids = RefillLayerChoices();
    if (r.LayerToCleanup < 0 || r.LayerToCleanup >= ids.NValues) r.LayerToCleanup = 0;
    if (!AskOk("Clamp_HINT", &r)) return;
    const int at = r.LayerToCleanup >= 0 && r.LayerToCleanup < ids.NValues ? r.LayerToCleanup : 0;
    scene::AppScene.RemoveDepthSpikes(r.MinDepthToCheck, ids[at], true);
}

void RunCopyChannelsDialog() {
    scene::PaintScene& s = scene::AppScene;
    ChannelsCopier& r = scene::ChannelsCopierSettings;
    Enumerator* list = Refilled(EnumeratorRegistry::GetOrCreate("LRLIST"), {});
    // The list position behind each entry (a name already listed adds none).
    DynArray<int> positions;
    for (int i = 0; i < s.Layers.NValues; ++i) {
        const int before = list->GetCount();
        list->AddName(s.Layers[i] ? s.Layers[i]->Name.string.TextOr("") : "");
        if (list->GetCount() > before) positions.Add(i);
    }
    // Here -1 is a valid value, resolved to the current layer below.
    if (r.SrcLayer < -1 || r.SrcLayer >= positions.NValues) r.SrcLayer = -1;
    if (r.DstLayer < -1 || r.DstLayer >= positions.NValues) r.DstLayer = -1;
    for (int k = 0; k < positions.NValues; ++k) {
        const scene::OneLayerInfo* l = s.Layers[positions[k]];
        if (!l || l->LayerID != s.CurrentLayerId) continue;
        // k is the entry, not the list position. If the current layer shares an earlier layer's
        // name it has no entry, so -1 stays and the check after the dialog returns without
        // copying.
        if (r.SrcLayer == -1) r.SrcLayer = k;
        if (r.DstLayer == -1) r.DstLayer = k;
    }
    FillChannelLists();
    if (!AskOk("CopyChannels_HINT", &r)) return;
    // A choice that names no layer copies nothing.
    if (r.SrcLayer < 0 || r.SrcLayer >= positions.NValues || r.DstLayer < 0 || r.DstLayer >= positions.NValues) return;
    const scene::OneLayerInfo* from = s.Layers[positions[r.SrcLayer]];
    const scene::OneLayerInfo* to = s.Layers[positions[r.DstLayer]];
    if (!from || !to) return;
    // Entries have been turned into positions and then into layers by now, so the scene gets layer
    // ids.
    s.CopyLayerChannel(from->LayerID, r.SrcChannel, to->LayerID, r.DstChannel, r.CopyMethod, r.ModFactor);
}

}  // namespace paint
