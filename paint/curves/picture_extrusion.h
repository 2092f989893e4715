#pragma once
// Solid slabs from black-and-white pictures: the inside of the picture
// becomes a front and a back face joined by walls along the outline. The
// text mesh of the text tool (triangulated cell by cell, thin wall rows at
// both faces, normalised to a unit length) and the relief of a logo picture
// (smoothed, one cap polygon per column strip, in picture units).

#include <vector>

namespace comms {
class cImage;
class PolyMesh;
}  // namespace comms

namespace paint {

// The extruded text of a 4-byte-per-pixel picture (inside where the mean of
// the first three bytes weighted by the fourth exceeds 127): caps and walls
// of wallRows + 2 quads each (rows at 0, 0.05/r, 1/r .. (r-1)/r, 1 - 0.05/r
// and 1 of the depth, r = wallRows, at least 1), turned to (row, column,
// depth) and scaled so that the text runs along +y over a length of 1.
// Nothing for a picture without width or height.
void ExtrudeTextMesh(const comms::cImage& image, comms::PolyMesh& mesh, float depth, int wallRows);

// The same slab over a grid of width x height coverage values (0..255, the
// inside above 127), front at y = -depth/2 and back at +depth/2, x and z the
// picture's column and row; every wall passes through the layers at the
// given fractions of the depth (rising, strictly between 0 and 1). Neither
// normalised nor given object entries. With outline, each wall's outline
// segment is appended to it as four floats (x, z of its two ends).
void ExtrudeCoverage(const std::vector<float>& values, int width, int height, comms::PolyMesh& mesh, float depth,
                     const std::vector<float>& layers, std::vector<float>* outline = nullptr);

// The relief of a picture's green channel (smoothed 3 x 3, pushed clear of
// the middle grey): per column strip one front and one back cap polygon
// and a wall quad per outline segment, depth thick, in picture units
// (row, column, depth). Always ends with one default material and one
// object entry.
void ExtrudeReliefMesh(const comms::cImage& image, comms::PolyMesh& mesh, float depth);

}  // namespace paint
