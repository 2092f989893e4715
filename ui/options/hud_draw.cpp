// The overlay drawing of the navigation icons and read-outs: textured screen
// rectangles through the "hud" shader, and texts.
#include <map>
#include <string>

#include "ClassEngine/hooks.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "ui/options/navigation.h"
#include "ui/options/text_draw.h"

namespace ui {

namespace {

// Each picture is loaded once; -1 stays for one that could not be read.
int HudTexture(const char* name) {
    static std::map<std::string, int> loaded;
    auto found = loaded.find(name);
    if (found != loaded.end()) return found->second;
    const int texture = hooks::LoadTextureFile(name, 0, 0);
    loaded[name] = texture;
    return texture;
}

}  // namespace

void DrawHudImage(const char* texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1,
                  uint32_t colour) {
    // Outside a frame there is nothing to draw into.
    if (!comms::cRender::IsInFrame() || !texture || !*texture || !(w > 0) || !(h > 0)) return;
    const int id = HudTexture(texture);
    if (id < 0) return;
    namespace rs = comms::RenderSystem;
    rs::FlushAll();  // what was queued keeps its own texture
    rs::SetShaderOverride(rs::GetScreenShader("hud"));
    rs::SetTexture(0, id);
    const float rect[4] = {x, y, x + w, y + h};
    const float uv[4] = {u0, v0, u1, v1};
    rs::QueueScreenRectUVColor(rect, uv, 0, colour);
    rs::Flush(true, false, false, false);
    rs::ResetShaderOverride();
}

void DrawHudText(const char* text, float x, float y, float size, uint32_t colour) {
    if (!comms::cRender::IsInFrame() || !text || !*text) return;
    if (size < 10)
        DrawText8(x, y, text, colour);
    else
        DrawText12(x, y, text, colour);
}

void FlushHud() {
    if (comms::cRender::IsInFrame()) comms::RenderSystem::FlushAll();
}

}  // namespace ui
