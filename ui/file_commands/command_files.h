#pragma once
// File and folder helpers that several commands share: copying folder trees
// (with the textures that material descriptions name), saving the material
// folder, moving and renaming files, extension tests, the page filter
// "Pages.txt" and the displacement export log. Main thread only.

#include <string>

namespace ui {

// Copies every file under source (any depth) whose name matches the mask to
// destination followed by its path relative to source; folders are created
// and existing files replaced.
void CopyFolderTree(const char* source, const char* destination, const char* mask);
// The same with the letter case of source matched; then the textures named
// by relative paths in each copied material description are copied from
// oldRoot to the same relative path in the user's folders. Paths that climb
// out with ".." are skipped.
void CopyMaterialsTree(const char* source, const char* oldRoot, const char* destination, const char* mask);
// Replaces the "*.xml" files of the current material folder by the materials
// 1 to n-1, named by the folder and the index in four digits.
void SaveMaterialFolder();

// Moves source (its user copy when there is one) onto target. Across file
// systems the file is copied and the source deleted only after a complete
// copy. A failure sets the file error (code 2) with the target's name.
bool MoveFileReplacing(const char* source, const char* target);
// Renames source onto target, both mapped to their user copies; a failure
// sets the file error (code 2) with the target's name.
bool RenameFileChecked(const char* source, const char* target);

// The file name of a path (after its last "/" or "\\") and the same without
// its extension (from its last dot).
std::string PathFileName(const std::string& path);
std::string PathFileStem(const std::string& path);
// True when the extension of the path's file name equals one of the list's
// entries (split at " ,;\t") byte for byte.
bool HasExtensionInList(const char* path, const char* list);
// Tests of the file the open dispatcher is opening.
bool IsSceneFileToOpen();
bool IsPenPackageToOpen();
bool IsPictureOrClipToOpen();
bool IsPlainPictureToOpen();

// False only for a page that "Pages.txt" (read once) does not name; without
// the file, or with an empty one, every page is allowed.
bool IsPageAllowed(const char* page);
// The next IsPageAllowed reads "Pages.txt" again.
void ForgetAllowedPages();
// Appends "<export file name>  : <value>" to "ExportDispHistory.txt".
void LogDisplacementExport(float value);

}  // namespace ui
