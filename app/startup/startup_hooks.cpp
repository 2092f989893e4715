#include "app/startup/startup_hooks.h"

namespace app {

namespace {

constexpr uint32_t kGuard0 = 0x123abc76u;
constexpr uint32_t kGuard1 = 0xabfc9863u;
constexpr uint32_t kGuard2 = 0xfed123a6u;

// Zero-initialised storage: valid before any constructor of the process runs.
struct HookRegistry {
    uint32_t guard[3];
    int32_t count;
    int32_t keys[kMaxHooks];
    void (*functions[kMaxHooks])();
};

HookRegistry registry;

bool AllGuardsHold() {
    return registry.guard[0] == kGuard0 && registry.guard[1] == kGuard1 && registry.guard[2] == kGuard2;
}

}  // namespace

HookToken& HookToken::Register(void (*function)(), int32_t key) {
    if (!AllGuardsHold()) {
        registry.guard[0] = kGuard0;
        registry.guard[1] = kGuard1;
        registry.guard[2] = kGuard2;
        registry.count = 0;
    }
    if (registry.count < kMaxHooks) {
        registry.keys[registry.count] = key;
        registry.functions[registry.count] = function;
        slot = registry.count;
        ++registry.count;
    }
    return *this;
}

void RunHooks(int32_t key) {
    if (!AllGuardsHold()) return;
    for (int i = 0; i < registry.count; ++i)
        if (registry.keys[i] == key && registry.functions[i]) registry.functions[i]();
}

}  // namespace app
