// The box primitive's record: which rows each state shows and stores, the
// typed scale and turn buttons in both modes, the axis resets of the box
// and of its dialog variant, and the edit of a row in local space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "ClassEngine/ctext.h"
#include "tests/support/dialogs.h"
#include "tests/voxel/handle_view.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/geometric_prims.h"

namespace voxel {
namespace {

using comms::cMat4;
using comms::cVec3;

// Collects the names the box currently offers. A null name marks a row that is skipped, and the
// set drops order and duplicates, so callers can only ask whether a name is present.
std::set<std::string> Visible(CubPrim& box) {
    std::set<std::string> names;
    // The result is dropped because the call is made for what it updates in the box before the
    // names are read. ShownPos, for one, is refreshed by it.
    box.GetMemberMask();
    for (int i = 0; i < box.GetMemberCount(); ++i)
        if (const char* n = box.GetMemberName(i)) names.insert(n);
    return names;
}

// Compares each axis on its own with a strict limit, so a NaN in either vector makes the result
// false.
bool Near(const cVec3& a, const cVec3& b, float eps = 1e-4f) {
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

bool NearMatrix(const cMat4& a, const cMat4& b) {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m[i] - b.m[i]) > 1e-4f) return false;
    return true;
}

// Answers the input boxes that the typed buttons open, so Scale, ScaleX and the turns run without
// a user.
class BoxRecord : public testing::HandleView {
protected:
    testing_support::ScriptedDialogs boxes;
    std::string typed = "100.0";
    void SetUp() override {
        HandleView::SetUp();
        // The handler reads typed when the box opens, not when it is installed, so a test can
        // change the text between two button calls. Returning true stands for an accepted box.
        boxes.input = [this](const win32::InputBoxRequest&, std::string* out) {
            *out = typed;
            return true;
        };
    }
};

// Each case sets three flags and expects one mask. Showing the axes swaps 0x100 for 0x80 (0x101 to
// 0x81), the object mode gives 0x53, and transform only gives 0x08 alone. Names are checked both
// ways, so a row leaking into another state fails too.
TEST_F(BoxRecord, EachStateShowsItsRows) {
    struct Case {
        bool transformOnly, objectMode, axesShown;
        int mask;
        std::set<std::string> shown, hidden;
    } cases[] = {
        {false, false, false, 0x101, {"%$px", "X", "[scale=2.0]%$sa", "[^]ShowAxisDirection", "ResetSize", "ScaleX"},
         {"$ax", "MoveOnlyGizmo", "LocalSpace", "ResetSpace", "ToMainAxis", "[^]HideAxisDirection"}},
        {false, false, true, 0x81, {"[^]HideAxisDirection", "$ax", "$cz", "ResetPosition", "RotateZ"},
         {"[^]ShowAxisDirection", "MoveOnlyGizmo"}},
        {false, true, false, 0x53, {"MoveOnlyGizmo", "LocalSpace", "%$pz", "X", "Scale", "ResetSpace", "ToLocalCenter",
                                    "ToMainAxis", "ToCenterMass", "ToBoundCenter", "ResetAxis"},
         {"[scale=2.0]%$sa", "$ax", "ResetSize", "[^]ShowAxisDirection"}},
        // Transform only wins over the object mode.
        {true, true, false, 0x08, {"%$px", "X", "Rotate", "ResetAxis"},
         {"MoveOnlyGizmo", "ResetSize", "[scale=2.0]%$sb", "ResetSpace", "ToMainAxis"}},
    };
    for (const Case& c : cases) {
        CubPrim box;
        box.TransformOnly = c.transformOnly;
        box.CP.frozenFrame = c.objectMode;
        box.AxisDirectionShown = c.axesShown;
        EXPECT_EQ(box.GetMemberMask(), c.mask);
        const std::set<std::string> names = Visible(box);
        // The mask is printed in decimal with the name, which tells the cases apart when one
        // fails.
        for (const std::string& n : c.shown) EXPECT_TRUE(names.count(n)) << c.mask << " " << n;
        for (const std::string& n : c.hidden) EXPECT_FALSE(names.count(n)) << c.mask << " " << n;
    }
    // In surface mode the mask gains 0x10000 and the rows stay.
    CubPrim box;
    // Taken before the surface volume becomes current, so the comparison below isolates the effect
    // of the extra bit.
    const std::set<std::string> before = Visible(box);
    VolumeObject* v = VoxLayerTree.AddChildVolume(cMat4::Identity, "S")->volume;
    v->surfaceMode = true;
    CurrentVolume = v;
    EXPECT_EQ(box.GetMemberMask(), 0x10101);
    EXPECT_EQ(Visible(box), before);
    // CurrentVolume is global; clearing it keeps the surface mode out of the tests that follow.
    CurrentVolume = nullptr;
}

TEST_F(BoxRecord, TheObjectModeStoresNeitherSidesNorAxes) {
    CubPrim box;
    box.CP.SetBox(cVec3(1, 2, 3), cVec3(0, 1, 0), cVec3(-1, 0, 0), cVec3(0, 0, 1), 11, 12, 13);
    box.CP.frozenFrame = 1;
    _str text;
    box.SaveXmlToString(&text);
    const std::string xml = text.c_str();
    EXPECT_NE(xml.find("MoveOnlyGizmo"), std::string::npos);
    EXPECT_NE(xml.find("LocalSpace"), std::string::npos);
    EXPECT_NE(xml.find("px"), std::string::npos);
    // find is a plain, case-sensitive substring search, so "sa" may not occur anywhere in the
    // text, whether in a tag or in a value.
    EXPECT_EQ(xml.find("sa"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("AxisX"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("$ax"), std::string::npos) << xml;
}

// Both boxes start turned by 90 degrees about Z, so a reset to the world axes is visible. The
// box's ResetAxis also raises AxesReset, while the dialog's ResetAxisOnly leaves that flag down
// and adds no undo step.
TEST_F(BoxRecord, AxisResetOfTheBoxAndOfItsDialog) {
    CubPrim box;
    box.CP.SetBox(cVec3(0, 0, 0), cVec3(0, 1, 0), cVec3(-1, 0, 0), cVec3(0, 0, 1), 5, 5, 5);
    box.ResetAxis();
    EXPECT_EQ(box.CP.AxisX, cVec3(1, 0, 0));
    EXPECT_TRUE(box.AxesReset);

    CubPrimClose dialog;
    dialog.CP.SetBox(cVec3(0, 0, 0), cVec3(0, 1, 0), cVec3(-1, 0, 0), cVec3(0, 0, 1), 5, 5, 5);
    dialog.TransformOnly = true;
    const int steps = scene::UndoStore().cursor;
    dialog.ResetAxisOnly();
    EXPECT_EQ(dialog.CP.AxisY, cVec3(0, 1, 0));
    EXPECT_FALSE(dialog.AxesReset);
    EXPECT_EQ(scene::UndoStore().cursor, steps);
    // This is the same 0x08 as a plain box in transform only, yet the dialog lists MoveOnlyGizmo
    // here, which the plain box hides in that state.
    EXPECT_EQ(dialog.GetMemberMask(), 0x08);
    const std::set<std::string> names = Visible(dialog);
    for (const char* n : {"MoveOnlyGizmo", "%$px", "Scale", "RotateZ", "ResetAxis", "ToLocalSpace", "CloseDialog"})
        EXPECT_TRUE(names.count(n)) << n;
}

TEST_F(BoxRecord, TypedScaleAndTurnOfAFreeBox) {
    // Axis A at 45 degrees in the XY plane; "ScaleX" by 200 % stretches along
    // world X: the axes turn towards X and each side grows by its stretch.
    CubPrim box;
    const float r = std::sqrt(0.5f);
    box.CP.SetBox(cVec3(1, 0, 0), cVec3(r, r, 0), cVec3(-r, r, 0), cVec3(0, 0, 1), 10, 10, 10);
    typed = "200";
    box.ScaleX();
    // The unit axis (r, r, 0) becomes (2r, r, 0) when X doubles. Its length is sqrt(4 * 0.5 + 0.5)
    // = sqrt(2.5), about 1.58, so side A grows from 10 to about 15.8, while side C along Z keeps
    // its 10.
    const float stretch = std::sqrt(4 * 0.5f + 0.5f);
    EXPECT_NEAR(box.CP.SideA, 10 * stretch, 1e-3);
    EXPECT_NEAR(box.CP.SideC, 10, 1e-4);
    EXPECT_TRUE(Near(box.CP.AxisX, cVec3(2 * r, r, 0) * (1 / stretch)));
    EXPECT_TRUE(Near(box.CP.Pos, cVec3(1, 0, 0)));  // about the centre
    // The angle is typed in degrees.
    typed = "90";
    box.RotateZ();
    EXPECT_TRUE(Near(box.CP.AxisZ, cVec3(0, 0, 1)));
    // A quarter turn takes (2r, r, 0) to (-r, 2r, 0). The absolute dot product accepts either sign
    // of the axis, so the test does not fix the direction of the turn.
    EXPECT_NEAR(std::fabs(box.CP.AxisX.Dot(cVec3(-r, 2 * r, 0) * (1 / stretch))), 1, 1e-3);
    // Text without digits is 0: the box collapses, without a NaN.
    typed = "abc";
    box.Scale();
    EXPECT_EQ(box.CP.SideA, 0);
    EXPECT_TRUE(std::isfinite(box.CP.Pos.x));
}

// With frozenFrame set, the buttons change placement[3] instead of the box's sides. Both pivot on
// the box centre (2, 0, 0), the scale multiplying the old placement from the left and the turn
// from the right, without an undo step.
TEST_F(BoxRecord, InObjectModeScaleThenTurnGivesScaleOldTurn) {
    CubPrim box;
    box.CP.frozenFrame = 1;
    box.CP.SetBox(cVec3(2, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 5, 5, 5);
    // The lift of 3 along Y exposes the order of scale and placement: scaling first keeps the full
    // 3, while scaling afterwards would halve it to 1.5.
    const cMat4 old = cMat4::TranslationXYZ(0, 3, 0);
    box.CP.placement[3] = old;
    const int steps = scene::UndoStore().cursor;
    typed = "50";
    box.Scale();
    typed = "30";
    box.RotateY();
    const cMat4 S = cMat4::ScalingAround(cVec3(2, 0, 0), cVec3(0.5f, 0.5f, 0.5f));
    const cMat4 R = cMat4::RotationAround(cVec3(2, 0, 0), cVec3(0, 1, 0), 30);
    EXPECT_TRUE(NearMatrix(box.CP.placement[3], S * old * R));
    EXPECT_EQ(box.CP.SideA, 5);  // the box's own rows stay
    EXPECT_EQ(scene::UndoStore().cursor, steps);
    EXPECT_TRUE(box.CP.changed);
}

TEST_F(BoxRecord, ARowEditedInLocalSpaceKeepsTheShownCentre) {
    CubPrim box;
    box.CP.SetBox(cVec3(4, 5, 6), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 5, 5, 5);
    // Computing the mask records the current centre in ShownPos, which must happen before the edit
    // because that is the value restored later.
    box.GetMemberMask();
    EXPECT_EQ(box.ShownPos, cVec3(4, 5, 6));
    box.CP.LocalSpace = 1;
    box.CP.SideA = 9;
    box.CP.Pos = cVec3(7, 7, 7);
    // In local space the edited Pos (7, 7, 7) is replaced by ShownPos, while the new side of 9
    // survives.
    EXPECT_TRUE(box.OnMemberChanged(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(box.CP.Pos, cVec3(4, 5, 6));
    EXPECT_FLOAT_EQ(box.CP.SideA, 9);
    EXPECT_TRUE(box.CP.changed);
    // A drag between two mask computations becomes the next shown centre.
    box.CP.Pos = cVec3(1, 1, 1);
    // This Pos was set without a member change, so the mask computation adopts it instead of
    // undoing it, even with LocalSpace still on.
    box.GetMemberMask();
    EXPECT_EQ(box.ShownPos, cVec3(1, 1, 1));
}

}  // namespace
}  // namespace voxel
