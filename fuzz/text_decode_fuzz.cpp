// Feeds arbitrary bytes to the text decoders: the interface character decoder
// in every encoding mode (walking a whole text), the one-character UTF-8 and
// double-byte decoders given exactly the bytes that remain, and the engine's
// UTF-8 to UTF-16 conversion. No decoder may read past what it was given, and
// each step consumes at least one byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/services/char_decoding.h"
#include "app/services/font_pages.h"
#include "comms/core/list.h"
#include "comms/core/str.h"
#include "comms/core/text_primitives.h"

namespace {

void Expect(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 16)) return 0;
    // The interface decoder only decodes once font pages are there; a table
    // without glyphs will do.
    static uint16_t* table = [] {
        auto* t = new uint16_t[65536];
        for (int i = 0; i < 65536; ++i) t[i] = app::kNoGlyph;
        return t;
    }();
    app::GlyphTable = table;

    const int mode = data[0] % 8;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;

    // A terminated copy, walked to its zero in the chosen mode.
    app::EncodingMode = mode;
    std::string text(reinterpret_cast<const char*>(body), n);
    const char* end = text.c_str() + std::strlen(text.c_str());
    for (const char* p = text.c_str(); *p;) {
        int consumed = 0;
        (void)app::DecodeInterfaceChar(p, &consumed);
        Expect(consumed >= 1 && p + consumed <= end);
        p += consumed;
    }
    app::EncodingMode = app::kEncodingPlain;

    // The raw bytes in a block of exactly their size, decoded with what remains.
    std::unique_ptr<uint8_t[]> raw(new uint8_t[n ? n : 1]);
    if (n) std::memcpy(raw.get(), body, n);
    for (size_t i = 0; i < n;) {
        const int available = int(n - i);
        uint16_t unit = 0;
        int used = 0;
        switch (mode & 3) {
            case 0: used = app::DecodeUtf8Char(&unit, raw.get() + i, available); break;
            case 1: used = app::DecodeShiftJisChar(&unit, raw.get() + i, available); break;
            case 2: used = app::DecodeGbkChar(&unit, raw.get() + i, available); break;
            default: used = app::DecodeCp949Char(&unit, raw.get() + i, available); break;
        }
        Expect(used <= available);
        i += used > 0 ? size_t(used) : 1;
    }

    comms::cStr s;
    s.AssignRange(reinterpret_cast<const char*>(body), 0, int(n));
    comms::cList<uint16_t> units;
    const bool whole = s.ToUtf16(units);
    Expect(units.count <= s.length);
    uint32_t state = comms::kUtf8Accept, point = 0;
    for (size_t i = 0; i < n; ++i) comms::Utf8DecodeStep(&state, &point, body[i]);
    (void)whole;
    (void)app::EncodingModeFromText(text.c_str());
    return 0;
}
