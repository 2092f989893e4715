#include "comms/core/sound.h"

#include "ClassEngine/hooks.h"

namespace comms {

namespace {
cVec3 g_listener{0, 0, 0};
}

cSoundDevice*& SoundDeviceSlot() {
    static cSoundDevice* device = nullptr;
    return device;
}

bool OpenSoundDevice() {
    // No sound device exists on this platform.
    return SoundDeviceSlot() != nullptr;
}

void CloseSoundDevice() {
    cSoundDevice*& d = SoundDeviceSlot();
    if (!d) return;
    d->Close();
    delete d;
    d = nullptr;
}

int LoadSound(const char* name) {
    cSoundDevice* d = SoundDeviceSlot();
    return d ? d->LoadSound(name) : -1;
}

int PlaySound(int sound, float volume, const cVec3& position, float pitch, uint8_t option1, uint8_t option2,
              uint8_t option3) {
    cSoundDevice* d = SoundDeviceSlot();
    return d ? d->PlaySound(sound, volume, position, pitch, option1, option2, option3) : -1;
}

void StopSound(int playing) {
    if (cSoundDevice* d = SoundDeviceSlot()) d->StopSound(playing);
}

cSoundInfo GetSoundInfo(int sound) {
    cSoundDevice* d = SoundDeviceSlot();
    return d ? d->GetSoundInfo(sound) : cSoundInfo{};
}

void SetSoundListener(const cVec3& position, const cVec3& orientation) {
    cSoundDevice* d = SoundDeviceSlot();
    if (!d) return;
    g_listener = position;
    d->SetListener(position, orientation);
}

const cVec3& GetSoundListener() { return g_listener; }

void SetSoundVolume(float volume, float second) {
    cSoundDevice* d = SoundDeviceSlot();
    if (!d) return;
    d->SetVolume(volume * (hooks::GetEngineSettings().mute ? 0.0f : 1.0f), second);
}

void SetSoundPaused(bool paused) {
    if (cSoundDevice* d = SoundDeviceSlot()) d->SetPaused(paused);
}

void ReloadSounds() {
    if (cSoundDevice* d = SoundDeviceSlot()) d->Reload();
}

void cWinMain_TabletRefresh() {}

void GetPenState(int* pressure, bool* touching, bool* inverted) { hooks::GetPenState(pressure, touching, inverted); }

}  // namespace comms
