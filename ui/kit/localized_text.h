#pragma once
// The interface texts: every caption, label, hint and message is a text key
// looked up in the current language's table ("text.xml"), then in the English
// one ("Languages/English.xml"), else shown as the key itself. Also the word
// replacements of hint texts and the texts the user sets for the screenshot
// upload. Main thread only.

#include <cstdint>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

class DString;

namespace ui {

// One entry of a language file.
class TextItem : public BaseClass {
    QUIL_REFLECTED(TextItem)

public:
    _str ID;
    _str Text;
};

// The hash of a text key in the key indexes (3517 buckets).
int32_t TextKeyHash(const char* text);
constexpr uint32_t kTextKeyBuckets = 3517;

// The display text of a key. "{" keys lose their first three characters; an
// empty key or one beginning with a blank is returned as it is; "#text" is
// the literal text. The result is never null and stays valid until the tables
// are reloaded; a missing key gives the key itself (and is kept in the current
// table, so it costs one probe from then on).
const char* GetLocalizedText(const char* key);
// The same prefix rules, then the English table alone; nothing is added.
const char* GetEnglishText(const char* key);

// Loads the tables on the first call (later calls return at once).
void LoadTextTables();
// Reloads "text.xml" and "Languages/English.xml" (after a language switch).
void ReloadTextTables();
// Rebuilds both key indexes from the tables.
void RebuildTextIndexes();
// Reads the word pairs of "Languages\replace.txt".
void LoadReplacementList();
// Replaces, pair by pair in list order, every occurrence of a pair's first
// word by its second.
void ApplyTextReplacements(DString& text);
void ApplyTextReplacements(std::string& text);

// Set by the first load when "text.xml" could not be opened; the first frame
// reads and clears it to offer the language choice.
bool& TextFileMissing();

// The tables, for tests and tools.
ClonesArray<TextItem>& CurrentTextTable();
ClonesArray<TextItem>& EnglishTextTable();
// Empties the tables and lets the next lookup load them again (tests).
void ResetTextTables();

// The texts of the screenshot upload's parameters ("CaptionText",
// "CentralText", "BrandingText"); "" when not set.
const char* UploadText(const char* name);
// The gallery's upload endpoint (a setting); "" when none is set.
const char* UploadEndpoint();

}  // namespace ui
