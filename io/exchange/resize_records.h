#pragma once
// The records of the texture resize dialog: one row per UV set, ImpUVSet2
// for a set painted on micro-vertices and ImpUV2 (import_settings.h) for a
// set with a texel store.

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "io/exchange/import_settings.h"

namespace io {

// A UV set without a texel store: its micro-vertex budget in millions and
// its texture size, each axis an entry of "TEXTURE_SIZE_ENUM" (512 << i).
class ImpUVSet2 : public BaseClass {
    QUIL_REFLECTED(ImpUVSet2)
    _str UVSetName;
    float MESH_RESOLUTION = 1.0f;
    int TEXTURE_SIZE_X = 1;
    int TEXTURE_SIZE_Y = 1;
};

class TempResize : public BaseClass {
    QUIL_REFLECTED(TempResize)
    ClassArray<ImpUVSet2> TexSize;
    ClassArray<ImpUV2> DPTexSize;
};

}  // namespace io
