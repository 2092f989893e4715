/*
 * Exercises whole reflected records: their defaults, saving and loading as XML, copying between
 * objects, list editing, buttons and the removal of widgets. Members are reached through the
 * reflection tables, by index or by name, so the order and names used at registration are part of
 * what is checked. Saving leaves out members that equal their defaults, and the round trips rely
 * on construction to put those values back. WidgetRecorder swaps the engine hooks for recording
 * ones while it lives, and LogRecorder lets tests look for the messages about skipped elements.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_files.h"
#include "comms/class/class_hooks.h"
#include "comms/class/enum.h"
#include "test_records.h"

namespace {

using namespace comms;
using class_tests::LogRecorder;
using class_tests::SaveText;

// Records the widget removals the records ask for.
struct WidgetRecorder {
    static std::vector<std::pair<int, bool>>* removed;
    static std::vector<int>* manipulators;
    static std::vector<int>* commands;
    std::vector<std::pair<int, bool>> byId;
    std::vector<int> kinds;
    std::vector<int> runs;
    class_hooks::Table saved;
    WidgetRecorder() {
        // Copies the whole table before a hook is replaced, so the destructor can restore even
        // hooks that this type does not touch.
        saved = class_hooks::Get();
        removed = &byId;
        manipulators = &kinds;
        commands = &runs;
        class_hooks::Get().removeWidgetById = [](int id, bool del) { removed->push_back({id, del}); };
        class_hooks::Get().destroyManipulator = [](int kind, void*) { manipulators->push_back(kind); };
        class_hooks::Get().splineCommand = [](cSpline*, int command) { commands->push_back(command); };
    }
    // Without this, later tests would call hooks that write into vectors already destroyed.
    ~WidgetRecorder() { class_hooks::Get() = saved; }
};
std::vector<std::pair<int, bool>>* WidgetRecorder::removed = nullptr;
std::vector<int>* WidgetRecorder::manipulators = nullptr;
std::vector<int>* WidgetRecorder::commands = nullptr;

TEST(Records, Defaults) {
    cSpline_Node node;
    EXPECT_EQ(node.CV0.x, -10.0f);
    EXPECT_EQ(node.EP.x, 0.0f);
    EXPECT_EQ(node.CV1.x, 10.0f);
    // ANDing gives -1, all bits set, just when each of the three handles is -1, so one check
    // covers them all.
    EXPECT_EQ(node.HandleCV0 & node.HandleEP & node.HandleCV1, -1);
    cColorEdit color;
    EXPECT_EQ(color.m_Color.r + color.m_Color.g + color.m_Color.b + color.m_Color.a, 4.0f);
    EXPECT_EQ(color.m_Modulator.x, 1.0f);
    EXPECT_EQ(color.m_Modulator.z, 2.0f);
    cTransform t;
    EXPECT_EQ(t.Scale.y, 1.0f);
    EXPECT_EQ(t.Translate.y, 0.0f);
    EXPECT_EQ(t.ShowManipulator, 0);
    EXPECT_EQ(t.ObjectMatrix[5], 1.0f);
    cSpline spline;
    EXPECT_EQ(spline.SetUniformSampledNodeCount, 10);
    EXPECT_EQ(spline.SetAdaptiveSampledMaxErrSq, 100.0f);
    EXPECT_EQ(spline.EditingWidget, -1);
    EXPECT_EQ(spline.Nodes.Count(), 0);
    cImageSwatchFile swatch;
    EXPECT_EQ(swatch.Image, -1);
    EXPECT_EQ(spline.GetMemberCount(), 9);
    // The names in registration order; other tests address members by these positions, such as the
    // button at index 1. Buttons are named after the method they run, and the entry at index 4 has
    // an empty name and is marked as not saved.
    const char* names[] = {"Transform", "&cSpline::CenterTransform", "Nodes", "Closed", "",
                           "&cSpline::SetUniformSampled", "SetUniformSampledNodeCount",
                           "&cSpline::SetAdaptiveSampled", "SetAdaptiveSampledMaxErrSq"};
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(spline.GetMemberName(i), names[i]);
    EXPECT_EQ(spline.GetMemberRecord(0)->ExpandedInExplorer, 1);
    EXPECT_EQ(spline.GetMemberRecord(2)->ExpandedInExplorer, 1);
    EXPECT_EQ(spline.GetMemberRecord(4)->NotSaved, 1);
    EXPECT_STREQ(spline.Nodes.GetClassName(), "cClassList.cSpline_Node");
    EXPECT_STREQ(spline.Nodes.GetElementClassName(), "cSpline_Node");
    EXPECT_EQ(spline.Nodes.GetContainerKind(), 2);
}

TEST(Records, DefaultFilter) {
    cSpline fresh;
    // A record whose members all hold their defaults is saved as an empty element.
    EXPECT_EQ(SaveText(fresh), "<cSpline></cSpline>\n");
    cColorEdit color;
    // Changing one channel saves the entire colour, because the comparison with the default is
    // made per member and not per component.
    color.m_Color.g = 0.5f;
    color.m_Modulator.x = 1.5f;
    EXPECT_EQ(SaveText(color),
              "<cColorEdit>\n <Color>1.000 0.500 1.000 1.000</Color>\n <Modulator>1.500 0.000 2.000</Modulator>\n"
              "</cColorEdit>\n");
    cSpline spline;
    // List elements are written even when they equal their defaults, since otherwise their number
    // and order would be lost.
    for (int i = 0; i < 3; ++i) spline.Nodes.Add(new cSpline_Node);
    EXPECT_EQ(SaveText(spline),
              "<cSpline>\n <Nodes>\n  <cSpline_Node></cSpline_Node>\n  <cSpline_Node></cSpline_Node>\n"
              "  <cSpline_Node></cSpline_Node>\n </Nodes>\n</cSpline>\n");
    spline.Nodes[1]->EP.y = 2.0f;
    spline.Closed = true;
    std::string text = SaveText(spline);
    EXPECT_NE(text.find("  <cSpline_Node>\n   <EP>0.000 2.000 0.000</EP>\n  </cSpline_Node>\n"), std::string::npos);
    EXPECT_NE(text.find(" <Closed>true</Closed>\n"), std::string::npos);
    EXPECT_EQ(text.find("&cSpline"), std::string::npos);  // buttons are never saved
    cSpline back;
    ASSERT_TRUE(back.LoadFromStr(cStr(text.c_str())));
    ASSERT_EQ(back.Nodes.Count(), 3);
    EXPECT_EQ(back.Nodes[1]->EP.y, 2.0f);
    // CV0 was not in the saved text, so -10 is the default the new node was built with.
    EXPECT_EQ(back.Nodes[1]->CV0.x, -10.0f);
    // The parent of an element is the list, not the spline that owns the list.
    EXPECT_EQ(back.Nodes[0]->GetParent(), &back.Nodes);
    EXPECT_TRUE(back.Closed);

    // Not-saved members are absent; a null list slot is written as NULL.
    class_tests::TestAll all;
    all.F = 3.0f;
    EXPECT_EQ(SaveText(all), "<TestAll></TestAll>\n");
    class_tests::TestHolder holder;
    // Goes to the inner array directly to store an empty slot.
    holder.Nodes.elements.Add(nullptr);
    std::string withNull = SaveText(holder);
    EXPECT_NE(withNull.find("<NULL>NULL</NULL>"), std::string::npos) << withNull;
    {
        LogRecorder log;
        class_tests::TestHolder read;
        // The NULL element is looked up like a class name, logged as unknown and skipped. Loading
        // still succeeds, but a list of one empty slot comes back with no elements.
        EXPECT_TRUE(read.LoadFromStr(cStr(withNull.c_str())));
        EXPECT_EQ(read.Nodes.Count(), 0);
        EXPECT_TRUE(log.Logged("Unknown identifier NULL of class cClassList.cSpline_Node."));
    }
}

TEST(Records, CopyValueAcrossClassesAndLists) {
    // Two classes sharing the names Y (both _cInt) and differing otherwise.
    class_tests::TestAll all;
    all.I = 3;
    all.S = "text";
    class_tests::TestRoot root;
    root.X = 5;
    // Copying between unrelated classes reports success even when no member matches, so the result
    // does not say that anything was copied.
    EXPECT_TRUE(all.CopyValue(&all, nullptr, &root, &root, nullptr));
    EXPECT_EQ(root.X, 5);  // no member in common

    cSpline a, b;
    a.Transform.Translate = cVec3(1, 2, 3);
    a.Closed = true;
    a.SetAdaptiveSampledMaxErrSq = 4.0f;
    a.Nodes.Add(new cSpline_Node);
    // The source now has three slots, node, empty, node, while the target starts with five nodes.
    // The copy replaces those and drops the empty slot, leaving two, so a.Nodes[2] corresponds to
    // b.Nodes[1].
    a.Nodes.elements.Add(nullptr);
    a.Nodes.Add(new cSpline_Node);
    a.Nodes[2]->EP = cVec3(7, 8, 9);
    for (int i = 0; i < 5; ++i) b.Nodes.Add(new cSpline_Node);
    cSpline_Node* old = b.Nodes[0];
    (void)old;
    EXPECT_TRUE(a.CopyValue(&a, nullptr, &b, &b, nullptr));
    EXPECT_EQ(b.Transform.Translate.z, 3.0f);
    EXPECT_TRUE(b.Closed);
    EXPECT_EQ(b.SetAdaptiveSampledMaxErrSq, 4.0f);
    ASSERT_EQ(b.Nodes.Count(), 2);
    // The target gets nodes of its own, parented to its own list, so the two splines do not share
    // elements.
    EXPECT_NE(b.Nodes[1], a.Nodes[2]);
    EXPECT_EQ(b.Nodes[1]->EP.y, 8.0f);
    EXPECT_EQ(b.Nodes[1]->GetParent(), &b.Nodes);

    // A colour editor into a derived-looking record copies the agreeing members.
    class_tests::TestHolder h1, h2;
    h1.Color.m_Color.r = 0.25f;
    h1.Nodes.Add(new cSpline_Node);
    // The copy goes down into nested objects: the colour inside the holder and the elements of its
    // list both arrive.
    EXPECT_TRUE(h1.CopyValue(&h1, nullptr, &h2, &h2, nullptr));
    EXPECT_EQ(h2.Color.m_Color.r, 0.25f);
    EXPECT_EQ(h2.Nodes.Count(), 1);
}

TEST(Records, ListOperations) {
    cClassList<cSpline_Node> list;
    // Returns the index of the new element, here 0 and then 1, or -1 when the class is refused.
    EXPECT_EQ(list.CreateMemberByName("cSpline_Node", &list), 0);
    EXPECT_EQ(list[0]->GetParent(), &list);
    EXPECT_EQ(list.CreateMemberByName("cSpline_Node", &list), 1);
    cSpline_Node* first = list[0];
    cSpline_Node* second = list[1];
    // Moving an element onto its own position succeeds and changes nothing.
    EXPECT_TRUE(list.MoveMember(0, 0));
    EXPECT_EQ(list[0], first);
    EXPECT_TRUE(list.MoveMember(0, 1));
    EXPECT_EQ(list[0], second);
    EXPECT_EQ(list[1], first);
    EXPECT_EQ(list.FindMemberIndex(first), 1);
    EXPECT_EQ(list.FindMemberIndex(nullptr), -1);
    // Classes that are not nodes, or unknown, are refused.
    EXPECT_EQ(list.CreateMemberByName("cTransform", &list), -1);
    EXPECT_EQ(list.CreateMemberByName("cColorEdit", &list), -1);
    EXPECT_EQ(list.CreateMemberByName("NoSuchClass", &list), -1);
    EXPECT_EQ(list.Count(), 2);
    // Takes out the element at index 0, which is second after the move above, so first remains.
    list.RemoveMembers(0, 1);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], first);

    LogRecorder log;
    cSpline spline;
    // An element of the wrong class is logged and skipped with its content. The load still returns
    // true and the node after it becomes index 0.
    ASSERT_TRUE(spline.LoadFromStr(cStr("<cSpline><Nodes><cTransform><Scale>2 2 2</Scale></cTransform>"
                                        "<cSpline_Node><EP>1 1 1</EP></cSpline_Node></Nodes></cSpline>")));
    ASSERT_EQ(spline.Nodes.Count(), 1);
    EXPECT_EQ(spline.Nodes[0]->EP.x, 1.0f);
    EXPECT_TRUE(log.Logged("Unknown identifier cTransform of class cClassList.cSpline_Node."));
}

TEST(Records, ResetAndReleaseTakeWidgetsOut) {
    WidgetRecorder widgets;
    cSpline spline;
    spline.Transform.ShowManipulator = 0;
    EXPECT_TRUE(widgets.byId.empty());
    spline.FreeResources();  // nothing shown: nothing removed
    EXPECT_TRUE(widgets.byId.empty());
    spline.Nodes.Add(new cSpline_Node);
    // Any handle other than -1 stands for a widget on screen, so the values set here give the
    // reset something to remove.
    spline.Nodes[0]->HandleEP = 0x10005;
    spline.EditingWidget = 7;
    int fake = 0;
    // The address of a local int can stand in for the tool because the recording hook notes the
    // kind and never uses the pointer.
    spline.Transform.MoveManipulator = reinterpret_cast<cMoveTool*>(&fake);
    // Resetting does more than restore values: it hands the widgets and the manipulator to the
    // hooks, clears their handles and empties the node list.
    spline.ResetToDefaults(&spline);
    EXPECT_EQ(spline.EditingWidget, -1);
    EXPECT_EQ(spline.Transform.MoveManipulator, nullptr);
    EXPECT_EQ(spline.Nodes.Count(), 0);
    ASSERT_EQ(widgets.kinds.size(), 1u);
    EXPECT_EQ(widgets.kinds[0], class_hooks::kMoveManipulator);
    // The editing widget and the node handle are removed and deleted.
    bool editing = false, handle = false;
    // Searches for the two ids without fixing the order of removals or ruling out others. The
    // second half of a pair is the delete flag, which must be set.
    for (auto& r : widgets.byId) {
        if (r.first == 7 && r.second) editing = true;
        if (r.first == 0x10005 && r.second) handle = true;
    }
    EXPECT_TRUE(editing);
    EXPECT_TRUE(handle);

    // Buttons run the spline's commands; an unbound button does nothing.
    cClass* button = spline.GetMemberType(1);
    // The address of a button member is what Invoke needs to find the spline on which the command
    // is to run.
    button->Invoke(spline.GetMemberAddress(1, &spline), nullptr);
    button->Invoke(nullptr, nullptr);
    // A button made through CreateInstance has no function bound to it, so invoking it on a real
    // spline has no effect.
    cClass* unbound = button->CreateInstance();
    unbound->Invoke(&spline, nullptr);
    delete unbound;
    // Three invocations but one recorded command: the call with a null object and the unbound
    // button add nothing.
    ASSERT_EQ(widgets.runs.size(), 1u);
    EXPECT_EQ(widgets.runs[0], class_hooks::kCenterTransform);
    EXPECT_STREQ(button->GetClassName(), "_cButton");
}

TEST(Records, PlainFunctionButton) {
    // Static so that the lambda can count without a capture.
    static int calls = 0;
    struct Owner : cColorEdit {};
    _cButton<cColorEdit> button([](cColorEdit* c) {
        ++calls;
        c->m_Color.r = 0.0f;
    });
    cColorEdit color;
    button.Invoke(static_cast<cClass*>(&color), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(color.m_Color.r, 0.0f);
    cClass* copy = button.CreateInstance();
    copy->Invoke(&color, nullptr);
    // The copy has the type of the button but not its function, so the count does not move.
    EXPECT_EQ(calls, 1);
    delete copy;
}

}  // namespace

namespace {

using namespace comms;

// Two classes sharing some member names, with agreeing and disagreeing types.
class CrossA : public cClass {
public:
    int32_t X = 0;
    float Y = 0;
    cStr Z;
    CrossA() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(CrossA, "CrossA")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cInt>(this, X, "X", "X");
        RegisterValueMember<_cFloat>(this, Y, "Y", "Y");
        RegisterValueMember<_cStr>(this, Z, "Z", "Z");
    }
};
// Registers the shared members in another order with W in front, so a copy that matched by
// position and not by name would fail.
class CrossB : public cClass {
public:
    int32_t W = 0;
    int32_t Y = 0;
    cStr Z;
    int32_t X = 0;
    CrossB() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(CrossB, "CrossB")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cInt>(this, W, "W", "W");
        RegisterValueMember<_cInt>(this, Y, "Y", "Y");
        RegisterValueMember<_cStr>(this, Z, "Z", "Z");
        RegisterValueMember<_cInt>(this, X, "X", "X");
    }
};

// A record that loads itself from its source file when its rule is set.
class Ruled : public cClass {
public:
    cStr SourceFile;
    bool LoadingRules = false;
    int32_t Value = 0;
    Ruled() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(Ruled, "Ruled")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cStr>(this, SourceFile, "SourceFile", "SourceFile");
        RegisterValueMember<_cBool>(this, LoadingRules, "LoadingRules", "LoadingRules");
        RegisterValueMember<_cInt>(this, Value, "Value", "Value");
    }
};

TEST(Records, CrossClassCopyTakesOnlyAgreeingMembers) {
    CrossA a;
    a.X = 4;
    a.Y = 2.5f;
    a.Z = "zed";
    CrossB b;
    b.W = 9;
    b.Y = 7;
    // Members are paired by name and then by handler type. X goes from index 0 in the source to
    // index 3 in the target. Both Y members take four bytes, so a check by size alone would put
    // the bits of 2.5f into an int.
    EXPECT_TRUE(a.CopyValue(&a, nullptr, &b, &b, nullptr));
    EXPECT_EQ(b.X, 4);
    EXPECT_STREQ(b.Z.text, "zed");
    EXPECT_EQ(b.Y, 7);  // _cFloat against _cInt: skipped
    EXPECT_EQ(b.W, 9);  // not in the source
}

TEST(Records, ApplyLoadingRulesReadsTheSourceFile) {
    const std::string dirMade = testing_support::MakeTempDir("quil_rules");
    // Stops before a file is opened if there is no directory to put it in.
    ASSERT_FALSE(dirMade.empty());
    // Points into dirMade, which must stay alive and unchanged until the clean-up at the end.
    const char* dir = dirMade.c_str();
    std::string file = std::string(dir) + "/ruled.xml";
    FILE* f = std::fopen(file.c_str(), "w");
    std::fputs("<Ruled><Value>42</Value></Ruled>", f);
    std::fclose(f);
    Ruled off;
    off.SourceFile = file.c_str();
    off.Value = 1;
    off.ApplyLoadingRules(&off, nullptr);
    EXPECT_EQ(off.Value, 1);  // the rule is not set
    Ruled on;
    on.SourceFile = file.c_str();
    on.LoadingRules = true;
    on.ApplyLoadingRules(&on, nullptr);
    // Value was 0 before the call, so 42 can have come from nowhere but the file.
    EXPECT_EQ(on.Value, 42);
    // The file goes first, because a directory can be removed only when it is empty.
    std::remove(file.c_str());
    std::remove(dir);
}

}  // namespace
