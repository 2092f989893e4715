/*
 * Keeps a lazily built list of language files and makes one of them the active interface language.
 * The count and name queries go through the scan, so callers need no set-up call. Selecting a
 * language copies its file over the active text file, reloads the text tables and then takes the
 * encoding mode from them.
 */
#include "app/services/language.h"

#include <cctype>
#include <string>

#include "ClassEngine/hooks.h"
#include "app/services/char_decoding.h"
#include "app/services/file_listing.h"
#include "comms/core/cio.h"
#include "comms/core/text_primitives.h"
#include "ui/kit/localized_text.h"

namespace app {

using comms::cIO;
using comms::cStr;

QUIL_MEMBERS(OneLang)
QUIL_STR_MEMBER(path);
QUIL_STR_MEMBER(name);
QUIL_MEMBERS_END

namespace {

// The language list and its scanned byte; built once per run.
struct LanguageList {
    ClassArray<OneLang> items;
    bool scanned = false;
};

LanguageList& Languages() {
    static LanguageList list;
    return list;
}

}  // namespace

void ScanLanguages() {
    LanguageList& list = Languages();
    if (list.scanned) return;
    // Set before the search, so a folder without language files is not searched again on each
    // query.
    list.scanned = true;
    comms::cList<cStr> files;
    CollectFiles("Languages\\", "*.xml", files);
    for (const cStr& f : files) {
        OneLang* l = new OneLang();
        l->path.Set(f.text);
        _str file;
        file.Set(f.text);
        StripPathToFileName(file);
        std::string name = file.c_str();
        // Only ASCII letters change and other bytes of the name stay as they are:
        // "Languages\English.xml" gives "ENGLISH.XML".
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        l->name.Set(name.c_str());
        list.items.Add(l);
    }
}

int GetLanguageCount() {
    ScanLanguages();
    return Languages().items.NValues;
}

const char* GetLanguageName(int i) {
    if (i < 0 || i >= GetLanguageCount()) return "";
    return Languages().items.Values[i]->name.c_str();
}

void ResetLanguageList() {
    Languages().items.ResetMembers(&Languages().items);
    Languages().scanned = false;
}

void SelectLanguage(int index) {
    if (index < 0 || index >= GetLanguageCount()) return;
    const char* entry = Languages().items.Values[index]->path.c_str();

    // The user's copy of the language file first, then the program's.
    comms::NamedBuffer text;
    cStr source = cIO::FullPath(entry);
    cStr mapped(source);
    bool found = false;
    if (cIO::MapToWriteFolder(mapped) && cIO::ReadWholeFile(mapped.text, text)) {
        // The source follows the file that was really read, because the comparison with the target
        // below depends on it.
        source = mapped;
        found = true;
    } else {
        found = cIO::ReadWholeFile(source.text, text);
    }
    cStr target = cIO::FullPath("text.xml");
    cIO::MapToWriteFolder(target);
    if (!found) {
        // When source and target are the same file, its text is already in place and the write is
        // skipped.
        hooks::Log("Language file %s cannot be read", entry);
    } else if (comms::ComparePaths(source.text, target.text) != 0) {
        if (!cIO::WriteDiskFile(target.text, text.Data() ? text.Data() : "", text.Size(), false))
            hooks::Log("Cannot write %s", target.text);
    }
    // The reload comes before the lookup, since "ENCODING" must come from the new tables. Both run
    // even when the copy failed.
    ui::ReloadTextTables();
    EncodingMode = EncodingModeFromText(ui::GetLocalizedText("ENCODING"));
}

}  // namespace app
