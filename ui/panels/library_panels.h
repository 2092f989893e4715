#pragma once
// The item library docks: the "Pen", "STRIPS", "MASK" and "Materials" grids
// of square previews, the "PenOpt" panel of the current pen, and the model
// stamp docks "Models", "Splines" and "RtpModels". Each grid keeps its
// widgets between frames and rebuilds only when its layout key changes.
// Main thread only.

#include <string>
#include <vector>

namespace ui {

class BaseWidget;

// The grid of a library panel: columns, cell size and rows (room for the
// items and the add-new cell), for a panel width, preview size index S
// (0..3), item count and the scroller switch. Model panels use units of 32
// pixels and one more row of room.
struct LibraryGrid {
    int columns = 1;
    int cell = 1;
    int rows = 1;
};
LibraryGrid ComputeLibraryGrid(float width, int sizeIndex, int count, bool hideScrollers, bool models);
// The cell rectangle of item i (x, y, width, height): rows fill from the
// right edge leftwards and go downwards.
void LibraryCellRect(const LibraryGrid& grid, int i, float rect[4]);

// The layout keys. Library kinds: 0 pens, 1 strips, 2 materials, 3 masks.
// The sums with the panel size are taken in single precision and truncated.
int LibraryPanelKey(int kind, int count, float width, float height);
// A model panel: also the folder names, weighted by position and folder.
int ModelsPanelKey(int count, float width, float height, int sizeIndex, const std::vector<std::string>& folders);
// The pen options panel's key.
int PenOptionsPanelKey(int penCount, float width, float height, int sizeIndex, int currentPen);
// Forces the next rebuild of a library panel (kinds 0-3; -1: all of them).
void ResetItemPanelKey(int kind);

// The per-frame builders of the docks (event 15 of the panel); false.
bool BuildPensPanel();
bool BuildStripsPanel();
bool BuildMasksPanel();
bool BuildMaterialsPanel();
bool UpdatePenOptionsPanel();
bool BuildModelsPanel(int panel);

// Creates the "Pen", "PenOpt" and "STRIPS" docks at the top y (once), and the
// "MASK" and "Materials" docks; each keeps its builder. They start hidden;
// the Windows menu opens them by number.
void CreatePenAndStripPanels(float y);
void CreateMaskAndMaterialPanels(float y);

// The preview size of a panel's size group (0 pens, 1 strips, 2 masks,
// 3 materials, 4 the model panels), set by its "Tiny" .. "Huge" rows.
int PreviewSizeOfGroup(int group);

// A click on model cell i of model panel p (0 "Models", 1 "Splines", 2
// "RtpModels"): the retopology tool, when active, imports the model;
// otherwise the voxel tool goes to a mode that uses it and the model is
// chosen.
bool PickModel(int i, int panel);
// The hint of a model cell: the model's file, then "{img picture}" of its
// preview when it has one.
std::string ModelCellHint(int kind, int index);

}  // namespace ui
