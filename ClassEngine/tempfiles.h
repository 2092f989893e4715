#pragma once
// Temporary files of our own naming, and the removal of those left behind.
//
// A save writes a temporary file beside its target and renames it over the
// target when complete. The temporary's name carries the writing process's id,
// so that a later start can tell the files of a process that has gone (killed
// mid-save) from those of one still writing.
//
// Our names: "<target>.quiltmp<pid>.XXXXXX" (the last six characters from
// mkstemp) and the pathless writers' "tempfile.temp.<pid>.<n>".

#include <string>

namespace tempfiles {

// Creates a new, empty file beside `diskTarget` (a path on the disk, "/"
// separators) under a name of our own, unique on the machine, open for
// writing with the permissions a newly created file gets. Returns the handle
// and the name, or -1 (errno kept) when it cannot be created. Temporary
// files of the same target whose process has gone are removed first.
int CreateBeside(const std::string& diskTarget, std::string* tempPath);

// The same without the removal first, for a writer of many files that has
// swept their folder once itself (RemoveIfStaleTemporary).
int CreateBesideSwept(const std::string& diskTarget, std::string* tempPath);

// True when `fileName` in `folderFd` (an open folder) is one of our
// temporary files whose process has gone, and deletes it.
bool RemoveIfStaleTemporary(int folderFd, const char* fileName);

// Deletes the temporary files of `diskTarget` (beside it, named after it)
// whose process has gone; how many were deleted. Every move of a finished
// save onto its target calls it (MoveFileOntoTarget).
int RemoveStaleTemporariesOf(const std::string& diskTarget);

// True when `fileName` (no folder) is one of our temporary names; `pid` gets
// the process that wrote it.
bool IsTemporaryName(const char* fileName, long* pid);

// True when no process of that id is running.
bool ProcessIsGone(long pid);

// Deletes the temporary files of our naming whose process has gone, in
// `folder` and the folders below it (links not followed, a few levels deep).
// Returns how many were deleted. The folder may use either separator.
int RemoveStaleTemporaries(const char* folder);

}  // namespace tempfiles
