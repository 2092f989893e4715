#pragma once
// Keeps the texture sizes of the texture sets in step while the model import
// dialog is open: changing the first set's width makes it square, and every
// other set that had the old size follows.

class BaseClass;

namespace scene {

// The per-pass callback of the import dialog: the step below on the dialog's
// records (io::ImportTextureSizeRecords); 0 while no dialog is open.
int SyncImportTextureSizes();
// One step on a list of texture-set size records ("TEXTURE_SIZE_X",
// "CUSTOM_SIZE_X", "TEXTURE_SIZE_Y", "CUSTOM_SIZE_Y"; a ClassArray) and the
// remembered copy of the first entry: the other sets follow a change of the
// first, then the first entry is copied into the remembered one. Returns the
// copy's result, 0 for an empty or absent list.
int SyncImportTextureSizes(BaseClass* list, BaseClass* remembered);

}  // namespace scene
