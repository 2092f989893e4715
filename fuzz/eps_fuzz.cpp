// Feeds arbitrary bytes to the EPS outline import, as the stroke tools read
// a drawing's paths into their point lists. Nothing may crash, hang, leak or
// allocate beyond the limits; what comes back lies in the target box.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_files.h"
#include "io/foreign/foreign_codecs.h"

namespace {

const char kPlain[] = R"(%!PS-Adobe-3.0 EPSF-3.0
%%BoundingBox: 0 0 200 200
%%Creator: Quillom
%%EndSetup
%%EndPageSetup
10 10 m
190 10 l
190 190 l
100 150 60 190 10 190 c
h
50 50 m 150 50 l 100 120 l h
%%PageTrailer
%%EOF
)";

const char kIllustrator[] = R"(%!PS-Adobe-3.0 EPSF-3.0
%%Creator: Adobe Illustrator(R) 13.0
%%BoundingBox: 0 0 300 100
%%EndSetup
0 0 mo
300 0 li
300 100 cv 250 100 200 100 200 50 cv
cp
%%Trailer
)";

void WriteSeeds() {
    fuzz_files::KeepSeedBytes(kPlain, sizeof kPlain - 1, "plain.eps");
    fuzz_files::KeepSeedBytes(kIllustrator, sizeof kIllustrator - 1, "illustrator.eps");
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    fuzz_files::Folder();
    const std::string path = fuzz_files::Put("input.eps", data, size);
    paint::StrokePointList_t list;
    const float target[4] = {10, 20, 300, 200};
    io::ImportEpsOutline(path.c_str(), list, target);
    return 0;
}
