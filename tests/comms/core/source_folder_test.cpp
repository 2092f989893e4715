#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "comms/core/cio.h"
#include "tests/support/temp_files.h"

namespace {

using namespace comms;

class SourceFolders : public ::testing::Test {
protected:
    void SetUp() override { root = testing_support::MakeTempDir("source_folder"); }
    void TearDown() override { testing_support::RemoveTree(root); }
    std::string root;
};

TEST_F(SourceFolders, SavesGoToTheWriteFolderWhenOneIsSet) {
    testing_support::PutFile(root, "base/keep.txt", "");
    testing_support::PutFile(root, "user/keep.txt", "");
    const std::string base = root + "/base", user = root + "/user";
    std::unique_ptr<cIO::Source> source(new SourceFolder(base.c_str(), nullptr));
    auto* folder = static_cast<SourceFolder*>(source.get());
    EXPECT_STREQ(source->GetFolder().c_str(), base.c_str());
    EXPECT_EQ(folder->writeFolder.length, 0) << "a null text is empty";

    ASSERT_TRUE(source->Save("a.txt", "one", 3, false));
    EXPECT_EQ(testing_support::ReadFile(base + "/a.txt"), "one") << "no write folder: saved into the folder";

    folder->SetWriteFolder(user.c_str());
    ASSERT_TRUE(source->Save("a.txt", "two", 3, false));
    EXPECT_EQ(testing_support::ReadFile(user + "/a.txt"), "two");
    EXPECT_EQ(testing_support::ReadFile(base + "/a.txt"), "one");

    NamedBuffer in;
    ASSERT_TRUE(source->Load("a.txt", in));
    EXPECT_EQ(std::string(in.Data(), size_t(in.Size())), "one")
        << "loads read the folder";
    EXPECT_FALSE(source->Load("missing.txt", in));

    folder->SetFolder(user.c_str());
    EXPECT_STREQ(source->GetFolder().c_str(), user.c_str());
}

}  // namespace
