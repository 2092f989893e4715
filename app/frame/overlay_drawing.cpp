/*
 * Turns overlay shapes into coloured lines and triangles for the render facade's batches, and
 * draws the lit sphere straight from a mesh. Without a renderer the drawing calls return at once.
 * Shapes given in the world are mostly projected to view pixels first and then joined by screen
 * lines; the plain 3D line and the arrow head hand world points to the batches instead. DrawLine3D
 * and DrawThickLine3D only queue, so their lines wait for a later flush. The sphere calls share
 * g_sphere, which Sphere() must bring up to the current renderer before the mesh builder or the
 * constant setters use its shader.
 */
#include "app/frame/overlay_drawing.h"

#include <cmath>
#include <memory>
#include <vector>

#include "app/services/font_pages.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/sphere_mesh.h"
#include "paint/strokes/stroke_geometry.h"
#include "ui/panels/panels.h"
#include "voxel/tool/voxel_tool.h"

namespace app {

using comms::cVec2;
using comms::cVec3;

// The diagonal entries are 0.75 * 0.7071 = 0.530325, which puts them as far from the line as the
// straight ones.
const cVec2 kThickLineOffsets[8] = {
    {-0.75f, 0.0f},    {-0.530325f, -0.530325f}, {0.0f, -0.75f},   {0.530325f, -0.530325f},
    {0.75f, 0.0f},     {0.530325f, 0.530325f},   {0.0f, 0.75f},    {-0.530325f, 0.530325f},
};

namespace {

// Every drawing needs the renderer; without one nothing is drawn.
bool Live() { return comms::cRender::GetRenderer() != nullptr; }

void Flush() { comms::RenderSystem::FlushAll(); }
void DepthTestOff() { comms::RenderSystem::SetDepthTest(false); }
void Line2D(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    comms::RenderSystem::QueueScreenLine(x1, y1, x2, y2, 0.0f, c1, c2);
}
void ProjectInPlace(cVec3* p) { paint::WorldToScreenClipped(*p); }
cVec3 ProjectCopy(const cVec3& p) { return paint::WorldToScreenCopy(p); }
// Points of the 2D texture view are view pixels already.
bool Paint2D() { return ui::TextureViewIsPaintReceiver(); }
// Without a camera the world axes stand in, so callers have a usable basis either way.
void CameraAxes(cVec3* forward, cVec3* right, cVec3* up) {
    if (const comms::cViewer* camera = comms::RenderSystem::GetCamera()) {
        *forward = camera->forward;
        *right = camera->right;
        *up = camera->up;
        return;
    }
    *forward = cVec3(0, 0, 1);
    *right = cVec3(1, 0, 0);
    *up = cVec3(0, 1, 0);
}
// Unit vector, or zero for a zero (or non-finite) input.
cVec2 Unit(float x, float y) {
    float len = std::sqrt(x * x + y * y);
    // The negated test catches a NaN length as well. A zero result makes the caller's offset
    // vanish instead of spreading NaN into the vertices.
    if (!(len > 0.0f) || !std::isfinite(len)) return {0.0f, 0.0f};
    return {x / len, y / len};
}

// Sphere resources, made on first use for the renderer of the time and kept
// while it lives; a new renderer generation gets its own (the old handles are
// its predecessor's and are neither used nor released).
struct SphereResources {
    uint32_t generation = 0;  // 0: never made
    int shader = -1;
    std::unique_ptr<comms::StaticMesh> meshes[2];  // coarse, fine
    bool tried[2] = {false, false};
};
SphereResources g_sphere;

// The vertex of the preview-mesh format: position, normal, u, v.
struct SphereVertex {
    // The layout has to match VF_PosNormalTex, as the mesh's vertex buffer is written through this
    // type: eight floats, 32 bytes.
    float position[3], normal[3], u, v;
};
// Passed through the generator's user pointer. The pointers lead into the mesh's own buffers, and
// the limits keep the callbacks within the sizes given to Create.
struct SphereBuild {
    SphereVertex* vertices;
    uint16_t* indices;
    int vertexCount = 0, triangleCount = 0;
    int vertexLimit = 0, triangleLimit = 0;
};

void AddSphereVertex(void* user, float x, float y, float z, float u, float v) {
    auto* b = static_cast<SphereBuild*>(user);
    if (b->vertexCount >= b->vertexLimit) return;
    b->vertices[b->vertexCount++] = {{x, y, z}, {x, y, z}, u, v};  // the unit sphere's normal is its position
}

void AddSphereTriangle(void* user, int i0, int i1, int i2) {
    auto* b = static_cast<SphereBuild*>(user);
    if (b->triangleCount >= b->triangleLimit) return;
    // Triangle n fills indices 3n to 3n + 2, so the fifth one (count 4) starts at index 12.
    uint16_t* out = &b->indices[static_cast<size_t>(b->triangleCount++) * 3];
    out[0] = static_cast<uint16_t>(i0);
    out[1] = static_cast<uint16_t>(i1);
    out[2] = static_cast<uint16_t>(i2);
}

// A unit sphere of segments x segments; null when it cannot be made.
std::unique_ptr<comms::StaticMesh> BuildSphereMesh(int segments) {
    // Two counting passes without callbacks, mode 1 for vertices and mode 2 for triangles, size
    // the buffers; the mode 0 pass further down fills them.
    const int vertices = paint::UvSphereFull(segments, segments, 1.0f, nullptr, nullptr, nullptr, 1, 0.0f, 0.0f);
    const int triangles = paint::UvSphereFull(segments, segments, 1.0f, nullptr, nullptr, nullptr, 2, 0.0f, 0.0f);
    // 16-bit indices reach 65536 vertices.
    if (g_sphere.shader < 0 || vertices <= 0 || vertices > 65536 || triangles <= 0) return nullptr;
    auto mesh = std::make_unique<comms::StaticMesh>();
    mesh->Create(vertices, triangles * 3, comms::VF_PosNormalTex);
    // With another vertex size the writes through SphereVertex would land at wrong offsets, so no
    // mesh is made.
    if (mesh->stride != static_cast<int>(sizeof(SphereVertex))) return nullptr;
    SphereBuild build{static_cast<SphereVertex*>(mesh->GetVertices()), mesh->GetIndices16()};
    build.vertexLimit = vertices;
    build.triangleLimit = triangles;
    paint::UvSphereFull(segments, segments, 1.0f, AddSphereVertex, AddSphereTriangle, &build, 0, 0.0f, 0.0f);
    // An index at or past the vertices really written would make the draw read undefined data, so
    // one such index rejects the whole mesh.
    for (int i = 0; i < build.triangleCount * 3; ++i)
        if (build.indices[i] >= build.vertexCount) return nullptr;
    // The counts shrink to what the callbacks wrote, which may be less than was reserved.
    mesh->SetNumVertices(build.vertexCount);
    mesh->SetNumIndices(build.triangleCount * 3);
    mesh->SetShader(g_sphere.shader);
    return mesh;
}

// The sphere resources of the current renderer.
SphereResources& Sphere() {
    const uint32_t generation = comms::cRender::RendererGeneration();
    if (g_sphere.generation != generation) {
        for (auto& m : g_sphere.meshes)
            if (m) {
                m->vertexBufferShared = m->indexBuffersShared = true;  // not this renderer's to release
                m.reset();
            }
        // Lets both meshes be built again, as an attempt under the old renderer says nothing about
        // the new one.
        g_sphere.tried[0] = g_sphere.tried[1] = false;
        g_sphere.generation = generation;
        // Loaded once per renderer generation. If the handle is negative, BuildSphereMesh returns
        // null and no sphere is drawn until the renderer changes.
        g_sphere.shader = comms::RenderSystem::LoadShader("sphere", comms::VF_PosNormalTex, nullptr);
    }
    return g_sphere;
}

void SetConstant4(const char* name, const float v[4]) {
    // A constant that the shader does not have yields a negative index and is skipped.
    const int c = comms::RenderSystem::GetShaderConstant(g_sphere.shader, name);
    if (c >= 0) comms::RenderSystem::SetShaderVector4({g_sphere.shader, c, comms::cVec4(v[0], v[1], v[2], v[3])});
}

void SetConstant3(const char* name, const cVec3& v) {
    const int c = comms::RenderSystem::GetShaderConstant(g_sphere.shader, name);
    if (c >= 0) comms::RenderSystem::SetShaderVector3({g_sphere.shader, c, v});
}

}  // namespace

int CircleSegments(float radius) {
    if (!(radius >= 8.0f)) return 8;  // NaN too
    // The upper bound is tested before the cast because converting an infinite or huge float to
    // int is undefined. A radius of 100.7 gives 100 segments.
    if (radius >= static_cast<float>(kMaxCircleSegments)) return kMaxCircleSegments;
    return static_cast<int>(radius);
}

void RestoreDefaultRenderState() {
    // Stands before the renderer test so that the page is forgotten even when there is nothing to
    // flush.
    CurrentGlyphPage = -1;
    if (!Live()) return;
    Flush();
    Flush();
    comms::RenderSystem::ResetShaderOverride();
}

void DrawLine2DNow(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
    if (!Live()) return;
    Line2D(x1, y1, x2, y2, colour1, colour2);
    Flush();
}

void DrawCircle2D(float cx, float cy, float radius, uint32_t colour) {
    if (!Live()) return;
    DepthTestOff();
    const int n = CircleSegments(radius);
    float px = 0, py = 0;
    // Runs to n inclusive: the last point repeats the first angle and closes the ring, so n + 1
    // points give n lines.
    for (int i = 0; i <= n; ++i) {
        const float angle = static_cast<float>(i) * 3.14159265358979323846f * 2.0f / static_cast<float>(n);
        const float x = std::cos(angle) * radius + cx, y = radius * std::sin(angle) + cy;
        if (i > 0) Line2D(px, py, x, y, colour, colour);
        px = x;
        py = y;
    }
    Flush();
}

void DrawPolyline2D(const comms::cList<cVec2>& points, uint32_t colour) {
    if (!Live()) return;
    // Draws what is already queued before the depth test changes.
    Flush();
    DepthTestOff();
    // Starts at the second point, so an empty list or a single point draws nothing. The line is
    // not closed.
    for (int i = 1; i < points.count; ++i)
        Line2D(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour, colour);
    Flush();
}

void DrawArrow2D(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2, float size) {
    if (!Live()) return;
    Line2D(x1, y1, x2, y2, colour1, colour2);
    // From (0, 0) to (10, 0) with size 1, d is (4, 0) and p is (0, 2): the head runs from (6, 2)
    // and (6, -2) to the tip. If both ends coincide, d and p are zero and the head shrinks to a
    // point.
    const cVec2 d = Unit(x2 - x1, y2 - y1) * (4.0f * size);
    const cVec2 p = Unit(y1 - y2, x2 - x1) * (2.0f * size);
    const float bx = x2 - d.x, by = y2 - d.y;
    Line2D(bx + p.x, by + p.y, x2, y2, colour2, colour2);
    Line2D(x2, y2, bx - p.x, by - p.y, colour2, colour2);
    Flush();
}

void DrawLine3D(const cVec3& a, const cVec3& b, uint32_t colour1, uint32_t colour2) {
    if (!Live()) return;
    comms::RenderSystem::QueueWorldLine(a, b, colour1, colour2);
}

void DrawThickLine3D(const cVec3& a, const cVec3& b, uint32_t colour1, uint32_t colour2) {
    if (!Live()) return;
    cVec3 pa = a, pb = b;
    ProjectInPlace(&pa);
    ProjectInPlace(&pb);
    // The shifted copies overlap into one stroke about 1.5 pixels wider than a single line.
    for (const cVec2& o : kThickLineOffsets) Line2D(pa.x + o.x, pa.y + o.y, pb.x + o.x, pb.y + o.y, colour1, colour2);
}

void DrawPolyline3D(const comms::cList<cVec3>& points, uint32_t colour) {
    if (!Live()) return;
    Flush();
    DepthTestOff();
    const bool flat = Paint2D();
    cVec3 prev;
    for (int i = 0; i < points.count; ++i) {
        const cVec3 p = flat ? points[i] : ProjectCopy(points[i]);
        if (i > 0) Line2D(prev.x, prev.y, p.x, p.y, colour, colour);
        prev = p;
    }
    Flush();
}

void DrawCircle3D(const cVec3& centre, const cVec3& normal, float radius, uint32_t colour) {
    if (!Live()) return;
    DepthTestOff();
    cVec3 u, v;
    if (normal.Length() > 0.0f) {
        // The cross product with the X axis vanishes for a normal along X, hence the second try
        // with Y. For normal (1, 0, 0) this gives u = (0, 0, 1) and v = (0, 1, 0). Since v takes
        // the length of the normal, a unit normal gives a circle of the stated radius.
        u = cVec3::Cross(normal, cVec3(1, 0, 0));
        if (!(u.Length() > 0.0f)) u = cVec3::Cross(normal, cVec3(0, 1, 0));
        u.Normalize();
        v = cVec3::Cross(u, normal);
    } else {
        cVec3 forward;
        CameraAxes(&forward, &u, &v);
    }
    const bool flat = Paint2D();
    cVec3 prev;
    for (int i = 0; i <= 32; ++i) {
        const float angle = static_cast<float>(i) * 2.0f * 3.14159265358979323846f / 32.0f;
        cVec3 p = centre + u * (radius * std::cos(angle)) + v * (radius * std::sin(angle));
        if (!flat) ProjectInPlace(&p);
        if (i > 0) Line2D(prev.x, prev.y, p.x, p.y, colour, colour);
        prev = p;
    }
    Flush();
}

void DrawArrowHead3D(const cVec3& tail, const cVec3& tip, float size, uint32_t colour) {
    if (!Live()) return;
    comms::RenderSystem::ResetShaderOverride();
    // One eighth of the way from tip to tail: a short piece that tells how many pixels a world
    // length covers near the tip.
    const cVec3 m = (tail + tip * 7.0f) / 8.0f;
    const float dWorld = (m - tip).Length();
    cVec3 ms = ProjectCopy(m), bs = ProjectCopy(tip);
    // Depth is dropped so that the lengths below are pure pixel distances.
    ms.z = bs.z = 0.0f;
    const float dScreen = (ms - bs).Length();
    // The tail lies on the tip or the arrow points straight along the view, so the head has no
    // direction on screen.
    if (!(dWorld > 0.0f) || !(dScreen > 0.0f)) return;
    // Scales the measured piece to size pixels: 20 pixels over a piece of 5 gives k = 4, half the
    // way to the tail. The limit of 8 is the tail itself.
    float k = size / dScreen;
    if (k > 8.0f) k = 8.0f;
    const cVec3 h = tip + (m - tip) * k;
    cVec3 forward, right, up;
    CameraAxes(&forward, &right, &up);
    const cVec3 w = (tip - m).Normalized();
    // At right angles to both the view direction and the shaft, which turns the flat head towards
    // the camera.
    const cVec3 p = cVec3::Cross(forward, w).Normalized();
    cVec3 q = tip + p * 0.2f;
    ProjectInPlace(&q);
    q.z = 0.0f;
    const float l = (q - bs).Length();
    if (!(l > 0.0f)) return;  // the head would have no width on screen
    // The probe of 0.2 units covers l pixels, so this is size / 4 pixels to each side. With size
    // 20 and l = 10 it is 0.1 units, or 5 pixels.
    const float halfWidth = size / l / 20.0f;
    comms::RenderSystem::QueueWorldTriangleColor(tip, h - p * halfWidth, h + p * halfWidth, colour);
    Flush();
}

void DrawDebugSphere(float x, float y, float z, float radius, uint32_t colour, bool fine) {
    if (!Live()) return;
    SphereResources& sphere = Sphere();
    comms::cRender::SetCullMode(1);
    const int k = fine ? 1 : 0;
    if (!sphere.tried[k]) {
        // Set before the build, so a failed build is not repeated on every call.
        sphere.tried[k] = true;
        sphere.meshes[k] = BuildSphereMesh(fine ? 20 : 8);
    }
    if (sphere.meshes[k]) {
        comms::RenderSystem::SetShader(sphere.shader);
        const float centre[4] = {x, y, z, radius};
        SetConstant4("Sphere", centre);
        // Bits 16 to 23 go first and the top byte last: 0x80FF0000 becomes (1, 0, 0, 0.502).
        const float c[4] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                            static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                            static_cast<float>(colour & 0xFF) / 255.0f,
                            static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
        SetConstant4("Color", c);
        // The scene light is given in camera space (x right, y up, z forward).
        cVec3 light(voxel::LightDirection[0], voxel::LightDirection[1], voxel::LightDirection[2]);
        light.Normalize();
        cVec3 forward, right, up;
        CameraAxes(&forward, &right, &up);
        // Rebuilds the light in world space from the camera axes and reverses it: a light of (0,
        // 0, 1) becomes minus forward.
        SetConstant3("LDir", -(right * light.x + up * light.y + forward * light.z));
        sphere.meshes[k]->Draw();
    }
    comms::cRender::SetCullMode(0);
}

void DrawDebugMarker(float x, float y, float z, float pixels, uint32_t colour) {
    if (!Live()) return;
    cVec3 forward, right, up;
    CameraAxes(&forward, &right, &up);
    const cVec3 p(x, y, z);
    cVec3 a = ProjectCopy(p), b = ProjectCopy(p + up * 0.1f);
    a.z = b.z = 0.0f;
    const float l = (a - b).Length();
    if (!(l > 0.0f)) return;
    // The step of 0.1 units along the camera's up covers l pixels, so this converts pixels to
    // world units: 6 pixels with l = 12 gives a radius of 0.05.
    DrawDebugSphere(x, y, z, pixels / 10.0f / l, colour, false);
}

}  // namespace app
