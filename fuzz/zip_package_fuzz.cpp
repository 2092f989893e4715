// Feeds arbitrary bytes to the ZIP reader as a pen or extension package
// (the first byte picks which): every entry read through the archive
// source, then the package unpacked into a folder of its own, with the
// extension package's allowed folders. Sizes, counts and offsets are
// hostile: nothing may crash, hang, leak, write outside the folder or
// allocate beyond the limits.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "comms/core/namedbuffer.h"
#include "comms/io/zip_archive.h"
#include "fuzz/fuzz_files.h"
#include "ui/file_commands/extension_packages.h"

namespace {

void Keep(const char* folder, const char* seedName, uint8_t pick, bool keepName) {
    const std::string zip = fuzz_files::PathOf("seed.zip");
    if (!comms::WriteZipArchive(fuzz_files::PathOf(folder).c_str(), zip.c_str(), keepName, nullptr)) std::exit(1);
    fuzz_files::KeepSeedPicked(pick, zip, seedName);
}

void Write(const char* rel, const std::string& text) {
    const std::filesystem::path p = fuzz_files::PathOf(rel);
    std::filesystem::create_directories(p.parent_path());
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) std::exit(1);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void WriteSeeds() {
    fuzz_files::Folder();
    Write("Pens/Brush/brush.xml", "<Pen><Radius>12</Radius></Pen>\n");
    Write("Pens/Brush/tip.png", std::string(300, 'x'));
    Write("Pens/Brush/deep/more.txt", std::string(5000, 'a'));
    Keep("Pens/Brush", "pens.zip", 0, true);
    Write("Extension/Presets/Voxel/tool.xml", "<Tool/>\n");
    Write("Extension/Shaders/custom.glsl", "void main() {}\n");
    Write("Extension/readme.txt", "what the package holds\n");
    Keep("Extension", "extension.zip", 1, false);
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Deflate packs about a thousand to one: the entries of a larger input
    // may rightly take more than the fuzzer's allocation limit.
    if (size < 1 || size > (1u << 18)) return 0;
    fuzz_files::Folder();
    const std::string path = fuzz_files::Put("input.zip", data + 1, size - 1);
    {
        comms::SourceZip zip(path.c_str());
        for (int i = 0; i < zip.Names.count && i < 64; ++i) {
            comms::NamedBuffer bytes;
            if (zip.LoadEntry(i, bytes) && bytes.Size() != int(zip.Headers[i].uncompressedSize)) std::abort();
        }
    }
    const std::string into = fuzz_files::PathOf("Unpacked");
    if (data[0] % 2)
        comms::ExtractZipArchiveSkipping(path.c_str(), into.c_str(), &ui::IsExtensionEntryAllowed, nullptr);
    else
        comms::ExtractZipArchiveSkipping(path.c_str(), into.c_str(), nullptr, nullptr);
    fuzz_files::EmptySubFolder("Unpacked");
    return 0;
}
