// The pick of the 2D texture view: the face under the pointer on the current
// texture set, found through the texture-space grid.

#include <cmath>

#include "scene/model/cell_grid.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "paint/tools/basic_tool.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "ui/panels/panels.h"
#include "ui/options/navigation.h"

namespace scene {

namespace {

int WrapCell(float t) {
    const float c = std::floor(t * float(kUVGridSize));
    if (!std::isfinite(c)) return 0;
    const int i = int(std::fmod(double(c), double(kUVGridSize)));
    return i < 0 ? i + kUVGridSize : i;
}

// Each component reduced by floor(component + 0.5): the texture repeats with
// period 1.
float Periodic(float d) { return d - std::floor(d + 0.5f); }

// A vertex position in vertex units: the stroke engine's moved position while
// a deforming stroke has one, else the stored one.
comms::cVec3 VertexPosition(const PaintScene& scene, uint32_t vertex) {
    if (const UniHash<int, paint::DisplacedVertex>* moved = paint::MovedVertices())
        if (const paint::DisplacedVertex* p = moved->Get(int(vertex))) return p->Position;
    return scene.Vertices[int(vertex)].Position;
}

// The face of render target `target` whose UV triangle holds (u, v), the
// texture repeating with period 1, with the model point there (display
// units); false without one.
bool FaceAtUV(const PaintScene& scene, float u, float v, int target, int* face, comms::cVec3* point) {
    const bool hidden = paint::AnyToolActive() && paint::GetActiveTool()->WorksOnHiddenFaces();
    bool hit = false;
    if (!std::isfinite(u) || !std::isfinite(v)) return false;
    UniHash<UniKey2, int>::Iterator it;
    scene.UVGridFaces.BeginKey(UniKey2(uint32_t(WrapCell(u)), uint32_t(WrapCell(v))), it);
    while (const int* listed = scene.UVGridFaces.NextValue(it)) {
        const int f = *listed;
        if (f < 0 || f >= scene.Faces.Count()) continue;
        const FacePatch& fp = scene.Faces[f];
        if (fp.RenderTarget != target) continue;
        if (!fp.Visible) {
            const bool subObjectShown = fp.SubObject < scene.SubObjects.Count() && scene.SubObjects[fp.SubObject] &&
                                        scene.SubObjects[fp.SubObject]->Visible;
            if (!hidden || !subObjectShown) continue;
        }
        int first = -1, previous = -1, k = 0;
        bool done = false;
        ForEachLoopEntry(scene, f, [&](int c) {
            if (done || c < 0 || c >= scene.Corners.Count() ||
                scene.Corners[c].VertexIndex >= uint32_t(scene.Vertices.Count()))
                return;
            if (k > 0 && c == first) return;  // the closing repeat
            if (k == 0) first = c;
            if (k >= 2) {
                const FaceCorner &c0 = scene.Corners[first], &c1 = scene.Corners[previous], &c2 = scene.Corners[c];
                const float e1u = c1.U - c0.U, e1v = c1.V - c0.V;
                const float e2u = c2.U - c0.U, e2v = c2.V - c0.V;
                const float du = Periodic(u - c0.U), dv = Periodic(v - c0.V);
                const float det = e1u * e2v - e1v * e2u;
                if (det != 0.0f) {
                    const float s = (du * e2v - dv * e2u) / det;
                    const float t = (e1u * dv - e1v * du) / det;
                    if (s >= 0.0f && t >= 0.0f && s + t < 1.0f) {
                        const comms::cVec3 p0 = VertexPosition(scene, c0.VertexIndex);
                        const comms::cVec3 p1 = VertexPosition(scene, c1.VertexIndex);
                        const comms::cVec3 p2 = VertexPosition(scene, c2.VertexIndex);
                        *point = (p0 + (p1 - p0) * s + (p2 - p0) * t) * scene.DisplayScale;
                        *face = f;
                        hit = true;
                        done = true;  // later faces of the cell may still win
                    }
                }
            }
            previous = c;
            ++k;
        });
    }
    return hit;
}

// Writes the answer of a texture-space pick into rec: the hit, or the last
// face kept while the view keeps it, or no hit. The texture view's own pick
// takes only the hit flag away on a miss (the pen's texel size reads the
// texture-hit flag while the pointer passes between charts); the pen placed
// at a texture point also clears that flag.
void WriteTexturePick(SurfacePick& rec, const SurfacePick& prev, bool hit, const comms::cVec3& point, float u,
                      float v, int face, bool missClearsTextureHit) {
    rec.Hit = 0;
    rec.Object = nullptr;
    if (hit) {
        rec.Point = point;
        rec.U = u;
        rec.V = v;
        rec.Face = face;
        rec.Hit = 1;
        rec.TextureHit = 1;
    } else if (ui::TextureViewKeepsLastFace && prev.Hit && prev.TextureHit) {
        rec.Face = prev.Face;
        rec.Hit = 1;
    } else if (missClearsTextureHit) {
        rec.TextureHit = 0;
    }
}

}  // namespace

bool PaintScene::PickTexture(float x, float y, const float view[4], SurfacePick& out) {
    SurfacePick& rec = PenHit;
    if (RenderTargets.Count() == 0) {
        out = rec;
        return false;
    }
    const SurfacePick prev = rec;
    float u = 0.0f, v = 0.0f;
    if (!ui::TextureViewToUV(x, y, view, &u, &v)) {
        // No texture view answers: its rectangle shows the unit square, u to
        // the right and v upwards.
        u = view[2] != 0.0f ? (x - view[0]) / view[2] : 0.0f;
        v = view[3] != 0.0f ? (y - view[1]) / view[3] : 0.0f;
    }
    // The set the view shows (the current texture set may stand for all sets).
    const int target = ui::TextureViewShownSet(ActiveTextureSet);
    if (target < 0 || target >= RenderTargets.Count()) {
        rec.Hit = 0;
        rec.Object = nullptr;
        out = rec;
        return false;
    }
    comms::cVec3 point(0, 0, 0);
    int hitFace = -1;
    const bool hit = FaceAtUV(*this, u, v, target, &hitFace, &point);
    WriteTexturePick(rec, prev, hit, point, u, v, hitFace, false);
    if (ui::TextureViewReportsTexels) {
        const MRenderTarget* rt = RenderTargets[target];
        rec.Point = comms::cVec3(u * float(rt ? rt->rtSizeX : 0), v * float(rt ? rt->rtSizeY : 0), 0.0f);
    }
    ui::ApplyPenModePick(rec);
    out = rec;
    return hit;
}

bool PaintScene::PlacePenAtUV(float x, float y) {
    SurfacePick& rec = PenHit;
    const SurfacePick prev = rec;
    const int target = ActiveTextureSet;
    if (target < 0 || target >= RenderTargets.Count() || !RenderTargets[target]) {
        rec.Hit = 0;
        rec.TextureHit = 0;
        rec.Object = nullptr;
        return false;
    }
    float u = x, v = y;
    ui::ScreenToUV(u, v);
    comms::cVec3 point(0, 0, 0);
    int face = -1;
    const bool hit = FaceAtUV(*this, u, v, target, &face, &point);
    WriteTexturePick(rec, prev, hit, point, u, v, face, true);
    if (rec.Hit) {
        const MRenderTarget& rt = *RenderTargets[target];
        rec.U = u;
        rec.V = v;
        rec.TextureHit = 1;
        rec.Point = comms::cVec3(u * float(rt.rtSizeX), v * float(rt.rtSizeY), 0.0f);
    }
    rec.Counter = 0;
    return hit;
}

}  // namespace scene
