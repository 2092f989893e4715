#include "retopo/uv/uv_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "retopo/mesh/retopo_groups.h"
#include "retopo/tool/retopo_room_tool.h"
#include "tests/retopo/mesh_fixture.h"
#include "tests/retopo/uv/pointer_fixture.h"

namespace retopo {
namespace {

using comms::cVec2;
using namespace fixture;

void SetElement(UV_map_Tool& t, int digit) {
    t.uvVerts = digit == 3;
    t.uvEdges = digit == 2;
    t.uvFaces = digit == 1;
    t.uvBody = digit == 4;
    t.uvBrush = t.uvTweak = false;
}

// The commands of a list in button order, headers left out.
std::vector<std::string> Buttons(Enumerator* e) {
    std::vector<std::string> out;
    for (int i = 0; i < e->GetCount(); ++i)
        if (e->GetName(i)[0] != '*') out.push_back(e->GetName(i));
    return out;
}

TEST(UVCommandLists, HeadsTailsAndCodes) {
    UV_map_Tool& t = *GetUVMapTool();
    const bool saved[4] = {t.uvVerts, t.uvEdges, t.uvFaces, t.uvBody};
    struct Case {
        int digit;
        bool retopo;
        size_t count;
        const char* last;
    };
    for (const Case& c : {Case{0, false, 15, "uvInvSel"}, Case{4, false, 29, "PasteUV"}, Case{1, false, 24, "uvUnhideAll"},
                          Case{2, false, 27, "uvClrSeams"}, Case{3, false, 20, "uvRelax"}, Case{0, true, 12, "uvInvSel"},
                          Case{2, true, 24, "uvClrSeams"}}) {
        SetElement(t, c.digit);
        Enumerator* e = UVCommandList(t, c.retopo);
        const std::string name = std::string(c.retopo ? "RTPUV" : "UVMODES") + char('0' + c.digit);
        EXPECT_EQ(e, EnumeratorRegistry::GetOrCreate(name.c_str()));
        EXPECT_EQ(e, UVCommandList(t, c.retopo)) << "built once";
        const std::vector<std::string> b = Buttons(e);
        ASSERT_EQ(b.size(), c.count) << name;
        EXPECT_EQ(b.back(), c.last) << name;
        // "SharpEdges" and "SharpSeams" are two texts of one command.
        EXPECT_EQ(b[c.retopo ? 2 : 3], c.digit == 4 ? "SharpEdges" : "SharpSeams");
    }
    // The last button of UVMODES0 is code 17; the retopology numbering skips
    // "RestoreUV" and "ApplyUV".
    EXPECT_EQ(UVCommandCode(14, false), 17);
    EXPECT_EQ(UVCommandCode(7, true), 11);
    EXPECT_EQ(UVCommandCode(8, true), 14);
    EXPECT_EQ(UVCommandCode(11, true), 17);
    EXPECT_EQ(UVCommandCode(19, false), 22);
    SetElement(t, 2);
    EXPECT_EQ(Buttons(UVCommandList(t, false))[19], "uvToLine");
    SetElement(t, 4);
    EXPECT_EQ(Buttons(UVCommandList(t, false))[19], "Strict");
    // The same command text lands on the same code in both lists.
    SetElement(t, 2);
    const std::vector<std::string> uv = Buttons(UVCommandList(t, false)), rtp = Buttons(UVCommandList(t, true));
    for (size_t p = 0; p < rtp.size(); ++p) {
        const int code = UVCommandCode(int(p), true) - 3;
        ASSERT_LT(size_t(code), uv.size());
        EXPECT_EQ(uv[size_t(code)], rtp[p]) << p;
    }
    t.uvVerts = saved[0], t.uvEdges = saved[1], t.uvFaces = saved[2], t.uvBody = saved[3];
}

class UVCommands : public testing::PointerView {
protected:
    void SetUp() override {
        PointerView::SetUp();
        savedFlags[0] = tool.uvVerts, savedFlags[1] = tool.uvEdges, savedFlags[2] = tool.uvFaces;
        savedFlags[3] = tool.uvBody;
    }
    void TearDown() override {
        tool.uvVerts = savedFlags[0], tool.uvEdges = savedFlags[1], tool.uvFaces = savedFlags[2];
        tool.uvBody = savedFlags[3];
        tool.Mesh.RetopoMode = false;
        PointerView::TearDown();
    }
    // A chain of UV vertices along u (one face strip of width n), with the
    // bottom row's UV edges selected.
    void Strip(int n) {
        Grid(tool.Mesh, n, 1, true);
        for (int i = 0; i < n; ++i) tool.Mesh.SelUVEdges.Add(IntPair{i, i + 1});
    }
    cVec2 UV(int t) const { return cVec2(tool.Mesh.UVVerts[t].TexU, tool.Mesh.UVVerts[t].TexV); }
    bool savedFlags[4];
};

TEST_F(UVCommands, InvertSelectionByElementFlags) {
    Grid(tool.Mesh, 2, 1, true);
    tool.Mesh.Faces[1].UVSet = 1;  // another set: never selected
    SetElement(tool, 4);
    const int before = Steps();
    RunUVCommandCode(tool, 17);
    EXPECT_EQ(Steps(), before + 1);
    ASSERT_EQ(tool.Mesh.SelFaces.NValues, 1);
    EXPECT_EQ(tool.Mesh.SelFaces[0], 0);
    EXPECT_EQ(tool.Mesh.SelUVVerts.NValues, 0);
    EXPECT_EQ(tool.Mesh.SelUVEdges.NValues, 0);
    // Edges: every side of the set's faces once, less the selected one.
    tool.Mesh.SelFaces.Free();
    SetElement(tool, 2);
    tool.Mesh.SelUVEdges.Add(IntPair{0, 1});
    RunUVCommandCode(tool, 17);
    EXPECT_EQ(tool.Mesh.SelUVEdges.NValues, 3);
    for (const IntPair& e : tool.Mesh.SelUVEdges) {
        EXPECT_LT(e.a, e.b);
        EXPECT_FALSE(e.a == 0 && e.b == 1);
    }
}

TEST_F(UVCommands, StraightenAndSpaceChains) {
    Strip(2);
    SetElement(tool, 2);
    // uvHorizontal with both ends at the same u: d has no length, nothing moves.
    tool.Mesh.UVVerts[0].TexU = tool.Mesh.UVVerts[2].TexU = 0.5f;
    tool.Mesh.UVVerts[1].TexV = 0.3f;
    const cVec2 middle = UV(1);
    RunUVCommandCode(tool, 24);
    EXPECT_EQ(UV(1).x, middle.x);
    EXPECT_EQ(UV(1).y, middle.y);
    // uvEquidist puts the middle of three halfway.
    tool.Mesh.UVVerts[0].TexU = 0, tool.Mesh.UVVerts[0].TexV = 0;
    tool.Mesh.UVVerts[2].TexU = 1, tool.Mesh.UVVerts[2].TexV = 0.5f;
    tool.Mesh.UVVerts[1].TexU = 0.9f, tool.Mesh.UVVerts[1].TexV = 0.9f;
    RunUVCommandCode(tool, 23);
    EXPECT_NEAR(UV(1).x, 0.5f, 1e-6f);
    EXPECT_NEAR(UV(1).y, 0.25f, 1e-6f);
    // uvToLine projects onto the line through the ends; uvHorizontal takes
    // the first end's v.
    tool.Mesh.UVVerts[1].TexV = 0.6f;
    RunUVCommandCode(tool, 22);
    EXPECT_NEAR(UV(1).y, UV(1).x * 0.5f, 1e-5f);
    RunUVCommandCode(tool, 24);
    EXPECT_NEAR(UV(1).y, 0, 1e-6f);
    EXPECT_NEAR(UV(2).y, 0, 1e-6f);
}

TEST_F(UVCommands, CodesRunByElementFlag) {
    Grid(tool.Mesh, 1, 1, true);
    tool.Mesh.SelFaces.Add(0);
    // Code 30 ("CopyUV") belongs to uvBody only: with uvFaces nothing runs,
    // not even an undo step.
    SetElement(tool, 1);
    int before = Steps();
    RunUVCommandCode(tool, 30);
    RunUVCommandCode(tool, 27);
    EXPECT_EQ(Steps(), before);
    // Code 18 turns the selected face's UVs a quarter turn about their centre.
    SetElement(tool, 4);
    RunUVCommandCode(tool, 18);
    EXPECT_EQ(Steps(), before + 1);
    const cVec2 p = UV(0);
    EXPECT_NEAR(std::fabs(p.x - 0.5f) + std::fabs(p.y - 0.5f), 1.0f, 1e-5f);
    EXPECT_FALSE(p.x == 0 && p.y == 0);
    // Code 22 with uvEdges straightens, with uvBody relaxes: different work
    // (the straightening of an empty edge selection moves nothing).
    SetElement(tool, 2);
    const cVec2 q = UV(2);
    RunUVCommandCode(tool, 22);
    EXPECT_EQ(UV(2).x, q.x);
    EXPECT_EQ(UV(2).y, q.y);
}

TEST_F(UVCommands, HideAndShowOnTheRetopologyMesh) {
    Grid(tool.Mesh, 3, 1);
    tool.Mesh.RetopoMode = true;
    tool.Mesh.SelFaces.Add(1);
    auto shown = [&] {
        std::string s;
        for (const ClusteredFace& f : tool.Mesh.Faces) s += f.Shown ? '1' : '0';
        return s;
    };
    SetUVFacesVisibility(tool.Mesh, 0);
    EXPECT_EQ(shown(), "101");
    SetUVFacesVisibility(tool.Mesh, 1);
    EXPECT_EQ(shown(), "010");
    SetUVFacesVisibility(tool.Mesh, 3);  // uvUnhideAll: only the selected
    EXPECT_EQ(shown(), "010");
    tool.Mesh.Faces[1].Shown = false;
    SetUVFacesVisibility(tool.Mesh, 3);
    EXPECT_EQ(shown(), "010");
    SetUVFacesVisibility(tool.Mesh, 2);  // uvUnhide: every face
    EXPECT_EQ(shown(), "111");
}

TEST_F(UVCommands, DeleteGroupsRenumbersTheRest) {
    Grid(tool.Mesh, 3, 1);
    ClusteredMesh& m = tool.Mesh;
    DeleteCurrentGroup(tool);  // no group: nothing, no undo step
    for (const char* n : {"A", "B", "C"}) {
        auto* g = new RetopoGroup;
        g->Name.string.Assign(n);
        m.Groups.Add(g);
    }
    for (int f = 0; f < 3; ++f) m.Faces[f].Group = f;
    m.CurGroup = 0;
    const int before = Steps();
    DeleteCurrentGroup(tool);
    EXPECT_EQ(Steps(), before + 1);
    ASSERT_EQ(m.Groups.Count(), 2);
    EXPECT_STREQ(m.Groups[0]->Name.c_str(), "B");
    EXPECT_EQ(m.CurGroup, 0);
    EXPECT_EQ(m.FaceVerts.Count(0), 0);
    EXPECT_EQ(m.Faces[1].Group, 0);
    EXPECT_EQ(m.Faces[2].Group, 1);
    // A dropped row: the current group stays on "C" when "B" before it goes.
    m.CurGroup = 1;
    DeleteGroupOfWidget(tool, m.Groups[0]);
    ASSERT_EQ(m.Groups.Count(), 1);
    EXPECT_STREQ(m.Groups[0]->Name.c_str(), "C");
    EXPECT_EQ(m.CurGroup, 0);
    EXPECT_EQ(m.Faces[2].Group, 0);
    DeleteCurrentGroup(tool);  // the only group stays
    EXPECT_EQ(m.Groups.Count(), 1);
}

// Under X symmetry, deleting a group's faces (or the group) takes the
// mirrored faces of its faces too, whatever group they are in; without
// symmetry only the group's own faces go.
TEST_F(UVCommands, DeletingAGroupsFacesTakesTheirMirrorFacesUnderSymmetry) {
    ClusteredMesh& m = tool.Mesh;
    const int flags = paint::SymmetryFlags;
    const comms::cVec3 centre = paint::SymmetryCentre;
    struct Case {
        int symmetry;
        bool wholeGroup;
        int facesLeft;
    };
    for (const Case& c : {Case{1, false, 0}, Case{1, true, 0}, Case{0, false, 2}, Case{0, true, 2}}) {
        SCOPED_TRACE(c.symmetry * 2 + int(c.wholeGroup));
        m.Clear();
        while (m.Groups.Count()) m.Groups.RemoveMember(0);
        // x = 0 .. 4 on two rows: about x = 2 face 0 mirrors face 3 and
        // face 1 mirrors face 2.
        Grid(m, 4, 1);
        for (const char* n : {"A", "B"}) {
            auto* g = new RetopoGroup;
            g->Name.string.Assign(n);
            m.Groups.Add(g);
        }
        for (int f = 0; f < 4; ++f) m.Faces[f].Group = f < 2 ? 0 : 1;
        paint::SymmetryFlags = c.symmetry;
        paint::SymmetryCentre = comms::cVec3(2, 0, 0);
        m.MirrorVerts.NValues = 0;
        for (int v : {4, 3, 2, 1, 0, 9, 8, 7, 6, 5}) m.MirrorVerts.Add(v);
        m.CurGroup = 0;
        if (c.wholeGroup)
            DeleteCurrentGroup(tool);
        else
            DeleteGroupFaces(tool);
        int left = 0;
        for (int f = 0; f < 4; ++f) left += m.FaceVerts.Count(f) > 0;
        EXPECT_EQ(left, c.facesLeft);
    }
    paint::SymmetryFlags = flags;
    paint::SymmetryCentre = centre;
}

TEST_F(UVCommands, SharpEdgesByAngle) {
    Cube(tool.Mesh);
    // Neighbouring cube faces meet at 90 degrees: the cosine is 0, not below
    // cos(90) within rounding; at 80 every one of the 12 edges is sharp.
    SelectSharpEdges(tool.Mesh, 80, false, false);
    EXPECT_EQ(tool.Mesh.SelEdges.NValues, 12);
    SelectSharpEdges(tool.Mesh, 100, false, false);
    EXPECT_EQ(tool.Mesh.SelEdges.NValues, 0);
    // A fold of more than 90 degrees is found at 90.
    tool.Mesh.Clear();
    Grid(tool.Mesh, 2, 1);
    tool.Mesh.Positions[2].z = tool.Mesh.Positions[5].z = -3;
    tool.Mesh.Positions[2].x = tool.Mesh.Positions[5].x = 0.5f;
    SelectSharpEdges(tool.Mesh, 90, false, false);
    ASSERT_EQ(tool.Mesh.SelEdges.NValues, 1);
    EXPECT_EQ(tool.Mesh.SelEdges[0], (IntPair{1, 4}));
    // Faces of another group do not qualify.
    tool.Mesh.CurGroup = 1;
    SelectSharpEdges(tool.Mesh, 90, true, false);
    EXPECT_EQ(tool.Mesh.SelEdges.NValues, 0);
    tool.Mesh.CurGroup = 0;
}

TEST_F(UVCommands, MoveFacesToAnotherUVSetNeedsTheSet) {
    Grid(tool.Mesh, 2, 1, true);
    tool.Mesh.SelFaces.Add(1);
    const int before = Steps();
    MoveSelectedFacesToUVSet(tool.Mesh, scene::AppScene.UVSets.Count());
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(tool.Mesh.Faces[1].UVSet, 0);
    EXPECT_EQ(tool.Mesh.SelFaces.NValues, 1);
}

}  // namespace
}  // namespace retopo
