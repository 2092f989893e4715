// A frame of a million triangles under Mesa's software rasteriser, started
// as the program starts: the main thread pinned, the renderer created while
// it runs on all the process's processors (so that the rasteriser starts its
// threads), the frames drawn pinned. Side by side: the heap's own policy
// (every frame's freed memory goes back to the system and is faulted in
// again) and the program's (KeepFreedHeapForReuse). Counters: page faults
// and milliseconds a frame. Needs a display.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/services/memory.h"
#include "bench/gl_bench_context.h"
#include "comms/core/image.h"
#include "comms/core/mainloop.h"
#include "comms/render/gl/render_gl.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"

namespace {

using namespace comms;

struct Vertex {
    float x, y, z;
    uint8_t rgba[4];
};

constexpr int kSegments = 1000, kRings = 500;  // 998,000 triangles

struct Scene {
    bool ok = false;
    int shader = -1, buffer = -1, indices = -1, triangles = 0, rasterThreads = 0;
    std::string error;
};

int RasteriserThreads() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::string path = std::string("/proc/self/task/") + e->d_name + "/comm";
            if (FILE* f = std::fopen(path.c_str(), "r")) {
                char name[32] = {};
                if (std::fgets(name, sizeof name, f) && std::strncmp(name, "llvmpipe", 8) == 0) ++n;
                std::fclose(f);
            }
        }
        closedir(d);
    }
    return n;
}

Scene& Setup() {
    static Scene s;
    static bool done = false;
    if (done) return s;
    done = true;
    PinMainThread();
    UseProcessAffinity();
    const bool open = gl_bench::OpenContext(
        "/tmp/quil_frame_heap_bench", "color",
        "// Vertex shader\nattribute vec3 Pos;\nattribute vec4 Color;\nvarying vec4 vColor;\n"
        "uniform mat4 g_WorldMatrix;\n"
        "void main() { vColor = Color; gl_Position = vec4(Pos, 1.0) * g_WorldMatrix; }\n"
        "// Fragment shader\nvarying vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n");
    PinMainThread();
    if (!open) return s;
    const cBounds2 vp{0, 0, 400, 400};
    cRender::GetRenderer()->SetViewport(&vp);
    s.shader = cRender::GetShader("color", VF_PosColor, "");
    // A sphere of radius 0.8 seen along z, its colour (200, 120, 40).
    std::vector<Vertex> v;
    v.reserve(size_t(kSegments) * (kRings + 1));
    for (int j = 0; j <= kRings; ++j)
        for (int i = 0; i < kSegments; ++i) {
            const float t = float(M_PI) * j / kRings, p = 2 * float(M_PI) * i / kSegments;
            v.push_back({0.8f * std::sin(t) * std::cos(p), 0.8f * std::cos(t), 0.8f * std::sin(t) * std::sin(p) * 0.5f,
                         {200, 120, 40, 255}});
        }
    std::vector<uint32_t> idx;
    for (int j = 0; j < kRings; ++j)
        for (int i = 0; i < kSegments; ++i) {
            const uint32_t a = j * kSegments + i, b = j * kSegments + (i + 1) % kSegments;
            const uint32_t c = b + kSegments, d = a + kSegments;
            if (j > 0) idx.insert(idx.end(), {a, b, c});
            if (j < kRings - 1) idx.insert(idx.end(), {a, c, d});
        }
    s.triangles = int(idx.size() / 3);
    s.buffer = cRender::GetRenderer()->CreateVertexBuffer(v.data(), int(v.size() * sizeof(Vertex)));
    s.indices = cRender::GetRenderer()->CreateIndexBuffer(idx.data(), int(idx.size()), 4);
    s.rasterThreads = RasteriserThreads();
    s.ok = s.shader >= 0 && s.buffer >= 0 && s.indices >= 0;
    return s;
}

void Frame(const Scene& s) {
    cRender::Stub* r = cRender::GetRenderer();
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r->SetShader(s.shader);
    r->SetVertexBuffer(s.buffer, 0);
    r->SetIndexBuffer(s.indices);
    r->DrawIndexedBuffers(PrimTriangles, 0, -1);
    glFinish();
}

long PageFaults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// The frame drawn is right: the sphere's colour at the centre, the clear
// colour in a corner.
bool FrameIsRight(const Scene& s, std::string& why) {
    Frame(s);
    cImage image;
    if (!cRender::ReadScreen(&image) || !image.data) return why = "no screen read back", false;
    const int bytes = cImage::GetBytesPerTexel(image.format);
    if (bytes < 3) return why = "no colour read back", false;
    auto at = [&](int x, int y) { return image.data + (size_t(y) * image.width + x) * bytes; };
    const uint8_t* c = at(image.width / 2, image.height / 2);
    const uint8_t* k = at(2, 2);
    auto near = [](const uint8_t* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 2 && std::abs(p[1] - g) <= 2 && std::abs(p[2] - b) <= 2;
    };
    if (!near(c, 200, 120, 40)) return why = "the sphere is not drawn at the centre", false;
    if (!near(k, 26, 51, 77)) return why = "the corner is not the clear colour", false;
    return true;
}

void BM_MillionTriangleFrame(benchmark::State& state) {
    Scene& s = Setup();
    if (!gl_bench::Ready(s, state)) return;
    if (s.rasterThreads < 2 && std::strstr(reinterpret_cast<const char*>(glGetString(GL_RENDERER)), "llvmpipe")) {
        state.SkipWithError("the software rasteriser started without its threads");
        return;
    }
    if (state.range(0) == 1) app::KeepFreedHeapForReuse();
    std::string why;
    if (!FrameIsRight(s, why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    Frame(s);
    const long faults = PageFaults();
    for (auto _ : state) Frame(s);
    state.counters["faults_per_frame"] = double(PageFaults() - faults) / double(state.iterations());
    state.counters["triangles"] = s.triangles;
    state.counters["raster_threads"] = s.rasterThreads;
    state.SetLabel(state.range(0) == 1 ? "program heap policy" : "heap defaults");
}
// The heap defaults first: once the policy has been in force, the heap keeps
// a layout that reuses its memory whatever the thresholds say.
BENCHMARK(BM_MillionTriangleFrame)->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

