#pragma once
// Message boxes, the one-line input box and the system file dialog.
//
// Message boxes are SDL message boxes. The input box and the file dialog use
// an installed desktop helper ("zenity", else "kdialog") started with an
// argument vector. Every one of them can be replaced by a script (tests,
// automation): a script sees the request and answers as the user would.

#include <string>
#include <vector>

namespace win32 {

struct MessageButton {
    int id;
    std::string text;
};

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    int kind = 0;  // 0 information, 1 warning, 2 error
    std::vector<MessageButton> buttons;
};

// What a script answers for a box closed without a button.
constexpr int kMessageBoxClosed = -2;

// Shows the box and returns the id of the pressed button; closing the box
// without a button gives closedId; -1 when no box could be shown.
int ShowMessageBox(const MessageBoxRequest& request, int closedId);

struct InputBoxRequest {
    std::string text;   // initial text
    int x = 0, y = 0;   // centre in screen pixels, y downwards
    int width = 0;      // edit width in pixels
};

// True when the user accepted; out receives the text (at most 4096 bytes).
// With a display the box is a small window of our own: a one-line edit and an
// "ok" button. Enter or ok accepts, Escape cancels, and a click outside the
// box accepts unless the press began inside it. Without a display an
// installed helper is asked; without one the box counts as cancelled.
bool ShowInputBox(const InputBoxRequest& request, std::string* out);

struct FileFilter {
    std::string description;
    std::vector<std::string> patterns;  // "*.obj"
};

struct FileDialogRequest {
    bool open = true;
    bool fileMustExist = false;
    bool overwritePrompt = false;
    std::string title;
    std::vector<FileFilter> filters;
    int filterIndex = 1;         // 1-based, as the caller selected
    std::string initialFolder;   // disk form
    std::string fileName;        // proposed name
};

struct FileDialogAnswer {
    bool ok = false;
    std::string path;     // as typed or chosen (may be relative to the folder)
    int filterIndex = 1;  // the filter selected when the dialog closed
};

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request);

// Scripts; null restores the real dialogs.
using MessageBoxScript = int (*)(const MessageBoxRequest&);
using InputBoxScript = bool (*)(const InputBoxRequest&, std::string*);
using FileDialogScript = FileDialogAnswer (*)(const FileDialogRequest&);
void SetMessageBoxScript(MessageBoxScript fn);
void SetInputBoxScript(InputBoxScript fn);
void SetFileDialogScript(FileDialogScript fn);

}  // namespace win32
