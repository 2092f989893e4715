// The UV layout commands: the dialog records, the rectangle prompt, the
// layout transfer between pieces, the texel density, packing and the
// island re-read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/bake_records.h"
#include "retopo/mesh/retopo_undo.h"
#include "retopo/mesh/ring_walk.h"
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
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "ui/menus/main_interface.h"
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
    // A named shape the automatic seams are tried on.
    struct Shape {
        const char* name;
        void (*make)(ClusteredMesh&);
    };
    // The shape alone in the mesh, given automatic seams by the UV room's
    // command.
    void SeamShape(void (*make)(ClusteredMesh&)) {
        m.Clear();
        make(m);
        Finish(m);
        GetUVMapTool()->RebuildFaceIndex();
        RunUVCommandCode(*GetUVMapTool(), 5);
    }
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
    const Case cases[] = {{"sphere", testing_support::AddUVSphere, 6, 0.56}, {"head", testing_support::AddHead, 14, 0.64}};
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

// The layout of the current UV set read through a raster of the test's own:
// of a 256 x 256 grid over the unit square, the texels whose centres lie in
// a UV triangle of some face, and of more than one; the faces whose UV ring
// runs against their vertex ring (mirrored), and the faces left without a UV
// ring. The mesh keeps v running down the texture (the files get 1 - v): a
// face seen from outside turns the other way in its stored UVs, and a
// mirrored one has a positive signed area there.
struct LayoutReading {
    int covered = 0, overlapping = 0, mirrored = 0, unmapped = 0;
};

LayoutReading ReadLayout(const ClusteredMesh& m) {
    constexpr int R = 256;
    std::vector<uint8_t> count(size_t(R) * R, 0);
    std::vector<uint8_t> mine(size_t(R) * R, 0);
    LayoutReading out;
    DynArray<int> ring;
    for (int f = 0; f < m.Faces.NValues; ++f) {
        const int n = m.GetFaceUVRing(f, ring);
        if (n < 3) {
            ++out.unmapped;
            continue;
        }
        double area = 0;
        std::vector<cVec2> uv;
        for (int k = 0; k < n; ++k) uv.push_back(cVec2(m.UVVerts[ring[k]].TexU, m.UVVerts[ring[k]].TexV));
        for (int k = 0; k < n; ++k) area += double(uv[k].x) * uv[(k + 1) % n].y - double(uv[k].y) * uv[(k + 1) % n].x;
        if (area > 0) ++out.mirrored;
        std::fill(mine.begin(), mine.end(), 0);
        for (int k = 1; k + 1 < n; ++k) {
            const cVec2 a = uv[0] * float(R), b = uv[size_t(k)] * float(R), c = uv[size_t(k + 1)] * float(R);
            const double d = double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x);
            if (d == 0) continue;
            const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x})))), x1 = std::min(R - 1, int(std::max({a.x, b.x, c.x})));
            const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y})))), y1 = std::min(R - 1, int(std::max({a.y, b.y, c.y})));
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x) {
                    const double px = x + 0.5, py = y + 0.5;
                    const double w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / d;
                    const double w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / d;
                    if (w0 >= 0 && w1 >= 0 && 1 - w0 - w1 >= 0) mine[size_t(y) * R + x] = 1;
                }
        }
        for (size_t i = 0; i < mine.size(); ++i)
            if (mine[i] && count[i] < 255) ++count[i];
    }
    for (uint8_t c : count) out.covered += c > 0, out.overlapping += c > 1;
    return out;
}

// The hint line of the main panel, as the program has it.
struct HintLine {
    ui::BaseWidget* root = new ui::BaseWidget;
    ui::FrameWidget* box = new ui::FrameWidget;
    HintLine() {
        box->Name = "MessageBox";
        root->AddChild(box);
        ui::MainPanelRoot() = root;
    }
    ~HintLine() {
        ui::MainPanelRoot() = nullptr;
        delete root;
    }
    std::string Shown() const { return box->IsVisible() ? box->Text : std::string(); }
};

// A closed surface without a seam has no border to open it by: "Unwrap"
// (and the unwrap of the selected charts) first cuts it with the automatic
// seams and says so in the hint line; the layout then overlaps nowhere,
// mirrors no face and fills a good share of the square. Folded, the sphere
// covered 1 % of the square with nearly every texel twice and half its
// faces mirrored. A mesh that has its seams unwraps without a word.
TEST_F(UVLayoutCommands, UnwrapCutsAClosedMeshWithoutSeamsOpenFirst) {
    const Shape shapes[] = {{"sphere", testing_support::AddUVSphere}, {"head", testing_support::AddHead}};
    for (const Shape& shape : shapes)
        for (const int code : {7, 23}) {
            SCOPED_TRACE(std::string(shape.name) + (code == 7 ? " Unwrap" : " Unwrap of the selected charts"));
            for (const bool seamed : {false, true}) {
                m.Clear();
                shape.make(m);
                Finish(m);
                UV_map_Tool& tool = *GetUVMapTool();
                tool.RebuildFaceIndex();
                if (seamed) m.AutoSeamsByAxes(true);
                ASSERT_EQ(m.SeamEdges.NodesInUse() > 0, seamed);
                tool.uvBody = code == 23;
                for (int f = 0; f < m.Faces.NValues; ++f) m.SelFaces.Add(f);
                HintLine hint;
                RunUVCommandCode(tool, code);
                tool.uvBody = false;
                const LayoutReading layout = ReadLayout(m);
                EXPECT_EQ(layout.unmapped, 0);
                EXPECT_EQ(layout.mirrored, 0);
                EXPECT_LE(layout.overlapping, layout.covered / 500) << layout.covered;
                EXPECT_GT(layout.covered, 256 * 256 * 4 / 10);
                EXPECT_GT(m.SeamEdges.NodesInUse(), 0);
                if (seamed)
                    EXPECT_EQ(hint.Shown(), "");
                else
                    EXPECT_EQ(hint.Shown(), ui::GetLocalizedText("UNWRAP_SEAMS_PLACED"));
                m.SelFaces.Free();
            }
        }
}

// Unwrapping the charts of all faces when one closed piece has no seam: the
// piece is cut and laid out, and the chart that had its layout keeps it.
TEST_F(UVLayoutCommands, AClosedPieceIsCutWhileALaidOutChartKeepsItsPlace) {
    Grid(m, 2, 2, true);  // a chart laid out at u 0.6 .. 0.8, v 0.8 down to 0.6
    for (UVVertex& t : m.UVVerts) t.TexU = 0.6f + 0.1f * t.TexU, t.TexV = 0.8f - 0.1f * t.TexV;
    const int grid = m.Faces.NValues;
    testing_support::AddUVSphere(m);
    Finish(m);
    GetUVMapTool()->RebuildFaceIndex();
    const float gridArea = std::fabs(m.GetFaceUVArea(0));
    DynArray<int> ring;
    for (int f = 0; f < m.Faces.NValues; ++f) m.SelFaces.Add(f);
    m.UnwrapSelectedCharts(0);
    EXPECT_EQ(m.UnwrapCutCharts, 1);
    EXPECT_NEAR(std::fabs(m.GetFaceUVArea(0)), gridArea, gridArea * 0.05f);
    EXPECT_NEAR(m.UVVerts[m.GetFaceUVRing(0, ring) ? ring[0] : 0].TexU, 0.6f, 0.02f);
    const LayoutReading layout = ReadLayout(m);
    EXPECT_EQ(layout.unmapped, 0);
    EXPECT_EQ(layout.mirrored, 0);
    EXPECT_LE(layout.overlapping, layout.covered / 500);
    for (int f = grid; f < m.Faces.NValues; ++f) EXPECT_GT(std::fabs(m.GetFaceUVArea(f)), 0.0f) << f;
}

// "Automatic seams" leave no chart of a few faces: the head's slivers along
// the borders between the axes (charts of 1 to 9 faces) join their
// neighbours. A small closed piece is still cut, however few its faces; a
// cube's sides, one large face each, stay six charts.
TEST_F(UVLayoutCommands, AutomaticSeamsLeaveNoChartOfAFewFaces) {
    const Shape shapes[] = {
        {"head", testing_support::AddHead},
        {"head and a pebble",
         [](ClusteredMesh& mesh) {
             testing_support::AddHead(mesh);
             testing_support::AddClosedSphere(mesh, 4, 3, [](const comms::cVec3& d) { return d * 0.05f + comms::cVec3(3, 0, 0); });
         }},
        {"cube", [](ClusteredMesh& mesh) { Cube(mesh); }}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        SeamShape(shape.make);
        // The pebble's twelve faces, when there, come last: their charts are
        // as small as the pebble.
        const bool pebble = std::string(shape.name) == "head and a pebble";
        const int judged = m.Faces.NValues - (pebble ? 12 : 0);
        std::map<int, int> faces;
        double total = 0;
        std::map<int, double> area;
        for (int f = 0; f < judged; ++f) {
            ++faces[m.Faces[f].Cluster];
            area[m.Faces[f].Cluster] += m.GetFaceArea(f), total += m.GetFaceArea(f);
        }
        for (const auto& [chart, count] : faces)
            EXPECT_TRUE(count >= 10 || area[chart] >= 0.02 * total) << "chart " << chart << " of " << count << " faces";
        if (std::string(shape.name) == "cube") EXPECT_EQ(faces.size(), 6u);
        if (pebble) {
            // The pebble is closed: it lies in more than one chart.
            std::set<int> charts;
            for (int f = judged; f < m.Faces.NValues; ++f) charts.insert(m.Faces[f].Cluster);
            EXPECT_GE(charts.size(), 2u);
        }
    }
}

// Where seams pass through an inner vertex of four quads (two seam edges
// there), whether they go straight on across it (the two edges share no
// face: an edge loop) or turn.
struct SeamCourse {
    int straight = 0, turns = 0;
};

SeamCourse ReadSeamCourse(const ClusteredMesh& m) {
    SeamCourse out;
    DynArray<int> ring;
    for (int v = 0; v < m.Positions.NValues; ++v) {
        std::vector<int> near;
        ForEachRingEntry(m.VertNeighbours, v, [&](int w) { near.push_back(w); });
        if (near.size() != 4) continue;
        std::vector<std::vector<int>> faces;
        std::vector<int> seams;
        bool quads = true;
        for (int w : near) {
            std::vector<int> on;
            ForEachRingEntry(m.EdgeFaces, EdgeKey(v, w), [&](int f) { on.push_back(f); });
            for (int f : on) quads = quads && m.GetFaceVertRing(f, ring) == 4;
            quads = quads && on.size() == 2;
            if (m.SeamEdges.Get(EdgeKey(v, w))) seams.push_back(int(faces.size()));
            faces.push_back(on);
        }
        if (!quads || seams.size() != 2) continue;
        const std::vector<int>&p = faces[size_t(seams[0])], &q = faces[size_t(seams[1])];
        const bool share = std::find(q.begin(), q.end(), p[0]) != q.end() || std::find(q.begin(), q.end(), p[1]) != q.end();
        (share ? out.turns : out.straight)++;
    }
    return out;
}

// "Automatic seams" on quads: where the nearest axis turns at a slant
// across the grid (the sphere's caps against its sides, the head's muzzle
// and sockets), the borders follow the edge loops rather than stepping from
// quad to quad, yet every face of the sphere still leans towards the axis
// of its chart by the labelling's rule (on the head, slivers in the sockets
// that lean towards no neighbour's axis join one all the same), and the
// unwrap lays the charts out without overlap.
TEST_F(UVLayoutCommands, AutomaticSeamsOnQuadsFollowTheEdgeLoops) {
    static const comms::cVec3 kAxes[6] = {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {-1, 0, 0}};
    const Shape shapes[] = {{"sphere", testing_support::AddUVSphere}, {"head", testing_support::AddHead}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        SeamShape(shape.make);
        const SeamCourse course = ReadSeamCourse(m);
        EXPECT_GT(course.straight, 60);
        EXPECT_LT(course.turns * 5, course.straight + course.turns) << course.turns << " of " << course.straight + course.turns;
        if (std::string(shape.name) == "sphere")
            for (int f = 0; f < m.Faces.NValues; ++f) {
                ASSERT_GE(m.Faces[f].Axis, 0);
                EXPECT_GT(m.Faces[f].Normal.Dot(kAxes[m.Faces[f].Axis]), 0.3f) << f;
            }
        RunUVCommandCode(*GetUVMapTool(), 7);
        const LayoutReading layout = ReadLayout(m);
        EXPECT_EQ(layout.mirrored, 0);
        EXPECT_LE(layout.overlapping, layout.covered / 500);
    }
}

// A quad with a corner of more than 180 degrees (a dart, as an automatic
// retopology leaves now and then beside a pole), through "Automatic
// seams", "Unwrap" and "Pack": the model written for the merge and the
// exports has every polygon's fan from its first corner inside the polygon,
// in the layout and in space. Written from its stored first corner the
// dart's fan covered the notch its three neighbours fill (4832 of 65376
// texels twice, one triangle turned over).
TEST_F(UVLayoutCommands, ADartQuadIsWrittenFromACornerWhoseFanStaysInside) {
    Grid(m, 2, 2);
    m.Positions[4] = comms::cVec3(1.8f, 0.2f, 0);  // face 1, {1, 2, 5, 4}, turns back at vertex 4
    Finish(m);
    UV_map_Tool& tool = *GetUVMapTool();
    tool.RebuildFaceIndex();
    RunUVCommandCode(tool, 5);
    RunUVCommandCode(tool, 7);
    {
        testing_support::ModalAnswers answers({1});
        RunUVCommandCode(tool, 8);
    }
    // The layout keeps the dart: its UV ring turns back at vertex 4.
    DynArray<int> ring;
    ASSERT_EQ(m.GetFaceUVRing(1, ring), 4);
    const cVec2 a = UV(ring[2]), b = UV(ring[3]), c = UV(ring[0]);
    const cVec2 p = UV(ring[0]), q = UV(ring[1]), r = UV(ring[2]);
    const float turnAt4 = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    const float turnAt2 = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
    ASSERT_LT(turnAt4 * turnAt2, 0.0f) << "the unwrap left no dart";

    comms::PolyMesh model;
    ASSERT_TRUE(m.ExportShownToMesh(model, 0, nullptr, -1));
    constexpr int R = 256;
    std::vector<uint8_t> count(size_t(R) * R, 0);
    int polygons = 0, turnedOver = 0;
    for (int h = 0; h < model.polygons.count; h += model.polygons[h].a + 1) {
        const int n = model.polygons[h].a;
        ASSERT_EQ(n, 4);
        ++polygons;
        std::set<int> mine;
        for (int k = 1; k + 1 < n; ++k) {
            const comms::RawPolyRecord* corner[3] = {&model.polygons[h + 1], &model.polygons[h + 1 + k],
                                                     &model.polygons[h + 2 + k]};
            cVec2 t[3];
            comms::cVec3 v[3];
            for (int i = 0; i < 3; ++i) t[i] = model.uvs[corner[i]->b] * float(R), v[i] = model.positions[corner[i]->a];
            turnedOver += comms::cVec3::Cross(v[1] - v[0], v[2] - v[0]).z <= 0;
            const float d = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
            if (d == 0) continue;
            for (int y = 0; y < R; ++y)
                for (int x = 0; x < R; ++x) {
                    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                    const float w0 = ((t[1].x - px) * (t[2].y - py) - (t[1].y - py) * (t[2].x - px)) / d;
                    const float w1 = ((t[2].x - px) * (t[0].y - py) - (t[2].y - py) * (t[0].x - px)) / d;
                    if (w0 > 1e-4f && w1 > 1e-4f && 1 - w0 - w1 > 1e-4f) mine.insert(y * R + x);
                }
        }
        for (int texel : mine) ++count[size_t(texel)];
    }
    EXPECT_EQ(polygons, 4);
    EXPECT_EQ(turnedOver, 0);
    int covered = 0, twice = 0;
    for (uint8_t k : count) covered += k > 0, twice += k > 1;
    EXPECT_GT(covered, R * R / 10);
    EXPECT_EQ(twice, 0) << "of " << covered;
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
