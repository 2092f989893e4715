/*
 * Shows the desktop's input box at a view position and hands back cleaned-up text or a number. The
 * pointer and float variants both go through InputTextBox, which flips y, limits the length and
 * normalises decimal commas. The same code also snaps the pointer for drawing and reduces a layer
 * operation's saved XML to one checksum.
 */
#include "app/input/input_boxes.h"

#include <cstdio>
#include <cstring>

#include "ClassEngine/baseclass.h"
#include "ClassEngine/dstring.h"
#include "ClassEngine/xmlnode.h"
#include "app/input/input_queries.h"
#include "comms/core/parsefloat.h"
#include "comms/core/dialogs.h"
#include "comms/core/str.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "ui/commands/grid2d.h"

namespace app {

bool InputTextBox(int x, int y, char* buf) {
    comms::cStr text(buf);
    const comms::cViewer* camera = comms::cRender::GetCurrentCamera();
    const float h = camera ? camera->ViewportHeight() : 0.0f;
    if (!comms::InputBox(x, int(h) - y, text, 1)) return false;
    const char* src = text.c_str();
    size_t n = std::strlen(src);
    // Longer text is cut to 511 characters so that the terminator still fits in the caller's
    // buffer.
    if (n > kInputTextBoxSize - 1) n = kInputTextBoxSize - 1;
    std::memcpy(buf, src, n);
    buf[n] = 0;
    // "1,5" becomes "1.5", while "a,5" keeps its comma because one other character makes the text
    // non-numeric.
    bool numeric = true;
    for (size_t i = 0; i < n && numeric; ++i) {
        const char c = buf[i];
        numeric = (c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '-' || c == '.';
    }
    if (numeric)
        for (size_t i = 0; i < n; ++i)
            if (buf[i] == ',') buf[i] = '.';
    return true;
}

bool InputTextBoxAtPointer(char* buf) {
    float pointer[2] = {0, 0}, client[2] = {0, 0};
    GetCursorPos2D(pointer);
    CursorPos2DToClient(pointer, client);
    return InputTextBox(int(client[0]), int(client[1]), buf);
}

bool InputFloatBox(int x, int y, float* value) {
    char buf[kInputTextBoxSize];
    std::snprintf(buf, sizeof(buf), "%f", double(*value));
    if (!InputTextBox(x, y, buf)) return false;
    *value = comms::ParseFloat(buf);
    return true;
}

bool GetSnappedCursorPos2D(float out[2]) {
    float p[2] = {0, 0};
    const bool result = GetCursorPos2D(p);
    // The grid goes first, so the vertex snap starts from the point already moved to the grid.
    if (ui::ViewOption("SNAP_TO_GRID") && ui::ViewOption("SHOW_GRID")) ui::SnapPointerToGrid(p);
    if (ui::ViewOption("SNAP_TO_ORIG_VERTS")) ui::SnapPointerToVertex(p);
    out[0] = p[0];
    out[1] = p[1];
    return result;
}

int32_t LayerOpSignature(BaseClass* op) {
    if (!op) return 0;
    XmlNode node;
    op->SaveToXml(&node, op, nullptr);
    DString text;
    node.Write(text, 0);
    uint32_t sig = 0;
    const char* t = text.TextOr("");
    // "AB" gives 1*65 + 2*66 = 197. The sum is unsigned, so long texts wrap around instead of
    // overflowing a signed integer.
    for (size_t i = 0; t[i]; ++i) sig += uint32_t(i + 1) * uint32_t(int32_t(int8_t(t[i])));
    return int32_t(sig);
}

}  // namespace app
