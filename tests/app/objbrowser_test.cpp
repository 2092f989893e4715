/*
 * Checks how a folder tree on disk becomes a tree of FolderRoot nodes, and how mesh extensions are
 * joined into filter strings. Both take their idea of a readable or writable format from gCodecs,
 * which InstallCodecs puts behind the text_hooks slots. CodecFixture saves the hook table before
 * that and restores it afterwards; ObjectBrowser adds real files below the program folder. The
 * tree tests flatten the nodes into lines of text with Describe and compare whole lists, so order,
 * depth and content are checked together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/meshcodecs.h"
#include "app/objbrowser.h"
#include "app/text_hooks.h"
#include "tests/app/app_fixture.h"

using namespace app;

namespace {

struct Codec {
    const char* ext;
    bool read, write;
};
std::vector<Codec> gCodecs;

// The slots read gCodecs when they are called, so a test can call this again to swap the codecs.
// The extension pointer is handed out as stored, which is fine for string literals.
void InstallCodecs(std::vector<Codec> codecs) {
    gCodecs = std::move(codecs);
    auto& t = text_hooks::Get();
    t.meshCodecCount = [] { return int(gCodecs.size()); };
    t.meshCodecCanRead = [](int i) { return int(gCodecs[size_t(i)].read); };
    t.meshCodecCanWrite = [](int i) { return int(gCodecs[size_t(i)].write); };
    t.meshCodecExtension = [](int i) { return gCodecs[size_t(i)].ext; };
}

class CodecFixture : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
        // The copy has to come before InstallCodecs overwrites the slots, or TearDown would put
        // the fakes back.
        saved = text_hooks::Get();
        // One codec reads and writes, one only reads and one only writes, so mixing up the two
        // directions changes the result.
        InstallCodecs({{"obj", true, true}, {"lwo", true, false}, {"stl", false, true}});
    }
    void TearDown() override {
        // The slots go back before the list is emptied, so none of them can index an empty vector.
        text_hooks::Get() = saved;
        gCodecs.clear();
        TempFolders::TearDown();
    }
    text_hooks::Table saved;
};

// "name/" for folders, "name" for files, children indented by depth.
void Describe(FolderRoot& node, std::vector<std::string>& out) {
    for (FolderRoot* c : node.SubItems) {
        // Children of the root have depth 1 and get no indent, depth 2 gets two spaces. A depth of
        // 0 would wrap around in size_t.
        out.push_back(std::string(size_t(c->depth - 1) * 2, ' ') + c->Name.c_str() + (c->isFolder ? "/" : ""));
        // The parent is the list that holds the node, so the address of SubItems is compared, not
        // the node's.
        EXPECT_EQ(c->GetParent(), &node.SubItems);
        EXPECT_EQ(c->owner, node.owner);
        Describe(*c, out);
    }
}

using Lines = std::vector<std::string>;

class ObjectBrowser : public CodecFixture {
protected:
    void SetUp() override {
        CodecFixture::SetUp();
        // Covers an upper-case extension, a name without a dot that is still expected in the tree,
        // a write-only format and an unknown one; the last two must not be listed.
        for (const char* f : {"Model.OBJ", "modelobj", "a.lwo", "part.stl", "notes.txt"}) WriteFile(program + "/tree/" + f, "x");
        WriteFile(program + "/tree/beta/head.obj", "x");
        WriteFile(program + "/tree/Alpha/deep/arm.lwo", "x");
        MakeFolder(program + "/tree/empty");
    }
    Lines Tree() {
        Lines out;
        Describe(browser.Root, out);
        return out;
    }
    ObjBrowser browser;
};

TEST_F(ObjectBrowser, FoldersBeforeReadableFilesInSortedOrder) {
    browser.SetRootFolder("tree");
    EXPECT_STREQ(browser.Root.Name.c_str(), "tree");
    EXPECT_EQ(browser.Root.isRoot, 1);
    EXPECT_EQ(browser.Root.owner, &browser);
    // Case does not affect the order: "Alpha" precedes "beta" and "a.lwo" precedes "Model.OBJ". A
    // folder without files is listed too.
    EXPECT_EQ(Tree(), (Lines{"Alpha/", "  deep/", "    arm.lwo", "beta/", "  head.obj", "empty/", "a.lwo",
                             "Model.OBJ", "modelobj"}));
}

TEST_F(ObjectBrowser, RescanKeepsPlacesAppendsNewAndDropsVanished) {
    browser.SetRootFolder("tree");
    FolderRoot* beta = browser.Root.SubItems[1];
    std::filesystem::remove_all(program + "/tree/Alpha");
    MakeFolder(program + "/tree/aaa");
    WriteFile(program + "/tree/b.obj", "x");
    browser.Rescan();
    // "aaa/" would sort first in a fresh scan, but here it follows the survivors.
    EXPECT_EQ(Tree(), (Lines{"beta/", "  head.obj", "empty/", "a.lwo", "Model.OBJ", "modelobj", "aaa/", "b.obj"}));
    EXPECT_EQ(browser.Root.SubItems[0], beta);  // found again, same node
}

TEST_F(ObjectBrowser, FolderInBothRootsIsListedOnce) {
    UseWriteFolder();
    // "beta" exists in both roots, so its single node must hold the files of both.
    WriteFile(user + "/tree/beta/user.obj", "x");
    WriteFile(user + "/tree/gamma/g.obj", "x");
    browser.SetRootFolder("tree");
    EXPECT_EQ(Tree(), (Lines{"Alpha/", "  deep/", "    arm.lwo", "beta/", "  head.obj", "  user.obj", "empty/",
                             "gamma/", "  g.obj", "a.lwo", "Model.OBJ", "modelobj"}));
}

TEST_F(ObjectBrowser, MissingFolderEmptiesTheTree) {
    browser.SetRootFolder("tree");
    std::filesystem::remove_all(program + "/tree");
    browser.Rescan();
    EXPECT_TRUE(Tree().empty());
}

TEST_F(CodecFixture, ExtensionListsOfReadersAndWriters) {
    char filter[512] = "";
    AppendReadableMeshExtensions(filter, sizeof(filter), "*.", ";");
    EXPECT_STREQ(filter, "*.obj;*.lwo");
    char names[512] = "";
    AppendReadableMeshExtensions(names, sizeof(names), "", ",");
    EXPECT_STREQ(names, "obj,lwo");
    // The list goes after the text already there, with no separator before the first entry.
    char writers[512] = "Models|";
    AppendWritableMeshExtensions(writers, sizeof(writers), "*.", ";");
    EXPECT_STREQ(writers, "Models|*.obj;*.stl");
}

TEST_F(CodecFixture, NoReaderLeavesTheBufferAsItWas) {
    InstallCodecs({{"stl", false, true}});
    char buffer[512] = "keep";
    AppendReadableMeshExtensions(buffer, sizeof(buffer), "*.", ";");
    EXPECT_STREQ(buffer, "keep");
}

TEST_F(CodecFixture, OnlyWholeEntriesThatFitAreAppended) {
    // Each entry takes 6 characters, so two need 12 plus the terminator, one more than the buffer
    // has. The last separator is dropped.
    char small[12] = "";
    AppendReadableMeshExtensions(small, sizeof(small), "*.", ";");  // "*.obj;" fits, "*.lwo;" does not
    EXPECT_STREQ(small, "*.obj");
    char tiny[4] = "ab";
    AppendReadableMeshExtensions(tiny, sizeof(tiny), "*.", ";");
    EXPECT_STREQ(tiny, "ab");
    // 200 entries of 9 characters come to 1800, far beyond the 512 bytes.
    std::vector<Codec> many(200, Codec{"abcdef", true, false});
    InstallCodecs(many);
    char full[512] = "";
    AppendReadableMeshExtensions(full, sizeof(full), "*.", ";");
    EXPECT_LT(std::strlen(full), sizeof(full));
    // Ending in 'f' means the last entry is whole and has no separator after it.
    EXPECT_EQ(full[std::strlen(full) - 1], 'f');
}

}  // namespace

namespace {

TEST(ObjectBrowserRecords, ReflectedMembers) {
    FolderRoot node;
    node.RegisterMembers();
    std::vector<std::string> names;
    for (int i = 0; i < node.GetMemberCount(); ++i) names.push_back(node.GetMemberName(i));
    EXPECT_EQ(names, (std::vector<std::string>{"Name", "SubItems"}));
    EXPECT_STREQ(node.GetClassName(), "FolderRoot");
    EXPECT_EQ(node.isFolder, 0);
    EXPECT_EQ(node.isRoot, 0);
    EXPECT_EQ(node.SubItems.NValues, 0);
    ObjBrowser browser;
    browser.RegisterMembers();
    ASSERT_EQ(browser.GetMemberCount(), 1);
    EXPECT_STREQ(browser.GetMemberName(0), "Root");
}

}  // namespace
