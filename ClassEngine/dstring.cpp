#include "ClassEngine/dstring.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/ctext.h"
#include "ClassEngine/diskfile.h"
#include "ClassEngine/tempfiles.h"
#include "ClassEngine/hooks.h"
#include "ClassEngine/pool.h"

int SafeStrLen(const char* s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

namespace {

// The largest block a string holds (its capacity is an int), and the most
// that growth alone asks for.
constexpr int64_t kMaxCapacity = INT_MAX;
constexpr int64_t kGrowthLimit = 0x7FFFFFF0;

thread_local int g_refusedGrowths = 0;

// A text that would not fit, or a block the allocator could not give: the
// string is left as it was. Logged on the 1st, 2nd, 4th, 8th... time, so a
// writer that keeps appending does not flood the log.
void NoteRefusedGrowth(int64_t wanted) {
    const int k = ++g_refusedGrowths;
    if ((k & (k - 1)) == 0) hooks::Log("DString: no room for %lld bytes; the text is left as it was", (long long)wanted);
}

}  // namespace

int DStringRefusedGrowths() { return g_refusedGrowths; }

DString::DString(const char* s) { Assign(s); }

DString::~DString() { Free(); }

void DString::Free() {
    if (text) GetSmallBlockAllocator().Free(text, capacity);
    text = nullptr;
    length = 0;
    capacity = 0;
}

bool DString::Reserve(int n) {
    if (capacity >= n) return true;
    // Sizes are reckoned in 64 bits: the growth of a block near 2 GiB passes
    // what an int holds, and is then cut to the largest block a string keeps.
    int64_t c;
    if (n < 8) c = 8;
    else if (n < 16) c = 16;
    else if (n < 32) c = 32;
    else if (n < 64) c = 64;
    else if (n < 128) c = 128;
    else c = (int64_t(n) + 15) / 16 * 16;
    if (c > 512) c = (c + c / 2 + 128) / 16 * 16;
    if (c > kMaxCapacity) c = n > kGrowthLimit ? n : kGrowthLimit;
    char* block = static_cast<char*>(GetSmallBlockAllocator().Realloc(text, capacity, static_cast<int>(c)));
    if (!block) {
        // The old block is kept: the text stays as it was.
        NoteRefusedGrowth(n);
        return false;
    }
    text = block;
    text[length] = 0;
    capacity = static_cast<int>(c);
    return true;
}

void DString::Assign(const char* s) {
    if (!s) return;
    if (!*s) {
        if (text) Free();
        return;
    }
    if (text && s >= text && s < text + capacity) {
        // s lies inside the own block: copy it out before the block may go.
        std::string copy(s);
        Assign(copy.c_str());
        return;
    }
    const size_t whole = std::strlen(s);
    if (whole >= size_t(kMaxCapacity)) {
        NoteRefusedGrowth(INT_MAX);
        return;
    }
    const int n = static_cast<int>(whole);
    if (length > 256) Free();  // a long text's large block is not kept
    if (text) {
        length = 0;
        text[0] = 0;
    }
    if (!Reserve(n + 1)) return;
    std::memcpy(text, s, n + 1);
    length = n;
}

void DString::Assign(const DString& other) {
    if (&other == this) return;
    if (other.text) Assign(other.text);
    else Clear();
}

void DString::SetInt(int value) {
    char buf[16];
    ctext::Format(buf, sizeof buf, "%d", value);
    Assign(buf);
}

void DString::AppendGrowing(const char* s, int n) {
    if (!s || n < 0) return;
    if (int64_t(length) + n + 1 > kMaxCapacity) {
        NoteRefusedGrowth(INT_MAX);
        return;
    }
    if (text && s >= text && s < text + capacity) {
        // Appending part of the own text while the block moves: copy it out first.
        std::string copy(s, n);
        if (!Reserve(length + n + 1)) return;
        std::memcpy(text + length, copy.data(), n);
    } else {
        if (!Reserve(length + n + 1)) return;
        std::memcpy(text + length, s, n);
    }
    length += n;
    text[length] = 0;
}

void DString::Append(const char* s) {
    if (!s) return;
    const size_t n = std::strlen(s);
    if (n >= size_t(kMaxCapacity)) {
        NoteRefusedGrowth(int64_t(n));
        return;
    }
    AppendBytes(s, static_cast<int>(n));
}

void DString::Append(const DString& other) {
    if (!other.text) return;
    AppendBytes(other.text, other.length);
}

void DString::AppendInt(int value) {
    char buf[16];
    ctext::Format(buf, sizeof buf, "%d", value);
    Append(buf);
}

namespace {

// Formats into the 4,100-byte buffer; longer output is formatted in full into
// a larger one rather than cut.
std::string FormatText(const char* format, va_list args) {
    char buf[4100];
    va_list again;
    va_copy(again, args);
    int n = ctext::FormatV(buf, sizeof buf, format, args);
    std::string out;
    if (n < 0) {
        out.clear();
    } else if (n < static_cast<int>(sizeof buf)) {
        out.assign(buf, n);
    } else {
        out.resize(n + 1);
        ctext::FormatV(out.data(), n + 1, format, again);
        out.resize(n);
    }
    va_end(again);
    return out;
}

}  // namespace

void DString::AppendFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatText(format, args);
    va_end(args);
    AppendBytes(s.data(), static_cast<int>(s.size()));
}

void DString::ReplaceAll(const char* find, const char* with) {
    if (!text || !find || !*find) return;
    if (!with) with = "";
    const int fl = SafeStrLen(find);
    const int wl = SafeStrLen(with);
    // One pass finds every occurrence left to right; text inserted in place of
    // an occurrence is never searched again.
    std::vector<int> hits;
    for (const char* p = std::strstr(text, find); p; p = std::strstr(p + fl, find))
        hits.push_back(static_cast<int>(p - text));
    if (hits.empty()) return;
    const int oldLen = SafeStrLen(text);  // length is recomputed from the terminator
    const long long grown = static_cast<long long>(oldLen) +
                            static_cast<long long>(hits.size()) * (wl - fl);
    if (grown >= kMaxCapacity) {  // the result would not fit a string
        NoteRefusedGrowth(INT_MAX);
        return;
    }
    const int newLen = static_cast<int>(grown);
    if (wl <= fl) {
        // Shrinks or keeps the length: compact in place from the left.
        int dst = 0, src = 0;
        for (int h : hits) {
            if (h > src) std::memmove(text + dst, text + src, h - src);
            dst += h - src;
            std::memcpy(text + dst, with, wl);
            dst += wl;
            src = h + fl;
        }
        std::memmove(text + dst, text + src, oldLen - src + 1);
        length = newLen;
        return;
    }
    std::string with_copy(with, wl);  // with may point into the own text
    if (!Reserve(newLen + 1)) return;
    // Grows: fill from the right so that nothing is overwritten before it moves.
    int src = oldLen;   // end of the unmoved part (exclusive)
    int dst = newLen;
    text[newLen] = 0;
    for (size_t k = hits.size(); k-- > 0;) {
        int h = hits[k];
        int tail = src - (h + fl);
        dst -= tail;
        std::memmove(text + dst, text + h + fl, tail);
        dst -= wl;
        std::memcpy(text + dst, with_copy.data(), wl);
        src = h;
    }
    length = newLen;
}

void DString::Replace(const char* find, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = FormatText(format, args);
    va_end(args);
    ReplaceAll(find, s.c_str());
}

namespace {

// Disk names: both separators become "/", relative names lie in the program's
// folder; a read takes the user's copy in the write folder first, a write goes there.
std::string ReadPath(const char* path) {
    const std::string mapped = diskfile::DiskPath(path, true);
    struct stat st;
    if (::stat(mapped.c_str(), &st) == 0) return mapped;
    return diskfile::DiskPath(path, false);
}
std::string WritePath(const char* path) { return diskfile::DiskPath(path, true); }

constexpr long long kMaxFileSize = 0x7FFFFFFFLL;  // files of 2 GiB or more are refused

}  // namespace

// The class engine reads through its own disk layer (it sits below the
// engine's file functions), with their order: the write folder's copy first.
// A folder or a file of 2 GiB or more is no text: refused as unopenable.
int DString::LoadFromFile(const char* path) {
    Clear();
    std::string p = ReadPath(path);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (st.st_size >= kMaxFileSize) {
        hooks::Log("File too large to load: %s", path);
        ::close(fd);
        return -1;
    }
    int size = static_cast<int>(st.st_size);
    if (!Reserve(size + 1)) {
        hooks::Log("No memory to load %s (%d bytes)", path, size);
        ::close(fd);
        return -1;
    }
    int got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, text + got, static_cast<size_t>(size - got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<int>(n);
    }
    ::close(fd);
    // A file that shrank while being read keeps what was read.
    text[got] = 0;
    length = got;
    return got;
}

// Written beside the target and moved over it once whole, and a failure is
// answered and kept in the file-write error record: a full disk or a short
// write would otherwise leave a cut file in place of the old one, reported
// to nobody.
bool DString::SaveToFile(const char* path) const {
    std::string target = WritePath(path);
    if (target.empty()) {
        ::FileWriteError().Set(2, path);
        return false;
    }
    diskfile::MakeParentFolders(target);
    std::string temp;
    int fd = tempfiles::CreateBeside(target, &temp);
    if (fd < 0) {
        ::FileWriteError().Set(2, path);
        return false;
    }
    bool ok = !text || diskfile::Write(fd, text, length) == length;
    if (ok && ::fsync(fd) != 0 && errno != EINVAL) ok = false;
    if (::close(fd) != 0) ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        ::FileWriteError().Set(1, path);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        ::FileWriteError().Set(2, path);
        return false;
    }
    return true;
}
