#pragma once
// Thin wrappers over the platform's threads and mutexes.
//
// Handles live in caller-owned slots of one pointer-sized value, 0 = none.
// Failures are not reported: a thread that cannot be started leaves 0.

#include <cstdint>

namespace comms {

using ThreadFunction = uint32_t (*)(void* parameter);
using ThreadHandle = void*;
using MutexHandle = void*;

// Starts the thread; with timeCritical it asks for the highest real-time
// priority, which the system may refuse (the thread then runs at normal priority).
ThreadHandle ThreadStart(ThreadFunction function, void* parameter, bool timeCritical);
// Waits for the thread to end, frees the handle and zeroes the slot.
void ThreadJoin(ThreadHandle* slot);
// Stops the thread at its next cancellation point, frees the handle, zeroes the slot.
void ThreadKill(ThreadHandle* slot);
void SleepMs(int milliseconds);
// Number of processors, at least 1; read once and cached.
int GetCpuCount();

// A mutex that its owner may lock again (recursive, like a Windows mutex).
void MutexCreate(MutexHandle* slot);
void MutexLock(MutexHandle* slot);
void MutexUnlock(MutexHandle* slot);
// Frees the mutex and zeroes the slot.
void MutexClose(MutexHandle* slot);
// Frees the mutex and leaves the slot as it is.
void MutexFree(MutexHandle* slot);

}  // namespace comms
