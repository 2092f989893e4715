#include "comms/io/zip_archive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <tbb/parallel_for.h>

#include "comms/core/log.h"
#include "ClassEngine/tempfiles.h"
#include "comms/core/text_primitives.h"
#include "platform/win32/diskfile.h"

namespace comms {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr int kMaxEntries = 65535;
constexpr int kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
constexpr int kMaxNameLength = 1023;
constexpr int64_t kMaxCommentSpan = kEndSize + 65535;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(std::string& out, uint32_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// An open archive file closed on every way out.
struct OpenFile {
    win32::FileHandle h = win32::kInvalidFile;
    explicit OpenFile(const char* path) : h(win32::FileOpenRead(path)) {}
    ~OpenFile() {
        if (h != win32::kInvalidFile) win32::FileClose(h);
    }
    bool Ok() const { return h != win32::kInvalidFile; }
    bool ReadAt(int64_t at, void* into, int64_t n) {
        if (n == 0) return true;
        return win32::FileSeek(h, at) && win32::FileRead(h, into, n) == n;
    }
};

ZipCentralHeader ParseCentral(const uint8_t* p) {
    ZipCentralHeader c;
    c.signature = U32(p);
    c.versionMadeBy = U16(p + 4);
    c.versionNeeded = U16(p + 6);
    c.flags = U16(p + 8);
    c.method = U16(p + 10);
    c.time = U16(p + 12);
    c.date = U16(p + 14);
    c.crc = U32(p + 16);
    c.compressedSize = U32(p + 20);
    c.uncompressedSize = U32(p + 24);
    c.nameLength = U16(p + 28);
    c.extraLength = U16(p + 30);
    c.commentLength = U16(p + 32);
    c.diskNumber = U16(p + 34);
    c.internalAttributes = U16(p + 36);
    c.externalAttributes = U32(p + 38);
    c.localHeaderOffset = U32(p + 42);
    return c;
}

// Reads one entry's bytes: the local header is checked, the data must lie in
// the file, inflate must reach the stream's end at exactly the stored size,
// and the crc-32 must match.
bool ExtractZipEntry(const char* archive, const ZipCentralHeader& header, NamedBuffer& out) {
    OpenFile file(archive);
    if (!file.Ok()) return false;
    const int64_t size = win32::FileSize(file.h);
    uint8_t local[kLocalSize];
    if (size < 0 || int64_t(header.localHeaderOffset) + kLocalSize > size ||
        !file.ReadAt(header.localHeaderOffset, local, kLocalSize) || U32(local) != kLocalSignature)
        return false;
    if (header.flags & 1) return false;  // encrypted
    const int64_t dataAt = int64_t(header.localHeaderOffset) + kLocalSize + U16(local + 26) + U16(local + 28);
    const int64_t packed = header.compressedSize, unpacked = header.uncompressedSize;
    if (dataAt + packed > size || unpacked >= kMaxFileSize) return false;
    if (header.method != 0 && header.method != 8) return false;
    if (header.method == 0 && packed != unpacked) return false;
    // Deflate cannot pack more than about 1032 bytes into one: a larger stated
    // size is a damaged header, refused before any memory is taken for it.
    if (header.method == 8 && unpacked > packed * 1032 + 1024) return false;

    std::unique_ptr<char[]> data(new (std::nothrow) char[size_t(unpacked > 0 ? unpacked : 1)]);
    if (!data) return false;
    if (header.method == 0) {
        if (!file.ReadAt(dataAt, data.get(), packed)) return false;
    } else {
        std::unique_ptr<uint8_t[]> in(new (std::nothrow) uint8_t[size_t(packed > 0 ? packed : 1)]);
        if (!in || !file.ReadAt(dataAt, in.get(), packed)) return false;
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK) return false;
        z.next_out = reinterpret_cast<Bytef*>(data.get());
        z.avail_out = uInt(unpacked);
        int rc = Z_OK;
        // Fed in pieces, so sizes beyond zlib's 32-bit counters never arise.
        int64_t fed = 0;
        while (rc == Z_OK) {
            if (z.avail_in == 0 && fed < packed) {
                const int64_t piece = std::min<int64_t>(packed - fed, 1 << 20);
                z.next_in = in.get() + fed;
                z.avail_in = uInt(piece);
                fed += piece;
            }
            rc = inflate(&z, Z_NO_FLUSH);
            if (rc == Z_BUF_ERROR && z.avail_in == 0 && fed < packed) rc = Z_OK;
        }
        const bool ended = rc == Z_STREAM_END && int64_t(z.total_out) == unpacked;
        inflateEnd(&z);
        if (!ended) return false;
    }
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(data.get()), uInt(unpacked));
    if (uint32_t(crc) != header.crc) return false;
    out.Adopt(data.release(), int(unpacked), "");
    out.position = 0;
    return true;
}

// A folder path with one trailing backslash.
cStr WithSlash(const char* folder) {
    cStr f = cIO::FullPath(folder);
    f.ToBackSlashes();
    while (f.length > 1 && f[f.length - 1] == '\\') f.Truncate(f.length - 1);
    f.Append("\\");
    return f;
}

}  // namespace

SourceZip::SourceZip(const char* path) {
    Path = cIO::FullPath(path);
    ReadDirectory();
}

void SourceZip::ReadDirectory() {
    Ready = false;
    OpenFile file(Path.c_str());
    if (!file.Ok()) return;
    const int64_t size = win32::FileSize(file.h);
    if (size < kEndSize || size >= kMaxFileSize) return;
    // The end record lies in the last 22 + 65,535 bytes; the last one found wins.
    const int64_t span = std::min<int64_t>(size, kMaxCommentSpan);
    std::vector<uint8_t> tail(static_cast<size_t>(span));
    if (!file.ReadAt(size - span, tail.data(), span)) return;
    int64_t end = -1;
    for (int64_t i = span - kEndSize; i >= 0; --i)
        if (U32(&tail[size_t(i)]) == kEndSignature) {
            end = i;
            break;
        }
    if (end < 0) return;
    const uint8_t* e = &tail[size_t(end)];
    const int64_t endAt = size - span + end;
    const int64_t dirAt = U32(e + 16);
    // ZIP64 records (a locator before the end record, or the end record's
    // fields at their "see ZIP64" values) are a form this reader does not
    // take: refused plainly, rather than read with sizes it cannot see.
    const bool locator = end >= 20 && U32(&tail[size_t(end - 20)]) == kZip64LocatorSignature;
    if (locator || U16(e + 8) == 0xFFFF || U16(e + 10) == 0xFFFF || U32(e + 12) == 0xFFFFFFFFu ||
        U32(e + 16) == 0xFFFFFFFFu) {
        Refusal = "it is a ZIP64 archive, a form packages may not use";
        return;
    }
    if (dirAt > endAt) return;
    std::vector<uint8_t> dir(size_t(endAt - dirAt));
    if (!file.ReadAt(dirAt, dir.data(), int64_t(dir.size()))) return;
    size_t at = 0;
    int entries = 0;
    while (at + kCentralSize <= dir.size()) {
        const ZipCentralHeader h = ParseCentral(&dir[at]);
        if (h.signature != kCentralSignature) break;
        if (h.nameLength > kMaxNameLength) return;
        if (h.compressedSize == 0xFFFFFFFFu || h.uncompressedSize == 0xFFFFFFFFu || h.localHeaderOffset == 0xFFFFFFFFu) {
            Refusal = "it is a ZIP64 archive, a form packages may not use";
            return;
        }
        if (++entries > kMaxEntries) {
            Refusal = "it holds more than 65,535 entries";
            return;
        }
        at += kCentralSize;
        if (at + h.nameLength > dir.size()) break;
        cStr name;
        name.AssignRange(reinterpret_cast<const char*>(&dir[at]), 0, h.nameLength);
        // A name with a zero byte inside is not a name.
        if (int(std::strlen(name.c_str())) != h.nameLength) return;
        at += size_t(h.nameLength) + h.extraLength + h.commentLength;
        if (name.length > 0 && (name[name.length - 1] == '/' || name[name.length - 1] == '\\')) continue;
        Names.Add(name);
        Headers.Add(h);
    }
    Ready = true;
}

bool SourceZip::LoadEntry(int index, NamedBuffer& out) {
    if (!Ready || index < 0 || index >= Headers.count) return false;
    return ExtractZipEntry(Path.c_str(), Headers[index], out);
}

bool SourceZip::Load(const char* name, NamedBuffer& out) {
    if (!Ready || !name) return false;
    for (int i = 0; i < Names.count; ++i)
        if (ComparePaths(Names[i].c_str(), name) == 0) return LoadEntry(i, out);
    return false;
}

bool IsSafeZipEntryName(const char* name) {
    if (!name || !*name) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    if (std::strchr(name, ':')) return false;  // drive letters and streams
    const char* part = name;
    for (const char* p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
            if (*p == 0) break;
            part = p + 1;
        }
    }
    return true;
}

namespace {

thread_local std::string g_refusal;
thread_local std::vector<std::string> g_refusedEntries;

// A link entry (made on a system with links: the file type in the high
// bits of its external attributes): unpacked, it could point anywhere.
bool IsLinkEntry(const ZipCentralHeader& h) {
    return (h.versionMadeBy >> 8) == 3 && ((h.externalAttributes >> 16) & 0170000u) == 0120000u;
}

// The free bytes of the file system that holds path or its nearest existing
// folder; -1 when unknown.
int64_t FreeBytesAt(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    while (!p.empty()) {
        struct statvfs v;
        if (::statvfs(p.c_str(), &v) == 0) return int64_t(v.f_bavail) * int64_t(v.f_frsize);
        const size_t slash = p.find_last_of('/');
        if (slash == std::string::npos) break;
        p.resize(slash);
        if (p.empty()) p = "/";
        if (p == "/") {
            if (::statvfs("/", &v) == 0) return int64_t(v.f_bavail) * int64_t(v.f_frsize);
            break;
        }
    }
    return -1;
}

// Writes the files of one unpack. Each goes to a temporary name beside its
// target; the whole set is flushed to the disk once and only then renamed
// over the targets, in the archive's order, so an unpack that stops (a write
// that fails, a killed process) never leaves a half-written file under a
// target's name. Each target folder is listed once: a name takes the letter
// case of a file already there (as every disk path does), and the
// temporaries a killed process left there go, from that one listing, so the
// cost of a file does not grow with the number of files in its folder.
class UnpackWriter {
public:
    ~UnpackWriter() {
        for (const Pending& p : pending_) ::unlink(p.temp.c_str());
    }

    // target: the engine path below the unpack folder (already checked).
    bool Write(const cStr& target, const void* data, int64_t size) {
        const cStr parent = target.GetFolder();
        if (made_.insert(parent.c_str()).second) cIO::CreateFolders(parent.c_str());
        cStr mapped = target;
        cIO::MapToWriteFolder(mapped);
        mapped.ToBackSlashes();
        const cStr mappedParent = mapped.GetFolder();
        const std::string leaf = mapped.text + mappedParent.length;
        if (leaf.empty()) return false;
        Folder& folder = Listed(mappedParent.c_str());
        std::string name = leaf;
        if (!folder.exact.count(leaf)) {
            const auto match = folder.folded.find(Folded(leaf));
            if (match != folder.folded.end()) name = match->second;
            else Add(folder, leaf);
        }
        std::string disk = folder.disk;
        if (disk.empty() || disk.back() != '/') disk += '/';
        disk += name;
        std::string temp;
        const win32::FileHandle h = tempfiles::CreateBesideSwept(disk, &temp);
        if (h < 0) return false;
        const bool ok = (size == 0 || win32::FileWrite(h, data, size) == size) & win32::FileClose(h);
        if (!ok) {
            ::unlink(temp.c_str());
            return false;
        }
        pending_.push_back({std::move(temp), std::move(disk)});
        return true;
    }

    // Flushes what was written and renames it over the targets; stops at the
    // first rename that fails. False when anything failed.
    bool Finish() {
        bool ok = Flush();
        for (const Pending& p : pending_) {
            if (ok && ::rename(p.temp.c_str(), p.target.c_str()) == 0) continue;
            ok = false;
            ::unlink(p.temp.c_str());
        }
        pending_.clear();
        return ok;
    }

private:
    struct Folder {
        std::string disk;                       // the folder on the disk
        std::unordered_set<std::string> exact;  // the names in it
        std::unordered_map<std::string, std::string> folded;  // lower case -> first name
    };
    struct Pending {
        std::string temp, target;
    };

    static std::string Folded(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return s;
    }
    static void Add(Folder& f, const std::string& name) {
        f.exact.insert(name);
        f.folded.emplace(Folded(name), name);
    }

    Folder& Listed(const char* enginePath) {
        const auto found = folders_.find(enginePath);
        if (found != folders_.end()) return found->second;
        Folder& f = folders_[enginePath];
        f.disk = win32::DiskPath(enginePath);
        if (DIR* d = ::opendir(f.disk.empty() ? "." : f.disk.c_str())) {
            const int dfd = ::dirfd(d);
            while (dirent* e = ::readdir(d))
                if (!tempfiles::RemoveIfStaleTemporary(dfd, e->d_name)) Add(f, e->d_name);
            ::closedir(d);
        }
        return f;
    }

    // One flush of each file system written to.
    bool Flush() {
        std::unordered_set<uint64_t> done;
        for (const auto& [path, folder] : folders_) {
            const int fd = ::open(folder.disk.empty() ? "." : folder.disk.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) continue;  // nothing was written there
            struct stat st;
            bool ok = ::fstat(fd, &st) == 0;
            if (ok && done.insert(uint64_t(st.st_dev)).second) ok = ::syncfs(fd) == 0;
            ::close(fd);
            if (!ok) return false;
        }
        return true;
    }

    std::unordered_set<std::string> made_;
    std::unordered_map<std::string, Folder> folders_;
    std::vector<Pending> pending_;
};

// The one unpacking loop: with skip, entries whose names are unsafe or that
// accept turns down are left out with a log line; without it an unsafe name
// refuses the whole archive before anything is written. An entry that cannot
// be read or written stops the loop; what was written before stays.
bool Extract(const char* zipPath, const char* folder, bool skip, const std::function<bool(const char*)>& accept,
             void (*progress)(float)) {
    g_refusal.clear();
    g_refusedEntries.clear();
    if (!zipPath || !folder) return false;
    SourceZip zip(zipPath);
    if (!zip.Ready) {
        g_refusal = zip.Refusal;
        if (!g_refusal.empty()) LogMessage("Archive %s refused: %s", zipPath, g_refusal.c_str());
        return false;
    }
    auto refuse = [&](int i, const char* why) {
        LogMessage("Archive entry refused, %s: %s", why, zip.Names[i].c_str());
        g_refusedEntries.push_back(std::string(zip.Names[i].c_str()) + ": " + why);
    };
    const cStr base = WithSlash(folder);
    std::vector<char> taken(size_t(zip.Names.count), 1);
    double total = 0;
    for (int i = 0; i < zip.Names.count; ++i) {
        const char* name = zip.Names[i].c_str();
        if (!IsSafeZipEntryName(name)) {
            if (!skip) return false;
            refuse(i, "it would land outside the folder");
            taken[size_t(i)] = 0;
            continue;
        }
        if (IsLinkEntry(zip.Headers[i])) {
            if (!skip) return false;
            refuse(i, "it is a link");
            taken[size_t(i)] = 0;
            continue;
        }
        if (accept && !accept(name)) {
            refuse(i, "it lies in no folder the archive may fill");
            taken[size_t(i)] = 0;
            continue;
        }
        total += zip.Headers[i].uncompressedSize;
    }
    // The whole unpacked size is weighed before anything is written: against
    // what a package may sensibly hold for the archive's size, and against
    // the free space where it goes.
    int64_t archiveBytes = 0;
    {
        struct stat st;
        const cStr full = cIO::FullPath(zipPath);
        std::string disk = full.c_str();
        for (char& c : disk)
            if (c == '\\') c = '/';
        if (::stat(disk.c_str(), &st) == 0) archiveBytes = int64_t(st.st_size);
    }
    const double limit = std::min(double(kMaxPackageBytes),
                                  std::max(double(kMinPackageLimit), double(archiveBytes) * kMaxPackageRatio));
    char why[256];
    if (total > limit) {
        std::snprintf(why, sizeof why, "the archive unpacks to %.0f MB, more than a package of %.1f MB may hold (%.0f MB)",
                      total / 1048576.0, double(archiveBytes) / 1048576.0, limit / 1048576.0);
        g_refusal = why;
        LogMessage("Archive %s refused: %s", zipPath, why);
        return false;
    }
    const int64_t free = FreeBytesAt(base.c_str());
    if (free >= 0 && total + double(kFreeSpaceMargin) > double(free)) {
        std::snprintf(why, sizeof why, "the archive unpacks to %.0f MB, and only %.0f MB are free", total / 1048576.0,
                      double(free) / 1048576.0);
        g_refusal = why;
        LogMessage("Archive %s refused: %s", zipPath, why);
        return false;
    }
    if (total <= 0) total = 1;
    double done = 0;
    UnpackWriter writer;
    for (int i = 0; i < zip.Names.count; ++i) {
        if (!taken[size_t(i)]) continue;
        NamedBuffer bytes;
        if (!zip.LoadEntry(i, bytes)) {
            writer.Finish();
            return false;
        }
        cStr target = base;
        target.AppendPath(zip.Names[i].c_str());
        target = cIO::FullPath(target.c_str());
        // No part of the joined path may climb out of the folder.
        if (StrNICmp(target.c_str(), base.c_str(), base.length) != 0) {
            if (!skip) {
                writer.Finish();
                return false;
            }
            refuse(i, "it would land outside the folder");
            continue;
        }
        if (!writer.Write(target, bytes.Data(), bytes.Size())) {
            LogError("Can't save file \"%s\"", target.c_str());
            writer.Finish();
            return false;
        }
        done += zip.Headers[i].uncompressedSize;
        if (progress) progress(float(done / total));
    }
    return writer.Finish();
}

}  // namespace

const std::string& ZipUnpackRefusal() { return g_refusal; }

const std::vector<std::string>& ZipRefusedEntries() { return g_refusedEntries; }

bool ExtractZipArchive(const char* zipPath, const char* folder, void (*progress)(float)) {
    return Extract(zipPath, folder, false, nullptr, progress);
}

bool ExtractZipArchiveSkipping(const char* zipPath, const char* folder,
                               const std::function<bool(const char*)>& accept, void (*progress)(float)) {
    return Extract(zipPath, folder, true, accept, progress);
}

bool DeflateFileForZip(NamedBuffer& in, NamedBuffer& out) {
    out.Reset();
    z_stream z{};
    if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    const int from = in.position < 0 ? 0 : std::min(in.position, in.Size());
    const uLong n = uLong(in.Size() - from);
    const uLong bound = deflateBound(&z, n);
    if (bound >= uLong(kMaxFileSize)) {
        deflateEnd(&z);
        return false;
    }
    std::unique_ptr<char[]> block(new (std::nothrow) char[bound + 1]);
    if (!block) {
        deflateEnd(&z);
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(in.Data() ? in.Data() + from : nullptr);
    z.avail_in = uInt(n);
    z.next_out = reinterpret_cast<Bytef*>(block.get());
    z.avail_out = uInt(bound + 1);
    const int rc = deflate(&z, Z_FINISH);
    const int produced = int(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return false;
    in.position = in.Size();
    out.Adopt(block.release(), produced, "");
    out.position = 0;
    return true;
}

bool WriteZipArchive(const char* folder, const char* zipPath, bool keepFolderName, void (*progress)(float)) {
    if (!folder || !zipPath) return false;
    const cStr base = WithSlash(folder);
    cList<cStr> files;
    cIO::ListAllFiles(base.c_str(), files);
    if (files.count == 0 || files.count > 0xFFFF) return false;
    // The prefix cut off every file's path to give its entry name.
    cStr prefix = base;
    if (keepFolderName) {
        prefix.Truncate(prefix.length - 1);
        const int cut = prefix.FindCharReverse('\\');
        prefix.Truncate(cut + 1);
    }

    cStr target = cIO::FullPath(zipPath);
    cIO::MapToWriteFolder(target);
    cIO::ClearReadOnly(target.c_str());
    const cStr partial = target + ".part";
    win32::FileHandle h = win32::FileOpenWrite(partial.c_str(), false);
    if (h == win32::kInvalidFile) return false;

    std::vector<int64_t> sizes(size_t(files.count), 0);
    double total = 0;
    for (int i = 0; i < files.count; ++i) {
        cStr full = cIO::FullPath(files[i].c_str());
        struct stat st {};
        if (::stat(win32::DiskPath(full.c_str()).c_str(), &st) == 0) sizes[size_t(i)] = st.st_size;
        total += double(st.st_size);
    }
    if (total <= 0) total = 1;

    struct Packed {
        cStr name;
        NamedBuffer data;
        uint32_t crc = 0;
        int64_t size = 0;
        bool ok = false;
    };
    std::string central;
    int written = 0;
    int64_t offset = 0;
    double done = 0;
    bool ok = true;
    // Files are compressed in parallel a batch at a time (bounded by bytes)
    // and written in list order.
    constexpr int64_t kBatchBytes = int64_t(96) << 20;
    for (int first = 0; first < files.count && ok;) {
        int last = first;
        int64_t batchBytes = 0;
        while (last < files.count && (last == first || batchBytes + sizes[size_t(last)] <= kBatchBytes))
            batchBytes += sizes[size_t(last++)];
        std::vector<Packed> batch(size_t(last - first));
        std::vector<NamedBuffer> raw(batch.size());
        // Read in list order here; packed on the task pool.
        for (int i = first; i < last; ++i) {
            Packed& p = batch[size_t(i - first)];
            cStr full = cIO::FullPath(files[i].c_str());
            if (!cIO::LoadFile(full.c_str(), &raw[size_t(i - first)], false)) continue;
            if (StrNICmp(full.c_str(), prefix.c_str(), prefix.length) != 0) continue;
            p.name = full.Mid(prefix.length);
            while (p.name.length > 0 && (p.name[0] == '\\' || p.name[0] == '/')) p.name.Erase(0, 1);
            p.name.ReplaceChar('\\', '/');
            p.size = raw[size_t(i - first)].Size();
            p.ok = p.name.length > 0 && p.name.length <= 0xFFFF;
        }
        tbb::parallel_for(size_t(0), batch.size(), [&](size_t i) {
            Packed& p = batch[i];
            if (!p.ok) return;
            NamedBuffer& in = raw[i];
            p.crc = uint32_t(crc32(0L, reinterpret_cast<const Bytef*>(in.Data()), uInt(in.Size())));
            in.position = 0;
            p.ok = DeflateFileForZip(in, p.data);
            in.bytes.Free();
        });
        for (Packed& p : batch) {
            done += double(p.size);
            if (!p.ok) continue;  // a file that does not load or pack is left out
            if (offset + kLocalSize + p.name.length + p.data.Size() > int64_t(0xFFFFFFFF)) {
                ok = false;
                break;
            }
            std::string local;
            Put32(local, kLocalSignature);
            Put16(local, 20);  // version needed
            Put16(local, 0);   // flags
            Put16(local, 8);   // deflated
            Put16(local, 0);   // time
            Put16(local, 0);   // date
            Put32(local, p.crc);
            Put32(local, uint32_t(p.data.Size()));
            Put32(local, uint32_t(p.size));
            Put16(local, uint32_t(p.name.length));
            Put16(local, 0);
            local.append(p.name.c_str(), size_t(p.name.length));
            if (win32::FileWrite(h, local.data(), int64_t(local.size())) != int64_t(local.size()) ||
                (p.data.Size() > 0 && win32::FileWrite(h, p.data.Data(), p.data.Size()) != p.data.Size())) {
                ok = false;
                break;
            }
            Put32(central, kCentralSignature);
            Put16(central, 2836);  // made by
            Put16(central, 20);    // needed
            Put16(central, 0);
            Put16(central, 8);
            Put16(central, 0);
            Put16(central, 0);
            Put32(central, p.crc);
            Put32(central, uint32_t(p.data.Size()));
            Put32(central, uint32_t(p.size));
            Put16(central, uint32_t(p.name.length));
            Put16(central, 0);  // extra
            Put16(central, 0);  // comment
            Put16(central, 0);  // disk
            Put16(central, 0);  // internal attributes
            Put32(central, 0);  // external attributes
            Put32(central, uint32_t(offset));
            central.append(p.name.c_str(), size_t(p.name.length));
            offset += int64_t(local.size()) + p.data.Size();
            ++written;
            if (progress) progress(float(done / total));
        }
        first = last;
    }
    if (ok && offset + int64_t(central.size()) > int64_t(0xFFFFFFFF)) ok = false;
    if (ok) {
        std::string end;
        Put32(end, kEndSignature);
        Put16(end, 0);
        Put16(end, 0);
        Put16(end, uint32_t(written));
        Put16(end, uint32_t(written));
        Put32(end, uint32_t(central.size()));
        Put32(end, uint32_t(offset));
        Put16(end, 0);
        central += end;
        ok = win32::FileWrite(h, central.data(), int64_t(central.size())) == int64_t(central.size());
    }
    ok = win32::FileSync(h) && ok;
    win32::FileClose(h);
    if (!ok || written == 0 || !win32::RenameFile(partial.c_str(), target.c_str())) {
        win32::DeleteFile(partial.c_str());
        return false;
    }
    cIO::ClearReadOnly(target.c_str());
    return true;
}

}  // namespace comms
