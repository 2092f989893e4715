/*
 * Draws one interface element by cutting a small skin texture into nine pieces and queueing them
 * as quads that also carry coordinates into a second, overlay texture. A call to DrawSkinElement
 * resolves the overlay, then the skin and its brightness factor, binds both to the skin shader,
 * and queues the centre, the corners and the tiled edges, all through DrawSkinPiece. Textures and
 * the shader are loaded on first use and kept per renderer in Slots. The overlay rectangle is
 * shared through a global that DrawSkinElement sets before it queues pieces, so DrawSkinPiece
 * depends on the latest element. Queued quads must be flushed before shader or textures change,
 * which fixes the order of the steps.
 */
#include "ui/kit/skin_draw.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/vertexformat.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"

namespace ui {

namespace {

constexpr int kFirstKind = -39;
constexpr int kKindCount = 39;
// Marks a slot whose load has not been attempted. A failed load leaves another negative value in
// the slot, so the file is not looked for again at each draw.
constexpr int kUntried = -2;

struct SkinKind {
    const char* file;       // null: none
    bool darkOrLight;       // the file lies under "textures/dark/" or "textures/light/"
    // The fallback's handle is stored in the missing file's own slot, so the choice is made once
    // per renderer.
    int fallback;           // 0 nothing drawn, 1 standard button, 2 "undocked" then standard button
    // A pointer rather than a value, so that a changed option takes effect at the next draw.
    float* adjustment;      // brightness factor, null: 1
};

// Codes -1 .. -39 in order.
const SkinKind kKinds[kKindCount] = {
    {"stdbutton.tga", true, 0, nullptr},
    {"stdbutton2.tga", true, 0, nullptr},
    {"tabbutton.tga", true, 0, nullptr},
    {"tabbutton_inactive.tga", true, 0, nullptr},
    {"dock_header.tga", true, 0, nullptr},
    {"textures\\dock_header_close.tga", false, 0, nullptr},
    {"textures\\dock_header_dock.tga", false, 0, nullptr},
    {"tabbutton_line.tga", true, 0, nullptr},
    {"dock_header_plane.tga", true, 0, nullptr},
    {"textures/borders/buttons.tga", false, 1, nullptr},
    {"textures/borders/dialogs.tga", false, 1, &opt::DialogsAdjustment},
    {"textures/borders/docked.tga", false, 1, &opt::DockedAdjustment},
    {"textures/borders/input_field.tga", false, 1, &opt::InputFieldAdjustment},
    {"textures/borders/menu.tga", false, 1, &opt::MenuAdjustment},
    {"textures/borders/tool_select_buttons.tga", false, 1, &opt::ToolSelectButtonAdjustment},
    {"textures/borders/toolset_internal_buttons.tga", false, 1, &opt::ToolsetButtonsAdjustment},
    {"textures/borders/dialog_header.tga", false, 1, &opt::DialogsHeaderAdjustment},
    {"textures/borders/combo_dropdown_frame.tga", false, 1, &opt::ComboDropdownAdjustment},
    {"textures/borders/combo_inner_frame.tga", false, 1, &opt::ComboInnerAdjustment},
    {"textures/borders/combo_arrow_frame.tga", false, 1, &opt::ComboArrowAdjustment},
    {"textures/borders/dock_delimiter.tga", false, 1, &opt::DockDelimiterAdjustment},
    {"textures/borders/undocked.tga", false, 1, &opt::UndockedAdjustment},
    {"textures/borders/top_menu_highlight.tga", false, 0, nullptr},
    {"textures/borders/menu_highlight.tga", false, 1, &opt::MenuHighlightAdjustment},
    {"textures/borders/vscrollbar.tga", false, 1, nullptr},
    {"textures/borders/viewport.tga", false, 0, nullptr},
    {"textures/borders/voxtree_item.tga", false, 1, &opt::VoxtreeItemAdjustment},
    {"textures/borders/voxtree_plus.tga", false, 1, &opt::VoxtreePlusAdjustment},
    {"textures/borders/layers.tga", false, 1, &opt::LayersAdjustment},
    {"textures/borders/bottom_line.tga", false, 1, nullptr},
    {nullptr, false, 0, nullptr},
    {nullptr, false, 0, nullptr},
    {"textures/borders/quickpanel.tga", false, 1, &opt::QuickpanelAdjustment},
    {"textures/borders/qpanel_button.tga", false, 1, &opt::QuickpanelButtonAdjustment},
    {"textures/borders/class_tab_active.tga", false, 1, nullptr},
    {"textures/borders/class_tab_passive.tga", false, 1, nullptr},
    {"textures/borders/hints.tga", false, 2, &opt::UndockedAdjustment},
    {"textures/borders/qpanel_button_Highlight.tga", false, 1, nullptr},
    {"textures/borders/move_area.tga", false, 0, nullptr},
};

// What the skin keeps under one renderer: a slot per file reference (dark
// and light ones apart), the overlays, the shader and its constant.
struct Slots {
    // Indexed by -code - 1, like kKinds. Dark and light have separate slots, so a change of the
    // text colour switches skins without discarding the loaded ones.
    int dark[kKindCount], light[kKindCount], plain[kKindCount];
    int standard = kUntried;
    int undockedForHints = kUntried;
    int vista = kUntried, vistaFor22 = kUntried, grad = kUntried, vista2 = kUntried, vista3 = kUntried;
    int grey = kUntried;
    int shader = kUntried, lightMod = -1;
    // The arrays need filling by hand: a zero left in them would pass for a loaded texture handle.
    Slots() {
        std::fill(std::begin(dark), std::end(dark), kUntried);
        std::fill(std::begin(light), std::end(light), kUntried);
        std::fill(std::begin(plain), std::end(plain), kUntried);
    }
};
Slots& S() {
    static comms::cRender::RendererCached<Slots> slots;
    return slots.Current();
}

// The overlay rectangle of the element being drawn (x, y, width, height).
float gOverlayRect[4] = {0, 0, 0, 0};

// Looks at the lowest byte of the colour alone: 0x20 (32) selects the dark folder, 0xE0 (224) the
// light one.
bool DarkInterfaceText() { return (uint32_t(opt::FontColor1) & 0xFFu) < 128; }

// The path and clamp flag matter on the first call for a slot only; later calls return what the
// slot holds, a failure included.
int Load(int& slot, const char* path, bool clamp = false) {
    if (slot == kUntried) slot = LoadTextureFile(path, clamp, false);
    return slot;
}

// Comes from the light folder whatever the text colour is, unlike code -1, which follows
// DarkInterfaceText.
int StandardButton() { return Load(S().standard, "textures/light/stdbutton.tga"); }

// The overlay texture of an overlay code.
int OverlayTexture(int overlay, uint32_t& colour) {
    if (overlay >= 0) return overlay;
    Slots& s = S();
    // With the option off, code -2 drops through to the grey overlay at the end, as do -1 and
    // other codes without a case here.
    if (overlay == -2 && opt::ControlsIn3D) return Load(s.vista, "textures\\vista.dds");
    if (overlay == -22) return Load(s.vistaFor22, "textures\\vista.dds");
    if (overlay == -3) {
        if (opt::ControlsWithGradient) return Load(s.grad, "textures\\grad2.dds");
        // Without the gradient, the colour is darkened slightly instead (250/256, so 255 becomes
        // about 249) and the grey overlay is used. ModulateColor scales all four bytes, so the
        // mask puts the original alpha back. The colour is a reference: the caller's later drawing
        // uses the darker one.
        colour = (colour & 0xFF000000u) | (ModulateColor(colour, 250) & 0x00FFFFFFu);
    }
    if (overlay == -4) return Load(s.vista2, "textures\\vista2.dds", true);
    if (overlay == -5) return Load(s.vista3, "textures\\vista3.dds", true);
    // Tried again whenever the renderer reports no width for it.
    if (s.grey == kUntried || comms::RenderSystem::GetTextureWidth(s.grey) == 0)
        s.grey = LoadTextureFile("textures\\grey3.dds", false, false);
    return s.grey;
}

// The skin texture of a code and its brightness factor; false when the call
// ends here (a missing border-only or move-area skin).
bool SkinTexture(int code, uint32_t& colour, int* texture, float* factor) {
    *factor = 1;
    if (code >= 0) {
        *texture = code;
        return true;
    }
    *texture = -1;
    // Codes below -39 would index past the table. They go on with texture -1 and factor 1, as do
    // the entries without a file.
    if (code < kFirstKind) return true;
    // Code -1 maps to entry 0 and -26 to entry 25, the viewport border, so the table's order must
    // not change.
    const int index = -code - 1;
    const SkinKind& k = kKinds[index];
    if (!k.file) return true;
    if (k.adjustment) *factor = *k.adjustment;
    Slots& s = S();
    int* slot;
    std::string path = k.file;
    if (k.darkOrLight) {
        const bool dark = DarkInterfaceText();
        slot = dark ? &s.dark[index] : &s.light[index];
        path = (dark ? "textures/dark/" : "textures/light/") + path;
    } else {
        slot = &s.plain[index];
    }
    if (*slot == kUntried) {
        *slot = LoadTextureFile(path.c_str(), false, false);
        // For the hints skin, the undocked skin is tried first; if that fails too, the slot is
        // still negative and the next line takes the standard button.
        if (*slot < 0 && k.fallback == 2) *slot = Load(s.undockedForHints, "textures/borders/undocked.tga");
        if (*slot < 0 && k.fallback != 0) *slot = StandardButton();
    }
    *texture = *slot;
    if (*texture < 0 && (code == kSkinViewportBorder || code == -39)) return false;
    // A missing quick panel skin shows the standard button at half alpha.
    if (code == -33 && *texture >= 0 && *texture == s.standard && s.plain[index] == s.standard)
        colour = (colour & 0x00FFFFFFu) | 0x80000000u;
    return true;
}

// Rectangle clip with the right and bottom edges cut to whole pixels; false
// when nothing is left.
bool ClipTo(float r[4], const float clip[4]) {
    // The left and top edges keep their fractions, while the right and bottom are truncated. A
    // piece at 10 with width 20 and a clip ending at 25.5 ends at 25, so its width becomes 15. The
    // rectangle is overwritten even when the result is false.
    const float x0 = std::max(r[0], clip[0]), y0 = std::max(r[1], clip[1]);
    const float x1 = std::trunc(std::min(r[0] + r[2], clip[0] + clip[2]));
    const float y1 = std::trunc(std::min(r[1] + r[3], clip[1] + clip[3]));
    r[0] = x0;
    r[1] = y0;
    r[2] = x1 - x0;
    r[3] = y1 - y0;
    return r[2] > 0 && r[3] > 0;
}

// The LightMod constant is looked up together with the shader, so lightMod is valid only after
// this has run under the current renderer.
int SkinShader() {
    Slots& s = S();
    if (s.shader == kUntried) {
        s.shader = comms::RenderSystem::LoadShader("hud2t", comms::VF_PosColorTex2, "#define SCREEN_SPACE");
        s.lightMod = comms::RenderSystem::GetShaderConstant(s.shader, "LightMod");
    }
    return s.shader;
}

// The tiles of one edge, from `left` (or `top`) over `length` pixels; the
// caller has put the piece's anchor on its origin along the edge.
void TileHorizontal(int texW, int texH, TexFrame piece, int left, int length, int y, const float clip[4],
                    uint32_t colour) {
    // The width test also guards the division below: a very small region can truncate a piece to
    // zero texels.
    if (length <= 0 || piece.width <= 0) return;
    // One tile more than fits whole, so that the remainder is covered: length 83 with 32-pixel
    // tiles gives int(2.59 + 1) = 3 tiles, 96 pixels, and the clip cuts the surplus. For an exact
    // multiple the extra tile is clipped away entirely.
    const int n = int(float(length) / float(piece.width) + 1);
    for (int i = 0; i < n; ++i)
        DrawSkinPiece(texW, texH, piece, int(float(left) + float(i * piece.width)), y, clip, colour);
}

void TileVertical(int texW, int texH, TexFrame piece, int top, int length, int x, const float clip[4],
                  uint32_t colour) {
    if (length <= 0 || piece.height <= 0) return;
    const int n = int(float(length) / float(piece.height) + 1);
    for (int i = 0; i < n; ++i)
        DrawSkinPiece(texW, texH, piece, x, int(float(top) + float(i * piece.height)), clip, colour);
}

}  // namespace

// Each number is truncated on its own. A 64-texel region gives eighths of 8; with 30 texels, two
// eighths become 7 and six become 22.
TexFrame MakeTexFrame(float rw, float rh, int a, int b, int c, int d, int e, int f) {
    TexFrame t;
    t.originX = int(float(a) * rw / 8.0f);
    t.originY = int(float(b) * rh / 8.0f);
    t.width = int(float(c) * rw / 8.0f);
    t.height = int(float(d) * rh / 8.0f);
    t.anchorX = int(float(e) * rw / 8.0f);
    t.anchorY = int(float(f) * rh / 8.0f);
    return t;
}

bool DrawSkinPiece(int texWidth, int texHeight, const TexFrame& piece, int x, int y, const float clip[4],
                   uint32_t colour) {
    // Placing the anchor on (x, y) puts the piece's left edge at x + originX - anchorX. With a
    // 64-texel skin, the top right corner has origin 48 and anchor 56, so at x = 200 it covers 192
    // to 208.
    float q[4] = {float(x + piece.originX - piece.anchorX), float(y + piece.originY - piece.anchorY),
                  float(piece.width), float(piece.height)};
    if (!ClipTo(q, clip)) return false;
    const float tw = float(texWidth), th = float(texHeight);
    // Texture coordinates are derived from the clipped quad, so clipping crops the skin instead of
    // squeezing it. In the example above, u starts at (192 - (200 - 56)) / 64 = 0.75, which is
    // texel 48.
    const float skin[4] = {(q[0] - float(x - piece.anchorX)) / tw, (q[1] - float(y - piece.anchorY)) / th,
                           q[2] / tw, q[3] / th};
    const float* o = gOverlayRect;
    // A zero overlay size, from a zero scale or an empty element, is replaced by 1 to avoid
    // dividing by zero.
    const float ow = o[2] != 0 ? o[2] : 1, oh = o[3] != 0 ? o[3] : 1;
    // Measured from the element's corner rather than the piece's, so the shading runs on across
    // all nine pieces. Parts outside the element get coordinates below 0 or beyond the scaled
    // range.
    const float overlay[4] = {(q[0] - o[0]) / ow, (q[1] - o[1]) / oh, q[2] / ow, q[3] / oh};
    const uint32_t c[4] = {colour, colour, colour, colour};
    DrawQuad2UV({q[0], q[1], 0}, {q[0] + q[2], q[1], 0}, {q[0], q[1] + q[3], 0}, {q[0] + q[2], q[1] + q[3], 0}, c,
                skin, overlay);
    return true;
}

void DrawEtchedLine(float x0, float y0, float x1, float y1, uint32_t colour) {
    const uint32_t dark = ModulateColor(colour, 120), light = ModulateColor(colour, 340);
    float dx = 1, dy = 0;
    // A mostly horizontal line gets its light copy one pixel below, any other line one pixel to
    // the right. Equal extents count as vertical.
    if (std::fabs(x1 - x0) > std::fabs(y1 - y0)) dx = 0, dy = 1;
    comms::RenderSystem::ResetShaderOverride();
    comms::RenderSystem::QueueScreenLine(x0, y0, x1, y1, 0, dark, dark);
    comms::RenderSystem::QueueScreenLine(x0 + dx, y0 + dy, x1 + dx, y1 + dy, 0, light, light);
    comms::RenderSystem::FlushAll();
}

void DrawSkinElement(const float rect[4], int code, const float region[4], uint32_t colour, int overlay, float sx,
                     float sy) {
    float x = rect[0], y = rect[1], width = rect[2], height = rect[3];
    // Written as a negated range test so that NaN sizes are rejected along with negative and huge
    // ones.
    if (!(width >= 0 && width <= 10000 && height >= 0 && height <= 10000)) return;
    // These codes need no skin texture and use the rectangle unrounded. Codes below -255 other
    // than the three handled here draw nothing.
    if (code < -255) {
        if (code == kSkinVerticalSeparator) {
            DrawEtchedLine(x + width / 2, y, x + width / 2, y + height, colour);
        } else if (code == kSkinMenuSeparator) {
            DrawEtchedLine(x, y + height / 2, x + width, y + height / 2,
                           ModulateColor(colour, int(opt::MenuDelimiterAdjustment * 256)));
        } else if (code == kSkinFramedBox) {
            comms::RenderSystem::ResetShaderOverride();
            const float box[4] = {x - 1, y - 1, width, height + 1};
            FillRect(box, 0, colour);
            DrawRectFrame(box, 0, opt::EditAreaBorderColor1);
            comms::RenderSystem::FlushAll();
        }
        return;
    }
    // Whole pixels keep one texel on one pixel, and flooring before the int conversions below
    // makes negative positions round down instead of towards zero.
    x = std::floor(x);
    y = std::floor(y);
    width = std::floor(width);
    height = std::floor(height);
    gOverlayRect[0] = x;
    gOverlayRect[1] = y;
    // A scale above 1 stretches the overlay past the element: with sx = 2 the element's width
    // spans only the first half of it.
    gOverlayRect[2] = width * sx;
    gOverlayRect[3] = height * sy;

    // Must come before any piece is queued, because both this call and SkinTexture may alter the
    // colour.
    const int overlayTexture = OverlayTexture(overlay, colour);
    StandardButton();
    int skin = -1;
    float factor = 1;
    // Leaving here is still possible without cleanup, as no shader or texture has been bound yet.
    if (!SkinTexture(code, colour, &skin, &factor)) return;

    const int W = comms::RenderSystem::GetTextureWidth(skin), H = comms::RenderSystem::GetTextureHeight(skin);
    const float rw = region[2] * float(W), rh = region[3] * float(H);
    // x1 and y1 are the last pixels inside: x = 10 with width 100 gives x1 = 109.
    const int x0 = int(x), y0 = int(y), x1 = int(x + width - 1), y1 = int(y + height - 1);
    const int mX = W / 8, mY = H / 8;

    // Corners are two eighths square and anchored in their middle, so half of each hangs outside
    // the rectangle. With a 64-texel skin and x0 = 10, the top left corner covers 2 to 18.
    const TexFrame topLeft = MakeTexFrame(rw, rh, 0, 0, 2, 2, 1, 1);
    const TexFrame topRight = MakeTexFrame(rw, rh, 6, 0, 2, 2, 7, 1);
    const TexFrame bottomLeft = MakeTexFrame(rw, rh, 0, 6, 2, 2, 1, 7);
    const TexFrame bottomRight = MakeTexFrame(rw, rh, 6, 6, 2, 2, 7, 7);
    TexFrame top = MakeTexFrame(rw, rh, 2, 0, 4, 2, 2, 1);
    TexFrame bottom = MakeTexFrame(rw, rh, 2, 6, 4, 2, 2, 7);
    TexFrame left = MakeTexFrame(rw, rh, 0, 2, 2, 4, 1, 2);
    TexFrame right = MakeTexFrame(rw, rh, 6, 2, 2, 4, 7, 2);
    TexFrame centre = MakeTexFrame(rw, rh, 2, 2, 4, 4, 2, 2);

    const int shader = SkinShader();
    // What is queued already draws with its own shader, not the skin's.
    comms::RenderSystem::FlushAll();
    // Set even when the shader failed to load; the pieces are still queued then, but no samplers
    // or brightness are set.
    comms::RenderSystem::SetShaderOverride(shader);
    if (shader >= 0) {
        comms::RenderSystem::SetTexture(comms::cRender::GetShaderSampler(shader, "s_Sampler0"), skin);
        comms::RenderSystem::SetTexture(comms::cRender::GetShaderSampler(shader, "s_Sampler1"), overlayTexture);
        if (S().lightMod >= 0) comms::RenderSystem::SetShaderFloat(shader, S().lightMod, factor);
    }

    // The viewport border leaves its centre open so that what lies beneath stays visible.
    if (code != kSkinViewportBorder && centre.width > 0 && centre.height > 0) {
        // Inset by an eighth of the texture, which for a full region is where the corners end:
        // with x0 = 10, x1 = 109 and W = 64 it runs from 18 over 83 pixels to 101.
        const float inner[4] = {float(x0 + mX), float(y0 + mY), float((x1 - x0) - 2 * mX), float((y1 - y0) - 2 * mY)};
        if (inner[2] >= 0 && inner[3] >= 0) {
            // With the anchor on the origin, a tile's top left lands exactly on the point given.
            centre.anchorX = centre.originX;
            centre.anchorY = centre.originY;
            // Tiling starts at x0, left of the clip, hence two extra tiles rather than one: int(83
            // / 32 + 2) = 4, at 10, 42, 74 and 106, the last clipped away here.
            const int nx = int(inner[2] / float(centre.width) + 2), ny = int(inner[3] / float(centre.height) + 2);
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j)
                    DrawSkinPiece(W, H, centre, x0 + i * centre.width, y0 + j * centre.height, inner, colour);
        }
    }

    // Each corner is confined to its own quarter of the screen around the element's middle, so
    // corners of a small element do not overlap. With x0 = 10 and x1 = 19 the split is at 14: the
    // left corner, reaching to 18, and the right one, starting at 11, both stop there.
    const int mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    const float qTopLeft[4] = {0, 0, float(mx), float(my)};
    const float qTopRight[4] = {float(mx), 0, float(10000 - mx), float(my)};
    const float qBottomLeft[4] = {0, float(my), float(mx), float(10000 - my)};
    const float qBottomRight[4] = {float(mx), float(my), float(10000 - mx), float(10000 - my)};
    DrawSkinPiece(W, H, topLeft, x0, y0, qTopLeft, colour);
    DrawSkinPiece(W, H, topRight, x1, y0, qTopRight, colour);
    DrawSkinPiece(W, H, bottomLeft, x0, y1, qBottomLeft, colour);
    DrawSkinPiece(W, H, bottomRight, x1, y1, qBottomRight, colour);

    if (top.width > 0) {
        // Only the anchor along the edge moves to the origin; anchorY keeps the strip straddling
        // the border line like the corners.
        top.anchorX = top.originX;
        const int leftEnd = x0 + (topLeft.originX + topLeft.width - topLeft.anchorX);
        // The gap between the corners: 99 - 8 - 8 = 83 for the 100-pixel example, starting at 18.
        // It is zero or negative when the corners meet, and then TileHorizontal draws nothing.
        const int length = (x1 - x0) - (topLeft.originX + topLeft.width - topLeft.anchorX) -
                           (topRight.anchorX - topRight.originX);
        const float clip[4] = {float(leftEnd), 0, float(length), float(my)};
        TileHorizontal(W, H, top, leftEnd, length, y0, clip, colour);
    }
    if (bottom.width > 0) {
        bottom.anchorX = bottom.originX;
        const int leftEnd = x0 + (bottomLeft.originX + bottomLeft.width - bottomLeft.anchorX);
        const int length = (x1 - x0) - (bottomLeft.originX + bottomLeft.width - bottomLeft.anchorX) -
                           (bottomRight.anchorX - bottomRight.originX);
        // Starts at the middle line, so that in a low element the bottom strip does not run over
        // the top one.
        const float clip[4] = {float(leftEnd), float(my), float(length), float(10000 - my)};
        TileHorizontal(W, H, bottom, leftEnd, length, y1, clip, colour);
    }
    if (left.height > 0) {
        // The side edges swap the roles of the axes: anchorY moves to the origin for tiling
        // downwards, while anchorX still centres the strip on x0.
        left.anchorY = left.originY;
        const int topEnd = y0 + (topLeft.originY + topLeft.height - topLeft.anchorY);
        const int length = (y1 - y0) - (topLeft.originY + topLeft.height - topLeft.anchorY) -
                           (bottomLeft.anchorY - bottomLeft.originY);
        const float clip[4] = {0, float(topEnd), float(mx), float(length)};
        TileVertical(W, H, left, topEnd, length, x0, clip, colour);
    }
    if (right.height > 0) {
        right.anchorY = right.originY;
        const int topEnd = y0 + (topRight.originY + topRight.height - topRight.anchorY);
        const int length = (y1 - y0) - (topRight.originY + topRight.height - topRight.anchorY) -
                           (bottomRight.anchorY - bottomRight.originY);
        // The right strip is held to the right half, matching the left strip's limit at mx.
        const float clip[4] = {float(mx), float(topEnd), float(10000 - mx), float(length)};
        TileVertical(W, H, right, topEnd, length, x1, clip, colour);
    }

    // The pieces are only queued so far; they have to be drawn before the skin is unbound and the
    // override dropped, or they would be drawn without them.
    comms::RenderSystem::FlushAll();
    if (shader >= 0) comms::RenderSystem::SetTexture(comms::cRender::GetShaderSampler(shader, "s_Sampler0"), -1);
    comms::RenderSystem::ResetShaderOverride();
}

void DrawSkinElement(const float rect[4], int code, const float region[4]) {
    // Overlay -1 has no case of its own in OverlayTexture and so resolves to the grey texture.
    DrawSkinElement(rect, code, region, 0xFFFFFFFFu, -1, 1, 1);
}

}  // namespace ui
