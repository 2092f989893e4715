#pragma once
// Entry points of the application that live beside the scene drawing code:
// the confirmation before the program exits, the Undo command and the saving
// of the option files at shutdown.

namespace scene {

// Runs before the program exits (window close and the Exit command). False
// when the program may exit; true when the exit is refused or cancelled.
// Writes the option files in every case.
bool ConfirmExit();

// Closes the work under way that becomes a change of the scene only in a
// later frame: a running surface job, a stroke not yet made its undo step
// (also one whose button is still held).
void CloseOpenWork();

// The session ends with nobody to answer (the display connection is lost,
// the system ends the program, a fault after the display went): closes the
// open work, then writes a changed scene to the crash backup, which the next
// start offers to load. True when a backup was written; asks nothing.
bool KeepSceneForNextStart();
// The display connection went while a frame was drawn, where the run cannot
// go on: the scene is kept as the session's end keeps it (asking nothing),
// the undo steps go, and the program ends with code 0.
[[noreturn]] void EndLostSession();

// Frees the face buffer cache, then undoes one step.
void UndoCommand();

// Writes every option file with all three optional sections.
void SaveOptionsOnExit();

// The user's pen shapes, then every option file: the first step of the save
// offer after a crash, so that the settings survive whatever follows.
void SaveUserSettings();

}  // namespace scene
