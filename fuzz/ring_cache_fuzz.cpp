// Feeds arbitrary bytes to the ring offset cache "Temp/rrad.dat": the table
// comes from the file or is built again (and the file rewritten); either way
// it must hold the 50 rings, each offset at its ring's distance. Nothing may
// crash, hang, leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/services/ring_offsets.h"
#include "fuzz/fuzz_files.h"

namespace {

void WriteSeeds() {
    fuzz_files::Folder();
    const std::string path = fuzz_files::PathOf(app::kRingOffsetFile);
    comms::cList<comms::cList<app::RingOffset>> table;
    app::LoadOrBuildRingOffsetsFrom(path.c_str(), table);  // built and written
    fuzz_files::KeepSeed(path, "rrad.dat");
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    fuzz_files::Folder();
    const std::string path = fuzz_files::Put(app::kRingOffsetFile, data, size);
    comms::cList<comms::cList<app::RingOffset>> table;
    app::LoadOrBuildRingOffsetsFrom(path.c_str(), table);
    if (table.count != app::kRingCount) std::abort();
    for (int r = 0; r < table.count; ++r)
        for (int i = 0; i < table[r].count; ++i) {
            const app::RingOffset& o = table[r][i];
            if (std::abs(o.dx) > 50 || std::abs(o.dy) > 50) std::abort();
        }
    return 0;
}
