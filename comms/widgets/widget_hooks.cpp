#include "comms/widgets/widget_hooks.h"

namespace comms::widget_hooks {

Table& Get() {
    static Table table;
    return table;
}

int GetRendererKind() { return Get().getRendererKind ? Get().getRendererKind() : 0; }

}  // namespace comms::widget_hooks

namespace comms::widget_hooks {

void DrawThemeElement(cTheme* theme, const ThemeElement& element) {
    if (auto fn = Get().drawThemeElement) fn(theme, element);
}

}  // namespace comms::widget_hooks
