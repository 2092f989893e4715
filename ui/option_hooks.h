#pragma once
// Puts the application options into the option slots of the lower hook
// tables (options by member name, the typed option queries, the options save
// of the frame step, and the reading of the option files at the first frame
// and at every interface rebuild). The programs call it at start-up; a slot that another
// part already filled is left as it is.

namespace ui {

void InstallOptionHooks();

}  // namespace ui
