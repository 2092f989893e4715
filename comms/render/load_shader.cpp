// Shader loading with the quality fall-backs and the shader debug dialog.

#include <cstdio>
#include <cstring>

#include "comms/core/log.h"
#include "comms/render/render.h"
#include "comms/render/render_hooks.h"

namespace comms::RenderSystem {

namespace {

constexpr int kVariantBuffer = 128;
constexpr int kDialogStyle = 525;

// A variant name composed in its fixed buffer; one that does not fit counts
// as a missing variant.
int GetVariant(const char* prefix, const char* name, int vertexFormat, const char* defines) {
    char buffer[kVariantBuffer];
    const int n = std::snprintf(buffer, sizeof buffer, "%s%s", prefix, name);
    if (n < 0 || n >= kVariantBuffer) return -1;
    return cRender::GetShader(buffer, vertexFormat, defines);
}

}  // namespace

int LoadShader(const char* name, int vertexFormat, const char* defines) {
    if (!name) return -1;
    if (render_hooks::GetShaderOption("DebugShadersMode")) {
        for (;;) {
            cStr& log = GetMessageText();
            log.Clear();
            const int start = log.length;
            const int h = cRender::GetShader(name, vertexFormat, defines);
            if (h != -1) {
                render_hooks::LogShaderRequest(name, vertexFormat, defines);
                return h;
            }
            const cStr& text = GetMessageText();
            const char* written = start <= text.length ? text.text + start : "";
            const cStr message =
                cStr::Format("shader: %s\ndefines: %s\ncompiling log:\n%s", name, defines ? defines : "", written);
            static const char* const kButtons[2] = {"Retry", "Skip"};
            const int answer =
                render_hooks::ShowModalDialog(message.text, "Unable to compile shader", kButtons, 2, kDialogStyle);
            // No answer (no dialog could be shown) skips too, so the loop
            // cannot run forever.
            if (answer == 2 || answer <= 0) break;
        }
    }
    const bool low = render_hooks::GetShaderOption("LowShadersQuality");
    if (low && !std::strstr(name, "Custom")) {
        int h = GetVariant("Low/", name, vertexFormat, defines);
        if (h != -1) return h;
        h = GetVariant("VeryLow/", name, vertexFormat, defines);
        if (h != -1) return h;
    }
    const int s = cRender::GetShader(name, vertexFormat, defines);
    if (s != -1 && !low) return s;
    int h = GetVariant("Low/", name, vertexFormat, defines);
    if (h != -1) return h;
    h = GetVariant("VeryLow/", name, vertexFormat, defines);
    return h != -1 ? h : s;
}

}  // namespace comms::RenderSystem
