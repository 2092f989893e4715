#pragma once
// Store files: files a tool writes and reads through its store-file
// operations (BasicTool::GetStoreKind / SaveStoreFile / LoadStoreFile), kept
// per kind in "UserData\StoreData\<kind>s\" of the user data folder, with a
// per-kind list of the files stored or restored during this run that the
// tools' option panels show as a combo box bound to one shared setting.

#include <string>

class Enumerator;

namespace paint {

class BasicTool;

// "UserData\StoreData\<kind>s\" (a relative path, backslashes).
std::string StoreFolderOf(const char* kind);
// The absolute folder of a kind, created with every missing folder on the
// way. Empty when there is no user data folder.
std::string PrepareStoreFolder(const char* kind);

// The first free default name "<scene>_<kind><i>.<extension>" (without the
// folder); when all 10000 candidates exist, the last one with its folder.
std::string ProposeStoreFileName(const char* folder, const char* kind, const char* extension);
// Open and save dialogs over the store folder; true with the chosen path.
bool ChooseStoreFileToLoad(std::string* out, const char* folder, const char* kind, const char* extension);
bool ChooseStoreFileToSave(std::string* out, const char* folder, const char* kind, const char* extension);

// The store and restore commands of a tool with store files.
void StoreToolData(BasicTool* tool);
void RestoreToolData(BasicTool* tool);

// Recent store files.
// The kind's named list, with its "SELECT_FILE" entry once it is first used.
Enumerator* RecentStoreFileList(const char* kind);
// Adds the file to the kind's list unless an entry of the same display text
// is there, then rebuilds the options panel.
void AddRecentStoreFile(const char* kind, const char* path);
// The global path list (grows only).
int RecentStoreFileCount();
const char* RecentStoreFile(int i);  // null outside the list
// The shared setting the option panels bind the lists to: 0 none, else 1 +
// the position of the file in the global path list.
int& RecentStoreFilePick();
// Loads the picked file into the current tool when it has a store kind and
// resets the pick.
void LoadPickedStoreFile();
// Forgets the global path list and the pick (tests).
void ResetRecentStoreFilesForTests();

}  // namespace paint
