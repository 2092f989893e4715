/*
 * Checks the geometry and draw calls a mesh produces when it draws itself. A recording renderer
 * keeps the uploaded buffers, and the tests decode them back into vertices and indices through the
 * ids stored in the render batches. Face chunks come first in the batches and the wires, when
 * switched on, last. Drawing depends on global options and symmetry flags, so the fixture saves
 * them, sets known values and resets the draw state before and after a test.
 */
#include "retopo/mesh/mesh_draw.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "comms/render/mesh.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_map_tool.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using namespace fixture;
using comms::cVec3;

// Keeps the bytes of every vertex and index buffer, and for every draw from
// buffers the cull mode and the last "Opc" written.
class BufferRenderer : public render_testing::RecordingRenderer {
public:
    std::map<int, std::vector<uint8_t>> buffers;
    struct BufferDraw {
        int cull;
        float opc;
        int count;
    };
    std::vector<BufferDraw> bufferDraws;
    // Vertex and index buffers draw their ids from this one counter, so both kinds can live in the
    // same map without colliding.
    int next = 1000;
    int CreateVertexBuffer(const void* data, int size) override {
        buffers[next].assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return next++;
    }
    int CreateIndexBuffer(const void* data, int count, int indexSize) override {
        buffers[next].assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count * indexSize);
        return next++;
    }
    // Returns -1 when the constant was never written, a value that no expected opacity equals.
    float LastOpc() const {
        const std::vector<float> v = Constant("Opc");
        return v.empty() ? -1.0f : v[0];
    }
    // Records the state at the moment of the draw, since the cull mode and opacity may change
    // again before the test looks.
    void DrawIndexedBuffers(int, int, int n) override { bufferDraws.push_back({cull, LastOpc(), n}); }
    void DrawVertexBuffer(int, int, int n) override { bufferDraws.push_back({cull, LastOpc(), n}); }

    template <class V>
    std::vector<V> Vertices(const comms::BaseMesh& m) {
        // An id that was never created yields an empty list here, so tests check the size before
        // they read elements.
        const std::vector<uint8_t>& b = buffers[m.vertexBuffer];
        std::vector<V> out(b.size() / sizeof(V));
        std::memcpy(out.data(), b.data(), out.size() * sizeof(V));
        return out;
    }
    std::vector<uint16_t> Indices(const comms::BaseMesh& m) {
        const std::vector<uint8_t>& b = buffers[m.indexBuffer16];
        std::vector<uint16_t> out(b.size() / 2);
        std::memcpy(out.data(), b.data(), b.size());
        return out;
    }
};

class MeshDraw : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMeshDrawState();
        // The values are matched to the fields of saved by position, so this list and that struct
        // must keep the same order.
        saved = {ui::opt::RtpOpacity, ui::opt::UVChecker, ui::opt::ShowMirrored, ui::opt::BackfaceCulling,
                 paint::SymmetryFlags};
        ui::opt::UVChecker = 1;
        ui::opt::ShowMirrored = false;
        paint::SymmetryFlags = 0;
        GrowChartColors(256);
    }
    void TearDown() override {
        ui::opt::RtpOpacity = saved.opacity;
        ui::opt::UVChecker = saved.checker;
        ui::opt::ShowMirrored = saved.mirrored;
        ui::opt::BackfaceCulling = saved.culling;
        paint::SymmetryFlags = saved.flags;
        // Reset again so that nothing drawn under this test's options carries over into the next
        // one.
        ResetMeshDrawState();
    }
    struct {
        float opacity;
        int checker;
        bool mirrored, culling;
        int flags;
    } saved{};
    BufferRenderer renderer;
};

TEST(MeshDrawPieces, NormalColourAndAlpha) {
    GrowChartColors(256);
    uint8_t n[4];
    // A component c in -1..1 packs to 128 + 127 c: 0 gives 128, 1 gives 255 and -1 gives 1. NaN
    // packs like 0.
    PackFaceNormal(cVec3(0, 0, 1), n);
    EXPECT_EQ((std::vector<int>{n[0], n[1], n[2], n[3]}), (std::vector<int>{128, 128, 255, 128}));
    PackFaceNormal(cVec3(-1, 0, NAN), n);
    EXPECT_EQ((std::vector<int>{n[0], n[1], n[2]}), (std::vector<int>{1, 128, 128}));
    uint8_t c[4];
    // The colour is read as alpha, red, green, blue from the top byte down and stored as red,
    // green, blue, alpha.
    PackDrawColour(0x80112233u, c);
    EXPECT_EQ((std::vector<int>{c[0], c[1], c[2], c[3]}), (std::vector<int>{0x11, 0x22, 0x33, 0x80}));
    const struct {
        float opacity;
        bool current, foreign;
        int alpha;
    } cases[] = {{0.625f, true, false, 159}, {0.625f, false, false, 80}, {0.625f, true, true, 10},
                 {2.0f, true, false, 255},   {-1.0f, true, false, 0}};
    for (const auto& k : cases) EXPECT_EQ(RetopoFaceAlpha(k.opacity, k.current, k.foreign), k.alpha);
    EXPECT_EQ(FaceClusterColour(-1), 0xff808080u);
    const uint32_t stored = ChartColors[3];
    // Red and blue trade places while green and alpha stay: a stored 0xff112233 comes back as
    // 0xff332211.
    EXPECT_EQ(FaceClusterColour(3), (stored & 0xff00ff00u) | ((stored >> 16) & 0xff) | ((stored & 0xff) << 16));
}

TEST_F(MeshDraw, ChunkVerticesCarryPositionUVColourAndNormal) {
    ClusteredMesh m;
    m.DrawWires = true;
    Grid(m, 1, 1, true);
    m.UVAspect = 0.5f;
    // A face without a cluster takes the neutral grey, hence the 0x80 expected below.
    m.Faces[0].Cluster = -1;
    m.Draw();
    ASSERT_EQ(m.RenderBatches.Count(), 2);  // one chunk and the wires
    const auto v = renderer.Vertices<FaceDrawVertex>(*m.RenderBatches[0]);
    ASSERT_EQ(v.size(), 4u);
    // The grid's ring runs 0, 1, 3, 2, so the third corner is the one at (1, 1).
    EXPECT_EQ(v[2].Pos[0], 1.0f);
    EXPECT_EQ(v[2].Pos[1], 1.0f);
    EXPECT_EQ(v[2].Tex[0], 1.0f);
    EXPECT_EQ(v[2].Tex[1], 0.5f);  // v times the aspect
    EXPECT_EQ((std::vector<int>{v[0].Colour[0], v[0].Colour[3]}), (std::vector<int>{0x80, 0xff}));
    EXPECT_EQ(v[0].Normal[2], 255);
    const auto idx = renderer.Indices(*m.RenderBatches[0]);
    // Four corners are enough for the quad's two triangles, which need 2 * 3 indices.
    EXPECT_EQ(idx.size(), 6u);
    EXPECT_EQ(renderer.Constant("TileFactor"), (std::vector<float>{8.0f}));

    // Without UVs every corner gets (0, 0); the custom choice without a
    // texture falls back to checker0, white faces, V negated, tile 1.
    ClusteredMesh bare;
    Grid(bare, 1, 1, false);
    bare.Draw();
    for (const auto& c : renderer.Vertices<FaceDrawVertex>(*bare.RenderBatches[0]))
        EXPECT_EQ(c.Tex[0] + c.Tex[1], 0.0f);
    ui::opt::UVChecker = 3;
    ui::opt::CustomCheckerTexture = -1;
    // Forces the rebuild, so that the buffers read below belong to the new checker choice.
    m.Changed = true;
    m.Draw();
    const auto w = renderer.Vertices<FaceDrawVertex>(*m.RenderBatches[0]);
    // V is -1 and not -0.5, although UVAspect was set to 0.5 above.
    EXPECT_EQ(w[2].Tex[1], -1.0f);
    EXPECT_EQ((std::vector<int>{w[0].Colour[0], w[0].Colour[1], w[0].Colour[2]}), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(renderer.Constant("TileFactor"), (std::vector<float>{1.0f}));
}

TEST_F(MeshDraw, RetopologyAlphaFollowsGroupAndUVSet) {
    ClusteredMesh m;
    // In this mode faces of other UV sets are still drawn, only fainter, so the buffer holds 3 * 4
    // = 12 corners.
    m.RetopoMode = true;
    Grid(m, 3, 1);
    m.Faces[1].Group = 1;
    m.Faces[2].UVSet = 1;
    ui::opt::RtpOpacity = 0.625f;
    m.Draw();
    const auto v = renderer.Vertices<FaceDrawVertex>(*m.RenderBatches[0]);
    ASSERT_EQ(v.size(), 12u);
    // Corners 0, 4 and 8 are the first of each quad: the current one, one in another group and one
    // in another UV set.
    EXPECT_EQ((std::vector<int>{v[0].Colour[3], v[4].Colour[3], v[8].Colour[3]}), (std::vector<int>{159, 80, 10}));
}

TEST_F(MeshDraw, WiresTakeEveryEdgeOnceAndSeamsGreen) {
    ClusteredMesh m;
    m.DrawWires = true;
    Grid(m, 2, 1);
    m.SeamEdges.Add(EdgeKey(1, 4), 1);  // the interior edge
    m.Draw();
    ASSERT_EQ(m.RenderBatches.Count(), 2);
    const auto w = renderer.Vertices<WireDrawVertex>(*m.RenderBatches[1]);
    // Two rows of two edges and three uprights make 7 edges with two ends each. The shared edge
    // 1-4 counts once.
    ASSERT_EQ(w.size(), 14u);  // seven edges
    int green = 0;
    for (const auto& e : w) green += e.Colour[1] == 0xff && e.Colour[0] == 0;
    EXPECT_EQ(green, 2);
}

TEST_F(MeshDraw, ChunksKeepIndicesWithinSixteenBits) {
    ClusteredMesh m;
    m.DrawWires = true;
    // The quads have only 51200 corners, but the estimate allows five per quad. 64000 plus 2000
    // passes 65535, so the big face must open a second chunk.
    Grid(m, 128, 100);  // 12800 quads: an estimate of 64000
    // A convex face of 2000 corners would carry the chunk past 65535.
    const int first = m.Positions.NValues;
    for (int i = 0; i < 2000; ++i) {
        const float a = 6.2831853f * float(i) / 2000.0f;
        Vert(m, 200 + std::cos(a), std::sin(a));
    }
    DynArray<int> ring;
    for (int i = 0; i < 2000; ++i) ring.Add(first + i);
    const int big = m.Faces.Add(ClusteredFace());
    m.SetFaceVerts(big, ring);
    Finish(m);
    m.Draw();
    ASSERT_EQ(m.RenderBatches.Count(), 3);  // two chunks and the wires
    for (int c = 0; c < 2; ++c) {
        const comms::BaseMesh& chunk = *m.RenderBatches[c];
        EXPECT_LE(chunk.vertexCount, 65535);
        // Indices count from the start of their own chunk, so each must stay below that chunk's
        // vertex count.
        for (uint16_t i : renderer.Indices(chunk)) ASSERT_LT(int(i), chunk.vertexCount);
    }
    EXPECT_EQ(m.RenderBatches[1]->vertexCount, 2000);
}

TEST_F(MeshDraw, RebuildsOnlyWhenSomethingChanged) {
    ClusteredMesh m;
    Grid(m, 2, 2);
    m.Draw();
    const int stamp = m.BatchStamp;
    m.Draw();
    EXPECT_EQ(m.BatchStamp, stamp);  // nothing changed
    m.DropDrawMeshes();
    EXPECT_EQ(m.RenderBatches.Count(), 0);
    m.Draw();
    m.Draw();
    // A rebuild advances the stamp by 1234567, so two draws after the drop must show a single
    // step. The sum is unsigned because it may wrap, which is undefined for signed integers.
    EXPECT_EQ(m.BatchStamp, int32_t(uint32_t(stamp) + 1234567u));  // once

    ui::opt::RtpOpacity += 0.1f;
    m.Draw();
    EXPECT_NE(m.BatchStamp, int32_t(uint32_t(stamp) + 1234567u));

    // A switch of the UV set clears the selections and rebuilds; the UV
    // mesh then draws only the faces of the new set.
    m.SelFaces.Add(0);
    m.SelVerts.Add(1);
    m.SelWeights.Add(1);
    m.Faces[3].UVSet = 1;
    // Changed is not set here: the switch of the current set is enough to cause the rebuild.
    m.CurUVSet = 1;
    m.Draw();
    EXPECT_EQ(m.SelFaces.Count() + m.SelVerts.Count(), 0);
    // Only face 3 was moved to set 1, so one quad's four corners remain.
    EXPECT_EQ(m.RenderBatches[0]->vertexCount, 4);
}

TEST_F(MeshDraw, AMirroredCopyCullsFrontFacesAtHalfOpacity) {
    ClusteredMesh m;
    m.RetopoMode = true;
    Grid(m, 1, 1);
    for (int v = 0; v < m.Positions.NValues; ++v) m.Positions[v].z = 1;  // off the mirror plane
    ui::opt::ShowMirrored = true;
    ui::opt::BackfaceCulling = true;
    // Flag 4 mirrors in z. With the quad at z = 1 its copy lies apart from it.
    paint::SymmetryFlags = 4;
    m.Draw();
    ASSERT_EQ(renderer.bufferDraws.size(), 2u);  // the face chunk only: no wires on this mesh
    EXPECT_EQ(renderer.bufferDraws[0].cull, comms::CullBack);
    EXPECT_EQ(renderer.bufferDraws[0].opc, 1.0f);
    // Mirroring reverses the winding, so the copy's outer side counts as its back and the front
    // has to be culled instead.
    EXPECT_EQ(renderer.bufferDraws[1].cull, comms::CullFront);
    EXPECT_EQ(renderer.bufferDraws[1].opc, 0.5f);
    // The cull mode must not leak into whatever is drawn next.
    EXPECT_EQ(renderer.cull, comms::CullNone);

    // No faces: nothing at all.
    ClusteredMesh empty;
    renderer.bufferDraws.clear();
    renderer.draws.clear();
    empty.Draw();
    EXPECT_TRUE(renderer.bufferDraws.empty());
    EXPECT_TRUE(renderer.draws.empty());
}

}  // namespace
}  // namespace retopo
