// The clay dab on a polygonised ball in surface mode: the six brushes keep
// the surface closed and its vertex copies together, the refinement follows
// Detail, the margin follows the dab radii, the paint stays, FlattenClay
// without pullfaces never moves a vertex against its normal, TubeClay leaves
// its new vertices unrelaxed and a dab without depth still refines and
// writes back; with real-time collisions two balls pushed into each other
// are repaired under the dab, fused or kept apart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "paint/pens/brush_dabs.h"
#include "paint/pens/general_pen.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/surface/hand_mesh.h"
#include "tests/voxel/surface_fixture.h"
#include "voxel/core/cell_set.h"
#include "voxel/settings/smooth_extension.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/symmetry_clip.h"
#include "voxel/surface/clay_brushes.h"
#include "voxel/surface/general_brush.h"
#include "voxel/surface/stroke_clay_brushes.h"
#include "voxel/surface/edit_mesh.h"
#include "voxel/surface/face_tree.h"

namespace voxel::testing {
namespace {

using comms::cVec3;

// The ball's centre is off the grid planes on each axis. It spans x -5.2 to 5.8, y -5.7 to 5.3 and
// z -5.4 to 5.6, so its surface runs through cells on both sides of the origin and its border
// vertices have copies in more than one cell.
constexpr float kCx = 0.3f, kCy = -0.2f, kCz = 0.1f, kBall = 5.5f;

// What the cells of a volume hold after an edit.
struct SurfaceCheck {
    int triangles = 0;
    // Counts directed edges. A triangle with no neighbours adds three, because none of its edges
    // has a partner running the other way.
    int openOrRepeatedEdges = 0;
    int splitCopies = 0;  // ids whose cell copies disagree in position
    int badIds = 0;       // ids repeated within one cell
    std::map<VertexId, cVec3> positions;
};

// Walks the cells twice over in effect: first it merges their meshes by vertex id into one table
// of positions and one of directed edges, then it judges the edges. Working by id and not by
// position lets it see the surface as one mesh although each cell stores its own copies.
SurfaceCheck CheckCells(VolumeObject& v) {
    SurfaceCheck c;
    std::map<std::pair<VertexId, VertexId>, int> edges;
    VolumeObject::CellTable::Iterator it;
    v.cells.Begin(it);
    while (auto* node = v.cells.NextNode(it)) {
        const CellMesh* m = node->value ? node->value->mesh : nullptr;
        // A table node may have no cell, and a cell may have no mesh; both are passed over.
        if (!m) continue;
        std::map<VertexId, int> inCell;
        for (int i = 0; i < m->vertexIds.Count(); ++i) {
            const VertexId id = StoredVertexId(m->vertexIds[i]);
            // The post-increment yields 0 for the first sight of an id in this cell, so only
            // repeats count: an id found three times adds two.
            if (inCell[id]++) ++c.badIds;
            const float* p = m->vertices[i].position;
            const cVec3 q(p[0], p[1], p[2]);
            auto [at, fresh] = c.positions.emplace(id, q);
            // The first copy met becomes the reference position. The comparison is bit for bit,
            // with no tolerance, so copies that differ only by rounding count as split.
            if (!fresh && std::memcmp(&at->second, &q, sizeof q) != 0) ++c.splitCopies;
        }
        for (int t = 0; t + 2 < m->indices.Count(); t += 3) {
            VertexId id[3];
            for (int k = 0; k < 3; ++k) id[k] = StoredVertexId(m->vertexIds[m->indices[t + k]]);
            // A triangle that names an id twice has no area. Counting it would add an edge from a
            // vertex to itself and upset the pairing of its neighbours' edges.
            if (id[0] == id[1] || id[1] == id[2] || id[0] == id[2]) continue;
            ++c.triangles;
            // Edges keep their direction. Two neighbours with the same winding pass their common
            // edge in opposite senses, giving one (a, b) and one (b, a); a flipped triangle would
            // give (a, b) twice.
            for (int k = 0; k < 3; ++k) ++edges[{id[k], id[(k + 1) % 3]}];
        }
    }
    for (const auto& [e, n] : edges) {
        auto back = edges.find({e.second, e.first});
        // A closed surface has each directed edge once and its reverse once. If (a, b) occurs
        // twice and (b, a) once, both entries fail, the second through its partner's count.
        if (n != 1 || back == edges.end() || back->second != 1) ++c.openOrRepeatedEdges;
    }
    return c;
}

// Tests take this before a dab and treat every id above it as a vertex the dab created, which
// relies on ids being issued in rising order.
VertexId LastId(const VolumeObject& v) { return v.vertexIdPool.lastIssued; }

class ClayDab : public SurfaceScene {
protected:
    // The pen's own values are read before they are overwritten, so TearDown can put them back.
    // Radius 3 and depth 1 are the common start; tests that need another depth set it after this.
    void SetUp() override {
        SurfaceScene::SetUp();
        paint::GetPenParam("GeneralPen::DeepDegree", &keptDepth);
        paint::GetPenParam("GeneralPen::PenRadius", &keptRadius);
        paint::SetPenParam("GeneralPen::PenRadius", 3.0f);
        paint::SetPenParam("GeneralPen::DeepDegree", 1.0f);
        paint::DabList.Clear();
    }
    void TearDown() override {
        paint::DabList.Clear();
        paint::SetPenParam("GeneralPen::DeepDegree", keptDepth);
        paint::SetPenParam("GeneralPen::PenRadius", keptRadius);
        // Ends whatever edit a test left open, for instance when an ASSERT returned before the
        // test's own commit. It must run before the base fixture takes its scene down.
        CommitVolumeBackups();
        // The brushes' class-wide values back to their defaults.
        ZidoDozi(), TubeClay(), CreaseClay(), InflateClay(), FlattenClay(), BuildClay();
        // These temporaries are made only for the effect of their constructors on the static
        // settings. For the same reason the tests build a brush first and assign its static
        // members afterwards; the other way round the constructor would undo the assignment.
        Ripple(), ExtrudeClay(), WrinkleClay(), SmudgeClay(), SwirlClay(), TSmooth();
        GeneralBrush(), SnakeClay();
        // Set by hand, and after the constructors above have run.
        SnakeClay::SnakeShrpness = 0.5f;
        paint::Stroke.History1.Set(0, 0, 0);
        paint::Stroke.PrevPoint.Set(0, 0, 0);
        paint::Stroke.CurPoint.Set(0, 0, 0);
        SurfaceScene::TearDown();
    }
    // The polygonised ball, numbered, as the current volume.
    static VolumeObject* NewBall() {
        VolumeObject* v = NewSurfaceVolume();
        PolygoniseField(*v, -1, 0, Ball(kCx, kCy, kCz, kBall));
        // The octree is built from the finished cells, so it comes after the polygonising and
        // before any dab.
        BuildOctree(*v);
        // ApplyDab takes no volume argument; the brushes find their target through this global, so
        // it has to be set before the dab.
        CurrentVolume = v;
        return v;
    }
    // One dab on the top of the ball. The surface normals point into the
    // matter; the dab's normal points out of it, towards the pen.
    static void DabOnTop(float radius) {
        // Clearing first leaves exactly one dab in the list however often a test calls this.
        paint::DabList.Clear();
        paint::BrushDab d;
        d.Normal.Set(0, 0, 1);
        // The dab is centred on the surface itself, at (0.3, -0.2, 5.6).
        d.Place(cVec3(kCx, kCy, kCz + kBall), radius);
        paint::DabList.AddDab(d);
    }
    static void ExpectClosed(VolumeObject& v, const char* what) {
        const SurfaceCheck c = CheckCells(v);
        // Guards the three checks below: an empty volume has no edges and no copies and would pass
        // them all.
        EXPECT_GT(c.triangles, 100) << what;
        EXPECT_EQ(c.openOrRepeatedEdges, 0) << what;
        EXPECT_EQ(c.splitCopies, 0) << what;
        EXPECT_EQ(c.badIds, 0) << what;
    }
    // The largest distance of a vertex from the ball's surface.
    static float LargestOffset(VolumeObject& v) {
        // Distances are taken as absolute values, so dents count like bumps. The position map
        // holds each id once, and an empty volume gives 0.
        float worst = 0;
        for (const auto& [id, p] : CheckCells(v).positions) {
            const float d = std::fabs((p - cVec3(kCx, kCy, kCz)).Length() - kBall);
            worst = std::max(worst, d);
        }
        return worst;
    }
    // Filled by SetUp and written back by TearDown, so a test's pen settings do not reach the next
    // one.
    float keptDepth = 0, keptRadius = 0;
};

TEST_F(ClayDab, EveryBrushKeepsTheBallClosedAndMarksItChanged) {
    // All six constructors run before the first dab, so each brush works with its default
    // settings.
    std::vector<std::unique_ptr<ClayBrush>> brushes;
    brushes.emplace_back(new ZidoDozi());
    brushes.emplace_back(new TubeClay());
    brushes.emplace_back(new CreaseClay());
    brushes.emplace_back(new InflateClay());
    brushes.emplace_back(new FlattenClay());
    brushes.emplace_back(new BuildClay());
    for (auto& brush : brushes) {
        SCOPED_TRACE(brush->GetClassName());
        VolumeObject* v = NewBall();
        const SurfaceCheck before = CheckCells(*v);
        // Has to be read after NewBall has numbered the ball and before the dab issues new ids.
        const VertexId last = LastId(*v);
        DabOnTop(3.0f);
        brush->ApplyDab();
        ExpectClosed(*v, brush->GetClassName());
        EXPECT_EQ(v->changedMark, 1);
        const SurfaceCheck after = CheckCells(*v);
        // The dab moved the surface under it, on the upper half only.
        int moved = 0;
        // Goes over the old vertices only. Those the refinement added have no earlier position to
        // compare with, and those missing afterwards are skipped.
        for (const auto& [id, p] : before.positions) {
            auto now = after.positions.find(id);
            if (now == after.positions.end() || (now->second - p).Length() < 1e-4f) continue;
            ++moved;
            // With radius 3 the dab's sphere reaches down from z 5.6 to 2.6, well above the ball's
            // centre at 0.1, so any moved vertex at or below the centre was touched wrongly.
            EXPECT_GT(p.z, kCz) << id;
        }
        EXPECT_GT(moved, 5);
        // Only CreaseClay refines nothing.
        if (brush->GetClassName() == std::string("CreaseClay"))
            EXPECT_EQ(LastId(*v), last);
        else
            EXPECT_GT(LastId(*v), last);
        CommitVolumeBackups();
    }
}

TEST_F(ClayDab, TheStrokeBrushesKeepTheBallClosedAndFinite) {
    std::vector<std::unique_ptr<ClayBrush>> brushes;
    brushes.emplace_back(new Ripple());
    brushes.emplace_back(new ExtrudeClay());
    brushes.emplace_back(new WrinkleClay());
    brushes.emplace_back(new SmudgeClay());
    brushes.emplace_back(new SwirlClay());
    // Both passes reuse the same brush objects, so the two static settings are assigned again in
    // each round, whichever brush is running.
    for (bool strong : {false, true})
        for (auto& brush : brushes) {
            SCOPED_TRACE(std::string(brush->GetClassName()) + (strong ? " strong" : ""));
            SwirlClay::Strong = strong;
            ExtrudeClay::dir = strong ? kExtrudeZ : kExtrudeVertexNormal;
            VolumeObject* v = NewBall();
            const SurfaceCheck before = CheckCells(*v);
            // A short stroke of three dabs over the top.
            paint::DabList.Clear();
            // The dabs lie at x 0.3, 0.7 and 1.1 and share one height. The ball curves away
            // beneath them: 0.8 from the top its surface is about 0.06 lower, little against a
            // radius of 3.
            for (int i = 0; i < 3; ++i) {
                paint::BrushDab d;
                d.Normal.Set(0, 0, 1);
                d.Place(cVec3(kCx + 0.4f * i, kCy, kCz + kBall), 3.0f);
                paint::DabList.AddDab(d);
            }
            brush->ApplyDab();
            ExpectClosed(*v, brush->GetClassName());
            EXPECT_EQ(v->changedMark, 1);
            int moved = 0;
            const SurfaceCheck after = CheckCells(*v);
            // This loop goes over the positions after the stroke, so new vertices are tested for
            // finite values too, while only vertices that already existed can count as moved.
            for (const auto& [id, p] : after.positions) {
                // Needed as a check of its own: a NaN position makes the distance comparison below
                // false and would simply pass as unmoved.
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << id;
                auto was = before.positions.find(id);
                if (was != before.positions.end() && (was->second - p).Length() > 1e-4f) ++moved;
            }
            EXPECT_GT(moved, 0);
            CommitVolumeBackups();
        }
}

// Before its gather SmudgeClay turns the mirror plane of the last active
// axis away from the pen and keeps half the pen radius for its move.
TEST_F(ClayDab, SmudgeClaySetsUpTheMirrorPlaneFirst) {
    // One symmetry setting with the pen's place, and the clip state expected after the dab.
    struct Case {
        int flags;
        cVec3 pen;
        bool active;
        cVec3 normal;
    };
    // The expected normal points from the pen's side back across the plane: a pen at x 2 gives -1,
    // at x -2 gives +1. With flags 1 and 2 both set the later axis, y, decides, so a pen at y 3
    // gives (0, -1, 0). Without flags the clip must end up off.
    const Case cases[] = {
        {1, cVec3(2, 0, 0), true, cVec3(-1, 0, 0)},
        {1, cVec3(-2, 0, 0), true, cVec3(1, 0, 0)},
        {1 | 2, cVec3(0, 3, 0), true, cVec3(0, -1, 0)},
        {0, cVec3(2, 0, 0), false, cVec3(0, 0, 0)},
    };
    SmudgeClay smudge;
    NewBall();
    // The half radius of 1.5 expected below is half of this value.
    paint::PenRadius = 3.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        paint::SymmetryFlags = c.flags;
        paint::SymmetryMode = -1;  // the plain pass only
        paint::SymmetryCentre.Set(0, 0, 0);
        // Starts from the opposite of the expected state, and with a half radius of 0, so a value
        // left over from the previous case cannot make the test pass.
        paint::SymmetryClip.Active = !c.active;
        paint::SymmetryClip.HalfRadius = 0;
        // The side of the plane is judged from this point, so it must be in place before the dab
        // runs.
        paint::Stroke.CurPoint = c.pen;
        DabOnTop(3.0f);
        smudge.ApplyDab();
        EXPECT_EQ(paint::SymmetryClip.Active, c.active);
        // With the clip off its normal and half radius mean nothing here and are not compared.
        if (!c.active) continue;
        EXPECT_EQ(paint::SymmetryClip.Normal.x, c.normal.x);
        EXPECT_EQ(paint::SymmetryClip.Normal.y, c.normal.y);
        EXPECT_FLOAT_EQ(paint::SymmetryClip.HalfRadius, 1.5f);
    }
    CommitVolumeBackups();
    // The fixture's own TearDown resets the stroke points but not these symmetry globals, so the
    // test puts them back itself.
    paint::SymmetryFlags = 0;
    paint::SymmetryMode = 0;
    paint::SymmetryClip.Active = false;
    paint::Stroke.CurPoint.Set(0, 0, 0);
}

TEST_F(ClayDab, TheSmoothingDabSmoothsTheSurfaceUnderIt) {
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        VolumeObject* v = NewBall();
        // Roughen the top with a build dab first, then smooth it.
        DabOnTop(3.0f);
        BuildClay().ApplyDab();
        // Closes the build dab's edit, so that the smoothing below runs as an edit of its own on
        // the roughened surface.
        CommitVolumeBackups();
        // The reference is the roughened surface, not the untouched ball; otherwise the build
        // dab's moves would be counted as smoothing.
        const SurfaceCheck rough = CheckCells(*v);
        const VertexId last = LastId(*v);
        // The dab list is not refilled: the smoothing uses the very dab that raised the bump. The
        // static settings follow the construction because the constructor resets them.
        TSmooth smooth;
        TSmooth::Method = method;
        TSmooth::Smoothness = 1.0f;
        TSmooth::tangent = false;
        smooth.ApplyDab();
        ExpectClosed(*v, "TSmooth");
        EXPECT_EQ(v->changedMark, 1);
        EXPECT_EQ(LastId(*v), last);  // no refinement
        int moved = 0;
        for (const auto& [id, p] : CheckCells(*v).positions) {
            auto was = rough.positions.find(id);
            // The threshold is ten times finer than for the clay brushes, so that the slighter
            // moves of smoothing still count.
            if (was != rough.positions.end() && (was->second - p).Length() > 1e-5f) {
                ++moved;
                EXPECT_GT(p.z, kCz) << id;
            }
        }
        EXPECT_GT(moved, 5);
        CommitVolumeBackups();
    }
}

TEST_F(ClayDab, TargetEdgeAndGatherMargin) {
    // The expected edges fit radius / (scale * (1 + k * detail)). For k 20 and detail 1.2 the
    // divisor is 1 + 24 = 25, giving 3 / 25; with detail 0 it falls to the scale alone, so scale
    // 0.5 gives 6.
    struct EdgeCase {
        float radius, scale, k, detail, edge;
    } edges[] = {
        {3, 1, 20, 0, 3},            // Detail 0: R / s
        {3, 0.5f, 20, 0, 6},         // in volume units
        {3, 1, 20, 1.2f, 3 / 25.0f}, // BuildClay's k
        {3, 0, 15, 0, 3},            // a broken scale counts as 1
    };
    for (const EdgeCase& c : edges) EXPECT_FLOAT_EQ(ClayTargetEdge(c.radius, c.scale, c.k, c.detail), c.edge);

    // The expected margins fit the largest dab radius held between 0.5 and 1: 0.2 is raised to
    // 0.5, 3 is cut to 1, and of 0.2, 0.7 and 0.6 the 0.7 counts. An empty list gives the lower
    // bound.
    struct MarginCase {
        std::vector<float> radii;
        float margin;
    } margins[] = {{{}, 0.5f}, {{0.2f}, 0.5f}, {{3}, 1}, {{0.2f, 0.7f, 0.6f}, 0.7f}, {{0.5f}, 0.5f}};
    for (const MarginCase& c : margins) {
        paint::DabList.Clear();
        for (float r : c.radii) {
            paint::BrushDab d;
            d.Place(cVec3(0, 0, 0), r);
            paint::DabList.AddDab(d);
        }
        EXPECT_FLOAT_EQ(ClayGatherMargin(), c.margin) << c.radii.size();
    }
}

TEST_F(ClayDab, DetailZeroRefinesNothing) {
    for (float detail : {0.0f, 1.2f}) {
        VolumeObject* v = NewBall();
        const VertexId last = LastId(*v);
        DabOnTop(3.0f);
        BuildClay brush;
        // Assigned after the constructor, which would otherwise put the default back.
        BuildClay::core.Detail = detail;
        brush.ApplyDab();
        if (detail == 0)
            EXPECT_EQ(LastId(*v), last);
        else
            EXPECT_GT(LastId(*v), last);
        ExpectClosed(*v, "BuildClay");
        CommitVolumeBackups();
    }
}

TEST_F(ClayDab, ThePaintStaysWithEitherCollisionSetting) {
    // With "NONE" the build carries no colours; the refinement takes the
    // new vertices' paint from the cells either way.
    for (int action : {kActionNone, kActionRealtime}) {
        SCOPED_TRACE(action);
        VolumeObject* v = NewBall();
        const VertexId last = LastId(*v);
        VolumeObject::CellTable::Iterator it;
        v->cells.Begin(it);
        while (auto* node = v->cells.NextNode(it))
            if (CellMesh* m = node->value ? node->value->mesh : nullptr) {
                CellMeshLayer* layer = m->GetLayer(5);
                ASSERT_NE(layer, nullptr);
                // One colour everywhere makes the check simple: a new vertex that takes its paint
                // from its surroundings must come out with exactly this value, and anything else
                // is lost paint.
                for (int i = 0; i < layer->Colors.Count(); ++i) layer->Colors[i] = 0xFF112233u;
            }
        DabOnTop(3.0f);
        BuildClay brush;
        BuildClay::blend.ActionList = action;
        brush.ApplyDab();
        ExpectClosed(*v, "BuildClay");
        int fresh = 0, unpainted = 0;
        v->cells.Begin(it);
        while (auto* node = v->cells.NextNode(it))
            if (CellMesh* m = node->value ? node->value->mesh : nullptr) {
                const CellMeshLayer* layer = m->FindLayer(5);
                ASSERT_NE(layer, nullptr);
                // Colours run parallel to the vertices. The loop below indexes them by vertex, so
                // a shorter array has to stop the test first.
                ASSERT_EQ(layer->Colors.Count(), m->vertices.Count());
                for (int i = 0; i < m->vertexIds.Count(); ++i) {
                    // Counts stored copies, not distinct ids: a new vertex on the border of two
                    // cells adds two.
                    fresh += StoredVertexId(m->vertexIds[i]) > last;
                    unpainted += layer->Colors[i] != 0xFF112233u;
                }
            }
        EXPECT_GT(fresh, 10);
        EXPECT_EQ(unpainted, 0);
        CommitVolumeBackups();
    }
}

TEST_F(ClayDab, FlattenWithoutPullfacesNeverMovesAgainstTheNormal) {
    // The same dab without depth gives the surface before the vertex move.
    // The normals point into the matter: without pullfaces the dab only
    // cuts down to its plane, with it the surface is also pulled up.
    for (bool pull : {false, true}) {
        SCOPED_TRACE(pull);
        FlattenClay brush;
        FlattenClay::core.Detail = 0;
        FlattenClay::pullfaces = pull;
        // Both maps are filled in the depth 0 round and read in the depth 1 round, so that order
        // matters. Matching by id across two balls works because each is polygonised alike and
        // Detail 0 adds no vertices.
        std::map<VertexId, cVec3> still, normals;
        for (float depth : {0.0f, 1.0f}) {
            VolumeObject* v = NewBall();
            paint::SetPenParam("GeneralPen::DeepDegree", depth);
            DabOnTop(3.0f);
            if (depth == 0) {
                VolumeObject::CellTable::Iterator it;
                v->cells.Begin(it);
                while (auto* node = v->cells.NextNode(it))
                    if (CellMesh* m = node->value ? node->value->mesh : nullptr)
                        for (int i = 0; i < m->vertexIds.Count(); ++i) {
                            const float* n = m->vertices[i].normal;
                            // The normals are taken before the dab, from the untouched ball. Where
                            // cells share a vertex, the last copy visited stays.
                            normals[StoredVertexId(m->vertexIds[i])] = cVec3(n[0], n[1], n[2]);
                        }
            }
            brush.ApplyDab();
            ExpectClosed(*v, "FlattenClay");
            const SurfaceCheck c = CheckCells(*v);
            if (depth == 0) {
                // This surface already holds whatever the dab does apart from the depth-driven
                // move, such as smoothing, so the difference in the next round is that move alone.
                still = c.positions;
                CommitVolumeBackups();
                continue;
            }
            float inward = 0, outward = 0;
            for (const auto& [id, p] : c.positions) {
                auto s = still.find(id);
                ASSERT_NE(s, still.end()) << id;
                // Positive means along the stored normal, which is into the ball.
                const float along = (p - s->second).Dot(normals[id]);
                // Despite its name this keeps the strongest move against the normal, which is out
                // of the ball; the other variable keeps the strongest move into it. Both start at
                // 0, so a missing direction reads as 0.
                inward = std::min(inward, along);
                outward = std::max(outward, along);
            }
            EXPECT_GT(outward, 1e-3f);
            if (pull)
                EXPECT_LT(inward, -1e-2f);
            else
                EXPECT_GT(inward, -1e-5f);
            CommitVolumeBackups();
        }
    }
}

TEST_F(ClayDab, TubeClayLeavesItsNewVerticesUnrelaxed) {
    // The pointers do not own the brushes, which live on the stack for the whole loop.
    struct Case {
        ClayBrush* brush;
        bool relaxed;
    };
    TubeClay tube;
    BuildClay build;
    for (const Case& c : {Case{&tube, false}, Case{&build, true}}) {
        SCOPED_TRACE(c.brush->GetClassName());
        VolumeObject* v = NewBall();
        const VertexId last = LastId(*v);
        DabOnTop(3.0f);
        c.brush->ApplyDab();
        int fresh = 0, marked = 0;
        // New ids form the unbroken range after the old last one, so they can be looked up in the
        // vertex table without walking the cells. This is done before the backups are committed.
        for (VertexId id = last + 1; id <= LastId(*v); ++id) {
            ++fresh;
            marked += SurfaceVertexTable::At(id).Has(kStateRelaxMark);
        }
        // Without this, a BuildClay dab that added no vertices would meet the expected zero marks
        // by default.
        ASSERT_GT(fresh, 10);
        if (c.relaxed)
            EXPECT_EQ(marked, 0);
        else
            EXPECT_GT(marked, 0);
        CommitVolumeBackups();
    }
}

TEST_F(ClayDab, TheNoiseSettingsShapeTheMove) {
    // The same dab with the noise off and on: the noise scales each
    // vertex's move by its value, so the raised surface differs.
    std::map<VertexId, cVec3> result[2];
    for (int noisy : {0, 1}) {
        VolumeObject* v = NewBall();
        DabOnTop(3.0f);
        BuildClay brush;
        // Without refinement both runs keep the same ids, so the two results can be compared
        // vertex by vertex.
        BuildClay::core.Detail = 0;
        BuildClay::noise.noisefac = float(noisy);
        BuildClay::noise.noisesize = 1.3f;
        brush.ApplyDab();
        ExpectClosed(*v, "BuildClay");
        result[noisy] = CheckCells(*v).positions;
        CommitVolumeBackups();
    }
    // Checked first because the loop below uses the map's index operator, which would insert a
    // default entry for a missing id instead of failing.
    ASSERT_EQ(result[0].size(), result[1].size());
    int differ = 0;
    for (const auto& [id, p] : result[0]) differ += (result[1][id] - p).Length() > 1e-4f;
    EXPECT_GT(differ, 5);
}

TEST_F(ClayDab, NoDepthStillRefinesAndWritesBack) {
    float offset[2] = {0, 0};
    for (int depth : {0, 1}) {
        VolumeObject* v = NewBall();
        const VertexId last = LastId(*v);
        paint::SetPenParam("GeneralPen::DeepDegree", float(depth));
        DabOnTop(3.0f);
        BuildClay brush;
        BuildClay::core.Smoothing = 0;  // the smoothing only slides along the surface
        brush.ApplyDab();
        EXPECT_GT(LastId(*v), last);
        ExpectClosed(*v, "BuildClay");
        EXPECT_EQ(v->changedMark, 1);
        // Written back: every id of the touched cells carries the changed
        // mark and every normal is valid again.
        const CellMesh* top = v->FindCell(0, -1, 0)->mesh;
        ASSERT_NE(top, nullptr);
        for (int i = 0; i < top->vertexIds.Count(); ++i) {
            // The test reads the raw id with its flag bits; CheckCells sees ids only after
            // StoredVertexId has taken them out.
            EXPECT_NE(top->vertexIds[i] & kVertexChangedMark, 0u);
            const float* n = top->vertices[i].normal;
            EXPECT_GT(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], kValidNormalLengthSq);
        }
        // Kept for each depth, since the verdict after the loop needs both rounds.
        offset[depth] = LargestOffset(*v);
        CommitVolumeBackups();
    }
    // Without depth, what remains is the error of the polygon mesh and its refinement against the
    // true ball, held under 0.15. With depth the surface must stand out at least 0.1 further than
    // that.
    EXPECT_LT(offset[0], 0.15f);
    EXPECT_GT(offset[1], offset[0] + 0.1f);
}

// Two balls whose surfaces cross each other, in one volume: ball A in the
// cells around the origin, ball B polygonised ten cells further along x and
// its vertices moved back over A, so that the two surfaces keep apart ids.
VolumeObject* CrossingBalls() {
    VolumeObject* v = SurfaceScene::NewSurfaceVolume();
    // Ball A spans x -7 to 2. Ball B below is centred at 82.5 - 80 = 2.5 after the shift and spans
    // -2 to 7, so the two overlap between -2 and 2.
    PolygoniseCells(*v, -1, 0, -1, 0, -1, 0, Ball(-2.5f, 0.13f, 0.07f, 4.5f));
    // A scratch volume, used only to polygonise ball B; its vertices and indices are copied out
    // before it goes out of scope.
    VolumeObject other;
    FillCells(other, 9, 10, -1, 0, -1, 0, Ball(82.5f, -0.11f, 0.05f, 4.5f));
    for (int z = -1; z <= 0; ++z)
        for (int y = -1; y <= 0; ++y)
            for (int x = 9; x <= 10; ++x) {
                const VoxelCell* from = other.PolygoniseCell(x, y, z);
                if (!from || !from->mesh) continue;
                CellMesh& to = SurfaceScene::MeshAt(*v, x, y, z);
                for (int i = 0; i < from->mesh->vertices.Count(); ++i) to.vertices.Add(from->mesh->vertices[i]);
                // The indices can be copied unchanged because the receiving cells are still empty:
                // ball A fills cells -1 to 0 along x, ball B cells 9 to 10.
                for (int i = 0; i < from->mesh->indices.Count(); ++i) to.indices.Add(from->mesh->indices[i]);
            }
    // Numbering must come before the shift, while the balls are still 80 units apart, so that no
    // vertex of one can be taken for a vertex of the other.
    v->AssignVertexIds();
    // Only the positions move. The meshes stay stored in cells 9 and 10, although their vertices
    // now lie around the origin.
    for (int z = -1; z <= 0; ++z)
        for (int y = -1; y <= 0; ++y)
            for (int x = 9; x <= 10; ++x)
                if (VoxelCell* c = v->FindCell(x, y, z); c && c->mesh)
                    for (int i = 0; i < c->mesh->vertices.Count(); ++i) c->mesh->vertices[i].position[0] -= 80;
    // Built after the shift, so that the tree holds the vertices where they finally lie.
    SurfaceScene::BuildOctree(*v);
    CurrentVolume = v;
    return v;
}

// The faces of the volume's surface that cut through another, and its
// connected pieces.
struct Crossings {
    int cutting = 0, pieces = 0;
};
// Gathers the whole volume into one edit mesh, since faces that cut each other may be stored in
// cells far apart.
Crossings CountCrossings(VolumeObject& v) {
    SurfaceEditMesh mesh;
    mesh.BuildWholeVolume(v);
    return {CuttingFaces(mesh), ConnectedPieces(mesh)};
}

TEST_F(ClayDab, RealTimeCollisionsRepairUnderTheDab) {
    struct Case {
        int action, collision;
        const char* what;
    } cases[] = {{kActionNone, kCollisionMerge, "NONE"},
                 {kActionRealtime, kCollisionRepel, "REPEL"},
                 {kActionRealtime, kCollisionMerge, "MERGE"}};
    paint::SetPenParam("GeneralPen::DeepDegree", 0.0f);  // the repair alone
    std::map<std::string, Crossings> after;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VolumeObject* v = CrossingBalls();
        const Crossings before = CountCrossings(*v);
        // Settles the starting point for each case: two separate pieces that really cut each
        // other. Otherwise the comparisons at the end would prove nothing.
        ASSERT_EQ(before.pieces, 2);
        ASSERT_GT(before.cutting, 20);
        // On the ring where the two surfaces cross.
        paint::DabList.Clear();
        paint::BrushDab d;
        d.Normal.Set(0, 0, 1);
        // The balls cross in a circle near the plane x = 0 with radius sqrt(4.5 * 4.5 - 2.5 *
        // 2.5), about 3.74, so this centre lies almost on it.
        d.Place(cVec3(0, 0, 3.7f), 2.5f);
        paint::DabList.AddDab(d);
        BuildClay brush;
        BuildClay::blend.ActionList = c.action;
        BuildClay::blend.CollisionAction = c.collision;
        brush.ApplyDab();
        ExpectClosed(*v, c.what);
        after[c.what] = CountCrossings(*v);
        CommitVolumeBackups();
    }
    // Without real-time collisions the surfaces still cross under the dab.
    EXPECT_EQ(after["NONE"].pieces, 2);
    EXPECT_GT(after["NONE"].cutting, 0);
    for (const char* repaired : {"REPEL", "MERGE"}) {
        SCOPED_TRACE(repaired);
        // Fewer cuts, not none: the dab has radius 2.5 and does not reach the far side of the ring
        // around z -3.7, where the surfaces still cross.
        EXPECT_LT(after[repaired].cutting, after["NONE"].cutting);
    }
    // Fused, the two balls become one piece; kept apart they stay two.
    EXPECT_EQ(after["MERGE"].pieces, 1);
    // A lower bound only: the repair may leave more than two pieces, but must not join the balls.
    EXPECT_GE(after["REPEL"].pieces, 2);
}

// Three dabs over the top of the ball, in path order.
void StrokeOverTop(float step) {
    paint::DabList.Clear();
    for (int i = 0; i < 3; ++i) {
        paint::BrushDab d;
        d.Normal.Set(0, 0, 1);
        d.Place(cVec3(kCx + step * float(i), kCy, kCz + kBall), 3.0f);
        paint::DabList.AddDab(d);
    }
}

TEST_F(ClayDab, GeneralAndSnakeKeepTheBallClosedAndFinite) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "GeneralBrush" : "SnakeClay");
        VolumeObject* v = NewBall();
        const SurfaceCheck before = CheckCells(*v);
        StrokeOverTop(0.6f);
        if (which == 0) {
            GeneralBrush general;
            general.ApplyDab();
        } else {
            // Three dabs make two neighbouring pairs, hence two segments. No SnakeClay object is
            // made here, so the segments run with the static settings as they stand.
            EXPECT_EQ(ForEachSnakeSegment(RunSnakeSegment), 2);
        }
        ExpectClosed(*v, which == 0 ? "GeneralBrush" : "SnakeClay");
        EXPECT_EQ(v->changedMark, 1);
        int moved = 0;
        const SurfaceCheck after = CheckCells(*v);
        for (const auto& [id, p] : after.positions) {
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << id;
            auto was = before.positions.find(id);
            if (was != before.positions.end() && (was->second - p).Length() > 1e-4f) ++moved;
        }
        EXPECT_GT(moved, 5);
        CommitVolumeBackups();
    }
}

TEST_F(ClayDab, GeneralClayMovesLikeBuildClay) {
    // The mean move of the vertices under one dab, for either brush.
    const auto meanMove = [this](ClayBrush& brush) {
        VolumeObject* v = NewBall();
        const SurfaceCheck before = CheckCells(*v);
        DabOnTop(3.0f);
        brush.ApplyDab();
        // What is returned is the sum of the moves, not divided by their number. The test compares
        // directions only, which the division would not change. New vertices have no start
        // position and are left out.
        cVec3 sum(0, 0, 0);
        for (const auto& [id, p] : CheckCells(*v).positions) {
            auto was = before.positions.find(id);
            if (was != before.positions.end()) sum += p - was->second;
        }
        CommitVolumeBackups();
        return sum;
    };
    GeneralBrush general;  // clay 1 and nothing else
    BuildClay build;
    const cVec3 g = meanMove(general), b = meanMove(build);
    // Both lengths divide the result below, so a brush that moved nothing must stop the test here.
    ASSERT_GT(g.Length(), 1e-3f);
    ASSERT_GT(b.Length(), 1e-3f);
    // The cosine between the two summed moves; above 0.9 they lie within about 26 degrees of each
    // other.
    EXPECT_GT(g.Dot(b) / (g.Length() * b.Length()), 0.9f);
}

TEST_F(ClayDab, GeneralGrabCarriesTheCentreAndLeavesTheRim) {
    VolumeObject* v = NewBall();
    const SurfaceCheck before = CheckCells(*v);
    GeneralBrush general;
    // Clay, refinement and both smoothings are switched off so that grabbing alone moves the
    // vertices; otherwise the exact positions below could not be predicted.
    GeneralBrush::clay = 0;
    GeneralBrush::grabbing = 1;
    GeneralBrush::core.Detail = 0;
    GeneralBrush::core.Smoothing = 0;
    GeneralBrush::Smoothing2 = 0;
    GeneralBrush::ImproveRlt = false;
    const cVec3 centre(kCx, kCy, kCz + kBall), E(0.4f, 0, 0);
    const float radius = 3.0f;
    paint::DabList.Clear();
    // The grab's displacement is the step between the two dabs, E = (0.4, 0, 0).
    for (const cVec3& c : {centre, centre + E}) {
        paint::BrushDab d;
        d.Normal.Set(0, 0, 1);
        d.Place(c, radius);
        paint::DabList.AddDab(d);
    }
    general.ApplyDab();
    int checked = 0;
    for (const auto& [id, p] : CheckCells(*v).positions) {
        auto was = before.positions.find(id);
        if (was == before.positions.end()) continue;
        // The falloff depends on where the vertex lay before the dab, measured from the first
        // dab's centre and in units of its radius.
        const float K = (was->second - centre).Length() / radius;
        const cVec3 move = p - was->second;
        if (K < 0.15f) {
            // L = 0: the whole way.
            EXPECT_NEAR((move - E).Length(), 0, 1e-4f) << id;
            ++checked;
        } else if (K >= 0.999f) {
            // L = 1 and beyond: not at all.
            EXPECT_NEAR(move.Length(), 0, 1e-5f) << id;
        } else {
            const float L = (K - 0.15f) / 0.85f;
            // h falls from 1 at L = 0 to 0 at L = 1, and its square scales the move. For K =
            // 0.575, L is 0.5, h is 0.1875 - 0.5 + 1 = 0.6875 and h * h is about 0.473, so the
            // vertex goes about 0.19 of the 0.4.
            const float h = 3 * L * L * L * L - 4 * L * L * L + 1;
            EXPECT_NEAR((move - E * (h * h)).Length(), 0, 1e-4f) << id;
        }
    }
    // Makes sure some vertex lay within 0.45 of the centre, so the full-move branch was really
    // tried.
    EXPECT_GT(checked, 0);
}

TEST_F(ClayDab, SnakeSegmentsComeFromDabPairs) {
    NewBall();
    int steps = 0;
    // Stands in for the real segment function, so the pairing of dabs is tested without moving the
    // surface.
    const auto count = [&steps](const paint::BrushDab&, const paint::BrushDab&) { ++steps; };
    // One dab gives no segment, and n dabs give n - 1. A step of 0 still counts: two dabs on the
    // same spot make a segment of their own.
    struct Case {
        int dabs;
        float step;
        int segments;
    } cases[] = {{1, 0.5f, 0}, {2, 0.5f, 1}, {2, 0.0f, 1}, {3, 0.5f, 2}, {3, 0.0f, 2}};
    for (const Case& c : cases) {
        paint::DabList.Clear();
        for (int i = 0; i < c.dabs; ++i) {
            paint::BrushDab d;
            d.Normal.Set(0, 0, 1);
            d.Place(cVec3(kCx + c.step * float(i), kCy, kCz + kBall), 3.0f);
            paint::DabList.AddDab(d);
        }
        steps = 0;
        EXPECT_EQ(ForEachSnakeSegment(count), c.segments) << c.dabs << " " << c.step;
        EXPECT_EQ(steps, c.segments);
        EXPECT_EQ(paint::DabList.Dabs.Count(), c.dabs);  // the list is put back
    }
    // A short segment (no smoothing): the inner half of the first dab's
    // sphere is carried rigidly.
    VolumeObject* v = NewBall();
    const SurfaceCheck before = CheckCells(*v);
    SnakeClay::core.Detail = 0;
    // The step of 0.15 is a twentieth of the radius, which keeps the segment short enough to be
    // carried without smoothing.
    const cVec3 centre(kCx, kCy, kCz + kBall), E(0.15f, 0, 0);
    paint::DabList.Clear();
    for (const cVec3& c : {centre, centre + E}) {
        paint::BrushDab d;
        d.Normal.Set(0, 0, 1);
        d.Place(c, 3.0f);
        paint::DabList.AddDab(d);
    }
    ASSERT_EQ(ForEachSnakeSegment(RunSnakeSegment), 1);
    int carried = 0;
    for (const auto& [id, p] : CheckCells(*v).positions) {
        auto was = before.positions.find(id);
        // 0.45 of the radius is 1.35, a little inside the rigid half at 1.5, so vertices near the
        // limit of the falloff are not judged.
        if (was == before.positions.end() || (was->second - centre).Length() > 0.45f * 3.0f) continue;
        EXPECT_NEAR((p - was->second - E).Length(), 0, 1e-4f) << id;
        ++carried;
    }
    EXPECT_GT(carried, 5);
}

}  // namespace
}  // namespace voxel::testing
