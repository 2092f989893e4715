#include "app/startup.h"

#include "ClassEngine/hooks.h"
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
}

}  // namespace app
