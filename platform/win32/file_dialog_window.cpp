// The common file dialog for a person: one SDL window that shows the frame's
// windows (the file list, the name and type boxes, the buttons, and the
// caller's child dialog with its owner-drawn preview) and turns clicks, keys
// and drags into the session's actions. Keys reach the name box whatever
// window SDL names, since the dialog is modal.

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/gl_current.h"
#include "platform/win32/comdlg.h"
#include "platform/win32/textraster.h"
#include "platform/win32/typed_line.h"
#include "platform/win32/window.h"

namespace win32 {

namespace {

struct Color {
    uint8_t r, g, b;
};
const Color kFace{240, 240, 240}, kWhite{255, 255, 255}, kText{0, 0, 0}, kGrey{109, 109, 109},
    kEdge{160, 160, 160}, kSelect{51, 153, 255};
constexpr int kRowHeight = 18;
constexpr int kTextPixels = 12;

// Draws rectangles, text and surfaces on a renderer it does not own. Text textures are cached by
// string and belong to this object, so it must be destroyed before the renderer.
class Painter {
public:
    explicit Painter(SDL_Renderer* r) : r_(r) {}
    ~Painter() {
        for (auto& [k, t] : cache_) SDL_DestroyTexture(t.texture);
    }
    void Fill(const SDL_Rect& rect, Color c) {
        SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, 255);
        SDL_RenderFillRect(r_, &rect);
    }
    void Frame(const SDL_Rect& rect, Color c) {
        SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, 255);
        SDL_RenderDrawRect(r_, &rect);
    }
    // One line of text inside the rectangle (clipped), left, centred or right.
    int Text(const std::string& text, const SDL_Rect& box, int align, Color c) {
        if (text.empty() || box.w <= 0) return 0;
        Entry& e = Get(text);
        if (!e.texture) return 0;
        // Text wider than the box loses its right end, never its left. With a box at x 10, 100
        // wide, and text 40 wide, the drawing starts at 10 (left), 40 (centred) or 70 (right).
        const int w = std::min(e.w, box.w), h = std::min(e.h, box.h);
        const int x = align == 1 ? box.x + (box.w - w) / 2 : align == 2 ? box.x + box.w - w : box.x;
        const SDL_Rect src{0, 0, w, h}, dst{x, box.y + (box.h - h) / 2, w, h};
        // The cached texture is white, so the colour modulation gives the final colour and one
        // texture serves every colour of the same text.
        SDL_SetTextureColorMod(e.texture, c.r, c.g, c.b);
        SDL_RenderCopy(r_, e.texture, &src, &dst);
        return w;
    }
    int Width(const std::string& text) { return text.empty() ? 0 : Get(text).w; }
    // The surface stays the caller's. Its texture lives for this one call, so changed pixels show
    // on the next draw.
    void Surface(SDL_Surface* s, int x, int y) {
        if (!s) return;
        if (SDL_Texture* t = SDL_CreateTextureFromSurface(r_, s)) {
            const SDL_Rect dst{x, y, s->w, s->h};
            SDL_RenderCopy(r_, t, nullptr, &dst);
            SDL_DestroyTexture(t);
        }
    }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    // Returns the cached texture for a text, making it on first use. A text that cannot be
    // rendered leaves an entry without a texture, so it is not tried again until the cache is
    // emptied.
    Entry& Get(const std::string& text) {
        auto it = cache_.find(text);
        if (it != cache_.end()) return it->second;
        // The whole cache goes at once when it holds more than 512 texts, since names typed or
        // scrolled past would pile up. This must precede the insertion below, or the new entry
        // would be lost with the rest. It also invalidates references from earlier Get() calls.
        if (cache_.size() > 512) {
            for (auto& [k, t] : cache_) SDL_DestroyTexture(t.texture);
            cache_.clear();
        }
        Entry& e = cache_[text];
        TextBitmap bm;
        if (!RenderTextBitmap("MS Shell Dlg", kTextPixels, text.c_str(), &bm)) return e;
        // The text's own width is kept for layout, while the texture has the full bitmap width;
        // Text() copies only the part it needs.
        e.w = bm.textWidth;
        e.h = std::min(bm.textHeight, bm.height);
        std::vector<uint8_t> rgba(size_t(bm.width) * size_t(e.h) * 4);
        for (int y = 0; y < e.h; ++y)
            for (int x = 0; x < bm.width; ++x) {
                // White on black, rows from the bottom: the coverage becomes alpha.
                const uint8_t v = bm.pixels[(size_t(bm.height - 1 - y) * size_t(bm.width) + size_t(x)) * 4];
                uint8_t* p = &rgba[(size_t(y) * size_t(bm.width) + size_t(x)) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = v;
            }
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), bm.width, e.h, 32, bm.width * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
        if (s) {
            e.texture = SDL_CreateTextureFromSurface(r_, s);
            if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
            SDL_FreeSurface(s);
        }
        return e;
    }
    SDL_Renderer* r_;
    std::map<std::string, Entry> cache_;
};

// A control's rectangle relative to the frame, which is also its place in the SDL window. A frame
// at (100, 50) and a control from (120, 80) to (220, 100) give x 20, y 30, width 100, height 20.
SDL_Rect ClientRect(HWND window, HWND frame) {
    Rect r, f;
    GetWindowRect(window, &r);
    GetWindowRect(frame, &f);
    return SDL_Rect{r.left - f.left, r.top - f.top, r.right - r.left, r.bottom - r.top};
}

// The right and bottom edges lie outside, so adjoining rectangles never both claim a pixel.
bool Inside(const SDL_Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// Joins one session to one SDL window. The session holds the folder, items, filter and name text;
// this class adds only what the view needs: the scroll position, the highlighted row and whether
// the name is marked. Run() feeds events to the session and redraws until the session ends.
class DialogWindow {
public:
    // A proposed name stands selected: what is typed replaces it.
    DialogWindow(FileDialogSession& s, SDL_Window* w, SDL_Renderer* r)
        : s_(s), window_(w), paint_(r), r_(r), nameSelected_(!s.Text(kCmb13NameBox).empty()) {}

    // Handles all waiting events, then timers, then one redraw, with a 10 ms pause per pass.
    // Ended() is tested before each event too, so input after the closing action is left in SDL's
    // queue.
    void Run() {
        const Uint32 id = SDL_GetWindowID(window_);
        SDL_StartTextInput();
        bool dragging = false;
        while (!s_.Ended()) {
            // Over a lost display nobody can answer, and SDL must not be asked.
            if (DisplayLost()) {
                s_.Cancel();
                return;
            }
            SDL_Event e;
            while (!s_.Ended() && SDL_PollEvent(&e)) {
                switch (e.type) {
                case SDL_TEXTINPUT: EditName([&](TypedLine& line) { line.Type(e.text.text); }); break;
                case SDL_KEYDOWN: Key(e.key.keysym.sym, e.key.keysym.mod); break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.windowID != id) {
                        // Events for other windows are set aside, not pushed back at once, because
                        // this loop would only poll them again without end. They return to the
                        // queue after the dialog ends.
                        others_.push_back(e);
                    } else if (e.button.button == SDL_BUTTON_LEFT) {
                        // A left press that hits no frame control starts a drag for the session,
                        // which takes screen positions. Later motion and the release are passed on
                        // only while this is set.
                        dragging = !Click(e.button.x, e.button.y, e.button.clicks);
                        if (dragging) s_.MouseDown(Screen(e.button.x, e.button.y).x, Screen(e.button.x, e.button.y).y);
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (dragging && e.motion.windowID == id)
                        s_.MouseMove(Screen(e.motion.x, e.motion.y).x, Screen(e.motion.x, e.motion.y).y);
                    break;
                case SDL_MOUSEBUTTONUP:
                    // The window is not checked here, so a release over another window still ends
                    // the drag.
                    if (dragging && e.button.button == SDL_BUTTON_LEFT) {
                        s_.MouseUp(Screen(e.button.x, e.button.y).x, Screen(e.button.x, e.button.y).y);
                        dragging = false;
                    }
                    break;
                case SDL_MOUSEWHEEL:
                    // SDL counts turning the wheel away from the user as positive, which must
                    // lower the top row; one notch moves three rows.
                    if (e.wheel.windowID == id) Scroll(-e.wheel.y * 3);
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.windowID != id) others_.push_back(e);
                    else if (e.window.event == SDL_WINDOWEVENT_CLOSE) s_.Cancel();
                    else if (e.window.event == SDL_WINDOWEVENT_MOVED) Follow();
                    break;
                case SDL_QUIT:
                    // The quit request also cancels the dialog, and the program finds it in the
                    // queue afterwards.
                    others_.push_back(e);
                    s_.Cancel();
                    break;
                default:
                    // Key releases and unfinished composition belong to typing done in this
                    // dialog, so they are dropped and not handed back to the program.
                    if (e.type != SDL_KEYUP && e.type != SDL_TEXTEDITING) others_.push_back(e);
                    break;
                }
            }
            if (s_.Ended()) break;
            DeliverTimers(s_.Frame(), false);
            Draw();
            SDL_Delay(10);
        }
        SDL_StopTextInput();
        for (SDL_Event& e : others_) SDL_PushEvent(&e);
    }

private:
    Point Screen(int x, int y) {
        Rect f;
        GetWindowRect(s_.Frame(), &f);
        return Point{f.left + x, f.top + y};
    }

    // Moves the frame to where the user dragged the SDL window. Screen() adds the frame's
    // position, so without this drags would reach the session at the old place.
    void Follow() {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SetWindowPos(s_.Frame(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }

    // The list's rows: ".." first, then the items.
    int RowCount() const { return int(s_.Items().size()) + 1; }
    std::string RowName(int row) const { return row == 0 ? ".." : s_.Items()[size_t(row) - 1].name; }
    bool RowIsFolder(int row) const { return row == 0 || s_.Items()[size_t(row) - 1].folder; }

    void Scroll(int rows) {
        const SDL_Rect list = ClientRect(s_.Control(kLst1FileList), s_.Frame());
        const int visible = std::max(1, list.h / kRowHeight);
        // Stops at the last full page: 20 items make 21 rows, and a list 180 pixels high shows 10,
        // so the top row goes no further than 11.
        top_ = std::clamp(top_ + rows, 0, std::max(0, RowCount() - visible));
    }

    void Choose(int row) {
        selected_ = row;
        // Row 0 is ".." and not an item, so it is highlighted without reaching the session. After
        // a file is picked its name stands marked and typing replaces it; a folder leaves the mark
        // as it was.
        if (row > 0 && s_.SelectItem(RowName(row)) && !RowIsFolder(row)) nameSelected_ = true;
    }

    // The name box edited as one typed line; a change reaches the session.
    template <class Edit>
    void EditName(Edit edit) {
        // The text is read from the session on every edit, so changes made there are never
        // overwritten by a stale copy. Keys that only change the marking do not call TypeName().
        TypedLine line{s_.Text(kCmb13NameBox), nameSelected_};
        edit(line);
        nameSelected_ = line.selected;
        if (line.text != s_.Text(kCmb13NameBox)) s_.TypeName(line.text);
    }

    // Acts on a row as a double click does: goes to the parent, enters a folder, or accepts a
    // file.
    void Open(int row) {
        if (row == 0) {
            std::string folder = s_.Folder();
            const size_t sep = folder.find_last_of('/');
            // Cuts the last component: "/a/b" becomes "/a". "/a" has its separator at 0 and
            // becomes "/", and "/" stays as it is.
            s_.OpenFolder(sep == std::string::npos || sep == 0 ? "/" : folder.substr(0, sep));
        } else if (RowIsFolder(row)) {
            s_.OpenFolder(RowName(row));
        } else {
            Choose(row);
            s_.Tick();
            s_.PressOk();
            return;
        }
        // Rows of the old folder mean nothing in the new one, so highlight and scroll position
        // start again.
        selected_ = -1;
        top_ = 0;
    }

    // True when the click hit a control of the frame.
    bool Click(int x, int y, int clicks) {
        HWND frame = s_.Frame();
        const SDL_Rect list = ClientRect(s_.Control(kLst1FileList), frame);
        if (Inside(list, x, y)) {
            // The 2 matches the top margin used when the rows are drawn. With the top row at 5, a
            // click 40 pixels below the list's edge gives 5 + 38 / 18 = 7.
            const int row = top_ + (y - list.y - 2) / kRowHeight;
            if (row >= 0 && row < RowCount()) {
                if (clicks >= 2) Open(row);
                else Choose(row);
            }
            return true;
        }
        if (Inside(ClientRect(s_.Control(IDOK), frame), x, y)) {
            Ok();
            return true;
        }
        if (Inside(ClientRect(s_.Control(IDCANCEL), frame), x, y)) {
            s_.Cancel();
            return true;
        }
        if (Inside(ClientRect(s_.Control(kCmb1TypeBox), frame), x, y)) {
            // The type box has no drop-down list; each click takes the next filter. The index is
            // 1-based, so with three filters 1 goes to 2 and 3 wraps to 1.
            if (!s_.Filters().empty()) s_.SelectFilter(s_.FilterIndex() % int(s_.Filters().size()) + 1);
            return true;
        }
        if (Inside(ClientRect(s_.Control(kCmb13NameBox), frame), x, y)) {
            nameSelected_ = false;  // the caret goes where the name ends
            return true;
        }
        return false;
    }

    void Ok() {
        // With no name given, a highlighted folder is entered instead of accepted. Any text in the
        // name box takes precedence over the highlight.
        if (s_.Text(kCmb13NameBox).empty() && selected_ >= 0 && RowIsFolder(selected_)) {
            Open(selected_);
            return;
        }
        s_.PressOk();
    }

    void Key(SDL_Keycode k, Uint16 mod) {
        switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER: Ok(); break;
        case SDLK_ESCAPE: s_.Cancel(); break;
        case SDLK_UP:
        case SDLK_DOWN: {
            // With nothing highlighted the row is -1, so either arrow lands on row 0. The ".." row
            // keeps the count at 1 or more, and the clamp's bounds stay in order.
            const int row = std::clamp(selected_ + (k == SDLK_UP ? -1 : 1), 0, RowCount() - 1);
            Choose(row);
            const SDL_Rect list = ClientRect(s_.Control(kLst1FileList), s_.Frame());
            const int visible = std::max(1, list.h / kRowHeight);
            // Scrolls just far enough to bring the row into view: with 10 visible rows and the top
            // at 0, moving to row 10 makes the top 1.
            if (row < top_) top_ = row;
            if (row >= top_ + visible) top_ = row - visible + 1;
            break;
        }
        default: EditName([&](TypedLine& line) { line.Key(k, mod); }); break;
        }
    }

    // Draws one control according to its window class; hidden windows and other classes draw
    // nothing.
    void DrawControl(HWND c, HWND frame) {
        if (!IsWindowVisible(c)) return;
        const SDL_Rect r = ClientRect(c, frame);
        const std::string cls = GetClassName(c);
        const int id = GetDlgCtrlID(c);
        const bool enabled = IsWindowEnabled(c);
        const std::string text = GetWindowText(c);
        if (cls == "Static") {
            const uint32_t style = uint32_t(GetWindowLongPtr(c, GWL_STYLE));
            if ((style & SS_TYPEMASK) == SS_OWNERDRAW) {
                // An owner-drawn control is painted again only when it was invalidated or has no
                // picture yet; otherwise the last one is reused. TakeInvalid() comes first so that
                // it runs on every draw.
                SDL_Surface* s = TakeInvalid(c) || !s_.LastPaint(id) ? s_.Paint(id) : s_.LastPaint(id);
                paint_.Surface(s, r.x, r.y);
                return;
            }
            const int align = (style & SS_TYPEMASK) == SS_CENTER ? 1 : (style & SS_TYPEMASK) == SS_RIGHT ? 2 : 0;
            size_t at = 0;
            for (int line = 0; at <= text.size(); ++line) {
                size_t end = text.find('\n', at);
                if (end == std::string::npos) end = text.size();
                const SDL_Rect row{r.x, r.y + line * 15, r.w, 15};
                // Stops at the first line that starts below the control's bottom. A control 20
                // high still gets its second line, starting at 15, but not a third at 30.
                if (row.y + row.h > r.y + r.h + 15) break;
                paint_.Text(text.substr(at, end - at), row, align, enabled ? kText : kGrey);
                at = end + 1;
            }
        } else if (cls == "Button") {
            paint_.Fill(r, Color{225, 225, 225});
            paint_.Frame(r, kEdge);
            paint_.Text(StripAccelerators(text), r, 1, enabled ? kText : kGrey);
        } else if (cls == "ComboBox") {
            paint_.Fill(r, id == kCmb13NameBox ? kWhite : kFace);
            paint_.Frame(r, kEdge);
            const SDL_Rect inner{r.x + 4, r.y, r.w - 8, r.h};
            const bool marked = id == kCmb13NameBox && nameSelected_ && !text.empty();
            if (marked) paint_.Fill(SDL_Rect{inner.x, r.y + 3, std::min(paint_.Width(text), inner.w), r.h - 6}, kSelect);
            const int w = paint_.Text(text, inner, 0, marked ? kWhite : kText);
            // The caret shows only while the name is not marked. It follows the drawn width, so
            // for a name too long for the box it stays at the right edge.
            if (id == kCmb13NameBox && !marked) {
                SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
                SDL_RenderDrawLine(r_, inner.x + w + 1, r.y + 4, inner.x + w + 1, r.y + r.h - 5);
            }
        } else if (cls == "SysListView32") {
            paint_.Fill(r, kWhite);
            paint_.Frame(r, kEdge);
            const int visible = std::max(1, r.h / kRowHeight);
            for (int i = 0; i < visible && top_ + i < RowCount(); ++i) {
                const int row = top_ + i;
                const SDL_Rect line{r.x + 2, r.y + 2 + i * kRowHeight, r.w - 4, kRowHeight};
                if (row == selected_) paint_.Fill(line, kSelect);
                // The brackets are for display only; RowName() without them is what goes to the
                // session.
                const std::string label = RowIsFolder(row) ? "[" + RowName(row) + "]" : RowName(row);
                paint_.Text(label, SDL_Rect{line.x + 4, line.y, line.w - 8, line.h}, 0,
                            row == selected_ ? kWhite : kText);
            }
        }
    }

    void Draw() {
        HWND frame = s_.Frame();
        SDL_SetRenderDrawColor(r_, kFace.r, kFace.g, kFace.b, 255);
        SDL_RenderClear(r_);
        // The frame's controls, then the child dialog's (drawn above them).
        struct Ctx {
            DialogWindow* self;
            HWND frame;
        } ctx{this, frame};
        // The callback is a plain function without captures, so the window and frame travel
        // through the LPARAM. Ctx lives on this stack, which is enough because the enumeration
        // finishes before returning.
        EnumChildWindows(
            frame,
            [](HWND w, LPARAM l) {
                auto* c = reinterpret_cast<Ctx*>(l);
                // The enumeration also reaches grandchildren. This pass takes the frame's direct
                // children except dialogs, the next takes the deeper windows except the
                // placeholder.
                if (GetParent(w) == c->frame && std::strcmp(GetClassName(w), "#32770") != 0) c->self->DrawControl(w, c->frame);
                return true;
            },
            reinterpret_cast<LPARAM>(&ctx));
        EnumChildWindows(
            frame,
            [](HWND w, LPARAM l) {
                auto* c = reinterpret_cast<Ctx*>(l);
                if (GetParent(w) != c->frame && GetDlgCtrlID(w) != kStc32Placeholder) c->self->DrawControl(w, c->frame);
                return true;
            },
            reinterpret_cast<LPARAM>(&ctx));
        SDL_RenderPresent(r_);
    }

    FileDialogSession& s_;
    SDL_Window* window_;
    Painter paint_;
    SDL_Renderer* r_;
    int top_ = 0;
    int selected_ = -1;
    bool nameSelected_ = false;
    std::vector<SDL_Event> others_;
};

}  // namespace

// Returns false when no window could be opened, with the session left unanswered, and true once
// the dialog has run, even if it was cancelled.
bool RunFileDialogWindow(FileDialogSession& session) {
    if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) return false;
    if (!StartVideo()) return false;
    KeepCurrentGLContext keep;  // the program's renderer draws on when the box is gone
    Rect f;
    GetWindowRect(session.Frame(), &f);
    // The window takes the frame's size and cannot be resized, so frame coordinates and window
    // pixels stay the same.
    SDL_Window* w = SDL_CreateWindow(session.Title().c_str(), f.left, f.top, f.right - f.left, f.bottom - f.top,
                                     SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (!w) return false;
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    if (!r) {
        SDL_DestroyWindow(w);
        return false;
    }
    SDL_RaiseWindow(w);
    {
        DialogWindow dialog(session, w, r);
        dialog.Run();
    }
    if (DisplayLost()) return true;  // the window went with the connection
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    return true;
}

}  // namespace win32
