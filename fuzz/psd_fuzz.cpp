// Feeds arbitrary bytes to the PSD reader, then takes every layer's pixels
// at the document's size and at another, and pads the colour of the first
// layer outwards, as the layer and clip imports do. Nothing may crash, hang,
// leak or allocate beyond the limits.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "io/exchange/psd.h"

namespace {

void Keep(io::psd_Document& doc, const char* name) {
    const std::string path = fuzz_files::PathOf("seed.psd");
    if (!doc.WritePsd(path.c_str())) std::exit(1);
    fuzz_files::KeepSeed(path, name);
}

void WriteSeeds() {
    fuzz_files::Folder();
    {  // three layers over the whole document: opaque, half covered, hidden
        io::psd_Document doc;
        doc.width = 5;
        doc.height = 3;
        std::vector<uint32_t> a(15), b(15);
        for (int i = 0; i < 15; ++i) {
            a[size_t(i)] = 0xFF000000u | uint32_t(i * 0x010203);
            b[size_t(i)] = i % 2 ? 0x80FF0000u : 0;
        }
        doc.AddLayerFromARGB(a.data(), "Base");
        doc.AddLayerFromARGB(b.data(), "Paint");
        doc.AddLayerFromARGB(b.data(), "");
        doc.layers.Values[1]->blendMode = 7;
        doc.layers.Values[1]->opacity = 127;
        doc.layers.Values[1]->locked = true;
        doc.layers.Values[2]->hidden = true;
        Keep(doc, "three_layers.psd");
    }
    {  // a layer over part of the document, and a wider picture
        io::psd_Document doc;
        doc.width = 24;
        doc.height = 16;
        std::vector<uint32_t> a(24 * 16);
        for (size_t i = 0; i < a.size(); ++i) a[i] = (i % 5 ? 0xFF000000u : 0u) | uint32_t(i * 0x030507);
        doc.AddLayerFromARGB(a.data(), "Color");
        auto* part = new io::psd_Layer();
        part->name.Set("Part");
        part->left = 2, part->top = 3, part->right = 10, part->bottom = 9;
        part->channelCount = 4;
        for (short id : {-1, 0, 1, 2}) part->channelIds.Add(id);
        part->channelBuffers.assign(4, std::vector<uint8_t>(8 * 6));
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < 48; ++i) part->channelBuffers[size_t(c)][size_t(i)] = uint8_t(i * (c + 3));
        part->Pack();
        doc.layers.Add(part);
        Keep(doc, "partial_layer.psd");
    }
}

}  // namespace

QUIL_FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    fuzz_files::Folder();
    const std::string path = fuzz_files::Put("input.psd", data, size);
    io::psd_Document doc;
    doc.ReadPsd(path.c_str());
    if (doc.width <= 0 || doc.height <= 0) return 0;
    // The pictures the importers ask for; a huge document is asked at a
    // small size only.
    const bool small = int64_t(doc.width) * doc.height <= (1 << 22);
    for (int i = 0; i < doc.layers.NValues && i < 8; ++i) {
        if (small) delete[] doc.GetLayerARGB(i, doc.width, doc.height);
        delete[] doc.GetLayerARGB(i, 7, 5);
    }
    if (small) doc.BleedLayers(2);
    return 0;
}
