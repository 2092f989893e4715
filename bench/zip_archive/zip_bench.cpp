// Packing 100 MB of mixed files at level 9 and unpacking them again, side by
// side with zlib used the plain way (one file after the other, the same raw
// deflate settings, the same files written out).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "comms/io/zip_archive.h"

namespace {

namespace fs = std::filesystem;

// 100 MB in 40 files: text-like lines, noisy picture rows and random bytes.
const fs::path& Source() {
    // Filled on the first call only; later calls return the same folder, so all four benchmarks
    // work on one set of input files.
    static fs::path root;
    if (!root.empty()) return root;
    std::string t = (fs::temp_directory_path() / "zip_bench_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the writable buffer of t.
    root = mkdtemp(t.data());
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same bytes on each run,
    // which keeps the ratios comparable.
    uint32_t s = 99;
    auto next = [&] { return s = s * 1664525u + 1013904223u; };
    for (int f = 0; f < 40; ++f) {
        std::string data(2500 * 1000, 0);
        const int kind = f % 3;
        for (size_t i = 0; i < data.size(); ++i) {
            // Kind 0 steps through the literal with a jitter of 0 to 2 places, and % 32 keeps the
            // index inside it. Kind 1 is a ramp from 0 to 127 over 4096 bytes plus noise of 0 to
            // 7: at i = 100 the ramp gives 3, so the byte is 3 to 10. Kind 2 takes the top 8 bits
            // of each number and hardly compresses.
            if (kind == 0)
                data[i] = "v 0.125 1.5 -2.25\n f 1/2/3 4/5/6\n"[(i + next() % 3) % 32];
            else if (kind == 1)
                data[i] = char((i % 4096) / 32 + (next() >> 29));
            else
                data[i] = char(next() >> 24);
        }
        const fs::path file = root / ("sub" + std::to_string(f % 4)) / ("file" + std::to_string(f) + ".bin");
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    }
    return root;
}

std::vector<fs::path> Files() {
    std::vector<fs::path> out;
    for (auto& e : fs::recursive_directory_iterator(Source()))
        if (e.is_regular_file()) out.push_back(e.path());
    return out;
}

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sums the unpacked sizes: 40 files of 2,500,000 bytes give 100,000,000. Each call walks the
// folder again, so the benchmarks call it after their timed loops.
int64_t TotalBytes() {
    int64_t n = 0;
    for (auto& f : Files()) n += int64_t(fs::file_size(f));
    return n;
}

void BM_WriteZipArchive(benchmark::State& state) {
    // The archive goes beside the source folder, since inside it Files would count it as input.
    const std::string zip = (Source().parent_path() / "zip_bench_out.zip").string();
    for (auto _ : state) benchmark::DoNotOptimize(comms::WriteZipArchive(Source().c_str(), zip.c_str(), false, nullptr));
    // Speed is counted in unpacked bytes in all four benchmarks, so the figures compare directly
    // whatever the ratio.
    state.SetBytesProcessed(int64_t(state.iterations()) * TotalBytes());
    state.counters["ratio"] = double(fs::file_size(zip)) / double(TotalBytes());
}

// The plain way: each file deflated in turn (level 9, raw, memory level 9)
// and appended to one output file.
void BM_ZlibDeflateFiles(benchmark::State& state) {
    const std::vector<fs::path> files = Files();
    const std::string out = (Source().parent_path() / "zip_bench_plain.bin").string();
    int64_t packed = 0;
    for (auto _ : state) {
        std::ofstream o(out, std::ios::binary);
        // Starts from zero in each iteration, so the ratio describes one pass and not the sum of
        // all passes.
        packed = 0;
        for (const fs::path& f : files) {
            const std::string in = Read(f);
            z_stream z{};
            // Negative window bits ask for raw deflate with a 32 KB window and no zlib header or
            // trailer, the form a zip entry holds.
            deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
            // The bound depends on the settings made by deflateInit2, so it comes after it; with
            // that much room one deflate call with Z_FINISH takes the whole input.
            std::string buf(deflateBound(&z, uLong(in.size())), 0);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
            z.avail_in = uInt(in.size());
            z.next_out = reinterpret_cast<Bytef*>(buf.data());
            z.avail_out = uInt(buf.size());
            deflate(&z, Z_FINISH);
            // A zip entry carries a CRC-32 of its unpacked bytes, so the same work is done here;
            // the value itself is dropped.
            crc32(0, reinterpret_cast<const Bytef*>(in.data()), uInt(in.size()));
            o.write(buf.data(), std::streamsize(z.total_out));
            packed += int64_t(z.total_out);
            deflateEnd(&z);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TotalBytes());
    state.counters["ratio"] = double(packed) / double(TotalBytes());
}

void BM_ExtractZipArchive(benchmark::State& state) {
    const std::string zip = (Source().parent_path() / "zip_bench_out.zip").string();
    // Packing before the loop keeps its time out of the figure and makes this benchmark
    // independent of whether BM_WriteZipArchive ran first.
    comms::WriteZipArchive(Source().c_str(), zip.c_str(), false, nullptr);
    const std::string target = (Source().parent_path() / "zip_bench_unpacked").string();
    for (auto _ : state) benchmark::DoNotOptimize(comms::ExtractZipArchive(zip.c_str(), target.c_str(), nullptr));
    state.SetBytesProcessed(int64_t(state.iterations()) * TotalBytes());
    fs::remove_all(target);
}

// The plain way back: each packed file inflated in turn and written out.
void BM_ZlibInflateFiles(benchmark::State& state) {
    std::vector<std::string> packed;
    std::vector<size_t> sizes;
    // packed[i] and sizes[i] describe the same file, so both are appended together in each round.
    for (const fs::path& f : Files()) {
        const std::string in = Read(f);
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
        std::string buf(deflateBound(&z, uLong(in.size())), 0);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z.avail_in = uInt(in.size());
        z.next_out = reinterpret_cast<Bytef*>(buf.data());
        z.avail_out = uInt(buf.size());
        deflate(&z, Z_FINISH);
        buf.resize(z.total_out);
        deflateEnd(&z);
        packed.push_back(buf);
        sizes.push_back(in.size());
    }
    const fs::path target = Source().parent_path() / "zip_bench_plain_out";
    fs::create_directories(target);
    for (auto _ : state) {
        for (size_t i = 0; i < packed.size(); ++i) {
            // Raw deflate does not record the unpacked length, so the size kept from packing sets
            // the buffer.
            std::string out(sizes[i], 0);
            z_stream z{};
            // Must match the raw format used for packing; with positive window bits inflate would
            // expect a zlib header and fail.
            inflateInit2(&z, -15);
            z.next_in = reinterpret_cast<Bytef*>(packed[i].data());
            z.avail_in = uInt(packed[i].size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            inflate(&z, Z_FINISH);
            inflateEnd(&z);
            crc32(0, reinterpret_cast<const Bytef*>(out.data()), uInt(out.size()));
            std::ofstream(target / ("f" + std::to_string(i)), std::ios::binary)
                .write(out.data(), std::streamsize(out.size()));
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TotalBytes());
    fs::remove_all(target);
}

BENCHMARK(BM_WriteZipArchive)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ZlibDeflateFiles)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ExtractZipArchive)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ZlibInflateFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
