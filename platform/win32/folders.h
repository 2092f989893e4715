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

// Characters of a path buffer, the terminator included.
constexpr int kMaxPath = 260;
// The current user's start-menu programs folder.
constexpr int CSIDL_PROGRAMS = 0x0002;
// Writes the path of a special folder, in UTF-16 and without a trailing
// separator, into path (kMaxPath units). Only CSIDL_PROGRAMS is known: the
// folder named by "QUIL_PROGRAMS_PATH", else its XDG counterpart
// $XDG_DATA_HOME/applications. With create a missing folder is made; without,
// a missing folder fails. False too when the path is not UTF-8 or does not fit.
bool SHGetSpecialFolderPathW(void* owner, char16_t* path, int csidl, bool create);

}  // namespace win32
