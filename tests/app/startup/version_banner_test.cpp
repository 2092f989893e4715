// The version banner of each of the four program builds.
#include <gtest/gtest.h>

#include <string>

#include "app/startup/app_main.h"
#include "app/startup/version_banner.h"
#include "app/reports/crash.h"

namespace {

TEST(BuildBanner, EachBuildNamesItsRendererAndCudaOnlyWhereBuiltIn) {
    const struct {
        const char* program;
        app::BuildRenderer renderer;
        bool cuda;
        const char* banner;
    } builds[] = {
        {"QuillomGLS", app::BuildRenderer::OpenGL, false, "QUILLOM 4.00.BETA12(GL)"},
        {"QuillomGLC", app::BuildRenderer::OpenGL, true, "QUILLOM 4.00.BETA12(CUDA)(GL)"},
        {"QuillomDXS", app::BuildRenderer::Direct3D, false, "QUILLOM 4.00.BETA12(DX)"},
        {"QuillomDXC", app::BuildRenderer::Direct3D, true, "QUILLOM 4.00.BETA12(CUDA)(DX)"},
    };
    const std::string savedCrashBanner = app::GetCrashSettings().banner;
    for (const auto& b : builds) {
        EXPECT_EQ(app::ComposeBanner(b.renderer, b.cuda), b.banner) << b.program;
        // The program's start-up call names the build everywhere the banner shows.
        app::ResetFrameState();
        app::SetBuildBanner(b.renderer, b.cuda);
        EXPECT_STREQ(app::Frame().banner, b.banner) << b.program;
        EXPECT_EQ(app::GetCrashSettings().banner, b.banner) << b.program;
    }
    app::ResetFrameState();
    app::GetCrashSettings().banner = savedCrashBanner;
}

}  // namespace
