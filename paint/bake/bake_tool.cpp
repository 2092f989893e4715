/*
 * Bakes the detail of the paint model and the voxel volumes into texture maps laid out by the UVs
 * of a low-poly mesh. Run takes the settings and the mesh, and BakeToFiles builds a separate bake
 * scene, allocates the maps once and then fills and writes them one texture set at a time. Within
 * a set, worker threads rasterise the low-poly faces in texel space, and OnPixel searches for
 * detail along the interpolated normal at each texel. The workers share the maps, the source scene
 * and the face boxes by pointer, so all of these must stay in place until the threads are joined.
 */
#include "paint/bake/bake_tool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "comms/core/input.h"
#include "comms/core/log.h"
#include "comms/core/threads.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/exchange/model_import.h"
#include "paint/strokes/packed_colour.h"
#include "paint/strokes/pattern_image.h"
#include "paint/strokes/picture_sampling.h"
#include "paint/tools/progress_box.h"
#include "paint/tools/tool_registry.h"
#include "retopo/uv/uv_mapping.h"
#include "scene/mesh/aux_mesh_cache.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/picks/ray_tests.h"
#include "scene/mesh/surface_frames.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"
#include "voxel/tool/bake_sources.h"
#include "voxel/tool/room_services.h"
#include "voxel/render/bake_materials.h"

namespace paint {

using comms::cVec3;
using scene::FacePatch;
using scene::PaintScene;

// Run sets this around BakeToFiles, which copies it once into the shared rasteriser before the
// workers start. A change during a bake has no effect on that bake.
std::atomic<bool> BakePreferOuterDetails{false};
// Raised while the cancel question is open. A worker that sees it sleeps 200 ms before its next
// face.
std::atomic<bool> BakePaused{false};
bool (*BakeEscapePressed)() = [] { return comms::GetKeyIndexState(0); };

namespace {

constexpr int kSmoothingFaceTarget = 50000;
constexpr int kPollMs = 500;
constexpr int kMaxThreads = 8;

cVec3 Normalised(cVec3 v) {
    v.Normalize();
    return v;
}

// a is the weight of c[1] and b that of c[2], and c[0] gets the remaining 1 - a - b.
cVec3 Lerp3(const cVec3* c, float a, float b) { return c[0] + (c[1] - c[0]) * a + (c[2] - c[0]) * b; }

void FillWhenEmpty(const char* name, std::initializer_list<const char*> entries) {
    Enumerator* e = EnumeratorRegistry::GetOrCreate(name);
    if (e->GetCount() == 0)
        for (const char* entry : entries) e->AddName(entry);
}

// Cubic Bernstein weights for i = 0 to 3. They sum to 1 for any t, for example 1/8, 3/8, 3/8, 1/8
// at t = 0.5.
float Bernstein(int i, float t) {
    const float s = 1.0f - t;
    switch (i) {
        case 0: return s * s * s;
        case 1: return 3.0f * t * s * s;
        case 2: return 3.0f * t * t * s;
        default: return t * t * t;
    }
}

// The corner loop of a face without the closing repeat.
int FaceCornerList(const PaintScene& s, int face, DynArray<int>& out) {
    // The array is reused from face to face, so it is emptied before the corners are fetched.
    out.NValues = 0;
    return s.GetFaceCorners(face, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Smooth patch

void BakeSmoothPatch::Setup(const cVec3 p[4], const cVec3 n[4]) {
    // Corners at (0,0), (1,0), (0,1), (1,1); an edge's inner control points
    // are its thirds pulled onto the tangent plane of the nearer corner.
    auto onPlane = [](const cVec3& q, const cVec3& corner, const cVec3& normal) {
        // Takes away the part of (q - corner) that lies along the unit normal. A zero normal
        // defines no plane, so the point then stays where it is.
        cVec3 m = normal;
        if (m.LengthSq() <= 0) return q;
        m.Normalize();
        return q - m * (q - corner).Dot(m);
    };
    // Corners are taken row by row, not around the outline, so callers with a face loop 0, 1, 2, 3
    // must pass 0, 1, 3, 2.
    const int ci[2][2] = {{0, 1}, {2, 3}};  // [row v][column u]
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) C[r * 3][c * 3] = p[ci[r][c]];
    for (int r = 0; r < 2; ++r) {  // edges along u
        const cVec3& a = p[ci[r][0]];
        const cVec3& b = p[ci[r][1]];
        C[r * 3][1] = onPlane(a + (b - a) * (1.0f / 3.0f), a, n[ci[r][0]]);
        C[r * 3][2] = onPlane(a + (b - a) * (2.0f / 3.0f), b, n[ci[r][1]]);
    }
    for (int c = 0; c < 2; ++c) {  // edges along v
        const cVec3& a = p[ci[0][c]];
        const cVec3& b = p[ci[1][c]];
        C[1][c * 3] = onPlane(a + (b - a) * (1.0f / 3.0f), a, n[ci[0][c]]);
        C[2][c * 3] = onPlane(a + (b - a) * (2.0f / 3.0f), b, n[ci[1][c]]);
    }
    // Inner points: the edge points' bilinear blend (a Coons patch).
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            const float u = float(c) / 3.0f, v = float(r) / 3.0f;
            // The two edge blends together count the corners twice, so the bilinear corner blend q
            // is subtracted once. On a flat unit square C[1][1] gets (2/3, 2/3) - (1/3, 1/3) =
            // (1/3, 1/3), which keeps the patch flat.
            const cVec3 e = C[0][c] * (1 - v) + C[3][c] * v + C[r][0] * (1 - u) + C[r][3] * u;
            const cVec3 q = C[0][0] * ((1 - u) * (1 - v)) + C[0][3] * (u * (1 - v)) + C[3][0] * ((1 - u) * v) +
                            C[3][3] * (u * v);
            C[r][c] = e - q;
        }
}

cVec3 BakeSmoothPatch::Evaluate(float u, float v) const {
    cVec3 r(0, 0, 0);
    // The row index i runs with v and the column index j with u, matching the layout made in
    // Setup.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r += C[i][j] * (Bernstein(i, v) * Bernstein(j, u));
    return r;
}

// ---------------------------------------------------------------------------
// The per-texel operation

cVec3 StoredDetailNormal(scene::MicroVertexGrid& grid, int face, float u, float v) {
    float o[2] = {0, 0};
    grid.SampleNormal(o, u, v);
    // Only two components are stored, and the third is rebuilt from unit length: 0.6 and 0 give
    // 0.8. Clamping at 0 keeps the root from producing a NaN when the stored pair is longer than
    // 1.
    const float oz = std::sqrt(std::max(0.0f, 1.0f - o[0] * o[0] - o[1] * o[1]));
    const scene::SurfaceFrame fr = grid.FaceFrameAtUV(face, u, v);
    // The first stored component runs against the bitangent and the second against the tangent,
    // hence the two minus signs.
    return fr.N * oz - fr.B * o[0] - fr.T * o[1];
}

uint32_t PackBakeNormal(const cVec3& n) {
    // Maps -1, 0 and 1 to 1, 128 and 255. A zero vector therefore packs to 0xFF808080, the same
    // value as kBakeFlatNormal.
    auto c = [](float x) { return uint32_t(std::clamp(x * 127.0f + 128.0f, 0.0f, 255.0f)); };
    return c(n.x) | c(n.y) << 8 | c(n.z) << 16 | 0xFF000000u;
}

// Copies the settings and pointers, so every copy writes to the same maps. The candidate and face
// lists are left out because they are scratch space that each worker fills for itself.
BakeRastr::BakeRastr(const BakeRastr& o)
    : scene::RasterOp(o),
      width(o.width), height(o.height), inDepth(o.inDepth), outDepth(o.outDepth), colourMap(o.colourMap),
      specularMap(o.specularMap), tangentNormalMap(o.tangentNormalMap), worldNormalMap(o.worldNormalMap),
      vectorDisplacementMap(o.vectorDisplacementMap), displacementMap(o.displacementMap),
      faceFinder(o.faceFinder), smoothPatch(o.smoothPatch), secondHalf(o.secondHalf), objectIndex(o.objectIndex),
      filterByObject(o.filterByObject), source(o.source), tool(o.tool), preferOuter(o.preferOuter),
      normalMapType(o.normalMapType) {
    for (int i = 0; i < 3; ++i) P[i] = o.P[i], T[i] = o.T[i], B[i] = o.B[i], N[i] = o.N[i];
}

void BakeRastr::ReleaseOutputs() {
    // Only the pointers are dropped here. The memory belongs to the BakeBuffers object in
    // BakeToFiles.
    colourMap = specularMap = tangentNormalMap = worldNormalMap = nullptr;
    vectorDisplacementMap = displacementMap = nullptr;
    filterByObject = false;
}

void BakeRastr::WriteNormals(int index, const cVec3& n, const cVec3& Nn, const cVec3& Tn, const cVec3& Bn) {
    if (worldNormalMap) worldNormalMap[index] = PackBakeNormal(n);
    if (tangentNormalMap) {
        const float b = n.Dot(Bn);
        // The part along the surface normal goes into the lowest byte, the bitangent part into the
        // second and the tangent part into the third. A normal equal to Nn gives 0xFF8080FF. Type
        // 1 keeps the sign of the bitangent part, and other types flip it.
        tangentNormalMap[index] = PackBakeNormal(cVec3(n.Dot(Nn), normalMapType == 1 ? b : -b, n.Dot(Tn)));
    }
}

bool BakeRastr::Polygon(int index, const cVec3& Pp, const cVec3& Nn, const cVec3& Tn, const cVec3& Bn,
                        const cVec3& S, float hitDistance) {
    // Finds the detail of the paint model for one texel and writes the maps that are present.
    // Every failing return comes before the first write, so a voxel result already stored by
    // OnPixel survives a miss.
    faces.NValues = 0;
    for (int i = 0; i < candidates.Count(); ++i) faces.Add(int(candidates[i]));
    cVec3 hit(0, 0, 0), faceNormal(0, 0, 0);
    int f = -1;
    float st[2] = {0, 0}, uv[2] = {0, 0};
    if (!source->CastBakeRay(Pp, Nn, hit, f, st, faces, preferOuter, uv, &faceNormal, hitDistance)) return false;
    if (f < 0 || f >= source->Faces.NValues) return false;
    const FacePatch& face = source->Faces[f];
    // A display scale of 0 is taken as 1, because the hit point is divided by it below.
    const float scale = source->DisplayScale != 0 ? source->DisplayScale : 1.0f;
    cVec3 point = hit, n = faceNormal;
    uint32_t value = 0;  // colour, specular level in the top byte
    uint32_t alpha = 255;
    if (face.TexelList) {
        scene::MicroVertexGrid* grid = source->GetRenderTargetGrid(face.RenderTarget);
        if (!grid) return false;
        scene::GridTexel g{};
        grid->SampleComposite(uv[0], uv[1], &g);
        n = StoredDetailNormal(*grid, f, uv[0], uv[1]);
        // For a face with a texel list the point comes from the stored depth, measured from the
        // low-poly point along its normal, and not from the ray hit.
        point = Pp + Nn * g.Depth;
        // Colour takes the low three bytes and specular the top one. The clamp keeps a level such
        // as 300 from spilling out of its byte; it becomes 255.
        value = (g.Colour & 0x00FFFFFFu) | (uint32_t(std::clamp(g.Specular, 0, 255)) << 24);
        alpha = g.Colour >> 24;
    } else if (face.MicroVertices) {
        // The patch is sampled in unscaled model units, so the hit is divided by the display scale
        // going in and the result multiplied by it coming out.
        cVec3 pos = hit / scale, pn = faceNormal;
        uint32_t colour = 0x00808080u;
        uint8_t a = 255;
        const_cast<PaintScene*>(source)->SampleFacePatch(f, st[0], st[1], &pos, &pn, &colour, &a);
        point = pos * scale;
        n = pn;
        value = colour;
        alpha = a;
    } else {
        // A plain face: the colour of its render target's picture, grey
        // without one.
        value = 0x00808080u;
        uint32_t picture = 0;
        // The mask clears the top byte, so a plain face has specular level 0 and writes 0xFF000000
        // to the specular map.
        if (tool && tool->SampleTargetPicture(face.RenderTarget, uv[0], uv[1], picture)) value = picture & 0x00FFFFFFu;
    }
    // Without a usable normal the texel takes the low-poly one, so that the Normalize below has a
    // length to work with.
    if (n.LengthSq() <= 0) n = Nn;
    n.Normalize();
    if (colourMap) colourMap[index] = (alpha & 0xFFu) << 24 | (value & 0x00FFFFFFu);
    // The multiplication repeats the level in three bytes: 0x40 becomes 0xFF404040.
    if (specularMap) specularMap[index] = 0xFF000000u + (value >> 24) * 0x010101u;
    WriteNormals(index, n, Nn, Tn, Bn);
    // Signed distance along the low-poly normal, positive outwards. It is measured from S, which
    // is the smooth patch point for a quad of a smoothed mesh and the flat triangle point
    // otherwise.
    if (displacementMap) displacementMap[index] = (point - S).Dot(Nn);
    return true;
}

void BakeRastr::OnPixel(int x, int y, float, float a, float b) {
    // UVs outside the 0 to 1 square lead to texels off the map, and these must be dropped before
    // index is computed.
    if (x < 0 || y < 0 || x >= width || y >= height || !source) return;
    const cVec3 Pp = Lerp3(P, a, b);
    const cVec3 Nn = Normalised(Lerp3(N, a, b));
    const cVec3 Tn = Normalised(Lerp3(T, a, b));
    const cVec3 Bn = Normalised(Lerp3(B, a, b));
    candidates.Clear();
    if (faceFinder) faceFinder->CollectFacesAlongSegment(Pp, Nn, inDepth, outDepth, candidates);
    const int index = x + y * width;
    bool missing = true;
    // Turns triangle weights into patch coordinates. The first triangle has its corners at (0,0),
    // (1,0), (1,1), so u = a + b and v = b; the second has (0,0), (1,1), (0,1), so u = a and v = a
    // + b. On the second, a = 1 gives (1,1), which is the third corner of the face.
    const float u = secondHalf ? a : a + b, v = secondHalf ? a + b : b;
    const cVec3 S = smoothPatch ? smoothPatch->Evaluate(u, v) : Pp;
    // Set when the bake scene is a copy of the paint model, where the sub-object indices of both
    // scenes agree. Matching candidates are moved to the front and the rest cut off, so a part
    // does not start its search on faces of another part nearby.
    if (filterByObject) {
        int kept = 0;
        for (int i = 0; i < candidates.Count(); ++i) {
            const int f = int(candidates[i]);
            if (f >= 0 && f < source->Faces.NValues && source->Faces[f].SubObject == objectIndex)
                candidates[kept++] = candidates[i];
        }
        candidates.RemoveRange(kept, candidates.Count() - kept);
    }
    // Stays at the no-value number unless a voxel surface is hit, so the polygon search receives
    // either the distance of that hit or a huge one.
    float hitDistance = kBakeNoValue;
    if (voxel::HasCurrentVolume()) {
        voxel::VoxelRayHit hit;
        // Voxels are tried first and write straight into the maps. The polygon search below still
        // runs once and overwrites them if it succeeds.
        if (voxel::CastRayIntoVoxels(Pp, Nn, 20.0f, hit)) {
            missing = false;
            hitDistance = (hit.point - Pp).Length();
            if (colourMap || specularMap) {
                int specular = 0;
                const uint32_t c = voxel::VoxelColorAt(hit, Nn, &specular);
                if (colourMap) colourMap[index] = c;
                if (specularMap) specularMap[index] = 0xFF000000u + uint32_t(std::clamp(specular, 0, 255)) * 0x010101u;
            }
            cVec3 n = voxel::VoxelGradientAt(hit, hit.point, 0.5f);
            n.Normalize();
            // The gradient is negated before it is stored as the surface normal.
            WriteNormals(index, -n, Nn, Tn, Bn);
            if (displacementMap) displacementMap[index] = (hit.point - S).Dot(Nn);
        }
    }
    // The first attempt uses the faces found along the segment. While nothing at all has been hit,
    // the second and third add one ring of neighbours each; a voxel hit ends the loop after the
    // first attempt.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0 && !missing) break;
        if (Polygon(index, Pp, Nn, Tn, Bn, S, hitDistance)) {
            missing = false;
            break;
        }
        if (!missing || attempt == 2) break;
        // Grow the candidates by the faces beside them.
        const int n = candidates.Count();
        for (int i = 0; i < n; ++i) {
            const int f = int(candidates[i]);
            if (f < 0 || f >= source->Faces.NValues) continue;
            const FacePatch& p = source->Faces[f];
            for (int g : {p.NeighbourBelow, p.NeighbourAbove, p.NeighbourLeft, p.NeighbourRight}) {
                if (g < 0) continue;
                bool present = false;
                // Adjacent candidates share neighbours, so a face already in the list is not added
                // again.
                for (int k = 0; k < candidates.Count() && !present; ++k) present = int(candidates[k]) == g;
                if (!present) candidates.Add(intptr_t(g));
            }
        }
    }
    if (missing) {
        // Writes the same markers the maps use for untouched texels, so a texel whose search
        // failed looks like one no face reached.
        if (colourMap) colourMap[index] = kBakeEmptyColour;
        if (specularMap) specularMap[index] = kBakeEmptyColour;
        if (tangentNormalMap) tangentNormalMap[index] = kBakeFlatNormal;
        if (worldNormalMap) worldNormalMap[index] = kBakeFlatNormal;
        if (displacementMap) displacementMap[index] = kBakeNoValue;
    }
}

// ---------------------------------------------------------------------------
// Workers

uint32_t BakeWorkerThread(void* parameter) {
    BakeThreadJob& job = *static_cast<BakeThreadJob*>(parameter);
    // Each worker needs its own copy, because the triangle corners, the patch pointer and the
    // candidate lists change all the time.
    BakeRastr r(*job.shared);
    PaintScene& s = *job.bakeScene;
    // Shift and scale come from the paint model and not from the bake scene, since the rays have
    // to start in the space of the model they search.
    const float scale = scene::AppScene.DisplayScale != 0 ? scene::AppScene.DisplayScale : 1.0f;
    const cVec3 shift = scene::AppScene.ModelShift;
    const bool smooth = job.params->SmoothMesh && r.displacementMap;
    DynArray<int> corners;
    BakeSmoothPatch patch;
    // Faces are dealt out in turn: with 8 workers, number 2 takes faces 2, 10, 18 and so on. No
    // face is handled twice, and no queue is needed.
    for (int i = job.index; i < s.Faces.NValues; i += job.count) {
        // Cancelling is noticed between faces, so the face in hand is finished first.
        if (job.stop && job.stop->load(std::memory_order_relaxed)) break;
        const FacePatch& face = s.Faces[i];
        if (!face.Visible || face.TextureSet != job.textureSet) continue;
        r.objectIndex = face.SubObject;
        if (BakePaused.load(std::memory_order_relaxed)) comms::SleepMs(200);
        job.progress.fetch_add(1, std::memory_order_relaxed);
        const int n = FaceCornerList(s, i, corners);
        if (n < 3) continue;
        cVec3 pos[64], nor[64], tan[64], bit[64];
        float tx[64][2];
        // The arrays hold 64 corners, and a larger face uses only its first 64.
        const int m = std::min(n, 64);
        for (int k = 0; k < m; ++k) {
            const int ci = corners[k];
            // done has to be set on this early way out as well, because BakeToFiles keeps polling
            // until every job reports it.
            if (ci < 0 || ci >= s.Corners.NValues) return (job.done.store(true), 0);
            const scene::FaceCorner& c = s.Corners[ci];
            const cVec3 p = c.VertexIndex < uint32_t(s.Vertices.NValues) ? s.Vertices[int(c.VertexIndex)].Position
                                                                         : cVec3(0, 0, 0);
            // Takes off the shift that CopyPaintModel added. With a shift of 5 and a scale of 2, a
            // vertex stored at 3 is copied as 8 and becomes (8 - 5) x 2 = 6.
            pos[k] = (p - shift) * scale;
            nor[k] = c.NormalIndex < uint32_t(s.Normals.NValues) ? s.Normals[int(c.NormalIndex)] : cVec3(0, 0, 1);
            tan[k] = c.Tangent;
            bit[k] = c.Bitangent;
            tx[k][0] = c.U * float(job.width);
            // Rows count from the top while V counts from the bottom: V = 0.25 on a map 1024 high
            // gives row 768.
            tx[k][1] = (1.0f - c.V) * float(job.height);
        }
        // Cleared for every face, as a triangle after a quad would otherwise be measured against
        // the quad's patch.
        r.smoothPatch = nullptr;
        if (smooth && m == 4) {
            // The last two corners change places to turn the face loop into the row order Setup
            // expects.
            const cVec3 pp[4] = {pos[0], pos[1], pos[3], pos[2]};
            const cVec3 nn[4] = {nor[0], nor[1], nor[3], nor[2]};
            patch.Setup(pp, nn);
            r.smoothPatch = &patch;
        }
        // Splits the face into a fan around corner 0. For a quad that gives (0, 1, 2) and (0, 2,
        // 3), the two halves the patch coordinates in OnPixel rely on.
        for (int k = 2; k < m; ++k) {
            const int idx[3] = {0, k - 1, k};
            for (int j = 0; j < 3; ++j) {
                r.P[j] = pos[idx[j]];
                r.N[j] = nor[idx[j]];
                r.T[j] = tan[idx[j]];
                r.B[j] = bit[idx[j]];
            }
            r.secondHalf = k - 2;
            r.RasterizeTriangle(cVec3(tx[0][0], tx[0][1], 0), cVec3(tx[k - 1][0], tx[k - 1][1], 0),
                                cVec3(tx[k][0], tx[k][1], 0));
        }
    }
    // The release store pairs with the acquire load in the polling loop of BakeToFiles.
    job.done.store(true, std::memory_order_release);
    return 0;
}

// ---------------------------------------------------------------------------
// The tool

QUIL_MEMBERS(BakeTextureTool)
QUIL_MEMBERS_END

BakeTextureTool& GetBakeTextureTool() {
    static BakeTextureTool* tool = new BakeTextureTool();  // lives until exit, like every tool
    return *tool;
}


void RegisterBakeTextureTool() { RegisterTool(&GetBakeTextureTool(), "BakeTexture"); }

void BakeTextureTool::LoadPreset() { params.LoadXmlFile("ToolsPresets\\BakeTexture.xml"); }

void BakeTextureTool::SavePreset() { params.SaveXmlFile("ToolsPresets\\BakeTexture.xml"); }

void BakeTextureTool::FreeSourceTextures() {
    // loadedTextures owns the pictures and holds each one once. targetTextures may name the same
    // picture several times, so deleting through it would free a picture twice.
    for (PatternImage* p : loadedTextures) delete p;
    loadedTextures.clear();
    targetTextures.clear();
}

void BakeTextureTool::LoadSourceTextures(const PaintScene& s) {
    FreeSourceTextures();
    std::vector<std::pair<int, PatternImage*>> byId;
    for (int i = 0; i < s.RenderTargets.NValues; ++i) {
        const scene::MRenderTarget* rt = s.RenderTargets.Values[i];
        PatternImage* picture = nullptr;
        if (rt && rt->UseExternalTexture && rt->Textures[0] != -1) {
            // Render targets with the same texture id share one loaded picture. A failed load is
            // not remembered, so the next target with that id tries again.
            for (const auto& [id, p] : byId)
                if (id == rt->Textures[0]) picture = p;
            if (!picture) {
                auto* loaded = new PatternImage();
                if (loaded->LoadFromFile(rt->ExtTextureName.c_str(), false) && loaded->Pixels) {
                    loadedTextures.push_back(loaded);
                    byId.emplace_back(rt->Textures[0], loaded);
                    picture = loaded;
                } else {
                    delete loaded;
                }
            }
        }
        // Null is stored too, which keeps the list index equal to the render target index.
        targetTextures.push_back(picture);
    }
}

bool BakeTextureTool::SampleTargetPicture(int rt, float u, float v, uint32_t& colour) const {
    // False means only that the index is out of range. A valid target without a picture returns
    // true with grey. Workers read these lists without a lock, so they must not change during a
    // bake.
    if (rt < 0 || rt >= int(targetTextures.size())) return false;
    colour = 0xFF808080u;
    if (const PatternImage* picture = targetTextures[size_t(rt)]) {
        float c[4];
        const float grey[4] = {128, 128, 128, 255};
        // Both coordinates wrap into 0 to 1 and V is flipped for the picture's rows: u = -0.25
        // becomes 0.75, and v = 1.5 becomes 0.5.
        float su = u - std::floor(u), sv = 1.0f - v;
        sv -= std::floor(sv);
        SampleTextureBilinear(*picture, su, sv, false, false, grey, c);
        colour = (PackColor(c) & 0x00FFFFFFu) | 0xFF000000u;
    }
    return true;
}

int BakeSmoothingPasses(const PaintScene& s) {
    const int64_t faces = s.Faces.NValues;
    bool allQuads = true;
    for (int f = 0; f < s.Faces.NValues && allQuads; ++f) {
        const int entries = s.FaceCorners.Count(f);
        // A stored corner loop repeats its first corner at the end, so a quad has 5 entries. Faces
        // without entries are ignored.
        if (entries != 0 && entries != 5) allQuads = false;
    }
    int k = 0;
    // Each pass multiplies the faces by four. 10,000 faces need two passes (10,001, 40,004,
    // 160,016); from 49,999 faces on the loop adds none, and a mesh that is not all quads then
    // still gets one.
    for (int64_t n = faces + 1; n < kSmoothingFaceTarget; n *= 4) ++k;
    return !allQuads && k == 0 ? 1 : k;
}

namespace {

// The bake scene as a copy of the paint model's geometry and face records.
bool CopyPaintModel(PaintScene& src, PaintScene& dst, bool originalPositions) {
    // Must come before the face records are read, because the copies take over TextureSet.
    src.AssignFacesToUVSets();
    uint32_t maxV = 0, maxN = 0;
    int maxC = -1;
    UniHash<int, int>::Iterator it;
    for (int f = 0; f < src.Faces.NValues; ++f) {
        src.FaceCorners.BeginKey(f, it);
        while (const int* c = src.FaceCorners.NextValue(it)) {
            if (*c < 0 || *c >= src.Corners.NValues) continue;
            maxC = std::max(maxC, *c);
            maxV = std::max(maxV, src.Corners[*c].VertexIndex + 1);
            // Vertices, normals and corners are copied up to the highest index any face uses.
            // Indices therefore stay the same in the copy and need no remapping.
            maxN = std::max(maxN, src.Corners[*c].NormalIndex + 1);
        }
    }
    maxV = std::min(maxV, uint32_t(src.Vertices.NValues));
    maxN = std::min(maxN, uint32_t(src.Normals.NValues));
    for (uint32_t v = 0; v < maxV; ++v) {
        scene::SceneVertex r = src.Vertices[int(v)];
        if (originalPositions && int(v) < src.SourcePositions.NValues)
            r.Position = src.SourcePositions[int(v)];
        else
            r.Position = r.Position + src.ModelShift;
        r.Mark = 0;
        dst.Vertices.Add(r);
    }
    for (uint32_t n = 0; n < maxN; ++n) dst.Normals.Add(src.Normals[int(n)]);
    for (int c = 0; c <= maxC; ++c) dst.Corners.Add(src.Corners[c]);
    for (int i = 0; i < src.UVSets.NValues; ++i) {
        auto* set = new scene::RTUVSet();
        set->Name.Set(src.UVSets.Values[i]->Name.c_str());
        set->TexSizeX = src.UVSets.Values[i]->TexSizeX;
        set->TexSizeY = src.UVSets.Values[i]->TexSizeY;
        dst.UVSets.Add(set);
    }
    for (int i = 0; i < src.SubObjects.NValues; ++i) {
        auto* o = new scene::OneSubObject();
        o->Name.Set(src.SubObjects.Values[i]->Name.c_str());
        dst.SubObjects.Add(o);
    }
    for (int f = 0; f < src.Faces.NValues; ++f) {
        src.FaceCorners.BeginKey(f, it);
        bool any = false;
        while (const int* c = src.FaceCorners.NextValue(it)) {
            if (*c < 0 || *c > maxC) continue;
            dst.FaceCorners.Add(f, *c);
            any = true;
        }
        (void)any;
        dst.AddFaceEdges(f);
        // The face record may be kept under another index than the corner loop. An index out of
        // range falls back to the face's own.
        int from = src.UnmapFaceIndex(f);
        if (from < 0 || from >= src.Faces.NValues) from = f;
        const FacePatch& o = src.Faces[from];
        FacePatch p;
        p.Material = o.Material;
        p.SubObject = o.SubObject;
        p.RenderTarget = o.RenderTarget;
        p.TextureSet = o.TextureSet;
        p.Visible = o.Visible;
        p.Paintable = o.Paintable;
        dst.Faces.Add(p);
    }
    dst.DisplayScale = src.DisplayScale;
    return dst.Faces.NValues > 0;
}

// Every corner's tangent frame from its face's texture directions (the
// mesh builders do not fill them).
void ComputeCornerTangents(PaintScene& s) {
    DynArray<int> corners;
    for (int f = 0; f < s.Faces.NValues; ++f) {
        const int n = FaceCornerList(s, f, corners);
        if (n < 3) continue;
        const scene::FaceCorner& c0 = s.Corners[corners[0]];
        const scene::FaceCorner& c1 = s.Corners[corners[1]];
        const scene::FaceCorner& c2 = s.Corners[corners[2]];
        auto at = [&](const scene::FaceCorner& c) {
            return c.VertexIndex < uint32_t(s.Vertices.NValues) ? s.Vertices[int(c.VertexIndex)].Position
                                                                : cVec3(0, 0, 0);
        };
        const cVec3 e1 = at(c1) - at(c0), e2 = at(c2) - at(c0);
        const float du1 = c1.U - c0.U, dv1 = c1.V - c0.V, du2 = c2.U - c0.U, dv2 = c2.V - c0.V;
        const float det = du1 * dv2 - du2 * dv1;
        cVec3 t(1, 0, 0), b(0, 1, 0);
        // Solves e1 = t du1 + b dv1 and e2 = t du2 + b dv2. When the UV triangle has practically
        // no area there is no solution, and the x and y axes stay as defaults.
        if (std::fabs(det) >= 1e-20f) t = (e1 * dv2 - e2 * dv1) / det, b = (e2 * du1 - e1 * du2) / det;
        t.Normalize();
        b.Normalize();
        for (int k = 0; k < n; ++k) {
            scene::FaceCorner& c = s.Corners[corners[k]];
            c.Tangent = t;
            c.Bitangent = b;
        }
    }
}

void Smooth(PaintScene& s, const BakeParams& p) {
    const int passes = BakeSmoothingPasses(s);
    if (passes == 0) return;
    s.ComputeVertexNormals(true);
    int total = 0;
    // Counts the faces of all passes for the progress bar: 10,000 faces and two passes give 10,000
    // + 40,000 = 50,000.
    for (int i = 0, f = s.Faces.NValues; i < passes; ++i, f *= 4) total += f;
    const char* caption = ui::GetLocalizedText("SMOOTHING_PROGRESS");
    int done = 0;
    for (int pass = 0; pass < passes; ++pass) {
        std::vector<cVec3> saved;
        if (p.PreservePositionsWhileSmoothing)
            for (int v = 0; v < s.Vertices.NValues; ++v) saved.push_back(s.Vertices[v].Position);
        DynArray<uint8_t> markers;
        for (int v = 0; v < s.Vertices.NValues; ++v) markers.Add(0);
        // Fixed before the loop, so a pass divides only the faces present when it began.
        const int faces = s.Faces.NValues;
        for (int f = 0; f < faces; ++f) {
            s.SubdivideFace(f, true, markers, true);
            if (++done % 2048 == 0) ShowProgress(done, total, caption);
        }
        s.FinishSubdivisionLevel(p.PreservePositionsWhileSmoothing, markers, true);
        if (p.UvSmoothType != 0) s.SmoothSubdividedUVs(markers.Values, markers.NValues, p.UvSmoothType, false);
        if (p.PreservePositionsWhileSmoothing) {
            // Normals are computed while the smoothed positions are still in place, so this has to
            // precede the restore below. The restore relies on the old vertices keeping their
            // indices.
            s.ComputeVertexNormals(true);
            // The vertices of the unsmoothed mesh stay where they were.
            for (size_t v = 0; v < saved.size() && int(v) < s.Vertices.NValues; ++v)
                s.Vertices[int(v)].Position = saved[v];
        }
    }
}

// Restores the run's global state whichever way the run ends.
struct RunState {
    float savedIn = scene::BakeScanDepthIn, savedOut = scene::BakeScanDepthOut;
    ~RunState() {
        scene::BakeScanDepthIn = savedIn;
        scene::BakeScanDepthOut = savedOut;
        BakePaused = false;
    }
};

}  // namespace

bool BakeTextureTool::BakeToFiles(comms::PolyMesh* mesh, const BakeOutputNames& names) {
    PaintScene& src = scene::AppScene;
    LoadSourceTextures(src);
    // Runs on every return from here on, including the early failures, and frees the source
    // pictures and the voxel caches.
    struct Cleanup {
        BakeTextureTool* tool;
        ~Cleanup() {
            tool->FreeSourceTextures();
            voxel::ReleaseVoxelSurfaceCache();
            voxel::ReleaseVolumeTempData();
        }
    } cleanup{this};

    auto bake = std::make_unique<PaintScene>();
    // A null mesh means the paint model serves as its own low-poly mesh. A given mesh stays the
    // property of the caller.
    if (mesh) {
        bool uvMissing = false;
        bake->BuildFromPolyMesh(*mesh, "none", uvMissing);
    } else if (!CopyPaintModel(src, *bake, params.UseOriginalPositions)) {
        return false;
    }
    if (bake->Faces.NValues == 0) return false;
    if (params.SmoothMesh) Smooth(*bake, params);
    // Smoothing changes positions, faces and UVs, so normals and corner tangents are derived only
    // after it.
    bake->ComputeVertexNormals(true);
    io::RebuildFromFaceMap(*bake, 0, 0);
    if (mesh) bake->AssignFacesToUVSets();
    ComputeCornerTangents(*bake);

    const int width = params.TextureWidth(), height = params.TextureHeight();
    // Finds the range of texture sets among visible faces. With no visible face hi stays -1 and
    // the bake ends before anything is allocated. Unused sets in between count as well: 0 and 2
    // give three sets.
    int lo = 10000, hi = -1;
    for (int f = 0; f < bake->Faces.NValues; ++f) {
        const FacePatch& p = bake->Faces[f];
        if (!p.Visible) continue;
        lo = std::min(lo, int(p.TextureSet));
        hi = std::max(hi, int(p.TextureSet));
    }
    if (lo < 0) lo = 0;
    if (hi < lo) return false;
    const int sets = hi - lo + 1;

    BakeBuffers buffers;
    if (!buffers.Allocate(width, height, params, names)) {
        comms::LogMessage("Bake: no memory for %d x %d maps\n", width, height);
        return false;
    }
    // The triangle index of the voxel surfaces, and the face boxes of the
    // paint model.
    if (voxel::HasCurrentVolume()) voxel::PrepareVoxelSurfaceCache();
    // Built in full before the threads start, as every worker searches this one index.
    scene::AuxMeshCache faceBoxes;
    src.FillFaceBoxes(faceBoxes);
    faceBoxes.Build();

    const int threads = std::clamp(comms::GetCpuCount(), 1, kMaxThreads);
    // Must be constructed before the two assignments below, because it saves the old scan depths
    // at that moment.
    RunState state;
    scene::BakeScanDepthIn = params.InScanDepth;
    scene::BakeScanDepthOut = params.OutScanDepth;

    BakeRastr shared;
    shared.width = width;
    shared.height = height;
    shared.inDepth = params.InScanDepth;
    shared.outDepth = params.OutScanDepth;
    // A map that is not wanted becomes a null pointer, which the rasteriser tests before each
    // write.
    shared.colourMap = buffers.Colour.empty() ? nullptr : buffers.Colour.data();
    shared.specularMap = buffers.Specular.empty() ? nullptr : buffers.Specular.data();
    shared.tangentNormalMap = buffers.TangentNormal.empty() ? nullptr : buffers.TangentNormal.data();
    shared.worldNormalMap = buffers.WorldNormal.empty() ? nullptr : buffers.WorldNormal.data();
    shared.displacementMap = buffers.Displacement.empty() ? nullptr : buffers.Displacement.data();
    shared.faceFinder = &faceBoxes;
    shared.source = &src;
    shared.tool = this;
    shared.filterByObject = mesh == nullptr;
    shared.preferOuter = BakePreferOuterDetails.load();
    shared.normalMapType = ui::opt::NMAP_EXPORT_TYPE;

    const char* caption = ui::GetLocalizedText("BAKING_PROGRESS");
    int previous = 0;
    std::atomic<bool> stop{false};
    bool cancelled = false;
    for (int set = lo; set <= hi && !cancelled; ++set) {
        // The same memory serves every set, so what the previous set left has to be cleared first.
        buffers.Refill();
        std::vector<std::unique_ptr<BakeThreadJob>> jobs;
        for (int t = 0; t < threads; ++t) {
            // Jobs are allocated one by one so that their addresses hold while the vector grows;
            // the threads keep raw pointers to them.
            auto job = std::make_unique<BakeThreadJob>();
            job->index = t;
            job->count = threads;
            job->stop = &stop;
            job->bakeScene = bake.get();
            job->params = &params;
            job->shared = &shared;
            job->textureSet = set;
            job->width = width;
            job->height = height;
            jobs.push_back(std::move(job));
        }
        for (auto& job : jobs) {
            job->thread = comms::ThreadStart(BakeWorkerThread, job.get(), false);
            // A thread that cannot be started does its share here.
            if (!job->thread) BakeWorkerThread(job.get());
        }
        for (;;) {
            comms::SleepMs(kPollMs);
            bool all = true;
            int sum = 0;
            for (auto& job : jobs) {
                all = all && job->done.load(std::memory_order_acquire);
                sum += job->progress.load(std::memory_order_relaxed);
            }
            // previous holds the faces of finished sets, so the bar runs on across all sets
            // instead of starting again with each.
            ShowProgress(previous + sum, bake->Faces.NValues, caption);
            if (BakeEscapePressed && BakeEscapePressed()) {
                BakePaused = true;
                if (ui::DialogButtonsOkCancel.empty()) ui::InitDialogButtonSets();
                if (ui::ShowModalDialog("BREAK_BAKING", "BREAK_BAKING_HDR", ui::DialogButtonsOkCancel,
                                        ui::kDialogNoShortcuts) == 1) {
                    stop = true;
                    cancelled = true;
                }
                BakePaused = false;
                // Leaves the polling loop without waiting for done; the joins below wait for the
                // workers to stop.
                if (cancelled) break;
            }
            if (all) break;
        }
        // Every worker is joined before anything is written or freed.
        for (auto& job : jobs) {
            if (job->thread) comms::ThreadJoin(&job->thread);
            previous += job->progress.load();
        }
        // A cancelled set is not written, while files of the sets finished before it remain.
        if (!cancelled) WriteBakeOutputs(buffers, params, names, *bake, set - lo, sets);
    }
    shared.ReleaseOutputs();
    buffers.Release();
    return !cancelled;
}

void BakeTextureTool::Run(const char* meshFile) {
    LoadPreset();
    FillWhenEmpty("TEXTURE_SIZE_ENUM", {"512", "1024", "2048", "4096", "8192"});
    FillWhenEmpty("DISPTYPE", {"NormalDisplacement", "VectorDisplacement"});
    if (meshFile) {
        // Applied after the preset is loaded, so a mesh passed in overrides the stored choices
        // before the dialog shows them.
        params.SmoothMesh = true;
        params.UseCurrentLoPolyMesh = false;
        params.PreservePositionsWhileSmoothing = true;
        params.UseOriginalPositions = false;
        params.MeshName.Set(meshFile);
    }
    if (ui::DialogButtonsOkCancel.empty()) ui::InitDialogButtonSets();
    if (ui::ShowModalDialog("BAKE_TOOL_HINT", "BAKE_TOOL", ui::DialogButtonsOkCancel, 0, &params) != 1) return;
    // Saved as soon as the dialog is confirmed, so the settings are kept even if the bake then
    // fails or is cancelled.
    SavePreset();
    BakeOutputNames names;
    names.Colour = params.ColorMap.c_str();
    names.Specular = params.SpecMap.c_str();
    names.TangentNormal = params.TangentNormalMap.c_str();
    names.WorldNormal = params.WorldSpaceNormalMap.c_str();
    names.Displacement = params.DisplcementMap.c_str();
    names.VectorDisplacement = params.DisplacementKind == 1;

    std::unique_ptr<comms::PolyMesh> mesh;
    if (!params.UseCurrentLoPolyMesh && params.MeshName.c_str()[0])
        mesh.reset(comms::cMeshIO::LoadMesh(params.MeshName.c_str()));
    // Also reached when loading the named file gave no mesh. With the retopology tool active its
    // mesh is exported and used; otherwise mesh stays null and BakeToFiles works on a copy of the
    // paint model.
    if (!mesh) {
        BasicTool* active = GetActiveTool();
        if (active && std::strcmp(active->name.c_str(), "RetopoTool") == 0) {
            if (retopo::ClusteredMesh* retopoMesh = retopo::RetopoMesh()) {
                auto made = std::make_unique<comms::PolyMesh>();
                if (retopoMesh->ExportToMesh(*made, "retopo.obj")) mesh = std::move(made);
            }
        }
    }
    BakePreferOuterDetails = params.PreferOuterDetails;
    if (voxel::HasCurrentVolume()) {
        // The voxel surfaces are brought up to date before the volumes are prepared, and both
        // steps come before the first ray is cast.
        voxel::UpdateAllVoxelSurfaces();
        voxel::PrepareVolumesForBaking();
    }
    BakeToFiles(mesh.get(), names);
    BakePreferOuterDetails = false;
}

}  // namespace paint
