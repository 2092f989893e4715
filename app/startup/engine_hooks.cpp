#include "app/startup/engine_hooks.h"

#include <cstring>
#include <string>

#include "ClassEngine/hooks.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/reports/call_stack.h"
#include "app/reports/crash.h"
#include "app/input/drop_target.h"
#include "app/input/input_queries.h"
#include "app/services/memory.h"
#include "app/input/pen_tablet.h"
#include "comms/io/image_codecs.h"
#include "comms/core/cio.h"
#include "comms/core/mainloop.h"
#include "comms/core/winmain.h"
#include "comms/io/io_hooks.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render_hooks.h"
#include "comms/render/render.h"
#include "comms/render/shader_source.h"
#include "comms/theme/theme.h"
#include "comms/widgets/image_values.h"
#include "comms/widgets/settings.h"
#include "comms/widgets/viewer.h"
#include "comms/widgets/widget.h"
#include "comms/widgets/widget_hooks.h"
#include "io/exchange/export_state.h"
#include "io/foreign/foreign_codecs.h"
#include "paint/tools/progress_box.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/window.h"
#include "scene/mesh/bsp_tree.h"
#include "ui/kit/button_manager.h"
#include "ui/file_commands/command_files.h"
#include "ui/options/draw2d.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/kit/widget_tree.h"
#include "ui/options/texture_files.h"
#include "ui/options/user_folders.h"
#include "ui/options/option_values.h"
#include "voxel/brush/small_services.h"

namespace app {

namespace {

void ReportAssertionSlot(const char* file, int line, const char* expr) { ReportAssertion(file, line, expr); }
bool QuitFlag() { return Flags().quitRequest; }

bool ReadPlacement(int* left, int* top, int* right, int* bottom) {
    return cMain_ReadWindowPlacement(*left, *top, *right, *bottom);
}
void Render(int left, int top, int right, int bottom) {
    const float v[4] = {float(left), float(top), float(right), float(bottom)};
    cMain_OnRender(v);
}

// The window drawn again once another program's window over it has closed:
// on the main thread, once the interface stands (a box of the start-up has
// nothing to draw under it yet).
void RedrawAfterOtherWindow() {
    if (!IsMainThread() || !comms::cRender::GetRenderer() || !ui::InterfaceRoot()) return;
    ui::RunOutsideRenderedFrame([] { comms::cWinMain_RenderIfVisible(); });
}

// The platform's message box with one OK button: kind 0 information, 1
// warning, 2 error; -1 when no box could be shown.
int MessageBoxSlot(const char* caption, const char* text, int kind) {
    win32::MessageBoxRequest r;
    r.caption = caption ? caption : "";
    r.text = text ? text : "";
    r.kind = kind;
    r.buttons = {{1, "OK"}};
    const int answer = win32::ShowMessageBox(r, 1);
    RedrawAfterOtherWindow();
    return answer;
}

// The same box with OK (1) and Cancel (2); closing it is Cancel.
int MessageBoxOkCancelSlot(const char* caption, const char* text, int kind) {
    win32::MessageBoxRequest r;
    r.caption = caption ? caption : "";
    r.text = text ? text : "";
    r.kind = kind;
    r.buttons = {{1, "OK"}, {2, "Cancel"}};
    return win32::ShowMessageBox(r, 2);
}

// The current camera's viewport (left, top, right, bottom of the client area).
bool CurrentViewport(int out[4]) {
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    if (!camera) return false;
    for (int i = 0; i < 4; ++i) out[i] = int(camera->params.viewport[i]);
    return true;
}

// The rectangle top-level engine forms live in: the current camera's viewport,
// else the main window's client area. It follows every resize of the window.
void ViewportRect(comms::cBounds2& out) {
    int v[4];
    if (CurrentViewport(v)) {
        out = comms::cBounds2(float(v[0]), float(v[1]), float(v[2]), float(v[3]));
        return;
    }
    win32::Rect r{};
    if (win32::GetClientRect(comms::GetMainWindow(), &r))
        out = comms::cBounds2(0, 0, float(r.right - r.left), float(r.bottom - r.top));
}

bool MapToWriteFolder(const char* path, char* out, int outSize) {
    comms::cStr mapped(path);
    if (!comms::cIO::MapToWriteFolder(mapped) || !mapped.text) return false;
    const std::string s = mapped.text;
    if (outSize <= 0 || s.size() + 1 > size_t(outSize)) return false;
    s.copy(out, s.size());
    out[s.size()] = 0;
    return true;
}

// One buffer per thread: the byte streams ask from their writer threads.
const char* UserDataPathSlot(const char* relative) {
    thread_local std::string path;
    path = ui::GetUserDataPath(relative);
    return path.c_str();
}

int CurrentKeyCode() { return ui::Input().CurrentKey; }

comms::cRender::Stub* Renderer() { return comms::cRender::GetRenderer(); }
// A flag asks for clamped addressing, withSampler for the texture made
// through an image with its mip chain.
int LoadTextureFileSlot(const char* name, int flag, int withSampler) {
    return ui::LoadTextureFile(name, flag != 0, withSampler != 0);
}
const char* TextureNameSlot(int handle) {
    static std::string name;
    name = ui::GetTextureName(handle);
    return name.c_str();
}
int CreateVertexBuffer(const void* bytes, int byteCount) {
    return Renderer() ? comms::cRender::CreateVertexBuffer(bytes, byteCount) : -1;
}
int CreateIndexBuffer(const void* indices, int count, int bytesPerIndex) {
    return Renderer() ? comms::cRender::CreateIndexBuffer(indices, count, bytesPerIndex) : -1;
}
void DeleteVertexBuffer(int handle) {
    if (Renderer()) comms::cRender::DeleteVertexBuffer(handle);
}
void DeleteIndexBuffer(int handle) {
    if (Renderer()) comms::cRender::DeleteIndexBuffer(handle);
}

// Level-0 size of a renderer texture; false without a renderer or for an
// unknown handle.
bool TextureSizeSlot(int texture, int* width, int* height, int* depth) {
    if (!Renderer() || texture < 0) return false;
    const int w = comms::cRender::GetTextureWidth(texture);
    if (w <= 0) return false;
    if (width) *width = w;
    if (height) *height = comms::cRender::GetTextureHeight(texture);
    if (depth) *depth = comms::cRender::GetTextureDepth(texture);
    return true;
}
// A texture file written again on disk (the texture import) is loaded again
// by every texture made from it.
void ReloadTexturesNamedSlot(const char* fileName) {
    if (Renderer() && fileName && *fileName) comms::cRender::ReloadTexturesByName(fileName);
}
int LoadTextureWithSamplerSlot(const char* fileName, int sampler) {
    if (!Renderer() || !fileName || !*fileName) return -1;
    return comms::RenderSystem::LoadTextureWithSampler(fileName, sampler);
}

// The two application options that shader loading reads at every call.
bool ShaderOptionSlot(const char* name) {
    if (!name) return false;
    if (std::strcmp(name, "DebugShadersMode") == 0) return ui::opt::DebugShadersMode;
    if (std::strcmp(name, "LowShadersQuality") == 0) return ui::opt::LowShadersQuality;
    return false;
}
// The shader debug dialog: the compiler's log shown as it stands, the
// buttons by their language keys.
int ShaderDialogSlot(const char* text, const char* caption, const char* const* buttons, int buttonCount,
                     int style) {
    const std::string shown = std::string("#") + (text ? text : "");
    const std::string title = std::string("#") + (caption ? caption : "");
    return ui::ShowModalDialogKeys(shown.c_str(), title.c_str(), buttons, buttonCount, 0, nullptr, nullptr, nullptr,
                                   style);
}

bool UseMulticoreForSaving() { return ui::opt::UseMulticoreForSaving; }

// The program keeps no translations of text ids: a panel shows its members'
// own names, and no missing id is reported in the hint.
const char* TranslateTextIdSlot(const char* id) { return id; }
bool ReportMissingTextIdsSlot() { return false; }

comms::cTheme* FormTheme() { return comms::StandardTheme; }
// The settings commands that reach the renderer (nothing without one).
void ReloadTextures() {
    if (Renderer()) comms::cRender::ReloadTextures();
}
void ReloadShaders() {
    if (Renderer()) comms::cRender::ReloadShaders();
}

// Clipboard pictures travel as device-independent bitmaps through the BMP
// codec.
bool BmpEncodeSlot(const void* image, void* buffer) {
    comms::cCodecBmp codec;
    return codec.Encode(*static_cast<const comms::cImage*>(image), *static_cast<comms::NamedBuffer*>(buffer));
}
bool BmpDecodeSlot(void* buffer, void* image) {
    comms::cCodecBmp codec;
    return codec.Decode(*static_cast<comms::NamedBuffer*>(buffer), *static_cast<comms::cImage*>(image));
}

}  // namespace

void FillEngineHooks(bool (*createRenderer)(int flags)) {
    SetMainThread();
    // The engine libraries' own callbacks into each other.
    comms::InstallImageValueHooks();
    comms::InstallWidgetHooks();
    comms::InstallThemeHooks();
    comms::InstallSettingsHooks();
    comms::cRender::InstallRendererHooksFor(createRenderer);

    hooks::Table& t = hooks::Get();
    // The program's steps, in the order the program entry calls them.
    t.installCrashFilter = InstallCrashFilter;
    t.appStartup = cMain_OnStartup;
    t.readWindowPlacement = ReadPlacement;
    t.sceneStartup = cMain_OnRendererReady;
    t.appCanClose = cMain_OnCloseRequest;
    t.appShutdown = cMain_OnShutdown;
    t.onRender = Render;
    t.redrawAfterOtherWindow = RedrawAfterOtherWindow;
    // The modal loop ends the process once the exit is confirmed.
    t.appQuitFlag = QuitFlag;

    t.reportAssertion = ReportAssertionSlot;
    t.messageBox = MessageBoxSlot;
    t.messageBoxOkCancel = MessageBoxOkCancelSlot;
    // Panels show records on the main thread only; records other threads
    // free (a background load's) were never shown.
    t.recordGone = [](const void* record) {
        if (app::IsMainThread()) ui::ForgetLiveRecord(static_cast<const BaseClass*>(record));
    };

    t.penMessage = WinTabHandleMessage;
    t.getPenState = GetPenState;
    t.startPenInput = OpenPenTablet;
    t.stopWintab = CloseWinTab;
    t.stopTabletPC = CloseTabletPC;
    t.registerDropTarget = RegisterDropTarget;

    t.currentViewport = CurrentViewport;
    t.isCtrlPressed = IsCtrlPressed;
    t.isAltPressed = IsAltPressed;
    t.isShiftPressed = IsShiftPressed;
    t.currentKeyCode = CurrentKeyCode;

    t.mapToWriteFolder = MapToWriteFolder;
    t.getUserDataPath = UserDataPathSlot;
    t.useMulticoreForSaving = UseMulticoreForSaving;
    t.moveFileOnto = ui::MoveFileReplacing;
    t.translateTextId = TranslateTextIdSlot;
    t.reportMissingTextIds = ReportMissingTextIdsSlot;

    t.bmpEncode = BmpEncodeSlot;
    t.bmpDecode = BmpDecodeSlot;
    t.loadTextureFile = LoadTextureFileSlot;
    t.getTextureName = TextureNameSlot;
    t.createVertexBuffer = CreateVertexBuffer;
    t.createIndexBuffer = CreateIndexBuffer;
    t.deleteVertexBuffer = DeleteVertexBuffer;
    t.deleteIndexBuffer = DeleteIndexBuffer;
    t.textureSize = TextureSizeSlot;
    t.reloadTexturesNamed = ReloadTexturesNamedSlot;
    t.loadTextureWithSampler = LoadTextureWithSamplerSlot;

    // The BSP files the engine loads are trees of the scene's mesh code.
    t.decodeBsp = scene::DecodeBspRecord;
    t.clearBsp = scene::ClearBspRecord;
    t.bspTriangles = scene::BspRecordTriangles;
    voxel::InstallVoxelHooks();

    // The mesh codecs' services.
    comms::io_hooks::Table& io = comms::io_hooks::Get();
    io.showProgressText = paint::ShowProgressText;
    io.localizedText = ui::GetLocalizedText;
    io.useLwoSubpatch = [] { return io::UseLwoSubpatch; };
    io.needFullTexturePath = [] { return io::NeedFullTexturePath; };
    io.makeFbxCodec = io::MakeFbxMeshCodec;
    io.makeColladaCodec = io::MakeColladaMeshCodec;
    io.loadImageRGBA = [](comms::cImage& image, const char* path) { return ui::LoadImageRGBA(image, path); };
    io.saveImageFile = [](comms::cImage& image, const char* path) { return ui::SaveImageFile(image, path); };

    // Shaders asked for after the start-up warm-up are logged for the next
    // warm-up list.
    comms::render_hooks::Table& r = comms::render_hooks::Get();
    r.logShaderRequest = ui::RecordShaderRequest;
    r.getShaderOption = ShaderOptionSlot;
    r.showModalDialog = ShaderDialogSlot;

    comms::widget_hooks::Table& w = comms::widget_hooks::Get();
    // Engine forms take the standard theme once it exists.
    w.getFormTheme = FormTheme;
    w.getViewportRect = ViewportRect;
    w.reloadTextures = ReloadTextures;
    w.reloadShaders = ReloadShaders;
    w.precompileShaders = comms::PrecompileShaders;
}

}  // namespace app
