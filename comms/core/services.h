#pragma once
// Platform services of the engine: raw file handles that resolve through the
// engine file system, the clipboard, the shell, the user's folders and the
// font for text bitmaps.

#include <cstdint>

#include "comms/core/str.h"

namespace comms {
class cImage;
}

namespace comms {

using FileHandle = int;
constexpr FileHandle kInvalidFileHandle = -1;

// Relative paths resolve against the program folder; the write-folder copy
// is opened first.
FileHandle FileOpenRead(const char* path);
// Creates or truncates, in the write folder when the path maps there, making
// the folders along the path.
FileHandle FileCreate(const char* path);
int FileRead(FileHandle h, void* buffer, int count);
int FileWrite(FileHandle h, const void* data, int count);
bool FileSeek(FileHandle h, int offset);
// The size in bytes; -1 (with a log line) for a file of 2 GiB or more, whose
// size does not fit.
int FileSize(FileHandle h);
void FileClose(FileHandle h);

bool SetClipboardText(const char* text);
bool GetClipboardText(cStr& out);

// Images on the clipboard as device-independent bitmaps, through the engine's
// BMP codec (false without one). Copying uses the first level of an
// uncompressed copy; pasting frees the image first.
bool CopyImageToClipboard(const cImage& image);
bool PasteImageFromClipboard(cImage& image);

// Opens a document or starts a program; parameters become an argument vector
// and never pass through a shell. With wait: true only for exit code 0.
bool ShellOpen(const char* file, const char* parameters, bool wait);
bool IsProcessRunning(const char* name);

cStr GetDocumentsFolder();
cStr GetEnvironmentText(const char* name);
cStr GetScratchRoot();

// Draws one line of text in the text font, white on black, into an Rgba8
// image of one level whose sides are the powers of two (32 to 4096) that hold
// the text; rows bottom-up, each pixel blue, green, red and 0. width and height
// receive the text's extent. False (image untouched) when no font is found.
bool RenderTextToImage(const char* text, cImage& image, int& width, int& height);

// The font of text bitmaps: "Times New Roman", 96 pixels at first.
int GetTextFontHeight();
void SetTextFontHeight(int pixels);
cStr GetTextFontName();
// True once after the font was set up or changed.
bool TakeFontChanged();
// The desktop's font chooser when one is installed; false (font unchanged)
// on cancel or without one.
bool ChooseTextFont();

}  // namespace comms
