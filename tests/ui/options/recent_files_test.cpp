/*
 * Checks the list of recent files: reading the newest entry, and adding with its limit of 24.
 * Entries run from oldest to newest, so the newest is the last. Both tests work on the one list
 * that RecentFiles() returns, so each empties it at the start and again at the end.
 */
#include <string>

#include <gtest/gtest.h>

#include "ui/options/app_options.h"
#include "ui/options/option_values.h"
#include "ui/options/recent_files.h"

#include <vector>

namespace {

TEST(RecentFiles, NewestEntryOrNothing) {
    ClassArray<_str>& recent = ui::opt::RecentFiles();
    recent.ResetMembers(&recent);
    std::string entry = "unchanged";
    // On an empty list the call returns false and leaves the output string as it was.
    EXPECT_FALSE(ui::NewestRecentFile(&entry));
    EXPECT_EQ(entry, "unchanged");
    recent.AdoptElement(new _str("/s/old.qx"));
    recent.AdoptElement(new _str("(dp)/m/head.obj"));
    EXPECT_TRUE(ui::NewestRecentFile(&entry));
    EXPECT_EQ(entry, "(dp)/m/head.obj");
    recent.ResetMembers(&recent);
}

// Copies the entries into plain strings, so whole lists compare by value and in order.
std::vector<std::string> Recent() {
    std::vector<std::string> out;
    for (_str* s : ui::opt::RecentFiles()) out.push_back(s->c_str());
    return out;
}

TEST(RecentFiles, AddingMovesToTheEndAndKeepsTheNewest24) {
    ClassArray<_str>& recent = ui::opt::RecentFiles();
    recent.ResetMembers(&recent);
    ui::AddRecentFile("/a.qx");
    ui::AddRecentFile("/b.qx");
    ui::AddRecentFile("/A.qx");  // another entry: letter case counts
    EXPECT_EQ(Recent(), (std::vector<std::string>{"/a.qx", "/b.qx", "/A.qx"}));
    ui::AddRecentFile("/a.qx");  // moved, not doubled
    EXPECT_EQ(Recent(), (std::vector<std::string>{"/b.qx", "/A.qx", "/a.qx"}));
    // Three entries plus 21 new ones make exactly 24, so nothing is dropped yet and "/b.qx" is
    // still the oldest.
    for (int i = 0; i < 21; ++i) ui::AddRecentFile(("/n" + std::to_string(i) + ".qx").c_str());
    ASSERT_EQ(recent.Count(), 24);
    EXPECT_EQ(Recent().front(), "/b.qx");
    ui::AddRecentFile("/n21.qx");  // the 25th distinct path drops the oldest
    ASSERT_EQ(recent.Count(), 24);
    EXPECT_EQ(Recent().front(), "/A.qx");
    EXPECT_EQ(Recent().back(), "/n21.qx");
    std::string newest;
    ASSERT_TRUE(ui::NewestRecentFile(&newest));
    EXPECT_EQ(newest, "/n21.qx");
    recent.ResetMembers(&recent);
}

}  // namespace
