#pragma once
// The common dialogs of the win32 layer: the Explorer-style open and save
// dialogs (GetOpenFileNameA, GetSaveFileNameA) with a hook procedure and an
// in-memory child template, and the font dialog (ChooseFontA).
//
// A file dialog is a frame window holding the standard controls (folder, file
// list, name box, type box, OK and Cancel) and, left of them, the caller's
// child dialog built from its template, whose dialog procedure is the hook.
// The frame sends the hook WM_INITDIALOG, the CDN_* notifications and
// answers the CDM_* messages; every window is real here (subclassing, timers,
// owner drawing), and none has an SDL window of its own. Who acts on the
// dialog is the dialog seam's business (dialogs.h): a person through a small
// window of ours, or a script through FileDialogSession.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/controls.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/gdi_font.h"
#include "platform/win32/window.h"

struct SDL_Surface;

namespace win32 {

using LPOFNHOOKPROC = uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);

// The 64-bit layout: lStructSize is sizeof(OPENFILENAMEA).
struct OPENFILENAMEA {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    const void* hInstance = nullptr;  // the template's bytes with OFN_ENABLETEMPLATEHANDLE
    const char* lpstrFilter = nullptr;
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    char* lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    uint16_t nFileOffset = 0;
    uint16_t nFileExtension = 0;
    const char* lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
    void* pvReserved = nullptr;
    DWORD dwReserved = 0;
    DWORD FlagsEx = 0;
};

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_EX_NOPLACESBAR = 0x00000001;

// Notifications (NMHDR code) the frame sends the hook.
constexpr UINT CDN_INITDONE = UINT(-601);
constexpr UINT CDN_SELCHANGE = UINT(-602);
constexpr UINT CDN_FOLDERCHANGE = UINT(-603);
constexpr UINT CDN_FILEOK = UINT(-606);
constexpr UINT CDN_TYPECHANGE = UINT(-607);
struct OFNOTIFYA {
    NMHDR hdr;
    OPENFILENAMEA* lpOFN = nullptr;
    char* pszFile = nullptr;
};

// Messages the hook sends the frame. GETSPEC, GETFILEPATH and GETFOLDERPATH
// take the buffer size in wParam and the buffer in lParam and answer the
// text's size with its terminator (copied only when it fits), negative when
// there is nothing.
constexpr UINT CDM_GETSPEC = WM_USER + 100;
constexpr UINT CDM_GETFILEPATH = WM_USER + 101;
constexpr UINT CDM_GETFOLDERPATH = WM_USER + 102;
constexpr UINT CDM_SETCONTROLTEXT = WM_USER + 104;  // wParam control id, lParam text
constexpr UINT CDM_HIDECONTROL = WM_USER + 105;
constexpr UINT CDM_SETDEFEXT = WM_USER + 106;

// The frame's standard controls.
constexpr int kStc2TypeLabel = 1089;
constexpr int kStc3NameLabel = 1090;
constexpr int kStc4FolderLabel = 1091;
constexpr int kStc32Placeholder = 1119;
constexpr int kLst1FileList = 1120;
constexpr int kCmb1TypeBox = 1136;
constexpr int kCmb2FolderBox = 1137;
constexpr int kCmb13NameBox = 1148;

// The frame's size before the hook changes it: the standard controls take a
// block of this size where the template's placeholder lies.
constexpr int kFileDialogStandardWidth = 440;
constexpr int kFileDialogStandardHeight = 300;

// Dialog units to pixels for the dialogs' 8-point font.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// Extended errors of the last call (0 after cancel; CDERR_DIALOGFAILURE also
// when the dialog could be shown to nobody).
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
DWORD CommDlgExtendedError();

// True when the user accepted a file; lpstrFile then holds its full path,
// nFileOffset, nFileExtension and nFilterIndex match it. A path longer than
// nMaxFile - 1 fails with FNERR_BUFFERTOOSMALL and is not written.
bool GetOpenFileNameA(OPENFILENAMEA* ofn);
bool GetSaveFileNameA(OPENFILENAMEA* ofn);

// One item of the file list.
struct FileListItem {
    std::string name;
    bool folder = false;
};

// A running file dialog as its user sees and drives it. Each action sends
// what the real dialog sends for it (notifications to the hook, commands
// through the frame's current window procedure) and returns when they are
// handled; time passes only through Tick.
class FileDialogSession {
public:
    virtual ~FileDialogSession() = default;

    // What the dialog shows.
    virtual bool IsOpenDialog() const = 0;
    virtual std::string Title() const = 0;
    virtual std::string Folder() const = 0;  // absolute, disk form
    virtual const std::vector<FileFilter>& Filters() const = 0;
    virtual int FilterIndex() const = 0;  // 1-based
    virtual const std::vector<FileListItem>& Items() const = 0;
    virtual HWND Frame() const = 0;
    // A control of the frame or of the child dialog (null when none).
    virtual HWND Control(int id) const = 0;
    std::string Text(int id) const;
    bool Enabled(int id) const;

    // The user's actions. SelectItem answers false for a name the list does
    // not hold; OpenFolder for a path that is no folder.
    virtual bool SelectItem(const std::string& name) = 0;
    virtual void TypeName(const std::string& text) = 0;
    virtual bool OpenFolder(const std::string& path) = 0;
    virtual void SelectFilter(int index) = 0;
    // The dialog's timers fire once (about 10 ms pass) and invalidated owner-
    // drawn controls repaint.
    virtual void Tick() = 0;
    // The left button at a screen point: down, moved, up.
    virtual void MouseDown(int x, int y) = 0;
    virtual void MouseMove(int x, int y) = 0;
    virtual void MouseUp(int x, int y) = 0;
    // Paints an owner-drawn control now; the surface (32-bit, the control's
    // size) stays valid until the dialog ends or the control repaints at
    // another size. Null for a control that is not owner-drawn.
    virtual SDL_Surface* Paint(int id) = 0;
    // The last painting of a control (null before the first).
    virtual SDL_Surface* LastPaint(int id) const = 0;
    // OK: the dialog ends when the name passes its checks.
    virtual void PressOk() = 0;
    virtual void Cancel() = 0;
    virtual bool Ended() const = 0;
};

// Acts out an answer of the plain file dialog on a session: its folder is
// opened and its filter chosen, the file selected (or its name typed), one
// tick passes and OK is pressed; a cancelled answer presses Cancel.
void ActOutFileDialogAnswer(FileDialogSession& session, const FileDialogAnswer& answer);
// The plain request that describes the session (title, filters, folder, name).
FileDialogRequest DescribeFileDialog(const FileDialogSession& session);

// Shows the session in a window of ours and lets the person act on it until
// it ends; false (nothing done) without a display.
bool RunFileDialogWindow(FileDialogSession& session);

// The font dialog.
using LPCFHOOKPROC = uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);
struct CHOOSEFONTA {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    HDC hDC = nullptr;
    LOGFONTA* lpLogFont = nullptr;
    int32_t iPointSize = 0;  // tenths of a point
    DWORD Flags = 0;
    COLORREF rgbColors = 0;
    LPARAM lCustData = 0;
    LPCFHOOKPROC lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
    const void* hInstance = nullptr;
    char* lpszStyle = nullptr;
    uint16_t nFontType = 0;
    int32_t nSizeMin = 0;
    int32_t nSizeMax = 0;
};
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_ENABLEHOOK = 0x00000008;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_TTONLY = 0x00040000;
constexpr DWORD CF_FORCEFONTEXIST = 0x00010000;

// The font dialog: a window owned by hwndOwner whose hook gets WM_INITDIALOG;
// the choice comes from the dialog seam. On true the LOGFONTA holds the face,
// lfHeight = -MulDiv(points, 96, 72), weight 700 for bold, the italic flag,
// and iPointSize the size in tenths of a point.
bool ChooseFontA(CHOOSEFONTA* cf);

int MulDiv(int number, int numerator, int denominator);

}  // namespace win32
