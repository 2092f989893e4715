// The "VPRM" undo step of the primitive being placed: its bytes, the switch
// back to the stored list entry, the handles' selection, the gizmo's
// free-form record, cut steps and the index limit; and the road from a press
// on a handle in the primitives mode to the moved shape and its undo.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "ClassEngine/members.h"
#include "comms/core/log.h"
#include "scene/file/undo_store.h"
#include "tests/voxel/handle_view.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/placers.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using comms::cVec3;

// Kept in call order: ReloadShape and PushToPlacer of the probe shapes each append a word here. It
// outlives a single test, so SetUp empties it, and a test empties it again just before the step
// whose calls it compares.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

class ProbePrim;

// Five sphere handles; the first is the shape's position.
class ProbePlacer : public WidgetsScheme {
public:
    ProbePrim* shape = nullptr;
    // The handles stand at x = 0, 10, 20, 30 and 40. Only the first is tied to the shape; the
    // others are there to carry selection flags.
    ProbePlacer() {
        for (int i = 0; i < 5; ++i) {
            auto* h = new BoundSpherePrim();
            h->PickRadius = 1;
            h->Pos = cVec3(float(10 * i), 0, 0);
            AddHandle(h);
        }
    }
    // Defined after ProbePrim, since the body writes members of a type that is only declared here.
    void SyncFromHandles() override;
};

class ProbePrim : public BasePrim {
    QUIL_REFLECTED(ProbePrim)
public:
    // The placer is a member of the shape, so this back pointer stays valid as long as the placer
    // does. It must be set before the first SyncFromHandles, which uses it without a null check.
    ProbePrim() { P.shape = this; }
    float x = 0, y = 0, z = 0;
    float size = 1;
    ProbePlacer P;
    std::string name;
    WidgetsScheme* GetPlacer() override { return &P; }
    // Every entry its own preset, as the list's shapes are.
    void GetPresetKey(comms::cStr& out) override { out.Set(GetPrimitiveName()); }
    // The pointer leads into the member string, so it holds only until the next call on the same
    // shape.
    const char* GetPrimitiveName() override {
        name = "Probe" + std::to_string(CurIndex);
        return name.c_str();
    }
    void ReloadShape() override { Calls().push_back("reload"); }
    // The reverse of SyncFromHandles. After members are loaded from a step, handle 0 still has its
    // old place; without this push the next sync would write that place back over the loaded x, y
    // and z.
    void PushToPlacer() override {
        Calls().push_back("push");
        P.handles[0]->Pos = cVec3(x, y, z);
    }
};

void ProbePlacer::SyncFromHandles() {
    const cVec3& p = handles[0]->Pos;
    shape->x = p.x, shape->y = p.y, shape->z = p.z;
}

}  // namespace
}  // namespace voxel

// The members named here are the probe's part of the step's text, under tags such as <size>. The
// placer and the name are not listed; handle selection travels as separate bytes behind the text.
QUIL_MEMBERS(voxel::ProbePrim)
QUIL_MEMBER(_float, x);
QUIL_MEMBER(_float, y);
QUIL_MEMBER(_float, z);
QUIL_MEMBER(_float, size);
QUIL_MEMBERS_END

namespace voxel {
namespace {

class PrimitiveStep : public testing::HandleView {
protected:
    void SetUp() override {
        HandleView::SetUp();
        GetTypeHandler<ProbePrim>();
        Clear();
        for (int i = 0; i < 6; ++i) {
            // Each entry's size equals its index, so a test can tell from size alone which entry
            // the current shape came from.
            auto* p = new ProbePrim();
            p->GeneralIndex = p->BaseIndex = p->CurIndex = i;
            p->size = float(i);
            PrimitiveList.Add(p);
        }
        Calls().clear();
        comms::SetLogListener(Listen);
        Log().clear();
    }
    // The listener goes first, so nothing logged while the shapes are cleared reaches Log().
    void TearDown() override {
        comms::SetLogListener(nullptr);
        Clear();
        HandleView::TearDown();
    }
    // The list, the current shape, the gizmo's shape and the index are global. Clearing them both
    // before and after a test keeps one test's shapes out of the next.
    static void Clear() {
        PrimitiveList.ResetMembers(&PrimitiveList);
        CurrentPrimitive.ResetMembers(&CurrentPrimitive);
        GetVoxelTool().SHandler.FreeForm.ResetMembers(&GetVoxelTool().SHandler.FreeForm);
        CurrentPrimitiveIndex = 0;
    }
    static std::string& Log() {
        static std::string log;
        return log;
    }
    static void Listen(const char* entry) { Log() += entry; }

    // Primitives mode on list entry i, taken for editing.
    static ProbePrim* Edit(int i) {
        CurrentVoxMode = 38;
        // The index has to be set before the call, which makes that entry current. The result is
        // null if the current shape is not a probe.
        CurrentPrimitiveIndex = i;
        ApplyPendingPrimitive();
        return dynamic_cast<ProbePrim*>(CurrentPrimitive.object);
    }
    static std::string StepBytes(int step) { return testing_support::ReadFile(scene::UndoStepFileName(step)); }
    // Reads four bytes, lowest first: 03 20 00 00 gives 0x2003, which is 8192 + 3. The caller
    // makes sure that four bytes remain from the given offset.
    static uint32_t Dword(const std::string& b, size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
        return v;
    }
    // The bytes of a step after its tag handed to a fresh maker.
    static void ApplyStep(const std::string& bytes) {
        MemoryBinStream in;
        in.Write(bytes.data(), int(bytes.size()));
        // Back to the start, so the maker reads the record from its kind onwards.
        in.SetReadPos(0);
        std::unique_ptr<scene::BasicUndoMaker> maker(NewVoxPrimUndo());
        maker->Apply(in);
    }
    static std::string DwordBytes(uint32_t v) {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i) s[size_t(i)] = char((v >> (8 * i)) & 0xFF);
        return s;
    }
    // Flags go to the handles from the first one on. A shorter list leaves the remaining handles
    // as they were; a list longer than five would run past them.
    static void Select(ProbePrim* p, std::initializer_list<int> flags) {
        int i = 0;
        for (int f : flags) p->P.handles[i++]->Selected = uint8_t(f);
    }
    static std::string Selection(ProbePrim* p) {
        std::string s;
        for (int i = 0; i < p->P.handles.Count(); ++i) s += p->P.handles[i]->Selected ? '1' : '0';
        return s;
    }
};

TEST_F(PrimitiveStep, TheStepHoldsTheKindTheTextAndOneSelectionBytePerHandle) {
    ProbePrim* p = Edit(3);
    ASSERT_NE(p, nullptr);
    p->x = 7;
    Select(p, {1, 0, 1, 1, 0});
    PrimitiveUndo::Write();
    ASSERT_EQ(Steps(), 1);
    const std::string b = StepBytes(0);
    ASSERT_GE(b.size(), 12u);
    EXPECT_EQ(b.substr(0, 4), "MRPV");  // the tag's letters reversed
    EXPECT_EQ(Dword(b, 4), 8192u + 3);
    const uint32_t length = Dword(b, 8);
    // Tag, kind and length take 12 bytes, then come the text, four bytes of handle count and five
    // selection bytes.
    ASSERT_EQ(b.size(), 12 + length + 4 + 5);
    const std::string text = b.substr(12, length);
    EXPECT_EQ(text.back(), '\0');
    EXPECT_NE(text.find("ProbePrim"), std::string::npos);
    EXPECT_EQ(Dword(b, 12 + length), 5u);
    // The explicit length is needed because the second byte is zero and would otherwise end the
    // string.
    EXPECT_EQ(b.substr(16 + length), std::string("\1\0\1\1\0", 5));
}

TEST_F(PrimitiveStep, UndoGoesBackToTheStoredEntryReloadsItAndRestoresTheSelection) {
    ProbePrim* p = Edit(3);
    p->x = 7, p->y = 8;
    Select(p, {1, 0, 1, 1, 0});
    PrimitiveUndo::Write();
    // Changed after the step was written, so the 7 expected below can only come from the step.
    p->x = 100;
    // Entry 5 is current and edited.
    ProbePrim* five = Edit(5);
    ASSERT_EQ(five->size, 5);
    Select(five, {0, 1, 0, 0, 1});
    // Drops the calls made while editing entries 3 and 5, leaving just those of the undo.
    Calls().clear();
    scene::UndoStep();
    EXPECT_EQ(CurrentPrimitiveIndex, 3);
    auto* back = dynamic_cast<ProbePrim*>(CurrentPrimitive.object);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->size, 3);
    EXPECT_EQ(back->x, 7);
    EXPECT_EQ(back->y, 8);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"reload", "push"}));
    EXPECT_EQ(back->P.handles[0]->Pos, cVec3(7, 8, 0));
    EXPECT_EQ(Selection(back), "10110");
}

TEST_F(PrimitiveStep, ACutStepRestoresWhatIsCompleteAndAStepBeyondTheListKeepsTheEntry) {
    ProbePrim* p = Edit(2);
    p->x = 4;
    Select(p, {1, 1, 1, 1, 1});
    PrimitiveUndo::Write();
    std::string b = StepBytes(0);
    // The last two selection bytes lost.
    b.resize(b.size() - 2);
    // All flags are off before the cut step is applied. Its count still says five but three bytes
    // follow, so the first three handles turn on and the last two stay off.
    Select(p, {0, 0, 0, 0, 0});
    p->x = 0;
    ApplyStep(b.substr(4));
    auto* back = dynamic_cast<ProbePrim*>(CurrentPrimitive.object);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 4);
    EXPECT_EQ(Selection(back), "11100");

    // A list index past the list does not switch; the members load into the
    // current shape.
    std::string far = b.substr(4);
    // The tag is already cut off, so byte 0 is the low byte of the kind: 02 20 becomes 32 20 in
    // hex, index 50 in a list of six.
    far[0] = 50;  // kind 8192 + 50
    back->x = 1;
    ApplyStep(far);
    EXPECT_EQ(CurrentPrimitiveIndex, 2);
    EXPECT_EQ(dynamic_cast<ProbePrim*>(CurrentPrimitive.object)->x, 4);
}

TEST_F(PrimitiveStep, UnknownMembersAreReportedAndTheKnownOnesLoad) {
    ProbePrim* p = Edit(1);
    p->x = 2.5f;
    p->size = 9;
    PrimitiveUndo::Write();
    const std::string b = StepBytes(0);
    // Built from a C string, so it stops at the text's closing zero and leaves out the handle
    // count and selection bytes.
    std::string xml(b.c_str() + 12);
    const size_t at = xml.find("<size>");
    ASSERT_NE(at, std::string::npos) << xml;
    xml.insert(at, "<Bogus>1</Bogus>");
    p->x = 0;
    p->size = 0;
    // The length counts the closing zero, hence the + 1. The record ends after the text, with no
    // selection part, and its members must still load.
    ApplyStep(DwordBytes(8192 + 1) + DwordBytes(uint32_t(xml.size()) + 1) + xml + std::string(1, '\0'));
    auto* back = dynamic_cast<ProbePrim*>(CurrentPrimitive.object);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 2.5f);
    EXPECT_EQ(back->size, 9);
    EXPECT_NE(Log().find("Unknown identifier Bogus of class ProbePrim."), std::string::npos) << Log();
}

TEST_F(PrimitiveStep, TheGizmosFreeFormRecordLeavesThePrimitivesModeAlone) {
    ProbePrim* current = Edit(4);
    current->x = 11;
    StrightHandlers& gizmo = GetVoxelTool().SHandler;
    auto* shape = new FreeFormPrim();
    shape->CP.Pos = cVec3(1, 2, 3);
    gizmo.FreeForm.Adopt(shape);
    CurrentVoxMode = 16;
    PrimitiveUndo::Write();
    ASSERT_EQ(Steps(), 1);
    const std::string b = StepBytes(0);
    // The gizmo's record has a kind of its own, with no list index added.
    EXPECT_EQ(Dword(b, 4), 16384u);
    dynamic_cast<FreeFormPrim*>(gizmo.FreeForm.object)->CP.Pos = cVec3(0, 0, 0);
    scene::UndoStep();
    auto* back = dynamic_cast<FreeFormPrim*>(gizmo.FreeForm.object);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->CP.Pos, cVec3(1, 2, 3));
    EXPECT_EQ(back->Hidden, 1);
    EXPECT_EQ(back->CP.showInactive, 1);
    // Compares the pointer, so a replaced shape with equal members would fail too.
    EXPECT_EQ(CurrentPrimitive.object, current);
    EXPECT_EQ(current->x, 11);
    EXPECT_EQ(CurrentPrimitiveIndex, 4);
}

TEST_F(PrimitiveStep, AnIndexBeyondTheRecordsRangeWritesNoStep) {
    Edit(0);
    // Index 8192 would give the kind 8192 + 8192 = 16384, the same as the gizmo's free-form
    // record. The largest index that stays apart is 8191, with kind 16383.
    for (int index : {8192, 9000, -1}) {
        CurrentPrimitiveIndex = index;
        PrimitiveUndo::Write();
        EXPECT_EQ(Steps(), 0) << index;
    }
    EXPECT_NE(Log().find("out of the record's range"), std::string::npos);
    CurrentPrimitiveIndex = 8191;
    PrimitiveUndo::Write();
    EXPECT_EQ(Steps(), 1);
    EXPECT_EQ(Dword(StepBytes(0), 4), 8192u + 8191u);
}

// The road through the voxel tool: the frame's primitive step finds the
// handle under the pointer, the tool's press grabs it (one step), the next
// frames drag it and move the shape, and undo puts the shape back.
TEST_F(PrimitiveStep, APressOnAHandleInThePrimitivesModeWritesOneStepAndMovesTheShape) {
    CurrentVoxMode = 38;
    CurrentPrimitiveIndex = 1;
    PrimitivePlacerFrame();
    auto* shape = dynamic_cast<ProbePrim*>(CurrentPrimitive.object);
    ASSERT_NE(shape, nullptr);
    PointerOver(shape->P.handles[0]->Pos);
    // This frame finds the handle under the pointer, so it has to run before the press.
    PrimitivePlacerFrame();
    ASSERT_TRUE(GetVoxelTool().IsPointerOnToolHandle());
    GetVoxelTool().OnLeftButtonDown();
    // The step is written at the press, before any movement, so it holds x = 0 and y = 0.
    EXPECT_EQ(Steps(), 1);
    Button(true);
    // A frame with the button down and the pointer still on the handle comes before the move to
    // (3, -2).
    PrimitivePlacerFrame();
    PointerOver(cVec3(3, -2, 0));
    PrimitivePlacerFrame();
    EXPECT_NEAR(shape->x, 3, 1e-3f);
    EXPECT_NEAR(shape->y, -2, 1e-3f);
    Button(false);
    PrimitivePlacerFrame();
    // Neither the drag nor the release adds a second step, so one undo takes back the whole drag.
    EXPECT_EQ(Steps(), 1);
    scene::UndoStep();
    auto* back = dynamic_cast<ProbePrim*>(CurrentPrimitive.object);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 0);
    EXPECT_EQ(back->y, 0);
    // One more frame after the undo shows that the handle went back with the shape.
    PrimitivePlacerFrame();
    EXPECT_EQ(back->P.handles[0]->Pos, cVec3(0, 0, 0));
}

}  // namespace
}  // namespace voxel
