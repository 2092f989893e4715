/*
 * Captures the shown surfaces and volumes within a screen rectangle as at most one sample per
 * pixel, then draws the result over the view as tiles of textures. Capture projects the scene and
 * feeds triangles to RastFPreview, whose OnPixel resolves depth and writes into the shared grid.
 * pixelTable maps a pixel to its index in samples, or to -1 while the pixel is empty. The stages
 * run in the order Capture, ComputeShading, BuildTileTextures, Draw, because each reads what the
 * one before left behind. Volume cells are rasterised by parallel tasks, so updates of the grid go
 * through one process-wide spin lock.
 */
#include "paint/fill/fill_preview.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <tbb/parallel_for.h>

#include "ClassEngine/spinlock.h"
#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/stroke_geometry.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

bool FillPreviewHighlighted = false;

// One lock serves every grid. The function-local static is initialised on first use,
// thread-safely, and starts at 0.
std::atomic<uint8_t>& FillPreviewLock() {
    static std::atomic<uint8_t> lock{0};
    return lock;
}

FillPreviewGrid& FillToolPreview() {
    static auto* grid = new FillPreviewGrid();  // lives until exit
    return *grid;
}

// ---------------------------------------------------------------------------
// FillPreviewGrid

void FillPreviewGrid::Init() {
    Clear();
    // -1 means no filter. Clear leaves the filters and layerFlag alone, so values set after Init
    // survive the Clear inside BeginCapture and apply to the next Capture.
    objectFilter = materialFilter = -1;
    layerFlag = 0;
}

void FillPreviewGrid::Clear() {
    samples.Free();
    // The tiles own their textures. The handles must be released before the list is freed, since
    // no other record of them is kept here; -1 marks a texture not created yet.
    for (PreviewTile& t : tiles) {
        if (t.colourTexture != -1) comms::cRender::DeleteTexture(t.colourTexture);
        if (t.normalTexture != -1) comms::cRender::DeleteTexture(t.normalTexture);
    }
    tiles.Free();
    pixelTable.Free();
    originX = originY = width = height = 0;
    minX = minY = maxX = maxY = 0;
    shadedCount = 0;
}

// Starts an empty grid for the rectangle. When the size is refused, width and height keep the 0
// from Clear, which makes Capture stop early and SampleAt return null.
void FillPreviewGrid::BeginCapture(float x, float y, float w, float h) {
    Clear();
    const int cw = int(w), ch = int(h);
    // The product is taken in 64 bits because a 70000 by 70000 request is 4.9 billion pixels and
    // would overflow int before the limit could reject it. Past this test cw * ch fits an int.
    if (cw > 0 && ch > 0 && int64_t(cw) * ch <= (int64_t(1) << 28)) {
        width = cw;
        height = ch;
        pixelTable.AddCopies(-1, cw * ch);
        // A pixel holds at most one sample: with the whole block in place no
        // append moves the samples while the workers wait on the lock.
        samples.ReserveExact(cw * ch);
    }
    originX = int(x);
    originY = int(y);
    // The bounds start inverted, with the minimum above the maximum, so that the first stored
    // sample pulls them in. MakeTiles takes maxX < minX as nothing captured.
    minX = minY = 1000000;
    maxX = maxY = 0;
}

// Takes screen coordinates, not rectangle-relative ones, and returns null outside the rectangle or
// where nothing was drawn. The pointer refers into samples, so it must not be kept across a Clear.
FillPreviewSample* FillPreviewGrid::SampleAt(int x, int y) {
    if (pixelTable.Count() == 0) return nullptr;
    const int px = x - originX, py = y - originY;
    if (px < 0 || px >= width || py < 0 || py >= height) return nullptr;
    // Rows are stored one after another: with origin (100, 50) and width 200, pixel (103, 52) is
    // entry 3 + 2 * 200 = 403.
    const int index = pixelTable[px + py * width];
    return index >= 0 && index < samples.Count() ? &samples[index] : nullptr;
}

namespace {

constexpr int kTile = 64;
constexpr float kBehind = -1000.0f;  // the depth WorldToScreenClipped gives behind the camera

// An index without a usable entry, such as -1, one past the end or a null slot, counts as shown.
// Only an existing element with Visible off hides its faces.
template <class T>
bool ElementShown(ClassArray<T>& list, int i) {
    return i < 0 || i >= list.Count() || !list[i] || list[i]->Visible;
}

// A vertex projected for the capture: rectangle-relative pixel and depth.
struct Projected {
    comms::cVec3 p;
    bool inside;
};

// The corner's world attributes into slot k of the operation.
void SetCorner(RastFPreview& op, int k, const scene::PaintScene& s, const scene::FaceCorner& c, float scale) {
    // The same DisplayScale is applied here as in the projection, so the stored positions match
    // the points that were rasterised.
    op.positions[k] = s.Vertices[int(c.VertexIndex)].Position * scale;
    op.normals[k] = c.NormalIndex < uint32_t(s.Normals.NValues) ? s.Normals[int(c.NormalIndex)] : comms::cVec3(0, 0, 1);
    op.tangents[k] = c.Tangent;
    op.bitangents[k] = c.Bitangent;
    op.uvs[k][0] = c.U;
    op.uvs[k][1] = c.V;
    // Neutral grey, opaque. OnPixel reads corner colours only when there is neither a texel store
    // nor a face, so scene faces never show this value.
    for (float& v : op.colours[k]) v = 128.0f;
    op.colours[k][3] = 255.0f;
    op.extras[k] = 0.0f;
}

// Rasterises the triangle of corners a, b, c (indices into Corners) when one
// of them lies inside the rectangle and none behind the camera.
void RasterCorners(RastFPreview& op, const scene::PaintScene& s, const std::vector<Projected>& projected, float scale,
                   const int corner[3]) {
    comms::cVec3 p[3];
    bool inside = false;
    for (int k = 0; k < 3; ++k) {
        const Projected& v = projected[s.Corners[corner[k]].VertexIndex];
        // Tested before any corner is written to the operation. The sentinel is compared exactly,
        // which works because Capture leaves z untouched when it shifts a projected vertex.
        if (v.p.z == kBehind) return;
        inside = inside || v.inside;
        p[k] = v.p;
    }
    if (!inside) return;
    for (int k = 0; k < 3; ++k) SetCorner(op, k, s, s.Corners[corner[k]], scale);
    op.RasterizeTriangle(p[0], p[1], p[2]);
}

// Capture runs this over the whole loop first, because RasterCorners indexes Corners and the
// projected list without checks. The projected list has one entry per scene vertex, so a valid
// VertexIndex is valid there too.
bool CornerValid(const scene::PaintScene& s, int c) {
    return c >= 0 && c < s.Corners.NValues && s.Corners[c].VertexIndex < uint32_t(s.Vertices.NValues);
}

// One cell mesh of a drawn volume into the grid.
void RasterizeVoxelCell(RastFPreview op, const voxel::VolumeInstance& instance, const voxel::CellMesh& mesh, float rx,
                        float ry, float rw, float rh) {
    const voxel::VolumeBox& b = mesh.bounds;
    // A box with its minimum above its maximum holds nothing, and its corners would give a
    // meaningless screen extent.
    if (b.min[0] > b.max[0] || b.min[1] > b.max[1]) return;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    bool any = false;
    // The bits of i choose the corner: i = 5 is binary 101 and takes max x, min y, max z. The
    // screen extent of the projected corners then rejects cells outside the rectangle before their
    // triangles are visited.
    for (int i = 0; i < 8; ++i) {
        comms::cVec3 q(i & 1 ? b.max[0] : b.min[0], i & 2 ? b.max[1] : b.min[1], i & 4 ? b.max[2] : b.min[2]);
        instance.InstanceToWorld(q);
        WorldToScreenClipped(q);
        if (q.z == kBehind) continue;
        any = true;
        x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
    }
    if (!any || x1 < rx || x0 > rx + rw || y1 < ry || y0 > ry + rh) return;
    // The base colours: the result entry (key -1), read without refitting
    // (other workers read the same mesh).
    const voxel::CellMeshLayer* colours = nullptr;
    for (int i = 0; i < mesh.layers.Count(); ++i)
        if (mesh.layers[i].Key == -1) {
            colours = &mesh.layers[i];
            break;
        }
    // Rounds down to whole triangles: 8 indices give 6, so t + 2 stays inside the list.
    const int n = mesh.indices.Count() - mesh.indices.Count() % 3;
    const int vertexCount = mesh.vertices.Count();
    // face -1 marks a sample as coming from a volume. With no texel store either, OnPixel takes
    // the interpolated vertex colours, and ComputeShading later recognises the sample by the same
    // -1.
    op.face = -1;
    op.texelStore = nullptr;
    for (int t = 0; t < n; t += 3) {
        comms::cVec3 sp[3];
        bool valid = true;
        for (int k = 0; k < 3 && valid; ++k) {
            const int v = mesh.indices[t + k];
            if (v >= vertexCount) {
                valid = false;
                break;
            }
            const voxel::CellVertex& cv = mesh.vertices[v];
            comms::cVec3 w(cv.position[0], cv.position[1], cv.position[2]);
            instance.InstanceToWorld(w);
            op.positions[k] = w;
            comms::cVec3 nrm(cv.normal[0], cv.normal[1], cv.normal[2]);
            instance.InstanceDirToWorld(nrm);
            op.normals[k] = nrm;
            op.tangents[k] = op.bitangents[k] = comms::cVec3(0, 0, 0);
            op.uvs[k][0] = op.uvs[k][1] = 0.0f;
            // A vertex without an entry in the result layer falls back to opaque mid grey.
            const uint32_t c = colours && v < colours->Colors.Count() ? colours->Colors[v] : 0xFF808080u;
            UnpackColor(c, op.colours[k]);
            op.extras[k] = 0.0f;
            WorldToScreenClipped(w);
            if (w.z == kBehind) valid = false;
            // OnPixel expects rectangle-relative pixels and adds the origin back itself, so the
            // rectangle's corner is subtracted here.
            sp[k] = comms::cVec3(w.x - rx, w.y - ry, w.z);
        }
        if (!valid) continue;
        // A triangle is dropped only when all three corners lie beyond the same edge. One that
        // spans the rectangle with its corners on different sides is still rasterised.
        const bool left = sp[0].x < 0 && sp[1].x < 0 && sp[2].x < 0;
        const bool right = sp[0].x >= rw && sp[1].x >= rw && sp[2].x >= rw;
        const bool above = sp[0].y < 0 && sp[1].y < 0 && sp[2].y < 0;
        const bool below = sp[0].y >= rh && sp[1].y >= rh && sp[2].y >= rh;
        if (left || right || above || below) continue;
        // Twice the signed screen area, used for back-face culling. With y growing downwards,
        // (0,0), (10,0), (0,10) gives +100 and is skipped; swapping the last two gives -100 and is
        // drawn. Zero-area triangles are skipped as well, while scene faces get no such test.
        if ((sp[1].x - sp[0].x) * (sp[2].y - sp[0].y) - (sp[1].y - sp[0].y) * (sp[2].x - sp[0].x) >= 0) continue;
        op.RasterizeTriangle(sp[0], sp[1], sp[2]);
    }
}

}  // namespace

// Fills the grid from the current scene and lays out its tiles, but creates no textures. Scene
// faces are rasterised serially first and volumes in parallel afterwards; the depth test in
// OnPixel decides between them.
void FillPreviewGrid::Capture(float x, float y, float w, float h) {
    scene::PaintScene& s = scene::AppScene;
    const float scale = s.DisplayScale;
    // Every vertex projected once.
    std::vector<Projected> projected(size_t(std::max(0, s.Vertices.NValues)));
    for (int i = 0; i < s.Vertices.NValues; ++i) {
        comms::cVec3 p = s.Vertices[i].Position * scale;
        WorldToScreenClipped(p);
        if (p.z != kBehind) p.x += 0.5f, p.y += 0.5f;
        Projected& v = projected[size_t(i)];
        // The test is half-open, so a vertex exactly on the right or bottom edge belongs to the
        // neighbouring rectangle.
        v.inside = p.z != kBehind && x <= p.x && p.x < x + w && y <= p.y && p.y < y + h;
        v.p = comms::cVec3(p.x - x, p.y - y, p.z);
    }

    BeginCapture(x, y, w, h);
    if (width <= 0 || height <= 0) return;

    RastFPreview op;
    op.target = this;
    op.model = &s;
    op.offsetX = originX;
    op.offsetY = originY;
    op.width = width;
    op.height = height;

    std::vector<int> loop;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        scene::FacePatch& face = s.Faces[f];
        if (!face.Visible || !ElementShown(s.SubObjects, face.SubObject) || !ElementShown(s.Materials, face.Material))
            continue;
        // The filters narrow what is already shown: a hidden object stays out of the preview even
        // when objectFilter names it.
        if (objectFilter != -1 && face.SubObject != objectFilter) continue;
        if (materialFilter != -1 && face.Material != materialFilter) continue;
        loop.clear();
        bool valid = true;
        scene::ForEachLoopEntry(s, f, [&](int c) {
            valid = valid && CornerValid(s, c);
            loop.push_back(c);
        });
        if (!valid || loop.size() < 3) continue;
        op.face = f;
        op.flip = false;
        scene::MicroVertexGrid* store = face.TexelList ? s.GetRenderTargetGrid(face.RenderTarget) : nullptr;
        if (face.TexelList) {
            // Texel mode: a fan over the corner loop.
            if (!store) continue;
            op.texelStore = store;
            op.patchColumnsF = op.patchRowsF = 0.0f;
            op.patchColumns = op.patchRows = 0;
            // For corners 0 to 3 this gives (0, 1, 2) and (0, 2, 3).
            for (size_t k = 2; k < loop.size(); ++k) {
                const int tri[3] = {loop[0], loop[k - 1], loop[k]};
                RasterCorners(op, s, projected, scale, tri);
            }
        } else if (loop.size() == 5 && face.MicroVertices && face.Width > 0 && face.Height > 0) {
            // Point mode: the patch corners (0, 0), (W, 0), (W, H), (0, H).
            op.texelStore = nullptr;
            op.patchColumnsF = float(face.Width);
            op.patchRowsF = float(face.Height);
            op.patchColumns = face.Width;
            op.patchRows = face.Height;
            bool inside = false;
            for (int k = 0; k < 4; ++k) inside = inside || projected[s.Corners[loop[size_t(k)]].VertexIndex].inside;
            if (!inside) continue;
            const int first[3] = {loop[0], loop[1], loop[3]};
            // The second half starts at the opposite corner (W, H), so its weights run backwards
            // and flip restores them. At loop[3], which is (0, H), d is 1 and e is 0, giving s = 1
            // - 1 = 0 and t = 1 - 0 = 1.
            const int second[3] = {loop[2], loop[3], loop[1]};
            RasterCorners(op, s, projected, scale, first);
            op.flip = true;
            RasterCorners(op, s, projected, scale, second);
        }
    }

    // The drawn volumes, one task per cell.
    if (ui::ShowVoxelsInPaintRoom && ui::opt::ShowBetaTools && layerFlag == 0) {
        struct Job {
            const voxel::VolumeInstance* instance;
            const voxel::CellMesh* mesh;
        };
        std::vector<Job> jobs;
        for (const voxel::VolumeInstance& instance : voxel::VisibleInstances) {
            voxel::VolumeObject* volume = instance.volume;
            if (!volume) continue;
            voxel::VolumeObject::CellTable::Iterator it;
            volume->cells.Begin(it);
            while (voxel::VoxelCell** slot = volume->cells.NextValue(it))
                if (*slot && (*slot)->mesh && (*slot)->mesh->indices.Count() >= 3) jobs.push_back({&instance, (*slot)->mesh});
        }
        const float rx = float(originX), ry = float(originY), rw = float(width), rh = float(height);
        // The operation is passed by value, so each task overwrites corner data in its own copy.
        // Only the grid behind op.target is shared. The jobs hold bare pointers, so the instances
        // and meshes must stay in place until parallel_for returns.
        tbb::parallel_for(size_t(0), jobs.size(), [&](size_t i) {
            RasterizeVoxelCell(op, *jobs[i].instance, *jobs[i].mesh, rx, ry, rw, rh);
        });
    }
    MakeTiles();
}

// Covers the bounds of the stored samples with tiles and keeps only those that contain a sample,
// so empty regions cost no texture.
void FillPreviewGrid::MakeTiles() {
    if (maxX < minX || samples.Count() == 0) return;
    // Rounds up over inclusive bounds: minX 10 and maxX 73 span 64 pixels and give 127 / 64 = 1
    // column, while maxX 74 gives 128 / 64 = 2.
    const int columns = (maxX - minX + kTile) / kTile;
    const int rows = (maxY - minY + kTile) / kTile;
    std::vector<int> counts(size_t(columns) * size_t(rows), 0);
    for (const FillPreviewSample& p : samples) {
        const int cx = (p.x - minX) / kTile, cy = (p.y - minY) / kTile;
        if (cx >= 0 && cx < columns && cy >= 0 && cy < rows) ++counts[size_t(cy) * size_t(columns) + size_t(cx)];
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (counts[size_t(r) * size_t(columns) + size_t(c)] != 0)
                tiles.Add(PreviewTile{-1, -1, minX + kTile * c, minY + kTile * r, kTile, kTile});
}

// Replaces normalColour with a normal derived from the positions of neighbouring pixels, including
// the detail normal that OnPixel stored for texel faces. It has to run after the capture is
// complete, since it needs all four neighbours.
void FillPreviewGrid::ComputeShading() {
    shadedCount = samples.Count();
    for (FillPreviewSample& p : samples) {
        FillPreviewSample* l = SampleAt(p.x - 1, p.y);
        FillPreviewSample* r = SampleAt(p.x + 1, p.y);
        FillPreviewSample* u = SampleAt(p.x, p.y - 1);
        FillPreviewSample* d = SampleAt(p.x, p.y + 1);
        // A missing neighbour is replaced by the sample itself. The difference then spans one
        // pixel instead of two, and with both sides missing it spans none.
        if (!l) l = &p;
        if (!r) r = &p;
        if (!u) u = &p;
        if (!d) d = &p;
        const float dx = float(r->x - l->x), dy = float(d->y - u->y);
        // Divides by the real distance: 2 between two neighbours gives 0.5, 1 at an edge gives 1.
        // For a distance of 0 the factor stays 0, which avoids a division by zero.
        const float ax = dx > 0 ? 1.0f / dx : dx, ay = dy > 0 ? 1.0f / dy : dy;
        const comms::cVec3 tx = (r->position2 - l->position2) * ax;
        const comms::cVec3 ty = (d->position2 - u->position2) * ay;
        comms::cVec3 n(tx.y * ty.z - tx.z * ty.y, tx.z * ty.x - tx.x * ty.z, tx.x * ty.y - tx.y * ty.x);
        n.Normalize();
        // Volume samples get a shortened normal, so their encoded channels stay between about 20
        // and 236 instead of 1 and 255.
        if (p.face == -1) n = n * 0.85f;
        // The normal is stored negated: a component of 1 becomes 1, 0 becomes 128 and -1 becomes
        // 255. Coverage travels in alpha, separately from the alpha of outputColour.
        float c[4] = {128.0f - 127.0f * n.x, 128.0f - 127.0f * n.y, 128.0f - 127.0f * n.z, float(p.coverage)};
        for (int k = 0; k < 3; ++k) c[k] = c[k] < 0.0f ? 0.0f : (c[k] > 255.0f ? 255.0f : c[k]);
        p.normalColour = PackColor(c);
    }
}

// Can be called again after the samples change, since it deletes each tile's old textures first.
// Without a renderer it does nothing and the handles remain as they were.
void FillPreviewGrid::BuildTileTextures() {
    if (tiles.Count() == 0 || !comms::cRender::GetRenderer()) return;
    comms::cImage colour, normal;
    colour.Create(comms::cImage::Rgba8, kTile, kTile, 1, 1);
    normal.Create(comms::cImage::Rgba8, kTile, kTile, 1, 1);
    auto* cp = reinterpret_cast<uint32_t*>(colour.data);
    auto* np = reinterpret_cast<uint32_t*>(normal.data);
    for (PreviewTile& t : tiles) {
        if (t.colourTexture != -1) comms::cRender::DeleteTexture(t.colourTexture);
        if (t.normalTexture != -1) comms::cRender::DeleteTexture(t.normalTexture);
        // The two images are reused for every tile, so they are zeroed each time; otherwise pixels
        // without a sample would show the previous tile.
        std::fill(cp, cp + kTile * kTile, 0u);
        std::fill(np, np + kTile * kTile, 0u);
        for (int j = 0; j < kTile; ++j)
            for (int k = 0; k < kTile; ++k)
                if (const FillPreviewSample* p = SampleAt(t.x + k, t.y + j)) {
                    // Swaps the red and blue bytes and keeps alpha and green: 0xFF102030 becomes
                    // 0xFF302010. The normal colour is copied unchanged.
                    const uint32_t c = p->outputColour;
                    // The colour texture takes red first.
                    cp[j * kTile + k] = (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
                    np[j * kTile + k] = p->normalColour;
                }
        // With a sampler state of their own: a texture without one is never bound.
        t.colourTexture = comms::RenderSystem::CreateTextureClamped(colour);
        t.normalTexture = comms::RenderSystem::CreateTextureClamped(normal);
    }
}

// The offset moves the whole preview without a new capture, because tile positions are kept in
// screen coordinates. The return value is the number of tiles, not of those drawn: tiles still
// lacking textures are skipped but counted.
int FillPreviewGrid::Draw(int dx, int dy) {
    namespace RS = comms::RenderSystem;
    if (!comms::cRender::GetRenderer()) return tiles.Count();
    RS::SetDepthTest(false);
    if (tiles.Count() == 0) return 0;
    // What others queued is drawn with their own shaders first.
    RS::FlushAll();
    static int shader = -2;
    // -2 means not looked up yet. A failed lookup returning -1 is remembered too, so the lookup is
    // not repeated every frame.
    if (shader == -2) shader = RS::GetScreenShader("preview_fill");
    // Pixels without a sample are transparent: the view shows through them.
    static int blend = -2;
    if (blend == -2)
        blend = comms::cRender::CreateBlendState(comms::BlendSrcAlpha, comms::BlendInvSrcAlpha, comms::BlendAdd, 0xF);
    comms::cRender::PushBlendState();
    comms::cRender::SetBlendState(blend);
    RS::SetShaderOverride(shader);
    if (shader >= 0) {
        RS::SetShader(shader);
        scene::SetSceneShaderConstants(shader, 1.0f);
    }
    const int s0 = shader >= 0 ? comms::cRender::GetShaderSampler(shader, "s_Sampler0") : -1;
    const int s1 = shader >= 0 ? comms::cRender::GetShaderSampler(shader, "s_Sampler1") : -1;
    for (const PreviewTile& t : tiles) {
        const int w = t.colourTexture != -1 ? RS::GetTextureWidth(t.colourTexture) : 0;
        const int h = t.colourTexture != -1 ? RS::GetTextureHeight(t.colourTexture) : 0;
        if (w <= 0 || h <= 0) continue;
        RS::SetTexture(s0, t.colourTexture);
        RS::SetTexture(s1, t.normalTexture);
        // y0 is the bottom edge and the rectangle extends upwards from it: a tile at y 128 with
        // height 64 and dy 0 runs from 192 to 128.
        const float x0 = float(dx + t.x), y0 = float(dy + t.y + h);
        const float rect[4] = {x0, y0, x0 + float(w), y0 - float(h)};
        // The tile's first row at its top: the shader turns v over.
        const float uv[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        RS::QueueScreenRectUVColor(rect, uv, 0.0f, 0xFFFFFFFFu);
        // Each tile has its own textures, so its rectangle must be drawn before the next pass
        // through the loop binds others.
        RS::FlushAll();
    }
    RS::ResetShaderOverride();
    comms::cRender::PopBlendState();
    return tiles.Count();
}

// ---------------------------------------------------------------------------
// RastFPreview

RastFPreview::RastFPreview() {
    for (int i = 0; i < 3; ++i) {
        positions[i] = normals[i] = tangents[i] = bitangents[i] = comms::cVec3(0, 0, 0);
    }
}

namespace {

inline comms::cVec3 Blend(const comms::cVec3 c[3], float g, float d, float e) {
    return c[0] * g + c[1] * d + c[2] * e;
}

inline uint8_t ToByte(float v) {
    // Written as a negated comparison so that NaN also becomes 0. Other values are truncated:
    // 127.5 gives 127.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255 : uint8_t(v);
}

}  // namespace

// x and y are relative to the rectangle; d and e are the weights of corners 1 and 2, and corner 0
// gets the rest. The colour source depends on the operation: the texel store if set, else the face
// patch, else the corner colours.
void RastFPreview::OnPixel(int x, int y, float depth, float d, float e) {
    if (x < 0 || x >= width || y < 0 || y >= height || !target) return;
    const int p = x + y * width;

    // The record is made first, from this operation's own data; only the
    // update of the shared grid runs under the lock.
    FillPreviewSample r{};
    // s and t run from 0 to 1 over the whole patch, whichever of its two triangles the pixel is
    // in. The uvs and positions use d and e directly, because they are blended from this
    // triangle's own corners.
    const float s = flip ? 1.0f - d : d;
    const float t = flip ? 1.0f - e : e;
    const float g = 1.0f - d - e;
    uint8_t alpha = 255;
    r.depth = depth;

    comms::cVec3 normal = Blend(normals, g, d, e);
    normal.Normalize();
    const float u = g * uvs[0][0] + d * uvs[1][0] + e * uvs[2][0];
    const float v = g * uvs[0][1] + d * uvs[1][1] + e * uvs[2][1];
    r.u = u;
    r.v = v;
    uint32_t colour = 0x808080;

    scene::PaintScene& paintModel = model ? *model : scene::AppScene;
    if (texelStore) {
        comms::cVec3 tangent = Blend(tangents, g, d, e);
        comms::cVec3 bitangent = Blend(bitangents, g, d, e);
        tangent.Normalize();
        bitangent.Normalize();
        scene::GridTexel texel{};
        texelStore->SampleComposite(u, v, &texel);
        const uint32_t c = texel.Colour;
        alpha = uint8_t(c >> 24);
        // The top byte of the colour carries specular here, so the texel's own alpha is kept in
        // alpha and ends up in coverage.
        colour = (c & 0x00FFFFFFu) | (uint32_t(uint8_t(texel.Specular)) << 24);
        float n[2] = {0, 0};
        texelStore->SampleNormal(n, u, v);
        // Rebuilds the third component of a unit normal: (0.6, 0) gives 0.8. For an overlong pair
        // such as (0.8, 0.8) the term is -0.28, and the clamp keeps the square root defined.
        const float nz = std::sqrt(std::fmax(0.0f, 1.0f - n[0] * n[0] - n[1] * n[1]));
        const comms::cVec3 detail = normal * nz - tangent * n[0] - bitangent * n[1];
        r.normalColour = PackColor(detail.x * 127.0f + 128.0f, detail.y * 127.0f + 128.0f,
                                   detail.z * 127.0f + 128.0f, float(c >> 24));
    } else if (face >= 0) {
        paintModel.SampleFacePatch(face, s, t, nullptr, nullptr, &colour, &alpha);
    } else {
        float c[4];
        for (int k = 0; k < 4; ++k)
            c[k] = colours[0][k] + (colours[1][k] - colours[0][k]) * d + (colours[2][k] - colours[0][k]) * e;
        colour = PackColor(c);
        // The stored normal of a volume sample has half length, so code that reads it must not
        // assume a unit vector.
        normal = normal * 0.5f;
    }

    const comms::cVec3 position = Blend(positions, g, d, e);
    const int column = scene::CellOf(s * patchColumnsF);
    const int row = scene::CellOf(t * patchRowsF);
    r.column = int16_t(column);
    r.row = int16_t(row);
    r.face = face;

    const bool withMask = target->layerFlag != 0;
    if (withMask) {
        uint8_t extra = 0;
        if (texelStore) {
            scene::TileLayerTexel layer{};
            texelStore->SampleUV(u, v, paintModel.CurrentLayerId, &layer, false);
            extra = uint8_t(layer.Colour >> 24);
        } else if (face >= 0) {
            scene::FaceLayerBlock* block = GetCurrentLayerData(paintModel, face, false);
            // The range test keeps the index within the patch's columns * rows cells. A pixel on
            // the far edge can have s = 1, where s * patchColumnsF equals the column count itself.
            if (block && block->Data && column >= 0 && column < patchColumns && row >= 0 && row < patchRows)
                extra = ToByte(block->Data[row * patchColumns + column].Opacity * 255.0f);
        } else {
            extra = ToByte(extras[0] + (extras[1] - extras[0]) * d + (extras[2] - extras[0]) * e);
        }
        r.mask = extra;
    }

    r.baseColour = colour;
    r.outputColour = colour;
    r.normal = normal;
    r.position = position;
    r.position2 = position;
    r.coverage = alpha;
    const int sx = x + offsetX, sy = y + offsetY;
    r.x = int16_t(sx);
    r.y = int16_t(sy);

    SpinLock::Scoped lock(&FillPreviewLock());
    FillPreviewGrid& grid = *target;
    // The pixel was checked against the operation's own size above; this checks it against the
    // grid's table, so an operation set up for a larger rectangle cannot write past it.
    if (p >= grid.pixelTable.Count()) return;
    int32_t index = grid.pixelTable[p];
    // The first hit on a pixel appends a placeholder at the empty depth, so first and later hits
    // go through the same depth comparison. Lookup, append and table update must stay under one
    // lock, or two workers could each add a sample for the same pixel.
    if (index < 0 || index >= grid.samples.Count()) {
        FillPreviewSample fresh{};
        fresh.depth = kPreviewEmptyDepth;
        fresh.face = -1;
        index = grid.samples.Add(fresh);
        grid.pixelTable[p] = index;
    }
    FillPreviewSample& stored = grid.samples[index];
    if (stored.depth < depth) return;  // the nearer sample stays; an equal depth replaces
    // A capture without a layer has no mask of its own, so the value already stored for the pixel
    // is carried over before the record is replaced.
    if (!withMask) r.mask = stored.mask;
    stored = r;
    if (sx < grid.minX) grid.minX = sx;
    if (sy < grid.minY) grid.minY = sy;
    if (sx > grid.maxX) grid.maxX = sx;
    if (sy > grid.maxY) grid.maxY = sy;
}

// Compares what the matrices do rather than their elements. A rotation moves a probe by about 50
// times its angle, so roughly 0.00002 radians already reaches the 0.001 limit.
bool SameTransformOnProbes(const comms::cMat4& a, const comms::cMat4& b) {
    // The probes 50 units out along each axis; a transform counts as the same
    // while every probe lands within 0.001 of where the other puts it, so
    // rounding noise of an unchanged camera does not count as a move.
    static const comms::cVec3 kProbes[6] = {{50, 0, 0}, {0, 50, 0}, {0, 0, 50}, {-50, 0, 0}, {0, -50, 0}, {0, 0, -50}};
    auto place = [](const comms::cMat4& m, const comms::cVec3& p) {
        const comms::cVec4 q = m.TransformPoint(p);
        // The perspective divide is skipped for w = 1, where it changes nothing, and for w = 0,
        // where it would divide by zero.
        return q.w == 1.0f || q.w == 0.0f ? comms::cVec3(q.x, q.y, q.z) : comms::cVec3(q.x / q.w, q.y / q.w, q.z / q.w);
    };
    for (const comms::cVec3& p : kProbes) {
        const comms::cVec3 d = place(a, p) - place(b, p);
        // Compares squared lengths, so 0.001 becomes 0.000001. The negated form makes a NaN
        // distance count as a difference.
        if (!(d.x * d.x + d.y * d.y + d.z * d.z <= 0.000001f)) return false;
    }
    return true;
}

}  // namespace paint
