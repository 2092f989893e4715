#pragma once
// The add-new cells of the pens, strips and masks grids and the
// "ADD_EXIST_FOLDER" command that turns a folder of files into a library
// folder. Main thread only.

#include <string>

namespace ui {

// The add-new cell of the pens grid: "Use_curves" makes a curve pen edited
// in a dialog, "Open_file" imports a chosen file.
bool AddNewPen();
bool AddNewStrip();
bool AddNewMask();
// Asks for one file inside a folder; a library folder of that folder's name
// is made current and every "*.mclp", "*.tga", "*.bmp", "*.png", "*.jpg",
// "*.psd" and "*.tif" of it imported (kinds 0 pens, 1 strips, 3 masks).
bool AddExistPenFolder(int kind);
// The same after the choice; false for a file whose folder part is three
// characters or less (a drive root) and for other kinds.
bool ImportFolderIntoLibrary(int kind, const char* chosenFile);
// The name a curve pen gets: "Shape", else "Shape1".."Shape999", the first
// that no curve pen of the list bears; empty when all are taken.
std::string FreeCurvePenName();

}  // namespace ui
