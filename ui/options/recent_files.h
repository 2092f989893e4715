#pragma once
// The recent-files list of the File menu (the option "RecentFiles", newest
// last).

namespace ui {

// The most entries the list keeps after an addition.
constexpr int kMaxRecentFiles = 24;

// Moves an equal entry (compared case-sensitively) to the end of the list;
// otherwise appends the path, drops the oldest entries beyond
// kMaxRecentFiles and rebuilds the File menu.
void AddRecentFile(const char* path);

}  // namespace ui
