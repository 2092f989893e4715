#pragma once
// What the input queries and the frame step read of the pen's material and
// mask libraries. Not built yet: paint/pending.cpp gives the absent answers.

#include <string>

namespace paint {

// The adjustment mode of the material and mask libraries (0 none; 1 to 5
// select an adjustment or action on the current material or mask). Absent: 0.
int MaterialMaskMode();
// A current material or mask exists. Absent: false.
bool HasCurrentMaterialOrMask();
// The material library's current folder value (non-zero while a material
// folder item is current). Absent: 0.
int MaterialLibraryFolder();
// Makes a colour (r, g, b, a) the pen's primary paint colour in the colour
// libraries. Absent: only the frame's own copy holds it.
void SetPrimaryColor(const float rgba[4]);
// Draws the model with the preview of the material or mask being adjusted
// (during the adjustment and 1500 ms after); true when it drew. Absent:
// false.
bool DrawAdjustPreview();
// One of the pen's three material slots is active. Absent: false.
bool PenMaterialSlotActive();
// Updates the material and mask adjustment state and its panel; sets the
// adjust mode back to 0. Absent: nothing.
void UpdateMaterialMaskAdjust();
void ResetMaterialMaskMode();

// The material list and its folder: the current material folder (with its
// trailing separator; empty when none), the number of materials (material 0
// is the fixed first one), writing material i as XML to a file. Absent: no
// folder, no materials, nothing written.
const char* CurrentMaterialFolder();
int MaterialCount();
bool SaveMaterialXml(int index, const char* path);
// The four texture paths that a material description file names; false when
// it is no material description. Absent: false.
bool MaterialTexturePaths(const char* file, std::string paths[4]);

}  // namespace paint
