// The low-poly view: the paint model drawn as its imported polygons, one
// static mesh per render target, built from the polygon corner table once
// and kept until the scene's meshes change.
#include <cstring>

#include "app/startup/app_main.h"
#include "comms/render/batches.h"
#include "comms/render/mesh.h"
#include "comms/render/render.h"
#include "scene/draw/cell_draw_entry.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/draw/scene_draw.h"
#include "scene/model/scene_globals.h"
#include "scene/draw/scene_render.h"
#include "ui/commands/commands.h"
#include "ui/options/option_values.h"

namespace scene {

namespace {

namespace R = comms::cRender;
namespace RS = comms::RenderSystem;
using comms::cVec3;

// Above this corner index the meshes use 32-bit indices.
constexpr int kLargest16BitCorner = 62999;
constexpr uint32_t kEdgeColour = 0x60FFFF00u;

struct CornerScan {
    int cornerCount = 0;  // largest corner index + 1 (corners outside Corners count as absent)
    int keyCount = 0;     // largest key + 1
    int64_t budget = 256; // triangles per render target
};

// Sizes the buffers before anything is built. The vertex count follows the largest valid corner
// index, not the number of corners used: corners 3 and 8 alone give 9 vertices, so a corner index
// can serve directly as a vertex index.
CornerScan ScanPolygonCorners(const PaintScene& s) {
    CornerScan scan;
    UniHash<int, int>::Iterator it;
    s.PolygonCorners.Begin(it);
    for (int i = s.PolygonCorners.NextIndex(it); i >= 0; i = s.PolygonCorners.NextIndex(it)) {
        const auto* node = s.PolygonCorners.NodeAt(i);
        if (node->key + 1 > scan.keyCount) scan.keyCount = node->key + 1;
        const int corner = node->value;
        if (corner >= 0 && corner < s.Corners.NValues && corner + 1 > scan.cornerCount) scan.cornerCount = corner + 1;
    }
    for (int k = 0; k < scan.keyCount; ++k) {
        const int entries = s.PolygonCorners.Count(k);
        // A polygon's entries repeat its first corner at the end, so a quad has 5 entries and adds
        // 2 triangles. Keys without entries are left out, as they would lower the sum.
        if (entries > 0) scan.budget += entries - 3;
    }
    return scan;
}

// Turns corners into vertices and polygons into triangle fans. It holds a reference to the scene
// and copies nothing, so it must not outlive it; the wireframe uses the same positions as the
// meshes are built from.
class LowPolyBuilder {
public:
    LowPolyBuilder(PaintScene& s, bool alternative) : s_(s), alternative_(alternative) {}

    cVec3 Position(int corner) const {
        // The index is compared unsigned, so a huge value standing for a negative one fails both
        // range tests and ends at the origin instead of reading outside the arrays.
        const uint32_t v = s_.Corners[corner].VertexIndex;
        const float scale = s_.DisplayScale;
        // The shift is taken off before scaling, so it is in the units of the source positions. A
        // vertex beyond the source array falls back to the current position.
        if (alternative_ && v < uint32_t(s_.SourcePositions.NValues))
            return (s_.SourcePositions[int(v)] - s_.ModelShift) * scale;
        if (v < uint32_t(s_.Vertices.NValues)) return s_.Vertices[int(v)].Position * scale;
        return cVec3(0.0f, 0.0f, 0.0f);
    }
    cVec3 Normal(int corner) const {
        const uint32_t n = s_.Corners[corner].NormalIndex;
        return n < uint32_t(s_.Normals.NValues) ? s_.Normals[int(n)] : cVec3(0.0f, 0.0f, 1.0f);
    }

    // One vertex per corner 0 .. count - 1, in the format of a texel store or
    // of the preview meshes.
    void FillVertices(comms::StaticMesh& mesh, int count, bool tangentFrame) const {
        // The buffer is addressed as bytes because the two formats differ in vertex size; the
        // caller must pass the same tangentFrame choice that picked the mesh's format.
        auto* out = static_cast<uint8_t*>(mesh.GetVertices());
        if (!out) return;
        for (int c = 0; c < count; ++c) {
            const FaceCorner& corner = s_.Corners[c];
            if (tangentFrame) {
                TangentFrameVertex v;
                v.Position = Position(c);
                v.U = corner.U, v.V = 1.0f - corner.V;
                v.N = PackDirection(Normal(c));
                v.T = PackDirection(corner.Tangent.Normalized());
                v.B = PackDirection(corner.Bitangent.Normalized());
                std::memcpy(out + size_t(c) * sizeof v, &v, sizeof v);
            } else {
                PreviewVertex v;
                v.Position = Position(c);
                v.Normal = Normal(c);
                v.U = corner.U, v.V = 1.0f - corner.V;
                std::memcpy(out + size_t(c) * sizeof v, &v, sizeof v);
            }
        }
        mesh.SetNumVertices(count);
    }

    // The fan triangles of the visible faces of render target l.
    template <class Index>
    int FillIndices(Index* out, int l, const CornerScan& scan, int64_t capacity) {
        int written = 0;
        for (int k = 0; k < scan.keyCount; ++k) {
            // Polygon keys and face indices are different numberings; visibility and render target
            // are looked up by face, the corners by key.
            const int face = s_.UnmapFaceIndex(k);
            if (face < 0 || face >= s_.Faces.NValues) continue;
            const FacePatch& f = s_.Faces[face];
            if (!f.Visible || f.RenderTarget != l) continue;
            UniHash<int, int>::Iterator it;
            s_.PolygonCorners.BeginKey(k, it);
            const int* first = s_.PolygonCorners.NextValue(it);
            if (!first) continue;
            // The first corner is the hub of the fan. Entries a b c d a give the triangles a b c
            // and a c d.
            const int hub = *first;
            int previous = -1;
            while (const int* entry = s_.PolygonCorners.NextValue(it)) {
                const int d = *entry;
                // Skips the closing repeat of the first corner, which would otherwise add a
                // triangle without area.
                if (d == hub) continue;
                // A corner outside the drawn vertices ends the fan there.
                if (hub < 0 || hub >= scan.cornerCount || d < 0 || d >= scan.cornerCount) break;
                // The first corner after the hub has no predecessor and only starts the fan. When
                // the capacity is reached, further triangles are dropped rather than written past
                // the end.
                if (previous >= 0 && written + 3 <= capacity) {
                    out[written++] = Index(hub);
                    out[written++] = Index(previous);
                    out[written++] = Index(d);
                }
                previous = d;
            }
        }
        return written;
    }

private:
    PaintScene& s_;
    bool alternative_;
};

bool HasGrid(const PaintScene& s, int l) { return s.RenderTargets[l] && s.RenderTargets[l]->Grid; }

void DestroyLowPolyMeshes(PaintScene& s) {
    // Sharing meshes first: an owner's buffer must outlive its users.
    for (int i = s.RenderTargetMeshes.NValues - 1; i >= 0; --i) delete s.RenderTargetMeshes[i];
    s.RenderTargetMeshes.Free();
}

void RebuildLowPolyMeshes(PaintScene& s, bool alternative) {
    s.MeshesDirty = false;
    DestroyLowPolyMeshes(s);
    const CornerScan scan = ScanPolygonCorners(s);
    LowPolyBuilder builder(s, alternative);
    // Each mesh gets room for the triangles of all polygons, since they may all lie on one render
    // target. A single quad gives 3 * (256 + 2) = 774 indices.
    const int64_t capacity64 = 3 * scan.budget;
    const int capacity = capacity64 > (int64_t(1) << 30) ? (1 << 30) : int(capacity64);
    // The largest index is one less than the count: 63000 corners still use 16-bit indices, 63001
    // need 32-bit ones.
    const bool wide = scan.cornerCount - 1 > kLargest16BitCorner;
    // One vertex buffer per vertex format: the first render target of each
    // format owns it, later ones of that format draw from it. (Sharing one
    // buffer across two formats would read the vertices in the wrong layout.)
    int ownerBuffer[2] = {-1, -1};
    bool ownerMade[2] = {false, false};
    for (int l = 0; l < s.RenderTargets.Count(); ++l) {
        auto* mesh = new comms::StaticMesh();
        const bool tangentFrame = HasGrid(s, l);
        const int format = tangentFrame ? TangentFrameVertexFormat() : PreviewVertexFormat();
        const int slot = tangentFrame ? 1 : 0;
        if (!ownerMade[slot]) {
            mesh->Create(scan.cornerCount, capacity, format);
            builder.FillVertices(*mesh, scan.cornerCount, tangentFrame);
            // Uploaded before the handle is read on the next line, because later meshes of this
            // format draw from that buffer.
            mesh->UploadBuffers();
            ownerBuffer[slot] = mesh->GetVertexBuffer();
            ownerMade[slot] = true;
        } else {
            // No vertices of its own: its indices refer to the owner's, which hold every corner
            // and not just those of one render target.
            mesh->Create(0, capacity, format);
            mesh->SetSharedVertexBuffer(ownerBuffer[slot]);
        }
        int count = 0;
        if (wide) count = builder.FillIndices(mesh->GetIndices32(), l, scan, capacity);
        else count = builder.FillIndices(mesh->GetIndices16(), l, scan, capacity);
        mesh->SetDrawParam(count / 3);
        mesh->SetNumIndices(count);
        const MRenderTarget& rt = *s.RenderTargets[l];
        mesh->SetTexture(rt.Textures[0], 0);
        mesh->SetTexture(rt.Textures[1], 1);
        // The third texture goes to slot 3 because slot 2 is taken by the freeze pattern, which
        // DrawLowPoly sets together with the environment map in slot 4.
        mesh->SetTexture(rt.Textures[2], 3);
        mesh->UploadBuffers();
        s.RenderTargetMeshes.Add(mesh);
    }
}

}  // namespace

// Rebuilds the meshes if they are marked dirty, draws them in two passes and then lays the polygon
// edges over them if the wireframe is on.
void PaintScene::DrawLowPoly(bool choiceIsOne) {
    // The meshes live in renderer buffers: nothing to build or draw without one.
    if (!R::GetRenderer()) return;
    RS::SetDepthTest(true);
    if (ui::AnyUVSetMarked()) choiceIsOne = false;
    const bool alternative = !choiceIsOne;
    // While the first button is down the rebuild waits. The flag stays set, so a later draw makes
    // up for it, and until then the old meshes are shown.
    if (MeshesDirty && !app::Frame().buttons[0]) RebuildLowPolyMeshes(*this, alternative);

    const int freeze = FreezePatternTexture();
    const int environment = ui::opt::EnvMap;
    for (int pass = 0; pass < 2; ++pass) {
        // Targets with and without a texel store differ in vertex format and need different
        // shaders, so each pass draws one kind and skips the other.
        const bool grids = pass == 1;
        const int shader = SelectViewShader(grids ? 2 : 0);
        if (shader < 0) continue;
        // Both counts bound the loop, since render targets may have been added or removed while
        // the rebuild is still waiting.
        for (int i = 0; i < RenderTargetMeshes.NValues && i < RenderTargets.Count(); ++i) {
            comms::StaticMesh* mesh = RenderTargetMeshes[i];
            if (!mesh || mesh->GetNumIndices() == 0 || HasGrid(*this, i) != grids) continue;
            mesh->SetShader(shader);
            mesh->SetTexture(environment, 4);
            mesh->SetTexture(freeze, 2);
            mesh->Draw();
        }
    }

    if (ui::opt::ViewWireframe) {
        RS::ResetShaderOverride();
        RS::SetDepthTest(true);
        LowPolyBuilder builder(*this, alternative);
        const int keys = CountPolygons();
        for (int k = 0; k < keys; ++k) {
            const int face = UnmapFaceIndex(k);
            // Only a face known to be hidden is left out; a polygon whose key maps to no valid
            // face still gets its edges.
            if (face >= 0 && face < Faces.NValues && !Faces[face].Visible) continue;
            UniHash<int, int>::Iterator it;
            PolygonCorners.BeginKey(k, it);
            int previous = -1;
            while (const int* entry = PolygonCorners.NextValue(it)) {
                const int c = *entry;
                if (c < 0 || c >= Corners.NValues) {
                    // Forgetting the previous corner keeps a line from being drawn across the gap
                    // between the two neighbours of an invalid one.
                    previous = -1;
                    continue;
                }
                if (previous >= 0 && previous < c)
                    RS::QueueWorldLineColor(builder.Position(c), builder.Position(previous), kEdgeColour);
                previous = c;
            }
        }
        // The lines above are only queued; this call draws them.
        RS::Flush(true, true, true, true);
    }
}

// Only sets the flag; the work happens in the next DrawLowPoly that may rebuild.
void RequestLowPolyRebuild(PaintScene& scene) { scene.MeshesDirty = true; }

void DrawPaintModelAlternative(bool choiceIsOne) { AppScene.DrawLowPoly(choiceIsOne); }

}  // namespace scene
