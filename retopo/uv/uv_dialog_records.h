#pragma once
// The records that the UV commands show in the modal dialog: the name and
// texture size of a new UV set, the crease angle of the sharp-edge
// selection, and a rectangle of UV space. The caller fills a record, shows
// it and reads the members back.

#include "ClassEngine/members.h"

namespace retopo {

// The new UV set: its name and its texture width and height as entries of
// "UVTEXTURE_SIZE_ENUM" (entry value i is 64 * 2^i texels). The caller sets
// the two indices before the dialog is shown.
class UV_set_params : public BaseClass {
    QUIL_REFLECTED(UV_set_params)
public:
    UV_set_params() { RegisterMembers(); }
    _str UV_SetName;
    int TEXTURE_SIZE_X = 0;
    int TEXTURE_SIZE_Y = 0;
};

// The sharp-edge selection: edges whose faces meet at more than the angle
// (degrees), within the current group and UV set as asked.
class EnterAngle : public BaseClass {
    QUIL_REFLECTED(EnterAngle)
public:
    EnterAngle() { RegisterMembers(); }
    float CreaseAngle = 60.0f;
    bool OnlyCurrentGroup = true;
    bool OnlyCurrentUVSet = true;
};

// A rectangle of UV space by its bounds; the two pairs are shown in two rows.
class AskRect : public BaseClass {
    QUIL_REFLECTED(AskRect)
public:
    AskRect() { RegisterMembers(); }
    float MinU = 0.0f;
    float MaxU = 1.0f;
    float MinV = 0.0f;
    float MaxV = 1.0f;
};

// Texture sizes of the new-UV-set dialog.
inline constexpr int kUVTextureSizeCount = 8;  // "64" ... "8192"
// Refills "UVTEXTURE_SIZE_ENUM" with "64" ... "8192", values 0 to 7.
void FillUVTextureSizeList();
// The smallest entry k with 64 * 2^k >= size, clamped into the list: a size
// beyond 8192 gives the last entry, none (size <= 0) gives "2048".
int UVTextureSizeIndex(int size);
// 64 * 2^index for an index clamped into the list.
int UVTextureSizeOfIndex(int index);

// The program-wide records of the sharp-edge commands and of the rectangle
// prompt.
EnterAngle& SharpEdgeAngleParams();
AskRect& UVRectParams();

}  // namespace retopo
