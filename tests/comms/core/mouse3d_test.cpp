#include "comms/core/mouse3d.h"

#include <gtest/gtest.h>

#include "tests/support/recording_hooks.h"

namespace {

using comms::HRESULT;

constexpr HRESULT kFail = HRESULT(0x80004005u);

// Counts references; the test checks that every fetched object is released.
template <class Base>
class Counted : public Base {
public:
    int refs = 1;
    uint32_t AddRef() override { return uint32_t(++refs); }
    uint32_t Release() override { return uint32_t(--refs); }
};

class FakeAngleAxis : public Counted<comms::cMouse3DAngleAxis> {
public:
    double x = 0, y = 0, z = 0, angle = 0;
    HRESULT failAngle = 0;
    HRESULT GetX(double* o) override { return *o = x, 0; }
    HRESULT GetY(double* o) override { return *o = y, 0; }
    HRESULT GetZ(double* o) override { return *o = z, 0; }
    HRESULT GetAngle(double* o) override { return *o = angle, failAngle; }
};

class FakeVector : public Counted<comms::cMouse3DVector> {
public:
    double x = 0, y = 0, z = 0;
    HRESULT GetX(double* o) override { return *o = x, 0; }
    HRESULT GetY(double* o) override { return *o = y, 0; }
    HRESULT GetZ(double* o) override { return *o = z, 0; }
};

class FakeSensor : public Counted<comms::cMouse3DSensor> {
public:
    FakeAngleAxis* rotation = nullptr;
    FakeVector* translation = nullptr;
    HRESULT result = 0;
    HRESULT GetTranslation(comms::cMouse3DVector** out) override {
        if (translation) translation->AddRef();
        *out = translation;
        return result;
    }
    HRESULT GetRotation(comms::cMouse3DAngleAxis** out) override {
        if (rotation) rotation->AddRef();
        *out = rotation;
        return result;
    }
};

class FakeKeyboard : public Counted<comms::cMouse3DKeyboard> {
public:
    comms::VARIANT_BOOL answer = 0;
    HRESULT result = 0;
    HRESULT IsKeyDown(int32_t, comms::VARIANT_BOOL* down) override { return *down = answer, result; }
};

class Mouse3D : public ::testing::Test {
protected:
    void Connect() {
        comms::Mouse3D_Sensor = &sensor;
        comms::Mouse3D_Keyboard = &keyboard;
    }
    void TearDown() override {
        comms::Mouse3D_Sensor = nullptr;
        comms::Mouse3D_Keyboard = nullptr;
    }
    testing_support::RecordingHooks recorder;
    FakeSensor sensor;
    FakeKeyboard keyboard;
    FakeAngleAxis rotation;
    FakeVector translation;
};

TEST_F(Mouse3D, NoDeviceGivesTheDefaults) {
    EXPECT_FALSE(comms::Mouse3D_IsPresent());
    EXPECT_FALSE(comms::Mouse3D_IsKeyDown(1));
    comms::cVec4 r = comms::Mouse3D_GetRotation();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.w, 0);
    comms::cVec3 t = comms::Mouse3D_GetTranslation();
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.z, 0);
}

TEST_F(Mouse3D, RotationTranslationAndKeysFromTheDevice) {
    Connect();
    EXPECT_TRUE(comms::Mouse3D_IsPresent());
    // A sensor without a rotation object: the no-device answer although present.
    EXPECT_EQ(comms::Mouse3D_GetRotation().w, 0);

    sensor.rotation = &rotation;
    rotation.z = 1;
    rotation.angle = 2;
    comms::cVec4 r = comms::Mouse3D_GetRotation();
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.z, 2);
    EXPECT_EQ(r.w, 1);
    rotation.angle = 0;  // at rest: (0, 0, 0, 1), not the default
    EXPECT_EQ(comms::Mouse3D_GetRotation().w, 1);
    EXPECT_EQ(rotation.refs, 1);

    sensor.translation = &translation;
    translation.x = 1.5, translation.y = -2, translation.z = 3;
    comms::cVec3 t = comms::Mouse3D_GetTranslation();
    EXPECT_EQ(t.x, 1.5f);
    EXPECT_EQ(t.y, -2);
    EXPECT_EQ(t.z, 3);
    EXPECT_EQ(translation.refs, 1);

    for (comms::VARIANT_BOOL answer : {comms::VARIANT_BOOL(-1), comms::VARIANT_BOOL(1)}) {
        keyboard.answer = answer;
        EXPECT_TRUE(comms::Mouse3D_IsKeyDown(1));
    }
    keyboard.answer = 0;
    EXPECT_FALSE(comms::Mouse3D_IsKeyDown(1));
    EXPECT_TRUE(recorder.logLines.empty());
}

TEST_F(Mouse3D, FailedCallMeansTheDeviceIsGone) {
    Connect();
    sensor.rotation = &rotation;
    rotation.failAngle = kFail;
    EXPECT_EQ(comms::Mouse3D_GetRotation().w, 0);
    EXPECT_EQ(rotation.refs, 1);   // the fetched object was released
    EXPECT_EQ(sensor.refs, 0);     // the device references were dropped
    EXPECT_EQ(keyboard.refs, 0);
    EXPECT_FALSE(comms::Mouse3D_IsPresent());
    EXPECT_EQ(comms::Mouse3D_Keyboard, nullptr);
    EXPECT_FALSE(comms::Mouse3D_IsKeyDown(1));
    EXPECT_EQ(comms::Mouse3D_GetTranslation().x, 0);
    ASSERT_EQ(recorder.logLines.size(), 1u);
    EXPECT_TRUE(recorder.Logged("{1EF2BAFF-54E9-4706-9F61-078F7134FD35}"));
}

TEST_F(Mouse3D, FailedKeyOrPropertyCall) {
    Connect();
    keyboard.result = kFail;
    keyboard.answer = -1;
    EXPECT_FALSE(comms::Mouse3D_IsKeyDown(3));
    EXPECT_FALSE(comms::Mouse3D_IsPresent());
    EXPECT_TRUE(recorder.Logged("{D6F968E7-2993-48D7-AF24-8B602D925B2C}"));

    sensor.refs = keyboard.refs = 1;
    keyboard.result = 0;
    Connect();
    sensor.result = kFail;
    sensor.translation = &translation;
    EXPECT_EQ(comms::Mouse3D_GetTranslation().y, 0);
    EXPECT_EQ(translation.refs, 1);
    EXPECT_EQ(comms::Mouse3D_Sensor, nullptr);
    EXPECT_EQ(recorder.logLines.size(), 2u);
}

}  // namespace
