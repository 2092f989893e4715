/*
 * Parses shell link bytes into ShellLinkData and wraps the result in a reference-counted object
 * with four interfaces. Load keeps both the parsed fields and the raw bytes; GetPath and Resolve
 * work from the fields, while Save patches the flag word in a copy of the bytes and swaps the file
 * on disk. Load has to succeed before Save, GetPath or Resolve can give a result. The parser
 * checks each size and offset against the data before it reads there.
 */
#include "platform/ole/shell_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "ClassEngine/tempfiles.h"
#include "platform/win32/diskfile.h"

namespace ole {

const GUID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IShellLinkDataList = {0x45E2B4AE, 0xB1C3, 0x11D0, {0xB9, 0x2F, 0x00, 0xA0, 0xC9, 0x03, 0x12, 0xE1}};

namespace {

constexpr uint32_t kHasIdList = 0x01, kHasLinkInfo = 0x02, kHasName = 0x04, kHasRelativePath = 0x08,
                   kHasWorkingDir = 0x10, kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80;
// The flag bits that say which parts the file holds: those above, and the
// extra data blocks of an expandable target, an installer id and an
// expandable icon.
constexpr uint32_t kLayoutFlags = 0xFF | 0x200 | 0x1000 | 0x4000;
// Where the flag word lies in the header.
constexpr size_t kFlagsOffset = 20;

// Appends one code point as one to four bytes; the shifts bind tighter than the ors. U+00E9 takes
// the second branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void AppendUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s += char(cp);
    } else if (cp < 0x800) {
        s += char(0xC0 | cp >> 6), s += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += char(0xE0 | cp >> 12), s += char(0x80 | ((cp >> 6) & 0x3F)), s += char(0x80 | (cp & 0x3F));
    } else {
        s += char(0xF0 | cp >> 18), s += char(0x80 | ((cp >> 12) & 0x3F)), s += char(0x80 | ((cp >> 6) & 0x3F));
        s += char(0x80 | (cp & 0x3F));
    }
}

// UTF-16 units to UTF-8 (unpaired surrogates become U+FFFD).
std::string FromUtf16(const uint8_t* p, size_t units) {
    std::string s;
    for (size_t i = 0; i < units; ++i) {
        uint32_t u = uint32_t(p[2 * i] | p[2 * i + 1] << 8);
        // A high surrogate needs a following low one within the range. D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, and the extra increment skips the low half. Anything
        // unpaired falls through to the replacement below.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const uint32_t v = uint32_t(p[2 * i + 2] | p[2 * i + 3] << 8);
            if (v >= 0xDC00 && v < 0xE000) {
                AppendUtf8(s, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                ++i;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;
        AppendUtf8(s, u);
    }
    return s;
}

class Reader {
public:
    Reader(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    // Compares with the bytes left instead of adding at + count, which could wrap. With 100 bytes,
    // at 98 and count 4, 4 <= 2 fails.
    bool Has(size_t at, size_t count) const { return at <= n_ && count <= n_ - at; }
    // U16 and U32 do no range check of their own; callers must have established the range, mostly
    // through Has. Both read little-endian whatever the host's byte order.
    uint16_t U16(size_t at) const { return uint16_t(d_[at] | d_[at + 1] << 8); }
    uint32_t U32(size_t at) const { return uint32_t(d_[at]) | uint32_t(d_[at + 1]) << 8 | uint32_t(d_[at + 2]) << 16 |
                                          uint32_t(d_[at + 3]) << 24; }
    // A zero-terminated ANSI text at `at` within [at, end); false when it runs past end.
    bool Ansi(size_t at, size_t end, std::string* out) const {
        if (at >= end || end > n_) return false;
        const void* z = std::memchr(d_ + at, 0, end - at);
        if (!z) return false;
        out->assign(reinterpret_cast<const char*>(d_ + at), static_cast<const uint8_t*>(z) - (d_ + at));
        return true;
    }
    bool Wide(size_t at, size_t end, std::string* out) const {
        if (at >= end || end > n_) return false;
        // Steps by whole units from `at`, which need not be even, and ignores a single odd byte
        // before `end`. The terminator must lie inside the range, or the text is rejected.
        for (size_t i = at; i + 1 < end; i += 2)
            if (U16(i) == 0) {
                *out = FromUtf16(d_ + at, (i - at) / 2);
                return true;
            }
        return false;
    }
    const uint8_t* At(size_t at) const { return d_ + at; }

private:
    const uint8_t* d_;
    size_t n_;
};

// Reads the link information block at `at`; all offsets in it count from the block's start, except
// the share name's, which counts from the network part. `next` is set only on success, but `out`
// may be partly filled on failure, so the caller passes a scratch object.
bool ReadLinkInfo(const Reader& r, size_t at, ShellLinkData* out, size_t* next) {
    if (!r.Has(at, 28)) return false;
    const uint32_t size = r.U32(at), headerSize = r.U32(at + 4);
    // The claimed size must fit the data and the header must fit the block; the later reads of
    // header words rely on both.
    if (size < 28 || !r.Has(at, size) || headerSize < 28 || headerSize > size) return false;
    const size_t end = at + size;
    const uint32_t flags = r.U32(at + 8);
    const uint32_t localBase = r.U32(at + 16), network = r.U32(at + 20), suffix = r.U32(at + 24);
    auto inside = [&](uint32_t off) { return off >= headerSize && off < size; };
    if (flags & 0x1) {
        bool unicode = false;
        // A header of at least 36 bytes has two more words, at 28 and 32, with the offsets of the
        // Unicode texts. A nonzero one replaces the ANSI text; zero falls back to it.
        if (headerSize >= 0x24) {
            const uint32_t wide = r.U32(at + 28);
            if (wide) {
                if (!inside(wide) || !r.Wide(at + wide, end, &out->localBasePath)) return false;
                unicode = true;
            }
        }
        if (!unicode && (!inside(localBase) || !r.Ansi(at + localBase, end, &out->localBasePath))) return false;
    }
    if (flags & 0x2) {
        // The network part: its size and the offset of the share name.
        if (!inside(network) || !r.Has(at + network, 12)) return false;
        const size_t n = at + network;
        const uint32_t nsize = r.U32(n), netNameOffset = r.U32(n + 8);
        // The network part must fit both the data and this block, and its name must end within the
        // part itself, so a text cannot run on into its neighbour.
        if (nsize < 12 || !r.Has(n, nsize) || n + nsize > end || netNameOffset >= nsize ||
            !r.Ansi(n + netNameOffset, n + nsize, &out->networkName))
            return false;
    }
    bool unicodeSuffix = false;
    if (headerSize >= 0x24) {
        const uint32_t wide = r.U32(at + 32);
        if (wide) {
            if (!inside(wide) || !r.Wide(at + wide, end, &out->commonPathSuffix)) return false;
            unicodeSuffix = true;
        }
    }
    // A zero suffix offset is accepted and leaves the suffix empty, unlike a zero base path
    // offset, which fails the header check in `inside`.
    if (!unicodeSuffix && suffix && (!inside(suffix) || !r.Ansi(at + suffix, end, &out->commonPathSuffix)))
        return false;
    *next = end;
    return true;
}

// Reads a counted string without terminator and moves `at` past it. The count is in characters: 5
// in Unicode form means 10 bytes, so `at` advances by 12 with the count word.
bool ReadString(const Reader& r, size_t* at, bool unicode, std::string* out) {
    if (!r.Has(*at, 2)) return false;
    const size_t count = r.U16(*at);
    *at += 2;
    const size_t bytes = unicode ? count * 2 : count;
    if (!r.Has(*at, bytes)) return false;
    *out = unicode ? FromUtf16(r.At(*at), count) : std::string(reinterpret_cast<const char*>(r.At(*at)), count);
    *at += bytes;
    return true;
}

}  // namespace

bool ReadShellLink(const uint8_t* data, size_t size, ShellLinkData* out) {
    if (!out) return false;
    *out = ShellLinkData{};
    if (!data || size > kMaxShellLinkSize) return false;
    const Reader r(data, size);
    // The fixed header is 76 bytes long and starts with its own size, 0x4C.
    if (!r.Has(0, 76) || r.U32(0) != 0x4C) return false;
    GUID clsid;
    clsid.data1 = r.U32(4);
    clsid.data2 = r.U16(8);
    clsid.data3 = r.U16(10);
    std::memcpy(clsid.data4, data + 12, 8);
    if (!(clsid == CLSID_ShellLink)) return false;
    // Parsing fills a local object that is moved to `out` only at the end, so a failure halfway
    // leaves `out` cleared.
    ShellLinkData d;
    d.flags = r.U32(20);
    size_t at = 76;
    if (d.flags & kHasIdList) {
        if (!r.Has(at, 2)) return false;
        // The id list is skipped unread. Its length word does not count itself: a length of 20
        // moves `at` from 76 to 98.
        const size_t n = r.U16(at);
        if (!r.Has(at + 2, n)) return false;
        at += 2 + n;
    }
    if (d.flags & kHasLinkInfo) {
        size_t next = 0;
        if (!ReadLinkInfo(r, at, &d, &next)) return false;
        at = next;
    }
    const bool unicode = (d.flags & kIsUnicode) != 0;
    // The table follows the order in the file. The strings have no offsets, so each one present
    // must be read to find where the next begins; reordering the entries would mix up the fields.
    const std::pair<uint32_t, std::string*> strings[] = {{kHasName, &d.name},
                                                         {kHasRelativePath, &d.relativePath},
                                                         {kHasWorkingDir, &d.workingDir},
                                                         {kHasArguments, &d.arguments},
                                                         {kHasIconLocation, &d.iconLocation}};
    for (const auto& [flag, field] : strings)
        if ((d.flags & flag) && !ReadString(r, &at, unicode, field)) return false;
    *out = std::move(d);
    return true;
}

namespace {

// Splits the units into low and high bytes because FromUtf16 takes little-endian bytes. Conversion
// stops at the terminator or after 32768 units.
std::string Utf16ToUtf8(const char16_t* s) {
    std::vector<uint8_t> bytes;
    size_t n = 0;
    while (s[n] && n < 32768) {
        bytes.push_back(uint8_t(s[n] & 0xFF));
        bytes.push_back(uint8_t(s[n] >> 8));
        ++n;
    }
    return FromUtf16(bytes.data(), n);
}

// Cuts the text to fit and still returns S_OK, so the caller is not told of a cut. An empty text
// stores just the terminator.
HRESULT CopyText(const std::string& text, char* out, int size) {
    if (!out || size <= 0) return E_POINTER;
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return S_OK;
}

// Writes bytes to a temporary file beside the disk path and renames it over
// the target; the target's permissions are kept. False (target untouched)
// when the target is not writable or any step fails.
bool ReplaceFile(const std::string& target, const std::vector<uint8_t>& bytes) {
    struct stat st;
    const bool exists = ::stat(target.c_str(), &st) == 0;
    // A rename needs write permission on the folder, not on the file, so without the access test a
    // read-only link would be replaced. Targets that are not regular files are refused as well.
    if (exists && (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0)) return false;
    std::string temp;
    const int fd = tempfiles::CreateBeside(target, &temp);
    if (fd < 0) return false;
    // The mode is copied before the rename, so the target never appears under its name with other
    // permissions. A new target keeps the mode the temporary file was created with.
    bool ok = !exists || ::fchmod(fd, st.st_mode & 07777) == 0;
    ok = ok && win32::FileWrite(fd, bytes.data(), int64_t(bytes.size())) == int64_t(bytes.size());
    // The calls stand left of `ok` so that they run even after an earlier failure; otherwise the
    // descriptor would stay open. Syncing comes before the rename so that the new name does not
    // refer to data not yet written out.
    ok = win32::FileSync(fd) && ok;
    ok = win32::FileClose(fd) && ok;
    if (!ok || !win32::RenameFile(temp.c_str(), target.c_str())) {
        win32::DeleteFile(temp.c_str());
        return false;
    }
    return true;
}

// One object behind four interfaces, whose shared QueryInterface, AddRef and Release are
// overridden once for all. The parsed data, raw bytes, flag word and file name belong together
// only while loaded_ is true, so methods that depend on them test it first.
class ShellLink final : public IShellLinkA, public IShellLinkW, public IPersistFile, public IShellLinkDataList {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return E_POINTER;
        // IUnknown is answered with the IShellLinkA face each time, because COM compares that
        // pointer to tell whether two interfaces are the same object. The casts matter: each base
        // has its own address within the object.
        if (iid == IID_IUnknown || iid == IID_IShellLinkA) {
            *out = static_cast<IShellLinkA*>(this);
        } else if (iid == IID_IShellLinkW) {
            *out = static_cast<IShellLinkW*>(this);
        } else if (iid == IID_IPersistFile) {
            *out = static_cast<IPersistFile*>(this);
        } else if (iid == IID_IShellLinkDataList) {
            *out = static_cast<IShellLinkDataList*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT Load(const char16_t* fileName, DWORD) override {
        // Cleared first, so a failed Load leaves nothing loaded, even if an earlier one had
        // succeeded.
        loaded_ = false;
        if (!fileName) return E_POINTER;
        const std::string path = Utf16ToUtf8(fileName);
        const win32::FileHandle h = win32::FileOpenRead(path.c_str());
        if (h == win32::kInvalidFile) return E_FAIL;
        const int64_t size = win32::FileSize(h);
        std::vector<uint8_t> bytes;
        // The size is tested before the buffer is allocated, so an empty or oversized file costs
        // no memory.
        bool ok = size > 0 && size_t(size) <= kMaxShellLinkSize;
        if (ok) {
            bytes.resize(size_t(size));
            ok = win32::FileRead(h, bytes.data(), size) == size;
        }
        win32::FileClose(h);
        if (!ok || !ReadShellLink(bytes.data(), bytes.size(), &data_)) return E_FAIL;
        SetFile(win32::DiskPath(path.c_str()));
        bytes_ = std::move(bytes);
        // Replaces any flag word set before the load, so SetFlags has to come after Load to have
        // an effect.
        flags_ = data_.flags;
        loaded_ = true;
        return S_OK;
    }

    HRESULT Save(const char16_t* fileName, bool remember) override {
        if (!loaded_) return E_FAIL;
        const std::string target = fileName ? win32::DiskPath(Utf16ToUtf8(fileName).c_str()) : file_;
        if (target.empty()) return E_FAIL;
        std::vector<uint8_t> out = bytes_;
        // Layout bits come from the loaded file, the others from SetFlags. With 0x9B loaded and
        // 0x2000 set, the word becomes 0x209B: the parts stay described although the caller left
        // their bits out.
        const uint32_t flags = (flags_ & ~kLayoutFlags) | (data_.flags & kLayoutFlags);
        // Stored little-endian, as U32 reads it. The index is in range because a loaded link has
        // at least 76 bytes. Only the copy is patched, so each save starts from the bytes as
        // loaded.
        for (size_t i = 0; i < 4; ++i) out[kFlagsOffset + i] = uint8_t(flags >> (8 * i));
        if (!ReplaceFile(target, out)) return E_FAIL;
        if (fileName && remember) SetFile(target);
        return S_OK;
    }
    HRESULT SaveCompleted(const char16_t*) override { return S_OK; }

    HRESULT GetFlags(DWORD* flags) override {
        if (!flags) return E_POINTER;
        *flags = loaded_ ? flags_ : 0;
        return S_OK;
    }
    HRESULT SetFlags(DWORD flags) override {
        flags_ = flags;
        return S_OK;
    }

    HRESULT GetPath(char* file, int size, void*, DWORD) override {
        const std::string p = Target();
        const HRESULT hr = CopyText(p, file, size);
        // An error from CopyText takes precedence over the empty-path answer.
        return hr == S_OK && p.empty() ? S_FALSE : hr;
    }
    // Tests only that the link names a target, not that the target exists.
    HRESULT Resolve(void*, DWORD) override { return loaded_ && !Target().empty() ? S_OK : E_FAIL; }

private:
    // Private, so the object can be deleted only through Release.
    ~ShellLink() = default;

    void SetFile(const std::string& diskPath) {
        file_ = diskPath;
        // The folder keeps its final slash, so Target can append to it directly: "/a/b.lnk" gives
        // "/a/". A name without a slash gives an empty folder.
        const size_t sep = file_.find_last_of('/');
        linkFolder_ = sep == std::string::npos ? std::string() : file_.substr(0, sep + 1);
    }

    // The local path from the link information, else the relative path taken
    // from the link's own folder.
    std::string Target() const {
        if (!loaded_) return {};
        // The base and suffix are joined without a separator, so "C:\Tools\" and "app.exe" give
        // "C:\Tools\app.exe"; the network form below adds a backslash.
        if (!data_.localBasePath.empty()) return data_.localBasePath + data_.commonPathSuffix;
        if (!data_.networkName.empty())
            return data_.commonPathSuffix.empty() ? data_.networkName : data_.networkName + "\\" + data_.commonPathSuffix;
        if (!data_.relativePath.empty()) {
            std::string rel = data_.relativePath;
            for (char& c : rel)
                if (c == '\\') c = '/';
            // Dot segments are kept: "..\bin\app" in a link from "/home/u/" gives
            // "/home/u/../bin/app". Only this form has its backslashes turned round.
            return rel[0] == '/' ? rel : linkFolder_ + rel;
        }
        return {};
    }

    // Starts at one, the reference that CreateShellLink holds and gives up.
    std::atomic<uint32_t> refs_{1};
    bool loaded_ = false;
    ShellLinkData data_;
    std::vector<uint8_t> bytes_;  // the file as loaded
    uint32_t flags_ = 0;          // the flag word the next save writes
    std::string file_, linkFolder_;
};

}  // namespace

HRESULT CoInitialize(void*) { return S_OK; }
void CoUninitialize() {}

HRESULT CreateShellLink(const GUID& iid, void** out) {
    auto* link = new ShellLink;
    const HRESULT hr = link->QueryInterface(iid, out);
    // Drops the creation reference. After a successful query the caller's reference remains; after
    // a failed one the count reaches zero and the object deletes itself.
    static_cast<IShellLinkA*>(link)->Release();
    return hr;
}

}  // namespace ole
