#include "app/reports/diagnostic_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include "comms/core/cio.h"
#include "platform/win32/diskfile.h"

namespace app {

namespace {
std::string Slashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}
}  // namespace

AppFolders& GetAppFolders() {
    static AppFolders* f = new AppFolders;
    return *f;
}

std::string ProgramFilePath(const char* name) {
    const std::string& folder = GetAppFolders().programFolder;
    if (!folder.empty()) return folder + "/" + Slashes(name);
    return Slashes(comms::cIO::FullPath(name).text);
}

std::string WriteFilePath(const char* name) {
    const std::string& folder = GetAppFolders().writeFolder;
    if (!folder.empty()) return folder + "/" + Slashes(name);
    comms::cStr path(name);
    comms::cIO::MapToWriteFolder(path);
    return Slashes(comms::cIO::FullPath(path.text).text);
}

std::string ReadFilePath(const char* name) {
    std::string w = WriteFilePath(name);
    if (access(win32::DiskPath(w.c_str()).c_str(), R_OK) == 0) return w;
    return ProgramFilePath(name);
}

FILE* OpenFileForWriting(const std::string& path, const char* mode) {
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    return std::fopen(path.c_str(), mode);
}

}  // namespace app
