// Submitting draws through the Direct3D back end on the stand-in device:
// alternating shaders with a constant and a small memory draw; shader lookups
// among 300 records; cache lookups over 300 triples.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "bench/render_bench_device.h"
#include "comms/core/cio.h"
#include "comms/render/shader_source.h"
#include "comms/render/vertexformat.h"

namespace {

// A temporary program folder holding the shader sources.
class ShaderFolder {
public:
    ShaderFolder() {
        char dir[] = "/tmp/quil_benchshadersXXXXXX";
        if (!mkdtemp(dir)) return;
        root_ = dir;
        mkdir((root_ + "/Shaders").c_str(), 0777);
        mkdir((root_ + "/Shaders/PC").c_str(), 0777);
        saved_ = comms::cIO::GetProgramFolder().text;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(root_.c_str()).text);
    }
    ~ShaderFolder() {
        comms::cIO::DefaultSource()->SetFolder(saved_.c_str());
        if (!root_.empty()) std::system(("rm -rf '" + root_ + "'").c_str());
    }
    void Put(const std::string& rel, const std::string& text) { std::ofstream(root_ + "/" + rel) << text; }
    void PutShader(const std::string& name) {
        Put("Shaders/" + name + ".hlsl",
            "// Vertex shader\nfloat4x4 g_WorldViewProjectionMatrix;\nfloat4 g_Color;\n"
            "float4 main(float4 p : POSITION) : POSITION { return mul(p, g_WorldViewProjectionMatrix); }\n"
            "// Pixel shader\nfloat4 g_Color;\nfloat4 main() : COLOR { return g_Color; }\n");
    }

private:
    std::string root_, saved_;
};

void BM_DrawSubmit10000(benchmark::State& state) {
    ShaderFolder folder;
    render_bench::BenchDevice bench;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    comms::cRender::SetRenderer(&bench.renderer);
    comms::RegisterVertexFormats();
    folder.PutShader("A");
    folder.PutShader("B");
    comms::cRenderDX& r = bench.renderer;
    const int shaders[2] = {r.GetShader("A", comms::VF_PosColor, ""), r.GetShader("B", comms::VF_PosColor, "")};
    const int constants[2] = {r.GetShaderConstant(shaders[0], "g_Color"), r.GetShaderConstant(shaders[1], "g_Color")};
    if (shaders[0] < 0 || shaders[1] < 0) {
        state.SkipWithError("shaders did not compile");
        return;
    }
    const float colour[4] = {1, 0.5f, 0.25f, 1};
    // The stand-in's call log would dominate the figure.
    d3d9::Control().quiet = true;
    float vertices[3 * 4] = {};
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            const int k = i & 1;
            r.SetShader(shaders[k]);
            r.SetConstantFloat4(constants[k], colour);
            r.DrawVertices(3, vertices, 3);
        }
    }
    d3d9::Control().quiet = false;
    comms::cRender::SetRenderer(nullptr);
}
BENCHMARK(BM_DrawSubmit10000)->Unit(benchmark::kMillisecond);

void BM_GetShaderHitAmong300(benchmark::State& state) {
    ShaderFolder folder;
    render_bench::BenchDevice bench;
    if (!bench.ok()) {
        state.SkipWithError("no device");
        return;
    }
    comms::cRender::SetRenderer(&bench.renderer);
    comms::RegisterVertexFormats();
    comms::cRenderDX& r = bench.renderer;
    for (int i = 0; i < 300; ++i) {
        folder.PutShader("Shader" + std::to_string(i));
        r.GetShader(("Shader" + std::to_string(i)).c_str(), comms::VF_PosColor, "#define A\r\n#define B");
    }
    d3d9::Control().log.clear();
    for (auto _ : state) benchmark::DoNotOptimize(r.GetShader("shader299", comms::VF_PosColor, "#define A\r\n#define B"));
    comms::cRender::SetRenderer(nullptr);
}
BENCHMARK(BM_GetShaderHitAmong300)->Unit(benchmark::kMicrosecond);

void BM_FindCachedShaderOver300(benchmark::State& state) {
    ShaderFolder folder;
    std::string cache;
    for (int i = 0; i < 300; ++i)
        cache += "Shaders\\Shader" + std::to_string(i) + ".hlsl\r\nFOG LIGHT SKIN\r\n" +
                 comms::ShaderVariantBaseName(i, 0).text + "\r\n\r\n";
    folder.Put("Shaders/PC/Cache.txt", cache);
    const std::string last = comms::ShaderVariantBaseName(299, 0).text;
    folder.Put("Shaders/PC/" + last + ".VS", "vs");
    folder.Put("Shaders/PC/" + last + ".PS", "ps");
    comms::ShaderCacheList().Reset();
    comms::LoadShaderCache();
    comms::NamedBuffer vs, ps;
    for (auto _ : state)
        benchmark::DoNotOptimize(comms::FindCachedShader("Shaders/Shader299.hlsl",
                                                         "#define SKIN\r\n#define LIGHT\r\n#define FOG", &vs, &ps));
    comms::ShaderCacheList().Reset();
}
BENCHMARK(BM_FindCachedShaderOver300)->Unit(benchmark::kMicrosecond);

}  // namespace
