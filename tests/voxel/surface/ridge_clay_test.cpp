// The clay brushes of surface mode dragged across a ridge lying on a flat
// skin: what each does to the ridge's vertices, measured on the mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "voxel/surface/vertex_brush.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// The ridge runs along x at y = kMid: a half cylinder of radius kRidge
// standing on the skin z = 0, its flanks eased into the skin.
constexpr int kN = 40;
constexpr float kMid = 20, kRidge = 5;

float Height(float y) {
    const float d = std::fabs(y - kMid);
    return d < kRidge ? std::sqrt(kRidge * kRidge - d * d) : 0.0f;
}
cVec3 OutNormal(float y) {
    const float d = y - kMid;
    if (std::fabs(d) >= kRidge) return cVec3(0, 0, 1);
    cVec3 n(0, d, Height(y));
    n.Normalize();
    return n;
}

class RidgeClay : public ::testing::Test {
protected:
    float keptDepth = 0, keptRadius = 0;
    void SetUp() override {
        paint::GetPenParam("GeneralPen::DeepDegree", &keptDepth);
        paint::GetPenParam("GeneralPen::PenRadius", &keptRadius);
        paint::SetPenParam("GeneralPen::PenRadius", 5.0f);
        paint::SetPenParam("GeneralPen::DeepDegree", 0.5f);  // the default depth
    }
    void TearDown() override {
        paint::DabList.Clear();
        paint::SetPenParam("GeneralPen::DeepDegree", keptDepth);
        paint::SetPenParam("GeneralPen::PenRadius", keptRadius);
    }

    // The grid bent into the ridge, each cell copy with the surface's
    // outward normal and a stroke-start copy.
    std::vector<std::vector<VertexId>> Ridge(HandMesh& h) {
        CellMesh& a = h.NewCell();
        auto id = h.Grid(kN, kN, a, a, kN, false);
        for (int i = 0; i <= kN; ++i)
            for (int j = 0; j <= kN; ++j) {
                const VertexId v = id[size_t(i)][size_t(j)];
                const float y = float(j);
                SurfaceVertexTable::At(v).position.Set(float(i), y, Height(y));
                CellVertex& c = a.vertices[h.Local(v, a)];
                c.position[2] = Height(y);
                const cVec3 n = -OutNormal(y);  // the cells' normals point into the matter
                c.normal[0] = n.x, c.normal[1] = n.y, c.normal[2] = n.z;
            }
        a.vertices.CopyTo(a.baseVertices);
        return id;
    }

    // A drag across the ridge at x = 20 along +y, the pen on the surface,
    // one lattice unit a frame; each frame's list holds the dabs along its
    // path a third of the radius apart, the first a copy of the previous
    // frame's last, each pressing into the surface.
    static void Drag(HandMesh& h, int kind, float y0, float y1) {
        VertexBrushAction action;
        action.SetKind(kind);
        const float r = 5;
        for (float y = y0 + 1; y <= y1 + 1e-3f; y += 1) {
            paint::DabList.Clear();
            const int pieces = std::max(1, int(std::ceil(1.0f / (r / 3))));
            for (int i = 0; i <= pieces; ++i) {
                const float yd = y - 1 + float(i) / float(pieces);
                paint::BrushDab d;
                d.Normal = OutNormal(yd);  // as the pick sets it: against the cells' normals
                d.Tangent.Set(0, 1, 0);
                d.Tangent = d.Tangent - d.Normal * d.Normal.Dot(d.Tangent);
                d.Tangent.Normalize();
                d.Side = cVec3::Cross(d.Tangent, d.Normal);
                d.TipX = d.Side, d.TipY = d.Tangent;
                d.Place(cVec3(20, yd, Height(yd)), r);
                paint::DabList.AddDab(d);
            }
            // Each step builds its working mesh afresh: no vertex is listed yet.
            for (VertexId v = 1; v <= h.volume.vertexIdPool.lastIssued; ++v)
                SurfaceVertexTable::At(v).ClearFlags(kStateListed);
            h.mesh.ApplyVertexBrush(action);
            // The write-back gives the moved vertices their normals again.
            CellMesh& a = h.cells.front();
            for (int i = 0; i < a.vertices.Count(); ++i)
                if (a.vertices[i].normal[0] == 0 && a.vertices[i].normal[1] == 0 && a.vertices[i].normal[2] == 0)
                    for (int k = 0; k < 3; ++k) a.vertices[i].normal[k] = a.baseVertices[i].normal[k];
        }
    }
};

// Each brush dragged once across the ridge with the default depth: what it
// did to the skin, against the place every vertex was built at.
TEST_F(RidgeClay, EachBrushDoesWhatItsNameSaysAcrossARidge) {
    using Grid = std::vector<std::vector<VertexId>>;
    const auto at = [](const Grid& id, int i, int j) { return SurfaceVertexTable::At(id[size_t(i)][size_t(j)]).position; };
    const auto built = [](int i, int j) { return cVec3(float(i), float(j), Height(float(j))); };
    struct Case {
        const char* what;
        int kind;
        std::function<void(const Grid&)> check;
    };
    const std::vector<Case> cases = {
        // Out along the surface's normal under the stroke, never in; the
        // crest gains more than a lattice unit, the skin out of reach nothing.
        {"Build clay raises the ridge under the stroke", 14,
         [&](const Grid& id) {
             EXPECT_GT(at(id, 20, 20).z, kRidge + 1);
             for (int i = 0; i <= kN; ++i)
                 for (int j = 0; j <= kN; ++j) {
                     const cVec3 d = at(id, i, j) - built(i, j);
                     EXPECT_GE(d.Dot(OutNormal(float(j))), -1e-4f) << i << "," << j;
                     if (std::abs(i - 20) > 6) EXPECT_LT(d.Length(), 1e-6f) << i << "," << j;
                 }
         }},
        // Turned about the dab axis as the dabs pass: the crest either side
        // of the stroke line is sheared along the ridge, the two sides opposite.
        {"Swirl clay twists the crest about the stroke", 9,
         [&](const Grid& id) {
             const float left = at(id, 17, 20).x - 17, right = at(id, 23, 20).x - 23;
             const float leftY = at(id, 17, 20).y - 20, rightY = at(id, 23, 20).y - 20;
             EXPECT_GT(std::fabs(leftY) + std::fabs(left), 0.1f);
             EXPECT_LT(leftY * rightY, -1e-3f) << leftY << " " << rightY;
             EXPECT_NEAR(leftY, -rightY, 0.02f * std::fabs(leftY));
         }},
        // Each dab pushes by its step from the previous dab times 0.05 of the
        // strength: the crest moves along the drag, a small part of its length.
        {"Smudge clay drags the crest along the stroke", 7,
         [&](const Grid& id) {
             const float dy = at(id, 20, 20).y - 20;
             EXPECT_GT(dy, 0.2f);
             EXPECT_LT(dy, 0.05f * 0.5f * 0.5f * 5 * 36 * 1.01f);
             for (int j = 0; j <= kN; ++j) EXPECT_GE(at(id, 20, j).y - float(j), -1e-4f) << j;
         }},
        // Every frame carries what lies within its first dab by the frame's
        // chord: the skin under the press is drawn out to the release, the
        // skin beside the path stays.
        {"Snake clay draws the skin at the press out along the drag", 2,
         [&](const Grid& id) {
             EXPECT_GT(at(id, 20, 2).y, 30.0f);
             EXPECT_LT((at(id, 30, 2) - built(30, 2)).Length(), 1e-6f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandMesh h;
        const Grid id = Ridge(h);
        Drag(h, c.kind, 2, 38);
        c.check(id);
    }
}

}  // namespace
}  // namespace voxel::testing
