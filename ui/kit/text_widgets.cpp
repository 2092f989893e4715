/*
 * Draws and runs the kit's labels, check boxes, radio buttons, framed buttons and icon pictures,
 * and sets the hint of the root widget. Each Reset restores the defaults and registers the
 * callbacks through which painting and clicks arrive. A framed button is a label with a frame
 * painted first; that step also picks the text colour the label step then uses. Clicks on a check
 * or radio label change a bound variable through a pointer, so that variable has to outlive the
 * binding. Pictures keep a texture and a rectangle within it, chosen from an icon sheet's grid,
 * and multiply their colour into each corner.
 */
#include "ui/kit/text_widgets.h"

#include <algorithm>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "app/input/key_table.h"
#include "comms/render/batches.h"
#include "ui/options/option_values.h"
#include "app/services/font_pages.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/text_draw.h"
#include "ui/options/texture_files.h"

namespace ui {

namespace {

float TextWidthOf(const std::string& t) { return float(app::MeasureTextWidth(t.c_str())); }

float TextHeightOf(const std::string& t, int wrap, int fontSize) {
    return WrappedTextHeight(t.c_str(), float(wrap), fontSize);
}

// The width the text drawer lays the text out in: the widest line, or for a
// centred or right-aligned text that wraps, the whole wrap width (the drawer
// places each line inside it).
float LaidOutWidthOf(const std::string& t, int wrap, int align, int fontSize) {
    int limit = wrap;
    // limit goes in as the wrap width and is read afterwards as the width the text was laid out
    // in.
    DrawTextEx(0, 0, t.c_str(), fontSize, 0xFFFFFFFFu, &limit, 0, uint8_t(align), false);
    return float(limit);
}

void DrawText(const std::string& t, float x, float y, int wrap, int align, int fontSize, uint32_t c) {
    DrawInterfaceText(t.c_str(), x, y, wrap, align, fontSize, c);
}

void DrawSkin(const float rect[4], int element, const float uv[4], uint32_t c, int surface, float sx, float sy) {
    DrawSkinElement(rect, element, uv, c, surface, sx, sy);
}

int LoadTex(const char* name) { return LoadTextureFile(name, true, false); }

// The check box states, light and dark, each loaded once.
int CheckersTexture() {
    struct Sheets {
        int dark = -2, light = -2;
    };
    static comms::cRender::RendererCached<Sheets> sheets;
    if (!comms::cRender::GetRenderer()) return -1;
    Sheets& k = sheets.Current();
    const bool dark = IsUiStateBit7Clear();
    int& t = dark ? k.dark : k.light;
    // -2 means not tried yet. Any other result is kept, so a sheet isn't loaded again on every
    // paint.
    if (t == -2) t = LoadTex(dark ? "textures/dark/checkers.tga" : "textures/light/checkers.tga");
    return t;
}

bool LeftDown() { return LeftButtonDown(); }

uint32_t WithAlpha(uint32_t rgbFrom, uint32_t alphaFrom) { return (rgbFrom & 0xFFFFFFu) | (alphaFrom & 0xFF000000u); }

bool Enabled(const BaseWidget& w) { return (w.State & kStateEnabled) != 0; }

}  // namespace

uint32_t ModulateColour(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    // Dividing by 256 rather than 255 keeps each product within its byte but darkens slightly: 255
    // x 255 gives 254, so white times white is 0xFEFEFEFE.
    for (int s = 0; s < 32; s += 8) r |= (((a >> s & 0xFF) * (b >> s & 0xFF)) / 256) << s;
    return r;
}

// ---- TextWidget ----

TextWidget::TextWidget() { TextWidget::Reset(); }

void TextWidget::Reset() {
    BaseWidget::Reset();
    OptionText.clear();
    OwnCheckState = true;
    TextBoxHeight = 0;
    Align = 1;
    VAlign = 1;
    FontSize = 12;
    WrapWidth = 10000;
    TextInset = IconInset = 0;
    RadioGroup = 0;
    TextColour = opt::FontColor1;
    ShadowColour = 0;
    Pressed = false;
    OwnColour = OwnColour2 = false;
    IconCentred = false;
    CheckTarget = nullptr;
    RadioTarget = nullptr;
    RadioValue = 0;
    IconWidth = IconHeight = 0;
    IconOffsetX = IconOffsetY = 0;
    IconTexture = -1;
    IconColour = 0;
    BoxX = BoxY = BoxWidth = BoxHeight = 0;
    BoxElement = 0;
    BoxColour = 0;
    PoolTag = poolOrigin_;
    SetCallback(kEventPaint, NewCallback(this, &TextWidget::PaintText));
    // ClickCheck acts only when Pressed is set, so NotePress is registered ahead of it and returns
    // false to leave the click open for it.
    SetCallback(kEventLeftDown, NewCallback(this, &TextWidget::NotePress));
    SetCallback(kEventLeftDown, NewCallback(this, &TextWidget::ClickCheck));
}

bool TextWidget::NotePress() {
    Pressed = true;
    return false;
}

void TextWidget::SetIcon(int texture, int width, int height) {
    IconTexture = texture;
    IconWidth = width;
    IconHeight = height;
    // A picture given without a tint shows as it is.
    if (IconColour == 0) IconColour = 0xFFFFFFFFu;
}

// The interface unit, the width kept for a scroller; an icon's height when
// that is larger.
int TextWidget::GetCheckSize() const {
    // Without an icon the unit alone counts; IconHeight is used only while a texture is set.
    const int unit = comms::GetScrollerWidth();
    return IconTexture != -1 ? std::max(unit, IconHeight) : unit;
}

int TextWidget::GetTextHeight() const { return int(TextHeightOf(Text, WrapWidth, 12)); }

int TextWidget::GetTextWidth() const {
    int w = int(TextWidthOf(Text));
    // The check cell needs 16 pixels, or the icon's height if larger, plus a gap of 2. A text 50
    // wide with a check and an icon of 20 x 24 comes to 50 + 26 + 22 = 98.
    if (CheckTarget || RadioTarget) w += std::max(16, IconHeight) + 2;
    if (IconTexture != -1) w += IconWidth + 2;
    return w;
}

std::string TextWidget::ShownText() const {
    // A wrap width of 10000 or more stands for a single line, which is cut to fit; anything less
    // wraps, so the whole text is returned.
    if (WrapWidth < 10000) return Text;
    char buffer[256];
    FitTextEnd(Text.c_str(), buffer, sizeof buffer, Width - 2 - TextInset - IconInset);
    return buffer;
}

bool TextWidget::PaintText() {
    // An option text turns the label into a check box on its own state. This is applied on every
    // paint, so it replaces any CheckTarget set from outside.
    if (!OptionText.empty()) {
        RadioGroup = 0;
        CheckTarget = &OwnCheckState;
    }
    // Once the pointer has left, an earlier press no longer counts for ClickCheck.
    if (!IsHovered()) Pressed = false;
    if (Text.empty() && !CheckTarget && !RadioTarget && IconTexture == -1) return false;

    const std::string shown = ShownText();
    float textHeight = TextHeightOf(shown, WrapWidth, FontSize);
    const float textWidth = LaidOutWidthOf(shown, WrapWidth, Align, FontSize);
    // An empty text still gets one line's height, so that a check box or icon without text is
    // placed as if it had one.
    if (textHeight == 0) textHeight = 16;
    const float boxHeight = TextBoxHeight != 0 ? TextBoxHeight : Height;

    float dy = 0;
    if (IconTexture != -1) dy = (IconHeight - textHeight) / 2;
    // Centring on the icon survives only when VAlign is neither 1 nor 2. For a box 30 high and a
    // text of 16 this gives 6.5.
    if (VAlign == 1) dy = (boxHeight - textHeight - 1) / 2;
    else if (VAlign == 2) dy = boxHeight - textHeight;

    float offset = 0;
    if (CheckTarget || RadioTarget) {
        // Cells 0 and 1 are the clear and set check box, 2 and 3 the same for radio buttons.
        // CheckTarget wins when both targets are bound, and a check target in a radio group is
        // drawn as a radio button.
        int cell = CheckTarget ? (*CheckTarget ? 1 : 0) : (*RadioTarget == RadioValue ? 1 : 0);
        if (RadioGroup != 0 || RadioTarget) cell += 2;
        DrawIconCellAt(ScreenX, dy + ScreenY + textHeight / 2 - 8, CheckersTexture(), 16, cell, 0xFFFFFFFFu);
        // Only the 16 pixels of the check cell get cursor 0; elsewhere the widget goes back to -1.
        Cursor = IsHovered() && float(Input().MouseX) < ScreenX + 16 ? 0 : -1;
        offset = 16;
    }

    if (BoxElement != 0 && BoxWidth > 0 && BoxColour != 0) {
        const float rect[4] = {ScreenX + BoxX, ScreenY + BoxY, BoxWidth, BoxHeight};
        const float uv[4] = {0, 0, 1, 1};
        DrawSkin(rect, BoxElement, uv, BoxColour, -1, 1, 1);
    }

    if (IconTexture != -1) {
        const float x = IconCentred ? float(int((Width - IconWidth) / 2)) + ScreenX + IconOffsetX
                                    : IconInset + ScreenX + offset + IconOffsetX;
        const int tex[3] = {IconTexture, -1, -1};
        const float rect[4] = {x, ScreenY + IconOffsetY, float(IconWidth), float(IconHeight)};
        const float uv[4] = {0, 0, 1, 1};
        const uint32_t c[4] = {IconColour, IconColour, IconColour, IconColour};
        DrawShaderQuad(HudSmoothShader(), tex, rect, uv, c);
        // With VAlign 2 the text sits at the bottom of the box, so the icon takes no room beside
        // it.
        if (VAlign != 2) offset += IconWidth;
    }

    // A wrap width the text drawer takes as its line width (1..1999) has the
    // drawer centre each line in it; centring here as well would push the
    // text off to the right.
    const bool drawerCentres = WrapWidth >= 1 && WrapWidth <= 1999;
    if (Align != 0) {
        // What stands before the text is added to the centring: a check cell of 16, a width of 100
        // and a text of 40 put the text at 16 + 30 = 46. The cast keeps the offset on a whole
        // pixel.
        if (!drawerCentres) offset = float(int(offset + (Width - IconInset - TextInset - textWidth) / 2));
    } else {
        offset += 4;
    }

    const float x = offset + ScreenX + TextInset, y = dy + ScreenY - 1;
    // Drawn first, one pixel to the left and one down, so that the text covers it.
    if (ShadowColour != 0) DrawText(shown, x - 1, y + 1, WrapWidth, Align, FontSize, ShadowColour);
    // Either own-colour flag makes the text use TextColour exactly as stored; PaintFrame sets
    // OwnColour2 for this after choosing a colour.
    const uint32_t colour = (OwnColour || OwnColour2) ? TextColour : TextColourWithAlpha(TextColour);
    DrawText(shown, x, y, WrapWidth, Align, FontSize, colour);

    // The shortcut goes at the right end, and only for a left-aligned text without an icon that
    // leaves more than 30 pixels free, so the two don't run into each other.
    if (Align == 0 && !Text.empty() && IconTexture == -1 && Width - textWidth > 30 && HotKey != 0) {
        const std::string key = app::FormatHotKeyBracketed(HotKey, (Flags2 & kFlag2HotKeyCtrl) != 0,
                                                           (Flags & kFlagHotKeyAlt) != 0,
                                                           (Flags & kFlagHotKeyShift) != 0);
        if (!key.empty()) {
            const float kx = ScreenX + TextInset + (Width - IconInset - TextInset) - TextWidthOf(key) - 1;
            DrawText(key, kx, dy + ScreenY, WrapWidth, Align, 12, TextColourWithAlpha(TextColour));
        }
    }

    app::RestoreDefaultRenderState();
    return false;
}

bool TextWidget::ClickCheck() {
    if ((!CheckTarget && !RadioTarget) || !Pressed) return false;
    if (CheckTarget) *CheckTarget = !*CheckTarget;
    else *RadioTarget = RadioValue;
    // The event goes out before the rest of the radio group is cleared, so a handler that reads
    // the group can still find the earlier choice set.
    SendEvent(kEventValueChanged);
    ClearViewPress();
    if (RadioGroup != 0) {
        if (BaseWidget* parent = GetParentWidget()) {
            for (BaseWidget* c : parent->Children) {
                if (c == this || !c) continue;
                const uint32_t type = c->GetWidgetTypeId();
                // The type check is what makes the cast below valid: children of other types have
                // no RadioGroup to read. A new class derived from TextWidget with its own type id
                // would have to be added here to take part in a group.
                if (type != kTypeTextWidget && type != kTypeFrameWidget) continue;
                auto* t = static_cast<TextWidget*>(c);
                // Buttons bound through RadioTarget need no clearing, since storing one's value in
                // a shared integer unsets the others.
                if (t->RadioGroup == RadioGroup && t->CheckTarget) *t->CheckTarget = false;
            }
        }
    }
    return true;
}

// ---- FrameWidget ----

FrameWidget::FrameWidget() { FrameWidget::Reset(); }

void FrameWidget::Reset() {
    TextWidget::Reset();
    FrameTexture = -1;
    PlainButton = Selected = AutoColours = false;
    UvX = UvY = 0;
    UvW = UvH = 1;
    Surface = -1;
    ScaleX = ScaleY = 1;
    HoverColour = 0;
    Colour = opt::InterfaceColor1;
    Cursor = 0;
    OwnColour = false;
    // TextWidget::Reset has already registered its paint step. It is removed and added again after
    // PaintFrame, so the frame lies under the text and the text colour is chosen before it is
    // used.
    RemoveCallbacks(kEventPaint);
    SetCallback(kEventPaint, NewCallback(this, &FrameWidget::PaintFrame));
    SetCallback(kEventPaint, NewCallback(static_cast<TextWidget*>(this), &TextWidget::PaintText));
    SetCallback(kEventLeftDown, NewCallback(this, &FrameWidget::TakePress));
    SetCallback(kEventLeftDown, NewCallback(this, &FrameWidget::ConsumeEvent));
    SetCallback(kEventRightDown, NewCallback(this, &FrameWidget::RightButtonTaken));
    SetCallback(kEventRightUp, NewCallback(this, &FrameWidget::RightButtonTaken));
}

bool FrameWidget::TakePress() {
    // The click inside the frame: the view's press is cleared and, unless a
    // shape is being drawn, the tools' pen goes up (a tool must not go on
    // with a stroke under a button); inside a dock space the press is left
    // to the dock's own handling.
    ClickInside();
    return !IsInDockSpace();
}

// The lowest bit of Colour doubles as a switch: a frame coloured 0xFF202021 takes right clicks,
// one coloured 0xFF202020 lets them pass, and a plain button never takes them.
bool FrameWidget::RightButtonTaken() { return (Colour & 1) != 0 && !PlainButton; }

bool FrameWidget::PaintFrame() {
    uint32_t f = Colour;
    const bool hovered = IsHovered(), enabled = Enabled(*this);
    // Colours come from one of three schemes: automatic ones by state, where hovering beats
    // selection; the hover scheme when HoverColour is set; otherwise Colour as it is. The
    // automatic scheme clears HoverColour and takes over TextColour on every paint, so values set
    // by a caller don't last.
    if (AutoColours) {
        HoverColour = 0;
        OwnColour = OwnColour2 = true;
        if (hovered && enabled) {
            const bool down = LeftDown();
            f = down ? opt::ButtonDownColor : opt::ButtonMOverColor;
            TextColour = down ? opt::FontColor1 : opt::FontHighlightColor1;
        } else if (Selected && enabled) {
            f = opt::HighlightColor1;
            TextColour = opt::FontHighlightColor1;
        } else if (!enabled) {
            // Keeping only the top alpha bit dims a disabled button: 0xFF becomes 0x80. An alpha
            // below 0x80 becomes 0, and the frame isn't drawn at all.
            f = WithAlpha(opt::ButtonsColor1, Colour & 0x80000000u);
            TextColour = WithAlpha(opt::FontColor1, opt::FontColor1 & 0x80000000u);
        } else {
            f = WithAlpha(opt::ButtonsColor1, Colour);
            TextColour = opt::FontColor1;
        }
    } else if (HoverColour != 0) {
        if (OwnColour) {
            f = hovered ? HoverColour : Colour;
        } else if (hovered && !Selected) {
            // The shade comes from the options and only the alpha from HoverColour, unless the
            // as-is flag asks for the whole colour. A selected frame skips this branch and keeps
            // its highlight while hovered.
            f = WithAlpha(LeftDown() ? opt::ButtonDownColor : opt::ButtonMOverColor, HoverColour);
            TextColour = opt::FontHighlightColor1;
            OwnColour2 = true;
            if (State2 & kState2HoverColourAsIs) f = HoverColour;
        } else {
            f = WithAlpha(Selected ? opt::HighlightColor1 : opt::ButtonsColor1, Colour);
            TextColour = Selected ? opt::FontHighlightColor1 : opt::FontColor1;
            OwnColour2 = true;
            if (State2 & kState2HoverColourAsIs) f = Colour;
        }
    }
    // A text button with no texture of its own switches to surface -2. The choice is stored, so it
    // stays after the text is emptied, until Surface is set again.
    if (Surface == -1 && !Text.empty() && !PlainButton && FrameTexture == -1) Surface = -2;
    // Below this value the alpha byte is 0: nothing would show, so neither the frame nor its hint
    // occluder is added.
    if (f >= 0x01000000u) {
        const float rect[4] = {ScreenX, ScreenY, Width, Height};
        const float uv[4] = {UvX, UvY, UvW, UvH};
        DrawSkin(rect, PlainButton ? -2 : FrameTexture, uv, f, Surface, ScaleX, ScaleY);
        const BaseWidget* parent = GetParentWidget();
        if (!PlainButton && (hovered || (parent && parent->IsHovered())))
            AddHintOccluder(rect);
    }
    return false;
}

// ---- DrawTexRect ----

DrawTexRect::DrawTexRect() { DrawTexRect::Reset(); }

DrawTexRect::DrawTexRect(int texture, int cell, int columns, int rows) : DrawTexRect() {
    Colour = 0xFFFFFFFFu;
    SetIcon(texture, cell, columns, rows);
}

DrawTexRect::DrawTexRect(const char* fileName, int cell, int columns, int rows) : DrawTexRect() {
    Colour = 0xFFFFFFFFu;
    const char* name = fileName ? fileName : "";
    // The loaded handle as it is: a file that failed to load shows nothing
    // rather than a cell of a built-in sheet.
    PointAt(LoadTex(name), cell, columns, rows);
    if (!InterfaceIconSheetName().empty() && InterfaceIconSheetName() == name) SizeCap = 32;
}

void DrawTexRect::Reset() {
    BaseWidget::Reset();
    Uv[0] = Uv[1] = 0;
    Uv[2] = Uv[3] = 1;
    for (int& t : Textures) t = -1;
    Shader = HudSmoothShader();
    DefaultInterfaceTexture();
    for (uint32_t& c : CornerColours) c = 0xFFFFFFFFu;
    Flag = Square = false;
    SizeCap = 0;
    SetCallback(kEventPaint, NewCallback(this, &DrawTexRect::Paint));
}

float* DrawTexRect::SetIcon(int texture, int cell, int columns, int rows) {
    // 0 and -1 name built-in sheets, so the caller's columns and rows are replaced by the sheet's
    // own grid; the cell number is kept.
    if (texture == 0 || texture == -1) {
        const IconSheet sheet = texture == 0 ? GetBaseIconSheetGrid() : GetDefaultIconSheet();
        if (texture == 0) SizeCap = 32;
        texture = sheet.texture;
        columns = sheet.columns;
        rows = sheet.rows;
    }
    return PointAt(texture, cell, columns, rows);
}

float* DrawTexRect::PointAt(int texture, int cell, int columns, int rows) {
    // Every negative handle is stored as -1, the one value Paint tests for before drawing.
    Textures[0] = texture < 0 ? -1 : texture;
    if (texture < 0) return nullptr;
    // Without a usable grid the texture changes but the rectangle stays as it was. The returned
    // pointer is to the widget's own Uv, so writing through it changes what is drawn.
    if (columns <= 0 || rows <= 0) return Uv;
    const IconRect r = IconCellRect(cell, columns, rows);
    Uv[0] = r.u;
    Uv[1] = r.v;
    Uv[2] = r.w;
    Uv[3] = r.h;
    return Uv;
}

void DrawTexRect::SetIconByCellSize(int texture, int cell, int cellWidth, int cellHeight) {
    if (cellWidth <= 0 || cellHeight <= 0) return;
    int w = 0, h = 0, d = 0;
    if (!::hooks::TextureSize(texture, &w, &h, &d)) return;
    // Integer division ignores a partial cell at the edge: a sheet 256 wide with cells of 30 has 8
    // columns. A sheet smaller than one cell gives 0, and PointAt then leaves the rectangle alone.
    if (w > 0 && h > 0) SetIcon(texture, cell, w / cellWidth, h / cellHeight);
}

bool DrawTexRect::Paint() {
    if (Textures[0] == -1) return false;
    float x = ScreenX, y = ScreenY, w = Width, h = Height;
    // The square takes the longer side and grows from the top left corner. This comes before the
    // cap, so 48 x 20 becomes 48 x 48 and, capped at 32, is drawn 8 pixels in from both edges.
    if (Square) w = h = std::max(w, h);
    if (SizeCap > 0) {
        const float cap = float(SizeCap);
        if (w > cap) { x += float(int((w - cap) / 2)); w = cap; }
        if (h > cap) { y += float(int((h - cap) / 2)); h = cap; }
    }
    const int tex[3] = {Textures[0], Textures[1], Textures[2]};
    const float rect[4] = {x, y, w, h};
    uint32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = ModulateColour(Colour, CornerColours[i]);
    DrawShaderQuad(Shader, tex, rect, Uv, c);
    return false;
}

// ---- hint root ----

void SetHintRootText(const char* key) {
    BaseWidget* root = HintRoot();
    if (!root) return;
    // Kept so that the end of the function can tell whether the hint on screen was the root's own.
    const std::string before = root->Hint;
    if (!key || !*key) {
        root->Hint.clear();
    } else if (key[0] == '#') {
        root->Hint = key + 1;
    } else {
        // A leading '#' above marks literal text, so "#Save" shows "Save". Other keys are looked
        // up, and one without a translation is shown as it stands.
        const char* t = GetLocalizedText(key);
        root->Hint = t ? t : key;
    }
    // While the pointer rests over the view the hint shown is the root's
    // own: it follows the new text without waiting for the pointer to move.
    InputState& in = Input();
    // A hint that belongs to another widget differs from the old root text and is left alone.
    // Texts shorter than three characters blank the shown hint, though the root still stores them.
    if (root->Hint != before && !before.empty() && in.Hint == before)
        in.Hint = root->Hint.size() < 3 ? std::string() : root->Hint;
}

}  // namespace ui
