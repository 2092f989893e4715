#include "comms/core/sound.h"

#include <gtest/gtest.h>

#include "ClassEngine/hooks.h"

namespace {

TEST(SoundHooks, WithoutADeviceEveryForwarderAnswersNothing) {
    ASSERT_EQ(comms::SoundDeviceSlot(), nullptr);
    EXPECT_FALSE(comms::OpenSoundDevice());
    EXPECT_EQ(comms::LoadSound("Sounds/click.wav"), -1);
    EXPECT_EQ(comms::PlaySound(0, 1.0f, comms::cVec3(0, 0, 0), 1.0f, 0, 0, 0), -1);
    const comms::cSoundInfo info = comms::GetSoundInfo(0);
    EXPECT_EQ(info.channels, 0);
    EXPECT_EQ(info.frequency, 0);
    EXPECT_EQ(info.bits, 0);
    EXPECT_EQ(info.duration, 0);
    comms::SetSoundListener(comms::cVec3(1, 2, 3), comms::cVec3(0, 0, 1));
    EXPECT_EQ(comms::GetSoundListener().x, 0);  // only kept with a device
    comms::SetSoundVolume(1.0f, 1.0f);
    comms::SetSoundPaused(true);
    comms::StopSound(0);
    comms::ReloadSounds();
    comms::CloseSoundDevice();
    comms::cWinMain_TabletRefresh();
}

class FakeSound : public comms::cSoundDevice {
public:
    static inline float volume = -1;
    static inline bool closed = false;
    void Close() override { closed = true; }
    int LoadSound(const char*) override { return 7; }
    int PlaySound(int, float, const comms::cVec3&, float, uint8_t, uint8_t, uint8_t) override { return 3; }
    void StopSound(int) override {}
    comms::cSoundInfo GetSoundInfo(int) override { return {2, 44100, 16, 1000}; }
    void SetListener(const comms::cVec3&, const comms::cVec3&) override {}
    void SetVolume(float v, float) override { volume = v; }
    void SetPaused(bool) override {}
    void Reload() override {}
};

TEST(SoundHooks, ADeviceInTheSlotIsMutedBySettings) {
    comms::SoundDeviceSlot() = new FakeSound;
    EXPECT_EQ(comms::LoadSound("a"), 7);
    comms::SetSoundVolume(0.8f, 1.0f);
    EXPECT_FLOAT_EQ(FakeSound::volume, 0.8f);
    hooks::Get().engineSettings = [](hooks::EngineSettings* s) { s->mute = true; };
    comms::SetSoundVolume(0.8f, 1.0f);
    EXPECT_FLOAT_EQ(FakeSound::volume, 0.0f);
    hooks::Get().engineSettings = nullptr;
    comms::SetSoundListener(comms::cVec3(1, 2, 3), comms::cVec3(0, 0, 1));
    EXPECT_EQ(comms::GetSoundListener().z, 3);
    comms::CloseSoundDevice();
    EXPECT_TRUE(FakeSound::closed);
    EXPECT_EQ(comms::SoundDeviceSlot(), nullptr);
}

TEST(PenState, ForwardsToThePenInputAndSkipsNullOutputs) {
    int pressure = -7;
    bool touching = true, inverted = true;
    comms::GetPenState(&pressure, &touching, &inverted);  // no pen input: untouched
    EXPECT_EQ(pressure, -7);
    EXPECT_TRUE(touching);
    hooks::Get().getPenState = [](int* p, bool* t, bool* i) {
        if (p) *p = 325;
        if (t) *t = true;
        if (i) *i = false;
    };
    comms::GetPenState(&pressure, nullptr, &inverted);
    EXPECT_EQ(pressure, 325);
    EXPECT_FALSE(inverted);
    hooks::Get().getPenState = nullptr;
}

}  // namespace
