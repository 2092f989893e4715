#pragma once
// What the file-reader targets share. Each process works in a folder of its
// own (in memory where /dev/shm exists), which is also its user data folder
// and working folder, so that "Cache/...", "Temp/..." and the undo steps land
// there; the folder goes when the process ends normally. A run that ends on a
// finding leaves it: libFuzzer's own death handling, which writes the
// finding's input, stays in place, and the next run sweeps the folders of
// processes that are gone. Each input is written there as a file and the
// reader opens it as it would a user's file. Boxes answer at once and
// nothing is logged.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "ClassEngine/hooks.h"
#include "fuzz/seed_folder.h"
#include "app/startup/app_main.h"
#include "ui/kit/modal_dialog.h"

namespace fuzz_files {

inline const std::string& Folder();

inline void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

// Removes the folders of earlier runs whose process is gone (a run that ended
// on a finding).
inline void SweepLeftFolders(const std::string& base) {
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(base, e)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("quil_fuzz_", 0) != 0) continue;
        const std::string digits = name.substr(10);
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::strtol(digits.c_str(), nullptr, 10);
        if (pid <= 0 || pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

inline const std::string& Folder() {
    // Kept to the end: the handler that removes the folder runs after the
    // statics are gone.
    static const std::string& folder = *new std::string([] {
        struct stat st;
        const std::string base = ::stat("/dev/shm", &st) == 0 ? "/dev/shm" : "/tmp";
        SweepLeftFolders(base);
        std::string f = base + "/quil_fuzz_" + std::to_string(::getpid());
        std::filesystem::create_directories(f + "/Cache");
        std::filesystem::create_directories(f + "/Temp");
        // Gone at a normal end. A finding ends the run through libFuzzer's
        // death handling, which keeps the input; that one is left alone.
        std::atexit(RemoveFolder);
        if (::chdir(f.c_str()) != 0) std::abort();
        app::SetUserDataFolderForTesting(f.c_str());
        hooks::Get() = hooks::Table{};
        // A box (a broken file, a question) is answered with its first button.
        ui::GetDialogPlatform().runModalLoop = [](bool (*)()) { ui::Dialog().DialogResult = 1; };
        return f;
    }());
    return folder;
}

// The folder's path of a file name.
inline std::string PathOf(const char* name) { return Folder() + "/" + name; }

// The input as the file `name` in the folder; its path.
inline std::string Put(const char* name, const uint8_t* data, size_t size) {
    const std::string path = PathOf(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

// Empties a sub-folder that readers write into ("Cache"), so that files made
// by one input neither pile up nor reach the next.
inline void EmptySubFolder(const char* name) {
    std::error_code ignored;
    const std::filesystem::path dir = std::filesystem::path(Folder()) / name;
    for (const auto& e : std::filesystem::directory_iterator(dir, ignored)) std::filesystem::remove_all(e.path(), ignored);
}

// A whole file; empty when it cannot be read.
inline std::string ReadWhole(const std::string& path) {
    std::string all;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) all.append(buffer, got);
        std::fclose(f);
    }
    return all;
}

// Keeps a file the program wrote, after a byte that picks the reader.
inline void KeepSeedPicked(uint8_t pick, const std::string& written, const char* seedName) {
    const std::string bytes = std::string(1, char(pick)) + ReadWhole(written);
    if (bytes.size() < 2) std::exit(1);
    KeepSeedBytes(bytes.data(), bytes.size(), seedName);
}

// Keeps a file the program wrote as a seed of that name.
inline void KeepSeed(const std::string& written, const char* seedName) {
    std::error_code e;
    std::filesystem::copy_file(written, SeedFolder() + "/" + seedName,
                               std::filesystem::copy_options::overwrite_existing, e);
    if (e) {
        std::fprintf(stderr, "seed %s: %s not written (%s)\n", seedName, written.c_str(), e.message().c_str());
        std::exit(1);
    }
}

}  // namespace fuzz_files

