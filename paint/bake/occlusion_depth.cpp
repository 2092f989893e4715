// The depth map of one occlusion light: every face of the paint model drawn
// in software as the detailed surface its layers describe, each pixel keeping
// the depth closest to the light.

#include <atomic>
#include <cmath>
#include <vector>

#include "scene/mesh/triangulate.h"
#include "paint/bake/occlusion_tool.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"

namespace paint {

using comms::cVec3;
using scene::FaceCorner;
using scene::PaintScene;

// Projects each face into the light's pixel space and merges its triangles into one shared float
// map, where a larger value is nearer to the light. Faces with a texel list are cut into a fine
// lattice and displaced along their normals, while micro vertex patches are drawn straight from
// their positions. The task entry takes just a face index, so it reads the frame from this global,
// which has to be filled in, depth pointer included, before the first task starts.
OcclusionFrame OcclusionDepthFrame;

// An atomic maximum, because faces drawn in parallel can hit the same pixel. A failed exchange
// reloads seen, so the loop ends once the stored depth is at least z: with 5 stored, 7 replaces it
// and 4 does not. A NaN z fails the comparison and is not written.
void KeepLargerDepth(float* pixel, float z) {
    std::atomic_ref<float> slot(*pixel);
    float seen = slot.load(std::memory_order_relaxed);
    while (z > seen && !slot.compare_exchange_weak(seen, z, std::memory_order_relaxed)) {
    }
}

void RastZB::OnPixel(int x, int y, float z, float, float) {
    if (x < 0 || y < 0 || x >= width || y >= height || !depth) return;
    KeepLargerDepth(depth + size_t(y) * size_t(width) + size_t(x), z);
}

// m and u carry the pixel scale, so the frame's centre lands at (half, half) with depth 0. d has
// that scale too, which puts depths in pixel units.
cVec3 OcclusionFrame::Project(const cVec3& p) const {
    const cVec3 q = p - centre;
    const float half = float(width / 2);
    return cVec3(m.Dot(q) + half, u.Dot(q) + half, d.Dot(q));
}

int DepthSubdivision(int texelCount) {
    // The smallest n with n * n >= texelCount, at least 1: 10 texels give 4, 0 give 1. A triangle
    // cut into n steps per side yields n * n small ones.
    int n = 1;
    while (int64_t(n) * n < texelCount) ++n;
    return n;
}

namespace {

const FaceCorner* CornerAt(const PaintScene& s, int corner) {
    if (corner < 0 || corner >= s.Corners.NValues) return nullptr;
    const FaceCorner& c = s.Corners[corner];
    if (c.VertexIndex >= uint32_t(s.Vertices.NValues) || c.NormalIndex >= uint32_t(s.Normals.NValues)) return nullptr;
    return &c;
}

void DrawPatch(PaintScene& s, int face, const OcclusionFrame& frame, RastZB& op) {
    const scene::FacePatch& f = s.Faces[face];
    const int R = f.Height, C = f.Width;
    // One cell more on every side reaches into the neighbouring patches.
    for (int r = -1; r < R; ++r)
        for (int k = -1; k < C; ++k) {
            const scene::PatchMicroVertex* t[4];
            const int dc[4] = {0, 1, 0, 1}, dr[4] = {0, 0, 1, 1};
            bool all = true;
            for (int q = 0; q < 4 && all; ++q) {
                // Column -1 or C and row -1 or R resolve into a neighbouring face. Where one of
                // the four corners has no point the whole cell is dropped, so t is not read half
                // filled.
                t[q] = s.ResolvePatchTexel(face, k + dc[q], r + dr[q], nullptr, true).Point;
                all = t[q] != nullptr;
            }
            if (!all) continue;
            const cVec3 T00 = frame.Project(t[0]->Position), T10 = frame.Project(t[1]->Position);
            const cVec3 T01 = frame.Project(t[2]->Position), T11 = frame.Project(t[3]->Position);
            op.RasterizeTriangle(T00, T10, T01);
            op.RasterizeTriangle(T01, T10, T11);
        }
}

void DrawSubdivided(PaintScene& s, int face, scene::MicroVertexGrid& grid, const OcclusionFrame& frame,
                    RastZB& op) {
    app::TriangulatedPolygon buffers;
    buffers.Init();
    s.AppendFaceTriangles(buffers, face, false);
    const int n = DepthSubdivision(s.Faces[face].TexelList->Count);
    const float step = 1.0f / float(n);
    // Kept per thread, so parallel faces do not share it and its memory is reused between
    // triangles.
    static thread_local std::vector<cVec3> grid3;
    for (int i = 0; i + 2 < buffers.triangles.count; i += 3) {
        const FaceCorner* K[3] = {CornerAt(s, buffers.triangles[i]), CornerAt(s, buffers.triangles[i + 1]),
                                  CornerAt(s, buffers.triangles[i + 2])};
        if (!K[0] || !K[1] || !K[2]) continue;
        cVec3 P[3], N[3];
        float U[3], V[3];
        for (int j = 0; j < 3; ++j) {
            P[j] = s.Vertices[int(K[j]->VertexIndex)].Position;
            N[j] = s.Normals[int(K[j]->NormalIndex)];
            U[j] = K[j]->U;
            V[j] = K[j]->V;
        }
        // The surface point at barycentric weights (1 - a - b, a, b), moved
        // along its normal by the store's composite depth, projected.
        const auto point = [&](float a, float b) {
            const float w0 = 1.0f - a - b;
            const cVec3 p = P[0] * w0 + P[1] * a + P[2] * b;
            cVec3 nrm = N[0] * w0 + N[1] * a + N[2] * b;
            nrm.Normalize();
            const float sample = grid.SampleDepth(U[0] * w0 + U[1] * a + U[2] * b, V[0] * w0 + V[1] * a + V[2] * b);
            return frame.Project(p + nrm * sample);
        };
        // The (n + 1) x (n + 1) lattice of corners with a + b <= n, each
        // displaced and projected once for the cells that share it.
        const int side = n + 1;
        grid3.resize(size_t(side) * size_t(side));
        for (int a = 0; a <= n; ++a)
            for (int b = 0; a + b <= n; ++b) grid3[size_t(a) * side + b] = point(float(a) * step, float(b) * step);
        const auto at = [&](int a, int b) -> const cVec3& { return grid3[size_t(a) * side + b]; };
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n - a; ++b) {
                op.RasterizeTriangle(at(a, b), at(a + 1, b), at(a, b + 1));
                // The second triangle needs corner (a + 1, b + 1), which was filled only if a + b
                // + 2 <= n. For n = 2 just cell (0, 0) has it, giving 3 + 1 = 4 triangles.
                if (a + b + 2 <= n) op.RasterizeTriangle(at(a, b + 1), at(a + 1, b), at(a + 1, b + 1));
            }
    }
    buffers.Free();
}

}  // namespace

void RasterizeFaceDepth(PaintScene& s, int face, const OcclusionFrame& frame) {
    if (face < 0 || face >= s.Faces.NValues || !frame.depth) return;
    RastZB op;
    op.width = op.height = frame.width;
    op.depth = frame.depth;
    const scene::FacePatch& f = s.Faces[face];
    // Hidden faces cast no shadow; visible locked faces pass this test and do.
    if (!f.Visible) return;
    scene::MicroVertexGrid* grid = s.GetRenderTargetGrid(f.RenderTarget);
    if (f.TexelList && grid)
        DrawSubdivided(s, face, *grid, frame, op);
    else if (f.MicroVertices && f.Width > 0 && f.Height > 0)
        DrawPatch(s, face, frame, op);
}

void RasterizeFaceDepthTask(int face) {
    PaintScene* s = scene::CurrentPaintScene ? scene::CurrentPaintScene : &scene::AppScene;
    RasterizeFaceDepth(*s, face, OcclusionDepthFrame);
}

}  // namespace paint
