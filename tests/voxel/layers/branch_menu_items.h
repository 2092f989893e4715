// The layer menu of a branch as a right click on the layer opens it, for the
// tests that drive its Auto-retopology entries.
#pragma once

#include <gtest/gtest.h>

#include "ui/kit/menus.h"
#include "ui/kit/text_widgets.h"
#include "ui/kit/widget_tree.h"
#include "voxel/layers/layer_panel.h"

namespace voxel::testing {

// Opens the branch's layer menu and hands its edge-loop tick and its
// Auto-retopology command to use(tick, run); the menu is gone afterwards.
template <class Use>
void WithQuadrangulateItems(VoxTreeBranch* branch, Use&& use) {
    ui::BaseWidget holder;
    auto* menu = new ui::TextMenu(3, 0, "VoxBranch");
    holder.AddChild(menu);
    ASSERT_TRUE(OpenBranchMenu(branch, menu));
    auto* tick = dynamic_cast<ui::TextWidget*>(menu->FindChild("$EdgeLoopFriendlyQuadrangulation", true));
    ui::BaseWidget* run = menu->FindChild("$Quadrangulate", true);
    ASSERT_TRUE(tick && tick->CheckTarget && run);
    use(*tick, *run);
}

}  // namespace voxel::testing
