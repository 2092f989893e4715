/*
 * Implements the engine's file calls directly on POSIX system calls. Calls that take a path first
 * pass it through DiskPath(), which looks the path up on disk and repairs letter case, so the
 * result depends on what exists at that moment. Opened files are plain descriptors with no state
 * kept here, and the transfer calls move the descriptor's own position. Failures come back as
 * false, -1, 0 or an empty string, never as exceptions of this code's own.
 */
#include "platform/win32/diskfile.h"

#include "ClassEngine/diskfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace win32 {

namespace {

// Uses lstat, so a symbolic link whose target is gone still counts as present and DiskPath() keeps
// its exact name.
bool PathExists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Finds a folder entry equal to name ignoring ASCII case; "" when none.
std::string FindFolded(const std::string& folder, const std::string& name) {
    // An empty folder means the current one. When several entries differ only in case, the first
    // that readdir gives wins.
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string DiskPath(const char* path) {
    if (!path) return {};
    std::string p = diskfile::SystemPath(path);
    // An exact match is returned untouched, so the folder scans below run only for paths that do
    // not exist as spelled.
    if (p.empty() || PathExists(p)) return p;
    // Rebuild component by component, taking a case-folded match where the
    // exact name is missing.
    std::string out;
    size_t i = 0;
    if (p[0] == '/') {
        out = "/";
        while (i < p.size() && p[i] == '/') ++i;
    }
    // Cleared at the first component with no match; the rest is then copied as spelled, which lets
    // callers create new files. With only "/data" on disk, "/Data/New/a.txt" gives
    // "/data/New/a.txt": "Data" folds to "data", "New" has no match, and "a.txt" is not looked up.
    bool matching = true;
    while (i < p.size()) {
        size_t j = p.find('/', i);
        if (j == std::string::npos) j = p.size();
        std::string comp = p.substr(i, j - i);
        std::string next = out;
        if (!next.empty() && next.back() != '/') next += '/';
        if (matching && !comp.empty() && comp != "." && comp != ".." && !PathExists(next + comp)) {
            std::string folded = FindFolded(out, comp);
            if (!folded.empty())
                comp = folded;
            else
                matching = false;  // nothing below a missing folder can match
        }
        out = next + comp;
        i = j;
        while (i < p.size() && p[i] == '/') ++i;
        // Keeps a trailing slash of the input, which the component loop would otherwise lose.
        if (i >= p.size() && j < p.size()) out += '/';
    }
    return out;
}

FileHandle FileOpenRead(const char* path) {
    if (!path) return kInvalidFile;
    int fd = ::open(DiskPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kInvalidFile;
    struct stat st;
    // open() succeeds on a folder in read-only mode, so folders have to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return kInvalidFile;
    }
    return fd;
}

FileHandle FileOpenWrite(const char* path, bool append) {
    if (!path) return kInvalidFile;
    // With O_APPEND the system moves to the end before each write, whatever FileSeek() set. The
    // mode 0666 is narrowed by the process's umask.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    int fd = ::open(DiskPath(path).c_str(), flags, 0666);
    return fd < 0 ? kInvalidFile : fd;
}

int64_t FileRead(FileHandle h, void* buffer, int64_t count) {
    if (h < 0 || !buffer || count <= 0) return 0;
    int64_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < count) {
        ssize_t n = ::read(h, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means end of file. An error after some bytes also ends here, so the caller sees a
        // short count.
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t FileWrite(FileHandle h, const void* data, int64_t count) {
    if (h < 0 || !data || count <= 0) return 0;
    int64_t done = 0;
    auto* p = static_cast<const char*>(data);
    while (done < count) {
        ssize_t n = ::write(h, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

bool FileSeek(FileHandle h, int64_t offset) {
    return h >= 0 && ::lseek(h, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

int64_t FileSize(FileHandle h) {
    struct stat st;
    if (h < 0 || ::fstat(h, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FileSync(FileHandle h) { return h >= 0 && ::fsync(h) == 0; }

bool FileClose(FileHandle h) { return h >= 0 && ::close(h) == 0; }

void PrepareLargeBuffer(void* buffer, int64_t size) {
    constexpr uintptr_t kHuge = 2u << 20;
    if (!buffer || size < static_cast<int64_t>(8 * kHuge)) return;
    // The start is rounded up and the end down to 2 MiB, so only whole large pages inside the
    // buffer are named. A 16 MiB buffer starting at 1 MiB gives 2 to 16 MiB, or 14 MiB.
    uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer) + kHuge - 1) & ~(kHuge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + static_cast<uintptr_t>(size)) & ~(kHuge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

bool IsRegularFile(const char* path) {
    struct stat st;
    return path && ::stat(DiskPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const char* path) {
    struct stat st;
    return path && ::stat(DiskPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymbolicLink(const char* path) {
    struct stat st;
    if (!path) return false;
    // Trailing slashes must go, because lstat on "link/" would follow the link.
    std::string p = DiskPath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return ::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool Exists(const char* path) {
    struct stat st;
    return path && ::stat(DiskPath(path).c_str(), &st) == 0;
}

bool LastWriteTime(const char* path, int64_t* out) {
    struct stat st;
    if (!path || ::stat(DiskPath(path).c_str(), &st) != 0) return false;
    if (out) *out = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool SetNormalAttributes(const char* path) {
    struct stat st;
    if (!path) return false;
    std::string p = DiskPath(path);
    if (::stat(p.c_str(), &st) != 0) return false;
    if (st.st_mode & S_IWUSR) return true;
    // Only the owner's write bit is added: 0444 becomes 0644.
    return ::chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool MakeFolder(const char* path, bool* alreadyExisted) {
    if (alreadyExisted) *alreadyExisted = false;
    if (!path) return false;
    std::string p = DiskPath(path);
    if (::mkdir(p.c_str(), 0777) == 0) return true;
    if (errno == EEXIST) {
        if (alreadyExisted) *alreadyExisted = true;
        return true;
    }
    return false;
}

bool DeleteFile(const char* path) {
    if (!path) return false;
    std::string p = DiskPath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat st;
    // lstat looks at the link itself, so a link to a folder is unlinked while a real folder is
    // refused.
    if (::lstat(p.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return ::unlink(p.c_str()) == 0;
}

bool DeleteEmptyFolder(const char* path) {
    return path && ::rmdir(DiskPath(path).c_str()) == 0;
}

bool RenameFile(const char* source, const char* target) {
    // The target is case-matched too: renaming to "Save.DAT" beside an existing "save.dat"
    // replaces that file.
    return source && target && ::rename(DiskPath(source).c_str(), DiskPath(target).c_str()) == 0;
}

bool ListFolder(const char* path, bool folders, std::vector<std::string>& names) {
    names.clear();
    if (!path) return false;
    std::string p = DiskPath(path);
    DIR* d = ::opendir(p.empty() ? "." : p.c_str());
    if (!d) return false;
    int dfd = ::dirfd(d);
    while (dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        bool isDir;
        if (e->d_type == DT_DIR) {
            isDir = true;
        } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat st;
            isDir = ::fstatat(dfd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        } else {
            isDir = false;
        }
        if (isDir == folders) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return true;
}

std::string ExecutablePath() {
    char buf[4096];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return buf;
}

std::string CurrentFolder() {
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return {};
    return buf;
}

bool SetCurrentFolder(const char* path) { return path && ::chdir(DiskPath(path).c_str()) == 0; }

std::string TempFolder() {
    const char* t = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the result is never empty.
    std::string p = (t && *t) ? t : "/tmp";
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string MakeTempFile(const char* folder) {
    std::string f = folder ? DiskPath(folder) : TempFolder();
    if (f.empty()) f = TempFolder();
    if (f.back() != '/') f += '/';
    std::string tmpl = f + "quilXXXXXX";
    // mkstemp writes the unique name over the X's, so it needs a writable, zero-terminated copy.
    // The descriptor is closed, but the file stays and belongs to the caller.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    int fd = ::mkstemp(buf.data());
    if (fd < 0) return {};
    ::close(fd);
    return buf.data();
}

}  // namespace win32
