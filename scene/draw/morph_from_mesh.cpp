// Morph from a mesh file: the shape of another mesh with the paint model's UV
// layout becomes per-texel displacement of the current layer. The file's
// polygons are rendered into texture space as world positions, one render
// target at a time, and the raster is sampled at every micro-vertex of the
// render target's quad faces.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "app/services/edge_padding.h"
#include "comms/core/log.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/layers/layers.h"
#include "paint/tools/progress_box.h"
#include "scene/draw/cell_mesh_build.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"
#include "scene/mesh/uv_overlap.h"
#include "ui/kit/localized_text.h"

namespace scene {

namespace {

using comms::cVec2;
using comms::cVec3;

// Records of the polygon stream between two progress reports, and faces.
constexpr int kRecordsPerReport = 8192;
constexpr int kFacesPerReport = 4096;

// The render target a material of the file paints: the first whose name
// begins with the material's name, else the first whose name the material's
// name begins with, else the last one; -1 without render targets.
int MatchRenderTarget(const PaintScene& s, const char* material) {
    const size_t m = std::strlen(material);
    for (int i = 0; i < s.RenderTargets.Count(); ++i)
        if (s.RenderTargets[i] && std::strncmp(s.RenderTargets[i]->Name.c_str(), material, m) == 0) return i;
    for (int i = 0; i < s.RenderTargets.Count(); ++i) {
        if (!s.RenderTargets[i]) continue;
        const char* name = s.RenderTargets[i]->Name.c_str();
        if (std::strncmp(name, material, std::strlen(name)) == 0) return i;
    }
    return s.RenderTargets.Count() - 1;
}

// Rasterises the polygons of texture set c (the upper half of their material
// word) as fans at their UV positions.
// A corner naming a position or texture coordinate outside the mesh ends
// its polygon; a header whose corners run past the stream ends the walk.
void RenderPolygons(const comms::PolyMesh& mesh, WorldRender& raster, int c, const cVec3& shift, const char* caption) {
    const comms::cList<comms::RawPolyRecord>& stream = mesh.polygons;
    const int records = stream.count;
    const float w = float(raster.width), h = float(raster.height);
    int lastReport = 0;
    for (int i = 0; i < records;) {
        const comms::RawPolyRecord& header = stream[i];
        const int n = header.Count();
        if (n < 0 || int64_t(i) + 1 + n > records) break;
        if (i - lastReport > kRecordsPerReport) {
            paint::ShowProgress(i, records, caption);
            lastReport = i;
        }
        const int next = i + 1 + n;
        // The polygons laid out in the render target's texture set.
        if ((uint32_t(header.Material()) >> 16) == uint32_t(c)) {
            cVec3 screen[3], world[3];
            int have = 0;
            for (int k = 0; k < n; ++k) {
                const comms::RawPolyRecord& corner = stream[i + 1 + k];
                const int v = corner.a, t = corner.b;
                if (v < 0 || v >= mesh.positions.count || t < 0 || t >= mesh.uvs.count) break;
                const cVec2& uv = mesh.uvs[t];
                const cVec3 at(uv.x * w, uv.y * h, 0.0f);
                const cVec3 p = mesh.positions[v] - shift;
                if (have < 2) {
                    screen[have] = at, world[have] = p;
                    ++have;
                    continue;
                }
                screen[2] = at, world[2] = p;
                raster.corner0 = world[0], raster.corner1 = world[1], raster.corner2 = world[2];
                raster.RasterizeTriangle(screen[0], screen[1], screen[2]);
                screen[1] = screen[2], world[1] = world[2];
            }
        }
        i = next;
    }
}

// Texels beyond the limit become empty (all bits set), then the empty ones
// are filled from their neighbours; those out of reach stay empty.
void FillGaps(WorldRender& raster, float limit) {
    const size_t n = size_t(raster.width) * size_t(raster.height);
    uint32_t empty = 0xFFFFFFFFu;
    float marker;
    std::memcpy(&marker, &empty, sizeof marker);
    for (size_t i = 0; i < n; ++i)
        if (raster.xs[i] > limit) raster.xs[i] = raster.ys[i] = raster.zs[i] = marker;
    for (float* buffer : {raster.xs, raster.ys, raster.zs})
        app::FillTextureEdgesFloatKeepEmpty(buffer, raster.width, raster.height, raster.width * 4, 4);
}

void SampleFaces(PaintScene& s, const WorldRender& raster, int c, float limit, const char* caption) {
    const int faceCount = s.Faces.NValues;
    for (int f = 0; f < faceCount; ++f) {
        if (f % kFacesPerReport == kFacesPerReport - 1) paint::ShowProgress(f, faceCount, caption);
        const FacePatch& face = s.Faces[f];
        if (face.RenderTarget != c) continue;
        int loop[4];
        if (s.FaceCorners.Count(f) != 5 || !FirstFourLoopEntries(s, f, loop)) continue;
        const int W = face.Width, H = face.Height;
        if (W <= 0 || H <= 0) continue;
        cVec2 uv[4];
        for (int k = 0; k < 4; ++k) uv[k] = cVec2(s.Corners[loop[k]].SourceU, s.Corners[loop[k]].SourceV);
        // Layer 0 first: creating the current layer's block may move the
        // face's block list, never the blocks' data.
        FaceLayerBlock* base = paint::GetFaceLayerData(s, f, 0, true);
        LayerMicroVertex* baseData = base ? base->Data : nullptr;
        FaceLayerBlock* current = paint::GetFaceLayerData(s, f, s.CurrentLayerId, true);
        if (!current || !current->Data || !baseData) continue;
        LayerMicroVertex* data = current->Data;
        const bool isBase = data == baseData;
        for (int k = 0; k < H; ++k)
            for (int l = 0; l < W; ++l) {
                const float u = (float(l) + 0.5f) / float(W), t = (float(k) + 0.5f) / float(H);
                const cVec2 at = Bilinear(uv, u, t);
                const cVec3 p = raster.Sample(at.x, at.y);
                if (!(p.Length() < limit)) continue;
                const int i = k * W + l;
                data[i].Displacement = isBase ? p : p - baseData[i].Displacement;
            }
    }
}

}  // namespace

bool PaintScene::MorphFromMeshFile(const char* fileName) {
    std::unique_ptr<comms::PolyMesh> mesh(fileName ? comms::cMeshIO::LoadMesh(fileName) : nullptr);
    if (!mesh) return false;
    WorldRender raster;
    const float limit = 10000.0f * DisplayScale;
    for (int m = 0; m < mesh->materials.count; ++m) {
        const int c = MatchRenderTarget(*this, mesh->materials[m].Name.c_str());
        if (c < 0 || !RenderTargets[c] || RenderTargets[c]->rtSizeX <= 0) continue;
        const MRenderTarget& rt = *RenderTargets[c];
        const std::string rendering = ui::GetLocalizedText("RENDERING");
        const std::string morphing = ui::GetLocalizedText("MORPHING");
        // Reallocated only when the size changes; refilled with the empty
        // marker every time.
        raster.Resize(rt.rtSizeX, rt.rtSizeY);
        if (!raster.xs) {
            comms::LogMessage("Morph: render target \"%s\" (%d x %d) has no raster; material skipped\n",
                              rt.Name.c_str(), rt.rtSizeX, rt.rtSizeY);
            continue;
        }
        RenderPolygons(*mesh, raster, c, ModelShift, rendering.c_str());
        FillGaps(raster, limit);
        SampleFaces(*this, raster, c, limit, morphing.c_str());
    }
    mesh.reset();
    paint::RecompositeLayer(*this, CurrentLayerId);
    return true;
}

}  // namespace scene
