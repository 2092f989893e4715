#include "app/overlaydraw.h"

#include <cmath>
#include <vector>

#include "app/fontpages.h"
#include "app/kernel_hooks.h"

namespace app {

using comms::cVec2;
using comms::cVec3;

const cVec2 kThickLineOffsets[8] = {
    {-0.75f, 0.0f},    {-0.530325f, -0.530325f}, {0.0f, -0.75f},   {0.530325f, -0.530325f},
    {0.75f, 0.0f},     {0.530325f, 0.530325f},   {0.0f, 0.75f},    {-0.530325f, 0.530325f},
};

namespace {

const kernel_hooks::OverlayRenderer& R() { return kernel_hooks::Get().overlay; }

void Flush() {
    if (auto fn = R().flush) fn();
}
void DepthTestOff() {
    if (auto fn = R().setDepthTest) fn(false);
}
void ResetShaderOverride() {
    if (auto fn = R().resetShaderOverride) fn();
}
void Line2D(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
    if (auto fn = R().addLine2D) fn(x1, y1, x2, y2, c1, c2);
}
void ProjectInPlace(cVec3* p) {
    if (auto fn = R().worldToScreenClipped) fn(p);
}
cVec3 ProjectCopy(const cVec3& p) {
    if (auto fn = R().worldToScreenCopy) return fn(p);
    return p;
}
bool Paint2D() {
    auto fn = R().paintReceiver2DActive;
    return fn && fn();
}
void CameraAxes(cVec3* forward, cVec3* right, cVec3* up) {
    if (auto fn = R().cameraAxes; fn && fn(forward, right, up)) return;
    *forward = cVec3(0, 0, 1);
    *right = cVec3(1, 0, 0);
    *up = cVec3(0, 1, 0);
}
// Unit vector, or zero for a zero (or non-finite) input.
cVec2 Unit(float x, float y) {
    float len = std::sqrt(x * x + y * y);
    if (!(len > 0.0f) || !std::isfinite(len)) return {0.0f, 0.0f};
    return {x / len, y / len};
}

// Sphere resources, made on first use and kept for the run.
struct SphereMesh {
    int mesh = -1;
};
int g_sphereShader = -1;
bool g_sphereShaderLoaded = false;
SphereMesh g_sphereMeshes[2];  // coarse, fine

struct MeshBuild {
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    int vertexCount = 0, triangleCount = 0;
    int vertexLimit = 0, triangleLimit = 0;
};

void SphereVertex(void* user, const float p[3], float u, float v) {
    auto* b = static_cast<MeshBuild*>(user);
    if (b->vertexCount >= b->vertexLimit) return;
    float* out = &b->vertices[static_cast<size_t>(b->vertexCount) * 8];
    out[0] = out[3] = p[0];
    out[1] = out[4] = p[1];
    out[2] = out[5] = p[2];
    out[6] = u;
    out[7] = v;
    ++b->vertexCount;
}

void SphereTriangle(void* user, int a, int b, int c) {
    auto* m = static_cast<MeshBuild*>(user);
    if (m->triangleCount >= m->triangleLimit) return;
    uint16_t* out = &m->indices[static_cast<size_t>(m->triangleCount) * 3];
    out[0] = static_cast<uint16_t>(a);
    out[1] = static_cast<uint16_t>(b);
    out[2] = static_cast<uint16_t>(c);
    ++m->triangleCount;
}

int BuildSphereMesh(int segments) {
    const auto& r = R();
    if (!r.sphereCounts || !r.sphereGenerate || !r.createMesh) return -1;
    MeshBuild build;
    if (!r.sphereCounts(segments, segments, &build.vertexLimit, &build.triangleLimit)) return -1;
    // 16-bit indices reach 65536 vertices.
    if (build.vertexLimit <= 0 || build.vertexLimit > 65536 || build.triangleLimit <= 0 ||
        build.triangleLimit > 1 << 20)
        return -1;
    build.vertices.resize(static_cast<size_t>(build.vertexLimit) * 8);
    build.indices.resize(static_cast<size_t>(build.triangleLimit) * 3);
    const float pi = 3.14159265358979323846f;
    r.sphereGenerate(segments, segments, 1.0f, 0.0f, 2.0f * pi, 0.0f, pi, SphereVertex, SphereTriangle, &build);
    for (int i = 0; i < build.triangleCount * 3; ++i)
        if (build.indices[i] >= build.vertexCount) return -1;
    return r.createMesh(build.vertices.data(), build.vertexCount, build.indices.data(), build.triangleCount * 3,
                        g_sphereShader);
}

void SetConstant4(const char* name, const float v[4]) {
    const auto& r = R();
    if (!r.getShaderConstant || !r.setShaderVector4) return;
    int c = r.getShaderConstant(g_sphereShader, name);
    if (c >= 0) r.setShaderVector4(c, v);
}

void SetConstant3(const char* name, const cVec3& v) {
    const auto& r = R();
    if (!r.getShaderConstant || !r.setShaderVector3) return;
    int c = r.getShaderConstant(g_sphereShader, name);
    if (c >= 0) r.setShaderVector3(c, v);
}

}  // namespace

int CircleSegments(float radius) {
    if (!(radius >= 8.0f)) return 8;  // NaN too
    if (radius >= static_cast<float>(kMaxCircleSegments)) return kMaxCircleSegments;
    return static_cast<int>(radius);
}

void RestoreDefaultRenderState() {
    Flush();
    Flush();
    ResetShaderOverride();
    CurrentGlyphPage = -1;
}

void DrawLine2DNow(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2) {
    Line2D(x1, y1, x2, y2, colour1, colour2);
    Flush();
}

void DrawCircle2D(float cx, float cy, float radius, uint32_t colour) {
    DepthTestOff();
    const int n = CircleSegments(radius);
    float px = 0, py = 0;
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
    Flush();
    DepthTestOff();
    for (int i = 1; i < points.count; ++i)
        Line2D(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, colour, colour);
    Flush();
}

void DrawArrow2D(float x1, float y1, float x2, float y2, uint32_t colour1, uint32_t colour2, float size) {
    Line2D(x1, y1, x2, y2, colour1, colour2);
    const cVec2 d = Unit(x2 - x1, y2 - y1) * (4.0f * size);
    const cVec2 p = Unit(y1 - y2, x2 - x1) * (2.0f * size);
    const float bx = x2 - d.x, by = y2 - d.y;
    Line2D(bx + p.x, by + p.y, x2, y2, colour2, colour2);
    Line2D(x2, y2, bx - p.x, by - p.y, colour2, colour2);
    Flush();
}

void DrawLine3D(const cVec3& a, const cVec3& b, uint32_t colour1, uint32_t colour2) {
    if (auto fn = R().addLine3D) fn(a, b, colour1, colour2);
}

void DrawThickLine3D(const cVec3& a, const cVec3& b, uint32_t colour1, uint32_t colour2) {
    cVec3 pa = a, pb = b;
    ProjectInPlace(&pa);
    ProjectInPlace(&pb);
    for (const cVec2& o : kThickLineOffsets) Line2D(pa.x + o.x, pa.y + o.y, pb.x + o.x, pb.y + o.y, colour1, colour2);
}

void DrawPolyline3D(const comms::cList<cVec3>& points, uint32_t colour) {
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
    DepthTestOff();
    cVec3 u, v;
    if (normal.Length() > 0.0f) {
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
    ResetShaderOverride();
    const cVec3 m = (tail + tip * 7.0f) / 8.0f;
    const float dWorld = (m - tip).Length();
    cVec3 ms = ProjectCopy(m), bs = ProjectCopy(tip);
    ms.z = bs.z = 0.0f;
    const float dScreen = (ms - bs).Length();
    if (!(dWorld > 0.0f) || !(dScreen > 0.0f)) return;
    float k = size / dScreen;
    if (k > 8.0f) k = 8.0f;
    const cVec3 h = tip + (m - tip) * k;
    cVec3 forward, right, up;
    CameraAxes(&forward, &right, &up);
    const cVec3 w = (tip - m).Normalized();
    const cVec3 p = cVec3::Cross(forward, w).Normalized();
    cVec3 q = tip + p * 0.2f;
    ProjectInPlace(&q);
    q.z = 0.0f;
    const float l = (q - bs).Length();
    if (!(l > 0.0f)) return;  // the head would have no width on screen
    const float halfWidth = size / l / 20.0f;
    if (auto fn = R().addWorldTriangle) fn(tip, h - p * halfWidth, h + p * halfWidth, colour);
    Flush();
}

void DrawDebugSphere(float x, float y, float z, float radius, uint32_t colour, bool fine) {
    const auto& r = R();
    if (!g_sphereShaderLoaded && r.loadShader) {
        g_sphereShader = r.loadShader("sphere");
        g_sphereShaderLoaded = true;
    }
    if (r.setCullMode) r.setCullMode(1);
    SphereMesh& mesh = g_sphereMeshes[fine ? 1 : 0];
    if (mesh.mesh < 0) mesh.mesh = BuildSphereMesh(fine ? 20 : 8);
    if (mesh.mesh >= 0) {
        if (r.setShader) r.setShader(g_sphereShader);
        const float sphere[4] = {x, y, z, radius};
        SetConstant4("Sphere", sphere);
        const float c[4] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                            static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                            static_cast<float>(colour & 0xFF) / 255.0f,
                            static_cast<float>((colour >> 24) & 0xFF) / 255.0f};
        SetConstant4("Color", c);
        cVec3 light(0, 0, 1);
        if (r.sceneLightDirection) r.sceneLightDirection(&light);
        light.Normalize();
        cVec3 forward, right, up;
        CameraAxes(&forward, &right, &up);
        SetConstant3("LDir", -(right * light.x + up * light.y + forward * light.z));
        if (r.drawMesh) r.drawMesh(mesh.mesh);
    }
    if (r.setCullMode) r.setCullMode(0);
}

void DrawDebugMarker(float x, float y, float z, float pixels, uint32_t colour) {
    cVec3 forward, right, up;
    CameraAxes(&forward, &right, &up);
    const cVec3 p(x, y, z);
    cVec3 a = ProjectCopy(p), b = ProjectCopy(p + up * 0.1f);
    a.z = b.z = 0.0f;
    const float l = (a - b).Length();
    if (!(l > 0.0f)) return;
    DrawDebugSphere(x, y, z, pixels / 10.0f / l, colour, false);
}

}  // namespace app
