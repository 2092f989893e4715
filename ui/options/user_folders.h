#pragma once
// The per-user folders and the small file layer over them: paths under the
// user data folder, the undo folder, the bridge's exchange folders, a folder
// write test, and C streams whose names resolve against the engine's write
// folder. For reading, a user's copy in the write folder shadows the installed
// file of the same relative name; writing always goes to the write folder.
// Main thread only.
//
// Paths come back as owned texts with "/" separators. A path longer than
// kMaxUserPath characters is refused with a log line (an empty text) rather
// than cut into another file's name.

#include <cstdio>
#include <optional>
#include <string>

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/str.h"

namespace ui {

constexpr int kMaxUserPath = 1023;

// The user data root followed by the relative path; the folders along it are
// created (a last part with an extension is taken as a file name). The root is
// built on the first call and kept for the run: the configured folder
// (app::GetUserDataFolder) with "/" when it is longer than one character,
// else the documents folder with "/QuillomV4/" (empty when the documents
// folder cannot be written, and every path is then relative).
std::string GetUserDataPath(const char* relative);
// The same under its second name.
std::string MakeUserDataPath(const char* relative);
// "Undo" under the user data root; fixed at first use.
std::string GetUndoFolder();

// The exchange folder of the bridge in the documents folder, "QuillomV4" for
// index 0 and "QuillomV3" for index 1, "/Exchange/" and the name (a null name
// gives the bare folder); nothing for any other index. Where the user named
// the user data folder (app::UserDataFolderIsNamed), its "Exchange/" is the
// only one (index 0; nothing for index 1). Creates nothing.
std::optional<std::string> GetExchangePath(const char* name, int index);

// True when a test file could be created (its folders too) and deleted there.
bool IsFolderWritable(const char* folder);

// One stream that OpenFile opened: the full path actually opened.
class OpFileList : public BaseClass {
    QUIL_REFLECTED(OpFileList)
    comms::cStr Path;
    FILE* File = nullptr;
};
// The streams open through OpenFile, oldest first.
ClassArray<OpFileList>& OpenFileList();

// A C stream for a name and C mode ("r", "rb", "w", "a" ...): relative names
// are made absolute against the program folder; "w" and "a" open the
// write-folder copy (its folders created); "r" tries the write-folder copy
// first. Null when it cannot be opened.
FILE* OpenFile(const char* name, const char* mode);
// Closes a stream (null ignored); one that OpenFile listed also loses its
// read-only attribute and leaves the list.
void CloseFile(FILE* stream);

// Copies source (its write-folder copy when one can be opened) onto the
// destination in the write folder. Nothing when both are the same file; with
// failIfExists an existing destination stays. A failed copy leaves the
// destination as it was. True when the destination holds the copy (or is the
// source itself).
bool CopyFileResolved(const char* source, const char* destination, bool failIfExists);
// Copies the bytes of source over target, both taken as they are (no write
// folder); the target is replaced only by a complete copy. True when done.
bool CopyFileReplacing(const char* source, const char* target);

// Hands a file or folder to the desktop: verb "open" (target and parameters
// as separate arguments, no shell) or "explore"; any other verb does nothing.
// True when the request was made.
bool ShellExecuteCommand(const char* verb, const char* target, const char* parameters);

// Forgets the built user data root, undo folder and exchange folders, so the
// next calls build them again (start-up, once the data folder is configured,
// and tests).
void ForgetUserDataRoot();

}  // namespace ui
