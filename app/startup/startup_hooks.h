#pragma once
// Start-up hooks: static initialisers register functions under a key; the
// start-up runs every hook of a key at a fixed point.
//
// Keys: 0 runs at the start of the start-up sequence (no hooks so far);
// 1 runs right after the built-in clay extensions are created, and its hook
// is the creator of the fit extension.

#include <cstdint>

namespace app {

constexpr int kMaxHooks = 2048;
constexpr int kHookStartup = 0;
constexpr int kHookExtensions = 1;

class HookToken {
public:
    int32_t slot = -1;  // the slot index of the registered hook

    // Enters a hook; called from static initialisers, so the registry checks
    // its guard words instead of relying on construction order. A
    // registration beyond kMaxHooks is dropped.
    HookToken& Register(void (*function)(), int32_t key);
};

// Runs every hook registered under key, in registration order.
void RunHooks(int32_t key);

}  // namespace app
