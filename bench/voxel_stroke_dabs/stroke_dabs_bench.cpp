// The stroke dab sampler on one segment that places 20 dabs (radius 4,
// spacing 0.25, a segment of 19 units), world space, no surface snapping.

#include <benchmark/benchmark.h>

#include "app/frame/paint_room_state.h"
#include "paint/tools/basic_tool.h"
#include "paint/pens/brush_dabs.h"
#include "paint/strokes/stroke_state.h"
#include "paint/tools/tool_registry.h"
#include "voxel/brush/stroke_dabs.h"

namespace {

class PlainTool : public paint::BasicTool {
public:
    bool IsActive() override { return true; }
    bool VoxelFrameQueryA() override { return false; }
};

void BM_SampleTwentyDabs(benchmark::State& state) {
    static PlainTool tool;
    // The registry is emptied first so that PlainTool is the one tool registered here, and emptied
    // again at the end; the tool is static, so the registered pointer stays valid throughout.
    paint::ResetToolRegistryForTests();
    paint::RegisterTool(&tool, "PlainTool");
    app::PaintRoom().strokeActive = true;
    paint::BrushDabList list;
    paint::StrokeState& s = paint::Stroke;
    int dabs = 0;
    for (auto _ : state) {
        // Phase, end points and radii are set anew for each call, so every iteration samples the
        // same segment whatever the last one left behind. Spacing 0.25 of radius 4 is one unit, so
        // 19 units with both ends counted give 20 dabs.
        s.DabPhase = 0;
        s.PrevPoint.Set(0, 0, 0);
        s.CurPoint.Set(19, 0, 0);
        s.PrevRadius = s.Radius = s.MaxRadius = 4;
        list.Pending.Clear();
        voxel::SampleStrokeDabs(list, true, true, 0.25f, false);
        dabs = list.Dabs.Count();
        benchmark::DoNotOptimize(list.Dabs[0].Center);
    }
    state.counters["dabs"] = dabs;
    paint::ResetToolRegistryForTests();
}
BENCHMARK(BM_SampleTwentyDabs)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
