#pragma once
// Lists the user picks a row from: a small modal pop-up at the pointer or in
// the middle of the viewport, and the language list offered on the very
// first start. Main thread only.

#include <string>
#include <vector>

namespace ui {

// The entry keys of a chooser list: the text split at spaces, commas,
// semicolons and tabs.
std::vector<std::string> SplitChooserList(const char* list);

// Give 0 for a list of one entry without showing anything; otherwise the
// index of the chosen row, or -1 for the "Cancel" row added below the list.
int ShowPopupChoiceAtMouse(const char* list);
int ShowPopupChoiceCentered(const char* list);

// The first frame's language choice: shown once, while the current
// language file "text.xml" does not exist yet. A click on a row selects that
// language; Ok alone selects the language the box is shown in (English when
// listed), so either answer writes "text.xml". A start menu held back for
// the question opens once it is answered.
void ChooseLanguageAtStart();
// The language question is still to come: the start menu waits for it.
bool LanguageQuestionAhead();
// Set by the interface build that held the start menu back.
bool& StartMenuAfterLanguage();

}  // namespace ui
