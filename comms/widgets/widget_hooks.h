#pragma once
// Upward calls of the widget library into the renderer lifetime code above
// it. An empty slot takes the path given at each forwarder.

#include "comms/core/str.h"

namespace comms {
class cTheme;

// What a widget hands its theme to have one element drawn. Only the fields the
// widget library fills so far are here.
struct ThemeElement {
    int kind = 0;            // element kind (38: the pointer hint)
    cStr text;
    float x = 0, y = 0;      // anchor point, client pixels, y up
    int anchor = 0;          // anchor code (8: the hint's corner)
    float opacity = 1.0f;    // opacity factor
};
}  // namespace comms

namespace comms::widget_hooks {

struct Table {
    // The renderer's kind (1 OpenGL, 2 Direct3D 9).
    int (*getRendererKind)() = nullptr;
    // Has the theme draw one element.
    void (*drawThemeElement)(cTheme* theme, const ThemeElement& element) = nullptr;
};

Table& Get();

// Absent: 0 (no renderer).
int GetRendererKind();
// Absent: nothing is drawn.
void DrawThemeElement(cTheme* theme, const ThemeElement& element);

}  // namespace comms::widget_hooks
