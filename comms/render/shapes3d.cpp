// World-space gizmo shapes through "Colored", built on the CPU each call into
// lists that keep their capacity.

#include "comms/render/shapes3d.h"

#include <cmath>
#include <cstdint>

#include "comms/core/geometry.h"
#include "comms/core/list.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/ui_draw.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/values.h"
#include "comms/widgets/viewer.h"

namespace comms {

namespace {

#pragma pack(push, 1)
// The layout sent with VF_PosColor. The draw calls receive raw memory, so the packing and the size
// check below keep it at 16 bytes.
struct ShapeVertex {
    float x, y, z;
    uint32_t colour;
};
#pragma pack(pop)
static_assert(sizeof(ShapeVertex) == 16);

ShapeVertex V(const cVec3& p, uint32_t c) { return {p.x, p.y, p.z, c}; }

// "Colored" for one routine, obtained on its first call under each renderer.
struct Colored {
    cRender::RendererCached<int> handle;
    void Use() { cRender::SetShader(handle.Get([] { return cRender::GetShader("Colored", VF_PosColor, ""); })); }
};

// p rotated by angle degrees about the line through centre along axis.
cVec3 Rotated(const cVec3& p, const cVec3& centre, const cVec3& axis, float angle) {
    PivotRotation r;
    r.pivot = centre;
    r.axis = axis;
    r.angle = angle;
    r.matrixValid = false;
    return RotateAboutCentre(p, r);
}

// Pixel position of a world point through the camera's world-to-pixel matrix.
cVec2 Project(const cViewer& camera, const cVec3& p) {
    const cVec4 q = camera.worldToPixel.TransformPoint(p);
    if (q.w != 1.0f) return {q.x / q.w, q.y / q.w};
    return {q.x, q.y};
}

float Distance2D(const cVec2& a, const cVec2& b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

}  // namespace

void DrawColoredLine3D(const cVec3& a, const cVec3& b, const cColor& colour) {
    static Colored shader;
    const uint32_t c = PackVertexColor(colour);
    const ShapeVertex v[2] = {V(a, c), V(b, c)};
    shader.Use();
    cRender::DrawVertices(PrimLines, v, 2);
}

// Builds one quad per point from the camera's right and up vectors, so the markers stay parallel
// to the view plane. `size` is the full edge length in world units.
void DrawMarkers3D(const cVec3* points, int count, float size, const cColor& colour) {
    static Colored shader;
    static cList<ShapeVertex> vertices;
    static cList<uint32_t> indices;
    vertices.Reset();
    indices.Reset();
    const cViewer* camera = cRender::GetCurrentCamera();
    if (!camera || !points || count <= 0) return;
    const cVec3 R = camera->right * size, U = camera->up * size;
    const uint32_t c = PackVertexColor(colour);
    for (int i = 0; i < count; ++i) {
        const cVec3& p = points[i];
        // The base index has to be read before the quad's vertices are added. Corners go in
        // top-left, bottom-left, top-right, bottom-right, so a second marker, with n = 4, gets
        // triangles 4, 5, 7 and 4, 7, 6.
        const uint32_t n = uint32_t(vertices.count);
        vertices.Add(V(p - R * 0.5f + U * 0.5f, c));
        vertices.Add(V(p - R * 0.5f - U * 0.5f, c));
        vertices.Add(V(p + R * 0.5f + U * 0.5f, c));
        vertices.Add(V(p + R * 0.5f - U * 0.5f, c));
        const uint32_t q[6] = {n, n + 1, n + 3, n, n + 3, n + 2};
        indices.AddArray(q, 6);
    }
    shader.Use();
    cRender::DrawIndexed(PrimTriangles, vertices.items, vertices.count, indices.items, indices.count, 4);
}

// Draws the sector between two directions as a filled triangle fan, then its outline as a line
// strip. `step` is the wanted sector size in degrees; a zero, negative or NaN step draws nothing.
void DrawArcFan3D(const cVec3& centre, float radius, const cVec3& from, const cVec3& to, const cColor& outline,
                  const cColor& fill, float step) {
    static Colored shader;
    static cList<ShapeVertex> fillList, outlineList;
    static cList<uint32_t> indices;
    fillList.Reset();
    outlineList.Reset();
    indices.Reset();
    // A step of no size would take endless sectors.
    if (!(step > 0)) return;
    const cViewer* camera = cRender::GetCurrentCamera();
    if (!camera) return;
    const cVec3 u = from.Normalized(), v = to.Normalized();
    float angle = AngleBetween(u, v);
    if (!std::isfinite(angle)) angle = 0;
    // The count is rounded and the arc is then divided evenly: 90 degrees at a step of 20 gives
    // floor(4.5 + 0.5) = 5 sectors of 18 degrees.
    const float sectors = std::floor(angle / step + 0.5f);
    // At most 36000 sectors: a tiny step would otherwise ask for millions of
    // vertices in one frame (a half turn needs 180 at a degree a sector).
    const int n = sectors >= 1 ? int(std::fmin(sectors, 36000.0f)) : 1;
    const uint32_t cf = PackVertexColor(fill), co = PackVertexColor(outline);
    fillList.Add(V(centre, cf));
    outlineList.Add(V(centre, co));
    fillList.Add(V(centre + u * radius, cf));
    outlineList.Add(V(centre + u * radius, co));
    for (int i = 1; i <= n; ++i) {
        // Scaling a normalised direction keeps the point at `radius` from the centre. In the fill
        // list, vertex 0 is the centre and vertex i + 1 ends sector i.
        const cVec3 p = centre + Slerp(u, v, float(i) / float(n)).Normalized() * radius;
        fillList.Add(V(p, cf));
        outlineList.Add(V(p, co));
    }
    outlineList.Add(V(centre, co));
    // When the camera looks along u x v, f = 1 swaps the last two indices, so sector 1 becomes 0,
    // 2, 1 instead of 0, 1, 2. The winding on screen stays the same from either side, which
    // matters because the caller owns the cull mode.
    const uint32_t f = camera->forward.Dot(cVec3::Cross(u, v)) > 0 ? 1 : 0;
    for (int i = 1; i <= n; ++i) {
        const uint32_t t[3] = {0, uint32_t(i) + f, uint32_t(i) + 1 - f};
        indices.AddArray(t, 3);
    }
    if (indices.count < 3) return;
    shader.Use();
    cRender::DrawIndexed(PrimTriangles, fillList.items, fillList.count, indices.items, indices.count, 4);
    cRender::DrawVertices(PrimLineStrip, outlineList.items, outlineList.count);
}

// Vertex 0 is the base centre, vertex 1 the apex, and the rim starts at vertex 2. `axis` points
// from the base to the apex and need not have unit length.
void DrawCone3D(const cVec3& apex, const cVec3& axis, float baseRadius, float length, const cColor& colour,
                int segments) {
    static Colored shader;
    static cList<ShapeVertex> vertices;
    static cList<uint32_t> indices;
    vertices.Reset();
    indices.Reset();
    if (segments <= 0) return;
    const cVec3 D = axis.Normalized();
    const cVec3 B = apex - D * length;
    const cVec3 R0 = B + DirectionPerpendicular(D).Normalized() * baseRadius;
    const uint32_t c = PackVertexColor(colour);
    vertices.Add(V(B, c));
    vertices.Add(V(apex, c));
    vertices.Add(V(R0, c));
    for (int i = 1; i < segments; ++i) vertices.Add(V(Rotated(R0, B, D, float(i) * 360.0f / float(segments)), c));
    for (int i = 0; i < segments; ++i) {
        // The modulo joins the last segment to the first rim vertex: with 8 segments, i = 7 gives
        // a = 9 and b = 2. Each segment adds one base triangle and one side triangle.
        const uint32_t a = uint32_t(i) + 2, b = uint32_t((i + 1) % segments) + 2;
        const uint32_t t[6] = {0, b, a, a, b, 1};
        indices.AddArray(t, 6);
    }
    if (indices.count < 3) return;
    shader.Use();
    cRender::DrawIndexed(PrimTriangles, vertices.items, vertices.count, indices.items, indices.count, 4);
}

// Draws the part of a circle on the near side of a sphere with the same centre and radius, leaving
// out the far part. Each kept segment is a separate draw through DrawColoredLine3D.
void DrawFacingCircle3D(const cVec3& centre, float radius, const cVec3& normal, const cColor& colour, int segments) {
    const cViewer* camera = cRender::GetCurrentCamera();
    if (!camera || segments <= 0) return;
    const cVec2 c2 = Project(*camera, centre);
    const float screenRadius = Distance2D(c2, Project(*camera, centre + camera->up * radius));
    const cVec3 n = normal.Normalized();
    const cVec3 P0 = centre + DirectionPerpendicular(n).Normalized() * radius;
    cVec3 previous = P0;
    for (int i = 0; i < segments; ++i) {
        const cVec3 Q = Rotated(P0, centre, n, float(i + 1) * 360.0f / float(segments));
        const cVec3 M = Midpoint(previous, Q);
        const cVec3 view = camera->params.orthographic ? camera->forward : (M - camera->params.eye).Normalized();
        // A segment is kept when its midpoint is no farther along the view direction than the
        // centre and projects within the screen radius. `previous` advances for skipped segments
        // too, so the next one starts in the right place.
        if (view.Dot(M - centre) <= 0 && Distance2D(Project(*camera, M), c2) <= screenRadius)
            DrawColoredLine3D(previous, Q, colour);
        previous = Q;
    }
}

void DrawArc3D(const cVec3& centre, float radius, const cVec3& normal, const cColor& colour, float startAngle,
               float endAngle) {
    static Colored shader;
    static cList<ShapeVertex> vertices;
    vertices.Reset();
    const cVec3 nrm = normal.Normalized();
    const cVec3 P = centre + DirectionPerpendicular(nrm).Normalized() * radius;
    // Rounding the span aims at one segment a degree, and `step` absorbs the remainder: 0 to 45.4
    // gives 45 segments of about 1.009 degrees. A span under 1.5 degrees, negative ones included,
    // gives a single straight segment.
    const float span = std::floor(endAngle - startAngle + 0.5f);
    // At most 36000 segments (a hundred turns): a huge or infinite span would
    // otherwise overflow the count or fill memory in one frame.
    const int n = span >= 1 ? int(std::fmin(span, 36000.0f)) : 1;
    const float step = (endAngle - startAngle) / float(n);
    const uint32_t c = PackVertexColor(colour);
    cVec3 previous = Rotated(P, centre, nrm, startAngle);
    for (int i = 1; i <= n; ++i) {
        const cVec3 next = Rotated(P, centre, nrm, startAngle + float(i) * step);
        vertices.Add(V(previous, c));
        vertices.Add(V(next, c));
        previous = next;
    }
    shader.Use();
    cRender::DrawVertices(PrimLines, vertices.items, vertices.count);
}

void DrawBox3D(const cVec3& centre, float edge, const cColor& colour, const cQuat& orientation) {
    static Colored shader;
    const float h = edge / 2;
    const cVec3 corners[8] = {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h},
                              {-h, h, -h},  {h, h, -h},  {h, h, h},  {-h, h, h}};
    const cMat3 m = orientation.ToMat3();
    const uint32_t c = PackVertexColor(colour);
    ShapeVertex v[8];
    // The corners lie around the origin, so rotating before adding the centre turns the box about
    // its own centre.
    for (int i = 0; i < 8; ++i) v[i] = V(corners[i] * m + centre, c);
    // Two triangles for each of the six faces; corners can be shared because a vertex carries no
    // normal.
    static const uint32_t idx[36] = {0, 1, 3, 1, 2, 3, 4, 7, 5, 5, 7, 6, 0, 7, 4, 0, 3, 7,
                                     3, 6, 7, 3, 2, 6, 2, 5, 6, 2, 1, 5, 1, 4, 5, 1, 0, 4};
    shader.Use();
    cRender::DrawIndexed(PrimTriangles, v, 8, idx, 36, 4);
}

}  // namespace comms
