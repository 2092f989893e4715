/*
 * Exercises the pen input path, from window messages to the pressure, contact and eraser values
 * that the engine reads. The fixture installs a fake tablet, opens it, sends WM_ACTIVATE and
 * WT_PACKET through the hook slots and reads the state back through another slot. Further tests
 * drive the ink collector object by hand, step the keep-alive clock with made-up times, and run a
 * recorded stroke through the XInput2 driver and a headless window. The open source lives in two
 * globals, g_winTab and g_tabletPC, so each test has to end with both closed.
 */
#include "app/input/pen_tablet.h"
#include "app/startup/engine_hooks.h"

#include <gtest/gtest.h>

#include "comms/core/timer.h"

#include <cstring>
#include <memory>
#include <string>

#include "ClassEngine/hooks.h"
#include "app/startup/app_main.h"
#include "comms/core/winmain.h"
#include "platform/win32/messages.h"
#include "platform/win32/window.h"
#include "platform/wintab/xidriver.h"
#include "tests/platform/wintab/recorded_devices.h"
#include "tests/support/recording_hooks.h"

namespace {

// Members are constructed in declaration order, so the recorder and the fake exist before Install
// fills the hook slots. The fake itself is put in place in SetUp, ahead of the test body that
// opens the tablet.
class PenTablet : public ::testing::Test {
protected:
    void SetUp() override { fake.Install(); }
    // Both closes run whichever source the test ended with, and also after tests that closed
    // theirs already, so each must accept that nothing is open.
    void TearDown() override {
        app::CloseWinTab();
        app::CloseTabletPC();
    }
    // Opens the tablet and activates the window.
    void OpenActive() {
        app::OpenPenTablet();
        ASSERT_NE(app::g_winTab, nullptr);
        Message(win32::WM_ACTIVATE, win32::WA_ACTIVE);
    }
    void Message(uint32_t message, uintptr_t wParam, intptr_t lParam = 0) {
        hooks::PenMessage(nullptr, message, wParam, lParam);
    }
    // A WT_PACKET message carries just the serial number and the context, so the packet is stored
    // in the fake under its serial before the message goes out. The handler then fetches it from
    // there. The tablet must be open, because the context is read from g_winTab at the time of the
    // call; after a reopen this is the new context.
    void Packet(uint32_t serial, uint32_t pressure, uint32_t status = 0) {
        wintab::PACKET p;
        p.pkNormalPressure = pressure;
        p.pkStatus = status;
        fake.packets[serial] = p;
        Message(wintab::WT_PACKET, serial, reinterpret_cast<intptr_t>(app::g_winTab->context));
    }
    // Presets the pressure to -7, a value that normalisation cannot yield, so an output the hook
    // failed to write would show up. The flags go through local bools because the hook takes bool
    // pointers.
    app::PenState State() {
        app::PenState s;
        s.pressure = -7;
        bool touching = false, eraser = false;
        hooks::GetPenState(&s.pressure, &touching, &eraser);
        s.touching = touching;
        s.eraser = eraser;
        return s;
    }
    testing_support::RecordingHooks recorder;
    wintab::FakeTablet fake;
    struct Install {
        Install() { app::FillEngineHooks(nullptr); }  // the program's wiring of the pen slots
    } install;
};

// Maps raw values linearly from min..max to 0..650. For 150 in 100..200 that is 50 * 650 / 100 =
// 325. Values outside the range are clamped to its ends, and a range without width, such as 7..7,
// gives 0 in place of a division by zero.
TEST(PenPressure, NormalisationClampsAndNeverDividesByZero) {
    const struct {
        int64_t raw, min, max;
        int expected;
    } cases[] = {{0, 0, 1023, 0},    {1023, 0, 1023, 650}, {5000, 0, 1023, 650}, {-5, 0, 1023, 0},
                 {512, 0, 1024, 325}, {100, 0, 0, 0},       {7, 7, 7, 0},         {150, 100, 200, 325}};
    for (const auto& c : cases) EXPECT_EQ(app::NormalizePressure(c.raw, c.min, c.max), c.expected) << c.raw;
}

TEST_F(PenTablet, OpensTheContextTheProgramNeeds) {
    app::OpenPenTablet();
    ASSERT_NE(app::g_winTab, nullptr);
    EXPECT_EQ(app::g_tabletPC, nullptr);
    EXPECT_EQ(fake.openCount, 1);
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a test for the prefix; what follows the space is left open.
    EXPECT_EQ(std::string(fake.opened.lcName).rfind("cWinMain_WinTab ", 0), 0u);
    EXPECT_EQ(fake.opened.lcPktData, 0x5C2u);
    EXPECT_EQ(fake.opened.lcMoveMask, 0x5C2u);
    // In Wintab a set bit here would make that packet item relative, so zero means absolute values
    // throughout.
    EXPECT_EQ(fake.opened.lcPktMode, 0u);
    EXPECT_EQ(fake.opened.lcOptions, 0x10u | 0x5u);
    EXPECT_EQ(fake.opened.lcBtnUpMask, fake.opened.lcBtnDnMask);
    EXPECT_EQ(fake.opened.lcOutExtX, 10000);
    EXPECT_EQ(fake.opened.lcOutExtY, 10000);
    EXPECT_TRUE(recorder.Logged("Device Name: Fake Tablet"));
    EXPECT_TRUE(recorder.Logged("Max Pressure: 1023"));
    app::CloseWinTab();
    // One close call must release both the context and the library, each exactly once. TearDown
    // calls CloseWinTab again afterwards.
    EXPECT_EQ(fake.closeCount, 1);
    EXPECT_EQ(fake.freeCount, 1);
}

TEST_F(PenTablet, PacketsGivePressureContactAndEraser) {
    OpenActive();
    Packet(1, 1023);
    app::PenState s = State();
    EXPECT_EQ(s.pressure, 650);
    EXPECT_TRUE(s.touching);
    EXPECT_FALSE(s.eraser);
    // 4000 is clamped to the device maximum of 1023 and so gives the full 650.
    Packet(2, 4000);  // above the maximum
    EXPECT_EQ(State().pressure, 650);
    Packet(3, 0);
    s = State();
    EXPECT_EQ(s.pressure, 0);
    EXPECT_FALSE(s.touching);
    Packet(4, 300, wintab::TPS_INVERT);
    s = State();
    EXPECT_TRUE(s.eraser);
    // 300 * 650 / 1023 is 190.6, and the fraction is cut off, not rounded.
    EXPECT_EQ(s.pressure, 190);
    // A failed WTPacket (unknown serial) changes nothing.
    Message(wintab::WT_PACKET, 99, reinterpret_cast<intptr_t>(app::g_winTab->context));
    // The fake holds no packet 99, so the fetch fails and the 190 from packet 4 must survive.
    EXPECT_EQ(State().pressure, 190);
}

// The connection follows the window's activation: packets count while the window is active, and
// leaving it both disables the context and clears the last state. Without that reset a stroke cut
// off by a window switch would keep its pressure and contact.
TEST_F(PenTablet, InactiveWindowResetsAndIgnoresPackets) {
    app::OpenPenTablet();
    Packet(1, 800);  // the connection starts inactive
    EXPECT_EQ(State().pressure, 0);
    // Activation by a mouse click must work just like WA_ACTIVE, which the other tests use.
    Message(win32::WM_ACTIVATE, win32::WA_CLICKACTIVE);
    EXPECT_EQ(fake.lastEnable, 2);
    EXPECT_EQ(fake.overlapCalls, 1);
    Packet(2, 800);
    EXPECT_GT(State().pressure, 0);
    Message(win32::WM_ACTIVATE, win32::WA_INACTIVE);
    EXPECT_EQ(fake.lastEnable, 0);
    app::PenState s = State();
    EXPECT_EQ(s.pressure, 0);
    EXPECT_FALSE(s.touching);
    // The packet can still be fetched from the fake, so it is the inactive state that keeps the
    // pressure at zero.
    Packet(3, 800);
    EXPECT_EQ(State().pressure, 0);
}

TEST_F(PenTablet, MaximumOfZeroGivesPressureZero) {
    fake.maxPressure = 0;
    OpenActive();
    Packet(1, 500);
    app::PenState s = State();
    EXPECT_EQ(s.pressure, 0);
    // Contact is decided on the raw value of 500, not on the scaled pressure, which is 0 here
    // because the range 0..0 has no width.
    EXPECT_TRUE(s.touching);
}

// Takes away one required entry point at a time. Each round must leave g_winTab null and create
// the ink object instead, even though that object finds no collector either.
TEST_F(PenTablet, FailedOpensFallBackToTheInkCollector) {
    const char* required[] = {"WTOpenA", "WTPacket", "WTEnable", "WTOverlap", "WTInfoA"};
    for (const char* name : required) {
        fake.missing.clear();
        fake.missing[name] = true;
        app::OpenPenTablet();
        EXPECT_EQ(app::g_winTab, nullptr) << name;
        ASSERT_NE(app::g_tabletPC, nullptr) << name;
        EXPECT_EQ(app::g_tabletPC->collector, nullptr);  // no ink collector here
        // The next round has to start with neither source open, or its check of g_tabletPC could
        // pass on the old object.
        app::CloseTabletPC();
    }
    fake.missing.clear();
    fake.deviceName = "";
    app::OpenPenTablet();
    EXPECT_EQ(app::g_winTab, nullptr);
    app::CloseTabletPC();
    fake.deviceName = "Pen";
    fake.service = false;
    app::OpenPenTablet();
    EXPECT_EQ(app::g_winTab, nullptr);
    // Counts over all the rounds above. Since a missing WTPacket, for example, also leaves it at
    // zero, the entry points are checked before a context is opened and none is left behind half
    // set up.
    EXPECT_EQ(fake.openCount, 0);
    // The failure is silent.
    EXPECT_FALSE(recorder.Logged("WinTab"));
    // The ink object without a collector reports zeros.
    int pressure = 9;
    // Starts from non-zero values so the zeros below must have been written by the call. The null
    // third argument stands for an output that is not wanted.
    bool touching = true;
    app::GetPenState(&pressure, &touching, nullptr);
    EXPECT_EQ(pressure, 0);
    EXPECT_FALSE(touching);
}

// With both globals null GetPenState writes nothing, so the caller's own defaults stay in force.
// This differs from an ink object without a collector, which does write zeros.
TEST_F(PenTablet, NoSourceLeavesTheOutputsAlone) {
    int pressure = 42;
    bool touching = true, eraser = true;
    app::GetPenState(&pressure, &touching, &eraser);
    EXPECT_EQ(pressure, 42);
    EXPECT_TRUE(touching);
    EXPECT_TRUE(eraser);
    OpenActive();
    Packet(1, 1023);
    app::GetPenState(&pressure, nullptr, nullptr);  // only the wanted outputs
    EXPECT_EQ(pressure, 650);
    // Still true from the start of the test, because the last call passed null for it.
    EXPECT_TRUE(eraser);
}

// Feeds events straight into the ink object, without a tablet, a window or the fixture, and reads
// the state after each one.
TEST(TabletPCEvents, StrokeCursorAndPackets) {
    app::cWinMain_TabletPC ink;
    app::InkEventArgs down;
    down.cursorInverted = true;
    ink.Invoke(app::cWinMain_TabletPC::kCursorDown, down);
    app::PenState s = ink.Read();
    EXPECT_TRUE(s.touching);
    EXPECT_TRUE(s.eraser);
    // Cursor-down settles contact and eraser; the pressure stays zero until a packet event brings
    // one.
    EXPECT_EQ(s.pressure, 0);

    // The position of the pressure GUID in the description is the index of the value in the data.
    // It is entry 1 here, so 512 is picked, and 512 * 650 / 1024 = 325.
    std::vector<std::string> description = {"{X}", app::cWinMain_TabletPC::kNormalPressureGuid, "{Y}"};
    std::vector<int32_t> data = {11, 512, 13};
    app::InkEventArgs packets;
    packets.packetDescription = &description;
    packets.packetData = &data;
    packets.pressureMetrics = true;
    packets.pressureMin = 0;
    packets.pressureMax = 1024;
    ink.Invoke(app::cWinMain_TabletPC::kNewPackets, packets);
    EXPECT_EQ(ink.Read().pressure, 325);
    packets.pressureMin = packets.pressureMax = 1024;  // a range without width
    ink.Invoke(app::cWinMain_TabletPC::kNewPackets, packets);
    EXPECT_EQ(ink.Read().pressure, 0);
    // The description still puts the pressure at index 1, but the data now ends at index 0. The
    // lookup must give 0 and not read past the end.
    std::vector<int32_t> shortData = {11};
    packets.packetData = &shortData;  // index outside the data
    packets.pressureMin = 0;
    ink.Invoke(app::cWinMain_TabletPC::kNewPackets, packets);
    EXPECT_EQ(ink.Read().pressure, 0);
    packets.packetData = &data;
    // Without metrics there is no range to scale by, so 512 is passed on as it is instead of
    // becoming 325.
    packets.pressureMetrics = false;  // the raw value, within range
    ink.Invoke(app::cWinMain_TabletPC::kNewPackets, packets);
    EXPECT_EQ(ink.Read().pressure, 512);
    ink.Invoke(77, packets);  // unknown id: nothing
    EXPECT_EQ(ink.Read().pressure, 512);
    // The end of a stroke clears all three values, so an inverted cursor does not carry over into
    // the next stroke.
    ink.Invoke(app::cWinMain_TabletPC::kStroke, {});
    s = ink.Read();
    EXPECT_EQ(s.pressure, 0);
    EXPECT_FALSE(s.touching);
    EXPECT_FALSE(s.eraser);
}

}  // namespace

namespace {

// The fake time in milliseconds; FakeTick gives it out in seconds, so 12100 is read as 12.1.
uint32_t g_tick = 0;
double FakeTick() { return g_tick / 1000.0; }

// The step returns bits: 1 asks for a reopen, 2 for dropping the pressure. The first call just
// records its time, so from 1000 the first reopen falls due at 12000, and the next counts from
// there, at 23000.
TEST(TabletKeepAlive, ClockReopensEvery11sAndDropsSilentPressure) {
    app::TabletKeepAliveClock c;
    EXPECT_EQ(app::TabletKeepAliveStep(c, 1000, false, 0), 0);  // the clock starts
    EXPECT_EQ(app::TabletKeepAliveStep(c, 11999, false, 0), 0);
    EXPECT_EQ(app::TabletKeepAliveStep(c, 12000, false, 0), 1);
    EXPECT_EQ(app::TabletKeepAliveStep(c, 22999, false, 0), 0);
    EXPECT_EQ(app::TabletKeepAliveStep(c, 23000, false, 0), 1);
    EXPECT_EQ(c.reopens, 2);
    // Packets: silent for 400 ms is still fine, 401..5000 ms drops, 5001 not.
    struct {
        uint32_t silent;
        int drop;
    } cases[] = {{0, 0}, {400, 0}, {401, 2}, {5000, 2}, {5001, 0}, {20000, 0}};
    for (const auto& k : cases) {
        app::TabletKeepAliveClock fresh;
        // Starts the clock at 50000, the same moment as the last packet, so the next call measures
        // the silence alone.
        app::TabletKeepAliveStep(fresh, 50000, false, 0);
        // Masks out the drop bit, because after 20000 ms of silence the reopen bit is due as well.
        EXPECT_EQ(app::TabletKeepAliveStep(fresh, 50000 + k.silent, true, 50000) & 2, k.drop) << k.silent;
    }
}

TEST_F(PenTablet, KeepAliveReopensTheContextAndZeroesAStalePressure) {
    comms::SetTimeSource(FakeTick);
    // The clock is shared by the whole process, so it is reset here and again at the end to keep
    // other tests independent.
    app::GetTabletKeepAliveClock() = {};
    g_tick = 1000;
    OpenActive();
    // The packet is stamped by the time source at 1000. The calls below pass their own times, so
    // 1400 is 400 ms of silence and 1401 is the first that counts as stale.
    Packet(1, 1023);
    EXPECT_EQ(State().pressure, 650);
    app::TabletKeepAlive(1000);
    app::TabletKeepAlive(1400);
    EXPECT_EQ(State().pressure, 650);
    app::TabletKeepAlive(1401);
    EXPECT_EQ(State().pressure, 0);
    EXPECT_EQ(fake.openCount, 1);
    // 11000 ms after the clock started at 1000, so the old context is closed and a second one
    // opened. No new WM_ACTIVATE is sent, so the active state has to outlive the reopen.
    app::TabletKeepAlive(12000);
    EXPECT_EQ(fake.openCount, 2);
    EXPECT_EQ(fake.closeCount, 1);
    EXPECT_EQ(std::string(fake.opened.lcName).rfind("cWinMain_WinTab ", 0), 0u);
    // Packets keep flowing to the new context.
    g_tick = 12100;
    Packet(2, 1023);
    app::TabletKeepAlive(12200);
    EXPECT_EQ(State().pressure, 650);
    app::GetTabletKeepAliveClock() = {};
    comms::SetTimeSource(nullptr);
}

// The XInput2 driver, fed with a recorded stroke, through the program's own
// path: the window procedure's message hook, WTPacket and GetPenState.
wintab::xi::Driver* g_recordedTablet = nullptr;
// The provider takes plain function pointers, which cannot capture, so the driver is reached
// through the global. Other library names get null.
wintab::Library* LoadRecordedTablet(const char* name) {
    return std::strcmp(name, "Wintab32.dll") == 0 ? g_recordedTablet : nullptr;
}
// Does nothing because the test's unique_ptr owns the driver; deleting it here would free it
// twice.
void KeepRecordedTablet(wintab::Library*) {}

TEST(PenTabletOverXInput, RecordedStrokeGivesPressureContactAndEraser) {
    testing_support::RecordingHooks recorder;
    app::FillEngineHooks(nullptr);
    std::unique_ptr<wintab::xi::Driver> driver(
        wintab::xi::Driver::ForDevices({recorded::WacomStylus(), recorded::WacomEraser(), recorded::Mouse()}));
    g_recordedTablet = driver.get();
    wintab::SetProvider(LoadRecordedTablet, KeepRecordedTablet);
    comms::cWinMain_Reset();
    win32::HWND window = win32::CreateHeadlessWindow("Quillom", 0, 0, 800, 600, comms::cWinMain_WndProc);
    ASSERT_EQ(comms::GetMainWindow(), window);

    app::OpenPenTablet();
    ASSERT_NE(app::g_winTab, nullptr);
    EXPECT_EQ(app::g_tabletPC, nullptr);
    EXPECT_TRUE(recorder.Logged("Device Name: Wacom Intuos Pro M (WL) Pen"));
    EXPECT_TRUE(recorder.Logged("Max Pressure: 65536"));
    win32::SendMessage(window, win32::WM_ACTIVATE, win32::WA_ACTIVE, 0);

    // Hands one event to the driver and then empties the message queue, so whatever was posted has
    // run through the window procedure before the state is read.
    auto deliver = [&](const wintab::xi::ToolEvent& e) {
        driver->Deliver(e);
        win32::Msg m;
        while (win32::PeekMessage(&m, true)) win32::DispatchMessage(&m);
    };
    auto state = [] {
        app::PenState s;
        bool touching = false, eraser = false;
        hooks::GetPenState(&s.pressure, &touching, &eraser);
        s.touching = touching;
        s.eraser = eraser;
        return s;
    };
    deliver(recorded::StylusPressed(0));
    app::PenState s = state();
    EXPECT_EQ(s.pressure, app::NormalizePressure(20457, 0, 65536));
    // 20457 * 650 / 65536 is 202.9, cut to 202. The literal guards against an error in
    // NormalizePressure itself, which the line above would not notice.
    EXPECT_EQ(s.pressure, 202);
    EXPECT_TRUE(s.touching);
    EXPECT_FALSE(s.eraser);
    deliver(recorded::StylusHovering(0));
    s = state();
    EXPECT_EQ(s.pressure, 0);
    EXPECT_FALSE(s.touching);
    // The same pressed event with another device id, so the eraser flag must come from the device
    // and the pressure stays 202.
    wintab::xi::ToolEvent erase = recorded::StylusPressed(0);
    erase.deviceId = recorded::WacomEraser().id;
    deliver(erase);
    s = state();
    EXPECT_TRUE(s.eraser);
    EXPECT_EQ(s.pressure, 202);

    // The context is closed while the driver and the provider are still in place; the driver dies
    // at the end of the scope.
    app::CloseWinTab();
    wintab::SetProvider(nullptr, nullptr);
    g_recordedTablet = nullptr;
    win32::DestroyWindow(window);
    comms::cWinMain_Reset();
}

}  // namespace
