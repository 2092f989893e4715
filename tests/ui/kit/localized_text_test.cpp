/*
 * Checks how interface texts are found by key: the key hash, the lookup with its English fallback,
 * the word replacements, and the symbol list made from developer files. The fixture tests write
 * small files into a temporary program folder and then call the lookup, which loads its tables on
 * demand. Files must therefore exist before the first lookup, and a file changed later is seen
 * only after the tables are reset or another language is selected.
 */
#include "ui/kit/localized_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ClassEngine/dstring.h"
#include "app/services/char_decoding.h"
#include "app/services/language.h"
#include "tests/app/app_fixture.h"

namespace {

// A language file of (ID, Text) entries.
std::string LanguageXml(const std::vector<std::pair<std::string, std::string>>& items) {
    // Entries keep their order and duplicates, which the first-entry-wins case needs. Texts go in
    // unescaped, so a test text must not contain "<" or "&".
    std::string xml = "<ClassArray.TextItem>\n";
    for (const auto& [id, text] : items)
        xml += "  <TextItem>\n    <ID>" + id + "</ID>\n    <Text>" + text + "</Text>\n  </TextItem>\n";
    return xml + "</ClassArray.TextItem>\n";
}

// The text tables, language list and encoding mode outlive a single test, so teardown resets them;
// otherwise the ENCODING entry of one test would affect the next.
class LocalizedText : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        ui::ResetTextTables();
    }
    void TearDown() override {
        ui::ResetTextTables();
        app::ResetLanguageList();
        app::EncodingMode = 0;
        TempFolders::TearDown();
    }
    void Current(const std::vector<std::pair<std::string, std::string>>& items) {
        WriteFile(program + "/text.xml", LanguageXml(items));
    }
    void English(const std::vector<std::pair<std::string, std::string>>& items) {
        WriteFile(program + "/Languages/English.xml", LanguageXml(items));
    }
    // Binary mode keeps line ends as written, so the exact comparisons hold on every platform. A
    // file that can't be opened reads as an empty string.
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST(TextKeyHash, GoldenValues) {
    struct Case {
        const char* key;
        int32_t hash;
    } cases[] = {
        {"", 0}, {"A", 2405}, {"HOTKEY", 237097037}, {"DEF_HOTKEY", 33800995},
        {"SHOW_HINT_HINT", 50858653}, {"ENCODING", 201536978}, {"\xe9t\xe9", -2824},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::TextKeyHash(c.key), c.hash) << c.key;
    // The hash can be negative, so it is cast to unsigned before the modulo; a signed remainder
    // could give a negative bucket index.
    EXPECT_EQ(uint32_t(ui::TextKeyHash("\xe9t\xe9")) % ui::kTextKeyBuckets, 555u);
}

TEST_F(LocalizedText, LookupRulesAndFallBacks) {
    Current({{"SAVE", "Speichern"}, {"Save", "sichern"}, {"TWICE", "first"}, {"TWICE", "second"},
             {"EMPTY", ""}, {"KEY", "Schluessel"}});
    English({{"SAVE", "Save"}, {"ONLY_EN", "English only"}, {"EMPTY", "not this"}});
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"#literal text", "literal text"},
        {"{abKEY", "Schluessel"},
        {"{a", ""},  // shorter than the three skipped characters
        {"", ""},
        {" x", " x"},
        {"SAVE", "Speichern"},
        {"Save", "sichern"},  // keys are case-sensitive
        {"TWICE", "first"},   // the first entry of the file wins
        {"EMPTY", ""},        // an empty text, not the key
        {"ONLY_EN", "English only"},
        {"NOWHERE", "NOWHERE"},
        {"BRUSHES.XML", "Brushes"},
        {"Folder\\PRESETS.XML", "Folder\\presets"},
    };
    for (const Case& c : cases) EXPECT_STREQ(ui::GetLocalizedText(c.key), c.text) << c.key;
    EXPECT_FALSE(ui::TextFileMissing());

    // A missing key is kept in the current table once.
    const int before = ui::CurrentTextTable().Count();
    const char* first = ui::GetLocalizedText("MISSING_KEY");
    EXPECT_EQ(ui::CurrentTextTable().Count(), before + 1);
    // This compares pointers, not characters: the second lookup must return the very string stored
    // by the first.
    EXPECT_EQ(ui::GetLocalizedText("MISSING_KEY"), first);
    EXPECT_EQ(ui::CurrentTextTable().Count(), before + 1);

    // The English lookup adds nothing and ignores the current language.
    EXPECT_STREQ(ui::GetEnglishText("SAVE"), "Save");
    // The current file has an empty text for EMPTY, so this answer can only come from the English
    // file.
    EXPECT_STREQ(ui::GetEnglishText("EMPTY"), "not this");
    EXPECT_STREQ(ui::GetEnglishText("KEY"), "KEY");
    EXPECT_STREQ(ui::GetEnglishText("#x"), "x");
    EXPECT_EQ(ui::CurrentTextTable().Count(), before + 1);

    // Keys of any length.
    const std::string longKey(100000, 'K');
    EXPECT_EQ(std::string(ui::GetLocalizedText(longKey.c_str())), longKey);
}

TEST_F(LocalizedText, WithoutTheLanguageFileEnglishAnswersAndTheFlagIsSet) {
    English({{"OK", "OK!"}});
    EXPECT_STREQ(ui::GetLocalizedText("OK"), "OK!");
    EXPECT_TRUE(ui::TextFileMissing());
    // Without this reset the English table already loaded would still answer "OK!" and the broken
    // file would go unread.
    ui::ResetTextTables();
    WriteFile(program + "/Languages/English.xml", "<broken><TextItem><ID>OK</ID");
    EXPECT_STREQ(ui::GetLocalizedText("OK"), "OK");
}

TEST_F(LocalizedText, ASwitchedLanguageShowsTheNewTable) {
    English({{"HELLO", "Hello"}});
    WriteFile(program + "/Languages/Deutsch.xml", LanguageXml({{"HELLO", "Hallo"}, {"ENCODING", "UTF8"}}));
    EXPECT_STREQ(ui::GetLocalizedText("HELLO"), "Hello");
    // No table reset follows: selecting a language must by itself make the next lookup use the new
    // file.
    app::SelectLanguage(0);  // Deutsch.xml, then English.xml
    EXPECT_STREQ(ui::GetLocalizedText("HELLO"), "Hallo");
    EXPECT_EQ(app::EncodingMode, app::kEncodingUtf8);
}

TEST_F(LocalizedText, ReplacementsApplyPairByPairInOrder) {
    const std::string longWord(80, 'w');
    // Words pair up across any white space. "A cat B" becomes "B cat B", then "C cat C", then "C
    // dog C".
    WriteFile(program + "/Languages/replace.txt", "A B\nB C\n  cat dog\t" + longWord + " " + longWord + " odd");
    ui::LoadReplacementList();
    std::string text = "A cat B";
    ui::ApplyTextReplacements(text);
    EXPECT_EQ(text, "C dog C");
    // Long words are cut to 31 and 63 characters.
    std::string cut(31, 'w');
    ui::ApplyTextReplacements(cut);
    // Exactly 63 characters also shows that a replacement isn't searched again for its own
    // pattern, which it contains.
    EXPECT_EQ(cut, std::string(63, 'w'));
    DString d("odd A");
    ui::ApplyTextReplacements(d);
    EXPECT_STREQ(d.TextOr(""), "odd C");  // the lone last word made no pair
}

TEST_F(LocalizedText, TheSymbolPassListsTheCharactersOfTheDeveloperFiles) {
    WriteFile(program + "/Symgen/plain.xml", LanguageXml({{"A", "plain ASCII text"}}));
    English({{"X", "y"}});
    EXPECT_STREQ(ui::GetLocalizedText("X"), "y");
    const std::string list = Read(program + "/Symgen/list.txt");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.substr(0, 5), "0022\n");
    EXPECT_EQ(list.find("0085\n"), std::string::npos);
    EXPECT_EQ(list.find("0021\n"), std::string::npos);
    EXPECT_NE(list.find("0104\n"), std::string::npos);  // from ISO 8859-2
    EXPECT_NE(list.find("20AC\n"), std::string::npos);  // from Windows-1250
    int count = 0;
    unsigned sum = 0;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        ++count;
        sum += unsigned(std::stoul(line, nullptr, 16));
    }
    char expected[64];
    // The logged hash is the plain sum of the listed codes: 0022 and 0104 alone would give "2
    // symbols, hash:126".
    std::snprintf(expected, sizeof expected, "%d symbols, hash:%X\n", count, sum);
    EXPECT_EQ(Read(program + "/Symgen/log.txt"), expected);
    // The pass's file did not stay in the table.
    EXPECT_STREQ(ui::GetLocalizedText("A"), "A");
}

}  // namespace
