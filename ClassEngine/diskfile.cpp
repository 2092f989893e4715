#include "ClassEngine/diskfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ClassEngine/hooks.h"
#include "ClassEngine/tempfiles.h"

namespace diskfile {

namespace {

std::mutex& BaseLock() {
    static std::mutex* m = new std::mutex;
    return *m;
}

std::string& Base() {
    static std::string* b = new std::string;
    return *b;
}

std::string Slashes(const char* path) { return SystemPath(path); }

std::string Mapped(const char* path) {
    char out[4096];
    if (path && hooks::MapToWriteFolder(path, out, sizeof out)) {
        out[sizeof out - 1] = 0;
        return Slashes(out);
    }
    return std::string();
}

std::string ParentOf(const std::string& p) {
    size_t cut = p.find_last_of('/');
    if (cut == std::string::npos) return ".";
    if (cut == 0) return "/";
    return p.substr(0, cut);
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The failure code of the file-write error record for a failed write, flush or
// close: 1 when the disk (or the quota, or the size limit) is full, else 2.
int WriteFailureCode(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG ? 1 : 2; }

// Copies `from` to a fresh name beside `to`, flushes it and renames it over `to`.
// On failure nothing is left beside `to`; `code` gets 1 when the disk was full
// (a short write counts as one), else 2.
bool CopyOver(const std::string& from, const std::string& to, int* code) {
    *code = 2;
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    std::string part;
    int out = tempfiles::CreateBeside(to, &part);
    if (out < 0) {
        *code = WriteFailureCode(errno);
        ::close(in);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        errno = 0;
        ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (Write(out, buffer.data(), static_cast<int>(got)) != got) {
            ok = false;
            *code = 1;  // fewer bytes written than asked
            break;
        }
    }
    ::close(in);
    if (ok && ::fsync(out) != 0) {
        ok = false;
        *code = WriteFailureCode(errno);
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        *code = WriteFailureCode(errno);
    }
    if (ok && ::rename(part.c_str(), to.c_str()) != 0) ok = false;
    if (!ok) ::unlink(part.c_str());
    return ok;
}

// The real path of `path`, or of its longest part that exists with the rest
// appended; empty when nothing of it resolves.
std::string ResolvedAsFarAsItExists(const std::string& path) {
    std::string head = path, tail;
    for (;;) {
        char real[PATH_MAX];
        if (::realpath(head.c_str(), real)) return std::string(real) + tail;
        const size_t cut = head.find_last_of('/');
        if (cut == std::string::npos || cut == 0) return {};
        tail = head.substr(cut) + tail;
        head.erase(cut);
    }
}

// True when nothing along `name` under the disk folder `root` resolves outside it.
bool StaysInsideOnDisk(const std::string& root, const std::string& name) {
    char real[PATH_MAX];
    if (!::realpath(root.c_str(), real)) return true;  // nothing there yet to lead out
    std::string inside = real;
    if (inside.back() != '/') inside += '/';
    const std::string resolved = ResolvedAsFarAsItExists(root + "/" + name);
    return !resolved.empty() && resolved.compare(0, inside.size(), inside) == 0;
}

}  // namespace

bool IsNameInside(const char* name, const char* folder) {
    if (!name || !name[0]) return false;
    std::string n(name);
    for (char& c : n) {
        if ((unsigned char)c < 32 || c == 127) return false;
        if (c == '\\') c = '/';
    }
    if (n[0] == '/' || n.find(':') != std::string::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t slash = n.find('/', start);
        const std::string part = n.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    if (!folder) return true;
    std::string root = SystemPath(folder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty()) root = ".";
    if (!StaysInsideOnDisk(root, n)) return false;
    const std::string mapped = Mapped(folder);
    return mapped.empty() || StaysInsideOnDisk(mapped, n);
}

PathStamp StampOfSystemPath(const std::string& systemPath) {
    PathStamp f;
    struct stat info {};
    if (systemPath.empty() || ::lstat(systemPath.c_str(), &info) != 0) return f;
    struct stat target {};
    if (S_ISLNK(info.st_mode) && ::stat(systemPath.c_str(), &target) == 0) info = target;
    f.found = true;
    f.mode = uint32_t(info.st_mode);
    f.device = uint64_t(info.st_dev);
    f.inode = uint64_t(info.st_ino);
    f.size = int64_t(info.st_size);
    f.seconds = int64_t(info.st_mtim.tv_sec);
    f.nanoseconds = int64_t(info.st_mtim.tv_nsec);
    return f;
}

void SetBaseFolder(const char* folder) {
    std::string f(folder ? folder : "");
    for (char& c : f)
        if (c == '\\') c = '/';
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    std::lock_guard<std::mutex> lock(BaseLock());
    Base() = f;
}

std::string BaseFolder() {
    std::lock_guard<std::mutex> lock(BaseLock());
    return Base();
}

std::string SystemPath(const char* path) {
    std::string s(path ? path : "");
    for (char& c : s)
        if (c == '\\') c = '/';
    if (s.empty() || s[0] == '/') return s;
    std::string base = BaseFolder();
    if (base.empty()) return s;
    while (s.size() >= 2 && s[0] == '.' && s[1] == '/') s.erase(0, 2);
    if (s == ".") return base;
    return base == "/" ? "/" + s : base + "/" + s;
}

std::string DiskPath(const char* path, bool preferWriteFolder) {
    if (preferWriteFolder) {
        std::string m = Mapped(path);
        if (!m.empty()) return m;
    }
    return Slashes(path);
}

void MakeParentFolders(const std::string& diskPath) {
    std::string parent = ParentOf(diskPath);
    for (size_t i = 1; i <= parent.size(); ++i) {
        if (i == parent.size() || parent[i] == '/') {
            std::string part = parent.substr(0, i);
            if (!part.empty() && part != ".") ::mkdir(part.c_str(), 0777);
        }
    }
}

int OpenRead(const char* path) {
    if (!path) return -1;
    std::string m = Mapped(path);
    if (!m.empty()) {
        int fd = ::open(m.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) return fd;
    }
    return ::open(Slashes(path).c_str(), O_RDONLY | O_CLOEXEC);
}

int Create(const char* path) {
    if (!path || !*path) return -1;
    std::string p = DiskPath(path, true);
    MakeParentFolders(p);
    return ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

int Read(int handle, void* buffer, int n) {
    if (handle < 0 || n <= 0) return 0;
    char* dst = static_cast<char*>(buffer);
    int done = 0;
    while (done < n) {
        ssize_t got = ::read(handle, dst + done, static_cast<size_t>(n - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<int>(got);
    }
    return done;
}

int Write(int handle, const void* data, int n) {
    if (handle < 0 || n <= 0) return 0;
    const char* src = static_cast<const char*>(data);
    int done = 0;
    while (done < n) {
        ssize_t put = ::write(handle, src + done, static_cast<size_t>(n - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<int>(put);
    }
    return done;
}

bool Seek(int handle, int64_t offset) {
    return handle >= 0 && ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) >= 0;
}

int64_t Size(int handle) {
    struct stat st;
    if (handle < 0 || ::fstat(handle, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
}

bool Sync(int handle) { return handle >= 0 && ::fsync(handle) == 0; }

bool Close(int handle) {
    if (handle < 0) return true;
    return ::close(handle) == 0;
}

bool Exists(const char* path) {
    if (!path) return false;
    struct stat st;
    std::string m = Mapped(path);
    if (!m.empty() && ::stat(m.c_str(), &st) == 0) return true;
    return ::stat(Slashes(path).c_str(), &st) == 0;
}

bool Remove(const char* path) {
    if (!path) return false;
    return ::unlink(DiskPath(path, true).c_str()) == 0;
}

bool MoveOnto(const char* source, const char* target, int* failureCode, bool syncFolder) {
    int code = 2;
    if (failureCode) *failureCode = 0;
    auto fail = [&] {
        if (failureCode) *failureCode = code;
        return false;
    };
    if (!source || !target) return fail();
    std::string from = DiskPath(source, true);
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) from = Slashes(source);
    std::string to = DiskPath(target, true);
    MakeParentFolders(to);
    if (::rename(from.c_str(), to.c_str()) == 0) {
        if (syncFolder) SyncFolder(ParentOf(to));
        return true;
    }
    if (errno != EXDEV) return fail();
    if (!CopyOver(from, to, &code)) return fail();
    ::unlink(from.c_str());
    if (syncFolder) SyncFolder(ParentOf(to));
    return true;
}

void SyncParentFolder(const char* path) {
    if (path) SyncFolder(ParentOf(DiskPath(path, true)));
}

bool RemoveSource(const char* source) {
    if (!source) return false;
    if (Remove(source)) return true;
    return ::unlink(Slashes(source).c_str()) == 0;
}

}  // namespace diskfile
