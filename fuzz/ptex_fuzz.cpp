// The Ptex map reader, fed whole files: every face's data and the meta data
// are read back from whatever opened.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/seed_folder.h"
#include "platform/ptex/ptex_codec.h"

namespace {
// Two small faces of 8-bit RGBA and a float file, from our own writer.
void WriteSeeds() {
    const struct {
        ptex::DataType type;
        int channels;
        const char* name;
    } kinds[] = {{ptex::kUInt8, 4, "colour.ptx"}, {ptex::kFloat, 3, "vector.ptx"}};
    for (const auto& k : kinds) {
        const std::string path = fuzz_files::SeedFolder() + "/" + k.name;
        std::string error;
        auto w = ptex::Writer::Open(path, ptex::kQuadMesh, k.type, k.channels, -1, 2, error);
        if (!w) std::exit(1);
        ptex::FaceInfo info;
        info.ulog2 = 2, info.vlog2 = 1;
        info.adjFaces[1] = 1;
        std::vector<uint8_t> data(size_t(8 * k.channels * ptex::DataSize(k.type)));
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13);
        w->WriteFace(0, info, data.data());
        w->WriteFace(1, ptex::FaceInfo{}, data.data());
        const int32_t counts[2] = {4, 4};
        w->WriteMeta("PtexFaceVertCounts", counts, 2);
        if (!w->Close(error)) std::exit(1);
    }
}
}  // namespace
QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto t = ptex::Texture::FromBytes(std::vector<uint8_t>(data, data + size), error);
    if (!t) return 0;
    std::vector<uint8_t> buffer;
    for (int f = 0; f < t->NumFaces() && f < 64; ++f) {
        const ptex::FaceInfo& info = t->GetFaceInfo(f);
        if (info.ulog2 + info.vlog2 > 20) continue;
        buffer.resize(size_t(info.UWidth()) * info.VHeight() * t->PixelSize());
        t->GetData(f, buffer.data());
    }
    std::vector<int32_t> ints;
    t->GetMeta("PtexFaceVertCounts", ints);
    return 0;
}
