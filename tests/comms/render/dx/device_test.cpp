// Device creation, frames, resets, viewport, scissor and screen capture.

#include "dx_fixture.h"

using namespace comms;
using namespace dx_testing;

namespace {

const std::string kRule(60, '-');

class DeviceInit : public DXFixture {
protected:
    DeviceInit() { initialise = false; }
};

TEST_F(DeviceInit, ReportListsCapabilities) {
    d3d9::Adapter& a = d3d9::Control().adapters[0];
    a.description = "Test GPU";
    a.driver = "gpu.dll";
    a.caps.vertexShaderVersion = d3d9::ShaderVersion(3, 0);
    a.caps.pixelShaderVersion = d3d9::ShaderVersion(3, 0);
    a.caps.numSimultaneousRTs = 4;
    a.caps.textureCaps = d3d9::PTEXTURECAPS_POW2;  // powers of two only
    ASSERT_TRUE(renderer->Init(0));
    const std::string expected = kRule + "\r\n               Graphics card and driver info\r\n" + kRule +
                                 "\r\nDirect3D Renderer\r\n\r\nAdapter: Test GPU\r\nDriver: gpu.dll\r\n\r\nSupported:\r\n"
                                 "Vertex shaders 3.0\r\nPixel shaders 3.0\r\nMRT (targets: 4)\r\n" + kRule;
    EXPECT_TRUE(LogHas(expected));
    EXPECT_STREQ(renderer->GetAdapterName()->c_str(), "Test GPU");
    EXPECT_EQ(renderer->GetMaxRenderTargets(), 4);
    EXPECT_FALSE(renderer->IsNonPow2Supported());
    EXPECT_EQ(renderer->GetKind(), 2);
    const d3d9::PresentParameters& pp = Device()->Parameters();
    EXPECT_EQ(pp.backBufferWidth, 640u);
    EXPECT_EQ(pp.backBufferHeight, 480u);
    EXPECT_EQ(pp.autoDepthStencilFormat, d3d9::FMT_D24S8);
    EXPECT_TRUE(pp.windowed);
}

TEST_F(DeviceInit, OldDeviceReportsNoFeatureList) {
    d3d9::Caps& caps = d3d9::Control().adapters[0].caps;
    caps.vertexShaderVersion = d3d9::ShaderVersion(1, 0);
    caps.pixelShaderVersion = d3d9::ShaderVersion(1, 4);
    caps.numSimultaneousRTs = 1;
    caps.textureCaps = d3d9::PTEXTURECAPS_POW2;
    ASSERT_TRUE(renderer->Init(0));
    EXPECT_FALSE(LogHas("Supported:"));
    EXPECT_TRUE(LogHas("Driver: standin.dll\r\n" + kRule));
    caps.textureCaps = d3d9::PTEXTURECAPS_POW2 | d3d9::PTEXTURECAPS_NONPOW2CONDITIONAL;
}

TEST_F(DeviceInit, CreationFallsBackToSoftwareThenFewerSamples) {
    d3d9::Control().createDevice = [](uint32_t behaviour, uint32_t ms) {
        return (behaviour & d3d9::CREATE_SOFTWARE_VERTEXPROCESSING) && ms == 2 ? d3d9::D3D_OK : d3d9::D3DERR_NOTAVAILABLE;
    };
    ASSERT_TRUE(renderer->Init(4));
    std::vector<std::string> tries;
    for (const auto& l : d3d9::Control().log)
        if (l.rfind("CreateDevice", 0) == 0) tries.push_back(l);
    EXPECT_EQ(tries, (std::vector<std::string>{"CreateDevice 0 hal hw ms=4", "CreateDevice 0 hal sw ms=4",
                                               "CreateDevice 0 hal hw ms=2", "CreateDevice 0 hal sw ms=2"}));
    EXPECT_TRUE(LogHas("Hardware vertex processing failed, software vertex processing used."));
    EXPECT_EQ(Device()->BehaviourFlags(), d3d9::CREATE_SOFTWARE_VERTEXPROCESSING);
}

TEST_F(DeviceInit, FailuresShowTheirMessages) {
    d3d9::Control().createDevice = [](uint32_t, uint32_t) { return d3d9::D3DERR_NOTAVAILABLE; };
    EXPECT_FALSE(renderer->Init(0));
    EXPECT_EQ(d3d9::CountLogged("CreateDevice"), 2);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_TRUE(LogHas("Couldn't create Direct3D device interface."));
    renderer->Shutdown();

    d3d9::Control().runtimePresent = false;
    EXPECT_FALSE(renderer->Init(0));
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_TRUE(LogHas("Couldn't init Direct3D. You should have DirectX 9.0c or later installed."));
}

TEST_F(DeviceInit, PerfHudAdapterUsesTheReferenceDevice) {
    d3d9::Adapter hud;
    hud.description = "NVIDIA PerfHUD";
    d3d9::Control().adapters.push_back(hud);
    ASSERT_TRUE(renderer->Init(0));
    EXPECT_EQ(Device()->Adapter(), 1u);
    EXPECT_EQ(Device()->Type(), d3d9::DEVTYPE_REF);
}

using Frames = DXFixture;

TEST_F(Frames, OneResetPerResizeFlagUntilEndFrame) {
    Frame();
    EXPECT_EQ(d3d9::CountLogged("Reset"), 0);
    Resize(800, 500);
    renderer->BeginFrame();
    EXPECT_EQ(d3d9::CountLogged("Reset 800x500"), 1);
    EXPECT_TRUE(renderer->WasDeviceReset());
    renderer->EndFrame();
    EXPECT_FALSE(renderer->WasDeviceReset());
    Frame();
    EXPECT_EQ(d3d9::CountLogged("Reset"), 1);
    EXPECT_EQ(d3d9::CountLogged("BeginScene"), 3);
}

TEST_F(Frames, LostDeviceIsResetOnceItCanBe) {
    d3d9::Control().presentResults = {d3d9::D3DERR_DEVICELOST, d3d9::D3DERR_DEVICELOST};
    d3d9::Control().cooperativeResults = {d3d9::D3DERR_DEVICELOST, d3d9::D3DERR_DEVICENOTRESET};
    Frame();  // lost, cannot be reset yet
    EXPECT_EQ(d3d9::CountLogged("Reset"), 0);
    EXPECT_FALSE(renderer->WasDeviceReset());
    Frame();  // lost, can be reset now
    EXPECT_EQ(d3d9::CountLogged("Reset"), 1);
    EXPECT_TRUE(renderer->WasDeviceReset());
    Frame();
    EXPECT_FALSE(renderer->WasDeviceReset());
}

TEST_F(Frames, MinimisedWindowSkipsTheScene) {
    win32::ShowWindow(window, win32::SW_MINIMIZE);
    renderer->BeginFrame();
    EXPECT_EQ(d3d9::CountLogged("BeginScene"), 0);
    EXPECT_EQ(d3d9::CountLogged("Reset"), 0);
    renderer->EndFrame();  // presents harmlessly
    EXPECT_EQ(d3d9::CountLogged("Present"), 1);
}

TEST_F(Frames, ViewportAndScissorAreFlipped) {
    cBounds2 full(0, 0, 640, 480), part(10, 20, 110, 70);
    renderer->SetViewport(&full);
    EXPECT_TRUE(d3d9::Logged("SetViewport 0 0 640 480"));
    renderer->SetViewport(&part);
    EXPECT_TRUE(d3d9::Logged("SetViewport 10 410 100 50"));
    EXPECT_EQ(Device()->CurrentViewport().maxZ, 1.0f);

    renderer->SetScissor(&part);
    EXPECT_EQ(Device()->GetRenderStateValue(d3d9::RS_SCISSORTESTENABLE), 1u);
    EXPECT_TRUE(d3d9::Logged("SetScissorRect 10 410 110 460"));
    cBounds2 off(0, 0, -1, -1);
    renderer->SetScissor(&off);
    EXPECT_EQ(Device()->GetRenderStateValue(d3d9::RS_SCISSORTESTENABLE), 0u);
}

TEST_F(Frames, ClearPacksTheColour) {
    cColor c(1.0f, 0.5f, 0.0f, 2.0f);
    renderer->Clear(true, false, &c, 1.0f);
    uint32_t v;
    std::memcpy(&v, Device()->BackBuffer()->Bits(), 4);
    EXPECT_EQ(v, 0xFFFF8000u);
    renderer->Clear(false, false, &c, 1.0f);
    EXPECT_TRUE(d3d9::Logged("Clear 0"));
}

TEST_F(Frames, ReadScreenTakesTheVisiblePartBottomUp) {
    const win32::Rect screen{0, 0, 100, 80};
    win32::SetHeadlessMonitors(&screen, 1);
    d3d9::Control().screenWidth = 100, d3d9::Control().screenHeight = 80;
    d3d9::Control().screen.assign(100 * 80, 0);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) d3d9::Control().screen[y * 100 + x] = 0xFF000000u | uint32_t(y) << 16 | uint32_t(x) << 8 | 7;
    win32::SetWindowPos(window, nullptr, 60, 10, 640, 480, win32::SWP_NOSIZE);
    cImage img;
    ASSERT_TRUE(renderer->ReadScreen(&img));
    EXPECT_EQ(img.format, cImage::Rgb8);
    EXPECT_EQ(img.width, 40);
    EXPECT_EQ(img.height, 70);
    // First row is the bottom screen row 79; pixel 0 is screen x 60.
    EXPECT_EQ(img.data[0], 79);
    EXPECT_EQ(img.data[1], 60);
    EXPECT_EQ(img.data[2], 7);
    const uint8_t* top = img.data + size_t(69) * 40 * 3;
    EXPECT_EQ(top[0], 10);

    win32::SetWindowPos(window, nullptr, 200, 10, 640, 480, win32::SWP_NOSIZE);
    EXPECT_FALSE(renderer->ReadScreen(&img));
    const win32::Rect standard{0, 0, 1920, 1080};
    win32::SetHeadlessMonitors(&standard, 1);
}

TEST_F(Frames, FormatSupportFollowsTheFormatTable) {
    EXPECT_TRUE(renderer->IsFormatSupported(cImage::Rgba8));
    EXPECT_TRUE(renderer->IsFormatSupported(cImage::Depth24Stencil8));
    for (int f : {0, 7, 11, 15, 17, 27, 28}) EXPECT_FALSE(renderer->IsFormatSupported(f)) << f;
    d3d9::Control().refusedFormats = {d3d9::FMT_A16B16G16R16F};
    EXPECT_FALSE(renderer->IsFormatSupported(cImage::Rgba16f));
}

}  // namespace
