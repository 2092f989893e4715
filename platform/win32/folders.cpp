#include "platform/win32/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/win32/wide.h"

namespace win32 {

std::string EnvironmentText(const char* name) {
    if (!name) return {};
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string h = EnvironmentText("HOME");
    if (!h.empty()) return h;
    if (passwd* pw = ::getpwuid(::getuid()))
        if (pw->pw_dir) return pw->pw_dir;
    return {};
}

bool MakeFolderChain(const std::string& path) {
    if (path.empty()) return false;
    size_t i = 1;
    while (true) {
        size_t j = path.find('/', i);
        std::string part = path.substr(0, j);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
        if (j == std::string::npos) break;
        i = j + 1;
    }
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string DocumentsFolder() {
    std::string home = HomeFolder();
    if (home.empty()) return {};
    std::string docs = home + "/Documents";
    std::string config = ConfigHomeFolder();
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    while (std::getline(dirs, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
        if (!v.empty() && v[0] == '/' && v != home && v != home + "/") docs = v;
        break;
    }
    MakeFolderChain(docs);
    return docs;
}

std::string DataHomeFolder() {
    std::string d = EnvironmentText("XDG_DATA_HOME");
    if (!d.empty() && d[0] == '/') return d;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.local/share";
}

std::string ConfigHomeFolder() {
    std::string d = EnvironmentText("XDG_CONFIG_HOME");
    if (!d.empty() && d[0] == '/') return d;
    std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}

bool SHGetSpecialFolderPathW(void*, char16_t* path, int csidl, bool create) {
    if (!path) return false;
    path[0] = 0;
    if (csidl != CSIDL_PROGRAMS) return false;
    std::string folder = EnvironmentText("QUIL_PROGRAMS_PATH");
    if (folder.empty()) {
        const std::string data = DataHomeFolder();
        if (data.empty()) return false;
        folder = data + "/applications";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st;
    const bool present = ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!present && !(create && MakeFolderChain(folder))) return false;
    std::u16string wide;
    if (!Utf8ToUtf16(folder.data(), folder.size(), &wide) || wide.size() >= size_t(kMaxPath)) return false;
    wide.copy(path, wide.size());
    path[wide.size()] = 0;
    return true;
}

}  // namespace win32
