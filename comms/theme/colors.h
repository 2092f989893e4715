/*
 * Gives other sources two ways to the same colour objects: by identifier, or by an index below
 * kCount into the parallel tables of pointers and names. The values are defined in a single
 * source, so code that includes this can't use them in constant expressions, while kCount can size
 * an array. A static initialiser in another source has no guaranteed order against these colours
 * and mustn't rely on their values.
 */
#pragma once
// The engine's named colours: read-only constants built before the program
// entry, each byte times the float nearest to 1/255 (a product, not a
// quotient: 245 and 220 land one bit above the nearest floats to x/255).

#include "comms/core/math.h"

namespace comms::colors {

// Number of named colours, in their order of definition.
constexpr int kCount = 143;

// The extern on each declaration does real work: a const at namespace scope is otherwise local to
// each source and would need its own initialiser wherever the header is included. The definitions
// and both tables follow the order used here, with Zero at index 0.
extern const cColor Zero;
// Invisible but white, with r, g and b at 1 and alpha at 0, while Zero has all channels at 0. A
// comparison with only one of the two misses the other; a test of alpha finds both.
extern const cColor Transparent;
extern const cColor AliceBlue;
extern const cColor AntiqueWhite;
extern const cColor Aqua;
extern const cColor Aquamarine;
extern const cColor Azure;
extern const cColor Beige;
extern const cColor Bisque;
extern const cColor Black;
extern const cColor BlanchedAlmond;
extern const cColor Blue;
extern const cColor BlueViolet;
extern const cColor Brown;
extern const cColor BurlyWood;
extern const cColor CadetBlue;
extern const cColor Chartreuse;
extern const cColor Chocolate;
extern const cColor Coral;
extern const cColor CornflowerBlue;
extern const cColor Cornsilk;
extern const cColor Crimson;
extern const cColor Cyan;
extern const cColor DarkBlue;
extern const cColor DarkCyan;
extern const cColor DarkGoldenrod;
extern const cColor DarkGray;
extern const cColor DarkGreen;
extern const cColor DarkKhaki;
extern const cColor DarkMagenta;
extern const cColor DarkOliveGreen;
extern const cColor DarkOrange;
extern const cColor DarkOrchid;
extern const cColor DarkRed;
extern const cColor DarkSalmon;
extern const cColor DarkSeaGreen;
extern const cColor DarkSlateBlue;
extern const cColor DarkSlateGray;
extern const cColor DarkTurquoise;
extern const cColor DarkViolet;
extern const cColor DeepPink;
extern const cColor DeepSkyBlue;
extern const cColor DimGray;
extern const cColor DodgerBlue;
extern const cColor Firebrick;
extern const cColor FloralWhite;
extern const cColor ForestGreen;
extern const cColor Fuchsia;
extern const cColor Gainsboro;
extern const cColor GhostWhite;
extern const cColor Gold;
extern const cColor Goldenrod;
extern const cColor Gray;
// This and Lime are (0, 1, 0); Green below is the half-bright (0, 0.502, 0).
extern const cColor PureGreen;
extern const cColor Green;
extern const cColor GreenYellow;
extern const cColor Honeydew;
extern const cColor HotPink;
extern const cColor IndianRed;
extern const cColor Indigo;
extern const cColor Ivory;
extern const cColor Khaki;
extern const cColor Lavender;
extern const cColor LavenderBlush;
extern const cColor LawnGreen;
extern const cColor LemonChiffon;
extern const cColor LightBlue;
extern const cColor LightCoral;
extern const cColor LightCyan;
extern const cColor LightGoldenrodYellow;
extern const cColor LightGray;
extern const cColor LightGreen;
extern const cColor LightPink;
extern const cColor LightSalmon;
extern const cColor LightSeaGreen;
extern const cColor LightSkyBlue;
extern const cColor LightSlateGray;
extern const cColor LightSteelBlue;
extern const cColor LightYellow;
extern const cColor Lime;
extern const cColor LimeGreen;
extern const cColor Linen;
extern const cColor Magenta;
extern const cColor Maroon;
extern const cColor MediumAquamarine;
extern const cColor MediumBlue;
extern const cColor MediumOrchid;
extern const cColor MediumPurple;
extern const cColor MediumSeaGreen;
extern const cColor MediumSlateBlue;
extern const cColor MediumSpringGreen;
extern const cColor MediumTurquoise;
extern const cColor MediumVioletRed;
extern const cColor MidnightBlue;
extern const cColor MintCream;
extern const cColor MistyRose;
extern const cColor Moccasin;
extern const cColor NavajoWhite;
extern const cColor Navy;
extern const cColor OldLace;
extern const cColor Olive;
extern const cColor OliveDrab;
extern const cColor Orange;
extern const cColor OrangeRed;
extern const cColor Orchid;
extern const cColor PaleGoldenrod;
extern const cColor PaleGreen;
extern const cColor PaleTurquoise;
extern const cColor PaleVioletRed;
extern const cColor PapayaWhip;
extern const cColor PeachPuff;
extern const cColor Peru;
extern const cColor Pink;
extern const cColor Plum;
extern const cColor PowderBlue;
extern const cColor Purple;
extern const cColor Red;
extern const cColor RosyBrown;
extern const cColor RoyalBlue;
extern const cColor SaddleBrown;
extern const cColor Salmon;
extern const cColor SandyBrown;
extern const cColor SeaGreen;
extern const cColor SeaShell;
extern const cColor Sienna;
extern const cColor Silver;
extern const cColor SkyBlue;
extern const cColor SlateBlue;
extern const cColor SlateGray;
extern const cColor Snow;
extern const cColor SpringGreen;
extern const cColor SteelBlue;
extern const cColor Tan;
extern const cColor Teal;
extern const cColor Thistle;
extern const cColor Tomato;
extern const cColor Turquoise;
extern const cColor Violet;
extern const cColor Wheat;
extern const cColor White;
extern const cColor WhiteSmoke;
extern const cColor Yellow;
// Last entry, at index kCount - 1 = 142. A new colour takes matching edits to its declaration, its
// definition, both tables at the same position, and kCount. With kCount left at 143 a 144th table
// entry doesn't compile; with kCount raised but a table not extended, its last pointer is null.
// Inserting in the middle also moves the index of each later colour, which matters to code that
// stores indices.
extern const cColor YellowGreen;

// All of them in their order of definition.
extern const cColor* const kAll[kCount];
// Their names in the same order.
extern const char* const kNames[kCount];

}  // namespace comms::colors
