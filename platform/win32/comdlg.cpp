/*
 * Runs modal file and font dialogs on emulated windows. A file call checks the caller's structure,
 * builds the frame, the standard controls and the template's child dialog, tells the hook, and
 * hands the session to whatever answers dialogs. That answer is acted out as user actions, which
 * reach the frame's procedure as messages and end in a result written back to the caller's
 * structure. Window procedures find the running dialog through a global, so it has to be set
 * before any window is created. The font dialog shares the error value but passes its hook through
 * a global of its own.
 */
#include "platform/win32/comdlg.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>

#include "platform/win32/diskfile.h"

namespace win32 {

// The product is formed in 64 bits, so two large ints cannot overflow it. For a positive
// denominator, half of it is added away from zero before the division: 7 * 6 / 4 gives (42 + 2) /
// 4 = 11, and -7 * 6 / 4 gives -11. A zero denominator answers -1, which a caller cannot tell from
// a real -1.
int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) return -1;
    const int64_t p = int64_t(number) * numerator;
    const int64_t half = (denominator < 0 ? -denominator : denominator) / 2;
    const int64_t q = ((p < 0) == (denominator < 0)) ? (p + half) / denominator : (p - half) / denominator;
    return int(q);
}

// A horizontal unit is a quarter of a 6-pixel character width and a vertical one an eighth of a
// 13-pixel height: 50 units across are 75 pixels, 14 units down are 182 / 8, rounded to 23.
int DialogUnitsToPixelsX(int units) { return MulDiv(units, 6, 4); }
int DialogUnitsToPixelsY(int units) { return MulDiv(units, 13, 8); }

namespace {

// Shared by the file and font dialogs. Each call sets it to 0 first, so a plain cancel reads as 0.
DWORD lastError = 0;
// Set when the dialogs acting on the running common dialog could show it to
// nobody (their plain answer was "not shown").
bool shownToNobody = false;

// ---- Paths -------------------------------------------------------------------

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    // An absolute name replaces the folder, so a full path typed into the name box works without a
    // special case in OnOk.
    if (name[0] == '/') return name;
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// A name typed in the dialog or answered by the dialog program, with "/" for
// its separators; a relative one stays relative to the dialog's folder.
std::string TypedName(const std::string& name) {
    std::string s = name;
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// Gives the one form in which folder_ is kept: absolute and without a trailing slash, except for
// the root itself. A relative path is taken from the current folder, so callers that mean the
// dialog's folder must join it first.
std::string Absolute(const std::string& path) {
    std::string p = DiskPath(path.c_str());
    if (p.empty()) return CurrentFolder();
    if (p[0] != '/') p = JoinPath(CurrentFolder(), p);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::string NamePart(const std::string& path) {
    // Both separators count. A path that ends in one has an empty name part.
    size_t i = path.find_last_of("/\\");
    return i == std::string::npos ? path : path.substr(i + 1);
}

// Case-insensitive wildcard match of one pattern ("*.obj", "*").
bool Match(const char* pattern, const char* name) {
    while (*pattern) {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            if (!*pattern) return true;
            // The star tries every tail of the name. For "*.obj" and "a.OBJ" the tail "a.OBJ"
            // fails at its first character, then ".OBJ" matches with case ignored.
            for (const char* n = name; *n; ++n)
                if (Match(pattern, n)) return true;
            return Match(pattern, "");
        }
        if (!*name) return false;
        if (*pattern != '?' && std::tolower(static_cast<unsigned char>(*pattern)) !=
                                   std::tolower(static_cast<unsigned char>(*name)))
            return false;
        ++pattern, ++name;
    }
    // The pattern is used up, so the name must be as well; otherwise "*.c?" would accept "a.cpp".
    return !*name;
}

std::vector<FileFilter> ParseFilters(const char* text) {
    std::vector<FileFilter> filters;
    if (!text) return filters;
    // Pairs of zero-terminated texts, ended by an empty one; bounded, since
    // the caller passes a bare pointer.
    const char* p = text;
    for (int n = 0; *p && n < 256; ++n) {
        FileFilter f;
        f.description = std::string(p, strnlen(p, 4096));
        p += f.description.size() + 1;
        // A description with no pattern text after it ends the list and is dropped, so a stored
        // filter had some pattern text.
        if (!*p) break;
        const std::string patterns(p, strnlen(p, 4096));
        p += patterns.size() + 1;
        size_t i = 0;
        // The bound includes the end of the text; the last piece sets i to size + 1 and so ends
        // the loop. "*.obj; *.txt" yields "*.obj" and "*.txt", with the blanks trimmed.
        while (i <= patterns.size()) {
            size_t j = patterns.find(';', i);
            if (j == std::string::npos) j = patterns.size();
            std::string one = patterns.substr(i, j - i);
            while (!one.empty() && one.front() == ' ') one.erase(0, 1);
            while (!one.empty() && one.back() == ' ') one.pop_back();
            // Empty pieces are skipped, so text such as ";" leaves a filter without patterns.
            // Relist lets such a filter show every file.
            if (!one.empty()) f.patterns.push_back(one);
            i = j + 1;
        }
        filters.push_back(f);
    }
    return filters;
}

// ---- The child template --------------------------------------------------------

struct TemplateItem {
    uint32_t style = 0, exStyle = 0;
    // Positions and sizes stay in dialog units here; Create converts them to pixels.
    int x = 0, y = 0, cx = 0, cy = 0, id = 0;
    std::string className, text;
};
struct Template {
    uint32_t style = 0, exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::vector<TemplateItem> items;
};

// Reads a dialog template of the standard layout. The caller passes bare
// bytes, so every text and the item count are bounded.
class TemplateReader {
public:
    // The bytes are only borrowed and must stay readable while Parse runs. Their real length is
    // unknown, so reading stops at kLimit instead.
    explicit TemplateReader(const uint8_t* p) : base_(p) {}
    // Reads the fields strictly in stored order, as each text's length decides where the next
    // field starts. On false the template may be partly filled and must not be used.
    bool Parse(Template* t) {
        t->style = U32();
        t->exStyle = U32();
        const int count = U16();
        t->x = S16(), t->y = S16(), t->cx = S16(), t->cy = S16();
        SkipNameOrOrdinal();  // menu
        SkipNameOrOrdinal();  // class
        Text();               // title
        // The point size and face name are present only with this style. They are read just to
        // move past them; otherwise the first item would start at the wrong place.
        if (t->style & DS_SETFONT) {
            U16();
            Text();
        }
        if (!ok_ || count > 255) return false;
        for (int i = 0; i < count && ok_; ++i) {
            // Items start on 4-byte boundaries counted from the start of the template: after a
            // text that ends at offset 26, the next item is at 28.
            Align();
            TemplateItem item;
            item.style = U32();
            item.exStyle = U32();
            item.x = S16(), item.y = S16(), item.cx = S16(), item.cy = S16();
            item.id = U16();
            item.className = ClassName();
            item.text = NameOrOrdinalText();
            // The item's creation data is skipped by its byte count. A count that leads past the
            // limit is caught by the next read, not here.
            const int extra = U16();
            pos_ += size_t(extra);
            t->items.push_back(item);
        }
        return ok_;
    }

private:
    static constexpr size_t kLimit = 65536;
    uint16_t U16() {
        // A failed read gives 0 and clears ok_, which is never set again. Parse can therefore read
        // several fields in a row and check once afterwards.
        if (pos_ + 2 > kLimit) return ok_ = false, 0;
        // Put together byte by byte, low byte first, so neither the alignment of the data nor the
        // host's byte order matters.
        uint16_t v = uint16_t(base_[pos_] | base_[pos_ + 1] << 8);
        pos_ += 2;
        return v;
    }
    int S16() { return int16_t(U16()); }
    uint32_t U32() {
        // The low half is read in a statement of its own, because the order in which two reads
        // inside one expression run is not fixed.
        uint32_t lo = U16();
        return lo | uint32_t(U16()) << 16;
    }
    void Align() { pos_ = (pos_ + 3) & ~size_t(3); }
    std::string Text() {
        std::string s;
        for (int n = 0; ok_; ++n) {
            // After a failed read this is 0, so running into the limit ends the loop just as a
            // terminator does.
            const uint16_t c = U16();
            if (!c) break;
            if (n >= 1024) return ok_ = false, s;
            // UTF-16 to UTF-8 for the characters of the Basic Multilingual Plane.
            if (c < 0x80) {
                s += char(c);
            } else if (c < 0x800) {
                // Two bytes, for example 0xE9 becomes 0xC3 0xA9.
                s += char(0xC0 | c >> 6), s += char(0x80 | (c & 0x3F));
            } else {
                // Three bytes, for example 0x20AC becomes 0xE2 0x82 0xAC.
                s += char(0xE0 | c >> 12), s += char(0x80 | ((c >> 6) & 0x3F)), s += char(0x80 | (c & 0x3F));
            }
        }
        return s;
    }
    void SkipNameOrOrdinal() { NameOrOrdinalText(); }
    std::string NameOrOrdinalText() {
        const size_t at = pos_;
        // 0xFFFF announces a 16-bit number in place of a text. The number is consumed and reported
        // as an empty text. Any other value is already the first character, so the position goes
        // back before Text reads it.
        if (U16() == 0xFFFF) {
            U16();
            return {};
        }
        pos_ = at;
        return Text();
    }
    std::string ClassName() {
        const size_t at = pos_;
        if (U16() == 0xFFFF) {
            // The numbers the template format reserves for the predefined window classes; an
            // unknown one gives an empty class name.
            switch (U16()) {
            case 0x0080: return "Button";
            case 0x0081: return "Edit";
            case 0x0082: return "Static";
            case 0x0083: return "ListBox";
            case 0x0084: return "ScrollBar";
            case 0x0085: return "ComboBox";
            default: return {};
            }
        }
        pos_ = at;
        return Text();
    }
    const uint8_t* base_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// ---- The dialog ----------------------------------------------------------------

class CommonFileDialog;
CommonFileDialog* g_running = nullptr;  // one common dialog at a time

LRESULT ControlProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT HookDialogProc(HWND w, UINT m, WPARAM wp, LPARAM lp);

// Holds the state of one dialog and plays both sides of it: the session actions send messages to
// the frame, and OnFrameMessage handles them. An action must expect hook code to run inside it,
// which may change the controls or end the dialog before the call returns.
class CommonFileDialog final : public FileDialogSession {
public:
    // The caller's structure is kept by pointer and written to while the dialog runs, so it must
    // outlive this object.
    CommonFileDialog(OPENFILENAMEA* ofn, bool open) : ofn_(ofn), open_(open) {}
    ~CommonFileDialog() override {
        for (auto& [id, s] : paints_) SDL_FreeSurface(s);
        // Only the frame is destroyed by name, since the standard controls and the child dialog
        // were created beneath it.
        if (frame_) DestroyWindow(frame_);
    }

    // Builds all windows but sends the hook none of its start-up messages; Start does that. On
    // false the destructor clears away whatever was already created.
    bool Create() {
        filters_ = ParseFilters(ofn_->lpstrFilter);
        // The index is 1-based, and 0 means that there are no filters. With three filters, 0
        // becomes 1 and 7 becomes 3.
        filterIndex_ = filters_.empty() ? 0 : std::clamp<int>(int(ofn_->nFilterIndex), 1, int(filters_.size()));
        // The initial folder and name: a folder in the file buffer wins over
        // the initial folder.
        std::string initial(ofn_->lpstrFile, strnlen(ofn_->lpstrFile, ofn_->nMaxFile));
        std::string name = initial, folder;
        const size_t sep = initial.find_last_of("/\\");
        if (sep != std::string::npos) {
            name = initial.substr(sep + 1);
            // The separator stays on the folder, so "/a.txt" gives the root "/" and not an empty
            // folder, which would count as none given.
            folder = initial.substr(0, sep + 1);
        }
        if (folder.empty() && ofn_->lpstrInitialDir && *ofn_->lpstrInitialDir) folder = ofn_->lpstrInitialDir;
        folder_ = Absolute(folder.empty() ? CurrentFolder() : folder);
        // A folder that does not exist is replaced by the current one instead of failing the
        // dialog.
        if (!IsFolder(folder_.c_str())) folder_ = Absolute(CurrentFolder());
        StartInNamedFolder(folder_, name);

        Template t;
        const bool withTemplate = (ofn_->Flags & OFN_ENABLETEMPLATEHANDLE) && ofn_->hInstance;
        if (withTemplate && !TemplateReader(static_cast<const uint8_t*>(ofn_->hInstance)).Parse(&t)) return false;
        // Placeholder: where the standard controls go (the template's right
        // part); without one they go right of the template.
        int phX = DialogUnitsToPixelsX(t.cx), phY = 0, phW = 0, phH = 0;
        for (const TemplateItem& it : t.items)
            if (it.id == kStc32Placeholder) {
                phX = DialogUnitsToPixelsX(it.x), phY = DialogUnitsToPixelsY(it.y);
                phW = DialogUnitsToPixelsX(it.cx), phH = DialogUnitsToPixelsY(it.cy);
            }
        const int tw = DialogUnitsToPixelsX(t.cx), th = DialogUnitsToPixelsY(t.cy);
        // The standard block takes the place of the placeholder's width. A template 400 units wide
        // (600 pixels) with a placeholder of 290 units (435 pixels) gives 600 - 435 + 440 = 605.
        const int width = tw - phW + kFileDialogStandardWidth;
        const int height = std::max(th, phY + std::max(phH, kFileDialogStandardHeight));
        const std::string title = FileDialogTitle(ofn_->lpstrTitle ? ofn_->lpstrTitle : "", open_);
        frame_ = CreateOwnedWindow("#32770", title.c_str(), WS_VISIBLE, 0, 0, width, height, ofn_->hwndOwner, FrameProc);
        if (!frame_) return false;
        // Standard controls, in the frame's client coordinates.
        const int ox = phX, oy = phY;
        // Coordinates passed here are relative to the standard block; ox and oy move them to where
        // the placeholder lies in the frame.
        auto add = [&](const char* cls, const char* text, uint32_t style, int x, int y, int w, int h, int id) {
            return CreateChildWindow(cls, text, style | WS_VISIBLE, ox + x, oy + y, w, h, frame_, id, ControlProc);
        };
        add("Static", "Look in:", SS_LEFT, 8, 10, 70, 18, kStc4FolderLabel);
        add("ComboBox", folder_.c_str(), 0, 82, 8, 350, 22, kCmb2FolderBox);
        add("SysListView32", "", WS_TABSTOP, 8, 36, 424, 180, kLst1FileList);
        add("Static", "File name:", SS_LEFT, 8, 228, 80, 18, kStc3NameLabel);
        add("ComboBox", name.c_str(), WS_TABSTOP, 92, 224, 250, 22, kCmb13NameBox);
        add("Button", open_ ? "&Open" : "&Save", WS_TABSTOP, 350, 224, 82, 24, IDOK);
        add("Static", "Files of type:", SS_LEFT, 8, 258, 80, 18, kStc2TypeLabel);
        // The index is checked first because 0, no filters, would otherwise read before the start
        // of the vector.
        add("ComboBox", filterIndex_ ? filters_[filterIndex_ - 1].description.c_str() : "", WS_TABSTOP, 92, 254,
            250, 22, kCmb1TypeBox);
        add("Button", "Cancel", WS_TABSTOP, 350, 254, 82, 24, IDCANCEL);
        // The child dialog over the whole frame, its items where the template
        // puts them, the placeholder hidden behind the standard controls.
        if (withTemplate) {
            child_ = CreateChildWindow("#32770", "", (t.style | WS_VISIBLE) & ~WS_CHILD, 0, 0, width, height, frame_,
                                       0, HookDialogProc);
            if (!child_) return false;
            for (const TemplateItem& it : t.items) {
                int x = DialogUnitsToPixelsX(it.x), y = DialogUnitsToPixelsY(it.y);
                const int w = DialogUnitsToPixelsX(it.cx), h = DialogUnitsToPixelsY(it.cy);
                // Items at or beyond the placeholder's right edge move by as much as the block
                // outgrows it: 5 pixels for a 435-pixel placeholder. Items to its left keep their
                // place.
                if (it.id != kStc32Placeholder && x >= phX + phW && phW > 0) x += kFileDialogStandardWidth - phW;
                CreateChildWindow(it.className.c_str(), it.text.c_str(), it.style, x, y, w, h, child_, it.id,
                                  ControlProc);
            }
        }
        Relist();
        return true;
    }

    // Needs g_running to be set, because HookDialogProc finds the hook through it. The hook sees
    // WM_INITDIALOG before any notification, so it can set up its state first. If it ends the
    // dialog there, Notify drops the rest.
    void Start() {
        if (child_) SendMessage(child_, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(ofn_));
        Notify(CDN_INITDONE);
        Notify(CDN_FOLDERCHANGE);
    }

    bool Result() const { return result_; }

    // ---- FileDialogSession ----
    bool IsOpenDialog() const override { return open_; }
    std::string Title() const override { return GetWindowText(frame_); }
    std::string Folder() const override { return folder_; }
    const std::vector<FileFilter>& Filters() const override { return filters_; }
    int FilterIndex() const override { return filterIndex_; }
    const std::vector<FileListItem>& Items() const override { return items_; }
    HWND Frame() const override { return frame_; }
    HWND Control(int id) const override {
        // The frame is searched first, so a template item that reuses a standard control's id is
        // not reachable here.
        if (HWND c = GetDlgItem(frame_, id)) return c;
        return child_ ? GetDlgItem(child_, id) : nullptr;
    }

    // The name must match exactly, case included. Choosing a folder only marks it and leaves the
    // name box alone; OnOk opens it if the box is empty.
    bool SelectItem(const std::string& name) override {
        if (ended_) return false;
        auto it = std::find_if(items_.begin(), items_.end(), [&](const FileListItem& i) { return i.name == name; });
        if (it == items_.end()) return false;
        selected_ = it->name;
        if (!it->folder) SetWindowText(GetDlgItem(frame_, kCmb13NameBox), it->name.c_str());
        // Sent last, since the hook may cause the list to be rebuilt, after which the iterator
        // would no longer be valid.
        Notify(CDN_SELCHANGE);
        return true;
    }

    void TypeName(const std::string& text) override {
        if (ended_) return;
        HWND box = GetDlgItem(frame_, kCmb13NameBox);
        SetWindowText(box, text.c_str());
        // Goes through the frame's window procedure so that a hook that has subclassed the frame
        // sees the edit. OnFrameMessage itself does nothing with this code.
        SendMessage(frame_, WM_COMMAND, MakeWParam(kCmb13NameBox, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(box));
    }

    bool OpenFolder(const std::string& path) override {
        if (ended_) return false;
        // A relative path is taken from the dialog's folder, not from the process's current one.
        const std::string p = Absolute(path.empty() || path[0] == '/' ? path : JoinPath(folder_, path));
        if (!IsFolder(p.c_str())) return false;
        folder_ = p;
        // The selection named an entry of the old folder and could open the wrong one in the new
        // folder.
        selected_.clear();
        SetWindowText(GetDlgItem(frame_, kCmb2FolderBox), folder_.c_str());
        // The list and folder_ are up to date before the notification, so a hook that answers with
        // CDM_GETFOLDERPATH gets the new folder.
        Relist();
        Notify(CDN_FOLDERCHANGE);
        return true;
    }

    void SelectFilter(int index) override {
        if (ended_ || index < 1 || index > int(filters_.size())) return;
        filterIndex_ = index;
        // Written at once, so the hook can read the new index through lpOFN while it handles
        // CDN_TYPECHANGE.
        ofn_->nFilterIndex = DWORD(index);
        SetWindowText(GetDlgItem(frame_, kCmb1TypeBox), filters_[size_t(index) - 1].description.c_str());
        Relist();
        Notify(CDN_TYPECHANGE);
    }

    void Tick() override {
        if (ended_) return;
        // Timers run before the repaint, so what a timer handler invalidates is painted within the
        // same tick.
        DeliverTimers(frame_, true);
        RepaintInvalid();
    }

    void MouseDown(int x, int y) override { Mouse(WM_LBUTTONDOWN, x, y); }
    void MouseMove(int x, int y) override { Mouse(WM_MOUSEMOVE, x, y); }
    void MouseUp(int x, int y) override { Mouse(WM_LBUTTONUP, x, y); }

    // Draws by sending WM_DRAWITEM to the control's parent, which for a template item is the child
    // dialog and so the hook. The returned surface belongs to paints_, and the caller must not
    // free it.
    SDL_Surface* Paint(int id) override {
        HWND c = Control(id);
        // The static type is a number within the masked bits, not a flag of its own, so it is
        // compared as a whole.
        if (!c || ended_ || (GetWindowLongPtr(c, GWL_STYLE) & SS_TYPEMASK) != SS_OWNERDRAW) return nullptr;
        Rect r;
        GetClientRect(c, &r);
        // A reference to the map's slot: a new surface is stored by assigning to s. If creating it
        // fails, the slot stays null, and LastPaint then answers null too.
        SDL_Surface*& s = paints_[id];
        if (s && (s->w != r.right || s->h != r.bottom)) {
            SDL_FreeSurface(s);
            s = nullptr;
        }
        if (!s) s = SDL_CreateRGBSurfaceWithFormat(0, std::max(r.right, 1), std::max(r.bottom, 1), 32,
                                                   SDL_PIXELFORMAT_ARGB8888);
        if (!s) return nullptr;
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 255, 255));
        // The device context lives on the stack, so the hook may draw with it only until
        // SendMessage returns.
        DeviceContext dc{s, nullptr};
        DRAWITEMSTRUCT d;
        d.CtlType = ODT_STATIC;
        d.CtlID = UINT(id);
        d.itemAction = ODA_DRAWENTIRE;
        d.hwndItem = c;
        d.hDC = &dc;
        d.rcItem = r;
        TakeInvalid(c);
        SendMessage(GetParent(c), WM_DRAWITEM, WPARAM(id), reinterpret_cast<LPARAM>(&d));
        return s;
    }

    SDL_Surface* LastPaint(int id) const override {
        auto it = paints_.find(id);
        return it == paints_.end() ? nullptr : it->second;
    }

    void PressOk() override {
        if (ended_) return;
        HWND ok = GetDlgItem(frame_, IDOK);
        if (ok && !IsWindowEnabled(ok)) return;  // a disabled button cannot be pressed
        // Sent as the button's command, so a subclass of the frame sees it before OnOk does. The
        // dialog may still be open afterwards, when a check or the hook refuses the name.
        SendMessage(frame_, WM_COMMAND, MakeWParam(IDOK, 0), reinterpret_cast<LPARAM>(ok));
    }

    void Cancel() override {
        if (ended_) return;
        SendMessage(frame_, WM_COMMAND, MakeWParam(IDCANCEL, 0),
                    reinterpret_cast<LPARAM>(GetDlgItem(frame_, IDCANCEL)));
    }

    bool Ended() const override { return ended_; }

    // ---- The frame's own handling ----
    LRESULT OnFrameMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) {
        switch (m) {
        case CDM_GETSPEC: return CopyOut(NameText(), wp, lp);
        case CDM_GETFILEPATH: {
            // Without a name: the folder with its separator.
            const std::string name = NameText();
            // The root already ends in its separator, so adding one would give "//".
            return CopyOut(name.empty() ? (folder_ == "/" ? folder_ : folder_ + "/") : JoinPath(folder_, name), wp, lp);
        }
        case CDM_GETFOLDERPATH: return CopyOut(folder_, wp, lp);
        case CDM_SETCONTROLTEXT:
            if (HWND c = Control(int(wp))) SetWindowText(c, reinterpret_cast<const char*>(lp));
            return 0;
        case CDM_HIDECONTROL:
            if (HWND c = Control(int(wp))) ShowWindow(c, SW_HIDE);
            return 0;
        case CDM_SETDEFEXT:
            // OnOk puts the dot in itself, so the text is expected without one. A null pointer
            // clears the extension.
            defExt_ = lp ? reinterpret_cast<const char*>(lp) : "";
            return 0;
        case WM_COMMAND:
            // OK counts only with notification code 0, a click; Cancel is accepted with any code.
            if (LoWord(wp) == IDOK && HiWord(wp) == 0) OnOk();
            else if (LoWord(wp) == IDCANCEL) End(false);
            return 0;
        case WM_CLOSE:
            End(false);
            return 0;
        default:
            return DefWindowProc(w, m, wp, lp);
        }
    }

    HWND child_ = nullptr;
    uintptr_t (*Hook() const)(HWND, UINT, WPARAM, LPARAM) {
        // Without the flag the pointer is ignored, even if the caller filled it in.
        return (ofn_->Flags & OFN_ENABLEHOOK) ? ofn_->lpfnHook : nullptr;
    }

private:
    std::string NameText() const { return GetWindowText(GetDlgItem(frame_, kCmb13NameBox)); }

    static LRESULT CopyOut(const std::string& text, WPARAM size, LPARAM buffer) {
        // The size counts the terminator and is returned whether or not the text was copied. For
        // "abc" the answer is 4, and a buffer of 3 is left untouched, so the caller must compare
        // the two.
        const LRESULT need = LRESULT(text.size() + 1);
        if (buffer && WPARAM(need) <= size) std::memcpy(reinterpret_cast<char*>(buffer), text.c_str(), text.size() + 1);
        return need;
    }

    // Sends a notification to the hook; its answer (DWLP_MSGRESULT).
    intptr_t Notify(UINT code) {
        // Without a child dialog there is nobody to ask, and 0 means no objection, so CDN_FILEOK
        // then passes.
        if (!child_ || ended_) return 0;
        OFNOTIFYA n;
        n.hdr.hwndFrom = frame_;
        n.hdr.idFrom = 0;
        n.hdr.code = code;
        n.lpOFN = ofn_;
        n.pszFile = ofn_->lpstrFile;
        // Cleared first, so an answer left from an earlier notification cannot be taken for this
        // one, for instance as a refusal of CDN_FILEOK.
        SetWindowLongPtr(child_, DWLP_MSGRESULT, 0);
        SendMessage(child_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
        // The hook may have destroyed the child dialog while handling the message.
        return IsWindow(child_) ? GetWindowLongPtr(child_, DWLP_MSGRESULT) : 0;
    }

    // Rebuilds the list with folders first, then files, each sorted without regard to case. Only
    // files pass through the filter; names that begin with a dot are left out of both groups.
    void Relist() {
        items_.clear();
        std::vector<std::string> names;
        ListFolder(folder_.c_str(), true, names);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        for (const std::string& n : names)
            if (!n.empty() && n[0] != '.') items_.push_back({n, true});
        names.clear();
        ListFolder(folder_.c_str(), false, names);
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return strcasecmp(a.c_str(), b.c_str()) < 0;
        });
        const FileFilter* f = filterIndex_ ? &filters_[size_t(filterIndex_) - 1] : nullptr;
        for (const std::string& n : names) {
            if (n.empty() || n[0] == '.') continue;
            // Without a filter, or with one that has no patterns, every file is shown; otherwise
            // one matching pattern is enough.
            bool shown = !f || f->patterns.empty();
            if (f)
                for (const std::string& p : f->patterns) shown = shown || Match(p.c_str(), n.c_str());
            if (shown) items_.push_back({n, false});
        }
    }

    void Mouse(UINT message, int x, int y) {
        if (ended_) return;
        Point p{x, y};
        OverrideCursorPos(&p);
        // A window that holds the capture gets the message wherever the point lies, so a drag goes
        // on outside its bounds.
        HWND target = GetCapture();
        if (!target || !IsWindow(target)) target = WindowAt(frame_, p);
        if (target) {
            Point c = p;
            ScreenToClient(target, &c);
            // The 1 is the left-button flag: presses and moves are sent with the button held, and
            // only the release carries 0.
            SendMessage(target, message, message == WM_LBUTTONUP ? 0 : 1, MakeLParam(c.x, c.y));
        }
        OverrideCursorPos(nullptr);
        lastCursor_ = p;
        RepaintInvalid();
    }

    // The deepest visible window under a screen point that takes the mouse;
    // static controls without SS_NOTIFY let it through to their parent.
    static HWND WindowAt(HWND root, const Point& p) {
        Rect r;
        if (!GetWindowRect(root, &r) || p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return nullptr;
        HWND found = root;
        // The callback is a plain function pointer and can capture nothing, so the point and the
        // result travel through its LPARAM.
        struct Ctx {
            Point p;
            HWND* found;
        } ctx{p, &found};
        // Later children lie above earlier ones: the last hit wins.
        EnumChildWindows(
            root,
            [](HWND w, LPARAM l) {
                auto* c = reinterpret_cast<Ctx*>(l);
                Rect wr;
                if (!IsWindowVisible(w) || !GetWindowRect(w, &wr)) return true;
                // Right and bottom edges lie outside a window, so a point on the border of two
                // neighbours hits just one of them.
                if (c->p.x < wr.left || c->p.x >= wr.right || c->p.y < wr.top || c->p.y >= wr.bottom) return true;
                const bool transparent = std::strcmp(GetClassName(w), "Static") == 0 &&
                                         !(GetWindowLongPtr(w, GWL_STYLE) & SS_NOTIFY);
                if (!transparent) *c->found = w;
                return true;
            },
            reinterpret_cast<LPARAM>(&ctx));
        return found;
    }

    void RepaintInvalid() {
        for (HWND dialog : {frame_, child_}) {
            if (!dialog) continue;
            struct Ctx {
                CommonFileDialog* self;
                // Ids are collected during the walk and painted after it, since painting runs hook
                // code that may create or destroy windows while they are being enumerated.
                std::vector<int> ids;
            } ctx{this, {}};
            EnumChildWindows(
                dialog,
                [](HWND w, LPARAM l) {
                    auto* c = reinterpret_cast<Ctx*>(l);
                    if ((GetWindowLongPtr(w, GWL_STYLE) & SS_TYPEMASK) == SS_OWNERDRAW && TakeInvalid(w))
                        c->ids.push_back(GetDlgCtrlID(w));
                    return true;
                },
                reinterpret_cast<LPARAM>(&ctx));
            for (int id : ctx.ids)
                if (!ended_) Paint(id);
        }
    }

    // Turns the name box into a result. An empty name or a folder only navigates; a file name must
    // pass the checks the caller's flags ask for, fit the buffer and be accepted by the hook. A
    // return before End leaves the dialog open for another try.
    void OnOk() {
        std::string name = NameText();
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(0, 1);
        if (name.empty()) {
            // If the selected entry is a file, OpenFolder refuses it and nothing happens.
            if (!selected_.empty()) OpenFolder(selected_);
            return;
        }
        std::string path = DiskPath(JoinPath(folder_, TypedName(name)).c_str());
        if (IsFolder(path.c_str())) {
            OpenFolder(path);
            SetWindowText(GetDlgItem(frame_, kCmb13NameBox), "");
            return;
        }
        if (name.find_first_of("*?") != std::string::npos) return;
        const std::string file = NamePart(path);
        // The default extension is added only to a name without a dot: with "obj", "cube" becomes
        // "cube.obj" and "cube.v2" stays. This comes before the existence checks, so they test the
        // final path.
        if (!defExt_.empty() && file.find('.') == std::string::npos) path += "." + defExt_;
        const std::string folder = path.substr(0, path.size() - NamePart(path).size());
        if ((ofn_->Flags & OFN_PATHMUSTEXIST) && !IsFolder(folder.c_str())) {
            Tell(path + "\nPath does not exist.\nCheck the path and try again.");
            return;
        }
        const bool exists = IsRegularFile(path.c_str());
        if (open_ && (ofn_->Flags & OFN_FILEMUSTEXIST) && !exists) {
            Tell(file + "\nFile not found.\nCheck the file name and try again.");
            return;
        }
        if (!open_ && (ofn_->Flags & OFN_OVERWRITEPROMPT) && exists) {
            MessageBoxRequest q;
            q.caption = Title();
            q.text = file + " already exists.\nDo you want to replace it?";
            q.kind = 1;
            q.buttons = {{6, "&Yes"}, {7, "&No"}};
            // 6 is the Yes button above; any other answer goes back to the open dialog.
            if (ShowMessageBox(q, 7) != 6) return;
        }
        if (path.size() + 1 > ofn_->nMaxFile) {
            lastError = FNERR_BUFFERTOOSMALL;
            if (ofn_->nMaxFile >= 2) {
                // The needed size goes into the first two bytes of the buffer, low byte first. A
                // path of 300 characters needs 301, stored as 0x2D 0x01. Larger sizes are capped
                // at 0xFFFF, the most two bytes hold.
                const size_t need = std::min<size_t>(path.size() + 1, 0xFFFF);
                ofn_->lpstrFile[0] = char(need & 0xFF);
                ofn_->lpstrFile[1] = char(need >> 8);
            }
            End(false);
            return;
        }
        // The path, offsets and title are stored before CDN_FILEOK, because the hook judges the
        // choice by reading them from the structure.
        std::memcpy(ofn_->lpstrFile, path.c_str(), path.size() + 1);
        const size_t nameAt = path.size() - NamePart(path).size();
        const size_t dot = path.rfind('.');
        ofn_->nFileOffset = uint16_t(std::min<size_t>(nameAt, 0xFFFF));
        // A dot counts only inside the name. "/a/cube.obj" gives file offset 3 and extension
        // offset 8; "/a.b/cube" has no extension and gives 9, the position of the terminator.
        ofn_->nFileExtension =
            uint16_t(std::min<size_t>(dot != std::string::npos && dot >= nameAt ? dot + 1 : path.size(), 0xFFFF));
        ofn_->nFilterIndex = DWORD(filterIndex_);
        if (ofn_->lpstrFileTitle && ofn_->nMaxFileTitle > 0) {
            // Shortened to leave room for the terminator; a long title is cut and does not fail
            // the call.
            const std::string t = NamePart(path).substr(0, ofn_->nMaxFileTitle - 1);
            std::memcpy(ofn_->lpstrFileTitle, t.c_str(), t.size() + 1);
        }
        if (Notify(CDN_FILEOK)) return;  // the hook keeps the dialog open
        End(true);
    }

    void Tell(const std::string& text) {
        MessageBoxRequest m;
        m.caption = Title();
        m.text = text;
        m.kind = 1;
        m.buttons = {{IDOK, "OK"}};
        ShowMessageBox(m, IDOK);
    }

    // The first ending decides the result; later calls change nothing. Windows stay alive until
    // the destructor runs, since this is often reached from inside a message one of them is
    // handling.
    void End(bool ok) {
        if (ended_) return;
        ended_ = true;
        result_ = ok;
        // A drag still under way would otherwise leave the capture with a window that is about to
        // be destroyed.
        ReleaseCapture();
    }

    OPENFILENAMEA* ofn_;
    bool open_;
    HWND frame_ = nullptr;
    std::vector<FileFilter> filters_;
    // 1-based position in filters_, 0 when there are none.
    int filterIndex_ = 0;
    std::string folder_;
    std::vector<FileListItem> items_;
    std::string selected_;
    std::string defExt_;
    // Owned surfaces by control id, kept between paints and replaced when the control's size
    // changes.
    std::map<int, SDL_Surface*> paints_;
    Point lastCursor_;
    // Once true it stays so, and the session's actions return without doing anything.
    bool ended_ = false;
    bool result_ = false;
};

LRESULT FrameProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // Until Create has stored the new frame handle this test fails, and messages get the default
    // handling.
    if (g_running && g_running->Frame() == w) return g_running->OnFrameMessage(w, m, wp, lp);
    return DefWindowProc(w, m, wp, lp);
}

LRESULT HookDialogProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    // A nonzero answer from the hook is final; on zero the message goes on to the default
    // handling.
    if (g_running && g_running->child_ == w)
        if (auto hook = g_running->Hook())
            if (uintptr_t r = hook(w, m, wp, lp)) return LRESULT(r);
    return DefWindowProc(w, m, wp, lp);
}

// Order matters from start to end: g_running is set, the windows are built, the hook is started,
// the session is acted on, and the result is read before the object goes away.
bool RunFileDialog(OPENFILENAMEA* ofn, bool open) {
    lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA)) {
        lastError = CDERR_STRUCTSIZE;
        return false;
    }
    // A hook that opens a second file dialog while one is running is refused here, as the window
    // procedures can serve only one.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0 || g_running) {
        lastError = CDERR_INITIALIZATION;
        return false;
    }
    auto dialog = std::make_unique<CommonFileDialog>(ofn, open);
    g_running = dialog.get();
    if (!dialog->Create()) {
        g_running = nullptr;
        lastError = CDERR_DIALOGFAILURE;
        return false;
    }
    dialog->Start();
    shownToNobody = false;
    if (!dialog->Ended()) CurrentDialogs().RunFileDialog(*dialog);
    // Whoever acted on the session may return without ending it; that counts as a cancel.
    if (!dialog->Ended()) dialog->Cancel();
    const bool ok = dialog->Result();
    if (!ok && shownToNobody) lastError = CDERR_DIALOGFAILURE;
    // Destroyed while g_running still points to it, so messages sent during the destruction reach
    // the frame's handler and the hook.
    dialog.reset();
    g_running = nullptr;
    return ok;
}

}  // namespace

std::string FileDialogSession::Text(int id) const {
    HWND c = Control(id);
    return c ? GetWindowText(c) : std::string();
}

bool FileDialogSession::Enabled(int id) const {
    HWND c = Control(id);
    return c && IsWindowEnabled(c);
}

DWORD CommDlgExtendedError() { return lastError; }

// Serves dialogs that can only give one plain answer: the session is described as a request, and
// the answer is then replayed as user actions.
void Dialogs::RunFileDialog(FileDialogSession& session) {
    const FileDialogAnswer answer = File(DescribeFileDialog(session));
    if (!answer.shown) shownToNobody = true;
    ActOutFileDialogAnswer(session, answer);
}

bool GetOpenFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, true); }
bool GetSaveFileNameA(OPENFILENAMEA* ofn) { return RunFileDialog(ofn, false); }

FileDialogRequest DescribeFileDialog(const FileDialogSession& s) {
    FileDialogRequest r;
    r.open = s.IsOpenDialog();
    // Taken from the kind of dialog alone, since the session does not expose the caller's flags.
    // OnOk applies the real flags when OK is pressed.
    r.fileMustExist = r.open;
    r.overwritePrompt = !r.open;
    r.title = s.Title();
    r.filters = s.Filters();
    r.filterIndex = s.FilterIndex();
    r.initialFolder = s.Folder();
    r.fileName = s.Text(kCmb13NameBox);
    return r;
}

// The folder comes first, then the filter, then the name, because the first two rebuild the list
// in which the name is looked up.
void ActOutFileDialogAnswer(FileDialogSession& s, const FileDialogAnswer& answer) {
    if (!answer.ok || answer.path.empty()) {
        s.Cancel();
        return;
    }
    std::string path = TypedName(answer.path);
    if (!path.empty() && path[0] == '/') path = DiskPath(path.c_str());
    const size_t sep = path.find_last_of('/');
    if (sep != std::string::npos) {
        // "/data/x/cube.obj" opens "/data/x" and leaves "cube.obj". A separator at position 0
        // means the root, where the part before it would be empty.
        s.OpenFolder(sep == 0 ? "/" : path.substr(0, sep));
        path = path.substr(sep + 1);
    }
    // Compared first, so an unchanged filter does not send the hook a CDN_TYPECHANGE.
    if (answer.filterIndex != s.FilterIndex()) s.SelectFilter(answer.filterIndex);
    // A name the list does not hold, such as a new file to save or one the filter hides, is typed
    // instead.
    if (!s.SelectItem(path)) s.TypeName(path);
    s.Tick();
    s.PressOk();
    // If a check or the hook refused OK, nobody is left to correct the name, so the dialog is
    // cancelled.
    if (!s.Ended()) s.Cancel();
}

}  // namespace win32

namespace win32 {

namespace {

// Set only while ChooseFontA runs; the window procedure has no other way to reach the caller's
// hook.
LPCFHOOKPROC g_fontHook = nullptr;

LRESULT FontDialogProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (g_fontHook)
        if (uintptr_t r = g_fontHook(w, m, wp, lp)) return LRESULT(r);
    return DefWindowProc(w, m, wp, lp);
}

// Takes style words off the end of a face name ("DejaVu Sans Bold Oblique").
void SplitStyle(std::string* face, bool* bold, bool* italic) {
    for (;;) {
        // Words are taken from the end until one is not a style. "DejaVu Sans Bold Oblique" sets
        // both flags and leaves "DejaVu Sans". A face of a single word has no space and is never
        // cut.
        const size_t sp = face->find_last_of(' ');
        if (sp == std::string::npos) return;
        const std::string word = face->substr(sp + 1);
        auto is = [&](const char* w) { return strcasecmp(word.c_str(), w) == 0; };
        if (is("bold")) *bold = true;
        else if (is("italic") || is("oblique")) *italic = true;
        else if (!is("regular") && !is("book") && !is("normal")) return;
        face->resize(sp);
    }
}

}  // namespace

bool ChooseFontA(CHOOSEFONTA* cf) {
    lastError = 0;
    if (!cf || cf->lStructSize != sizeof(CHOOSEFONTA)) {
        lastError = CDERR_STRUCTSIZE;
        return false;
    }
    if (!cf->lpLogFont) {
        lastError = CDERR_INITIALIZATION;
        return false;
    }
    LOGFONTA& lf = *cf->lpLogFont;
    FontDialogRequest request;
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
        // The length is bounded because a face name that fills the whole array has no terminator.
        request.face.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
        // Style travels as words at the end of the face name, the form that SplitStyle takes apart
        // again in the answer.
        if (lf.lfWeight >= 600) request.face += " Bold";
        if (lf.lfItalic) request.face += " Italic";
        // The point size is in tenths, so 120 gives 12. Without it a negative height is converted
        // at 96 dots per inch: -16 gives 12. A height of zero or more gives 0 and so the default
        // below.
        request.size = cf->iPointSize > 0 ? cf->iPointSize / 10 : lf.lfHeight < 0 ? MulDiv(-lf.lfHeight, 72, 96) : 0;
    }
    if (request.size <= 0) request.size = 10;
    // The dialog's window: its hook sees it start (and centres it).
    g_fontHook = (cf->Flags & CF_ENABLEHOOK) ? cf->lpfnHook : nullptr;
    HWND dialog = CreateOwnedWindow("#32770", "Font", WS_VISIBLE, 0, 0, 430, 320, cf->hwndOwner, FontDialogProc);
    if (dialog) SendMessage(dialog, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(cf));
    FontDialogRequest answer;
    const bool chosen = ShowFontDialog(request, &answer);
    // The window goes before the hook is cleared, so the hook can still see its destruction.
    if (dialog) DestroyWindow(dialog);
    g_fontHook = nullptr;
    // On cancel the caller's LOGFONTA and point size keep their old values.
    if (!chosen) return false;
    bool bold = false, italic = false;
    SplitStyle(&answer.face, &bold, &italic);
    // Fields not set below go back to their defaults. The cleared array also supplies the
    // terminator when strncpy fills all but the last byte of the face name.
    lf = LOGFONTA{};
    // A negative height asks for character height without the leading: 12 points give -16, 10
    // points give -13.
    lf.lfHeight = -MulDiv(answer.size, 96, 72);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? 1 : 0;
    std::strncpy(lf.lfFaceName, answer.face.c_str(), LF_FACESIZE - 1);
    cf->iPointSize = answer.size * 10;
    return true;
}

}  // namespace win32
