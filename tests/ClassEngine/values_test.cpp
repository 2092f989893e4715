/*
 * Checks how the value handlers turn a member's storage into XML text and back, and how they reset
 * and copy it. Each test gets a handler from GetTypeHandler, or from RegisterColorMemberType for
 * colours, and runs plain variables through Save and Load, which wrap the storage in a one-element
 * XML document. Failed loads are observed through the returned bool, the ErrorCollector's text and
 * the message boxes that RecordingHooks gathers. The C locale, the enumerator registry and the
 * hooks are process-wide state, so the tests set up or restore what they touch.
 */
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "tests/support/temp_files.h"
#include "tests/ClassEngine/test_classes.h"
#include "tests/support/recording_hooks.h"

namespace {

// Writes the storage through handler h and answers the value text.
std::string Save(BaseClass* h, void* storage, void* extra = nullptr) {
    XmlNode node;
    node.SetTag("v");
    h->SaveToXml(&node, storage, extra);
    return node.GetValue();
}

// Answers the handler's own result. The tag "v" shows up in error texts, both as the variable's
// name and in the quoted XML source, so the expected messages depend on it.
bool Load(BaseClass* h, void* storage, const char* text, ErrorCollector* errors = nullptr,
          void* extra = nullptr) {
    XmlNode node;
    node.SetTag("v");
    node.SetValue(text);
    return h->LoadFromXml(&node, storage, errors, extra);
}

// The registry hands back the same enumerator for the same name, so entries go in only while it is
// empty; a second call would otherwise add them twice. The order matters: "First" with 7 is what
// an unknown name falls back to.
Enumerator* Modes() {
    Enumerator* e = EnumeratorRegistry::GetOrCreate("VALUE_TEST_MODES");
    if (e->OwnCount() == 0) {
        e->Add("First", 7);
        e->Add("Second", 8);
    }
    return e;
}

}  // namespace

TEST(ValueTypes, BoolReadsTrueIgnoringCase) {
    BaseClass* h = GetTypeHandler<_bool>();
    const struct {
        // Leading spaces are skipped but a leading tab is not, and text after the word is ignored:
        // "TrUe!" gives 1, "\ttrue" gives 0.
        const char* text;
        uint8_t value;
    } cases[] = {{"  TRUE", 1}, {"true", 1}, {"TrUe!", 1}, {"yes", 0}, {"1", 0}, {"", 0}, {"\ttrue", 0}};
    for (const auto& c : cases) {
        // Starts at 9, which is neither result, so a load that wrote nothing would be noticed.
        uint8_t b = 9;
        EXPECT_TRUE(Load(h, &b, c.text));
        EXPECT_EQ(b, c.value) << '"' << c.text << '"';
    }
    // Any non-zero byte counts as true when saved, here 5.
    uint8_t on = 5, off = 0;
    EXPECT_EQ(Save(h, &on), "true");
    EXPECT_EQ(Save(h, &off), "false");
}

TEST(ValueTypes, NumbersAndTheirProblems) {
    testing_support::RecordingHooks rec;
    BaseClass* hi = GetTypeHandler<_int>();
    int v = 5;
    EXPECT_TRUE(Load(hi, &v, " -42 "));
    EXPECT_EQ(v, -42);
    EXPECT_EQ(Save(hi, &v), "-42");

    ErrorCollector shown;
    shown.show = 1;
    v = 5;
    // A failed integer load still writes: v goes from 5 to 0.
    EXPECT_FALSE(Load(hi, &v, "abc", &shown));
    EXPECT_EQ(v, 0);
    const std::string expected = "unable to read DWORD from XML: abc\nXML source:\n\n<v>abc</v>\n\n";
    EXPECT_EQ(shown.text.TextOr(""), expected);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].caption, "Class engine error");
    EXPECT_EQ(rec.boxes[0].text, expected);

    ErrorCollector silent;  // show 0: dropped
    EXPECT_FALSE(Load(hi, &v, "x", &silent));
    EXPECT_EQ(silent.text.length, 0);
    EXPECT_EQ(rec.boxes.size(), 1u);

    BaseClass* hc = RegisterColorMemberType();
    unsigned c = 0xFF00AA11u;
    EXPECT_EQ(Save(hc, &c), "FF00AA11");
    c = 0;
    EXPECT_TRUE(Load(hc, &c, "80ff0001"));
    EXPECT_EQ(c, 0x80FF0001u);
    EXPECT_FALSE(Load(hc, &c, "zz"));
    EXPECT_EQ(c, 0u);

    BaseClass* hf = GetTypeHandler<_float>();
    float f = 1.5f;
    EXPECT_EQ(Save(hf, &f), "1.500000");
    // Unlike the integers, unreadable or empty text is no error for a float: the load succeeds and
    // stores 0. A comma is accepted as the decimal sign.
    const struct {
        const char* text;
        float value;
    } floats[] = {{"1,5", 1.5f}, {"  -2.25", -2.25f}, {"3e2", 300.0f}, {"abc", 0.0f}, {"", 0.0f}};
    for (const auto& x : floats) {
        f = 9.0f;
        EXPECT_TRUE(Load(hf, &f, x.text));
        EXPECT_FLOAT_EQ(f, x.value) << x.text;
    }
    // f still holds the 0 that the last case, the empty text, left in it.
    EXPECT_EQ(Save(GetTypeHandler<CtrlFSlider>(), &f), "0.000000");
    int si = 12;
    EXPECT_EQ(Save(GetTypeHandler<CtrlISlider>(), &si), "12");
}

namespace {

// Switches the process to a locale with a decimal comma: an installed one, or
// one built from the locale sources into the temporary folder `dir` (the
// process keeps what it loaded once the folder is gone).
bool UseCommaLocale(const std::string& dir) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"};
    // setlocale answers null for a locale that is not installed. A name that loads but lacks the
    // comma stays active, so the caller has to restore the locale even when the answer is false.
    for (const char* n : names)
        if (std::setlocale(LC_ALL, n) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) return true;
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    // localedef can exit non-zero for mere warnings after writing its output, so the folder counts
    // as built if LC_NUMERIC exists.
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir + "/de_DE.UTF-8/LC_NUMERIC")) return false;
    ::setenv("LOCPATH", dir.c_str(), 1);
    // glibc looks at LOCPATH while setlocale runs, so the variable is needed just around this
    // call.
    const bool ok = std::setlocale(LC_ALL, "de_DE.UTF-8") &&
                    std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    ::unsetenv("LOCPATH");
    return ok;
}

}  // namespace

TEST(ValueTypes, FloatsUseThePointUnderACommaLocale) {
    // Copied into a string because later setlocale calls may overwrite the buffer it returns.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    const testing_support::TempDir locales("quil_locale_");
    if (!UseCommaLocale(locales.path)) {
        std::setlocale(LC_ALL, old.c_str());
        GTEST_SKIP() << "no comma-decimal locale available";
    }
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the process really formats with a comma
    BaseClass* hf = GetTypeHandler<_float>();
    float f = 1.5f;
    EXPECT_EQ(Save(hf, &f), "1.500000");
    EXPECT_TRUE(Load(hf, &f, "2.75"));
    EXPECT_FLOAT_EQ(f, 2.75f);
    EXPECT_TRUE(Load(hf, &f, "1,5"));
    EXPECT_FLOAT_EQ(f, 1.5f);
    DString s;
    s.AppendFormat("%.2f", 0.5);
    EXPECT_STREQ(s.text, "0.50");
    std::setlocale(LC_ALL, old.c_str());
}

TEST(ValueTypes, IndexUsesEnumeratorNames) {
    testing_support::RecordingHooks rec;
    BaseClass* h = GetTypeHandler<_index>();
    Enumerator* e = Modes();
    int v = 8;
    EXPECT_EQ(Save(h, &v, e), "Second");
    v = 42;  // in no entry: empty element
    EXPECT_EQ(Save(h, &v, e), "");
    EXPECT_EQ(Save(h, &v, nullptr), "");
    EXPECT_TRUE(Load(h, &v, "Second", nullptr, e));
    EXPECT_EQ(v, 8);
    EXPECT_TRUE(Load(h, &v, "Unknown", nullptr, e));
    EXPECT_EQ(v, 7);  // the first entry's value

    ErrorCollector shown;
    shown.show = 1;
    // Without an enumerator the load fails before storing, so v keeps 3, whereas a failed integer
    // load leaves 0.
    v = 3;
    EXPECT_FALSE(Load(h, &v, "Second", &shown, nullptr));
    EXPECT_EQ(v, 3);
    // rfind with position 0 tests for a prefix, so whatever follows the first line of the message
    // is not compared.
    EXPECT_EQ(std::string(shown.text.TextOr("")).rfind(
                  "Enumerator not assigned for type \"_index\" for variable v\n", 0),
              0u);
    EXPECT_TRUE(Load(h, &v, "x", nullptr, EnumeratorRegistry::GetOrCreate("VALUE_TEST_EMPTY")));
    EXPECT_EQ(v, 0);  // empty enumerator: 0
}

namespace {
// The loader lambda captures nothing and passes the name it received out through this variable.
std::string g_loadedName;
}

TEST(ValueTypes, TextureHandlesTravelAsNames) {
    testing_support::RecordingHooks rec;
    BaseClass* h = GetTypeHandler<_TextureID>();
    int t = -1;
    EXPECT_EQ(Save(h, &t), "");
    t = 5;
    EXPECT_EQ(Save(h, &t), "");  // no renderer: empty name
    EXPECT_TRUE(Load(h, &t, "a.png"));
    EXPECT_EQ(t, -1);  // no renderer: no texture

    hooks::Get().getTextureName = [](int handle) { return handle == 5 ? "Textures\\brick.png" : ""; };
    hooks::Get().loadTextureFile = [](const char* name, int flag, int sampler) {
        g_loadedName = name;
        // 77 comes back only when flag and sampler are both 0, so finding 77 in t also proves
        // those two arguments.
        return flag == 0 && sampler == 0 ? 77 : -2;
    };
    t = 5;
    EXPECT_EQ(Save(h, &t), "Textures\\brick.png");
    EXPECT_TRUE(Load(h, &t, ""));
    EXPECT_EQ(t, 77);
    EXPECT_EQ(g_loadedName, "");  // the empty name is loaded too
}

TEST(ValueTypes, StringsAndDelimiters) {
    BaseClass* h = GetTypeHandler<_str>();
    _str s("hello");
    EXPECT_EQ(Save(h, &s), "hello");
    EXPECT_TRUE(Load(h, &s, "world"));
    EXPECT_STREQ(s.c_str(), "world");
    h->ResetMembers(&s);
    EXPECT_EQ(s.string.text, nullptr);
    Inner notAString;  // reset through the _str handler: nothing happens
    notAString.label.Set("kept");
    h->ResetMembers(&notAString);
    EXPECT_EQ(notAString.level, 3);

    _str a("x"), b;
    b.Set(a);
    b.Append("y");
    EXPECT_STREQ(b.c_str(), "xy");
    // The first argument is the source and the fourth the target: a goes from "x" to b's "xy".
    EXPECT_TRUE(h->CopyMembers(&b, nullptr, h, &a, nullptr, nullptr));
    EXPECT_STREQ(a.c_str(), "xy");

    XmlNode node;
    node.SetTag("line");
    GetTypeHandler<Delimiter>()->SaveToXml(&node, &GlobalDelimiter(), nullptr);
    DString out;
    node.Write(out, 0);
    EXPECT_STREQ(out.text, "<line></line>\n");
    int dummy = 4, other = 5;
    // Copying a delimiter reports success but moves no data, so other stays 5.
    EXPECT_TRUE(GetTypeHandler<Delimiter>()->CopyMembers(&dummy, nullptr, nullptr, &other, nullptr, nullptr));
    EXPECT_EQ(other, 5);
}

TEST(ValueTypes, ResetMembersOfAnObject) {
    Sample s;
    s.flag = true;
    s.count = 4;
    s.ratio = 2.0f;
    s.name.Set("n");
    s.inner.level = 9;
    s.texture = 3;
    // The object is both handler and storage here. Reset writes zeros, not constructor defaults:
    // inner.level ends at 0 although a new Inner starts at 3, and the texture handle becomes 0
    // rather than -1.
    s.ResetMembers(&s);
    EXPECT_FALSE(s.flag);
    EXPECT_EQ(s.count, 0);
    EXPECT_EQ(s.ratio, 0.0f);
    EXPECT_EQ(s.name.string.text, nullptr);
    EXPECT_EQ(s.inner.level, 0);
    EXPECT_EQ(s.texture, 0);
}
