#pragma once
// The render mesh of the faces of one coarse cell, with the state the cell
// update keeps for it.

#include <cstdint>

#include "ClassEngine/dynarray.h"
#include "comms/render/mesh.h"

namespace scene {

struct CellDrawEntry : public comms::StaticMesh {
    CellDrawEntry() = default;
    // Frees the owned buffer, then the mesh.
    ~CellDrawEntry() override;

    uint8_t Built = 0;    // cleared to ask for a vertex refill
    uint8_t Changed = 0;  // set with it
    DynArray<int> VertexCodes;  // where each vertex comes from
    int RenderTarget = -1;      // render target of the cell's faces
    int KeepV = 0;              // non-zero keeps texture v as stored
    void* Buffer = nullptr;     // owned, from ::operator new
};

}  // namespace scene
