// One frame's worth of engine-window elements: 500 mixed draw requests through
// each theme, with a painter that only counts (the theme's own CPU cost).

#include <benchmark/benchmark.h>

#include <vector>

#include "comms/theme/theme.h"
#include "comms/theme/painter.h"

namespace {
using namespace comms;

// Stands in for the real painter. Queries return fixed values, so a theme takes the same path in
// each run, while drawing, scissor and matrix calls only bump a counter. Nothing is rasterised,
// which leaves the theme's own layout and branching as the measured work.
class CountingPainter final : public ThemePainter {
public:
    // Counts state changes (scissor, world matrix) as well as shapes and text; queries such as
    // font height or texture size leave it alone.
    long calls = 0;
    int LoadUiFont(const char*) override { return 0; }
    // The comma expression stores 14 through h first and then yields true, so h must not be null.
    bool GetUiFontHeight(int, int* h) override { return *h = 14, true; }
    int LoadTextureWithSampler(const char*, int) override { return 1; }
    int GetTextureWidth(int) override { return 64; }
    int GetTextureHeight(int) override { return 64; }
    int GetTextureChannels(int) override { return 4; }
    int GetRendererKind() override { return 1; }
    cStr GetRendererAdapterName() override { return cStr("Mesa"); }
    cBounds2 GetViewportRect() override { return {0, 0, 1920, 1080}; }
    float Now() override { return 1; }
    // Falls inside the main rectangle of the fourth row built by MixedRequests: there y = 20 + 3 *
    // 28 = 104, so the rectangle spans 100..300 by 104..128.
    cVec2 GetPointer() override { return {150, 115}; }
    void SetScissor(const cBounds2&) override { ++calls; }
    void SetWorldMatrix(const cMat4&) override { ++calls; }
    void UiFillRect(const cBounds2&, const cColor&) override { ++calls; }
    void UiFillGradientRect(const cBounds2&, const cColor&, const cColor&, int) override { ++calls; }
    void UiFillDitherRect(const cBounds2&, const cVec2&, const cColor&, const cColor&) override { ++calls; }
    void UiDrawLineSegment(const cVec2&, const cVec2&, const cColor&) override { ++calls; }
    void UiDrawRectOutline(const cBounds2&, const cColor&) override { ++calls; }
    void UiDrawDottedRect(const cBounds2&, const cColor&) override { ++calls; }
    void UiDrawCross(const cBounds2&, const cColor&) override { ++calls; }
    void UiDrawIcon(const cBounds2&, int, int, int, float, int, int) override { ++calls; }
    void UiDrawImage(const cBounds2&, int, float, int) override { ++calls; }
    // Returns a plausible box without a font: 6 units per byte, 13 units above y. "Brush radius"
    // has 12 bytes, so its box is 72 wide. The text must be null-terminated.
    cBounds2 UiDrawText(int, const char* text, float x, float y, int, const cColor&) override {
        ++calls;
        int n = 0;
        while (text[n]) ++n;
        return {x, y - 13, x + 6.0f * float(n), y};
    }
    void UiDrawSegment(const cVec2&, const cVec2&, float, float, float, int, const cColor&, const cColor&) override {
        ++calls;
    }
    void UiDrawCapsule(const cBounds2&, float, float, int, const cColor&, const cColor&) override { ++calls; }
    void UiDrawDisc(const cVec2&, float, float, float, const cColor&, const cColor&) override { ++calls; }
    void UiDrawRoundFrame(const cBounds2&, float, float, float, const cColor&, const cColor&) override { ++calls; }
    void UiDrawCornerGradient(const cBounds2&, float, float, const cColor&, const cColor&) override { ++calls; }
    void DrawPoints(const GlyphPoint*, int) override { ++calls; }
};

std::vector<ThemeDrawRequest> MixedRequests() {
    const int kinds[] = {3, 5, 9, 13, 14, 15, 17, 18, 22, 32, 33, 34, 35, 36, 37, 39, 40, 41, 44, 32, 35, 39};
    std::vector<ThemeDrawRequest> out(500);
    for (int i = 0; i < 500; ++i) {
        ThemeDrawRequest& q = out[i];
        // The list has 22 entries, with 32, 35 and 39 in it twice. 500 requests make 22 full
        // rounds plus 16 more, so each of those three kinds is drawn 45 times and the others 22 or
        // 23 times.
        q.kind = kinds[i % (sizeof(kinds) / sizeof(kinds[0]))];
        q.clipRect = {0, 0, 800, 600};
        // Twenty rows, 28 apart and 24 high: the last starts at 552 and ends at 576, still inside
        // the 600-high clip rectangle.
        const float y = float(20 + (i % 20) * 28);
        q.rect = {100, y, 300, y + 24};
        q.auxRect = {20, y, 95, y + 24};
        q.labelRect = q.auxRect;
        q.partRects[0] = {100, y, 130, y + 24};
        q.partRects[1] = {270, y, 300, y + 24};
        q.windowActive = q.enabled = q.visible = true;
        q.activity = q.visibility = q.enableAmount = 1;
        // Cycles through 0, 0.5 and 1, so partly faded hover states are drawn as well as the two
        // ends.
        q.hover = float(i % 3) / 2;
        q.down = i % 7 == 0;
        q.focused = i % 11 == 0;
        q.text = "Brush radius";
        q.text2 = "Value";
        q.sideTexts[0] = "0";
        q.sideTexts[1] = "100";
        for (int k = 0; k < 4; ++k) {
            q.items.Add(cStr("Item"));
            // Items stack upwards from the element: item 0 spans y - 16 to y, item 3 spans y - 64
            // to y - 48. In the top row (y = 20) the last one starts at -44, above the clip
            // rectangle.
            q.itemRects.Add({100, y - 16.0f * float(k + 1), 300, y - 16.0f * float(k)});
        }
        q.selectedItem = 1;
        q.caretIndex = 3;
        q.selLength = 2;
    }
    return out;
}

template <class Theme>
void BM_Draw500(benchmark::State& state) {
    CountingPainter painter;
    // The installed painter is a local object, so the previous one has to be put back before this
    // function returns.
    ThemePainter* old = SetThemePainter(&painter);
    Theme theme;
    const std::vector<ThemeDrawRequest> requests = MixedRequests();
    for (auto _ : state) {
        for (const ThemeDrawRequest& q : requests) theme.DrawElement(q);
        benchmark::DoNotOptimize(painter.calls);
    }
    // The counter runs on over all iterations, so dividing by their number gives the mean per
    // frame.
    state.counters["primitives/frame"] = double(painter.calls) / double(state.iterations());
    SetThemePainter(old);
}
BENCHMARK(BM_Draw500<cTheme_WindowsStandard>)->Name("StandardTheme/500Requests")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Draw500<cTheme_Fragile>)->Name("FragileTheme/500Requests")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
