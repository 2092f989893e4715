#pragma once
// Message boxes, the one-line input box, the system file dialog and the font
// chooser: everything that waits for a person.
//
// A message box is a small window of our own (Xlib, text through FreeType),
// the input box another (SDL). The file dialog and the font chooser use an
// installed desktop helper ("zenity", else "kdialog") started with an argument
// vector; without one, or when it fails, the file dialog answers "not shown"
// and the caller opens a window of its own. All of them go through one
// replaceable set of dialogs (Dialogs
// below): tests and automation install their own, which see each request and
// answer as the user would.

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

// A button or label text as shown: a single '&' (which marks the next letter
// as the keyboard accelerator) is dropped, "&&" shows one '&'. accelerator
// receives the marked letter in lower case, 0 when none.
std::string StripAccelerators(const std::string& label, char* accelerator = nullptr);

struct InputBoxRequest {
    std::string text;   // initial text
    int x = 0, y = 0;   // centre in screen pixels, y downwards
    int width = 0;      // edit width in pixels
    std::string label;  // the line above the edit that says what to type; empty: none
    std::string title;  // the box's title where the box has one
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
    // False when no dialog could be shown at all (no dialog program, or one
    // that failed); ok is then false too, but nobody cancelled.
    bool shown = true;
};

// The title a file dialog shows: the request's, else "Open" or "Save As".
std::string FileDialogTitle(const std::string& title, bool open);

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request);
// A proposed name that is a folder inside the initial folder (a remembered
// folder handed over as the name) becomes the initial folder, with no name.
// Both in disk form.
void StartInNamedFolder(std::string& folder, std::string& name);

class FileDialogSession;

struct FontDialogRequest {
    std::string face;  // "Arial"
    int size = 0;      // points
};

// True when the user chose a font; out receives the face and size.
bool ShowFontDialog(const FontDialogRequest& request, FontDialogRequest* out);
// The face of a chosen family and style: the family alone for the regular
// style, else fontconfig's "Family:style=Style".
std::string FontChoiceFace(const std::string& family, const std::string& style);

// The dialogs that the calls above go to. Each answers as its call documents,
// except Message, which answers kMessageBoxClosed for a box closed without a
// button (the call turns it into closedId).
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual int Message(const MessageBoxRequest& request) = 0;
    virtual bool Input(const InputBoxRequest& request, std::string* out) = 0;
    virtual FileDialogAnswer File(const FileDialogRequest& request) = 0;
    virtual bool Font(const FontDialogRequest& request, FontDialogRequest* out) = 0;
    // A common file dialog (comdlg.h), which runs windows of its own: acts on
    // it until it ends. The default acts out File's answer for the session's
    // request (ActOutFileDialogAnswer); the real dialogs show it in a window.
    virtual void RunFileDialog(FileDialogSession& session);
};

// The real ones: the windows and helpers described at the top.
Dialogs& RealDialogs();
// Installs dialogs in place of the current ones and returns those; null puts
// the real ones back. The caller keeps the object alive while installed.
Dialogs* SetDialogs(Dialogs* dialogs);
Dialogs& CurrentDialogs();

}  // namespace win32
