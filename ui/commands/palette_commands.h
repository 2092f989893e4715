#pragma once
// The swatch palette's commands (paint::SwatchPalette, 0xAARRGGBB words with
// blue in byte 0), its stash, the 64-colour table of the round colour menu
// ("ToolsPresets/palette64.dat", palette words as well) and
// the quick colours kept as a swatch file. Main thread only.

#include <cstdint>

namespace ui {

class BaseWidget;

// ---- the swatch palette
// Among the panel's children that are panel widgets, counted in order, the
// index of the first whose rectangle holds the pointer (edges included),
// when it is below the palette's length; -1 otherwise.
int SwatchIndexUnderCursor(const BaseWidget* panel);
// Sets the palette aside (the stash takes it and the palette empties), and
// puts it back (the stash empties).
void StashPalette();
void UnstashPalette();
// "INS_PELM": the pen colour goes in before the swatch under the pointer;
// nothing without one; then "default.aco" is written.
bool InsertPaletteColor(BaseWidget* panel);
// "DEL_PELM": the swatch under the pointer goes, then "default.aco" is
// written; nothing without one. "DELALL_PELM" (all): the palette empties and
// "default.aco" stays as it was.
bool DeletePaletteColor(BaseWidget* panel, bool all);
// The swatch under the right press that opened the panel's menu, as
// SwatchIndexUnderCursor finds it there; -1 for none (the "+" cell too).
int PaletteEntryAtMenuPoint(const BaseWidget* panel);
// "CHANGE_PELM": the modal colour picker edits the swatch under the menu's
// right press in place ("default.aco" is not written); nothing without one.
// False.
bool EditPaletteEntry(BaseWidget* panel);
// The "+" cell: the pen colour goes to the end; "default.aco" is not written.
bool AppendPaletteColor();
// The ".aco" files of "Palette\" by name; item `index` replaces the palette
// and "default.aco" is written (an index past the list does nothing).
int PaletteFileCount();
const char* PaletteFileName(int index);
bool LoadPaletteFile(int index);
// A swatch's left press: its colour becomes the pen colour (the second
// colour while the right button is held) unless the interface holds the
// input; the pop-up holding the swatch closes. Handled in every case.
bool PickPaletteColor(int index);
// The file the palette is kept in between runs.
constexpr const char* kDefaultPaletteFile = "default.aco";

// ---- the 64-colour table
// Word 0 and 1 fixed (white and black), words 2..65 the colour slots.
constexpr int kPaletteTableWords = 66;
extern uint32_t PaletteTable64[kPaletteTableWords];
// Once a run: the user's table, else the shipped one, else one built from
// the palette. A file shorter than the table counts as missing.
void LoadPaletteTable64();
// White, black, the first 64 swatches and opaque black after them; saved.
void RebuildPaletteTable64();
void SavePaletteTable64();
// Lets the next LoadPaletteTable64 read the files again.
void ForgetPaletteTable64();

// ---- quick colours ("StorePal", "RestorePal"): the palette is the same
// afterwards whatever the dialogs did.
// The first 48 table slots are saved as a swatch file the user names.
bool StoreQuickColors();
// A swatch file the user names becomes the table.
bool RestoreQuickColors();

// ---- the round colour menu over the table
// The table index under the pointer (px, py) for a disc centred at (cx, cy)
// with half width r: 0 and 1 the centre's left and right half, 2 + ring +
// 4 x segment for the four rings; -1 beyond 0.64 r.
int RoundMenuIndexAt(float cx, float cy, float r, float px, float py);
// Takes slot `index` as the pen colour (alpha 1); false for -1.
bool RoundMenuPick(int index);
// Stores the pen colour into a ring slot (index 2 or more); false otherwise.
bool RoundMenuStore(int index);

}  // namespace ui
