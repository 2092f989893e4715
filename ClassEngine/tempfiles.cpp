#include "ClassEngine/tempfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tempfiles {

namespace {

constexpr char kMarker[] = ".quiltmp";
constexpr char kPathlessPrefix[] = "tempfile.temp.";
constexpr int kRandomChars = 6;
constexpr int kMaxFolderDepth = 6;

// The process's file-creation mask, read without changing it.
mode_t CreationMask() {
    static const mode_t mask = [] {
        mode_t m = 022;
        if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                unsigned value = 0;
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    m = static_cast<mode_t>(value & 0777);
                    break;
                }
            }
            std::fclose(f);
        }
        return m;
    }();
    return mask;
}

// Parses a run of decimal digits from `p` to `end` as a process id.
bool ParsePid(const char* p, const char* end, long* pid) {
    if (p >= end || end - p > 10) return false;
    long v = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    if (v <= 0) return false;
    *pid = v;
    return true;
}

bool IsRandomChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

int Sweep(const std::string& folder, int depth) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    std::vector<std::string> below;
    int removed = 0;
    const int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth < kMaxFolderDepth) below.emplace_back(folder + "/" + name);
            continue;
        }
        long pid = 0;
        if (!S_ISREG(st.st_mode) || !IsTemporaryName(name, &pid) || !ProcessIsGone(pid)) continue;
        if (::unlinkat(dfd, name, 0) == 0) ++removed;
    }
    ::closedir(d);
    for (const std::string& f : below) removed += Sweep(f, depth + 1);
    return removed;
}

}  // namespace

int RemoveStaleTemporariesOf(const std::string& diskTarget) {
    const size_t slash = diskTarget.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : diskTarget.substr(0, slash);
    const std::string base = (slash == std::string::npos ? diskTarget : diskTarget.substr(slash + 1)) + kMarker;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return 0;
    int removed = 0;
    const int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strncmp(name, base.c_str(), base.size()) != 0) continue;
        if (RemoveIfStaleTemporary(dfd, name)) ++removed;
    }
    ::closedir(d);
    return removed;
}

int CreateBeside(const std::string& diskTarget, std::string* tempPath) {
    // What an earlier save of this target left when its process was killed
    // goes first (the start-up sweep reaches only the user data folder).
    RemoveStaleTemporariesOf(diskTarget);
    return CreateBesideSwept(diskTarget, tempPath);
}

bool RemoveIfStaleTemporary(int folderFd, const char* fileName) {
    long pid = 0;
    struct stat st;
    if (!IsTemporaryName(fileName, &pid) || !ProcessIsGone(pid)) return false;
    if (::fstatat(folderFd, fileName, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    return ::unlinkat(folderFd, fileName, 0) == 0;
}

int CreateBesideSwept(const std::string& diskTarget, std::string* tempPath) {
    std::string name = diskTarget + kMarker + std::to_string(static_cast<long>(::getpid())) + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back(0);
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // mkstemp makes the file private; a saved file gets the usual permissions.
    ::fchmod(fd, 0666 & ~CreationMask());
    if (tempPath) tempPath->assign(buffer.data());
    return fd;
}

bool IsTemporaryName(const char* fileName, long* pid) {
    if (!fileName) return false;
    const size_t n = std::strlen(fileName);
    long id = 0;
    // "tempfile.temp.<pid>.<n>"
    const size_t prefix = sizeof kPathlessPrefix - 1;
    if (n > prefix && std::strncmp(fileName, kPathlessPrefix, prefix) == 0) {
        const char* start = fileName + prefix;
        const char* dot = std::strchr(start, '.');
        const char* end = fileName + n;
        if (dot && dot + 1 < end && ParsePid(start, dot, &id)) {
            for (const char* p = dot + 1; p < end; ++p)
                if (*p < '0' || *p > '9') return false;
            if (pid) *pid = id;
            return true;
        }
        return false;
    }
    // "<target>.quiltmp<pid>.XXXXXX"
    if (n < sizeof kMarker - 1 + 2 + kRandomChars) return false;
    const char* tail = fileName + n - kRandomChars;
    for (const char* p = tail; *p; ++p)
        if (!IsRandomChar(*p)) return false;
    if (tail[-1] != '.') return false;
    const char* digitsEnd = tail - 1;
    const char* digits = digitsEnd;
    while (digits > fileName && digits[-1] >= '0' && digits[-1] <= '9') --digits;
    const size_t marker = sizeof kMarker - 1;
    if (digits - fileName < static_cast<long>(marker) || std::strncmp(digits - marker, kMarker, marker) != 0) return false;
    if (!ParsePid(digits, digitsEnd, &id)) return false;
    if (pid) *pid = id;
    return true;
}

bool ProcessIsGone(long pid) {
    if (pid <= 0) return false;
    if (pid == static_cast<long>(::getpid())) return false;
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int RemoveStaleTemporaries(const char* folder) {
    if (!folder || !*folder) return 0;
    std::string f(folder);
    for (char& c : f)
        if (c == '\\') c = '/';
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return Sweep(f, 0);
}

}  // namespace tempfiles
