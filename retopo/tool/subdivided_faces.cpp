// The polygon of the imported model that each face of a subdivided paint
// model was cut from. Subdivision keeps a face's index for its first piece
// and appends the other pieces in the order the faces are cut, one level
// after the other: an n-sided polygon gives n - 1 new faces, each quad of a
// later level three.
#include <algorithm>

#include "scene/model/paint_scene.h"

namespace scene {

bool BuildSubdividedFaceMap(PaintScene& scene) {
    const int polygons = scene.CountPolygons();
    const int faces = scene.Faces.NValues;
    if (polygons <= 0 || faces <= 0) return false;
    DynArray<int>& map = scene.FaceIndexMap;
    map.NValues = 0;
    map.ReserveExact(faces);
    map.AddCopies(-1, faces);
    for (int f = 0; f < std::min(polygons, faces); ++f) map[f] = f;

    // Level 0 cuts the polygons (their closed corner lists repeat the first
    // entry); every later level cuts quads. A count that does not come out
    // even (an adaptive pass) leaves the faces past the last whole level
    // without a polygon.
    int present = std::min(polygons, faces);
    for (int level = 0; present < faces; ++level) {
        int next = present;
        for (int f = 0; f < present && next <= faces; ++f) {
            const int sides = level == 0 ? scene.PolygonCorners.Count(f) - 1 : 4;
            next += std::max(sides - 1, 0);
        }
        if (next > faces || next == present) break;
        int at = present;
        for (int f = 0; f < present; ++f) {
            const int sides = level == 0 ? scene.PolygonCorners.Count(f) - 1 : 4;
            for (int k = 1; k < sides; ++k) map[at++] = map[f];
        }
        present = next;
    }
    return true;
}

}  // namespace scene
