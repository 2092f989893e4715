#include "platform/win32/clipboard.h"

#include <SDL.h>

#include <mutex>

namespace win32 {

namespace {
std::mutex bitmapLock;
std::vector<unsigned char> bitmap;
bool hasBitmap = false;
}  // namespace

bool SetClipboardText(const char* text) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    if (SDL_SetClipboardText(text ? text : "") != 0) return false;
    std::lock_guard<std::mutex> g(bitmapLock);
    hasBitmap = false;
    bitmap.clear();
    return true;
}

bool GetClipboardText(std::string* out) {
    if (out) out->clear();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    {
        std::lock_guard<std::mutex> g(bitmapLock);
        if (hasBitmap) return false;
    }
    if (!SDL_HasClipboardText()) return false;
    char* t = SDL_GetClipboardText();
    if (!t) return false;
    if (out) *out = t;
    SDL_free(t);
    return true;
}

bool SetClipboardBitmap(const void* data, size_t size) {
    if (!data || size == 0) return false;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetClipboardText("");
    std::lock_guard<std::mutex> g(bitmapLock);
    auto* p = static_cast<const unsigned char*>(data);
    bitmap.assign(p, p + size);
    hasBitmap = true;
    return true;
}

bool GetClipboardBitmap(std::vector<unsigned char>* out) {
    std::lock_guard<std::mutex> g(bitmapLock);
    if (!hasBitmap) return false;
    if (out) *out = bitmap;
    return true;
}

}  // namespace win32
