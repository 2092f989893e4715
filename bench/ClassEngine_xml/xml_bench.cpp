// Load plus save of a generated XML file of about 1 MB: guards the parser and
// the writer against quadratic scans.

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "ClassEngine/dstring.h"
#include "ClassEngine/xmlnode.h"

namespace {

// Nested records with value members and escaped texts, like option and
// preset files, repeated up to about 1 MB.
std::string MakeDocument() {
    std::string text = "<Presets>\n";
    int i = 0;
    while (text.size() < 1000000) {
        text += " <Preset>\n";
        text += "  <Name>preset " + std::to_string(i) + " &lt;a&gt;</Name>\n";
        text += "  <Radius>" + std::to_string(i % 97) + ".250000</Radius>\n";
        text += "  <Color>FF80" + std::to_string(1000 + i % 9000) + "</Color>\n";
        text += "  <Shape>\n   <Kind>Sphere</Kind>\n   <Depth>3</Depth>\n  </Shape>\n";
        text += " </Preset>\n";
        ++i;
    }
    text += "</Presets>\n";
    return text;
}

void BM_LoadAndSave1MB(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("quil_xml_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = (dir / "in.xml").string();
    const std::string out = (dir / "out.xml").string();
    const std::string doc = MakeDocument();
    DString(doc.c_str()).SaveToFile(in.c_str());
    for (auto _ : state) {
        XmlNode tree;
        if (!tree.Load(in.c_str())) state.SkipWithError("load failed");
        if (!tree.SaveFile(out.c_str())) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(tree.ChildCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_LoadAndSave1MB)->Unit(benchmark::kMillisecond);

}  // namespace
