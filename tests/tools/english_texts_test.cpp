// "Languages/English.xml" against the sources: every text key that the
// application's code asks for has an entry. A key is found as an upper-case
// string literal (letters, digits and underscores), an entry of a value list
// the code fills for the interface, the argument of a text lookup or of a
// progress box, or the text (and, for a dialog named by keys, the caption) of
// a modal question. The keys formed at run
// time (reflected member names, value lists, tool hints) are checked by
// tests/tools/texts, which runs the program through its interface.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "ClassEngine/xmlnode.h"
#include "tests/support/temp_files.h"

namespace {

namespace fs = std::filesystem;

// The entry record of a language file, as the text lookup reads it.
class TextItem : public BaseClass {
    QUIL_REFLECTED(TextItem)
    _str ID;
    _str Text;
};

QUIL_MEMBERS(TextItem)
QUIL_STR_MEMBER(ID);
QUIL_STR_MEMBER(Text);
QUIL_MEMBERS_END

const char* const kApplicationFolders[] = {"app", "scene", "voxel", "paint", "retopo", "io", "ui", "script"};

// Tables of names that are not interface texts: the key-name table of the
// hot keys, the code-page names of the text decoder and the folder keys of
// the file dialogs.
const char* const kSkippedFiles[] = {"app/input/key_names.cpp", "app/services/char_decoding.cpp", "ui/options/folder_keys.cpp"};

// Names that are not text keys: the first argument of these calls is a
// four-character tag or the name of a value list (the lists' entries are
// texts), wherever else the same name is written.
const char* const kNamingCalls[] = {"MakeFourCC(", "GetOrCreate(", "FillWhenEmpty(", "FindOrCreateEnum("};

// Other upper-case literals that are not text keys: a tag written as bytes, a
// codec key, an environment variable, the names the widget kit gives its own
// widgets, the links menu that only some language files define.
// The menu bar's drop-down names, a scroller's name, a folder key and the
// optional authors line of a language; the dock groups of the panels.
const std::set<std::string> kNotKeys = {"FEXD",   "TIFF",  "QUIL_FILES_PATH", "HOLDER",
                                        "PROPPANEL", "PAGES", "NAVIGATOR", "@ADV_MENU1",
                                        "FILEMENU", "COMMANDSMENU", "VIEWMENU", "SYMMETRYMENU", "FREEZEMENU",
                                        "HIDEMENU", "HELPMENU", "VOXMENU", "SHADER", "LAYOUT", "AUTHORS",
                                        "LAYINFO", "MTLINFO", "PENINFO", "STRIPS", "TOOL_PARAM", "SEL_TEXT",
                                        // the script messages' kinds, the start menu's and the start
                                        // window's windows, a room name
                                        "INFO", "WARN", "STARTMENU", "STARTWINDOW", "UV",
                                        // the render target name of a generated SL object
                                        "SL_RT",
                                        // the colour picker's captions, shown as written, and the
                                        // presets panel's name
                                        "HSV", "HSL1", "HSL2", "HSL3", "HSL4", "IMG", "RGB", "PRESETS",
                                        // the item library docks' scroller keys and the masks dock
                                        "PENS", "MTL2", "PENOPT", "MASK",
                                        // the prefixes of the UV modes' command lists
                                        "UVMODES", "RTPUV",
                                        // the roots of the registry stand-in's keys
                                        "HKCU", "HKLM",
                                        // the system the update check names
                                        "LINUX",
                                        // a name ending of the depth pictures of materials
                                        "ALPHA",
                                        // the starts the smudge, colour and height tools find their
                                        // mode buttons' keys by
                                        "SMUD_", "COLOROP_", "NIFY"};

struct Literal {
    size_t at;  // offset in the comment-free code
    std::string text;
};

// The code without comments, every string literal replaced by "@n" (its
// index in `literals`).
std::string Tokenize(const std::string& source, std::vector<Literal>& literals) {
    std::string code;
    for (size_t i = 0; i < source.size();) {
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        } else if (source.compare(i, 2, "/*") == 0) {
            const size_t end = source.find("*/", i + 2);
            i = end == std::string::npos ? source.size() : end + 2;
        } else if (source[i] == '"' || source[i] == '\'') {
            const char quote = source[i];
            std::string text;
            size_t j = i + 1;
            while (j < source.size() && source[j] != quote) {
                if (source[j] == '\\' && j + 1 < source.size()) text += source[j++];
                text += source[j++];
            }
            if (quote == '"') {
                code += "@" + std::to_string(literals.size()) + " ";
                literals.push_back({code.size(), text});
            }
            i = j + 1;
        } else {
            code += source[i++];
        }
    }
    return code;
}

bool IsKeyShape(const std::string& t) {
    if (t.size() < 2 || t[0] < 'A' || t[0] > 'Z') return false;
    for (char c : t)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The literal indices ("@n") that follow each occurrence of `call` in the
// code: the first one only, or with `list` set every one inside the braces
// after the first argument.
// With `leading` above 1, the literals among the first `leading` arguments.
std::vector<size_t> LiteralsAfter(const std::string& code, const std::string& call, bool list, int leading = 1) {
    std::vector<size_t> out;
    auto skipBlanks = [&](size_t i) {
        while (i < code.size() && std::isspace(static_cast<unsigned char>(code[i]))) ++i;
        return i;
    };
    auto literalAt = [&](size_t& i, size_t* index) {
        if (i >= code.size() || code[i] != '@') return false;
        size_t j = i + 1, n = 0;
        while (j < code.size() && std::isdigit(static_cast<unsigned char>(code[j]))) n = n * 10 + size_t(code[j++] - '0');
        if (j == i + 1) return false;
        *index = n;
        i = j;
        return true;
    };
    for (size_t at = code.find(call); at != std::string::npos; at = code.find(call, at + 1)) {
        size_t i = skipBlanks(at + call.size()), index = 0;
        if (!literalAt(i, &index)) continue;
        if (!list) {
            out.push_back(index);
            for (int k = 1; k < leading; ++k) {
                i = skipBlanks(i);
                if (i >= code.size() || code[i] != ',') break;
                i = skipBlanks(i + 1);
                if (!literalAt(i, &index)) break;
                out.push_back(index);
            }
            continue;
        }
        i = skipBlanks(i);
        if (i >= code.size() || code[i] != ',') continue;
        i = skipBlanks(i + 1);
        if (i >= code.size() || code[i] != '{') continue;
        const size_t close = code.find('}', i);
        for (++i; i < close; i = skipBlanks(i)) {
            if (literalAt(i, &index))
                out.push_back(index);
            else
                ++i;  // a comma
        }
    }
    return out;
}

// Every key with the first file that uses it.
std::map<std::string, std::string> KeysOfSources(const fs::path& root) {
    std::map<std::string, std::string> keys;
    std::set<std::string> names;  // tags and value-list names
    for (const char* folder : kApplicationFolders) {
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            const std::string rel = fs::relative(entry.path(), root).generic_string();
            bool skipped = false;
            for (const char* s : kSkippedFiles) skipped = skipped || rel == s;
            if (skipped) continue;
            std::vector<Literal> literals;
            const std::string code = Tokenize(testing_support::ReadFile(entry.path().string()), literals);
            auto add = [&](const std::string& key) {
                if (!kNotKeys.count(key)) keys.emplace(key, rel);
            };
            for (const Literal& l : literals)
                if (IsKeyShape(l.text)) add(l.text);
            for (size_t i : LiteralsAfter(code, "FillWhenEmpty(", true))
                if (i < literals.size()) add(literals[i].text);
            for (const char* lookup : {"GetLocalizedText(", "ShowModalDialog(", "ShowProgressText("})
                for (size_t i : LiteralsAfter(code, lookup, false))
                    // A blank text is a question without words.
                    if (i < literals.size() && literals[i].text.find_first_not_of(' ') != std::string::npos)
                        add(literals[i].text);
            // The dialog that names its words by key: its text and caption keys.
            for (size_t i : LiteralsAfter(code, "ShowModalDialogKeys(", false, 2))
                if (i < literals.size() && literals[i].text.find_first_not_of(' ') != std::string::npos)
                    add(literals[i].text);
            for (const char* call : kNamingCalls)
                for (size_t i : LiteralsAfter(code, call, false))
                    if (i < literals.size()) names.insert(literals[i].text);
        }
    }
    for (const std::string& n : names) keys.erase(n);
    return keys;
}

// The IDs of a language file, loaded as the text lookup loads it; problems
// of the load go to `problems`.
std::set<std::string> IdsOfLanguageFile(const std::string& path, std::string* problems) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        TextItem* prototype = new TextItem();
        BaseClass::RegisterPrototype(prototype, nullptr);  // the registry keeps its own instance
        delete prototype;
    }
    XmlNode tree;
    std::set<std::string> ids;
    if (!tree.Load(path.c_str())) {
        *problems += "cannot read " + path;
        return ids;
    }
    ClonesArray<TextItem> items;
    ErrorCollector errors;
    errors.show = 1;
    items.LoadFromXml(&tree, &items, &errors, nullptr);
    *problems += errors.text.TextOr("");
    for (int i = 0; i < items.NValues; ++i)
        if (!ids.insert(items[i]->ID.c_str()).second) *problems += std::string("twice: ") + items[i]->ID.c_str() + "\n";
    // An entry with a second key keeps only the last one: the first is lost.
    const std::string text = testing_support::ReadFile(path);
    for (size_t at = text.find("<TextItem>"); at != std::string::npos; at = text.find("<TextItem>", at + 1)) {
        const size_t end = text.find("</TextItem>", at);
        const std::string entry = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        const size_t first = entry.find("<ID>");
        if (first != std::string::npos && entry.find("<ID>", first + 1) != std::string::npos)
            *problems += "one entry, two keys: " + entry.substr(first, entry.find('\n', first) - first) + "\n";
    }
    return ids;
}

std::vector<std::string> Missing(const std::map<std::string, std::string>& keys, const std::set<std::string>& ids) {
    std::vector<std::string> missing;
    for (const auto& [key, file] : keys)
        if (!ids.count(key)) missing.push_back(key + " (" + file + ")");
    return missing;
}

const std::string kEnglish = std::string(QUIL_SOURCE_ROOT) + "data/Languages/English.xml";

TEST(EnglishTexts, EveryKeyOfTheSourcesHasAnEntry) {
    const auto keys = KeysOfSources(QUIL_SOURCE_ROOT);
    ASSERT_GT(keys.size(), 50u) << "the scan found almost nothing";
    // Keys of the three kinds are seen.
    EXPECT_TRUE(keys.count("OUT_OFMEM"));
    EXPECT_TRUE(keys.count("ShowDepth"));
    EXPECT_TRUE(keys.count("SELECT_FILE"));
    EXPECT_FALSE(keys.count("NUM_PLUS")) << "key names are not texts";
    EXPECT_FALSE(keys.count("PENMSG")) << "value-list names are not texts";
    std::string problems;
    const auto ids = IdsOfLanguageFile(kEnglish, &problems);
    EXPECT_EQ(problems, "");
    std::string list;
    for (const std::string& m : Missing(keys, ids)) list += "  " + m + "\n";
    EXPECT_EQ(list, "") << "Keys without an entry in data/Languages/English.xml (add a <TextItem> with its <ID> "
                           "and English <Text>):\n"
                        << list;
}

TEST(EnglishTexts, AKeyRemovedFromACopyIsReported) {
    const std::string text = testing_support::ReadFile(kEnglish);
    const std::string entry = " <TextItem>\n  <ID>OUT_OFMEM</ID>\n";
    const size_t at = text.find(entry);
    ASSERT_NE(at, std::string::npos);
    const size_t end = text.find("</TextItem>\n", at) + std::string("</TextItem>\n").size();
    const std::string folder = testing_support::MakeTempDir("quil_english");
    testing_support::PutFile(folder, "English.xml", text.substr(0, at) + text.substr(end));
    std::string problems;
    const auto ids = IdsOfLanguageFile(folder + "/English.xml", &problems);
    EXPECT_EQ(problems, "");
    const auto missing = Missing(KeysOfSources(QUIL_SOURCE_ROOT), ids);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].rfind("OUT_OFMEM (", 0), 0u) << missing[0];
    testing_support::RemoveTree(folder);
}

TEST(EnglishTexts, AnEntryWithTwoKeysIsReported) {
    const std::string folder = testing_support::MakeTempDir("quil_english");
    testing_support::PutFile(folder, "English.xml",
                             "<ClassArray.TextItem>\n <TextItem>\n  <ID>ONE</ID>\n  <Text>One</Text>\n  <ID>TWO</ID>\n"
                             "  <Text>Two</Text>\n </TextItem>\n</ClassArray.TextItem>\n");
    std::string problems;
    IdsOfLanguageFile(folder + "/English.xml", &problems);
    EXPECT_EQ(problems, "one entry, two keys: <ID>ONE</ID>\n");
    testing_support::RemoveTree(folder);
}

TEST(EnglishTexts, TheScanReadsLiteralsAsTheCompilerDoes) {
    std::vector<Literal> literals;
    const std::string code = Tokenize(
        "// \"IN_A_COMMENT\"\nf(\"KEY_ONE\", 'x', \"a\\\"b\");\n/* \"ALSO_COMMENT\" */ g(\"KEY_TWO\");", literals);
    ASSERT_EQ(literals.size(), 3u);
    EXPECT_EQ(literals[0].text, "KEY_ONE");
    EXPECT_EQ(literals[1].text, "a\\\"b");
    EXPECT_EQ(literals[2].text, "KEY_TWO");
    EXPECT_EQ(code.find("COMMENT"), std::string::npos);
}

}  // namespace
