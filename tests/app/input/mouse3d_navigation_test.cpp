/*
 * Tests how the 3D mouse steers the camera and, in tweak mode, changes the general pen. A
 * simulated puck and keyboard are installed as the device and a fake clock supplies the time, so a
 * frame means advancing the clock and calling Process3DMouse. Camera tests repeat the expected
 * operations on a second viewer and compare the two. Most tests first call Settle, because the
 * first twenty readings define the puck's rest position and a push made during them would be taken
 * as rest.
 */
#include "app/input/mouse3d_navigation.h"

#include <gtest/gtest.h>

#include "ui/options/hot_keys.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "comms/core/mouse3d.h"
#include "comms/core/timer.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"
#include "tests/support/recording_hooks.h"

namespace {

using comms::HRESULT;

// A puck at a fixed position: axis times angle (angle 1) and translation.
class Sensor : public comms::cMouse3DSensor {
public:
    // Reference counts are constant because the object is a member of Sensor and dies with it. The
    // getters use the comma operator: they store the value, then return 0 for success.
    struct Rot : comms::cMouse3DAngleAxis {
        double x = 0, y = 0, z = 0, angle = 0;
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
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
    // With the angle fixed at 1, axis times angle is just (x, y, z), so tests can give the
    // rotation directly.
    void Rotate(double x, double y, double z) { rot.x = x, rot.y = y, rot.z = z, rot.angle = 1; }
    void Move(double x, double y, double z) { vec.x = x, vec.y = y, vec.z = z; }
};

class Keyboard : public comms::cMouse3DKeyboard {
public:
    std::map<int, bool> down;
    // A negative value makes the call fail; the key state is written regardless, so a caller has
    // to look at the result.
    HRESULT result = 0;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // A COM boolean is -1 for true. Asking for a key that was never set inserts it into the map as
    // up.
    HRESULT IsKeyDown(int32_t key, comms::VARIANT_BOOL* out) override {
        *out = down[key] ? -1 : 0;
        return result;
    }
};

// Seconds, advanced only by SetUp and Frame, so the elapsed time of each step is exact.
double g_now = 0;
double Now() { return g_now; }

// The 3D mouse steers the real current camera (an orbiting viewer, 800
// pixels wide) and changes the general pen's values in the options; the
// options it reads are the real ones. Each test starts from their values at
// start-up. No navigation plug-in is loaded and no renderer runs, so the
// overlay draws nothing; what the tweak display shows is read from its
// record.
class Mouse3DNav : public ::testing::Test {
protected:
    void SetUp() override {
        // No widget of an earlier test takes the tweak key, and no frame of
        // an earlier test's renderer is open: these run without a renderer.
        ui::SetHotKeyRoutingTarget(nullptr);
        comms::cRender::SetInFrame(false);
        g_now = 10.0;
        comms::SetTimeSource(Now);
        app::Reset3DMouseState();
        Enumerator* keys = EnumeratorRegistry::GetOrCreate("M3D_KEYS");
        // The list is shared by the whole program, so it is rebuilt with "None" at 0 and two real
        // keys at 1 and 2.
        keys->Clear();
        keys->AddName("None");
        keys->AddName("Key 1");
        keys->AddName("Key 2");
        // These point into the fixture, so TearDown has to clear them before the members are
        // destroyed.
        comms::Mouse3D_Sensor = &sensor;
        comms::Mouse3D_Keyboard = &keyboard;
        savedPen = ui::opt::GeneralPen;
        savedActivation = ui::opt::M3D_ActivationKey;
        savedYAxis = ui::opt::RotateAroundYAxis, savedNoRoll = ui::opt::DisableRoll;
        // Saves each value before setting it to 1; a factor of 1 drops out of the sums the tests
        // compare with.
        for (float* o : Sensitivities()) savedSensitivities.push_back(*o), *o = 1.0f;
        ui::opt::GeneralPen.PenRadius = 5, ui::opt::GeneralPen.DeepDegree = 0.5f;
        ui::opt::GeneralPen.ColorOpacity = 1, ui::opt::GeneralPen.PenRotation = 0;
        ui::opt::GeneralPen.Falloff = 0.5f, ui::opt::GeneralPen.FocalShift = 0;
        ui::opt::GeneralPen.SpecularDegree = 1;
        ui::opt::M3D_ActivationKey = 1;
        ui::opt::RotateAroundYAxis = ui::opt::DisableRoll = false;
        // Both viewers start identical, so any later difference comes from the motion under test.
        for (comms::cFreeViewer* v : {&camera, &expected}) {
            v->params.viewport[2] = 800;
            v->UpdateCamera();
        }
        comms::cRender::SetCurrentCamera(&camera);
    }
    void TearDown() override {
        comms::cRender::SetCurrentCamera(nullptr);
        comms::Mouse3D_Sensor = nullptr;
        comms::Mouse3D_Keyboard = nullptr;
        comms::SetTimeSource(nullptr);
        app::Reset3DMouseState();
        ui::opt::GeneralPen = savedPen;
        ui::opt::M3D_ActivationKey = savedActivation;
        ui::opt::RotateAroundYAxis = savedYAxis, ui::opt::DisableRoll = savedNoRoll;
        // Relies on Sensitivities() listing the options in the same order as when they were saved.
        for (size_t i = 0; i < Sensitivities().size(); ++i) *Sensitivities()[i] = savedSensitivities[i];
    }
    static std::vector<float*> Sensitivities() {
        using namespace ui::opt;
        return {&MovementSensitivity,         &ZoomModulator,
                &PanUDModulator,              &PanRLModulator,
                &RotationSensitivity,         &SpinModulator,
                &TiltModulator,               &RollModulator,
                &ZoomToVaryRadiusSensitivity, &UpDonToVaryDepthSensitivity,
                &RLToVaryTransparencySensitivity, &SpinToVaryRotationSensitivity,
                &TiltToVaryFocalShiftSensitivity, &RollToVarySpecularSensitivity};
    }
    // Takes the 20 rest readings with the puck where it is now.
    void Settle() {
        // 20 readings of 10 ms each. Call it with the puck at its intended rest position, before
        // the push to be tested.
        for (int i = 0; i < 20; ++i) Frame(0.01);
    }
    void Frame(double seconds) {
        // The clock goes first, because the motion is scaled by the time since the previous call.
        g_now += seconds;
        app::Process3DMouse();
    }
    // Press and release each need a frame of their own, since the tweak state changes on both.
    void Click(int key) {
        keyboard.down[key] = true;
        Frame(0.01);
        keyboard.down[key] = false;
        Frame(0.01);
    }
    // The camera moved just as the same operations on the expected viewer.
    void ExpectCameraAsExpected() {
        EXPECT_NEAR(camera.centre.x, expected.centre.x, 1e-4);
        EXPECT_NEAR(camera.centre.y, expected.centre.y, 1e-4);
        EXPECT_NEAR(camera.centre.z, expected.centre.z, 1e-4);
        EXPECT_NEAR(camera.distance, expected.distance, 1e-4);
        EXPECT_NEAR(camera.orthoScale, expected.orthoScale, 1e-6);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.forward[i], expected.forward[i], 1e-5) << i;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(camera.up[i], expected.up[i], 1e-5) << i;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    testing_support::RecordingHooks recorder;
    Sensor sensor;
    Keyboard keyboard;
    // Only camera is made current; expected is moved by the tests themselves.
    comms::cFreeViewer camera, expected;
    ui::opt::GeneralPenOptions savedPen;
    int savedActivation = 1;
    bool savedYAxis = false, savedNoRoll = false;
    std::vector<float> savedSensitivities;
};

TEST_F(Mouse3DNav, RestOffsetsFromTheFirstTwentyReadingsAndDeadZones) {
    sensor.Move(0.2, 0.1, 5);  // held off-centre at start
    sensor.Rotate(0.3, 0, 0);
    Settle();
    Frame(0.01);
    ExpectCameraAsExpected();  // no drift afterwards
    // Within the dead zones after the offset: no motion.
    sensor.Move(0.2 + 0.25, 0.1, 5);
    sensor.Rotate(0.3 + 0.4, 0, 0);
    // The getters read the puck at once, without a frame. Offsets of 0.25 in translation and 0.4
    // in rotation from rest come back as exactly zero.
    EXPECT_EQ(app::Get3DMouseTranslation().Length(), 0.0f);
    EXPECT_EQ(app::Get3DMouseRotation().x, 0.0f);
    Frame(0.01);
    ExpectCameraAsExpected();
    // The rest value 5 is subtracted, leaving 1 along z.
    sensor.Move(0.2, 0.1, 5 + 1);
    comms::cVec3 t = app::Get3DMouseTranslation();
    EXPECT_NEAR(t.z, 1, 1e-5);
}

TEST_F(Mouse3DNav, PerspectiveTranslationMovesTheCamera) {
    Settle();
    sensor.Move(0, 0, 2);  // push forward
    ui::opt::MovementSensitivity = 2;
    ui::opt::ZoomModulator = 3;
    // Puck 2 times sensitivity 2 gives 4 along the view direction; then the z component alone
    // takes the zoom factor 3.
    comms::cVec3 m = camera.forward * (2.0f * 2.0f);
    m.z *= 3;
    Frame(0.1);  // 100 ms: s = 0.005
    // The step is 0.005 * 512 = 2.56 times that vector.
    expected.ApplyTransform(comms::cMat4::Translation(m * (0.005f * 512)));
    ExpectCameraAsExpected();
    // The comparison alone would also pass if neither viewer had moved.
    EXPECT_GT((camera.centre - comms::cVec3(0, 0, 0)).Length(), 1.0f);
}

// With an orthographic camera the push along z becomes a zoom and the other two axes a pan. After
// 0.1 s the factor is 0.5, so a push of (1, 0.5, 2) gives a dolly of 1 and a pan of (0.5, 0.25).
TEST_F(Mouse3DNav, OrthographicCameraZoomsAndPans) {
    Settle();
    camera.SetOrtho(0);
    expected.SetOrtho(0);
    sensor.Move(1, 0.5, 2);
    Frame(0.1);
    expected.Dolly(comms::cVec2(2 * 0.5f, 0));
    expected.Pan(comms::cVec2(1 * 0.5f, 0.5f * 0.5f));
    ExpectCameraAsExpected();
    EXPECT_NE(camera.orthoScale, comms::cFreeViewer().orthoScale);
}

TEST_F(Mouse3DNav, OrbitAroundTheYAxis) {
    Settle();
    ui::opt::RotateAroundYAxis = true;
    sensor.Rotate(0, 2, 0);
    Frame(0.1);
    // 2 * 0.005 * 64 = 0.64, with the sign turned when the camera is upside down, that is when
    // up.y is not positive.
    const float yaw = 2 * 0.005f * 64 * (expected.up.y > 0 ? 1 : -1);
    expected.Orbit(comms::cVec2(yaw, 0));
    expected.Roll(comms::cVec2(0, 0));
    ExpectCameraAsExpected();
    ui::opt::DisableRoll = true;
    // The expected viewer gets no operation for this frame, so the roll must leave the camera
    // where it was.
    sensor.Rotate(0, 0, 2);
    Frame(0.1);  // only a roll: disabled
    ExpectCameraAsExpected();
}

// The state steps on each edge of the activation key: 0 is off, 1 pressed to enter, 2 tweaking, 3
// pressed to leave, then 0 again. Of the two keys, the one that is not the activation key sends
// the camera home.
TEST_F(Mouse3DNav, TweakStateMachineAndActivationKeys) {
    Settle();
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    keyboard.down[1] = true;
    Frame(0.01);
    EXPECT_EQ(app::Get3DMouseTweakState(), 1);
    keyboard.down[1] = false;
    Frame(0.01);
    EXPECT_EQ(app::Get3DMouseTweakState(), 2);
    keyboard.down[1] = true;
    Frame(0.01);
    EXPECT_EQ(app::Get3DMouseTweakState(), 3);
    keyboard.down[1] = false;
    Frame(0.01);
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    // Key 2 sends the camera home while key 1 activates.
    camera.distance = 5;
    camera.UpdateFromOrbit();
    Click(2);
    // The home key must not disturb the tweak state, which stays 0.
    EXPECT_EQ(camera.distance, camera.homeDistance);
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    // Activation key 2: key 1 resets the camera, key 2 toggles.
    ui::opt::M3D_ActivationKey = 2;
    camera.distance = 5;
    Click(1);
    EXPECT_EQ(camera.distance, camera.homeDistance);
    Click(2);
    // A full click runs through 1 and ends in 2; the next one runs through 3 and ends in 0.
    EXPECT_EQ(app::Get3DMouseTweakState(), 2);
    Click(2);
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    // Activation key 0: tweak mode never starts, and no key resets.
    ui::opt::M3D_ActivationKey = 0;
    camera.distance = 5;
    Click(1);
    Click(2);
    EXPECT_EQ(app::Get3DMouseTweakState(), 0);
    EXPECT_EQ(camera.distance, 5);
}

TEST_F(Mouse3DNav, KeyQueriesOutsideTheKeyListOrFailingAreUp) {
    // Both are down on the device but lie outside the valid range of 1 to 2, so they must read as
    // up.
    keyboard.down[0] = keyboard.down[3] = true;
    EXPECT_FALSE(app::Is3DMouseKeyDown(0));
    EXPECT_FALSE(app::Is3DMouseKeyDown(3));
    EXPECT_EQ(app::Get3DMouseKeyCount(), 2);
    keyboard.down[1] = true;
    EXPECT_TRUE(app::Is3DMouseKeyDown(1));
    // The cast turns the code into a negative HRESULT, which means failure. One failing call is
    // enough to make the device unavailable.
    keyboard.result = HRESULT(0x80004005u);  // a failing device call: key up, device gone
    EXPECT_FALSE(app::Is3DMouseKeyDown(1));
    EXPECT_FALSE(app::Is3DMouseAvailable());
    Frame(0.01);  // nothing to do without a device
}

TEST_F(Mouse3DNav, TweakAtRestShowsTheDevicePictureAndChangesNothing) {
    Settle();
    Click(1);
    ASSERT_EQ(app::Get3DMouseTweakState(), 2);
    Frame(0.1);
    const app::TweakDisplay& shown = app::Get3DMouseTweakDisplay();
    EXPECT_EQ(shown.picture, "textures\\SpaceMouse.dds");
    // Half the view width of 800 less 64, so x = 336.
    EXPECT_FLOAT_EQ(shown.x, 800 / 2 - 64);
    EXPECT_FLOAT_EQ(shown.y, 78);
    EXPECT_EQ(shown.text, "");
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.PenRadius, 5);
}

TEST_F(Mouse3DNav, TweakLimits) {
    // A reference to the live record, taken once before any frame; it shows the values of the
    // latest frame each time it is read.
    const app::TweakDisplay& shown = app::Get3DMouseTweakDisplay();
    auto label = [](const char* key, const char* value) { return std::string(ui::GetLocalizedText(key)) + value; };
    Settle();
    Click(1);
    // The huge sensitivity makes a single frame of one second overshoot, so the value lands
    // exactly on its limit.
    ui::opt::UpDonToVaryDepthSensitivity = 1000;
    sensor.Move(0, 5, 0);  // depth up, far
    Frame(1.0);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.DeepDegree, 4);
    EXPECT_EQ(shown.picture, "textures\\3D-Mouse-icons.dds");
    // Icon 1 in a strip of 80-pixel icons on a texture 512 wide, plus half a texel: 0.15625 +
    // 0.00098 = 0.1572.
    EXPECT_NEAR(shown.u0, 1 * 80.0f / 512 + 1.0f / 1024, 1e-6);
    // The text shows the value times 100, so the upper limit 4 reads 400.
    EXPECT_EQ(shown.text, label("PEN_DEPTH", " : 400"));
    sensor.Move(0, -5, 0);
    Frame(1.0);
    // The lower limit of the depth is 0.001 and not 0, unlike the opacity below.
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.DeepDegree, 0.001f);

    ui::opt::RLToVaryTransparencySensitivity = 1000;
    sensor.Move(5, 0, 0);
    Frame(1.0);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.ColorOpacity, 8);
    EXPECT_EQ(shown.text, label("COLOR_OPACITY", " : 800"));
    sensor.Move(-5, 0, 0);
    Frame(1.0);
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.ColorOpacity, 0);

    // Rotation wraps from just below 2 pi to just above 0.
    sensor.Move(0, 0, 0);
    // The sum 6.2925 passes 2 pi, about 6.2832, and must come out near 0.0093.
    ui::opt::GeneralPen.PenRotation = 6.28f;
    sensor.Rotate(0, 1, 0);
    Frame(0.1);  // + 1 * 0.5 * 0.005 * 5 = 0.0125
    EXPECT_NEAR(ui::opt::GeneralPen.PenRotation, 6.28f + 0.0125f - 6.2831855f, 1e-4);

    // Radius grows by the exponential; specular stays within 0..1.
    sensor.Rotate(0, 0, 0);
    // The rotation was zeroed first so that the push along z is the only input and just the radius
    // changes.
    sensor.Move(0, 0, 1);
    Frame(0.1);
    // The exponent is 0.005, so the radius goes from 5 to about 5.025.
    EXPECT_NEAR(ui::opt::GeneralPen.PenRadius, 5 * std::exp(1 * 0.005f * 0.5f * 2), 1e-4);
    sensor.Move(0, 0, 0);
    sensor.Rotate(0, 0, -50);
    ui::opt::RollToVarySpecularSensitivity = 100;
    Frame(1.0);
    // The value starts at 1, its upper limit, and must still be there after a violent roll.
    EXPECT_FLOAT_EQ(ui::opt::GeneralPen.SpecularDegree, 1);
}

// Uses no fixture, since Init3DMouse itself has to fill the key list. Even without a device the
// list gets "None" and two keys, so options that refer to a key still find its name.
TEST(Mouse3DStart, NoDriverOrGuardFileMeansNoDevice) {
    testing_support::RecordingHooks recorder;
    app::Init3DMouse();
    EXPECT_FALSE(app::Is3DMouseAvailable());
    Enumerator* keys = EnumeratorRegistry::GetOrCreate("M3D_KEYS");
    ASSERT_EQ(keys->GetCount(), 3);
    EXPECT_STREQ(keys->GetName(0), "None");
    EXPECT_STREQ(keys->GetName(2), "Key 2");
    app::Process3DMouse();  // only the plug-ins are polled (none is loaded)
}

}  // namespace
