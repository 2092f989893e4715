// The row queries the Class Explorer asks of reflected objects.
#include <gtest/gtest.h>

#include <string>

#include "test_records.h"

using namespace comms;
using namespace class_tests;

namespace {

// Base element class for the shape lists. Its single member Size is also what the derived shapes
// take over, so a change to the members here changes theirs too.
class Shape : public cClass {
public:
    int32_t Size = 0;
    Shape() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(Shape, "ViewShape")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cInt>(this, Size, "Size", "Size");
    }
};

// Each name gives a separate C++ type, so one template stands for three reflected classes that
// differ in nothing but their reported name.
template <const char* Name>
class Derived : public Shape {
public:
    Derived() { ResetToDefaults(this); }
    const char* GetClassName() override { return Name; }
    // Has to build the same instantiation; returning a plain Shape here would give an object that
    // reports the wrong class name.
    cClass* CreateInstance() override { return new Derived; }
    cClassRecord* GetClassRecord() override {
        // A static local in a template member exists once per instantiation, so circle, square and
        // triangle each cache their own record after the first lookup by name.
        static cClassRecord* record = nullptr;
        if (!record) record = FindOrCreateClassRecord(Name);
        return record;
    }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        // Registers no member of its own but takes those of the Shape prototype. The text
        // "ViewShape" must match the name given in Shape's COMMS_REFLECTED_CLASS.
        InheritMembers(this, GetOrCreatePrototype<Shape>("ViewShape"));
    }
};

// The names are arrays at namespace scope because a string literal cannot be passed directly as a
// template argument.
constexpr char kCircle[] = "ViewCircle";
constexpr char kSquare[] = "ViewSquare";
constexpr char kTriangle[] = "ViewTriangle";

// Five int members and no objects, so with the full flags the row number equals the member number:
// row 2 is C, row 4 is E.
class Plain : public cClass {
public:
    int32_t A = 0, B = 0, C = 0, D = 0, E = 0;
    Plain() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(Plain, "ViewPlain")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cInt>(this, A, "A", "A");
        RegisterValueMember<_cInt>(this, B, "B", "B");
        RegisterValueMember<_cInt>(this, C, "C", "C");
        RegisterValueMember<_cInt>(this, D, "D", "D");
        RegisterValueMember<_cInt>(this, E, "E", "E");
    }
};

// Root (no parent) holding a TestRoot child, which holds X and P.
class Outer : public cClass {
public:
    TestRoot R;
    Outer() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(Outer, "ViewOuter")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterObjectMember(this, R, "R", "R");
    }
};

// A filter that refuses one class by name.
class Refuse : public cClass {
public:
    // Compares the characters through std::string, since comparing the two pointers would tell
    // nothing about equal text. The context argument is ignored here.
    bool AcceptsClass(void*, const char* name) override { return std::string(name) != kSquare; }
};

// Puts the three derived classes into the registry, each under the group passed for it. The order
// circle, square, triangle is the order in which the test below expects the names.
void RegisterShapes(const char* circleGroup, const char* squareGroup, const char* triangleGroup) {
    // The first pair spells out its type so that the list's element type can be deduced; the other
    // two braces then convert to it. The three objects exist before the first one is registered.
    for (auto [proto, group] : {std::pair<cClass*, const char*>{new Derived<kCircle>, circleGroup},
                                {new Derived<kSquare>, squareGroup},
                                {new Derived<kTriangle>, triangleGroup}}) {
        RegisterPrototype(proto, group);
        // The loop owns the instance it made with new and frees it once it has been registered.
        delete proto;
    }
}

}  // namespace

TEST(ExplorerView, ListOfThreeHasFourRowsWithTheAddRowLast) {
    cClassList<Shape> list;
    for (int i = 0; i < 3; ++i) list.Add(new Shape);
    // Three elements plus the add row make 4. The flags 7 include bit 4, which asks for that row;
    // the call with 3 further down lacks it and gets 3.
    EXPECT_EQ(list.GetVisibleMemberCount(&list, 7), 4);
    EXPECT_STREQ(list.GetVisibleMemberLabel(3, &list, nullptr, 7), "add...");
    EXPECT_STREQ(list.GetVisibleMemberName(3, &list, 7), "add...");
    EXPECT_EQ(list.GetVisibleMemberType(3, &list, 7), nullptr);
    EXPECT_EQ(list.GetVisibleMemberAddress(3, &list, 7), nullptr);
    // The add row stands for no member, so it has the same index, -1, as a row past the end. A
    // caller tells the two apart by the row count.
    EXPECT_EQ(list.GetVisibleMemberIndex(3, &list, 7), -1);
    EXPECT_FALSE(list.VisibleHasMembers(3, &list, 7));
    EXPECT_FALSE(list.IsVisibleMemberExpanded(3, &list, 7));
    // The element rows are the elements themselves.
    EXPECT_EQ(list.GetVisibleMemberType(1, &list, 7), list[1]);
    // The address of an element row is that of its cClass part, hence the cast before the pointers
    // are compared.
    EXPECT_EQ(list.GetVisibleMemberAddress(1, &list, 7), static_cast<cClass*>(list[1]));
    EXPECT_TRUE(list.VisibleHasMembers(1, &list, 7));
    // Without the add flag there is no add row; past the end is -1.
    EXPECT_EQ(list.GetVisibleMemberCount(&list, 3), 3);
    EXPECT_EQ(list.GetVisibleMemberIndex(9, &list, 7), -1);
}

TEST(ExplorerView, PlainObjectOfFiveMembersHasFiveRows) {
    Plain p;
    EXPECT_EQ(p.GetVisibleMemberCount(&p, 7), 5);
    EXPECT_STREQ(p.GetVisibleMemberName(4, &p, 7), "E");
    // The address points into the object that was passed in, so an edit made through a row changes
    // p itself.
    EXPECT_EQ(p.GetVisibleMemberAddress(2, &p, 7), &p.C);
    EXPECT_EQ(p.GetVisibleMemberIndex(5, &p, 7), -1);
    // Leaves only: a root's members are all branches, so none is a leaf.
    EXPECT_EQ(p.GetVisibleMemberCount(&p, 1), 0);
    // A value handler lists nothing.
    _cInt handler;
    // The handler describes the type while the address is that of a bare int, so there is no
    // object behind it whose rows could be listed.
    EXPECT_EQ(handler.GetVisibleMemberCount(&p.A, 7), 0);
    // Member 0 is the int A, which does not open into rows.
    EXPECT_FALSE(p.HasVisibleMembers(0, &p));
}

TEST(ExplorerView, BranchRowsOfARootAndOfAChild) {
    TestRoot root;  // no parent: every member counts as a branch
    EXPECT_EQ(root.GetVisibleMemberCount(&root, 2), 2);
    // With flag 2 both members pass, so row 1 is still member 1. For the child further down the
    // two numbers differ.
    EXPECT_EQ(root.GetVisibleMemberIndex(1, &root, 2), 1);

    Outer outer;
    // The counts below depend on R having a parent, because an object without one treats its
    // members as branches. A missing parent therefore ends the test here.
    ASSERT_EQ(outer.R.Parent, &outer);
    // The child counts only P, which opens into rows of its own.
    EXPECT_EQ(outer.R.GetVisibleMemberCount(&outer.R, 2), 1);
    // The index turns a filtered row into a member number: the first branch row is P, member 1,
    // while the first leaf row two lines down is X, member 0.
    EXPECT_EQ(outer.R.GetVisibleMemberIndex(0, &outer.R, 2), 1);
    EXPECT_EQ(outer.R.GetVisibleMemberCount(&outer.R, 1), 1);
    EXPECT_EQ(outer.R.GetVisibleMemberIndex(0, &outer.R, 1), 0);
    EXPECT_TRUE(outer.R.HasVisibleMembers(1, &outer.R));
    EXPECT_FALSE(outer.R.HasVisibleMembers(0, &outer.R));
    // A member number past the end answers false.
    EXPECT_FALSE(outer.R.HasVisibleMembers(7, &outer.R));
}

TEST(ExplorerView, MaskClearsSelectionBitsThroughTheTreeAndKeepsOpenBits) {
    Outer outer;
    outer.ExplorerFlags = 3;
    outer.R.ExplorerFlags = 2;
    outer.R.P.ExplorerFlags = 3;
    // Each object's flags are ANDed with the mask, down through nested objects: 3 & 1 = 1 for
    // outer, 2 & 1 = 0 for R, 3 & 1 = 1 for P. P keeps its bit although its parent R ends with
    // none.
    outer.MaskExplorerFlags(&outer, 1);
    EXPECT_EQ(outer.ExplorerFlags, 1);
    EXPECT_EQ(outer.R.ExplorerFlags, 0);
    EXPECT_EQ(outer.R.P.ExplorerFlags, 1);
    // A handler does nothing.
    int32_t value = 0;
    _cInt().MaskExplorerFlags(&value, 0);
    EXPECT_EQ(value, 0);
}

TEST(ExplorerView, AddableClassesWithGroupsFilterAndNoDerived) {
    // Three classes in two groups: Boxy is named twice but must be listed once.
    RegisterShapes("Round", "Boxy", "Boxy");
    cClassList<Shape> list;
    list.Add(new Shape);
    cList<cStr> names, groups;
    cList<int> groupOf;
    // Only the add row (row 1 here) offers classes.
    EXPECT_FALSE(list.GetAddableClasses(names, groups, groupOf, 0, &list, 7, nullptr, nullptr));
    EXPECT_EQ(names.count, 0);
    // The three lists belong together: names[i] is in the group groups[groupOf[i]].
    ASSERT_TRUE(list.GetAddableClasses(names, groups, groupOf, 1, &list, 7, nullptr, nullptr));
    ASSERT_EQ(names.count, 3);
    EXPECT_STREQ(names[0].text, kCircle);
    EXPECT_STREQ(names[1].text, kSquare);
    EXPECT_STREQ(names[2].text, kTriangle);
    ASSERT_EQ(groups.count, 2);
    EXPECT_STREQ(groups[0].text, "Round");
    EXPECT_STREQ(groups[1].text, "Boxy");
    ASSERT_EQ(groupOf.count, 3);
    EXPECT_EQ(groupOf[0], 0);
    EXPECT_EQ(groupOf[1], 1);
    EXPECT_EQ(groupOf[2], 1);

    // A filter with a context refuses the square; one group left is dropped.
    Refuse filter;
    int context = 0;
    // Emptied before the next query so that the counts below cannot include earlier results.
    names.Free(), groups.Free(), groupOf.Free();
    ASSERT_TRUE(list.GetAddableClasses(names, groups, groupOf, 1, &list, 7, &filter, &context));
    EXPECT_EQ(names.count, 2);
    EXPECT_EQ(groups.count, 2);  // Round and Boxy (the triangle)
    names.Free(), groups.Free(), groupOf.Free();
    // Without a context every class is allowed.
    ASSERT_TRUE(list.GetAddableClasses(names, groups, groupOf, 1, &list, 7, &filter, nullptr));
    EXPECT_EQ(names.count, 3);

    // A list whose element class has no derived classes offers nothing; a
    // plain object is no container.
    cClassList<Plain> plainList;
    names.Free(), groups.Free(), groupOf.Free();
    // The list is empty, so row 0 is its add row. The refusal thus comes from the lack of classes
    // derived from Plain, not from asking about the wrong row.
    EXPECT_FALSE(plainList.GetAddableClasses(names, groups, groupOf, 0, &plainList, 7, nullptr, nullptr));
    EXPECT_EQ(names.count, 0);
    Plain p;
    // Plain has rows 0 to 4, so 5 is where an add row would stand if it were a container.
    EXPECT_FALSE(p.GetAddableClasses(names, groups, groupOf, 5, &p, 7, nullptr, nullptr));
}

namespace {
class Labelled : public cClass {
public:
    int32_t V = 0;
    Labelled() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(Labelled, "ViewLabelled")
    bool IsClass() override { return true; }
    // The context decides the answer, which lets one object show both outcomes: a text that
    // replaces the member name, or null, which leaves the name in use.
    const char* GetLabelOverride(void* context) override { return context ? "Custom" : nullptr; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cInt>(this, V, "V", "V");
    }
};
// Puts a value member without an override beside an object member with one, so both label paths
// can be asked of the same parent.
class LabelHolder : public cClass {
public:
    int32_t X = 0;
    Labelled L;
    LabelHolder() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(LabelHolder, "ViewLabelHolder")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cInt>(this, X, "X", "X");
        RegisterObjectMember(this, L, "L", "L");
    }
};
}  // namespace

TEST(ExplorerView, LabelsUseTheMemberObjectsOverride) {
    LabelHolder h;
    int context = 0;
    // The context is given here as well, but X is an int without an override, so its name stays.
    EXPECT_STREQ(h.GetMemberLabel(0, &context), "X");
    EXPECT_STREQ(h.GetMemberLabel(1, &context), "Custom");
    EXPECT_STREQ(h.GetMemberLabel(1, nullptr), "L");  // no override text: the name
    // The row query reaches the same override: with flags 7, row 1 is member 1, and the context is
    // passed on.
    EXPECT_STREQ(h.GetVisibleMemberLabel(1, &h, &context, 7), "Custom");
}
