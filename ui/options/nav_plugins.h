#pragma once
// The navigation-device plug-ins (ui/options/nav_plugin_abi.h): loaded once,
// polled every frame, each moving the current camera. Main thread only.

#include <string>

#include "ui/options/nav_plugin_abi.h"

namespace ui {

struct NavigationDevice {
    QuilNavInitDevice init = nullptr;
    QuilNavGetRotation rotation = nullptr;
    QuilNavGetTranslation translation = nullptr;
};

// Loads every "*.so" of the folder in name order; a file that does not load
// or lacks an export is passed over. The number of devices added.
int LoadNavPluginsFrom(const std::string& folder);
// Adds a device directly (tests).
void AddNavigationDevice(const NavigationDevice& device);
int NavigationDeviceCount();
void ClearNavigationDevices();
// The folder the program loads from: the program folder's own
// "Plugins/Navigation/64/" (never the write folder's copy).
std::string NavPluginFolder();

}  // namespace ui
