// Hint cards of the pen and strip cells.
#include "ui/panels/hint_cards.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "comms/core/image.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "paint/pens/pattern_pens.h"
#include "paint/libraries/pen_library.h"
#include "paint/pens/pen_shape.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "ui/kit/icons.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/skin_draw.h"
#include "ui/panels/panels.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"

namespace ui {

namespace {

// Side of one channel block in pixels. It has to equal kChannelStripHeight and an eighth of
// kChannelStripWidth, because the blocks are addressed as multiples of it.
constexpr int kCell = 64;

// A cache of one: the strip of the pen drawn last. pen serves just as an address to compare with,
// so nothing is read through it, and texture is -1 while there is nothing to draw.
struct ChannelStrip {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t(kChannelStripWidth) * kChannelStripHeight, 0u);
    int texture = -1;
    const paint::BasicPenShape* pen = nullptr;
};

ChannelStrip& Strip() {
    static ChannelStrip strip;
    return strip;
}

// c holds red, green, blue, alpha as 0..1 and becomes 0xAARRGGBB, cut off and not rounded: {1,
// 0.5, 0, 1} gives 0xFFFF7F00.
uint32_t PackColour(const float c[4]) {
    auto byte = [](float v) {
        const float s = v * 255.0f;
        return uint32_t(s <= 0 ? 0 : s >= 255 ? 255 : int(s));
    };
    return byte(c[3]) << 24 | byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

// An alpha that is negative or above 255 counts as 255.
uint32_t LimitedAlpha(float v) {
    // The fraction goes before the range check, so -0.5 becomes 0 while -3 and 300 both become
    // 255. Non-finite values are caught first because converting them to int is undefined.
    const int a = std::isfinite(v) ? int(v) : 255;
    return uint32_t(a < 0 || a > 255 ? 255 : a);
}

// The folder goes first, so that a dot in a folder name is not taken for the extension:
// "a.b/pen.v2.tga" gives "pen.v2". Null gives an empty name.
std::string NameWithoutFolder(const char* path) {
    std::string s = path ? path : "";
    if (const size_t sep = s.find_last_of("/\\"); sep != std::string::npos) s.erase(0, sep + 1);
    if (const size_t dot = s.rfind('.'); dot != std::string::npos) s.erase(dot);
    return s;
}

void DrawTextured(int texture, const float rect[4], const float uv[4]) {
    const int textures[3] = {texture, -1, -1};
    const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    DrawShaderQuad(HudSmoothShader(), textures, rect, uv, white);
}

}  // namespace

void SamplePenChannels(paint::BasicPenShape& pen, uint32_t* pixels) {
    std::memset(pixels, 0, sizeof(uint32_t) * size_t(kChannelStripWidth) * kChannelStripHeight);
    float a = pen.GetAspect();
    // Written as a negated comparison so that NaN is caught along with zero and negative values.
    if (!(a > 0) || !std::isfinite(a)) a = 1;
    for (int i = 0; i < kCell; ++i)
        for (int j = 0; j < kCell; ++j) {
            // u runs from -1 to 0.96875 over the 64 columns. v is divided by the proportion: with
            // a = 2 the rows stop just short of 0, with a = 0.5 they reach 2.9375.
            const float u = float(j) / kCell * 2 - 1;
            const float v = (float(i) / a / kCell) * 2 - 1;
            float colour[4] = {0, 0, 0, 0}, factors[4] = {0, 0, 0, 0};
            pen.ColorAndSpecular(u, v, colour, factors, 0);
            const uint32_t packed = PackColour(colour);
            // Points into the first block; the same pixel of block k lies k * kCell further along
            // the row. Blocks 5 to 7 keep the zeros of the memset.
            uint32_t* row = pixels + size_t(i) * kChannelStripWidth + size_t(j);
            row[0] = packed;
            row[kCell] = packed | 0x00FFFFFFu;
            // A depth factor of -1, 0 or 1 becomes 1, 128 or 255, stored as the alpha of a white
            // pixel.
            const int depth = int(factors[0] * 127 + 128);
            row[2 * kCell] = uint32_t(depth < 0 ? 0 : depth > 255 ? 255 : depth) << 24 | 0xFFFFFFu;
            // Specular is weighted by the pixel's own alpha: a factor of 0.5 at alpha 200 gives
            // 100. The erase factor below is scaled by 255 alone.
            row[3 * kCell] = LimitedAlpha(factors[1] * float(packed >> 24)) << 24 | 0xFFFFFFu;
            row[4 * kCell] = LimitedAlpha(factors[2] * 255) << 24 | 0xFFFFFFu;
        }
}

int HintItemIndex(const char* text, const char* prefix) {
    if (!text || std::strncmp(text, prefix, 6) != 0) return -1;
    long n = 0;
    // The bound is tested before another digit is added, so the result is at most 999999999 and
    // fits an int. "@@@PEN12x" gives 12.
    for (const char* p = text + 6; std::isdigit(uint8_t(*p)) && n < 100000000; ++p) n = n * 10 + (*p - '0');
    return int(n);
}

void DrawPenHintCard(paint::BasicPenShape* pen, int x, int y, int hAlign, int vAlign) {
    auto* pattern = dynamic_cast<paint::PatternPen*>(pen);
    if (!pattern) return;
    if (hAlign == 1) x -= kHintCardWidth / 2;
    if (hAlign == 2) x -= kHintCardWidth;
    if (vAlign == 1) y -= kHintCardHeight / 2;
    if (vAlign == 2) y -= kHintCardHeight;
    const float fx = float(x), fy = float(y);
    const float card[4] = {fx, fy, kHintCardWidth, kHintCardHeight}, whole[4] = {0, 0, 1, 1};
    DrawSkinElement(card, -1, whole, opt::InterfaceColor1, -1, 1, 1);
    const float inner[4] = {fx + 3, fy + 16, 6 * kCell, kCell + 12};
    FillRect(inner, 0, 0xFF000000u);
    comms::RenderSystem::FlushAll();

    float w = 0, h = 0;
    pattern->GetPictureSize(&w, &h);
    char title[600];
    std::snprintf(title, sizeof title, "%s(%dx%d)%s", NameWithoutFolder(pattern->Clip.FileName.c_str()).c_str(), int(w),
                  int(h), GetLocalizedText("REN_RMB"));
    int wrap = 2000;
    DrawTextEx(x + 2, y, title, 12, opt::HintsTextColor, &wrap, 0, 0, true);
    static const char* const kLabels[6] = {"All", "Color", "Alpha", "Depth", "Specl", "Erase"};
    for (int k = 0; k < 6; ++k) DrawTextCentered(x + 34 + kCell * k, y + 13, GetLocalizedText(kLabels[k]), kCell, 12, 0xFFFFFFFFu);

    const float half = 0.5f / kCell;
    const float previewRect[4] = {fx + 3, fy + 28, kCell, kCell}, previewUv[4] = {half, 1 + half, 1, -1};
    DrawTextured(pattern->GetColorPreview(), previewRect, previewUv);

    ChannelStrip& s = Strip();
    // Sampling and uploading happen when the pen differs from the last one; repeated draws of the
    // same card reuse the texture.
    if (s.pen != pen) {
        if (s.texture >= 0 && comms::cRender::GetRenderer()) comms::cRender::DeleteTexture(s.texture);
        s.texture = -1;
        s.pen = pen;
        // The current pen and strip count as loaded already. They must not be freed after
        // sampling, since their data is still in use elsewhere.
        const bool loaded = pen == paint::CurrentPen || pen == paint::CurrentStrip;
        if (!loaded) pen->LoadItemData();
        SamplePenChannels(*pen, s.pixels.data());
        if (!loaded) pen->FreeItemData();
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, kChannelStripWidth, kChannelStripHeight, 1, 1);
        auto* out = reinterpret_cast<uint32_t*>(image.data);
        // Rows are stored bottom up, which the negative texture height at drawing undoes. Red and
        // blue change places for Rgba8: 0xFF102030 becomes 0xFF302010.
        for (int r = 0; r < kChannelStripHeight; ++r)
            for (int c = 0; c < kChannelStripWidth; ++c) {
                const uint32_t p = s.pixels[size_t(r) * kChannelStripWidth + size_t(c)];
                out[size_t(kChannelStripHeight - 1 - r) * kChannelStripWidth + size_t(c)] =
                    (p & 0xFF00FF00u) | (p >> 16 & 0xFFu) | (p & 0xFFu) << 16;
            }
        if (comms::cRender::GetRenderer()) s.texture = comms::cRender::CreateTextureFromImageWithSampler(&image, comms::RenderSystem::GetSamplerLinearClamp());
    }
    // Starts right of the 64 pixel preview and shows seven of the eight blocks, hence 0.875. The
    // last two of these hold zeros. half / 8 is half a texel of the 512 wide strip.
    const float stripRect[4] = {fx + 67, fy + 28, 7 * kCell, kCell};
    const float stripUv[4] = {half / 8, 1 + half, 0.875f, -1};
    if (s.texture >= 0) DrawTextured(s.texture, stripRect, stripUv);
    const float frameUv[4] = {0, 1, 1, -1};
    DrawSkinElement(inner, -2, frameUv, opt::InterfaceColor1, -1, 1, 1);
}

void DrawHintItemPreview(int x, int y, int hAlign, int vAlign, const char* text) {
    if (!text) return;
    if (const int n = HintItemIndex(text, "@@@PEN"); n >= 0) {
        // An index past the end of the list draws nothing, and the text still counts as handled:
        // the tools do not get it.
        if (n < paint::PenList.Count()) DrawPenHintCard(paint::PenList[n], x, y, hAlign, vAlign);
        return;
    }
    if (const int n = HintItemIndex(text, "@@@STR"); n >= 0) {
        if (n < paint::StripList.Count()) DrawPenHintCard(paint::StripList[n], x, y, hAlign, vAlign);
        return;
    }
    // The first tool that returns true ends the search; empty slots are passed over.
    for (int i = 0; i < paint::ToolCount(); ++i)
        if (paint::BasicTool* tool = paint::ToolAt(i); tool && tool->DrawItemPreview(text, float(x), float(y))) return;
}

void DrawSpecialHint(int x, int y, const char* text) { DrawHintItemPreview(x, y, 0, 0, text); }

}  // namespace ui
