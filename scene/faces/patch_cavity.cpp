/*
 * Measures how hollow a face's surface is at one micro-vertex by averaging, over a square window,
 * the cosine between its normal and the direction to each neighbour. With a unit normal the result
 * lies in -1..1, positive where the surroundings rise towards the normal.
 */
#include <algorithm>
#include <cmath>

#include "paint/pens/paint_modulation.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"

namespace scene {

float PaintScene::CavityAt(int f, int column, int row) const {
    if (f < 0 || f >= Faces.NValues) return 0.0f;
    const FacePatch& face = Faces[f];
    const int w = face.Width, h = face.Height;
    if (!face.MicroVertices || w <= 0 || h <= 0 || column < 0 || row < 0 || column >= w || row >= h) return 0.0f;
    float radius = paint::CavityRadius;
    if (!(radius >= 2)) radius = 2;  // NaN too
    if (radius > 10) radius = 10;
    // The fraction is dropped: 3.7 gives 3, a window of 7 x 7. Windows are cut at the patch
    // border, not continued into adjacent faces.
    const int r = int(radius);
    const PatchMicroVertex& centre = face.MicroVertices[row * w + column];
    const comms::cVec3 p = centre.Position, n = centre.Normal;
    float sum = 0;
    int count = 0;
    for (int y = std::max(0, row - r); y <= std::min(h - 1, row + r); ++y)
        for (int x = std::max(0, column - r); x <= std::min(w - 1, column + r); ++x) {
            if (x == column && y == row) continue;
            const comms::cVec3 d = face.MicroVertices[y * w + x].Position - p;
            const float len = d.Length();
            // Coincident points have no direction and would divide by zero; they are left out of
            // the count too.
            if (!(len > 0)) continue;
            sum += n.Dot(d) / len;
            ++count;
        }
    return count ? sum / float(count) : 0.0f;
}

}  // namespace scene
