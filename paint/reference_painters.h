#pragma once
// The painters of the three reference pictures (slots 0, 1, 2) and the
// pictures they paint on. Not built yet: paint/pending.cpp gives the absent
// answers (no pixels, no picture texture, nothing loaded or refreshed).

#include <cstdint>
#include <vector>

namespace paint {

// The slot painter's pixel block (width x height 32-bit values); false when
// it holds none.
bool ReferencePainterPixels(int slot, int* width, int* height, const uint32_t** pixels);
// Replaces the slot painter's pixel block and records its size and slot.
void SetReferencePainterPixels(int slot, int width, int height, std::vector<uint32_t>&& pixels);
// Every painter that holds pixels makes its slot's picture texture from them.
void RefreshReferencePainters();
// The texture handle of the slot's picture, -1 when none is loaded.
int ReferencePictureTexture(int slot);
// Loads a picture file into the slot; nothing changes when it cannot be read.
void LoadReferencePicture(int slot, const char* fileName);

}  // namespace paint
