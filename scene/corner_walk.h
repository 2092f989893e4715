#pragma once
// Walks the corner loop of a face as FaceCorners holds it (the first corner
// repeated at the end), giving each corner once: every entry equal to the
// first corner after the first entry is passed over.

#include "scene/paint_scene.h"

namespace scene {

// Calls fn(position, corner) for every corner of the face, position counting
// from 0; fn returns false to stop the walk. Returns the corners given.
template <class Fn>
int ForEachFaceCorner(const PaintScene& scene, int face, Fn&& fn) {
    UniHash<int, int>::Iterator it;
    scene.FaceCorners.BeginKey(face, it);
    const int* first = scene.FaceCorners.NextValue(it);
    if (!first) return 0;
    const int c0 = *first;
    int n = 0;
    if (!fn(n++, c0)) return n;
    while (const int* c = scene.FaceCorners.NextValue(it)) {
        if (*c == c0) continue;
        if (!fn(n++, *c)) return n;
    }
    return n;
}

}  // namespace scene
