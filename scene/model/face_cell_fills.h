#pragma once
// How many times any scene filled its face grid (PutFacesInCells): a
// cached walk over a grid's cells is good while this number stands.

#include <cstdint>

namespace scene {

uint64_t FaceCellFills();

}  // namespace scene
