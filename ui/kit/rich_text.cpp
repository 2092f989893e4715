/*
 * Walks one line of marked-up text and either measures it, draws it, or steps through it without
 * drawing. LayoutRichTextLine builds a LineWalk for a single call; whatever must outlast the line
 * lives in the RichTextState it is given. Pass 0 has to come first: it finds where the line ends
 * and how far its blanks may stretch, and the other passes stop and space by those results. Walk
 * handles plain characters itself and hands each brace group to Tag and Apply, which change
 * colours or state or place icons, pictures and side boxes.
 */
#include "ui/kit/rich_text.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/services/char_decoding.h"
#include "app/services/font_pages.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"
#include "ui/options/texture_files.h"

namespace ui {

namespace {

// Both buffers have the size of the name arrays in RichTextState, so a terminated name from there
// fits without a length check.
char gHovered[kRichLinkNameSize];
char gClicked[kRichLinkNameSize];

// Cuts the name to 255 characters and terminates it, which the later strcpy calls rely on.
void CopyName(char* out, const std::string& s) {
    const size_t n = std::min(s.size(), size_t(kRichLinkNameSize - 1));
    s.copy(out, n);
    out[n] = 0;
}

// Reading stops at the first character that is not a hex digit, and text without digits gives 0.
uint32_t Hex(const std::string& s) { return uint32_t(std::strtoul(s.c_str(), nullptr, 16)); }
int Number(const std::string& s) {
    // strtol saturates on overflow; the clamp then matters where long is 64 bits wide, so that the
    // cast to int keeps the sign and size.
    const long n = std::strtol(s.c_str(), nullptr, 10);
    return int(std::clamp(n, long(INT32_MIN), long(INT32_MAX)));
}

constexpr int kMaxLineShift = 100000;

// The words of a tag after its keyword, split at blanks.
std::string Word(const std::string& s, size_t* from) {
    // Leaves *from on the blank behind the word, or at the end of the string, where a further call
    // returns an empty word.
    size_t i = *from;
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    *from = j;
    return s.substr(i, j - i);
}

// rfind with start 0 can match only at index 0, so the rest of the string is not searched.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

int LoadTexture(const std::string& name) { return LoadTextureFile(name.c_str(), true, false); }

// Chosen by the text colour on first use.
int IconAtlas() {
    static comms::cRender::RendererCached<int> atlas;
    return atlas.Get([] {
        return LoadTexture(IsUiStateBit7Clear() ? "textures/dark/Icons16.tga" : "textures/light/Icons16.tga");
    });
}

// A texture drawn over (x, top, w, h) with the texture rectangle uv (u, v,
// width, height) through the screen shader, flushed at once.
void DrawPicture(int texture, float x, float top, float w, float h, const float uv[4], uint32_t colour) {
    if (texture < 0) return;
    const int tex[3] = {texture, -1, -1};
    const float rect[4] = {x, top, w, h};
    const uint32_t c[4] = {colour, colour, colour, colour};
    DrawShaderQuad(HudSmoothShader(), tex, rect, uv, c);
}

// Characters that may hang over the wrap width.
bool MayHang(uint16_t c) { return c < 128 && c != 0 && std::strchr(".!,?%:'\")+-=@", int(c)) != nullptr; }

bool IsLower(uint16_t c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(uint16_t c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(uint16_t c) { return c >= '0' && c <= '9'; }

// A break may come before c, after p (both one-byte characters).
bool BreakBefore(uint16_t p, uint16_t c) {
    // "fooBar" may break before the B, and "page12" before the 1 but not between the digits.
    if (IsLower(p) && IsUpper(c)) return true;
    if (IsDigit(c) && !IsDigit(p)) return true;
    // The range from ')' to '/' takes in ) * + , - . and /, so "a/b" may break after the slash.
    if (p == '!' || p == '#' || p == '%' || p == '&' || (p >= ')' && p <= '/') || p == ':' || p == ';') return true;
    if (p == '=' || p == '>' || p == '?' || p == '@' || (p >= '\\' && p <= '`') || p == '|' || p == '}' ||
        p == '~' || p == 127)
        return true;
    return c == '\t' || c == '$' || c == '(' || c == '<' || c == '[' || c == '{';
}

// One walk over one line. The private flags start afresh with each object, while position, colours
// and boxes are read from and written to the shared state.
class LineWalk {
public:
    LineWalk(RichTextState& s, int pass) : s_(s), pass_(pass) {}

    bool Run() {
        // Passes 1 and 2 keep these values, because lineEnd and the heights found by pass 0 tell
        // them where to stop and how to place things.
        if (pass_ == 0) {
            s_.breakPosition = -1;
            s_.breakAdvance = s_.breakCount = 0;
            s_.tallest = s_.extraHeight = s_.addedHeight = 0;
            s_.characterCount = 0;
            s_.descent = 0;
            s_.lineEnd = kRichUnknownLineEnd;
        }
        s_.advance = 0;
        s_.blankCount = 0;
        const bool ended = Walk();
        // Has to follow Walk, since the stretch is worked out from the final advance and blank
        // count.
        if (pass_ == 0) FinishMeasure();
        return ended;
    }

private:
    bool Walk() {
        const char* t = s_.text;
        int pos = s_.lineStart;
        bool first = true, inQuotes = false;
        uint16_t previous = 0;
        float stretch = 0;
        for (;;) {
            // Tested before lineEnd, so a line that stops exactly at the end of the text reports
            // true and not false.
            if (t[pos] == 0) {
                s_.lineEnd = pos;
                return true;
            }
            if (pos >= s_.lineEnd) return false;
            if (t[pos] == '{' && !inQuotes) {
                pos = Tag(pos);
                // A dy tag closes the line. Pass 0 stores the position behind the tag, so the next
                // line does not read it again.
                if (endAfterTag_) {
                    if (pass_ == 0) s_.lineEnd = pos;
                    return t[pos] == 0;
                }
                continue;
            }
            // first stays true while leading blanks are skipped, so firstSeen_ is what makes the
            // side boxes count once. The tags before the first character have been applied by now,
            // which lets a box narrow the line that opens it. wrapWidth is lowered in the state
            // itself and nothing in this class raises it again.
            if (first && !firstSeen_) {
                firstSeen_ = true;
                if (s_.leftBox.width > 0 && s_.y < s_.leftBox.bottom) s_.advance = s_.leftBox.width;
                if (s_.rightBox.width > 0 && s_.y < s_.rightBox.bottom) s_.wrapWidth -= s_.rightBox.width;
            }
            if (pass_ == 1 && s_.inLink) {
                // Matching by name as well as by index lights up separate links that share a name.
                // HoverTest runs further down, so a newly found hover colours the characters after
                // the one under the pointer.
                const bool hovered = s_.linkCounter == s_.hoveredLinkIndex ||
                                     (s_.hoveredLinkName[0] && std::strcmp(s_.linkName, s_.hoveredLinkName) == 0);
                if (hovered) {
                    s_.colour = s_.linkColour;
                    if (ButtonHeld()) std::strcpy(gClicked, s_.hoveredLinkName);
                }
            }
            // Leading blanks take no width and are not counted. A line broken at a blank starts
            // the next one on that same blank, and here it disappears.
            if (first && t[pos] == ' ') {
                ++pos;
                continue;
            }
            int length = 1;
            const uint16_t code = app::DecodeInterfaceChar(t + pos, &length);
            const int adv = GetCharAdvance(t + pos, &length);
            if (code == '"') inQuotes = !inQuotes;
            if (pass_ == 1 && s_.inLink) HoverTest(adv);
            const bool lineBreakChar = code == '\n' || code == '\r';
            // The test on first guarantees at least one character per line, however narrow the
            // width, so the text keeps moving forward. Closing punctuation may run past the edge
            // instead of starting a line.
            if (pass_ == 0 && !lineBreakChar && s_.advance + adv > s_.wrapWidth && !MayHang(code) && !first) {
                // Returns to the last break opportunity with the measures saved there. With cells
                // 10 wide and a width of 100, "aaaa bbbbbbbb" overflows at position 10 and ends at
                // 4 with advance 40. Without an opportunity the word is cut where it overflows.
                if (s_.breakPosition > s_.lineStart) {
                    s_.lineEnd = s_.breakPosition;
                    s_.advance = s_.breakAdvance;
                    s_.characterCount = s_.breakCount;
                    s_.blankCount = breakBlanks_;
                } else {
                    s_.lineEnd = pos;
                }
                return false;
            }
            if (lineBreakChar) {
                int end = pos + 1;
                // A carriage return and line feed pair ends one line, not two.
                if (code == '\r' && t[end] == '\n') ++end;
                if (pass_ == 0) s_.lineEnd = end;
                return false;
            }
            const bool plainByte = app::EncodingMode == app::kEncodingPlain && length == 1;
            // Blanks are opportunities in every encoding; the finer rules apply only to one-byte
            // characters of the plain encoding. The values are saved before the blank is counted,
            // so a blank at the break adds neither width nor stretch.
            if (pass_ == 0 && !first && (code == ' ' || (plainByte && BreakBefore(previous, code)))) {
                s_.breakPosition = pos;
                s_.breakAdvance = s_.advance;
                s_.breakCount = s_.characterCount;
                breakBlanks_ = s_.blankCount;
            }
            if (code == ' ') ++s_.blankCount;
            if (pass_ == 1 && code != ' ') app::DrawGlyph(s_.x + s_.advance, s_.y - kRichLineHeight, s_.colour, code);
            s_.tallest = std::max(s_.tallest, kRichLineHeight);
            s_.extraHeight = std::max(s_.extraHeight, kRichLineHeight + s_.addedHeight);
            s_.descent = std::max(s_.descent, kRichLineHeight / 8);
            if (pass_ != 0 && code == ' ') s_.advance += s_.blankStretch;
            s_.advance += adv;
            if (pass_ == 0) {
                ++s_.characterCount;
            } else {
                // Collects fractions of a pixel: a characterStretch of 0.25 widens the line by one
                // pixel after every fourth character.
                stretch += s_.characterStretch;
                while (stretch >= 1) {
                    ++s_.advance;
                    stretch -= 1;
                }
            }
            previous = code;
            first = false;
            pos += length;
        }
    }

    void FinishMeasure() {
        s_.characterStretch = 0;
        s_.blankStretch = 0;
        // The search covers the whole text, so one link tag anywhere turns the blank stretch off
        // for every line. Needing two blanks also keeps the divisor above zero.
        if (!std::strstr(s_.text, "{R") && s_.blankCount > 1) {
            // A width of 300, an advance of 282 and 6 blanks give 3 pixels per blank. At an
            // advance of 200 the result would be 16, over the limit of 5, so a short line stays
            // unstretched.
            const int stretch = (s_.wrapWidth - s_.advance) / s_.blankCount;
            s_.blankStretch = stretch > 5 || stretch < 0 ? 0 : stretch;
        }
    }

    static bool ButtonHeld() { return LeftButtonDown() || Input().RightHeld || Input().MiddleHeld; }

    void HoverTest(int adv) {
        const int left = s_.x + s_.advance, right = left + adv;
        const int px = Input().MouseX, py = Input().MouseY;
        // The left edge is excluded and the right one included, so neighbouring characters do not
        // both claim the pointer.
        if (px > left && px <= right && py > s_.y - kRichLineHeight && py < s_.y) {
            s_.hoveredLinkIndex = s_.linkCounter;
            // The name is copied because the next link tag overwrites linkName.
            std::strcpy(s_.hoveredLinkName, s_.linkName);
            s_.hoveredLinkFound = true;
        }
    }

    // The tag that opens at pos; the position behind it.
    int Tag(int pos) {
        const char* t = s_.text;
        int depth = 0, i = pos;
        for (; t[i]; ++i) {
            if (t[i] == '{') ++depth;
            else if (t[i] == '}' && --depth == 0) break;
        }
        // For "{a{b}c}x" the body is "a{b}c" and the result is the position of x. An unclosed tag
        // swallows the rest of the text. A body beyond 2040 characters is cut, but the walk still
        // skips the whole tag.
        const int bodyEnd = i;  // the closing brace, or the end of the text
        const int end = t[i] ? i + 1 : i;
        const int length = std::min(bodyEnd - pos - 1, kRichMaxTagLength);
        Apply(std::string(t + pos + 1, size_t(std::max(0, length))));
        return end;
    }

    void PushColour() {
        // A full stack drops the push; the caller still sets its new colour.
        if (s_.stackDepth < kRichColourStackSize) s_.colourStack[s_.stackDepth++] = s_.colour;
    }

    // Tags that match nothing produce no output. Colour, font and alignment changes take effect in
    // every pass and are not rolled back here.
    void Apply(const std::string& tag) {
        if (StartsWith(tag, "dy")) {
            // extraHeight is reset only by pass 0, so adding in later passes would count the
            // pixels again.
            if (pass_ == 0) {
                // Bounded, so that the heights of many lines still add up.
                const int n = std::clamp(Number(tag.substr(2)), -kMaxLineShift, kMaxLineShift);
                s_.addedHeight += n;
                s_.extraHeight += n;
            }
            // Set in every pass, so that drawing stops at the same place as measuring.
            endAfterTag_ = true;
            return;
        }
        if (StartsWith(tag, "ico")) return Icon(Number(tag.substr(3)));
        if (StartsWith(tag, "picY ")) {
            size_t at = 5;
            const int h = Number(Word(tag, &at));
            while (at < tag.size() && tag[at] == ' ') ++at;
            // The rest of the tag is the file name, blanks included.
            return Picture(LoadTexture(tag.substr(at)), -1, h);
        }
        if (StartsWith(tag, "tex ")) {
            size_t at = 4;
            // The declarators are evaluated from left to right, so w takes the first word and h
            // the second.
            const int w = Number(Word(tag, &at)), h = Number(Word(tag, &at));
            return Picture(Number(Word(tag, &at)), w, h);
        }
        if (StartsWith(tag, "imgt ")) return Picture(Number(tag.substr(5)), 0, 0);
        if (StartsWith(tag, "img ")) return Picture(LoadTexture(tag.substr(4)), 0, 0);
        if (tag.size() >= 7 && tag.compare(1, 5, "frame") == 0 && std::strchr("lLrR", tag[0])) return SideBox(tag);
        if (tag == "C") {
            // An empty stack falls back to the base colour, which also undoes the colour of a
            // hovered link, as links push nothing.
            s_.colour = s_.stackDepth > 0 ? s_.colourStack[--s_.stackDepth] : s_.baseColour;
            s_.inLink = false;
            return;
        }
        if (tag.size() >= 2 && tag[0] == 'C' && tag[1] == ' ') {
            PushColour();
            s_.colour = Hex(tag.substr(2));
            return;
        }
        if (tag.size() == 2 && tag[0] == 'C') {
            // Pushed even for an unknown letter, so that the closing {C} still has its own entry
            // to pop.
            PushColour();
            switch (tag[1]) {
                case 'B': s_.colour = 0xFF0000FFu; break;
                case 'R':
                case 'D': s_.colour = 0xFFFF0000u; break;
                case 'N': s_.colour = 0xFF502515u; break;
                case 'W': s_.colour = 0xFFFFFFFFu; break;
                case 'Y': s_.colour = 0xFFFFFF00u; break;
                case 'G': s_.colour = 0xFF00FF00u; break;
                default: break;
            }
            return;
        }
        if (tag == "F") {
            s_.fontSize = s_.baseFontSize;
            s_.colour = s_.baseColour;
            return;
        }
        if (tag.size() > 1 && tag[0] == 'F' && IsDigit(uint16_t(tag[1]))) {
            s_.fontSize = Number(tag.substr(1));
            return;
        }
        if (tag.size() == 2 && tag[0] == 'A') {
            if (tag[1] == 'C') s_.alignment = 1;
            else if (tag[1] == 'R') s_.alignment = 2;
            else if (tag[1] == 'L') s_.alignment = 0;
        } else if (tag == "A") {
            s_.alignment = s_.baseAlignment;
        } else if (tag.size() >= 2 && tag[0] == 'R' && tag[1] == ' ') {
            Link(tag);
        }
    }

    void Link(const std::string& tag) {
        size_t at = 1;
        // From "R FF0000FF shop item 3" the colour is FF0000FF and the name "shop item 3": only
        // one blank after the colour is dropped.
        s_.linkColour = Hex(Word(tag, &at));
        if (at < tag.size()) ++at;  // the second blank
        CopyName(s_.linkName, at < tag.size() ? tag.substr(at) : std::string());
        ++s_.linkCounter;
        s_.inLink = true;
    }

    void Icon(int cell) {
        const int atlas = IconAtlas();
        if (pass_ == 1 && atlas >= 0) {
            // Centres the icon on the tallest element so far. With y 100 and tallest 32 the top is
            // 76, so the icon covers 76 to 92 within 68 to 100.
            const int top = s_.y - s_.tallest - (16 - s_.tallest) / 2;
            DrawIconCellAt(float(s_.x + s_.advance), float(top), atlas, 16, cell, s_.colour);
        }
        // Advances even without an atlas or outside the draw pass, so measured and drawn widths
        // agree.
        s_.advance += 16;
    }

    // w 0: the texture's own size; w -1: scaled to height h.
    void Picture(int texture, int w, int h) {
        // A picture that cannot be drawn takes no room in any pass.
        if (texture < 0 || !comms::cRender::GetRenderer()) return;
        const int tw = comms::cRender::GetTextureWidth(texture), th = comms::cRender::GetTextureHeight(texture);
        if (tw <= 0 || th <= 0) return;
        if (w == 0) {
            w = tw;
            h = th;
        } else if (w < 0) {
            // The product is formed in 64 bits so it cannot overflow; a 512 by 256 texture at
            // height 32 becomes 64 wide.
            w = int(int64_t(tw) * h / th);
        }
        if (w <= 0 || h <= 0) return;
        comms::RenderSystem::FlushAll();
        s_.tallest = std::max(s_.tallest, h);
        s_.extraHeight = std::max(s_.extraHeight, h + s_.addedHeight);
        if (pass_ == 1) {
            const float uv[4] = {0, 0, 1, 1};
            DrawPicture(texture, float(s_.x + s_.advance), float(s_.y - h), float(w), float(h), uv, 0xFFFFFFFFu);
        }
        s_.advance += w;
    }

    void SideBox(const std::string& tag) {
        const bool left = tag[0] == 'l' || tag[0] == 'L';
        const bool toEnd = tag[0] == 'L' || tag[0] == 'R';
        // Skips the side letter, "frame" and the one character after it, whatever that is.
        const std::string body = tag.substr(7);
        int width = s_.wrapWidth;
        const int h = DrawTextEx(0, 0, body.c_str(), s_.fontSize, s_.colour, &width, 0, 0, false);
        RichSideBox& box = left ? s_.leftBox : s_.rightBox;
        box.top = s_.y;
        // With y 100 and a text height of 40 the box ends at 148, and lines with a smaller y make
        // room for it.
        box.bottom = toEnd ? kRichUnknownLineEnd : s_.y + h + 8;
        box.width = width;
        // Boxes that run to the end are left out, as their placeholder bottom of 1000000 would
        // otherwise become the lowest mark.
        if (!toEnd) s_.lowestMark = std::max(s_.lowestMark, box.bottom);
        if (pass_ == 1) {
            const int bx = left ? s_.x : s_.x + s_.wrapWidth - width;
            int limit = width;
            DrawTextEx(bx, s_.y - kRichLineHeight, body.c_str(), s_.fontSize, s_.colour, &limit, 0, 0, true);
        }
    }

    RichTextState& s_;
    const int pass_;
    bool endAfterTag_ = false;
    bool firstSeen_ = false;
    int breakBlanks_ = 0;  // the blanks before the last break opportunity
};

}  // namespace

bool LayoutRichTextLine(RichTextState& state, int pass) {
    // A null text counts as finished, so a loop over lines stops at once.
    if (!state.text) return true;
    return LineWalk(state, pass).Run();
}

// Both functions hand out the buffer itself. A clicked name stays until another click or the
// caller overwrites it.
char* HoveredLinkName() { return gHovered; }
char* ClickedLinkName() { return gClicked; }

}  // namespace ui
