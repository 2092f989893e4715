#pragma once
// Interface languages: one entry per XML file in the folder "Languages",
// built once per run, and the switch to one of them.

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"

namespace app {

// One language file: its path as listed, and its file name with extension
// in upper case (the key of the language's display name).
class OneLang : public BaseClass {
    QUIL_REFLECTED(OneLang)
    _str path;
    _str name;
};

// Builds the list on its first call; files added later are not seen.
void ScanLanguages();
int GetLanguageCount();
// The upper-case name of language i; the empty text outside 0..count-1.
const char* GetLanguageName(int i);
// Forgets the list, so that the next query scans again.
void ResetLanguageList();

// Copies language `index`'s file to "text.xml" in the user data folder (the
// user's copy of the language file first), reloads the interface texts from
// it with "Languages/English.xml" as the fallback and takes the encoding
// mode from its "ENCODING" text. An index outside the list does nothing.
void SelectLanguage(int index);

}  // namespace app
