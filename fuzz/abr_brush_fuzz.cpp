// Feeds arbitrary bytes to the brush-file reader (ABR versions 1, 2 and 6),
// which writes a picture per tip into the process's folder. Nothing may
// crash, hang, leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "io/exchange/brush_import.h"
#include "tests/support/abr_bytes.h"

namespace {

void WriteSeeds() {
    using testing_support::AbrBytes;
    using testing_support::AbrTip;
    AbrTip packed;
    packed.w = 9, packed.h = 2, packed.compressed = true;
    packed.rows = {{0x81, 7}, {0x80, 9}};
    const testing_support::AbrTip raw = testing_support::RawTip(5, 4);
    const auto keep = [](const std::vector<uint8_t>& f, const char* name) {
        fuzz_files::KeepSeedBytes(f.data(), f.size(), name);
    };
    keep(AbrBytes::Version12(1, {{1, {}}, {2, raw}, {2, packed}}), "v1.abr");
    keep(AbrBytes::Version12(2, {{1, {}, 20}, {2, packed}, {2, raw}}), "v2.abr");
    keep(AbrBytes::Version6(1, {raw, packed}), "v6_1.abr");
    keep(AbrBytes::Version6(2, {packed, raw}), "v6_2.abr");
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    fuzz_files::EmptySubFolder("Brushes");
    const std::string folder = fuzz_files::PathOf("Brushes");
    (void)io::ReadAbrBrushes(data, size, "input", folder.c_str());
    return 0;
}
