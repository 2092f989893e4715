#pragma once
// The engine's message dialog, the platform message boxes, the one-line input
// box and the system open and save file dialogs.

#include "comms/core/list.h"
#include "comms/core/str.h"

namespace comms {

// Message dialog kinds.
enum { kMessageLog = 0, kMessageWarning = 1, kMessageError = 2, kMessageAssert = 3 };
// Its buttons.
enum {
    kButtonDebug = 101,
    kButtonIgnore = 102,
    kButtonIgnoreAlways = 103,
    kButtonCopy = 104,
    kButtonExit = 105,
};
// The dialog shows at most the last this many characters of the message text.
constexpr int kMessageDialogTail = 20000;

// Shows the message text (GetMessageText) in a dialog of the kind and returns
// the pressed button (101-103, 105), 0 when closed, or -1 when no dialog could
// be shown. Copy puts the whole text on the clipboard and keeps the dialog
// open; Exit in a Warning or Assert dialog ends the process with code 0.
int ShowMessageDialog(int kind);
// The same with a caption of the caller's in place of the program's title
// and the kind's word (null keeps those).
int ShowMessageDialog(int kind, const char* caption);
bool IsMessageDialogOpen();
void SetDialogOwner(void* window);
void* GetDialogOwner();

// Platform boxes: OK, and Yes/No (true for Yes).
void ShowMessage(const char* caption, const char* text);
bool AskYesNo(const char* caption, const char* text);

// A one-line edit centred at (x, y) of the main window's client area (y
// bottom-up), widthUnits x 57 dialog units wide, with an optional label line
// above it and a title. True and text replaced when the user accepts.
bool InputBox(int x, int y, cStr& text, int widthUnits, const char* label = nullptr, const char* title = nullptr);

// One request of the system file dialog (built and dropped inside a call).
struct FileDialogRequest {
    bool isOpen = false;
    cStr title;
    cList<cStr> extensions;  // without the dot
    cStr defaultExtension;
    cStr initialFolder;
    cStr initialSaveName;
    cStr initialOpenName;
    bool accepted = false;
    cStr result;   // absolute path
    cStr filter;   // entries separated by zero bytes, ended by two
    int filterIndex = 1;
};

// Cleans the extension list, moves the default extension to the front and
// builds the filter text.
void PrepareFileDialog(FileDialogRequest& request);
// Shows the prepared request and checks the answer's extension.
void RunFileDialog(FileDialogRequest& request);

bool ShowSaveFileDialog(const char* title, const cList<cStr>& extensions, cStr& path, const char* place,
                        const char* defaultExtension, const char* initialName);
bool ShowOpenFileDialog(const char* title, const cList<cStr>& extensions, cStr& path, const char* place,
                        const char* initialName);

}  // namespace comms
