#pragma once
// The colour panel's palette of swatches and its swatch files (".aco",
// big-endian words; "default.aco" keeps the user's palette between runs).

#include <cstdint>

#include "ClassEngine/dynarray.h"

namespace paint {

// Colours 0xAARRGGBB in display order.
extern DynArray<uint32_t> SwatchPalette;

// Replaces the palette with the swatches of the file (versions 0 to 2; RGB,
// CMYK and grey records; records of other spaces are skipped). A missing or
// empty file leaves the palette as it was; another version empties it; a
// file cut short keeps the records read before its end.
void LoadSwatchFile(const char* path);
// Writes the palette as a version 1 file of RGB records (alpha is not kept);
// at most 65535 swatches, the most the count word holds.
void SaveSwatchFile(const char* path);

}  // namespace paint
