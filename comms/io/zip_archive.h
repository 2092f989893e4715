#pragma once
// ZIP archives: a read-only file source over an archive (entries stored or
// deflated), unpacking a whole archive into a folder, packing a folder tree
// into a new archive, and the raw-deflate step of the writer. No ZIP64, at
// most 65,535 entries.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "comms/core/cio.h"

namespace comms {

// The 46-byte central directory header of one entry (little-endian in the file).
struct ZipCentralHeader {
    uint32_t signature = 0;
    uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    uint16_t nameLength = 0, extraLength = 0, commentLength = 0, diskNumber = 0, internalAttributes = 0;
    uint32_t externalAttributes = 0, localHeaderOffset = 0;
};

class SourceZip : public cIO::Source {
public:
    bool Ready = false;       // the central directory was read
    std::string Refusal;      // why not, for an archive of a form this reader does not take
    cStr Path;                // the archive, absolute
    cList<cStr> Names;        // entry names as stored, folders left out
    cList<ZipCentralHeader> Headers;  // parallel to Names

    explicit SourceZip(const char* path);
    // The entry whose name matches (any letter case, either separator),
    // checked against its stored size and crc-32.
    bool Load(const char* name, NamedBuffer& out) override;
    bool Save(const char*, const void*, int, bool) override { return false; }
    const cStr& GetFolder() override { return Path; }

    // Entry i by index; false outside the list or for a damaged entry.
    bool LoadEntry(int index, NamedBuffer& out);

private:
    void ReadDirectory();
};

// True when an entry name may be unpacked below a folder: not empty, not
// absolute, no drive letter, no ".." part.
bool IsSafeZipEntryName(const char* name);

// What a package may unpack to: 64 times the archive's size, at least
// 64 MiB and at most 2 GiB; and the free space kept beyond it.
constexpr int64_t kMaxPackageBytes = int64_t(2) << 30;
constexpr int64_t kMinPackageLimit = int64_t(64) << 20;
constexpr double kMaxPackageRatio = 64.0;
constexpr int64_t kFreeSpaceMargin = int64_t(64) << 20;

// Unpacks every entry below folder (folders made as needed). An archive
// whose entries together unpack to more than a package may hold, or to
// more than the free space of the folder's disk, is refused before anything
// is written (ZipUnpackRefusal says why). Refuses the
// whole archive, writing nothing, when an entry's name would land outside the
// folder. progress (may be null) gets the fraction of bytes done.
bool ExtractZipArchive(const char* zipPath, const char* folder, void (*progress)(float));
// The same for archives from other users: an entry whose name would land
// outside the folder, or that accept (may be empty) turns down, is skipped
// with a log line and the rest is unpacked. An entry that cannot be read or
// written stops the unpack (false); entries written before it stay.
bool ExtractZipArchiveSkipping(const char* zipPath, const char* folder,
                               const std::function<bool(const char*)>& accept, void (*progress)(float));

// Why the calling thread's last unpack was refused for its size or its form
// (ZIP64, more than 65,535 entries); empty when it was not.
const std::string& ZipUnpackRefusal();
// The entries the calling thread's last unpack left out, each its name and
// why ("../a.txt: it would land outside the folder", "x: it is a link").
const std::vector<std::string>& ZipRefusedEntries();

// Packs every file under folder into a new archive (level 9, entry names with
// "/"); with keepFolderName the names begin with the folder's own name.
// False for a folder without files; a file that cannot be read is left out.
bool WriteZipArchive(const char* folder, const char* zipPath, bool keepFolderName, void (*progress)(float));

// out becomes the raw deflate stream (level 9, memory level 9) of in's bytes
// from its read position on.
bool DeflateFileForZip(NamedBuffer& in, NamedBuffer& out);

}  // namespace comms
