#pragma once
// Entry points of the application that live beside the scene drawing code:
// the confirmation before the program exits, the Undo command and the saving
// of the option files at shutdown.

namespace scene {

// Runs before the program exits (window close and the Exit command). False
// when the program may exit; true when the exit is refused or cancelled.
// Writes the option files in every case.
bool ConfirmExit();

// Frees the face buffer cache, then undoes one step.
void UndoCommand();

// Writes every option file with all three optional sections.
void SaveOptionsOnExit();

// The user's pen shapes, then every option file: the first step of the save
// offer after a crash, so that the settings survive whatever follows.
void SaveUserSettings();

}  // namespace scene
