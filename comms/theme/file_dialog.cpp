/*
 * Runs the Windows open or save dialog with a preview pane beside the file list and leaves the
 * chosen path in filePath. Show publishes the object in the shared state and blocks in the system
 * dialog; the system then calls FileDialogHookProc, which on CDN_INITDONE lets OnInitDone find the
 * controls, subclass the frame and start a timer. Notifications and typed text only set
 * refreshPending, and the next timer tick calls UpdatePreview, which loads the preview and sets
 * filePath. After the dialog closes, Show takes its answer from filePath, not from the system's
 * file name buffer.
 */
#include "comms/theme/file_dialog.h"

#include <cstring>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/winmain.h"
#include "comms/theme/preview_draw.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/window.h"

namespace comms::cWin32 {

using namespace win32;

namespace {

// Shared by the hook and the frame procedure: one dialog at a time.
struct HookState {
    // Null while no dialog is shown; the hook then ignores what it receives and the frame
    // procedure only forwards.
    FileDialog* current = nullptr;
    WndProc savedFrameProc = nullptr;
    bool dragging = false;
    Point lastCursor;
};
HookState& H() {
    static HookState h;
    return h;
}

// These two are not sent as window messages here: Show and OnInitDone call the procedures
// directly, with the pointer to store in wParam.
constexpr UINT kSetDialog = WM_USER + 1;
constexpr UINT kSetFrameProc = WM_USER + 2;

bool EqualNoCase(const cStr& a, const cStr& b) { return StrICmp(a.text, b.text) == 0; }

bool HasExtension(const cList<cStr>& list, const cStr& ext) {
    if (!ext.length) return false;
    return list.FindIf(ext, 0, list.count, [](const cStr* e, const cStr& key) { return EqualNoCase(*e, key); }) >= 0;
}

// The text up to the last separator (removed); empty without one.
cStr CutAtLastSeparator(const cStr& s) {
    for (int i = s.length - 1; i >= 0; --i)
        if (s.text[i] == '/' || s.text[i] == '\\') return s.Substring(0, i);
    return cStr();
}

// Sends a text query (CDM_GETSPEC, CDM_GETFILEPATH) to the frame.
bool QueryText(HWND frame, UINT message, cStr& out) {
    char buffer[kFileNameBufferSize * 4];
    buffer[0] = 0;
    const LRESULT n = SendMessage(frame, message, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
    // The return value is the length with its terminator, the needed size if the buffer is too
    // small, or negative on error. A cut-off text is refused like an error, and out then keeps its
    // old value.
    if (n <= 0 || n > LRESULT(sizeof buffer)) return false;
    buffer[sizeof buffer - 1] = 0;
    out.Set(buffer);
    return true;
}

// The frame's height becomes the dialog's; the controls below the list move
// down by the change and the list grows by it.
void FitFileDialogHeight(HWND frame) {
    Rect r;
    if (!GetWindowRect(frame, &r)) return;
    const int delta = kFileDialogHeight - (r.bottom - r.top);
    SetWindowPos(frame, nullptr, 0, 0, r.right - r.left, kFileDialogHeight, SWP_NOMOVE | SWP_NOACTIVATE);
    auto place = [&](int id, bool grow) {
        HWND c = GetDlgItem(frame, id);
        Rect cr;
        if (!c || !GetWindowRect(c, &cr)) return;
        // GetWindowRect gives screen coordinates, but a child is placed in its parent's client
        // area, so the corner is converted first.
        Point p{cr.left, cr.top};
        ScreenToClient(frame, &p);
        if (grow) SetWindowPos(c, nullptr, p.x, p.y, cr.right - cr.left, cr.bottom - cr.top + delta, SWP_NOACTIVATE);
        else SetWindowPos(c, nullptr, p.x, p.y + delta, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    };
    for (int id : {kStc3NameLabel, kCmb13NameBox, IDOK, kStc2TypeLabel, kCmb1TypeBox, IDCANCEL}) place(id, false);
    place(kLst1FileList, true);
}

}  // namespace

// isOpen is set before the body runs, as InitDialogRecord picks its flags by it. That call also
// resets the initial folder, so the given one is applied last.
FileDialog::FileDialog(HWND owner, const char* folder, bool open) : isOpen(open) {
    std::memset(fileName, 0, sizeof fileName);
    InitDialogRecord();
    record.hwndOwner = owner;
    SetInitialFolder(folder);
}

FileDialog::~FileDialog() {
    // Keeps later messages from reaching a destroyed object, but leaves the state alone if another
    // dialog has taken over.
    if (H().current == this) H().current = nullptr;
}

void FileDialog::InitDialogRecord() {
    // Wipes the title and filter pointers too, so SetTitle and SetExtensions have to come after
    // it. The record holds raw pointers into this object's members and must be pointed anew each
    // time one of those strings changes.
    record = OPENFILENAMEA{};
    record.lStructSize = sizeof(OPENFILENAMEA);
    record.FlagsEx = OFN_EX_NOPLACESBAR;
    fileName[0] = 0;
    record.lpstrFile = fileName;
    record.nMaxFile = kFileNameBufferSize;
    record.lpstrTitle = nullptr;
    record.lpfnHook = &FileDialogHookProc;
    record.Flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_ENABLEHOOK | OFN_HIDEREADONLY |
                   (isOpen ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT) | OFN_ENABLETEMPLATEHANDLE;
    childTemplate.Begin("", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_FIXEDSYS | DS_SETFONT,
                        WS_EX_CONTROLPARENT, 0, 0, 215, 130, "MS Shell Dlg", 8);
    childTemplate.AddItem("Static", "", WS_VISIBLE | SS_CENTER, 0, 0, 5, 116, 10, kPreviewTitle);
    childTemplate.AddItem("Static", "", WS_VISIBLE | SS_OWNERDRAW, 0, 4, 18, 110, 100, kPreviewPicture);
    childTemplate.AddItem("Static", "", WS_VISIBLE | SS_CENTER, 0, 4, 122, 110, 46, kPreviewInfo);
    // The system lays out its own controls in the area of this item, which starts at x = 116 and
    // so leaves the left 116 units for the preview.
    childTemplate.AddItem("Static", "", WS_VISIBLE, 0, 116, 0, 99, 130, kStc32Placeholder);
    record.hInstance = childTemplate.Data();
    SetInitialFolder(nullptr);
}

void FileDialog::SetTitle(const char* text) {
    title.Set(text);
    record.lpstrTitle = title.text;
}

void FileDialog::SetExtensions(const char* list) {
    extensions.Free();
    cStr::Split(list ? list : "", extensions, " ,;\t");
    filter.Clear();
    if (isOpen) {
        cStr description = cStr::Join(" ", extensions), pattern;
        for (const cStr& e : extensions) pattern.Append(cStr::Format("*.%s;", e.text).text);
        filter = description + "|" + pattern + "|";
    } else {
        // One entry per extension, so that the 1-based filter index n stands for extensions[n -
        // 1]; Show and CDN_TYPECHANGE rely on it. For "png jpg" this gives "png|*.png|jpg|*.jpg|",
        // where the open dialog has the single entry "png jpg|*.png;*.jpg;|".
        for (const cStr& e : extensions) filter.Append(cStr::Format("%s|*.%s|", e.text, e.text).text);
    }
    filter.Append("|");
    // The bars become the NULs that the API expects, with two at the end of the list. This comes
    // last because a NUL inside the text would end it early for C string calls.
    filter.ReplaceChar('|', 0);
    record.lpstrFilter = filter.text;
    record.nFilterIndex = 1;
}

void FileDialog::SetInitialFolder(const char* folder) {
    initialFolder = cIO::FullPath(folder);
    record.lpstrInitialDir = initialFolder.text;
}

bool FileDialog::Show(const char* initialName) {
    cWinMain_SetInactive(true);
    // The system dialog can change the process's current folder, so it is saved here and put back
    // on both outcomes.
    const std::string savedFolder = win32::CurrentFolder();
    filePath.Clear();
    FileDialogHookProc(nullptr, kSetDialog, reinterpret_cast<WPARAM>(this), 0);
    okPressed = refreshPending = false;
    std::memset(fileName, 0, sizeof fileName);
    if (initialName && *initialName) {
        cStr joined(initialFolder);
        joined.AppendPath(initialName);
        const cStr full = cIO::FullPath(joined.text);
        // Strictly less, as the copy includes the terminator. A longer path is logged and the
        // dialog opens with an empty name.
        if (full.length < kFileNameBufferSize) {
            std::memcpy(fileName, full.text, size_t(full.length) + 1);
        } else {
            LogError("File name too long for the file dialog: \"%s\"", full.text);
        }
    }
    record.lpstrFile = fileName;
    record.nMaxFile = kFileNameBufferSize;
    record.hInstance = childTemplate.Data();
    const bool confirmed = isOpen ? GetOpenFileNameA(&record) : GetSaveFileNameA(&record);
    FreePreview();
    FileDialogHookProc(nullptr, kSetDialog, 0, 0);
    hookDialog = previewControl = titleControl = nameCombo = infoControl = nullptr;
    if (confirmed) {
        initialFolder = filePath.GetFolder();
        record.lpstrInitialDir = initialFolder.text;
    } else {
        filePath.Clear();
    }
    win32::SetCurrentFolder(savedFolder.c_str());
    if (!filePath.length) return false;
    if (HasListedExtension(filePath)) return true;
    if (isOpen) return false;
    const int index = int(record.nFilterIndex);
    // Save only: the type picked in the dialog supplies the extension. With "png jpg", index 2 and
    // the name "shot" the result is "shot.jpg"; an index outside 1..count makes Show return false.
    if (index >= 1 && index <= extensions.count) {
        filePath.SetExtension(extensions[index - 1].text);
        return true;
    }
    return false;
}

bool FileDialog::HasListedExtension(const cStr& path) const { return HasExtension(extensions, path.GetExtension()); }

bool FileDialog::UpdatePreview() {
    if (resetDragOnSelect) dragX = dragY = 0;
    HWND frame = hookDialog ? GetParent(hookDialog) : nullptr;
    cStr path, folder, name;
    if (frame && QueryText(frame, CDM_GETFILEPATH, path)) folder = CutAtLastSeparator(path);
    if (nameCombo) {
        char text[kFileNameBufferSize];
        GetWindowTextA(nameCombo, text, kFileNameBufferSize);
        name.Set(text);
        name = name.GetFileName();
    }
    cStr candidate(folder);
    candidate.AppendPath(name.text);
    if (!folder.length) {
        cStr cwd(win32::CurrentFolder().c_str());
        cwd.AppendPath(name.text);
        candidate = cwd;
    }
    // Case is ignored, so retyping the same path doesn't load it again. After a failed load in
    // open mode filePath is empty, and the same candidate is tried afresh.
    if (filePath.length && EqualNoCase(filePath, candidate)) return true;

    cStr shownTitle("No Preview"), info;
    FreePreview();
    filePath.Clear();
    // Resolved before the extension test, so a shortcut is judged and returned as its target.
    if (StrICmp(candidate.GetExtension().text, "lnk") == 0) candidate = ResolveShortcut(candidate.text);
    bool loaded = false;
    if (HasListedExtension(candidate) && win32::IsRegularFile(candidate.text) &&
        LoadPreview(candidate.text, info)) {
        loaded = true;
        shownTitle = candidate.GetBaseName();
        if (shownTitle.length > kPreviewTitleLength) {
            shownTitle.Truncate(kPreviewTitleLength);
            shownTitle.Append("...");
        }
        filePath = candidate;
    }
    // A save target need not exist or have a preview, so it is kept even when nothing was loaded.
    if (!isOpen) filePath = candidate;
    if (isOpen && frame)
        if (HWND ok = GetDlgItem(frame, IDOK)) EnableWindow(ok, loaded);
    showCross = !loaded;
    if (titleControl) SetWindowText(titleControl, shownTitle.text);
    if (infoControl) SetWindowText(infoControl, info.text);
    if (previewControl) InvalidateRect(previewControl, nullptr, false);
    return loaded;
}

void FileDialog::OnInitDone(HWND dialog) {
    HWND frame = GetParent(dialog);
    FitFileDialogHeight(frame);
    CenterWindow(frame, nullptr);
    hookDialog = dialog;
    nameCombo = GetDlgItem(frame, kCmb13NameBox);
    if (isOpen) {
        SendMessage(frame, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>("Load"));
        if (HWND ok = GetDlgItem(frame, IDOK)) EnableWindow(ok, false);
    }
    // The enumeration also visits nested children, which is needed as the preview controls belong
    // to the hook's dialog, not directly to the frame.
    EnumChildWindows(
        frame,
        [](HWND w, LPARAM l) {
            auto* d = reinterpret_cast<FileDialog*>(l);
            switch (GetDlgCtrlID(w)) {
            case kPreviewPicture: d->previewControl = w; break;
            case kPreviewTitle: d->titleControl = w; break;
            case kPreviewInfo: d->infoControl = w; break;
            default: break;
            }
            return true;
        },
        reinterpret_cast<LPARAM>(this));
    // Read and stored before the new procedure goes in: read afterwards, it would be
    // FileDialogFrameProc itself, which would then forward to itself without end.
    const WndProc current = reinterpret_cast<WndProc>(GetWindowLongPtr(frame, GWLP_WNDPROC));
    FileDialogFrameProc(frame, kSetDialog, reinterpret_cast<WPARAM>(this), 0);
    FileDialogFrameProc(frame, kSetFrameProc, reinterpret_cast<WPARAM>(current), 0);
    SetWindowLongPtr(frame, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&FileDialogFrameProc));
    SetTimer(dialog, 1, 10, nullptr);
}

void FileDialog::OnDrawItem(const DRAWITEMSTRUCT& item) {
    const int w = item.rcItem.right - item.rcItem.left, h = item.rcItem.bottom - item.rcItem.top;
    if (bitmap.Width() != w || bitmap.Height() != h) bitmap.Resize(w, h);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    bitmap.Fill({uint8_t(GetRValue(face)), uint8_t(GetGValue(face)), uint8_t(GetBValue(face))});
    if (showCross) DrawNoPreviewCross(bitmap);
    else DrawPreview(bitmap, dragX, dragY);
    bitmap.Draw(item.hDC);
}

uintptr_t FileDialogHookProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    HookState& h = H();
    if (message == kSetDialog) {
        h.current = reinterpret_cast<FileDialog*>(wParam);
        h.dragging = false;
        return 0;
    }
    FileDialog* d = h.current;
    if (!d) return 0;
    switch (message) {
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const OFNOTIFYA*>(lParam);
        if (!n) return 0;
        HWND frame = GetParent(dialog);
        switch (n->hdr.code) {
        case CDN_INITDONE: d->OnInitDone(dialog); break;
        case CDN_SELCHANGE:
        case CDN_FILEOK:
            if (!d->okPressed) {
                cStr spec;
                if (QueryText(frame, CDM_GETSPEC, spec) && d->nameCombo)
                    SendMessage(d->nameCombo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(spec.text));
            }
            d->refreshPending = true;
            break;
        case CDN_FOLDERCHANGE: d->refreshPending = true; break;
        case CDN_TYPECHANGE: {
            // The filter index counts from 1. On saving with "png jpg", a switch to the second
            // type turns "shot.png" into "shot.jpg".
            const int i = n->lpOFN ? int(n->lpOFN->nFilterIndex) - 1 : -1;
            cStr spec;
            if (i >= 0 && i < d->extensions.count && QueryText(frame, CDM_GETSPEC, spec)) {
                spec.SetExtension(d->extensions[i].ToLowerCopy().text);
                SendMessage(frame, CDM_SETCONTROLTEXT, kCmb13NameBox, reinterpret_cast<LPARAM>(spec.text));
            }
            break;
        }
        default: break;
        }
        return 0;
    }
    case WM_TIMER:
        if (d->refreshPending) {
            // Cleared first, so a request raised while the preview loads is kept for the next
            // tick. Several notifications between two ticks cost one load.
            d->refreshPending = false;
            d->UpdatePreview();
        }
        if (d->animated && d->previewControl) InvalidateRect(d->previewControl, nullptr, false);
        return 0;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (!item || item->CtlID != UINT(kPreviewPicture)) return 0;
        d->OnDrawItem(*item);
        return 1;
    }
    case WM_LBUTTONDOWN: {
        Point p;
        Rect r;
        if (d->filePath.length && d->previewControl && GetCursorPos(&p) && GetWindowRect(d->previewControl, &r) &&
            p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
            // Capture keeps the moves coming when the cursor leaves the window, until the button
            // is released.
            SetCapture(dialog);
            h.dragging = true;
            h.lastCursor = p;
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (h.dragging) {
            Point p;
            GetCursorPos(&p);
            // Only the step since the last move is added: from (100, 50) to (112, 45) dragX grows
            // by 12 and dragY falls by 5.
            const int dx = p.x - h.lastCursor.x, dy = p.y - h.lastCursor.y;
            d->dragX += dx;
            d->dragY += dy;
            h.lastCursor = p;
            if ((dx || dy) && d->previewControl) InvalidateRect(d->previewControl, nullptr, false);
        }
        return 0;
    case WM_LBUTTONUP:
        if (h.dragging) {
            ReleaseCapture();
            h.dragging = false;
        }
        return 0;
    default: return 0;
    }
}

LRESULT FileDialogFrameProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    HookState& h = H();
    if (message == kSetDialog) {
        h.current = reinterpret_cast<FileDialog*>(wParam);
        return 0;
    }
    if (message == kSetFrameProc) {
        h.savedFrameProc = reinterpret_cast<WndProc>(wParam);
        return 0;
    }
    if (FileDialog* d = h.current; d && message == WM_COMMAND) {
        // Noted before the system's procedure acts on the command, so the flag is already set when
        // CDN_FILEOK arrives.
        if (LoWord(wParam) == IDOK && d->isOpen) d->okPressed = true;
        if (LoWord(wParam) == kCmb13NameBox && HiWord(wParam) == CBN_EDITCHANGE && !d->okPressed)
            d->refreshPending = true;
    }
    // All messages but the two private ones go on to the system's procedure, also those noted
    // above, or the dialog would stop responding to them.
    return CallWindowProc(h.savedFrameProc, frame, message, wParam, lParam);
}

}  // namespace comms::cWin32
