#include "app/kernel_hooks.h"

#include "comms/core/dialogs.h"

namespace app::kernel_hooks {

Table& Get() {
    static Table table;
    return table;
}

int FillBordersMode() {
    if (auto fn = Get().fillBordersMode) return fn();
    return 0;
}

int BorderEdgesWidth() {
    int width = 64;
    if (auto fn = Get().borderEdgesWidth) width = fn();
    if (width < 5) width = 5;
    if (width > 200) width = 200;
    return width;
}

bool ExportLaterItem() {
    if (auto fn = Get().exportLaterItem) return fn();
    return false;
}

const char* LocalizedText(const char* key) {
    if (auto fn = Get().localizedText) {
        if (const char* text = fn(key)) return text;
    }
    return key;
}

bool AskYesNo(const char* caption, const char* text) {
    if (auto fn = Get().askYesNo) return fn(caption, text) == 1;
    return comms::AskYesNo(caption, text);
}

bool SegmentsCross2D(float a1x, float a1y, float a2x, float a2y, float b1x, float b1y, float b2x, float b2y) {
    if (auto fn = Get().segmentsCross2D) {
        float t = 0, u = 0;
        return fn(a1x, a1y, a2x, a2y, b1x, b1y, b2x, b2y, &t, &u);
    }
    return PlainSegmentsCross2D(a1x, a1y, a2x, a2y, b1x, b1y, b2x, b2y);
}

}  // namespace app::kernel_hooks
