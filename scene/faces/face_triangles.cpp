/*
 * Turns the corner loop of one face into triangles whose entries are corner indices of the scene.
 * A quad can take a short path that splits it along the diagonal from its first to its third
 * corner; other loops go through the polygon triangulator and are mapped back afterwards.
 */
#include "scene/mesh/triangulate.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {

void PaintScene::AppendFaceTriangles(app::TriangulatedPolygon& polygon, int face, bool quickQuads) const {
    if (quickQuads) {
        int loop[5];
        int n = 0;
        UniHash<int, int>::Iterator it;
        FaceCorners.BeginKey(face, it);
        while (const int* c = FaceCorners.NextValue(it)) {
            // Six stands for any longer loop, so the quad test below fails.
            if (n == 5) {
                n = 6;
                break;
            }
            loop[n++] = *c;
        }
        if (n == 5) {
            const int tri[6] = {loop[0], loop[1], loop[2], loop[0], loop[2], loop[3]};
            polygon.triangles.AddArray(tri, 6);
            return;
        }
    }
    polygon.Clear();
    static thread_local DynArray<int> corners;
    corners.NValues = 0;
    const int nv = Vertices.NValues, nc = Corners.NValues;
    ForEachFaceCorner(*this, face, [&](int, int corner) {
        // An invalid corner still adds a point, at the origin, so that point k keeps matching
        // corners[k].
        comms::cVec3 p(0, 0, 0);
        if (corner >= 0 && corner < nc) {
            const uint32_t vi = Corners[corner].VertexIndex;
            if (vi < uint32_t(nv)) p = Vertices[int(vi)].Position;
        }
        polygon.AddPoint(p.x, p.y, p.z);
        corners.Add(corner);
        return true;
    });
    if (corners.NValues < 3) return;
    polygon.Triangulate(false);
    // Point numbers become corner indices: with corners 40, 41, 42, index 2 becomes 42.
    for (int32_t& index : polygon.triangles)
        index = (index >= 0 && index < corners.NValues) ? corners[index] : corners[0];
}

}  // namespace scene
