#pragma once
// Whether two faces of the paint model meet without a texture seam: face b
// has an edge made of the same two corner records as an edge of face a, in
// the opposite order (faces on either side of a seam have corner records of
// their own there).

namespace scene {
class PaintScene;
}

namespace paint {

bool FacesShareSeamlessEdge(const scene::PaintScene& s, int a, int b);

}  // namespace paint
