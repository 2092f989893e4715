/*
 * Checks the variables a surface shader brings along: how they are loaded from its Variables.xml,
 * turned into defines, sent as constants, shown in a dialog and saved again. The SurfaceShader
 * tests write such files into a temporary program folder and let VoxShaderParams load and bind
 * against a recording renderer, whose requests and constants are then compared. The ShaderVariable
 * tests need neither folder nor renderer and look at ExShaderParam alone. The Type number runs
 * through all of it, since it decides which value member is used and whether it becomes a constant
 * or a define.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClassEngine/slider_range.h"
#include "ClassEngine/xmlnode.h"
#include "comms/core/cio.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/temp_files.h"
#include "voxel/render/shader_params.h"

namespace voxel {
namespace {

// Every shader but the installed fallback fails to compile.
struct OnlyFallbackCompiles : render_testing::RecordingRenderer {
    int GetShader(const char* name, int format, const char* defines) override {
        // -1 is the handle of a failed compile. A null name is taken as empty, since building a
        // string from null is undefined.
        if (std::string(name ? name : "").find("Custom/Default/mcubes") == std::string::npos) return -1;
        return RecordingRenderer::GetShader(name, format, defines);
    }
};

class SurfaceShader : public ::testing::Test {
protected:
    void SetUp() override {
        root = testing_support::MakeTempDir("quil_shaders_");
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(root.c_str());
        comms::cIO::SetWriteFolder("");
        // The flags are global and enter every define string, so the tests set them freely and
        // TearDown restores them.
        savedFlags = SurfaceShaderFlags;
    }
    void TearDown() override {
        SurfaceShaderFlags = savedFlags;
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        testing_support::RemoveTree(root);
    }
    // Appends a variable and returns it, so that the caller can set the value member its type
    // uses: Value for numbers, Color for type 2, Switch for types 9 and 10.
    static ExShaderParam* Param(ClassArray<ExShaderParam>& list, const char* id, int type) {
        auto* p = new ExShaderParam();
        p->ID.Set(id);
        p->ShortName.Set(id);
        p->Type = type;
        list.Add(p);
        return p;
    }
    // Writes the variables of the shader folder as its "Variables.xml".
    void WriteVariables(const char* folder, ClassArray<ExShaderParam>& list) {
        // Writing an empty file first makes the folders, which the XML save then finds in place.
        // The folder argument must end in a slash, as the file name is joined straight on.
        testing_support::PutFile(root, std::string("Shaders/") + folder + "Variables.xml", "");
        ASSERT_TRUE(list.SaveXmlFile((root + "/Shaders/" + folder + "Variables.xml").c_str()));
    }
    std::string root, savedFolder, savedWrite;
    int savedFlags = 7;
};

TEST_F(SurfaceShader, DefinesFollowTheFlagsThenTheDefineVariables) {
    VoxShaderParams p;
    // Flag 2 alone gives no text: AOPASS is only added together with SHADOWS.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, ""}, {1, "#define SHADOWS\n"}, {2, ""}, {3, "#define SHADOWS\n#define AOPASS\n"}};
    for (const auto& [flags, text] : cases) {
        SurfaceShaderFlags = flags;
        EXPECT_EQ(p.Defines(), text) << flags;
    }
    // Type 10 is a define variable: switched on it adds its ID as a define, switched off it adds
    // nothing. The flag's own define comes first.
    Param(p.ExParams, "ROUGH", 10)->Switch = true;
    Param(p.ExParams, "SMOOTH", 10)->Switch = false;
    SurfaceShaderFlags = 1;
    EXPECT_EQ(p.Defines(), "#define SHADOWS\n#define ROUGH\n");
}

TEST_F(SurfaceShader, LoadReadsVariablesAndReloadKeepsValuesWhileIdsMatch) {
    render_testing::RecordingRenderer renderer;
    ClassArray<ExShaderParam> file;
    Param(file, "Gloss", 3)->Value[0] = 0.5f;
    Param(file, "Tint", 2)->Color = 0xff102030u;
    Param(file, "Bumps", 10)->Switch = true;
    WriteVariables("Custom/Rock/", file);

    // With no flags set, the defines in the request below can only come from the variables.
    SurfaceShaderFlags = 0;
    VoxShaderParams p;
    p.Load("Custom/Rock/mcubes");
    EXPECT_EQ(std::string(p.ShaderName.c_str()), "Custom/Rock/mcubes");
    ASSERT_EQ(p.ExParams.Count(), 3);
    EXPECT_EQ(std::string(p.ExParams[0]->ID.c_str()), "Gloss");
    EXPECT_EQ(p.ExParams[0]->Type, 3);
    EXPECT_FLOAT_EQ(p.ExParams[0]->Value[0], 0.5f);
    EXPECT_EQ(p.ExParams[1]->Color, 0xff102030u);
    EXPECT_TRUE(p.ExParams[2]->Switch);
    EXPECT_NE(p.Handle, -1);
    // Only the type 10 variable reaches the compile request; the number and the colour are not
    // part of it.
    EXPECT_EQ(renderer.requests.back(), "Custom/Rock/mcubes|#define Bumps\n");

    // The user's value survives a reload of the same list.
    p.ExParams[0]->Value[0] = 0.9f;
    // A null name loads the current shader again. The file still says 0.5, so 0.9 shows that the
    // value in memory was kept.
    p.Load(nullptr);
    EXPECT_FLOAT_EQ(p.ExParams[0]->Value[0], 0.9f);
    // A renamed variable resets every value to the file's.
    file[0]->ID.Set("Shine");
    // One changed ID is enough to make the lists differ, so the reload below takes the file's
    // variables whole and 0.9 gives way to 0.5.
    WriteVariables("Custom/Rock/", file);
    p.Load(nullptr);
    EXPECT_EQ(std::string(p.ExParams[0]->ID.c_str()), "Shine");
    EXPECT_FLOAT_EQ(p.ExParams[0]->Value[0], 0.5f);
    file.ResetMembers(&file);
}

TEST_F(SurfaceShader, FailedCompileEndsOnTheInstalledFallbackAndMissingFileGivesNoVariables) {
    OnlyFallbackCompiles renderer;
    VoxShaderParams p;
    p.Load("Custom/NoSuchShader/mcubes");
    // ShaderName itself changes to the fallback, so later loads by the current name start from a
    // shader that compiles.
    EXPECT_EQ(std::string(p.ShaderName.c_str()), "Custom/Default/mcubes");
    EXPECT_NE(p.Handle, -1);
    EXPECT_EQ(p.ExParams.Count(), 0);
}

TEST_F(SurfaceShader, BindSendsEachKindAsTheShaderReadsIt) {
    render_testing::RecordingRenderer renderer;
    VoxShaderParams p;
    p.Load("mcubes");
    ASSERT_NE(p.Handle, -1);
    ExShaderParam* v3 = Param(p.ExParams, "Dir", 1);
    // Type 1 uses three values; the constant is filled up to four with 1.
    v3->Value[0] = 0.1f, v3->Value[1] = 0.2f, v3->Value[2] = 0.3f;
    Param(p.ExParams, "Tint", 2);  // 0xff808080
    Param(p.ExParams, "Lit", 9)->Switch = true;
    // The slider value is sent as it stands, 42, and not scaled to 0 .. 1.
    Param(p.ExParams, "Amount", 5)->Value[0] = 42.0f;
    // This constant comes from a global and not from the variable list, yet Bind sends it along.
    ShadowMinimum = 0.25f;
    p.Bind();
    EXPECT_EQ(renderer.Constant("Dir"), (std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));
    // The vectors are compared exactly, so the expected value is formed by the same division: 128
    // / 255 is about 0.502, not 0.5.
    const float half = 128.0f / 255.0f;
    EXPECT_EQ(renderer.Constant("Tint"), (std::vector<float>{half, half, half, 1.0f}));
    EXPECT_EQ(renderer.Constant("Lit"), (std::vector<float>{1.0f}));
    EXPECT_EQ(renderer.Constant("Amount"), (std::vector<float>{42.0f}));
    EXPECT_EQ(renderer.Constant("ShadowMin"), (std::vector<float>{0.25f}));
}

// The members a parameter of each kind shows in its dialog, in order.
std::vector<std::string> ShownMembers(ExShaderParam& p) {
    std::vector<std::string> names;
    for (int i = 0; i < p.GetMemberCount(); ++i)
        if (MemberEntry* e = p.GetMemberEntry(i); e && !e->hiddenInPanel) names.push_back(p.GetMemberName(i));
    return names;
}

TEST(ShaderVariable, EachKindShowsItsOwnGroupOfMembers) {
    // The leading "2" or "4" is a delimiter entry of the dialog and holds no value. Kinds with an
    // empty list show nothing at all, though define variables still have a switch that is saved.
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {0, {"2", "!ShortName", "$Default"}},
        {1, {"4", "!ShortName", "$DefaultX", "$DefaultY", "$DefaultZ"}},
        {2, {"2", "!ShortName", "$Default"}},
        {5, {"2", "!ShortName", "$Default"}},
        {7, {"2", "!ShortName", "ChooseTexture"}},
        {8, {}},
        {9, {"2", "!ShortName", "$Default"}},
        {10, {}},
        {11, {}},
        {40, {}},
    };
    for (const auto& [kind, names] : cases) {
        ExShaderParam p;
        p.Type = kind;
        EXPECT_EQ(ShownMembers(p), names) << kind;
    }
    // The one slider of "slider0100" spans 0 .. 100.
    ExShaderParam p;
    p.Type = 5;
    // Several kinds have a member called "$Default", so Type must be set before the lookup for the
    // name to lead to the slider of kind 5.
    MemberEntry* slider = p.GetMemberEntryByName("$Default");
    ASSERT_NE(slider, nullptr);
    // extra is untyped and fits this cast only for a slider entry, so the kind above and the type
    // here have to be changed together.
    const auto* range = static_cast<const FloatSliderRange*>(slider->extra);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->minimum, 0.0f);
    EXPECT_EQ(range->maximum, 100.0f);
    // The mask has one bit per kind, shifted up by one: kind 5 gives 2 << 5 = 64.
    EXPECT_EQ(p.GetMemberMask(), 2 << 5);
}

TEST(ShaderVariable, SavedFormKeepsDefaultsAndHiddenDefineSwitch) {
    ClassArray<ExShaderParam> list;
    auto* colour = new ExShaderParam();
    colour->ID.Set("Tint");
    colour->Type = 2;
    auto* plain = new ExShaderParam();
    plain->ID.Set("Gloss");
    auto* define = new ExShaderParam();
    define->ID.Set("ROUGH");
    define->Type = 10;
    define->Switch = true;
    list.Add(plain);
    list.Add(colour);
    list.Add(define);
    _str xml;
    list.SaveXmlToString(&xml);
    const std::string text = xml.c_str();
    // "Gloss" was given no value, so the 1.000000 is its default: defaults are written out and not
    // skipped.
    EXPECT_NE(text.find("<$Default>1.000000</$Default>"), std::string::npos) << text;
    // The colour 0xFF808080 and the define's switch are written; no delimiter is.
    EXPECT_NE(text.find("<$Default>FF808080</$Default>"), std::string::npos) << text;
    // Kind 10 shows no member in its dialog, but the switch must still be saved or the define
    // would be lost on loading.
    EXPECT_NE(text.find("<$Default>true</$Default>"), std::string::npos) << text;
    EXPECT_EQ(text.find("<2>"), std::string::npos) << text;

    GetTypeHandler<ExShaderParam>();  // the list makes its entries by class name
    ClassArray<ExShaderParam> back;
    XmlNode tree;
    // Parse reports success with a positive number; the list is only read from a tree that parsed.
    ASSERT_GT(tree.Parse(text.c_str()), 0);
    ErrorCollector errors;
    back.LoadFromXml(&tree, &back, &errors, nullptr);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back[1]->Color, 0xFF808080u);
    EXPECT_EQ(back[2]->Type, 10);
    EXPECT_TRUE(back[2]->Switch);
}

TEST(ShaderVariable, OpacityAnswerIsTakenOnceFromTheId) {
    ExShaderParam p;
    EXPECT_FALSE(p.IsOpacity());
    p.ID.Set("Opacity");
    // IsOpacity compares the ID on its first call and keeps the answer, so the ID has to be set
    // before anyone asks. Here the empty ID was asked first.
    EXPECT_FALSE(p.IsOpacity());  // the first answer stays
    ExShaderParam q;
    q.ID.Set("Opacity");
    EXPECT_TRUE(q.IsOpacity());
    q.ID.Set("opacity");
    // Still true because the answer was kept, not because letter case is ignored: the fresh
    // variable below gets false for the same text.
    EXPECT_TRUE(q.IsOpacity());
    ExShaderParam r;
    r.ID.Set("opacity");
    EXPECT_FALSE(r.IsOpacity());
}

}  // namespace
}  // namespace voxel
