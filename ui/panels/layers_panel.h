#pragma once
// The "Layers" and "Blending" docks: the current layer's blend modes and
// opacities with one row per layer (eye, name, drag handle, context menu)
// and a bar of six buttons, and the current layer's record as a class panel.
// BuildLayersPanel runs every frame and rebuilds a dock only when the hash
// of what shapes it changed. Main thread only.

#include <vector>

namespace scene {
class PaintScene;
class OneLayerInfo;
}  // namespace scene

namespace ui {

class BaseWidget;

// The two docks (watched: null once a dock dies).
BaseWidget*& LayersDock();
BaseWidget*& BlendingDock();
// Makes both docks when the Layers dock does not exist (grouped under
// "LAYINFO", files dropped on them become a layer) and asks for a rebuild
// of the Blending dock in the next frame.
void CreateLayerDocks();
// The frame's step (false): nothing without a current layer; otherwise the
// docks are made when missing and rebuilt on a changed hash, the Layers
// dock only while it is shown.
bool BuildLayersPanel();
// The scene's layers are about to go: the docks drop the widgets that show
// their records (hidden at once, rebuilt on the next frame).
void ForgetLayerRecords();

// The hashes: the list hash is the layer count plus (i + 1) * (id + 1) over
// the list, plus the Layers dock's width + height; the blending hash starts
// at the current record's address and adds the same terms and each name's
// length, plus both docks' width + height.
int LayerListHash(const scene::PaintScene& scene, float layersDockSize);
int BlendingHash(const scene::PaintScene& scene, const scene::OneLayerInfo* current, float docksSize);
// The kept hashes (-1 or 0 forces a rebuild).
int& KeptLayerListHash();
int& KeptBlendingHash();

// The name of a layer's row: "layer" + id.
constexpr const char* kLayerRowPrefix = "layer";

// ---- row callbacks (the current callback widget is the row, eye or name)
bool LayerRowSelectDraw(int layerId);
bool LayerItemClick(int layerId);
bool DropLayerCommand();
// The drop of the row of layer `from` on the row of layer `to` (-1: not a
// row): the dragged layer becomes current, then moves above the target when
// the pointer is in the target's upper half (or the target is layer 0 on a
// model painted without UV sets), else below; with Alt a copy moves. True
// when a layer moved.
bool DropLayerOnRow(int from, int to, bool upperHalf, bool alt);
bool DropOnDeleteLayer();
bool ToggleLayerVisibilityCommand(int layerId);
// Flips the layer's visibility; `alone` (Alt held) shows only this layer
// among those above layer 0 and remembers which were shown, and the next
// such click shows those again with the clicked one. One layer undo step.
bool FlipLayerVisibility(int layerId, bool alone);
// The ids of the layers shown before a solo (empty while none is active).
std::vector<int>& LayerSoloSet();
bool DrawLayerVisibilityIcon(int layerId);
bool RenameLayer(int index);
bool LayerNameDraw(int index);

}  // namespace ui
