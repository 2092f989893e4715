#pragma once
// Raw file handles for the byte streams and the asynchronous writer.
//
// Paths may use "/" or backslashes; both become "/" on the disk. A relative path
// names a file in the base folder (the program's own folder once the file system
// has said where it lies), never in the working folder. Reads try the write-folder
// copy of a path first, writes go to it (see hooks::MapToWriteFolder).
// A handle is a POSIX descriptor; -1 means none.

#include <cstdint>
#include <string>

namespace diskfile {

// The folder relative paths are taken in; empty (the working folder) until set.
// The file system sets it to the program's folder when it starts.
void SetBaseFolder(const char* folder);
std::string BaseFolder();
// The path in the system's form: both separators turned into "/" and a relative
// path put under the base folder. An empty path stays empty.
std::string SystemPath(const char* path);

// The path as it is used on the disk: the write-folder copy when `preferWriteFolder`
// and the path maps, else the path itself in the system's form (SystemPath).
std::string DiskPath(const char* path, bool preferWriteFolder);

// True when `name` is a relative name that stays inside `folder`: not absolute,
// no drive ("C:"), no empty, "." or ".." part, no control character, "/" or a
// backslash between its parts. With a folder, no symbolic link along the name
// on the disk (in the folder itself and in its write-folder copy) leads out of
// the folder. Every name a file brings in that the program later opens or
// writes (cache files, texture maps, presets, output names) passes this first.
bool IsNameInside(const char* name, const char* folder);

// What tells that a file or folder changed without reading it, from the
// system's status calls: its kind, device, inode, size and modification
// time (a link: what it leads to; a link leading nowhere keeps its own kind).
// `found` is false when nothing is at the path.
struct PathStamp {
    bool found = false;
    uint32_t mode = 0;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, seconds = 0, nanoseconds = 0;
    bool operator==(const PathStamp&) const = default;
};
// The stamp of a path already in the system's form (SystemPath, DiskPath).
PathStamp StampOfSystemPath(const std::string& systemPath);

// Opens an existing file read-only (write-folder copy first); -1 on failure.
int OpenRead(const char* path);
// Creates or truncates a file for writing, making the folders along it; -1 on failure.
int Create(const char* path);
// Transfers up to n bytes; the number transferred (0 on failure or n <= 0).
int Read(int handle, void* buffer, int n);
int Write(int handle, const void* data, int n);
// Absolute position from the beginning.
bool Seek(int handle, int64_t offset);
// Size in bytes, 0 on failure.
int64_t Size(int handle);
// Flushes the file's data to the disk.
bool Sync(int handle);
// Closes the handle; false when the system reports an error (data may be lost).
bool Close(int handle);

// Both take the path through the write-folder mapping.
bool Exists(const char* path);
bool Remove(const char* path);

// Creates every folder along `diskPath` (not its last component).
void MakeParentFolders(const std::string& diskPath);

// Moves `source` onto `target` in one step: a rename over the target, or across
// file systems a copy beside the target, flushed, renamed over it, then the source
// removed. The old target stays whole when this fails, and no copy is left beside
// it; `failureCode` (when given) gets the file-write error code: 1 when the disk
// was full during the copy, else 2 (0 on success). Both names go through the
// write-folder mapping; the write-folder copy of the source is moved when it exists.
// Without `syncFolder` the folder's new entry is not forced to the disk.
bool MoveOnto(const char* source, const char* target, int* failureCode = nullptr, bool syncFolder = true);
// Forces the entry of `path` (through the write-folder mapping) in its folder
// to the disk, as MoveOnto does after its move.
void SyncParentFolder(const char* path);
// Removes `source` as MoveOnto finds it: the write-folder copy first, else the
// path itself.
bool RemoveSource(const char* source);

}  // namespace diskfile
