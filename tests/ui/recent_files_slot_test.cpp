#include <string>

#include <gtest/gtest.h>

#include "scene/scene_hooks.h"
#include "ui/option_hooks.h"
#include "ui/option_values.h"

namespace {

TEST(RecentFilesSlot, AnswersTheNewestEntryOrNothing) {
    scene::scene_hooks::Table saved = scene::scene_hooks::Get();
    scene::scene_hooks::Get().newestRecentFile = nullptr;
    ui::InstallOptionHooks();
    ClassArray<_str>& recent = ui::opt::RecentFiles();
    recent.ResetMembers(&recent);
    std::string entry = "unchanged";
    EXPECT_FALSE(scene::scene_hooks::NewestRecentFile(&entry));
    EXPECT_EQ(entry, "unchanged");
    recent.AdoptElement(new _str("/s/old.qx"));
    recent.AdoptElement(new _str("(dp)/m/head.obj"));
    EXPECT_TRUE(scene::scene_hooks::NewestRecentFile(&entry));
    EXPECT_EQ(entry, "(dp)/m/head.obj");
    recent.ResetMembers(&recent);
    scene::scene_hooks::Get() = saved;
}

}  // namespace
