// PNG decoding through the engine codec against libpng alone on the same file.

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "bench/side_by_side.h"
#include "comms/core/image.h"
#include "comms/core/image_codecs.h"

using comms::cImage;

namespace {

std::vector<uint8_t> MakeFile() {
    cImage img;
    img.Create(cImage::Rgba8, 2048, 2048, 1, 1);
    uint32_t s = 7;
    for (int64_t i = 0; i < img.GetLevelsSize(0, 1); ++i) {
        s = s * 1664525u + 1013904223u;
        img.data[i] = uint8_t((i / 4) % 2048 / 8 + (s >> 30));
    }
    comms::NamedBuffer out;
    comms::cCodecPng().Encode(img, out);
    return std::vector<uint8_t>(out.Data(), out.Data() + out.Size());
}

const std::vector<uint8_t>& File() {
    static const std::vector<uint8_t> file = MakeFile();
    return file;
}

void BM_PngDecodeCodec(benchmark::State& state) {
    File();  // made once, outside the timing
    comms::NamedBuffer buffer;
    comms::cCodecPng codec;
    bench_support::SectionClock clock;
    for (auto _ : state) {
        clock.Start();
        buffer.Set(File().data(), int(File().size()), "bench.png");
        cImage img;
        codec.Decode(buffer, img);
        benchmark::DoNotOptimize(img.data);
        clock.Stop();
    }
    bench_support::RecordOurs(state, "png decode", clock.Total(), double(state.iterations()));
}

struct Reader {
    const uint8_t* p;
    size_t left;
};

void BM_PngDecodeLibpngAlone(benchmark::State& state) {
    File();
    bench_support::SectionClock clock;
    for (auto _ : state) {
        clock.Start();
        Reader r{File().data(), File().size()};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_read_fn(png, &r, [](png_structp p, png_bytep out, png_size_t n) {
            auto* rd = static_cast<Reader*>(png_get_io_ptr(p));
            std::memcpy(out, rd->p, n);
            rd->p += n;
            rd->left -= n;
        });
        png_read_info(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        uint8_t* pixels = new uint8_t[rowBytes * h];
        std::vector<png_bytep> rows(h);
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels + (h - 1 - y) * rowBytes;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels);
        delete[] pixels;
        clock.Stop();
    }
    bench_support::ComparePeer(state, "png decode", clock.Total(), double(state.iterations()));
}

}  // namespace

BENCHMARK(BM_PngDecodeCodec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecodeLibpngAlone)->Unit(benchmark::kMillisecond);
