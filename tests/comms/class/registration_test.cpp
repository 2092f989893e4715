/*
 * Exercises member registration, prototype and enum lookup, name indexing and object bindings
 * through small reflected classes declared here. Each of these classes that overrides
 * RegisterMembers asks BeginRegistration first and returns when refused, so the static body
 * counters show how often the rest ran. Class records, prototypes, enums and bindings outlive a
 * single test, which is why the tests pick names of their own or compare with an earlier count.
 * LogRecorder captures the warnings that registration writes to the log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_files.h"
#include "comms/class/enum.h"
#include "test_records.h"

namespace {

using namespace comms;
using class_tests::LogRecorder;

// Counts its member registrations; one mark before the second member.
class Counted : public cClass {
public:
    static int bodies;
    int32_t A = 0, B = 0, C = 0;
    Counted() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(Counted, "Counted")
    bool IsClass() override { return true; }
    void RegisterMembers() override {
        // Constructing a second object must not add the members again; the refusal here is what
        // keeps the count at 3 and bodies at 1.
        if (!BeginRegistration()) return;
        ++bodies;
        RegisterValueMember<_cInt>(this, A, "A", "A");
        // Both marks are pending state taken up by the next registration, so B gets them while C,
        // registered right after, starts without any.
        SetNotSavedMark();
        SetExpandedMark();
        RegisterValueMember<_cInt>(this, B, "B", "B");
        RegisterValueMember<_cInt>(this, C, "C", "C");
    }
};
int Counted::bodies = 0;

class Empty : public cClass {
public:
    static int bodies;
    COMMS_REFLECTED_CLASS(Empty, "EmptyClass")
    bool IsClass() override { return true; }
    // Registers nothing, so the class never gains a member that would show its registration as
    // done. Each GetMemberCount call therefore enters the body again.
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        ++bodies;
    }
};
int Empty::bodies = 0;

// Mismatched declarations: a float handler over an int, an int handler over a float.
class Mismatch : public cClass {
public:
    int32_t IntField = 0;
    float FloatField = 0;
    Mismatch() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(Mismatch, "Mismatch")
    bool IsClass() override { return true; }
    // Both fields are four bytes wide, so a check on size alone cannot notice either mistake. The
    // float handler also objects to the int type and logs a warning; the int handler accepts the
    // float silently.
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        RegisterValueMember<_cFloat>(this, IntField, "Shown", "m_IntField");
        RegisterValueMember<_cInt>(this, FloatField, "Other", "m_FloatField");
    }
};

// A derived colour record that takes its members from cColorEdit.
class DerivedColor : public cColorEdit {
public:
    // The reset has to be called from this constructor as well: while the base constructor runs,
    // virtual calls still reach the cColorEdit versions and could not get to the SetDefaults
    // below.
    DerivedColor() { ResetToDefaults(this); }
    COMMS_REFLECTED_CLASS(DerivedColor, "DerivedColor")
    void RegisterMembers() override {
        if (!BeginRegistration()) return;
        // The temporary lends its member list and is destroyed on return, so nothing kept in the
        // class record may point into it.
        cColorEdit base;
        InheritMembers(this, &base);
    }
    void SetDefaults() override {
        // Base defaults go first so that the grey assigned below is the last colour written and
        // survives.
        cColorEdit::SetDefaults();
        m_Color = cColor(0.63f, 0.63f, 0.63f, 1.0f);
    }
};

TEST(Registration, MembersOncePerClassAndMarksApplyToOneMember) {
    Counted a, b;
    EXPECT_EQ(a.GetMemberCount(), 3);
    EXPECT_EQ(b.GetMemberCount(), 3);
    EXPECT_EQ(Counted::bodies, 1);
    cMemberRecord* rA = a.GetMemberRecord(0);
    cMemberRecord* rB = a.GetMemberRecord(1);
    cMemberRecord* rC = a.GetMemberRecord(2);
    // Adding the two flags checks in one step that neither mark reached A, which was registered
    // before they were set.
    EXPECT_EQ(rA->NotSaved + rA->ExpandedInExplorer, 0);
    EXPECT_EQ(rB->NotSaved, 1);
    EXPECT_EQ(rB->ExpandedInExplorer, 1);
    EXPECT_EQ(rC->NotSaved + rC->ExpandedInExplorer, 0);
    // The record stores a byte distance from the start of the object, not an address. That lets
    // one shared record serve every instance: further down, index 2 applied to b yields b.C.
    EXPECT_EQ(rB->Offset, int(reinterpret_cast<char*>(&a.B) - reinterpret_cast<char*>(&a)));
    EXPECT_STREQ(rC->OwnerClassName, "Counted");
    EXPECT_EQ(a.GetMemberRecordByName("C"), rC);
    EXPECT_EQ(a.GetMemberRecordByName("c"), nullptr);
    EXPECT_EQ(b.GetMemberAddress(2, &b), &b.C);
    // An index past the last member gives null instead of reading beyond the list; 9 is well
    // outside the valid range 0 to 2.
    EXPECT_EQ(a.GetMemberExtra(9), nullptr);
    EXPECT_EQ(a.GetMemberRecord(9), nullptr);

    Empty e;
    EXPECT_EQ(e.GetMemberCount(), 0);
    EXPECT_EQ(e.GetMemberCount(), 0);
    // The count runs from process start, and the two queries above account for both runs. Another
    // test that queried Empty would change this number.
    EXPECT_EQ(Empty::bodies, 2);  // an empty class runs its body every time
}

TEST(Registration, FindMemberAndAncestors) {
    Counted c;
    c.B = 4;
    cClass* type = nullptr;
    void* address = nullptr;
    // Starts as a non-null pointer so that the null check below proves FindMember really writes
    // this output.
    void* extra = &c;
    EXPECT_TRUE(c.FindMember("B", &type, &address, &extra, &c));
    EXPECT_EQ(address, &c.B);
    EXPECT_STREQ(type->GetClassName(), "_cInt");
    EXPECT_EQ(extra, nullptr);
    // Names are matched with case, and a null name is an ordinary miss that returns false.
    EXPECT_FALSE(c.FindMember("b", &type, &address, &extra, &c));
    EXPECT_FALSE(c.FindMember(nullptr, &type, &address, &extra, &c));

    cSpline spline;
    cSpline_Node* node = new cSpline_Node;
    spline.Nodes.Add(node);
    EXPECT_EQ(spline.Transform.GetParent(), &spline);
    // Levels 0 and 1 both name the direct owner, the node list. Counting upwards really starts at
    // 2, which reaches the spline, and going past the top gives null.
    EXPECT_EQ(node->GetAncestor(0), &spline.Nodes);
    EXPECT_EQ(node->GetAncestor(1), &spline.Nodes);
    EXPECT_EQ(node->GetAncestor(2), &spline);
    EXPECT_EQ(node->GetAncestor(3), nullptr);
}

TEST(Registration, IncompatibleTypeWarning) {
    // The recorder must exist before the first Mismatch is built, because the warning is logged
    // while members are registered and that happens once per class.
    LogRecorder log;
    Mismatch m;
    EXPECT_TRUE(log.Logged("Incompatible type used for \"int\" Mismatch::m_IntField : _cFloat"));
    EXPECT_FALSE(log.Logged("m_FloatField"));  // _cInt checks the size only
    EXPECT_TRUE(log.Logged("--------------------------------------------------\r\nClass engine warning!"));
    EXPECT_EQ(m.GetMemberCount(), 2);  // the member stays registered
}

TEST(Registration, RegisterKeepsFirstPrototypeAndGroupAndSkipsDotted) {
    Counted first;
    RegisterClass(&first, "Group A", "Registration_Keep", false);
    cClass* prototype = FindPrototype("Registration_Keep");
    ASSERT_NE(prototype, nullptr);
    // A repeated registration under the same name changes nothing: the prototype pointer and the
    // group "Group A" from the first call both stay.
    RegisterClass(&first, "Group B", "Registration_Keep", false);
    EXPECT_EQ(FindPrototype("Registration_Keep"), prototype);
    EXPECT_STREQ(FindOrCreateClassRecord("Registration_Keep")->Group.text, "Group A");

    cClassList<Counted> list;
    // A list class has a dotted name, here "cClassList.Counted", and registering it as a member
    // class leaves no prototype. RegisterPrototype does add one, so the null check has to come
    // before that call.
    RegisterMemberClass(&list, nullptr);
    EXPECT_EQ(FindPrototype("cClassList.Counted"), nullptr);
    RegisterPrototype(&list, nullptr);
    EXPECT_NE(FindPrototype("cClassList.Counted"), nullptr);
    EXPECT_EQ(FindPrototype("No such class"), nullptr);
}

TEST(Registration, BuiltInTypes) {
    RegisterBuiltInTypes();
    const char* names[] = {"_cFloat", "_cInt", "_cStr", "_cFloat2", "_cFloat3", "_cFloat4", "_cVec2i",
                           "_cVec3i", "_cColor", "_cBool", "_cBind", "_cSliderI", "_cSliderF",
                           "_cEditSliderI", "_cEditSliderF", "_cSliderRangedI", "_cSliderRangedF",
                           "_cSeparator", "_cImageFile", "_cModelFile", "_cAnimFile", "_cCameraFile",
                           "_cBspFile", "_cXmlFile", "_cSoundFile", "_cImageID", "_cLabel",
                           "cImageSwatchFile", "cColorEdit", "cTransform", "cSpline"};
    // Stops the build when a name is added or dropped without updating the number.
    static_assert(sizeof names / sizeof names[0] == 31);
    for (const char* n : names) {
        cClass* p = FindPrototype(n);
        // Ends the test at the first missing type, since the next line dereferences the prototype.
        ASSERT_NE(p, nullptr) << n;
        EXPECT_STREQ(p->GetClassName(), n);
    }
    EXPECT_NE(FindPrototype("cSpline_Node"), nullptr);  // registered by the spline
    EXPECT_NE(FindPrototype("cClassList.cSpline_Node"), nullptr);
}

TEST(Registration, InheritMembersGivesTheBaseElements) {
    DerivedColor d;
    cColorEdit c;
    // Only green changes, so the defaults 0.63, 0.63, 0.63, 1 become the saved text "0.630 0.500
    // 0.630 1.000". Copying the colour to c then makes both objects save equal members.
    d.m_Color.g = 0.5f;
    c.m_Color = d.m_Color;
    EXPECT_EQ(d.GetMemberCount(), 6);
    EXPECT_NE(d.GetMemberType(0), c.GetMemberType(0));  // own handler instances
    // The not-saved flag of the base member has to come across with the member itself.
    EXPECT_EQ(d.GetMemberRecord(1)->NotSaved, 1);
    std::string derived = class_tests::SaveText(d), base = class_tests::SaveText(c);
    EXPECT_NE(derived.find("<Color>0.630 0.500 0.630 1.000</Color>"), std::string::npos) << derived;
    // Cuts from the first line end to the last closing tag. The root tags carry the class names
    // and differ, so only the text between them can be compared.
    auto body = [](const std::string& t) { return t.substr(t.find('\n'), t.rfind("</") - t.find('\n')); };
    EXPECT_EQ(body(derived), body(base));
    // Inheriting links the two class records in both directions: the base lists the derived name
    // once and the derived record lists its base.
    cClassRecord* baseRecord = c.GetClassRecord();
    ASSERT_EQ(baseRecord->DerivedClasses.count, 1);
    EXPECT_STREQ(baseRecord->DerivedClasses[0].text, "DerivedColor");
    EXPECT_STREQ(d.GetClassRecord()->BaseClasses[0].text, "cColorEdit");
}

TEST(NameIndex, SortedCaseSensitiveLookup) {
    cNameIndex index;
    EXPECT_EQ(index.Find("x"), -1);
    const char* names[] = {"Settings", "alpha", "Zeta", "beta", "settings", "Alpha", "m", "B"};
    // Values are ten times the insertion position, so a lookup that returned a slot number instead
    // of the stored value would fail. The entry "Zeta" must give 20 wherever sorting puts it.
    for (int i = 0; i < 8; ++i) index.Add(names[i], i * 10);
    // A null name is ignored, which leaves the count at 8.
    index.Add(nullptr, 99);
    EXPECT_EQ(index.Count(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(index.Find(names[i]), i * 10) << names[i];
    EXPECT_EQ(index.Find("SETTINGS"), -1);
    EXPECT_EQ(index.Find(nullptr), -1);
    // Strictly ascending neighbours prove that the items are sorted and that no name occurs twice.
    for (int i = 1; i < index.Count(); ++i)
        EXPECT_LT(StrCmp(index.items[i - 1].name.text, index.items[i].name.text), 0);
}

TEST(Enums, TableOfOperations) {
    cEnum* e = FindOrCreateEnum("Enums_Table");
    EXPECT_EQ(FindOrCreateEnum("Enums_Table"), e);
    EXPECT_NE(FindOrCreateEnum("enums_table"), e);
    EXPECT_STREQ(e->EnumName.text, "Enums_Table");
    e->Add("A", 5);
    // Adding a name that exists replaces its value, so A goes from 5 to 7 and the count stays 1.
    e->Add("A", 7);
    EXPECT_EQ(e->GetCount(), 1);
    EXPECT_EQ(e->FindValue("A"), 7);
    EXPECT_STREQ(e->GetNameAt(0).text, "A");
    // A and B now share the value 7; looking up the name by value returns the earlier entry, A.
    e->Add("B", 7);
    e->Add("C", 3);
    EXPECT_STREQ(e->GetNameByValue(7).text, "A");
    // Unknown values and positions past the end give an empty name, not null, so callers can read
    // the text directly.
    EXPECT_STREQ(e->GetNameByValue(99).text, "");
    EXPECT_STREQ(e->GetNameAt(5).text, "");
    EXPECT_EQ(e->FindValue("a"), -1);
    EXPECT_EQ(e->GetFirstValue(), 7);
    // Clear drops the entries but keeps the enum's name; the first value of an empty enum is 0.
    e->Clear();
    EXPECT_EQ(e->GetCount(), 0);
    EXPECT_EQ(e->GetFirstValue(), 0);
    EXPECT_STREQ(e->EnumName.text, "Enums_Table");

    // A transform's index member keeps its value across a refill.
    cTransform t;
    t.ShowManipulator = 3;
    cEnum* m = FindOrCreateEnum("cTransform_Manipulator");
    cTransform other;  // its defaults clear and refill the list
    EXPECT_EQ(m->GetCount(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m->Values[i], i);
    EXPECT_STREQ(m->GetNameByValue(t.ShowManipulator).text, "Scale");
    EXPECT_NE(class_tests::SaveText(t).find("<ShowManipulator>Scale</ShowManipulator>"), std::string::npos);
}

TEST(Bindings, NewestFirstAndXmlExtensionIgnoringCase) {
    const std::string dirMade = testing_support::MakeTempDir("quil_bind");
    ASSERT_FALSE(dirMade.empty());
    const char* dir = dirMade.c_str();
    std::string file = std::string(dir) + "/counted.XML";
    {
        Counted saved;
        saved.A = 31;
        ASSERT_TRUE(saved.SaveFile(file.c_str()));
    }
    static Counted loaded, other;  // bound objects live until exit
    // The binding list is shared by the whole process, so the test measures growth from here
    // instead of expecting exactly two entries.
    int before = GetClassBindings().count;
    // A path ending in the xml extension, here in capitals, is taken as a file and loaded at once,
    // which is how A becomes 31. The directory path bound next fills Folder, leaves File empty and
    // loads nothing.
    BindObject("Loaded", &loaded, file.c_str());
    EXPECT_EQ(loaded.A, 31);
    BindObject("Other", &other, dir);
    EXPECT_EQ(other.A, 0);
    cList<cClassBinding>& list = GetClassBindings();
    ASSERT_EQ(list.count, before + 2);
    // New bindings go in at the front, so the later one, "Other", is entry 0.
    EXPECT_STREQ(list[0].Name.text, "Other");
    EXPECT_STREQ(list[0].Folder.text, dir);
    EXPECT_STREQ(list[0].File.text, "");
    EXPECT_STREQ(list[1].Name.text, "Loaded");
    EXPECT_STREQ(list[1].File.text, file.c_str());
    EXPECT_EQ(list[1].UndoPos, -1);
    EXPECT_EQ(list[1].Object, &loaded);
    // The file goes first because a directory can be removed only when it is empty.
    std::remove(file.c_str());
    std::remove(dir);
}

}  // namespace
