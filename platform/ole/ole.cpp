/*
 * Turns SDL drop events into OLE-style drag and drop and creates COM objects by class id. Events
 * reach FeedSdlEvent through the watch that RegisterDragDrop installs, gather in one shared batch,
 * and go to the single registered target as a DropData, which the target queries with GetData.
 * Each block GetData hands out is a separate copy that the receiver frees with ReleaseStgMedium.
 */
#include "platform/ole/ole.h"
#include "platform/ole/shell_link.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace ole {

const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// Held without AddRef, so the registrant must keep the target alive until it registers null or
// another one.
IDropTarget* g_target = nullptr;
bool g_watching = false;
bool g_inBatch = false;
DropData g_batch;

POINTL GlobalPointer() {
    POINTL p;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        p.x = x;
        p.y = y;
    }
    return p;
}

int SDLCALL Watch(void*, SDL_Event* event) {
    if (event) FeedSdlEvent(*event);
    return 0;
}

}  // namespace

void ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium) return;
    delete medium->hGlobal;
    medium->hGlobal = nullptr;
    medium->tymed = 0;
}

const char* GlobalLock(HGLOBAL block) { return block && !block->bytes.empty() ? block->bytes.data() : nullptr; }
void GlobalUnlock(HGLOBAL) {}
size_t GlobalSize(HGLOBAL block) { return block ? block->bytes.size() : 0; }

uint32_t DragQueryFileA(HDROP drop, uint32_t index, char* buffer, uint32_t size) {
    if (!drop) return 0;
    if (index == 0xFFFFFFFFu) return uint32_t(drop->files.size());
    if (index >= drop->files.size()) return 0;
    const std::string& name = drop->files[index];
    // With a buffer the result is the copied length, not the full one: "a.txt" with size 4 stores
    // "a.t" and returns 3.
    if (buffer && size > 0) {
        size_t n = std::min<size_t>(name.size(), size - 1);
        std::memcpy(buffer, name.data(), n);
        buffer[n] = 0;
        return uint32_t(n);
    }
    return uint32_t(name.size());
}

HRESULT DropData::GetData(const FORMATETC* format, STGMEDIUM* medium) {
    if (!format || !medium) return E_POINTER;
    if (format->tymed != TYMED_HGLOBAL || format->dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    if (format->cfFormat == CF_HDROP && !files.empty()) {
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = new GlobalBlock;
        medium->hGlobal->files = files;
        return S_OK;
    }
    if (format->cfFormat == CF_TEXT && hasText) {
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = new GlobalBlock;
        medium->hGlobal->bytes.assign(text.begin(), text.end());
        // The terminator counts in GlobalSize: "abc" gives a block of 4 bytes.
        medium->hGlobal->bytes.push_back(0);
        return S_OK;
    }
    return DV_E_FORMATETC;
}

HRESULT OleInitialize() { return S_OK; }

HRESULT RegisterDragDrop(void*, IDropTarget* target) {
    g_target = target;
    // The watch is added once and stays after a revoke; DeliverDrop then returns early because the
    // target is null.
    if (target && !g_watching) {
        SDL_AddEventWatch(Watch, nullptr);
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
        SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);
        g_watching = true;
    }
    return S_OK;
}

// The target may use the data pointer only during these two calls, since FeedSdlEvent passes a
// local object.
void DeliverDrop(DropData& data, POINTL screenPoint) {
    if (!g_target) return;
    DWORD effect = 1;  // DROPEFFECT_COPY
    g_target->DragEnter(&data, 0, screenPoint, &effect);
    g_target->Drop(&data, 0, screenPoint, &effect);
}

void FeedSdlEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_DROPBEGIN:
        g_batch = DropData{};
        g_inBatch = true;
        return;
    case SDL_DROPFILE:
    case SDL_DROPTEXT: {
        const char* s = event.drop.file ? event.drop.file : "";
        if (event.type == SDL_DROPFILE) {
            g_batch.files.emplace_back(s);
        } else if (!g_batch.hasText) {
            g_batch.text = s;
            g_batch.hasText = true;
        }
        if (!g_inBatch) {
            DropData one = std::move(g_batch);
            g_batch = DropData{};
            DeliverDrop(one, GlobalPointer());
        }
        return;
    }
    case SDL_DROPCOMPLETE: {
        g_inBatch = false;
        // The batch is emptied before delivery, so events that arrive while the target handles the
        // drop start from a clean state.
        DropData done = std::move(g_batch);
        g_batch = DropData{};
        if (!done.files.empty() || done.hasText) DeliverDrop(done, GlobalPointer());
        return;
    }
    default:
        return;
    }
}

HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }

HRESULT CreateShellLink(const GUID& iid, void** out);

HRESULT CoCreateInstance(const GUID& clsid, void* outer, DWORD, const GUID& iid, void** out) {
    // Cleared first so that every failure leaves null; a non-null outer (aggregation) is refused
    // even for the shell link.
    if (out) *out = nullptr;
    if (clsid == CLSID_ShellLink && !outer && out) return CreateShellLink(iid, out);
    return REGDB_E_CLASSNOTREG;
}

}  // namespace ole
