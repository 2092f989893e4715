#include "paint/tools/progress_box.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/startup/app_main.h"
#include "comms/core/mainloop.h"
#include "comms/core/winmain.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "platform/win32/window.h"
#include "ui/kit/rich_text.h"
#include "ui/kit/skin_draw.h"
#include "ui/options/draw2d.h"
#include "ui/options/option_values.h"
#include "ui/options/text_draw.h"
#include "ui/kit/localized_text.h"

namespace paint {

namespace {

struct ProgressState {
    bool started = false;
    uint32_t lastDraw = 0;
    bool running = false;
    uint32_t (*clock)() = nullptr;
};

ProgressState& S() {
    static ProgressState s;
    return s;
}

uint32_t Now() {
    if (S().clock) return S().clock();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Stops the progress box's message loop at its second call: one iteration.
int g_loopCalls = 0;
bool StopAtSecondCall() { return ++g_loopCalls >= 2; }

// Presents the box's frame and lets the message loop turn once. No frame is
// left open behind it: the next box of the same work begins its own.
void PresentAndPump() {
    // The loop's turn handles the window's messages only: a frame that
    // starts meanwhile is suspended and draws nothing, so the box stays on
    // the screen, and it takes no rest of a quiet interface either (that
    // would hold the work until the user moved).
    bool& suspend = app::Frame().suspend;
    const bool suspended = suspend;
    suspend = true;
    const bool renderer = comms::cRender::GetRenderer() != nullptr;
    if (renderer) comms::cRender::EndFrame();
    g_loopCalls = 0;
    comms::cWinMain_RunModalLoop(StopAtSecondCall);
    suspend = suspended;
}

}  // namespace

ProgressBoxLayout LayoutProgressBox(int done, int total, bool hasCaption, float captionWidth, float lineHeight,
                                    float windowWidth, float windowHeight) {
    ProgressBoxLayout l;
    float width = 160, height = 30, barLine = 10;
    if (hasCaption) {
        width = captionWidth + 32;
        height = 20 + lineHeight + 7;
        barLine = lineHeight + 7;
    }
    width = std::max(width, 260.0f);
    const float x = std::floor((windowWidth - width) * 0.5f);
    const float y = std::floor((windowHeight - height) * 0.5f);
    l.box[0] = x;
    l.box[1] = y;
    l.box[2] = width;
    l.box[3] = height + 1;
    l.captionX = x + std::floor((width - captionWidth) * 0.5f);
    l.captionY = y + 4;
    if (total != 0) {
        const float part = float(std::min(done, total)) / float(total);
        float length = std::round((width - 16) * part - 0.49999999999);
        length = std::max(length, 10.0f);
        l.hasBar = true;
        l.bar[0] = x + std::floor((width - length) * 0.5f);
        l.bar[1] = y + barLine + 2;
        l.bar[2] = length;
        l.bar[3] = 12;
    }
    return l;
}

void DrawProgressBox(const ProgressBoxLayout& l, const char* caption) {
    if (!comms::cRender::GetRenderer()) return;
    // The themed panel in the interface colour, the caption in the text
    // colour, the bar.
    static const float kWhole[4] = {0, 0, 1, 1};
    ui::DrawSkinElement(l.box, ui::kSkinStandardButton, kWhole, ui::opt::InterfaceColor1, -2, 1, 1);
    if (caption && *caption) ui::DrawText12(l.captionX, l.captionY, caption, ui::opt::FontColor1);
    if (l.hasBar) ui::FillRect(l.bar[0], l.bar[1], l.bar[2], l.bar[3], l.barColour);
    comms::RenderSystem::FlushAll();
}

std::string ProgressTitle(int done, int total) {
    char text[32];
    const long long percent = total != 0 ? (long long)done * 100 / total : 0;
    std::snprintf(text, sizeof text, "%lld%%", percent);
    return text;
}

void ShowProgress(int done, int total, const char* caption) {
    ProgressState& s = S();
    const uint32_t now = Now();
    if (!s.started) {
        s.started = true;
        s.lastDraw = now;
        return;
    }
    if (now - s.lastDraw < kProgressRedrawMs) return;
    comms::SetWindowTitle(ProgressTitle(done, total).c_str());
    if (comms::IsDrawingSuspended()) return;
    s.lastDraw = now;
    if (comms::cRender::IsInFrame()) return;
    if (s.running) return;  // no second box inside the box's own loop

    float w = 800, hgt = 600;  // without a window
    win32::Rect client;
    if (win32::GetClientRect(comms::GetMainWindow(), &client)) {
        w = float(client.right - client.left);
        hgt = float(client.bottom - client.top);
    }
    const bool hasCaption = caption != nullptr;
    const float captionWidth = hasCaption ? float(ui::GetTextWidth(caption)) : 0.0f;
    const float lineHeight = float(ui::kRichLineHeight);  // of the interface text
    const ProgressBoxLayout layout = LayoutProgressBox(done, total, hasCaption, captionWidth, lineHeight, w, hgt);
    s.running = true;
    if (comms::cRender::GetRenderer()) comms::cRender::BeginFrame();
    DrawProgressBox(layout, caption);
    PresentAndPump();
    s.running = false;
}

void ShowProgressText(const char* captionKey, int done, int total) {
    ShowProgress(done, total, captionKey ? ui::GetLocalizedText(captionKey) : nullptr);
}

bool ProgressBoxRunning() { return S().running; }

void SetProgressClockForTests(uint32_t (*clock)()) { S().clock = clock; }

void ResetProgressBoxForTests() {
    auto* clock = S().clock;
    S() = {};
    S().clock = clock;
}

}  // namespace paint
