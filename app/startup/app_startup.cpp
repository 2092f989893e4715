// The program's start-up, renderer-ready, close and shutdown hooks, and the
// shader warm-up before the first frame.
#include <ctime>
#include <string>

#include <tbb/info.h>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "app/reports/crash.h"
#include "app/services/file_listing.h"
#include "app/services/font_pages.h"
#include "app/input/key_table.h"
#include "comms/core/cio.h"
#include "comms/core/half.h"
#include "comms/core/log.h"
#include "comms/core/timer.h"
#include "comms/core/winmain.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/render/vertexformat.h"
#include "comms/widgets/free_viewer.h"
#include "comms/widgets/widget.h"
#include "platform/win32/splash.h"
#include "platform/win32/window.h"
#include "comms/theme/theme.h"
#include "comms/widgets/settings.h"
#include "paint/sculpt/sculpt_tool.h"
#include "paint/tools/register_tools.h"
#include "retopo/mesh/mesh_draw.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/draw/exit_confirm.h"
#include "scene/draw/scene_draw.h"
#include "scene/model/paint_scene.h"
#include "scene/file/undo_store.h"
#include "ui/kit/input_bridge.h"
#include "voxel/render/custom_shaders.h"
#include "voxel/tool/tool_services.h"
#include "voxel/tool/voxel_tool.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"

namespace app {

int LayoutUvColors = -1, LayoutPosUvColor = -1, LayoutPosColor = -1, LayoutShadowTbn = -1,
    LayoutPackedNormalColors = -1, LayoutVoxelSurface = -1;

namespace {

int g_viewerId = -1;
bool g_shadersReady = false;

int RegisterLayout(comms::VertexFormatBuilder build) {
    comms::VertexFormatDesc desc;
    build(desc);
    return comms::cRender::RegisterVertexFormat(&desc);
}

// The scene's five vertex layouts, in this order, one declaration each, made
// by the engine's builders (the packed-normal layout is registered although no
// pass draws with it yet); then the position-and-colour layout that serves the
// item previews and the retopology and UV drawing.
void RegisterLayouts() {
    LayoutUvColors = RegisterLayout(comms::BuildSceneUvColorSpecularFormat);
    LayoutPosUvColor = RegisterLayout(comms::BuildScenePosUvColorSpecularFormat);
    LayoutShadowTbn = RegisterLayout(comms::BuildScenePosUvTangentFrameFormat);
    LayoutPackedNormalColors = RegisterLayout(comms::BuildScenePosPackedNormalColorsFormat);
    LayoutVoxelSurface = RegisterLayout(comms::BuildVoxelSurfaceFormat);
    LayoutPosColor = RegisterLayout(comms::GetStandardVertexFormatBuilder(0));  // "Pos", "Color"
}

}  // namespace

comms::cFreeViewer* CreateMainViewer() {
    comms::cFreeViewerDesc desc;
    desc.nearZ = desc.nearZ * 10.0f;
    desc.homeDistance = 1000.0f;
    desc.homeOrthoScale = 1.0f;
    auto* viewer = new comms::cFreeViewer(desc);
    g_viewerId = comms::AddWidget(viewer, 2);
    viewer->params.infiniteFar = true;
    viewer->SetPerspective();
    viewer->UpdateCamera();
    viewer->Reset();
    viewer->orthoScale = viewer->homeOrthoScale;
    viewer->params.fov = 50.0f;
    viewer->UpdateCamera();
    viewer->dollySpeed = 2.4f;
    comms::cRender::SetCurrentCamera(viewer);
    return viewer;
}

namespace {

}  // namespace

const WarmUpRequest kWarmUpList[kWarmUpCount] = {
    {"hud2t", 2, "#define SCREEN_SPACE"},
    {"hud_smooth", 2, "#define SCREEN_SPACE"},
    {"hud", 2, "#define SCREEN_SPACE"},
    {"LinesPointsUI", 0, nullptr},
    {"Colored", 0, nullptr},
    {"RenderSystem", 2, "#define SCREEN_SPACE"},
    {"RenderSystem", 2, "#define WORLD_SPACE"},
    {"text2", 2, "#define SCREEN_SPACE"},
    {"obj_sel", 5, "#define VIEW_ALL"},
    {"obj_sel", 5, "#define VIEW_ALL\n#define VERT_NORMAL"},
    {"obj_sel", 5, "#define VIEW_ENV"},
    {"obj_sel", 5, "#define VIEW_ENV\n#define VERT_NORMAL"},
    {"obj_sel", 5, "#define VIEW_COLOR"},
    {"obj_sel", 5, "#define VIEW_RELIEF"},
    {"obj_sel", 5, "#define VIEW_RELIEF\n#define VERT_NORMAL"},
    {"obj_sel", 5, "#define VIEW_SPECULAR"},
    {"obj_sel", 5, "#define VIEW_SPECULAR\n#define VERT_NORMAL"},
    {"obj_render_color", 12, nullptr},
    {"obj_render_normals", 12, nullptr},
    {"obj_render_mrt", 12, nullptr},
    {"tex_preview", 2, "#define SCREEN_SPACE"},
    {"tex_preview_nrm", 2, "#define SCREEN_SPACE"},
    {"tex_preview_alpha", 2, "#define SCREEN_SPACE"},
    {"tex_preview_all", 2, "#define SCREEN_SPACE"},
    {"obj_preview_pen2", 2, "#define WORLD_SPACE"},
    {"inrect", 2, "#define SCREEN_SPACE"},
    {"obj_preview_pen2", 2, "#define SCREEN_SPACE"},
    {"preview_rect", 2, "#define SCREEN_SPACE"},
    {"draw_pic_over_curve", 2, "#define SCREEN_SPACE"},
    {"draw_pic_over_curve", 2, "#define WORLD_SPACE"},
    {"preview_fill", 2, "#define SCREEN_SPACE"},
    {"uv", 13, "#define WORLD_SPACE"},
    {"wires", 0, "#define WORLD_SPACE"},
    {"wires", 14, "#define WORLD_SPACE"},
    {"sphere", 5, nullptr},
    {"obj_preview_pen", 2, "#define SCREEN_SPACE"},
    {"mcubes", 3, nullptr},
    {"sphere", 5, nullptr},
    {"mpreview", 5, nullptr},
    {"Font", 1, nullptr},
    {"mcubes_rt", 3, nullptr},
    {"mcubes_nrm", 2, "#define SCREEN_SPACE"},
};

bool ShadersReady() { return g_shadersReady; }

void RequestOpenAt(const char* path, float x, float y) {
    FrameState& f = Frame();
    f.dropPending = true;
    f.dropFile = path ? path : "";
    f.dropPos[0] = x, f.dropPos[1] = y;
}

void WarmUpShaders() {
    comms::cList<comms::cStr> cache;
    CollectFiles("Cache/", "*.volume", cache);
    for (const comms::cStr& f : cache) comms::cIO::RemoveFile(f.text);
    comms::LogMessage("Version : %s", Frame().banner);
    voxel::UpgradeCustomShaders();
    for (const WarmUpRequest& r : kWarmUpList) comms::RenderSystem::LoadShader(r.shader, r.vertexFormat, r.defines);
    comms::cIO::RemoveFile("UnknownShaders.txt");
    g_shadersReady = true;
}

void cMain_OnStartup() {
    cMain_FindUserDataFolder();
    PrepareCrashFiles();  // the crash files follow the user data folder
    comms::SetLogFile(true, "Log.txt");
    Frame().splashOpen = CreateSplash();
    comms::StartEngineSettings();
    BuildKeyTable();
    // The parallel loops' pool takes its size and the processors of its
    // workers from the main thread's processors when first asked: asked here,
    // before the main thread is pinned, it spans all of the process's.
    (void)tbb::info::default_concurrency();
}

void cMain_OnRendererReady() {
    comms::cTimer::Acquire();
    comms::RandomSeed(-1);
    paint::RegisterAllTools();
    CreateMainViewer();
    comms::CreateThemes();
    ui::CreateViewportBridges();
    RegisterLayouts();
    WarmUpShaders();
}

bool cMain_OnCloseRequest() { return !scene::ConfirmExit(); }

void cMain_OnShutdown() {
    scene::SaveOptionsOnExit();
    scene::FreeUndoMakers();
    // The renderer goes next: the handles kept beside it go with it, so that
    // a program started again in this process asks its own renderer.
    scene::ResetSceneDrawState();
    retopo::ResetMeshDrawState();
    // The UV tool of the next run is the retopology tool until one is used,
    // as at a first start.
    retopo::ForgetRememberedUVTool();
    UnloadUnicodeFontPages();
    ui::opt::SkyBoxImage = ui::opt::BackgrImage = -1;
    // The widgets this run added go: a run started again adds its own view,
    // interface bridges and gizmos, in the order a new process does.
    voxel::RemoveToolManipulators();
    voxel::ResetVoxelToolMode();
    paint::GetSculptTool().RemoveGizmos();
    ui::RemoveViewportBridges();
    comms::cRender::SetCurrentCamera(nullptr);
    comms::RemoveWidgetById(g_viewerId, true);
    g_viewerId = -1;
    // The options were written above; a stand-in data folder of this run goes.
    RemoveStandInUserDataFolder();
}

// Through the engine's title, which remembers what the window shows: a
// progress percentage written there in between is replaced by the next
// title even when that title has not changed.
void SetWindowTitle(const char* text) { comms::SetWindowTitle(text); }

namespace {
// The splash of dialog 168 (333 x 126 units); the program ships no picture
// for it, so it shows plain.
void* g_splash = nullptr;
}  // namespace

bool CreateSplash() {
    g_splash = win32::CreateSplashWindow(333, 126, nullptr, 0, 0);
    return g_splash != nullptr;
}

void DestroySplash() {
    win32::DestroySplashWindow(g_splash);
    g_splash = nullptr;
}

}  // namespace app
