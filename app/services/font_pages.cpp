/*
 * Loads numbered font pages, each a glyph file with a matching texture, and uses them to measure
 * and draw text. Loading fills one glyph array for all pages and a table that leads from a
 * character code to its place in that array. The measuring and drawing functions load the pages on
 * first use and then look up codes in the table. Drawing also remembers which page texture is
 * bound, so a run of glyphs from one page sets the render state once.
 */
#include "app/services/font_pages.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ClassEngine/hooks.h"
#include "app/services/char_decoding.h"
#include "app/frame/overlay_drawing.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/core/services.h"
#include "ui/kit/localized_text.h"
#include "ui/options/texture_files.h"

namespace app {

DynArray<GlyphRecord> GlyphRecords;
// Has 65536 entries, one for each 16-bit code, holding an index into GlyphRecords or kNoGlyph. It
// stays null until a page with a usable texture is found.
uint16_t* GlyphTable = nullptr;
// Texture bound by the last DrawGlyph that switched pages; -1 makes the next glyph set shader and
// texture again.
int CurrentGlyphPage = -1;

namespace {

// Means that loading was attempted, not that it succeeded, so missing fonts are not searched for
// on every call. Users of the table therefore test GlyphTable as well.
bool gPagesLoaded = false;
constexpr int kMeasureLimit = 10000;

// Low byte first: the bytes 0x41 0x04 give 0x0441.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// A page texture by file name, clamped (a texture without a sampler state
// cannot be bound); -1 without a renderer or when it fails.
int LoadPageTexture(const char* name) { return ui::LoadTextureFile(name, true, false); }

void PageSize(int texture, int* width, int* height) {
    comms::cRender::Stub* renderer = comms::cRender::GetRenderer();
    *width = renderer ? renderer->GetTextureWidth(texture) : 0;
    *height = renderer ? renderer->GetTextureHeight(texture) : 0;
}

// GlyphTable must exist before this is called. Records are added behind those of earlier pages.
void ReadPage(comms::FileHandle file, int texture) {
    const int size = comms::FileSize(file);
    if (size <= 0) return;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const int got = comms::FileRead(file, bytes.data(), size);
    if (got <= 0) return;
    const int records = got / kGlyphFileRecordBytes;  // whole records only
    for (int r = 0; r < records; ++r) {
        if (GlyphRecords.NValues >= kMaxGlyphs) {
            hooks::Log("Font pages: more than %d glyphs, the rest is ignored", kMaxGlyphs);
            return;
        }
        const uint8_t* p = bytes.data() + size_t(r) * kGlyphFileRecordBytes;
        GlyphRecord g;
        g.texture = int16_t(texture);
        g.code = U16(p);
        g.x = U16(p + 2);
        g.y = U16(p + 4);
        g.width = p[6];
        g.height = p[7];
        g.advance = p[8];
        g.xOffset = p[9];
        g.yOffset = p[10];
        g.spare = 0;
        // Taken before Add, when NValues is still the index the new record will get. If a code
        // occurs twice, the later record is the one found.
        GlyphTable[g.code] = uint16_t(GlyphRecords.NValues);
        GlyphRecords.Add(g);
    }
}

}  // namespace

void LoadUnicodeFontPages() {
    if (gPagesLoaded) return;
    gPagesLoaded = true;
    for (int i = 0; i < kFontPageCount; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "Unicode\\Font%02d.bf", i);
        const comms::FileHandle file = comms::FileOpenRead(name);
        // The first missing number ends the search, whereas a page whose texture fails is merely
        // skipped.
        if (file == comms::kInvalidFileHandle) break;
        std::snprintf(name, sizeof(name), "Unicode\\Font%02d.dds", i);
        const int texture = LoadPageTexture(name);
        int w = 0, h = 0;
        if (texture >= 0) PageSize(texture, &w, &h);
        if (w > 0 && h > 0) {
            if (!GlyphTable) {
                GlyphTable = new uint16_t[65536];
                // Marks every code as having no glyph until a record claims it.
                std::memset(GlyphTable, 0xFF, 65536 * sizeof(uint16_t));
            }
            EncodingMode = EncodingModeFromText(ui::GetLocalizedText("ENCODING"));
            ReadPage(file, texture);
        }
        comms::FileClose(file);
    }
    // Sets all categories from the user's environment, the number format among them, so LC_NUMERIC
    // has to be set back after this call and not before.
    const char* locale = std::setlocale(LC_ALL, "");
    hooks::Log("Locale: %s", locale ? locale : "C");
    // Numbers are read and written with "." everywhere (files, settings).
    std::setlocale(LC_NUMERIC, "C");
}

// Clearing the flag as well lets the next measuring or drawing call load the pages again.
void UnloadUnicodeFontPages() {
    delete[] GlyphTable;
    GlyphTable = nullptr;
    GlyphRecords.Free();
    CurrentGlyphPage = -1;
    gPagesLoaded = false;
}

bool GlyphTableLoaded() { return GlyphTable != nullptr; }

int GetGlyphAdvance(uint16_t code) {
    if (!gPagesLoaded) LoadUnicodeFontPages();
    if (!GlyphTable) return 0;
    // A space takes the advance of the letter 'c', as it also does in MeasureTextWidth; both must
    // use the same substitute for widths to agree.
    if (code == ' ') code = 'c';
    const uint16_t index = GlyphTable[code];
    return index == kNoGlyph ? 0 : GlyphRecords.Values[index].advance;
}

// Adds up the advances: "a b" is as wide as 'a', 'c' and 'b' together. A code without a glyph adds
// 0, and the limit counts bytes, not characters.
int MeasureTextWidth(const char* text) {
    if (!text) return 0;
    if (!gPagesLoaded) LoadUnicodeFontPages();
    if (!GlyphTable) return 0;
    const uint16_t spaceIndex = GlyphTable[uint8_t('c')];
    auto advance = [&](uint16_t code) -> int {
        const uint16_t index = code == ' ' ? spaceIndex : GlyphTable[code];
        return index == kNoGlyph ? 0 : GlyphRecords.Values[index].advance;
    };
    int width = 0;
    for (int pos = 0; pos < kMeasureLimit;) {
        const uint8_t byte = uint8_t(text[pos]);
        if (byte == 0) break;
        if (byte < 0x80) {  // a byte below 0x80 is its own character in every mode
            width += advance(byte);
            ++pos;
            continue;
        }
        // The decoder reports through used how many bytes the character took, and a code of 0 ends
        // the text.
        int used = 1;
        const uint16_t code = DecodeInterfaceChar(text + pos, &used);
        if (code == 0) break;
        width += advance(code);
        pos += used;
    }
    return width;
}

void DrawGlyph(int x, int y, uint32_t colour, uint16_t code) {
    if (!gPagesLoaded) LoadUnicodeFontPages();
    if (!GlyphTable) {
        // Without a table the default state is restored once, and the -1 keeps later calls from
        // repeating it.
        if (CurrentGlyphPage != -1) {
            RestoreDefaultRenderState();
            CurrentGlyphPage = -1;
        }
        return;
    }
    // The code is looked up as it is; the substitute for spaces applies to measuring only.
    const uint16_t index = GlyphTable[code];
    if (index == kNoGlyph) return;
    const GlyphRecord& g = GlyphRecords.Values[index];
    if (g.texture != CurrentGlyphPage) {
        RestoreDefaultRenderState();
        CurrentGlyphPage = g.texture;
        static comms::cRender::RendererCached<int> text;
        const int shader = text.Get([] { return comms::RenderSystem::GetScreenShader("text2"); });
        comms::RenderSystem::SetShaderOverride(shader);
        comms::RenderSystem::SetTexture(0, g.texture);
    }
    int w = 0, h = 0;
    PageSize(g.texture, &w, &h);
    if (w <= 0 || h <= 0) return;
    // Texel positions become fractions of the page, shifted by a tiny part of a texel: x = 64 on a
    // page 256 wide gives just over 0.25, and a width of 16 spans 0.0625.
    const float u = (float(g.x) + 0.0005f) / float(w), v = (float(g.y) + 0.0005f) / float(h);
    const float uw = float(g.width) / float(w), vh = float(g.height) / float(h);
    // The record's offsets move the glyph from the pen position, and one more pixel is added
    // downwards.
    const float left = float(x + g.xOffset), top = float(y + 1 + g.yOffset);
    const float rect[4] = {left, top, left + float(g.width), top + float(g.height)};
    const float uv[4] = {u, v, u + uw, v + vh};
    comms::RenderSystem::QueueScreenRectUVColor(rect, uv, 0.0f, colour);
}

}  // namespace app
