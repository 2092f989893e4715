/*
 * Draws strokes into a set, calls BuildFaces on an empty mesh and checks the quads that come out.
 * Faces arise in the cells between crossing strokes, or as bridges between two closed rings that a
 * third stroke joins. The fixture turns symmetry off and fixes the cylinder segments at 12,
 * because the expected counts depend on them, and restores both afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/uv_tool_records.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

class StrokeFaces : public ::testing::Test {
protected:
    void SetUp() override {
        flags = paint::SymmetryFlags;
        paint::SymmetryFlags = 0;
        segments = GetUVMapTool()->NumCylinderSegments;
        GetUVMapTool()->NumCylinderSegments = 12;
    }
    void TearDown() override {
        paint::SymmetryFlags = flags;
        GetUVMapTool()->NumCylinderSegments = segments;
    }
    scene::OneDrawnStroke& Stroke(const std::vector<cVec3>& positions, const std::vector<cVec3>& normals,
                                  bool closed = false) {
        auto* s = new scene::OneDrawnStroke();
        // A point without a normal of its own takes the first one, so a flat stroke needs only
        // one. The list of normals must therefore not be empty.
        for (size_t i = 0; i < positions.size(); ++i)
            s->Points.Add(scene::DrawnStrokePoint{positions[i], normals[i < normals.size() ? i : 0]});
        s->Closed = closed;
        set.StrokeList.Add(s);
        return *s;
    }
    // A ring of 32 points of radius 2 at height z from the -x side, normals
    // pointing out; reversed runs it the other way round.
    void RingAt(float z, bool reversed) {
        std::vector<cVec3> p, n;
        for (int k = 0; k < 32; ++k) {
            // The half step keeps ring points off y = 0, so the joining stroke at (2, 0) meets the
            // ring midway between points 15 and 16 and not on a point.
            const float a = 3.1415927f + (float(k) + 0.5f) * 6.2831853f / 32 * (reversed ? -1.0f : 1.0f);
            p.emplace_back(2 * std::cos(a), 2 * std::sin(a), z);
            n.emplace_back(std::cos(a), std::sin(a), 0);
        }
        Stroke(p, n, true);
    }
    // The faces made, with their largest edge length.
    static int Faces(const ClusteredMesh& m, int corners, float& longest) {
        int count = 0;
        longest = 0;
        for (int f = 0; f < m.Faces.NValues; ++f) {
            const auto ring = VertRing(m, f);
            if (ring.empty()) continue;
            EXPECT_EQ(int(ring.size()), corners);
            ++count;
            // The modulo takes in the closing edge from the last corner to the first.
            for (size_t i = 0; i < ring.size(); ++i)
                longest = std::max(longest, (m.Positions[ring[i]] - m.Positions[ring[(i + 1) % ring.size()]]).Length());
        }
        return count;
    }
    scene::DrawnStrokeSet set;
    int flags = 0, segments = 12;
};

TEST_F(StrokeFaces, ThreeByThreeStrokesGiveAGridOfQuads) {
    const cVec3 up(0, 0, 1);
    for (float c : {0.5f, 1.5f, 2.5f}) {
        Stroke({cVec3(0, c, 0), cVec3(3, c, 0)}, {up});
        Stroke({cVec3(c, 0, 0), cVec3(c, 3, 0)}, {up});
    }
    // A zero-length segment is harmless.
    Stroke({cVec3(5, 5, 0), cVec3(5, 5, 0)}, {up});
    ClusteredMesh m;
    set.BuildFaces(&m);
    float longest = 0;
    // Lines at 0.5, 1.5 and 2.5 in both directions cross at 9 points one unit apart, which enclose
    // 2 by 2 cells.
    EXPECT_EQ(Faces(m, 4, longest), 4);
    EXPECT_NEAR(longest, 1, 1e-5f);
    EXPECT_EQ(m.Positions.NValues, 9);
    EXPECT_EQ(m.Normals.NValues, 9);
}

TEST_F(StrokeFaces, CrossingsWithoutFacesAddNoVertices) {
    const cVec3 up(0, 0, 1);
    Stroke({cVec3(0, 1, 0), cVec3(2, 1, 0)}, {up});
    Stroke({cVec3(1, 0, 0), cVec3(1, 2, 0)}, {up});
    ClusteredMesh m;
    set.BuildFaces(&m);
    // The one crossing, at (1, 1), encloses no cell, so it must not leave a loose vertex behind.
    EXPECT_EQ(m.Positions.NValues, 0);
    EXPECT_EQ(m.Faces.NValues, 0);
}

TEST_F(StrokeFaces, RingsJoinedByAStrokeAreBridged) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        // The set lasts for the whole test, so the strokes of the first pass have to go before the
        // second.
        set.StrokeList.ResetMembers(&set.StrokeList);
        RingAt(0, false);
        RingAt(1, reversed);
        Stroke({cVec3(2, 0, -0.5f), cVec3(2, 0, 1.5f)}, {cVec3(1, 0, 0)});
        ClusteredMesh m;
        set.BuildFaces(&m);
        // Two crossings and eleven ring points on each ring.
        EXPECT_EQ(m.Positions.NValues, 24);
        float longest = 0;
        EXPECT_EQ(Faces(m, 4, longest), 12);
        // The pairing with the shorter bridges wins: no bridge runs across the
        // ring (a wrong pairing gives bridges up to 4 long).
        EXPECT_LT(longest, 1.5f);
    }
}

}  // namespace
}  // namespace retopo
