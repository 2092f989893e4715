/*
 * Walks the corner pairs of face a and looks for the same pair reversed in face b, skipping pairs
 * that repeat one corner; an index out of range gives false.
 */
#include "paint/tools/seamless_edges.h"

#include "scene/model/face_loop.h"

namespace paint {

bool FacesShareSeamlessEdge(const scene::PaintScene& s, int a, int b) {
    if (a < 0 || b < 0 || a >= s.Faces.NValues || b >= s.Faces.NValues) return false;
    bool shared = false;
    scene::ForEachLoopPair(s, a, [&](int a0, int a1) {
        if (shared || a0 == a1) return;
        scene::ForEachLoopPair(s, b, [&](int b0, int b1) {
            if (b0 == a1 && b1 == a0) shared = true;
        });
    });
    return shared;
}

}  // namespace paint
