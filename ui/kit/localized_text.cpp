/*
 * Turns a text key into display text by searching the current language's table and then the
 * English one, each paired with an index from key hash to table position. Both tables, their
 * indexes and the replacement pairs sit in one lazily made object, and the first lookup that needs
 * a table loads them. A key the current table lacks is added to it and to its index. Because the
 * indexes hold positions, code that refills a table must rebuild them before the next lookup.
 */
#include "ui/kit/localized_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "ClassEngine/diskfile.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/unihash.h"
#include "app/services/char_decoding.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "ui/kit/input_routing.h"

QUIL_MEMBERS(ui::TextItem)
QUIL_MEMBER(_str, ID);
QUIL_MEMBER(_str, Text);
QUIL_MEMBERS_END

template class ClassArray<ui::TextItem>;
template class ClonesArray<ui::TextItem>;

namespace ui {

namespace {

constexpr const char* kCurrentFile = "text.xml";
constexpr const char* kEnglishFile = "Languages/English.xml";
constexpr const char* kReplaceFile = "Languages\\replace.txt";
constexpr const char* kSymgenFolder = "Symgen";

// A replacement pair; longer words are cut to the fields.
struct reps : public BaseClass {
    // CopyWord cuts to the field size less one for the closing zero: 31 characters here, 63 in the
    // field below.
    char from[32] = {};
    char to[64] = {};
};

using KeyIndex = UniHash<uint32_t, int>;

struct Texts {
    ClonesArray<TextItem> current, english;
    KeyIndex currentIndex{kTextKeyBuckets}, englishIndex{kTextKeyBuckets};
    ClassArray<reps> replacements;
    bool loaded = false;
    bool missing = false;
};

Texts& T() {
    static Texts* texts = new Texts;  // handed-out texts stay valid to the end
    return *texts;
}

// The user's copy of a file when there is one, else the program's.
std::string ReadPath(const char* name) {
    comms::cStr full = comms::cIO::FullPath(name);
    // MapToWriteFolder rewrites its argument, so a copy is mapped and the program's own path stays
    // at hand as the fallback.
    comms::cStr mapped(full);
    if (comms::cIO::MapToWriteFolder(mapped) && std::filesystem::is_regular_file(diskfile::DiskPath(mapped.text, false)))
        return mapped.text;
    return full.text ? full.text : name;
}

// Unlike ReadPath this does not ask whether the file exists, since the caller is about to create
// it.
std::string WritePath(const char* name) {
    comms::cStr full = comms::cIO::FullPath(name);
    comms::cIO::MapToWriteFolder(full);
    return full.text ? full.text : name;
}

bool Readable(const char* name) { return std::filesystem::is_regular_file(diskfile::DiskPath(ReadPath(name).c_str(), false)); }

// The old entries go first, so they do not mix with the new file's. The index still describes the
// old table until RebuildTextIndexes runs.
void LoadTable(ClonesArray<TextItem>& table, const char* name) {
    GetTypeHandler<TextItem>();  // the reader creates "TextItem" elements by name
    table.ResetMembers(&table);
    table.LoadXmlFile(ReadPath(name).c_str());
}

void IndexTable(ClonesArray<TextItem>& table, KeyIndex& index) {
    index.Clear();
    for (int i = 0; i < table.Count(); ++i) {
        // A null element is filed under the empty key's hash, 0, so that i keeps matching the
        // table position; Find passes over it.
        const TextItem* item = table[i];
        index.Add(uint32_t(TextKeyHash(item ? item->ID.c_str() : "")), i);
    }
}

// The item whose ID equals key, the first in table order; null when none.
TextItem* Find(ClonesArray<TextItem>& table, KeyIndex& index, const char* key, uint32_t hash) {
    KeyIndex::Iterator it;
    index.BeginKey(hash, it);
    while (const int* i = index.NextValue(it)) {
        if (*i < 0 || *i >= table.Count()) continue;
        TextItem* item = table[*i];
        // Different keys can share a hash, so only the string comparison decides.
        if (item && std::strcmp(item->ID.c_str(), key) == 0) return item;
    }
    return nullptr;
}

// The prefix rules: true with *out set when the key is its own text.
bool PrefixedText(const char*& key, const char** out) {
    if (!key) {
        *out = "";
        return true;
    }
    // The key is advanced in place, so the caller looks up the shortened one and the rules below
    // still apply to the rest: "{01Save" goes on as "Save", "{01#Save" gives "Save" at once.
    if (key[0] == '{') {
        // Skips exactly three characters; a shorter key is the empty text.
        if (!key[1] || !key[2]) {
            *out = "";
            return true;
        }
        key += 3;
    }
    if (!key[0] || key[0] == ' ') {
        *out = key;
        return true;
    }
    if (key[0] == '#') {
        *out = key + 1;
        return true;
    }
    return false;
}

// A file name key shown as a name: no extension, capital first.
void ShowAsName(std::string& text) {
    const size_t slash = text.find_last_of("/\\");
    const size_t dot = text.rfind('.');
    // A dot counts only behind the last slash, so a folder such as "a.b/c" keeps its name. The
    // first character is left as it is and the rest lowered: "MENU.XML" becomes "Menu".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) text.erase(dot);
    for (size_t i = 1; i < text.size(); ++i) text[i] = char(std::tolower(static_cast<unsigned char>(text[i])));
}

void CopyWord(char* field, size_t size, const std::string& word) {
    const size_t n = std::min(word.size(), size - 1);
    std::memcpy(field, word.data(), n);
    field[n] = 0;
}

// Symbol list of the developer folder: every character the language files
// there use, for the interface's font pages.
void WriteSymbolList() {
    ClassArray<_str> files;
    app::ListFiles(kSymgenFolder, "*.xml", files);
    // Without such files nothing below runs and the current table is not touched.
    if (files.Count() == 0) return;
    std::vector<bool> used(65536, false);
    Texts& t = T();
    const int savedMode = app::EncodingMode;
    for (int f = 0; f < files.Count(); ++f) {
        // The current table serves as scratch space for one language file after another, so this
        // has to run before the real tables are loaded.
        t.current.ResetMembers(&t.current);
        GetTypeHandler<TextItem>();
        t.current.LoadXmlFile(ReadPath(files[f]->c_str()).c_str());
        RebuildTextIndexes();
        const TextItem* enc = Find(t.current, t.currentIndex, "ENCODING", uint32_t(TextKeyHash("ENCODING")));
        // The decoder works by this global mode, so it is set from the file's own ENCODING entry
        // before its texts are read, and the old mode is put back after the loop.
        app::EncodingMode = app::EncodingModeFromText(enc ? enc->Text.c_str() : nullptr);
        for (int i = 0; i < t.current.Count(); ++i) {
            const char* p = t.current[i] ? t.current[i]->Text.c_str() : "";
            while (*p) {
                int consumed = 1;
                used[app::DecodeInterfaceChar(p, &consumed)] = true;
                // Moves on by at least one byte, so a decoder that reports 0 cannot stall the
                // loop.
                p += std::max(consumed, 1);
            }
        }
        app::EncodingMode = 0;
    }
    app::EncodingMode = savedMode;
    // From here on characters are added whether or not a file uses them.
    for (int b = 0xA0; b <= 0xFF; ++b) used[app::DecodeSingleByte(app::kEncodingPolish, uint8_t(b))] = true;
    for (int b = 0x80; b <= 0xFF; ++b)
        if (app::IsDefinedWin1250Byte(uint8_t(b))) used[app::DecodeSingleByte(app::kEncodingWin1250, uint8_t(b))] = true;
    for (int c = 34; c <= 255; ++c)
        if (c != 133) used[size_t(c)] = true;
    for (int c = 894; c <= 1257; ++c) used[size_t(c)] = true;

    std::string list;
    int count = 0;
    uint32_t sum = 0;
    char line[16];
    for (int c = 33; c <= 65535; ++c) {
        if (!used[size_t(c)] || c == 133) continue;
        // One code a line in hexadecimal: 65 is written as 0041.
        std::snprintf(line, sizeof line, "%04X\n", c);
        list += line;
        ++count;
        // The "hash" of the log is this plain sum; even with all codes it stays below 2^32.
        sum += uint32_t(c);
    }
    const std::string listPath = WritePath("Symgen\\list.txt");
    if (!comms::cIO::WriteDiskFile(listPath.c_str(), list.data(), int(list.size()), false)) {
        comms::LogMessage("Cannot write %s", listPath.c_str());
        return;
    }
    char logLine[64];
    const int n = std::snprintf(logLine, sizeof logLine, "%d symbols, hash:%X\n", count, sum);
    comms::cIO::WriteDiskFile(WritePath("Symgen\\log.txt").c_str(), logLine, n, true);
}

bool g_loading = false;

}  // namespace

// Sums position (from 1) times character times the next character plus 37, mixing in four-byte
// words by XOR. "AB" gives 1*65*(66+37) + 2*66*(0+37) = 11579. Index and lookup must both use this
// function.
int32_t TextKeyHash(const char* text) {
    if (!text) return 0;
    const size_t n = std::strlen(text);
    uint32_t h = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t c = int32_t(static_cast<signed char>(text[i]));
        // For the last character this reads the closing zero.
        const int32_t next = int32_t(static_cast<signed char>(text[i + 1]));
        h += uint32_t(int32_t(i + 1)) * uint32_t(c) * uint32_t(next + 37);
        // Strictly less: a five-character key mixes in one word, at i = 0, and a four-character
        // key none.
        if (i + 4 < n) {
            uint32_t word;
            std::memcpy(&word, text + i, 4);
            h ^= word;
        }
    }
    return int32_t(h);
}

const char* GetLocalizedText(const char* key) {
    const char* out = nullptr;
    // Prefixed keys are answered before any table is loaded.
    if (PrefixedText(key, &out)) return out;
    LoadTextTables();
    Texts& t = T();
    const uint32_t hash = uint32_t(TextKeyHash(key));
    if (TextItem* item = Find(t.current, t.currentIndex, key, hash)) return item->Text.c_str();
    const TextItem* english = Find(t.english, t.englishIndex, key, hash);
    std::string text = english ? english->Text.c_str() : key;
    // The test looks at the key, in capitals only, but the change is made to the text, also when
    // that came from the English table.
    if (std::strstr(key, ".XML")) ShowAsName(text);
    auto* item = new TextItem;
    item->ID.Set(key);
    item->Text.Set(text.c_str());
    const int index = t.current.Add(item);
    // The new position is entered by hand, which spares a full rebuild.
    t.currentIndex.PushFront(hash, index);
    return item->Text.c_str();
}

const char* GetEnglishText(const char* key) {
    const char* out = nullptr;
    if (PrefixedText(key, &out)) return out;
    LoadTextTables();
    Texts& t = T();
    if (const TextItem* item = Find(t.english, t.englishIndex, key, uint32_t(TextKeyHash(key))))
        return item->Text.c_str();
    // This is the caller's own string, past any "{" prefix, so it lives no longer than the key
    // passed in.
    return key;
}

void LoadTextTables() {
    Texts& t = T();
    if (t.loaded || g_loading) return;
    // Set before the work starts, so a lookup made during the load returns above instead of
    // loading again.
    t.loaded = true;
    // A table filled beforehand is kept: no file is read, no index built and the cursor table
    // stays unset.
    if (t.current.Count() > 0) return;
    g_loading = true;
    int(&cursors)[11] = CursorShapeTable();
    // The position is the widget cursor kind: kind 1 gives engine cursor 6, while kinds 0, 8 and
    // 10 give -1.
    const int start[11] = {-1, 6, 2, 3, 4, 5, 10, 9, -1, 8, -1};
    std::copy(start, start + 11, cursors);
    GetTypeHandler<TextItem>();
    WriteSymbolList();
    LoadReplacementList();
    // Clears what WriteSymbolList left in the current table.
    t.current.ResetMembers(&t.current);
    t.english.ResetMembers(&t.english);
    t.missing = !Readable(kCurrentFile);
    LoadTable(t.current, kCurrentFile);
    LoadTable(t.english, kEnglishFile);
    RebuildTextIndexes();
    g_loading = false;
}

// Texts handed out earlier must not be used after this, and keys added by lookups are gone until
// asked for again. The replacement pairs stay.
void ReloadTextTables() {
    Texts& t = T();
    LoadTable(t.current, kCurrentFile);
    LoadTable(t.english, kEnglishFile);
    RebuildTextIndexes();
}

void RebuildTextIndexes() {
    Texts& t = T();
    IndexTable(t.current, t.currentIndex);
    IndexTable(t.english, t.englishIndex);
}

void LoadReplacementList() {
    Texts& t = T();
    t.replacements.ResetMembers(&t.replacements);
    DString text;
    if (text.LoadFromFile(ReadPath(kReplaceFile).c_str()) <= 0) return;
    const char* p = text.TextOr("");
    // Words are split at any white space, so line ends have no meaning of their own and a pair may
    // span two lines.
    auto nextWord = [&p](std::string& word) {
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        const char* start = p;
        while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
        word.assign(start, size_t(p - start));
        return !word.empty();
    };
    std::string from, to;
    // A last word without its partner is dropped.
    while (nextWord(from) && nextWord(to)) {
        auto* r = new reps;
        CopyWord(r->from, sizeof r->from, from);
        CopyWord(r->to, sizeof r->to, to);
        t.replacements.Add(r);
    }
}

// Later pairs also work on what earlier ones put in. Nothing is loaded here: until the list has
// been read the text stays unchanged.
void ApplyTextReplacements(std::string& text) {
    Texts& t = T();
    for (int i = 0; i < t.replacements.Count(); ++i) {
        const reps* r = t.replacements[i];
        const size_t n = std::strlen(r->from);
        // An empty word would be found at every position and the loop below would not end.
        if (n == 0) continue;
        const size_t m = std::strlen(r->to);
        // The search resumes behind the inserted text, so a pair "a" to "aa" turns "ba" into "baa"
        // and stops.
        for (size_t at = text.find(r->from); at != std::string::npos; at = text.find(r->from, at + m))
            text.replace(at, n, r->to);
    }
}

void ApplyTextReplacements(DString& text) {
    std::string s = text.TextOr("");
    ApplyTextReplacements(s);
    text.Assign(s.c_str());
}

// Does not trigger the load, so it reads false until the tables have been loaded.
bool& TextFileMissing() { return T().missing; }
ClonesArray<TextItem>& CurrentTextTable() { return T().current; }
ClonesArray<TextItem>& EnglishTextTable() { return T().english; }

void ResetTextTables() {
    Texts& t = T();
    t.current.ResetMembers(&t.current);
    t.english.ResetMembers(&t.english);
    t.replacements.ResetMembers(&t.replacements);
    // The indexes must be emptied along with the tables, or they would keep positions that no
    // longer exist.
    RebuildTextIndexes();
    t.loaded = false;
    t.missing = false;
}

}  // namespace ui
