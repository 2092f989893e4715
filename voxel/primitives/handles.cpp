// The handle bases: drag projection, default pick and draw, the handle
// mesh cache, the segment frame and the ray tests.
#include "voxel/primitives/handles.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "app/input/input_queries.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/viewer.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/draw/scene_draw.h"
#include "scene/picks/ray_tests.h"
#include "ui/options/draw2d.h"
#include "voxel/layers/model_preview.h"

namespace voxel {

using comms::cMat4;
using comms::cVec3;
namespace RS = comms::RenderSystem;

namespace {

constexpr int kKeyX = 88, kKeyY = 89, kKeyZ = 90;
const char* const kAxisCone = "ToolsPresets//Cone.obj";

// Indexed by LockedAxis in step with kAxisColours: 0 is X, 1 is Y, 2 is Z. A change of order here
// would show the cone in the wrong axis colour.
const cVec3 kWorldAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Drops w without dividing by it, so this suits affine matrices and not projections.
cVec3 PointOf(const cMat4& m, const cVec3& p) {
    const comms::cVec4 v = m.TransformPoint(p);
    return {v.x, v.y, v.z};
}

// Lives until the program ends, like the meshes it holds.
DynArray<HandleMeshEntry*>& MeshCache() {
    static auto* cache = new DynArray<HandleMeshEntry*>();
    return *cache;
}

// The "raw" shader in the preview vertex format and its "Color" constant,
// looked up once per renderer.
struct RawShader {
    int shader = -1;
    int colour = -1;
};
const RawShader& Raw() {
    static comms::cRender::RendererCached<RawShader> cached;
    return cached.Get([] {
        RawShader r;
        if (!comms::cRender::GetRenderer()) return r;
        r.shader = RS::LoadShader("raw", comms::VF_PosNormalTex, "");
        r.colour = RS::GetShaderConstant(r.shader, "Color");
        return r;
    });
}

// Looks at the three axis rows alone. MakeSegmentFrame leaves them zero for a segment without
// length but still fills the position and w, so those must not count.
bool ZeroFrame(const cMat4& m) {
    for (int i = 0; i < 12; ++i)
        if (m.m[i] != 0) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Camera and pick ray

comms::cViewer* HandleCamera() { return RS::GetCamera(); }

cVec3 HandleViewDirection() {
    const comms::cViewer* camera = HandleCamera();
    if (!camera) return {0, 0, -1};
    const float l = camera->forward.Length();
    // The length is checked before the division, so a zero or non-finite forward vector gives the
    // same fallback as no camera.
    return l > 0 && std::isfinite(l) ? camera->forward * (1.0f / l) : cVec3(0, 0, -1);
}

comms::cSeg HandlePickRay(float x, float y) { return ui::GetPointerPickRay(x, y); }

float PixelsToWorld(const cVec3& point, float pixels) {
    const comms::cViewer* camera = HandleCamera();
    if (!camera) return 0;
    // Measures the scale by projecting the point and a second one 0.2 world units to the camera's
    // right. If they land 20 pixels apart, one unit covers 20 * 5 = 100 pixels, and a request for
    // 10 pixels returns 0.1.
    cVec3 a = point, b = point + camera->right * (1.0f / 5.0f);
    paint::WorldToScreenClipped(a);
    paint::WorldToScreenClipped(b);
    // Levels the depths so that the length below is a distance in the window plane.
    b.z = a.z;
    const float d = (b - a).Length();
    // Written as a negated comparison so that NaN is caught together with zero.
    if (!(d > 0) || !std::isfinite(d)) return 0;
    return pixels / (d * 5);
}

// ---------------------------------------------------------------------------
// Segment frame and ray tests

cMat4 MakeSegmentFrame(const cVec3& p1, const cVec3& p2, float t, float width, float length, int sideMode,
                       const cVec3* side, const cVec3* axis) {
    const cVec3 D = p2 - p1;
    const float L = D.Length();
    cMat4 r;
    r.SetZero();
    if (!(L > 0) || !std::isfinite(L)) {
        // The two points must differ: a frame of no size draws nothing and
        // is never hit.
        r.m[12] = p1.x, r.m[13] = p1.y, r.m[14] = p1.z, r.m[15] = 1;
        return r;
    }
    const cVec3 O = p1 + D * t;
    // A given axis is used as it stands: its length carries into the Y row and, through the cross
    // product below, into the X row. The segment's own direction is made unit length.
    cVec3 a = axis ? *axis : D * (1.0f / L);
    const cVec3 s0 = side ? *side : cVec3(1, 0, 0);
    cVec3 z = cVec3::Cross(a, s0);
    // A side parallel to the axis gives a zero cross product, so world Y and then world Z stand
    // in. A segment along X with the default side takes Y, and z becomes (0, 0, 1). No non-zero
    // axis is parallel to both Y and Z, so one of the tries succeeds.
    if (z.Dot(z) == 0) z = cVec3::Cross(a, cVec3(0, 1, 0));
    if (z.Dot(z) == 0) z = cVec3::Cross(a, cVec3(0, 0, 1));
    const float zl = z.Length();
    if (zl > 0) z = z * (1.0f / zl);
    // Crossing twice removes the part of the side that runs along the axis and reverses the rest.
    // For an axis along Y and a side along X, z is (0, 0, -1) and s is (-1, 0, 0).
    cVec3 s = cVec3::Cross(a, z);
    // A quarter turn about the axis. One of the two directions is negated with the swap, which
    // keeps the frame's handedness.
    if (sideMode == 2) {
        const cVec3 k = s;
        s = z * -1.0f;
        z = k;
    }
    // The length factor applies on top of width: the across rows measure width * L and the Y row
    // width * L * length. With L = 2, width = 0.05 and length = 10 they are 0.1 and 1.
    const float k = width * L;
    a = a * (k * length);
    s = s * k;
    z = z * k;
    // A negative length reverses the Y row and so mirrors the frame; exchanging the two across
    // rows turns the handedness back.
    if (length < 0) {
        const cVec3 q = s;
        s = z;
        z = q;
    }
    const cVec3 rows[3] = {s, a, z};
    for (int i = 0; i < 3; ++i) r.m[4 * i] = rows[i].x, r.m[4 * i + 1] = rows[i].y, r.m[4 * i + 2] = rows[i].z;
    r.m[12] = O.x, r.m[13] = O.y, r.m[14] = O.z, r.m[15] = 1;
    return r;
}

float RayHitSphere(const comms::cSeg& ray, const cVec3& centre, float radius) {
    const cVec3 p = ray.ClosestPoint(0, centre).point;
    // Touching the sphere exactly counts as a miss, and so does a NaN distance, because the
    // comparison is negated.
    if (!((p - centre).Length() < radius)) return kHandleMiss;
    // The depth of the closest approach less the radius, not the exact entry point. A ray along Z
    // from the origin past a sphere of radius 2 centred at depth 10 returns 8, whether it passes
    // through the centre or 1 unit beside it. This needs a unit ray direction.
    return ray.dir.Dot(p) - ray.start.Dot(ray.dir) - radius;
}

float RayHitTriangle(const comms::cSeg& ray, const cVec3& a, const cVec3& b, const cVec3& c) {
    float u = 0, v = 0;
    const float t = scene::RayTriangleIntersect(ray.start, ray.dir, a, b, c, u, v);
    // The triangle test has its own miss value; turning it and non-finite results into kHandleMiss
    // lets callers compare depths with a plain less-than.
    return t == scene::kRayMiss || !std::isfinite(t) ? kHandleMiss : t;
}

float RayHitMesh(const comms::cSeg& ray, const comms::PolyMesh& mesh, const cMat4& transform) {
    // The ray taken into the mesh's own space: the parameter along it is the
    // same there, and no corner needs transforming. A matrix without an
    // inverse has no size and is never hit.
    cMat4 inverse;
    if (!cMat4::Invert(transform, inverse)) return kHandleMiss;
    const cVec3 origin = PointOf(inverse, ray.start);
    // The difference of two transformed points cancels the translation. The result must not be
    // normalised: under a scale of 2, a start at z = -10 with direction 1 becomes -5 with 0.5, and
    // z = 0 is still reached at t = 10, the world distance.
    const cVec3 dir = PointOf(inverse, ray.start + ray.dir) - origin;
    comms::cSeg local = ray;
    local.start = origin;
    local.dir = dir;
    const int records = mesh.polygons.count, points = mesh.positions.count;
    if (points == 0) return kHandleMiss;
    // The mesh's box first: most rays miss a handle.
    cVec3 lo = mesh.positions[0], hi = lo;
    for (int i = 1; i < points; ++i) {
        const cVec3& p = mesh.positions[i];
        for (int a = 0; a < 3; ++a) lo[a] = p[a] < lo[a] ? p[a] : lo[a], hi[a] = p[a] > hi[a] ? p[a] : hi[a];
    }
    // The interval starts as the whole line, in both directions, and each axis narrows it. A box
    // behind the start is therefore not rejected here.
    float enter = -kHandleMiss, leave = kHandleMiss;
    for (int a = 0; a < 3; ++a) {
        // The margin gives a flat mesh some thickness and absorbs rounding at the faces. An extent
        // of 2 is widened by about 0.002 on each side.
        const float pad = 1e-3f * (hi[a] - lo[a]) + 1e-6f;
        // A ray parallel to this pair of faces would divide by zero. It either runs between them
        // all the way, and the axis sets no limit, or it misses the box.
        if (dir[a] == 0) {
            if (origin[a] < lo[a] - pad || origin[a] > hi[a] + pad) return kHandleMiss;
            continue;
        }
        float t0 = (lo[a] - pad - origin[a]) / dir[a], t1 = (hi[a] + pad - origin[a]) / dir[a];
        if (t0 > t1) std::swap(t0, t1);
        enter = t0 > enter ? t0 : enter;
        leave = t1 < leave ? t1 : leave;
    }
    if (enter > leave) return kHandleMiss;
    float best = kHandleMiss;
    // The array holds a header record with the corner count, followed by that many corner records.
    // A triangle whose header is at 0 has its corners at 1 to 3, and the next header is at 4.
    for (int i = 0; i < records;) {
        const int n = mesh.polygons[i].Count();
        // A negative count, or one whose corners would run past the array, ends the walk, since
        // the next header can't be located. Hits found up to there still count.
        if (n < 0 || i + n >= records) break;
        const comms::RawPolyRecord* c = &mesh.polygons[i + 1];
        auto corner = [&](int k) -> const cVec3* {
            const int v = c[k].Position();
            return v < 0 || v >= points ? nullptr : &mesh.positions[v];
        };
        // Polygons of fewer than three corners are skipped. A corner with a position index outside
        // the mesh comes back null and ends the fan of its own polygon, not the walk.
        const cVec3* first = n >= 3 ? corner(0) : nullptr;
        const cVec3* prev = first ? corner(1) : nullptr;
        // Every triangle shares corner 0: a quad is tested as (0, 1, 2) and (0, 2, 3).
        for (int k = 2; prev && k < n; ++k) {
            const cVec3* cur = corner(k);
            if (!cur) break;
            const float t = RayHitTriangle(local, *first, *prev, *cur);
            if (t < best) best = t;
            prev = cur;
        }
        i += n + 1;
    }
    return best;
}

// ---------------------------------------------------------------------------
// The handle mesh cache

HandleMeshEntry::~HandleMeshEntry() {
    // The entry owns both meshes. Handles bound by SetMesh hold the same bare pointers, so an
    // entry must outlive them.
    delete Render;
    delete Mesh;
}

namespace {

// The render mesh made again from the entry's model for the renderer of now,
// in place, as the handles hold it: the buffers it had belong to the renderer
// of a program run that has ended.
void Renew(HandleMeshEntry& e) {
    const uint32_t now = comms::cRender::RendererGeneration();
    if (e.Generation == now) return;
    // Stamped before the checks below, so a rebuild is tried at most once for each renderer
    // generation.
    e.Generation = now;
    if (!e.Mesh || !e.Render || !comms::cRender::GetRenderer()) return;
    comms::BaseMesh* fresh = e.Decimating ? BuildPreviewMeshLarge(*e.Mesh) : BuildPreviewMesh(*e.Mesh);
    if (!fresh) return;
    comms::BaseMesh& to = *e.Render;
    // The old buffers went with their renderer: nothing is released.
    to.vertexBuffer = to.indexBuffer16 = to.indexBuffer32 = -1;
    // The object behind e.Render keeps its address, which handles have copied. The old contents,
    // with their buffer ids now -1, move into fresh and go with it.
    to.SwapContents(*fresh);
    delete fresh;
}

// Every handle mesh for the renderer of now (the cache is walked once per
// renderer, not at every draw).
void RenewHandleMeshes() {
    static uint32_t renewed = 0;
    const uint32_t now = comms::cRender::RendererGeneration();
    if (renewed == now) return;
    renewed = now;
    for (HandleMeshEntry* e : MeshCache()) Renew(*e);
}

}  // namespace

HandleMeshEntry* GetHandleMesh(const char* file, bool decimating) {
    DynArray<HandleMeshEntry*>& cache = MeshCache();
    const char* name = file ? file : "";
    // The name alone decides the match. When a file is asked for again with the other decimating
    // value, the caller gets the mesh as the first call built it.
    for (HandleMeshEntry* e : cache)
        if (std::strcmp(e->FileName.text ? e->FileName.text : "", name) == 0) {
            Renew(*e);
            return e;
        }
    auto* e = new HandleMeshEntry();
    e->FileName.Assign(name);
    e->Decimating = decimating;
    e->Generation = comms::cRender::RendererGeneration();
    // A file that can't be loaded is cached too, with both meshes null, so later calls find the
    // entry and don't read the file again.
    e->Mesh = comms::cMeshIO::LoadMesh(name);
    if (e->Mesh) e->Render = decimating ? BuildPreviewMeshLarge(*e->Mesh) : BuildPreviewMesh(*e->Mesh);
    cache.Add(e);
    return e;
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

void DrawThroughRaw(comms::BaseMesh* mesh, const cMat4& transform, const float rgba[4], bool sceneConstants) {
    const RawShader& raw = Raw();
    if (raw.shader < 0 || !mesh) return;
    // The mesh arrives as a bare pointer with no way back to its entry, so all entries are brought
    // up to date before anything is drawn.
    RenewHandleMeshes();
    RS::SetShader(raw.shader);
    if (sceneConstants) scene::SetSceneShaderConstants(raw.shader, 1.0f);
    if (raw.colour < 0) return;
    RS::SetShaderVector4({raw.shader, raw.colour, comms::cVec4(rgba[0], rgba[1], rgba[2], rgba[3])});
    comms::cRender::SetWorldMatrix(transform);
    mesh->SetShader(raw.shader);
    mesh->Draw();
    comms::cRender::SetWorldMatrix(cMat4::Identity);
}

}  // namespace

void DrawRawMesh(comms::BaseMesh* mesh, const cMat4& transform, uint32_t colour) {
    float c[4];
    paint::UnpackColor(colour, c);
    // ARGB storage to the shader's RGBA order.
    const float rgba[4] = {c[2] / 255.0f, c[1] / 255.0f, c[0] / 255.0f, c[3] / 255.0f};
    DrawThroughRaw(mesh, transform, rgba, true);
}

void DrawRawMeshRGBA(comms::BaseMesh* mesh, const cMat4& transform, const float rgba[4]) {
    DrawThroughRaw(mesh, transform, rgba, false);
}

void DrawMeshAlongSegment(const char* file, const cVec3& p1, const cVec3& p2, float radius, uint32_t colour) {
    HandleMeshEntry* e = GetHandleMesh(file, true);
    if (!e->Render) return;
    const float len = (p2 - p1).Length();
    if (!(len > 0) || !(radius != 0) || !std::isfinite(len)) return;
    // Gives across rows of length radius and a Y row of half the segment. For radius 0.1 and
    // length 2 the arguments are 0.05 and 10, and a mesh from -1 to 1 in Y spans exactly 2.
    DrawRawMesh(e->Render, MakeSegmentFrame(p1, p2, 0.5f, radius / len, len / radius / 2, 0), colour);
}

// ---------------------------------------------------------------------------
// ObjectBasedPrim

void ObjectBasedPrim::SetMesh(const char* file, bool decimating) {
    HandleMeshEntry* e = GetHandleMesh(file, decimating);
    // Both pointers may be null. HitTest then falls back to its sphere, and DrawMesh draws
    // nothing.
    PickMesh = e->Mesh;
    RenderMesh = e->Render;
}

bool ObjectBasedPrim::ProjectDragPoint(float x, float y) {
    LockedAxis = -1;
    bool plane = true;
    cVec3 dir = HandleViewDirection();
    switch (Constraint) {
        case kDragLineX: plane = false, dir = kWorldAxes[0]; break;
        case kDragLineY: plane = false, dir = kWorldAxes[1]; break;
        case kDragPlaneXY: dir = kWorldAxes[2]; break;
        case kDragLineZ: plane = false, dir = kWorldAxes[2]; break;
        case kDragPlaneXZ: dir = kWorldAxes[1]; break;
        case kDragPlaneYZ: dir = kWorldAxes[0]; break;
        case kDragFree: {
            const int keys[3] = {kKeyX, kKeyY, kKeyZ};
            // There is no break, so with several keys held the last in X, Y, Z order wins. Ctrl is
            // tested afterwards and replaces the direction with FreeAxis.
            for (int a = 0; a < 3; ++a)
                if (app::IsKeyPressed(keys[a])) LockedAxis = a, plane = false, dir = kWorldAxes[a];
            if (app::IsCtrlPressed()) plane = false, dir = FreeAxis;
            break;
        }
        case kDragCustomLine: plane = false, dir = LineAxis; break;
        case kDragCustomPlane: dir = PlaneNormal; break;
        default: break;
    }
    const comms::cSeg ray = HandlePickRay(x, y);
    if (plane) {
        comms::cPlane p;
        p.Set(Anchor, dir);
        cVec3 hit;
        if (!p.RayIntersect(ray.start, ray.dir, nullptr, &hit)) return false;
        DragPoint = hit;
        return true;
    }
    comms::cSeg line;
    line.SetRay(Anchor, dir);
    cVec3 onRay, onLine;
    comms::ClosestPointsBetweenSegments(0, ray, line, onRay, onLine);
    // Takes the nearest point on the constraint line rather than the one on the ray, so the result
    // doesn't leave the line.
    DragPoint = onLine;
    return true;
}

void ObjectBasedPrim::ProjectPair(const cVec3& at, float lastX, float lastY, float curX, float curY, cVec3& p0,
                                  cVec3& p1) {
    Anchor = at;
    // The result of the projection is not checked. If the last point can't be projected, DragPoint
    // still holds the current one, p0 equals p1 and the caller sees no movement.
    ProjectDragPoint(curX, curY);
    p1 = DragPoint;
    ProjectDragPoint(lastX, lastY);
    p0 = DragPoint;
}

void ObjectBasedPrim::TranslatingDrag(float lastX, float lastY, float curX, float curY) {
    cVec3 p0, p1;
    ProjectPair(Pos, lastX, lastY, curX, curY, p0, p1);
    // Moving by the difference keeps the handle from jumping to the pointer. With X projections of
    // 5.2 and then 5.5, a handle at 5 goes to 5.3.
    Pos += p1 - p0;
}

float ObjectBasedPrim::HitTest(comms::cSeg ray) {
    if (!Enabled || Passive) return kHandleMiss;
    if (PickMesh && !PickBySphere) return RayHitMesh(ray, *PickMesh, Transform);
    const cVec3 centre = PointOf(Transform, cVec3(0, 0, 0));
    // For a uniform scale of 2 the radius is 2 * sqrt(3), about 3.46, which encloses the
    // transformed cube from -1 to 1.
    const float radius = (PointOf(Transform, cVec3(1, 1, 1)) - centre).Length();
    return RayHitSphere(ray, centre, radius);
}

void ObjectBasedPrim::DrawMesh(uint32_t colour) {
    if (!comms::cRender::GetRenderer()) return;
    comms::cRender::SetCullMode(1);
    comms::BaseMesh* mesh = RenderMesh;
    cMat4 m = Transform;
    if (DragState != 0 && LockedAxis >= 0 && LockedAxis < 3) {
        mesh = GetHandleMesh(kAxisCone, true)->Render;
        // Without a camera this is 0, both ends of the segment coincide, and the ZeroFrame test
        // below skips the draw.
        const float s = PixelsToWorld(Pos, 10);
        const cVec3 a = kWorldAxes[LockedAxis];
        colour = kAxisColours[LockedAxis];
        // The segment spans 20 pixels and width 1 makes each row that long, so a mesh from -1 to 1
        // covers about 40 pixels along the axis.
        m = MakeSegmentFrame(Pos - a * s, Pos + a * s, 0.5f, 1, 1, 0);
    }
    // Without a mesh of its own the handle draws nothing, not even the cone.
    if (RenderMesh && !ZeroFrame(m)) DrawRawMesh(mesh, m, colour);
    comms::cRender::SetCullMode(0);
}

}  // namespace voxel
