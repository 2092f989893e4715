#pragma once
// Puts the application options into the option slots of the lower hook
// tables (options by member name, the typed option queries, the options save
// of the frame step). The programs call it at start-up; a slot that another
// part already filled is left as it is.

namespace ui {

void InstallOptionHooks();

}  // namespace ui
