#pragma once
// The clipboard: text through SDL (needs the SDL video subsystem, which the
// main window starts); device-independent bitmaps are kept inside the process,
// because SDL offers text only.

#include <string>
#include <vector>

namespace win32 {

// Clipboard texts are plain ANSI text (code page 1252) on our side and UTF-8
// on the desktop's; characters without an ANSI code arrive as '?'.
std::string AnsiToUtf8(const char* text);
std::string Utf8ToAnsi(const char* text);

// False when the clipboard cannot be opened (no video subsystem).
bool SetClipboardText(const char* text);
// False when the clipboard holds no text or cannot be opened.
bool GetClipboardText(std::string* out);
// Bitmap data (an information header and pixels) replaces the clipboard's
// contents for this process.
bool SetClipboardBitmap(const void* data, size_t size);
// False when the clipboard offers no bitmap (text placed later wins).
bool GetClipboardBitmap(std::vector<unsigned char>* out);

}  // namespace win32
