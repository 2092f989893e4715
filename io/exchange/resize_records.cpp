#include "io/exchange/resize_records.h"

#include "ClassEngine/slider_range.h"

namespace io {

QUIL_MEMBERS(ImpUVSet2)
GetTypeHandler<_str>();
GetTypeHandler<_index>();
GetTypeHandler<Delimiter>();
GetTypeHandler<CtrlFSlider>();
EnumeratorRegistry::GetOrCreate("TEXTURE_SIZE_ENUM");
QUIL_STR_MEMBER(UVSetName);
{
    static FloatSliderRange budget{0.3f, 20.0f, 4.0f, 1.0f, 0};
    AddMember<CtrlFSlider>(&MESH_RESOLUTION, "MESH_RESOLUTION", "float", sizeof(float), &budget);
}
QUIL_INDEX_MEMBER(TEXTURE_SIZE_X, "TEXTURE_SIZE_ENUM");
QUIL_INDEX_MEMBER(TEXTURE_SIZE_Y, "TEXTURE_SIZE_ENUM");
// The separator after each row: the one program-wide delimiter, never saved.
SetPendingStatic();
SetPendingNoSave();
::RegisterMember<Delimiter>(this, &GlobalDelimiter(), "D");
QUIL_MEMBERS_END

QUIL_MEMBERS(TempResize)
QUIL_OBJECT_MEMBER(TexSize);
QUIL_OBJECT_MEMBER(DPTexSize);
QUIL_MEMBERS_END

}  // namespace io
