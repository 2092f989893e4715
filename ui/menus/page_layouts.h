#pragma once
// The page-layout and hot-key file commands of the Windows and Commands
// menus: reset pages to the shipped layouts, store and restore one page or
// every page (a workspace), save and load the hot keys. Main thread only.

#include <string>
#include <vector>

namespace ui {

constexpr int kLayoutResetThisPage = 0;
constexpr int kLayoutResetAllPages = 1;
constexpr int kLayoutStoreThisPage = 2;
constexpr int kLayoutRestoreThisPage = 3;
constexpr int kLayoutStoreAllPages = 4;
constexpr int kLayoutRestoreAllPages = 5;
constexpr int kLayoutSaveHotKeys = 21;
constexpr int kLayoutLoadHotKeys = 31;
// The pages that have working layout files.
constexpr int kLayoutPages = 10;

// Runs one of the codes above (others do nothing). False.
bool LayoutCommand(int code);

// The working layout file of page n ("page_n.xml" in "Temp" of the user
// data folder) and its shipped default ("ToolsPresets/page_n.xml").
std::string WorkingPagePath(int page);
std::string DefaultPagePath(int page);

// A workspace: (page number, layout text) pairs of the pages whose working
// file exists and is not empty, in page order.
bool WriteWorkspace(const char* path);
// Writes the stored texts over the working files of their pages; pairs of
// pages outside 0..9 are skipped with a log line, an unpaired last entry is
// ignored, a page text that is no number names page 0. False when the file
// cannot be read.
bool ReadWorkspace(const char* path);

}  // namespace ui
