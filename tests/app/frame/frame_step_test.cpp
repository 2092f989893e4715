// Start-up sources, window placement, frame order, the frame step's pen,
// clipboard, file-write, title and rebuild rules, paint controls, autosave and
// the status line.
#include <gtest/gtest.h>

#include "ui/menus/interface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/baseclass.h"
#include "ClassEngine/binstream.h"
#include "app/reports/diagnostic_files.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/frame/overlay_drawing.h"
#include "app/frame/paint_room_state.h"
#include "app/startup/engine_hooks.h"
#include "app/frame/stroke_state.h"
#include "comms/core/log.h"
#include "io/exchange/mesh_codec_lists.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "comms/render/lifetime.h"
#include "comms/widgets/settings.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget.h"
#include "paint/strokes/modificators.h"
#include "paint/pens/selection_shapes.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/tools/tool_registry.h"
#include "app/input/input_queries.h"
#include "paint/tools/length_units.h"
#include "platform/win32/window.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/paint_scene.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "tests/app/app_fixture.h"
#include "tests/app/app_test_support.h"
#include "tests/comms/core/window_fixture.h"
#include "tests/comms/render/recording_renderer.h"
#include "tests/support/modal_answers.h"
#include "tests/support/user_data_folder.h"
#include "voxel/extensions/csg_mesh.h"
#include "tests/support/recording_hooks.h"
#include "ui/kit/input_bridge.h"
#include "ui/options/app_options.h"
#include "ui/options/option_values.h"

namespace {

using app::Frame;

// ---------------------------------------------------------------- user data

TEST(UserDataFolder, SourcesInOrder) {
    const std::string crlf = "E:/Data\r\n";
    const std::string big = std::string(600, 'a');
    const std::string empty;
    const std::string title = "MyApp 2.0";
    const std::string binary = std::string("/bin\0ary", 8);
    struct Case {
        const char* env;
        const std::string* pathFile;
        const std::string* titleFile;
        std::string expected;
    } cases[] = {
        {"D:\\Art\\", &crlf, &title, "D:\\Art"},
        {nullptr, &crlf, &title, "E:/Data"},
        {"", &crlf, nullptr, "E:/Data"},
        {nullptr, &big, nullptr, std::string(511, 'a')},
        {nullptr, &empty, nullptr, "/docs/QuillomV4"},
        {nullptr, &empty, &title, "/docs/MyApp"},
        {nullptr, nullptr, nullptr, "/docs/QuillomV4"},
        {nullptr, &binary, nullptr, "/bin"},
        {"/a/b///", nullptr, nullptr, "/a/b"},
    };
    for (const Case& c : cases) {
        app::SetUserDataFolderForTesting("");
        EXPECT_EQ(app::ResolveUserDataFolder(c.env, c.pathFile, c.titleFile, "/docs"), c.expected)
            << (c.env ? c.env : "(no env)");
    }
    app::SetUserDataFolderForTesting("");
}

TEST(UserDataFolder, TitleWordIsCutToCapacity) {
    app::SetUserDataFolderForTesting("");
    const std::string longTitle = std::string(400, 'T') + " rest";
    std::string folder = app::ResolveUserDataFolder(nullptr, nullptr, &longTitle, "");
    EXPECT_EQ(folder, "/" + std::string(app::kDataFolderNameCapacity - 1, 'T'));
    const std::string emptyTitle;
    app::SetUserDataFolderForTesting("");
    EXPECT_EQ(app::ResolveUserDataFolder(nullptr, nullptr, &emptyTitle, "/d"), "/d");
    app::SetUserDataFolderForTesting("");
}

class UserDataFiles : public app_testing::TempFolders {};

TEST_F(UserDataFiles, FindReadsPathFileBesideTheProgram) {
    const std::string target = root + "/chosen";
    WriteFile(program + "/quil_data_path.txt", target + "\r\n");
    unsetenv("QUIL_FILES_PATH");
    app::cMain_FindUserDataFolder();
    EXPECT_EQ(std::string(app::GetUserDataFolder()), target);
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(std::string(comms::cIO::GetWriteFolder().text), target);
    setenv("QUIL_FILES_PATH", (root + "/env/").c_str(), 1);
    app::cMain_FindUserDataFolder();
    EXPECT_EQ(std::string(app::GetUserDataFolder()), root + "/env");
    // A relative folder in the environment is taken where the program was
    // started, not beside the program.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(root);
    setenv("QUIL_FILES_PATH", "rel/ud", 1);
    app::cMain_FindUserDataFolder();
    std::filesystem::current_path(here);
    EXPECT_EQ(std::string(app::GetUserDataFolder()), root + "/rel/ud");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/rel/ud"));
    unsetenv("QUIL_FILES_PATH");
    app::SetUserDataFolderForTesting("");
}

TEST(WindowPlacement, Table) {
    struct Case {
        const char* text;
        bool ok;
        int l, t, r, b;
    } cases[] = {
        {"10 20 810 620 0", true, 10, 20, 810, 620},
        {"10 20 810 620 1", true, 10, 20, 810, -620},
        {"10 20 810 620", true, 10, 20, 810, 620},
        {"10 20 5 620", false, 0, 0, 0, 0},
        {"10 20 810 20", false, 0, 0, 0, 0},
        {"10 20 810", false, 0, 0, 0, 0},
        {"ten 20 810 620", false, 0, 0, 0, 0},
        {"10 20 99999999999 620", false, 0, 0, 0, 0},
        {"-2147483649 0 10 10", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int l = 0, t = 0, r = 0, b = 0;
        EXPECT_EQ(app::ParseWindowPlacement(c.text, l, t, r, b), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(l, c.l);
            EXPECT_EQ(t, c.t);
            EXPECT_EQ(r, c.r);
            EXPECT_EQ(b, c.b);
        }
    }
}

TEST_F(UserDataFiles, WindowFileMissingLeavesValues) {
    app::SetUserDataFolderForTesting(user.c_str());
    int l = 7, t = 7, r = 7, b = 7;
    EXPECT_FALSE(app::cMain_ReadWindowPlacement(l, t, r, b));
    EXPECT_EQ(l + t + r + b, 28);
    WriteFile(user + "/window.txt", "1 2 300 400 1");
    EXPECT_TRUE(app::cMain_ReadWindowPlacement(l, t, r, b));
    EXPECT_EQ(b, -400);
    app::SetUserDataFolderForTesting("");
}

// ---------------------------------------------------------------- frame order

std::vector<std::string>* g_log = nullptr;
size_t g_tracesSeen = 0;
// The trace names recorded since the last note come first, so that the log
// shows the trace hook's names among the device's calls in their order.
void TakeTraces() {
    if (!g_log) return;
    const std::vector<std::string> names = app::RecentTraceNames();
    for (size_t i = g_tracesSeen; i < names.size(); ++i) g_log->push_back("trace:" + names[i]);
    g_tracesSeen = names.size();
}
void Note(const std::string& s) {
    TakeTraces();
    if (g_log) g_log->push_back(s);
}

// The GPU device of the frame-order tests: notes the calls that reach it
// (the engine's state cache lets only changes through).
struct FrameDevice : render_testing::RecordingRenderer {
    void BeginFrame() override { Note("begin"); }
    void EndFrame() override { Note("end"); }
    int CreateDepthState(bool, bool, int) override {
        Note("createDepth");
        return 7;
    }
    int CreateBlendState(int, int, int, int) override {
        Note("createBlend");
        return 9;
    }
    void SetDepthState(int state) override {
        Note("depth" + std::to_string(state));
        RecordingRenderer::SetDepthState(state);
    }
    void SetBlendState(int state) override {
        Note("blend" + std::to_string(state));
        RecordingRenderer::SetBlendState(state);
    }
    void SetCullMode(int mode) override {
        Note(mode == comms::CullNone ? "cullNone" : "cull" + std::to_string(mode));
        RecordingRenderer::SetCullMode(mode);
    }
    void SetWireframe(bool on) override {
        Note(on ? "wire" : "solid");
        RecordingRenderer::SetWireframe(on);
    }
    void Clear(bool colour, bool depth, const comms::cColor*, float) override {
        if (depth && !colour) Note("clearDepth");
    }
    void DrawVertices(int primitive, const void* v, int n) override {
        if (primitive == comms::PrimLines && ShaderKey(bound).rfind("Colored", 0) == 0) Note("grid");
        RecordingRenderer::DrawVertices(primitive, v, n);
    }
    bool ReadScreen(comms::cImage*) override {
        Note("readScreen");
        return false;
    }
};

// A widget that notes the drawing of its layer; the one of layer 4 leaves
// another blend state behind, which the end of the frame puts back.
struct LayerMark : comms::cWidget {
    explicit LayerMark(int l) : layer(l) {}
    int layer;
    void OnRender() override {
        Note("layer" + std::to_string(layer));
        if (layer == 4) comms::cRender::SetBlendState(3);
    }
};

struct FrameOrder : testing_support::WindowFixture {
    std::vector<std::string> log;
    comms::cSettings* savedSettings = nullptr;
    comms::cSettings settings;
    comms::cViewer camera;
    std::vector<LayerMark*> marks;

    void SetUp() override {
        WindowFixture::SetUp();
        // The files the frames write for the profiler go to a folder of the
        // test's own.
        app::GetAppFolders().writeFolder = scratch.path;
        app::ResetFrameState();
        app::Frame().firstFrame = false;  // the first frame's set-up is the whole step's test
        app::Frame().bannerRead = true;
        device = std::make_unique<FrameDevice>();
        savedSettings = comms::g_Settings;
        comms::g_Settings = &settings;
        comms::cRender::SetCurrentCamera(&camera);
        for (int l = 0; l <= 4; ++l) {
            marks.push_back(new LayerMark(l));
            comms::AddWidget(marks.back(), l);
        }
        g_log = &log;
        app::ClearTraceNames();
        g_tracesSeen = 0;
    }
    void TearDown() override {
        g_log = nullptr;
        for (LayerMark* m : marks) comms::RemoveWidget(m, true);
        comms::cRender::SetCurrentCamera(nullptr);
        comms::g_Settings = savedSettings;
        device.reset();
        app::ResetFrameState();
        app::ResetPaintRoomStateForTesting();
        app::GetAppFolders().writeFolder.clear();
        WindowFixture::TearDown();
    }
    void Run() {
        const float v[4] = {0, 0, 800, 600};
        app::cMain_OnRender(v);
        TakeTraces();
        app::ClearTraceNames();
        g_tracesSeen = 0;
    }
    std::unique_ptr<FrameDevice> device;
    testing_support::TempDir scratch{"quil_frame_order_"};
};

TEST_F(FrameOrder, StepsAndTraceNamesInOrder) {
    settings.ShowGrid = false;
    settings.Wireframe = true;
    Run();
    const std::vector<std::string> expected = {
        "trace:cMain_OnRender", "trace:GlobalProcessWidgets", "trace:cTimer::Acquire()", "trace:cInput::Acquire()",
        "trace:cWidgets::HandleInputEvents()", "begin", "trace:cRender::BeginFrame()",
        // The window filled in the interface colour, then its depth cleared
        // again, so that the grid still shows.
        "clearDepth",
        // The background leaves depth testing on (nothing drawn yet: no work
        // viewport); the device gives every depth state the number 7, so the
        // frame's own is already set.
        "createDepth", "depth7", "trace:RenderBackground(WorkVP)", "createDepth", "createBlend", "blend9", "cullNone",
        "trace:cRender::DrawGrid()", "wire", "layer0", "solid", "trace:SetupVPTM()", "trace:ProcessNavy()",
        "trace:TestObj()", "clearDepth", "layer1", "depth-1", "layer2", "layer3", "layer4", "blend3", "depth7",
        "blend9", "end", "trace:cRender::EndFrame()"};
    EXPECT_EQ(log, expected);
    // The current camera takes the frame's viewport.
    EXPECT_EQ(camera.params.viewport[2], 800.0f);
    EXPECT_EQ(camera.params.viewport[3], 600.0f);
    // The states are made once; the grid shows when the setting is on. The
    // background makes its own state when it first draws over the work
    // viewport the first frame computed.
    log.clear();
    settings.ShowGrid = true;
    settings.Wireframe = false;
    Run();
    EXPECT_EQ(std::count(log.begin(), log.end(), "createDepth"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "createBlend"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "grid"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "wire"), 0);
    log.clear();
    Run();
    EXPECT_EQ(std::count(log.begin(), log.end(), "createDepth"), 0);
}

TEST_F(FrameOrder, ARequestedUploadReadsTheDrawnInterfaceOnce) {
    // No request: the screen is not read.
    Run();
    EXPECT_EQ(std::count(log.begin(), log.end(), "readScreen"), 0);
    // A request (the hot key's) is taken by the next frame, after the last
    // widget layer is drawn and before the frame ends.
    log.clear();
    app::RequestScreenshotUpload();
    Run();
    const auto read = std::find(log.begin(), log.end(), "readScreen");
    ASSERT_NE(read, log.end());
    EXPECT_EQ(std::count(log.begin(), log.end(), "readScreen"), 1);
    EXPECT_LT(std::find(log.begin(), log.end(), "layer4"), read);
    EXPECT_LT(read, std::find(log.begin(), log.end(), "end"));
    EXPECT_FALSE(app::TakeScreenshotUploadRequest());
    log.clear();
    Run();
    EXPECT_EQ(std::count(log.begin(), log.end(), "readScreen"), 0);
}

TEST_F(FrameOrder, TheTitleComesBackAfterAProgressPercentage) {
    for (int round = 0; round < 2; ++round) {
        app::SetWindowTitle("a.qx - Quillom");
        EXPECT_EQ(std::string(win32::GetWindowText(comms::GetMainWindow())), "a.qx - Quillom") << round;
        comms::SetWindowTitle("40%");  // as a long operation's progress writes it
    }
}

TEST_F(FrameOrder, SuspendDrawsNothing) {
    app::Frame().suspend = true;
    Run();
    EXPECT_EQ(log, std::vector<std::string>{"trace:cMain_OnRender"});
}

// The pause an idle frame asks for is taken at the start of the next frame,
// with the idle frame on the screen; a message ends it at once, and the frame
// makes way for the message.
TEST_F(FrameOrder, TheIdlePauseComesBeforeTheNextFrameAndEndsAtAMessage) {
    app::Frame().idlePauseMs = 60000;
    win32::PostMessage(window, win32::WM_NULL, 0, 0);
    Run();
    EXPECT_EQ(log, std::vector<std::string>{"trace:cMain_OnRender"});
    EXPECT_EQ(app::Frame().idlePauseMs, 0u);
    EXPECT_TRUE(app::Frame().idleWoken);
    win32::Msg m;
    EXPECT_TRUE(win32::PeekMessage(&m, true));  // the message is still there for the loop
    // Without a message the pause runs out and the frame follows.
    log.clear();
    app::Frame().idlePauseMs = 5;
    Run();
    EXPECT_EQ(std::count(log.begin(), log.end(), "trace:cRender::EndFrame()"), 1);
}

TEST_F(FrameOrder, SplashClosesAfter500ms) {
    app::Frame().splashOpen = true;
    Run();
    testing_support::g_fakeNow += 0.5;
    Run();
    EXPECT_TRUE(app::Frame().splashOpen);
    testing_support::g_fakeNow += 0.001;
    Run();
    EXPECT_FALSE(app::Frame().splashOpen);
    Run();
    EXPECT_FALSE(app::Frame().splashOpen);
}

TEST_F(FrameOrder, PatternPreviewCounterReset) {
    app::Frame().patternPreviewCounter = 3;
    Run();
    EXPECT_EQ(app::Frame().patternPreviewCounter, 0);
}

// ---------------------------------------------------------------- frame step

TEST(FrameStep, PenGraceTwoFramesThenFull) {
    app::ResetFrameState();
    app::cWinMain_WinTab tablet;
    app::cWinMain_WinTab* saved = app::g_winTab;
    app::g_winTab = &tablet;
    tablet.pen.touching = 1;
    tablet.pen.pressure = 0;
    app::UpdatePenState();
    EXPECT_TRUE(Frame().penDown);
    EXPECT_EQ(Frame().pressure, 1);
    tablet.pen.touching = 0;
    for (int i = 0; i < 2; ++i) {
        app::UpdatePenState();
        EXPECT_TRUE(Frame().penDown);
        EXPECT_EQ(Frame().pressure, 1);
    }
    app::UpdatePenState();
    EXPECT_FALSE(Frame().penDown);
    EXPECT_EQ(Frame().pressure, 650);
    Frame().syntheticStroke = true;
    Frame().pressure = 0;
    app::UpdatePenState();
    EXPECT_TRUE(Frame().penDown && Frame().tabletInput);
    EXPECT_EQ(Frame().pressure, 1);
    app::g_winTab = saved;
    app::ResetFrameState();
}

TEST(FrameStep, HousekeepingKeepsTheSmoothingDegreeWithinZeroAndOne) {
    const float saved = paint::SmoothDegree;
    for (auto [given, kept] : {std::pair{1.5f, 1.0f}, {-0.25f, 0.0f}, {0.4f, 0.4f}}) {
        paint::SmoothDegree = given;
        app::Housekeeping();
        EXPECT_FLOAT_EQ(paint::SmoothDegree, kept);
    }
    paint::SmoothDegree = saved;
}

// A tool that answers the frame step's stroke-offset question as told and
// records the shape boxes it is given.
class StrokeOffsetTool : public paint::BasicTool {
public:
    bool answer = false;
    bool IsActive() override { return true; }
    bool UsesStrokeOffset() override { return answer; }
    void DoDab(float x, float y, float w, float h) override { boxes.push_back({x, y, w, h}); }
    std::vector<std::array<float, 4>> boxes;
};

TEST(FrameStep, HousekeepingAsksTheToolWhetherShapeBoxesGrowByHalfTheBorder) {
    // A circle of radius 10 about (50, 50) with a border width of 12: its box
    // is (40, 40, 20, 20), grown by 6 on every side (34, 34, 32, 32) only
    // while the current tool answers true.
    struct Case {
        bool answer;
        float corner, side;
    };
    const Case cases[] = {{true, 34.0f, 32.0f}, {false, 40.0f, 20.0f}};
    const float savedBorder = paint::BorderWidth;
    const bool savedFlag = paint::ToolUsesBorderMargin;
    paint::BorderWidth = 12.0f;
    for (const Case& c : cases) {
        StrokeOffsetTool tool;
        tool.answer = c.answer;
        paint::ResetToolRegistryForTests();
        paint::RegisterTool(&tool, "StrokeOffset");
        paint::ResetStrokeShapes();
        paint::ToolUsesBorderMargin = !c.answer;  // last frame's tool said otherwise
        app::Housekeeping();
        EXPECT_EQ(paint::ToolUsesBorderMargin, c.answer);

        paint::ShapeMode = paint::kShapeCircle;
        paint::StrokeShapeState& s = paint::ShapeState();
        s.present = true;
        s.centre[0] = s.centre[1] = 50;
        s.radii[0] = s.radii[1] = 10;
        app::SetHeldLeftButton(false);
        paint::StrokeShapeRelease();
        ASSERT_EQ(tool.boxes.size(), 1u) << c.answer;
        EXPECT_EQ(tool.boxes[0][0], c.corner) << c.answer;
        EXPECT_EQ(tool.boxes[0][1], c.corner) << c.answer;
        EXPECT_EQ(tool.boxes[0][2], c.side) << c.answer;
        EXPECT_EQ(tool.boxes[0][3], c.side) << c.answer;
    }
    paint::ShapeMode = 0;
    paint::ResetStrokeShapes();
    paint::ResetToolRegistryForTests();
    paint::BorderWidth = savedBorder;
    paint::ToolUsesBorderMargin = savedFlag;
}

TEST(FrameStep, PointerTrailKeeps32NewestFirst) {
    app::ResetFrameState();
    for (int i = 0; i < 40; ++i) app::AddTrailSample(float(i), 0, uint32_t(i));
    EXPECT_EQ(Frame().trailCount, 32);
    EXPECT_EQ(Frame().trail[0].x, 39.0f);
    EXPECT_EQ(Frame().trail[31].x, 8.0f);
    app::ResetFrameState();
}

TEST(FrameStep, ClipboardColour) {
    app::ResetFrameState();
    const ui::opt::GeneralPenOptions savedPen = ui::opt::GeneralPen;
    // Orange; the pen colour holds blue first, as the texel store does.
    EXPECT_TRUE(app::ApplyClipboardColor("FF8000"));
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.Color[0], 0.0f);
    EXPECT_NEAR(ui::opt::GeneralPen.Color[1], 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.Color[2], 1.0f);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.Color[3], 1.0f);
    ui::opt::GeneralPen.Color[0] = 0.25f;
    EXPECT_FALSE(app::ApplyClipboardColor("FF8000"));  // same text again
    EXPECT_FALSE(app::ApplyClipboardColor("ff8000x"));
    EXPECT_FALSE(app::ApplyClipboardColor("FF80"));
    EXPECT_FALSE(app::ApplyClipboardColor(std::string(1000, 'A')));
    EXPECT_FALSE(app::ApplyClipboardColor("12 456"));
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.Color[0], 0.25f);
    EXPECT_TRUE(app::ApplyClipboardColor("0000ff"));  // blue
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.Color[0], 1.0f);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.Color[2], 0.0f);
    ui::opt::GeneralPen = savedPen;
    app::ResetFrameState();
}

// The clipboard is looked at on the clock of the window messages: the first
// look waits until more than 330 ms of message time have passed, and with no
// messages arriving the clock stands.
class ClipboardClock : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::ResetFrameState();
    }
    void TearDown() override {
        app::ResetFrameState();
        WindowFixture::TearDown();
    }
    void MessageAt(uint32_t time) {
        win32::Msg m;
        m.hwnd = window;
        m.message = win32::WM_USER;
        m.time = time;
        win32::DispatchMessage(&m);
    }
};

TEST_F(ClipboardClock, LooksOnlyAfterMoreThan330MsOfMessageTime) {
    struct Step {
        int messageAt;  // -1: no message before the frame
        uint32_t lookedAt;
    } steps[] = {{5000, 5000},  // the first frame starts the clock
                 {5200, 5000}, {5330, 5000},
                 {5331, 5331},  // the first look
                 {-1, 5331},    {-1, 5331},  // no messages: no look
                 {5661, 5331}, {5662, 5662}};
    for (const Step& step : steps) {
        if (step.messageAt >= 0) MessageAt(uint32_t(step.messageAt));
        app::PollClipboardColor();
        EXPECT_EQ(app::Frame().clipboardTick, step.lookedAt) << step.messageAt;
    }
}

class TitleWindow : public testing_support::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        app::ResetFrameState();
        app::Frame().bannerRead = true;
    }
    void TearDown() override {
        scene::CurrentSceneName.Set("");
        scene::ClearSceneModified();
        app::ResetFrameState();
        WindowFixture::TearDown();
    }
    std::string Title() const { return win32::GetWindowText(window); }
};

TEST_F(TitleWindow, TitleAndBanner) {
    scene::CurrentSceneName.Set("C:\\art\\head.qx");
    scene::UndoStore().modified = 1;
    app::UpdateBannerAndTitle();
    EXPECT_EQ(Title(), "head.qx* - QUILLOM 4.00.BETA12");
    EXPECT_EQ(app::Frame().title, Title());
    scene::CurrentSceneName.Set("");
    app::UpdateBannerAndTitle();
    EXPECT_EQ(Title(), "QUILLOM 4.00.BETA12");
    // An oversized banner is cut to the capacity.
    std::string big(5000, 'B');
    app::SetBanner(big.c_str(), big.size());
    EXPECT_EQ(std::string(app::Frame().banner).size(), size_t(app::kBannerCapacity - 1));
    // No title change while a synthetic stroke runs.
    win32::SetWindowText(window, "kept");
    app::Frame().syntheticStroke = true;
    app::UpdateBannerAndTitle();
    EXPECT_EQ(Title(), "kept");
}

// A maker that swaps one number, recording the present one as it goes.
int g_titleValue = 0;
class TitleValueUndo : public scene::BasicUndoMaker {
public:
    static constexpr uint32_t kTag = MakeFourCC("TTLV");
    uint32_t GetTag() override { return kTag; }
    void Apply(BinStream& in) override {
        if (in.Size() - in.ReadPos() < 4) return;
        Push(g_titleValue);
        g_titleValue = int(in.ReadDWORD());
    }
    static void Push(int value) {
        MemoryBinStream record;
        record.WriteDWORD(int(kTag));
        record.WriteDWORD(value);
        scene::PushUndoChunk(record);
    }
};

// The "*" follows whether the scene differs from the one saved: an edit
// undone after the save leaves the saved scene, and the title says so.
TEST_F(TitleWindow, TheStarFollowsWhetherTheSceneDiffersFromTheSavedOne) {
    testing_support::TempUserDataFolder data;
    scene::FreeUndoMakers();
    scene::AddUndoMaker(new TitleValueUndo);
    scene::ClearUndoStore();
    scene::CurrentSceneName.Set("C:\\art\\head.qx");
    const auto edit = [](int next) {
        TitleValueUndo::Push(g_titleValue);
        g_titleValue = next;
    };
    struct Move {
        const char* what;
        std::function<void()> run;
        const char* title;
    };
    const Move moves[] = {
        {"edit", [&] { edit(1); }, "head.qx* - QUILLOM 4.00.BETA12"},
        {"save", [] { scene::ClearSceneModified(); }, "head.qx - QUILLOM 4.00.BETA12"},
        {"edit", [&] { edit(2); }, "head.qx* - QUILLOM 4.00.BETA12"},
        {"undo", [] { scene::UndoStep(); }, "head.qx - QUILLOM 4.00.BETA12"},
        {"undo", [] { scene::UndoStep(); }, "head.qx* - QUILLOM 4.00.BETA12"},
        {"redo", [] { scene::RedoStep(); }, "head.qx - QUILLOM 4.00.BETA12"},
        {"redo", [] { scene::RedoStep(); }, "head.qx* - QUILLOM 4.00.BETA12"},
    };
    int at = 0;
    for (const Move& m : moves) {
        m.run();
        app::UpdateBannerAndTitle();
        EXPECT_EQ(Title(), m.title) << "move " << at << " (" << m.what << ")";
        ++at;
    }
    EXPECT_EQ(g_titleValue, 2);
    scene::FreeUndoMakers();
    scene::ClearUndoStore();
}

class BannerFile : public app_testing::TempFolders {};

TEST_F(BannerFile, TitleFileReplacesBannerCut) {
    app::ResetFrameState();
    WriteFile(program + "/ToolsPresets/title.txt", std::string(3000, 'Z'));
    app::UpdateBannerAndTitle();
    EXPECT_EQ(std::string(Frame().banner), std::string(app::kBannerCapacity - 1, 'Z'));
    app::ResetFrameState();
}

// The rebuild against the real services: the options saved and read again
// (the interface build), the paint model's GPU side rebuilt.
class Rebuild : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        app::SetUserDataFolderForTesting(user.c_str());
        app::ResetFrameState();
        ui::SetOptionsLoadedForTesting(true);
        // The one-time theme reset is done: it would ask for one more rebuild.
        WriteFile(user + "/Temp/resettheme6.dat", "done");
    }
    void TearDown() override {
        // The interface the rebuilds made (its dock space among it) goes.
        ui::ResetWidgetTargets();
        ui::ClearTopLevelWidgets();
        ui::SetOptionsLoadedForTesting(false);
        scene::AppScene.Clear(true);
        app::ResetFrameState();
        app::SetUserDataFolderForTesting("");
        TempFolders::TearDown();
    }
};

TEST_F(Rebuild, RebuildRules) {
    const float a[4] = {0, 0, 800, 600}, b[4] = {0, 0, 1024, 600};
    EXPECT_FALSE(app::CheckRebuild(a));  // first frame takes the rectangle
    EXPECT_FALSE(app::CheckRebuild(a));
    EXPECT_TRUE(app::CheckRebuild(b));
    EXPECT_EQ(Frame().rebuilds, 1);
    EXPECT_EQ(Frame().gpuRebuilds, 1);
    EXPECT_TRUE(std::filesystem::exists(user + "/Options.xml"));  // saved before the build reads it
    EXPECT_TRUE(ui::OptionsLoaded());
    EXPECT_FALSE(app::CheckRebuild(b));
    // A request rebuilds the interface only, and shows a hidden interface
    // again.
    ui::SetInterfaceHidden(true);
    Frame().rebuildRequest = true;
    EXPECT_TRUE(app::CheckRebuild(b));
    EXPECT_FALSE(Frame().rebuildRequest);
    EXPECT_FALSE(ui::IsInterfaceHidden());
    EXPECT_EQ(Frame().rebuilds, 2);
    EXPECT_EQ(Frame().gpuRebuilds, 1);
    // A synthetic stroke makes the rebuild wait.
    Frame().syntheticStroke = true;
    Frame().rebuildRequest = true;
    EXPECT_FALSE(app::CheckRebuild(b));
    Frame().syntheticStroke = false;
    EXPECT_TRUE(app::CheckRebuild(b));
    EXPECT_EQ(Frame().rebuilds, 3);
    // The rebuilt interface is drawn in full before the idle throttle may
    // rest: the frame that rebuilt and the settling ones ask for a next frame.
    int asked = 0;
    for (int frame = 0; frame < 10; ++frame) {
        if (Frame().frameRequested) ++asked;
        Frame().frameRequested = false;  // as the throttle takes it
        EXPECT_FALSE(app::CheckRebuild(b));
    }
    EXPECT_EQ(asked, 1 + app::kRebuildSettleFrames);
}

// ---------------------------------------------------------------- paint controls

TEST(PaintControls, PressureCurve) {
    EXPECT_FLOAT_EQ(app::PressureFactor(325, 1.75f), 0.5f);
    EXPECT_FLOAT_EQ(app::PressureFactor(325, 0.75f), 0.25f);
    EXPECT_FLOAT_EQ(app::PressureFactor(650, 0.0f), 1.0f);
    float p = app::PressureFactor(325, -0.25f);
    EXPECT_TRUE(std::isfinite(p));
    EXPECT_GE(p, 0.0f);
    EXPECT_LE(p, 1.0f);
}

TEST(PaintControls, PivotTypes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float pivot[3] = {5, 5, 5};
    app::PivotInput in;
    in.hasHit = true;
    in.hit[0] = 1, in.hit[1] = 2, in.hit[2] = 3;
    in.type = 0;
    EXPECT_TRUE(app::UpdatePivot(in, pivot));
    EXPECT_EQ(pivot[2], 3.0f);
    in.left = true;  // type 0 waits for the buttons to be up
    pivot[0] = 9;
    EXPECT_FALSE(app::UpdatePivot(in, pivot));
    EXPECT_EQ(pivot[0], 9.0f);
    in.type = 2;
    EXPECT_TRUE(app::UpdatePivot(in, pivot));
    in.uiCaptures = true;
    EXPECT_FALSE(app::UpdatePivot(in, pivot));
    in.type = 1;
    EXPECT_TRUE(app::UpdatePivot(in, pivot));
    EXPECT_EQ(pivot[0] + pivot[1] + pivot[2], 0.0f);
    in.type = 3;
    in.hasToolCentre = true;
    in.toolCentre[0] = 4;
    EXPECT_TRUE(app::UpdatePivot(in, pivot));
    EXPECT_EQ(pivot[0], 4.0f);
    in.type = 4;
    in.aWithShift = true;
    in.voxelMiss = true;
    EXPECT_FALSE(app::UpdatePivot(in, pivot));
    // A non-finite candidate is refused; a non-finite pivot becomes the origin.
    in = app::PivotInput();
    in.hasHit = true;
    in.hit[1] = nan;
    float kept[3] = {1, 1, 1};
    EXPECT_FALSE(app::UpdatePivot(in, kept));
    EXPECT_EQ(kept[1], 1.0f);
    float bad[3] = {nan, 0, 0};
    in.hasHit = false;
    app::UpdatePivot(in, bad);
    EXPECT_EQ(bad[0], 0.0f);
}

TEST(PaintControls, ColourModes) {
    const float p[4] = {1, 0, 0, 1}, s[4] = {0, 0, 1, 1};
    float c1[4] = {9, 9, 9, 9}, c2[4] = {9, 9, 9, 9};
    app::PickPaintColors(1, p, s, 16383, 0, 0, 1, c1, c2);
    EXPECT_EQ(c1[0], 1.0f);
    app::PickPaintColors(1, p, s, 16384, 0, 0, 1, c1, c2);
    EXPECT_EQ(c2[2], 1.0f);
    EXPECT_EQ(c2[0], 0.0f);
    app::PickPaintColors(2, p, s, 16384, 0, 0, 1, c1, c2);
    EXPECT_FLOAT_EQ(c1[0], 0.5f);
    EXPECT_FLOAT_EQ(c1[2], 0.5f);
    app::PickPaintColors(3, p, s, 0, 0.5f, 1.0f, 1.0f, c1, c2);
    EXPECT_FLOAT_EQ(c1[0], 0.25f);  // secondary + primary * 0.25
    EXPECT_FLOAT_EQ(c2[0], 0.0f);   // t = 1 gives the secondary colour
    float k1[4] = {7, 7, 7, 7}, k2[4] = {7, 7, 7, 7};
    app::PickPaintColors(3, p, s, 0, 0.0f, 1.0f, 1.0f, k1, k2);
    EXPECT_EQ(k1[0], 7.0f);  // no distance: unchanged
    app::PickPaintColors(0, p, s, 0, 0, 0, 1, c1, c2);
    EXPECT_EQ(c1[0], 1.0f);
    EXPECT_EQ(c2[0], 1.0f);
}

TEST(PaintControls, SymmetryMasks) {
    EXPECT_EQ(app::SymmetryMask(-1, 6), 1);
    EXPECT_EQ(app::SymmetryMask(0, 6), 0);
    EXPECT_EQ(app::SymmetryMask(1, 6), 1);
    EXPECT_EQ(app::SymmetryMask(2, 6), 2);
    EXPECT_EQ(app::SymmetryMask(3, 6), 4);
    EXPECT_EQ(app::SymmetryMask(4, 6), 6);
}

TEST(PaintControls, IdleSleep) {
    app::IdleClock c;
    float ptr[2] = {10, 10}, cam[3] = {0, 0, 0};
    EXPECT_FALSE(app::IdleShouldSleep(c, 0, ptr, cam, false, false, false));
    EXPECT_FALSE(app::IdleShouldSleep(c, 300, ptr, cam, false, false, false));
    EXPECT_TRUE(app::IdleShouldSleep(c, 301, ptr, cam, false, false, false));
    EXPECT_FALSE(app::IdleShouldSleep(c, 302, ptr, cam, false, true, false));  // drag
    ptr[0] = 13;  // 3 px without a hit is not movement
    EXPECT_TRUE(app::IdleShouldSleep(c, 303, ptr, cam, false, false, false));
    ptr[0] = 14;  // any movement with a valid hit
    EXPECT_FALSE(app::IdleShouldSleep(c, 304, ptr, cam, true, false, false));
    cam[1] = 1;
    EXPECT_FALSE(app::IdleShouldSleep(c, 700, ptr, cam, false, false, false));
}

TEST(PaintControls, IdleInputCountsAndTheLongPause) {
    app::IdleClock c;
    float ptr[2] = {10, 10}, cam[3] = {0, 0, 0};
    EXPECT_FALSE(app::IdleShouldSleep(c, 0, ptr, cam, false, false, false));
    EXPECT_EQ(app::IdlePauseMs(c, 301), app::kIdlePauseMs);
    // A key held at 250 ms restarts the idle clock, with the pointer still.
    EXPECT_FALSE(app::IdleShouldSleep(c, 250, ptr, cam, false, false, false, true));
    EXPECT_FALSE(app::IdleShouldSleep(c, 550, ptr, cam, false, false, false));
    EXPECT_TRUE(app::IdleShouldSleep(c, 551, ptr, cam, false, false, false));
    // Two seconds without anything, while the program settles: still the
    // short pause.
    EXPECT_EQ(app::IdlePauseMs(c, 2251), app::kIdlePauseMs);
    // Once settled, two seconds without anything: the long pause.
    EXPECT_FALSE(app::IdleShouldSleep(c, 9000, ptr, cam, false, false, false, true));
    EXPECT_EQ(app::IdlePauseMs(c, 11000), app::kIdlePauseMs);
    EXPECT_EQ(app::IdlePauseMs(c, 11001), app::kLongIdlePauseMs);
    ptr[1] = 30;
    EXPECT_FALSE(app::IdleShouldSleep(c, 11050, ptr, cam, false, false, false));
    EXPECT_EQ(app::IdlePauseMs(c, 11050), app::kIdlePauseMs);
}

TEST(PaintControls, StraightLineLock) {
    const float anchor[2] = {100, 100};
    int lock = 1;
    float x = 104, y = 103;  // 5 px: dead zone
    EXPECT_FALSE(app::ApplyStraightLineLock(lock, anchor, x, y));
    EXPECT_EQ(lock, 1);
    x = 120, y = 103;
    EXPECT_TRUE(app::ApplyStraightLineLock(lock, anchor, x, y));
    EXPECT_EQ(lock, 2);
    EXPECT_FLOAT_EQ(x, 120);
    EXPECT_FLOAT_EQ(y, 100);
    // Ties: (1,0) and (0,1) equal -> the first; diagonal wins when larger.
    lock = 1;
    x = 110, y = 90;
    app::ApplyStraightLineLock(lock, anchor, x, y);
    EXPECT_EQ(lock, 5);  // (-s, s) direction matches (10, -10) best
    lock = 1;
    x = 100, y = 110;
    app::ApplyStraightLineLock(lock, anchor, x, y);
    EXPECT_EQ(lock, 3);
    lock = 0;
    x = 3, y = 4;
    EXPECT_TRUE(app::ApplyStraightLineLock(lock, anchor, x, y));
    EXPECT_EQ(x, 3.0f);
}

int g_rand[4];
int g_randAt = 0;
int SeqRandom() { return g_rand[g_randAt++ % 4]; }

TEST(PaintControls, Jitter) {
    // The first draw lies outside the disc and is drawn again.
    g_rand[0] = 0, g_rand[1] = 0, g_rand[2] = 24576, g_rand[3] = 16384;
    g_randAt = 0;
    float x = 0, y = 0;
    app::JitterOffset(SeqRandom, 10.0f, 0.5f, x, y);
    EXPECT_FLOAT_EQ(x, 2.5f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(app::RadiusJitterFactor(1.0f, 16384), 1.0f);
    EXPECT_NEAR(app::RadiusJitterFactor(1.0f, 32767), 1.0f + 16383.0f / 1639000.0f, 1e-6);
}

// ---------------------------------------------------------------- autosave

// The rotation against the real file moves; the newest backup's save waits
// for the scene writer (it logs the file it would write), so each test puts
// the file the save would have made in its place.
class Autosave : public app_testing::TempFolders {
protected:
    void SetUp() override {
        app_testing::TempFolders::SetUp();
        app::SetUserDataFolderForTesting(user.c_str());
        saves = 0;
    }
    void TearDown() override {
        app::SetUserDataFolderForTesting("");
        app::ResetFrameState();
        app_testing::TempFolders::TearDown();
    }
    // One autosave: the rotation, then the newest backup as the writer
    // would leave it.
    void Rotate(int n) {
        app::RotateAutosaves(n);
        ++saves;
        WriteFile(user + "/UserData/autosave.qx", "scene" + std::to_string(saves));
    }
    std::string Read(const std::string& name) {
        std::ifstream in(user + "/UserData/" + name);
        std::string s;
        in >> s;
        return s;
    }
    int saves = 0;
};

TEST_F(Autosave, RotationKeepsNBackups) {
    app_test::LogRecorder log;
    for (int i = 0; i < 4; ++i) Rotate(3);
    EXPECT_EQ(Read("autosave.qx"), "scene4");
    EXPECT_EQ(Read("autosave1.qx"), "scene3");
    EXPECT_EQ(Read("autosave2.qx"), "scene2");
    EXPECT_FALSE(std::filesystem::exists(user + "/UserData/autosave3.qx"));
    // The newest backup is written by the scene writer.
    app::RotateAutosaves(3);
    EXPECT_EQ(Read("autosave1.qx"), "scene4");
    EXPECT_EQ(Read("autosave.qx").substr(0, 4), "HSEM");
}

TEST_F(Autosave, AHugeCountKeepsAtMostTheLargestNumberOfBackups) {
    // 2,000,000,000 backups would rotate for hours; the rotation stops at ten.
    for (int i = 0; i < 12; ++i) Rotate(2000000000);
    EXPECT_EQ(Read("autosave.qx"), "scene12");
    EXPECT_EQ(Read("autosave9.qx"), "scene3");
    EXPECT_FALSE(std::filesystem::exists(user + "/UserData/autosave10.qx"));
}

TEST_F(Autosave, OneOrNoneKeepsOneFile) {
    for (int n : {1, 0, -2}) {
        Rotate(n);
        Rotate(n);
    }
    EXPECT_TRUE(std::filesystem::exists(user + "/UserData/autosave.qx"));
    EXPECT_FALSE(std::filesystem::exists(user + "/UserData/autosave1.qx"));
}

TEST_F(Autosave, ClockAndCountdown) {
    int remaining = 0;
    // Unmodified: the clock restarts, nothing due.
    EXPECT_FALSE(app::AutosaveDue(true, false, 1.0f, 0, &remaining));
    EXPECT_EQ(remaining, -1);
    EXPECT_FALSE(app::AutosaveDue(true, true, 1.0f, 29000, &remaining));
    EXPECT_EQ(remaining, -1);  // 31 s left
    EXPECT_FALSE(app::AutosaveDue(true, true, 1.0f, 31000, &remaining));
    EXPECT_EQ(remaining, 29);
    EXPECT_FALSE(app::AutosaveDue(true, true, 1.0f, 60000, &remaining));
    EXPECT_TRUE(app::AutosaveDue(true, true, 1.0f, 60001, &remaining));
    EXPECT_FALSE(app::AutosaveDue(false, true, 1.0f, 200000, &remaining));
    EXPECT_FALSE(app::AutosaveDue(true, true, 1.0f, 200001, &remaining));
}

// ---------------------------------------------------------------- status line

TEST(StatusLine, Formats) {
    EXPECT_EQ(app::FormatGroupedCount(999), "999");
    EXPECT_EQ(app::FormatGroupedCount(1000), "1 000");
    EXPECT_EQ(app::FormatGroupedCount(1234567), "1 234 567");
    EXPECT_EQ(app::FormatGroupedCount(1000001), "1 000 001");
    EXPECT_EQ(app::FormatFreeLine(1999999, 12), "Free: 1 Mb,Pointers: 12;");
}

TEST(StatusLine, AxisView) {
    const float top[3] = {0, -0.93f, 0.37f}, none[3] = {0, -0.9f, 0.44f}, left[3] = {-1, 0, 0};
    EXPECT_EQ(app::AxisViewIndex(top), 0);
    EXPECT_EQ(app::AxisViewIndex(none), -1);
    EXPECT_EQ(app::AxisViewIndex(left), 5);
}

TEST(StatusLine, FaceAndCoordinates) {
    app::ResetFrameState();
    const bool savedShow = ui::opt::ShowCurrentPointPos;
    ui::opt::ShowCurrentPointPos = true;
    scene::SurfacePick& hit = scene::AppScene.PenHit;
    hit.Hit = 1;
    hit.Face = 12;
    hit.Point = comms::cVec3(1, 2, 3);
    std::vector<app::StatusText> line = app::BuildStatusLine();
    ASSERT_EQ(line.size(), 3u);  // the view's name waits for the work area of the docked panels
    EXPECT_EQ(line[0].text.rfind("fps:", 0), 0u);
    EXPECT_NE(line[1].text.find(" Face: 12"), std::string::npos);
    EXPECT_EQ(line[2].text, std::string("X=") + paint::FormatLength(1, 0) + " Y=" + paint::FormatLength(2, 1) +
                                " Z=" + paint::FormatLength(3, 2));
    // A stroke over the docked panels: the frame rate alone.
    ui::PointerOverDock() = true;
    line = app::BuildStatusLine();
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].text.rfind("fps:", 0), 0u);
    ui::PointerOverDock() = false;
    // Nothing under the cursor: neither the face nor the point.
    hit = scene::SurfacePick();
    line = app::BuildStatusLine();
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[1].text.find(" Face:"), std::string::npos);
    // Hidden interface (the flag the kit's drawing reads too): nothing.
    ui::SetInterfaceHidden(true);
    EXPECT_TRUE(app::BuildStatusLine().empty());
    ui::SetInterfaceHidden(false);
    ui::opt::ShowCurrentPointPos = savedShow;
    app::ResetFrameState();
}

// ---------------------------------------------------------------- warm-up and wiring

TEST(WarmUp, ListInTableOrder) {
    EXPECT_STREQ(app::kWarmUpList[0].shader, "hud2t");
    EXPECT_STREQ(app::kWarmUpList[9].defines, "#define VIEW_ALL\n#define VERT_NORMAL");
    EXPECT_STREQ(app::kWarmUpList[34].shader, "sphere");
    EXPECT_STREQ(app::kWarmUpList[37].shader, "sphere");
    EXPECT_EQ(app::kWarmUpList[33].vertexFormat, 14);
    EXPECT_STREQ(app::kWarmUpList[41].shader, "mcubes_nrm");
    EXPECT_EQ(app::kWarmUpList[3].defines, nullptr);
}

class WarmUpFiles : public app_testing::TempFolders {};

TEST_F(WarmUpFiles, PurgesCacheLogsBannerAndSetsReady) {
    testing_support::RecordingHooks rec;
    app::ResetFrameState();
    WriteFile(program + "/Cache/a.volume", "x");
    WriteFile(program + "/Cache/keep.txt", "x");
    WriteFile(program + "/UnknownShaders.txt", "x");
    std::vector<std::string> lines;
    static std::vector<std::string>* sink;
    sink = &lines;
    comms::SetLogListener([](const char* e) { sink->push_back(e); });
    // The device that fails every shader: a failed shader does not stop the
    // list. It notes the shaders asked for, their quality fall-backs aside.
    struct ShaderDevice : render_testing::RecordingRenderer {
        std::vector<std::string> asked;
        int GetShader(const char* name, int format, const char* defines) override {
            const std::string n = name;
            if (n.rfind("Low/", 0) == 0 || n.rfind("VeryLow/", 0) == 0) return -1;
            asked.push_back(std::string(name) + "|" + std::to_string(format) + "|" + (defines ? defines : "-"));
            return -1;
        }
    } device;
    app::WarmUpShaders();
    comms::SetLogListener(nullptr);
    const std::vector<std::string>& requests = device.asked;
    ASSERT_EQ(requests.size(), 42u);
    EXPECT_EQ(requests[0], "hud2t|2|#define SCREEN_SPACE");
    EXPECT_EQ(requests[3], "LinesPointsUI|0|-");
    EXPECT_EQ(requests[33], "wires|14|#define WORLD_SPACE");
    EXPECT_EQ(requests[37], "sphere|5|-");
    EXPECT_EQ(requests[41], "mcubes_nrm|2|#define SCREEN_SPACE");
    EXPECT_TRUE(app::ShadersReady());
    EXPECT_FALSE(std::filesystem::exists(program + "/Cache/a.volume"));
    EXPECT_TRUE(std::filesystem::exists(program + "/Cache/keep.txt"));
    EXPECT_FALSE(std::filesystem::exists(program + "/UnknownShaders.txt"));
    bool banner = false;
    for (const auto& l : lines) banner |= l.find("Version : QUILLOM 4.00.BETA12") != std::string::npos;
    EXPECT_TRUE(banner);
}

TEST(Wiring, MainAndRenderHooks) {
    hooks::Table saved = hooks::Get();
    app::FillEngineHooks(nullptr);
    EXPECT_NE(hooks::Get().appStartup, nullptr);
    EXPECT_NE(hooks::Get().onRender, nullptr);
    EXPECT_NE(hooks::Get().appCanClose, nullptr);
    EXPECT_NE(hooks::Get().sceneStartup, nullptr);
    EXPECT_NE(hooks::Get().readWindowPlacement, nullptr);
    hooks::Get() = saved;
}

TEST(Wiring, DropRequestReachesTheFrameStep) {
    app::ResetFrameState();
    app::RequestOpenAt("/tmp/x.png", 12, 34);
    EXPECT_TRUE(Frame().dropPending);
    EXPECT_EQ(Frame().dropFile, "/tmp/x.png");
    EXPECT_EQ(Frame().dropPos[1], 34.0f);
    app::ResetFrameState();
}

// The close request and the shutdown against the real exit query and
// option files.
class CloseAndShutdown : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        app::SetUserDataFolderForTesting(user.c_str());
        ui::SetOptionsLoadedForTesting(true);
        savedFlags = app::Flags();
    }
    void TearDown() override {
        app::Flags() = savedFlags;
        scene::ClearSceneModified();
        ui::SetOptionsLoadedForTesting(false);
        app::SetUserDataFolderForTesting("");
        TempFolders::TearDown();
    }
    app::AppFlags savedFlags;
};

TEST_F(CloseAndShutdown, CloseAsksTheExitQuery) {
    EXPECT_TRUE(app::cMain_OnCloseRequest());  // an unmodified scene closes
    app::Flags() = savedFlags;
    scene::UndoStore().modified = 1;
    testing_support::ModalAnswers answers({3});  // the question is cancelled
    EXPECT_FALSE(app::cMain_OnCloseRequest());
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"WANT_TO_SAVE|EXIT_PROGRAM"}));
}

TEST_F(CloseAndShutdown, ShutdownSavesEveryOptionSection) {
    app::cMain_OnShutdown();
    EXPECT_TRUE(std::filesystem::exists(user + "/Options.xml"));
    EXPECT_TRUE(std::filesystem::exists(user + "/Options_Hotkeys.xml"));
    EXPECT_TRUE(std::filesystem::exists(user + "/Options_Presets.xml"));
}

// The retopology mesh keeps the shaders it asked its renderer for: a run
// started again in this process asks the new renderer for its own.
TEST_F(CloseAndShutdown, TheNextRunsRetopologyDrawingAsksItsOwnRenderer) {
    auto draw = [] {
        retopo::ClusteredMesh mesh;
        mesh.AddVertex(comms::cVec3(0, 0, 0), comms::cVec3(0, 0, 1));
        mesh.AddVertex(comms::cVec3(1, 0, 0), comms::cVec3(0, 0, 1));
        mesh.AddVertex(comms::cVec3(0, 1, 0), comms::cVec3(0, 0, 1));
        DynArray<int> ring;
        for (int v : {0, 1, 2}) ring.Add(v);
        mesh.SetFaceVerts(mesh.Faces.Add(retopo::ClusteredFace()), ring);
        mesh.RebuildConnectivity();
        mesh.Draw();
    };
    auto asked = [](const render_testing::RecordingRenderer& r) {
        return std::count(r.requests.begin(), r.requests.end(), std::string("uv|#define WORLD_SPACE"));
    };
    {
        render_testing::RecordingRenderer first;
        draw();
        ASSERT_EQ(asked(first), 1);
    }
    app::cMain_OnShutdown();
    render_testing::RecordingRenderer second;
    draw();
    EXPECT_EQ(asked(second), 1);
}

// The UV tool that the UV and retopology code works with is the active one,
// else the last one used: a run started again in this process begins with
// the retopology tool, as a new process does.
TEST_F(CloseAndShutdown, TheNextRunsUVToolIsTheRetopologyToolAgain) {
    paint::ResetToolRegistryForTests();
    retopo::UV_map_Tool uv;
    paint::RegisterTool(&uv, "uv_mapper_tool");
    uv.active = true;
    ASSERT_EQ(retopo::GetUVMapTool(), &uv);
    uv.active = false;
    ASSERT_EQ(retopo::GetUVMapTool(), &uv);  // the one last used
    app::cMain_OnShutdown();
    EXPECT_EQ(retopo::GetUVMapTool(), retopo::GetRetopoTool());
    paint::ResetToolRegistryForTests();
}

TEST(Globals, RegistriesStartEmpty) {
    EXPECT_EQ(ClassRegistry::FindPrototype("NoSuchClassAnywhere"), nullptr);
    Enumerator* e = EnumeratorRegistry::GetOrCreate("H18_TEST_ENUM");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetCount(), 0);
    EXPECT_EQ(EnumeratorRegistry::GetOrCreate("H18_TEST_ENUM"), e);
}

}  // namespace

// ---------------------------------------------------------------- whole step

#include "app/services/profiler.h"
#include "comms/core/cio.h"
#include "paint/tools/tool_registry.h"
#include "scene/picks/scene_widget.h"
#include "tests/paint/fake_tool.h"
#include "tests/support/temp_files.h"
#include "ui/kit/widget_tree.h"

namespace {

// The whole step against the real services: the headless window, a user
// data folder of its own, the real scene, undo store, options, widget kit
// and tool registry, and a recording renderer as the GPU device (frames run
// only with a renderer).
class WholeStep : public testing_support::WindowFixture {
protected:
    render_testing::RecordingRenderer renderer;
    void SetUp() override {
        WindowFixture::SetUp();
        user = testing_support::MakeTempDir("quil_whole_step_");
        app::SetUserDataFolderForTesting(user.c_str());
        // The profiler's files of the first frame go there too.
        app::GetAppFolders().writeFolder = user;
        app::ResetFrameState();
        app::ResetPaintRoomStateForTesting();
        app::ResetStrokeStepForTesting();
        app::ClearTraceNames();
        scene::ResetCrashBackupCheckForTesting();
        paint::ResetToolRegistryForTests();
        paint_testing::Log().clear();
        app::Frame().bannerRead = true;
        app::Frame().clientRect[0] = 10, app::Frame().clientRect[1] = 20;
        app::Frame().clientRect[2] = 800, app::Frame().clientRect[3] = 600;
    }
    void TearDown() override {
        scene::FreeUndoMakers();  // those the first frame registered
        if (scene::SceneWidget* w = scene::CreateSceneWidget()) comms::RemoveWidget(w, true);
        ui::ResetWidgetTargets();
        ui::ClearTopLevelWidgets();
        ui::SetOptionsLoadedForTesting(false);
        paint::ResetToolRegistryForTests();
        paint_testing::Log().clear();
        scene::AppScene.Clear(true);
        scene::CommandLineCountdown() = 0;
        scene::ClearSceneModified();
        app::ResetStrokeStepForTesting();
        app::ResetPaintRoomStateForTesting();
        app::ResetFrameState();
        app::ResetProfilingForTesting();
        app::GetAppFolders().writeFolder.clear();
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(user);
        WindowFixture::TearDown();
    }
    // The trace names of the first frame's set-up, in the order recorded.
    static std::vector<std::string> SetUpTrace() {
        static const std::vector<std::string> names = {
            "Init3DMouse()",       "RegisterPaintSceneClasses()", "LoadSwatchFile(default.aco)",
            "RegisterUndoMakers()", "PaintScene::Clear()",         "LoadPenPattern(rock.tga)",
            "CreateWidgetRoots()", "CreateSceneWidget()",         "BuildInterface()",
            "CheckCrashBackup()"};
        std::vector<std::string> seen;
        for (const std::string& n : app::RecentTraceNames())
            if (std::find(names.begin(), names.end(), n) != names.end()) seen.push_back(n);
        return seen;
    }
    std::string user;
};

TEST_F(WholeStep, TheFirstFrameBuildsTheInterfaceAndRunsPastTheDockCheck) {
    testing_support::ModalAnswers answers({3});
    EXPECT_FALSE(ui::HasMainDockSpace());
    app::TestObj();
    ASSERT_TRUE(ui::HasMainDockSpace());
    ASSERT_NE(ui::InterfaceRoot(), nullptr);
    // The scene work ran: the frame step built the room tabs.
    ui::BaseWidget* pages = ui::InterfaceRoot()->FindChild("PAGES", false);
    ASSERT_NE(pages, nullptr);
    app::TestObj();
    EXPECT_NE(ui::InterfaceRoot()->FindChild("PAGES", false), nullptr);
}

TEST_F(WholeStep, TheFirstFrameSetsUpOnceInItsOrder) {
    // What the set-up meets: a stale undo step, an open scene's name, a
    // backup left by a crash.
    testing_support::PutFile(user, "Undo/00000000.dat", "stale");
    scene::CurrentSceneName.Set("/s/old.qx");
    testing_support::PutFile(user, "AutoBackupOnCrash.qx", "backup");
    const std::string backup = user + "/AutoBackupOnCrash.qx";
    // At the crash backup's question, the last step, every step before it
    // has done its work.
    std::vector<std::string> done;
    testing_support::ModalAnswers answers({3});  // Skip
    answers.onAsk = [&](const std::string&) {
        Enumerator* keys = EnumeratorRegistry::GetOrCreate("M3D_KEYS");
        if (keys->GetCount() == 3) done.push_back("3D mouse keys");
        if (!testing_support::PathExists(user + "/Undo/00000000.dat")) done.push_back("undo store emptied");
        if (scene::CurrentSceneName.IsEmpty() && scene::AppScene.TextureWidth == 256 &&
            scene::AppScene.TextureHeight == 256)
            done.push_back("model cleared, 256 x 256");
        if (ui::HintRoot() && ui::InterfaceRoot() && ui::InterfaceRoot()->X == 10 && ui::InterfaceRoot()->Y == 20 &&
            ui::InterfaceRoot()->Width == 1e8f)
            done.push_back("roots");
        if (comms::GetWidgetLayer(scene::CreateSceneWidget()) == 0) done.push_back("scene widget in layer 0");
        if (ui::OptionsLoaded()) done.push_back("interface built");
    };
    app::TestObj();
    EXPECT_EQ(done, (std::vector<std::string>{"3D mouse keys", "undo store emptied", "model cleared, 256 x 256",
                                              "roots", "scene widget in layer 0", "interface built"}));
    EXPECT_EQ(answers.asked, (std::vector<std::string>{"AutoBackup|PrevBackupFound"}));
    EXPECT_TRUE(testing_support::PathExists(backup));  // skipped
    EXPECT_EQ(SetUpTrace(), (std::vector<std::string>{"Init3DMouse()", "RegisterPaintSceneClasses()",
                                                      "LoadSwatchFile(default.aco)", "RegisterUndoMakers()",
                                                      "PaintScene::Clear()", "LoadPenPattern(rock.tga)",
                                                      "CreateWidgetRoots()", "CreateSceneWidget()",
                                                      "BuildInterface()", "CheckCrashBackup()"}));
    // The title came before the set-up, which forgets the scene's name.
    EXPECT_STREQ(win32::GetWindowText(window), "old.qx - QUILLOM 4.00.BETA12");
    // Once only.
    app::ClearTraceNames();
    app::TestObj();
    EXPECT_STREQ(win32::GetWindowText(window), "QUILLOM 4.00.BETA12");
    EXPECT_TRUE(SetUpTrace().empty());
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(app::Frame().trailCount, 2);
}

TEST_F(WholeStep, TheSceneWorkRunsItsStretchesInOrder) {
    app::Frame().firstFrame = false;
    // A file-write error is shown by the housekeeping before the scene work.
    FileWriteError().Set(2, "x.qx");
    app::TestObj();
    ASSERT_EQ(recorder.boxes.size(), 1u);
    // The stroke stretch's tool input runs before the end of the step counts
    // the command line down and hands over the drop and the undo.
    struct Counting : paint_testing::FakeTool {
        using FakeTool::FakeTool;
        int countdownAtInput = -1;
        bool dropPendingAtInput = false;
        void ProcessInput() override {
            countdownAtInput = scene::CommandLineCountdown();
            dropPendingAtInput = app::Frame().dropPending;
            Note("input");
        }
    } tool(0.0f);
    paint::RegisterTool(&tool, "Brush");
    paint::EnterTool(&tool);
    scene::CommandLineCountdown() = 3;
    app::Frame().dropPending = true;
    app::Frame().dropFile = "a.png";
    app::Frame().undoRequest = true;
    // A volume merge whose boolean failed: the message comes with the undo.
    voxel::BooleanFailedMark = true;
    testing_support::ModalAnswers answers({1});
    app::RunSceneWork();
    EXPECT_FALSE(voxel::BooleanFailedMark);
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |BooleanFailure");
    EXPECT_EQ(tool.countdownAtInput, 3);
    EXPECT_TRUE(tool.dropPendingAtInput);
    EXPECT_EQ(scene::CommandLineCountdown(), 2);
    EXPECT_FALSE(app::Frame().dropPending);
    EXPECT_FALSE(app::Frame().undoRequest);
    EXPECT_EQ(app::Frame().rebuilds, 0);  // the first check only takes the rectangle
}

TEST_F(WholeStep, IdleFrameWithoutTheInterfaceStillPauses) {
    // No dock space yet: the step ends early, and an idle window must not
    // draw flat out.
    app::Frame().firstFrame = false;
    app::TestObj();
    testing_support::g_fakeNow += 0.301;
    app::TestObj();
    EXPECT_EQ(app::PaintRoom().idleSleeps, 1);
    // A stroke in progress keeps every frame awake.
    app::PaintRoom().strokeActive = true;
    testing_support::g_fakeNow += 0.5;
    app::TestObj();
    EXPECT_EQ(app::PaintRoom().idleSleeps, 1);
}

// The autosave step against the real options, undo store's modified flag
// and file rotation (the save itself waits for the scene writer); the
// countdown text is drawn with a renderer.
class AutosaveStepTest : public app_testing::TempFolders {
protected:
    render_testing::RecordingRenderer renderer;
    void SetUp() override {
        app_testing::TempFolders::SetUp();
        app::SetUserDataFolderForTesting(user.c_str());
        app::ResetFrameState();
        savedAutosave = ui::opt::Autosave;
        savedMinutes = ui::opt::AutosaveTime;
        savedCount = ui::opt::NumAutosaves;
        ui::opt::Autosave = true;
        ui::opt::NumAutosaves = 2;
        scene::UndoStore().modified = 1;
        comms::SetTimeSource(Now);
    }
    void TearDown() override {
        comms::SetTimeSource(nullptr);
        scene::ClearSceneModified();
        ui::opt::Autosave = savedAutosave;
        ui::opt::AutosaveTime = savedMinutes;
        ui::opt::NumAutosaves = savedCount;
        app::SetUserDataFolderForTesting("");
        app::ResetFrameState();
        app_testing::TempFolders::TearDown();
    }
    static double Now() { return g_now / 1000.0; }
    // A backup as the last save left it; a rotation moves it on.
    void PutNewest() { WriteFile(user + "/UserData/autosave.qx", "scene"); }
    bool Rotated() const { return std::filesystem::exists(user + "/UserData/autosave1.qx"); }
    static uint32_t g_now;
    bool savedAutosave = false;
    float savedMinutes = 0;
    int savedCount = 0;
};
uint32_t AutosaveStepTest::g_now = 0;

TEST_F(AutosaveStepTest, CountdownTextAndSave) {
    ui::opt::AutosaveTime = 1.0f;
    PutNewest();
    g_now = 0;
    app::AutosaveStep();  // starts the clock
    g_now = 29000;
    app::AutosaveStep();
    EXPECT_EQ(app::Frame().autosaveText, "");
    g_now = 31000;
    app::AutosaveStep();
    EXPECT_EQ(app::Frame().autosaveText, "Autosave: 29 s");
    EXPECT_FALSE(Rotated());
    g_now = 60001;
    app::AutosaveStep();
    EXPECT_TRUE(Rotated());
}

TEST_F(AutosaveStepTest, TheIntervalStartsAtTheFirstChangeAfterASave) {
    ui::opt::AutosaveTime = 1.0f;
    PutNewest();
    g_now = 0;
    app::AutosaveStep();  // starts the clock
    scene::ClearSceneModified();  // saved
    g_now = 120000;
    app::AutosaveStep();
    scene::UndoStore().modified = 1;  // the first change, two minutes on
    g_now = 121000;
    app::AutosaveStep();
    EXPECT_FALSE(Rotated());
    g_now = 181001;
    app::AutosaveStep();
    EXPECT_TRUE(Rotated());
}

TEST_F(AutosaveStepTest, AWaitForInputWakesForTheCountdownAndTheSave) {
    ui::opt::AutosaveTime = 1.0f;
    g_now = 0;
    app::AutosaveStep();  // starts the clock
    // A minute to go: the first frame needed is the one whose countdown
    // reads 29 s.
    EXPECT_EQ(app::AutosaveWakeMs(0), 30001u);
    EXPECT_EQ(app::RestWakeMs(0), 30001u);
    // In the countdown, the next change of the whole seconds.
    EXPECT_EQ(app::AutosaveWakeMs(31000), 1u);
    EXPECT_EQ(app::AutosaveWakeMs(31500), 501u);
    EXPECT_EQ(app::AutosaveWakeMs(59990), 11u);  // the save, just past the minute
    EXPECT_EQ(app::AutosaveWakeMs(70000), 0u);   // overdue
    // Nothing modified, or the autosave off: nothing to wake for.
    scene::ClearSceneModified();
    EXPECT_EQ(app::AutosaveWakeMs(31000), app::kRestWaitMs);
    scene::UndoStore().modified = 1;
    app::Frame().autosave = false;
    EXPECT_EQ(app::AutosaveWakeMs(31000), app::kRestWaitMs);
    EXPECT_EQ(app::RestWakeMs(31000), app::kRestWaitMs);
}

TEST_F(AutosaveStepTest, NonPositiveIntervalDoesNotSaveEveryFrame) {
    ui::opt::AutosaveTime = -1.0f;
    PutNewest();
    for (g_now = 0; g_now < 5000; g_now += 16) app::AutosaveStep();
    EXPECT_FALSE(Rotated());
}

}  // namespace

#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/widget.h"

TEST(StartUp, MainViewerSettings) {
    comms::cFreeViewer* v = app::CreateMainViewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(comms::GetWidgetLayer(v), 2);
    EXPECT_FLOAT_EQ(v->params.nearZ, 1.0f);
    EXPECT_FLOAT_EQ(v->distance, 1000.0f);
    EXPECT_FLOAT_EQ(v->homeOrthoScale, 1.0f);
    EXPECT_FLOAT_EQ(v->orthoScale, 1.0f);
    EXPECT_TRUE(v->params.infiniteFar);
    EXPECT_FALSE(v->orthographic);
    EXPECT_FLOAT_EQ(v->params.fov, 50.0f);
    EXPECT_FLOAT_EQ(v->dollySpeed, 2.4f);
    EXPECT_EQ(comms::cRender::GetCurrentCamera(), v);
    comms::cRender::SetCurrentCamera(nullptr);
    comms::RemoveWidget(v, true);
}
