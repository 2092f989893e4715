#pragma once
// Sorted folder listings as reflected strings, path edits on reflected
// strings, and the start-up check that the program can write its folder.
//
// Names are kept as the engine listing gives them: paths relative to the same
// root as the folder argument, so an entry of a subfolder listing can be
// listed again. Listings merge the folder's write-folder copy; a folder that
// does not exist lists nothing.

#include "ClassEngine/containers.h"
#include "ClassEngine/members.h"
#include "comms/core/list.h"
#include "comms/core/str.h"

namespace app {

// The names behind the listings, appended to `out`: sorted without ASCII
// case; the mask "*.*" takes every file, any other mask the names that end,
// without case, with the mask minus its first character ("*.xml" -> ".xml").
void CollectFiles(const char* folder, const char* mask, comms::cList<comms::cStr>& out);
void CollectSubfolders(const char* folder, comms::cList<comms::cStr>& out);
// The folder's files, then depth first those of each subfolder.
void CollectFilesRecursive(const char* folder, const char* mask, comms::cList<comms::cStr>& out);

// Append the names as new reflected strings of the list (which becomes
// their parent), sorted as above.
void ListFiles(const char* folder, const char* mask, ClassArray<_str>& list);
void ListSubfolders(const char* folder, ClassArray<_str>& list);
void ListFilesRecursive(const char* folder, const char* mask, ClassArray<_str>& list);

// Cuts the extension of the held path (nothing when its last dot lies in a
// folder part or there is none).
void RemovePathExtension(_str& s);
// Keeps file name and extension of the held path.
void StripPathToFileName(_str& s);
// The file name and extension of a path.
comms::cStr PathFileName(const char* path);
// True when the object's class is exactly _str.
bool IsStrMember(const BaseClass* o);

// First call only: tests that "testwrite.dat" can be created in the program's
// folder and removes it again; when it cannot, shows the write-permission
// message once.
void CheckWritePermission();
// Lets the next CheckWritePermission test again.
void ResetWritePermissionCheck();

}  // namespace app
