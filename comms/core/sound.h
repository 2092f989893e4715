#pragma once
// The sound device slot and its forwarders, and the tablet refresh hook.
//
// No sound device is created in this program: the slot stays empty and every
// forwarder answers as for a missing device (LoadSound gives -1, and so on).

#include <cstdint>

#include "comms/core/math.h"

namespace comms {

struct cSoundInfo {
    int32_t channels = 0;
    int32_t frequency = 0;
    int32_t bits = 0;
    int32_t duration = 0;
};

// What a sound device would implement behind the forwarders.
class cSoundDevice {
public:
    virtual ~cSoundDevice() = default;
    virtual void Close() = 0;
    virtual int LoadSound(const char* name) = 0;
    virtual int PlaySound(int sound, float volume, const cVec3& position, float pitch, uint8_t option1,
                          uint8_t option2, uint8_t option3) = 0;
    virtual void StopSound(int playing) = 0;
    virtual cSoundInfo GetSoundInfo(int sound) = 0;
    virtual void SetListener(const cVec3& position, const cVec3& orientation) = 0;
    virtual void SetVolume(float volume, float second) = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void Reload() = 0;
};

// The one device slot (empty in this program).
cSoundDevice*& SoundDeviceSlot();

bool OpenSoundDevice();
void CloseSoundDevice();
int LoadSound(const char* name);
int PlaySound(int sound, float volume, const cVec3& position, float pitch, uint8_t option1, uint8_t option2,
              uint8_t option3);
void StopSound(int playing);
cSoundInfo GetSoundInfo(int sound);
void SetSoundListener(const cVec3& position, const cVec3& orientation);
// The volume is multiplied by 0 while the engine setting Mute is on.
void SetSoundVolume(float volume, float second);
void SetSoundPaused(bool paused);
void ReloadSounds();
const cVec3& GetSoundListener();

// Called every frame and during long operations; no tablet entry points are
// bound here, so it does nothing.
void cWinMain_TabletRefresh();
// The pen state of the application's pen input; null out pointers are skipped,
// and without a pen input the outputs stay as they are.
void GetPenState(int* pressure, bool* touching, bool* inverted);

}  // namespace comms
