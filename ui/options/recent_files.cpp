/*
 * Keeps a list of paths ordered by use, moving a known path to the end and trimming a grown list
 * from the front.
 */
#include "ui/options/recent_files.h"

#include <cstring>

#include "ui/options/option_values.h"
#include "ui/panels/panels.h"

namespace ui {

void AddRecentFile(const char* path) {
    if (!path) return;
    ClassArray<_str>& list = opt::RecentFiles();
    for (int i = 0; i < list.NValues; ++i) {
        _str* entry = list.Values[i];
        if (!entry || std::strcmp(entry->c_str(), path) != 0) continue;
        // Closing the gap leaves the last slot free for entry: A B C becomes A C B.
        for (int k = i; k + 1 < list.NValues; ++k) list.Values[k] = list.Values[k + 1];
        list.Values[list.NValues - 1] = entry;
        return;
    }
    list.Add(new _str(path));
    while (list.Count() > kMaxRecentFiles) list.DeleteAt(0);
    BuildFileMenu();
}

}  // namespace ui
