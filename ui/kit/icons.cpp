/*
 * Loads interface textures by name, measures icon sheets as grids of square cells, and draws
 * single cells or arrows as textured quads. Textures, grids and the shader index are held in
 * function-local caches, and a getter tests for a renderer before touching its cache, so a call
 * made too early returns an empty result and stores nothing. Both icon drawing functions prepare a
 * rectangle and texture coordinates, then pass them with the shared shader to DrawShaderQuad.
 */
#include "ui/kit/icons.h"

#include "app/services/font_pages.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "paint/tools/tool_registry.h"
#include "ui/options/option_values.h"
#include "ui/options/texture_files.h"

namespace ui {

namespace {

constexpr int kSheetCell = 32;

// A sheet's grid of cellSize cells from its texture's size.
IconSheet Measure(int texture, int cellSize) {
    IconSheet s;
    s.texture = texture;
    if (texture >= 0) {
        // Integer division drops a partial cell at the edge: 100 pixels with 32-pixel cells give
        // 3.
        s.columns = comms::cRender::GetTextureWidth(texture) / cellSize;
        s.rows = comms::cRender::GetTextureHeight(texture) / cellSize;
        if (s.columns < 0 || s.rows < 0) s.columns = s.rows = 0;
    }
    return s;
}

int Load(const char* name) { return LoadTextureFile(name, true, false); }

}  // namespace

IconRect IconCellRect(int cell, int columns, int rows) {
    if (columns <= 0 || rows <= 0 || cell < 0) return {};
    // Cell 10 of an 8 by 4 grid lies in column 2, row 1, giving u 0.25, v 0.25, width 0.125 and
    // height 0.25.
    return {float(cell % columns) / float(columns), float(cell / columns) / float(rows), 1.0f / float(columns),
            1.0f / float(rows)};
}

IconSheet GetDefaultIconSheet() {
    static comms::cRender::RendererCached<IconSheet> sheet;
    if (!comms::cRender::GetRenderer()) return {};
    return sheet.Get([] { return Measure(Load("textures\\icons\\smallicons.dds"), kSheetCell); });
}

IconSheet GetBaseIconSheetGrid() {
    static comms::cRender::RendererCached<IconSheet> sheet;
    if (!comms::cRender::GetRenderer()) return {};
    return sheet.Get([] { return Measure(paint::GetIconSheetTexture(), kSheetCell); });
}

// Red and green do not count: 0xFFFF7F passes as dark, 0x000080 does not.
bool IsUiStateBit7Clear() { return (uint32_t(opt::FontColor1) & 0x80u) == 0; }

uint32_t TextColourWithAlpha(uint32_t colour) {
    // Text colour 0xFF203040 with colour 0x80FFFFFF gives 0x80203040.
    return (uint32_t(opt::FontColor1) & 0xFFFFFFu) | (colour & 0xFF000000u);
}

int GetDownArrowTexture() {
    // Two caches let a change of text colour switch pictures on the next call without a reload.
    static OnceTexture dark, light;
    return IsUiStateBit7Clear() ? dark.Get("Textures/dark/DownArrow.tga") : light.Get("Textures/light/DownArrow.tga");
}

int HudSmoothShader() {
    static comms::cRender::RendererCached<int> shader;
    if (!comms::cRender::GetRenderer()) return -1;
    const int s = shader.Get([] { return comms::RenderSystem::GetScreenShader("hud_smooth"); });
    return s < 0 ? -1 : s;
}

void DrawShaderQuad(int shader, const int textures[3], const float rect[4], const float uv[4],
                    const uint32_t colours[4]) {
    if (!comms::cRender::GetRenderer() || shader < 0) return;
    namespace R = comms::RenderSystem;
    // Quads queued earlier must go out before the override, or they would be drawn with this
    // shader.
    R::FlushAll();
    R::SetShaderOverride(shader);
    static const char* const kSamplers[3] = {"s_Sampler0", "s_Sampler1", "s_Sampler2"};
    for (int i = 0; i < 3; ++i)
        if (textures[i] >= 0) R::SetTexture(comms::cRender::GetShaderSampler(shader, kSamplers[i]), textures[i]);
    const float corners[4] = {rect[0], rect[1], rect[0] + rect[2], rect[1] + rect[3]};
    const float texture[4] = {uv[0], uv[1], uv[0] + uv[2], uv[1] + uv[3]};
    R::QueueScreenRectUV(corners, texture, 0.0f, colours);
    // The quad is only queued so far, so it has to be flushed while the override still holds.
    R::FlushAll();
    R::ResetShaderOverride();
    // The text drawer binds its glyph page again.
    app::CurrentGlyphPage = -1;
}

void DrawIconCellAt(float x, float y, int texture, int cellSize, int cell, uint32_t colour) {
    if (texture < 0 || cellSize <= 0 || cell < 0 || !comms::cRender::GetRenderer()) return;
    const int columns = comms::cRender::GetTextureWidth(texture) / cellSize;
    const int rows = comms::cRender::GetTextureHeight(texture) / cellSize;
    if (columns <= 0 || rows <= 0) return;
    const IconRect r = IconCellRect(cell, columns, rows);
    const int tex[3] = {texture, texture, -1};
    const float rect[4] = {x, y, float(cellSize), float(cellSize)};
    const float uv[4] = {r.u, r.v, r.w, r.h};
    const uint32_t c[4] = {colour, colour, colour, colour};
    DrawShaderQuad(HudSmoothShader(), tex, rect, uv, c);
}

void DrawArrowIcon(float x, float y, float width, float height, bool up, uint32_t colour) {
    const int texture = GetDownArrowTexture();
    if (texture < 0) return;
    const int tex[3] = {texture, texture, -1};
    // The centre is cut to whole pixels before half the icon is taken off: x 10 and width 25 give
    // 22, then 14.
    const float rect[4] = {float(int(x + width / 2) - 8), float(int(y + height / 2) - 8), 16, 16};
    // The mirrored rectangle starts at v 1 with height -1, so v runs from 1 to 0 and one picture
    // serves both directions.
    const float down[4] = {0, 0, 1, 1}, mirrored[4] = {0, 1, 1, -1};
    const uint32_t c[4] = {colour, colour, colour, colour};
    DrawShaderQuad(HudSmoothShader(), tex, rect, up ? mirrored : down, c);
}

int OnceTexture::Get(const char* name) {
    if (!comms::cRender::GetRenderer()) return -1;
    // The name matters only when the cache is filled, so one OnceTexture must serve one file.
    return handle.Get([name] { return Load(name); });
}

std::string& InterfaceIconSheetName() {
    static std::string name;
    return name;
}

int DefaultInterfaceTexture() {
    static OnceTexture texture;
    return texture.Get("textures\\default.dds");
}

}  // namespace ui
