#pragma once
// Saves the dialog hook table and restores it at scope end.

#include "app/dialog_hooks.h"

namespace app_testing {

class ScopedDialogHooks {
public:
    ScopedDialogHooks() : saved_(app::dialog_hooks::Get()) { app::dialog_hooks::Get() = {}; }
    ~ScopedDialogHooks() { app::dialog_hooks::Get() = saved_; }
    ScopedDialogHooks(const ScopedDialogHooks&) = delete;
    ScopedDialogHooks& operator=(const ScopedDialogHooks&) = delete;

private:
    app::dialog_hooks::Table saved_;
};

}  // namespace app_testing
