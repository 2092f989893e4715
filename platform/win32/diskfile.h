#pragma once
// Disk files over POSIX for the engine's file layer.
//
// Engine paths use backslashes (and may carry a Windows-style letter case that
// differs from the disk); every call here takes an engine path and turns it
// into a disk path with DiskPath() first.

#include <cstdint>
#include <string>
#include <vector>

namespace win32 {

using FileHandle = int;
constexpr FileHandle kInvalidFile = -1;

// Both separators become "/" and a relative path lies in the program's folder
// (diskfile::SystemPath); where a component is missing on disk but a
// case-insensitive match exists in its folder, the match is used.
std::string DiskPath(const char* path);

// Opens an existing file for reading.
FileHandle FileOpenRead(const char* path);
// Opens for writing: with append the file is created when missing and the
// position moves to its end; without it the file is created or truncated.
FileHandle FileOpenWrite(const char* path, bool append);
// Transfers up to count bytes; the number moved, 0 on failure (loops over
// partial transfers and interrupted calls).
int64_t FileRead(FileHandle h, void* buffer, int64_t count);
int64_t FileWrite(FileHandle h, const void* data, int64_t count);
bool FileSeek(FileHandle h, int64_t offset);
// Size in bytes, -1 on failure.
int64_t FileSize(FileHandle h);
bool FileSync(FileHandle h);
bool FileClose(FileHandle h);

// Asks for large pages behind a big buffer that is about to be filled (fewer
// page faults on the first touch). Only a hint.
void PrepareLargeBuffer(void* buffer, int64_t size);

// Status of a path (follows links).
bool IsRegularFile(const char* path);
bool IsFolder(const char* path);
// True when the path itself is a symbolic link (not followed).
bool IsSymbolicLink(const char* path);
bool Exists(const char* path);
// Last modification time in nanoseconds since the epoch.
bool LastWriteTime(const char* path, int64_t* out);

// Makes the file writable by its owner (the stand-in for clearing read-only
// and the other attributes).
bool SetNormalAttributes(const char* path);

// Creates one folder; already existing counts as success when existsOk.
bool MakeFolder(const char* path, bool* alreadyExisted);
bool DeleteFile(const char* path);       // unlinks a file or a symbolic link
bool DeleteEmptyFolder(const char* path);
// Atomically replaces target by source (same file system).
bool RenameFile(const char* source, const char* target);

// Names in one folder, without "." and "..", in the order the system gives;
// folders (following links) when folders is set, everything else otherwise.
// False when the folder cannot be read.
bool ListFolder(const char* path, bool folders, std::vector<std::string>& names);

// Full path of the running executable (with "/").
std::string ExecutablePath();
// The process's current folder and a way to set it back.
std::string CurrentFolder();
bool SetCurrentFolder(const char* path);

// The folder for temporary files (TMPDIR, else /tmp), without a trailing "/".
std::string TempFolder();
// Creates a new empty file with a unique name in the folder; its path, or ""
// on failure.
std::string MakeTempFile(const char* folder);

}  // namespace win32
