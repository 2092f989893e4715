#pragma once
// The fill tool's three whole-area commands: the whole current layer, one
// material, one object (or one voxel volume shown in the paint room). They
// run the fill writers over every visible face of the choice at full
// strength, without region growing.

#include "comms/core/math.h"

namespace paint {

// The material (object) last highlighted from an open choice dialog; -1 none.
extern int LastHighlightedMaterial;
extern int LastHighlightedObject;

// Refills "MTLLIST" (one entry "#name" per material, values 0, 1, ...) and
// answers the material index of each value; refills "OBJSLIST" (one entry
// per sub-object, then, with "ShowVoxelsInPaintRoom" and "ShowBetaTools",
// one "#(n) name" per volume with value -2 - its index). Both answer the
// entry count.
int BuildFillMaterialList();
int BuildFillObjectList();
// The material dialog: false when there are no materials or it is
// cancelled; else the chosen material index.
bool ChooseFillMaterial(int* material);
// The object dialog (only with more than one entry: else object 0 without
// asking): false when cancelled; else the chosen value.
bool ChooseFillObject(int* object);
// Fills every visible face of the material and object (-1 any; an object
// value -2 - i is volume i, which fills that volume's surface and no face)
// with the current fill settings, as one pass of the fill writers.
void FillLayerPart(int material, int object);
// The noise jitter at a point; makes the noise tables first, so that
// patterns evaluated on workers only read them.
comms::cVec3 NoiseJitter(float x, float y, float z);

}  // namespace paint
