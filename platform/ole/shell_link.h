#pragma once
// Shell links: the ".lnk" file reader and the shell link object over it
// (IShellLinkA or IShellLinkW, with IPersistFile and IShellLinkDataList), the
// one in-process COM class here. Resolve never searches, asks or writes the
// link; only IPersistFile::Save writes, and it changes nothing but the link's
// flag word.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ole/ole.h"

namespace ole {

// What a ".lnk" file says about its target.
struct ShellLinkData {
    uint32_t flags = 0;
    std::string localBasePath;    // from the link information (ANSI or Unicode form)
    std::string commonPathSuffix;
    std::string networkName;      // share of a network target
    std::string name, relativePath, workingDir, arguments, iconLocation;
};

// Parses the binary shell link format; false (with *out cleared) for bytes
// that are not a link or whose sizes and offsets do not fit the data.
bool ReadShellLink(const uint8_t* data, size_t size, ShellLinkData* out);

// Links larger than this are refused.
constexpr size_t kMaxShellLinkSize = 1 << 20;

extern const GUID CLSID_ShellLink;
extern const GUID IID_IShellLinkA;
extern const GUID IID_IShellLinkW;
extern const GUID IID_IPersistFile;
extern const GUID IID_IShellLinkDataList;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// Resolve flags and GetPath flags.
constexpr DWORD SLR_NO_UI = 0x0001;
constexpr DWORD SLR_ANY_MATCH = 0x0002;
constexpr DWORD SLR_NOUPDATE = 0x0008;
constexpr DWORD SLR_NOSEARCH = 0x0010;
constexpr DWORD SLR_NOTRACK = 0x0020;
constexpr DWORD SLR_NOLINKINFO = 0x0040;
constexpr DWORD SLGP_SHORTPATH = 0x1;
constexpr DWORD SLGP_UNCPRIORITY = 0x2;
constexpr DWORD SLGP_RAWPATH = 0x4;
// Link data flag: start the target with administrator rights.
constexpr DWORD SLDF_RUNAS_USER = 0x2000;
// IPersistFile::Load mode.
constexpr DWORD STGM_READ = 0x0;

class IShellLinkA {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // The target's path (copied, cut to size - 1 characters and terminated);
    // S_FALSE with an empty text when the link has no path.
    virtual HRESULT GetPath(char* file, int size, void* findData, DWORD flags) = 0;
    // S_OK when the loaded link names a target; E_FAIL otherwise.
    virtual HRESULT Resolve(void* window, DWORD flags) = 0;

protected:
    ~IShellLinkA() = default;
};

// The wide-character face of the same object; what a caller asks of it goes
// through its other interfaces.
class IShellLinkW {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IShellLinkW() = default;
};

class IPersistFile {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // Reads the link file (a UTF-16 path); E_FAIL when it cannot be read or
    // is no link. Loading never writes.
    virtual HRESULT Load(const char16_t* fileName, DWORD mode) = 0;
    // Writes the loaded link back with its current flag word, to the file it
    // was loaded from (null name) or to the named file (which becomes the
    // current one with remember). Every other byte stays as loaded. The bytes
    // go to a temporary file beside the target, renamed over it when complete;
    // a failed save leaves the target as it was. E_FAIL with nothing loaded.
    virtual HRESULT Save(const char16_t* fileName, bool remember) = 0;
    virtual HRESULT SaveCompleted(const char16_t* fileName) = 0;

protected:
    ~IPersistFile() = default;
};

class IShellLinkDataList {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // The link's flag word (0 with nothing loaded).
    virtual HRESULT GetFlags(DWORD* flags) = 0;
    // Sets the flags that the next Save writes. The bits that say which parts
    // the file holds stay as loaded: the parts themselves do not change.
    virtual HRESULT SetFlags(DWORD flags) = 0;

protected:
    ~IShellLinkDataList() = default;
};

constexpr HRESULT S_FALSE = 1;

}  // namespace ole
