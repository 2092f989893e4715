#pragma once
// The user's copy of the export options ("Export.xml") in a test's folder:
// the program's write-folder mapping sends that name there, as it sends it
// to the user's folder in a run. The caller keeps and restores the hooks.

#include <cstring>
#include <string>

#include "ClassEngine/hooks.h"

namespace testing_support {

inline void MapExportOptionsTo(const std::string& folder) {
    static std::string copy;
    copy = folder + "/Export.xml";
    hooks::Get().mapToWriteFolder = [](const char* path, char* out, int size) {
        if (!path || std::strcmp(path, "Export.xml") != 0 || int(copy.size()) + 1 > size) return false;
        std::memcpy(out, copy.c_str(), copy.size() + 1);
        return true;
    };
}

}  // namespace testing_support
