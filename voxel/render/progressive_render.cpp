#include "voxel/render/progressive_render.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include <string>
#include <utility>

#include "ClassEngine/hooks.h"
#include "app/startup/app_flags.h"
#include "app/startup/app_main.h"
#include "app/input/key_table.h"
#include "io/exchange/mesh_codec_lists.h"
#include "app/frame/overlay_drawing.h"
#include "app/services/small_services.h"
#include "app/services/screenshot_upload.h"
#include "comms/core/cio.h"
#include "comms/core/log.h"
#include "comms/render/batches.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/std_pen_tool.h"
#include "platform/win32/diskfile.h"
#include "platform/win32/window.h"
#include "scene/picks/camera_shortcut.h"
#include "scene/model/paint_scene.h"
#include "ui/commands/background.h"
#include "ui/menus/interface.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/draw2d.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/hot_keys.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"
#include "ui/options/texture_files.h"
#include "voxel/core/screen_overlays.h"
#include "voxel/core/volume.h"
#include "voxel/render/frame_step.h"
#include "voxel/render/render_accumulator.h"
#include "voxel/render/shader_library.h"
#include "voxel/render/shader_params.h"
#include "voxel/render/surface_frame.h"
#include "voxel/render/voxel_frame.h"
#include "voxel/settings/camera_path.h"
#include "voxel/settings/render_params.h"
#include "voxel/settings/turntable.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {

namespace {

namespace R = comms::cRender;
namespace RS = comms::RenderSystem;
using comms::cVec3;

constexpr int kEscape = 0x1B, kSpace = 0x20, kShift = 0x10, kControl = 0x11, kAlt = 0x12;
constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr const char* kStopText = "Press ESC or SPACE to stop";

int ViewportMemo[2] = {0, 0};

// Escape or Space pressed while a final render pumps the messages: a press
// shorter than the time between two pumps still stops the render. The keys
// are the render's own; the program does not see them afterwards.
bool StopKeyPressed = false;
bool EscapePressed = false;
bool LastStoppedByEscape = false;

bool IsStopKeyMessage(const win32::Msg& msg) {
    const bool key = msg.message == win32::WM_KEYDOWN || msg.message == win32::WM_SYSKEYDOWN ||
                     msg.message == win32::WM_KEYUP || msg.message == win32::WM_SYSKEYUP;
    return key && (msg.wParam == win32::WPARAM(kEscape) || msg.wParam == win32::WPARAM(kSpace));
}

// Hands the waiting input to the windows, keeping the stop keys.
void PumpMessages() {
    win32::Msg msg{};
    while (win32::PeekMessage(&msg, true)) {
        if (msg.message == win32::WM_QUIT) {
            // The main loop takes it after the render.
            win32::PostQuitMessage(int(msg.wParam));
            app::Flags().quitRequest = true;
            break;
        }
        if (IsStopKeyMessage(msg)) {
            if (msg.message == win32::WM_KEYDOWN || msg.message == win32::WM_SYSKEYDOWN) {
                StopKeyPressed = true;
                if (msg.wParam == win32::WPARAM(kEscape)) EscapePressed = true;
            }
            continue;
        }
        win32::TranslateMessage(&msg);
        win32::DispatchMessage(&msg);
    }
}

// Pumps the input; true once Escape or Space was pressed during the render
// or while one of them is held.
bool StopRequested() {
    PumpMessages();
    if (app::IsKeyDownNow(kEscape)) EscapePressed = StopKeyPressed = true;
    if (app::IsKeyDownNow(kSpace)) StopKeyPressed = true;
    return StopKeyPressed;
}
bool ExitRequested() { return hooks::AppQuitFlag() || app::Flags().quitRequest; }

bool HotKeyPressed(const ui::OneHotKey* k) {
    if (!k || k->Code == 0 || !app::IsKeyDownNow(k->Code)) return false;
    return app::IsKeyDownNow(kControl) == k->Ctrl && app::IsKeyDownNow(kShift) == k->Shift &&
           app::IsKeyDownNow(kAlt) == k->Alt;
}

// Shows the frame drawn so far and hands the waiting input to the windows,
// without running a frame of the program.
void PresentAndPump() {
    const bool inFrame = R::IsInFrame();
    if (!inFrame) R::BeginFrame();
    R::EndFrame();
    PumpMessages();
    if (inFrame) R::BeginFrame();
}

// Whether the last scene draw had any geometry: triangles of a shown volume
// or faces of the paint model.
bool SceneHasSomethingDrawn() {
    return DrawnTriangles > 0 || (scene::CurrentPaintScene && scene::CurrentPaintScene->Faces.Count() > 0);
}

// Whether a ray's frame target holds anything drawn: some pixel with
// coverage. A target that cannot be read counts as drawn.
bool FrameHasCoverage(int frameTarget) {
    comms::cImage image;
    if (!R::ReadRenderTarget(frameTarget, &image) || !image.data) return true;
    if (comms::cImage::GetBytesPerTexel(image.format) != 4) return true;
    const int64_t n = int64_t(image.width) * image.height;
    for (int64_t i = 0; i < n; ++i)
        if (image.data[i * 4 + 3] != 0) return true;
    return false;
}

cVec3 Unit(const cVec3& v) {
    const float l = v.Length();
    return l > 0 ? v * (1.0f / l) : v;
}

cVec3 Cross(const cVec3& a, const cVec3& b) {
    return cVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The length the bit-trick square root gives: the float's exponent halved.
float QuickLength(const cVec3& v) {
    float s = v.x * v.x + v.y * v.y + v.z * v.z;
    uint32_t bits;
    std::memcpy(&bits, &s, 4);
    bits = (bits >> 1) + 0x1FC00000u;
    std::memcpy(&s, &bits, 4);
    return s;
}

void SetLight(const cVec3& v) {
    ViewLightDirection = v;
    LightDirection[0] = v.x, LightDirection[1] = v.y, LightDirection[2] = v.z;
}

// The rectangle (0, 0, width, height) of a target read the right way up.
void QueueTargetRect(float w, float h) {
    const float rect[4] = {0, 0, w, h};
    const float du = 0.1f / w, dv = 0.1f / h;
    const float top = R::IsDirect3DRenderer() ? 1.0f : 0.0f;
    const float bottom = R::IsDirect3DRenderer() ? 0.0f : 1.0f;
    const float uv[4] = {du, top + dv, 1.0f + du, bottom + dv};
    RS::QueueScreenRectUVColor(rect, uv, 0.0f, 0xFFFFFFFFu);
}

struct BlendStates {
    int normal = -1, additive = -1, over = -1;
};
BlendStates& Blends() {
    static BlendStates b;
    static R::Stub* madeFor = nullptr;
    if (madeFor != R::GetRenderer()) {
        madeFor = R::GetRenderer();
        b.normal = R::CreateBlendState(comms::BlendSrcAlpha, comms::BlendInvSrcAlpha, comms::BlendAdd, 15);
        b.additive = R::CreateBlendState(comms::BlendOne, comms::BlendOne, comms::BlendAdd, 15);
        b.over = R::CreateBlendState(comms::BlendOne, comms::BlendInvSrcAlpha, comms::BlendAdd, 15);
    }
    return b;
}

void SetConstant(int shader, const char* name, float v) {
    if (shader == -1) return;
    const int c = R::GetShaderConstant(shader, name);
    if (c != -1) R::SetConstantFloat(c, v);
}

// Draws the accumulation divided down to one ray into the current target.
void DrawDivided(const RenderAccumulator& acc, int shader, float lightness) {
    const int n = std::max(1, std::min(acc.rays + 1, acc.rayLimit));
    R::SetShader(shader);
    SetConstant(shader, "MulFactor", lightness / 80.0f / float(n));
    SetConstant(shader, "MulFactorAlpha", 1.0f / float(n));
    RS::SetShaderOverride(shader);
    RS::SetTexture(0, acc.accumulation);
    R::SetBlendState(Blends().over);
    RS::SetDepthTest(false);
    QueueTargetRect(float(acc.width), float(acc.height));
    RS::FlushAll();
    RS::ResetShaderOverride();
    R::SetBlendState(Blends().normal);
}

std::string UserDataFile(const char* name) { return TurntableFilePath(name); }

bool Readable(const std::string& path) { return ::access(win32::DiskPath(path.c_str()).c_str(), R_OK) == 0; }

// Something is at the path: a file, readable or not, or a link.
bool Taken(const std::string& path) {
    struct stat st{};
    return ::lstat(win32::DiskPath(path.c_str()).c_str(), &st) == 0;
}

// Writes a picture read back from the render targets (bottom row first, as
// every picture in memory); the image writer takes the rows from the top.
bool SaveStill(comms::cImage& image, const std::string& path) {
    image.FlipVertical();
    if (!ui::SaveImageFile(image, path.c_str())) {
        comms::LogMessage("The rendered picture could not be written to \"%s\"", path.c_str());
        return false;
    }
    return true;
}

bool EndsWith(const char* s, const char* tail) {
    const size_t n = std::strlen(s), m = std::strlen(tail);
    return n >= m && strcasecmp(s + n - m, tail) == 0;
}

// A still the render made but did not write: the file is there already and
// its name came from the scene, or the file could not be written. It waits
// for the person, who is asked once the render is over.
struct UnwrittenStill {
    bool pending = false;
    bool exists = false;  // else not written
    comms::cImage image;
    std::string target, why;
};
UnwrittenStill g_unwritten;
// Frames of a sequence that could not be written, and the first of them.
int g_unwrittenFrames = 0;
std::string g_firstUnwrittenFrame;

// The extension of `path` names a picture format the program writes.
bool HasPictureExtension(const std::string& path) {
    const comms::cStr ext = comms::cStr(path.c_str()).GetExtension();
    for (const auto& e : comms::cIO::GetImageCodecs())
        if (ext.length && strcasecmp(e.key.c_str(), ext.c_str()) == 0) return true;
    return false;
}

// Why a picture could not be written to `path`, in the person's words.
std::string WhyNotWritten(const std::string& path) {
    return ui::GetLocalizedText(HasPictureExtension(path) ? "RENDER_NOT_WRITTEN_DISK" : "RENDER_NOT_WRITTEN_KIND");
}

void KeepUnwritten(const comms::cImage& image, const std::string& target, bool exists, const std::string& why) {
    g_unwritten.pending = true;
    g_unwritten.exists = exists;
    g_unwritten.image = image;
    g_unwritten.target = target;
    g_unwritten.why = why;
}

// A still goes to RenderResult (a relative name under RenderedImages/), else
// beside the sequences. A file of the scene's name that is there already is
// not replaced before the person says so.
void WriteStillPicture(RenderParams& r, comms::cImage& image, const std::string& frameFile) {
    const char* result = r.RenderResult.c_str();
    std::string target = result[0] ? StillFileFor(result) : frameFile;
    const bool relative = result[0] && target != result;
    if (relative && !StaysInRenderedImages(result)) {
        // A link made inside the folder since the name was read.
        KeepUnwritten(image, target, false, ui::GetLocalizedText("RENDER_NOT_WRITTEN_OUTSIDE"));
        return;
    }
    const bool scenesName = result[0] && r.resultFromFile == result;
    if (scenesName && Taken(target)) {
        KeepUnwritten(image, target, true, "");
        return;
    }
    if (!SaveStill(image, target)) KeepUnwritten(image, target, false, WhyNotWritten(target));
}

void WriteFramePicture(comms::cImage& image, const std::string& file) {
    if (SaveStill(image, file)) return;
    if (g_unwrittenFrames++ == 0) g_firstUnwrittenFrame = file;
}

std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The save dialog for the picture, proposing the name it was to have; the
// picture goes where the person chose, which becomes the render's result
// file. False when the person gave up.
bool SaveStillWhereChosen(UnwrittenStill& still) {
    RenderParams& r = RenderParamsInstance();
    for (;;) {
        ui::SaveFileDialog dialog;
        dialog.SetFilter("Pictures", "*.png;*.jpg;*.bmp;*.tga");
        dialog.SetDefaultExtension("png");
        // The file it was to be, so the dialog starts in its folder; a name
        // of no picture format is offered as a PNG.
        std::string proposed = Slashed(still.target);
        if (!HasPictureExtension(proposed)) {
            const size_t dot = proposed.find_last_of('.'), slash = proposed.find_last_of('/');
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) proposed.resize(dot);
            proposed += ".png";
        }
        dialog.SetFileName(proposed.c_str());
        if (!dialog.Show() || !dialog.GetFileName() || !dialog.GetFileName()[0]) return false;
        const std::string chosen = dialog.GetFileName();
        comms::cImage copy = still.image;
        if (SaveStill(copy, chosen)) {
            r.RenderResult.Set(chosen.c_str());
            r.resultFromFile.clear();
            return true;
        }
        const std::string text = "#" + Slashed(chosen) + "\n" + ui::GetLocalizedText("RENDER_NOT_WRITTEN") + " " +
                                 WhyNotWritten(chosen) + "\n" + ui::GetLocalizedText("RENDER_CHOOSE_FILE");
        if (ui::ShowModalDialog(text.c_str(), "RENDER_RESULT_HDR", ui::DialogButtonsOkCancel, 0) != 1) return false;
    }
}

// Once the render is over: a still that was not written is told, and the
// person chooses what becomes of it; frames that were not written are told.
void TellUnwrittenPictures() {
    UnwrittenStill still = std::move(g_unwritten);
    g_unwritten = UnwrittenStill();
    const int frames = std::exchange(g_unwrittenFrames, 0);
    const std::string firstFrame = std::exchange(g_firstUnwrittenFrame, std::string());
    RenderParams& r = RenderParamsInstance();
    // The frames of a morph render are written by their own command.
    const bool ask = !r.InMorphRender;
    if (frames > 0) {
        comms::LogMessage("%d rendered frames could not be written (the first: \"%s\")", frames, firstFrame.c_str());
        if (ask) {
            const std::string text = "#" + Slashed(firstFrame) + "\n" + ui::GetLocalizedText("RENDER_FRAMES_NOT_WRITTEN") +
                                     " " + std::to_string(frames) + ". " + WhyNotWritten(firstFrame);
            ui::ShowModalDialog(text.c_str(), "RENDER_RESULT_HDR", ui::DialogButtonsOk, 0);
        }
    }
    if (!still.pending) return;
    if (!ask) return;
    if (still.exists) {
        const std::string text = "#" + Slashed(still.target) + "\n" + ui::GetLocalizedText("RENDER_RESULT_EXISTS");
        if (ui::ShowModalDialog(text.c_str(), "RENDER_RESULT_HDR", ui::DialogButtonsYesNo, 0) == 1) {
            comms::cImage copy = still.image;
            if (SaveStill(copy, still.target)) {
                // The person's own answer: this name no longer asks.
                r.resultFromFile.clear();
                return;
            }
            still.why = WhyNotWritten(still.target);
        } else {
            if (!SaveStillWhereChosen(still))
                comms::LogMessage("The rendered picture was not written: \"%s\" is kept as it was", still.target.c_str());
            return;
        }
    }
    const std::string text = "#" + Slashed(still.target) + "\n" + ui::GetLocalizedText("RENDER_NOT_WRITTEN") + " " +
                             still.why + "\n" + ui::GetLocalizedText("RENDER_CHOOSE_FILE");
    if (ui::ShowModalDialog(text.c_str(), "RENDER_RESULT_HDR", ui::DialogButtonsOkCancel, 0) != 1 ||
        !SaveStillWhereChosen(still))
        comms::LogMessage("The rendered picture was not saved: \"%s\" could not be written", still.target.c_str());
}

}  // namespace

// ---------------------------------------------------------------------------

int RaysPerPicture(const RenderParams& r, int tiles, bool progressive, int raysPerCall, bool sequence, bool reduced) {
    if (progressive) return std::max(0, raysPerCall);
    if (sequence) return std::max(1, r.MaxRenederSteps);
    if (tiles >= 2 || reduced) return r._32bitRendering ? 256 : 220;
    return 3000;
}

cVec3 ExtraLightDirection(float xDegrees, float yDegrees) {
    const float x = xDegrees * kDegrees, y = yDegrees * kDegrees;
    return cVec3(-std::cos(y) * std::sin(x), -std::sin(y), std::cos(y) * std::cos(x));
}

void BuildRenderLights(const RenderParams& r, const cVec3& fallback, RenderLightSet& out) {
    out = RenderLightSet();
    for (int i = 0; i < r.Lights.Count() && out.count < 64; ++i) {
        const ExtraLight* l = r.Lights[i];
        if (!l) continue;
        RenderLight& e = out.lights[out.count++];
        e.direction = ExtraLightDirection(l->xPos, l->yPos);
        e.power = l->Power;
        e.scatter = l->Light_Scatter;
        e.colour = l->Color;
    }
    if (out.count == 0) {
        RenderLight& e = out.lights[out.count++];
        e.direction = fallback;
        e.power = 1.0f;
        e.scatter = 0.05f;
    }
    double total = 0;
    for (int i = 0; i < out.count; ++i) total += std::max(0.0f, out.lights[i].power);
    int previous = 0;
    double sum = 0;
    for (int i = 0; i < out.count; ++i) {
        sum += std::max(0.0f, out.lights[i].power);
        int l = total > 0 ? int(sum * 256.01 / total) : 256;
        l = std::min(l, 256);
        for (int k = previous; k < l; ++k) out.table[k] = uint8_t(i);
        previous = std::max(previous, l);
    }
    for (int k = previous; k < 256; ++k) out.table[k] = uint8_t(out.count - 1);
    out.main = 0;
    for (int i = 1; i < out.count; ++i)
        if (out.lights[i].power > out.lights[out.main].power) out.main = i;
    if (r.LightEditIndex >= 0 && r.LightEditIndex < out.count) out.main = r.LightEditIndex;
}

std::string RenderFrameFile(const char* sequenceName, int frame, bool alpha, bool bmp) {
    const std::string folder = ImagesFolderFor(sequenceName);
    char name[32];
    std::snprintf(name, sizeof name, "%06d%s", frame, alpha ? ".tga" : (bmp ? ".bmp" : ".jpg"));
    return folder + name;
}

void UnpremultiplyAlpha(comms::cImage& image) {
    if (!image.data || comms::cImage::GetBytesPerTexel(image.format) != 4) return;
    const int64_t n = int64_t(image.width) * image.height;
    uint8_t* p = image.data;
    for (int64_t i = 0; i < n; ++i, p += 4) {
        const int a = p[3];
        if (a <= 0) continue;
        for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, int(p[k]) * 255 / a));
    }
}

bool MergeRenderTiles(const comms::cImage* tiles, int t, comms::cImage& out) {
    if (t < 1) return false;
    int w = 0, h = 0;
    for (int p = 0; p < t * t; ++p)
        if (tiles[p].data && comms::cImage::GetBytesPerTexel(tiles[p].format) == 4) {
            w = tiles[p].width, h = tiles[p].height;
            break;
        }
    if (w < 1 || h < 1) return false;
    out.Create(comms::cImage::Rgba8, w * t, h * t, 1, 1);
    std::memset(out.data, 0, size_t(int64_t(w) * t * h * t * 4));
    for (int p = 0; p < t * t; ++p) {
        const comms::cImage& tile = tiles[p];
        if (!tile.data || tile.width != w || tile.height != h || comms::cImage::GetBytesPerTexel(tile.format) != 4)
            continue;
        const int dx = t - 1 - p % t, dy = t - 1 - p / t;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* s = tile.data + (int64_t(y) * w + x) * 4;
                uint8_t* d = out.data + ((int64_t(y) * t + dy) * (int64_t(w) * t) + int64_t(x) * t + dx) * 4;
                d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
            }
    }
    return true;
}

void ForgetProgressiveViewport() { ViewportMemo[0] = ViewportMemo[1] = 0; }

// ---------------------------------------------------------------------------

namespace {

// The two screen shaders, loaded once for each renderer.
void ScreenShaders(int& divShader, int& smoothShader) {
    static R::Stub* shadersFor = nullptr;
    static int div = -1, smooth = -1;
    if (shadersFor != R::GetRenderer()) {
        shadersFor = R::GetRenderer();
        div = RS::GetScreenShader("hud_div");
        smooth = RS::GetScreenShader("hud_smoothA");
    }
    divShader = div, smoothShader = smooth;
}

// One render: what it keeps to give back at its end, the view, the rays and
// lights, the frames of a sequence and its progress, shared by its stages.
struct RenderRun {
    RenderAccumulator& acc;
    const int raysPerCall;
    const bool progressive, drawSurfaces;
    RenderParams& r = RenderParamsInstance();
    app::AppFlags& flags = app::Flags();

    // Kept for the clean-up.
    const ui::OneHotKey* uploadKey = nullptr;
    bool keptIncremental = false;
    uint8_t keptIncrementalFrame = 0;
    bool keptGrid = false, keptAxis = false;
    cVec3 savedLight;
    float savedSceneLight[3] = {};
    float savedShadowMin = 0;
    float savedLightColour[4] = {}, savedSceneColour[4] = {};
    uint8_t keptAlpha = 0;
    float keptLightness = 0;
    comms::cViewParams keptCamera;
    float keptOffset[2] = {0, 0};

    // The view.
    comms::cViewer* camera = nullptr;
    float view[4] = {0, 0, 0, 0};
    float visible[4] = {0, 0, 0, 0};
    int vw = 0, vh = 0;

    // Seeds, tiles and lights.
    uint32_t seed = 0;
    RenderRandom rnd;
    int t = 1, passes = 1;
    RenderLightSet lights;
    float L = 0;
    bool sequenceSettings = false;
    int rays = 0;
    int divShader = -1, smoothShader = -1;
    bool ready = false;

    // The frames.
    int F = 1;
    CameraPath path;
    bool sequence = false, alpha = false;
    int f0 = 0, f1 = 1;

    // The progress.
    int passRays = 0;
    bool stopped = false;
    uint32_t started = 0;
    int64_t totalRays = 0, doneRays = 0;
    float W = 0, H = 0, shiftX = 0, shiftY = 0;

    RenderRun(RenderAccumulator& accumulator, int raysEachCall, bool isProgressive, bool surfaces)
        : acc(accumulator), raysPerCall(raysEachCall), progressive(isProgressive), drawSurfaces(surfaces) {}

    // Set-up.
    void SetUp() {
        RS::SetDepthTest(true);
        flags.renderingInProgress = true;
        uploadKey = progressive ? nullptr : ui::FindHotKey("UPLOAD_SCREENSHOT");
        keptIncremental = IncrementalDrawingAllowed;
        keptIncrementalFrame = IncrementalFrame;
        IncrementalDrawingAllowed = false;
        IncrementalFrame = 0;
        keptGrid = ui::opt::ShowGrid, keptAxis = ui::opt::ShowAxis;
        if (!progressive && r.HideGuides) ui::opt::ShowGrid = ui::opt::ShowAxis = false;
        // The settings of every render, progressive frames included, are kept
        // in the user data folder (nothing reads them back).
        r.SaveXmlFile(UserDataFile("rparam.xml").c_str());
        // The work viewport is the camera's (the view under the panels too); the
        // visible view area is the part the panels leave free (y down).
        camera = R::GetCurrentCamera();
        if (camera) {
            const float* cv = camera->params.viewport;
            view[0] = cv[0], view[1] = cv[1], view[2] = cv[2] - cv[0], view[3] = cv[3] - cv[1];
        }
        visible[0] = view[0], visible[1] = 0, visible[2] = view[2], visible[3] = view[3];
        if (!ui::WorkArea(visible)) visible[0] = view[0], visible[1] = 0, visible[2] = view[2], visible[3] = view[3];
        vw = int(view[2]), vh = int(view[3]);
        // Targets of another size than the view are made again.
        if (acc.accumulation >= 0 && (R::GetTextureWidth(acc.accumulation) != vw || R::GetTextureHeight(acc.accumulation) != vh))
            acc.Release();
        acc.width = vw, acc.height = vh;
        savedLight = ViewLightDirection;
        std::copy(LightDirection, LightDirection + 3, savedSceneLight);
        savedShadowMin = ShadowMinimum;
        std::copy(SurfaceLightColor, SurfaceLightColor + 4, savedLightColour);
        std::copy(SceneLightColor, SceneLightColor + 4, savedSceneColour);
        keptAlpha = r.StoreAlphaChannel;
        keptLightness = r.Lightness;
        Blends();
        if (vw >= 1 && vh >= 1) acc.EnsureTargets();
        if (camera) {
            keptCamera = camera->params;
            keptOffset[0] = camera->projectionOffset[0], keptOffset[1] = camera->projectionOffset[1];
        }
    }

    // Seeds, tiles and lights.
    void PlanRays() {
        seed = progressive ? app::Ticks() : kFinalRenderSeed;
        rnd.Seed(seed);
        t = progressive ? 1 : std::clamp(r.RenderSize, 0, 9) + 1;
        passes = t * t;
        BuildRenderLights(r, Unit(savedLight), lights);
        L = savedLight.Length();
        if (r.Lightness < 1) {
            L *= std::max(0.0f, r.Lightness);
            r.Lightness = 1.0f;
        }
        sequenceSettings = !progressive && r.RenderFramesSeq;
        rays = RaysPerPicture(r, t, progressive, raysPerCall, sequenceSettings, r.InMorphRender != 0);
        ScreenShaders(divShader, smoothShader);
        ready = acc.accumulation >= 0 && acc.frame >= 0 && acc.result >= 0 && acc.depth >= 0 && vw >= 1 && vh >= 1 &&
                camera;
    }

    // The camera path of a sequence, the frames to render and whether the
    // pictures keep their alpha.
    void PlanFrames() {
        F = 1;
        if (ready && sequenceSettings) {
            F = std::max(1, r.NumFinalFrames);
            if (r.UseCameraShortcuts)
                for (int i = 0; i < paint::CameraShortcuts.Count(); ++i)
                    if (const scene::CameraShortcut* s = paint::CameraShortcuts[i]) path.AddShortcutKey(*s);
            if (path.Build(r.ClosedSpline != 0)) {
                comms::cIO::CreateFolders(ImagesFolderFor(r.SequenceName.c_str()).c_str());
            } else {
                F = 1;
            }
            if (camera) {
                camera->params = keptCamera;
                camera->UpdateCamera();
            }
        }
        sequence = F >= 2;
        if (!progressive && !sequence) {
            const char* result = r.RenderResult.c_str();
            if (result[0] && (EndsWith(result, ".bmp") || EndsWith(result, ".jpg"))) r.StoreAlphaChannel = 0;
        }
        alpha = r.StoreAlphaChannel != 0;
        f0 = 0, f1 = F;
        if (sequence && r.RenderSubSequence) {
            f0 = std::clamp(r.StartSubFrame, 0, F);
            f1 = std::clamp(r.EndSubFrame, f0, F);
        }
    }

    // The rays of a pass, the stop state, the progress counts and the shift
    // of a final picture.
    void PlanProgress() {
        // A final pass ends at the ray limit: the rays past it draw nothing and
        // leave the picture as it is.
        passRays = progressive ? rays : std::min(rays, std::max(1, acc.rayLimit));
        stopped = false;
        if (!progressive) StopKeyPressed = EscapePressed = LastStoppedByEscape = false;
        started = app::Ticks();
        totalRays = int64_t(f1 - f0) * passRays * passes;
        doneRays = 0;
        W = float(vw), H = float(vh);
        // A final picture is centred on the visible view area, as the render
        // frame is: the view is shifted (in half pixels) to bring that centre to
        // the middle of the targets.
        shiftX = 2 * ((view[0] + W / 2) - (visible[0] + visible[2] / 2));
        shiftY = 2 * ((view[1] + H / 2) - (view[1] + view[3] - (visible[1] + visible[3] / 2)));
    }

    // Whether the render stops before this ray: a stop key, the upload key
    // (which uploads the view) or the program's exit.
    bool StopBeforeRay() {
        if (!progressive) {
            if (StopRequested()) stopped = true;
            if (HotKeyPressed(uploadKey)) {
                stopped = true;
                app::RequestScreenshotUpload();
                app::UploadScreenshot();
            }
        }
        if (ExitRequested()) stopped = true;
        return stopped;
    }

    // The direction of an occlusion ray: the six axes of a random frame, one
    // a ray.
    cVec3 OcclusionDirection() {
        if (acc.occlusionDirections.Count() == 0) {
            cVec3 v;
            int guard = 0;
            do {
                v = cVec3(float(rnd.Next() - 16384) / 16384.0f, float(rnd.Next() - 16384) / 16384.0f,
                          float(rnd.Next() - 16384) / 16384.0f);
            } while ((QuickLength(v) > 1.0f || v.Length() == 0) && ++guard < 1000);
            v = Unit(v);
            const cVec3 w = Unit(Cross(camera->forward, v * -1.0f));
            const cVec3 u2 = Unit(Cross(w, v * -1.0f));
            acc.occlusionDirections.Add(v);
            acc.occlusionDirections.Add(v * -1.0f);
            acc.occlusionDirections.Add(w);
            acc.occlusionDirections.Add(w * -1.0f);
            acc.occlusionDirections.Add(u2);
            acc.occlusionDirections.Add(u2 * -1.0f);
        }
        const cVec3 dir = acc.occlusionDirections[acc.occlusionDirections.Count() - 1];
        acc.occlusionDirections.NValues--;
        return dir;
    }

    // The direction of a light ray: a light chosen by its power, scattered;
    // the first ray goes along the main light.
    cVec3 LightRayDirection(uint32_t& colour) {
        cVec3 o;
        int guard = 0;
        do {
            o = cVec3(float(rnd.Next()) / 16384.0f - 1, float(rnd.Next()) / 16384.0f - 1, float(rnd.Next()) / 16384.0f - 1);
        } while (o.x * o.x + o.y * o.y + o.z * o.z > 1.0f && ++guard < 1000);
        o = Unit(o);
        int chosen = lights.table[rnd.Next() & 255];
        if (acc.rays == 0) {
            o = cVec3(0, 0, 0);
            chosen = lights.main;
        }
        const RenderLight& l = lights.lights[chosen];
        const cVec3 dir = Unit(o * l.scatter + l.direction);
        colour = app::ModulateColour(l.colour, 0xFFCCCCCCu);
        return dir;
    }

    // The light of this ray.
    void LightTheRay() {
        uint32_t colour = 0xFF808080u;
        cVec3 dir;
        const int u = rnd.Next();
        if (float(u) < r.AO_Percent * 32768.0f / 100.0f && acc.rays > 0) {
            dir = OcclusionDirection();
            ShadowMinimum = 0.0f;
        } else {
            dir = LightRayDirection(colour);
            ShadowMinimum = 0.0f;  // the shadow floor of light rays
        }
        SetSurfaceShaderFlags(!r.WithoutShadow, !r.WithoutShadow);
        SetLight(dir * L);
        SurfaceLightColor[0] = float((colour >> 16) & 0xFF) / 128.0f;
        SurfaceLightColor[1] = float((colour >> 8) & 0xFF) / 128.0f;
        SurfaceLightColor[2] = float(colour & 0xFF) / 128.0f;
        SurfaceLightColor[3] = 1.0f;
        std::copy(SurfaceLightColor, SurfaceLightColor + 4, SceneLightColor);
    }

    // The scene drawn once into the frame target: turned about the focus,
    // jittered below a pixel (or to its tile's place) and shifted.
    void DrawRayFrame(const comms::cViewParams& placed, int p, bool& covered, bool& coverageKnown) {
        // Depth of field: the model turned a little about the focus.
        const cVec3 axis = Unit(camera->right * float(rnd.Next() - 16384) + camera->up * float(rnd.Next() - 16384));
        const cVec3 focus = camera->forward * r.DOF_Shift;
        const float angle = float(rnd.Next() - 16384) / 16384.0f * r.DOF_Degree;
        if (axis.Length() > 0) R::SetWorldMatrix(comms::cMat4::RotationAround(focus, axis, angle));

        R::ClearBuffers(false, true, nullptr, 1.0f);
        R::PushRenderTargets(&acc.frame, 1, acc.depth, nullptr, false);
        const comms::cColor none(0, 0, 0, 0);
        R::ClearBuffers(true, true, &none, 1.0f);

        // Sub-pixel jitter.
        float jx = float(rnd.Next()) / 16384.0f - 1, jy = float(rnd.Next()) / 16384.0f - 1;
        camera->params = placed;
        camera->params.viewport[0] = 0, camera->params.viewport[1] = 0;
        camera->params.viewport[2] = W, camera->params.viewport[3] = H;
        if (r.Use_AA || t >= 2) {
            if (t >= 2) {
                jx = (2.0f * float(p % t) + jx) / float(t);
                jy = (2.0f * float(p / t) + jy) / float(t);
            }
        } else {
            jx = jy = 0;
        }
        if (!progressive) jx += shiftX, jy += shiftY;
        camera->SetProjectionOffset(jx, jy);
        R::SetCurrentCamera(camera);
        RS::SetupVPTM();
        if (acc.rays < acc.rayLimit) {
            RS::SetDepthTest(true);
            SetVolumeRenderState();
            RenderSceneSurfaces(drawSurfaces, r.ShowRetopoMesh != 0);
            app::RestoreDefaultRenderState();
            RestoreFrameRenderState();
            RS::FlushAll();
            if (!progressive && !coverageKnown && SceneHasSomethingDrawn()) {
                coverageKnown = true;
                covered = sequence || FrameHasCoverage(acc.frame);
            }
        }
        camera->projectionOffset[0] = camera->projectionOffset[1] = 0;
        camera->params = placed;
        camera->UpdateCamera();
        R::SetCurrentCamera(camera);
        R::SetWorldMatrix(comms::cMat4::Identity);
        R::PopRenderTargets();
    }

    // Accumulate.
    void AccumulateRay() {
        R::PushRenderTargets(&acc.accumulation, 1, -1, nullptr, false);
        R::SetShader(smoothShader);
        SetConstant(smoothShader, "MulF", 1.0f);
        RS::SetShaderOverride(smoothShader);
        RS::SetTexture(0, acc.frame);
        R::SetBlendState(Blends().additive);
        RS::SetDepthTest(false);
        QueueTargetRect(W, H);
        RS::FlushAll();
        RS::ResetShaderOverride();
        R::SetBlendState(Blends().normal);
        R::PopRenderTargets();
    }

    // The line of a final render's progress over the picture.
    void DrawProgressLine(int ray, int f) {
        char line[256];
        const int shown = std::min(ray, acc.rayLimit);
        if (sequence) {
            const double elapsed = double(app::Ticks() - started);
            const double done = double(std::max<int64_t>(1, doneRays + 1));
            const int left = int(elapsed / 1000.0 / 60.0 * (double(totalRays) / done - 1));
            std::snprintf(line, sizeof line, "Frame %04d/%d (%d min left). %s. Rays: %d", f + 1, F, left, kStopText,
                          shown);
        } else {
            std::snprintf(line, sizeof line, "%s. Rays: %d", kStopText, shown);
        }
        ui::DrawText12(10, 10, line, 0x80FFFFFFu);
        RS::FlushAll();
    }

    // Display.
    void ShowRay(int ray, int f) {
        const bool last = ray == passRays - 1;
        const bool show = progressive ? last : (ray == 0 || ray % 10 == 0 || last);
        if (!show) return;
        R::PushRenderTargets(&acc.result, 1, -1, nullptr, false);
        const float whole[4] = {0, 0, W, H};
        if (alpha) {
            const comms::cColor none(0, 0, 0, 0);
            R::ClearBuffers(true, false, &none, 1.0f);
        } else {
            ui::RenderBackground(whole, 0);
            RS::FlushAll();
        }
        DrawDivided(acc, divShader, r.Lightness);
        R::PopRenderTargets();
        ui::RenderBackground(whole, 0);
        RS::FlushAll();
        DrawDivided(acc, divShader, r.Lightness);
        // The guides and models the frame draws later stay behind
        // the rendered picture.
        if (progressive) R::ClearBuffers(false, true, nullptr, 0.0f);
        if (!progressive) {
            if (!last) DrawProgressLine(ray, f);
            PresentAndPump();
        }
    }

    // The picture of a pass: a tile kept for the merge, or the still or the
    // frame written.
    void SavePassPicture(int p, int f, const std::string& file, std::vector<comms::cImage>& tiles) {
        comms::cImage image;
        if (!R::ReadRenderTarget(acc.result, &image) || !image.data) return;
        // The sizes follow the visible view unless a custom size is set.
        const int cw = std::clamp(r.ViewSizeX, 1, vw), ch = std::clamp(r.ViewSizeY, 1, vh);
        CropImageCentred(image, cw, ch);
        if (alpha) UnpremultiplyAlpha(image);
        if (t >= 2) {
            char name[64];
            std::snprintf(name, sizeof name, "Temp/tempimage%d.tga", p);
            const std::string tempFile = UserDataFile(name);
            comms::cImage copy = image;
            SaveStill(copy, tempFile);
            // The merge takes the tile in the renderer's byte order.
            tiles[size_t(p)] = image;
            comms::cImage& kept = tiles[size_t(p)];
            for (int64_t i = 0; i < int64_t(kept.width) * kept.height; ++i) std::swap(kept.data[i * 4], kept.data[i * 4 + 2]);
        } else {
            if (!alpha) image.ConvertTo(comms::cImage::Rgb8);
            if (sequence) {
                WriteFramePicture(image, file);
                char title[48];
                std::snprintf(title, sizeof title, "%d/%d", f - f0 + 1, f1 - f0);
                app::SetWindowTitle(title);
            } else {
                // A still without a file of its own goes beside
                // the sequences.
                WriteStillPicture(r, image, file);
            }
        }
    }

    // One pass: the accumulation cleared (in a final render), the rays and
    // the pass's picture.
    void RenderPass(int f, int p, const std::string& file, std::vector<comms::cImage>& tiles) {
        if (!progressive) {
            R::PushRenderTargets(&acc.accumulation, 1, acc.depth, nullptr, false);
            const comms::cColor none(0, 0, 0, 0);
            R::ClearBuffers(true, true, &none, 1.0f);
            R::PopRenderTargets();
            acc.rays = 0;
        }
        rnd.Seed(seed);
        if (sequence) {
            camera->params = keptCamera;
            path.Apply(float(f) / float(F));
        }
        // The frame draws cover the target with the view.
        const comms::cViewParams placed = camera->params;
        // Whether the pass drew anything. A still is kept when its first
        // drawn ray covered some pixel; a frame of a sequence whenever the
        // scene had something to draw (the model may leave the view on
        // the path, and the sequence needs every frame).
        bool covered = false, coverageKnown = false;
        for (int ray = 0; ray < passRays; ++ray) {
            if (StopBeforeRay()) break;
            LightTheRay();
            DrawRayFrame(placed, p, covered, coverageKnown);
            AccumulateRay();
            ShowRay(ray, f);
            ++acc.rays;
            ++doneRays;
        }

        // The picture of the pass; a pass that drew nothing leaves no file.
        if (!progressive && !covered)
            comms::LogMessage("The render drew nothing in the view: no picture was written");
        if (!progressive && covered) SavePassPicture(p, f, file, tiles);
    }

    // One frame: its passes, and the tiles merged at t times the size.
    void RenderFrame(int f) {
        if (!progressive && StopRequested()) {
            stopped = true;
            return;
        }
        std::string file;
        bool skipped = false;
        if (!progressive) {
            file = RenderFrameFile(r.SequenceName.c_str(), f, alpha, r.SaveAsBMP != 0);
            if (r.DontOverwriteFiles && sequenceSettings && Readable(file)) skipped = true;
            comms::cIO::CreateFolders(ImagesFolderFor(r.SequenceName.c_str()).c_str());
        }
        if (skipped) return;
        std::vector<comms::cImage> tiles;
        if (t >= 2) tiles.resize(size_t(passes));
        for (int p = 0; p < passes && !stopped; ++p) RenderPass(f, p, file, tiles);
        // The tiles merged at t times the size.
        if (!progressive && t >= 2 && !stopped) {
            comms::cImage merged;
            if (MergeRenderTiles(tiles.data(), t, merged)) {
                if (!alpha) merged.ConvertTo(comms::cImage::Rgb8);
                if (sequence) WriteFramePicture(merged, file);
                else WriteStillPicture(r, merged, file);
            }
        }
    }

    // Clean-up.
    void CleanUp() {
        std::copy(savedLightColour, savedLightColour + 4, SurfaceLightColor);
        std::copy(savedSceneColour, savedSceneColour + 4, SceneLightColor);
        R::SetWorldMatrix(comms::cMat4::Identity);
        ViewLightDirection = savedLight;
        std::copy(savedSceneLight, savedSceneLight + 3, LightDirection);
        ShadowMinimum = savedShadowMin > 0 ? savedShadowMin : 0.25f;
        IncrementalDrawingAllowed = keptIncremental;
        IncrementalFrame = keptIncrementalFrame;
        ui::opt::ShowGrid = keptGrid, ui::opt::ShowAxis = keptAxis;
        if (camera) {
            camera->params = keptCamera;
            camera->projectionOffset[0] = keptOffset[0], camera->projectionOffset[1] = keptOffset[1];
            camera->UpdateCamera();
            R::SetCurrentCamera(camera);
            RS::SetupVPTM();
        }
        r.StoreAlphaChannel = keptAlpha;
        r.Lightness = keptLightness;
        RS::SetDepthTest(true);
        flags.renderingInProgress = false;
        if (!progressive) LastStoppedByEscape = stopped && EscapePressed;
    }
};

}  // namespace

void ProgressiveRender(RenderAccumulator& acc, int raysPerCall, bool progressive, bool drawSurfaces) {
    if (!R::GetRenderer()) return;
    RenderRun run(acc, raysPerCall, progressive, drawSurfaces);
    run.SetUp();
    run.PlanRays();
    run.PlanFrames();
    run.PlanProgress();
    for (int f = run.f0; run.ready && f < run.f1 && !run.stopped; ++f) run.RenderFrame(f);
    run.CleanUp();
}

bool LastRenderStoppedByEscape() { return LastStoppedByEscape; }

// ---------------------------------------------------------------------------
// The callers: the render settings' "Render" and the render room's frames.

void RenderCurrentView() {
    RenderAccumulator& acc = RenderAccumulatorInstance();
    acc.Reset();
    ProgressiveRender(acc, 0, false, true);
    ForgetProgressiveViewport();
    TellUnwrittenPictures();
}

void RestartProgressiveRender(bool fullReset) {
    ForgetProgressiveViewport();
    if (fullReset) RenderAccumulatorInstance().Reset();
}

void ProgressiveRenderStep(bool surfaces, bool, bool) {
    RenderAccumulator& acc = RenderAccumulatorInstance();
    float view[4] = {0, 0, 0, 0};
    if (!ui::WorkArea(view)) ui::GetViewportRect(view);
    const int w = int(view[2]), h = int(view[3]);
    if (w != ViewportMemo[0] || h != ViewportMemo[1]) {
        ViewportMemo[0] = w, ViewportMemo[1] = h;
        acc.Reset();
    }
    ProgressiveRender(acc, 1, true, surfaces);
}

}  // namespace voxel
