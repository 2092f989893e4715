#pragma once
// The "PALETTE" dock of the swatch palette (opened by "SHOW_PALETTE"): cells
// of 12 pixels in rows that share the dock's width, a "+" cell that appends
// the pen colour, and a right-click menu ("DELALL_PELM", "DEL_PELM",
// "INS_PELM", load, save, the files of "Palette\"). Main thread only.

namespace ui {

class BaseWidget;

// Makes the dock once; its draw rebuilds the cells when the palette's
// length or the dock's size changed.
void OpenPalettePanel();
// The dock, null while it does not exist.
BaseWidget* PaletteDockPanel();
// The dock's draw (the current widget is the dock).
bool UpdatePalettePanel();
// Sum of the swatch count, the truncated width and height, and 1.
int PaletteLayoutHash(int count, float width, float height);
// The swatch commands of a palette grid's right-click menu: they act on the
// cell under the point where the right button pressed (grid: the cells'
// panel); false (the menu closes).
bool InsertPaletteColorAtMenuPoint(BaseWidget* grid);
bool DeletePaletteColorAtMenuPoint(BaseWidget* grid);
bool DeleteAllPaletteColors();
// The header's property menu of a dock that shows swatches: load and save a
// swatch file, then the files of "Palette\" by name.
void AddPaletteFileMenu(BaseWidget* panel);

}  // namespace ui
