#include "io/exchange/resize_records.h"

namespace io {

QUIL_MEMBERS(ImpUVSet2)
GetTypeHandler<_str>();
GetTypeHandler<_float>();
GetTypeHandler<_index>();
EnumeratorRegistry::GetOrCreate("TEXTURE_SIZE_ENUM");
QUIL_STR_MEMBER(UVSetName);
QUIL_MEMBER(_float, MESH_RESOLUTION);
QUIL_INDEX_MEMBER(TEXTURE_SIZE_X, "TEXTURE_SIZE_ENUM");
QUIL_INDEX_MEMBER(TEXTURE_SIZE_Y, "TEXTURE_SIZE_ENUM");
QUIL_MEMBERS_END

QUIL_MEMBERS(TempResize)
QUIL_OBJECT_MEMBER(TexSize);
QUIL_OBJECT_MEMBER(DPTexSize);
QUIL_MEMBERS_END

}  // namespace io
