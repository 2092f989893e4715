// The grid of the "SHADER" panel and the voxel benchmark's frame schedule.
#include <gtest/gtest.h>

#include <string>

#include "comms/core/automation.h"
#include "comms/core/timer.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "voxel/core/surface_dab.h"
#include "voxel/render/shader_library.h"
#include "voxel/tool/tool_services.h"
#include "voxel/render/voxel_frame.h"

namespace voxel {
namespace {

// Checks how a list of shader previews becomes clickable cells and how repeated benchmark steps
// turn into a log line. The fixture fills the global ShaderList, FillShaderList builds children
// under a local widget, and Cell picks one of them to check or click. The benchmark tests need no
// widgets: they write a run's state straight into the shared automation object and call
// VoxelBenchmarkStep as a frame loop would. Both halves work on globals that outlive a test, hence
// the clean-up at their ends.
class ShaderGrid : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        for (const char* name : {"Custom/Rock/mcubes", "Custom/Clay/mcubes", "Custom/Wax/mcubes"}) {
            auto* e = new ShaderPreviewStrct();
            e->name.Set(name);
            e->path256.Set(("Shaders/" + std::string(name) + "_256.tga").c_str());
            e->texture = 7;
            ShaderList.Add(e);
        }
    }
    void TearDown() override {
        ShaderList.ResetMembers(&ShaderList);
        ShaderPanel = nullptr;
        VoxelScene::TearDown();
    }
    // Counts live children from 0. `k++` comes late in the condition, so null and dead entries use
    // up no index. Gives null when there are too few live children or when the one found is not a
    // FrameWidget.
    ui::FrameWidget* Cell(ui::BaseWidget& area, int i) {
        int k = 0;
        for (ui::BaseWidget* c : area.Children)
            if (c && !c->Dead && k++ == i) return dynamic_cast<ui::FrameWidget*>(c);
        return nullptr;
    }
};

TEST_F(ShaderGrid, ColumnsOfTheAreaAndTheirCells) {
    ui::BaseWidget area;
    area.Width = 80;  // 64 usable: 64 / 64 + 1 = 2 columns of 32
    FillShaderList(&area);
    ASSERT_EQ(area.Children.size(), 3u);
    struct Want {
        float x, y, w;
    };
    // With two columns the third cell wraps: index 2 is column 0 of row 1, so x = 0 and y = 32.
    const Want want[3] = {{0, 0, 32}, {32, 0, 32}, {0, 32, 32}};
    for (int i = 0; i < 3; ++i) {
        ui::FrameWidget* c = Cell(area, i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->X, want[i].x) << i;
        EXPECT_EQ(c->Y, want[i].y) << i;
        EXPECT_EQ(c->Width, want[i].w) << i;
        EXPECT_EQ(c->Height, 32.0f) << i;
        EXPECT_EQ(c->FrameTexture, 7);
    }
    EXPECT_EQ(Cell(area, 1)->Hint, "@@@SHDShaders/Custom/Clay/mcubes_256.tga");

    ui::BaseWidget narrow;
    narrow.Width = 16;  // no room for a column: nothing is built
    FillShaderList(&narrow);
    EXPECT_TRUE(narrow.Children.empty());
}

TEST_F(ShaderGrid, ClickGivesTheCurrentVolumeTheShader) {
    render_testing::RecordingRenderer renderer;
    ui::BaseWidget area;
    area.Width = 200;
    FillShaderList(&area);
    Cell(area, 2)->SendEvent(ui::kEventLeftDown);  // no volume: nothing
    CurrentVolume = NewVolume();
    // Read after NewVolume, so the difference below covers the click alone. The cast back to 16
    // bits gives 1 even when the counter wraps from 65535 to 0.
    const uint16_t before = VoxelChangeCounter;
    Cell(area, 2)->SendEvent(ui::kEventLeftDown);
    EXPECT_STREQ(CurrentVolume->shaderParams.ShaderName.c_str(), "Custom/Wax/mcubes");
    EXPECT_EQ(uint16_t(VoxelChangeCounter - before), 1);
}

// ---------------------------------------------------------------------------

double g_now = 0;
double FakeTime() { return g_now; }

// The CUDA and CPU benchmarks differ only by the flag their name sets; the
// step hands it to the voxel tool's device switch.
TEST(VoxelBenchmark, StepTakesTheBenchmarksCudaFlag) {
    testing_support::TempUserDataFolder user;
    comms::AutomationState& a = comms::Automation();
    const struct {
        uint8_t flag;
        bool before, expected;
    } cases[] = {{0, true, false}, {1, false, true}, {0, false, false}};
    for (const auto& c : cases) {
        UseCUDA = c.before;
        a.runningBenchmark = 2;
        a.frameCounter = 0;
        a.cudaFlag = c.flag;
        // The name says CPU even in the case where the flag is 1, so the expected value has to
        // come from cudaFlag.
        a.benchmarkName.Set("Carve: CPU+thin pen(10)");
        VoxelBenchmarkStep();
        EXPECT_EQ(UseCUDA, c.expected) << int(c.flag);
        a.runningBenchmark = 0;
        a.frameCounter = 0;
    }
    UseCUDA = false;
}

TEST(VoxelBenchmark, ScheduleTimesFrames161To260AndLogsOneLinePerRun) {
    testing_support::TempUserDataFolder user;
    comms::SetTimeSource(&FakeTime);
    comms::AutomationState& a = comms::Automation();
    for (int run = 0; run < 2; ++run) {
        a.runningBenchmark = 1;
        a.frameCounter = 0;
        a.penRadius = 10;
        a.benchmarkName.Set("Voxel brush test");
        int steps = 0;
        // The limit of 1000 ends the loop if a run does not stop by itself; the step count then
        // fails instead of the test hanging.
        while (a.runningBenchmark && steps < 1000) {
            g_now += 0.02;  // 20 ms a frame
            VoxelBenchmarkStep();
            ++steps;
        }
        EXPECT_EQ(steps, 261);
        EXPECT_EQ(a.frameCounter, 0);
    }
    comms::SetTimeSource(nullptr);
    const std::string log = testing_support::ReadFile(user.path + "/Benchmark.log");
    char line[96];
    // Frames 161 to 260 are 100 frames of 0.02 s, so 100 / 2 s = 50.0.
    std::snprintf(line, sizeof line, "%-45s Avg FPS:%.01f\n", "Voxel brush test", 50.0);
    // Two equal lines show that the second run appends to the log and is timed from its own start,
    // as g_now runs on between runs.
    EXPECT_EQ(log, std::string(line) + line);
    // Nothing while no benchmark runs.
    VoxelBenchmarkStep();
    EXPECT_EQ(a.frameCounter, 0);
}

}  // namespace
}  // namespace voxel
