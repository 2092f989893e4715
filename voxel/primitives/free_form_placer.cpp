// The free-form cage placer: reading a preset folder ("Surface.obj",
// "Cage.txt", "Params.txt"), the cage's point, line and face handles, the
// deformation of the surface by the cage (a trilinear lattice, or the
// surface as its own cage), mirror symmetry, the local gizmo of a
// selection and the numeric point editor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/namedbuffer.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/mesh.h"
#include "ui/kit/modal_dialog.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"
#include "voxel/primitives/primitives.h"
#include "voxel/layers/model_preview.h"

namespace voxel {

using comms::cList;
using comms::cMat4;
using comms::cVec3;
using comms::PolyMesh;

namespace {

// Distance below which SetBox takes a point as unmoved, so that rounding on the way through
// ToLocal and ToWorld does not rebuild the preview.
constexpr float kMoveTolerance = 0.001f;

// The folder part of a file path, with its trailing "/".
std::string FolderOf(const char* path) {
    // A null path and a path without a separator both give an empty folder, so file names appended
    // to it stay relative. "a/b/Surface.obj" gives "a/b/".
    std::string p = path ? path : "";
    const size_t cut = p.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

// A whole text file of the engine file system, or false.
bool ReadText(const std::string& path, std::string& out) {
    comms::NamedBuffer buffer;
    if (!comms::cIO::LoadFile(path.c_str(), &buffer, false)) return false;
    out.assign(buffer.Data() ? buffer.Data() : "", size_t(std::max(0, buffer.Size())));
    return true;
}

// The lattice resolution of a "Cage.txt": three integers, each 1 ..
// kMaxLatticeResolution; false (with a log line) for anything else.
bool ParseCage(const std::string& text, const std::string& path, int out[3]) {
    int v[3] = {0, 0, 0};
    if (std::sscanf(text.c_str(), "%d%d%d", &v[0], &v[1], &v[2]) != 3) {
        comms::LogMessage("%s: three lattice sizes expected; the surface is its own cage\n", path.c_str());
        return false;
    }
    for (int i = 0; i < 3; ++i)
        if (v[i] < 1 || v[i] > FreeFormPlacer::kMaxLatticeResolution) {
            comms::LogMessage("%s: lattice size %d refused (1 to %d per axis)\n", path.c_str(), v[i],
                              FreeFormPlacer::kMaxLatticeResolution);
            return false;
        }
    // Written only after all three sizes have passed, so a refused text leaves the caller's array
    // as it was.
    for (int i = 0; i < 3; ++i) out[i] = v[i];
    return true;
}

// An empty list gives a box of zero size at the origin.
void Bounds(const cList<cVec3>& p, cVec3& lo, cVec3& hi) {
    lo = hi = p.count ? p.items[0] : cVec3(0, 0, 0);
    for (int i = 1; i < p.count; ++i) {
        lo.x = std::min(lo.x, p.items[i].x), lo.y = std::min(lo.y, p.items[i].y), lo.z = std::min(lo.z, p.items[i].z);
        hi.x = std::max(hi.x, p.items[i].x), hi.y = std::max(hi.y, p.items[i].y), hi.z = std::max(hi.z, p.items[i].z);
    }
}

// Walks the polygons of a mesh: f(first corner index, corner count). Stops
// at a header whose corners run past the stream.
template <class F>
void ForPolygons(const PolyMesh& m, F&& f, int words = -1) {
    // The end is fixed before the walk, so polygons that f appends are not visited; items is read
    // anew for each header, so the array may move when it grows. A caller can also pass words to
    // stay within the first part of the stream.
    const int end = words < 0 ? m.polygons.count : words;
    for (int i = 0; i < end;) {
        // A header holds the corner count in a, and its corners follow directly. A quad at 0 calls
        // f(1, 4) and the next header is at 5.
        const int n = m.polygons.items[i].a;
        if (n < 0 || i + n >= end) break;
        f(i + 1, n);
        i += n + 1;
    }
}

bool IsCageHandle(BaseDrawingPrim* h) {
    return dynamic_cast<BoundSpherePrim*>(h) || dynamic_cast<ActiveLineConnector*>(h) ||
           dynamic_cast<ActiveFaceConnector*>(h);
}

// One count of the selection contributions for all free-form placers.
int LastContributionCount = -1;

}  // namespace

FreeFormPlacer::FreeFormPlacer() { PStore.SetParent(this); }

FreeFormPlacer::~FreeFormPlacer() {
    for (PolyMesh*& m : meshes) {
        delete m;
        m = nullptr;
    }
    delete renderMesh;
    delete recordedLevel;
}

// Measures p along the box axes in units of the sides: with SideA 10, a point 5 along AxisX gets x
// 0.5. A side of zero gives 0 instead of a division by zero. It undoes ToWorld as long as the axes
// are perpendicular unit vectors.
cVec3 FreeFormPlacer::ToLocal(const cVec3& p) const {
    const cVec3 d = p - Pos;
    return cVec3(SideA != 0 ? d.Dot(AxisX) / SideA : 0, SideB != 0 ? d.Dot(AxisY) / SideB : 0,
                 SideC != 0 ? d.Dot(AxisZ) / SideC : 0);
}

cVec3 FreeFormPlacer::ToWorld(const cVec3& l) const {
    return Pos + AxisX * (l.x * SideA) + AxisY * (l.y * SideB) + AxisZ * (l.z * SideC);
}

// Returns the placer to the state without a surface. The world meshes are dropped too, so the next
// SetBox after a load creates them again and marks the shape dirty.
void FreeFormPlacer::ClearShape() {
    for (PolyMesh*& m : meshes) {
        delete m;
        m = nullptr;
    }
    delete renderMesh;
    renderMesh = nullptr;
    delete recordedLevel;
    recordedLevel = nullptr;
    child = nullptr;
    // The list owns the handles, so each raw pointer to one of them has to be cleared below.
    handles.ResetMembers(&handles);
    // The box handles went with the list: PrepareHandles makes them again.
    centreDisc = nullptr;
    rotationCircle = nullptr;
    spareCube = scaleCube = nullptr;
    for (int i = 0; i < 3; ++i)
        for (int s = 0; s < 2; ++s) arrows[i][s] = nullptr, arcs[i][s] = nullptr, faceCubes[i][s] = nullptr;
    ClearSubdivision();
    // These pointers refer to handles already released with the list above; only the array itself
    // is emptied here.
    pointHandles.Reset();
    firstCageHandle = -1;
    localPoints.Reset(), restPoints.Reset(), previousPoints.Reset(), surfaceLocal.Reset();
    // A zero first size is what SetBox reads as the surface being its own cage.
    lattice[0] = lattice[1] = lattice[2] = 0;
}

void FreeFormPlacer::ClearSubdivision() { subdivision.ResetMembers(&subdivision); }

// Loads the surface, builds the cage from a lattice or from a copy of the surface, and creates one
// handle per cage point plus the connectors between them. The name is stored even if loading
// fails, because SyncFromHandles compares it to avoid another try.
bool FreeFormPlacer::LoadShape(const char* path, int x, int y, int z) {
    ClearShape();
    MeshName.Set(path ? path : "");
    PolyMesh* surface = path && *path ? comms::cMeshIO::LoadMesh(path) : nullptr;
    if (!surface) {
        if (path && *path) comms::LogMessage("%s: the free-form surface could not be read\n", path);
        return false;
    }
    meshes[kSurface] = surface;
    // An x of -1 keeps the surface at its own size. Otherwise it is centred and scaled evenly
    // until its longest side runs from -1 to 1: extents 4, 2 and 1 become 2, 1 and 0.5. A surface
    // without any extent is left alone.
    if (x != -1) {
        cVec3 lo, hi;
        Bounds(surface->positions, lo, hi);
        const cVec3 c = (lo + hi) * 0.5f;
        const float e = std::max(hi.x - lo.x, std::max(hi.y - lo.y, hi.z - lo.z));
        if (e / 2 > 0)
            for (int i = 0; i < surface->positions.count; ++i) surface->positions.items[i] = (surface->positions.items[i] - c) * (2 / e);
    }
    const std::string folder = FolderOf(path);
    std::string text;
    int res[3] = {0, 0, 0};
    bool haveLattice = false;
    // The file takes precedence over the sizes passed in. If it exists but is refused, x, y and z
    // are not tried, and the surface becomes its own cage.
    if (ReadText(folder + "Cage.txt", text)) {
        haveLattice = ParseCage(text, folder + "Cage.txt", res);
    } else if (x >= 1) {
        char given[64];
        std::snprintf(given, sizeof given, "%d %d %d", x, y, z);
        // The arguments are written out as text so that they pass the same limits as a file.
        haveLattice = ParseCage(given, folder, res);
    }
    PolyMesh* cage = nullptr;
    if (haveLattice) {
        cage = new PolyMesh();
        cVec3 lo, hi;
        Bounds(surface->positions, lo, hi);
        const cVec3 ext = hi - lo;
        // x runs fastest, then y, then z, so point (i, j, k) has index (k * Y + j) * X + i. The
        // connector loop below and the deformation in SetBox depend on this order.
        for (int k = 0; k < res[2]; ++k)
            for (int j = 0; j < res[1]; ++j)
                for (int i = 0; i < res[0]; ++i) {
                    // Three points give 0, 0.5 and 1. With a single point the divisor would be 0;
                    // raised to 1, it puts that point at the low side.
                    const float u = float(i) / float(std::max(res[0] - 1, 1));
                    const float v = float(j) / float(std::max(res[1] - 1, 1));
                    const float w = float(k) / float(std::max(res[2] - 1, 1));
                    cage->positions.Add(cVec3(lo.x + u * ext.x, lo.y + v * ext.y, lo.z + w * ext.z));
                }
        for (int i = 0; i < 3; ++i) lattice[i] = res[i];
    }
    if (ReadText(folder + "Params.txt", text)) {
        // Pairs of tokens until one is incomplete; unknown keys are skipped.
        char key[128], value[128];
        const char* at = text.c_str();
        int used = 0;
        // The width limit leaves room for the terminator in the 128 byte buffers. %n is not
        // counted in the result, so 2 means a full pair, and used tells how far to advance.
        while (std::sscanf(at, "%127s%127s%n", key, value, &used) == 2 && used > 0) {
            at += used;
            if (std::strcmp(key, "InnerRadius") == 0) {
                UseInnerRadius = 1;
                InnerRadius = InnerRadiusDef = float(std::atof(value));
            }
        }
    }
    if (!cage) {
        cage = new PolyMesh();
        // A copy and not the same pointer, since the two slots of meshes are deleted separately.
        cage->Copy(*surface);
    }
    meshes[kCage] = cage;

    // The box handles must be added first: everything from firstCageHandle on may then belong to
    // the cage, and SyncFromHandles tells the two groups apart by that index.
    CubePlacer::PrepareHandles();
    firstCageHandle = handles.Count();
    for (int v = 0; v < cage->positions.count; ++v) {
        auto* h = new BoundSpherePrim();
        h->Color = 0xFFFFFFFFu;
        h->Pos = ToWorld(cage->positions.items[v]);
        AddHandle(h);
        // Handle k, local point k and cage position k describe the same point, and SetBox and
        // Mirror index all three alike. pointHandles only borrows the handle; the handle list
        // keeps it.
        pointHandles.Add(h);
        localPoints.Add(cage->positions.items[v]);
    }
    auto line = [&](int a, int b) {
        auto* l = new ActiveLineConnector();
        // The connector refers to the point handles themselves, so it follows them without being
        // updated.
        l->From = pointHandles.items[a], l->To = pointHandles.items[b];
        AddHandle(l);
    };
    if (cage->polygons.count > 0) {
        const int points = pointHandles.count;
        ForPolygons(*cage, [&](int first, int n) {
            bool valid = true;
            // One corner index out of range drops the whole polygon, since each corner is used to
            // pick a point handle.
            for (int c = 0; c < n; ++c) valid &= cage->polygons.items[first + c].a >= 0 && cage->polygons.items[first + c].a < points;
            if (!valid || n < 2) return;
            auto* f = new ActiveFaceConnector();
            for (int c = 0; c < n; ++c) f->Corners.Add(pointHandles.items[cage->polygons.items[first + c].a]);
            AddHandle(f);
            for (int c = 0; c < n; ++c) line(cage->polygons.items[first + c].a, cage->polygons.items[first + (c + 1) % n].a);
        });
    } else if (haveLattice && cage->positions.count == res[0] * res[1] * res[2]) {
        // A generated lattice has no polygons, so every point is joined to its next neighbour
        // along each axis. A 3 by 3 by 3 lattice gets 54 lines.
        for (int k = 0; k < res[2]; ++k)
            for (int j = 0; j < res[1]; ++j)
                for (int i = 0; i < res[0]; ++i) {
                    const int at = (k * res[1] + j) * res[0] + i;
                    if (i + 1 < res[0]) line(at, at + 1);
                    if (j + 1 < res[1]) line(at, at + res[0]);
                    if (k + 1 < res[2]) line(at, at + res[0] * res[1]);
                }
    }
    return true;
}

// Subdivides the undeformed surface once and keeps the weights of each step, so that SetBox can
// replay them on moved points. Recorded weights make later calls return at once, until ClearShape
// drops them.
void FreeFormPlacer::RecordSubdivision() {
    PolyMesh* surface = meshes[kSurface];
    if (!surface || subdivision.Count() > 0) return;
    // A surface this large is used as it is. No weights are recorded, and SetBox then copies the
    // deformed surface without smoothing.
    if (surface->positions.count >= kSubdivisionLimit) {
        if (!meshes[kSubdivided]) {
            meshes[kSubdivided] = new PolyMesh();
            meshes[kSubdivided]->Copy(*surface);
        }
        return;
    }
    PolyMesh* previous = surface;
    for (int step = 0; step < kSubdivisionSteps; ++step) {
        auto* w = new SubdWeights();
        subdivision.Add(w);
        auto* next = new PolyMesh();
        w->Subdivide(*previous, *next, nullptr, false, true, false);
        // Intermediate levels are released as soon as the next one exists; the surface itself
        // belongs to meshes and must stay.
        if (previous != surface) delete previous;
        previous = next;
        // Tested after the level is made, so the level that passes the mark is still kept.
        if (next->positions.count > kSubdivisionStop) break;
    }
    delete meshes[kSubdivided];
    meshes[kSubdivided] = previous;
    delete recordedLevel;
    // A second copy, because SetBox overwrites and may thicken the subdivided mesh, while the
    // replay needs the untouched normals and polygons.
    recordedLevel = new PolyMesh();
    recordedLevel->Copy(*previous);
}

// Places the box, then carries it through in a fixed order: idle handles follow the box, symmetry
// is applied, the cage takes the handle positions, the surface is deformed by the cage, and the
// preview is rebuilt if anything moved. Without a surface and cage only the box is set.
void FreeFormPlacer::SetBox(const cVec3& centre, const cVec3& x, const cVec3& y, const cVec3& z, float a, float b,
                            float c) {
    CubePlacer::SetBox(centre, x, y, z, a, b, c);
    PolyMesh* surface = meshes[kSurface];
    PolyMesh* cage = meshes[kCage];
    if (!surface || !cage) return;
    RecordSubdivision();
    bool dirty = changed || rebuild;
    const bool firstUpdate = restPoints.count == 0;
    const int points = std::min(pointHandles.count, localPoints.count);
    for (int k = 0; k < points; ++k) {
        BoundSpherePrim* h = pointHandles.items[k];
        // The first update records the cage before any deformation. Mirror finds its pairs by
        // these positions, so they are not refreshed afterwards.
        if (firstUpdate) restPoints.Add(localPoints.items[k]);
        // A handle being dragged or just moved keeps its place; the others are put back where
        // their local point lies in the present box.
        if (!h->DragState && !h->Moved) {
            const cVec3 target = ToWorld(localPoints.items[k]);
            if ((target - h->Pos).Length() > kMoveTolerance) dirty = true;
            h->Pos = target;
        }
        MirrorPoint(k);
    }
    if (!meshes[kWorldSurface]) {
        auto* ws = new PolyMesh();
        ws->Copy(*surface);
        // Kept beside the world mesh so that later box changes can place the surface again from
        // local coordinates.
        surfaceLocal.Reset();
        for (int i = 0; i < ws->positions.count; ++i) {
            surfaceLocal.Add(surface->positions.items[i]);
            ws->positions.items[i] = ToWorld(surface->positions.items[i]);
        }
        meshes[kWorldSurface] = ws;
        dirty = true;
    }
    PolyMesh* ws = meshes[kWorldSurface];
    const bool isLattice = lattice[0] > 0;
    if (!meshes[kWorldCage]) {
        auto* wc = new PolyMesh();
        wc->Copy(*cage);
        for (int k = 0; k < wc->positions.count && k < points; ++k) {
            wc->positions.items[k] = pointHandles.items[k]->Pos;
            // When the surface is its own cage, the vertices are the cage points, so the handle
            // positions go into both meshes.
            if (!isLattice && k < ws->positions.count) ws->positions.items[k] = pointHandles.items[k]->Pos;
        }
        meshes[kWorldCage] = wc;
        dirty = true;
    }
    PolyMesh* wc = meshes[kWorldCage];
    // The surface the lattice deforms, pulled in to the inner radius.
    cList<cVec3> base;
    // A copy in box-local coordinates, so the inner radius can change again without having altered
    // the loaded surface.
    base.AddArray(surface->positions.items, surface->positions.count);
    if (UseInnerRadius) {
        InnerRadius = std::max(InnerRadius, 0.001f);
        for (int i = 0; i < base.count; ++i) {
            cVec3& p = base.items[i];
            const float r = std::sqrt(p.x * p.x + p.z * p.z);
            // The radius is measured in the xz plane. Points on the outer rim and points on the y
            // axis stay where they are, the latter also because they have no direction to be moved
            // along.
            if (r >= 0.999f || r <= 0) continue;
            // With InnerRadius 0.25, a point at x 0.3 and z 0.4 has radius 0.5 and moves to x 0.15
            // and z 0.2; its height is unchanged.
            const float s = InnerRadius / r;
            const cVec3 q(p.x * s, p.y, p.z * s);
            if ((q - p).Length() > 0.0001f) p = q;
        }
    }
    // Has to follow the creation of the world cage, which Mirror writes to, and come before the
    // cage is read for the deformation.
    ApplyConstraints();
    for (int i = 0; i < ws->positions.count && i < surfaceLocal.count; ++i) {
        const cVec3 target = ToWorld(surfaceLocal.items[i]);
        if ((target - ws->positions.items[i]).Length() > kMoveTolerance) {
            ws->positions.items[i] = target;
            dirty = true;
        }
    }
    if (isLattice) {
        // Taken before the loop, so that a moved point which sets dirty does not change how the
        // points after it are judged.
        const bool dirtyOnEntry = dirty;
        bool evaluate = false;
        for (int k = 0; k < points && k < wc->positions.count; ++k) {
            BoundSpherePrim* h = pointHandles.items[k];
            const bool moved = (wc->positions.items[k] - h->Pos).Length() > kMoveTolerance;
            if (!dirtyOnEntry && !moved && !h->DragState && !h->Moved) continue;
            wc->positions.items[k] = h->Pos;
            evaluate = true;
            if (moved) dirty = true;
        }
        // The check on the count protects the index arithmetic below, which assumes a full
        // lattice.
        if (evaluate && wc->positions.count == lattice[0] * lattice[1] * lattice[2]) {
            cVec3 lo, hi;
            Bounds(cage->positions, lo, hi);
            cVec3 ext = hi - lo;
            // A cage that is flat along an axis would divide by zero; with 1 the coordinate simply
            // comes out as 0 there.
            if (ext.x == 0) ext.x = 1;
            if (ext.y == 0) ext.y = 1;
            if (ext.z == 0) ext.z = 1;
            const int X = lattice[0], Y = lattice[1], Z = lattice[2];
            const cVec3* W = wc->positions.items;
            for (int i = 0; i < ws->positions.count && i < base.count; ++i) {
                const cVec3& p = base.items[i];
                // The position in lattice steps: with X 3, a low side of -1 and an extent of 2,
                // p.x 0.5 gives u 1.5, which is cell 1 and fraction 0.5.
                const float u = (X - 1) * (p.x - lo.x) / ext.x, v = (Y - 1) * (p.y - lo.y) / ext.y,
                            w = (Z - 1) * (p.z - lo.z) / ext.z;
                // The last cell also takes the points on the high side: u 2 with X 3 gives cell 1
                // and fraction 1. For X 1 the inner limit is -1, and the outer max brings it back
                // to 0.
                const int ci = std::max(0, std::min(int(std::floor(u)), X - 2));
                const int cj = std::max(0, std::min(int(std::floor(v)), Y - 2));
                const int ck = std::max(0, std::min(int(std::floor(w)), Z - 2));
                const float fu = u - ci, fv = v - cj, fw = w - ck;
                // An axis with a single lattice point gets an offset of 0, so both ends of the
                // interpolation read the same point and no index runs past the array.
                const int dx = X > 1 ? 1 : 0, dy = Y > 1 ? X : 0, dz = Z > 1 ? X * Y : 0;
                const int o = (ck * Y + cj) * X + ci;
                auto lerp = [](const cVec3& a, const cVec3& b, float t) { return a + (b - a) * t; };
                // Blends the eight corners of the cell along x, then y, then z. Points outside the
                // cage box have fractions beyond 0 to 1 and are extrapolated from the nearest
                // cell.
                const cVec3 c00 = lerp(W[o], W[o + dx], fu), c10 = lerp(W[o + dy], W[o + dy + dx], fu);
                const cVec3 c01 = lerp(W[o + dz], W[o + dz + dx], fu), c11 = lerp(W[o + dz + dy], W[o + dz + dy + dx], fu);
                ws->positions.items[i] = lerp(lerp(c00, c10, fv), lerp(c01, c11, fv), fw);
            }
        }
    } else {
        for (int k = 0; k < points && k < wc->positions.count && k < ws->positions.count; ++k) {
            const cVec3 p = pointHandles.items[k]->Pos;
            if ((ws->positions.items[k] - p).Length() > kMoveTolerance) dirty = true;
            ws->positions.items[k] = p;
            wc->positions.items[k] = p;
        }
    }
    PolyMesh* sub = meshes[kSubdivided];
    if (dirty && sub) {
        bool replayed = false;
        if (Smooth && subdivision.Count() > 0 && recordedLevel) {
            // The first step reads the deformed surface and each later one reads the output of the
            // step before it. If one fails, the unsmoothed surface is copied below instead.
            bool ok = subdivision[0]->ApplyWeights(*ws);
            for (int s = 1; ok && s < subdivision.Count(); ++s) ok = subdivision[s]->ApplyWeights(*subdivision[s - 1]);
            if (ok) {
                const cList<cVec3>& out = subdivision[subdivision.Count() - 1]->output;
                sub->Clear();
                sub->positions.AddArray(out.items, out.count);
                // Moving points leaves the connections alone, so only the positions come from the
                // replay; normals and polygons are taken from the recorded level.
                sub->normals.AddArray(recordedLevel->normals.items, recordedLevel->normals.count);
                sub->polygons.AddArray(recordedLevel->polygons.items, recordedLevel->polygons.count);
                replayed = true;
            }
        }
        if (!replayed) {
            sub->Clear();
            sub->positions.AddArray(ws->positions.items, ws->positions.count);
            sub->normals.AddArray(ws->normals.items, ws->normals.count);
            sub->polygons.AddArray(ws->polygons.items, ws->polygons.count);
        }
        delete renderMesh;
        renderMesh = nullptr;
        // Half the thickness goes to each side. This doubles the points of sub, which is no
        // problem for the next rebuild because that starts by clearing it.
        if (IsSurf) ThickenSurface(*sub, Thickness / 2);
        renderMesh = BuildPreviewMeshLarge(*sub);
        previousPoints.Reset();
        previousPoints.AddArray(localPoints.items, localPoints.count);
        // The deformed result becomes the new local state, for the surface and for the cage
        // points, so a later move of the box carries the deformation along.
        surfaceLocal.Reset();
        for (int i = 0; i < ws->positions.count; ++i) surfaceLocal.Add(ToLocal(ws->positions.items[i]));
        localPoints.Reset();
        for (int k = 0; k < wc->positions.count; ++k) localPoints.Add(ToLocal(wc->positions.items[k]));
        changed = 0;
        rebuild = 0;
    }
    // Entries are reused while the count matches and replaced as a whole otherwise, so PStore ends
    // up with one entry per cage point.
    if (PStore.Count() == wc->positions.count) {
        for (int k = 0; k < wc->positions.count; ++k) {
            Pt3D2* p = PStore[k];
            p->x = wc->positions.items[k].x, p->y = wc->positions.items[k].y, p->z = wc->positions.items[k].z;
        }
    } else {
        PStore.ResetMembers(&PStore);
        for (int k = 0; k < wc->positions.count; ++k) {
            auto* p = new Pt3D2();
            p->x = wc->positions.items[k].x, p->y = wc->positions.items[k].y, p->z = wc->positions.items[k].z;
            PStore.Add(p);
        }
    }
}

// Gives every mirror twin of point i the mirrored place of i. With onlyIdle set, twins that are
// being dragged or were moved are left out.
void FreeFormPlacer::Mirror(int i, bool onlyIdle) {
    if (!SymX && !SymY && !SymZ) return;
    const int points = std::min(std::min(pointHandles.count, restPoints.count), localPoints.count);
    if (i < 0 || i >= points) return;
    const cVec3 Ri = restPoints.items[i];
    const cVec3 Li = localPoints.items[i];
    const cVec3 Pi = pointHandles.items[i]->Pos;
    const uint8_t allowed[3] = {SymX, SymY, SymZ};
    PolyMesh* wc = meshes[kWorldCage];
    for (int j = 0; j < points; ++j) {
        if (j == i) continue;
        BoundSpherePrim* hj = pointHandles.items[j];
        if (onlyIdle && (hj->DragState || hj->Moved)) continue;
        const cVec3 Rj = restPoints.items[j];
        const float rj[3] = {Rj.x, Rj.y, Rj.z};
        // Each bit of flips stands for one axis, so 1 to 7 covers all combinations: 5 mirrors x
        // and z together.
        for (int flips = 1; flips < 8; ++flips) {
            bool ok = true;
            float f[3];
            for (int a = 0; a < 3; ++a) {
                const bool flip = (flips >> a) & 1;
                // Besides the axes without symmetry, an axis on which the rest point is 0 is
                // refused. Flipping it changes nothing at rest, so the pair would still match, but
                // any offset gained since would be negated.
                if (flip && (!allowed[a] || rj[a] == 0)) ok = false;
                f[a] = flip ? -1.0f : 1.0f;
            }
            if (!ok) continue;
            // Pairs are matched on the rest positions, so they still hold once the cage has been
            // deformed.
            if ((cVec3(Rj.x * f[0], Rj.y * f[1], Rj.z * f[2]) - Ri).Length() >= 0.001f) continue;
            // With x symmetry and rest points at x 1 and -1, moving the first to local x 1.5 puts
            // its twin at -1.5.
            hj->Pos = ToWorld(cVec3(Li.x * f[0], Li.y * f[1], Li.z * f[2]));
            if (wc && j < wc->positions.count) wc->positions.items[j] = Pi;
            break;
        }
    }
}

// Pushes each dragged or moved point to its twins, busy ones included. If both points of a pair
// are dragged, the one with the lower index decides, because it overwrites the other before that
// one is read.
void FreeFormPlacer::ApplyConstraints() {
    if (!SymX && !SymY && !SymZ) return;
    for (int i = 0; i < pointHandles.count; ++i) {
        BoundSpherePrim* h = pointHandles.items[i];
        if (!h->DragState && !h->Moved) continue;
        // The dragged point's box-local place as it is now.
        if (i < localPoints.count) localPoints.items[i] = ToLocal(h->Pos);
        Mirror(i, false);
    }
}

void FreeFormPlacer::MirrorPoint(int i) { Mirror(i, true); }

// Brings the placer up to date with its handles. In whole mode the box handles drive the shape; in
// point mode a selection of two or more is moved by the local gizmo. Both modes end in SetBox,
// after which the handles of the other mode are hidden or disabled.
void FreeFormPlacer::SyncFromHandles() {
    multiSelect = TransformAsAWhole ? 0 : 1;
    if (TransformAsAWhole) {
        for (BaseDrawingPrim* h : handles) h->Selected = 0;
        child = nullptr;
    }
    // A surface that failed to load keeps its name in MeshName: it is not
    // read again (and logged again) in every frame.
    if (SurfacePath.c_str()[0] && !meshes[kSurface] && std::strcmp(SurfacePath.c_str(), MeshName.c_str()) != 0)
        LoadShape(SurfacePath.c_str(), -1, -1, -1);
    // Everything is shown again first, since the last loop of this method hides by mode and the
    // selection tests below skip invisible handles.
    for (BaseDrawingPrim* h : handles) h->Visible = 1, h->Enabled = 1;
    if (TransformAsAWhole) {
        CubePlacer::SyncFromHandles();
    } else {
        // Collects the centre of the selection: a line counts with its midpoint, a face with the
        // mean of its corners, a point with its position. Each selected handle weighs the same,
        // however many points it has.
        cVec3 sum(0, 0, 0);
        int count = 0;
        for (BaseDrawingPrim* h : handles) {
            if (!h->Visible || !h->Selected) continue;
            if (auto* l = dynamic_cast<ActiveLineConnector*>(h)) {
                if (!l->From || !l->To) continue;
                sum += (l->From->Pos + l->To->Pos) * 0.5f;
            } else if (auto* f = dynamic_cast<ActiveFaceConnector*>(h)) {
                if (f->Corners.Count() == 0) continue;
                cVec3 c(0, 0, 0);
                for (int k = 0; k < f->Corners.Count(); ++k) c += f->Corners[k]->Pos;
                sum += c * (1.0f / float(f->Corners.Count()));
            } else if (dynamic_cast<BoundSpherePrim*>(h)) {
                sum += h->Pos;
            } else {
                continue;
            }
            ++count;
        }
        cMat4 identity;
        identity.SetIdentity();
        // A single selected handle gets no gizmo.
        if (count < 2) {
            child = nullptr;
        } else {
            const cVec3 c = sum * (1.0f / float(count));
            LocGizmo.shown = 1;
            // Set up only when the selection first reaches two handles. Later passes keep the
            // gizmo and the state of a drag in progress.
            if (!child) {
                LocGizmo.Pos = c;
                LocGizmo.frozenFrame = 1;
                child = &LocGizmo;
                LocGizmo.PrepareHandles();
                LocGizmo.UpdatePlacement();
                LocGizmo.CubePlacer::SetBox(c, AxisX, AxisY, AxisZ, kLocalGizmoSize, kLocalGizmoSize, kLocalGizmoSize);
                LocGizmo.placement[2] = identity;
                LocGizmo.smallCentre = 1;
                LocGizmo.LocalSpace = 1;
            }
            if (!LocGizmo.placement[2].ApproxEqual(identity, 1e-6f)) {
                const cMat4 m = LocGizmo.placement[2];
                auto move = [&](BaseDrawingPrim* p) {
                    // Moved doubles as a mark that the point is done. A point shared by a selected
                    // line and a selected face would otherwise be transformed twice; the same mark
                    // makes ApplyConstraints mirror it.
                    if (!p || p->Moved) return;
                    p->Moved = 1;
                    const comms::cVec4 r = m.TransformPoint(p->Pos);
                    p->Pos = cVec3(r.x, r.y, r.z);
                };
                for (BaseDrawingPrim* h : handles) {
                    if (!h->Visible || !h->Selected) continue;
                    if (auto* l = dynamic_cast<ActiveLineConnector*>(h)) {
                        move(l->From), move(l->To);
                    } else if (auto* f = dynamic_cast<ActiveFaceConnector*>(h)) {
                        for (int k = 0; k < f->Corners.Count(); ++k) move(f->Corners[k]);
                    } else if (dynamic_cast<BoundSpherePrim*>(h)) {
                        move(h);
                    }
                }
                // The motion has been passed on to the points; left in place it would be applied
                // again at the next call.
                LocGizmo.placement[2] = identity;
                ApplyConstraints();
            }
            // The gizmo is centred anew only between drags and only when the number of selected
            // handles has changed; its side lengths are kept.
            if (!LocGizmo.IsAnyHandleDragged()) {
                if (count != LastContributionCount)
                    LocGizmo.CubePlacer::SetBox(c, AxisX, AxisY, AxisZ, LocGizmo.SideA, LocGizmo.SideB, LocGizmo.SideC);
                LastContributionCount = count;
                LocGizmo.placement[2] = identity;
            }
        }
    }
    if (child) child->SyncFromHandles();
    // Called with the unchanged box so that the handle moves made above reach the cage, the
    // surface and the preview.
    SetBox(Pos, AxisX, AxisY, AxisZ, SideA, SideB, SideC);
    if (pointHandles.count > 0 && firstCageHandle >= 0) {
        for (int i = 0; i < handles.Count(); ++i) {
            BaseDrawingPrim* h = handles[i];
            // Both tests are needed: the index rules out the box handles, and the type rules out
            // anything later in the list that is not a point, line or face.
            const bool cageHandle = i >= firstCageHandle && IsCageHandle(h);
            if (TransformAsAWhole && cageHandle) {
                if (showInactive)
                    h->Enabled = 0;
                else
                    h->Visible = 0;
            } else if (!TransformAsAWhole && !cageHandle) {
                h->Visible = 0;
            }
        }
    }
}

namespace {

// The rows of the point editor.
ClassArray<Pt3D>& EditedPoints() {
    static ClassArray<Pt3D> points;
    return points;
}
// Set only while the dialog is open; OnPointEdited does nothing when it is null.
FreeFormPlacer* EditedPlacer = nullptr;

// The drag state makes SetBox keep this position instead of putting the handle back, and makes
// ApplyConstraints mirror it. GrabPos is left alone if a drag was already running. The caller has
// to clear the state after syncing.
void MoveHandleTo(BaseDrawingPrim* h, const cVec3& p) {
    h->Pos = p;
    if (!h->DragState) h->GrabPos = p;
    h->DragState = 1;
}

// Every edit of the dialog: a point typed away from its handle moves the
// handle, and the mirrored points follow into the rows.
void OnPointEdited(int) {
    FreeFormPlacer* placer = EditedPlacer;
    ClassArray<Pt3D>& rows = EditedPoints();
    if (!placer) return;
    int dragged = -1;
    bool moved = false;
    for (int i = 0; i < placer->pointHandles.count && i < rows.Count(); ++i) {
        BoundSpherePrim* h = placer->pointHandles.items[i];
        Pt3D* r = rows[i];
        const cVec3 p(r->x, r->y, r->z);
        // The first handle found in a drag wins over its row: the row takes the handle's position,
        // not the other way round.
        if (h->DragState && dragged < 0) {
            r->x = h->Pos.x, r->y = h->Pos.y, r->z = h->Pos.z;
            dragged = i;
        } else if ((p - h->Pos).Length() > 0.01f) {
            MoveHandleTo(h, p);
            moved = true;
        }
    }
    if (!moved) return;
    // Lets symmetry and the surface react before the rows are read back, so that mirrored points
    // show their new numbers.
    placer->SyncFromHandles();
    for (int i = 0; i < placer->pointHandles.count && i < rows.Count(); ++i) {
        if (i == dragged) continue;
        BoundSpherePrim* h = placer->pointHandles.items[i];
        h->DragState = 0;
        rows[i]->x = h->Pos.x, rows[i]->y = h->Pos.y, rows[i]->z = h->Pos.z;
    }
}

}  // namespace

void FreeFormPlacer::EditPointsDialog() {
    ClassArray<Pt3D>& rows = EditedPoints();
    // The list outlives the dialog, so the rows of the last session are removed before new ones
    // are added.
    rows.ResetMembers(&rows);
    for (int i = 0; i < pointHandles.count; ++i) {
        auto* r = new Pt3D();
        r->Row = i;
        r->x = pointHandles.items[i]->Pos.x, r->y = pointHandles.items[i]->Pos.y, r->z = pointHandles.items[i]->Pos.z;
        r->parent = &rows;
        rows.Add(r);
    }
    EditedPlacer = this;
    const int answer = ui::ShowModalDialog(" ", "", ui::DialogButtonsOkCancel, 0, &rows, nullptr, OnPointEdited);
    EditedPlacer = nullptr;
    if (answer != 1) return;
    bool moved = false;
    for (int i = 0; i < pointHandles.count && i < rows.Count(); ++i) {
        const cVec3 p(rows[i]->x, rows[i]->y, rows[i]->z);
        // Compared exactly, unlike the 0.01 tolerance during editing, so that a smaller change is
        // still applied on confirmation.
        if (p.x != pointHandles.items[i]->Pos.x || p.y != pointHandles.items[i]->Pos.y ||
            p.z != pointHandles.items[i]->Pos.z) {
            MoveHandleTo(pointHandles.items[i], p);
            moved = true;
        }
    }
    if (!moved) return;
    SyncFromHandles();
    // Cleared only after the sync, which needs the drag state to accept the typed positions.
    for (int i = 0; i < pointHandles.count; ++i) pointHandles.items[i]->DragState = 0;
}

// Turns an open sheet into a closed shell. Each vertex v moves back along its normal by t, a copy
// at v + N goes forward by t, open edges get a wall, and the polygons are repeated in reverse for
// the copy. A single quad becomes a box of 8 points and 6 quads.
void ThickenSurface(PolyMesh& mesh, float t) {
    mesh.ComputeNormals();
    const int N = mesh.positions.count;
    // Polygons per vertex, and how many polygons use each edge.
    std::vector<int> uses(size_t(N), 0);
    std::unordered_map<int64_t, int> edgeCount;
    ForPolygons(mesh, [&](int first, int n) {
        for (int c = 0; c < n; ++c) {
            const int a = mesh.polygons.items[first + c].a, b = mesh.polygons.items[first + (c + 1) % n].a;
            if (a >= 0 && a < N) ++uses[size_t(a)];
            // The smaller index goes into the high half, so an edge has the same key from either
            // direction: 7 to 3 and 3 to 7 both give 3 * 2^32 + 7.
            const int64_t key = int64_t(std::min(a, b)) * (int64_t(1) << 32) + int64_t(uint32_t(std::max(a, b)));
            ++edgeCount[key];
        }
    });
    for (int v = 0; v < N; ++v) {
        const cVec3 n = v < mesh.normals.count ? mesh.normals.items[v] : cVec3(0, 0, 0);
        // The copy has to be added before the original is moved, since both start from the same
        // position. A vertex without a normal leaves the two at the same place.
        mesh.positions.Add(mesh.positions.items[v] + n * t);
        mesh.positions.items[v] = mesh.positions.items[v] - n * t;
    }
    // The copy of normal v is found at normalsBefore + v, which is how the far side refers to it
    // below.
    const int normalsBefore = mesh.normals.count;
    for (int v = 0; v < N; ++v) mesh.normals.Add(cVec3(1, 0, 0));
    // Length of the original stream; the walls and the far side are appended behind it and must
    // not be processed again.
    const int words = mesh.polygons.count;
    // Wall normals: a corner on a vertex of one polygon gets its own; the
    // others share one per vertex index.
    std::unordered_map<int, int> sharedNormal;
    ForPolygons(mesh, [&](int first, int n) {
        for (int c = 0; c < n; ++c) {
            const int a = mesh.polygons.items[first + c].a, b = mesh.polygons.items[first + (c + 1) % n].a;
            if (a < 0 || b < 0 || a >= N || b >= N) continue;
            const int64_t key = int64_t(std::min(a, b)) * (int64_t(1) << 32) + int64_t(uint32_t(std::max(a, b)));
            const auto count = edgeCount.find(key);
            // An edge used by one polygon is on the border and gets a wall. Edges between two
            // polygons are skipped, so a closed surface gets no walls.
            if (count == edgeCount.end() || count->second != 1) continue;
            // Runs from b to a, against the direction of the polygon that owns the edge, so that
            // the wall and the sheet wind consistently.
            const int corners[4] = {b, a, a + N, b + N};
            int normals[4];
            for (int q = 0; q < 4; ++q) {
                const int old = corners[q] >= N ? corners[q] - N : corners[q];
                // The usage count is kept per original vertex, so a corner on the copy is looked
                // up with N taken off. The shared normals are still separate for v and v + N.
                if (uses[size_t(old)] == 1) {
                    normals[q] = mesh.normals.Add(cVec3(0, 1, 0));
                } else {
                    const auto found = sharedNormal.find(corners[q]);
                    normals[q] = found != sharedNormal.end() ? found->second
                                                             : (sharedNormal[corners[q]] = mesh.normals.Add(cVec3(0, 1, 0)));
                }
            }
            mesh.AddHeader(4, int32_t(0xFFFF0000u | uint32_t(mesh.polygons.items[first - 1].b & 0xFFFF)),
                           mesh.polygons.items[first - 1].c);
            for (int q = 0; q < 4; ++q) mesh.AddCorner(corners[q], -1, normals[q]);
        }
    }, words);
    // The far side: every original polygon again, turned round.
    for (int i = 0; i < words;) {
        const int n = mesh.polygons.items[i].a;
        if (n < 0 || i + n >= words) break;
        // Header and corners are copied out before anything is added, because adding may move the
        // array they are in.
        const comms::RawPolyRecord header = mesh.polygons.items[i];
        mesh.AddHeader(n, header.b, header.c);
        // The corners are added from last to first, which turns the winding; the copied face then
        // looks the opposite way from the original.
        for (int c = n - 1; c >= 0; --c) {
            const comms::RawPolyRecord corner = mesh.polygons.items[i + 1 + c];
            mesh.AddCorner(corner.a + N, corner.b, corner.a + normalsBefore);
        }
        i += n + 1;
    }
}

}  // namespace voxel
