// The status line over the viewport: frame rate, free memory and live blocks,
// the face and the point under the cursor, and the name of the axis view.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/startup/app_main.h"
#include "app/services/char_decoding.h"
#include "app/services/memory.h"
#include "comms/core/timer.h"
#include "comms/render/batches.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/tools/frame_tools.h"
#include "paint/tools/length_units.h"
#include "paint/strokes/stroke_state.h"
#include "scene/model/app_frame.h"
#include "ui/options/draw2d.h"
#include "ui/options/text_draw.h"
#include "ui/menus/interface.h"
#include "ui/kit/input_bridge.h"
#include "ui/kit/localized_text.h"
#include "ui/options/option_values.h"

namespace app {

namespace {

// Camera forward directions, row for row with kAxisKeys: looking along (0, -1, 0), straight down
// Y, is VIEW_TOP. Reorder both tables together or the names no longer match.
const float kAxes[6][3] = {{0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
const char* const kAxisKeys[6] = {"VIEW_TOP", "VIEW_BOTTOM", "VIEW_BACK", "VIEW_FRONT", "VIEW_RIGHT", "VIEW_LEFT"};

// Translated axis names, kept between frames with the encoding mode they were last checked
// against.
struct ViewNames {
    std::string names[6];
    int mode = -1;
};
// Allocated once and never deleted, so no destructor runs for it at program exit.
ViewNames& Names() {
    static ViewNames* n = new ViewNames;
    return *n;
}

}  // namespace

// Groups thousands with spaces and pads the lower groups with zeros: 1005 gives "1 005" and
// 1234567 gives "1 234 567". Millions are the top group, and negative numbers take the first
// branch ungrouped.
std::string FormatGroupedCount(int64_t n) {
    char b[48];
    if (n < 1000)
        std::snprintf(b, sizeof b, "%d", int(n));
    else if (n < 1000000)
        std::snprintf(b, sizeof b, "%d %03d", int(n / 1000), int(n % 1000));
    else
        std::snprintf(b, sizeof b, "%d %03d %03d", int(n / 1000000), int(n / 1000 % 1000), int(n % 1000));
    return b;
}

// Megabytes here are decimal and cut off, not rounded: 2147483648 bytes show as 2147.
std::string FormatFreeLine(int64_t freeBytes, int64_t liveBlocks) {
    char b[128];
    std::snprintf(b, sizeof b, "Free: %d Mb,Pointers: %s;", int(freeBytes / 1000000),
                  FormatGroupedCount(liveBlocks).c_str());
    return b;
}

// Takes the axis with the largest dot product above 0.92, which for a unit vector means within
// about 23 degrees. A direction further from all six axes gives -1.
int AxisViewIndex(const float dir[3]) {
    int best = -1;
    float bestDot = 0.92f;
    for (int i = 0; i < 6; ++i) {
        float d = dir[0] * kAxes[i][0] + dir[1] * kAxes[i][1] + dir[2] * kAxes[i][2];
        if (d > bestDot) bestDot = d, best = i;
    }
    return best;
}

int64_t AvailableVirtualBytes() {
    // The free memory of the system ("MemAvailable" in kB).
    std::ifstream in("/proc/meminfo");
    std::string key;
    int64_t value = 0;
    std::string unit;
    // Reads a key and a number, then getline drops the rest of the line, so lines with and without
    // a unit both parse. An unopened file or a missing key ends in 0.
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return value * 1024;
    }
    return 0;
}

// The page tab row is already refreshed by the frame step (CreateTopMenu)
// before anything is drawn.
std::vector<StatusText> BuildStatusLine() {
    std::vector<StatusText> out;
    FrameState& f = Frame();
    // The interface-hidden flag hides the status texts with the kit.
    if (ui::IsInterfaceHidden()) return out;
    // Text positions count from the viewport's own corner, so the bottom is its height.
    const float bottom = f.clientRect[3] - f.clientRect[1];
    const int64_t freeBytes = AvailableVirtualBytes();
    char fps[32];
    std::snprintf(fps, sizeof fps, "fps:%d; ", int(comms::cTimer::GetFps()));
    out.push_back({fps, 10, bottom - 16});
    // While a stroke runs over the docked panels only the frame rate shows.
    if (ui::PointerOverDock()) return out;
    std::string line = FormatFreeLine(freeBytes, LiveBlockCount());
    int face = -1, mapped = 0;
    float point[3] = {0, 0, 0};
    const bool hit = scene::CursorPickInfo(&face, &mapped, point);
    // A hit may come without a face; the face part is then left out, but the point below is still
    // shown.
    if (hit && face >= 0) {
        char b[64];
        if (mapped != 0)
            std::snprintf(b, sizeof b, " Face: %d/%d", mapped, face);
        else
            std::snprintf(b, sizeof b, " Face: %d", face);
        line += b;
    }
    line += paint::ToolStatusText();
    out.push_back({line, 70, bottom - 16});
    if (hit && ui::opt::ShowCurrentPointPos) {
        std::string text;
        float start[3];
        auto fmt = [](float v, int slot) { return std::string(paint::FormatLength(v, slot)); };
        // With a segment start, L is the straight distance from it (offsets 3, 4, 0 give 5), while
        // X, Y and Z stay the cursor's own position. L takes slot 0, so the coordinates move to
        // slots 1 to 3.
        if (paint::SegmentStart(start)) {
            float dx = point[0] - start[0], dy = point[1] - start[1], dz = point[2] - start[2];
            float l = std::sqrt(dx * dx + dy * dy + dz * dz);
            text = "L=" + fmt(l, 0) + " X=" + fmt(point[0], 1) + " Y=" + fmt(point[1], 2) + " Z=" + fmt(point[2], 3);
        } else {
            text = "X=" + fmt(point[0], 0) + " Y=" + fmt(point[1], 1) + " Z=" + fmt(point[2], 2);
        }
        const int w = ui::GetTextWidth(text.c_str());
        out.push_back({text, f.clientRect[2] - f.clientRect[0] - float(w) - 10, bottom - 16});
    }
    ViewNames& n = Names();
    const int mode = EncodingMode;
    // Names are fetched when empty, when the encoding mode changes, and otherwise at random in
    // about one call of 512 (64 of 32768), so a changed translation appears without a lookup each
    // frame.
    if (n.names[0].empty() || mode != n.mode || (std::rand() & 32767) < 64) {
        for (int i = 0; i < 6; ++i) n.names[i] = ui::GetLocalizedText(kAxisKeys[i]);
    }
    n.mode = mode;
    float area[4];
    if (const comms::cViewer* camera = comms::cRender::GetCurrentCamera()) {
        const float dir[3] = {camera->forward.x, camera->forward.y, camera->forward.z};
        const int axis = AxisViewIndex(dir);
        // The area is filled by WorkArea, so it is read only after that call succeeds.
        if (axis >= 0 && ui::WorkArea(area)) {
            const int w = ui::GetTextWidth(n.names[axis].c_str());
            out.push_back({n.names[axis], area[0] + area[2] - float(w) - 4, area[1] + 20});
        }
    }
    return out;
}

void ShowStats() {
    if (!comms::cRender::GetRenderer()) return;  // nothing to draw on
    const std::vector<StatusText> texts = BuildStatusLine();
    if (texts.empty()) return;
    const FrameState& f = Frame();
    const float bottom = f.clientRect[3] - f.clientRect[1];
    const uint32_t fore = uint32_t(ui::opt::FontColor1);
    // Filled before the texts, so that the frame rate is drawn over it.
    ui::FillRect(1, bottom - 14, 60, 13, uint32_t(ui::opt::InterfaceColor1));
    for (const StatusText& t : texts) ui::DrawText12(t.x, t.y, t.text.c_str(), fore);
    comms::RenderSystem::FlushAll();
    DebugTrace("ShowStats");
}

}  // namespace app
