#pragma once

namespace ui {

// Fills the application's slots that the viewport widget kit answers: the
// input and drawing bridges, the per-frame sweep, the root widgets and the
// interface root's rectangle, the kit-drag query, the shared modal dialog,
// the input routing.
void InstallWidgetKitHooks();

}  // namespace ui
