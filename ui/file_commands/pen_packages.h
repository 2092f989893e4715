#pragma once
// Pen packages: a ZIP archive ".penpack" of one sub-folder of an item
// library, each entry named by its path relative to the library root (so
// every name begins with the sub-folder's own name). Library selectors: 0
// pens, 1 strips, 2 materials, 4, 5 and 6 the model stamps, spline models
// and retopology models, any other value the masks. Main thread only.

namespace ui {

class BaseWidget;

// The library panels' commands: the current sub-folder written to a package
// chosen in a save dialog, and a chosen package installed into the library
// (its folder list read again and the current folder reloaded). True.
bool BuildPenPackage(int library, BaseWidget* widget);
bool InstallPenPackage(int library, BaseWidget* widget);

// The library's current sub-folder packed into the archive; false when
// nothing was written (no files, or a folder that cannot be written).
bool WritePenPackage(int library, const char* archive);
// The package unpacked below the library's root; entries whose names would
// land outside it are skipped with a log line. The library is read again
// whether or not the unpack went through; false for a package that does not
// open or an entry that cannot be read or written.
bool InstallPenPackageFile(int library, const char* archive);

}  // namespace ui
