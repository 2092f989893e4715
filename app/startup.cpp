#include "app/startup.h"

#include "ClassEngine/hooks.h"
#include "app/app_flags.h"
#include "app/callstack.h"
#include "app/crash.h"
#include "app/droptarget.h"
#include "app/memory.h"
#include "app/pentablet.h"

namespace app {

namespace {
void ReportAssertionSlot(const char* file, int line, const char* expr) { ReportAssertion(file, line, expr); }
}  // namespace

void InstallAppHooks() {
    SetMainThread();
    hooks::Table& t = hooks::Get();
    t.reportAssertion = ReportAssertionSlot;
    t.installCrashFilter = InstallCrashFilter;
    InstallPenHooks();
    InstallDropTargetHooks();
    // The modal loop ends the process once the exit is confirmed.
    if (!t.appQuitFlag) t.appQuitFlag = [] { return Flags().quitRequest; };
}

}  // namespace app
