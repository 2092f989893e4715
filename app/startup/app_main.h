#pragma once
// The application's start-up, frame and shutdown hooks that the program entry
// calls, the user data folder, the frame order and the per-frame step.

#include <cstdint>
#include <string>
#include <vector>

#include "app/input/pen_tablet.h"

namespace comms {
class cFreeViewer;
}

namespace app {

// ---- user data folder and window placement ----
constexpr int kDataFolderNameCapacity = 64;
constexpr int kPathFileBytes = 511;

// The folder from its sources, in order: the environment value, the content
// of "quil_data_path.txt", the documents folder with the data folder name
// (from the first word of "ToolsPresets/title.txt" when given). A null source
// is absent. Trailing separators removed.
std::string ResolveUserDataFolder(const char* environment, const std::string* pathFile,
                                  const std::string* titleFile, const std::string& documents);
// Sets the folder, the engine's write folder, and creates it. A folder that
// takes no file (read-only, or not a folder) is not written at all: a fresh
// folder in the system's temporary folder stands in for it for this run.
void cMain_FindUserDataFolder();
const char* GetUserDataFolder();
// The folder named or found at start-up when it could not be written and a
// temporary one stands in; empty otherwise.
const char* UnwritableUserDataFolder();
// At the end of a run: the temporary folder that stood in for an unwritable
// one goes, unless it holds a scene the user saved there. True when removed.
bool RemoveStandInUserDataFolder();
// True when the environment value or "quil_data_path.txt" named the folder
// (not the documents default).
bool UserDataFolderIsNamed();
void SetUserDataFolderForTesting(const char* folder, bool named = false);
// "left top right bottom [maximized]": true when usable; a maximized flag
// negates bottom.
bool ParseWindowPlacement(const char* text, int& left, int& top, int& right, int& bottom);
bool cMain_ReadWindowPlacement(int& left, int& top, int& right, int& bottom);
// A name under the user data folder: ui::GetUserDataPath (separators "/",
// the folders along it created, empty when too long).
std::string UserDataFile(const char* relative);
std::string UserDataPath(const char* relative);

// ---- program hooks ----
void cMain_OnStartup();
void cMain_OnRendererReady();
bool cMain_OnCloseRequest();
void cMain_OnShutdown();
void cMain_OnRender(const float viewport[4]);
void cMain_CloseSplashWhenDue();

// ---- shader warm-up ----
struct WarmUpRequest {
    const char* shader;
    int vertexFormat;
    const char* defines;
};
constexpr int kWarmUpCount = 42;
extern const WarmUpRequest kWarmUpList[kWarmUpCount];
void WarmUpShaders();
bool ShadersReady();

// Vertex layout handles (-1 for none).
extern int LayoutUvColors, LayoutPosUvColor, LayoutPosColor, LayoutShadowTbn, LayoutPackedNormalColors,
    LayoutVoxelSurface;
// The viewer camera in widget layer 2, made the renderer's current camera.
comms::cFreeViewer* CreateMainViewer();

// ---- frame ----
// The trace of the frame: each step of the frame passes its name after it
// has run; the names of the last kTraceNames steps are kept (oldest first) for
// diagnostics.
constexpr int kTraceNames = 64;
void DebugTrace(const char* name);
std::vector<std::string> RecentTraceNames();
void ClearTraceNames();

// Milliseconds of the engine's clock (comms::GetTime), which tests replace.
uint32_t Ticks();

// The splash window of the start-up: created, false when it could not be;
// destroyed.
bool CreateSplash();
void DestroySplash();
// The main window's title; the platform passes it on only when it changed.
void SetWindowTitle(const char* text);

// Input that a replay injects in place of the pointer and the pen for the
// frame steps it runs: the pointer in the engine's coordinates (y up), the
// pen-down flag and the raw pressure. Null ends the injection.
struct InjectedFrameInput {
    float pointer[2] = {0, 0};
    bool penDown = false;
    int pressure = 0;
};
void SetInjectedFrameInput(const InjectedFrameInput* input);

// ---- frame state ----
constexpr int kTrailSamples = 32;
// Frames drawn after an interface rebuild before the program may rest.
constexpr int kRebuildSettleFrames = 3;
constexpr int kBannerCapacity = 256;
// The clipboard is looked at when more than this many milliseconds of
// message time have passed since the last look.
constexpr int kClipboardIntervalMs = 330;

struct TrailSample {
    float x, y;
    uint32_t tick;
};

struct FrameState {
    // Frame.
    bool suspend = false;
    // The idle throttle's pause for the start of the next frame (0 none), and
    // whether the last pause was ended by a message.
    uint32_t idlePauseMs = 0;
    bool idleWoken = false;
    // The messages taken when the last frame ended (win32::TakenMessageCount):
    // one taken since, before the pause, is input this frame must handle.
    uint32_t messagesAtFrameEnd = 0;
    // Work that goes on without input (a background job, a picture that
    // refines frame by frame) asked for the next frame.
    bool frameRequested = false;
    uint32_t frameStartTick = 0;  // when this frame's work began (after its pause); 0 once the throttle read it
    // The last frame worked longer than kBusyFrameMs: a run of long frames
    // (a large model drawn by a slow device) is not activity, only the first.
    bool lastFrameHeavy = false;
    bool splashOpen = false;
    bool splashTimeTaken = false;
    uint32_t splashTime = 0;
    int depthState = -1, blendState = -1;
    bool depthMade = false, blendMade = false;
    int patternPreviewCounter = 0;
    float workViewport[4] = {0, 0, 0, 0};
    float clientRect[4] = {0, 0, 0, 0};
    // The default curve parameter of new curves (Up and Down arrows).
    float curveParameter = 3.0f;
    // Pen.
    int pressure = kFullPressure;
    bool penDown = false, tabletInput = false, eraser = false;
    int grace = 0;
    bool syntheticStroke = false;
    bool buttons[3] = {false, false, false};
    float pointer[2] = {0, 0};
    TrailSample trail[kTrailSamples] = {};
    int trailCount = 0;
    // Banner, title, first frame, rebuild.
    char banner[kBannerCapacity] = "QUILLOM 4.00.BETA12";  // kVersionBanner until SetBuildBanner (app/startup/version_banner.h)
    bool bannerRead = false;
    std::string title;
    bool firstFrame = true;
    float rebuildRect[4] = {0, 0, 1.0f, 0};
    int rebuildOption = 0;
    bool rebuildOptionTaken = false;
    bool rebuildRequest = false;
    // Frames still to draw after an interface rebuild before the idle
    // throttle may rest: the new panels, bars and docks settle in them.
    int rebuildSettleFrames = 0;
    bool deviceReset = false;
    bool deviceResetKnown = false;
    uint32_t onceFlags = 0;
    int rebuilds = 0, gpuRebuilds = 0;
    // Clipboard.
    bool clipboardTried = false;
    uint32_t clipboardTick = 0;
    std::string clipboardText;
    // Pivot.
    int pivotType = 0;
    float pivot[3] = {0, 0, 0};
    // Autosave.
    bool autosave = false;
    float autosaveMinutes = 15.0f;
    int numAutosaves = 3;
    uint32_t autosaveClock = 0;
    bool autosaveClockSet = false;
    int strokeSeed = 0;
    // The autosave countdown shown in this frame ("Autosave: %d s"), empty
    // when none.
    std::string autosaveText;
    // Drop and undo requests.
    bool dropPending = false;
    std::string dropFile;
    float dropPos[2] = {0, 0};
    bool undoRequest = false;
};
FrameState& Frame();
// The frame state a new process starts with.
void ResetFrameState();

// ---- the frame step ----
// RunHousekeeping, then, when the interface's main dock space exists,
// RunSceneWork; without it the idle throttle still pauses an idle frame.
void TestObj();
// The step's housekeeping before the scene work: pending requests, the pen,
// the buttons and the pointer trail, the profiler, the projection, the
// file-write error box, the clipboard colour, the title and the first frame.
void RunHousekeeping();
// The step's work on the scene: the room and edit watches, the rebuild, the
// paint-room and stroke stretches and the end of the step.
void RunSceneWork();
// The stretches of the step, in their order.
void UpdatePenState();
void AddTrailSample(float x, float y, uint32_t tick);
// True when the text set the colour.
bool ApplyClipboardColor(const std::string& text);
void PollClipboardColor();
void UpdateBannerAndTitle();
// Copies text into the banner, cut to its capacity.
void SetBanner(const char* text, size_t length);
// True when the interface was rebuilt.
bool CheckRebuild(const float clientRect[4]);
// The request to open a file at a view position (x, y): the frame step offers
// it to the widgets under that point at its end.
void RequestOpenAt(const char* path, float x, float y);

// ---- paint controls ----
// p = pressure / 650, and for p < 1 p^(2 / (sensitivity + 0.25)).
float PressureFactor(int pressure, float sensitivity);
// Candidate of the pivot type, the remembered pivot kept finite.
struct PivotInput {
    int type = 0;
    bool left = false, right = false, uiCaptures = false, voxelMiss = false, aWithShift = false;
    bool hasHit = false;
    float hit[3] = {0, 0, 0};
    bool hasToolCentre = false;
    float toolCentre[3] = {0, 0, 0};
};
// True when the orbit centre moves to the new pivot.
bool UpdatePivot(const PivotInput& in, float pivot[3]);
// Colour mode 0..3; random values in 0..32767 (r1 for modes 1 and 2);
// distances d1, d2 of the stroke engine and the pen radius for mode 3.
void PickPaintColors(int mode, const float primary[4], const float secondary[4], int random, float d1, float d2,
                     float radius, float current1[4], float current2[4]);
// Symmetry mask of a mode (-1..4); mode 4 keeps the mask.
int SymmetryMask(int mode, int currentMask);
// Idle throttle: true when the frame should pause. Input seen this frame (a
// key or button held, an input event taken, a message that ended the pause,
// a frame that worked longer than kBusyFrameMs: a file opened, a surface
// rebuilt) counts as activity like pointer or camera movement; busy (a drag,
// a stroke) keeps every frame awake.
struct IdleClock {
    bool started = false;
    uint32_t startedAt = 0;  // the first frame the clock saw
    uint32_t lastActivity = 0;
    float lastPointer[2] = {0, 0};
    float lastCamera[3] = {0, 0, 0};
};
bool IdleShouldSleep(IdleClock& clock, uint32_t now, const float pointer[2], const float camera[3], bool hitValid,
                     bool dragging, bool cameraTransitionRecent, bool inputSeen = false);
// The pause of an idle frame: 20 ms, and once nothing happened for 2 s a wait
// for input (not in the first 3 s of the run, while the program settles: the
// file of the command line, the first dialogs). The wait ends at the first
// message (input, or a worker's wake-up), so it costs no response time; a
// window left alone draws nothing until something asks for a frame. Its
// length is kRestWaitMs or, shorter, the time to the next due timer of the
// frame step (RestWakeMs). The pause is taken at the start of the next
// frame, with the idle frame on the screen.
constexpr uint32_t kIdlePauseMs = 20;
constexpr uint32_t kLongIdleAfterMs = 2000;
constexpr uint32_t kLongIdlePauseMs = 60000;
constexpr uint32_t kRestWaitMs = kLongIdlePauseMs;
constexpr uint32_t kSettleMs = 3000;
constexpr uint32_t kBusyFrameMs = 250;
uint32_t IdlePauseMs(const IdleClock& clock, uint32_t now);
// The timers of the frame step that a wait for input must not sleep
// through, as milliseconds from now (kRestWaitMs when none is due sooner):
// the autosave (its countdown text from 30 s before it, a second at a time)
// and the look at images open in an external editor.
uint32_t RestWakeMs(uint32_t now);
// Asks for the next frame as input does: work that runs without input calls
// it every frame it still needs one, so the program does not wait for input
// before it is done. A pause already chosen for the next frame is dropped.
void RequestNextFrame();
// Milliseconds until the autosave clock next needs a frame (kRestWaitMs when
// the autosave is off or nothing is modified).
uint32_t AutosaveWakeMs(uint32_t now);
// Straight-line lock: 0 off, 1 armed, 2..5 locked to (1,0), (0,1), (s,s),
// (-s,s). Answers false when the armed lock is still in its 5-pixel dead
// zone (no pick this frame); else moves (x, y) onto the locked direction.
bool ApplyStraightLineLock(int& lock, const float anchor[2], float& x, float& y);
// Pointer jitter: a point in the unit disc from the random source, times
// the screen radius and the jitter amount.
void JitterOffset(int (*random)(), float screenRadius, float amount, float& x, float& y);
// Radius jitter factor: 1 + j (r - 16384) / 1639000.
float RadiusJitterFactor(float jitter, int random);

// ---- autosave ----
// The most backups kept (the top of the preferences' slider).
constexpr int kMaxAutosaves = 10;
// Rotates "UserData\autosave.qx" and "UserData\autosave%d.qx" for n backups
// (at least 1, at most kMaxAutosaves) and writes the scene to
// "UserData\autosave.qx".
void RotateAutosaves(int numAutosaves);
// The autosave clock: true when an autosave is due; remaining seconds out
// (-1 when no countdown).
bool AutosaveDue(bool enabled, bool modified, float minutes, uint32_t now, int* remainingSeconds);
constexpr uint32_t kAutosaveTextColour = 0x80FF0000u;
// The event kind of a file dropped onto the widgets.
constexpr int kDropEvent = 0x12340009;
void AutosaveStep();
void EndOfStep();
// The pending per-frame requests of the step's housekeeping
// (app/frame/housekeeping.cpp): the morph render, the smoothing degree kept within
// [0, 1] and the bridge's import file.
void Housekeeping();
// The room change watch (tangent-frame cache) and the external edit watch
// after the dock check.
void AfterDockCheck();
// The room change half: a change of the current room moves the stamp of the
// cached tangent frames on (app/frame/frame_stamp.cpp), so that they are
// computed again.
void RoomChangeWatch();
// The end of the frame step around the command line (app/frame/frame_end.cpp):
// 1 before it (the 3D mouse, the projection switch), 2 after it (the clip
// reset, the room page check, the radius scale kept for the next frame).
void EndOfFrameStep(int step);

// ---- status line ----
std::string FormatGroupedCount(int64_t n);
std::string FormatFreeLine(int64_t freeBytes, int64_t liveBlocks);
// Index of the axis view (0..5) whose dot with dir is largest above 0.92, or -1.
int AxisViewIndex(const float dir[3]);
int64_t AvailableVirtualBytes();
// One text of the status line at (x, y).
struct StatusText {
    std::string text;
    float x, y;
};
// The texts of the status line in drawing order (none while the interface
// is hidden): the frame rate, the free memory and live blocks with the face
// under the cursor and the tool's status, the point's coordinates (or the
// segment length and coordinates), and the axis view's name.
std::vector<StatusText> BuildStatusLine();
void ShowStats();

}  // namespace app
