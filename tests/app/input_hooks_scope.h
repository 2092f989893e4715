#pragma once
// Saves the application's input hook table and restores it at scope end.

#include "app/input_hooks.h"

namespace app_testing {

class ScopedInputHooks {
public:
    ScopedInputHooks() : saved_(app::input_hooks::Get()) { app::input_hooks::Get() = {}; }
    ~ScopedInputHooks() { app::input_hooks::Get() = saved_; }
    ScopedInputHooks(const ScopedInputHooks&) = delete;
    ScopedInputHooks& operator=(const ScopedInputHooks&) = delete;

private:
    app::input_hooks::Table saved_;
};

}  // namespace app_testing
