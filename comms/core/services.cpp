#include "comms/core/services.h"

#include <string>
#include <vector>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/log.h"
#include "comms/core/namedbuffer.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/folders.h"
#include "platform/win32/shell.h"
#include "platform/win32/textraster.h"

namespace comms {

FileHandle FileOpenRead(const char* path) {
    cStr full = cIO::FullPath(path);
    cStr mapped(full);
    cIO::MapToWriteFolder(mapped);
    FileHandle h = win32::FileOpenRead(mapped.text);
    if (h == win32::kInvalidFile) h = win32::FileOpenRead(full.text);
    return h;
}

FileHandle FileCreate(const char* path) {
    cStr full = cIO::FullPath(path);
    cIO::MapToWriteFolder(full);
    // The folders along the path, whatever the file's own name looks like
    // (a name without an extension would otherwise be made a folder).
    cStr folders(full);
    folders.RemoveFileName();
    folders.AppendPath("f.f");
    cIO::CreateFolders(folders.text);
    return win32::FileOpenWrite(full.text, false);
}

// A count of 0 or less transfers nothing: a negative one would reach the
// platform as a huge length.
int FileRead(FileHandle h, void* buffer, int count) {
    return count > 0 ? static_cast<int>(win32::FileRead(h, buffer, count)) : 0;
}

int FileWrite(FileHandle h, const void* data, int count) {
    return count > 0 ? static_cast<int>(win32::FileWrite(h, data, count)) : 0;
}

// A negative offset is refused: it would name a place before the file.
bool FileSeek(FileHandle h, int offset) { return offset >= 0 && win32::FileSeek(h, offset); }

// A file of 2 GiB or more is refused (-1, with a log line) rather than given
// by the low 32 bits of its size: a reader would take a wrong length for the
// whole file and read it wrong.
int FileSize(FileHandle h) {
    int64_t size = win32::FileSize(h);
    if (size >= kMaxFileSize) {
        LogError("File is too large (%lld bytes); files of 2 GiB or more are not read", static_cast<long long>(size));
        return -1;
    }
    return static_cast<int>(size);
}

void FileClose(FileHandle h) {
    if (win32::FileClose(h)) return;
    win32::MessageBoxRequest r{"Strange error", "Failed to close file!", 2, {{1, "OK"}}};
    win32::ShowMessageBox(r, 1);
}

bool SetClipboardText(const char* text) { return win32::SetClipboardText(text); }

bool GetClipboardText(cStr& out) {
    out.Set("");
    std::string t;
    if (!win32::GetClipboardText(&t)) return false;
    out.Set(t.c_str());
    return true;
}

namespace {
constexpr int kBmpFileHeader = 14;
}

bool CopyImageToClipboard(const cImage& image) {
    cImage copy(image);
    if (cImage::IsCompressed(copy.format)) copy.Decompress();
    copy.DropMips();
    NamedBuffer file;
    if (!hooks::BmpEncode(&copy, &file) || file.Size() <= kBmpFileHeader) return false;
    return win32::SetClipboardBitmap(file.Data() + kBmpFileHeader, static_cast<size_t>(file.Size() - kBmpFileHeader));
}

bool PasteImageFromClipboard(cImage& image) {
    image.Free();
    std::vector<unsigned char> dib;
    // The clipboard's bytes come from another program: a bitmap larger than
    // a file the program can read is refused.
    if (!win32::GetClipboardBitmap(&dib) || dib.size() > static_cast<size_t>(kMaxFileSize - kBmpFileHeader))
        return false;
    char header[kBmpFileHeader] = {'B', 'M'};
    NamedBuffer file;
    file.Write(header, kBmpFileHeader);
    file.Write(dib.data(), static_cast<int>(dib.size()));
    file.position = 0;
    return hooks::BmpDecode(&file, &image);
}

bool ShellOpen(const char* file, const char* parameters, bool wait) {
    if (!file) return false;
    return win32::ShellOpen(file, parameters, wait);
}

bool IsProcessRunning(const char* name) { return win32::IsProcessRunning(name); }

cStr GetDocumentsFolder() { return cStr(win32::DocumentsFolder().c_str()); }

cStr GetEnvironmentText(const char* name) { return cStr(win32::EnvironmentText(name).c_str()); }

cStr GetScratchRoot() { return cStr(); }

namespace {
struct TextFont {
    bool ready = false;
    cStr face;
    int height = 0;  // negative: character height in pixels
    bool changed = false;
};
TextFont& Font() {
    static TextFont f;
    if (!f.ready) {
        f.ready = true;
        f.face.Set("Times New Roman");
        f.height = -96;
        f.changed = true;
    }
    return f;
}
}  // namespace

int GetTextFontHeight() { return -Font().height; }
void SetTextFontHeight(int pixels) { Font().height = -pixels; }
cStr GetTextFontName() { return Font().face; }

bool TakeFontChanged() {
    bool c = Font().changed;
    Font().changed = false;
    return c;
}

bool RenderTextToImage(const char* text, cImage& image, int& width, int& height) {
    TextFont& f = Font();
    win32::TextBitmap bitmap;
    if (!win32::RenderTextBitmap(f.face.text, -f.height, text, &bitmap)) return false;
    width = bitmap.textWidth;
    height = bitmap.textHeight;
    image.CreateFromData(bitmap.pixels.data(), cImage::Rgba8, bitmap.width, bitmap.height, 1, 1);
    return true;
}

bool ChooseTextFont() {
    TextFont& f = Font();
    win32::FontDialogRequest chosen;
    if (!win32::ShowFontDialog({f.face.text, -f.height}, &chosen)) return false;
    f.face.Set(chosen.face.c_str());
    f.height = -chosen.size;
    f.changed = true;
    return true;
}

}  // namespace comms
