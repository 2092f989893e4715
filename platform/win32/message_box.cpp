#include "platform/win32/message_box.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/win32/textraster.h"

namespace win32 {

std::string StripAccelerators(const std::string& label, char* accelerator) {
    std::string out;
    char acc = 0;
    for (size_t i = 0; i < label.size(); ++i) {
        if (label[i] != '&') {
            out += label[i];
            continue;
        }
        if (i + 1 < label.size() && label[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (i + 1 < label.size() && !acc) {
            unsigned char next = static_cast<unsigned char>(label[i + 1]);
            if (next < 0x80 && std::isalnum(next)) acc = static_cast<char>(std::tolower(next));
        }
    }
    if (accelerator) *accelerator = acc;
    return out;
}

namespace {

void AppendUtf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
        *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out += static_cast<char>(0xC0 | (cp >> 6));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out += static_cast<char>(0xE0 | (cp >> 12));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (cp >> 18));
        *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

struct WrappedLine {
    std::string text;
    int width;
};

std::vector<WrappedLine> Wrap(const char* face, int pixelHeight, const std::string& text, int width, int* lineHeight) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\t')
            clean += "    ";
        else
            clean += c;
    }
    std::vector<uint32_t> cps;
    std::vector<int> adv;
    int lh = pixelHeight;
    if (!MeasureText(face, pixelHeight, clean.c_str(), &cps, &adv, &lh)) {
        // No font: the lines as they are, nothing to measure them by.
        cps.clear();
        adv.clear();
        for (unsigned char c : clean) cps.push_back(c), adv.push_back(0);
    }
    if (lineHeight) *lineHeight = std::max(lh, 1);
    width = std::max(width, 1);
    std::vector<WrappedLine> lines;
    auto emit = [&](size_t from, size_t to) {
        while (to > from && cps[to - 1] == ' ') --to;
        WrappedLine l{{}, 0};
        for (size_t i = from; i < to; ++i) {
            AppendUtf8(cps[i], &l.text);
            l.width += adv[i];
        }
        lines.push_back(std::move(l));
    };
    size_t start = 0;
    while (start <= cps.size()) {
        size_t end = start;
        while (end < cps.size() && cps[end] != '\n') ++end;
        size_t pos = start;
        if (pos == end) emit(pos, end);  // an empty line
        while (pos < end) {
            int w = 0;
            size_t i = pos, lastBlank = SIZE_MAX;
            while (i < end && (i == pos || w + adv[i] <= width)) {
                if (cps[i] == ' ' && i > pos) lastBlank = i;
                w += adv[i];
                ++i;
            }
            if (i == end) {
                emit(pos, end);
                break;
            }
            size_t cut = cps[i] == ' ' ? i : lastBlank != SIZE_MAX ? lastBlank : i;
            emit(pos, cut);
            pos = cut;
            while (pos < end && cps[pos] == ' ') ++pos;
        }
        start = end + 1;
    }
    while (!lines.empty() && lines.back().text.empty()) lines.pop_back();
    return lines;
}

int TextWidth(const char* face, int pixelHeight, const std::string& text) {
    std::vector<int> adv;
    if (!MeasureText(face, pixelHeight, text.c_str(), nullptr, &adv, nullptr)) return 0;
    int w = 0;
    for (int a : adv) w += a;
    return w;
}

constexpr int kMargin = 12, kGap = 10, kButtonHeight = 26, kButtonGap = 8, kMaxTextWidth = 600;
constexpr int kCaptionHeight = kBoxCaptionPixels + 12;

constexpr uint32_t kBackground = 0xF0F0F0, kInk = 0x000000, kCaptionInk = 0xFFFFFF;
constexpr uint32_t kButtonFace = 0xE1E1E1, kButtonFrame = 0xADADAD, kFocusFrame = 0x0078D7;
constexpr uint32_t kTrack = 0xDDDDDD, kThumb = 0x9A9A9A, kRule = 0xD0D0D0;

uint32_t CaptionColour(int kind) { return kind == 2 ? 0xA4262C : kind == 1 ? 0x9A6700 : 0x2B5797; }

struct Canvas {
    std::vector<uint32_t>* px;
    int w, h;
    void Fill(const BoxRect& r, uint32_t c) {
        for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, h); ++y)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, w); ++x) (*px)[static_cast<size_t>(y) * w + x] = c;
    }
    void Frame(const BoxRect& r, int t, uint32_t c) {
        Fill({r.x, r.y, r.w, t}, c);
        Fill({r.x, r.y + r.h - t, r.w, t}, c);
        Fill({r.x, r.y, t, r.h}, c);
        Fill({r.x + r.w - t, r.y, t, r.h}, c);
    }
    // Text with its top-left at (x, y), clipped to the rectangle.
    void Text(const std::string& s, int pixels, int x, int y, const BoxRect& clip, uint32_t colour) {
        TextBitmap bm;
        if (s.empty() || !RenderTextBitmap(kBoxFace, pixels, s.c_str(), &bm)) return;
        for (int row = 0; row < bm.textHeight && row < bm.height; ++row) {
            int py = y + row;
            if (py < std::max(clip.y, 0) || py >= std::min(clip.y + clip.h, h)) continue;
            const uint8_t* src = &bm.pixels[static_cast<size_t>(bm.height - 1 - row) * bm.width * 4];
            for (int col = 0; col < bm.textWidth && col < bm.width; ++col) {
                int pxx = x + col;
                if (pxx < std::max(clip.x, 0) || pxx >= std::min(clip.x + clip.w, w)) continue;
                unsigned a = src[col * 4];
                if (!a) continue;
                uint32_t& d = (*px)[static_cast<size_t>(py) * w + pxx];
                uint32_t out = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    unsigned bg = (d >> shift) & 0xFF, fg = (colour >> shift) & 0xFF;
                    out |= ((bg * (255 - a) + fg * a + 127) / 255) << shift;
                }
                d = out;
            }
        }
    }
};

}  // namespace

MessageBoxLayout LayOutMessageBox(const MessageBoxRequest& request, int maxWidth, int maxHeight) {
    MessageBoxLayout lay;
    maxWidth = std::max(maxWidth, 240);
    maxHeight = std::max(maxHeight, 160);
    int buttonsWidth = 0;
    for (const MessageButton& b : request.buttons) {
        MessageBoxLayout::Button btn;
        btn.id = b.id;
        btn.label = StripAccelerators(b.text, &btn.accelerator);
        btn.rect.w = std::max(80, TextWidth(kBoxFace, kBoxTextPixels, btn.label) + 24);
        btn.rect.h = kButtonHeight;
        buttonsWidth += btn.rect.w + (lay.buttons.empty() ? 0 : kButtonGap);
        lay.buttons.push_back(btn);
    }
    int textMax = std::min(kMaxTextWidth, maxWidth - 2 * kMargin);
    std::vector<WrappedLine> wrapped = Wrap(kBoxFace, kBoxTextPixels, request.text, textMax, &lay.lineHeight);
    int textWidth = 0;
    for (WrappedLine& l : wrapped) {
        textWidth = std::max(textWidth, l.width);
        lay.lines.push_back(std::move(l.text));
    }
    int captionWidth = TextWidth(kBoxFace, kBoxCaptionPixels, request.caption);
    int content = std::max({textWidth, buttonsWidth, captionWidth, 260});
    lay.width = std::min(maxWidth, content + 2 * kMargin);
    const int fixed = kCaptionHeight + kMargin + kGap + kButtonHeight + kMargin;
    int fit = std::max(1, (maxHeight - fixed) / lay.lineHeight);
    lay.visibleLines = std::min(static_cast<int>(lay.lines.size()), fit);
    lay.height = fixed + lay.visibleLines * lay.lineHeight;
    lay.captionRect = {0, 0, lay.width, kCaptionHeight};
    lay.textRect = {kMargin, kCaptionHeight + kMargin, lay.width - 2 * kMargin, lay.visibleLines * lay.lineHeight};
    int x = lay.width - kMargin - buttonsWidth, y = lay.height - kMargin - kButtonHeight;
    for (auto& b : lay.buttons) {
        b.rect.x = x;
        b.rect.y = y;
        x += b.rect.w + kButtonGap;
    }
    return lay;
}

void PaintMessageBox(const MessageBoxRequest& request, const MessageBoxLayout& lay, int firstLine, int focused,
                     std::vector<uint32_t>* pixels) {
    pixels->assign(static_cast<size_t>(lay.width) * lay.height, kBackground);
    Canvas c{pixels, lay.width, lay.height};
    c.Fill(lay.captionRect, CaptionColour(request.kind));
    BoxRect captionClip{kMargin, 0, lay.width - 2 * kMargin, kCaptionHeight};
    c.Text(request.caption, kBoxCaptionPixels, kMargin, (kCaptionHeight - kBoxCaptionPixels) / 2 - 2, captionClip,
           kCaptionInk);
    int count = static_cast<int>(lay.lines.size());
    firstLine = std::clamp(firstLine, 0, std::max(0, count - lay.visibleLines));
    for (int i = 0; i < lay.visibleLines && firstLine + i < count; ++i)
        c.Text(lay.lines[firstLine + i], kBoxTextPixels, lay.textRect.x, lay.textRect.y + i * lay.lineHeight,
               lay.textRect, kInk);
    if (count > lay.visibleLines && lay.visibleLines > 0) {
        BoxRect track{lay.width - kMargin / 2 - 2, lay.textRect.y, 4, lay.textRect.h};
        c.Fill(track, kTrack);
        int thumbH = std::max(8, track.h * lay.visibleLines / count);
        int thumbY = track.y + (track.h - thumbH) * firstLine / std::max(1, count - lay.visibleLines);
        c.Fill({track.x, thumbY, track.w, thumbH}, kThumb);
    }
    if (!lay.buttons.empty()) c.Fill({0, lay.buttons[0].rect.y - kGap / 2 - 1, lay.width, 1}, kRule);
    for (int i = 0; i < static_cast<int>(lay.buttons.size()); ++i) {
        const auto& b = lay.buttons[i];
        c.Fill(b.rect, kButtonFace);
        if (i == focused)
            c.Frame(b.rect, 2, kFocusFrame);
        else
            c.Frame(b.rect, 1, kButtonFrame);
        int tw = TextWidth(kBoxFace, kBoxTextPixels, b.label);
        c.Text(b.label, kBoxTextPixels, b.rect.x + (b.rect.w - tw) / 2, b.rect.y + (b.rect.h - lay.lineHeight) / 2,
               b.rect, kInk);
    }
}

namespace {

// 0x00RRGGBB in the visual's own pixel form.
unsigned long PixelValue(const Visual* v, uint32_t rgb) {
    auto place = [](unsigned long mask, unsigned value) -> unsigned long {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        unsigned long range = mask >> shift;
        return ((static_cast<unsigned long>(value) * range + 127) / 255) << shift;
    };
    return place(v->red_mask, (rgb >> 16) & 0xFF) | place(v->green_mask, (rgb >> 8) & 0xFF) |
           place(v->blue_mask, rgb & 0xFF);
}

void FillImage(XImage* image, const Visual* v, const std::vector<uint32_t>& pixels, int w, int h) {
    bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && v->red_mask == 0xFF0000 &&
                  v->green_mask == 0xFF00 && v->blue_mask == 0xFF;
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = &pixels[static_cast<size_t>(y) * w];
        if (direct) {
            std::memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line, row, static_cast<size_t>(w) * 4);
            continue;
        }
        for (int x = 0; x < w; ++x) XPutPixel(image, x, y, PixelValue(v, row[x]));
    }
}

bool HasWindowManager(Display* d, Window root) {
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool present = XGetWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                      &data) == Success &&
                   data && count == 1;
    if (data) XFree(data);
    return present;
}

void SetAtomProperty(Display* d, Window w, const char* name, const char* value) {
    Atom a = XInternAtom(d, value, False);
    XChangeProperty(d, w, XInternAtom(d, name, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&a), 1);
}

}  // namespace

int RunOwnMessageBox(const MessageBoxRequest& request, int closedId) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return -1;
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const int sw = DisplayWidth(d, screen), sh = DisplayHeight(d, screen);
    const MessageBoxLayout lay = LayOutMessageBox(request, sw * 9 / 10, sh * 9 / 10);
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);

    XSetWindowAttributes attrs{};
    attrs.background_pixel = PixelValue(visual, kBackground);
    attrs.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    Window w = XCreateWindow(d, root, (sw - lay.width) / 2, (sh - lay.height) / 2, lay.width, lay.height, 0,
                             CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attrs);
    XStoreName(d, w, request.caption.c_str());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(request.caption.data()),
                    static_cast<int>(request.caption.size()));
    Atom wmDelete = XInternAtom(d, "WM_DELETE_WINDOW", False), protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    XSetWMProtocols(d, w, &wmDelete, 1);
    if (XSizeHints* hints = XAllocSizeHints()) {
        hints->flags = PPosition | PSize | PMinSize | PMaxSize;
        hints->x = (sw - lay.width) / 2;
        hints->y = (sh - lay.height) / 2;
        hints->width = hints->min_width = hints->max_width = lay.width;
        hints->height = hints->min_height = hints->max_height = lay.height;
        XSetWMNormalHints(d, w, hints);
        XFree(hints);
    }
    if (XClassHint* cls = XAllocClassHint()) {
        char name[] = "quillom", klass[] = "Quillom";
        cls->res_name = name;
        cls->res_class = klass;
        XSetClassHint(d, w, cls);
        XFree(cls);
    }
    SetAtomProperty(d, w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    SetAtomProperty(d, w, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
    const bool managed = HasWindowManager(d, root);
    XMapRaised(d, w);

    GC gc = XCreateGC(d, w, 0, nullptr);
    XImage* image = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, lay.width, lay.height,
                                 32, 0);
    if (image) image->data = static_cast<char*>(std::calloc(static_cast<size_t>(image->bytes_per_line), lay.height));
    std::vector<uint32_t> pixels;
    int first = lay.FirstLineAtOpen(), focused = 0, pressed = -1;
    const int lineCount = static_cast<int>(lay.lines.size()), buttonCount = static_cast<int>(lay.buttons.size());
    auto repaint = [&] {
        if (!image || !image->data) return;
        PaintMessageBox(request, lay, first, focused, &pixels);
        FillImage(image, visual, pixels, lay.width, lay.height);
        XPutImage(d, w, gc, image, 0, 0, 0, 0, lay.width, lay.height);
        XFlush(d);
    };
    auto scroll = [&](int by) {
        int to = std::clamp(first + by, 0, std::max(0, lineCount - lay.visibleLines));
        if (to != first) first = to, repaint();
    };
    auto hit = [&](int x, int y) {
        for (int i = 0; i < buttonCount; ++i)
            if (lay.buttons[i].rect.Contains(x, y)) return i;
        return -1;
    };
    auto focusedAnswer = [&] { return buttonCount ? lay.buttons[focused].id : closedId; };

    int result = INT_MIN;
    bool destroyed = false;
    while (result == INT_MIN) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
            case MapNotify:
                if (managed) {
                    // Ask the window manager; setting the focus ourselves could race it.
                    XEvent a{};
                    a.xclient.type = ClientMessage;
                    a.xclient.window = w;
                    a.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
                    a.xclient.format = 32;
                    a.xclient.data.l[0] = 1;
                    a.xclient.data.l[1] = CurrentTime;
                    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &a);
                } else {
                    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
                }
                break;
            case Expose:
                if (e.xexpose.count == 0) repaint();
                break;
            case KeyPress: {
                char text[8] = {};
                KeySym key = NoSymbol;
                int n = XLookupString(&e.xkey, text, sizeof text, &key, nullptr);
                switch (key) {
                    case XK_Return:
                    case XK_KP_Enter:
                    case XK_space: result = focusedAnswer(); break;
                    case XK_Escape: result = closedId; break;
                    case XK_Tab:
                    case XK_Right:
                        if (buttonCount) focused = (focused + 1) % buttonCount, repaint();
                        break;
                    case XK_ISO_Left_Tab:
                    case XK_Left:
                        if (buttonCount) focused = (focused + buttonCount - 1) % buttonCount, repaint();
                        break;
                    case XK_Up: scroll(-1); break;
                    case XK_Down: scroll(1); break;
                    case XK_Prior: scroll(-std::max(1, lay.visibleLines - 1)); break;
                    case XK_Next: scroll(std::max(1, lay.visibleLines - 1)); break;
                    case XK_Home: scroll(-lineCount); break;
                    case XK_End: scroll(lineCount); break;
                    default:
                        if (n == 1) {
                            char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
                            for (const auto& b : lay.buttons)
                                if (b.accelerator && b.accelerator == c) {
                                    result = b.id;
                                    break;
                                }
                        }
                        break;
                }
                break;
            }
            case ButtonPress:
                if (e.xbutton.button == Button1) {
                    pressed = hit(e.xbutton.x, e.xbutton.y);
                    if (pressed >= 0 && pressed != focused) focused = pressed, repaint();
                } else if (e.xbutton.button == Button4) {
                    scroll(-3);
                } else if (e.xbutton.button == Button5) {
                    scroll(3);
                }
                break;
            case ButtonRelease:
                if (e.xbutton.button == Button1) {
                    if (pressed >= 0 && hit(e.xbutton.x, e.xbutton.y) == pressed) result = lay.buttons[pressed].id;
                    pressed = -1;
                }
                break;
            case ClientMessage:
                if (e.xclient.message_type == protocols && static_cast<Atom>(e.xclient.data.l[0]) == wmDelete)
                    result = closedId;
                break;
            case DestroyNotify:
                if (e.xdestroywindow.window == w) destroyed = true, result = closedId;
                break;
            default: break;
        }
    }
    if (image) XDestroyImage(image);  // frees the pixel data too
    XFreeGC(d, gc);
    if (!destroyed) XDestroyWindow(d, w);
    XCloseDisplay(d);
    return result;
}

}  // namespace win32
