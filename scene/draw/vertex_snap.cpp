// Snapping the vertices of an imported, subdivided scene onto the paint
// model, and the stroke end's undo step.
#include <cmath>

#include "ClassEngine/bitarray.h"
#include "paint/bake/bake_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "ui/options/option_values.h"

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
    // The vertex seen through one corner moves along that corner's normal
    // onto the paint model when the model is near enough. A miss returns
    // the origin, so the vertex stays; a hit on a voxel surface (face -1)
    // counts like any other.
    auto project = [&](int corner) {
        if (corner < 0 || corner >= Corners.NValues) return;
        const FaceCorner& c = Corners[corner];
        if (c.VertexIndex >= uint32_t(Vertices.NValues) || c.NormalIndex >= uint32_t(Normals.NValues)) return;
        comms::cVec3& position = Vertices[int(c.VertexIndex)].Position;
        const comms::cVec3 p = (position - ModelShift) * scale;
        int face = -1;
        const comms::cVec3 h = AppScene.RayCast(p, Normals[int(c.NormalIndex)], &face);
        const float reach = c.VertexIndex < uint32_t(longest.NValues) ? longest[int(c.VertexIndex)] * kSnapReach : 0;
        const float d = (p - h).Length();
        if (d > 0 && d < reach && std::isfinite(d)) position = h / scale + ModelShift;
    };
    if (ui::opt::BakeWithNamesCorrespondence && Materials.NValues > 0) {
        // Material by material, the paint model's candidates are the volumes
        // named after the material (the bake tool's names filter). Each pass
        // takes the faces of its own material, so that every vertex meets the
        // candidates of the material it belongs to; a vertex is projected
        // once, at its first corner.
        paint::BakeTextureTool& names = paint::GetBakeTextureTool();
        DynArray<uint8_t> shown;
        for (int f = 0; f < Faces.NValues; ++f) shown.Add(Faces[f].Visible);
        BitArray done;
        DynArray<int> corners;
        for (int m = 0; m < Materials.NValues; ++m) {
            names.SelectVolumesForMaterial(*this, m);
            for (int f = 0; f < Faces.NValues; ++f) {
                if (!Faces[f].Visible) continue;
                corners.NValues = 0;
                GetFaceCorners(f, corners);
                for (int k = 0; k < corners.NValues; ++k) {
                    const int corner = corners[k];
                    if (corner < 0 || corner >= Corners.NValues) continue;
                    const uint32_t v = Corners[corner].VertexIndex;
                    if (v >= uint32_t(Vertices.NValues) || done.Test(int(v))) continue;
                    done.Set(int(v), true);
                    project(corner);
                }
            }
        }
        names.SelectVolumesForMaterial(*this, -1);
        for (int f = 0; f < Faces.NValues && f < shown.NValues; ++f) Faces[f].Visible = shown[f];
    } else {
        // Every corner in order; a vertex shared by several corners is moved
        // once per corner, each time from where the last move left it.
        for (int i = 0; i < Corners.NValues; ++i) project(i);
    }
    ComputeVertexNormals(false);
}

void PaintScene::PushSurfaceUndoStep() { PushSurfaceUndo(true); }

}  // namespace scene
