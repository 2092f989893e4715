#include "app/input/pen_tablet.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "comms/core/winmain.h"
#include "platform/ole/ole.h"
#include "platform/win32/messages.h"

namespace app {

cWinMain_WinTab* g_winTab = nullptr;
cWinMain_TabletPC* g_tabletPC = nullptr;

namespace {

enum EntryPoint { kOpen = 0, kClose = 1, kInfo = 2, kPacket = 5, kEnable = 6, kOverlap = 7 };

template <class Fn>
Fn Entry(const cWinMain_WinTab& t, int i) {
    return reinterpret_cast<Fn>(t.entryPoints[i]);
}

const ole::GUID kClsidInkCollector = {0x43FB1553, 0xAD74, 0x4EE8, {0x88, 0xE4, 0x3E, 0x6D, 0xAA, 0xC9, 0x15, 0xDB}};
const ole::GUID kIidInkCollector = {0xF0F060B5, 0x8B1F, 0x4A7C, {0x89, 0xEC, 0x88, 0x06, 0x92, 0x58, 0x8A, 0xBC}};

}  // namespace

int NormalizePressure(int64_t raw, int64_t minimum, int64_t maximum) {
    if (maximum <= minimum) return 0;
    double x = double(raw - minimum) / double(maximum - minimum);
    if (x < 0) x = 0;
    if (x > 1) x = 1;
    return int(x * kFullPressure);
}

const char* const cWinMain_WinTab::kEntryPointNames[16] = {
    "WTOpenA",  "WTClose",   "WTInfoA",  "WTGetA",   "WTSetA",         "WTPacket",   "WTEnable",     "WTOverlap",
    "WTSave",   "WTConfig",  "WTRestore", "WTExtGet", "WTExtSet", "WTQueueSizeSet", "WTDataPeek", "WTPacketsGet"};

bool cWinMain_WinTab::Open(void* window) {
    library = wintab::LoadLibrary("Wintab32.dll");
    if (!library) return false;
    for (int i = 0; i < 16; ++i) entryPoints[i] = library->GetProc(kEntryPointNames[i]);
    // Without every entry point the connection calls, there is no tablet.
    for (int i : {kOpen, kClose, kInfo, kPacket, kEnable, kOverlap})
        if (!entryPoints[i]) return false;
    auto info = Entry<wintab::WTInfoAFn>(*this, kInfo);
    if (info(0, 0, nullptr) == 0) return false;

    char name[128] = {};
    info(wintab::WTI_DEVICES, wintab::DVC_NAME, name);
    name[127] = 0;
    if (!name[0]) return false;
    deviceName = name;

    wintab::AXIS axis;
    info(wintab::WTI_DEVICES, wintab::DVC_NPRESSURE, &axis);
    maxPressure = axis.axMax;

    const char* rule = "------------------------------------------------------------";
    comms::cStr block = comms::cStr::Format("%s\r\nWinTab\r\nDevice Name: %s\r\nMax Pressure: %d\r\n%s\r\n", rule,
                                            deviceName.c_str(), int(maxPressure), rule);
    hooks::Log("%s", block.c_str());

    wintab::LOGCONTEXTA ctx;
    info(wintab::WTI_DEFCONTEXT, 0, &ctx);
    std::snprintf(ctx.lcName, sizeof ctx.lcName, "cWinMain_WinTab %d", int(getpid()));
    ctx.lcOptions |= wintab::CXO_SYSTEM | wintab::CXO_MESSAGES;
    const uint32_t data =
        wintab::PK_STATUS | wintab::PK_BUTTONS | wintab::PK_X | wintab::PK_Y | wintab::PK_NORMAL_PRESSURE;
    ctx.lcPktData = data;
    ctx.lcPktMode = 0;
    ctx.lcMoveMask = data;
    ctx.lcBtnUpMask = ctx.lcBtnDnMask;
    ctx.lcOutOrgX = 0;
    ctx.lcOutOrgY = 0;
    ctx.lcOutExtX = 10000;
    ctx.lcOutExtY = 10000;
    request = ctx;
    this->window = window;
    context = Entry<wintab::WTOpenAFn>(*this, kOpen)(window, &ctx, 1);
    return context != nullptr;
}

bool cWinMain_WinTab::Reopen() {
    if (!entryPoints[kOpen] || !entryPoints[kClose]) return false;
    if (context) Entry<wintab::WTCloseFn>(*this, kClose)(context);
    wintab::LOGCONTEXTA ctx = request;
    context = Entry<wintab::WTOpenAFn>(*this, kOpen)(window, &ctx, 1);
    return context != nullptr;
}

void cWinMain_WinTab::HandleMessage(void*, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == wintab::WT_PACKET) {
        if (!active || !entryPoints[kPacket]) return;
        wintab::PACKET packet;
        if (!Entry<wintab::WTPacketFn>(*this, kPacket)(reinterpret_cast<wintab::HCTX>(lParam),
                                                        wintab::UINT(wParam), &packet))
            return;
        pen.touching = packet.pkNormalPressure != 0;
        pen.eraser = (packet.pkStatus & wintab::TPS_INVERT) != 0;
        pen.pressure = NormalizePressure(packet.pkNormalPressure, 0, maxPressure);
        lastPacketTick = Ticks();
        packetSeen = true;
        return;
    }
    if (message == win32::WM_ACTIVATE) {
        if (!context) return;
        active = int32_t(wParam & 0xFFFF);
        Entry<wintab::WTEnableFn>(*this, kEnable)(context, active);
        if (active) {
            Entry<wintab::WTOverlapFn>(*this, kOverlap)(context, 1);
        } else {
            pen = PenState{};
        }
    }
}

void cWinMain_WinTab::Close() {
    if (context && entryPoints[kClose]) Entry<wintab::WTCloseFn>(*this, kClose)(context);
    if (library) wintab::FreeLibrary(library);
    for (void*& p : entryPoints) p = nullptr;
    library = nullptr;
    context = nullptr;
}

void cWinMain_TabletPC::Start(void*) {
    ole::CoInitializeEx(nullptr, 0);
    void* created = nullptr;
    if (ole::Failed(ole::CoCreateInstance(kClsidInkCollector, nullptr, 1, kIidInkCollector, &created)) || !created)
        return;  // no ink collector: the pen state stays zero
    collector = created;
}

int32_t cWinMain_TabletPC::Invoke(int dispId, const InkEventArgs& args) {
    switch (dispId) {
    case kStroke: {
        std::lock_guard<std::mutex> lock(mutex);
        pen = PenState{};
        break;
    }
    case kCursorDown: {
        std::lock_guard<std::mutex> lock(mutex);
        pen.pressure = 0;
        pen.touching = 1;
        pen.eraser = args.cursorInverted ? 1 : 0;
        break;
    }
    case kNewPackets: {
        int index = -1;
        if (args.packetDescription)
            for (size_t i = 0; i < args.packetDescription->size(); ++i)
                if ((*args.packetDescription)[i] == kNormalPressureGuid) index = int(i);
        int32_t value = 0;
        if (args.packetData && index >= 0 && size_t(index) < args.packetData->size())
            value = (*args.packetData)[size_t(index)];
        int pressure;
        if (args.pressureMetrics) {
            pressure = NormalizePressure(value, args.pressureMin, args.pressureMax);
        } else {
            // Without metrics the raw value is kept, within the pressure range.
            pressure = value < 0 ? 0 : (value > kFullPressure ? kFullPressure : value);
        }
        std::lock_guard<std::mutex> lock(mutex);
        pen.pressure = pressure;
        break;
    }
    default:
        break;
    }
    return ole::S_OK;
}

void cWinMain_TabletPC::Close() { collector = nullptr; }

PenState cWinMain_TabletPC::Read() {
    std::lock_guard<std::mutex> lock(mutex);
    return pen;
}

void OpenPenTablet() {
    if (g_winTab || g_tabletPC) return;
    void* window = comms::GetMainWindow();
    g_winTab = new cWinMain_WinTab;
    if (g_winTab->Open(window)) return;
    g_winTab->Close();
    delete g_winTab;
    g_winTab = nullptr;
    g_tabletPC = new cWinMain_TabletPC;
    g_tabletPC->Start(window);
}

void WinTabHandleMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (g_winTab) g_winTab->HandleMessage(window, message, wParam, lParam);
}

void GetPenState(int* pressure, bool* touching, bool* eraser) {
    PenState s;
    if (g_winTab) {
        s = g_winTab->pen;
    } else if (g_tabletPC) {
        s = g_tabletPC->Read();
    } else {
        return;
    }
    if (pressure) *pressure = s.pressure;
    if (touching) *touching = s.touching != 0;
    if (eraser) *eraser = s.eraser != 0;
}

void CloseWinTab() {
    if (!g_winTab) return;
    g_winTab->Close();
    delete g_winTab;
    g_winTab = nullptr;
}

void CloseTabletPC() {
    if (!g_tabletPC) return;
    g_tabletPC->Close();
    delete g_tabletPC;
    g_tabletPC = nullptr;
}

int TabletKeepAliveStep(TabletKeepAliveClock& c, uint32_t now, bool packetSeen, uint32_t lastPacket) {
    int actions = 0;
    if (!c.started) {
        c.started = true;
        c.lastTry = now;
        c.lastOpen = now;
    }
    if (now - c.lastTry >= kTabletReopenMs) {
        c.lastTry = now;
        if (now - c.lastOpen >= kTabletReopenGuardMs) {
            c.lastOpen = now;
            ++c.reopens;
            actions |= 1;
        }
    }
    if (packetSeen) {
        const uint32_t silent = now - lastPacket;
        if (silent > kTabletSilentMs && silent < kTabletSilentLimitMs) actions |= 2;
    }
    return actions;
}

TabletKeepAliveClock& GetTabletKeepAliveClock() {
    static TabletKeepAliveClock clock;
    return clock;
}

void TabletKeepAlive(uint32_t now) {
    if (!g_winTab) return;
    const int actions =
        TabletKeepAliveStep(GetTabletKeepAliveClock(), now, g_winTab->packetSeen, g_winTab->lastPacketTick);
    if (actions & 1) g_winTab->Reopen();
    if (actions & 2) g_winTab->pen.pressure = 0;
}


}  // namespace app
