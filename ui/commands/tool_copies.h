#pragma once
// The user's copies of voxel tools: a copy of a mode's tool under a typed
// name, kept in "ToolsPresets/Custom/" and shown in the mode lists, and its
// removal. Main thread only.

#include <string>

namespace ui {

// The file of a tool copy's name: "ToolsPresets/Custom/" + the name made
// safe as a file stem (separators, drive colons, parent steps and the
// characters # ! . , % $ @ * < > | ' ? & ( ) " become "_") + ".txt". Saving,
// renaming and deleting all use it.
std::string ToolCopyFile(const std::string& name);

// The tool's mode entry `mode` of its mode list (`list` 1: the second list)
// is a voxel extension: asks for a name (prefilled with the extension's),
// makes a copy of it under that name with the next mode number, switches the
// voxel tool to the copy and saves it. False when nothing was made (no
// extension behind the entry, or the name was cancelled).
bool DuplicateTool(int tool, int list, int mode);
// Removes the user's copies named as that mode entry: their files go, the
// voxel tool leaves a removed copy in use (for mode 41 on a volume in
// surface mode, else mode 0) and the later copies' mode numbers close the
// gap. False when nothing was removed. Built-in tools are never removed.
bool RemoveTool(int tool, int list, int mode);
// Gives the user copy of that mode entry a typed name (prefilled with its
// own): the file of the old name goes, the copy is stored under the new one
// and the mode lists and the tools panel are made again. False when nothing
// changed (no user copy, a cancelled or empty name, the same name).
bool RenameTool(int tool, int list, int mode);

}  // namespace ui
