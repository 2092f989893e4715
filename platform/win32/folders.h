#pragma once
// The user's folders and the environment.

#include <string>

namespace win32 {

// Value of an environment variable; "" when unset or name is null.
std::string EnvironmentText(const char* name);
// The user's home folder ("" when unknown).
std::string HomeFolder();
// The documents folder: XDG_DOCUMENTS_DIR from the user-dirs file, else
// ~/Documents; created when missing; "" when the home folder is unknown.
std::string DocumentsFolder();
// $XDG_DATA_HOME, else ~/.local/share ("" when unknown).
std::string DataHomeFolder();
// $XDG_CONFIG_HOME, else ~/.config ("" when unknown).
std::string ConfigHomeFolder();
// Creates every missing folder along a "/" path.
bool MakeFolderChain(const std::string& path);

}  // namespace win32
