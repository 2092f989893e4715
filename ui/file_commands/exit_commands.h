#pragma once
// The commands that end in the scene's save-as: leaving the program, the save
// offered after an allocation failure or a crash, and the save into the
// folder that the game store's client keeps in step with its cloud.

#include <string>

namespace ui {

// "EXIT": runs the exit confirmation and, unless the user cancelled, asks the
// main loop to end (the program then shuts down and exits with code 0).
// Gives true.
bool ExitCommand();

// Saves the user state at once, then (when there is work worth saving, no
// exit is under way and a scene can be saved at all) asks whether to save the
// scene and saves it.
void OfferSaveAfterCrash();

// The cloud folder for the scene save: the documents folder, "\\Steam Cloud\\",
// then the store account named in the registry value (text after
// "steamapps" up to the next separator) and "\\Quillom\\" when there is one.
std::string CloudSaveFolder(const std::string& documents, const char* registryValue);

// "Save_to_Steam_cloud": points the scene dialog at the cloud folder and runs
// the save-as command. True only when the scene was saved.
bool SaveToCloudFolder();

// The scene's save question on exit: the modal dialog with the buttons Save,
// Exit and Cancel; the pressed button (1 save, 2 do not save, anything else
// cancel).
int AskSaveOnExit(const char* textKey, const char* captionKey);

}  // namespace ui
