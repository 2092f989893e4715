// The UV layout commands: the dialog records, the rectangle prompt, the
// layout transfer between pieces, the texel density, packing and the
// island re-read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/bake_records.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/uv/abf/unwrap_chart.h"
#include "retopo/uv/chart_preview.h"
#include "retopo/uv/islands.h"
#include "retopo/uv/uv_commands.h"
#include "retopo/uv/uv_dialog_records.h"
#include "retopo/uv/uv_layout_ops.h"
#include "retopo/uv/uv_map_tool.h"
#include "retopo/uv/uv_rect.h"
#include "scene/file/undo_store.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/undo_fixture.h"
#include "tests/support/modal_answers.h"
#include "tests/support/clustered_shapes.h"
#include "tests/support/temp_files.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/option_values.h"

namespace retopo {
namespace {

using namespace fixture;
using comms::cVec2;

std::vector<std::string> MemberNames(BaseClass& record) {
    std::vector<std::string> names;
    for (int i = 0; i < record.GetMemberCount(); ++i) names.push_back(record.GetMemberName(i));
    return names;
}

TEST(UVDialogRecords, MembersInOrderWithTheirDefaults) {
    UV_set_params set;
    EnterAngle angle;
    AskRect rect;
    BakeDepth depth;
    AskDPNM ask;
    struct Case {
        BaseClass* record;
        const char* className;
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {&set, "UV_set_params", {"UV_SetName", "TEXTURE_SIZE_X", "TEXTURE_SIZE_Y"}},
        {&angle, "EnterAngle", {"CreaseAngle", "OnlyCurrentGroup", "OnlyCurrentUVSet"}},
        {&rect, "AskRect", {"2", "MinU", "MaxU", "2", "MinV", "MaxV"}},
        {&depth, "BakeDepth",
         {"BakeScanDepthIn", "BakeScanDepthOut", "PreviewInnerDistance::1", "PreviewOuterDistance::1"}},
        {&ask, "AskDPNM", {"BakeLocalOcclusion", "RayCastingLength"}},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.record->GetClassName(), c.className);
        EXPECT_EQ(MemberNames(*c.record), c.members) << c.className;
        BaseClass* made = c.record->CreateInstance();
        EXPECT_STREQ(made->GetClassName(), c.className);
        delete made;
    }
    EXPECT_TRUE(set.UV_SetName.string.TextOr("")[0] == 0);
    EXPECT_EQ(angle.CreaseAngle, 60.0f);
    EXPECT_TRUE(angle.OnlyCurrentGroup && angle.OnlyCurrentUVSet);
    EXPECT_TRUE(ask.BakeLocalOcclusion);
    EXPECT_EQ(ask.RayCastingLength, 20.0f);
    EXPECT_FALSE(PreviewInnerDistance);
    EXPECT_TRUE(PreviewOuterDistance);
    // Every instance edits the same globals.
    BakeDepth other;
    EXPECT_EQ(depth.GetMemberAddress(0, &depth), &ui::opt::BakeScanDepthIn);
    EXPECT_EQ(other.GetMemberAddress(1, &other), &ui::opt::BakeScanDepthOut);
}

TEST(UVDialogRecords, TextureSizeEntriesAndStartIndices) {
    FillUVTextureSizeList();
    Enumerator* list = EnumeratorRegistry::GetOrCreate("UVTEXTURE_SIZE_ENUM");
    ASSERT_EQ(list->GetCount(), 8);
    EXPECT_STREQ(list->GetName(0), "64");
    EXPECT_STREQ(list->GetName(7), "8192");
    EXPECT_EQ(list->GetValue(5), 5);
    FillUVTextureSizeList();  // refilled, not appended
    EXPECT_EQ(list->GetCount(), 8);
    struct Case {
        int size, index;
    };
    for (const Case c : {Case{2048, 5}, Case{1024, 4}, Case{100, 1}, Case{64, 0}, Case{1, 0}, Case{8192, 7},
                         Case{9000, 7}, Case{0, 5}, Case{-4, 5}})
        EXPECT_EQ(UVTextureSizeIndex(c.size), c.index) << c.size;
    EXPECT_EQ(UVTextureSizeOfIndex(4), 1024);
    EXPECT_EQ(UVTextureSizeOfIndex(12), 8192);
}

TEST(ScanDepthDialog, PreviewFollowsTheSwitchesAndCancelRestoresTheDepths) {
    UV_map_Tool* tool = GetRetopoTool();
    const float extrusion = tool->RetopoExtrusion, bias = ui::opt::ViewBias;
    const float in = ui::opt::BakeScanDepthIn, out = ui::opt::BakeScanDepthOut;
    const bool inner = PreviewInnerDistance, outer = PreviewOuterDistance;

    ui::opt::BakeScanDepthIn = 4, ui::opt::BakeScanDepthOut = 6;
    PreviewOuterDistance = false, PreviewInnerDistance = false;
    ScanDepthPreviewStep(1.0f, 3.0f);
    EXPECT_EQ(tool->RetopoExtrusion, 1.0f);
    EXPECT_EQ(ui::opt::ViewBias, 3.0f);
    PreviewInnerDistance = true;
    ScanDepthPreviewStep(1.0f, 3.0f);
    EXPECT_EQ(tool->RetopoExtrusion, -3.0f);
    EXPECT_EQ(ui::opt::ViewBias, 0.0f);
    PreviewOuterDistance = true;  // the outer depth comes first
    ScanDepthPreviewStep(1.0f, 3.0f);
    EXPECT_EQ(tool->RetopoExtrusion, 7.0f);

    tool->RetopoExtrusion = 1.0f, ui::opt::ViewBias = 3.0f;
    for (int answer : {2, 1}) {
        ui::opt::BakeScanDepthIn = 4, ui::opt::BakeScanDepthOut = 6;
        testing_support::ModalAnswers answers({answer});
        answers.onAsk = [](const std::string&) { ui::opt::BakeScanDepthIn = 8, ui::opt::BakeScanDepthOut = 9; };
        EXPECT_EQ(RunScanDepthDialog(), answer);
        EXPECT_EQ(ui::opt::BakeScanDepthIn, answer == 2 ? 4.0f : 8.0f);
        EXPECT_EQ(ui::opt::BakeScanDepthOut, answer == 2 ? 6.0f : 9.0f);
        EXPECT_EQ(tool->RetopoExtrusion, 1.0f);
        EXPECT_EQ(ui::opt::ViewBias, 3.0f);
    }
    tool->RetopoExtrusion = extrusion, ui::opt::ViewBias = bias;
    ui::opt::BakeScanDepthIn = in, ui::opt::BakeScanDepthOut = out;
    PreviewInnerDistance = inner, PreviewOuterDistance = outer;
}

TEST(AskUVRect, ReversedBoundsAreSwappedAndRemembered) {
    const float kept[4] = {RememberedUVRect[0], RememberedUVRect[1], RememberedUVRect[2], RememberedUVRect[3]};
    RememberedUVRect[0] = 0.1f, RememberedUVRect[1] = 0.2f, RememberedUVRect[2] = 0.3f, RememberedUVRect[3] = 0.4f;
    float out[4] = {9, 9, 9, 9};
    {
        testing_support::ModalAnswers answers({1});
        bool shown = false;
        answers.onAsk = [&](const std::string& line) {
            EXPECT_EQ(line.rfind("SelectRectToCack|", 0), 0u) << line;
            AskRect& r = UVRectParams();
            EXPECT_FLOAT_EQ(r.MinU, 0.1f);
            EXPECT_FLOAT_EQ(r.MaxU, 0.4f);
            EXPECT_FLOAT_EQ(r.MinV, 0.2f);
            EXPECT_FLOAT_EQ(r.MaxV, 0.6f);
            float bounds[4];
            EXPECT_TRUE(UVRectPromptShown(bounds));  // the preview draws the typed rectangle
            EXPECT_FLOAT_EQ(bounds[1], 0.4f);
            shown = true;
            r.MinU = 0.75f, r.MaxU = 0.25f;  // typed the wrong way round
        };
        ASSERT_TRUE(AskUVRect(out));
        EXPECT_TRUE(shown);
    }
    float bounds[4];
    EXPECT_FALSE(UVRectPromptShown(bounds));
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.2f);
    EXPECT_FLOAT_EQ(out[3], 0.4f);
    EXPECT_FLOAT_EQ(RememberedUVRect[0], 0.25f);
    EXPECT_FLOAT_EQ(RememberedUVRect[2], 0.5f);
    {
        testing_support::ModalAnswers answers({1});
        answers.onAsk = [&](const std::string&) {
            EXPECT_FLOAT_EQ(UVRectParams().MinU, 0.25f);  // shown ordered next time
            EXPECT_FLOAT_EQ(UVRectParams().MaxU, 0.75f);
        };
        ASSERT_TRUE(AskUVRect(out));
    }
    {
        testing_support::ModalAnswers answers({2});
        EXPECT_FALSE(AskUVRect(out));
        for (float v : out) EXPECT_EQ(v, 0.0f);
        EXPECT_FLOAT_EQ(RememberedUVRect[0], 0.25f);
    }
    std::copy(kept, kept + 4, RememberedUVRect);
}

// The UV tool's mesh over an undo store of its own folder.
class UVLayoutCommands : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fixture::OpenRetopoUndoStore("uv_layout");
        flags = paint::SymmetryFlags;
        paint::SymmetryFlags = 0;
        m.Clear();
        m.UVAspect = 1.0f;
        m.CurUVSet = 0;
    }
    void TearDown() override {
        m.Clear();
        m.UVAspect = 1.0f;
        clipboard.NValues = 0;
        paint::SymmetryFlags = flags;
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    int Steps() const { return scene::UndoStore().cursor; }
    cVec2 UV(int t) const { return cVec2(m.UVVerts[t].TexU, m.UVVerts[t].TexV); }
    // A 2 x 2 grid placed at x0 with its own UV vertices laid out by uv.
    template <class Layout>
    std::vector<int> Piece(float x0, Layout uv, bool reversedRings = false) {
        const int v0 = m.Positions.NValues, t0 = m.UVVerts.NValues;
        for (int j = 0; j <= 2; ++j)
            for (int i = 0; i <= 2; ++i) {
                const int v = Vert(m, x0 + float(i), float(j));
                const cVec2 p = uv(i, j);
                m.UVVerts.Add(UVVertex{v, 0, p.x, p.y});
            }
        std::vector<int> faces;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const int a = j * 3 + i;
                std::vector<int> q = {a, a + 1, a + 4, a + 3};
                if (reversedRings) std::reverse(q.begin(), q.end());
                DynArray<int> ring, uvRing;
                for (int k : q) ring.Add(v0 + k), uvRing.Add(t0 + k);
                const int f = m.Faces.Add(ClusteredFace());
                m.SetFaceVerts(f, ring);
                m.SetFaceUVs(f, uvRing);
                faces.push_back(f);
            }
        Finish(m);
        return faces;
    }
    ClusteredMesh& m = GetUVMapTool()->Mesh;
    DynArray<int> clipboard;
    std::string folder;
    int flags = 0;
};

TEST_F(UVLayoutCommands, PasteUVGivesTheRecordedPieceTheSelectedLayoutInteriorIncluded) {
    // Sheared layouts: only one correspondence fits their shape.
    const auto source = Piece(0, [](int i, int j) { return cVec2(0.1f * float(i) + 0.025f * float(j), 0.15f * float(j)); });
    const auto target = Piece(5, [](int i, int j) { return cVec2(0.5f + 0.2f * float(i) + 0.05f * float(j), 0.3f * float(j)); });
    for (int f : source) m.SelFaces.Add(f);
    EXPECT_EQ(m.CopySelectedFaces(clipboard), 4);
    m.SelFaces.NValues = 0;
    for (int f : target) m.SelFaces.Add(f);
    EXPECT_TRUE(m.PasteUV(clipboard));
    EXPECT_EQ(Steps(), 1);
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(UV(k).x, UV(9 + k).x, 1e-6f) << k;
        EXPECT_NEAR(UV(k).y, UV(9 + k).y, 1e-6f) << k;
    }
    EXPECT_TRUE(m.Changed);
    EXPECT_EQ(clipboard.NValues, 0);  // peeled to nothing
}

TEST_F(UVLayoutCommands, PasteUVFindsAMirroredLayoutThroughTheReversedCorrespondences) {
    const auto source = Piece(0, [](int i, int j) { return cVec2(0.1f * float(i) + 0.025f * float(j), 0.15f * float(j)); });
    // Rings wound the other way round, the layout a mirror image.
    const auto target =
        Piece(5, [](int i, int j) { return cVec2(0.9f - 0.2f * float(i) - 0.05f * float(j), 0.3f * float(j)); }, true);
    for (int f : source) clipboard.Add(f);
    for (int f : target) m.SelFaces.Add(f);
    EXPECT_TRUE(m.PasteUV(clipboard));
    for (int k = 0; k < 9; ++k) {
        EXPECT_NEAR(UV(k).x, UV(9 + k).x, 1e-6f) << k;
        EXPECT_NEAR(UV(k).y, UV(9 + k).y, 1e-6f) << k;
    }
}

TEST_F(UVLayoutCommands, LoopsOfDifferentLengthsOnlyPeelWithoutAnUndoStep) {
    const auto source = Piece(0, [](int i, int j) { return cVec2(0.1f * float(i), 0.1f * float(j)); });
    Grid(m, 3, 2, false);  // a 3 x 2 grid beside, with UVs of its own
    const int v0 = 9;
    const int t0 = m.UVVerts.NValues;
    for (int v = v0; v < m.Positions.NValues; ++v) m.UVVerts.Add(UVVertex{v, 0, 0.5f, 0.5f});
    for (int f = 4; f < m.Faces.NValues; ++f) {
        DynArray<int> ring, uvRing;
        m.GetFaceVertRing(f, ring);
        for (int v : ring) uvRing.Add(t0 + v - v0);
        m.SetFaceUVs(f, uvRing);
        m.SelFaces.Add(f);
    }
    Finish(m);
    std::vector<cVec2> before;
    for (int t = 0; t < m.UVVerts.NValues; ++t) before.push_back(UV(t));
    for (int f : source) clipboard.Add(f);
    EXPECT_FALSE(m.PasteUV(clipboard));
    EXPECT_EQ(Steps(), 0);
    for (int t = 0; t < m.UVVerts.NValues; ++t) EXPECT_EQ(UV(t).x, before[size_t(t)].x);
    EXPECT_EQ(clipboard.NValues, 0);

    // An empty clipboard or selection changes nothing.
    m.SelFaces.NValues = 0;
    clipboard.Add(0);
    EXPECT_FALSE(m.PasteUV(clipboard));
    EXPECT_EQ(clipboard.NValues, 1);
}

TEST_F(UVLayoutCommands, OnATieTheLowerShiftWins) {
    // Two unit squares of square layouts: every shift fits without error.
    for (float x0 : {0.0f, 5.0f}) {
        const int t0 = m.UVVerts.NValues;
        DynArray<int> ring, uvRing;
        for (int k = 0; k < 4; ++k) {
            const float u = float(k == 1 || k == 2), v = float(k >= 2);
            ring.Add(Vert(m, x0 + u, v));
            m.UVVerts.Add(UVVertex{ring[k], 0, u, v});
            uvRing.Add(t0 + k);
        }
        const int f = m.Faces.Add(ClusteredFace());
        m.SetFaceVerts(f, ring);
        m.SetFaceUVs(f, uvRing);
    }
    Finish(m);
    UVEdgeLinks links;
    links.Build(m);
    DynArray<int> a, b;
    a.Add(0), b.Add(1);
    comms::cList<IntPair> q, r;
    m.GetUVBorderLoop(a, q, links);
    m.GetUVBorderLoop(b, r, links);
    ASSERT_EQ(q.count, 4);
    DynArray<IntPair> pairs;
    ASSERT_TRUE(m.MatchBoundaryLoops(q, r, pairs, links));
    for (int k = 0; k < 4; ++k) {
        const auto at = std::find_if(pairs.begin(), pairs.end(), [&](const IntPair& p) { return p.a == q[k].a; });
        ASSERT_NE(at, pairs.end());
        EXPECT_EQ(at->b, r[k].a) << k;  // shift 0
    }
}

TEST_F(UVLayoutCommands, AutoScaleGivesCongruentIslandsOneScaleAndStretchesV) {
    // Two congruent squares whose layouts differ in size, a third smaller
    // square of the same surface.
    struct Square {
        float x0, size, uvSize;
    };
    for (const Square& s : {Square{0, 1, 0.2f}, Square{3, 1, 0.2000001f}, Square{6, 1, 0.05f}}) {
        const int t0 = m.UVVerts.NValues;
        DynArray<int> ring, uvRing;
        for (int k = 0; k < 4; ++k) {
            const float u = float(k == 1 || k == 2), v = float(k >= 2);
            ring.Add(Vert(m, s.x0 + u * s.size, v * s.size));
            m.UVVerts.Add(UVVertex{ring[k], 0, s.x0 * 0.1f + u * s.uvSize, v * s.uvSize});
            uvRing.Add(t0 + k);
        }
        const int f = m.Faces.Add(ClusteredFace());
        m.SetFaceVerts(f, ring);
        m.SetFaceUVs(f, uvRing);
    }
    Finish(m);
    auto extent = [&](int f, int axis) {
        DynArray<int> ring;
        m.GetFaceUVRing(f, ring);
        float lo = 1e9f, hi = -1e9f;
        for (int t : ring) {
            const float x = axis == 0 ? m.UVVerts[t].TexU : m.UVVerts[t].TexV;
            lo = std::min(lo, x), hi = std::max(hi, x);
        }
        return hi - lo;
    };
    m.Changed = false;
    m.AutoScaleCharts();
    EXPECT_EQ(Steps(), 0);
    EXPECT_TRUE(m.Changed);
    EXPECT_NEAR(extent(0, 0), extent(1, 0), 1e-6f);
    EXPECT_NEAR(extent(2, 0), extent(0, 0), 1e-5f);  // one density for all
    EXPECT_EQ(GlobalIslandPacker().width, 512);
    EXPECT_EQ(GlobalIslandPacker().height, 512);
    EXPECT_EQ(PackScalePrecision, 8.0f);
    for (const UVVertex& t : m.UVVerts) {
        EXPECT_GE(t.TexU, 0.001f - 1e-6f);
        EXPECT_LE(t.TexU, 0.999f + 1e-6f);
    }

    // A texture twice as high packs on a raster twice as high.
    m.UVAspect = 2.0f;
    m.AutoScaleCharts();
    EXPECT_EQ(GlobalIslandPacker().height, 1024);
}

TEST_F(UVLayoutCommands, PackUVPacksIntoTheTypedRectangleAndACancelLeavesTheLayout) {
    Grid(m, 2, 1, true);
    m.SeamEdges.Add(EdgeKey(1, 4), 1);
    m.RebuildFaceIndex();
    m.RereadIslands();
    ASSERT_EQ(m.UVVerts.NValues, 8);
    const float kept[4] = {RememberedUVRect[0], RememberedUVRect[1], RememberedUVRect[2], RememberedUVRect[3]};
    RememberedUVRect[0] = 0.5f, RememberedUVRect[1] = 0.0f, RememberedUVRect[2] = 0.5f, RememberedUVRect[3] = 0.5f;
    std::vector<cVec2> before;
    for (int t = 0; t < m.UVVerts.NValues; ++t) before.push_back(UV(t));
    {
        testing_support::ModalAnswers answers({2});
        m.PackIntoRect(true);
    }
    for (int t = 0; t < m.UVVerts.NValues; ++t) EXPECT_EQ(UV(t).x, before[size_t(t)].x);
    m.UVAspect = 2.0f;
    {
        testing_support::ModalAnswers answers({1});
        m.PackIntoRect(false);
    }
    EXPECT_EQ(GlobalIslandPacker().width, 256);
    EXPECT_EQ(GlobalIslandPacker().height, 512);
    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const UVVertex& t : m.UVVerts) {
        lo[0] = std::min(lo[0], t.TexU), hi[0] = std::max(hi[0], t.TexU);
        lo[1] = std::min(lo[1], t.TexV), hi[1] = std::max(hi[1], t.TexV);
    }
    EXPECT_NEAR(lo[0], 0.5f, 1e-4f);
    EXPECT_NEAR(lo[1], 0.0f, 1e-4f);
    EXPECT_LE(hi[0], 1.0f + 1e-4f);
    EXPECT_LE(hi[1], 0.5f + 1e-4f);
    EXPECT_TRUE(std::fabs(hi[0] - 1.0f) < 1e-3f || std::fabs(hi[1] - 0.5f) < 1e-3f);  // fitted
    std::copy(kept, kept + 4, RememberedUVRect);
}

TEST_F(UVLayoutCommands, UpdateIslandsKeepsTheUVsAndSeamsSplitTheUVVertices) {
    Grid(m, 2, 1, true);
    m.UVVerts[1].TexU = 0.9f;  // an arbitrary layout
    auto cornerUVs = [&]() {
        std::vector<float> out;
        DynArray<int> ring;
        for (int f = 0; f < m.Faces.NValues; ++f) {
            m.GetFaceUVRing(f, ring);
            for (int t : ring) out.push_back(UV(t).x), out.push_back(UV(t).y);
        }
        return out;
    };
    const std::vector<float> before = cornerUVs();
    m.RebuildFaceIndex();
    m.RereadIslands();
    EXPECT_EQ(cornerUVs(), before);
    EXPECT_EQ(m.UVVerts.NValues, 6);

    // A seam splits the UV vertices along it; the UVs stay.
    m.SeamEdges.Add(EdgeKey(1, 4), 1);
    m.ClearClusters();
    m.RebuildFaceIndex();
    m.RereadIslands();
    EXPECT_EQ(m.UVVerts.NValues, 8);
    EXPECT_EQ(cornerUVs(), before);
    EXPECT_EQ(Steps(), 0);
}

TEST_F(UVLayoutCommands, PlanarProjectionTellsOfChartsThatAreNotFlat) {
    for (bool flat : {true, false}) {
        m.Clear();
        Grid(m, 2, 1, true);
        if (!flat) {
            // The strip folded along its middle line.
            m.Positions[2] = comms::cVec3(1, 0, 1), m.Positions[5] = comms::cVec3(1, 1, 1);
            m.UpdateNormals(true);
        }
        m.RebuildFaceIndex();
        for (int f = 0; f < m.Faces.NValues; ++f) m.SelFaces.Add(f);
        testing_support::ModalAnswers answers({1});
        m.Changed = false;
        m.ProjectSelectedChartsPlanar();
        EXPECT_TRUE(m.Changed);
        ASSERT_EQ(answers.asked.size(), flat ? 0u : 1u) << flat;
        if (!flat) EXPECT_EQ(answers.asked[0], "Faces_not_planar| ");
        DynArray<int> ring;
        EXPECT_EQ(m.GetFaceUVRing(0, ring), 4);
    }
}

TEST_F(UVLayoutCommands, UnwrapLaysTheChartsIntoTheUnitSquare) {
    Cube(m, false);
    m.AutoSeamsByAxes(false);
    m.UnwrapAndPackCharts();
    ASSERT_GT(m.UVVerts.NValues, 0);
    DynArray<int> ring;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        EXPECT_EQ(m.GetFaceUVRing(f, ring), 4) << f;
        EXPECT_GT(std::fabs(m.GetFaceUVArea(f)), 1e-4f) << f;
    }
    for (const UVVertex& t : m.UVVerts) {
        EXPECT_GE(t.TexU, 0.001f - 1e-5f);
        EXPECT_LE(t.TexU, 0.999f + 1e-5f);
        EXPECT_GE(t.TexV, 0.001f - 1e-5f);
        EXPECT_LE(t.TexV, 0.999f + 1e-5f);
    }

    // A mesh without chart ids ends without UV vertices.
    for (ClusteredFace& f : m.Faces) f.Cluster = -1;
    m.UnwrapAndPackCharts();
    EXPECT_EQ(m.UVVerts.NValues, 0);
}


// A UV sphere as modelling programs write it: S x R quads over a grid of
// (S + 1) x (R + 1) vertices, the seam column and both pole rows repeated
// rather than welded, so every pole quad has a side of zero length and
// half of its area in a zero-area triangle. Every vertex has its UV vertex
// at (i / S, 1 - j / R).
void PolesApartSphere(ClusteredMesh& m, int S, int R) {
    for (int j = 0; j <= R; ++j)
        for (int i = 0; i <= S; ++i) {
            const float th = float(M_PI) * float(j) / float(R), ph = 2 * float(M_PI) * float(i) / float(S);
            Vert(m, std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph));
        }
    for (int j = 0; j <= R; ++j)
        for (int i = 0; i <= S; ++i) m.UVVerts.Add(UVVertex{j * (S + 1) + i, 0, float(i) / float(S), 1 - float(j) / float(R)});
    DynArray<int> ring;
    for (int j = 0; j < R; ++j)
        for (int i = 0; i < S; ++i) {
            const int a = j * (S + 1) + i, b = a + 1, c = a + S + 2, d = a + S + 1;
            ring.NValues = 0;
            for (int v : {a, d, c, b}) ring.Add(v);
            const int f = m.Faces.Add(ClusteredFace());
            m.SetFaceVerts(f, ring);
            m.SetFaceUVs(f, ring);
        }
    Finish(m);
    m.ClearClusters();
    m.BuildClusters(&m.SeamEdges);
}

// What an unwrap left: every face of the sphere has a four-corner UV ring
// of finite UVs inside the default rectangle, every face with a surface has
// UV area, and so does every chart.
void ExpectSoundSphereLayout(ClusteredMesh& m) {
    ASSERT_GT(m.UVVerts.NValues, 0);
    for (const UVVertex& t : m.UVVerts) {
        ASSERT_TRUE(std::isfinite(t.TexU) && std::isfinite(t.TexV));
        EXPECT_GE(t.TexU, 0.001f - 1e-4f);
        EXPECT_LE(t.TexU, 0.999f + 1e-4f);
        EXPECT_GE(t.TexV, 0.001f - 1e-4f);
        EXPECT_LE(t.TexV, 0.999f + 1e-4f);
    }
    DynArray<int> ring;
    std::vector<double> chartArea;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        EXPECT_EQ(m.GetFaceUVRing(f, ring), 4) << "face " << f;
        const float area = std::fabs(m.GetFaceUVArea(f));
        if (m.GetFaceArea(f) > 1e-6f) EXPECT_GT(area, 0.0f) << "face " << f;
        const int c = m.Faces[f].Cluster;
        if (c >= 1) {
            if (chartArea.size() <= size_t(c)) chartArea.resize(size_t(c) + 1, 0.0);
            chartArea[size_t(c)] += area;
        }
    }
    for (size_t c = 1; c < chartArea.size(); ++c) EXPECT_GT(chartArea[c], 1e-4) << "chart " << c;
    EXPECT_TRUE(m.UnwrapFailedSets.empty());
}

TEST_F(UVLayoutCommands, UnwrapOfASphereWithUnweldedPolesLaysOutEveryFace) {
    const int S = 48, R = 24;
    PolesApartSphere(m, S, R);
    m.UnwrapAndPackCharts();
    ExpectSoundSphereLayout(m);
    double total = 0;
    for (int f = 0; f < m.Faces.NValues; ++f) total += std::fabs(m.GetFaceUVArea(f));
    EXPECT_GT(total, 0.3);  // a packed layout, not a sliver

    // The unwrap of the selected charts, by either method, keeps the layout
    // sound too.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        for (int f = 0; f < m.Faces.NValues; ++f) m.SelFaces.Add(f);
        m.UnwrapSelectedCharts(mode);
        m.SelFaces.Free();
        DynArray<int> ring;
        for (int f = 0; f < m.Faces.NValues; ++f) {
            EXPECT_EQ(m.GetFaceUVRing(f, ring), 4) << f;
            if (m.GetFaceArea(f) > 1e-6f) EXPECT_GT(std::fabs(m.GetFaceUVArea(f)), 0.0f) << f;
        }
        EXPECT_TRUE(m.UnwrapFailedSets.empty());
    }
}

TEST_F(UVLayoutCommands, AutomaticSeamsGiveTheSphereCapsIslandsOfTheirOwn) {
    const int S = 48, R = 24;
    PolesApartSphere(m, S, R);
    m.AutoSeamsByAxes(true);
    m.UnwrapAndPackCharts();
    ExpectSoundSphereLayout(m);
    // The pole rows lie in two charts that hold no equator face, and each
    // cap is an island of the packed layout with room of its own.
    const int top = m.Faces[0].Cluster, bottom = m.Faces[(R - 1) * S].Cluster;
    EXPECT_NE(top, bottom);
    for (int i = 0; i < S; ++i) {
        EXPECT_EQ(m.Faces[i].Cluster, top) << i;
        EXPECT_EQ(m.Faces[(R - 1) * S + i].Cluster, bottom) << i;
    }
    for (int i = 0; i < S; ++i) {
        EXPECT_NE(m.Faces[(R / 2) * S + i].Cluster, top);
        EXPECT_NE(m.Faces[(R / 2) * S + i].Cluster, bottom);
    }
    IslandSet islands;
    m.BuildUVIslands(&islands);
    int capIslands = 0;
    for (const OneCluster* island : islands.islands) {
        bool pole = false;
        for (const IslandTriangle& t : island->triangles) pole = pole || t.SourceFace < S || t.SourceFace >= (R - 1) * S;
        capIslands += pole;
    }
    EXPECT_GE(capIslands, 2);
    EXPECT_GE(int(islands.islands.size()), 6);
}

TEST_F(UVLayoutCommands, UnwrapPacksRoundChartsInRowsAndMixedChartsTightly) {
    // After the automatic seams, a sphere gives four rounded squares and two
    // round caps, which packed nearest the corner stood along the diagonal
    // with the top of the square empty (0.40 of it used); a head with a
    // muzzle, eye sockets and two ears gives 18 charts of mixed sizes.
    struct Case {
        const char* name;
        void (*make)(ClusteredMesh&);
        size_t charts;
        double share;  // the least share of the unit square the charts' uv area covers
    };
    const Case cases[] = {{"sphere", testing_support::AddUVSphere, 6, 0.56}, {"head", testing_support::AddHead, 18, 0.64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.Clear();
        m.UVAspect = 1.0f;
        m.CurUVSet = 0;
        c.make(m);
        Finish(m);
        m.AutoSeamsByAxes(true);
        m.UnwrapAndPackCharts();
        ASSERT_TRUE(m.UnwrapFailedSets.empty());
        IslandSet set;
        m.BuildUVIslands(&set);
        ASSERT_EQ(set.islands.size(), c.charts);
        double area = 0;
        for (const OneCluster* island : set.islands) {
            for (const IslandVertex& v : island->vertices) {
                ASSERT_TRUE(v.u >= 0 && v.u <= 1 && v.v >= 0 && v.v <= 1) << v.u << "," << v.v;
            }
            for (const IslandTriangle& t : island->triangles) {
                const IslandVertex& a = island->vertices[size_t(t.Corner[0])];
                const IslandVertex& b = island->vertices[size_t(t.Corner[1])];
                const IslandVertex& e = island->vertices[size_t(t.Corner[2])];
                area += std::fabs(double(b.u - a.u) * double(e.v - a.v) - double(e.u - a.u) * double(b.v - a.v)) / 2;
            }
        }
        EXPECT_GE(area, c.share);
    }
}

TEST_F(UVLayoutCommands, AChartWithoutSurfaceKeepsItsLayoutAndItsSetIsNamed) {
    // A sound strip and, in a set of its own, a quad whose corners all lie
    // on one point: nothing to flatten.
    Grid(m, 2, 1, true);
    for (int k = 0; k < 4; ++k) Vert(m, 5, 5);
    const int t0 = m.UVVerts.NValues;
    for (int k = 0; k < 4; ++k) m.UVVerts.Add(UVVertex{6 + k, 0, 0.5f + 0.1f * float(k == 1 || k == 2), 0.5f + 0.1f * float(k >= 2)});
    const int point = Face(m, {6, 7, 8, 9}, {t0, t0 + 1, t0 + 2, t0 + 3});
    for (int f = 0; f < m.Faces.NValues; ++f) m.Faces[f].UVSet = f == point ? 1 : 0;
    for (const char* name : {"Strip", "Point"}) {
        auto* set = new RetopoUVSet();
        set->Name.Set(name);
        m.UVSets.Add(set);
    }
    Finish(m);
    m.ClearClusters();
    m.BuildClusters(&m.SeamEdges);
    const float before = std::fabs(m.GetFaceUVArea(point));
    ASSERT_GT(before, 0.0f);

    for (int f = 0; f < m.Faces.NValues; ++f) m.SelFaces.Add(f);
    testing_support::ModalAnswers answers({1, 1});
    UnwrapSelectedFaces(m, 0);
    ASSERT_EQ(m.UnwrapFailedSets, std::vector<int>{1});
    EXPECT_NEAR(std::fabs(m.GetFaceUVArea(point)), before, 1e-5f);  // left as it was
    for (int f = 0; f < 2; ++f) EXPECT_GT(std::fabs(m.GetFaceUVArea(f)), 0.1f) << f;
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].find("\"Point\""), std::string::npos) << answers.asked[0];
    EXPECT_EQ(answers.asked[0].find("\"Strip\""), std::string::npos) << answers.asked[0];

    // "Unwrap" of the point's set: the same, and its island keeps an area.
    m.CurUVSet = 1;
    RunUVCommandCode(*GetUVMapTool(), 7);
    ASSERT_EQ(m.UnwrapFailedSets, std::vector<int>{1});
    EXPECT_GT(std::fabs(m.GetFaceUVArea(point)), 0.0f);
    ASSERT_EQ(answers.asked.size(), 2u);
    EXPECT_NE(answers.asked[1].find("\"Point\""), std::string::npos);

    // A sound set unwraps without a word.
    m.CurUVSet = 0;
    RunUVCommandCode(*GetUVMapTool(), 7);
    EXPECT_TRUE(m.UnwrapFailedSets.empty());
    EXPECT_EQ(answers.asked.size(), 2u);
}

}  // namespace
}  // namespace retopo
