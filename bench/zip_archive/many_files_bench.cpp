// Unpacking a package of many small files (an extension of 10,000 presets of
// some 140 bytes, most in one folder), as the package install does: every
// entry's name weighed by the accept step, then written. The figure to watch
// is the files a second at 2,500 and at 10,000 files: the same when the cost
// of a file does not grow with the files already in its folder.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comms/io/zip_archive.h"

namespace {

namespace fs = std::filesystem;

struct Package {
    fs::path root, source, zip;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
};

std::string Bytes(int i) {
    std::string s = "<Pen Radius=\"" + std::to_string(i % 97) + "\" Depth=\"0." + std::to_string(i * 7919 % 1000) +
                    "\"><Name>preset " + std::to_string(i) + "</Name><Curve>";
    for (int k = 0; s.size() < 130 + size_t(i % 20); ++k) s += std::to_string((i * 31 + k * 17) % 256) + ' ';
    return s + "</Curve></Pen>\n";
}

// n files: nine in ten in one folder, the rest in ten smaller ones.
const Package& Made(int n) {
    static std::vector<Package*> made;
    for (Package* p : made)
        if (int(p->files.size()) == n) return *p;
    auto* p = new Package;
    std::string t = (fs::temp_directory_path() / "zip_many_XXXXXX").string();
    p->root = mkdtemp(t.data());
    p->source = p->root / "source";
    for (int i = 0; i < n; ++i) {
        const std::string name = i % 10 ? "Brushes/Pack/pen" + std::to_string(i) + ".xml"
                                         : "Brushes/Pack/set" + std::to_string(i % 100 / 10) + "/pen" +
                                               std::to_string(i) + ".xml";
        p->files.emplace_back(name, Bytes(i));
        const fs::path file = p->source / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << p->files.back().second;
    }
    p->zip = p->root / "many.qlmpack";
    if (!comms::WriteZipArchive(p->source.c_str(), p->zip.c_str(), false, nullptr)) std::abort();
    made.push_back(p);
    return *p;
}

bool SameFiles(const Package& p, const fs::path& unpacked) {
    size_t found = 0;
    for (auto& e : fs::recursive_directory_iterator(unpacked))
        if (e.is_regular_file()) ++found;
    if (found != p.files.size()) return false;
    for (const auto& [name, bytes] : p.files) {
        std::ifstream in(unpacked / name, std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), {}) != bytes) return false;
    }
    return true;
}

void BM_ExtractManySmallFiles(benchmark::State& state) {
    const Package& p = Made(int(state.range(0)));
    const fs::path target = p.root / "unpacked";
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        fs::create_directories(target);
        state.ResumeTiming();
        ok = comms::ExtractZipArchiveSkipping(
            p.zip.c_str(), target.c_str(), [](const char* name) { return std::string(name).rfind("Brushes/", 0) == 0; },
            nullptr);
    }
    if (!ok || !SameFiles(p, target)) state.SkipWithError("the unpacked files differ from the packed ones");
    state.counters["files/s"] =
        benchmark::Counter(double(p.files.size()) * double(state.iterations()), benchmark::Counter::kIsRate);
    fs::remove_all(target);
}

BENCHMARK(BM_ExtractManySmallFiles)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
