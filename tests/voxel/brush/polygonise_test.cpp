/*
 * Checks the marching cubes tables and the cell polygoniser on fields whose surface is known
 * beforehand. Each polygoniser test fills a volume's cells from a sample function, then either
 * polygonises into the cell's own mesh or extracts into a separate mesh that welds several cells.
 * Results are compared with hand-counted totals, with a mirrored cell, or with the ball's centre.
 * Closedness is judged on the welded mesh, since a single cell's mesh may end at the cell's faces.
 * Triangles are compared as rotated triples in multisets, so their order and starting corner don't
 * matter but their winding does.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "tests/voxel/field_fixture.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/core/extracted_mesh.h"
#include "voxel/brush/marching_cubes.h"
#include "voxel/tool/spatial.h"
#include "voxel/core/volume.h"

namespace voxel {
namespace {

using testing::Ball;
using testing::FillCells;
using Triangle = std::array<int, 3>;

// The triangle rotated to start at its smallest entry (winding kept).
Triangle Canonical(Triangle t) {
    while (t[0] > t[1] || t[0] > t[2]) t = {t[1], t[2], t[0]};
    // {9, 8, 1} turns into {8, 1, 9} and then {1, 9, 8}. Swapped winding stays distinct, as no
    // rotation makes {1, 8, 9} from it. Equal entries also end the loop, but then the start is not
    // unique: {1, 1, 2} and {1, 2, 1} both stay as they are.
    return t;
}

// The row is read in threes up to its first negative entry. A multiset keeps a triangle that is
// listed twice, which a set would hide.
std::multiset<Triangle> RowTriangles(int index) {
    const int8_t* row = GetMarchingCubesTables().triangles[index];
    std::multiset<Triangle> out;
    for (int r = 0; r < 16 && row[r] >= 0; r += 3) out.insert(Canonical({row[r], row[r + 1], row[r + 2]}));
    return out;
}

comms::cVec3 Pos(const float* p) { return {p[0], p[1], p[2]}; }

TEST(MarchingCubesTables, StandardRowsAndEveryCaseUsesItsCrossedEdges) {
    const MarchingCubesTables& t = GetMarchingCubesTables();
    // 0x109 has bits 0, 3 and 8 set, the edges of the one triangle in row 1. 0x203 has bits 0, 1
    // and 9. With both corners inside, edge 0 is no longer crossed, which leaves 1, 3, 8 and 9 for
    // row 3.
    EXPECT_EQ(t.edgeMask[1], 0x109);
    EXPECT_EQ(t.edgeMask[2], 0x203);
    EXPECT_EQ(RowTriangles(1), (std::multiset<Triangle>{Canonical({0, 8, 3})}));
    EXPECT_EQ(RowTriangles(3), (std::multiset<Triangle>{Canonical({1, 8, 3}), Canonical({9, 8, 1})}));
    EXPECT_TRUE(RowTriangles(0).empty());
    EXPECT_TRUE(RowTriangles(255).empty());
    for (int i = 0; i < 256; ++i) {
        uint16_t used = 0;
        int len = 0;
        while (len < 16 && t.triangles[i][len] >= 0) used |= uint16_t(1u << t.triangles[i][len++]);
        EXPECT_EQ(len % 3, 0) << i;
        // At least one of the 16 slots must stay free for the negative entry that ends the row.
        EXPECT_LE(len, 15) << i;
        // Equality works both ways: no triangle uses an uncrossed edge, and no crossed edge is
        // left without a triangle.
        EXPECT_EQ(used, t.edgeMask[i]) << i;
        // The complement cuts the same edges.
        EXPECT_EQ(t.edgeMask[i], t.edgeMask[255 - i]) << i;
    }
}

// ---------------------------------------------------------------------------

TEST(Polygonise, UniformCellsKeepAnEmptyMeshAndMissingCellsGiveNull) {
    VolumeObject v;
    EXPECT_EQ(v.PolygoniseCell(0, 0, 0), nullptr);
    for (uint16_t value : {uint16_t(0x1000), uint16_t(0x8000), uint16_t(0xFFFF)}) {
        FillCells(v, 0, 0, 0, 0, 0, 0, [&](int, int, int) { return value; });
        VoxelCell* c = v.FindCell(0, 0, 0);
        c->EnsureMesh();
        // Old contents are planted so that the zero counts below show that polygonising clears
        // them, not merely that it adds nothing.
        CellVertex stale{{1, 1, 1}, {0, 0, 1}, kNoLatticeEdge, 0};
        c->mesh->vertices.AddValues(stale, 3);
        c->mesh->indices.AddValues(uint16_t(0), 3);
        // The cell comes back even when its mesh is empty, so null means that there is no cell,
        // not that there is no surface.
        EXPECT_EQ(v.PolygoniseCell(0, 0, 0), c) << value;
        ASSERT_NE(c->mesh, nullptr);
        EXPECT_EQ(c->mesh->vertices.Count(), 0) << value;
        EXPECT_EQ(c->mesh->indices.Count(), 0) << value;
    }
}

TEST(Polygonise, BorderEdgeCodesAndInnerEdges) {
    // The plane y = 3.5: every crossing lies on an edge along y from y = 3.
    // The neighbours give the border vertices their gradients.
    VolumeObject v;
    // 10000 and 55535 lie equally far from 32767.5, so a linear crossing at that level falls
    // halfway between y = 3 and y = 4.
    FillCells(v, -1, 1, 0, 0, -1, 1, [](int, int y, int) { return uint16_t(y >= 4 ? 55535 : 10000); });
    VoxelCell* c = v.PolygoniseCell(0, 0, 0);
    ASSERT_NE(c, nullptr);
    // One vertex for each of the 9 x 9 sample columns, the far ones at x = 8 and z = 8 included.
    // The 8 x 8 squares between them give two triangles each.
    ASSERT_EQ(c->mesh->vertices.Count(), 81);
    EXPECT_EQ(c->mesh->indices.Count(), 8 * 8 * 2 * 3);
    int inner = 0;
    for (int i = 0; i < c->mesh->vertices.Count(); ++i) {
        const CellVertex& vx = c->mesh->vertices[i];
        // The crossings lie on edges along y, so x and z are whole numbers and the casts lose
        // nothing.
        const int x = int(vx.position[0]), z = int(vx.position[2]);
        EXPECT_FLOAT_EQ(vx.position[1], 3.5f);
        EXPECT_EQ(vx.freeze, 0);
        EXPECT_NEAR(vx.normal[1], 1.0f, 1e-6f);  // into the matter
        // Only x and z need testing, as a plane at 3.5 touches neither y face. The expected code
        // is x + 9y + 81z with y = 3, plus 729 (9 x 9 x 9) for an edge along y: x = 0, z = 8 gives
        // 0 + 27 + 648 + 729 = 1404.
        const bool border = x == 0 || x == 8 || z == 0 || z == 8;
        if (border)
            EXPECT_EQ(vx.edgeCode, x + 9 * 3 + 81 * z + 729) << x << "," << z;
        else
            EXPECT_EQ(vx.edgeCode, kNoLatticeEdge) << x << "," << z;
        inner += !border;
    }
    EXPECT_EQ(inner, 49);
}

TEST(Polygonise, NegativeCellIsTheMirrorWithReversedWinding) {
    // A field symmetric about x = 0: cell (-1, 0, 0) holds the mirror image of
    // cell (0, 0, 0).
    VolumeObject v;
    FillCells(v, -2, 1, -1, 1, -1, 1, Ball(0, 3.3f, 4.1f, 6.2f));
    VoxelCell* a = v.PolygoniseCell(0, 0, 0);
    VoxelCell* b = v.PolygoniseCell(-1, 0, 0);
    ASSERT_NE(a->mesh, nullptr);
    ASSERT_NE(b->mesh, nullptr);
    const int n = a->mesh->vertices.Count();
    ASSERT_GT(n, 10);
    ASSERT_EQ(b->mesh->vertices.Count(), n);
    // Vertices are compared index by index, so both cells must also create them in the same order.
    // The triangle comparison further down relies on this too.
    for (int i = 0; i < n; ++i) {
        const CellVertex& p = a->mesh->vertices[i];
        const CellVertex& q = b->mesh->vertices[i];
        EXPECT_NEAR(q.position[0], -p.position[0], 1e-5f) << i;
        EXPECT_EQ(q.position[1], p.position[1]) << i;
        EXPECT_EQ(q.position[2], p.position[2]) << i;
        // The edge code names the same edge in the flipped cell.
        uint16_t code = p.edgeCode;
        // The call changes its argument in place, hence the copy. Inner vertices come through here
        // as well, so kNoLatticeEdge has to match afterwards too.
        MirrorEdgeCode(code, true, false, false);
        EXPECT_EQ(q.edgeCode, code) << i;
        const comms::cVec3 mirrored(-p.normal[0], p.normal[1], p.normal[2]);
        EXPECT_GT(mirrored.Dot(Pos(q.normal)), 0.98f) << i;
    }
    std::multiset<Triangle> reversed, negative;
    const PtrDynArray<uint16_t>& ta = a->mesh->indices;
    const PtrDynArray<uint16_t>& tb = b->mesh->indices;
    ASSERT_EQ(ta.Count(), tb.Count());
    for (int i = 0; i < ta.Count(); i += 3) {
        // Mirroring turns a triangle's facing round, so the first cell's corners are read
        // backwards to match the second cell's.
        reversed.insert(Canonical({ta[i + 2], ta[i + 1], ta[i]}));
        negative.insert(Canonical({tb[i], tb[i + 1], tb[i + 2]}));
    }
    EXPECT_EQ(reversed, negative);
}

// A ball over 8 x 8 x 8 cells around the origin: every cell mesh faces
// outwards, its vertex normals point into the ball, and the welded mesh is
// closed and consistently wound.
class BallSurface : public ::testing::Test {
protected:
    // The ball reaches at most 22 from the origin along an axis, while the cells' samples start at
    // -32 and run to 31. The surface therefore never meets the volume's rim and can close.
    void SetUp() override { FillCells(volume, -4, 3, -4, 3, -4, 3, Ball(0.3f, -0.2f, 0.1f, 21.7f)); }

    // All cells go into the same mesh, which is what lets vertices on shared faces be welded.
    void ExtractAll(ExtractedMesh& out, const comms::cMat4& m) {
        for (int cz = -4; cz <= 3; ++cz)
            for (int cy = -4; cy <= 3; ++cy)
                for (int cx = -4; cx <= 3; ++cx) volume.PolygoniseCellInto(cx, cy, cz, volume.FindCell(cx, cy, cz), out, m);
    }

    VolumeObject volume;
    // Must stay equal to the centre given to Ball in SetUp, as the facing tests measure from it.
    const comms::cVec3 centre{0.3f, -0.2f, 0.1f};
};

TEST_F(BallSurface, CellMeshesFaceOutwardsWithInwardNormals) {
    int triangles = 0;
    for (int cz = -4; cz <= 3; ++cz)
        for (int cy = -4; cy <= 3; ++cy)
            for (int cx = -4; cx <= 3; ++cx) {
                VoxelCell* c = volume.PolygoniseCell(cx, cy, cz);
                if (!c->mesh) continue;
                const CellMesh& m = *c->mesh;
                for (int i = 0; i < m.vertices.Count(); ++i) {
                    const comms::cVec3 out = Pos(m.vertices[i].position) - centre;
                    EXPECT_LT(Pos(m.vertices[i].normal).Dot(out.Normalized()), -0.9f);
                    EXPECT_NEAR(Pos(m.vertices[i].normal).Length(), 1.0f, 1e-4f);
                }
                for (int i = 0; i < m.indices.Count(); i += 3) {
                    const comms::cVec3 a = Pos(m.vertices[m.indices[i]].position);
                    const comms::cVec3 b = Pos(m.vertices[m.indices[i + 1]].position);
                    const comms::cVec3 d = Pos(m.vertices[m.indices[i + 2]].position);
                    const comms::cVec3 f = comms::cVec3::Cross(b - a, d - a);
                    // The cross product's length is twice the area. A sliver this small has no
                    // dependable direction, so it is neither tested nor counted.
                    if (f.Length() < 1e-6f) continue;
                    EXPECT_GT(f.Dot((a + b + d) * (1.0f / 3) - centre), 0) << cx << cy << cz;
                    ++triangles;
                }
            }
    EXPECT_GT(triangles, 1000);
}

// Directed edges of the welded triangles: each once, each with its reverse.
void ExpectClosedAndWound(const ExtractedMesh& mesh) {
    // Triangle {1, 2, 3} enters 1-2, 2-3 and 3-1. Its neighbour across the first edge must enter
    // 2-1: a missing reverse means a hole, and a second 1-2 means flipped winding or a third
    // triangle on that edge.
    std::map<std::pair<int, int>, int> directed;
    for (int i = 0; i < mesh.indices.count; i += 3)
        for (int k = 0; k < 3; ++k) {
            // Indices carry side flags beside the vertex number. Without the mask the same vertex
            // could count as two.
            const int a = mesh.indices[i + k] & kCornerIndexMask, b = mesh.indices[i + (k + 1) % 3] & kCornerIndexMask;
            // A fatal assertion here leaves only this helper; the calling test runs on.
            ASSERT_NE(a, b);
            ASSERT_LT(a, mesh.positions.count);
            ++directed[{a, b}];
        }
    for (const auto& [edge, count] : directed) {
        EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
        const auto back = directed.find({edge.second, edge.first});
        EXPECT_TRUE(back != directed.end() && back->second == 1) << edge.first << "-" << edge.second;
    }
}

TEST_F(BallSurface, WeldedExtractionIsClosedAndFacesOutwardsUnderAMirror) {
    for (bool mirror : {false, true}) {
        // The scaling acts first, then the shift, so x becomes 5 - x and the centre 0.3 becomes
        // 4.7. A mirror alone would turn the triangles inside out, so extraction has to reverse
        // their winding for the outward check to hold.
        const comms::cMat4 m = mirror ? comms::cMat4::ScalingXYZ(-1, 1, 1) * comms::cMat4::TranslationXYZ(5, 0, 0)
                                      : comms::cMat4::Identity;
        ExtractedMesh mesh;
        ExtractAll(mesh, m);
        ASSERT_GT(mesh.indices.count, 3000);
        ExpectClosedAndWound(mesh);
        const comms::cVec3 c(mirror ? 5 - centre.x : centre.x, centre.y, centre.z);
        int outward = 0, counted = 0;
        for (int i = 0; i < mesh.indices.count; i += 3) {
            const comms::cVec3& a = mesh.positions[mesh.indices[i] & kCornerIndexMask];
            const comms::cVec3& b = mesh.positions[mesh.indices[i + 1] & kCornerIndexMask];
            const comms::cVec3& d = mesh.positions[mesh.indices[i + 2] & kCornerIndexMask];
            const comms::cVec3 f = comms::cVec3::Cross(b - a, d - a);
            if (f.Length() < 1e-6f) continue;
            ++counted;
            outward += f.Dot((a + b + d) * (1.0f / 3) - c) > 0;
        }
        EXPECT_EQ(outward, counted) << mirror;
    }
}

TEST(Polygonise, NeighboursShareTheirFaceInOneExtractedMesh) {
    // The upper faces' samples come from the upper neighbours, which exist.
    VolumeObject v;
    FillCells(v, 0, 2, 0, 1, 0, 1, [](int, int y, int) { return uint16_t(y >= 4 ? 55535 : 10000); });
    ExtractedMesh mesh;
    v.PolygoniseCellInto(0, 0, 0, v.FindCell(0, 0, 0), mesh, comms::cMat4::Identity);
    EXPECT_EQ(mesh.positions.count, 81);
    v.PolygoniseCellInto(1, 0, 0, v.FindCell(1, 0, 0), mesh, comms::cMat4::Identity);
    // The 9 vertices on the common face x = 8 are reused, which leaves 153.
    EXPECT_EQ(mesh.positions.count, 81 + 81 - 9);
    EXPECT_EQ(mesh.indices.count, 2 * 8 * 8 * 2 * 3);
    // Sides along the x and z cube faces carry their flags; the plane lies in
    // no y face.
    int sideX = 0, sideY = 0, sideZ = 0;
    for (int i = 0; i < mesh.indices.count; ++i) {
        sideX += (mesh.indices[i] & kCornerSideX) != 0;
        sideY += (mesh.indices[i] & kCornerSideY) != 0;
        sideZ += (mesh.indices[i] & kCornerSideZ) != 0;
    }
    EXPECT_EQ(sideY, 0);
    EXPECT_GT(sideX, 0);
    EXPECT_GT(sideZ, 0);
    // A cell the surface does not cross adds nothing.
    FillCells(v, 4, 4, 0, 0, 0, 0, [](int, int, int) { return uint16_t(0); });
    v.PolygoniseCellInto(4, 0, 0, v.FindCell(4, 0, 0), mesh, comms::cMat4::Identity);
    // A null cell is accepted and also adds nothing.
    v.PolygoniseCellInto(5, 0, 0, nullptr, mesh, comms::cMat4::Identity);
    EXPECT_EQ(mesh.positions.count, 153);
}

// Random inside and outside samples (with an empty rim) give every corner
// configuration, ambiguous faces included; the welded surface must still be
// closed: neighbouring cubes cut their shared faces alike.
TEST(Polygonise, RandomFieldsGiveClosedSurfaces) {
    // The fixed seed makes the six rounds use the same fields on each run.
    std::mt19937 random(58);
    for (int round = 0; round < 6; ++round) {
        VolumeObject v;
        // Two cells of 8 samples per axis plus the closing layer at 16 make 17.
        std::vector<uint16_t> field(17 * 17 * 17);
        for (int z = 0; z <= 16; ++z)
            for (int y = 0; y <= 16; ++y)
                for (int x = 0; x <= 16; ++x) {
                    const bool rim = x == 0 || y == 0 || z == 0 || x == 16 || y == 16 || z == 16;
                    // Outside samples range from 1000 to 30999 and inside ones are 60000, so each
                    // is clearly on one side of the surface while the crossings still vary along
                    // the edges. The zero rim keeps the surface from running out of the volume.
                    field[x + 17 * (y + 17 * z)] = rim ? 0 : uint16_t(random() % 2 ? 60000 : 1000 + random() % 30000);
                }
        FillCells(v, 0, 1, 0, 1, 0, 1, [&](int x, int y, int z) { return field[x + 17 * (y + 17 * z)]; });
        ExtractedMesh mesh;
        // The bits of c pick the cell: 5 is (1, 0, 1).
        for (int c = 0; c < 8; ++c)
            v.PolygoniseCellInto(c & 1, c >> 1 & 1, c >> 2, v.FindCell(c & 1, c >> 1 & 1, c >> 2), mesh,
                                 comms::cMat4::Identity);
        ASSERT_GT(mesh.indices.count, 0);
        ExpectClosedAndWound(mesh);
    }
}

TEST(Polygonise, GradientNormalFallsBackToCentralDifferences) {
    VolumeObject v;
    // Flat towards +x at x = 4, rising from x = 3 to 4.
    FillCells(v, 0, 0, 0, 0, 0, 0, [](int x, int, int) { return uint16_t(x >= 4 ? 40000 : 20000); });
    // Samples 4 and 5 are both 40000, so the forward difference is zero. Sample 3, at 20000,
    // supplies the rise.
    const comms::cVec3 n = v.GradientNormal(comms::cVec3(4, 2, 2));
    EXPECT_FLOAT_EQ(n.x, 1);
    EXPECT_FLOAT_EQ(n.y, 0);
    // Between samples 3 and 4 the forward difference itself is 20000, so no fallback is needed.
    const comms::cVec3 forward = v.GradientNormal(comms::cVec3(3.5f, 2, 2));
    EXPECT_FLOAT_EQ(forward.x, 1);
    // No change anywhere: a zero vector.
    VolumeObject flat;
    FillCells(flat, 0, 0, 0, 0, 0, 0, [](int, int, int) { return uint16_t(30000); });
    // The exact zeros below also rule out a NaN from normalising a vector of no length.
    const comms::cVec3 zero = flat.GradientNormal(comms::cVec3(2, 2.5f, 2));
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
    EXPECT_EQ(zero.z, 0);
}

}  // namespace
}  // namespace voxel
