#pragma once
// The layer commands of the Layers panel, the Layers menu and the Textures
// menu's Adjust items, over the paint model's layer stack (paint/layers).
// A layer value -1 stands for the current layer; the commands that refuse
// the bottom layer refuse every id of 0 or less. Each is a command body of
// the command object (bound with NewCallback(GetPenInterface(), ...)) and
// answers false. Main thread only.

#include <cstdint>

namespace scene {
class OneLayerInfo;
}

namespace ui {

// The layer's id for a layer value (-1: the current layer).
int LayerIdOf(int layer);

// ---- the edit values of the current layer
// The panel's widgets are bound to the edited half of each pair; the other
// half is the value last seen in (or written to) the layer.
template <class T>
struct LayerEditValue {
    T edited{};
    T applied{};
};
struct LayerEdits {
    LayerEditValue<int> ColorOp, DepthOp, LinkedLayer;
    LayerEditValue<bool> LockTransparency, InverseLinkage;
    LayerEditValue<float> ColorTransparency, DepthTransparency, EmbossPower, Contrast, Brightness, SpecContrast,
        SpecularMod, SpecBrightness;
};
LayerEdits& CurrentLayerEdits();
// Loads every edit value (both halves) from the layer.
void LoadLayerEdits(const scene::OneLayerInfo& layer);
// Every frame: layers with a negative or a repeated id get a fresh id; then
// a pair whose halves agree takes the current layer's value, and one the
// user edited writes its value into the layer. A written change other than
// LockTransparency recomposites the layer and writes a layer undo step.
// Nothing without layers or without a current layer.
bool SyncCurrentLayerEdits();
// A member of the current layer's record edited in place (the Blending dock
// edits the record itself): the edit opens as the panel's own edits do and
// is one undo step once the button is up; the edit values follow.
void NoteLayerRecordEdit(const scene::OneLayerInfo& layer);
// Every frame: writes the step of an open edit once the button is up, also
// while the Layers dock is hidden behind the Blending tab.
void FinishLayerEditOnRelease();

// ---- stack commands
// Id >= 0 makes the layer current and loads its edit values; -65536 adds a
// new layer directly above the current one, another negative value above
// the layer at position -value - 1 (a layer undo step first); the new layer
// becomes current. Declared in ui/commands/commands.h:
//   void SelectLayer(int layerId);
bool DeleteLayerCommand(int layer);
bool DuplicateLayerCommand(int layer);
bool MoveLayerUpCommand(int layer);
bool MoveLayerDownCommand(int layer);
bool MergeLayerDownCommand(int layer);
bool MergeLayerUpCommand(int layer);
bool MergeVisibleLayersCommand();
bool ApplyLayerMaskCommand(int layer);
bool ApplyBlendingCommand(int layer);
// whereAlreadyPainted 1: only where the layer holds paint.
bool FillLayerCommand(int layer, int whereAlreadyPainted);
bool FreezeByLayerCommand(int layer, int inverse);
bool DeleteUnfrozenPartsCommand(int layer);
// The channel operations of the layer's context menu and of Adjust.
enum class LayerChannelOp { kColorToSpecular, kInvertColor, kInvertSpecular, kZeroDepth, kZeroColor, kZeroSpecular };
bool LayerChannelCommand(int layer, int op);

// ---- per-frame item states
// 0: greyed and disabled while layer 0 is current; 1: also while the layer
// at position 1 is current (with two layers or more); -2: enabled only while
// the current layer's blending differs from a reset layer's (colour
// unchanged).
bool LayerItemState(int mode);
// Greyed (still enabled) while the layer has no linked layer.
bool LayerMaskItemState(int layer);
// The blending a layer reset gives it.
bool HasDefaultBlending(const scene::OneLayerInfo& layer);
constexpr uint32_t kGreyedItemColour = 0x60FFFFFFu;
constexpr uint32_t kNormalItemColour = 0xFFFFFFFFu;

}  // namespace ui
