// The in-place refill of a cell mesh's vertices from the current scene: every
// vertex that has a code is recomputed from the corner, face centre or edge
// point it comes from; the topology stays as the builder made it.

#include <cstring>

#include "paint/tools/frame_tools.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/model/face_loop.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "ui/options/option_values.h"

namespace scene {

using comms::cVec2;
using comms::cVec3;

namespace {

// Both vertex layouts take 32 bytes, so the single stride check in FillCellMeshVertices admits
// either one before the raw memory is cast to it.
constexpr int kVertexBytes = 32;
static_assert(sizeof(PreviewVertex) == kVertexBytes && sizeof(TangentFrameVertex) == kVertexBytes);

// Checks the corner and the vertex and normal it names, so callers may index all three arrays
// afterwards. The comparisons are unsigned: a negative index turns into a huge value and fails as
// well.
bool CornerInRange(const PaintScene& s, uint32_t c) {
    if (c >= uint32_t(s.Corners.NValues)) return false;
    const FaceCorner& corner = s.Corners[int(c)];
    return corner.VertexIndex < uint32_t(s.Vertices.NValues) && corner.NormalIndex < uint32_t(s.Normals.NValues);
}

// Recomputes vertices of the PreviewVertex layout. Vertex decodes a code and hands its index to
// Corner, EdgePoint or Centre; their failures are not passed on, the vertex just keeps its old
// contents.
struct PreviewFill {
    PaintScene& scene;
    bool keepV;
    bool byAverage;
    float scale;

    // V is mirrored unless keepV is set: 0.25 becomes 0.75.
    float Flip(float v) const { return keepV ? v : 1.0f - v; }

    // False leaves the vertex as it was.
    bool Corner(PreviewVertex& out, uint32_t c) const {
        if (!CornerInRange(scene, c)) return false;
        const FaceCorner& corner = scene.Corners[int(c)];
        out.Normal = scene.Normals[int(corner.NormalIndex)];
        out.Position = scene.Vertices[int(corner.VertexIndex)].Position * scale;
        out.U = corner.U;
        out.V = Flip(corner.V);
        return true;
    }

    // The node number leads to a pair of corners and a byte that holds the position between them.
    // The fraction runs from k1 to k2, so swapping the two would mirror the point: a byte of 51
    // gives t = 0.2, a fifth of the way from k1.
    bool EdgePoint(PreviewVertex& out, uint32_t node) const {
        const auto* entry = scene.CornerEdges.NodeAt(int(node));
        if (!entry) return false;  // no longer in use
        const uint32_t a = entry->key.k1, b = entry->key.k2;
        if (!CornerInRange(scene, a) || !CornerInRange(scene, b)) return false;
        const FaceCorner &ca = scene.Corners[int(a)], &cb = scene.Corners[int(b)];
        const float t = float(entry->value) / 255.0f;
        cVec3 normal(0, 0, 0);
        // The position and normal come from the scene's edge evaluation between the two vertices,
        // while U and V below are interpolated linearly between the corners.
        const cVec3 p = scene.EvaluateEdgePoint(int(ca.VertexIndex), int(cb.VertexIndex), t, &normal);
        out.Normal = normal;
        out.Position = p * scale;
        out.U = ca.U + (cb.U - ca.U) * t;
        out.V = Flip(ca.V + (cb.V - ca.V) * t);
        return true;
    }

    // Has two methods: a plain mean of the corners when byAverage is set, otherwise a point on the
    // face's patch or sampled surface.
    bool Centre(PreviewVertex& out, uint32_t f) const {
        if (f >= uint32_t(scene.Faces.NValues)) return false;
        const int face = int(f);
        if (byAverage) {
            cVec3 position(0, 0, 0), normal(0, 0, 0);
            float u = 0, v = 0;
            int m = 0, k = 0;
            ForEachLoopEntry(scene, face, [&](int c) {
                // The first loop entry is left out of the mean, so a loop of five entries averages
                // at most four corners. Entries out of range are skipped too, and m counts just
                // those that were added.
                if (k++ == 0 || !CornerInRange(scene, uint32_t(c))) return;
                const FaceCorner& corner = scene.Corners[c];
                position += scene.Vertices[int(corner.VertexIndex)].Position;
                normal += scene.Normals[int(corner.NormalIndex)];
                u += corner.U, v += corner.V;
                ++m;
            });
            // Without a usable corner there is nothing to divide by, so the vertex stays as it
            // was.
            if (m == 0) return false;
            const float inv = 1.0f / float(m);
            out.Position = position * inv * scale;
            // The normal sum needs no division by m, since normalizing discards its length.
            out.Normal = normal.Normalized();
            out.U = u * inv;
            out.V = Flip(v * inv);
            return true;
        }
        int loop[4];
        if (!FirstFourLoopEntries(scene, face, loop)) return false;
        cVec2 uv[4];
        for (int k = 0; k < 4; ++k) uv[k] = cVec2(scene.Corners[loop[k]].U, scene.Corners[loop[k]].V);
        auto at = [&](float s, float t) {
            // Bilinear blend of the four corners' texture coordinates: (0,0) gives uv[0], (1,0)
            // uv[1], (1,1) uv[2] and (0,1) uv[3].
            return uv[0] + (uv[1] - uv[0]) * s + (uv[3] - uv[0]) * t + (uv[2] - uv[1] - uv[3] + uv[0]) * (s * t);
        };
        const FacePatch& fp = scene.Faces[face];
        const int w = fp.Width, h = fp.Height;
        cVec2 texture;
        // A marker inside the patch picks the micro vertex that stands for the centre; the micro
        // vertices are stored row by row, w to a row. Otherwise the surface is sampled at its
        // middle.
        if (fp.MarkerU < w && fp.MarkerV < h && fp.MicroVertices) {
            const PatchMicroVertex& q = fp.MicroVertices[fp.MarkerU + fp.MarkerV * w];
            out.Normal = q.Normal;
            out.Position = q.Position * scale;
            // The half step aims at the middle of the marked cell: column 3 of 8 gives 3.5 / 8 =
            // 0.4375.
            texture = at((fp.MarkerU + 0.5f) / float(w), (fp.MarkerV + 0.5f) / float(h));
        } else {
            cVec3 normal(0, 0, 1);
            out.Position = scene.SampleFaceSurface(face, 0.5f, 0.5f, &normal) * scale;
            out.Normal = normal;
            texture = at(0.5f, 0.5f);
        }
        out.U = texture.x;
        out.V = Flip(texture.y);
        return true;
    }

    void Vertex(PreviewVertex& out, int code) const {
        const uint32_t index = uint32_t(code) & kVertexCodeIndexMask;
        // kEdgePointCode also serves as the mask of the kind bits. A code with neither kind set is
        // a plain corner index.
        const uint32_t kind = uint32_t(code) & kEdgePointCode;
        if (kind == kEdgePointCode) EdgePoint(out, index);
        else if (kind == kFaceCentreCode) Centre(out, index);
        else Corner(out, index);
    }
};

// Recomputes a vertex of the tangent frame layout from a corner. Here V is mirrored regardless of
// the entry's KeepV.
void FillTangentFrameVertex(PaintScene& scene, MicroVertexGrid& grid, bool displace, TangentFrameVertex& out,
                            uint32_t c) {
    if (!CornerInRange(scene, c)) return;
    const FaceCorner& corner = scene.Corners[int(c)];
    const cVec3& normal = scene.Normals[int(corner.NormalIndex)];
    out.U = corner.U;
    out.V = 1.0f - corner.V;
    out.N = PackDirection(normal);
    out.T = PackDirection(corner.Tangent.Normalized());
    out.B = PackDirection(corner.Bitangent.Normalized());
    cVec3 position = scene.Vertices[int(corner.VertexIndex)].Position;
    // The depth is added along the normal before DisplayScale is applied, so the displacement
    // scales together with the model.
    if (displace) position += normal * grid.SampleDepth(corner.U, corner.V);
    out.Position = position * scene.DisplayScale;
}

}  // namespace

// Chooses the vertex layout by whether the entry's render target has a grid: with one, tangent
// frame vertices; without one, preview vertices.
void PaintScene::FillCellMeshVertices(CellDrawEntry& entry) {
    const bool byAverage = paint::ActiveToolQuery(ToolQuery::EditsVertices);
    const int n = entry.VertexCodes.NValues;
    if (n > 0 && entry.stride == kVertexBytes) {
        MicroVertexGrid* grid = GetRenderTargetGrid(entry.RenderTarget);
        const MRenderTarget* rt = grid ? RenderTargets[entry.RenderTarget] : nullptr;
        // An entry whose render target has a nonzero SubPatchLevel is not refilled; its buffers
        // are still uploaded below.
        if (!grid || (rt && rt->SubPatchLevel == 0)) {
            uint8_t* memory = entry.PrepareVertexMemory();
            // Codes beyond the vertex capacity are ignored, which keeps the writes inside the
            // prepared memory.
            const int count = n < entry.GetVertexCapacity() ? n : entry.GetVertexCapacity();
            if (memory && grid) {
                const bool displace = ui::opt::PenInterface.DisplaceObject;
                auto* v = reinterpret_cast<TangentFrameVertex*>(memory);
                for (int k = 0; k < count; ++k)
                    if (entry.VertexCodes[k] != -1)
                        FillTangentFrameVertex(*this, *grid, displace, v[k],
                                               uint32_t(entry.VertexCodes[k]) & kVertexCodeIndexMask);
            } else if (memory) {
                const PreviewFill fill{*this, entry.KeepV != 0, byAverage, DisplayScale};
                auto* v = reinterpret_cast<PreviewVertex*>(memory);
                // Code -1 marks a vertex to leave alone. It must be skipped before decoding,
                // because with all its bits set it would pass for an edge point.
                for (int k = 0; k < count; ++k)
                    if (entry.VertexCodes[k] != -1) fill.Vertex(v[k], entry.VertexCodes[k]);
            }
            entry.KeepVertexCopy();
        }
    }
    // Runs even when no vertex was refilled, for instance with an empty code list or another
    // stride.
    entry.UploadBuffers();
}

}  // namespace scene
