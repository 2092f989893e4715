// Fonts: .cFont reading and writing, the font registry, text layout and the
// one-draw text routine, and the rectangle fitting text layout uses.

#include "comms/render/fonts.h"

#include <cmath>
#include <cstring>

#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/core/text_primitives.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/render/ui_draw.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/values.h"
#include "comms/widgets/viewer.h"

namespace comms {

namespace {

// Fixed-size little-endian reads at the buffer's position; false, position
// unchanged, when fewer bytes remain.
template <class T>
bool ReadRaw(NamedBuffer& in, T* out) {
    // The sum is made in 64 bits so that a position near the int limit cannot wrap and pass the
    // test.
    if (in.position < 0 || static_cast<int64_t>(in.position) + int64_t(sizeof(T)) > in.Size()) return false;
    std::memcpy(out, in.Data() + in.position, sizeof(T));
    in.position += int(sizeof(T));
    return true;
}

#pragma pack(push, 1)
// Vertices go to DrawIndexed as raw memory, so member order and packing are part of the
// VF_PosColorTex contract: 3 floats, one packed colour and 2 floats make 12 + 4 + 8 = 24 bytes.
struct TextVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
#pragma pack(pop)
static_assert(sizeof(TextVertex) == 24);

// Scratch lists shared by every text call, so that repeated texts reuse their storage. RenderText
// refills them on each call and must not be entered again while a call is still using them.
struct TextState {
    cList<TextVertex> vertices;
    cList<uint32_t> indices;
    cList<uint16_t> units;
    struct Handles {
        int shader = -1;
        int sampler = -1;
        int samplerState = -1;
    };
    cRender::RendererCached<Handles> handles;
};
TextState& T() {
    static TextState t;
    return t;
}

// The glyph of a code by binary search over the list sorted by code: the
// same steps as BinarySearch with the glyph-code comparison, inlined because
// it runs for every character of every text. An unsorted list gives a wrong
// glyph or none, never a read outside the list.
const FontGlyph* FindGlyph(const cList<FontGlyph>& glyphs, uint16_t code) {
    if (glyphs.count <= 0) return nullptr;
    int lo = 0, hi = glyphs.count - 1;
    // Narrows to the first entry whose code is not below the wanted one; mid stays below hi, so
    // each step shrinks the range. With codes {32, 65, 66}, looking for 40 gives hi = 1, then lo =
    // 1, and the test after the loop rejects 65.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (glyphs.items[mid].code < code) lo = mid + 1;
        else hi = mid;
    }
    return glyphs.items[lo].code == code ? &glyphs.items[lo] : nullptr;
}

// UTF-8 to UTF-16 code units; invalid input keeps what was decoded before the
// error. Reads the text up to its terminating zero only.
void DecodeText(const char* text, cList<uint16_t>& out) {
    out.Reset();
    uint32_t state = kUtf8Accept, point = 0;
    for (const char* p = text; *p; ++p) {
        // The ASCII shortcut holds only between sequences. Inside one, the byte must reach the
        // decoder, which has to see that the sequence was cut short.
        if (state == kUtf8Accept && uint8_t(*p) < 0x80) {
            out.Add(uint16_t(uint8_t(*p)));
            continue;
        }
        // A false result means either "more bytes needed" or "invalid", and only the state tells
        // them apart. A sequence cut off by the end of the text adds nothing.
        if (!Utf8DecodeStep(&state, &point, uint8_t(*p))) {
            if (state == kUtf8Reject) return;
            continue;
        }
        if (point <= 0xFFFF) {
            out.Add(uint16_t(point));
        } else {
            // Surrogate pair: 0xD7C0 is 0xD800 less 0x10000 >> 10, so the offset is taken off in
            // the same addition. U+1F600 gives 0xD7C0 + 0x7D = 0xD83D and 0xDC00 | 0x200 = 0xDE00.
            // RenderText then looks up each half as a code of its own.
            out.Add(uint16_t(0xD7C0 + (point >> 10)));
            out.Add(uint16_t(0xDC00 | (point & 0x3FF)));
        }
    }
}

}  // namespace

// Fields are overwritten as they are read, so a false result can leave the object partly filled;
// LoadFont therefore reads into a local entry. With n glyphs the layout takes 19 + 42n + 4 bytes,
// for example 4223 for 100 glyphs.
bool FontData::Read(NamedBuffer& in) {
    uint16_t magic = 0;
    uint8_t version = 0;
    int32_t count = 0;
    if (!ReadRaw(in, &magic) || magic != kFontMagic) return false;
    if (!ReadRaw(in, &version) || version != 0) return false;
    if (!ReadRaw(in, &ascent) || !ReadRaw(in, &descent) || !ReadRaw(in, &lineHeight)) return false;
    if (!ReadRaw(in, &count) || count < 0 || count > kFontMaxGlyphs) return false;
    // The whole body must be there before the list is sized by the count.
    if (int64_t(in.Size()) - in.position < int64_t(count) * kFontGlyphRecordSize) return false;
    glyphs.Reset();
    glyphs.SetCount(count);
    for (FontGlyph& g : glyphs) {
        // Read field by field because the 42-byte record has no padding, while the struct in
        // memory is padded after its 16-bit code.
        if (!ReadRaw(in, &g.code) || !ReadRaw(in, &g.uLeft) || !ReadRaw(in, &g.vBottom) || !ReadRaw(in, &g.uRight) ||
            !ReadRaw(in, &g.vTop) || !ReadRaw(in, &g.xOffset) || !ReadRaw(in, &g.yOffset) || !ReadRaw(in, &g.width) ||
            !ReadRaw(in, &g.height) || !ReadRaw(in, &g.xAdvance) || !ReadRaw(in, &g.yAdvance))
            return false;
    }
    // The size test above covers the glyph records only, so a file that ends before the border is
    // caught here.
    return ReadRaw(in, &border);
}

// Must put out the fields in exactly the order Read takes them; a new field needs a change in both
// and in the size constants.
void FontData::Write(NamedBuffer& out) const {
    const uint16_t magic = kFontMagic;
    const uint8_t version = 0;
    const int32_t count = glyphs.count;
    out.Write(&magic, 2);
    out.Write(&version, 1);
    out.WriteInt(ascent);
    out.WriteInt(descent);
    out.WriteInt(lineHeight);
    out.WriteInt(count);
    for (const FontGlyph& g : glyphs) {
        out.Write(&g.code, 2);
        out.WriteFloat(g.uLeft);
        out.WriteFloat(g.vBottom);
        out.WriteFloat(g.uRight);
        out.WriteFloat(g.vTop);
        out.WriteInt(g.xOffset);
        out.WriteInt(g.yOffset);
        out.WriteInt(g.width);
        out.WriteInt(g.height);
        out.WriteInt(g.xAdvance);
        out.WriteInt(g.yAdvance);
    }
    out.WriteInt(border);
}

// An entry's index is the font number that callers keep, so entries must not be reordered or
// removed.
cList<FontEntry>& GetFontRegistry() {
    static cList<FontEntry> fonts;
    return fonts;
}

int LoadFont(const char* name) {
    if (!name || !*name) return -1;
    cList<FontEntry>& fonts = GetFontRegistry();
    // Only fonts that loaded fully are listed, so a name that failed before goes to the files
    // again on each request.
    for (int i = 0; i < fonts.count; ++i)
        if (StrICmp(fonts[i].name.text, name) == 0) return i;
    LogMessage(" - Loading font \"%s\"...", name);
    const cStr tablePath = cStr::Format("Fonts/%s.cFont", name);
    const cStr pagePath = cStr::Format("Fonts/%s.bmp", name);
    NamedBuffer file;
    if (!cIO::LoadFile(tablePath.text, &file, true)) return -1;
    FontEntry entry;
    // Read parses from the current position, so it is set to the start of the file first.
    file.position = 0;
    if (!entry.data.Read(file)) {
        LogError("Font format file \"%s\" has wrong size.", tablePath.text);
        return -1;
    }
    LogMessage("Loaded font format file \"%s\"", tablePath.text);
    entry.texture = RenderSystem::LoadTextureWithSampler(pagePath.text, -1);
    if (entry.texture == -1) return -1;
    entry.page = pagePath;
    // Remembered so that FontPageTexture can tell when the texture belongs to an earlier renderer.
    entry.textureGeneration = cRender::RendererGeneration();
    entry.name = cStr(name);
    return fonts.Add(entry);
}

int FontPageTexture(FontEntry& entry) {
    const uint32_t generation = cRender::RendererGeneration();
    if (entry.textureGeneration == generation || !entry.page.text || !*entry.page.text) return entry.texture;
    // Stamped before the load, so a page that fails is tried and logged once per renderer
    // generation, not on every draw; until the next generation the entry returns -1.
    entry.textureGeneration = generation;
    entry.texture = RenderSystem::LoadTextureWithSampler(entry.page.text, -1);
    if (entry.texture == -1) LogError("Font page \"%s\" could not be loaded again.", entry.page.text);
    return entry.texture;
}

// Reports the font's own glyphs only; the substitute that RenderText takes for a missing code does
// not count.
int FontHasGlyph(int font, unsigned short code) {
    cList<FontEntry>& fonts = GetFontRegistry();
    if (font < 0 || font >= fonts.count) return -1;
    return FindGlyph(fonts[font].data.glyphs, code) ? 1 : 0;
}

// Decodes the text, walks a pen over it building one quad per visible glyph, derives the box,
// shifts box and quads together by the alignment flags, then issues one draw. y grows upwards: y1
// is the top edge, and without a vertical flag y is the top of the line.
cBounds2& RenderText(cBounds2* box, int font, const char* text, float x, float y, int flags, const cColor* colour) {
    cList<FontEntry>& fonts = GetFontRegistry();
    if (font < 0 || font >= fonts.count || !text || !*text) return *box = cBounds2(0, 0, 0, 0);
    FontEntry& entry = fonts[font];
    const FontData& data = entry.data;
    TextState& s = T();
    DecodeText(text, s.units);
    s.vertices.Reset();
    s.indices.Reset();
    const uint32_t packed = colour ? PackVertexColor(*colour) : 0xFF000000u;
    const bool measureOnly = (flags & TextMeasureOnly) != 0;
    const bool ink = (flags & TextInkBounds) != 0;

    if (!measureOnly) {
        // An upper bound, since spaces and skipped codes make no quad. The loop writes past count
        // straight into the storage, so this room must exist beforehand.
        s.vertices.GrowIfNeeded(s.units.count * 4);
        s.indices.GrowIfNeeded(s.units.count * 6);
    }
    // Rounds to the nearest whole unit, 10.4 to 10 and 10.5 to 11. Glyph metrics are integers, so
    // every quad corner then stays whole.
    const float startX = std::floor(x + 0.5f), startY = std::floor(y + 0.5f);
    float penX = startX, penY = startY;
    cBounds2 inkBox;
    inkBox.SetEmpty();
    for (int k = 0; k < s.units.count; ++k) {
        const uint16_t c = s.units[k];
        const FontGlyph* g = FindGlyph(data.glyphs, c);
        // The substitute is chosen by list position, not by code. A font with fewer than 32 glyphs
        // has none, and its missing codes are dropped without any advance.
        if (!g && data.glyphs.count > 31) g = &data.glyphs[31];
        if (!g) continue;
        // A space moves the pen but makes no quad and adds nothing to the ink box. Plain measuring
        // needs the advances alone.
        if (c == 32 || (measureOnly && !ink)) {
            penX += float(g->xAdvance);
            penY += float(g->yAdvance);
            continue;
        }
        // Offsets lead from the pen to the top-left corner, with yOffset counting downwards. Pen
        // (100, 50), offsets (1, 2) and size 8 x 10 give x 101 to 109 and y 38 to 48.
        const float x0 = penX + float(g->xOffset), y1 = penY - float(g->yOffset);
        const float x1 = x0 + float(g->width), y0 = y1 - float(g->height);
        if (ink) {
            // The border is taken off all four sides: with border 1, x 101 to 109 counts as 102 to
            // 108. The drawn quad keeps its full size.
            const float b = float(data.border);
            bounds::Include(inkBox, cBounds2(x0 + b, y0 + b, x1 - b, y1 - b));
        }
        if (!measureOnly) {
            // Room for every glyph was made before the loop.
            const uint32_t n = uint32_t(s.vertices.count);
            TextVertex* v = s.vertices.items + n;
            v[0] = {x0, y1, 0, packed, g->uLeft, g->vTop};
            v[1] = {x0, y0, 0, packed, g->uLeft, g->vBottom};
            v[2] = {x1, y0, 0, packed, g->uRight, g->vBottom};
            v[3] = {x1, y1, 0, packed, g->uRight, g->vTop};
            s.vertices.count += 4;
            uint32_t* idx = s.indices.items + s.indices.count;
            // Two triangles sharing the diagonal from corner 0 to corner 2. The second glyph has n
            // = 4 and gets 4, 5, 6 and 4, 6, 7.
            idx[0] = n, idx[1] = n + 1, idx[2] = n + 2, idx[3] = n, idx[4] = n + 2, idx[5] = n + 3;
            s.indices.count += 6;
        }
        penX += float(g->xAdvance);
        penY += float(g->yAdvance);
    }

    cBounds2 result;
    if (ink) {
        result = inkBox;
    } else {
        // The advance box hangs below the start point and is one line high whatever the glyphs
        // are; vertical advances move the pen but do not enter it.
        result.x0 = startX;
        result.x1 = result.x0 + (penX - startX);
        result.y1 = startY;
        result.y0 = result.y1 - float(data.lineHeight);
    }
    float dx = 0, dy = 0;
    // Centring wins over right alignment when both flags are set. The midpoint is floored to keep
    // the shift whole: start 100 and box 100 to 135 give a midpoint of 117 and a shift of -17.
    if (flags & TextCentreX)
        dx = startX - std::floor((result.x0 + result.x1) / 2);
    else if (flags & TextRight)
        dx = startX - result.x1;
    else if (ink)
        dx = startX - result.x0;
    // The first matching flag wins here too. Baseline lifts the line by the ascent, so that y
    // marks the baseline instead of the top, and it does not depend on the box.
    if (flags & TextCentreY)
        dy = startY - std::floor((result.y0 + result.y1) / 2);
    else if (flags & TextBaseline)
        dy = float(data.ascent);
    else if (flags & TextBottom)
        dy = startY - result.y0;
    else if (ink)
        dy = startY - result.y1;
    if (std::fabs(dx) > 0.001f || std::fabs(dy) > 0.001f) {
        result.Offset(dx, dy);
        // When only measuring, the vertex list is empty and just the box moves.
        for (TextVertex& v : s.vertices) v.x += dx, v.y += dy;
    }

    // Measuring and texts without a visible glyph leave no indices and so touch no render state.
    if (s.indices.count > 0) {
        const bool wire = cRender::IsWireframe();
        // Wireframe would show the quads' edges instead of the glyphs, so it is off for this draw
        // and put back afterwards. The other states set here are not restored.
        if (wire) cRender::SetWireframe(false);
        cRender::SetBlendState(GetUIBlendState());
        cRender::SetDepthState(-1);
        cRender::SetCullMode(0);
        const TextState::Handles& h = s.handles.Get([] {
            TextState::Handles made;
            made.shader = cRender::GetShader("Font", VF_PosColorTex, "");
            made.sampler = cRender::GetShaderSampler(made.shader, "s_Glyphs");
            made.samplerState = cRender::CreateSamplerState(1, 1, 1, 1);
            return made;
        });
        cRender::SetShader(h.shader);
        cRender::SetTextureWithSampler(h.sampler, FontPageTexture(entry), h.samplerState);
        cRender::DrawIndexed(PrimTriangles, s.vertices.items, s.vertices.count, s.indices.items, s.indices.count, 4);
        cRender::SetWireframe(wire);
    }
    return *box = result;
}

// The point is projected to pixels and the text laid out flat there, so its size does not change
// with distance.
cBounds2& RenderText3D(cBounds2* box, int font, const char* text, const cVec3& point, int flags,
                       const cColor* colour) {
    const cViewer* camera = cRender::GetCurrentCamera();
    if (!camera || camera->IsOutsideFrustum(point)) return *box = cBounds2(0, 0, 0, 0);
    cVec4 p = camera->worldToPixel.TransformPoint(point);
    float px = p.x, py = p.y;
    // Perspective division: x = 400 with w = 2 lands at pixel 200. Points outside the frustum have
    // already returned.
    if (p.w != 1.0f) px /= p.w, py /= p.w;
    return RenderText(box, font, text, px, py, flags, colour);
}

cBounds2& RenderTextAt(cBounds2* box, int font, const char* text, const cVec2& point, int flags,
                       const cColor* colour) {
    return RenderText(box, font, text, point.x, point.y, flags, colour);
}
cBounds2& RenderTextPlain(cBounds2* box, int font, const char* text, const cVec2& point, const cColor* colour) {
    return RenderText(box, font, text, point.x, point.y, 0, colour);
}
cBounds2& RenderTextXY(cBounds2* box, int font, const char* text, float x, float y, int flags,
                       const cColor* colour) {
    return RenderText(box, font, text, x, y, flags, colour);
}
// Lays out through RenderText without drawing, so it also overwrites the shared scratch lists.
cBounds2& MeasureText(cBounds2* box, int font, const char* text) {
    return RenderText(box, font, text, 0, 0, TextMeasureOnly, nullptr);
}
cBounds2& MeasureTextInk(cBounds2* box, int font, const char* text) {
    return RenderText(box, font, text, 0, 0, TextMeasureOnly | TextInkBounds, nullptr);
}

cBounds2& FitBounds(cBounds2* out, const cBounds2& source, const cBounds2& target) {
    const float sw = source.Width(), sh = source.Height();
    // Written as a negated comparison so that a NaN size is rejected as well.
    if (!(sw > 0) || !(sh > 0)) return *out = cBounds2(0, 0, 0, 0);
    const float tw = target.Width(), th = target.Height();
    // The smaller ratio lets both sides fit. A 200 x 100 source in a 100 x 100 target at the
    // origin gives s = 0.5, margins 0 and 25, and the box (0, 25, 100, 75).
    const float s = std::fmin(th / sh, tw / sw);
    const float mx = (tw - s * sw) / 2, my = (th - s * sh) / 2;
    return *out = cBounds2(target.x0 + mx, target.y0 + my, target.x1 - mx, target.y1 - my);
}

}  // namespace comms
