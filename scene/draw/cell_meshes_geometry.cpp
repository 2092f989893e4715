// The render meshes of a cell drawn from the geometry itself: render targets
// in texel-store mode (tangent-frame vertices, quads tessellated by the
// render target's SubPatchLevel and, with "displace object", pushed along
// their normals by the painted depth), every render target while the
// surface sculpt tool is active, and the faces without a render target,
// drawn with the built-in grey pictures.
#include <algorithm>

#include "scene/draw/cell_mesh_build.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/draw/scene_draw.h"
#include "scene/draw/scene_draw_internal.h"
#include "ui/options/option_values.h"

namespace scene {

namespace {

using comms::cVec2;
using comms::cVec3;

// Counts quads along a side, not points: 15 gives 16 * 16 vertices per tessellated quad.
constexpr int kMaxTessellation = 15;

// Collects first and writes vertices later. The face walk hands out corner slots and lists the
// quads to tessellate; BuildGeometryCellMesh then writes one vertex per slot, followed by a block
// for each listed quad.
struct GeometryMeshBuilder {
    PaintScene& scene;
    CellMeshScratch& sc;
    MicroVertexGrid* grid;
    bool displace;

    // The vertex slot of a corner; slots are numbered in order of first use.
    int Slot(int c) {
        if (const int* s = sc.cornerVertex.Get(uint32_t(c))) return *s;
        const int s = int(sc.slotCorners.size());
        sc.slotCorners.push_back(c);
        sc.cornerVertex.Add(uint32_t(c), s);
        sc.cornerVertex.GrowIfLoaded();
        return s;
    }
    void Triangle(int a, int b, int c) { sc.indices.insert(sc.indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c)}); }

    // The loop length, closing repeat included, picks the route: 4 entries are a triangle, 5 a
    // quad, more a polygon. With a level above 0 quads are put off, because their vertices come
    // after the slots and the number of slots is known only when the walk ends.
    void AddFace(int f, const std::vector<int>& loop, int level) {
        const int n = int(loop.size());
        if (n < 4) return;
        if (level > 0 && n == 5) {
            sc.quads.push_back(f);
            return;
        }
        if (n == 4) {
            int first = -1, previous = -1, k = 0;
            for (int c : loop) {
                if (k > 0 && c == loop[0]) continue;
                const int s = Slot(c);
                if (k == 0) first = s;
                else if (k >= 2) Triangle(first, previous, s);
                previous = s;
                ++k;
            }
            return;
        }
        app::TriangulatedPolygon& polygon = sc.polygon;
        polygon.Clear();
        sc.polygonSlots.clear();
        // Points and slots are added in step, so point i of the polygon is polygonSlots[i]; the
        // repeat must be skipped for both.
        for (int k = 0; k < n; ++k) {
            const int c = loop[size_t(k)];
            if (k > 0 && c == loop[0]) continue;
            const cVec3& p = scene.Vertices[int(scene.Corners[c].VertexIndex)].Position;
            polygon.AddPoint(p.x, p.y, p.z);
            sc.polygonSlots.push_back(Slot(c));
        }
        polygon.Triangulate(false);
        const int points = int(sc.polygonSlots.size());
        for (int t = 0; t + 2 < polygon.triangles.count; t += 3) {
            const int i = polygon.triangles[t], j = polygon.triangles[t + 1], k = polygon.triangles[t + 2];
            // A triangle naming a point outside the polygon is dropped rather than read past the
            // slot list.
            if (i < 0 || j < 0 || k < 0 || i >= points || j >= points || k >= points) continue;
            Triangle(sc.polygonSlots[size_t(i)], sc.polygonSlots[size_t(j)], sc.polygonSlots[size_t(k)]);
        }
    }

    // Position (display units) of a point with normal n at texture (u, v).
    cVec3 Displaced(const cVec3& position, const cVec3& n, float u, float v) const {
        // The depth is added before the callers multiply by DisplayScale, so it scales with the
        // model. The grid is sampled with v as the corners store it, not with the 1 - v written to
        // the vertex.
        return displace && grid ? position + n * grid->SampleDepth(u, v) : position;
    }

    void TangentCorner(TangentFrameVertex& out, int c) const {
        const FaceCorner& corner = scene.Corners[c];
        const cVec3& normal = scene.Normals[int(corner.NormalIndex)];
        out.U = corner.U, out.V = 1.0f - corner.V;
        out.N = PackDirection(normal);
        out.T = PackDirection(corner.Tangent.Normalized());
        out.B = PackDirection(corner.Bitangent.Normalized());
        out.Position = Displaced(scene.Vertices[int(corner.VertexIndex)].Position, normal, corner.U, corner.V) *
                       scene.DisplayScale;
    }

    // The (level + 1)^2 vertices and 2 level^2 triangles of a tessellated quad.
    void TessellateQuad(const std::vector<int>& loop, int level, int base) {
        // Uses the first four loop entries and appends its vertices row by row, so base must equal
        // the size of the tangent list on entry. Level 2 gives 9 vertices and 8 triangles. Points
        // on the rim are not shared with neighbouring quads or with corner slots.
        cVec3 p[4], n[4], t[4], b[4];
        cVec2 uv[4];
        for (int k = 0; k < 4; ++k) {
            const FaceCorner& c = scene.Corners[loop[size_t(k)]];
            p[k] = scene.Vertices[int(c.VertexIndex)].Position;
            n[k] = scene.Normals[int(c.NormalIndex)];
            t[k] = c.Tangent, b[k] = c.Bitangent;
            uv[k] = cVec2(c.U, c.V);
        }
        for (int i = 0; i <= level; ++i)
            for (int j = 0; j <= level; ++j) {
                const float s = float(j) / float(level), r = float(i) / float(level);
                // Blending unit vectors shortens them, so the normal is brought back to length 1
                // before it is packed and before the depth is applied along it.
                const cVec3 normal = Bilinear(n, s, r).Normalized();
                const cVec2 at = Bilinear(uv, s, r);
                TangentFrameVertex& v = sc.tangent.emplace_back();
                v.U = at.x, v.V = 1.0f - at.y;
                v.N = PackDirection(normal);
                v.T = PackDirection(Bilinear(t, s, r).Normalized());
                v.B = PackDirection(Bilinear(b, s, r).Normalized());
                v.Position = Displaced(Bilinear(p, s, r), normal, at.x, at.y) * scene.DisplayScale;
                // These vertices belong to no single corner; -1 holds their place so that the
                // codes stay in step with the vertices.
                sc.codes.push_back(-1);
            }
        for (int i = 0; i < level; ++i)
            for (int j = 0; j < level; ++j) {
                const int v = base + (level + 1) * i + j;
                Triangle(v, v + 1, v + level + 1);
                Triangle(v + 1, v + level + 2, v + level + 1);
            }
    }
};

}  // namespace

void BuildGeometryCellMesh(PaintScene& scene, const UniKey3& cell, int renderTarget) {
    const bool listed = renderTarget >= 0 && renderTarget < scene.RenderTargets.NValues;
    const MRenderTarget* rt = listed ? scene.RenderTargets[renderTarget] : nullptr;
    MicroVertexGrid* grid = listed ? scene.GetRenderTargetGrid(renderTarget) : nullptr;
    // Tessellation needs the render target's grid; without one the level is 0 and no quad is put
    // off.
    const int level = grid ? std::clamp(rt->SubPatchLevel, 0, kMaxTessellation) : 0;
    const bool texelStoreMode = rt && rt->UseExternalTexture;

    auto* mesh = new CellDrawEntry();
    mesh->RenderTarget = renderTarget;
    mesh->Kind = renderTarget == -2 || texelStoreMode ? kCellMeshVertexNormals : kCellMeshNormalMap;
    CellMeshScratch& sc = Scratch();
    sc.Begin();
    GeometryMeshBuilder b{scene, sc, grid, ui::opt::PenInterface.DisplaceObject};
    ForEachCellFace(scene, cell, renderTarget,
                    [&](int f, const FacePatch&, const std::vector<int>& loop) { b.AddFace(f, loop, level); });

    // Both lists have to be checked: a cell made up only of quads to tessellate has no indices yet
    // at this point.
    if (sc.indices.empty() && sc.quads.empty()) {
        // An empty entry: the cell counts as built.
        mesh->Built = 1;
        mesh->Changed = 0;
        scene.CellDrawEntries.Add(cell, mesh);
        return;
    }
    const int slots = int(sc.slotCorners.size());
    const int perQuad = (level + 1) * (level + 1);
    // Counted before the quads are written, since the index width depends on the final size: 10
    // slots and 3 quads at level 2 make 10 + 3 * 9 = 37 vertices.
    const int vertices = slots + int(sc.quads.size()) * perQuad;
    const bool wide = vertices > kGeometryMeshWideAbove;

    // Slots are numbered like the first vertices, so their corner list serves as the codes. This
    // must come before the tessellation, which appends its -1 entries.
    sc.codes.assign(sc.slotCorners.begin(), sc.slotCorners.end());
    const CellMeshTextures& builtIn = BuiltInCellMeshTextures();
    if (renderTarget == -2) {
        mesh->SetTexture(builtIn.grey, 0);
        mesh->SetTexture(builtIn.whiteNormal, 1);
    } else {
        // In this branch rt is not null, because BuildCellMeshes passes on either an existing
        // render target or -2.
        mesh->SetTexture(rt->Textures[kColourTexture], 0);
        mesh->SetTexture(rt->Textures[kNormalTexture] != -1 ? rt->Textures[kNormalTexture] : builtIn.whiteNormal, 1);
        mesh->SetTexture(rt->Textures[kSpecularTexture] != -1 ? rt->Textures[kSpecularTexture] : builtIn.emptySpecular,
                         3);
    }

    if (grid) {
        mesh->Kind = kCellMeshTangentFrame;
        // The slots take the front of the list, matching the indices the walk has already written;
        // the quads are appended behind them.
        sc.tangent.resize(size_t(slots));
        for (int s = 0; s < slots; ++s) b.TangentCorner(sc.tangent[size_t(s)], sc.slotCorners[size_t(s)]);
        int base = slots;
        for (int f : sc.quads) {
            // Skipping leaves base as it is, which is right because no vertices were appended
            // either.
            if (!LoadFaceLoop(scene, f, sc.loop)) continue;  // checked when it was listed
            b.TessellateQuad(sc.loop, level, base);
            base += perQuad;
        }
        for (int code : sc.codes) mesh->VertexCodes.Add(code);
        FinishCellMesh(scene, cell, mesh, TangentFrameVertexFormat(), sc.tangent.data(), int(sc.tangent.size()),
                       int(sizeof(TangentFrameVertex)), sc.indices, wide);
        return;
    }
    // Texel-store render targets keep v as stored: their textures are
    // uploaded the other way up.
    mesh->KeepV = texelStoreMode ? 1 : 0;
    // Without a grid no quads were listed, so the slots are the whole mesh.
    sc.preview.resize(size_t(slots));
    for (int s = 0; s < slots; ++s) {
        const FaceCorner& c = scene.Corners[sc.slotCorners[size_t(s)]];
        PreviewVertex& v = sc.preview[size_t(s)];
        v.Position = scene.Vertices[int(c.VertexIndex)].Position * scene.DisplayScale;
        v.Normal = scene.Normals[int(c.NormalIndex)];
        // The in-place refill has to follow the same choice of v, which is why KeepV is recorded
        // on the mesh.
        v.U = c.U, v.V = texelStoreMode ? c.V : 1.0f - c.V;
    }
    for (int code : sc.codes) mesh->VertexCodes.Add(code);
    FinishCellMesh(scene, cell, mesh, PreviewVertexFormat(), sc.preview.data(), slots, int(sizeof(PreviewVertex)),
                   sc.indices, wide);
}

}  // namespace scene
