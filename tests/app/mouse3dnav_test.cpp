/*
 * Tests how a 3D mouse moves the camera and, in tweak mode, the pen settings. Sensor and Keyboard
 * imitate the device's interfaces, and World stands in for options, pen parameters, camera and
 * on-screen drawing through the input hooks. Each frame advances a fake clock and calls
 * Process3DMouse, which reads the device, takes off the rest offsets and scales the motion by the
 * elapsed time. The first twenty readings just find the rest position, so motion tests call Settle
 * before they move the puck.
 */
#include "app/mouse3dnav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "comms/core/mouse3d.h"
#include "comms/core/timer.h"
#include "tests/app/input_hooks_scope.h"
#include "tests/support/recording_hooks.h"

namespace {

using comms::HRESULT;

// A puck at a fixed position: axis times angle (angle 1) and translation.
class Sensor : public comms::cMouse3DSensor {
public:
    // The reference counts are stubs returning 1: these objects are members of the sensor and must
    // not be deleted by a Release.
    struct Rot : comms::cMouse3DAngleAxis {
        double x = 0, y = 0, z = 0, angle = 0;
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        // The comma operator stores the value first and then returns 0, the success code; the
        // other getters do the same.
        HRESULT GetX(double* o) override { return *o = x, 0; }
        HRESULT GetY(double* o) override { return *o = y, 0; }
        HRESULT GetZ(double* o) override { return *o = z, 0; }
        HRESULT GetAngle(double* o) override { return *o = angle, 0; }
    } rot;
    struct Vec : comms::cMouse3DVector {
        double x = 0, y = 0, z = 0;
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        HRESULT GetX(double* o) override { return *o = x, 0; }
        HRESULT GetY(double* o) override { return *o = y, 0; }
        HRESULT GetZ(double* o) override { return *o = z, 0; }
    } vec;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    HRESULT GetTranslation(comms::cMouse3DVector** out) override { return *out = &vec, 0; }
    HRESULT GetRotation(comms::cMouse3DAngleAxis** out) override { return *out = &rot, 0; }
    // The angle is fixed at 1, so axis times angle is exactly the x, y and z given here.
    void Rotate(double x, double y, double z) { rot.x = x, rot.y = y, rot.z = z, rot.angle = 1; }
    void Move(double x, double y, double z) { vec.x = x, vec.y = y, vec.z = z; }
};

class Keyboard : public comms::cMouse3DKeyboard {
public:
    std::map<int, bool> down;
    // The code returned for each key query; a failure code plays a device that has gone away.
    HRESULT result = 0;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // True is -1 for this type, by COM convention. The key state is written even when the result
    // is a failure, so the caller has to look at the result first.
    HRESULT IsKeyDown(int32_t key, comms::VARIANT_BOOL* out) override {
        *out = down[key] ? -1 : 0;
        return result;
    }
};

double g_now = 0;
double Now() { return g_now; }

// The members are static because the hooks are captureless lambdas. They outlast a test, so
// Install gives the recorded ones a known start.
struct World {
    static inline std::map<std::string, float> pen, options;
    static inline std::map<std::string, bool> switches;
    static inline int activationKey = 1, homes = 0, hotKeys = 0, applied = 0;
    static inline bool ortho = false;
    static inline comms::cMat4 lastTransform;
    static inline std::vector<std::string> images, texts;
    static inline float zoom = 0, panX = 0, panY = 0, yaw = 0, pitch = 0, roll = 0;
    static inline float imageX = 0, imageU0 = 0;

    static void Install() {
        // Parameters missing from this map are reported as absent, and setPenParam writes back
        // into it, so tests read the results from here.
        pen = {{"GeneralPen::PenRadius", 5},      {"GeneralPen::DeepDegree", 0.5f},
               {"GeneralPen::ColorOpacity", 1},   {"GeneralPen::PenRotation", 0},
               {"GeneralPen::Falloff", 0.5f},     {"GeneralPen::FocalShift", 0},
               {"GeneralPen::SpecularDegree", 1}};
        options.clear();
        switches.clear();
        activationKey = 1;
        homes = hotKeys = applied = 0;
        ortho = false;
        images.clear();
        texts.clear();
        zoom = panX = panY = yaw = pitch = roll = 0;
        auto& t = app::input_hooks::Get();
        t.getPenParam = [](const char* n, float* v) {
            auto it = pen.find(n);
            if (it == pen.end()) return false;
            *v = it->second;
            return true;
        };
        t.setPenParam = [](const char* n, float v) { pen[n] = v; };
        t.optionFloat = [](const char* n, float* v) {
            // Options start out empty, and a false return tells the caller that none is set. A
            // test adds just the sensitivities it needs.
            auto it = options.find(n);
            if (it == options.end()) return false;
            *v = it->second;
            return true;
        };
        t.optionInt = [](const char* n, int* v) {
            if (std::string(n) != "M3D_ActivationKey") return false;
            *v = activationKey;
            return true;
        };
        t.optionBool = [](const char* n, bool* v) {
            auto it = switches.find(n);
            if (it == switches.end()) return false;
            *v = it->second;
            return true;
        };
        t.sendKeyToHotKeyTarget = [](int code) {
            // Counts one particular key code; others are accepted but not counted.
            if (code == 192) ++hotKeys;
            return true;
        };
        t.cameraHome = [] { ++homes; };
        t.hasCamera = [] { return true; };
        t.cameraIsOrtho = [] { return ortho; };
        // Zoom, pan, orbit and roll add up over the frames, whereas the transform hook keeps the
        // latest matrix and a call count.
        t.cameraZoom = [](float a) { zoom += a; };
        t.cameraPan = [](float x, float y) { panX += x, panY += y; };
        t.cameraOrbit = [](float y, float p) { yaw += y, pitch += p; };
        t.cameraRoll = [](float r) { roll += r; };
        t.cameraApplyTransform = [](const comms::cMat4& m) {
            ++applied;
            lastTransform = m;
        };
        t.viewWidth = [] { return 800; };
        t.drawHudImage = [](const char* tex, float x, float, float, float, float u0, float, float, float, uint32_t) {
            images.push_back(tex);
            imageX = x;
            imageU0 = u0;
        };
        t.drawHudText = [](const char* text, float, float, float, uint32_t) { texts.push_back(text); };
    }
};

class Mouse3DNav : public ::testing::Test {
protected:
    // The clock and the hooks are in place before the device pointers are set, so the device is
    // not seen with an earlier test's state.
    void SetUp() override {
        g_now = 10.0;
        comms::SetTimeSource(Now);
        app::Reset3DMouseState();
        World::Install();
        // The key list has three names, but entry 0 is "None", so the device has two keys,
        // numbered 1 and 2.
        Enumerator* keys = EnumeratorRegistry::GetOrCreate("M3D_KEYS");
        keys->Clear();
        keys->AddName("None");
        keys->AddName("Key 1");
        keys->AddName("Key 2");
        comms::Mouse3D_Sensor = &sensor;
        comms::Mouse3D_Keyboard = &keyboard;
    }
    // The device pointers refer to members of this fixture and must be cleared before it is
    // destroyed.
    void TearDown() override {
        comms::Mouse3D_Sensor = nullptr;
        comms::Mouse3D_Keyboard = nullptr;
        comms::SetTimeSource(nullptr);
        app::Reset3DMouseState();
    }
    // Takes the 20 rest readings with the puck where it is now.
    void Settle() {
        for (int i = 0; i < 20; ++i) Frame(0.01);
    }
    void Frame(double seconds) {
        // The clock moves first, so Process3DMouse sees the whole interval as elapsed.
        g_now += seconds;
        app::Process3DMouse();
    }
    // Press and release take a frame each, because the key handling reacts to both changes.
    void Click(int key) {
        keyboard.down[key] = true;
        Frame(0.01);
        keyboard.down[key] = false;
        Frame(0.01);
    }

    testing_support::RecordingHooks recorder;
    app_testing::ScopedInputHooks scope;
    Sensor sensor;
    Keyboard keyboard;
};

// The puck rests off-centre, yet its position must count as zero. After twenty readings at 5 on
// the z axis, a reading of 6 means a motion of 1.
TEST_F(Mouse3DNav, RestOffsetsFromTheFirstTwentyReadingsAndDeadZones) {
    sensor.Move(0.2, 0.1, 5);  // held off-centre at start
    sensor.Rotate(0.3, 0, 0);
    Settle();
    EXPECT_EQ(World::applied, 0);
    Frame(0.01);
    EXPECT_EQ(World::applied, 0);  // no drift afterwards
    // Within the dead zones after the offset: no motion.
    sensor.Move(0.2 + 0.25, 0.1, 5);
    sensor.Rotate(0.3 + 0.4, 0, 0);
    // An x motion of 0.25 and a rotation of 0.4 stay inside the dead zones and read as exactly
    // zero, not merely as small.
    EXPECT_EQ(app::Get3DMouseTranslation().Length(), 0.0f);
    EXPECT_EQ(app::Get3DMouseRotation().x, 0.0f);
    Frame(0.01);
    EXPECT_EQ(World::applied, 0);
    sensor.Move(0.2, 0.1, 5 + 1);
    comms::cVec3 t = app::Get3DMouseTranslation();
    // Beyond the dead zone the full distance is reported; the width of the zone is not taken off.
    EXPECT_NEAR(t.z, 1, 1e-5);
}

TEST_F(Mouse3DNav, PerspectiveTranslationMovesTheCamera) {
    Settle();
    sensor.Move(0, 0, 2);  // push forward
    World::options["MovementSensitivity"] = 2;
    World::options["ZoomModulator"] = 3;
    Frame(0.1);  // 100 ms: s = 0.005
    ASSERT_EQ(World::applied, 1);
    // 2 * 2 * 3 * 0.005 * 512 = 30.72: puck motion, movement sensitivity, zoom factor, time step
    // and scale. Index 14 is the z translation of the matrix, index 12 the x translation.
    EXPECT_NEAR(World::lastTransform.m[14], 2 * 2 * 3 * 0.005f * 512, 1e-3);
    EXPECT_NEAR(World::lastTransform.m[12], 0, 1e-6);
}

// An orthographic view gets zoom from the puck's z and pan from x and y, and no transform is
// applied. For 100 ms the factor is 0.5, so moving by 2 zooms by 1.0.
TEST_F(Mouse3DNav, OrthographicCameraZoomsAndPans) {
    Settle();
    World::ortho = true;
    sensor.Move(1, 0.5, 2);
    Frame(0.1);
    EXPECT_NEAR(World::zoom, 2 * 0.5f, 1e-6);
    EXPECT_NEAR(World::panX, 1 * 0.5f, 1e-6);
    EXPECT_NEAR(World::panY, 0.5f * 0.5f, 1e-6);
    EXPECT_EQ(World::applied, 0);
}

TEST_F(Mouse3DNav, OrbitAroundTheYAxis) {
    Settle();
    World::switches["RotateAroundYAxis"] = true;
    sensor.Rotate(0, 2, 0);
    Frame(0.1);
    // 2 * 0.005 * 64 = 0.64, and turning about y alone must leave the pitch untouched.
    EXPECT_NEAR(World::yaw, 2 * 0.005f * 64, 1e-4);
    EXPECT_NEAR(World::pitch, 0, 1e-6);
    // With roll disabled, turning the puck about z must not reach the camera's roll.
    World::switches["DisableRoll"] = true;
    sensor.Rotate(0, 0, 2);
    Frame(0.1);
    EXPECT_NEAR(World::roll, 0, 1e-6);
}

// A full cycle takes two clicks: state 1 while the activation key is first held, 2 after its
// release, 3 while it is held again, and 0 after the second release.
TEST_F(Mouse3DNav, TweakStateMachineAndActivationKeys) {
    Settle();
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    keyboard.down[1] = true;
    Frame(0.01);
    EXPECT_EQ(app::Get3DMouseTweakState(), 1);
    EXPECT_EQ(World::hotKeys, 1);
    keyboard.down[1] = false;
    Frame(0.01);
    EXPECT_EQ(app::Get3DMouseTweakState(), 2);
    keyboard.down[1] = true;
    Frame(0.01);
    EXPECT_EQ(app::Get3DMouseTweakState(), 3);
    keyboard.down[1] = false;
    Frame(0.01);
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    // Still 1, so the hot key is sent on entering tweak mode and not on leaving it.
    EXPECT_EQ(World::hotKeys, 1);
    // Key 2 sends the camera home while key 1 activates.
    Click(2);
    EXPECT_EQ(World::homes, 1);
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    // Activation key 2: key 1 resets the camera, key 2 toggles.
    World::activationKey = 2;
    Click(1);
    EXPECT_EQ(World::homes, 2);
    Click(2);
    EXPECT_EQ(app::Get3DMouseTweakState(), 2);
    // The second click leaves tweak mode again, so the same key switches it on and off.
    Click(2);
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    // Activation key 0: tweak mode never starts.
    World::activationKey = 0;
    Click(1);
    Click(2);
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    // With activation switched off, neither key sends the camera home either.
    EXPECT_EQ(World::homes, 2);
}

// The fake reports keys 0 and 3 as down, but valid numbers run from 1 to the key count of 2, so
// both must read as up.
TEST_F(Mouse3DNav, KeyQueriesOutsideTheKeyListOrFailingAreUp) {
    keyboard.down[0] = keyboard.down[3] = true;
    EXPECT_FALSE(app::Is3DMouseKeyDown(0));
    EXPECT_FALSE(app::Is3DMouseKeyDown(3));
    EXPECT_EQ(app::Get3DMouseKeyCount(), 2);
    keyboard.down[1] = true;
    EXPECT_TRUE(app::Is3DMouseKeyDown(1));
    keyboard.result = HRESULT(0x80004005u);  // a failing device call: key up, device gone
    // The keyboard still writes "down" along with the failure code, so the code must win. The
    // device then counts as gone.
    EXPECT_FALSE(app::Is3DMouseKeyDown(1));
    EXPECT_FALSE(app::Is3DMouseAvailable());
    Frame(0.01);  // nothing to do without a device
}

TEST_F(Mouse3DNav, TweakAtRestShowsTheDevicePictureAndChangesNothing) {
    Settle();
    Click(1);
    ASSERT_EQ(app::Get3DMouseTweakState(), 2);
    World::images.clear();
    Frame(0.1);
    ASSERT_FALSE(World::images.empty());
    EXPECT_EQ(World::images.back(), "textures\\SpaceMouse.dds");
    // The picture starts 64 pixels left of the middle: 800 / 2 - 64 = 336.
    EXPECT_FLOAT_EQ(World::imageX, 800 / 2 - 64);
    // No text and an unchanged radius show that a puck at rest tweaks nothing, even with tweak
    // mode on.
    EXPECT_TRUE(World::texts.empty());
    EXPECT_FLOAT_EQ(World::pen["GeneralPen::PenRadius"], 5);
}

// Huge sensitivities and whole-second frames push each value far past its limit, so the clamping
// itself is what shows. The puck settles and tweak mode is entered first, as motion would
// otherwise go to the camera.
TEST_F(Mouse3DNav, TweakLimits) {
    Settle();
    Click(1);
    World::options["UpDonToVaryDepthSensitivity"] = 1000;
    sensor.Move(0, 5, 0);  // depth up, far
    Frame(1.0);
    // Depth stops at 4 above and at 0.001 below, so it never reaches zero; opacity runs from 0 to
    // 8.
    EXPECT_FLOAT_EQ(World::pen["GeneralPen::DeepDegree"], 4);
    EXPECT_EQ(World::images.back(), "textures\\3D-Mouse-icons.dds");
    // Icon 1 starts at 80 of 512 pixels. The extra 1 / 1024 is half a pixel, so the result is
    // about 0.1572.
    EXPECT_NEAR(World::imageU0, 1 * 80.0f / 512 + 1.0f / 1024, 1e-6);
    // The text shows the value times 100, so a depth of 4 reads 400.
    EXPECT_EQ(World::texts.back(), "PEN_DEPTH : 400");
    sensor.Move(0, -5, 0);
    Frame(1.0);
    EXPECT_FLOAT_EQ(World::pen["GeneralPen::DeepDegree"], 0.001f);

    World::options["RLToVaryTransparencySensitivity"] = 1000;
    sensor.Move(5, 0, 0);
    Frame(1.0);
    EXPECT_FLOAT_EQ(World::pen["GeneralPen::ColorOpacity"], 8);
    EXPECT_EQ(World::texts.back(), "COLOR_OPACITY : 800");
    sensor.Move(-5, 0, 0);
    Frame(1.0);
    EXPECT_FLOAT_EQ(World::pen["GeneralPen::ColorOpacity"], 0);

    // Rotation wraps from just below 2 pi to just above 0.
    sensor.Move(0, 0, 0);
    World::pen["GeneralPen::PenRotation"] = 6.28f;
    sensor.Rotate(0, 1, 0);
    Frame(0.1);  // + 1 * 0.5 * 0.005 * 5 = 0.0125
    // 6.28 + 0.0125 = 6.2925, and taking off one full turn leaves about 0.0093. The angle wraps
    // around where the other values stop at a limit.
    EXPECT_NEAR(World::pen["GeneralPen::PenRotation"], 6.28f + 0.0125f - 6.2831855f, 1e-4);

    // Radius grows by the exponential; specular stays within 0..1.
    sensor.Rotate(0, 0, 0);
    sensor.Move(0, 0, 1);
    Frame(0.1);
    // Multiplying by exp(0.005) gives about 5.025. The growth is relative to the radius, so a
    // large pen changes by more than a small one in the same time.
    EXPECT_NEAR(World::pen["GeneralPen::PenRadius"], 5 * std::exp(1 * 0.005f * 0.5f * 2), 1e-4);
    sensor.Move(0, 0, 0);
    // The value starts at 1, and this strong roll has to leave it at that upper limit.
    sensor.Rotate(0, 0, -50);
    World::options["RollToVarySpecularSensitivity"] = 100;
    Frame(1.0);
    EXPECT_FLOAT_EQ(World::pen["GeneralPen::SpecularDegree"], 1);
}

// Starting without a device must still load the navigation plug-ins and fill the key list, which
// needs its names even with no puck attached.
TEST(Mouse3DStart, NoDriverOrGuardFileMeansNoDevice) {
    testing_support::RecordingHooks recorder;
    app_testing::ScopedInputHooks scope;
    // Static, so the captureless hook can count; the same holds for polled below.
    static int loaded = 0;
    app::input_hooks::Get().loadNavPlugins = [] { ++loaded; };
    app::Init3DMouse();
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(app::Is3DMouseAvailable());
    Enumerator* keys = EnumeratorRegistry::GetOrCreate("M3D_KEYS");
    ASSERT_EQ(keys->GetCount(), 3);
    EXPECT_STREQ(keys->GetName(0), "None");
    EXPECT_STREQ(keys->GetName(2), "Key 2");
    static int polled = 0;
    app::input_hooks::Get().pollNavPlugins = [] { ++polled; };
    // With no device this must not stop early, since the plug-ins depend on being polled from
    // here.
    app::Process3DMouse();  // only the plug-ins
    EXPECT_EQ(polled, 1);
}

}  // namespace
