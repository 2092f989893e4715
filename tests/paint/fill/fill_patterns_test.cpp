// The fill pattern classes (base answers, class-wide parameters, members,
// containers) and the pattern list with its library folder.

#include "paint/fill/fill_patterns.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ClassEngine/slider_range.h"
#include "paint/fill/fill_pattern_library.h"
#include "paint/fill/fill_tool.h"
#include "tests/paint/program_folder.h"

namespace {

using namespace paint;

// The plain base class gives neutral answers: white with 0 in the fourth component, no colour of
// its own and no mapping to prepare. A pattern that overrides none of them answers the same.
TEST(FillPatterns, TheBaseAnswers) {
    BasicDistortion base;
    const float tex[2] = {3, 4};
    const comms::cVec4 c = base.Color({1, 2, 3}, {0, 0, 1}, tex);
    EXPECT_EQ(c, comms::cVec4(1, 1, 1, 0));
    EXPECT_STREQ(base.GetClassName(), "BasicDistortion");
    EXPECT_FALSE(base.HasColor());
    EXPECT_FALSE(base.PrepareMapping());

    GlobalModificator modifier;
    EXPECT_EQ(modifier.Evaluate({1, 2, 3}, {0, 1, 0}, tex), comms::cVec4(0, 0, 0, 0));
    float depth = 2.0f;
    // The depth is passed by reference. The base modifier must leave it at 2 even for a pattern
    // value of all ones.
    modifier.ModifyDepth(depth, {1, 1, 1, 1});
    EXPECT_EQ(depth, 2.0f);
}

TEST(FillPatterns, PositionDependenceByClass) {
    struct Case {
        // Owning the pattern makes a row movable but not copyable, so the loop below has to take
        // each row by reference.
        std::unique_ptr<BasicDistortion> pattern;
        bool depends;
    };
    Case cases[] = {
        {std::make_unique<BasicDistortion>(), false}, {std::make_unique<SimpleNoise>(), false},
        {std::make_unique<GaussianNoise>(), false},   {std::make_unique<FractalNoise>(), true},
        {std::make_unique<FractalNoise3>(), true},    {std::make_unique<SawShape>(), true},
        {std::make_unique<HexShape>(), true},         {std::make_unique<FractalWood3>(), true},
        {std::make_unique<CustomPattern>(), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.pattern->DependsOnPosition(), c.depends) << c.pattern->GetClassName();
}

// The slider record of a registered member.
const FloatSliderRange* SliderOf(BaseClass& object, const char* name) {
    // Registration comes first because the lookup by name goes through the registered members. The
    // cast is unchecked, so ask for members registered as float sliders. The result is null for an
    // unknown name or an entry without a slider record.
    object.RegisterMembers();
    MemberEntry* e = object.GetMemberEntryByName(name);
    return e ? static_cast<const FloatSliderRange*>(e->extra) : nullptr;
}

TEST(FillPatterns, EveryInstanceRestoresItsClassWideDefault) {
    struct Case {
        // Points at the static itself. The last two rows name the storage of FractalWood1 but
        // build FractalWood2 and FractalWood3, so they show that constructing a derived class also
        // restores the storage it inherits.
        float* value;
        float def;
        // The default held in the slider record, which need not equal the one that construction
        // and reset restore. For MaximumsPos they are 0.5 and 0.75, so the two columns can't be
        // merged.
        float third;
        const char* member;
        std::unique_ptr<BaseClass> (*make)();
    } cases[] = {
        {&FractalNoise4::EdgeThickness, 0.3f, 0.3f, "EdgeThickness", [] { return std::unique_ptr<BaseClass>(new FractalNoise4); }},
        {&StepsShape::RelativeWidth, 0.5f, 0.5f, "RelativeWidth", [] { return std::unique_ptr<BaseClass>(new StepsShape); }},
        {&SawShape::MaximumsPos, 0.75f, 0.5f, "MaximumsPos", [] { return std::unique_ptr<BaseClass>(new SawShape); }},
        {&RandSpheresShape::SpheresRandomShift, 0.5f, 0.5f, "SpheresRandomShift",
         [] { return std::unique_ptr<BaseClass>(new RandSpheresShape); }},
        {&FractalPores::PoresSize, 0.5f, 0.5f, "PoresSize", [] { return std::unique_ptr<BaseClass>(new FractalPores); }},
        {&FractalPimples::PimplesSize, 0.5f, 0.5f, "PimplesSize", [] { return std::unique_ptr<BaseClass>(new FractalPimples); }},
        {&FractalWood1::DistortionDegree, 0.25f, 0.25f, "DistortionDegree",
         [] { return std::unique_ptr<BaseClass>(new FractalWood2); }},
        {&FractalWood1::DistortionScale, 0.5f, 0.5f, "DistortionScale",
         [] { return std::unique_ptr<BaseClass>(new FractalWood3); }},
    };
    for (const Case& c : cases) {
        // This instance must outlive the second one, because the reset below runs on it and its
        // member table is read afterwards.
        std::unique_ptr<BaseClass> first = c.make();
        *c.value = 0.8f;
        std::unique_ptr<BaseClass> second = c.make();  // a second instance: the default again
        EXPECT_EQ(*c.value, c.def) << c.member;
        *c.value = 0.8f;
        first->ResetMembers(first.get());
        EXPECT_EQ(*c.value, c.def) << c.member;

        // One class-wide storage behind the member, a 0..1 slider shown unscaled.
        MemberEntry* e = first->GetMemberEntryByName(c.member);
        ASSERT_NE(e, nullptr) << c.member;
        // The entry comes from the first instance and the address is asked for the second. Both
        // lead to the same static, so the object passed in makes no difference.
        EXPECT_EQ(e->AddressIn(second.get()), c.value) << c.member;
        const FloatSliderRange* r = SliderOf(*first, c.member);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->minimum, 0.0f);
        EXPECT_EQ(r->maximum, 1.0f);
        EXPECT_EQ(r->defaultValue, c.third) << c.member;
        EXPECT_EQ(r->scale, 1.0f);
        EXPECT_EQ(r->flag, 0);
    }
}

TEST(FillPatterns, TheWoodParametersAreSharedByTheThreeWoodClasses) {
    // All three are built before anything is written. Constructing another one later would put the
    // shared value back to its default and wipe out the 0.9 set below.
    FractalWood1 one;
    FractalWood2 two;
    FractalWood3 three;
    for (BaseClass* b : {static_cast<BaseClass*>(&one), static_cast<BaseClass*>(&two), static_cast<BaseClass*>(&three)})
        b->RegisterMembers();
    BaseClass* handler = nullptr;
    void* address = nullptr;
    void* extra = nullptr;
    // The lookup returns its results through the three reference arguments. It has to be an
    // assertion, because the next line writes through the address, which starts as null.
    ASSERT_TRUE(three.FindMemberByName("DistortionDegree", handler, address, extra, &three));
    *static_cast<float*>(address) = 0.9f;
    EXPECT_EQ(FractalWood1::DistortionDegree, 0.9f);
    ASSERT_TRUE(two.FindMemberByName("DistortionDegree", handler, address, extra, &two));
    EXPECT_EQ(*static_cast<float*>(address), 0.9f);
    EXPECT_EQ(two.GetMemberCount(), 2);
    EXPECT_EQ(SimpleNoise().GetMemberCount(), 0);
    // The 0.9 sits in a static and would carry over into later tests of the same process. The
    // reset brings back 0.25.
    one.ResetMembers(&one);
}

TEST(FillPatterns, CustomPatternDefaultsResetAndMask) {
    CustomPattern p;
    EXPECT_EQ(p.ColorTexture, -1);
    EXPECT_EQ(p.BumpTexture, -1);
    EXPECT_EQ(p.MappingType, kCubeMapping);
    EXPECT_EQ(p.EdgeContrast, 0.75f);
    EXPECT_TRUE(p.HasColor());

    p.RegisterMembers();
    const char* order[] = {"DeletePattern", "Name",          "ColorTexture", "BumpTexture", "MappingType",
                           "EdgeContrast",  "RotationAngle", "U_shift",      "V_shift"};
    ClassRecord* record = p.GetClassRecord();
    // The class record lists all nine members whatever the mapping type, while GetMemberCount and
    // GetMemberName below work on the shown ones: six for cube mapping, eight for UV mapping. The
    // loop needs the exact count before it indexes the record.
    ASSERT_EQ(record->MemberCount(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(record->Member(i)->name, order[i]);

    // Cube mapping shows the edge contrast, UV mapping the rotation and shifts.
    auto shown = [&p] {
        std::string names;
        // Each name is followed by a space, so the expected strings end in one too.
        for (int i = 0; i < p.GetMemberCount(); ++i) names += std::string(p.GetMemberName(i)) + " ";
        return names;
    };
    EXPECT_EQ(shown(), "DeletePattern Name ColorTexture BumpTexture MappingType EdgeContrast ");
    p.MappingType = kUVMapping;
    EXPECT_EQ(p.GetMemberMask(), 1);
    EXPECT_EQ(shown(), "DeletePattern Name ColorTexture BumpTexture MappingType RotationAngle U_shift V_shift ");

    p.Name.Set("Bricks");
    p.colourFileName.Set("a.png");
    p.ColorTexture = 4;
    p.EdgeContrast = 0.1f;
    p.RotationAngle = 90.0f;
    p.V_shift = 0.5f;
    // The reset keeps what identifies the pattern, its name and its picture file, and returns the
    // rest to the defaults. Name is a registered member and still survives. MappingType was left
    // at UV mapping above, so its return to cube mapping is a real change.
    p.ResetMembers(&p);
    EXPECT_STREQ(p.Name.c_str(), "Bricks");
    EXPECT_STREQ(p.colourFileName.c_str(), "a.png");
    EXPECT_EQ(p.MappingType, kCubeMapping);
    EXPECT_EQ(p.ColorTexture, -1);
    EXPECT_EQ(p.EdgeContrast, 0.75f);
    EXPECT_EQ(p.RotationAngle, 0.0f);
    EXPECT_EQ(p.V_shift, 0.0f);
}

TEST(FillPatterns, ThePatternPointerAndListContainers) {
    ClassPtr<BasicDistortion> ptr;
    EXPECT_STREQ(ptr.GetClassName(), "ClassPtr.BasicDistortion");
    EXPECT_STREQ(ptr.GetMemberName(0), "NULL");
    // An unknown class name gives -1 and leaves the pointer empty, where a successful creation
    // gives the index 0.
    EXPECT_EQ(ptr.CreateMemberByClassName("NoSuchPattern", &ptr), -1);
    EXPECT_EQ(ptr.Get(), nullptr);
    {
        // The probe is gone at the end of this block, so the creation by name below can't depend
        // on it being alive.
        FractalNoise probe;
        BaseClass::RegisterPrototype(&probe, nullptr);
    }
    EXPECT_EQ(ptr.CreateMemberByClassName("FractalNoise", &ptr), 0);
    ASSERT_NE(ptr.Get(), nullptr);
    EXPECT_STREQ(ptr.Get()->GetClassName(), "FractalNoise");
    EXPECT_EQ(ptr.Get()->parent, &ptr);
    ClassArray<BasicDistortion> list;
    EXPECT_STREQ(list.GetClassName(), "ClassArray.BasicDistortion");
}

// The pattern list with its folder, in a write folder of its own.
class PatternLibrary : public paint_testing::ProgramFolderTest {
protected:
    // The base set-up comes first because it provides the folder the library works in. The count
    // is taken right after the lists are built, before a test adds its own patterns, and so is
    // also the index of the first custom one.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        InitPatternsAndLists();
        builtIn = FillPatternList().Count();
    }
    // The pattern list outlives the test. Its additions are taken off from the end, so the
    // built-in patterns keep their places, and then the labels are rebuilt to match the shortened
    // list.
    void TearDown() override {
        while (FillPatternList().Count() > builtIn) FillPatternList().RemoveMember(FillPatternList().Count() - 1);
        BuildDistortionList();
        ProgramFolderTest::TearDown();
    }
    // A value without an entry has a null name, from which no std::string may be built, hence the
    // substitute text.
    static std::string Label(int value) {
        Enumerator* e = EnumeratorRegistry::GetOrCreate("DISTORTION_TYPE");
        const char* name = e->GetNameOfValue(value);
        return name ? name : "(none)";
    }
    // The pattern goes into the list as a raw pointer. The caller may go on editing it through the
    // result as long as it stays in the list.
    CustomPattern* AddCustom(const char* name) {
        auto* p = new CustomPattern();
        p->Name.Set(name);
        FillPatternList().Add(p);
        return p;
    }
    int builtIn = 0;
};

TEST_F(PatternLibrary, ListsTheBuiltInPatternsThenTheCustomOnes) {
    ASSERT_EQ(builtIn, 16);  // no library files in this folder
    BuildDistortionList();
    Enumerator* e = EnumeratorRegistry::GetOrCreate("DISTORTION_TYPE");
    // Value 0 for no pattern, 1 to 16 for the built-in ones and one closing entry make 18. A
    // pattern at list index i therefore has the value i + 1.
    ASSERT_EQ(e->GetCount(), 18);
    EXPECT_EQ(Label(0), "NO_DISTORTION");
    EXPECT_EQ(Label(1), "SimpleNoise");
    EXPECT_EQ(Label(10), "FractalNoise");
    EXPECT_EQ(Label(16), "FractalWood3");
    EXPECT_EQ(Label(17), "CUSTOM_DISTORTION");
    EXPECT_STREQ(EnumeratorRegistry::GetOrCreate("MTL_MAPTYPE")->GetNameOfValue(1), "UV-MAPPING");
    EXPECT_STREQ(EnumeratorRegistry::GetOrCreate("FGRTYPE")->GetNameOfValue(2), "FADE_GRADIENT");
    EXPECT_STREQ(EnumeratorRegistry::GetOrCreate("FGRSHAPE")->GetNameOfValue(1), "GR_SPHERICAL");

    // Unnamed patterns are numbered among themselves, so the third one added becomes #2, not #3.
    // The closing entry moves from 17 to 20 to make room.
    AddCustom("");
    AddCustom("Bricks");
    AddCustom("");
    BuildDistortionList();
    EXPECT_EQ(Label(17), "#Custom #1");
    EXPECT_EQ(Label(18), "#Custom: Bricks");
    EXPECT_EQ(Label(19), "#Custom #2");
    EXPECT_EQ(Label(20), "CUSTOM_DISTORTION");

    // Files are named after the list index in four digits, so the first custom pattern behind the
    // 16 built-in ones goes to 0016.xml.
    SavePatternLibrary();
    for (const char* f : {"0016.xml", "0017.xml", "0018.xml"})
        EXPECT_TRUE(testing_support::PathExists(dir + "/FillPatterns/" + f)) << f;
    // Removing the second renumbers the third at the next save; other files
    // of the mask go, files of other names stay.
    testing_support::PutFile(dir, "FillPatterns/stray.xml", "<x/>");
    testing_support::PutFile(dir, "FillPatterns/notes.txt", "keep");
    // Index 17 is Bricks. The unnamed pattern behind it moves down from 18 to 17, and the next
    // save has to write it as 0017.xml and drop 0018.xml.
    FillPatternList().RemoveMember(17);
    SavePatternLibrary();
    EXPECT_TRUE(testing_support::PathExists(dir + "/FillPatterns/0016.xml"));
    EXPECT_TRUE(testing_support::PathExists(dir + "/FillPatterns/0017.xml"));
    EXPECT_FALSE(testing_support::PathExists(dir + "/FillPatterns/0018.xml"));
    EXPECT_FALSE(testing_support::PathExists(dir + "/FillPatterns/stray.xml"));
    EXPECT_TRUE(testing_support::PathExists(dir + "/FillPatterns/notes.txt"));
}

TEST_F(PatternLibrary, LoadsSavedPatternsAndSkipsWhatItCannotRead) {
    CustomPattern* saved = AddCustom("Bark");
    saved->MappingType = kUVMapping;
    saved->RotationAngle = 45.0f;
    SavePatternLibrary();
    const std::string text = testing_support::ReadFile(dir + "/FillPatterns/0016.xml");
    ASSERT_NE(text.find("Bark"), std::string::npos);
    // Taken out again so that the Bark found after loading can only come from its file.
    FillPatternList().RemoveMember(16);

    // A second file with an unknown member and a broken third file.
    std::string other = text;
    other.replace(other.find("Bark"), 4, "Moss");
    // The last closing tag belongs to the root element, so text inserted before it becomes the
    // root's last child.
    const size_t close = other.rfind("</");
    ASSERT_NE(close, std::string::npos);
    other.insert(close, "<NoSuchMember>5</NoSuchMember>");
    testing_support::PutFile(dir, "FillPatterns/0017.xml", other);
    testing_support::PutFile(dir, "FillPatterns/0018.xml", "<CustomPattern><Name>cut");

    LoadPatternLibrary();
    // The broken file counts as well: it yields a pattern with default values, so the files behind
    // it would keep their indices.
    ASSERT_EQ(FillPatternList().Count(), builtIn + 3);
    auto* bark = dynamic_cast<CustomPattern*>(FillPatternList()[16]);
    auto* moss = dynamic_cast<CustomPattern*>(FillPatternList()[17]);
    auto* broken = dynamic_cast<CustomPattern*>(FillPatternList()[18]);
    ASSERT_TRUE(bark && moss && broken);
    EXPECT_STREQ(bark->Name.c_str(), "Bark");
    EXPECT_EQ(bark->MappingType, kUVMapping);
    EXPECT_EQ(bark->RotationAngle, 45.0f);
    EXPECT_EQ(bark->ColorTexture, -1);  // no pictures: the ids stay -1
    EXPECT_STREQ(moss->Name.c_str(), "Moss");
    EXPECT_EQ(moss->RotationAngle, 45.0f);
    EXPECT_EQ(broken->MappingType, kCubeMapping);
    EXPECT_EQ(broken->EdgeContrast, 0.75f);
    EXPECT_EQ(broken->parent, &FillPatternList());
    // The unreadable file is kept aside, where no save reaches it.
    EXPECT_TRUE(testing_support::PathExists(dir + "/FillPatterns/0018.xml.bad"));
    EXPECT_FALSE(testing_support::PathExists(dir + "/FillPatterns/0018.xml"));
    // Three patterns are in the list, so this save writes a new 0018.xml for the default one. The
    // copy set aside must keep its bytes.
    SavePatternLibrary();
    EXPECT_EQ(testing_support::ReadFile(dir + "/FillPatterns/0018.xml.bad"), "<CustomPattern><Name>cut");
    EXPECT_TRUE(testing_support::PathExists(dir + "/FillPatterns/0018.xml"));
}

TEST_F(PatternLibrary, AFailedWriteRemovesNothing) {
    AddCustom("Kept");
    AddCustom("Blocked");
    // The list ends at index 17, so this file belongs to no pattern and a complete save would
    // delete it.
    testing_support::PutFile(dir, "FillPatterns/0018.xml", "<CustomPattern><Name>Old</Name></CustomPattern>");
    // A folder in the place of the second file makes its write fail.
    testing_support::PutFile(dir, "FillPatterns/0017.xml/inside", "x");
    SavePatternLibrary();
    // The first file is written although the second fails. The failure holds back the deletion of
    // leftovers, not the other writes.
    EXPECT_NE(testing_support::ReadFile(dir + "/FillPatterns/0016.xml").find("Kept"), std::string::npos);
    EXPECT_TRUE(testing_support::PathExists(dir + "/FillPatterns/0018.xml"));
    testing_support::RemoveTree(dir + "/FillPatterns/0017.xml");
    SavePatternLibrary();  // complete now: the leftover goes
    EXPECT_NE(testing_support::ReadFile(dir + "/FillPatterns/0017.xml").find("Blocked"), std::string::npos);
    EXPECT_FALSE(testing_support::PathExists(dir + "/FillPatterns/0018.xml"));
}

TEST_F(PatternLibrary, LongNamesAreCutToTheLabel) {
    AddCustom(std::string(600, 'n').c_str());
    BuildDistortionList();
    const std::string label = Label(17);
    // The label holds 511 characters: the prefix takes 9 and leaves 502 of the 600 letters.
    EXPECT_EQ(label.size(), 511u);
    EXPECT_EQ(label.substr(0, 9), "#Custom: ");
}

}  // namespace
