#pragma once
// One-byte spin lock for short critical sections (queue push and pop, pool
// bookkeeping). Not re-entrant.

#include <atomic>
#include <cstdint>

#include <immintrin.h>
#include <sched.h>

namespace SpinLock {

// Byte compare-and-exchange: stores `value` when the byte equals `expected`;
// returns the byte as it was.
inline uint8_t CompareExchange(std::atomic<uint8_t>* byte, uint8_t value, uint8_t expected) {
    uint8_t old = expected;
    byte->compare_exchange_strong(old, value, std::memory_order_acquire, std::memory_order_relaxed);
    return old;
}

// Executes the processor's pause instruction n times.
inline void Pause(int n) {
    for (int i = 0; i < n; ++i) _mm_pause();
}

// Returns once this thread has changed the byte from 0 to 1. Waits with 1, 2, 4,
// 8 and 16 pauses, then yields the processor before every further try.
inline void Lock(std::atomic<uint8_t>* byte) {
    int backoff = 1;
    while (CompareExchange(byte, 1, 0) != 0) {
        if (backoff <= 16) {
            Pause(backoff);
            backoff *= 2;
        } else {
            sched_yield();
        }
    }
}

// Scope guard: stores the saved byte (0) into the lock on scope exit. Code that
// leaves the section early stores 0 itself and calls Release().
class Unlock {
public:
    explicit Unlock(std::atomic<uint8_t>* byte) : byte_(byte) {}
    Unlock(const Unlock&) = delete;
    Unlock& operator=(const Unlock&) = delete;
    ~Unlock() {
        if (byte_) byte_->store(value_, std::memory_order_release);
    }
    void Release() { byte_ = nullptr; }

private:
    std::atomic<uint8_t>* byte_;
    uint8_t value_ = 0;
};

// Lock and guard in one.
class Scoped {
public:
    explicit Scoped(std::atomic<uint8_t>* byte) : guard_((Lock(byte), byte)) {}

private:
    Unlock guard_;
};

}  // namespace SpinLock
