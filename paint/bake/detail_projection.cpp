// The detail projection of the retopology merge: the detail of the scene
// (the voxel volumes, else the current paint model) is searched along the
// normal of every texel and micro-vertex of a new, coarse paint model and
// written into its layers as depth (or a packed normal), colour and
// specular. The per-face body runs on the paint model's parallel face loop;
// it reads the source, the face-box index, the voxel surface index and the
// texture table, and writes only its own face's texels and micro-vertices.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "scene/mesh/triangulate.h"
#include "comms/core/log.h"
#include "paint/bake/bake_tool.h"
#include "paint/layers/layers.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/picture_sampling.h"
#include "scene/mesh/aux_mesh_cache.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/picks/ray_tests.h"
#include "scene/mesh/surface_frames.h"
#include "ui/options/option_values.h"
#include "voxel/tool/bake_sources.h"
#include "voxel/brush/bake_surface.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/room_services.h"
#include "voxel/core/scene_probes.h"
#include "voxel/render/bake_materials.h"
#include "voxel/layers/vox_tree.h"
#include "voxel/core/volume.h"
#include "voxel/tool/voxel_tool.h"

namespace paint {

using comms::cVec3;
using scene::FacePatch;
using scene::PaintScene;

// DetectProjectionSources sets these two flags, and the workers read them at every texel and
// micro-vertex. They have to stay unchanged while a face pass runs.
bool ProjectFromPaintModel = false;
bool ProjectFromVoxels = false;
bool ProjectionOcclusion = false;
float ProjectionOcclusionRadius = 1.0f;

namespace {

// Opaque mid-grey, written as the colour of a depth entry when the hit supplies depth but no
// colour or normal of its own.
constexpr uint32_t kGrey = 0xFF808080u;
// Caps how many surface contributions are handled at one texel or micro-vertex; later ones in the
// list are ignored.
constexpr int kMaxSamples = 16;
constexpr int kMaxTexelFaceEntries = 16;

// What one projection shares with its workers; set on the main thread
// before the face pass and only read during it.
struct Projection {
    // The scenes, the tool, the pairs and the face boxes are borrowed pointers. ProjectDetail owns
    // or receives what they point to and clears them all at its end by assigning a fresh
    // Projection.
    PaintScene* source = nullptr;
    PaintScene* target = nullptr;
    const BakeTextureTool* tool = nullptr;
    // With normals set, texel hits store a packed normal and a depth of zero. Otherwise they store
    // the offset along the texel's normal.
    bool normals = false;
    bool preferOuter = false;
    bool occlusion = false;
    float occlusionRadius = 1.0f;
    float scanIn = 12.0f, scanOut = 12.0f;
    int depthLayer = -1, colourLayer = -1;
    std::vector<VolumeLayerPair>* pairs = nullptr;
    scene::AuxMeshCache* boxes = nullptr;
    std::vector<char> targetLayers;  // by id: the target has the layer
};
// One instance for the whole process, because ProjectFaceDetail receives nothing but a face
// number. Two projections can therefore not run at the same time.
Projection g;

// Negative and too large ids answer false, so a layer setting of -1 ("none") can be passed
// straight through the block and cursor lookups.
bool KnownLayer(int id) { return id >= 0 && id < int(g.targetLayers.size()) && g.targetLayers[size_t(id)]; }

void NoteTargetLayers(PaintScene& t) {
    // One slot more than the highest id, so that kMaxLayerId itself is a valid index.
    g.targetLayers.assign(size_t(scene::kMaxLayerId) + 1, 0);
    for (int i = 0; i < t.Layers.NValues; ++i)
        if (t.Layers[i] && t.Layers[i]->LayerID >= 0 && t.Layers[i]->LayerID <= scene::kMaxLayerId)
            g.targetLayers[size_t(t.Layers[i]->LayerID)] = 1;
}

// Takes its argument by value, so the caller's vector keeps its length.
cVec3 Unit(cVec3 v) {
    v.Normalize();
    return v;
}

// Broken links give the origin instead of a read outside the arrays. The vertex index is compared
// unsigned, so a marker such as 0xFFFFFFFF fails the same test as any other index past the end.
cVec3 CornerPosition(const PaintScene& s, int corner) {
    if (corner < 0 || corner >= s.Corners.NValues) return cVec3(0, 0, 0);
    const uint32_t v = s.Corners[corner].VertexIndex;
    return v < uint32_t(s.Vertices.NValues) ? s.Vertices[int(v)].Position : cVec3(0, 0, 0);
}

// Like CornerPosition, but a missing normal becomes +Z, so that blending and normalising it still
// gives a direction.
cVec3 CornerNormal(const PaintScene& s, int corner) {
    if (corner < 0 || corner >= s.Corners.NValues) return cVec3(0, 0, 1);
    const uint32_t n = s.Corners[corner].NormalIndex;
    return n < uint32_t(s.Normals.NValues) ? s.Normals[int(n)] : cVec3(0, 0, 1);
}

// The largest step between successive corners of the face's loop,
// continued through the loop of the imported polygon the face stands for.
float FaceReach(const PaintScene& s, int face) {
    // For a face without an imported polygon and with corners (0,0), (3,0), (3,1), (0,1), the
    // steps are 3, 1 and 3, so the result is 3. Fewer than two corners give 0. The polygon's
    // corners are appended to the same loop, so the step from the face's last corner to the
    // polygon's first one counts as well.
    DynArray<int> loop;
    s.GetFaceCorners(face, loop);
    const int polygon = face < s.FaceIndexMap.NValues ? s.FaceIndexMap[face] : -1;
    if (polygon >= 0) {
        UniHash<int, int>::Iterator it;
        s.PolygonCorners.BeginKey(polygon, it);
        while (const int* c = s.PolygonCorners.NextValue(it)) loop.Add(*c);
    }
    float longest = 0;
    for (int i = 1; i < loop.NValues; ++i)
        longest = std::max(longest, (CornerPosition(s, loop[i]) - CornerPosition(s, loop[i - 1])).Length());
    return longest;
}

// A layer's texel entries on one face: one cursor per layer touched.
class LayerCursors {
public:
    // Holds the grid by reference and belongs to one call of ProjectTexelFace. Each face, and so
    // each worker, has cursors of its own.
    explicit LayerCursors(scene::MicroVertexGrid& grid) : grid_(grid) {}
    scene::TileLayerTexel* At(int layerId, int x, int y) {
        // Layers the target lacks are refused before a cursor is made for them. Callers must
        // expect null here and also when the tile gives no entry.
        if (!KnownLayer(layerId)) return nullptr;
        scene::TileCursor* c = nullptr;
        for (auto& e : cursors_)
            if (e.LayerId == layerId) c = &e;
        // Growing the vector can move the cursors, so this pointer is good for the current call
        // only and is looked up again by layer id each time. Few layers are touched per face,
        // which keeps the linear search short.
        if (!c) c = &cursors_.emplace_back(layerId);
        if (!grid_.GetTileLocked(*c, x, y, true, true, false) || !c->Entry) return nullptr;
        return &c->Sample();
    }

private:
    scene::MicroVertexGrid& grid_;
    std::vector<scene::TileCursor> cursors_;
};

// Only the low eight bits of alpha survive: 255 gives an opaque colour, but 256 would wrap to 0.
// Callers clamp first.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | (alpha & 0xFFu) << 24; }

// The top byte means different things to the two callers: texel entries put the contribution's
// weight there, micro-vertices its specular.
uint32_t SampleColour(const voxel::SurfaceContribution& c, uint32_t top) {
    return WithAlpha(PackColor(std::clamp(c.colour[0], 0.0f, 255.0f), std::clamp(c.colour[1], 0.0f, 255.0f),
                               std::clamp(c.colour[2], 0.0f, 255.0f), 0.0f),
                     top);
}

// Clamps, then cuts off the fraction, so 127.9 becomes 127. Without the clamp, converting a float
// outside the byte's range would be undefined.
uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 255.0f)); }

// The pair a colour sample goes to: the first pair of its volume, or the
// first pair at all for a sample with a layer of its own.
VolumeLayerPair* PairOf(const voxel::SurfaceContribution& c) {
    if (!g.pairs || g.pairs->empty()) return nullptr;
    // A sample with its own layer is written to that layer, not to the pair's. The pair returned
    // here then serves only to be marked as used.
    if (c.layer != -1) return &g.pairs->front();
    for (VolumeLayerPair& p : *g.pairs)
        if (p.volume == c.volume) return &p;
    // The volume has no pair, and the callers drop the sample.
    return nullptr;
}

// Several workers may mark the same pair at once. Relaxed order is enough, because the flag only
// ever goes to true here and no other data is published through it.
void MarkUsed(VolumeLayerPair& p) { p.used.store(true, std::memory_order_relaxed); }

// The picture of a plain source face's render target (see
// BakeTextureTool::SampleTargetPicture).
bool TargetPicture(int renderTarget, float u, float v, uint32_t& colour) {
    // False without a tool or for a render target outside the texture table; the texel caller then
    // keeps the grey it has already written.
    return g.tool && g.tool->SampleTargetPicture(renderTarget, u, v, colour);
}

// The unit normal of the voxel surface out of the matter at a hit: against
// the field's gradient, the hit's own normal turned outwards where the field
// is flat.
cVec3 OutwardNormal(const voxel::SurfaceHit& h) {
    // The gradient points into the matter, hence the minus in the return.
    cVec3 inward = voxel::ProbeInstancesGradient(h.point.x, h.point.y, h.point.z, 0.5f);
    // Written as a negated comparison so that a NaN gradient takes the fallback as well as a zero
    // one.
    if (!(inward.LengthSq() > 0)) inward = h.normal;
    return Unit(-inward);
}

// face stays -1 until the ray finds one. uv addresses the hit in the texture, st in the face's own
// patch; texel and plain faces are read by uv, micro-vertex faces by st.
struct SourceHit {
    cVec3 point{0, 0, 0}, normal{0, 0, 0};
    int face = -1;
    float uv[2] = {0, 0}, st[2] = {0, 0};
};

// The source paint model along the normal: the candidate faces of the
// segment, then the bake ray over them within reach.
bool SearchSource(const cVec3& P, const cVec3& N, float reach, SourceHit& hit) {
    // Without face boxes or a source there is nothing to search, and the caller treats that like a
    // miss.
    if (!g.boxes || !g.source) return false;
    SmallArray64 candidates;
    // The segment runs along N around P and is bounded by the scan depths. It only narrows down
    // the faces; the ray cast below decides on the actual hit.
    g.boxes->CollectFacesAlongSegment(P, N, g.scanIn, g.scanOut, candidates);
    if (candidates.Count() == 0) return false;
    DynArray<int> faces;
    for (int i = 0; i < candidates.Count(); ++i) faces.Add(int(candidates[i]));
    if (!g.source->CastBakeRay(P, N, hit.point, hit.face, hit.st, faces, g.preferOuter, hit.uv, &hit.normal, reach))
        return false;
    // The face number is checked here because the callers index the source's Faces with it
    // directly.
    return hit.face >= 0 && hit.face < g.source->Faces.NValues;
}

// ---- faces with a texel patch

void ProjectTexelFace(PaintScene& T, int face, float reach, float k) {
    const FacePatch& patch = T.Faces[face];
    scene::MicroVertexGrid* grid = T.GetRenderTargetGrid(patch.RenderTarget);
    if (!grid || grid->Width <= 0 || grid->Height <= 0) return;
    // Faces with more than kMaxTexelFaceEntries corner entries are left out altogether, before any
    // triangulation.
    if (T.FaceCorners.Count(face) > kMaxTexelFaceEntries) return;
    app::TriangulatedPolygon polygon;
    T.AppendFaceTriangles(polygon, face, false);
    std::vector<int> triangles(polygon.triangles.begin(), polygon.triangles.end());
    // Rounds down to whole triangles: 8 indices give 6, that is two triangles.
    const int count = int(triangles.size()) / 3 * 3;
    if (count == 0) return;
    LayerCursors cursors(*grid);
    voxel::SurfaceContributionList samples;
    const scene::FaceTexel* texels = patch.TexelList->Texels();
    for (int i = 0; i < patch.TexelList->Count; ++i) {
        const int x = texels[i].X, y = texels[i].Y;
        scene::TileLayerTexel* depth = cursors.At(g.depthLayer, x, y);
        // The depth entry is the anchor of a texel. If the depth layer is -1 or unknown to the
        // target, the texel is skipped entirely, colour included.
        if (!depth) continue;
        // Half a texel is added to sample at the centre: column 3 of a grid 8 wide gives u = 3.5 /
        // 8 = 0.4375.
        const float u = (float(x) + 0.5f) / float(grid->Width), v = (float(y) + 0.5f) / float(grid->Height);
        cVec3 P, N;
        grid->PointAtUV(u, v, triangles.data(), count, P, N);
        const cVec3 n = Unit(cVec3(texels[i].Normal[0], texels[i].Normal[1], texels[i].Normal[2]));
        // N, from the triangles, is the direction of the search; n, stored in the texel, is the
        // direction in which depth is measured. Where the triangles give no normal, n serves for
        // both.
        if (N.LengthSq() <= 0) N = n;
        // From here on P is in the scaled space that the searches work in; offsets are divided by
        // k again before they are stored.
        P = P * k;
        // Packs a direction for this texel's place on the face. Every caller hands it the outward
        // normal negated, so a new branch has to keep that sign.
        auto encode = [&](const cVec3& normal) { return grid->NormalColourAtUV(u, v, triangles.data(), count, normal); };
        auto colourEntry = [&]() { return g.colourLayer >= 0 ? cursors.At(g.colourLayer, x, y) : nullptr; };

        // Distance of the voxel hit, later the reach of the paint model search. FLT_MAX means no
        // voxel hit and so no limit.
        float found = FLT_MAX;
        if (ProjectFromVoxels) {
            voxel::SurfaceHit h;
            if (voxel::PickBakeSurface(P, N, 3.0f * reach, h, true)) {
                found = (h.point - P).Length();
                const cVec3 outward = OutwardNormal(h);
                if (g.normals) {
                    // In normal mode the relief lives in the colour, so the depth is zeroed below.
                    // The specular byte is free to carry the openness: 0.5 becomes 127, and 0 is
                    // written when occlusion is off.
                    depth->Colour = encode(-outward);
                    depth->Specular = g.occlusion ? Byte(255.0f * voxel::SurfaceOpennessAt(h.point, g.occlusionRadius))
                                                  : 0;
                    depth->Depth = 0;
                } else {
                    // A signed offset along the texel's normal, not the distance to the hit. With
                    // k = 2, a hit 0.6 along n is stored as 0.3, and a hit behind the face comes
                    // out negative.
                    depth->Depth = (h.point - P).Dot(n) / k;
                    depth->Colour = kGrey;
                    depth->Specular = 0;
                }
                // With pairs, every contributing volume writes to its own layer. Without them, a
                // single blended colour goes to the colour layer.
                if (g.pairs && !g.pairs->empty()) {
                    samples.Clear();
                    cVec3 blended = outward;
                    voxel::CollectSurfaceContributions(h.point, samples, blended, &h);
                    for (int s = 0; s < samples.Count() && s < kMaxSamples; ++s) {
                        const voxel::SurfaceContribution& c = samples[s];
                        VolumeLayerPair* pair = PairOf(c);
                        if (!pair) continue;
                        // The contribution's own layer wins; -1 sends it to the layer paired with
                        // its volume.
                        const int layer = c.layer != -1 ? c.layer : pair->layerId;
                        if (scene::TileLayerTexel* e = cursors.At(layer, x, y)) {
                            // The weight becomes the entry's alpha: 0.5 gives 127. Where two
                            // contributions share a layer, the later one overwrites the earlier.
                            e->Colour = SampleColour(c, uint32_t(std::clamp(c.weight, 0.0f, 1.0f) * 255.0f));
                            e->Specular = Byte(c.specular);
                        }
                        // Marked even when no entry could be had, since the pair did receive a
                        // sample. DropUnusedVolumeLayers goes by this mark.
                        MarkUsed(*pair);
                    }
                    // The blended normal goes into the depth entry in both modes.
                    if (blended.LengthSq() > 0) depth->Colour = encode(Unit(-blended));
                } else if (scene::TileLayerTexel* c = colourEntry()) {
                    int specular = 0;
                    cVec3 bent = outward;
                    c->Colour = voxel::BlendSurfaceColor(h.point, &specular, &bent, &h);
                    c->Specular = Byte(float(specular));
                    // Replaces the grey or the plain hit normal written above, unless the blend
                    // returned a zero vector that has no direction to encode.
                    if (bent.LengthSq() > 0) depth->Colour = encode(Unit(-bent));
                }
            }
        }
        if (!ProjectFromPaintModel) continue;
        SourceHit hit;
        if (!SearchSource(P, N, found, hit)) continue;
        // Provisional values from the geometry of the hit. The branches below replace those parts
        // for which the source face has stored data.
        depth->Depth = g.normals ? 0.0f : (hit.point - P).Dot(n) / k;
        depth->Colour = kGrey;
        depth->Specular = 0;
        const FacePatch& F = g.source->Faces[hit.face];
        // Three kinds of source face follow: painted texels, micro-vertices, and plain faces with
        // only a picture. A texel face whose render target has no grid falls through to the other
        // two.
        scene::MicroVertexGrid* sourceGrid = F.TexelList ? g.source->GetRenderTargetGrid(F.RenderTarget) : nullptr;
        if (sourceGrid) {
            scene::GridTexel t{};
            sourceGrid->SampleComposite(hit.uv[0], hit.uv[1], &t);
            // The source's painted depth is taken over as it is, in place of the geometric offset
            // set above.
            depth->Depth = t.Depth;
            if (g.normals) {
                depth->Colour = encode(Unit(-StoredDetailNormal(*sourceGrid, hit.face, hit.uv[0], hit.uv[1])));
                depth->Depth = 0;
            } else {
                depth->Colour = t.Colour;
            }
            depth->Specular = uint8_t(std::clamp(t.Specular, 0, 255));
            // The colour layer gets the composite colour in both modes. In normal mode this is the
            // only place it goes, because the depth entry's colour holds the normal.
            if (scene::TileLayerTexel* c = colourEntry()) {
                c->Colour = t.Colour;
                c->Specular = depth->Specular;
            }
        } else if (F.MicroVertices) {
            cVec3 position(0, 0, 0), normal(0, 0, 0);
            // Starting values in case the patch sample leaves something unset: grey with a zero
            // top byte, which reads as no specular below.
            uint32_t colour = 0x00808080u;
            uint8_t alpha = 255;
            g.source->SampleFacePatch(hit.face, hit.st[0], hit.st[1], &position, &normal, &colour, &alpha);
            if (g.normals) {
                // A degenerate patch gives no normal, so the normal of the ray's hit stands in for
                // it.
                if (normal.LengthSq() <= 0) normal = hit.normal;
                depth->Colour = encode(Unit(-normal));
            } else {
                // The sampled colour carries specular in its top byte and its opacity apart in
                // alpha. The two are split here because a texel entry keeps specular in a separate
                // field and alpha in the colour.
                depth->Specular = uint8_t(colour >> 24);
                depth->Colour = WithAlpha(colour, alpha);
            }
        } else {
            uint32_t picture = kGrey;
            // With no table entry for the render target, the texel keeps the geometric depth and
            // the grey from above.
            if (!TargetPicture(F.RenderTarget, hit.uv[0], hit.uv[1], picture)) continue;
            if (g.normals) {
                depth->Colour = encode(Unit(-hit.normal));
                depth->Depth = 0;
                if (scene::TileLayerTexel* c = colourEntry()) {
                    c->Colour = picture;
                    depth->Specular = g.occlusion ? 128 : 0;
                }
            } else {
                depth->Colour = picture;
                depth->Specular = 0;
            }
        }
    }
}

// ---- faces painted on micro-vertices

void ProjectMicroVertexFace(PaintScene& T, int face, float reach, float k) {
    FacePatch& patch = T.Faces[face];
    const int w = patch.Width, h = patch.Height;
    if (w <= 0 || h <= 0 || !patch.MicroVertices) return;
    DynArray<int> loop;
    T.GetFaceCorners(face, loop);
    // The bilinear blend below needs four corners, so triangles are left alone.
    if (loop.NValues < 4) return;
    // The grid's corners (0, 0), (1, 0), (0, 1), (1, 1) are face corners 0, 1, 3, 2.
    const cVec3 n00 = CornerNormal(T, loop[0]), n10 = CornerNormal(T, loop[1]);
    const cVec3 n01 = CornerNormal(T, loop[3]), n11 = CornerNormal(T, loop[2]);
    // Gives this face's data for a layer, asking for the block to be made when it is missing. Null
    // for a layer the target does not have.
    auto block = [&](int layerId) -> scene::LayerMicroVertex* {
        if (!KnownLayer(layerId)) return nullptr;
        scene::FaceLayerBlock* b = GetFaceLayerData(T, face, layerId, true);
        return b ? b->Data : nullptr;
    };
    voxel::SurfaceContributionList samples;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int index = j * w + i;
            const float s = (float(i) + 0.5f) / float(w + 1), t = (float(j) + 0.5f) / float(h + 1);
            // Blends the corner normals bilinearly; the four weights add up to 1. The result is
            // normalised because a blend of unit vectors is shorter than one.
            const cVec3 N = Unit(n00 * ((1 - s) * (1 - t)) + n10 * (s * (1 - t)) + n01 * ((1 - s) * t) + n11 * (s * t));
            const scene::PatchMicroVertex& m = patch.MicroVertices[index];
            const cVec3 P = m.Position * k;
            // Layer 0 holds the base positions (looked up again: making
            // another layer's block may move the block list).
            const scene::FaceLayerBlock* base = KnownLayer(0) ? GetFaceLayerData(T, face, 0, true) : nullptr;
            // Copied by value, so the calls of block() further down cannot leave it dangling.
            // Displacements are measured from this base, whereas the ray starts at the
            // micro-vertex's current position.
            const cVec3 basePosition = base && base->Data ? base->Data[index].Displacement : m.Position;
            float found = FLT_MAX;
            if (ProjectFromVoxels) {
                voxel::SurfaceHit hit;
                if (voxel::PickBakeSurface(P, N, 3.0f * reach, hit, false)) {
                    found = (hit.point - P).Length();
                    // Back in the model's own units, to match the base position.
                    const cVec3 H = hit.point / k;
                    if (g.pairs && !g.pairs->empty()) {
                        samples.Clear();
                        cVec3 blended = OutwardNormal(hit);
                        voxel::CollectSurfaceContributions(hit.point, samples, blended, &hit);
                        const int n = std::min(samples.Count(), kMaxSamples);
                        float sum = 0;
                        // Only contributions without a layer of their own share the displacement.
                        // The added 0.01 keeps the sum above zero when all weights are 0: weights
                        // 0.49 and 0.24 count as 0.50 and 0.25, giving shares of 2/3 and 1/3.
                        for (int q = 0; q < n; ++q)
                            if (samples[q].layer == -1) sum += samples[q].weight + 0.01f;
                        for (int q = 0; q < n; ++q) {
                            const voxel::SurfaceContribution& c = samples[q];
                            VolumeLayerPair* pair = PairOf(c);
                            if (!pair) continue;
                            const int layer = c.layer != -1 ? c.layer : pair->layerId;
                            if (scene::LayerMicroVertex* data = block(layer)) {
                                scene::LayerMicroVertex& e = data[index];
                                // The micro-vertex colour has specular in its top byte; opacity is
                                // a separate float from 0 to 1.
                                e.Color = SampleColour(c, Byte(c.specular));
                                e.Opacity = std::clamp(c.colour[3], 0.0f, 255.0f) / 255.0f;
                                if (c.layer == -1) {
                                    const float weight = sum > 0 ? (c.weight + 0.01f) / sum : c.weight + 0.01f;
                                    // Added to what is there, so that contributions to the same
                                    // layer sum up. Over all layers the shares make up the whole
                                    // way from the base position to the hit. Contributions with a
                                    // layer of their own bring colour only.
                                    e.Displacement = e.Displacement + (H - basePosition) * weight;
                                }
                            }
                            MarkUsed(*pair);
                        }
                    } else if (scene::LayerMicroVertex* data = block(1)) {
                        int specular = 0;
                        cVec3 bent = OutwardNormal(hit);
                        const uint32_t colour = voxel::BlendSurfaceColor(hit.point, &specular, &bent, &hit);
                        // A single blended result takes the whole offset, so it is assigned, not
                        // added.
                        data[index].Displacement = H - basePosition;
                        data[index].Color = WithAlpha(colour, Byte(float(specular)));
                        data[index].Opacity = 1.0f;
                    }
                }
            }
            if (!ProjectFromPaintModel) continue;
            SourceHit hit;
            // A miss leaves the micro-vertex as it was, including anything the voxel search wrote.
            if (!SearchSource(P, N, found, hit)) continue;
            const FacePatch& F = g.source->Faces[hit.face];
            scene::MicroVertexGrid* sourceGrid = F.TexelList ? g.source->GetRenderTargetGrid(F.RenderTarget) : nullptr;
            if (sourceGrid) {
                scene::LayerMicroVertex* data = block(1);
                if (!data) continue;
                scene::GridTexel texel{};
                sourceGrid->SampleComposite(hit.uv[0], hit.uv[1], &texel);
                // The painted depth is a scalar, so it is turned into an offset along the
                // micro-vertex's normal.
                data[index].Displacement = m.Normal * texel.Depth;
                data[index].Color = WithAlpha(texel.Colour, uint32_t(std::clamp(texel.Specular, 0, 255)));
                // The composite's top byte is its alpha: 255 gives opacity 1.
                data[index].Opacity = float(texel.Colour >> 24) / 255.0f;
            } else if (F.MicroVertices) {
                // Copies layer by layer under the same ids, which works because ProjectDetail
                // gives the target the source's layer list. A layer the target lacks is passed
                // over.
                for (const scene::FaceLayerBlock& from : F.LayerBlocks) {
                    scene::LayerMicroVertex* data = block(from.LayerID);
                    if (!data) continue;
                    g.source->MicroVertexLayerAt(hit.face, hit.st[0], hit.st[1], from.LayerID, data[index]);
                }
            } else {
                scene::LayerMicroVertex* data = block(1);
                if (!data) continue;
                data[index].Displacement = hit.point / k - basePosition;
                uint32_t picture = 0;
                const BakeTextureTool* tool = g.tool;
                const int rt = F.RenderTarget;
                // The table is checked first because SampleTargetPicture also succeeds, with grey,
                // for a target that has no picture. Such a face passes on its shape and leaves
                // colour and opacity untouched.
                if (tool && rt >= 0 && rt < int(tool->targetTextures.size()) && tool->targetTextures[size_t(rt)] &&
                    TargetPicture(rt, hit.uv[0], hit.uv[1], picture)) {
                    // A zero top byte means no specular, as a picture brings none.
                    data[index].Color = WithAlpha(picture, 0);
                    data[index].Opacity = 1.0f;
                }
            }
        }
}

// One pass of ProjectFaceDetail over every target face.
void FacePass(PaintScene& target) {
    // The indices are brought up to date before the workers start, since they only read them. This
    // belongs to every pass because SelectVolumesForMaterial changes the list of volumes in
    // between.
    if (ProjectFromVoxels) voxel::RebuildBakeIndex(false);
    if (g.boxes) g.boxes->Build();
    target.ForEachFaceParallel(0, ProjectFaceDetail, 0.0f, 100.0f);
}

// The volume's name as the layer panel shows it.
const char* VolumeName(const voxel::VolumeInstance& e) {
    // An empty branch name counts as none and falls back to the volume's name. The result is never
    // null, so it can go straight into strcmp and the log.
    if (e.branch && e.branch->Name.c_str()[0]) return e.branch->Name.c_str();
    return e.volume ? e.volume->name.c_str() : "";
}

bool HasSurfacePolygons(voxel::VolumeObject& volume) {
    bool any = false;
    voxel::ForEachVolumeCell(volume, [&](voxel::VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (cell && cell->mesh && cell->mesh->indices.Count() > 0) any = true;
    });
    return any;
}

// Whether a branch name (spaces as underscores) names the material: the
// material starts with it, and equals it + "_" + the name of a UV set of
// the target, or that UV set's name.
bool BranchNamesMaterial(const PaintScene& target, std::string branch, const std::string& material) {
    // A branch "Left arm" becomes "Left_arm" and names the material "Left_arm_UV0" if the target
    // has a UV set "UV0". Only the branch name has its spaces replaced; the set's name is compared
    // as it stands.
    std::replace(branch.begin(), branch.end(), ' ', '_');
    // An empty name would be a prefix of every material, so it is refused. The prefix test applies
    // to both forms accepted below.
    if (branch.empty() || material.compare(0, branch.size(), branch) != 0) return false;
    for (int i = 0; i < target.UVSets.NValues; ++i) {
        if (!target.UVSets[i]) continue;
        const std::string set = target.UVSets[i]->Name.c_str();
        if (material == branch + "_" + set || material == set) return true;
    }
    return false;
}

}  // namespace

void DetectProjectionSources() {
    const PaintScene& s = scene::AppScene;
    ProjectFromPaintModel = false;
    // Both searches stop at the first find, as one visible face or one meshed volume settles the
    // answer.
    for (int f = 0; f < s.Faces.NValues && !ProjectFromPaintModel; ++f) ProjectFromPaintModel = s.Faces[f].Visible != 0;
    ProjectFromVoxels = false;
    if (voxel::HasCurrentVolume()) {
        voxel::InstanceList list;
        voxel::VoxLayerTree.CollectInstances(list, true, true);
        for (int i = 0; i < list.Count() && !ProjectFromVoxels; ++i)
            if (list[i].volume) ProjectFromVoxels = HasSurfacePolygons(*list[i].volume);
    }
    // Clearing the paint model's flag keeps its search from overwriting what the voxel hit has
    // just written at the same place.
    if (ProjectFromVoxels) ProjectFromPaintModel = false;
}

void BakeTextureTool::MatchVolumesToLayers(PaintScene& target) {
    volumeLayers.clear();
    voxel::InstanceList list;
    voxel::VoxLayerTree.CollectInstances(list, true, true);
    for (int i = 0; i < list.Count(); ++i) {
        voxel::VolumeObject* volume = list[i].volume;
        if (!volume) continue;
        const char* name = VolumeName(list[i]);
        int id = -1;
        // Exact, case-sensitive comparison; the first layer of that name is taken.
        for (int l = 0; l < target.Layers.NValues && id < 0; ++l)
            if (target.Layers[l] && std::strcmp(target.Layers[l]->Name.c_str(), name) == 0) id = target.Layers[l]->LayerID;
        if (id < 0) {
            id = AddLayer(target, false, -1, -1);
            scene::OneLayerInfo* layer = target.GetLayerById(id);
            layer->Name.Set(name);
            layer->ColorOp = 3;
        }
        bool paired = false;
        // A volume listed more than once keeps its first pair, which is also the one PairOf finds.
        for (const VolumeLayerPair& p : volumeLayers) paired = paired || p.volume == volume;
        if (!paired) volumeLayers.emplace_back(volume, id);
    }
}

void BakeTextureTool::DropUnusedVolumeLayers() {
    std::vector<int> all, used;
    for (const VolumeLayerPair& p : volumeLayers) {
        all.push_back(p.layerId);
        // Read after the projection. A layer shared by several pairs counts as used if any one of
        // them received detail.
        if (p.used.load(std::memory_order_relaxed)) used.push_back(p.layerId);
    }
    PaintScene& s = scene::AppScene;
    auto holds = [](const std::vector<int>& list, int id) { return std::find(list.begin(), list.end(), id) != list.end(); };
    std::vector<int> doomed;
    for (int l = 0; l < s.Layers.NValues; ++l) {
        if (!s.Layers[l]) continue;
        const int id = s.Layers[l]->LayerID;
        // Layers that belong to no pair are the user's own and are left alone.
        if (!holds(all, id)) continue;
        if (holds(used, id))
            scene::DropEmptyLayerAllGrids(id);
        else
            doomed.push_back(id);
    }
    // Deleted only after the walk, because removing layers inside the loop would shift the list it
    // indexes.
    for (int id : doomed) DeleteLayer(s, id, false);
}

void BakeTextureTool::ForgetSavedInstances() {
    delete savedInstances;
    savedInstances = nullptr;
}

void BakeTextureTool::SelectVolumesForMaterial(PaintScene& target, int material) {
    voxel::InstanceList& list = voxel::VisibleInstances;
    if (material < 0) {
        // Puts back the list saved by the first selection. Without one the list is already
        // complete, and only the visibility is reset.
        if (savedInstances) {
            list.NValues = 0;
            for (const voxel::VolumeInstance& e : *savedInstances) list.Add(e);
            ForgetSavedInstances();
        }
        for (int i = 0; i < list.Count(); ++i) {
            if (list[i].volume) list[i].volume->visible = 1;
            if (list[i].branch) list[i].branch->Visible = true;
        }
        for (int f = 0; f < target.Faces.NValues; ++f) target.Faces[f].Visible = 1;
        return;
    }
    // Saved once, on the first material. Later selections filter this full copy again; filtering
    // the current list would lose every volume the previous material had rejected.
    if (!savedInstances) {
        savedInstances = new std::vector<voxel::VolumeInstance>();
        for (int i = 0; i < list.Count(); ++i) savedInstances->push_back(list[i]);
    }
    list.NValues = 0;
    const std::string name =
        material < target.Materials.NValues && target.Materials[material] ? target.Materials[material]->Name.c_str() : "";
    comms::LogMessage("Material:%s", name.c_str());
    for (const voxel::VolumeInstance& e : *savedInstances) {
        bool match = false;
        // The branch, then the branches it links to (a chain, never a loop).
        const voxel::VoxTreeBranch* b = e.branch;
        for (int depth = 0; b && depth < 64 && !match; ++depth) {
            match = BranchNamesMaterial(target, b->Name.c_str(), name);
            // The cast gives null when the link is empty or not a branch, which ends the chain. At
            // most 64 branches are tested, so even a cycle could not hang the loop.
            b = dynamic_cast<const voxel::VoxTreeBranch*>(b->link);
        }
        if (match) list.Add(e);
    }
    int shown = 0;
    for (int f = 0; f < target.Faces.NValues; ++f) {
        // A face made from another (a subdivided one) goes by that face's
        // material.
        const int mapped = target.MapFaceIndex(f);
        // Without a valid mapping the face answers for itself.
        const int from = mapped >= 0 && mapped < target.Faces.NValues ? mapped : f;
        const bool mine = target.Faces[from].Material == material;
        target.Faces[f].Visible = mine ? 1 : 0;
        shown += mine;
    }
    comms::LogMessage("Faces:%d", shown);
    comms::LogMessage("Volumes:");
    for (int i = 0; i < list.Count(); ++i) comms::LogMessage("%d: %s", i + 1, VolumeName(list[i]));
}

void ProjectFaceDetail(int face) {
    PaintScene* target = g.target;
    if (!target || !g.source || face < 0 || face >= target->Faces.NValues) return;
    const FacePatch& patch = target->Faces[face];
    if (!patch.Visible) return;
    // A display scale of 0 counts as 1, since the face functions divide by k.
    const float k = target->DisplayScale != 0 ? target->DisplayScale : 1.0f;
    // A search distance that grows with the face: a longest step of 2 at scale 1 gives 5.2, and
    // the voxel pick triples it to 15.6.
    const float reach = FaceReach(*target, face) * 2.6f * k;
    // A face with texels goes by them even if it has micro-vertices as well; a face with neither
    // receives nothing.
    if (patch.TexelList)
        ProjectTexelFace(*target, face, reach, k);
    else if (patch.MicroVertices)
        ProjectMicroVertexFace(*target, face, reach, k);
}

void BakeTextureTool::ProjectDetail(PaintScene& source, PaintScene& target) {
    ProjectDetail(source, target, ui::opt::BakeWithNamesCorrespondence);
}

void BakeTextureTool::ProjectDetail(PaintScene& source, PaintScene& target, bool byNames) {
    DetectProjectionSources();
    voxel::UpdateAllVoxelSurfaces();
    voxel::PrepareVolumesForBaking();
    LoadSourceTextures(source);

    // The target takes the source's layers; its texel entries and face
    // blocks are relinked to the new records.
    if (&source != &target) {
        // Skipped when both scenes are the same, where this reset would empty the very list about
        // to be copied.
        target.Layers.ResetMembers(&target.Layers);
        for (int i = 0; i < source.Layers.NValues; ++i) {
            if (!source.Layers[i]) continue;
            auto* copy = new scene::OneLayerInfo();
            source.Layers[i]->CopyTo(copy, false);
            target.Layers.Add(copy);
        }
        // The list was filled directly, so the index by id has to be rebuilt before the lookups
        // that follow.
        target.RebuildLayerIndex();
    }
    for (int id : {projectionDepthLayer, projectionColourLayer, 0, 1})
        if (id >= 0) target.GetLayerById(id);
    for (const VolumeLayerPair& p : volumeLayers) target.GetLayerById(p.layerId);
    for (int i = 0; i < target.RenderTargets.NValues; ++i)
        if (scene::MicroVertexGrid* grid = target.GetRenderTargetGrid(i)) {
            grid->Scene = &target;
            grid->SyncLayerEntries();
        }
    ReconcileFaceBlocks(target);
    NoteTargetLayers(target);

    // Lives on this function's stack while g.boxes points to it, so g must be reset before the
    // function returns.
    scene::AuxMeshCache boxes;
    source.FillFaceBoxes(boxes);
    target.RebuildSmoothNormals();

    // The scan depths are globals and are put back after the passes. An early return added in
    // between would leave the bake's values in force.
    const float savedIn = scene::BakeScanDepthIn, savedOut = scene::BakeScanDepthOut;
    scene::BakeScanDepthIn = ui::opt::BakeScanDepthIn;
    scene::BakeScanDepthOut = ui::opt::BakeScanDepthOut;
    g = Projection();
    g.source = &source;
    g.target = &target;
    g.tool = this;
    g.normals = params.ProjectNormals;
    g.preferOuter = BakePreferOuterDetails.load();
    g.occlusion = ProjectionOcclusion;
    // Converts the radius from volume units: 1.5 with a volume scale of 2 gives 3. Without a
    // current volume the scale counts as 1.
    g.occlusionRadius = ProjectionOcclusionRadius * (voxel::CurrentVolume ? voxel::CurrentVolume->scale : 1.0f);
    g.scanIn = scene::BakeScanDepthIn;
    g.scanOut = scene::BakeScanDepthOut;
    g.depthLayer = projectionDepthLayer;
    g.colourLayer = projectionColourLayer;
    g.pairs = &volumeLayers;
    g.boxes = &boxes;
    // The fresh Projection came with an empty table. Unless it is filled again, KnownLayer refuses
    // every id and nothing is written.
    NoteTargetLayers(target);
    if (g.occlusion) voxel::FillProbeDirections();

    if (byNames) {
        // One pass per material, each with its own volumes and faces. A face whose material is not
        // in the list is shown in none of them and receives no detail.
        for (int m = 0; m < target.Materials.NValues; ++m) {
            for (int f = 0; f < target.Faces.NValues; ++f) target.Faces[f].Visible = target.Faces[f].Material == m;
            SelectVolumesForMaterial(target, m);
            FacePass(target);
        }
        // Shows all volumes and faces again and frees the saved list.
        SelectVolumesForMaterial(target, -1);
    } else {
        FacePass(target);
    }

    // Drops the pointers to the local boxes, the scenes and this tool. A stray ProjectFaceDetail
    // call then finds no target and returns.
    g = Projection();
    scene::BakeScanDepthIn = savedIn;
    scene::BakeScanDepthOut = savedOut;
    // The pictures are needed only by the face passes; each projection loads them afresh.
    FreeSourceTextures();
    target.MeshesDirty = true;
    target.SetAllDirty();
    // The bake wrote layers that are not the current one: the update copies
    // the margin texels of those only after a build, and the island borders
    // of the baked maps would otherwise keep what the margins held before
    // (a flat normal, no colour).
    for (int i = 0; i < target.RenderTargets.NValues; ++i)
        if (scene::MicroVertexGrid* grid = target.GetRenderTargetGrid(i)) grid->Rebuilt = true;
    params.ProjectNormals = false;
    voxel::ReleaseVolumeTempData();
    voxel::ReleaseVoxelSurfaceCache();
}

}  // namespace paint
