#include "paint/strokes/surface_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "app/frame/paint_room_state.h"
#include "paint/pens/brush_dabs.h"
#include "paint/pens/pen_shape.h"
#include "paint/libraries/pen_library.h"
#include "paint/strokes/dab_faces.h"
#include "paint/layers/layers.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/paint_receiver.h"
#include "paint/tools/colour_dependence.h"
#include "paint/tools/std_pen_tool.h"
#include "scene/mesh/tangent_raster.h"
#include "paint/strokes/stroke_state.h"
#include "paint/strokes/symmetry_clip.h"
#include "scene/model/layer_info.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "tests/scene/patched_grid_fixture.h"
#include "tests/scene/texel_face_fixture.h"
#include "ui/options/option_values.h"

namespace {

using comms::cVec3;

// What the recording operation saw of one call.
struct Call {
    int face, column, row;
    float penX, penY, radius, weight;
    cVec3 reference, signs;
    const void* current;
    const void* microVertex;
    const void* accumulator = nullptr;
};

std::mutex g_callsLock;
std::vector<Call> g_calls;
float g_result = 1.0f;

float Record(float, void* record, float radius, float weight) {
    const auto* t = static_cast<const paint::PaintTarget*>(record);
    std::lock_guard<std::mutex> lock(g_callsLock);
    g_calls.push_back({t->Face, t->Column, t->Row, t->PenX, t->PenY, radius, weight, t->ReferencePoint,
                       paint::Stroke.MirrorSigns, t->Current, t->MicroVertex});
    return g_result;
}

// A 4 x 4 grid of unit faces with 4 x 4 micro-vertices each, seen from above,
// one layer (0, current), the pen at the centre of face 5.
class SurfaceOps : public ::testing::Test {
protected:
    void SetUp() override {
        paint::ResetStrokeState();
        paint::DabFaceSet.ClearLists();
        g_calls.clear();
        g_result = 1.0f;
        scene_testing::BuildPatchedGridWithLayer(s, 4, 4, 4);
        paint::Stroke.Scene = &s;
        paint::Stroke.ViewDir = cVec3(0, 0, -1);
        paint::Stroke.ViewUp = cVec3(0, 1, 0);
        paint::Stroke.PenNormal = cVec3(0, 0, 1);
        PenAt(cVec3(1.5f, 1.5f, 0), 5, 0.6f);
    }
    void TearDown() override {
        paint::DabFaceSet.ClearLists();
        paint::DabFaceSet.DisplacedVertices.Clear();
        paint::SymmetryClip.Active = false;
        paint::ResetStrokeState();
        scene::CurrentPaintScene = &scene::AppScene;
    }
    void PenAt(cVec3 p, int face, float radius) {
        s.PenHit.Point = p;
        s.PenHit.Face = face;
        s.PenHit.Hit = 1;
        paint::Stroke.Scene = &s;
        paint::Stroke.Pick = &s.PenHit;
        paint::Stroke.PrevPoint = paint::Stroke.CurPoint = p;
        paint::Stroke.Radius = paint::Stroke.PrevRadius = radius;
    }
    // Runs a worker on one face with the recording operation.
    void RunWorker(void (*worker)(int), int face, bool direct) {
        paint::Stroke.PointOp = Record;
        paint::Stroke.DirectPoints = direct;
        scene::CurrentPaintScene = &s;
        worker(face);
        scene::CurrentPaintScene = &scene::AppScene;
        paint::Stroke.DirectPoints = false;
    }
    scene::LayerMicroVertex* Layer(int face) { return paint::GetCurrentLayerData(s, face, true)->Data; }

    scene::PaintScene s;
};

TEST_F(SurfaceOps, StartPositionRemovesTheStrokesOwnDisplacement) {
    scene::FacePatch& f = s.Faces[0];
    scene::LayerMicroVertex* layer = Layer(0);
    for (int i = 0; i < 16; ++i) {
        f.MicroVertices[i].Position = cVec3(0, 0, 2);
        layer[i].Displacement = cVec3(0, 0, 0.25f);
        layer[i].Emboss = 0.1f;
    }
    // Without a stroke-start copy the start is the composite minus the relief,
    // taken off along the normal the compositor raised it along.
    f.MicroVertices[0].BaseNormal = cVec3(0, 0.6f, 0.8f);
    RunWorker(paint::ModifyFaceMicroVertices, 0, true);
    ASSERT_EQ(g_calls.size(), 16u);
    EXPECT_NEAR(g_calls[0].reference.y, -0.06f, 1e-6f);
    EXPECT_NEAR(g_calls[0].reference.z, 1.92f, 1e-6f);
    EXPECT_NEAR(g_calls[1].reference.z, 1.9f, 1e-6f);
    f.MicroVertices[0].BaseNormal = cVec3(0, 0, 1);

    // Subtracting at half opacity: the stroke added 0.5 since the copy.
    s.EnsureFaceLayerData(0);
    for (int i = 0; i < 16; ++i) layer[i].Displacement = cVec3(0, 0, 0.75f);
    s.Layers[0]->DepthOp = 1;
    s.Layers[0]->DepthTransparency = 0.5f;
    g_calls.clear();
    RunWorker(paint::ModifyFaceMicroVertices, 0, true);
    ASSERT_EQ(g_calls.size(), 16u);
    EXPECT_NEAR(g_calls[5].reference.z, 2.0f - (0.5f * -0.5f + 0.1f), 1e-6f);
    EXPECT_EQ(g_calls[5].column, 1);
    EXPECT_EQ(g_calls[5].row, 1);
    // Direct mode: the pen radius for radius and weight.
    EXPECT_FLOAT_EQ(g_calls[5].radius, ui::opt::GeneralPen.PenRadius);
    EXPECT_EQ(g_calls[5].radius, g_calls[5].weight);
}

TEST_F(SurfaceOps, FootprintWeightsFollowTheDistanceAlongThePenAxis) {
    // A spot of radius 1 at the micro-vertex (0, 0) of face 0 lifted along
    // the pen axis: h = 1 - m^2; on the axis at distance r the point is left out.
    scene::FacePatch& f = s.Faces[0];
    const cVec3 p = f.MicroVertices[0].Position;
    paint::Stroke.SpotMode = true;
    paint::Stroke.FrameX = cVec3(1, 0, 0);
    paint::Stroke.FrameY = cVec3(0, 1, 0);
    paint::Stroke.FrameAxis = cVec3(0, 0, 1);
    struct Case {
        float lift, weight;
        bool called;
    };
    const Case cases[] = {{0.0f, 1.0f, true}, {0.5f, 0.75f, true}, {1.0f, 0.0f, false}, {-1.0f, 0.0f, false}};
    for (const Case& c : cases) {
        PenAt(p - cVec3(0, 0, c.lift), 0, 1.0f);
        paint::Stroke.SpotMode = true;
        g_calls.clear();
        RunWorker(paint::ModifyFaceMicroVertices, 0, false);
        bool found = false;
        for (const Call& k : g_calls) {
            if (k.column != 0 || k.row != 0) continue;
            found = true;
            EXPECT_NEAR(k.weight, c.weight, 1e-5f) << "lift " << c.lift;
            EXPECT_NEAR(k.penX, 0.0f, 1e-6f);
        }
        EXPECT_EQ(found, c.called) << "lift " << c.lift;
    }
}

TEST_F(SurfaceOps, FreezeClassesAndFaceTotals) {
    struct Case {
        float freeze0, freezeRest, result, total;
        int freezeClass;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 16.0f, 0},      // nothing frozen
        {1.0f, 1.0f, 0.5f, 8.0f, 2},       // all frozen
        {1.0f, 0.0f, -1.0f, 0.0f, 1},      // mixed; a negative sum adds nothing
        {0.5f, 0.5f, NAN, 0.0f, 1},        // a NaN sum adds nothing
    };
    for (const Case& c : cases) {
        scene::FacePatch& f = s.Faces[0];
        f.Value = 0;
        for (int i = 0; i < 16; ++i) f.MicroVertices[i].Freeze = i == 0 ? c.freeze0 : c.freezeRest;
        g_result = c.result;
        RunWorker(paint::ModifyFaceMicroVertices, 0, true);
        EXPECT_EQ(f.FreezeState, c.freezeClass) << c.freeze0 << " " << c.freezeRest;
        EXPECT_FLOAT_EQ(f.Value, c.total);
    }
}

TEST_F(SurfaceOps, BlockedPassEqualsThePlainPass) {
    scene::PaintScene big;
    scene_testing::BuildPatchedGrid(big, 1, 32, 32);
    big.DisplayScale = 1;
    auto* layer = new scene::OneLayerInfo();
    big.Layers.Add(layer);
    big.RebuildLayerIndex();
    paint::Stroke.Scene = &big;
    scene::FacePatch& f = big.Faces[0];
    for (int i = 0; i < 32 * 32; ++i) f.MicroVertices[i].Freeze = i % 3 == 0 ? 1.0f : 0.0f;
    paint::Stroke.PointOp = Record;
    paint::Stroke.DirectPoints = true;
    scene::CurrentPaintScene = &big;
    paint::ModifyFaceMicroVertices(0);  // 32 x 32: 16 blocks of 8 x 8
    std::vector<Call> blocked = g_calls;
    const float blockedTotal = f.Value;
    const int blockedClass = f.FreezeState;
    g_calls.clear();
    f.Value = 0;
    paint::ModifyFaceMicroVerticesUV(0);  // the same walk, never in blocks
    paint::Stroke.DirectPoints = false;
    scene::CurrentPaintScene = &scene::AppScene;

    ASSERT_EQ(blocked.size(), 1024u);
    ASSERT_EQ(g_calls.size(), 1024u);
    const scene::LayerMicroVertex* data = paint::GetCurrentLayerData(big, 0, false)->Data;
    std::vector<int> seen(1024, 0);
    for (const Call& k : blocked) {
        const int i = k.row * 32 + k.column;
        ++seen[size_t(i)];
        EXPECT_EQ(k.current, &data[i]);
        EXPECT_EQ(k.microVertex, &f.MicroVertices[i]);
    }
    for (int n : seen) EXPECT_EQ(n, 1);
    EXPECT_EQ(blockedTotal, f.Value);
    EXPECT_EQ(blockedClass, f.FreezeState);
    EXPECT_EQ(blockedClass, 1);
}

TEST_F(SurfaceOps, DrawingDabReachesTheRunner) {
    // The instance clears the stroke's pick when it is made: made first.
    paint::SurfaceModificator& drawing = paint::TheDrawingModificator();
    PenAt(cVec3(1.5f, 1.5f, 0), 5, 0.6f);
    const int dabs = paint::DabCounter;
    paint::StrokeMode = 0;
    drawing.Apply();
    EXPECT_EQ(paint::DabCounter, dabs + 1);
    EXPECT_GT(paint::DabFaceCount(), 0);
    EXPECT_GT(s.DirtyFaces.NodesInUse(), 0);
    EXPECT_FALSE(paint::Stroke.DirectPoints);
    // The stroke-start copies of the gathered faces were taken for the undo step.
    EXPECT_NE(s.FindFaceLayerData(paint::DabFace(0)), nullptr);
    // The gathered vertices were normalised and their busy marks cleared.
    for (const scene::SceneVertex& v : s.Vertices) {
        EXPECT_EQ(v.Mark, 0);
        EXPECT_EQ(v.Weight, 1.0f);
    }
}

// The dabs of a stroke take each gathered face's layer copy once, in the
// order the faces were gathered: the copy table in its pool order is worked
// out here from the gathered lists. A copy written into an undo step no
// longer counts, so the next dab takes a new one; a face recorded as having
// had no patch takes none; the layer list is kept for the undo step also
// when every face's copy stands.
TEST_F(SurfaceOps, DabsTakeEachFacesLayerCopyOnceInGatheringOrder) {
    paint::TheDrawingModificator();
    const int pick = ui::opt::PickVertMode2, mode = paint::StrokeMode;
    ui::opt::PickVertMode2 = 1;
    paint::StrokeMode = 0;
    scene::CurrentPaintScene = &s;
    const uint32_t layer = uint32_t(s.CurrentLayerId);
    s.FaceLayerData.Add(UniKey2(6, layer), nullptr);  // face 6 had no patch when asked
    std::vector<std::pair<int, scene::FaceLayerSnapshot*>> expected{{6, nullptr}};
    auto copies = [&] {
        std::vector<std::pair<int, scene::FaceLayerSnapshot*>> out;
        decltype(s.FaceLayerData)::Iterator it;
        s.FaceLayerData.Begin(it);
        while (const auto* node = s.FaceLayerData.NextNode(it)) {
            EXPECT_EQ(node->key.k2, layer);
            out.push_back({int(node->key.k1), node->value});
        }
        return out;
    };
    auto keys = [](const std::vector<std::pair<int, scene::FaceLayerSnapshot*>>& v) {
        std::vector<int> out;
        for (const auto& e : v) out.push_back(e.first);
        return out;
    };
    struct Dab {
        cVec3 point;
        int face;
        bool writeFirst;  // the copies so far go into an undo step before it
        bool clearList;   // the kept layer list is emptied before it
    };
    const Dab dabs[] = {
        {cVec3(1.5f, 1.5f, 0), 5, false, false},
        {cVec3(1.5f, 1.5f, 0), 5, false, true},  // every copy stands
        {cVec3(2.5f, 2.4f, 0), 10, false, false},
        {cVec3(1.6f, 1.5f, 0), 5, true, true},
    };
    for (const Dab& d : dabs) {
        SCOPED_TRACE(d.face);
        if (d.writeFirst)
            for (auto& e : copies())
                if (e.second) e.second->written = 1;
        if (d.clearList) s.LayerListXml.Set("");
        PenAt(d.point, d.face, 0.6f);
        app::PaintRoom().strokeActive = true;
        paint::RunModificator(Record, true, false);
        const std::vector<int> gathered(paint::DabFaceSet.Faces.Values,
                                        paint::DabFaceSet.Faces.Values + paint::DabFaceSet.Faces.NValues);
        ASSERT_GT(gathered.size(), 4u);
        for (int f : gathered) {
            bool stands = false;
            for (const auto& e : expected)
                stands = stands || (e.first == f && (!e.second || !e.second->written));
            if (!stands) expected.push_back({f, nullptr});
        }
        const auto got = copies();
        ASSERT_EQ(keys(got), keys(expected));
        for (size_t i = 0; i < got.size(); ++i) {
            if (got[i].first == 6) continue;
            ASSERT_NE(got[i].second, nullptr) << i;
            EXPECT_EQ(got[i].second->face, got[i].first);
            if (!expected[i].second) expected[i].second = got[i].second;
            EXPECT_EQ(got[i].second, expected[i].second) << "a copy was replaced";
        }
        EXPECT_NE(s.LayerListXml.c_str()[0], '\0');
    }
    // Copies written and taken again: the last dab renewed its faces'.
    EXPECT_GT(expected.size(), size_t(s.Faces.NValues));
    app::PaintRoom().strokeActive = false;
    ui::opt::PickVertMode2 = pick;
    paint::StrokeMode = mode;
}

// In the points stroke mode a press stamps one dab: the dab ends the pen's
// stroke, so holding the button paints no more; the other modes go on.
TEST_F(SurfaceOps, APointsStrokeEndsWithItsDab) {
    const int mode = paint::StrokeMode;
    for (int m : {paint::kStrokeSpots, 0}) {
        SCOPED_TRACE(m);
        g_calls.clear();
        paint::StrokeMode = m;
        app::PaintRoom().strokeActive = true;
        paint::RunModificator(Record, true, false);
        EXPECT_FALSE(g_calls.empty());  // the dab itself is painted
        EXPECT_EQ(app::PaintRoom().strokeActive, m != paint::kStrokeSpots);
    }
    app::PaintRoom().strokeActive = false;
    paint::StrokeMode = mode;
}

// With several pens mixed into the stroke every dab paints with one of them,
// drawn afresh per dab from the stroke's seed (the same seed, the same pen),
// and the current pen is back once the dab is done.
std::mutex g_pensLock;
std::vector<const paint::BasicPenShape*> g_pens;
float RecordPen(float, void*, float, float) {
    std::lock_guard<std::mutex> lock(g_pensLock);
    g_pens.push_back(paint::CurrentPen);
    return 1.0f;
}

TEST_F(SurfaceOps, MixedPensTakeTurnsFromDabToDab) {
    paint::PlanePen current, first, second;
    paint::BasicPenShape* const kept = paint::CurrentPen;
    const int keptIndex = paint::CurrentPenIndex;
    const int base = paint::PenList.Count();
    paint::PenList.Add(&first);
    paint::PenList.Add(&second);
    paint::MixedPenList.Free();
    paint::MixedPenList.Add(base);
    paint::MixedPenList.Add(base + 1);
    paint::CurrentPen = &current;
    const int seed = paint::StrokeSeed;
    std::vector<const paint::BasicPenShape*> perSeed;
    for (int k = 0; k < 24; ++k) {
        SCOPED_TRACE(k);
        g_pens.clear();
        paint::StrokeSeed = k * 377 + 11;
        paint::RunModificator(RecordPen, true, true);
        ASSERT_FALSE(g_pens.empty());
        for (const paint::BasicPenShape* p : g_pens) EXPECT_EQ(p, g_pens[0]);  // one pen per dab
        EXPECT_TRUE(g_pens[0] == &first || g_pens[0] == &second);
        EXPECT_EQ(paint::CurrentPen, &current);
        perSeed.push_back(g_pens[0]);
    }
    EXPECT_NE(std::count(perSeed.begin(), perSeed.end(), &first), 0);
    EXPECT_NE(std::count(perSeed.begin(), perSeed.end(), &second), 0);
    // A repeated seed repeats the pen.
    g_pens.clear();
    paint::StrokeSeed = 5 * 377 + 11;
    paint::RunModificator(RecordPen, true, true);
    ASSERT_FALSE(g_pens.empty());
    EXPECT_EQ(g_pens[0], perSeed[5]);
    // One pen alone in the set changes nothing.
    paint::MixedPenList.RemoveRange(1, 1);
    g_pens.clear();
    paint::RunModificator(RecordPen, true, true);
    ASSERT_FALSE(g_pens.empty());
    EXPECT_EQ(g_pens[0], &current);

    paint::StrokeSeed = seed;
    paint::MixedPenList.Free();
    paint::PenList.RemoveRange(base, 2);
    paint::CurrentPen = kept;
    paint::CurrentPenIndex = keptIndex;
}

// The pen's mirror passes follow its dab on the model, but not while a
// reference picture takes the strokes.
TEST_F(SurfaceOps, ThePenSkipsItsMirrorPassesWhileAPictureTakesTheStroke) {
    // The instances clear the stroke's pick when they are made: made first.
    paint::TheDrawingModificator();
    paint::TheAdditiveModificator();
    paint::TheSmoothModificator();
    const int flags = paint::SymmetryFlags, mode = paint::StrokeMode;
    paint::SymmetryCentre = s.PenHit.Point;
    paint::SymmetryFlags = 1;
    paint::StrokeMode = 0;
    scene::CurrentPaintScene = &s;
    struct Picture : paint::PaintAcceptor2D {} picture;
    int dabs[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        paint::ActivePaintReceiver = k ? &picture : nullptr;
        PenAt(cVec3(1.5f, 1.5f, 0), 5, 0.6f);
        app::PaintRoom().strokeActive = true;
        const int before = paint::DabCounter;
        paint::GetStdPenTool().ProcessInput();
        dabs[k] = paint::DabCounter - before;
    }
    EXPECT_EQ(dabs[0], 2);  // the dab and its mirror in X
    EXPECT_EQ(dabs[1], 1);  // the dab alone
    paint::ActivePaintReceiver = nullptr;
    app::PaintRoom().strokeActive = false;
    paint::SymmetryFlags = flags;
    paint::StrokeMode = mode;
    scene::CurrentPaintScene = &scene::AppScene;
}

TEST_F(SurfaceOps, HiddenLayerLeavesEverythingUntouched) {
    s.Layers[0]->Visible = false;
    const int dabs = paint::DabCounter;
    paint::RunModificator(Record, true, true);
    paint::RunModificatorMirrored(Record, true, false);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(paint::DabCounter, dabs);
    EXPECT_EQ(s.DirtyFaces.NodesInUse(), 0);
    EXPECT_EQ(paint::GetCurrentLayerData(s, 5, false), nullptr);
    EXPECT_FALSE(paint::Stroke.DirectPoints);
}

TEST_F(SurfaceOps, SegmentWhoseRaysAllMissPaintsNothing) {
    // A line segment beside the model: all 41 rays miss.
    paint::StrokeMode = 4;
    paint::Stroke.PrevPoint = cVec3(10, 10, 1);
    paint::Stroke.CurPoint = cVec3(20, 10, 1);
    const paint::StrokeState before = paint::Stroke;
    const cVec3 pick = s.PenHit.Point;
    paint::RunModificator(Record, true, false);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(paint::StrokeMode, 4);
    const paint::StrokeState& after = paint::Stroke;
    EXPECT_EQ(after.PrevPoint, before.PrevPoint);
    EXPECT_EQ(after.CurPoint, before.CurPoint);
    EXPECT_EQ(after.RefPoint, before.RefPoint);
    EXPECT_EQ(after.PenNormal, before.PenNormal);
    EXPECT_EQ(after.Radius, before.Radius);
    EXPECT_EQ(s.PenHit.Point, pick);
    EXPECT_EQ(s.PenHit.Face, 5);

    // The same segment over the model paints along it.
    paint::Stroke.PrevPoint = cVec3(0.5f, 1.5f, 1);
    paint::Stroke.CurPoint = cVec3(3.5f, 1.5f, 1);
    paint::RunModificator(Record, true, false);
    EXPECT_FALSE(g_calls.empty());
    EXPECT_EQ(paint::StrokeMode, 4);
    EXPECT_EQ(paint::Stroke.CurPoint, cVec3(3.5f, 1.5f, 1));
}

TEST_F(SurfaceOps, MirroredPassesRunInTheirOrder) {
    paint::SymmetryCentre = s.PenHit.Point;
    paint::SymmetryFlags = 7;
    for (int h = 1; h < 8; ++h) {
        paint::Stroke.CopyPrev[h] = paint::Stroke.CopyCur[h] = paint::Stroke.CopyCentre[h] = s.PenHit.Point;
        paint::Stroke.CopyNormal[h] = cVec3(0, 0, 1);
    }
    paint::Stroke.CullBackfaces = true;
    paint::RunModificatorMirrored(Record, true, false);
    std::vector<int> passes;
    for (const Call& k : g_calls) {
        const int h = (k.signs.x < 0 ? 1 : 0) + (k.signs.y < 0 ? 2 : 0) + (k.signs.z < 0 ? 4 : 0);
        if (passes.empty() || passes.back() != h) passes.push_back(h);
    }
    EXPECT_EQ(passes, (std::vector<int>{0, 4, 2, 6, 1, 5, 3, 7}));
    EXPECT_EQ(paint::Stroke.MirrorSigns, cVec3(1, 1, 1));
    EXPECT_EQ(paint::Stroke.PenNormal, cVec3(0, 0, 1));
    EXPECT_FALSE(paint::SymmetryClip.Active);
    EXPECT_TRUE(paint::Stroke.CullBackfaces);
}

TEST_F(SurfaceOps, AMirroredDirectPointsPassMirrorsTheBrushPath) {
    // The X pass about x = 2: the dab list is mirrored in place before the
    // faces are gathered, so the pass paints at the mirrored dab.
    paint::SymmetryCentre = cVec3(2, 2, 0);
    paint::SymmetryFlags = 1;
    paint::BrushDab d;
    d.Place(cVec3(1.5f, 1.5f, 0), 0.6f);
    d.Normal = cVec3(0.6f, 0, 0.8f);
    paint::DabList.Clear();
    paint::DabList.AddDab(d);
    paint::BeginSymmetryPass(1);
    paint::RunModificator(Record, true, true);
    paint::EndSymmetryPass(1);
    ASSERT_EQ(paint::DabList.Dabs.Count(), 1);
    const paint::BrushDab& m = paint::DabList.Dabs[0];
    EXPECT_EQ(m.Center, cVec3(2.5f, 1.5f, 0));
    EXPECT_EQ(m.Normal, cVec3(-0.6f, 0, 0.8f));
    EXPECT_NEAR(m.BoxMin.x, 1.9f, 1e-6f);  // the box follows the dab
    EXPECT_FALSE(paint::Stroke.DirectPoints);
    paint::DabList.Clear();
}

TEST_F(SurfaceOps, WholeFacesGetEveryMicroVertex) {
    s.Faces[3].Visible = 0;
    paint::GatherObjectFaces(-1, -1);
    paint::RunModificatorOnWholeFaces(Record, true);
    EXPECT_EQ(g_calls.size(), 15u * 16u);
    for (const Call& k : g_calls) EXPECT_NE(k.face, 3);
    EXPECT_FLOAT_EQ(s.Faces[0].Value, 16.0f);
    EXPECT_GT(s.DirtyFaces.NodesInUse(), 0);
    for (const scene::SceneVertex& v : s.Vertices) EXPECT_EQ(v.Mark, 0);
}

// ---- texels

// A texel list of 16 x 16 texels on face 0 in a 32 x 32 grid of render
// target 0; texel (x, y) sits at (x / 16, y / 16, 0).
class TexelOps : public SurfaceOps {
protected:
    void SetUp() override {
        SurfaceOps::SetUp();
        grid = scene_testing::AddTexelStoreFace(s, 0, 16, 32, 1.0f / 16.0f);
        ASSERT_NE(grid, nullptr);
        tile = grid->TileAt(0, 0);
        ASSERT_NE(tile, nullptr);
        ASSERT_NE(tile->Current, nullptr);
    }
    static float RecordTexel(float, void* record, float, float) {
        const auto* t = static_cast<const paint::TexelTarget*>(record);
        std::lock_guard<std::mutex> lock(g_callsLock);
        g_calls.push_back({t->Face, t->PixelX, t->PixelY, t->PenX, t->PenY, 0, 0, t->Position, cVec3(0, 0, 0),
                           t->Current, t->Tile, t->Accumulator});
        return g_result;
    }
    void RunTexels(bool direct) {
        paint::Stroke.TexelOp = RecordTexel;
        paint::Stroke.DirectPoints = direct;
        scene::CurrentPaintScene = &s;
        paint::ModifyFaceTexels(0);
        scene::CurrentPaintScene = &scene::AppScene;
        paint::Stroke.DirectPoints = false;
    }
    scene::MicroVertexGrid* grid = nullptr;
    scene::MicroVertexTile* tile = nullptr;
    bool savedChannels[4] = {true, true, true, true};
};

TEST_F(TexelOps, EveryTexelOnceWithItsTileAndFreezeClass) {
    for (scene::GridTexel& t : tile->Texels) t.Freeze = 65535;
    RunTexels(true);
    ASSERT_EQ(g_calls.size(), 256u);
    EXPECT_EQ(g_calls[17].column, 1);
    EXPECT_EQ(g_calls[17].row, 1);
    EXPECT_EQ(g_calls[17].current, &tile->Current->Texels[17]);
    EXPECT_EQ(s.Faces[0].FreezeState, 2);
    EXPECT_FLOAT_EQ(s.Faces[0].Value, 256.0f);
    ASSERT_NE(tile->StrokeBuffer, nullptr);  // direct mode makes the stroke's cells
    // Each texel keeps its own cell of the stroke, in the footprint mode too.
    EXPECT_EQ(g_calls[17].accumulator, tile->StrokeBuffer + 17);
    g_calls.clear();
    PenAt(cVec3(0.5f, 0.5f, 0), 0, 0.3f);
    // A point operation of its own, so that Record keeps no counterpart.
    static const paint::PointOperation twin = [](float scale, void* r, float radius, float weight) {
        return Record(scale, r, radius, weight);
    };
    scene::RegisterTexelOperation(twin, RecordTexel);
    paint::RunModificator(twin, true, false);
    ASSERT_FALSE(g_calls.empty());
    for (const Call& k : g_calls) EXPECT_EQ(k.accumulator, tile->StrokeBuffer + (k.row * 16 + k.column));
}

TEST_F(TexelOps, MirroringSkipsTheFarHalf) {
    paint::SymmetryClip.Active = true;
    paint::SymmetryClip.Normal = cVec3(1, 0, 0);
    paint::SymmetryCentre = cVec3(0.5f, 0, 0);
    RunTexels(true);
    EXPECT_EQ(g_calls.size(), 9u * 16u);  // x / 16 <= 0.5: columns 0 to 8
    for (const Call& k : g_calls) EXPECT_LE(k.reference.x, 0.5f);
}

TEST_F(TexelOps, RunnerTakesTheTexelPathWithItsCounterpart) {
    // A texel-grid face and no texel counterpart: nothing is painted.
    PenAt(cVec3(0.5f, 0.5f, 0), 0, 0.3f);
    paint::RunModificator(Record, true, false);
    EXPECT_TRUE(g_calls.empty());
    scene::RegisterTexelOperation(Record, RecordTexel);
    paint::RunModificator(Record, true, false);
    // Texels in the pen's plane are all reached (h = 1): the operation
    // decides from the pen coordinates.
    EXPECT_EQ(g_calls.size(), 256u);
    EXPECT_FALSE(paint::Stroke.DirectPoints);
}

// With a cavity choice of the pen (dependence modes 14 and 15) the texel pass
// makes the texels' shading records from the surface before the dab reads
// their curvature: each covered texel's record holds its point of the face.
TEST_F(TexelOps, CavityChoicesRebuildTheShadingRecords) {
    scene::RegisterTexelOperation(Record, RecordTexel);
    // Face 0's corners map its unit square onto texels 0..16 of the store.
    DynArray<int> corners;
    s.GetFaceCorners(0, corners);
    for (int i = 0; i < corners.NValues; ++i) {
        scene::FaceCorner& c = s.Corners[corners[i]];
        const cVec3& p = s.Vertices[int(c.VertexIndex)].Position;
        c.U = p.x / 2, c.V = p.y / 2;
    }
    for (int k = 0; k < scene::kTileTexels; ++k) tile->Texels[k].State = scene::kTexelCovered << 28;
    const int mode = paint::DependenceMode;
    for (int m : {0, 15}) {
        SCOPED_TRACE(m);
        ::operator delete(tile->FrameRecords2);
        tile->FrameRecords2 = nullptr;
        paint::DependenceMode = m;
        PenAt(cVec3(0.5f, 0.5f, 0), 0, 0.3f);
        paint::RunModificator(Record, true, false);
        if (m == 0) {
            EXPECT_EQ(tile->FrameRecords2, nullptr);
            continue;
        }
        ASSERT_NE(tile->FrameRecords2, nullptr);
        const scene::FrameRecord& r = tile->FrameRecords2[4 * scene::kTileSide + 4];  // texel (4, 4)
        EXPECT_NEAR(r.Position[0], 4.5f / 16.0f * s.DisplayScale, 1e-4f);
        EXPECT_NEAR(r.Position[1], 4.5f / 16.0f * s.DisplayScale, 1e-4f);
        EXPECT_NEAR(r.Position[2], 0.0f, 1e-4f);
    }
    paint::DependenceMode = mode;
}

// A dab of no length (a click, a paste under a still pen) paints; only a
// chosen strip, which measures along the stroke, skips it. The strip list's
// first entry is the empty one.
TEST_F(TexelOps, ADabOfNoLengthPaintsUnlessAStripIsChosen) {
    scene::RegisterTexelOperation(Record, RecordTexel);
    paint::BasicPenShape* const strip = paint::CurrentStrip;
    const int index = paint::CurrentStripIndex;
    paint::PlanePen shape;
    paint::CurrentStrip = &shape;
    for (int chosen : {0, 1}) {
        SCOPED_TRACE(chosen ? "a strip chosen" : "the empty strip entry");
        g_calls.clear();
        paint::CurrentStripIndex = chosen;
        PenAt(cVec3(0.5f, 0.5f, 0), 0, 0.3f);  // the segment's two ends coincide
        paint::RunModificator(Record, true, false);
        EXPECT_EQ(g_calls.size(), chosen ? 0u : 256u);
    }
    paint::CurrentStrip = strip;
    paint::CurrentStripIndex = index;
}

}  // namespace

// ---- smoothing

// The base layer holds the surface's positions; a spike of height 1 at the
// micro-vertex (1, 1) of face 5, painted red there and grey elsewhere.
class Smoothing : public SurfaceOps {
protected:
    void SetUp() override {
        SurfaceOps::SetUp();
        for (int k = 0; k < 4; ++k) savedChannels[k] = ui::opt::EnableChannels[k];
        savedDegree = paint::SmoothDegree;
        PenAt(cVec3(1.375f, 1.375f, 0), 5, 1.0f);
        Fill();
    }
    void TearDown() override {
        for (int k = 0; k < 4; ++k) ui::opt::EnableChannels[k] = savedChannels[k];
        paint::SmoothDegree = savedDegree;
        SurfaceOps::TearDown();
    }
    void Fill() {
        s.DiscardFaceLayerData();
        for (int f = 0; f < 16; ++f) {
            scene::LayerMicroVertex* d = Layer(f);
            for (int i = 0; i < 16; ++i) {
                scene::PatchMicroVertex& m = s.Faces[f].MicroVertices[i];
                m.Position.z = 0;
                m.Freeze = 0;
                d[i].Displacement = m.Position;
                d[i].Color = 0x00808080u;
                d[i].Opacity = 0.5f;
                if (f == 5 && i == 5) {
                    d[i].Displacement.z = 1;
                    d[i].Color = 0xFFFF0000u;
                    d[i].Opacity = 1;
                }
            }
        }
        before.assign(Layer(5), Layer(5) + 16);
        beforeLeft.assign(Layer(4), Layer(4) + 16);
    }
    void Channels(bool depth, bool colour, bool specular) {
        ui::opt::EnableChannels[0] = depth;
        ui::opt::EnableChannels[1] = colour;
        ui::opt::EnableChannels[3] = specular;
    }
    bool Same(const scene::LayerMicroVertex& a, const scene::LayerMicroVertex& b) const {
        return a.Displacement == b.Displacement && a.Color == b.Color && a.Opacity == b.Opacity;
    }
    bool Unchanged() {
        for (int i = 0; i < 16; ++i)
            if (!Same(Layer(5)[i], before[size_t(i)]) || !Same(Layer(4)[i], beforeLeft[size_t(i)])) return false;
        return true;
    }
    bool savedChannels[4] = {true, true, true, true};
    float savedDegree = 1;
    std::vector<scene::LayerMicroVertex> before, beforeLeft;
};

TEST_F(Smoothing, SpikeIsPulledTowardsItsNeighbours) {
    Channels(true, true, false);
    paint::SmoothUnderDab();
    const scene::LayerMicroVertex& spike = Layer(5)[5];
    EXPECT_LT(spike.Displacement.z, 1.0f);
    EXPECT_GT(spike.Displacement.z, 0.0f);
    EXPECT_GT(Layer(5)[6].Displacement.z, 0.0f);                 // a neighbour takes some of it
    EXPECT_NEAR(spike.Displacement.x, before[5].Displacement.x, 1e-5f);  // the mean keeps the centre
    EXPECT_NE(spike.Color, before[5].Color);
    EXPECT_EQ(spike.Color >> 24, 0xFFu);  // specular is off: byte 3 stays
    for (const scene::SceneVertex& v : s.Vertices) EXPECT_EQ(v.Mark, 0);
    EXPECT_TRUE(paint::Stroke.CullBackfaces);
}

TEST_F(Smoothing, WhatLeavesTheLayerAlone) {
    struct Case {
        const char* what;
        bool depth, colour, specular;
        float degree, spikeFreeze;
        bool spikeUnchanged, allUnchanged;
    };
    const Case cases[] = {
        {"every channel off", false, false, false, 1, 0, true, true},
        {"strength 0", true, true, true, 0, 0, true, true},
        {"a frozen micro-vertex", true, true, true, 1, 1, true, false},
    };
    for (const Case& c : cases) {
        Fill();
        Channels(c.depth, c.colour, c.specular);
        paint::SmoothDegree = c.degree;
        s.Faces[5].MicroVertices[5].Freeze = c.spikeFreeze;
        paint::SmoothUnderDab();
        EXPECT_EQ(Same(Layer(5)[5], before[5]), c.spikeUnchanged) << c.what;
        EXPECT_EQ(Unchanged(), c.allUnchanged) << c.what;
    }
}

TEST_F(Smoothing, LockedTransparencyKeepsOpacity) {
    Channels(false, true, false);
    s.Layers[0]->LockTransparency = true;
    paint::SmoothUnderDab();
    EXPECT_NE(Layer(5)[5].Color, before[5].Color);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(Layer(5)[i].Opacity, before[size_t(i)].Opacity);
    s.Layers[0]->LockTransparency = false;
    Fill();
    paint::SmoothUnderDab();
    EXPECT_LT(Layer(5)[5].Opacity, 1.0f);
}

TEST_F(TexelOps, SmoothingSkipsTheCentreAndWhatLiesBeyondTheReach) {
    for (int k = 0; k < 4; ++k) savedChannels[k] = ui::opt::EnableChannels[k];
    ui::opt::EnableChannels[0] = true;
    ui::opt::EnableChannels[1] = ui::opt::EnableChannels[3] = false;
    auto depthAt = [](int x, int y) { return float((x * 7 + y * 3) % 5); };
    for (int i = 0; i < 256; ++i) {
        tile->Texels[i].State = scene::kTexelCovered << 28;
        tile->Current->Texels[i].Depth = depthAt(i % 16, i / 16);
    }
    PenAt(cVec3(0.5f, 0.5f, 0), 0, 0.3f);  // exactly on texel (8, 8)
    paint::SmoothUnderDab();
    auto depth = [&](int x, int y) { return tile->Current->Texels[y * 16 + x].Depth; };
    EXPECT_EQ(depth(8, 8), depthAt(8, 8));    // d = 0
    EXPECT_NE(depth(9, 8), depthAt(9, 8));    // d = 1.3 x 0.0625 / 0.3
    EXPECT_EQ(depth(15, 8), depthAt(15, 8));  // d above 1
    EXPECT_EQ(depth(8, 2), depthAt(8, 2));
    EXPECT_EQ(tile->WorkingCopy, nullptr);    // the output copy was committed
    for (int k = 0; k < 4; ++k) ui::opt::EnableChannels[k] = savedChannels[k];
}
