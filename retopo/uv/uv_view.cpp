// The UV view: UV vertices for points on faces, the face under a UV point,
// the UV-to-pixel mapping with pan and zoom, the vertex batches, the render
// meshes of the current UV set and the view's rectangle.
#include "retopo/uv/uv_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/services/small_services.h"
#include "scene/mesh/triangulate.h"
#include "comms/render/mesh.h"
#include "comms/render/vertexformat.h"
#include "paint/strokes/pattern_transform.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/mesh/ring_walk.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/draw2d.h"

namespace retopo {

using comms::cVec2;
using comms::cVec3;

float UVViewZoom = 1.0f;
// Position and size of the view in pixels, as x, y, width, height.
float UVViewRect[4] = {0, 0, 0, 0};
// Pixels covered by one UV unit along u and v at zoom 1.
float UVViewScale[2] = {1, 1};

// ---------------------------------------------------------------------------
// UV vertices on faces and the face under a UV point

int ClusteredMesh::GetOrAddFaceUV(int face, int vertex) {
    // Returns the UV vertex the face already has for `vertex`, found at the same place in the
    // parallel vertex and UV rings. Otherwise it interpolates a UV from the face and appends a new
    // UV vertex, leaving the face's own rings unchanged. It returns -1 when the face is degenerate
    // or the point misses it.
    DynArray<int> verts, uvs;
    ForEachRingEntry(FaceVerts, face, [&](int v) { verts.Add(v); });
    ForEachRingEntry(FaceUVs, face, [&](int t) { uvs.Add(t); });
    cVec3 sum(0, 0, 0);
    for (int r = 0; r < verts.NValues; ++r) {
        if (verts[r] == vertex && r < uvs.NValues) return uvs[r];
        // Entry 0 is left out of the sums because the closed ring repeats it at the end: a quad
        // gives five entries, and its sums are divided by four.
        if (r > 0) sum += PositionOf(verts[r]);
    }
    if (verts.NValues <= 3 || uvs.NValues <= 3 || vertex < 0 || vertex >= Positions.NValues) return -1;
    // Checked up front because P below indexes UVVerts directly.
    for (int r = 0; r < uvs.NValues; ++r)
        if (uvs[r] < 0 || uvs[r] >= UVVerts.NValues) return -1;
    cVec2 uvSum(0, 0);
    for (int r = 1; r < uvs.NValues; ++r) uvSum += UVOf(UVVerts, uvs[r]);
    const float k = float(uvs.NValues - 1);
    const cVec3 C = sum / float(verts.NValues - 1);
    const cVec2 T = uvSum / k;
    auto P = [&](int t) { return PositionOf(UVVerts[t].Vert); };
    // Every side of the closed ring, the one from the first corner included:
    // the fan over it is as much a part of the face as the others.
    cVec3 N(0, 0, 0);
    // The cross products about the centre add up to an area-weighted normal, which also serves a
    // face that is not flat.
    for (int r = 1; r < uvs.NValues; ++r) N += cVec3::Cross(P(uvs[r]) - C, P(uvs[r - 1]) - C);
    const float len = N.Length();
    if (!(len > 0) || !std::isfinite(len)) return -1;
    N = N / len;
    const cVec3 p = Positions[vertex];
    for (int r = 1; r < uvs.NValues; ++r) {
        const int c = uvs[r], q = uvs[r - 1];
        float w1 = 0, w2 = 0;
        // The point is projected along the face normal onto the fan triangle of the centre and one
        // side, so it need not lie exactly on the face.
        const float t = scene::RayTriangleIntersect(p, N, C, P(c), P(q), w1, w2);
        if (t == scene::kRayMiss || !std::isfinite(t)) continue;
        // w1 belongs to c and w2 to q, in the order they were passed, and the centre takes the
        // rest: weights of 0.25 each leave 0.5 for T.
        const cVec2 uv = T + (UVOf(UVVerts, c) - T) * w1 + (UVOf(UVVerts, q) - T) * w2;
        return UVVerts.Add(UVVertex{vertex, Faces[face].UVSet, uv.x, uv.y});
    }
    return -1;
}

// ---------------------------------------------------------------------------
// The mapping

cVec2 UVToScreen(float u, float v) {
    // The UV point at pan + 0.5 lands in the middle of the scaled square, so zooming keeps it in
    // place. With pan 0, zoom 2, scale 400 and the rectangle starting at 100, u = 0.5 gives 300
    // and u = 0.75 gives 500.
    const float z = UVViewZoom;
    return cVec2(((u - UVViewPan.x - 0.5f) * z + 0.5f) * UVViewScale[0] + UVViewRect[0],
                 ((v - UVViewPan.y - 0.5f) * z + 0.5f) * UVViewScale[1] + UVViewRect[1]);
}

// The exact inverse of UVToScreen, so the two must change together: with the same figures, 500
// gives 0.75 again. A zero zoom or scale, as before the first layout, is replaced by 1 to avoid
// dividing by zero.
cVec2 ScreenToUV(float x, float y) {
    const float z = UVViewZoom != 0 ? UVViewZoom : 1.0f;
    const float sx = UVViewScale[0] != 0 ? UVViewScale[0] : 1.0f, sy = UVViewScale[1] != 0 ? UVViewScale[1] : 1.0f;
    return cVec2(UVViewPan.x + ((x - UVViewRect[0]) / sx - 0.5f) / z + 0.5f,
                 UVViewPan.y + ((y - UVViewRect[1]) / sy - 0.5f) / z + 0.5f);
}

void ZoomUVView(float dx, float dy) {
    // The zoom is exponential, so equal drags multiply by equal factors and dragging back restores
    // the old zoom. Moving 200 pixels right or up multiplies it by e, about 2.72.
    const float z = UVViewZoom * std::exp((dx - dy) / 200.0f);
    // Overflow to infinity or underflow to zero is refused, as neither could be zoomed back.
    if (std::isfinite(z) && z > 0) UVViewZoom = z;
}

void PanUVView(float dx, float dy) {
    // The layout follows the pointer: a UV point moves by the drag's pixels
    // on the view's own scales. The navigation hands window pixels with y
    // downwards and the view draws v downwards too, so v takes -dy as u
    // takes -dx.
    const float su = UVViewScale[0] != 0 ? UVViewScale[0] : 1.0f, sv = UVViewScale[1] != 0 ? UVViewScale[1] : 1.0f;
    const float z = UVViewZoom != 0 ? UVViewZoom : 1.0f;
    // The drag in pixels becomes UV units: 80 pixels at scale 400 and zoom 2 shift the pan by
    // -0.1.
    const float ou = -dx / (su * z), ov = -dy / (sv * z);
    UVViewPan.x += ou;
    UVViewPan.y += ov;
    // Both pattern offsets take the same shift as the pan, so they stay in step with the layout.
    for (paint::TexturePatternTransform* t : {&paint::MaterialPattern, &paint::MaskPattern}) {
        t->Offset.x += ou;
        t->Offset.y += ov;
    }
}

// ---------------------------------------------------------------------------
// Batches

void AddBatchLine(float x0, float y0, float z0, float x1, float y1, float z1, uint32_t colour) {
    LineBatch.Add(UVBatchVertex{x0, y0, z0, colour});
    LineBatch.Add(UVBatchVertex{x1, y1, z1, colour});
}

void AddBatchTriangle(const float p0[3], const float p1[3], const float p2[3], uint32_t c0, uint32_t c1, uint32_t c2) {
    TriangleBatch.Add(UVBatchVertex{p0[0], p0[1], p0[2], c0});
    TriangleBatch.Add(UVBatchVertex{p1[0], p1[1], p1[2], c1});
    TriangleBatch.Add(UVBatchVertex{p2[0], p2[1], p2[2], c2});
}

namespace {

void Upload(comms::BaseMesh& mesh, const comms::cList<UVBatchVertex>& batch, int primitive) {
    const int n = batch.count;
    mesh.Create(n, 0, comms::VF_PosColor);
    mesh.SetNumVertices(n);
    // Vertices are written only if the mesh's stride matches the batch vertex, since they are laid
    // out byte by byte. An empty batch still leaves a created mesh with its primitive type set.
    if (n > 0 && mesh.stride == int(sizeof(UVBatchVertex))) {
        WriteBatchVertices(batch, static_cast<uint8_t*>(mesh.GetVertices()), mesh.stride);
        mesh.UploadBuffers();
    }
    mesh.SetPrimitiveType(primitive);
}

// Hidden from the UV view: in the retopology mesh its own flag, otherwise the
// paint face it stands for.
bool FaceHidden(const ClusteredMesh& mesh, int f) {
    if (mesh.RetopoMode) return !mesh.Faces[f].Shown;
    scene::PaintScene* s = scene::CurrentPaintScene;
    if (!s) return false;
    const int pf = s->UnmapFaceIndex(f);
    // A face without a paint face, or one outside the model's list, counts as visible.
    return pf >= 0 && pf < s->Faces.NValues && s->Faces[pf].Visible == 0;
}

// Twice the fan areas of the face's UV ring and its vertex ring.
void FanTerms(const ClusteredMesh& mesh, int f, DynArray<int>& verts, DynArray<int>& uvs, float& uvTerm,
              float& term3D) {
    mesh.GetFaceVertRing(f, verts);
    mesh.GetFaceUVRing(f, uvs);
    uvTerm = term3D = 0;
    for (int i = 2; i < uvs.NValues; ++i) {
        const cVec2 a = UVOf(mesh.UVVerts, uvs[i - 1]) - UVOf(mesh.UVVerts, uvs[0]);
        const cVec2 b = UVOf(mesh.UVVerts, uvs[i]) - UVOf(mesh.UVVerts, uvs[0]);
        // Each triangle adds its absolute area, so a ring that folds over itself does not cancel
        // out. The unit square gives 2; the factor of two drops out, as the callers use only
        // ratios of these terms.
        uvTerm += std::fabs(a.x * b.y - a.y * b.x);
    }
    for (int i = 2; i < verts.NValues; ++i)
        term3D += cVec3::Cross(mesh.PositionOf(verts[i - 1]) - mesh.PositionOf(verts[0]),
                               mesh.PositionOf(verts[i]) - mesh.PositionOf(verts[0]))
                      .Length();
    if (!std::isfinite(uvTerm)) uvTerm = 0;
    if (!std::isfinite(term3D)) term3D = 0;
}

}  // namespace

// Writes 16 bytes for each vertex: the three position floats, then the colour reordered from
// 0xAARRGGBB into the bytes R, G, B, A. Thus 0x8000FF00 becomes 00 FF 00 80. `out` must have room
// for batch.count vertices of `stride` bytes.
void WriteBatchVertices(const comms::cList<UVBatchVertex>& batch, uint8_t* out, int stride) {
    for (int i = 0; i < batch.count; ++i, out += stride) {
        const UVBatchVertex& v = batch.items[i];
        std::memcpy(out, &v, 12);
        const uint8_t rgba[4] = {uint8_t(v.Colour >> 16), uint8_t(v.Colour >> 8), uint8_t(v.Colour),
                                 uint8_t(v.Colour >> 24)};
        std::memcpy(out + 12, rgba, 4);
    }
}

void UploadLineBatch(comms::BaseMesh& mesh) { Upload(mesh, LineBatch, 1); }

void UploadTriangleBatch(comms::BaseMesh& mesh) { Upload(mesh, TriangleBatch, 3); }

// ---------------------------------------------------------------------------
// The render meshes

uint32_t StretchColour(float ratio) {
    // An undefined ratio counts as unstretched; a face collapsed in UV
    // (ratio 0) is as squeezed as the colour goes.
    if (!(ratio >= 0) || !std::isfinite(ratio)) ratio = 1;
    // Handled apart because the next branch divides by the ratio.
    if (ratio == 0) return 0xFFFF0000u;
    if (ratio < 1) {
        // Squeezed faces go from grey to red: a ratio of 0.8 gives o = 160 and the colour
        // 0xFFA05F5F, and from 0.5 downwards the red is full.
        const uint32_t o = uint32_t(std::min(255.0f, 128.0f / ratio));
        return 0xFF000000u + o * 0x10000u + (255 - o) * 0x100u + (255 - o);
    }
    // Stretched faces go to blue in the same way. Ratio 1 gives the near grey 0xFF7F7F80, and from
    // 2 upwards the blue is full.
    const uint32_t o = uint32_t(std::min(255.0f, ratio * 128.0f));
    return 0xFF000000u + (255 - o) * 0x10000u + (255 - o) * 0x100u + o;
}

void FillUVViewBatches(ClusteredMesh& mesh) {
    LineBatch.SetCount(0);
    TriangleBatch.SetCount(0);
    DynArray<int> verts, uvs;
    // A first pass sums UV and 3D area over the whole set. Their quotient R is the set's average
    // scale, so colours show stretch relative to the set and not to the texture size.
    float uvSum = 0, sum3D = 0;
    for (int f = 0; f < mesh.Faces.NValues; ++f) {
        if (mesh.Faces[f].UVSet != mesh.CurUVSet) continue;
        float a, b;
        FanTerms(mesh, f, verts, uvs, a, b);
        uvSum += a, sum3D += b;
    }
    const float R = sum3D > 0 && uvSum > 0 ? uvSum / sum3D : 1.0f;
    app::TriangulatedPolygon polygon;
    for (int f = 0; f < mesh.Faces.NValues; ++f) {
        if (mesh.Faces[f].UVSet != mesh.CurUVSet) continue;
        float uvTerm, term3D;
        FanTerms(mesh, f, verts, uvs, uvTerm, term3D);
        if (uvs.NValues < 3) continue;
        // With R = 0.5, a face whose two terms are equal gets ratio 2, fully stretched. A face
        // without 3D area counts as unstretched.
        const float ratio = term3D > 0 ? uvTerm / (term3D * R) : 1.0f;
        uint32_t colour = StretchColour(ratio);
        // The mask lowers the alpha from FF to 30 and keeps the stretch colour.
        if (FaceHidden(mesh, f)) colour &= 0x30FFFFFFu;
        polygon.Init();
        for (int i = 0; i < uvs.NValues; ++i) {
            const cVec2 t = UVOf(mesh.UVVerts, uvs[i]);
            polygon.AddPoint(t.x, t.y, 0);
        }
        polygon.Triangulate(false);
        for (int i = 0; i + 2 < polygon.triangles.count; i += 3) {
            float p[3][3];
            for (int k = 0; k < 3; ++k) {
                const int c = polygon.triangles[i + k];
                // The triangulation returns positions in the ring, not UV vertex indices, hence
                // the lookup through uvs.
                const cVec2 t = c >= 0 && c < uvs.NValues ? UVOf(mesh.UVVerts, uvs[c]) : cVec2(0, 0);
                p[k][0] = t.x, p[k][1] = t.y, p[k][2] = 0;
            }
            AddBatchTriangle(p[0], p[1], p[2], colour, colour, colour);
        }
    }
    polygon.Free();
    for (int f = 0; f < mesh.Faces.NValues; ++f) {
        if (mesh.Faces[f].UVSet != mesh.CurUVSet) continue;
        const bool hidden = FaceHidden(mesh, f);
        // The first entry only sets the start. Since the ring closes on it, every side gets a
        // line, and a side shared by two faces is drawn once for each.
        int previous = -1;
        ForEachRingEntry(mesh.FaceUVs, f, [&](int t) {
            if (previous >= 0) {
                uint32_t colour = 0x40FFFFFFu;
                // Hidden faces draw every side faint, seams included. For the others a seam is
                // looked up by its mesh vertices, because the UV vertices differ on its two sides.
                if (hidden) colour = 0x20FFFFFFu;
                else if (previous < mesh.UVVerts.NValues && t >= 0 && t < mesh.UVVerts.NValues &&
                         mesh.SeamEdges.Get(EdgeKey(mesh.UVVerts[previous].Vert, mesh.UVVerts[t].Vert)))
                    colour = 0x8000FF00u;
                const cVec2 a = UVOf(mesh.UVVerts, previous), b = UVOf(mesh.UVVerts, t);
                AddBatchLine(a.x, a.y, 0, b.x, b.y, 0, colour);
            }
            previous = t;
        });
    }
}

void BuildUVViewMeshes(ClusteredMesh& mesh) {
    // The old meshes are deleted before their pointers are replaced; deleting null on the first
    // build does nothing.
    delete mesh.UVLineMesh;
    delete mesh.UVFaceMesh;
    mesh.UVLineMesh = new comms::StaticMesh;
    mesh.UVFaceMesh = new comms::StaticMesh;
    FillUVViewBatches(mesh);
    UploadLineBatch(*mesh.UVLineMesh);
    UploadTriangleBatch(*mesh.UVFaceMesh);
    // The batches are shared globals, so they are emptied again once their contents have been
    // uploaded.
    LineBatch.SetCount(0);
    TriangleBatch.SetCount(0);
}

void UpdateUVViewScale() {
    UV_map_Tool* tool = GetUVMapTool();
    if (!tool->UVView) return;
    const ui::WidgetRect r = tool->UVView->GetRect();
    UVViewRect[0] = r.x, UVViewRect[1] = r.y, UVViewRect[2] = r.width, UVViewRect[3] = r.height;
    // Both scales start from the view's width, then the aspect shrinks one of them. At a width of
    // 400, aspect 0.5 gives 400 by 200 and aspect 2 gives 200 by 400.
    UVViewScale[0] = UVViewScale[1] = r.width;
    float aspect = tool->TextureAspect();
    // An aspect that is zero, negative or not finite would break the scales, so it is taken as
    // square, also in the value stored with the mesh.
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    tool->Mesh.UVAspect = aspect;
    if (aspect < 1) UVViewScale[1] *= aspect;
    else UVViewScale[0] /= aspect;
}

void GetUVViewRect(float out[4]) {
    // The zeros stand for "no view", and callers test the width for it.
    out[0] = out[1] = out[2] = out[3] = 0;
    UV_map_Tool* tool = GetUVMapTool();
    if (!tool->MeshFromScene || !tool->UVView) return;
    // A widget can be visible itself while a parent is hidden, so the whole chain is checked.
    for (const ui::BaseWidget* w = tool->UVView; w; w = w->GetParentWidget())
        if (!w->IsVisible()) return;
    const ui::WidgetRect r = tool->UVView->GetRect();
    out[0] = r.x, out[1] = r.y, out[2] = r.width, out[3] = r.height;
}

bool IsOverUVFace(int x, int y) {
    UV_map_Tool* tool = GetUVMapTool();
    if (!tool->uvBrush) return false;
    float rect[4];
    GetUVViewRect(rect);
    // A zero width means the view is not showing; the mapping would then use the scales of an
    // earlier layout.
    if (!(rect[2] > 0)) return false;
    const cVec2 uv = ScreenToUV(float(x), float(y));
    return tool->Mesh.PickUVFace(uv.x, uv.y) >= 0;
}

}  // namespace retopo
