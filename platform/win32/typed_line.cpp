#include "platform/win32/typed_line.h"

#include <SDL.h>

namespace win32 {

void TypedLine::Type(const char* typed, size_t limit) {
    if (selected) text.clear();
    selected = false;
    if (typed) text += typed;
    if (text.size() > limit) text.resize(limit);
}

void TypedLine::Backspace() {
    if (selected) {
        text.clear();
        selected = false;
        return;
    }
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) break;  // stop after the lead byte
    }
}

bool TypedLine::Key(int sym, unsigned mod) {
    const bool ctrl = (mod & KMOD_CTRL) != 0, alt = (mod & KMOD_ALT) != 0;
    if (sym == SDLK_a && ctrl && !alt) {
        SelectAll();
        return true;
    }
    if (sym == SDLK_BACKSPACE) {
        Backspace();
        return true;
    }
    if (sym == SDLK_LEFT || sym == SDLK_RIGHT || sym == SDLK_HOME || sym == SDLK_END) Deselect();
    return false;
}

}  // namespace win32
