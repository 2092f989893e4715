// Texture costs of the OpenGL back end under Mesa's software rasteriser: a
// 2048 x 2048 Rgba8 upload with its full mip chain through the back end next
// to the bare glTexImage2D loop that it wraps, and 1,000 texture binds a
// frame over 16 textures whose sampler states are already applied (the
// "applies" counter must stay 0). Needs a display.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "bench/gl_bench_context.h"
#include "comms/render/gl/render_gl.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"

namespace {

using namespace comms;

// Times uploading a large image with its mips through the renderer, the same upload by direct GL
// calls, and rebinding textures whose sampler state is already in place. Setup builds the shader,
// the big source image and sixteen small textures once, and the three benchmarks share them. The
// two uploads read the same pixels and report the same byte count, so their rates can be compared
// directly.
constexpr int kSide = 2048;
constexpr int kBindTextures = 16;

struct Scene {
    bool ok = false;
    int shader = -1;
    int textures[kBindTextures] = {};
    cImage big;
};

// Tries once and remembers the outcome, so a failed context leaves ok false and every benchmark
// here is skipped without another attempt.
Scene& Setup() {
    static Scene s;
    static bool done = false;
    if (done) return s;
    done = true;
    if (!gl_bench::OpenContext("/tmp/quil_gl_texture_bench", "tex",
                               "// Vertex shader\nattribute vec3 Pos;\nattribute vec2 TexCoord;\nvarying vec2 vUv;\n"
                               "void main() { vUv = TexCoord; gl_Position = vec4(Pos, 1.0); }\n"
                               "// Fragment shader\nuniform sampler2D s_Tex;\nvarying vec2 vUv;\n"
                               "void main() { gl_FragColor = texture2D(s_Tex, vUv); }\n"))
        return s;
    cRender::Stub* r = cRender::GetRenderer();
    s.shader = cRender::GetShader("tex", VF_PosTex, "");
    // Twelve levels are the full chain: 2048 halves eleven times to reach 1. The size computed
    // below takes the same level count, so the fill reaches the smallest mip too.
    s.big.Create(cImage::Rgba8, kSide, kSide, 1, 12);
    const size_t bytes = size_t(cImage::ComputeSize(cImage::Rgba8, kSide, kSide, 1, 12));
    // The cast keeps the low eight bits, so the pattern repeats every 256 bytes; byte 37 is 259 -
    // 256 = 3.
    for (size_t i = 0; i < bytes; ++i) s.big.data[i] = uint8_t(i * 7);
    const int trilinear = r->CreateSamplerState(FilterTrilinear, WrapRepeat, WrapRepeat, WrapRepeat);
    cImage small;
    // Seven levels take 64 down to 1, so the trilinear filter set below has a complete chain to
    // read.
    small.Create(cImage::Rgba8, 64, 64, 1, 7);
    std::memset(small.data, 0x80, size_t(cImage::ComputeSize(cImage::Rgba8, 64, 64, 1, 7)));
    // The loop variable is a reference, so each new handle is stored in the scene's array.
    for (int& t : s.textures) {
        t = r->CreateTextureFromImage(&small);
        r->SetTextureSampler(t, trilinear);
    }
    s.ok = s.shader >= 0 && s.textures[kBindTextures - 1] >= 0;
    return s;
}

Scene* Ready(benchmark::State& state) {
    return gl_bench::Ready(Setup(), state);
}

void BM_UploadWithMips(benchmark::State& state) {
    Scene* s = Ready(state);
    if (!s) return;
    cRender::Stub* r = cRender::GetRenderer();
    for (auto _ : state) {
        int t = r->CreateTextureFromImage(&s->big);
        // Finishing before the delete puts the whole upload inside the measured pass. Deleting the
        // texture every time keeps memory use level across iterations.
        glFinish();
        r->DeleteTexture(t);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * cImage::ComputeSize(cImage::Rgba8, kSide, kSide, 1, 12));
}
BENCHMARK(BM_UploadWithMips)->Unit(benchmark::kMillisecond);

void BM_BareTexImageLoop(benchmark::State& state) {
    Scene* s = Ready(state);
    if (!s) return;
    for (auto _ : state) {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        for (int L = 0; L < 12; ++L) {
            // Runs from 2048 at level 0 to 2048 >> 11 = 1 at level 11, matching the levels created
            // in Setup.
            const int side = kSide >> L;
            glTexImage2D(GL_TEXTURE_2D, L, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, s->big.GetMipData(L));
        }
        glFinish();
        // Deleting a bound texture also resets that binding to 0, so nothing is left bound for the
        // next pass.
        glDeleteTextures(1, &t);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * cImage::ComputeSize(cImage::Rgba8, kSide, kSide, 1, 12));
}
BENCHMARK(BM_BareTexImageLoop)->Unit(benchmark::kMillisecond);

void BM_ThousandBindsPerFrame(benchmark::State& state) {
    Scene* s = Ready(state);
    if (!s) return;
    cRender::Stub* r = cRender::GetRenderer();
    r->SetShader(s->shader);
    for (int t : s->textures) r->SetTexture(0, t);  // first binds apply the states
    // Read after the first binds, so the applications they cause are left out of the result.
    const int before = gl::G().counters.samplerApplies;
    for (auto _ : state) {
        // Neighbouring binds always name different textures, so none repeats the current one.
        // Since 999 % 16 is 7, a pass ends on texture 7 and the next begins on 0, which holds
        // across passes as well.
        for (int i = 0; i < 1000; ++i) r->SetTexture(0, s->textures[i % kBindTextures]);
        glFinish();
    }
    // The difference covers all iterations together, so one repeated application anywhere in the
    // run makes it nonzero.
    state.counters["applies"] = double(gl::G().counters.samplerApplies - before);
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
}
BENCHMARK(BM_ThousandBindsPerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

