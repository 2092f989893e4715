// The render meshes of one cell of the face grid: the entry that picks the
// builder, and the meshes of render targets painted per face patch (plain
// fans, curved fans, subdivided patches or one vertex per texel) in the
// position, normal, texture-coordinate format. The texel-store, sculpting
// and untextured meshes are in cell_meshes_geometry.cpp.
#include <algorithm>
#include <cstring>

#include "comms/render/render.h"
#include "paint/tools/tool_registry.h"
#include "scene/draw/cell_mesh_build.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/draw/scene_draw.h"
#include "scene/draw/scene_draw_internal.h"

namespace scene {

namespace {

namespace R = comms::cRender;
using comms::cVec2;
using comms::cVec3;

// The most points along one side of a subdivided patch. The scratch grid holds 16 * 16 entries, so
// raising this without enlarging that array would write past its end.
constexpr int kMaxSubdivision = 16;
// A mode marker for g in BuildPatchCellMesh, not a size: it lies above kMaxSubdivision, so a
// subdivision count cannot be mistaken for it.
constexpr int kTexelGrid = 256;
// Curved fans are plain fans in scenes of this many vertices or more.
constexpr int kManyVertices = 100000;
// A texel grid face of more vertices than a dirty-face batch holds is not
// drawn (such a patch could not be rendered into its textures either).
constexpr int kMaxTexelGridVertices = 65536;

// Filled on the first request made while a renderer exists; g_texturesLoaded keeps later requests
// from loading the pictures again.
CellMeshTextures g_textures;
bool g_texturesLoaded = false;

// The neighbour across the edge from loop entry n - 1 to entry n (n = 2..5:
// corner 0 to 1, 1 to 2, 2 to 3, 3 to 0); -1 for none.
int NeighbourAcross(const FacePatch& face, int n) {
    // Entry 5 is the closing repeat of corner 0, so n = 5 stands for the edge that closes the
    // quad.
    switch (n) {
        case 2: return face.NeighbourBelow;
        case 3: return face.NeighbourRight;
        case 4: return face.NeighbourAbove;
        case 5: return face.NeighbourLeft;
    }
    return -1;
}

// The meshes of one patch-mode render target in one cell.
struct PatchMeshBuilder {
    PaintScene& scene;
    CellMeshScratch& sc;
    float scale;

    // The reference points into a growing vector and is good only until the next vertex is added.
    // Code that needs the vertex later keeps the index instead, as CurvedFan does with its centre.
    PreviewVertex& NewVertex(int* index) {
        *index = int(sc.preview.size());
        return sc.preview.emplace_back();
    }
    void Triangle(int a, int b, int c) { sc.indices.insert(sc.indices.end(), {uint32_t(a), uint32_t(b), uint32_t(c)}); }
    cVec2 CornerUV(int c) const { return cVec2(scene.Corners[c].U, 1.0f - scene.Corners[c].V); }
    cVec3 CornerPosition(int c) const { return scene.Vertices[int(scene.Corners[c].VertexIndex)].Position; }

    // The mesh vertex of a corner, shared by every face of the mesh that uses
    // the corner record; withCode records new ones for the in-place refill.
    int CornerVertex(int c, bool withCode) {
        // The map is keyed by corner record, not by position: two corners on the same scene vertex
        // but with different normals or texture coordinates stay separate vertices, which keeps
        // seams sharp.
        if (const int* v = sc.cornerVertex.Get(uint32_t(c))) return *v;
        int index;
        PreviewVertex& v = NewVertex(&index);
        const FaceCorner& corner = scene.Corners[c];
        v.Position = scene.Vertices[int(corner.VertexIndex)].Position * scale;
        v.Normal = scene.Normals[int(corner.NormalIndex)];
        v.U = corner.U, v.V = 1.0f - corner.V;
        sc.cornerVertex.Add(uint32_t(c), index);
        sc.cornerVertex.GrowIfLoaded();
        // Both fan builders add one code for each new vertex, so codes[i] describes preview[i].
        // Adding a vertex without its code would shift the codes of the vertices after it.
        if (withCode) sc.codes.push_back(c);
        return index;
    }

    // Fans from the first corner. The closing repeat is skipped, so the loop a b c d a gives the
    // triangles (a, b, c) and (a, c, d); a loop with fewer than three corners adds vertices but no
    // triangle.
    void PlainFan(const std::vector<int>& loop) {
        int first = -1, previous = -1, k = 0;
        for (int c : loop) {
            if (k > 0 && c == loop[0]) continue;
            const int v = CornerVertex(c, true);
            if (k == 0) first = v;
            else if (k >= 2) Triangle(first, previous, v);
            previous = v;
            ++k;
        }
    }

    void CurvedFan(int f, const FacePatch& face, const std::vector<int>& loop);
    void SubdividedPatch(int f, const FacePatch& face, const std::vector<int>& loop, int g);
    void TexelGrid(int f, const FacePatch& face, const std::vector<int>& loop);
};

// Fans around a centre vertex instead of the first corner, and splits an edge in two where the
// surface bulges between its corners. The loop includes its closing repeat, so stepping from entry
// to entry covers the closing edge too: a b c d a gives four edges, and up to eight triangles when
// each has an edge point.
void PatchMeshBuilder::CurvedFan(int f, const FacePatch& face, const std::vector<int>& loop) {
    int centre;
    // The centre goes in first because the triangles need its index, but its values depend on sums
    // that are complete only after the walk. They are filled in at the end.
    NewVertex(&centre) = PreviewVertex{cVec3(0, 0, 0), cVec3(0, 0, 1), 0.0f, 0.0f};
    sc.codes.push_back(int(kFaceCentreCode | uint32_t(f)));
    cVec2 uv[5];
    cVec3 positionSum(0, 0, 0), normalSum(0, 0, 0);
    cVec2 uvSum(0, 0);
    int edges = 0;
    int previous = -1;
    for (int n = 1; n <= int(loop.size()); ++n) {
        const int c = loop[size_t(n - 1)];
        const int current = CornerVertex(c, true);
        if (n <= 5) uv[n - 1] = CornerUV(c);
        if (n >= 2) {
            const int pc = loop[size_t(n - 2)];
            int edgePoint = -1;
            const int neighbour = n <= 5 ? NeighbourAcross(face, n) : -1;
            // Edge points are added only towards a neighbour that has DrawFlag as well. A
            // neighbour without it is drawn here as a plain fan with a straight edge, and a bulge
            // on one side alone would open a gap between the two.
            if (neighbour >= 0 && neighbour < scene.Faces.NValues && scene.Faces[neighbour].DrawFlag) {
                // The two faces walk their common edge in opposite directions; ordering the pair
                // lets both find the same CornerEdges entry.
                const UniKey2 pair(uint32_t(std::min(pc, c)), uint32_t(std::max(pc, c)));
                const int id = scene.CornerEdges.GetIndex(pair);
                if (id >= 0) {
                    // Edge points share the cornerVertex map with the corners. The tag bit keeps
                    // entry id 7, say, apart from corner 7, and the second face on the edge then
                    // picks up the vertex the first one made.
                    const uint32_t key = kEdgePointCode | uint32_t(id);
                    if (const int* v = sc.cornerVertex.Get(key)) {
                        edgePoint = *v;
                    } else {
                        // A bulge that cannot be found leaves the plain triangle.
                        float t = -1.0f;
                        cVec3 normal(0, 0, 0);
                        const cVec3 p = scene.FindEdgeBulge(int(scene.Corners[pc].VertexIndex),
                                                            int(scene.Corners[c].VertexIndex), &t, &normal);
                        if (t >= 0.0f && t <= 1.0f) {
                            PreviewVertex& v = NewVertex(&edgePoint);
                            v.Position = p * scale;
                            v.Normal = normal;
                            // Here t runs from the previous corner to the current one. The byte
                            // kept in CornerEdges counts from the lower-numbered corner instead,
                            // so that it doesn't depend on which face came first: t = 0.25 while
                            // walking from corner 9 to corner 4 is stored as 255 * 0.75, cut to
                            // 191.
                            const cVec2 e = uv[n - 2] + (uv[n - 1] - uv[n - 2]) * t;
                            v.U = e.x, v.V = e.y;
                            *scene.CornerEdges.EntryAt(id) = uint8_t(255.0f * (pc < c ? t : 1.0f - t));
                            sc.cornerVertex.Add(key, edgePoint);
                            sc.cornerVertex.GrowIfLoaded();
                            sc.codes.push_back(int(key));
                        }
                    }
                }
            }
            // Both halves keep the turning direction of the undivided triangle (centre, previous,
            // current), so a split edge does not flip the facing.
            if (edgePoint >= 0) {
                Triangle(centre, edgePoint, current);
                Triangle(centre, previous, edgePoint);
            } else {
                Triangle(centre, previous, current);
            }
            // Sums start with the second loop entry; the first corner is counted once, through its
            // closing repeat. Positions are summed unscaled, because the scale is applied once
            // when the centre is written.
            const PreviewVertex& v = sc.preview[size_t(current)];
            positionSum += CornerPosition(c), normalSum += v.Normal, uvSum += cVec2(v.U, v.V);
            ++edges;
        }
        previous = current;
    }
    // A loop with fewer than two entries has no edge. Its centre keeps the placeholder values, no
    // triangle refers to it, and the division below is avoided.
    if (edges == 0) return;
    const float inv = 1.0f / float(edges);
    PreviewVertex& mid = sc.preview[size_t(centre)];
    const int w = face.Width, h = face.Height;
    // A marker inside the patch puts the centre exactly on that micro vertex. Its texture
    // coordinates are taken at the texel's middle: MarkerU = 2 in a patch 8 wide gives s = 2.5 / 8
    // = 0.3125.
    if (face.MarkerU < w && face.MarkerV < h && face.MicroVertices) {
        const PatchMicroVertex& t = face.MicroVertices[face.MarkerV * w + face.MarkerU];
        const cVec2 corners[4] = {uv[0], uv[1], uv[2], uv[3]};
        const cVec2 at = Bilinear(corners, (face.MarkerU + 0.5f) / float(w), (face.MarkerV + 0.5f) / float(h));
        mid.Position = t.Position * scale;
        mid.Normal = t.Normal;
        mid.U = at.x, mid.V = at.y;
        return;
    }
    // The face's surface at its middle; the mean of its corners where the
    // face has no patch to sample.
    cVec3 position = positionSum * inv, normal = normalSum * inv;
    // Position and normal go in holding the corner means, which remain in use when this call is
    // skipped.
    if (face.MicroVertices && w > 0 && h > 0) scene.SamplePatchPosition(&position, f, 0.5f, 0.5f, &normal);
    mid.Position = position * scale;
    mid.Normal = normal;
    mid.U = uvSum.x * inv, mid.V = uvSum.y * inv;
}

// Lays g by g points over the patch and joins them with 2 * (g - 1)^2 triangles; g = 4 gives 16
// points and 18 triangles. Corners are shared through cornerVertex and edge points through
// edgePoints, while inner points belong to this face alone. No codes are recorded for these
// vertices.
void PatchMeshBuilder::SubdividedPatch(int f, const FacePatch& face, const std::vector<int>& loop, int g) {
    if (loop.size() < 4) return;
    // A triangle's loop a b c a also has four entries. Its fourth corner is then the first again,
    // and the edge between those two has no length in the corner data.
    const int c[4] = {loop[0], loop[1], loop[2], loop[3]};
    const cVec2 uv[4] = {CornerUV(c[0]), CornerUV(c[1]), CornerUV(c[2]), CornerUV(c[3])};
    const cVec3 p[4] = {CornerPosition(c[0]), CornerPosition(c[1]), CornerPosition(c[2]), CornerPosition(c[3])};
    const bool sampled = face.MicroVertices && face.Width > 0 && face.Height > 0;
    // A point of the patch at (s, r): the patch surface, or the flat quad of
    // the corners where the face has no patch to sample.
    auto point = [&](float s, float r, PreviewVertex& v) {
        cVec3 position = Bilinear(p, s, r), normal(0, 0, 0);
        if (sampled) scene.SamplePatchPosition(&position, f, s, r, &normal);
        v.Position = position * scale;
        v.Normal = normal;
    };
    // The grid maps row * g + column to a mesh vertex, with s along the columns and r along the
    // rows. It is reused by the next patch, so it must not be read after this call.
    int* grid = sc.grid;
    const int last = g - 1;
    grid[0] = CornerVertex(c[0], false);
    grid[last] = CornerVertex(c[1], false);
    grid[last * g + last] = CornerVertex(c[2], false);
    grid[last * g] = CornerVertex(c[3], false);
    for (int e = 0; e < 4; ++e) {
        const int a = c[e], b = c[(e + 1) % 4];
        for (int m = 1; m <= g - 2; ++m) {
            // A neighbour walks the shared edge backwards, so the lookup swaps the corners and
            // counts from the other end. With g = 5, point 1 from a to b is stored as (a, b,
            // 1281); the neighbour going from b to a at m = 3 asks for (a, b, 1280 + 4 - 3), the
            // same key. Including g * 256 keeps different subdivisions apart. When both corners
            // are the same record the lookup is skipped, as the edge would otherwise find its own
            // points.
            const float t = float(m) / float(last);
            int vertex;
            const int* shared =
                a != b ? sc.edgePoints.Get(UniKey3(uint32_t(b), uint32_t(a), uint32_t(g * 256 + (last - m)))) : nullptr;
            if (shared) {
                vertex = *shared;
            } else {
                PreviewVertex& v = NewVertex(&vertex);
                const cVec2 at = uv[e] + (uv[(e + 1) % 4] - uv[e]) * t;
                v.U = at.x, v.V = at.y;
                // Patch parameters of the point on each of the four edges, walked in loop order:
                // the last two run back towards s = 0 and r = 0, hence 1 - t.
                const float st[4][2] = {{t, 0.0f}, {1.0f, t}, {1.0f - t, 1.0f}, {0.0f, 1.0f - t}};
                point(st[e][0], st[e][1], v);
                sc.edgePoints.Add(UniKey3(uint32_t(a), uint32_t(b), uint32_t(g * 256 + m)), vertex);
                sc.edgePoints.GrowIfLoaded();
            }
            const int slots[4] = {m, last * g + m, last * g + (last - m), (last - m) * g};
            grid[slots[e]] = vertex;
        }
    }
    for (int r = 1; r <= g - 2; ++r)
        for (int col = 1; col <= g - 2; ++col) {
            int vertex;
            PreviewVertex& v = NewVertex(&vertex);
            const float s = float(col) / float(last), rr = float(r) / float(last);
            const cVec2 at = Bilinear(uv, s, rr);
            v.U = at.x, v.V = at.y;
            point(s, rr, v);
            grid[r * g + col] = vertex;
        }
    for (int r = 0; r < last; ++r)
        for (int col = 0; col < last; ++col) {
            const int v = r * g + col;
            Triangle(grid[v + 1], grid[v + g], grid[v]);
            Triangle(grid[v + g + 1], grid[v + g], grid[v + 1]);
        }
}

// One vertex per texel plus a ring one texel wide around the patch, so w by h texels become (w +
// 2) * (h + 2) vertices. Only quads qualify: four corners and the closing repeat. A patch of 254
// by 254 reaches exactly 65536 vertices and is still drawn.
void PatchMeshBuilder::TexelGrid(int f, const FacePatch& face, const std::vector<int>& loop) {
    const int w = face.Width, h = face.Height;
    if (loop.size() != 5 || !face.MicroVertices || w <= 0 || h <= 0) return;
    if ((w + 2) * (h + 2) > kMaxTexelGridVertices) return;
    const cVec2 uv[4] = {CornerUV(loop[0]), CornerUV(loop[1]), CornerUV(loop[2]), CornerUV(loop[3])};
    // Picks the diagonal that splits each texel square, so that it runs along the shorter diagonal
    // of the patch in texture space: corners 0 to 2 when flip is set, otherwise 1 to 3.
    const bool flip = uv[0].DistanceSq(uv[2]) < uv[1].DistanceSq(uv[3]);
    const int base = int(sc.preview.size());
    for (int j = -1; j <= h; ++j)
        for (int l = 0; l < w + 2; ++l) {
            // Flipping stores each row from right to left, which swaps the diagonal the triangles
            // below cut along. It also mirrors the order, so the flipped branch there lists its
            // corners the other way round to keep the facing.
            const int i = flip ? w - l : l - 1;
            const cVec2 at = Bilinear(uv, (float(i) + 0.5f) / float(w), (float(j) + 0.5f) / float(h));
            const PatchTexelRef ref = scene.ResolvePatchTexelClamped(f, i, j);
            int index;
            PreviewVertex& v = NewVertex(&index);
            v.U = at.x, v.V = at.y;
            if (ref.Point) {
                v.Position = ref.Point->Position * scale;
                v.Normal = ref.Point->Normal;
            } else {
                // A texel without a point still takes up its vertex: the triangles find their
                // corners by row and column, and a left-out vertex would shift the ones after it.
                v.Position = cVec3(0, 0, 0), v.Normal = cVec3(0, 0, 1);
            }
        }
    const int row = w + 2;
    for (int k = 0; k <= h; ++k)
        for (int l = 0; l <= w; ++l) {
            const int v = base + k * row + l;
            if (flip) {
                Triangle(v, v + row, v + 1);
                Triangle(v + 1, v + row, v + row + 1);
            } else {
                Triangle(v, v + 1, v + row);
                Triangle(v + 1, v + row + 1, v + row);
            }
        }
}

}  // namespace

// The maps hold vertex numbers of one mesh, so they must be emptied along with the vertex lists; a
// leftover entry would point into the next mesh. The loop and the polygon lists are cleared where
// they are filled.
void CellMeshScratch::Begin() {
    preview.clear();
    tangent.clear();
    indices.clear();
    codes.clear();
    slotCorners.clear();
    quads.clear();
    cornerVertex.Clear();
    edgePoints.Clear();
}

CellMeshScratch& Scratch() {
    static CellMeshScratch* scratch = new CellMeshScratch();
    return *scratch;
}

// Replaces the loop with the face's corners in table order. On false the loop may be partly filled
// and must not be used. A face with no corners gives true and an empty loop, so builders have to
// cope with that.
bool LoadFaceLoop(const PaintScene& scene, int face, std::vector<int>& loop) {
    loop.clear();
    UniHash<int, int>::Iterator it;
    scene.FaceCorners.BeginKey(face, it);
    while (const int* c = scene.FaceCorners.NextValue(it)) {
        if (*c < 0 || *c >= scene.Corners.NValues) return false;
        const FaceCorner& corner = scene.Corners[*c];
        if (corner.VertexIndex >= uint32_t(scene.Vertices.NValues) || corner.NormalIndex >= uint32_t(scene.Normals.NValues))
            return false;
        loop.push_back(*c);
    }
    return true;
}

// Without a renderer this returns the unloaded set and tries again at the next call.
const CellMeshTextures& BuiltInCellMeshTextures() {
    if (!g_texturesLoaded && R::GetRenderer()) {
        g_textures.grey = LoadSceneTexture("Textures\\grey.dds");
        g_textures.whiteNormal = LoadSceneTexture("Textures\\whitet.dds");
        g_textures.emptySpecular = LoadSceneTexture("Textures/emptygrey.dds");
        g_texturesLoaded = true;
    }
    return g_textures;
}

// The next request made with a renderer loads the pictures again.
void ResetCellMeshTextures() {
    g_textures = CellMeshTextures{};
    g_texturesLoaded = false;
}

// Takes over the mesh: it ends up either in the table or deleted, so callers must not touch the
// pointer afterwards. The stride is compared before copying, as the copy relies on the caller's
// vertex size.
void FinishCellMesh(PaintScene& scene, const UniKey3& cell, CellDrawEntry* mesh, int format, const void* vertices,
                    int vertexCount, int vertexSize, const std::vector<uint32_t>& indices, bool wide) {
    const int indexCount = int(indices.size());
    mesh->Create(vertexCount, indexCount, format);
    if (mesh->stride != vertexSize) {
        // The renderer does not know the format: nothing can be drawn.
        delete mesh;
        return;
    }
    if (vertexCount > 0) std::memcpy(mesh->GetVertices(), vertices, size_t(vertexCount) * size_t(vertexSize));
    if (indexCount > 0) {
        if (wide) {
            std::memcpy(mesh->GetIndices32(), indices.data(), indices.size() * sizeof(uint32_t));
        } else {
            uint16_t* out = mesh->GetIndices16();
            // Narrowing loses nothing: both builders ask for wide indices well before 65536
            // vertices, above 40000 and 64000.
            for (uint32_t i : indices) *out++ = uint16_t(i);
        }
    }
    mesh->SetNumVertices(vertexCount);
    mesh->SetNumIndices(indexCount);
    mesh->SetDrawParam(indexCount / 3);
    mesh->KeepVertexCopy();
    mesh->UploadBuffers();
    // RefreshCellMeshes refills entries whose Built is 0 and may replace those whose Changed is
    // set; a fresh mesh must be neither.
    mesh->Built = 1;
    mesh->Changed = 0;
    scene.CellDrawEntries.Add(cell, mesh);
}

// Expects a valid, non-null render target, which BuildCellMeshes checks. DrawMicrovertices takes
// precedence over SubPatchLevel; a level of 3 gives 4 points a side, a level of 20 is cut to 16,
// and level 0 leaves g at 0 for the fans.
void BuildPatchCellMesh(PaintScene& scene, const UniKey3& cell, int renderTarget) {
    const MRenderTarget& rt = *scene.RenderTargets[renderTarget];
    int g = 0;
    if (rt.DrawMicrovertices) g = kTexelGrid;
    else if (rt.SubPatchLevel > 0) g = std::min(rt.SubPatchLevel + 1, kMaxSubdivision);
    CellMeshScratch& sc = Scratch();
    sc.Begin();
    PatchMeshBuilder b{scene, sc, scene.DisplayScale};
    const bool manyVertices = scene.Vertices.NValues >= kManyVertices;
    ForEachCellFace(scene, cell, renderTarget, [&](int f, const FacePatch& face, const std::vector<int>& loop) {
        if (g == kTexelGrid) b.TexelGrid(f, face, loop);
        else if (g >= 2) b.SubdividedPatch(f, face, loop, g);
        else if (face.DrawFlag && !manyVertices) b.CurvedFan(f, face, loop);
        else b.PlainFan(loop);
    });
    // No entry is added for a render target without triangles. A full build of the cell still goes
    // on to the -2 pass, whose builder adds an empty entry when it finds nothing.
    if (sc.indices.empty()) return;

    auto* mesh = new CellDrawEntry();
    mesh->RenderTarget = renderTarget;
    mesh->Kind = rt.SkipNormalmap && rt.DrawMicrovertices ? kCellMeshVertexNormals : kCellMeshNormalMap;
    // g is the same for the whole mesh, so the list is either complete (fans) or empty (subdivided
    // patches and texel grids).
    mesh->VertexCodes.ReserveExact(int(sc.codes.size()));
    for (int code : sc.codes) mesh->VertexCodes.Add(code);
    const CellMeshTextures& builtIn = BuiltInCellMeshTextures();
    mesh->SetTexture(rt.Textures[kColourTexture], 0);
    mesh->SetTexture(rt.Textures[kNormalTexture], 1);
    mesh->SetTexture(rt.Textures[kSpecularTexture] != -1 ? rt.Textures[kSpecularTexture] : builtIn.emptySpecular, 3);
    const int vertices = int(sc.preview.size());
    FinishCellMesh(scene, cell, mesh, PreviewVertexFormat(), sc.preview.data(), vertices, int(sizeof(PreviewVertex)),
                   sc.indices, vertices > kPatchMeshWideAbove);
}

// Here -1 means each render target in turn and then -2, the faces without one. Meshes are added
// and none removed, so the cell's old entries must be gone first or it would be drawn from both.
void PaintScene::BuildCellMeshes(const UniKey3& cell, int renderTarget) {
    if (renderTarget == -1) {
        for (int i = 0; i < RenderTargets.NValues; ++i) BuildCellMeshes(cell, i);
        BuildCellMeshes(cell, -2);
        return;
    }
    if (!R::GetRenderer()) return;
    BuiltInCellMeshTextures();
    const bool inRange = renderTarget >= 0 && renderTarget < RenderTargets.NValues && RenderTargets[renderTarget];
    // Null slots in the render target list are passed over, so the builders get either a real
    // target or -2.
    if (!inRange && renderTarget != -2) return;
    if (inRange && !RenderTargets[renderTarget]->UseExternalTexture && !paint::GetActiveTool()->EditsVertices())
        BuildPatchCellMesh(*this, cell, renderTarget);
    else
        BuildGeometryCellMesh(*this, cell, renderTarget);
}

}  // namespace scene
