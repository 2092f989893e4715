#include "app/startup/version_banner.h"

#include "app/startup/app_main.h"
#include "app/reports/crash.h"

namespace app {

std::string ComposeBanner(BuildRenderer renderer, bool cuda) {
    std::string banner = kVersionBanner;
    if (cuda) banner += "(CUDA)";
    banner += renderer == BuildRenderer::Direct3D ? "(DX)" : "(GL)";
    return banner;
}

namespace {
bool g_cudaBuild = false;
}  // namespace

bool BuildHasCudaPath() { return g_cudaBuild; }

void SetBuildBanner(BuildRenderer renderer, bool cuda) {
    g_cudaBuild = cuda;
    const std::string banner = ComposeBanner(renderer, cuda);
    SetBanner(banner.c_str(), banner.size());
    GetCrashSettings().banner = banner;
}

}  // namespace app
