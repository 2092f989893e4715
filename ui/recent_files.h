#pragma once
// The recent-files list of the File menu (the option "RecentFiles", newest
// last).

namespace ui {

// Moves an equal entry to the end of the list or appends the path, keeps at
// most 24 entries and rebuilds the File menu. Not built yet: the list is
// unchanged.
void AddRecentFile(const char* path);

}  // namespace ui
