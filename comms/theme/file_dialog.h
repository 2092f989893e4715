#pragma once
// comms::cWin32::FileDialog: the engine's own open and save dialog. It runs
// the system's Explorer-style common dialog with a hook and a child dialog
// built in memory that puts a preview pane left of the standard controls: a
// title line, a picture of the file and a few lines of information. When the
// selection or the typed name changes, the subclass loads the file; an open
// dialog enables its OK button ("Load") only when the file loaded. Dragging
// the picture hands the accumulated offsets to the subclass (to turn a 3D
// preview or scroll a text). One dialog is shown at a time.

#include "comms/core/list.h"
#include "comms/core/str.h"
#include "comms/theme/window_services.h"
#include "comms/widgets/preview_bitmap.h"
#include "platform/win32/comdlg.h"

namespace comms::cWin32 {

// Controls of the preview pane.
constexpr int kPreviewPicture = 1010;
constexpr int kPreviewTitle = 1011;
constexpr int kPreviewInfo = 1012;
// The frame's height once the dialog has started.
constexpr int kFileDialogHeight = 415;
// The file name buffer, terminator included.
constexpr int kFileNameBufferSize = 260;
// A title longer than this many characters is cut and gets "...".
constexpr int kPreviewTitleLength = 30;

class FileDialog {
public:
    FileDialog(win32::HWND owner, const char* initialFolder, bool isOpen);
    virtual ~FileDialog();
    FileDialog(const FileDialog&) = delete;
    FileDialog& operator=(const FileDialog&) = delete;

    // Loads the file (an absolute path) for the pane and appends its info
    // text; true when it could be loaded.
    virtual bool LoadPreview(const char* path, cStr& info) = 0;
    // Releases what LoadPreview kept; safe when nothing is loaded.
    virtual void FreePreview() = 0;
    // Draws into the pane's bitmap (sized to the pane, filled with the face
    // colour) with the accumulated drag offsets in pixels.
    virtual void DrawPreview(PreviewBitmap& bitmap, int dragX, int dragY) = 0;

    void SetTitle(const char* text);
    // The accepted extensions, separated by runs of " ,;\t": one filter of
    // all of them for an open dialog, one per extension for a save dialog.
    void SetExtensions(const char* list);
    // Made absolute; null gives the program folder.
    void SetInitialFolder(const char* folder);
    // Runs the dialog; on true the file path holds the chosen absolute path.
    bool Show(const char* initialName);
    // Refreshes the pane from the name box; whether the file loaded.
    bool UpdatePreview();

    const cStr& GetFilePath() const { return filePath; }
    const cList<cStr>& GetExtensions() const { return extensions; }
    const win32::OPENFILENAMEA& GetRecord() const { return record; }
    bool IsOpen() const { return isOpen; }

protected:
    // Whether a file of this name is one of the dialog's kind: its extension
    // is one of the extensions (ASCII case-insensitive).
    virtual bool HasListedExtension(const cStr& path) const;

    bool isOpen;
    bool resetDragOnSelect = false;
    bool animated = false;

private:
    friend uintptr_t FileDialogHookProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
    friend win32::LRESULT FileDialogFrameProc(win32::HWND, win32::UINT, win32::WPARAM, win32::LPARAM);
    void InitDialogRecord();
    void OnInitDone(win32::HWND hookDialog);
    void OnDrawItem(const win32::DRAWITEMSTRUCT& item);

    win32::OPENFILENAMEA record;
    cStr title;
    cStr filter;
    cList<cStr> extensions;
    cStr filePath;
    cStr initialFolder;
    char fileName[kFileNameBufferSize];
    DialogTemplate childTemplate;
    win32::HWND hookDialog = nullptr;
    win32::HWND previewControl = nullptr;
    win32::HWND titleControl = nullptr;
    win32::HWND nameCombo = nullptr;
    win32::HWND infoControl = nullptr;
    PreviewBitmap bitmap;
    bool okPressed = false;
    bool refreshPending = false;
    int dragX = 0;
    int dragY = 0;
    bool showCross = false;
};

// The record's hook and the replacement procedure of the dialog frame.
uintptr_t FileDialogHookProc(win32::HWND dialog, win32::UINT message, win32::WPARAM wParam, win32::LPARAM lParam);
win32::LRESULT FileDialogFrameProc(win32::HWND frame, win32::UINT message, win32::WPARAM wParam,
                                   win32::LPARAM lParam);


}  // namespace comms::cWin32
