/*
 * Turns byte quadruples into float colours in the range 0 to 1 and publishes them three ways: as
 * single constants, as a table of pointers and as a table of names. FromBytes builds each
 * constant, and both tables follow the order of the definitions, so an index means the same colour
 * in kAll and in kNames. Nothing here checks that agreement, since two swapped entries still
 * compile. The header has to be included, as a namespace-scope const is private to its source
 * unless an earlier extern declaration gives it external linkage.
 */
#include "comms/theme/colors.h"

namespace comms::colors {
namespace {

// The float nearest to 1/255.
constexpr float kByte = 1.0f / 255.0f;

// Maps 0..255 to 0..1 with one product per channel, in the order r, g, b, a. The ends are exact: 0
// gives 0, and 255 * kByte rounds to 1.0. Nothing is clamped, so 256 would give about 1.0039 and a
// negative byte a negative channel.
cColor FromBytes(int r, int g, int b, int a) {
    // The product decides the exact bits. For 245 it gives 16119287 / 2^24, while 245.0f / 255.0f
    // gives 16119286 / 2^24, so a change to division would alter colours such as WhiteSmoke and
    // break exact comparisons with values built by the product.
    return {float(r) * kByte, float(g) * kByte, float(b) * kByte, float(a) * kByte};
}

}  // namespace

// All four channels are 0. It differs from Black only in alpha: Black has the same r, g and b with
// alpha 1.
const cColor Zero = FromBytes(0, 0, 0, 0);
// White with alpha 0, not a second Zero. The colour channels matter once it is blended: halfway
// from here to White is (1, 1, 1, 0.5), while halfway from Zero to White is (0.5, 0.5, 0.5, 0.5),
// a grey at half strength.
const cColor Transparent = FromBytes(255, 255, 255, 0);
// From here on alpha is 255, which becomes exactly 1, so every later entry is opaque. A
// translucent variant has to be made from a copy, as the constants can't be written.
const cColor AliceBlue = FromBytes(240, 248, 255, 255);
const cColor AntiqueWhite = FromBytes(250, 235, 215, 255);
// Same bytes as Cyan. Each has its own object and its own table entry, so a search of kAll by
// value that runs from the front meets Aqua at index 4 before Cyan at index 22.
const cColor Aqua = FromBytes(0, 255, 255, 255);
const cColor Aquamarine = FromBytes(127, 255, 212, 255);
const cColor Azure = FromBytes(240, 255, 255, 255);
const cColor Beige = FromBytes(245, 245, 220, 255);
const cColor Bisque = FromBytes(255, 228, 196, 255);
const cColor Black = FromBytes(0, 0, 0, 255);
const cColor BlanchedAlmond = FromBytes(255, 235, 205, 255);
const cColor Blue = FromBytes(0, 0, 255, 255);
const cColor BlueViolet = FromBytes(138, 43, 226, 255);
const cColor Brown = FromBytes(165, 42, 42, 255);
const cColor BurlyWood = FromBytes(222, 184, 135, 255);
const cColor CadetBlue = FromBytes(95, 158, 160, 255);
const cColor Chartreuse = FromBytes(127, 255, 0, 255);
const cColor Chocolate = FromBytes(210, 105, 30, 255);
const cColor Coral = FromBytes(255, 127, 80, 255);
const cColor CornflowerBlue = FromBytes(100, 149, 237, 255);
const cColor Cornsilk = FromBytes(255, 248, 220, 255);
const cColor Crimson = FromBytes(220, 20, 60, 255);
const cColor Cyan = FromBytes(0, 255, 255, 255);
const cColor DarkBlue = FromBytes(0, 0, 139, 255);
// Several Dark entries use 139, not half of 255, so DarkCyan is a little brighter than Teal at
// 128, as DarkRed is than Maroon, DarkBlue than Navy and DarkMagenta than Purple.
const cColor DarkCyan = FromBytes(0, 139, 139, 255);
const cColor DarkGoldenrod = FromBytes(184, 134, 11, 255);
// Lighter than Gray despite the name: 169 against 128. From dark to light the neutral greys run
// DimGray 105, Gray 128, DarkGray 169, Silver 192, LightGray 211, Gainsboro 220, WhiteSmoke 245,
// so a shade can't be chosen by its prefix.
const cColor DarkGray = FromBytes(169, 169, 169, 255);
const cColor DarkGreen = FromBytes(0, 100, 0, 255);
const cColor DarkKhaki = FromBytes(189, 183, 107, 255);
const cColor DarkMagenta = FromBytes(139, 0, 139, 255);
const cColor DarkOliveGreen = FromBytes(85, 107, 47, 255);
const cColor DarkOrange = FromBytes(255, 140, 0, 255);
const cColor DarkOrchid = FromBytes(153, 50, 204, 255);
const cColor DarkRed = FromBytes(139, 0, 0, 255);
const cColor DarkSalmon = FromBytes(233, 150, 122, 255);
const cColor DarkSeaGreen = FromBytes(143, 188, 139, 255);
const cColor DarkSlateBlue = FromBytes(72, 61, 139, 255);
const cColor DarkSlateGray = FromBytes(47, 79, 79, 255);
const cColor DarkTurquoise = FromBytes(0, 206, 209, 255);
const cColor DarkViolet = FromBytes(148, 0, 211, 255);
const cColor DeepPink = FromBytes(255, 20, 147, 255);
const cColor DeepSkyBlue = FromBytes(0, 191, 255, 255);
const cColor DimGray = FromBytes(105, 105, 105, 255);
const cColor DodgerBlue = FromBytes(30, 144, 255, 255);
const cColor Firebrick = FromBytes(178, 34, 34, 255);
const cColor FloralWhite = FromBytes(255, 250, 240, 255);
const cColor ForestGreen = FromBytes(34, 139, 34, 255);
// Same bytes as Magenta, so the two hold equal values although their addresses differ. Code that
// must tell them apart has to go by index (47 and 82) or by name.
const cColor Fuchsia = FromBytes(255, 0, 255, 255);
const cColor Gainsboro = FromBytes(220, 220, 220, 255);
const cColor GhostWhite = FromBytes(248, 248, 255, 255);
const cColor Gold = FromBytes(255, 215, 0, 255);
const cColor Goldenrod = FromBytes(218, 165, 32, 255);
const cColor Gray = FromBytes(128, 128, 128, 255);
// Full green, the same value as Lime. It sits next to Green, which has only 128 in the green
// channel, so taking one for the other changes that channel from 1 to about 0.502.
const cColor PureGreen = FromBytes(0, 255, 0, 255);
const cColor Green = FromBytes(0, 128, 0, 255);
const cColor GreenYellow = FromBytes(173, 255, 47, 255);
const cColor Honeydew = FromBytes(240, 255, 240, 255);
const cColor HotPink = FromBytes(255, 105, 180, 255);
const cColor IndianRed = FromBytes(205, 92, 92, 255);
const cColor Indigo = FromBytes(75, 0, 130, 255);
const cColor Ivory = FromBytes(255, 255, 240, 255);
const cColor Khaki = FromBytes(240, 230, 140, 255);
const cColor Lavender = FromBytes(230, 230, 250, 255);
const cColor LavenderBlush = FromBytes(255, 240, 245, 255);
const cColor LawnGreen = FromBytes(124, 252, 0, 255);
const cColor LemonChiffon = FromBytes(255, 250, 205, 255);
const cColor LightBlue = FromBytes(173, 216, 230, 255);
const cColor LightCoral = FromBytes(240, 128, 128, 255);
const cColor LightCyan = FromBytes(224, 255, 255, 255);
const cColor LightGoldenrodYellow = FromBytes(250, 250, 210, 255);
const cColor LightGray = FromBytes(211, 211, 211, 255);
const cColor LightGreen = FromBytes(144, 238, 144, 255);
const cColor LightPink = FromBytes(255, 182, 193, 255);
const cColor LightSalmon = FromBytes(255, 160, 122, 255);
const cColor LightSeaGreen = FromBytes(32, 178, 170, 255);
const cColor LightSkyBlue = FromBytes(135, 206, 250, 255);
const cColor LightSlateGray = FromBytes(119, 136, 153, 255);
const cColor LightSteelBlue = FromBytes(176, 196, 222, 255);
const cColor LightYellow = FromBytes(255, 255, 224, 255);
const cColor Lime = FromBytes(0, 255, 0, 255);
const cColor LimeGreen = FromBytes(50, 205, 50, 255);
const cColor Linen = FromBytes(250, 240, 230, 255);
const cColor Magenta = FromBytes(255, 0, 255, 255);
const cColor Maroon = FromBytes(128, 0, 0, 255);
const cColor MediumAquamarine = FromBytes(102, 205, 170, 255);
const cColor MediumBlue = FromBytes(0, 0, 205, 255);
const cColor MediumOrchid = FromBytes(186, 85, 211, 255);
const cColor MediumPurple = FromBytes(147, 112, 219, 255);
const cColor MediumSeaGreen = FromBytes(60, 179, 113, 255);
const cColor MediumSlateBlue = FromBytes(123, 104, 238, 255);
const cColor MediumSpringGreen = FromBytes(0, 250, 154, 255);
const cColor MediumTurquoise = FromBytes(72, 209, 204, 255);
const cColor MediumVioletRed = FromBytes(199, 21, 133, 255);
const cColor MidnightBlue = FromBytes(25, 25, 112, 255);
const cColor MintCream = FromBytes(245, 255, 250, 255);
const cColor MistyRose = FromBytes(255, 228, 225, 255);
const cColor Moccasin = FromBytes(255, 228, 181, 255);
const cColor NavajoWhite = FromBytes(255, 222, 173, 255);
const cColor Navy = FromBytes(0, 0, 128, 255);
const cColor OldLace = FromBytes(253, 245, 230, 255);
const cColor Olive = FromBytes(128, 128, 0, 255);
const cColor OliveDrab = FromBytes(107, 142, 35, 255);
const cColor Orange = FromBytes(255, 165, 0, 255);
const cColor OrangeRed = FromBytes(255, 69, 0, 255);
const cColor Orchid = FromBytes(218, 112, 214, 255);
const cColor PaleGoldenrod = FromBytes(238, 232, 170, 255);
const cColor PaleGreen = FromBytes(152, 251, 152, 255);
const cColor PaleTurquoise = FromBytes(175, 238, 238, 255);
const cColor PaleVioletRed = FromBytes(219, 112, 147, 255);
const cColor PapayaWhip = FromBytes(255, 239, 213, 255);
const cColor PeachPuff = FromBytes(255, 218, 185, 255);
const cColor Peru = FromBytes(205, 133, 63, 255);
const cColor Pink = FromBytes(255, 192, 203, 255);
const cColor Plum = FromBytes(221, 160, 221, 255);
const cColor PowderBlue = FromBytes(176, 224, 230, 255);
const cColor Purple = FromBytes(128, 0, 128, 255);
const cColor Red = FromBytes(255, 0, 0, 255);
const cColor RosyBrown = FromBytes(188, 143, 143, 255);
const cColor RoyalBlue = FromBytes(65, 105, 225, 255);
const cColor SaddleBrown = FromBytes(139, 69, 19, 255);
const cColor Salmon = FromBytes(250, 128, 114, 255);
const cColor SandyBrown = FromBytes(244, 164, 96, 255);
const cColor SeaGreen = FromBytes(46, 139, 87, 255);
const cColor SeaShell = FromBytes(255, 245, 238, 255);
const cColor Sienna = FromBytes(160, 82, 45, 255);
const cColor Silver = FromBytes(192, 192, 192, 255);
const cColor SkyBlue = FromBytes(135, 206, 235, 255);
const cColor SlateBlue = FromBytes(106, 90, 205, 255);
const cColor SlateGray = FromBytes(112, 128, 144, 255);
const cColor Snow = FromBytes(255, 250, 250, 255);
const cColor SpringGreen = FromBytes(0, 255, 127, 255);
const cColor SteelBlue = FromBytes(70, 130, 180, 255);
const cColor Tan = FromBytes(210, 180, 140, 255);
const cColor Teal = FromBytes(0, 128, 128, 255);
const cColor Thistle = FromBytes(216, 191, 216, 255);
const cColor Tomato = FromBytes(255, 99, 71, 255);
const cColor Turquoise = FromBytes(64, 224, 208, 255);
const cColor Violet = FromBytes(238, 130, 238, 255);
const cColor Wheat = FromBytes(245, 222, 179, 255);
const cColor White = FromBytes(255, 255, 255, 255);
const cColor WhiteSmoke = FromBytes(245, 245, 245, 255);
const cColor Yellow = FromBytes(255, 255, 0, 255);
const cColor YellowGreen = FromBytes(154, 205, 50, 255);

// Entry i points at the i-th definition above, counted from 0: kAll[0] is Zero, kAll[9] is Black,
// kAll[142] is YellowGreen. The entries are addresses, fixed before any start-up code runs, so the
// table itself doesn't depend on the order of initialisation; the values behind the pointers can.
// The bound catches only one mistake: more than kCount entries fail to compile, while fewer leave
// null pointers at the end.
const cColor* const kAll[kCount] = {
    &Zero,
    &Transparent,
    &AliceBlue,
    &AntiqueWhite,
    &Aqua,
    &Aquamarine,
    &Azure,
    &Beige,
    &Bisque,
    &Black,
    &BlanchedAlmond,
    &Blue,
    &BlueViolet,
    &Brown,
    &BurlyWood,
    &CadetBlue,
    &Chartreuse,
    &Chocolate,
    &Coral,
    &CornflowerBlue,
    &Cornsilk,
    &Crimson,
    &Cyan,
    &DarkBlue,
    &DarkCyan,
    &DarkGoldenrod,
    &DarkGray,
    &DarkGreen,
    &DarkKhaki,
    &DarkMagenta,
    &DarkOliveGreen,
    &DarkOrange,
    &DarkOrchid,
    &DarkRed,
    &DarkSalmon,
    &DarkSeaGreen,
    &DarkSlateBlue,
    &DarkSlateGray,
    &DarkTurquoise,
    &DarkViolet,
    &DeepPink,
    &DeepSkyBlue,
    &DimGray,
    &DodgerBlue,
    &Firebrick,
    &FloralWhite,
    &ForestGreen,
    &Fuchsia,
    &Gainsboro,
    &GhostWhite,
    &Gold,
    &Goldenrod,
    &Gray,
    &PureGreen,
    &Green,
    &GreenYellow,
    &Honeydew,
    &HotPink,
    &IndianRed,
    &Indigo,
    &Ivory,
    &Khaki,
    &Lavender,
    &LavenderBlush,
    &LawnGreen,
    &LemonChiffon,
    &LightBlue,
    &LightCoral,
    &LightCyan,
    &LightGoldenrodYellow,
    &LightGray,
    &LightGreen,
    &LightPink,
    &LightSalmon,
    &LightSeaGreen,
    &LightSkyBlue,
    &LightSlateGray,
    &LightSteelBlue,
    &LightYellow,
    &Lime,
    &LimeGreen,
    &Linen,
    &Magenta,
    &Maroon,
    &MediumAquamarine,
    &MediumBlue,
    &MediumOrchid,
    &MediumPurple,
    &MediumSeaGreen,
    &MediumSlateBlue,
    &MediumSpringGreen,
    &MediumTurquoise,
    &MediumVioletRed,
    &MidnightBlue,
    &MintCream,
    &MistyRose,
    &Moccasin,
    &NavajoWhite,
    &Navy,
    &OldLace,
    &Olive,
    &OliveDrab,
    &Orange,
    &OrangeRed,
    &Orchid,
    &PaleGoldenrod,
    &PaleGreen,
    &PaleTurquoise,
    &PaleVioletRed,
    &PapayaWhip,
    &PeachPuff,
    &Peru,
    &Pink,
    &Plum,
    &PowderBlue,
    &Purple,
    &Red,
    &RosyBrown,
    &RoyalBlue,
    &SaddleBrown,
    &Salmon,
    &SandyBrown,
    &SeaGreen,
    &SeaShell,
    &Sienna,
    &Silver,
    &SkyBlue,
    &SlateBlue,
    &SlateGray,
    &Snow,
    &SpringGreen,
    &SteelBlue,
    &Tan,
    &Teal,
    &Thistle,
    &Tomato,
    &Turquoise,
    &Violet,
    &Wheat,
    &White,
    &WhiteSmoke,
    &Yellow,
    &YellowGreen,
};

// Must keep step with kAll entry by entry, as the index is the only link between a name and its
// colour: 53 is PureGreen in both, 54 is Green. An entry dropped from the middle of one table
// shifts the rest by one and leaves a null at the end. The strings match the C++ identifiers in
// spelling and case, so a lookup that compares bytes finds "DarkGray" but not "darkgray". They are
// literals and live as long as the program.
const char* const kNames[kCount] = {
    "Zero",
    "Transparent",
    "AliceBlue",
    "AntiqueWhite",
    "Aqua",
    "Aquamarine",
    "Azure",
    "Beige",
    "Bisque",
    "Black",
    "BlanchedAlmond",
    "Blue",
    "BlueViolet",
    "Brown",
    "BurlyWood",
    "CadetBlue",
    "Chartreuse",
    "Chocolate",
    "Coral",
    "CornflowerBlue",
    "Cornsilk",
    "Crimson",
    "Cyan",
    "DarkBlue",
    "DarkCyan",
    "DarkGoldenrod",
    "DarkGray",
    "DarkGreen",
    "DarkKhaki",
    "DarkMagenta",
    "DarkOliveGreen",
    "DarkOrange",
    "DarkOrchid",
    "DarkRed",
    "DarkSalmon",
    "DarkSeaGreen",
    "DarkSlateBlue",
    "DarkSlateGray",
    "DarkTurquoise",
    "DarkViolet",
    "DeepPink",
    "DeepSkyBlue",
    "DimGray",
    "DodgerBlue",
    "Firebrick",
    "FloralWhite",
    "ForestGreen",
    "Fuchsia",
    "Gainsboro",
    "GhostWhite",
    "Gold",
    "Goldenrod",
    "Gray",
    "PureGreen",
    "Green",
    "GreenYellow",
    "Honeydew",
    "HotPink",
    "IndianRed",
    "Indigo",
    "Ivory",
    "Khaki",
    "Lavender",
    "LavenderBlush",
    "LawnGreen",
    "LemonChiffon",
    "LightBlue",
    "LightCoral",
    "LightCyan",
    "LightGoldenrodYellow",
    "LightGray",
    "LightGreen",
    "LightPink",
    "LightSalmon",
    "LightSeaGreen",
    "LightSkyBlue",
    "LightSlateGray",
    "LightSteelBlue",
    "LightYellow",
    "Lime",
    "LimeGreen",
    "Linen",
    "Magenta",
    "Maroon",
    "MediumAquamarine",
    "MediumBlue",
    "MediumOrchid",
    "MediumPurple",
    "MediumSeaGreen",
    "MediumSlateBlue",
    "MediumSpringGreen",
    "MediumTurquoise",
    "MediumVioletRed",
    "MidnightBlue",
    "MintCream",
    "MistyRose",
    "Moccasin",
    "NavajoWhite",
    "Navy",
    "OldLace",
    "Olive",
    "OliveDrab",
    "Orange",
    "OrangeRed",
    "Orchid",
    "PaleGoldenrod",
    "PaleGreen",
    "PaleTurquoise",
    "PaleVioletRed",
    "PapayaWhip",
    "PeachPuff",
    "Peru",
    "Pink",
    "Plum",
    "PowderBlue",
    "Purple",
    "Red",
    "RosyBrown",
    "RoyalBlue",
    "SaddleBrown",
    "Salmon",
    "SandyBrown",
    "SeaGreen",
    "SeaShell",
    "Sienna",
    "Silver",
    "SkyBlue",
    "SlateBlue",
    "SlateGray",
    "Snow",
    "SpringGreen",
    "SteelBlue",
    "Tan",
    "Teal",
    "Thistle",
    "Tomato",
    "Turquoise",
    "Violet",
    "Wheat",
    "White",
    "WhiteSmoke",
    "Yellow",
    "YellowGreen",
};

}  // namespace comms::colors
