#pragma once
// Keeps the texture sizes of the texture sets in step while the model import
// dialog is open: changing the first set's width makes it square, and every
// other set that had the old size follows.

namespace scene {

// The per-pass callback of the import dialog. Reads the dialog's list of
// texture-set size records ("TEXTURE_SIZE_X", "CUSTOM_SIZE_X",
// "TEXTURE_SIZE_Y", "CUSTOM_SIZE_Y") and the remembered copy of the first
// entry through the scene hooks, then copies the first entry into the
// remembered one; returns the copy's result, 0 for an empty or absent list.
int SyncImportTextureSizes();

}  // namespace scene
