// Navigation-device plug-ins: shared libraries that report a translation
// and a rotation every frame, applied to the current camera.
#include "ui/options/nav_plugins.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "comms/core/cio.h"
#include "comms/render/render.h"
#include "comms/widgets/free_viewer.h"
#include "ui/options/navigation.h"
#include "ui/options/option_values.h"
#include "ui/options/small_routines.h"
#include "platform/win32/diskfile.h"

namespace ui {

namespace {

// The one list that loading, adding, clearing and polling share; created on first use, and its
// order is the polling order.
std::vector<NavigationDevice>& Devices() {
    static std::vector<NavigationDevice> list;
    return list;
}

// The strict comparison rejects a name that is nothing but the tail: "pad.so" passes, ".so" does
// not.
bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

bool Finite4(const QuilNavVec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

}  // namespace

// Returns a path with forward slashes and a closing slash: "/opt/app" gives
// "/opt/app/Plugins/Navigation/64/".
std::string NavPluginFolder() {
    std::string folder = comms::cIO::GetProgramFolder().c_str();
    for (char& c : folder)
        if (c == '\\') c = '/';
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Plugins/Navigation/64/";
}

// The folder must end with a slash, because file names are appended to it directly. A folder that
// cannot be opened yields 0.
int LoadNavPluginsFrom(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(win32::DiskPath(folder.c_str()).c_str())) {
        while (dirent* entry = readdir(dir))
            if (EndsWith(entry->d_name, ".so")) names.emplace_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order; sorting keeps the order of initialising and polling the same from
    // run to run.
    std::sort(names.begin(), names.end());
    int added = 0;
    for (const std::string& name : names) {
        // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a frame.
        // RTLD_LOCAL keeps the identical export names of different plug-ins apart. The handle is
        // never closed, so the stored function pointers stay valid.
        void* library = dlopen((folder + name).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) continue;
        NavigationDevice d;
        d.init = reinterpret_cast<QuilNavInitDevice>(dlsym(library, QUIL_NAV_INIT_DEVICE));
        d.translation = reinterpret_cast<QuilNavGetTranslation>(dlsym(library, QUIL_NAV_GET_TRANSLATION));
        d.rotation = reinterpret_cast<QuilNavGetRotation>(dlsym(library, QUIL_NAV_GET_ROTATION));
        if (!d.init || !d.translation || !d.rotation) continue;  // stays loaded, unused
        d.init();
        Devices().push_back(d);
        ++added;
    }
    return added;
}

void AddNavigationDevice(const NavigationDevice& device) { Devices().push_back(device); }
int NavigationDeviceCount() { return int(Devices().size()); }
void ClearNavigationDevices() { Devices().clear(); }

void LoadNavPlugins() {
    static bool loaded = false;
    // Set before loading, so the folder is tried once per run, even if nothing was found or the
    // list is cleared later.
    if (loaded) return;
    loaded = true;
    LoadNavPluginsFrom(NavPluginFolder());
}

void PollNavPlugins() {
    if (Devices().empty()) return;
    auto* viewer = dynamic_cast<comms::cFreeViewer*>(comms::cRender::GetCurrentCamera());
    // Without a free viewer this is true; the devices are still polled, but their answers are
    // dropped below.
    const bool perspective = !(viewer && viewer->params.orthographic);
    for (const NavigationDevice& d : Devices()) {
        const QuilNavVec3 t = d.translation(perspective);
        const QuilNavVec4 r = d.rotation(perspective);
        // A device answer that is not a number leaves the camera alone.
        const float tv[3] = {t.x, t.y, t.z};
        if (!IsFiniteVec3(tv) || !Finite4(r) || !viewer) continue;
        // x and y are subtracted because a device reports +x as left and +y as down.
        comms::cVec3 m = viewer->forward * t.z - viewer->right * t.x - viewer->up * t.y;
        comms::cMat4 transform = comms::cMat4::Identity;
        if (m.Length() > 0) {
            if (perspective) {
                m.z *= opt::ZoomModulator;
                transform = comms::cMat4::Translation(m) * transform;
            } else {
                // An orthographic camera is moved directly here, so the matrix stays the identity
                // unless there is also a rotation.
                viewer->Dolly(comms::cVec2(t.z, 0));
                viewer->Pan(comms::cVec2(t.x, t.y));
            }
        }
        const float length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
        if (std::fabs(r.w) > 0 && length > 0) {
            // The length check above prevents a division by zero. For example, (0, 0, 2) with w =
            // 1.5 turns 3 degrees about (0, 0, -1).
            const comms::cVec3 axis(-r.x / length, -r.y / length, -r.z / length);
            transform = transform * comms::cMat4::FromMat3(comms::cMat3::RotationAxisAngle(axis, r.w * length),
                                                           comms::cVec3(0, 0, 0));
        }
        bool changed = false;
        for (int i = 0; i < 16; ++i)
            if (std::fabs(transform.m[i] - comms::cMat4::Identity.m[i]) > 0.000001f) changed = true;
        // Applied device by device, so the next one starts from the camera as this one left it.
        if (changed) viewer->ApplyTransform(transform);
    }
}

}  // namespace ui
