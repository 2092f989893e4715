#pragma once
// Seeds: run a target with QUIL_FUZZ_SEEDS=<folder> and it writes its seed
// corpus there with the program's own writers, then exits (scripts/fuzz).

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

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

// libFuzzer flags a target runs with unless its command line says otherwise.
// They go right after the program's name: libFuzzer reads the flags in order
// and the last one of a name counts, so a flag given on the command line
// still wins.
inline void AddDefaultFlags(int* argc, char*** argv, std::initializer_list<const char*> flags) {
    if (!argc || !argv || *argc < 1 || flags.size() == 0) return;
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, flags.size(), nullptr);
    size_t at = 1;
    for (const char* f : flags) args[at++] = const_cast<char*>(f);
    args.push_back(nullptr);
    *argc = int(args.size()) - 1;
    *argv = args.data();
}

}  // namespace fuzz_files

// The target's seed writer, run instead of fuzzing when QUIL_FUZZ_SEEDS is set;
// otherwise start() runs before the first input.
#define QUIL_FUZZ_SEEDS_THEN(writer, start) QUIL_FUZZ_SEEDS_THEN_WITH_FLAGS(writer, start, {})
// The same, with the target's own default flags (AddDefaultFlags).
#define QUIL_FUZZ_SEEDS_THEN_WITH_FLAGS(writer, start, ...)                \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {         \
        fuzz_files::AddDefaultFlags(argc, argv, __VA_ARGS__);              \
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
