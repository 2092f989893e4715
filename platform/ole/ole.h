#pragma once
// The OLE calls of the program: drag and drop onto the main window, and the
// creation of outside COM objects. Drops come from SDL's drop events, grouped
// into one drop per SDL drop batch and delivered to the registered target as an
// `IDataObject` offering CF_HDROP (files) or CF_TEXT (a link or other text).
// No outside COM server exists here: CoCreateInstance makes the shell link
// object (shell_link.h) and answers "class not registered" for every other
// class (the ink collector, the 3D mouse driver).

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

namespace ole {

using HRESULT = int32_t;
using DWORD = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001u);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002u);
constexpr HRESULT E_POINTER = int32_t(0x80004003u);
constexpr HRESULT E_FAIL = int32_t(0x80004005u);
constexpr HRESULT DV_E_FORMATETC = int32_t(0x80040064u);
constexpr HRESULT REGDB_E_CLASSNOTREG = int32_t(0x80040154u);
inline bool Failed(HRESULT hr) { return hr < 0; }

struct GUID {
    uint32_t data1 = 0;
    uint16_t data2 = 0, data3 = 0;
    uint8_t data4[8] = {};
    bool operator==(const GUID&) const = default;
};
extern const GUID IID_IUnknown;
extern const GUID IID_IDropTarget;

constexpr uint16_t CF_TEXT = 1;
constexpr uint16_t CF_HDROP = 15;
constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_HGLOBAL = 1;

struct FORMATETC {
    uint16_t cfFormat = 0;
    void* ptd = nullptr;
    DWORD dwAspect = DVASPECT_CONTENT;
    int32_t lindex = -1;
    DWORD tymed = TYMED_HGLOBAL;
};

// A block of global memory: its bytes, or (for CF_HDROP) the dropped file list.
struct GlobalBlock {
    std::vector<char> bytes;
    std::vector<std::string> files;
};
using HGLOBAL = GlobalBlock*;
using HDROP = GlobalBlock*;

struct STGMEDIUM {
    DWORD tymed = 0;
    HGLOBAL hGlobal = nullptr;
};
// Frees the medium's block and clears it.
void ReleaseStgMedium(STGMEDIUM* medium);
// The block's bytes (null for none) and its size in bytes.
const char* GlobalLock(HGLOBAL block);
void GlobalUnlock(HGLOBAL block);
size_t GlobalSize(HGLOBAL block);
// index 0xFFFFFFFF: the number of files. Otherwise the length of file `index`
// (without the terminator); with a buffer, also copies at most size - 1
// characters of it and terminates. 0 for an index past the end.
uint32_t DragQueryFileA(HDROP drop, uint32_t index, char* buffer, uint32_t size);

struct POINTL {
    int32_t x = 0, y = 0;
};

class IDataObject {
public:
    virtual ~IDataObject() = default;
    virtual HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) = 0;
};

class IDropTarget {
public:
    virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual HRESULT DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragOver(DWORD keyState, POINTL point, DWORD* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) = 0;

protected:
    ~IDropTarget() = default;
};

// A data object of a file list or of a text (what one drop carries).
class DropData : public IDataObject {
public:
    std::vector<std::string> files;
    std::string text;
    bool hasText = false;
    HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override;
};

HRESULT OleInitialize();
// One target for the process (the main window's); null revokes it.
HRESULT RegisterDragDrop(void* window, IDropTarget* target);

// Feeds one SDL event: DROPBEGIN starts a batch, DROPFILE and DROPTEXT add to
// it, DROPCOMPLETE delivers it (DragEnter then Drop at the global pointer
// position). A file or text outside a batch is delivered alone. Other events
// are ignored. RegisterDragDrop also installs an SDL event watch that calls it.
void FeedSdlEvent(const SDL_Event& event);
// Delivers one drop to the registered target now (what a completed batch does).
void DeliverDrop(DropData& data, POINTL screenPoint);

HRESULT CoInitializeEx(void* reserved, DWORD model);
// The shell link object for CLSID_ShellLink; REGDB_E_CLASSNOTREG with *out
// null for every other class.
HRESULT CoCreateInstance(const GUID& clsid, void* outer, DWORD context, const GUID& iid, void** out);

}  // namespace ole
