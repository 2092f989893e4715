// The options record's member table and the Main section's start values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ClassEngine/slider_range.h"
#include "tests/support/fake_programs.h"
#include "tests/support/recording_hooks.h"
#include "tests/support/temp_files.h"
#include "ui/options/app_options.h"
#include "ui/options/option_values.h"

namespace {

using ui::AppOptions;

// Checks the options record through its member table: which members it holds, in what order, which
// section bit, value handler and extra each one carries, and what values they start with. The
// helpers register the members on the global ui::Options() object before they search, so the tests
// share one class record and the static variables bound to it. Tests that change this shared
// state, by registering another instance, narrowing the section mask or setting PATH, put it back
// before they end, because the others read it too.
ClassRecord* Record() {
    ui::Options().RegisterMembers();
    return ui::Options().GetClassRecord();
}

// Linear search by exact name, giving the first match or nullptr. It goes through Record(), so
// each lookup also binds the members to the global object again. The name must not be null:
// comparing a std::string with a null pointer is undefined, which is why the two readers below
// test for it first.
MemberEntry* Entry(const char* name) {
    ClassRecord* r = Record();
    for (int i = 0; i < r->MemberCount(); ++i)
        if (std::string(r->Member(i)->name) == name) return r->Member(i);
    return nullptr;
}

// The value an int-like (int, enumerated, colour) or bool member binds, read
// through the member table; false when no member of that name and kind.
bool IntMember(const char* name, int* out) {
    MemberEntry* e = name ? Entry(name) : nullptr;
    // The cast also accepts handlers derived from _int, so one reader serves several kinds:
    // MainColor (_color) and BorderEdgesWidth (CtrlISlider) both pass here. On failure *out is
    // left as it was.
    if (!e || !dynamic_cast<_int*>(e->handler)) return false;
    *out = *static_cast<int*>(e->AddressIn(&ui::Options()));
    return true;
}
bool BoolMember(const char* name, bool* out) {
    MemberEntry* e = name ? Entry(name) : nullptr;
    // Bools are read below as one byte, where any nonzero value counts as true. As in IntMember, a
    // refused name leaves *out untouched.
    if (!e || !dynamic_cast<_bool*>(e->handler)) return false;
    *out = *static_cast<uint8_t*>(e->AddressIn(&ui::Options())) != 0;
    return true;
}

// Position in the table, or -1. The tests use it for neighbours as IndexOf(a) + 1 == IndexOf(b).
// Two missing names do not pass by accident, since -1 + 1 is 0 and not -1; a missing first name
// would match only a second one at position 0.
int IndexOf(const char* name) {
    ClassRecord* r = Record();
    for (int i = 0; i < r->MemberCount(); ++i)
        if (std::string(r->Member(i)->name) == name) return i;
    return -1;
}

// A member counts once if its mask shares any bit with the argument. Because each member carries a
// single bit, as the first test checks, the counts of different sections never overlap.
int CountInSection(int bit) {
    ClassRecord* r = Record();
    int n = 0;
    for (int i = 0; i < r->MemberCount(); ++i)
        if (r->Member(i)->mask & bit) ++n;
    return n;
}

TEST(AppOptionsTable, MainSectionMembersInOrderWithOneBitEach) {
    // Has to exist before Record() runs, so that a box raised while the members are registered is
    // caught.
    testing_support::RecordingHooks hooks;  // a type mismatch would show a box
    ClassRecord* r = Record();
    ASSERT_NE(r, nullptr);
    // Together with the two other large sections this accounts for the table: 45 + 46 + 122 = 213,
    // and the six members with a section bit of their own make 219.
    EXPECT_EQ(CountInSection(ui::kSectionMain), 122);
    EXPECT_EQ(IndexOf("ViewBias"), -1) << "a pen-panel setting of the run, not an option of the files";
    for (int i = 0; i < r->MemberCount(); ++i) {
        const int m = r->Member(i)->mask;
        // m & (m - 1) clears the lowest set bit, so it is 0 for a single bit (8 & 7) and not for
        // two (12 & 11 = 8). Zero would pass that half as well, hence m > 0, which also refuses a
        // mask of -1.
        EXPECT_TRUE(m > 0 && (m & (m - 1)) == 0) << r->Member(i)->name;
        EXPECT_STREQ(r->Member(i)->ownerClass, "AppOptions");
    }
    const int first = IndexOf("PenInterface::DisplaceObject");
    // Stops the test here if the anchor is missing, as the loop below would otherwise ask for
    // Member(-1).
    ASSERT_GE(first, 0);
    const std::vector<const char*> order = {"PenInterface::DisplaceObject", "TBN_Normalisation",
                                            "NormalsCalculationMethod", "FlipPtexQuads", "ShowFocalShift"};
    for (size_t k = 0; k < order.size(); ++k) EXPECT_STREQ(r->Member(first + int(k))->name, order[k]);
    // Only the relative order counts here; the lines that add 1 demand direct neighbours, so a
    // member inserted between such a pair fails them.
    EXPECT_LT(IndexOf("PenInterface::DontUseAnphaAtAll"), IndexOf("SymmSnapValue"));
    EXPECT_EQ(IndexOf("GeneralPen::Color.z") + 1, IndexOf("GeneralPen::Color2.x"));
    EXPECT_EQ(IndexOf("PickVertMode2") + 1, IndexOf("CurPreset"));
    EXPECT_EQ(IndexOf("CurrentLayerWarning"), -1) << "the warning's switch lives for the run only";
    EXPECT_EQ(IndexOf("CurPreset") + 1, IndexOf("PresSets"));
    EXPECT_EQ(IndexOf("PresSets") + 1, IndexOf("ToolPresets"));
    EXPECT_EQ(IndexOf("ToolPresets") + 1, IndexOf("RecentFiles"));
    EXPECT_EQ(IndexOf("CamRotSpeed") + 1, IndexOf("SlidersStates"));
    EXPECT_EQ(IndexOf("SlidersStates") + 1, IndexOf("FoldersStates"));
    EXPECT_EQ(IndexOf("FoldersStates") + 1, IndexOf("RareGrid"));
    EXPECT_EQ(IndexOf("RecentFiles") + 1, IndexOf("WPos"));
    EXPECT_EQ(IndexOf("WPos") + 1, IndexOf("HotKeys"));
    // HotKeys closes the table, so a member registered after it fails this line.
    EXPECT_EQ(IndexOf("HotKeys"), r->MemberCount() - 1);
    // Entry 2 of the channel switches is no member.
    EXPECT_GE(IndexOf("EnableChannels[1]"), 0);
    EXPECT_EQ(IndexOf("EnableChannels[2]"), -1);
    EXPECT_EQ(IndexOf("EnableChannels[1]") + 1, IndexOf("EnableChannels[3]"));
    // The streamed text is evaluated only when the expectation fails, so boxes[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(hooks.boxes.empty()) << hooks.boxes[0].text;
}

// Ties positions to sections. The limits follow from the counts: 45 auxiliary members fill 0 to
// 44, 46 theme members fill 45 to 90, and the main run starts at 91. Adding a member to an early
// run shifts every later position.
TEST(AppOptionsTable, SectionCountsAndRuns) {
    ClassRecord* r = Record();
    EXPECT_EQ(CountInSection(ui::kSectionAux), 45);
    EXPECT_EQ(CountInSection(ui::kSectionTheme), 46);
    EXPECT_EQ(r->MemberCount(), 219);
    // Runs: Auxiliary, then Theme, then Main.
    EXPECT_STREQ(r->Member(0)->name, "ExtrudeMaskBothSides");
    EXPECT_STREQ(r->Member(36)->name, "ItemtestPath");
    EXPECT_STREQ(r->Member(37)->name, "Points[0]");
    EXPECT_STREQ(r->Member(44)->name, "Points[7]");
    EXPECT_STREQ(r->Member(45)->name, "TopBackgroundColor1");
    EXPECT_STREQ(r->Member(90)->name, "ControlsWithGradient");
    EXPECT_STREQ(r->Member(91)->name, "PenInterface::DisplaceObject");
    for (int i = 0; i < r->MemberCount(); ++i) {
        const std::string name = r->Member(i)->name;
        int expected = i < 45 ? ui::kSectionAux : i < 91 ? ui::kSectionTheme : ui::kSectionMain;
        // The run gives the default and the names below override it. These six members sit inside
        // the main run but carry other bits, so a load or save limited to the main section does
        // not count them as its own.
        if (name == "CurPreset" || name == "PresSets") expected = ui::kSectionPresets;
        if (name == "ToolPresets") expected = ui::kSectionToolPresets;
        if (name == "HotKeys") expected = ui::kSectionHotKeys;
        if (name == "WPos") expected = ui::kSectionWindows;
        if (name == "Navi") expected = ui::kSectionNavigation;
        EXPECT_EQ(r->Member(i)->mask, expected) << r->Member(i)->name;
    }
    // The saved points are record fields; the second eight are no members.
    MemberEntry* p7 = Entry("Points[7]");
    // A member that is not static is found relative to the object passed in, so the same entry
    // resolves to points[7] of the local object and not to a shared variable.
    EXPECT_FALSE(p7->isStatic);
    AppOptions o;
    EXPECT_EQ(p7->AddressIn(&o), &o.points[7]);
    EXPECT_EQ(IndexOf("Points[8]"), -1);
    EXPECT_STREQ(Entry("UseBackgrImage")->handler->GetClassName(), "_index");
    EXPECT_STREQ(Entry("SkyBoxImage")->handler->GetClassName(), "_TextureID");
    EXPECT_STREQ(Entry("HintsColor")->handler->GetClassName(), "_color");
}

// The counts below add up to 211 of the 219 members; the other eight have handlers that this test
// does not name. A new option of a listed type needs its count raised here and its section's count
// raised above.
TEST(AppOptionsTable, ValueTypeCounts) {
    ClassRecord* r = Record();
    std::map<std::string, int> counts;
    // operator[] starts an unknown name at zero, so a handler class that no member uses reads as 0
    // below and fails its comparison.
    for (int i = 0; i < r->MemberCount(); ++i) ++counts[r->Member(i)->handler->GetClassName()];
    EXPECT_EQ(counts["_bool"], 65);
    EXPECT_EQ(counts["_int"], 26);
    EXPECT_EQ(counts["_index"], 10);
    EXPECT_EQ(counts["CtrlISlider"], 1);
    EXPECT_EQ(counts["_float"], 60);
    EXPECT_EQ(counts["CtrlFSlider"], 3);
    EXPECT_EQ(counts["_color"], 31);
    EXPECT_EQ(counts["_TextureID"], 3);
    EXPECT_EQ(counts["_str"], 2);
    EXPECT_EQ(counts["SavedPoint"], 8);
    // "ImgPath" and "RecentFiles" share the handler of string arrays.
    EXPECT_EQ(counts["ClassArray._str"], 2);
}

TEST(AppOptionsTable, ValueTypesStaticBindingAndExtras) {
    struct Case {
        const char* name;
        const char* handler;
        const char* enumName;  // null: no enumerator extra
    };
    const Case cases[] = {
        {"PenInterface::DisplaceObject", "_bool", nullptr},
        {"TBN_Normalisation", "_index", "TBNNORM"},
        {"WHEEL_ACTION", "_index", "WHEEL_ACTION_ENUM"},
        {"MainColor", "_color", nullptr},
        {"NearPlane", "_float", nullptr},
        {"PivotType", "_int", nullptr},
        {"EditorPath", "_str", nullptr},
        {"MeshViewQuality", "_int", "MESH_VIEW_QUALITY"},
        {"EnvMap", "_TextureID", nullptr},
        {"BorderEdgesWidth", "CtrlISlider", nullptr},
        {"PenSensivity", "CtrlFSlider", nullptr},
        {"M3D_ActivationKey", "_index", "M3D_KEYS"},
        {"GeneralPen::PenRadius", "_float", nullptr},
        {"MessagesColor", "_color", nullptr},
    };
    for (const Case& c : cases) {
        MemberEntry* e = Entry(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_STREQ(e->handler->GetClassName(), c.handler) << c.name;
        // Static members are bound to variables outside the record, which lets the checks below
        // ask for their address without an object.
        EXPECT_TRUE(e->isStatic) << c.name;
        if (c.enumName) {
            ASSERT_NE(e->extra, nullptr) << c.name;
            // Compares pointers, not contents: the extra has to be the very enumerator the
            // registry hands out for that name. MeshViewQuality shows that a plain _int can carry
            // one too.
            EXPECT_EQ(e->extra, EnumeratorRegistry::GetOrCreate(c.enumName)) << c.name;
        }
    }
    // A static member ignores the object argument, so null is enough. Color2.y is element 1 of the
    // array, after x at 0.
    EXPECT_EQ(Entry("PenSensivity")->AddressIn(nullptr), &ui::opt::PenSensivity);
    EXPECT_EQ(Entry("GeneralPen::Color2.y")->AddressIn(nullptr), &ui::opt::GeneralPen.Color2[1]);

    // The cast is unchecked; what extra points to depends on the handler. The table above has
    // already confirmed CtrlISlider for this name, and the CtrlFSlider members below carry a
    // FloatSliderRange instead.
    auto* ir = static_cast<IntSliderRange*>(Entry("BorderEdgesWidth")->extra);
    ASSERT_NE(ir, nullptr);
    EXPECT_EQ(ir->minimum, 5);
    EXPECT_EQ(ir->maximum, 200);
    EXPECT_EQ(ir->defaultValue, 64);
    struct Slider {
        const char* name;
        float minimum, maximum;
    };
    for (const Slider& s : {Slider{"PenSensivity", 0.0f, 2.0f}, Slider{"CamZoomSpeed", 0.1f, 5.0f},
                            Slider{"CamRotSpeed", 0.1f, 5.0f}}) {
        auto* fr = static_cast<FloatSliderRange*>(Entry(s.name)->extra);
        ASSERT_NE(fr, nullptr) << s.name;
        EXPECT_FLOAT_EQ(fr->minimum, s.minimum);
        EXPECT_FLOAT_EQ(fr->maximum, s.maximum);
        EXPECT_FLOAT_EQ(fr->defaultValue, 1.0f);
        EXPECT_FLOAT_EQ(fr->scale, 1.0f);
        EXPECT_EQ(fr->flag, 0);
    }
    // Each slider member has a handler of its own.
    EXPECT_NE(Entry("CamZoomSpeed")->handler, Entry("CamRotSpeed")->handler);
}

// Every AppOptions shares one class record and the static arrays. Registering another instance
// must add no members and only change which object those arrays name as their parent.
TEST(AppOptionsTable, SecondInstanceOnlyRebindsParents) {
    const int before = Record()->MemberCount();
    {
        AppOptions second;
        EXPECT_EQ(second.GetClassRecord(), Record());
        second.RegisterMembers();  // Record() above re-bound them to the global object
        EXPECT_EQ(ui::opt::RecentFiles().parent, &second);
        EXPECT_EQ(second.GetClassRecord()->MemberCount(), before);
        // Creating an instance makes the new object the parent in turn. The caller owns it and
        // deletes it.
        BaseClass* made = second.CreateInstance();
        EXPECT_EQ(ui::opt::ImgPath().parent, made);
        delete made;
    }
    // Both second and made are gone by now. Registering the global object again makes it the
    // parent of the shared arrays, so that none of them keeps naming a destroyed object.
    ui::Options().RegisterMembers();
    EXPECT_EQ(ui::opt::RecentFiles().parent, &ui::Options());
    EXPECT_EQ(Record()->MemberCount(), before);
}

TEST(AppOptionsTable, EnumeratorsFilledByTheRecord) {
    // Called for its effect: registering the members fills the enumerators looked up below.
    Record();
    Enumerator* penmsg = EnumeratorRegistry::GetOrCreate("PENMSG");
    ASSERT_EQ(penmsg->GetCount(), 8);
    EXPECT_STREQ(penmsg->GetName(0), "NOTHING");
    EXPECT_STREQ(penmsg->GetName(7), "ShowPenPressure");
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("TBNNORM")->GetValueByName("DontNormalize"), 2);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("NORMMETHOD")->GetCount(), 2);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("BGIMAGEUSAGE")->GetCount(), 3);
}

// The object's own member count honours the section mask, whereas the class record's MemberCount()
// covers the whole table. A mask of -1 has all bits set, so every member passes it.
TEST(AppOptionsTable, MemberMaskFollowsTheSection) {
    AppOptions& o = ui::Options();
    o.RegisterMembers();
    EXPECT_EQ(o.GetMemberMask(), -1);
    const int all = o.GetMemberCount();
    ui::SetOptionsSectionMask(ui::kSectionMain);
    EXPECT_EQ(o.GetMemberCount(), 122);
    ui::SetOptionsSectionMask(ui::kSectionHotKeys);
    EXPECT_EQ(o.GetMemberCount(), 1);
    // The mask is set through a free function and outlives this test; left narrowed, it would hide
    // members from whatever runs next.
    ui::SetOptionsSectionMask(-1);
    EXPECT_EQ(o.GetMemberCount(), all);
}

// Reads start values from shared static variables, so a test that changes one of these options
// without restoring it could make this one fail.
TEST(AppOptionsValues, StartValuesAndLookupsByName) {
    AppOptions fresh;  // the constructor sets the light
    struct F {
        const char* name;
        float value;
    };
    for (const F& f : {F{"NearPlane", 1.0f}, F{"SymmSnapValue", 0.4f}, F{"LightDirX", -0.450733f},
                       F{"LightDirY", -0.013461f}, F{"LightDirZ", 0.602237f}, F{"LightAmbient", 0.0f},
                       F{"PenSensivity", 1.0f}, F{"GeneralPen::PenRadius", 5.0f},
                       F{"GeneralPen::DeepDegree", 0.5f}, F{"GeneralPen::Color.y", 0.8f}}) {
        // Begins at a value that no row expects, so a lookup that reports success without writing
        // is noticed. The -7 in the integer loop serves the same end.
        float v = -1;
        ASSERT_TRUE(ui::OptionFloatByName(f.name, &v)) << f.name;
        EXPECT_FLOAT_EQ(v, f.value) << f.name;
    }
    struct I {
        const char* name;
        int value;
    };
    // Colours with a full top byte do not fit a positive int. The cast keeps their bits, so
    // 0xFF0000FF is compared as -16776961; the InterfaceColor1 check casts the other way.
    for (const I& i : {I{"PivotType", 0}, I{"UsingProcessors", 32}, I{"CTRL_WHEEL_ACTION", 1},
                       I{"SHIFT_WHEEL_ACTION", 3}, I{"BorderEdgesWidth", 64}, I{"ModelsIconSize", 2},
                       I{"GridStepsCount", 10}, I{"MainColor", int(0xFF40CC40)},
                       I{"PenShapeColorWithCTRL", int(0xFF0000FF)}, I{"PickVertMode2", 1}}) {
        int v = -7;
        ASSERT_TRUE(IntMember(i.name, &v)) << i.name;
        EXPECT_EQ(v, i.value) << i.name;
    }
    float autosave = 0;
    ASSERT_TRUE(ui::OptionFloatByName("AutosaveTime", &autosave));
    EXPECT_FLOAT_EQ(autosave, 15.0f);
    int n = 0;
    ASSERT_TRUE(IntMember("NumAutosaves", &n));
    EXPECT_EQ(n, 3);
    ASSERT_TRUE(IntMember("InterfaceColor1", &n));
    EXPECT_EQ(uint32_t(n), 0xFF373737u);
    float adjust = 0;
    ASSERT_TRUE(ui::OptionFloatByName("QuickpanelAdjustment", &adjust));
    EXPECT_FLOAT_EQ(adjust, 1.38f);
    bool b = false;
    ASSERT_TRUE(BoolMember("ShowHints", &b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(BoolMember("Autosave", &b));
    EXPECT_FALSE(b);
    ASSERT_TRUE(BoolMember("UseMultiCore", &b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(BoolMember("SwapYZ", &b));
    EXPECT_FALSE(b);
    // Wrong kind or unknown name: no answer.
    float f = 0;
    int i = 0;
    EXPECT_FALSE(ui::OptionFloatByName("PivotType", &f));
    EXPECT_FALSE(IntMember("NoSuchOption", &i));
    EXPECT_FALSE(BoolMember("EditorPath", &b));
    EXPECT_FALSE(BoolMember(nullptr, &b));
    // DefaultEditorPath() looks at PATH when called, so this holds while PATH is what it was when
    // the option got its value. The next test must therefore restore it.
    EXPECT_EQ(ui::opt::EditorPath().c_str(), ui::opt::DefaultEditorPath());
}

// The picture editor a fresh set of options starts: the first of the known
// editors that the PATH holds, in their order; none at all gives "".
TEST(AppOptionsValues, TheEditorIsAPictureEditorOnThePath) {
    const char* saved = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer getenv returned, which is
    // null when PATH is unset.
    const std::string savedPath = saved ? saved : "";
    const std::string a = testing_support::MakeTempDir("quil_editors_a");
    const std::string b = testing_support::MakeTempDir("quil_editors_b");
    testing_support::WriteFakeProgram(a + "/krita", a + "/record");
    testing_support::WriteFakeProgram(b + "/gimp", b + "/record");
    testing_support::PutFile(b, "pinta", "not a program");  // not executable
    setenv("PATH", (a + ":" + b).c_str(), 1);
    // The order of the known editors outranks the order of the folders: krita lies in the first
    // folder of PATH, yet gimp from the second is chosen.
    EXPECT_EQ(ui::opt::DefaultEditorPath(), b + "/gimp");
    setenv("PATH", a.c_str(), 1);
    EXPECT_EQ(ui::opt::DefaultEditorPath(), a + "/krita");
    // A folder that does not exist is simply passed over, leaving no editor.
    setenv("PATH", (b + "/none").c_str(), 1);
    EXPECT_EQ(ui::opt::DefaultEditorPath(), "");
    setenv("PATH", savedPath.c_str(), 1);
    testing_support::RemoveTree(a);
    testing_support::RemoveTree(b);
}

TEST(AppOptionsValues, SavedPointsAreRecordFields) {
    AppOptions o;
    o.points[3].y = 2.5f;
    // The new object comes back as a base pointer and belongs to the test, which deletes it below.
    ui::SavedPoint* copy = static_cast<ui::SavedPoint*>(o.points[3].CreateInstance());
    EXPECT_TRUE(o.points[3].CopyTo(copy, false));
    EXPECT_FLOAT_EQ(copy->y, 2.5f);
    EXPECT_EQ(copy->GetMemberCount(), 3);
    delete copy;
}

}  // namespace
