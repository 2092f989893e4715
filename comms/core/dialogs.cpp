#include "comms/core/dialogs.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ClassEngine/hooks.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/input.h"
#include "comms/core/mainloop.h"
#include "comms/core/winmain.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/folders.h"
#include "platform/win32/window.h"

namespace comms {

namespace {
std::atomic<bool> dialogOpen{false};
void* dialogOwner = nullptr;

constexpr int kClosed = -1000;  // our own marker for a box closed without a button

std::string Lower(const char* s) { return cStr(s).ToLowerCopy().text; }

// Drops one leading dot and lower-cases.
std::string CleanExtension(const char* s) {
    std::string e = Lower(s);
    if (!e.empty() && e[0] == '.') e.erase(0, 1);
    return e;
}
}  // namespace

int ShowMessageDialog(int kind) { return ShowMessageDialog(kind, nullptr); }

int ShowMessageDialog(int kind, const char* caption) {
    static const char* suffix[] = {" Log", " Warning", " Error", " Assert"};
    if (kind < kMessageLog || kind > kMessageAssert) kind = kMessageError;
    // The text belongs to the program's window: bring it forward (restored when
    // minimised) so the box is not left behind another program.
    if (dialogOwner) win32::SetForegroundWindow(static_cast<win32::HWND>(dialogOwner));
    // The platform's message box stands for the dialog template: it carries
    // the caption, the (cut) text and the buttons of the kind; a button the
    // kind does not enable is left out rather than greyed, and the box lays
    // itself out.
    win32::MessageBoxRequest request;
    request.caption = caption ? std::string(caption) : std::string(GetProgramTitle().text) + suffix[kind];
    const cStr& text = GetMessageText();
    int from = text.length > kMessageDialogTail ? text.length - kMessageDialogTail : 0;
    request.text.assign(text.text + from, static_cast<size_t>(text.length - from));
    request.kind = kind == kMessageLog ? 0 : kind == kMessageWarning ? 1 : 2;
    if (kind == kMessageAssert) request.buttons.push_back({kButtonDebug, "&Debug"});
    if (kind == kMessageWarning || kind == kMessageAssert) request.buttons.push_back({kButtonIgnore, "&Ignore"});
    if (kind == kMessageAssert) request.buttons.push_back({kButtonIgnoreAlways, "Ignore &Always"});
    request.buttons.push_back({kButtonCopy, "&Copy"});
    if (kind != kMessageLog) request.buttons.push_back({kButtonExit, "E&xit"});

    dialogOpen = true;
    int result;
    for (;;) {
        result = win32::ShowMessageBox(request, kClosed);
        if (result == kButtonCopy) {
            win32::SetClipboardText(GetMessageText().text);
            continue;
        }
        // Only the Log dialog can be closed without a button.
        if (result == kClosed) {
            if (kind == kMessageLog) result = 0;
            else continue;
        }
        break;
    }
    dialogOpen = false;
    if (result == kButtonExit && (kind == kMessageWarning || kind == kMessageAssert)) {
        FlushLog();
        std::exit(0);
    }
    return result;
}

bool IsMessageDialogOpen() { return dialogOpen; }
void SetDialogOwner(void* window) { dialogOwner = window; }
void* GetDialogOwner() { return dialogOwner; }

namespace {
// The program counts as inactive while a box of the desktop is up. The state
// it had comes back afterwards: when the box never took the focus (a helper
// that is missing, a box that could not be shown) no activation message
// follows, and the program would stop drawing; a real change of the focus
// still arrives as a message and sets the state.
// While a window of another program (a box, a file dialog) holds the
// program, it counts as inactive. Once that window has closed, the program's
// window, which still shows the picture of it, is drawn again before the
// caller goes on: what the caller does next (an export's work, the next box)
// would otherwise stand over the closed window until the loop draws again.
class InactiveWhileOpen {
public:
    InactiveWhileOpen() : was_(cWinMain_IsInactive()) { cWinMain_SetInactive(true); }
    ~InactiveWhileOpen() {
        cWinMain_SetInactive(was_);
        if (!was_) hooks::RedrawAfterOtherWindow();
    }
    InactiveWhileOpen(const InactiveWhileOpen&) = delete;
    InactiveWhileOpen& operator=(const InactiveWhileOpen&) = delete;

private:
    bool was_;
};
}  // namespace

void ShowMessage(const char* caption, const char* text) {
    InactiveWhileOpen inactive;
    win32::MessageBoxRequest r{caption ? caption : "", text ? text : "", 0, {{1, "OK"}}};
    win32::ShowMessageBox(r, 1);
}

bool AskYesNo(const char* caption, const char* text) {
    InactiveWhileOpen inactive;
    win32::MessageBoxRequest r{caption ? caption : "", text ? text : "", 0, {{6, "Yes"}, {7, "No"}}};
    return win32::ShowMessageBox(r, 7) == 6;
}

bool InputBox(int x, int y, cStr& text, int widthUnits, const char* label, const char* title) {
    int vp[4];
    if (hooks::CurrentViewport(vp)) {
        int width = vp[2] - vp[0], height = vp[3] - vp[1];
        if (x > width - 50) x = width - 50;
        y = height - y;
    }
    win32::Point centre{x, y};
    win32::ClientToScreen(GetMainWindow(), &centre);
    win32::InputBoxRequest r;
    r.text = text.text;
    r.label = label ? label : "";
    r.title = title ? title : "";
    r.x = centre.x;
    r.y = centre.y;
    r.width = widthUnits * 57 * 3 / 2;  // 8-point dialog units are about 1.5 pixels wide
    std::string out;
    bool ok = win32::ShowInputBox(r, &out);
    if (ok) text.Set(out.c_str());
    cInput::ClearEvents();
    return ok;
}

void PrepareFileDialog(FileDialogRequest& request) {
    cList<cStr> cleaned;
    for (const cStr& e : request.extensions) {
        if (!e.length) continue;
        cleaned.Add(cStr(CleanExtension(e.text).c_str()));
    }
    request.extensions.Copy(cleaned);
    if (request.defaultExtension.length) {
        request.defaultExtension.Set(CleanExtension(request.defaultExtension.text).c_str());
        for (int i = 1; i < request.extensions.count; ++i)
            if (StrCmp(request.extensions[i].text, request.defaultExtension.text) == 0) {
                cStr first = request.extensions[0];
                request.extensions[0] = request.extensions[i];
                request.extensions[i] = first;
                break;
            }
    }
    std::string f;
    if (request.isOpen) {
        for (int i = 0; i < request.extensions.count; ++i) {
            if (i) f += ' ';
            f += request.extensions[i].text;
        }
        f += "|";
        for (const cStr& e : request.extensions) {
            f += "*.";
            f += e.text;
            f += ';';
        }
        f += "|";
    } else {
        for (const cStr& e : request.extensions) f += std::string(e.text) + "|*." + e.text + "|";
    }
    f += "|";
    for (char& c : f)
        if (c == '|') c = 0;
    request.filter.AssignRange(f.data(), 0, static_cast<int>(f.size()));
    request.filterIndex = 1;
}

namespace {

// A proposed name with a folder part starts the dialog in that folder (a
// relative one below the initial folder); a name that ends in a separator
// names only the folder.
void SplitProposedName(std::string proposed, win32::FileDialogRequest* d) {
    const size_t sep = proposed.find_last_of('/');
    if (sep != std::string::npos) {
        std::string folder = proposed.substr(0, sep + 1);  // with its separator, as places are kept
        if (!IsAbsolutePath(folder.c_str())) {
            std::string base = d->initialFolder;
            if (!base.empty() && base.back() != '/') base += '/';
            folder = base + folder;
        }
        d->initialFolder = folder;
        proposed.erase(0, sep + 1);
    }
    d->fileName = proposed;
    win32::StartInNamedFolder(d->initialFolder, d->fileName);
}

// True when the disk path lies at or below the folder.
bool Within(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    return path.compare(0, folder.size(), folder) == 0 && (path.size() == folder.size() || path[folder.size()] == '/');
}

// A disk path without "." and ".." parts, repeated or trailing separators.
std::string NormalFolder(const std::string& path) {
    if (path.empty()) return path;
    std::string f = std::filesystem::path(path).lexically_normal().generic_string();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    return f;
}

// The folder a file dialog starts in is one of the user's. The program's own
// folder holds what the program ships (in a build, the build itself): no
// place to look for a user's file nor to save one, so a start folder inside
// it becomes the same folder in the user's write folder where that exists
// (the program's folder itself, a place never used, becomes none).
// A start folder that does not exist (a folder of the program's data that was
// never made, a remembered folder since removed) starts at its nearest
// existing parent. Where neither gives one of the user's folders (and where
// none is named, which would start where the program was started from), the
// dialog starts in the user data folder's "UserData" folder, the start of
// most commands, else in the write folder or the home folder.
std::string UsersStartFolder(const std::string& named) {
    const std::string program = NormalFolder(win32::DiskPath(cIO::GetProgramFolder().text));
    const cStr& writeFolder = cIO::GetWriteFolder();
    const std::string write = writeFolder.length ? NormalFolder(win32::DiskPath(writeFolder.text)) : std::string();
    // Without a write folder the program's folder is where the user's files go.
    auto programs = [&](const std::string& f) { return !write.empty() && Within(f, program) && !Within(f, write); };
    std::string folder = NormalFolder(named);
    if (!folder.empty() && programs(folder)) {
        const std::string mine = folder == program ? std::string() : write + folder.substr(program.size());
        folder = !mine.empty() && win32::IsFolder(mine.c_str()) ? mine : std::string();
    }
    while (!folder.empty() && folder != "/" && !win32::IsFolder(folder.c_str())) {
        const size_t cut = folder.find_last_of('/');
        folder = cut == std::string::npos ? std::string() : folder.substr(0, cut == 0 ? 1 : cut);
    }
    if (!folder.empty() && folder != "/" && !programs(folder)) return folder + "/";
    for (const std::string& f : {write.empty() ? write : write + "/UserData", write, NormalFolder(win32::HomeFolder())})
        if (!f.empty() && win32::IsFolder(f.c_str())) return f + "/";
    return named;
}

// Where no dialog program could be asked: the engine's own file dialog
// window. Nobody can answer when that cannot open either; the person is told.
win32::FileDialogAnswer ShowOwnFileDialog(const FileDialogRequest& request, const win32::FileDialogRequest& d) {
    static bool told = false;
    if (!told) {
        told = true;
        LogMessage("No file dialog program (zenity or kdialog) could be used: the program's own file dialog opens.");
    }
    std::string extensions;
    for (const cStr& e : request.extensions) {
        if (!extensions.empty()) extensions += ' ';
        extensions += e.text;
    }
    win32::FileDialogAnswer a;
    a.filterIndex = d.filterIndex;
    char out[4096] = "";
    const int r = hooks::FileChooser(request.isOpen, d.title.c_str(), extensions.c_str(), d.initialFolder.c_str(),
                                     d.fileName.c_str(), &a.filterIndex, out, int(sizeof out));
    if (r < 0) {
        a.shown = false;
        LogError("No file dialog could be shown (no dialog program and no window of the program's own).");
        ShowMessage(GetProgramTitle().text,
                    "No file dialog could be shown: install zenity, or start the program where it can open a "
                    "window.");
        return a;
    }
    a.ok = r == 1 && out[0];
    a.path = out;
    return a;
}

}  // namespace

void RunFileDialog(FileDialogRequest& request) {
    request.accepted = false;
    if (request.extensions.count == 0) return;
    std::string cwd = win32::CurrentFolder();
    request.result.Set("");
    win32::FileDialogRequest d;
    d.open = request.isOpen;
    d.fileMustExist = request.isOpen;
    d.overwritePrompt = !request.isOpen;
    d.title = request.title.text;
    // The filter text in the platform's form: description, pattern pairs.
    const char* p = request.filter.text;
    const char* end = p + request.filter.length;
    while (p < end && *p) {
        win32::FileFilter filter;
        filter.description = p;
        p += filter.description.size() + 1;
        std::string patterns = p < end ? p : "";
        p += patterns.size() + 1;
        size_t i = 0;
        while (i < patterns.size()) {
            size_t j = patterns.find(';', i);
            if (j == std::string::npos) j = patterns.size();
            if (j > i) filter.patterns.push_back(patterns.substr(i, j - i));
            i = j + 1;
        }
        d.filters.push_back(filter);
    }
    d.filterIndex = request.filterIndex;
    d.initialFolder = win32::DiskPath(request.initialFolder.text);
    const cStr& name = request.isOpen ? request.initialOpenName : request.initialSaveName;
    // A proposed name without a folder lies in the initial folder, not
    // beside the program.
    std::string proposed = name.text ? name.text : "";
    for (char& c : proposed)
        if (c == '\\') c = '/';
    if (IsAbsolutePath(proposed.c_str())) proposed = win32::DiskPath(proposed.c_str());
    SplitProposedName(proposed, &d);
    d.initialFolder = UsersStartFolder(d.initialFolder);
    // The dialog is the desktop's own dialog program, which places its
    // window itself: it cannot be centred on the work area from here.
    win32::FileDialogAnswer a = win32::ShowFileDialog(d);
    if (!a.shown) a = ShowOwnFileDialog(request, d);
    if (a.ok) {
        request.accepted = true;
        std::string chosen = a.path;
        if (!IsAbsolutePath(chosen.c_str()))
            chosen = d.initialFolder + (!d.initialFolder.empty() && d.initialFolder.back() == '/' ? "" : "/") + chosen;
        request.result = cIO::FullPath(chosen.c_str());
        if (request.isOpen && !win32::IsRegularFile(request.result.text)) request.accepted = false;
        request.filterIndex = a.filterIndex;
    }
    win32::SetCurrentFolder(cwd.c_str());
    if (!request.accepted) return;
    cStr ext = request.result.GetExtension();
    bool match = false;
    if (ext.length) {
        std::string e = Lower(ext.text);
        for (const cStr& x : request.extensions)
            if (Lower(x.text).find(e) != std::string::npos) match = true;
    }
    if (match) return;
    if (request.isOpen) {
        request.accepted = false;
        return;
    }
    const char* add = request.extensions[0].text;
    if (request.filterIndex >= 1 && request.filterIndex <= request.extensions.count)
        add = request.extensions[request.filterIndex - 1].text;
    else if (request.defaultExtension.length)
        add = request.defaultExtension.text;
    request.result.Append(".");
    request.result.Append(add);
}

namespace {
bool ShowFileDialog(bool open, const char* title, const cList<cStr>& extensions, cStr& path, const char* place,
                    const char* defaultExtension, const char* initialName) {
    InactiveWhileOpen inactive;
    bool accepted;
    {
        FileDialogRequest request;
        request.isOpen = open;
        request.title.Set(title);
        request.extensions.Copy(extensions);
        if (!open) request.defaultExtension.Set(defaultExtension);
        (open ? request.initialOpenName : request.initialSaveName).Set(initialName);
        request.initialFolder = cIO::GetPlace(place);
        PrepareFileDialog(request);
        RunFileDialog(request);
        accepted = request.accepted;
        if (accepted) {
            cIO::SetPlace(place, request.result.GetFolder().text);
            path = request.result;
        }
    }
    cInput::ClearEvents();
    return accepted;
}
}  // namespace

bool ShowSaveFileDialog(const char* title, const cList<cStr>& extensions, cStr& path, const char* place,
                        const char* defaultExtension, const char* initialName) {
    return ShowFileDialog(false, title, extensions, path, place, defaultExtension, initialName);
}

bool ShowOpenFileDialog(const char* title, const cList<cStr>& extensions, cStr& path, const char* place,
                        const char* initialName) {
    return ShowFileDialog(true, title, extensions, path, place, nullptr, initialName);
}

}  // namespace comms
