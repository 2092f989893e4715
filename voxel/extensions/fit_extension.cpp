/*
 * Holds the panel, the state resets and the start-up of the point-fitting extension, and forwards
 * frame, pointer, scene and command calls to free functions in namespace voxel, passing the
 * extension itself as the state they share. The marker buttons only set a marker state, which
 * later frames and presses act on. The spatial hash of target points is filled here too, and a
 * colour ramp serves both the legend and the distance mask. A static token registers the creator,
 * which builds the single instance when the start-up hook runs; until then the accessor returns
 * null.
 */
#include "voxel/extensions/fit_extension.h"

#include <cmath>
#include <cstdio>

#include "app/startup/startup_hooks.h"
#include "voxel/extensions/fit_tool.h"

namespace app {

// The seven ramp stops lie one distance unit apart, so the whole part of t picks a segment and the
// remainder blends it. Distance 0.5 gives t = 3.5, half way along segment 3 (grey to green): red
// and blue become 64, green 192, so the result is 0xFF40C040.
uint32_t FitDistanceColour(float distance) {
    static const uint32_t ramp[7] = {0xFFFF00FFu, 0xFF0000FFu, 0xFF00FFFFu, 0xFF808080u,
                                     0xFF00FF00u, 0xFFFFFF00u, 0xFFFF0000u};
    float t = distance + 3.0f;
    if (!(t > 0.0f)) t = 0.0f;  // also NaN
    if (t > 6.0f) t = 6.0f;
    int i = int(t);
    // At distance 3 and above t is 6; holding i at 5 keeps ramp[i + 1] inside the table, and f = 1
    // then gives pure red.
    if (i > 5) i = 5;
    float f = t - float(i);
    uint32_t a = ramp[i], b = ramp[i + 1], out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = float((a >> shift) & 0xFF), cb = float((b >> shift) & 0xFF);
        uint32_t c = uint32_t(std::lround(ca + (cb - ca) * f));
        out |= (c & 0xFF) << shift;
    }
    return out;
}

void FitMarkerPair::Discard() {
    end.Set(0, 0, 0);
    start.Set(0, 0, 0);
    endLayer = nullptr;
    startLayer = nullptr;
    endSet = 0;
    startSet = 0;
}

// Rounding down instead of toward zero keeps the cells equally wide across the origin: with cell
// size 1, -0.5 falls in cell -1 and 0.5 in cell 0. When this returns false, cell may be partly
// written.
bool FitPointCloud::CellOf(const comms::cVec3& position, int32_t cell[3]) const {
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    for (int i = 0; i < 3; ++i) {
        float c = std::floor(position[i] / cellSize);
        // Casting a float outside the int range is undefined, so the test has to precede the cast.
        // A zero cell size gives infinity or NaN and is refused here as well.
        if (!(c >= -kLimit && c <= kLimit)) return false;  // also NaN
        cell[i] = int32_t(c);
    }
    return true;
}

namespace {
bool Finite(const comms::cVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

bool FitPointCloud::Add(const FitPoint& point) {
    if (!Finite(point.position) || !Finite(point.normal) || !std::isfinite(point.weight) ||
        !std::isfinite(point.radius))
        return false;
    int32_t c[3];
    // The key is worked out before the table is touched, so a refused point leaves the cloud
    // unchanged.
    if (!CellOf(point.position, c)) return false;
    points.PushFront(Key(c[0], c[1], c[2]), point);
    points.GrowIfLoaded();
    return true;
}

// ---------------------------------------------------------------------------

FitExt::FitExt() {
    previewTransform.SetIdentity();
    for (int i = 0; i < 9; ++i) surfaceInertia.m[i] = 0.0f;
    Reset();
}

void FitExt::AddCommand(const char* name, void (FitExt::*function)()) {
    // The member's address is the record itself, so that the panel invokes
    // the command on the extension it shows.
    auto* command = new _method<FitExt>(this, function);
    RegisterMember(this, command, this, name, nullptr, GetClassName(), 0, -1);
}

QUIL_MEMBERS(FitExt)
// Each pair is one row of four (caption, Start, End, Discard); the red pair
// has its caption like the other three, so every row names its colour.
QUIL_DELIMITER("4");
QUIL_DELIMITER("Blue");
AddCommand("{0x0xFF0000FF}{fc0xFFFFFFFF}Start", &FitExt::BeginMarker<1>);
AddCommand("{0x0xFF0000FF}{fc0xFFFFFFFF}End", &FitExt::BeginMarker<0>);
AddCommand("Discard", &FitExt::DiscardPair<0>);
QUIL_DELIMITER("4");
QUIL_DELIMITER("Green");
AddCommand("{0xFF00FF00}{fc0xFF000000}Start", &FitExt::BeginMarker<3>);
AddCommand("{0xFF00FF00}{fc0xFF000000}End", &FitExt::BeginMarker<2>);
AddCommand("Discard", &FitExt::DiscardPair<1>);
QUIL_DELIMITER("4");
QUIL_DELIMITER("Red");
AddCommand("{0xFFFF0000}{fc0xFFFFFFFF}Start", &FitExt::BeginMarker<5>);
AddCommand("{0xFFFF0000}{fc0xFFFFFFFF}End", &FitExt::BeginMarker<4>);
AddCommand("Discard", &FitExt::DiscardPair<2>);
QUIL_DELIMITER("4");
QUIL_DELIMITER("Yellow");
AddCommand("{0xFFFFFF00}{fc0xFF000000}Start", &FitExt::BeginMarker<7>);
AddCommand("{0xFFFFFF00}{fc0xFF000000}End", &FitExt::BeginMarker<6>);
AddCommand("Discard", &FitExt::DiscardPair<3>);
QUIL_DELIMITER("D");
QUIL_DELIMITER("0x0");
QUIL_DELIMITER("fc0x0");
QUIL_MEMBER(_bool, fitAllowScaling);
AddCommand("FitPoints", &FitExt::FitPoints);
AddCommand("ExactFit", &FitExt::ExactFit);
QUIL_DELIMITER("D");
AddCommand("ClearColors", &FitExt::ClearColors);
QUIL_DELIMITER("D");
QUIL_DELIMITER("AfterExactFit");
QUIL_DELIMITER("D");
// Thirteen legend rows, -3.00 to 3.00 in steps of 0.5. The swatches come from FitDistanceColour,
// so a change of the ramp shows here by itself; j = 1 gives "0xFF40C040" and "0.50".
for (int j = -6; j <= 6; ++j) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(FitDistanceColour(float(j) / 2.0f)));
    QUIL_DELIMITER(text);
    QUIL_DELIMITER("2");
    AddCommand("", &FitExt::LegendSwatch);
    std::snprintf(text, sizeof text, "%.02f", double(j) * 0.5);
    QUIL_DELIMITER(text);
}
QUIL_DELIMITER("0x0");
QUIL_DELIMITER("fc0x0");
QUIL_MEMBERS_END

uint32_t FitExt::SceneChunkTag(int) const { return uint32_t('F') << 24 | uint32_t('I') << 16 | uint32_t('T') << 8 | 'T'; }

bool FitExt::LoadSceneChunk(void* stream, int size) { return voxel::LoadChunk(this, stream, size); }
bool FitExt::SaveSceneChunk(void* stream) { return voxel::SaveChunk(this, stream); }
bool FitExt::ApplyFitted(void* objectRecord) { return voxel::ApplyFitted(this, objectRecord); }

void FitExt::FrameStep() { voxel::FitFrameStep(this); }
bool FitExt::PointerPress() { return voxel::FitPointerPress(this); }

void FitExt::PointerRelease() {
    // Only a drag ends with the button. A placing state (0 to 7) outlasts the release and waits
    // for a press or Escape.
    if (markerState >= kFitDragBase) markerState = kFitMarkerIdle;
}

// The target cloud and the surface sums stay, since the exact fit rebuilds them on each run.
// Clearing previewLayer makes ApplyFitted refuse all records until a new preview has run.
void FitExt::Reset() {
    for (FitMarkerPair& p : pairs) p.Discard();
    markerState = kFitMarkerIdle;
    hoveredMarker = -1;
    fitAllowScaling = false;
    anglePeak = 0;
    stepFactor = 16.0f;
    previewLayer = nullptr;
}

void FitExt::FitPoints() { voxel::FitPoints(this); }
void FitExt::ExactFit() { voxel::ExactFit(this); }
void FitExt::ClearColors() { voxel::ClearColors(this); }

// ---------------------------------------------------------------------------

namespace {
FitExt* gFitExtension = nullptr;
HookToken gFitCreator = HookToken().Register(&CreateFitExtension, kHookExtensions);
}  // namespace

FitExt* GetFitExtension() { return gFitExtension; }

void CreateFitExtension() {
    // A repeated call keeps the first instance, so pointers from GetFitExtension stay valid and
    // the tool's list gets one entry.
    if (gFitExtension) return;
    gFitExtension = new FitExt();
    voxel::RegisterFitExtension(gFitExtension);
}

}  // namespace app
