#pragma once
// Seeds: run a target with QUIL_FUZZ_SEEDS=<folder> and it writes its seed
// corpus there with the program's own writers, then exits (scripts/fuzz).

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_files {

inline std::string& SeedFolder() {
    static std::string folder;
    return folder;
}

// Keeps bytes as a seed.
inline void KeepSeedBytes(const void* data, size_t size, const char* seedName) {
    const std::string path = SeedFolder() + "/" + seedName;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size)) std::exit(1);
    std::fclose(f);
}

}  // namespace fuzz_files

// The target's seed writer, run instead of fuzzing when QUIL_FUZZ_SEEDS is set;
// otherwise start() runs before the first input.
#define QUIL_FUZZ_SEEDS_THEN(writer, start)                                \
    extern "C" int LLVMFuzzerInitialize(int*, char***) {                   \
        if (const char* seeds = std::getenv("QUIL_FUZZ_SEEDS")) {          \
            /* absolute: the writer may change the working folder */       \
            fuzz_files::SeedFolder() = std::filesystem::absolute(seeds);   \
            std::filesystem::create_directories(fuzz_files::SeedFolder()); \
            writer();                                                      \
            std::exit(0);                                                  \
        }                                                                  \
        start();                                                           \
        return 0;                                                          \
    }
#define QUIL_FUZZ_SEEDS(writer) QUIL_FUZZ_SEEDS_THEN(writer, [] {})
