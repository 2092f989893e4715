// The status line over the viewport: frame rate, free memory and live blocks,
// the face and the point under the cursor, and the name of the axis view.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "app/appmain.h"
#include "app/frame_hooks.h"
#include "app/memory.h"
#include "comms/core/timer.h"

namespace app {

namespace {

frame_hooks::Table& H() { return frame_hooks::Get(); }

const float kAxes[6][3] = {{0, -1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
const char* const kAxisKeys[6] = {"VIEW_TOP", "VIEW_BOTTOM", "VIEW_BACK", "VIEW_FRONT", "VIEW_RIGHT", "VIEW_LEFT"};

struct ViewNames {
    std::string names[6];
    int mode = -1;
};
ViewNames& Names() {
    static ViewNames* n = new ViewNames;
    return *n;
}

void Text(float x, float y, uint32_t colour, const std::string& text) {
    if (auto fn = H().drawText) fn(x, y, colour, text.c_str());
}
void Flush() {
    if (auto fn = H().flush) fn();
}

}  // namespace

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

std::string FormatFreeLine(int64_t freeBytes, int64_t liveBlocks) {
    char b[128];
    std::snprintf(b, sizeof b, "Free: %d Mb,Pointers: %s;", int(freeBytes / 1000000),
                  FormatGroupedCount(liveBlocks).c_str());
    return b;
}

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
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return value * 1024;
    }
    return 0;
}

void ShowStats() {
    FrameState& f = Frame();
    if (f.interfaceHidden) return;
    const float bottom = f.clientRect[3] - f.clientRect[1];
    const uint32_t back = H().interfaceColor1 ? H().interfaceColor1() : 0xFF373737u;
    const uint32_t fore = H().fontColor1 ? H().fontColor1() : 0xFFADADADu;
    const int64_t freeBytes = AvailableVirtualBytes();
    char fps[32];
    std::snprintf(fps, sizeof fps, "fps:%d; ", int(comms::cTimer::GetFps()));
    if (auto fn = H().fillRect) fn(1, bottom - 14, 60, 13, back);
    Text(10, bottom - 16, fore, fps);
    Flush();
    std::string line = FormatFreeLine(freeBytes, LiveBlockCount());
    int face = -1, mapped = 0;
    float point[3] = {0, 0, 0};
    const bool hit = H().pickInfo && H().pickInfo(&face, &mapped, point);
    if (hit && face >= 0) {
        char b[64];
        if (mapped != 0)
            std::snprintf(b, sizeof b, " Face: %d/%d", mapped, face);
        else
            std::snprintf(b, sizeof b, " Face: %d", face);
        line += b;
    }
    if (H().toolStatusText) line += H().toolStatusText();
    Text(70, bottom - 16, fore, line);
    Flush();
    const bool showPos = H().showCurrentPointPos ? H().showCurrentPointPos() : true;
    if (hit && showPos && H().formatLength) {
        std::string text;
        float start[3];
        auto fmt = [](float v, int slot) { return H().formatLength(v, slot); };
        if (H().segmentStart && H().segmentStart(start)) {
            float dx = point[0] - start[0], dy = point[1] - start[1], dz = point[2] - start[2];
            float l = std::sqrt(dx * dx + dy * dy + dz * dz);
            text = "L=" + fmt(l, 0) + " X=" + fmt(point[0], 1) + " Y=" + fmt(point[1], 2) + " Z=" + fmt(point[2], 3);
        } else {
            text = "X=" + fmt(point[0], 0) + " Y=" + fmt(point[1], 1) + " Z=" + fmt(point[2], 2);
        }
        int w = H().textWidth ? H().textWidth(text.c_str()) : 0;
        Text(f.clientRect[2] - f.clientRect[0] - float(w) - 10, bottom - 16, fore, text);
    }
    ViewNames& n = Names();
    const int mode = H().textEncodingMode ? H().textEncodingMode() : 0;
    if (n.names[0].empty() || mode != n.mode || (std::rand() & 32767) < 64) {
        for (int i = 0; i < 6; ++i) n.names[i] = H().localizedText ? H().localizedText(kAxisKeys[i]) : kAxisKeys[i];
    }
    n.mode = mode;
    float dir[3], area[4];
    if (H().viewDirection && H().viewDirection(dir)) {
        int axis = AxisViewIndex(dir);
        if (axis >= 0 && H().workArea && H().workArea(area)) {
            int w = H().textWidth ? H().textWidth(n.names[axis].c_str()) : 0;
            Text(area[0] + area[2] - float(w) - 4, area[1] + 20, fore, n.names[axis]);
        }
    }
    Flush();
    DebugTrace("ShowStats");
}

}  // namespace app
