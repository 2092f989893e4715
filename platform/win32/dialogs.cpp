#include "platform/win32/dialogs.h"

#include <SDL.h>

#include "platform/win32/shell.h"

namespace win32 {

namespace {
MessageBoxScript messageScript = nullptr;
InputBoxScript inputScript = nullptr;
FileDialogScript fileScript = nullptr;

std::string DialogHelper() {
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) return {};
    std::string p = FindProgram("zenity");
    if (!p.empty()) return p;
    return FindProgram("kdialog");
}

bool IsZenity(const std::string& helper) {
    return helper.size() >= 6 && helper.compare(helper.size() - 6, 6, "zenity") == 0;
}

void TrimLineEnd(std::string* s) {
    while (!s->empty() && (s->back() == '\n' || s->back() == '\r')) s->pop_back();
}
}  // namespace

void SetMessageBoxScript(MessageBoxScript fn) { messageScript = fn; }
void SetInputBoxScript(InputBoxScript fn) { inputScript = fn; }
void SetFileDialogScript(FileDialogScript fn) { fileScript = fn; }

int ShowMessageBox(const MessageBoxRequest& request, int closedId) {
    if (messageScript) {
        int r = messageScript(request);
        return r == kMessageBoxClosed ? closedId : r;
    }
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (const auto& b : request.buttons) buttons.push_back({0, b.id, b.text.c_str()});
    if (!buttons.empty()) {
        buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    }
    SDL_MessageBoxData data{};
    data.flags = request.kind == 2   ? SDL_MESSAGEBOX_ERROR
                 : request.kind == 1 ? SDL_MESSAGEBOX_WARNING
                                     : SDL_MESSAGEBOX_INFORMATION;
    data.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.title = request.caption.c_str();
    data.message = request.text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return -1;
    return pressed < 0 ? closedId : pressed;
}

bool ShowInputBox(const InputBoxRequest& request, std::string* out) {
    std::string text;
    bool ok;
    if (inputScript) {
        ok = inputScript(request, &text);
    } else {
        std::string helper = DialogHelper();
        if (helper.empty()) return false;
        std::vector<std::string> argv{helper};
        if (IsZenity(helper)) {
            argv.insert(argv.end(), {"--entry", "--title=", "--entry-text=" + request.text});
        } else {
            argv.insert(argv.end(), {"--inputbox", "", request.text});
        }
        int code = -1;
        ok = RunAndCapture(argv, &text, &code) && code == 0;
        TrimLineEnd(&text);
    }
    if (!ok) return false;
    if (text.size() > 4096) text.resize(4096);
    if (out) *out = text;
    return true;
}

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) {
    if (fileScript) return fileScript(request);
    FileDialogAnswer answer;
    answer.filterIndex = request.filterIndex;
    std::string helper = DialogHelper();
    if (helper.empty()) return answer;
    std::string start = request.initialFolder;
    if (!start.empty() && start.back() != '/') start += '/';
    start += request.fileName;
    std::vector<std::string> argv{helper};
    if (IsZenity(helper)) {
        argv.push_back("--file-selection");
        if (!request.open) argv.push_back("--save");
        if (request.overwritePrompt) argv.push_back("--confirm-overwrite");
        argv.push_back("--title=" + request.title);
        argv.push_back("--filename=" + start);
        for (const auto& f : request.filters) {
            std::string spec = f.description + " |";
            for (const auto& p : f.patterns) spec += " " + p;
            argv.push_back("--file-filter=" + spec);
        }
    } else {
        argv.push_back(request.open ? "--getopenfilename" : "--getsavefilename");
        argv.push_back(start);
        std::string spec;
        for (const auto& f : request.filters) {
            if (!spec.empty()) spec += "\n";
            for (size_t i = 0; i < f.patterns.size(); ++i) spec += (i ? " " : "") + f.patterns[i];
            spec += "|" + f.description;
        }
        argv.push_back(spec);
        argv.push_back("--title");
        argv.push_back(request.title);
    }
    std::string out;
    int code = -1;
    if (!RunAndCapture(argv, &out, &code) || code != 0) return answer;
    TrimLineEnd(&out);
    if (out.empty()) return answer;
    answer.ok = true;
    answer.path = out;
    return answer;
}

}  // namespace win32
