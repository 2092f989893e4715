// Per-draw cost of the OpenGL back end under Mesa's software rasteriser:
// 10,000 quads a frame at 256 x 256 with a state change every 10 draws, the
// same frame with the GL draw calls left out (our own overhead), and the
// redundant binds, which must reach no GL call at all. Needs a display.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <cstdint>

#include "bench/gl_bench_context.h"
#include "comms/render/gl/render_gl.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"

namespace {

using namespace comms;

// Draws small quads through the renderer to time full frames, frames whose draws stop short of the
// driver, and binds that change nothing. Setup creates the window, shader, buffers and blend
// states once, and the benchmarks share them; when it fails, each benchmark is marked skipped
// instead. The redundant bind test swaps two entries of the GL function table for counting
// wrappers and puts the real ones back at the end.
struct Vertex {
    float x, y, z;
    uint8_t rgba[4];
};

struct Scene {
    bool ok = false;
    int shader = -1, buffer = -1, indices = -1, blends[2] = {-1, -1};
};

// Makes a single attempt: done is set before the context is opened, so after a failure later calls
// return the same scene with ok still false instead of opening another window.
Scene& Setup() {
    static Scene s;
    static bool done = false;
    if (done) return s;
    done = true;
    if (!gl_bench::OpenContext("/tmp/quil_gl_bench", "color",
                               "// Vertex shader\nattribute vec3 Pos;\nattribute vec4 Color;\nvarying vec4 vColor;\n"
                               "uniform mat4 g_WorldMatrix;\n"
                               "void main() { vColor = Color; gl_Position = vec4(Pos, 1.0) * g_WorldMatrix; }\n"
                               "// Fragment shader\nvarying vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n"))
        return s;
    const cBounds2 vp{0, 0, 256, 256};
    cRender::GetRenderer()->SetViewport(&vp);
    s.shader = cRender::GetShader("color", VF_PosColor, "");
    // The corners span 0.2 of a clip space that is 2 wide, so with the identity as world matrix a
    // quad covers about 26 of the 256 pixels each way. Small quads keep rasterising from drowning
    // the cost per draw.
    Vertex quad[4] = {{-0.1f, -0.1f, 0, {255, 0, 0, 128}}, {0.1f, -0.1f, 0, {255, 0, 0, 128}},
                      {0.1f, 0.1f, 0, {255, 0, 0, 128}}, {-0.1f, 0.1f, 0, {255, 0, 0, 128}}};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    s.buffer = cRender::GetRenderer()->CreateVertexBuffer(quad, sizeof quad);
    s.indices = cRender::GetRenderer()->CreateIndexBuffer(idx, 6, 2);
    s.blends[0] = cRender::GetRenderer()->CreateBlendState(BlendSrcAlpha, BlendInvSrcAlpha, BlendAdd, 15);
    s.blends[1] = cRender::GetRenderer()->CreateBlendState(BlendOne, BlendOne, BlendAdd, 15);
    s.ok = s.shader >= 0 && s.buffer >= 0 && s.indices >= 0;
    return s;
}

// The scene, or null after marking the benchmark skipped.
const Scene* Ready(benchmark::State& state) {
    return gl_bench::Ready(Setup(), state);
}

// Sets the shader once, then rebinds the same two buffers before every draw, as a caller that does
// not track state would.
void Frame(const Scene& s, cRender::Stub* r) {
    r->SetShader(s.shader);
    for (int i = 0; i < 10000; ++i) {
        // Draws 0 to 9 use blends[0], 10 to 19 use blends[1], 20 to 29 use blends[0] again, which
        // makes 1,000 blend changes a frame.
        if (i % 10 == 0) r->SetBlendState(s.blends[(i / 10) & 1]);
        r->SetVertexBuffer(s.buffer, 0);
        r->SetIndexBuffer(s.indices);
        r->DrawIndexedBuffers(PrimTriangles, 0, -1);
    }
}

void BM_TenThousandQuads(benchmark::State& state) {
    const Scene* scene = Ready(state);
    if (!scene) return;
    const Scene& s = *scene;
    cRender::Stub* r = cRender::GetRenderer();
    for (auto _ : state) {
        Frame(s, r);
        // Waits for the driver to finish, so the time covers the rasterising and not just the
        // queueing of commands.
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TenThousandQuads)->Unit(benchmark::kMillisecond);

// The same calls with the current shader switched off: every draw returns
// before reaching the driver, so what is left is our own bookkeeping.
void BM_NullDrawOverhead(benchmark::State& state) {
    const Scene* scene = Ready(state);
    if (!scene) return;
    const Scene& s = *scene;
    cRender::Stub* r = cRender::GetRenderer();
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i) {
            r->SetVertexBuffer(s.buffer, 0);
            r->SetIndexBuffer(s.indices);
            // Has to come before the draw, as the missing shader is what makes the draw return
            // early. No glFinish is needed in this loop because no draw reaches the driver.
            r->SetShader(-1);
            r->DrawIndexedBuffers(PrimTriangles, 0, -1);
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_NullDrawOverhead);

// One total for both wrappers below. Each wrapper adds to it and passes its arguments on to the
// saved pointer, so GL still behaves as usual while being counted.
int g_calls = 0;
PFNGLUSEPROGRAMOBJECTARBPROC g_use = nullptr;
// APIENTRY and the signature have to match the table entry, since the back end calls this through
// that pointer.
void APIENTRY CountUse(GLhandleARB p) { ++g_calls, g_use(p); }
PFNGLVERTEXATTRIBPOINTERARBPROC g_pointer = nullptr;
void APIENTRY CountPointer(GLuint i, GLint n, GLenum t, GLboolean b, GLsizei s, const void* p) {
    ++g_calls, g_pointer(i, n, t, b, s, p);
}

void BM_RedundantBinds(benchmark::State& state) {
    const Scene* scene = Ready(state);
    if (!scene) return;
    const Scene& s = *scene;
    cRender::Stub* r = cRender::GetRenderer();
    // The first binds are made before the wrappers go in, so whatever GL calls they cause are not
    // counted and the loop repeats state that is already current.
    r->SetShader(s.shader);
    r->SetVertexBuffer(s.buffer, 0);
    r->SetIndexBuffer(s.indices);
    // The real pointers are saved before the table is changed; the wrappers call through them and
    // would otherwise jump to null.
    g_use = gl::GL().glUseProgramObjectARB;
    g_pointer = gl::GL().glVertexAttribPointerARB;
    gl::GL().glUseProgramObjectARB = CountUse;
    gl::GL().glVertexAttribPointerARB = CountPointer;
    g_calls = 0;
    for (auto _ : state) {
        r->SetShader(s.shader);
        r->SetVertexBuffer(s.buffer, 0);
        r->SetIndexBuffer(s.indices);
    }
    // The total over all iterations, not an average, so even a single stray call shows up.
    state.counters["gl_calls"] = double(g_calls);
    // The table is shared by the whole process, so leaving the wrappers in would add their cost to
    // any benchmark run later.
    gl::GL().glUseProgramObjectARB = g_use;
    gl::GL().glVertexAttribPointerARB = g_pointer;
}
BENCHMARK(BM_RedundantBinds);

}  // namespace
