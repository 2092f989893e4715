#pragma once
// File names of the shell's diagnostics: relative to the program folder for
// reading, re-rooted into the write folder (the user data folder once the
// start-up has set it) for writing. Separators become "/".

#include <cstdio>
#include <string>

namespace app {

struct AppFolders {
    // Set by tests; empty: the engine file system's program and write folders.
    std::string programFolder;
    std::string writeFolder;
};
AppFolders& GetAppFolders();

std::string ProgramFilePath(const char* name);
std::string WriteFilePath(const char* name);
// fopen after creating the folders along the path.
FILE* OpenFileForWriting(const std::string& path, const char* mode);
// The write-folder copy when it exists, else the program folder's.
std::string ReadFilePath(const char* name);

}  // namespace app
