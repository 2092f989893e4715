// What the voxel road tests ask of the screen: the widgets of a name that are
// shown, and the key of the tool now current in a mode list.
#pragma once

#include <string>
#include <vector>

#include "ClassEngine/baseclass.h"
#include "ui/kit/widget_tree.h"
#include "voxel/settings/extension.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel_road {

// The shown widgets of the name under w (placed on the screen, with a width),
// in the order of the widget tree.
inline void CollectShown(ui::BaseWidget* w, const std::string& name, std::vector<ui::BaseWidget*>& out) {
    if (!w || w->Dead || !w->IsVisible()) return;
    if (w->Name == name && w->ScreenX >= 0 && w->ScreenY >= 0 && w->Width > 0) out.push_back(w);
    for (ui::BaseWidget* c : w->Children) CollectShown(c, name, out);
}

inline std::vector<ui::BaseWidget*> AllShown(const std::string& name) {
    std::vector<ui::BaseWidget*> found;
    for (ui::BaseWidget* root : ui::TopLevelWidgets()) CollectShown(root, name, found);
    return found;
}

// The first shown widget of that name in the order of the widget tree.
inline ui::BaseWidget* Shown(const std::string& name) {
    std::vector<ui::BaseWidget*> found = AllShown(name);
    return found.empty() ? nullptr : found.front();
}

// The key of the tool now current: the extension's name, or the key of the
// current mode's entry in the list (the voxel list, or the surface list, which
// holds modes such as "Build up" that the voxel list has not got).
inline std::string CurrentToolKeyIn(Enumerator* list) {
    if (voxel::CurrentVoxExtension) return voxel::CurrentVoxExtension->GetName();
    for (int k = 0; k < list->GetCount(); ++k)
        if (list->GetValue(k) == voxel::CurrentVoxMode) return list->GetName(k);
    return "";
}

}  // namespace voxel_road
