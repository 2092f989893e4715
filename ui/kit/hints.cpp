#include "ui/kit/hints.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "app/input/key_table.h"
#include "comms/core/services.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/render/renderer_cached.h"
#include "comms/widgets/widget_hooks.h"
#include "paint/tools/basic_tool.h"
#include "paint/tools/tool_registry.h"
#include "script/script_engine.h"
#include "ui/commands/widget_state.h"
#include "ui/options/app_options.h"
#include "ui/options/draw2d.h"
#include "ui/kit/icons.h"
#include "ui/kit/input_routing.h"
#include "ui/kit/kit_services.h"
#include "ui/kit/localized_text.h"
#include "ui/kit/modal_dialog.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"
#include "ui/panels/panels.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/text_draw.h"
#include "ui/options/texture_files.h"
#include "ui/kit/widget_tree.h"

namespace ui {

namespace {

constexpr const char* kCloseButtonName = "HelpCloseBtn";
constexpr int kTooltipWrap = 300;
constexpr int kHintFrameElement = -37;

struct Viewport {
    float x = 0, y = 0, w = 0, h = 0;
};

Viewport KitViewport() {
    const comms::cBounds2 v = comms::widget_hooks::GetViewportRect();
    return {v.x0, v.y0, v.x1 - v.x0, v.y1 - v.y0};
}

// The width the interface layout keeps on the left, and the height of the
// bar above the work area.
float LeftBorderWidth() { return float(std::max(0, SideMargin())); }
float TopBarHeight() { return std::max(0.0f, WorkRect()[1]); }

// A texture loaded once per renderer.
int OnceTexture(comms::cRender::RendererCached<int>& cache, const char* name) {
    if (!comms::cRender::GetRenderer()) return -1;
    return cache.Get([name] { return LoadTextureFile(name, true, false); });
}

uint32_t WithAlphaMask(uint32_t colour, uint32_t alpha) { return colour & (0x00FFFFFFu | (alpha << 24)); }

bool IsNameChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

bool Overlaps(const HintRect& a, const HintRect& b) {
    return a.x < b.x + b.w && a.x + a.w > b.x && a.y < b.y + b.h && a.y + a.h > b.y;
}

bool Inside(float px, float py, const HintRect& r) { return px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h; }

void DrawFrame(const HintRect& r, int element, uint32_t colour) {
    const float rect[4] = {r.x, r.y, r.w, r.h};
    const float uv[4] = {0, 0, 1, 1};
    DrawSkinElement(rect, element, uv, colour, -1, 1, 1);
}

void DrawTooltip(const std::string& text, const Viewport& view) {
    TooltipAnchor& a = Tooltip();
    const uint32_t now = g_widgetTicks();
    const float px = float(Input().MouseX), py = float(Input().MouseY);
    // The delay starts again when the pointer moves, when another text
    // comes under it and after a mouse button press, so that no hint pops up
    // at once beside a menu that a click opened under a resting pointer.
    const uint32_t press = Input().LastButtonTick;
    if (!a.set || std::fabs(px - a.x) > 3 || std::fabs(py - a.y) > 3 || text != a.text || press != a.pressTick) {
        a.set = true;
        a.x = px;
        a.y = py;
        a.time = now;
        a.text = text;
        a.pressTick = press;
    }
    const uint32_t elapsed = now - a.time;
    if (text.size() <= 1 || elapsed <= kTooltipDelayMs) return;
    const uint32_t alpha = std::min<uint32_t>(elapsed - kTooltipDelayMs, 255);

    const bool preview = text.find("@@@") != std::string::npos;
    int w = kTooltipWrap, h = 0;
    if (preview)
        GetHintImageSize(text.c_str(), &w, &h);
    else
        h = DrawTextEx(0, 0, text.c_str(), 12, opt::HintsTextColor, &w, 0, 0, false);

    HintRect t{a.x, a.y, float(w), float(h)};
    if (a.x > view.x + view.w / 2) t.x -= t.w;
    if (a.y > view.h - t.h - 60) t.y -= t.h;
    if (!preview) {
        t.x -= 2;
        t.y -= 2;
        t.w += 4;
        t.h += 4;
    }

    std::vector<HintRect>& occluders = HintOccluders();
    occluders.push_back({0, 0, LeftBorderWidth(), 100000});
    occluders.push_back({0, 0, 10000, TopBarHeight()});
    occluders.push_back({view.x + view.w, 0, 10000, 100000});
    for (int round = 0; round < 4; ++round)
        for (size_t i = occluders.size(); i-- > 0;) PushOutOfOccluder(t, occluders[i], view.w, view.h);
    occluders.clear();
    comms::RenderSystem::FlushAll();

    if (preview) {
        DrawSpecialHint(int(t.x), int(t.y), text.c_str());
        return;
    }
    DrawFrame(t, kHintFrameElement, WithAlphaMask(opt::HintsColor, alpha));
    int limit = w;
    DrawTextEx(int(t.x + 2), int(t.y + 2), text.c_str(), 12, WithAlphaMask(opt::HintsTextColor, alpha), &limit, 0, 0,
               true);
}

void DrawStrip(std::string text, const HintRect& area, int fontSize) {
    // One line: a line break becomes a blank between the words it parted
    // ("...package." and "No hot key is set." do not run together).
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!line.empty() && line.back() != ' ') line += ' ';
            continue;
        }
        line += c;
    }
    text = line;
    int wrap = std::max(1, int(area.w) - 20);
    const int h = DrawTextEx(0, 0, text.c_str(), fontSize, opt::FontColor1, &wrap, 0, 0, false);
    const HintRect strip{area.x, area.y + area.h - float(h), area.w, float(h)};

    static comms::cRender::RendererCached<int> background, close;
    const int back = OnceTexture(background, "textures\\stdbutton.tga");
    if (back >= 0) DrawFrame(strip, back, WithAlphaMask(opt::InterfaceColor1, 0x80));
    int limit = std::max(1, int(area.w) - 20);
    DrawTextEx(int(strip.x + 2), int(strip.y), text.c_str(), fontSize, opt::FontColor1, &limit, 0, 0, true);

    const int icon = OnceTexture(close, "textures/close.tga");
    if (icon < 0) return;
    const HintRect square{strip.x + strip.w - 16, strip.y, 16, 16};
    if (BaseWidget* root = MainWindowWidget(); root && !root->FindChild(kCloseButtonName, false)) {
        auto* button = new BaseWidget;
        button->Name = kCloseButtonName;
        button->X = square.x - root->ScreenX;
        button->Y = square.y - root->ScreenY;
        button->Width = button->Height = 16;
        button->SetCallback(kEventLeftDown, NewCallback(button, &HintCloseClicked));
        root->AddChild(button);
    }
    const bool over = Inside(float(Input().MouseX), float(Input().MouseY), square);
    const uint32_t colour = over ? opt::FontColor1 : WithAlphaMask(opt::FontColor1, 0x80);
    const int tex[3] = {icon, -1, -1};
    const float rect[4] = {square.x, square.y, square.w, square.h}, uv[4] = {0, 0, 1, 1};
    const uint32_t c[4] = {colour, colour, colour, colour};
    DrawShaderQuad(HudSmoothShader(), tex, rect, uv, c);
}

void DrawHint() {
    InputState& in = Input();
    // The active tool's command name for the script writer.
    if (!in.TooltipMode && in.MiddleHeld && in.RightHeld)
        comms::SetClipboardText(script::GetActiveToolCommandName().c_str());

    if (in.Hint.empty() || !opt::ShowHints || DraggedWidget() || in.Hint.find("_HINT") != std::string::npos) return;

    const Viewport view = KitViewport();
    HintRect area;
    if (BaseWidget* space = CentralDockSpace()) {
        area = {space->ScreenX + LeftBorderWidth(), space->ScreenY, space->Width - LeftBorderWidth(), space->Height};
    } else {
        // Narrowed by the border as well, so that the strip's close button
        // stays inside the viewport.
        area = {view.x + LeftBorderWidth(), view.y, view.w - LeftBorderWidth(), view.h - 16};
    }
    const int fontSize = view.h < 700 ? 8 : 12;

    // A copy: the hover pass keeps the composed text, each frame edits it anew.
    std::string text = in.Hint;
    ApplyTextReplacements(text);
    if (text.find('#') != std::string::npos) ReplaceHotKeyPlaceholders(text, &CommandHotKey);

    if (in.TooltipMode)
        DrawTooltip(text, view);
    else if (opt::ShowBottomHints)
        DrawStrip(text, area, fontSize);
}

// Replaces every occurrence of the placeholder "#" + name by shown, searching
// the text as it was (inserted texts are never searched again); a named
// placeholder matches only where its name ends. *at, the offset of the
// occurrence being handled, moves behind its replacement.
void ReplacePlaceholder(std::string& text, const std::string& name, const std::string& shown, size_t* at) {
    const std::string from = "#" + name;
    std::string out;
    size_t resume = std::string::npos, p = 0;
    for (;;) {
        size_t q = text.find(from, p);
        while (q != std::string::npos && !name.empty() && q + from.size() < text.size() &&
               IsNameChar(text[q + from.size()]))
            q = text.find(from, q + 1);
        if (q == std::string::npos) break;
        out.append(text, p, q - p);
        if (q == *at) resume = out.size() + shown.size();
        out += shown;
        p = q + from.size();
    }
    out.append(text, p, std::string::npos);
    text.swap(out);
    *at = resume != std::string::npos ? resume : text.size();
}

}  // namespace

std::vector<HintRect>& HintOccluders() {
    static std::vector<HintRect> list;
    return list;
}

void AddHintOccluder(const float rect[4]) { HintOccluders().push_back({rect[0], rect[1], rect[2], rect[3]}); }

TooltipAnchor& Tooltip() {
    static TooltipAnchor anchor;
    return anchor;
}

void DrawWidgetsAndHint() {
    HintOccluders().clear();
    LayoutAndDrawWidgets();
    DrawHint();
}

void ReplaceHotKeyPlaceholders(std::string& text, CommandHotKeyLookup lookup) {
    bool incomplete = false;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '#') {
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '#') {
            i += 2;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && IsNameChar(text[end])) ++end;
        const std::string name = text.substr(i + 1, end - i - 1);
        int key = 0;
        bool ctrl = false, alt = false, shift = false;
        std::string shown;
        if (!name.empty() && lookup && lookup(name.c_str(), &key, &ctrl, &alt, &shift) && key != 0) {
            shown = app::FormatHotKeyQuoted(key, ctrl, alt, shift);
        } else {
            shown = "[???]";
            incomplete = true;
        }
        ReplacePlaceholder(text, name, shown, &i);
    }
    if (incomplete) {
        const size_t tail = text.find("##");
        if (tail != std::string::npos) text.erase(tail);
        return;
    }
    for (const char* marker : {"## ", "##"})
        for (size_t p = text.find(marker); p != std::string::npos; p = text.find(marker, p))
            text.erase(p, std::strlen(marker));
}

void PushOutOfOccluder(HintRect& t, const HintRect& occluder, float viewWidth, float viewHeight) {
    const HintRect o{occluder.x + 1, occluder.y + 1, occluder.w - 2, occluder.h - 2};
    if (!Overlaps(t, o)) return;
    const float distance[4] = {o.x + o.w - t.x, t.x + t.w - o.x, o.y + o.h - t.y, t.y + t.h - o.y};
    float cost[4] = {distance[0], distance[1], distance[2], distance[3]};
    if (t.y < viewHeight / 2) cost[3] += 1000;
    cost[t.x + t.w / 2 > viewWidth / 2 ? 0 : 1] += 180;
    cost[t.y + t.h / 2 > viewHeight / 2 ? 2 : 3] += 180;
    int best = -1;
    float lowest = 100000;
    for (int k = 0; k < 4; ++k)
        if (cost[k] > 0 && cost[k] < lowest) {
            lowest = cost[k];
            best = k;
        }
    switch (best) {
        case 0: t.x += distance[0] + 1; break;
        case 1: t.x -= distance[1] + 1; break;
        case 2: t.y += distance[2] + 1; break;
        case 3: t.y -= distance[3] + 1; break;
        default: break;
    }
    t.x = std::max(t.x, 0.0f);
    t.y = std::max(t.y, 0.0f);
}

bool HintCloseClicked() {
    if (BaseWidget* root = MainWindowWidget())
        if (BaseWidget* button = root->FindChild(kCloseButtonName, false)) button->MarkDead();
    opt::ShowBottomHints = false;
    ShowModalDialog("SHOW_HINT_HINT", "", DialogButtonsOk, 0);
    Options().SaveAllOptions(false, false, false);
    return true;
}

}  // namespace ui
