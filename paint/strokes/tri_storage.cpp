/*
 * Finds the surface under a screen or texture point and reads its paint there, for the clone tool.
 * Update rebuilds two box trees when the scene's change key differs: one over faces and voxel cell
 * meshes in world space, one over faces laid out in texels. Pick sends a ray through one of them,
 * tests the triangles of the boxes it meets and caches the result by position; SampleHit then
 * turns that hit into colour, opacity, specular and height. The trees must be built before
 * picking, because without them a pick meets no surface. PickLock guards the cache, not the trees.
 */
#include "paint/strokes/tri_storage.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ClassEngine/spinlock.h"
#include "comms/render/batches.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/picks/ray_tests.h"
#include "scene/file/undo_store.h"
#include "ui/options/draw2d.h"
#include "ui/panels/panels.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"

namespace paint {

using comms::cMat4;
using comms::cVec3;
using comms::cVec4;

namespace {

// Shared by all stores, since it sits at file scope and not in the class. It is taken only around
// cache accesses, so the ray tests run outside it.
std::atomic<uint8_t> PickLock{0};

// Fills the low 20 bits of a voxel item's second word. It has to stay below 1 << 20 (1048576), or
// it would spill into the object index stored above.
constexpr intptr_t kWholeCell = 1000000;

// Transforms a point with w = 1 and drops the resulting w without dividing by it, so it suits
// affine matrices, not projections.
cVec3 Times(const cVec3& p, const cMat4& m) {
    const cVec4 q = cVec4(p.x, p.y, p.z, 1.0f) * m;
    return cVec3(q.x, q.y, q.z);
}

// Half-size and centre of a box grown to 1.05 times its size.
voxel::BoxTreeItem Item(const cVec3& lo, const cVec3& hi, intptr_t word1, intptr_t word2) {
    voxel::BoxTreeItem item;
    item.centre = (lo + hi) * 0.5f;
    item.halfExtents = (hi - lo) * (0.5f * 1.05f);
    // The two words tell Pick what the box holds: word1 = 1 means a face with its index in word2;
    // otherwise word1 is a cell mesh pointer and word2 holds the object index above bit 20.
    item.word1 = word1;
    item.word2 = word2;
    return item;
}

// Falls back to 1 by 1 when there is no such target, so multiplying by the size leaves U and V
// unchanged. Both pointers must be valid.
void TargetSize(const scene::PaintScene& s, int rt, float* w, float* h) {
    *w = *h = 1;
    if (rt >= 0 && rt < s.RenderTargets.NValues && s.RenderTargets[rt]) {
        *w = float(s.RenderTargets[rt]->rtSizeX);
        *h = float(s.RenderTargets[rt]->rtSizeY);
    }
}

// Build puts hidden faces into the trees too, so visibility is decided here at pick time. The
// range check comes first because the index was stored when the tree was built.
bool Shown(const scene::PaintScene& s, int f) { return f >= 0 && f < s.Faces.NValues && s.Faces[f].Visible; }

}  // namespace

// The pool needs the node size before its first Alloc.
TriStorage::TriStorage() { Nodes.Init(int(sizeof(voxel::BoxTreeNode))); }

TriStorage::~TriStorage() {
    ReleaseTrees();
    Cache.Clear();
}

// The tree roots live in the Nodes pool, so both pointers are dropped along with it. The pool is
// initialised again at once, ready for the next Build. The pick cache is not touched here.
void TriStorage::ReleaseTrees() {
    Nodes.Clear();
    Nodes.Init(int(sizeof(voxel::BoxTreeNode)));
    WorldTree = TextureTree = nullptr;
    Positions.clear();
    Positions.shrink_to_fit();
}

// Sums up the scene state that the trees depend on. The undo cursor and TextureFlag count only
// while there are volumes. With 500 vertices, 2 volumes and cursor 3 the key is 500 + 2048 +
// 233493 = 236041, and TextureFlag raises it to 1470362.
int TriStorage::ChangeKey() const {
    const scene::PaintScene& s = scene::AppScene;
    int64_t key = s.Vertices.NValues;
    if (voxel::VolumeList.NValues > 0) {
        key += int64_t(voxel::VolumeList.NValues) * 1024 + int64_t(scene::UndoStore().cursor) * 77831;
        if (TextureFlag) key += 1234321;
    }
    // The sum is built in 64 bits and cut to its low 32, so a large scene wraps the key instead of
    // overflowing a signed int.
    return int(uint32_t(uint64_t(key)));
}

void TriStorage::Update() {
    const cMat4* params = comms::RenderSystem::GetSceneParams();
    const cMat4 view = params ? params[0] : cMat4::Identity;
    // Cached picks are keyed by screen position, which means another surface point once the view
    // moves. The trees are in world and texture space, so a view change alone does not rebuild
    // them.
    if (!view.ApproxEqual(CacheView, 0.001f)) {
        CacheView = view;
        SpinLock::Scoped hold(&PickLock);
        Cache.Clear();
    }
    // A null WorldTree, as after ReleaseTrees, forces a build whatever the key says.
    if (WorldTree && ChangeKey() == Key) return;
    ReleaseTrees();
    Build();
}

// Expects an empty pool, so Update calls ReleaseTrees first. Items are gathered into two lists and
// each tree is built from its list in one go.
void TriStorage::Build() {
    scene::PaintScene& s = scene::AppScene;
    Key = ChangeKey();
    WorldTree = new (Nodes.Alloc()) voxel::BoxTreeNode();
    TextureTree = new (Nodes.Alloc()) voxel::BoxTreeNode();
    Positions.resize(size_t(s.Vertices.NValues));
    // A scaled snapshot of the vertices: the boxes here and the triangles in Pick both read it, so
    // they agree with each other until the next build.
    for (int i = 0; i < s.Vertices.NValues; ++i) Positions[size_t(i)] = s.Vertices[i].Position * s.DisplayScale;

    std::vector<voxel::BoxTreeItem> world, texture;
    for (int o = 0; o < voxel::VolumeList.NValues; ++o) {
        voxel::VolumeObject* v = voxel::VolumeList[o];
        if (!v) continue;
        voxel::VolumeObject::CellTable::Iterator it;
        v->cells.Begin(it);
        while (auto* node = v->cells.NextNode(it)) {
            const voxel::CellMesh* mesh = node->value ? node->value->mesh : nullptr;
            if (!mesh || mesh->vertices.Count() == 0) continue;
            cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
            for (int i = 0; i < mesh->vertices.Count(); ++i) {
                const float* q = mesh->vertices[i].position;
                const cVec3 p = Times(cVec3(q[0], q[1], q[2]), v->volumeToWorld);
                lo = cVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = cVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
            // One box covers a whole cell mesh, so Pick has to go through all its triangles when
            // the ray meets the box.
            world.push_back(Item(lo, hi, intptr_t(mesh), (intptr_t(o) << 20) | kWholeCell));
        }
    }
    DynArray<int> corners;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        // The corner walk appends: each face starts from an empty list.
        corners.NValues = 0;
        if (s.GetFaceCorners(f, corners) == 0) continue;
        float W, H;
        TargetSize(s, s.Faces[f].RenderTarget, &W, &H);
        cVec3 lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f), tlo(1e30f, 1e30f, 0), thi(-1e30f, -1e30f, 0);
        for (int i = 0; i < corners.NValues; ++i) {
            const scene::FaceCorner& c = s.Corners[corners[i]];
            const uint32_t vi = c.VertexIndex;
            // A corner with a vertex index out of range adds nothing to the world box but still
            // counts for the texture box.
            if (vi < Positions.size()) {
                const cVec3& p = Positions[vi];
                lo = cVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                hi = cVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
            }
            tlo.x = std::min(tlo.x, c.U * W), tlo.y = std::min(tlo.y, c.V * H);
            thi.x = std::max(thi.x, c.U * W), thi.y = std::max(thi.y, c.V * H);
        }
        // If no corner had a valid vertex, lo is still 1e30 and hi -1e30; the test keeps that
        // inverted box out of the world tree.
        if (lo.x <= hi.x) world.push_back(Item(lo, hi, 1, f));
        texture.push_back(Item(tlo, thi, 1, f));
    }
    voxel::BoxTree::Build(*WorldTree, world.data(), int(world.size()), Nodes);
    voxel::BoxTree::Build(*TextureTree, texture.data(), int(texture.size()), Nodes);
}

// Maps a position to a cell 1/2048 wide, so nearly equal picks share an entry. Subtracting just
// under a half makes round act as a floor: 10.25 and 10.2503 both give 20992, while 10.2505 gives
// 20993. Values that are not finite or too large for an int all become INT32_MIN.
UniKey2 TriStorage::CacheKey(float x, float y, bool textureMode) {
    auto part = [](float v) {
        const double k = std::round(double(v) * 2048.0 - 0.49999999999);
        return std::isfinite(k) && std::fabs(k) < 2.0e9 ? int32_t(k) : INT32_MIN;
    };
    // Moves texture keys by 16384 units on both axes (0x2000000 / 2048), so screen and texture
    // picks share one cache without meeting as long as coordinates lie between 0 and 16384.
    const uint32_t extra = textureMode ? 0x2000000u : 0u;
    return UniKey2(uint32_t(part(x)) + extra, uint32_t(part(y)) + extra);
}

// Turns the weights of fan triangle k into coordinates on the unit square, with corners 0 to 3 at
// (0,0), (1,0), (1,1) and (0,1). w1 belongs to corner k - 1 and w2 to corner k: for k = 2, w2 = 1
// gives (1,1); for k = 3 it gives (0,1).
void TriStorage::FaceCoordinates(int k, float w1, float w2, float* s, float* t) {
    if (k == 2) *s = w1 + w2, *t = w2;
    else *s = w1, *t = w1 + w2;
}

// Returns whether a paintable surface was found and fills out either way. With textureMode x and y
// are in texels, otherwise they are a screen position.
bool TriStorage::Pick(float x, float y, SurfaceHit& out, bool textureMode) {
    const UniKey2 key = CacheKey(x, y, textureMode);
    {
        // Held just for the lookup. Two threads may therefore work out the same key at once; the
        // later one simply replaces the entry.
        SpinLock::Scoped hold(&PickLock);
        if (const SurfaceHit* cached = Cache.Get(key)) {
            out = *cached;
            return out.Kind != -1;
        }
    }
    out = SurfaceHit{};
    scene::PaintScene& s = scene::AppScene;
    voxel::BoxTreeRay ray;
    ray.maxDistance = 100000;
    cVec3 start, dir;
    if (textureMode) {
        start = cVec3(x, y, 0);
        dir = cVec3(0, 0, 1);
        ray.origin = start;
        ray.direction = dir;
        if (TextureTree) voxel::BoxTree::Query(*TextureTree, ray, 0);
    } else {
        const comms::cSeg seg = ui::GetPickRay(x, y);
        // With all three factors near zero both ends of the ray would fall on one point and leave
        // no direction, so the scale is reset to 1.
        if (std::fabs(AxisScale.x) < 0.001f && std::fabs(AxisScale.y) < 0.001f && std::fabs(AxisScale.z) < 0.001f)
            AxisScale = cVec3(1, 1, 1);
        const cVec3 a(seg.start.x * AxisScale.x, seg.start.y * AxisScale.y, seg.start.z * AxisScale.z);
        const cVec3 b(seg.end.x * AxisScale.x, seg.end.y * AxisScale.y, seg.end.z * AxisScale.z);
        start = a;
        dir = b - a;
        const float len = dir.Length();
        if (len > 0) dir = dir * (1.0f / len);
        ray.origin = start;
        ray.direction = dir;
        if (WorldTree) voxel::BoxTree::Query(*WorldTree, ray, 0);
    }
    float best = scene::kRayMiss;
    bool faceBest = false;
    int bestFace = -1, bestK = 0;
    float bestW1 = 0, bestW2 = 0;
    DynArray<int> corners;
    for (int h = 0; h < ray.hits.Count(); ++h) {
        const voxel::BoxTreeNode* leaf = ray.hits[h];
        const intptr_t word1 = intptr_t(leaf->a), word2 = intptr_t(leaf->b);
        if (word1 == 1) {
            const int f = int(word2);
            if (!Shown(s, f)) continue;
            const int rt = s.Faces[f].RenderTarget;
            // Without a target there is no size in texels to lay the face out with.
            if (textureMode && (rt < 0 || rt >= s.RenderTargets.NValues)) continue;
            float W, H;
            TargetSize(s, rt, &W, &H);
            corners.NValues = 0;
            if (s.GetFaceCorners(f, corners) < 3) continue;
            // Gives corners in the space of the tree that was queried: texels at z = 0 in texture
            // mode, otherwise the scaled snapshot.
            auto point = [&](int i) -> cVec3 {
                const scene::FaceCorner& c = s.Corners[corners[i]];
                if (textureMode) return cVec3(c.U * W, c.V * H, 0);
                return c.VertexIndex < Positions.size() ? Positions[c.VertexIndex] : cVec3(0, 0, 0);
            };
            const cVec3 p0 = point(0);
            // Splits the face into a fan around corner 0: a quad gives (0, 1, 2) for k = 2 and (0,
            // 2, 3) for k = 3. The winning k is kept, since the weights mean nothing without it.
            for (int k = 2; k < corners.NValues; ++k) {
                float u = 0, v = 0;
                const float d = scene::RayTriangleIntersect(start, dir, p0, point(k - 1), point(k), u, v);
                // The strict comparison keeps the first of equally distant triangles, so
                // overlapping faces in texture space are settled by hit order.
                if (d < best && d != scene::kRayMiss) {
                    best = d, bestFace = f, bestK = k, bestW1 = u, bestW2 = v;
                    faceBest = true;
                }
            }
        } else if (word1 != 0 && !textureMode) {
            const int o = int(word2 >> 20);
            if (o < 0 || o >= voxel::VolumeList.NValues || !voxel::VolumeList[o]) continue;
            voxel::VolumeObject* object = voxel::VolumeList[o];
            const auto* mesh = reinterpret_cast<const voxel::CellMesh*>(word1);
            // The ray is moved into the volume's space, which avoids transforming each vertex of
            // the mesh.
            const cVec3 ls = Times(start, object->worldToVolume);
            cVec3 ld = Times(start + dir, object->worldToVolume) - ls;
            // Length in volume units of one world unit along the ray. Dividing by it makes
            // distances comparable across objects and faces: with unit 4, a hit at d = 20 lies 5
            // world units away. The test below also rejects a zero direction and NaN.
            const float unit = ld.Length();
            if (!(unit > 0)) continue;
            ld = ld * (1.0f / unit);
            const int n = mesh->vertices.Count();
            for (int t = 0; t + 2 < mesh->indices.Count(); t += 3) {
                const int i0 = mesh->indices[t], i1 = mesh->indices[t + 1], i2 = mesh->indices[t + 2];
                if (i0 >= n || i1 >= n || i2 >= n) continue;
                const float* q0 = mesh->vertices[i0].position;
                const float* q1 = mesh->vertices[i1].position;
                const float* q2 = mesh->vertices[i2].position;
                float u = 0, v = 0;
                const float d = scene::RayTriangleIntersect(ls, ld, cVec3(q0[0], q0[1], q0[2]), cVec3(q1[0], q1[1], q1[2]),
                                                            cVec3(q2[0], q2[1], q2[2]), u, v);
                if (d == scene::kRayMiss) continue;
                const float world = d / unit;
                if (world < best) {
                    best = world;
                    // A voxel hit goes straight into out, while a face hit is only noted and
                    // resolved after the loop; faceBest says which of them is nearest.
                    out.Kind = 0, out.Object = object, out.Mesh = mesh, out.Triangle = t, out.W1 = u, out.W2 = v;
                    faceBest = false;
                }
            }
        }
    }
    if (faceBest) {
        // Clears any voxel hit that was written before a nearer face beat it.
        out = SurfaceHit{};
        out.Face = bestFace;
        // The list was reused for other faces during the loop, so the winner's corners are fetched
        // again.
        corners.NValues = 0;
        s.GetFaceCorners(bestFace, corners);
        const scene::FaceCorner& c0 = s.Corners[corners[0]];
        const scene::FaceCorner& c1 = s.Corners[corners[bestK - 1]];
        const scene::FaceCorner& c2 = s.Corners[corners[bestK]];
        float W = 1, H = 1;
        if (textureMode) TargetSize(s, s.Faces[bestFace].RenderTarget, &W, &H);
        // Interpolates from corner 0 with the hit's weights. W and H stay 1 for screen picks, so U
        // and V are texels only in texture mode.
        out.U = (c0.U + (c1.U - c0.U) * bestW1 + (c2.U - c0.U) * bestW2) * W;
        out.V = (c0.V + (c1.V - c0.V) * bestW1 + (c2.V - c0.V) * bestW2) * H;
        FaceCoordinates(bestK, bestW1, bestW2, &out.S, &out.T);
        const scene::FacePatch& face = s.Faces[bestFace];
        // Micro vertices take precedence over a texture grid. A face with neither is reported as
        // no hit, even if a voxel surface lies behind it.
        if (face.MicroVertices) {
            out.Kind = 2;
        } else if (scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(face.RenderTarget)) {
            out.Kind = 1;
            out.Grid = grid;
        } else {
            out.Kind = -1;
        }
    }
    SpinLock::Scoped hold(&PickLock);
    // Results without a hit are stored too, so an empty spot is not searched again.
    Cache.Replace(key, out);
    return out.Kind != -1;
}

namespace {

// A texel of the store (colour with the opacity in its top byte) as captured.
void TakeTexel(uint32_t colour, float specular, float height, CapturedTexel& out) {
    // The lowest byte becomes Colour[0]. Colours stay in 0 to 255 while opacity is scaled to 0 to
    // 1: 0x80FF4020 gives 32, 64, 255 and about 0.5.
    out.Colour[0] = float(colour & 0xFF);
    out.Colour[1] = float((colour >> 8) & 0xFF);
    out.Colour[2] = float((colour >> 16) & 0xFF);
    out.Opacity = float(colour >> 24) / 255.0f;
    out.Specular = specular;
    out.Height = height;
}

}  // namespace

// Reads the paint at a hit, composited or from the current layer. Where there is nothing to read,
// out keeps what the caller put there, so it must be filled beforehand. TextureFlag has to match
// the mode of the pick, because it decides whether U and V are taken as texels.
void TriStorage::SampleHit(const SurfaceHit& hit, CapturedTexel& out) const {
    scene::PaintScene& s = scene::AppScene;
    const int layerId = s.CurrentLayerId;
    if (ThroughAllLayers && hit.Kind == 1 && hit.Grid) {
        // The composited texels, as the view shows them (texture picks count
        // whole texels).
        scene::GridTexel texel{};
        const float w = TextureFlag ? float(hit.Grid->Width) : 1.0f, h = TextureFlag ? float(hit.Grid->Height) : 1.0f;
        // Moves to the middle of the texel and back to the 0 to 1 range: U = 100.7 at width 1024
        // becomes 100.5 / 1024.
        const float u = TextureFlag ? (std::floor(hit.U) + 0.5f) / w : hit.U;
        const float v = TextureFlag ? (std::floor(hit.V) + 0.5f) / h : hit.V;
        hit.Grid->SampleComposite(u, v, &texel);
        TakeTexel(texel.Colour, float(texel.Specular), texel.Depth, out);
        return;
    }
    if (ThroughAllLayers && hit.Kind == 2 && hit.Face >= 0 && hit.Face < s.Faces.NValues) {
        // The face's composited colour and relief at the hit.
        comms::cVec3 position, normal(0, 0, 1), base(0, 0, 1);
        uint32_t colour = 0xFF808080u;
        float opacity = 0;
        s.SamplePatch(hit.Face, hit.S, hit.T, &position, &normal, &colour, &opacity, &base, nullptr);
        float c[4];
        UnpackColor(colour, c);
        out.Colour[0] = c[0], out.Colour[1] = c[1], out.Colour[2] = c[2];
        out.Specular = c[3];
        out.Opacity = 1.0f;
        scene::LayerMicroVertex point;
        s.SampleCurrentLayerPointIfAny(hit.Face, hit.S, hit.T, point);
        // Height is the part of the displacement that points along the normal; sideways shift does
        // not count.
        out.Height = normal.Dot(point.Displacement);
        return;
    }
    if (hit.Kind == 1 && hit.Grid) {
        scene::TileLayerTexel sample{};
        bool have = false;
        if (TextureFlag) {
            scene::TileCursor cursor(layerId);
            if (hit.Grid->GetTile(cursor, int(std::floor(hit.U)), int(std::floor(hit.V)), false, false, false) &&
                cursor.Entry) {
                sample = cursor.Sample();
                have = true;
            }
        } else {
            hit.Grid->SampleUV(hit.U, hit.V, layerId, &sample, false);
            have = true;
        }
        if (have) TakeTexel(sample.Colour, float(sample.Specular), sample.Depth, out);
    } else if (hit.Kind == 2 && hit.Face >= 0 && hit.Face < s.Faces.NValues) {
        // The current layer at the hit's face coordinates, read across the
        // face's edges like every patch sample; a face without the layer
        // reads as the neutral point, and nothing is created here (dabs
        // sample on several threads).
        scene::LayerMicroVertex point;
        s.SampleCurrentLayerPointIfAny(hit.Face, hit.S, hit.T, point);
        comms::cVec3 normal(0, 0, 1);
        s.SamplePatch(hit.Face, hit.S, hit.T, nullptr, &normal, nullptr, nullptr, nullptr, nullptr);
        float c[4];
        UnpackColor(point.Color, c);
        out.Colour[0] = c[0], out.Colour[1] = c[1], out.Colour[2] = c[2];
        // In a patch colour the fourth component is specular and opacity has its own field, unlike
        // grid texels, whose top byte is the opacity.
        out.Specular = c[3];
        out.Opacity = point.Opacity;
        out.Height = normal.Dot(point.Displacement);
    } else if (hit.Kind == 0 && hit.Mesh) {
        const voxel::CellMesh& mesh = *hit.Mesh;
        const voxel::CellMeshLayer* layer = nullptr;
        // Texture mode reads layer 0; otherwise the current layer is looked up by key among the
        // layers from 1 on.
        if (TextureFlag) {
            if (mesh.layers.Count() > 0) layer = &mesh.layers[0];
        } else {
            for (int l = 1; l < mesh.layers.Count() && !layer; ++l)
                if (mesh.layers[l].Key == layerId) layer = &mesh.layers[l];
        }
        if (!layer || hit.Triangle < 0 || hit.Triangle + 2 >= mesh.indices.Count()) return;
        float p[3][4];
        for (int k = 0; k < 3; ++k) {
            const int v = mesh.indices[hit.Triangle + k];
            float u[4] = {0, 0, 0, 0};
            if (v < layer->Colors.Count()) UnpackColor(layer->Colors[v], u);
            // Colours are weighted by their opacity before interpolation and divided by it
            // afterwards. Halfway between opaque red (255) and an empty vertex, red thus stays 255
            // at half opacity instead of darkening to 127.5. A vertex without a stored colour
            // counts as empty.
            for (int i = 0; i < 3; ++i) p[k][i] = u[i] * u[3];
            p[k][3] = u[3];
        }
        float r[4];
        for (int i = 0; i < 4; ++i) r[i] = p[0][i] + (p[1][i] - p[0][i]) * hit.W1 + (p[2][i] - p[0][i]) * hit.W2;
        if (r[3] > 0)
            for (int i = 0; i < 3; ++i) r[i] /= r[3];
        for (float& v : r) v = std::clamp(v, 0.0f, 255.0f);
        out.Colour[0] = r[0], out.Colour[1] = r[1], out.Colour[2] = r[2];
        out.Opacity = r[3] / 255.0f;
    }
}

// Starts from mid grey with zero opacity, so a miss or an unreadable hit leaves a defined, fully
// transparent sample.
void TriStorage::SampleSurface(float x, float y, CapturedTexel& out, bool textureMode) {
    out = CapturedTexel{};
    out.Height = 0, out.Depth = 0;
    out.Colour[0] = out.Colour[1] = out.Colour[2] = 128;
    out.Specular = 0, out.Opacity = 0;
    SurfaceHit hit;
    if (!Pick(x, y, hit, textureMode)) return;
    SampleHit(hit, out);
}

TriStorage& CloneSurfaceStore() {
    // Created on first use; C++ makes that initialisation happen once even when several threads
    // arrive together.
    static auto* store = new TriStorage();  // lives for the whole run
    return *store;
}

// ---- the clone tool's calls

void UpdateTriangleCapture() {
    TriStorage& t = CloneSurfaceStore();
    // Must be set before Update, since the change key reads it.
    t.TextureFlag = ui::TextureViewIsPaintReceiver();
    t.Update();
}

// False means nothing visible to copy: either no surface was hit or its paint is fully
// transparent. In both cases out is filled.
bool LookupTriangleCapture(float x, float y, CapturedTexel& out, bool textureSpace) {
    TriStorage& t = CloneSurfaceStore();
    t.SampleSurface(x, y, out, textureSpace);
    return out.Opacity > 0;
}

// Empties the store but keeps the object; with WorldTree null the next UpdateTriangleCapture
// builds it anew.
void DestroyTriangleCapture() {
    TriStorage& t = CloneSurfaceStore();
    t.ReleaseTrees();
    SpinLock::Scoped hold(&PickLock);
    t.Cache.Clear();
}

}  // namespace paint
