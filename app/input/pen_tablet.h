#pragma once
// Pen tablet input: pressure, contact and the eraser end, from the tablet's
// Wintab driver or, when that cannot be opened, from the Tablet PC ink
// collector. Exactly one source is used per run; `GetPenState` reads it.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "comms/core/str.h"
#include "platform/wintab/wintab.h"

namespace app {

constexpr int kFullPressure = 650;

struct PenState {
    int32_t pressure = 0;  // 0..650
    uint8_t touching = 0;
    uint8_t eraser = 0;
};

// (raw - min) / (max - min) clamped to [0, 1], times 650, truncated. A range
// without width (max <= min) gives 0.
int NormalizePressure(int64_t raw, int64_t minimum, int64_t maximum);

class cWinMain_WinTab {
public:
    // Loads "Wintab32.dll" and opens a context on the window; false when any
    // step fails (the caller then closes and deletes the connection).
    bool Open(void* window);
    void HandleMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Closes the context and frees the library.
    void Close();
    // Closes the context and opens it again with the same request; false when
    // the new context could not be opened.
    bool Reopen();

    PenState pen;
    int32_t maxPressure = 0;
    comms::cStr deviceName;
    wintab::Library* library = nullptr;
    void* entryPoints[16] = {};
    wintab::HCTX context = nullptr;
    int32_t active = 0;
    // The context request of the last open, its window, and the tick of the
    // last packet (valid once one arrived).
    wintab::LOGCONTEXTA request{};
    void* window = nullptr;
    uint32_t lastPacketTick = 0;
    bool packetSeen = false;

    static const char* const kEntryPointNames[16];
};

// One event of the ink collector, decoded from its dispatch arguments.
struct InkEventArgs {
    bool cursorInverted = false;  // cursor down: the cursor's "inverted" property
    // New packets: the stroke's packet description (null when absent or not an
    // array of strings) and the packet data (null when absent or not an array
    // of 32-bit integers).
    const std::vector<std::string>* packetDescription = nullptr;
    const std::vector<int32_t>* packetData = nullptr;
    // The tablet's metrics of the pressure property; false when not answered.
    bool pressureMetrics = false;
    int32_t pressureMin = 0, pressureMax = 0;
};

class cWinMain_TabletPC {
public:
    // Event ids of the collector's event interface.
    static constexpr int kStroke = 1, kCursorDown = 2, kNewPackets = 3;
    static constexpr const char* kNormalPressureGuid = "{7307502D-F9F4-4E18-B3F2-2CE1B1A3610C}";

    // Creates the ink collector on the window; when it cannot be created the
    // object stays with its zero pen state.
    void Start(void* window);
    // Always answers success.
    int32_t Invoke(int dispId, const InkEventArgs& args);
    void Close();
    PenState Read();

    PenState pen;
    std::mutex mutex;
    void* collector = nullptr;
};

extern cWinMain_WinTab* g_winTab;
extern cWinMain_TabletPC* g_tabletPC;

void OpenPenTablet();
void WinTabHandleMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Each output is optional; with no source nothing is written.
void GetPenState(int* pressure, bool* touching, bool* eraser);
void CloseWinTab();
void CloseTabletPC();
// Keep-alive of the tablet context, stepped every frame: every 11 s the
// context is opened again (at most once per 10 s), and when no packet arrived
// for more than 400 ms (and less than 5001 ms) the pressure becomes 0.
struct TabletKeepAliveClock {
    bool started = false;
    uint32_t lastTry = 0;   // tick of the last 11 s period
    uint32_t lastOpen = 0;  // tick of the last reopen
    int reopens = 0;
};
constexpr uint32_t kTabletReopenMs = 11000;
constexpr uint32_t kTabletReopenGuardMs = 10000;
constexpr uint32_t kTabletSilentMs = 400;
constexpr uint32_t kTabletSilentLimitMs = 5001;
// What the keep-alive does at now: bit 0 reopen the context, bit 1 drop the
// pressure. lastPacket is the tick of the last packet when one arrived.
int TabletKeepAliveStep(TabletKeepAliveClock& clock, uint32_t now, bool packetSeen, uint32_t lastPacket);
// Applies the step to the Wintab connection, when there is one.
void TabletKeepAlive(uint32_t now);
TabletKeepAliveClock& GetTabletKeepAliveClock();

}  // namespace app
