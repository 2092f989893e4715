#pragma once
// Callbacks of the pop-up panels and of the pattern option bar, and the
// reset of the panels that show the scene when it is cleared, loaded or
// replaced. The panels they act on are registered here by their builders;
// a slot that no builder filled is simply empty. Main thread only.

#include <vector>

namespace ui {

class BaseWidget;

// ---- panels the scene reset knows
// The texture editor's dock panel and its preview picture (watched: null
// once they die; null while no builder made them).
BaseWidget*& TextureEditorPanel();
BaseWidget*& TextureEditorPreview();
// The panels that list the scene's contents, kept built between showings:
// the reset drops them and their builders make them again.
constexpr int kCachedScenePanels = 5;
BaseWidget*& CachedScenePanel(int slot);
// The preview textures of the scene's item lists (three lists); the reset
// deletes them.
constexpr int kScenePreviewLists = 3;
std::vector<int>& ScenePreviewTextures(int list);
// The pattern preview over the view is shown.
extern bool PatternPreviewVisible;

// Hides the texture editor preview and clears its rectangle, destroys dead
// widgets, deletes the preview textures and empties their lists, drops the
// cached scene panels, lets the start page's header hide itself again,
// hides the pattern preview and destroys dead widgets again.
void ResetScenePanels();

// ---- pop-ups
// Sentinel x of HoverPopUp: the pop-up opens whatever the left button does,
// where it stands.
constexpr float kHoverAnywhere = -999999.0f;
// On the opener (the current widget): once it has been hovered longer than
// the hover delay, raises the pop-up and shows it, placed at (x, y) when
// either is not 0 and the pop-up is not pinned. Nothing while the left
// button is held (unless x is kHoverAnywhere) or the opener is not hovered.
bool HoverPopUp(BaseWidget* popup, float x, float y);
// Closes the current widget's pop-up unless Ctrl or Shift is held.
bool ClosePopUpUnlessModified();
// Keeps the pop-up open while its opener (the current widget) holds it.
bool PopUpKeepAlive(BaseWidget* popup);

// ---- the pattern option bar
// 2 "More"/"Less": flips the extra options (turning them on makes the
// material pattern the one the navigation moves: paint::NavyTarget 0); 7
// "Tiling": flips the pattern tiling; 0: steps the preview mode (shown,
// hidden, auto); 1: the same on Ctrl+H only (key-down of the bar). False.
bool PatternBarToggle(int value);

}  // namespace ui
