#include "platform/win32/dialogs.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "ClassEngine/child_run.h"
#include "platform/win32/comdlg.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/gl_current.h"
#include "platform/win32/message_box.h"
#include "platform/win32/shell.h"
#include "platform/win32/textraster.h"
#include "platform/win32/typed_line.h"
#include "platform/win32/window.h"

namespace win32 {

namespace {
std::atomic<Dialogs*> installed{nullptr};

std::string DialogHelper() {
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) return {};
    std::string p = FindProgram("zenity");
    if (!p.empty()) return p;
    return FindProgram("kdialog");
}

// A dialog asked for on a button press (menu items act on the press) starts
// only once the press is over: until SDL sees the release, the program's
// window holds the pointer, and another program's dialog, or a box on an X
// connection of its own, would get no click at all. The release waits in the
// event queue for the program. A press held longer than two seconds is let
// go of all the same.
void AwaitButtonRelease() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    const Uint32 start = SDL_GetTicks();
    while (SDL_GetMouseState(nullptr, nullptr) != 0 && SDL_GetTicks() - start < 2000) {
        SDL_PumpEvents();
        if (SDL_GetMouseState(nullptr, nullptr) != 0) SDL_Delay(10);
    }
    SDL_CaptureMouse(SDL_FALSE);
}

bool IsZenity(const std::string& helper) {
    return helper.size() >= 6 && helper.compare(helper.size() - 6, 6, "zenity") == 0;
}

void TrimLineEnd(std::string* s) {
    while (!s->empty() && (s->back() == '\n' || s->back() == '\r')) s->pop_back();
}

// SDL's own box, where no X display is open to us (a Wayland-only session).
int SdlMessageBox(const MessageBoxRequest& request) {
    std::vector<std::string> labels;
    for (const auto& b : request.buttons) labels.push_back(StripAccelerators(b.text));
    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < request.buttons.size(); ++i) buttons.push_back({0, request.buttons[i].id, labels[i].c_str()});
    if (!buttons.empty()) buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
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
    return pressed < 0 ? kMessageBoxClosed : pressed;
}
}  // namespace

Dialogs* SetDialogs(Dialogs* dialogs) {
    Dialogs* before = installed.exchange(dialogs);
    return before ? before : &RealDialogs();
}

Dialogs& CurrentDialogs() {
    Dialogs* d = installed.load();
    return d ? *d : RealDialogs();
}

int ShowMessageBox(const MessageBoxRequest& request, int closedId) {
    // A child process (a foreign file read apart) shows nothing: it would
    // wait for a person who sees the program's own window instead.
    if (childrun::InChild()) return closedId;
    int r = CurrentDialogs().Message(request);
    return r == kMessageBoxClosed ? closedId : r;
}

namespace {

// Draws the label row (when there is a label), the edit line and the "ok"
// button; h is the height of one row.
void DrawInputBox(SDL_Renderer* r, int w, int h, int editW, const std::string& text, bool selected,
                  const std::string& label) {
    SDL_RenderSetViewport(r, nullptr);
    SDL_SetRenderDrawColor(r, 240, 240, 240, 255);
    SDL_RenderClear(r);
    const int labelH = label.empty() ? 0 : h;
    SDL_Rect row{0, labelH, w, h};
    SDL_RenderSetViewport(r, &row);
    SDL_Rect edit{2, 2, editW, h - 4};
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderFillRect(r, &edit);
    SDL_SetRenderDrawColor(r, 120, 120, 120, 255);
    SDL_RenderDrawRect(r, &edit);
    SDL_Rect ok{editW + 4, 2, w - editW - 6, h - 4};
    SDL_SetRenderDrawColor(r, 225, 225, 225, 255);
    SDL_RenderFillRect(r, &ok);
    SDL_SetRenderDrawColor(r, 120, 120, 120, 255);
    SDL_RenderDrawRect(r, &ok);
    auto drawText = [&](const std::string& t, int x, int clipW, bool inverse) {
        TextBitmap bm;
        if (t.empty() || !RenderTextBitmap("MS Shell Dlg", h - 8, t.c_str(), &bm)) return 0;
        int tw = std::min(bm.textWidth, clipW);
        int th = std::min(bm.textHeight, h - 4);
        std::vector<uint8_t> rgba(static_cast<size_t>(tw) * th * 4);
        for (int y = 0; y < th; ++y)
            for (int xx = 0; xx < tw; ++xx) {
                // The bitmap is bottom-up and white on black: coverage in blue.
                uint8_t c = bm.pixels[(static_cast<size_t>(bm.height - 1 - y) * bm.width + xx) * 4];
                uint8_t* px = &rgba[(static_cast<size_t>(y) * tw + xx) * 4];
                px[0] = px[1] = px[2] = inverse ? 255 : 0;
                px[3] = c;
            }
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), tw, th, 32, tw * 4, SDL_PIXELFORMAT_RGBA32);
        if (!surf) return 0;
        if (SDL_Texture* tex = SDL_CreateTextureFromSurface(r, surf)) {
            SDL_Rect dst{x, 2 + (h - 4 - th) / 2, tw, th};
            if (inverse) {
                SDL_SetRenderDrawColor(r, 0, 90, 200, 255);
                SDL_RenderFillRect(r, &dst);
            }
            SDL_RenderCopy(r, tex, nullptr, &dst);
            SDL_DestroyTexture(tex);
        }
        SDL_FreeSurface(surf);
        return tw;
    };
    int tw = drawText(text, 5, editW - 8, selected);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderDrawLine(r, 5 + tw + 1, 5, 5 + tw + 1, h - 6);
    drawText(StripAccelerators("ok"), ok.x + (ok.w - 14) / 2, ok.w, false);
    if (labelH) {
        SDL_Rect top{0, 0, w, labelH};
        SDL_RenderSetViewport(r, &top);
        drawText(label, 5, w - 10, false);
    }
    SDL_RenderSetViewport(r, nullptr);
    SDL_RenderPresent(r);
}

// -1: no box could be shown; 0 cancelled; 1 accepted.
int RunOwnInputBox(const InputBoxRequest& request, std::string* out) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) || DisplayLost()) return -1;
    KeepCurrentGLContext keep;  // the program's renderer draws on when the box is gone
    const int okW = 28, rowH = 26;
    int editW = std::max(request.width, 40);
    // A label gets a row of its own above the edit, and the box is made wide
    // enough to show it whole.
    const int labelH = request.label.empty() ? 0 : rowH, h = rowH + labelH;
    if (labelH) {
        TextBitmap bm;
        if (RenderTextBitmap("MS Shell Dlg", rowH - 8, request.label.c_str(), &bm))
            editW = std::max(editW, bm.textWidth + 10 - okW - 6);
    }
    const int w = editW + okW + 6;
    SDL_Window* win = SDL_CreateWindow(request.title.c_str(), request.x - w / 2, request.y - h / 2, w, h,
                                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_SKIP_TASKBAR);
    if (!win) return -1;
    SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        SDL_DestroyWindow(win);
        return -1;
    }
    const Uint32 id = SDL_GetWindowID(win);
    SDL_RaiseWindow(win);
    SDL_StartTextInput();
    TypedLine line{request.text, true};  // all text selected at first: typing replaces it
    bool heldSinceOpen = true, pressedInside = false;
    int result = -2;
    std::vector<SDL_Event> others;  // events of other windows, given back afterwards
    DrawInputBox(r, w, rowH, editW, line.text, line.selected, request.label);
    while (result == -2) {
        // Over a lost display nobody can answer, and SDL must not be asked.
        if (DisplayLost()) return 0;
        SDL_Event e;
        bool redraw = false;
        if (WaitSdlEvent(&e, 20)) {
            switch (e.type) {
                case SDL_TEXTINPUT:
                    line.Type(e.text.text);
                    redraw = true;
                    break;
                case SDL_KEYDOWN:
                    if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) result = 1;
                    else if (e.key.keysym.sym == SDLK_ESCAPE) result = 0;
                    else if (line.Key(e.key.keysym.sym, e.key.keysym.mod)) redraw = true;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.windowID == id && e.button.button == SDL_BUTTON_LEFT && e.button.x > editW + 2 &&
                        e.button.y >= labelH)
                        result = 1;  // the ok button
                    else if (e.button.windowID != id)
                        others.push_back(e);
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.windowID == id) {
                        if (e.window.event == SDL_WINDOWEVENT_CLOSE) result = 0;
                        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) redraw = true;
                    } else {
                        others.push_back(e);
                    }
                    break;
                case SDL_QUIT:
                    others.push_back(e);
                    result = 0;
                    break;
                default:
                    if (e.type != SDL_MOUSEMOTION && e.type != SDL_MOUSEBUTTONUP && e.type != SDL_KEYUP &&
                        e.type != SDL_TEXTEDITING)
                        others.push_back(e);
                    break;
            }
        }
        if (DisplayLost()) return 0;
        // The click-outside rule, checked every 20 ms.
        int mx = 0, my = 0, wx = 0, wy = 0;
        Uint32 buttons = SDL_GetGlobalMouseState(&mx, &my);
        SDL_GetWindowPosition(win, &wx, &wy);
        if (!(buttons & SDL_BUTTON_LMASK)) {
            heldSinceOpen = pressedInside = false;
        } else if (!heldSinceOpen && result == -2) {
            bool inside = mx >= wx && mx < wx + w && my >= wy && my < wy + h;
            if (inside)
                pressedInside = true;
            else if (!pressedInside)
                result = 1;
        }
        if (redraw && result == -2) DrawInputBox(r, w, rowH, editW, line.text, line.selected, request.label);
    }
    SDL_StopTextInput();
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(win);
    for (SDL_Event& e : others) SDL_PushEvent(&e);
    if (result == 1 && out) *out = line.text;
    return result;
}

}  // namespace

namespace {

bool RealInputBox(const InputBoxRequest& request, std::string* out) {
    int own = RunOwnInputBox(request, out);
    if (own >= 0) return own == 1;
    std::string helper = DialogHelper();
    if (helper.empty()) return false;
    std::vector<std::string> argv{helper};
    if (IsZenity(helper)) {
        argv.insert(argv.end(), {"--entry", "--title=" + request.title, "--text=" + request.label,
                                 "--entry-text=" + request.text});
    } else {
        argv.insert(argv.end(), {"--title", request.title, "--inputbox", request.label, request.text});
    }
    int code = -1;
    bool ok = RunAndCapture(argv, out, &code) && code == 0;
    TrimLineEnd(out);
    return ok;
}

FileDialogAnswer RealFileDialog(const FileDialogRequest& request) {
    FileDialogAnswer answer;
    answer.filterIndex = request.filterIndex;
    std::string helper = DialogHelper();
    if (helper.empty()) {
        answer.shown = false;
        return answer;
    }
    const std::string title = FileDialogTitle(request.title, request.open);
    std::string start = request.initialFolder;
    if (!start.empty() && start.back() != '/') start += '/';
    start += request.fileName;
    std::vector<std::string> argv{helper};
    if (IsZenity(helper)) {
        argv.push_back("--file-selection");
        if (!request.open) argv.push_back("--save");
        if (request.overwritePrompt) argv.push_back("--confirm-overwrite");
        argv.push_back("--title=" + title);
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
        argv.push_back(title);
    }
    std::string out;
    int code = -1;
    // Both helpers end with 1 when the person cancels; a helper that cannot
    // start or ends otherwise showed nothing that could be answered.
    if (!RunAndCapture(argv, &out, &code) || (code != 0 && code != 1)) {
        answer.shown = false;
        return answer;
    }
    if (code != 0) return answer;
    TrimLineEnd(&out);
    if (out.empty()) return answer;
    answer.ok = true;
    answer.path = out;
    return answer;
}

}  // namespace

std::string FontChoiceFace(const std::string& family, const std::string& style) {
    if (family.empty()) return {};
    if (style.empty() || style == "Regular") return family;
    return family + ":style=" + style;
}

namespace {

// yad's font chooser (zenity has none). It answers "Family|Style|Size"; the
// face keeps a style other than the regular one in fontconfig's form
// ("DejaVu Serif:style=Bold"), which the chooser is given back as words.
bool RealFontDialog(const FontDialogRequest& request, FontDialogRequest* out) {
    if (!SDL_getenv("DISPLAY")) return false;
    const std::string helper = FindProgram("yad");
    if (helper.empty()) {
        SDL_Log("No font chooser: the program \"yad\" is not installed");
        return false;
    }
    std::string initial = request.face;
    const size_t styled = initial.find(":style=");
    if (styled != std::string::npos) initial.replace(styled, 7, " ");
    initial += " " + std::to_string(request.size);
    std::string text;
    int code = -1;
    if (!RunAndCapture({helper, "--font", "--separate-output", "--title=Font", "--fontname=" + initial}, &text,
                       &code) ||
        code != 0)
        return false;
    TrimLineEnd(&text);
    const size_t a = text.find('|'), b = text.rfind('|');
    if (a == std::string::npos || b == a) return false;
    const int size = std::atoi(text.c_str() + b + 1);
    const std::string face = FontChoiceFace(text.substr(0, a), text.substr(a + 1, b - a - 1));
    if (size <= 0 || face.empty()) return false;
    out->face = face;
    out->size = size;
    return true;
}

// Over a lost display connection nobody can answer, and nothing may be
// asked: not SDL (which still reads the dead connection), not the desktop's
// dialog program (SDL's box starts zenity itself, which finds no display and
// fails), not a window of our own. Every dialog answers at once as closed.
bool NobodyToAsk(const char* what) {
    if (!DisplayLost()) return false;
    SDL_Log("The display connection is lost: no %s is shown", what);
    return true;
}

class Real final : public Dialogs {
public:
    int Message(const MessageBoxRequest& request) override {
        if (NobodyToAsk("message box")) return kMessageBoxClosed;
        AwaitButtonRelease();
        int r = RunOwnMessageBox(request, kMessageBoxClosed);
        return r != -1 ? r : SdlMessageBox(request);
    }
    bool Input(const InputBoxRequest& request, std::string* out) override {
        if (NobodyToAsk("input box")) return false;
        AwaitButtonRelease();
        return RealInputBox(request, out);
    }
    FileDialogAnswer File(const FileDialogRequest& request) override {
        if (NobodyToAsk("file dialog")) {
            // Shown and closed: no window of the program's own is tried next.
            FileDialogAnswer closed;
            closed.filterIndex = request.filterIndex;
            return closed;
        }
        AwaitButtonRelease();
        return RealFileDialog(request);
    }
    bool Font(const FontDialogRequest& request, FontDialogRequest* out) override {
        if (NobodyToAsk("font dialog")) return false;
        AwaitButtonRelease();
        return RealFontDialog(request, out);
    }
    void RunFileDialog(FileDialogSession& session) override {
        // Acted out with File's answer, which is closed over a lost display.
        if (DisplayLost()) return Dialogs::RunFileDialog(session);
        AwaitButtonRelease();
        if (!RunFileDialogWindow(session)) Dialogs::RunFileDialog(session);
    }
};

}  // namespace

std::string FileDialogTitle(const std::string& title, bool open) {
    if (!title.empty()) return title;
    return open ? "Open" : "Save As";
}

Dialogs& RealDialogs() {
    static Real real;
    return real;
}

bool ShowInputBox(const InputBoxRequest& request, std::string* out) {
    std::string text;
    if (!CurrentDialogs().Input(request, &text)) return false;
    if (text.size() > 4096) text.resize(4096);
    if (out) *out = text;
    return true;
}

FileDialogAnswer ShowFileDialog(const FileDialogRequest& request) { return CurrentDialogs().File(request); }

void StartInNamedFolder(std::string& folder, std::string& name) {
    if (name.empty()) return;
    std::string inside = folder;
    if (!inside.empty() && inside.back() != '/') inside += '/';
    inside += name;
    if (!IsFolder(inside.c_str())) return;
    // Kept in the folder's own form, with or without the closing separator.
    folder = !folder.empty() && folder.back() == '/' ? inside + '/' : inside;
    name.clear();
}

bool ShowFontDialog(const FontDialogRequest& request, FontDialogRequest* out) {
    FontDialogRequest answer;
    if (!CurrentDialogs().Font(request, &answer) || answer.face.empty() || answer.size <= 0) return false;
    if (out) *out = answer;
    return true;
}

}  // namespace win32
