// Snapping the vertices of an imported, subdivided scene onto the paint
// model, and the stroke end's undo step.
#include <cmath>

#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"

namespace scene {

namespace {

constexpr float kSnapReach = 200;  // times the vertex's longest edge

}  // namespace

void PaintScene::SnapVerticesToScene() {
    if (Corners.NValues == 0 || Vertices.NValues == 0) return;
    ComputeVertexNormals(true);
    DynArray<float> longest;
    MaxEdgeLengthPerVertex(longest);
    const float scale = DisplayScale;
    if (!(scale != 0) || !std::isfinite(scale)) return;
    // Every corner in order; a vertex shared by several corners is moved once
    // per corner, each time from where the last move left it.
    for (int i = 0; i < Corners.NValues; ++i) {
        const FaceCorner& c = Corners[i];
        if (c.VertexIndex >= uint32_t(Vertices.NValues) || c.NormalIndex >= uint32_t(Normals.NValues)) continue;
        comms::cVec3& position = Vertices[int(c.VertexIndex)].Position;
        const comms::cVec3 p = (position - ModelShift) * scale;
        int face = -1;
        const comms::cVec3 h = AppScene.RayCast(p, Normals[int(c.NormalIndex)], &face);
        const float reach = c.VertexIndex < uint32_t(longest.NValues) ? longest[int(c.VertexIndex)] * kSnapReach : 0;
        const float d = (p - h).Length();
        if (face >= 0 && d < reach && std::isfinite(d)) position = h / scale + ModelShift;
    }
    ComputeVertexNormals(false);
}

void PaintScene::PushSurfaceUndoStep() { PushSurfaceUndo(true); }

}  // namespace scene
