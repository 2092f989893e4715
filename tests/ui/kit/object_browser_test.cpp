#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "io/exchange/mesh_codec_lists.h"
#include "ui/kit/object_browser.h"
#include "comms/io/meshio.h"
#include "tests/app/app_fixture.h"

using namespace app;

namespace {

// "name/" for folders, "name" for files, children indented by depth.
void Describe(FolderRoot& node, std::vector<std::string>& out) {
    for (FolderRoot* c : node.SubItems) {
        out.push_back(std::string(size_t(c->depth - 1) * 2, ' ') + c->Name.c_str() + (c->isFolder ? "/" : ""));
        EXPECT_EQ(c->GetParent(), &node.SubItems);
        EXPECT_EQ(c->owner, node.owner);
        Describe(*c, out);
    }
}

using Lines = std::vector<std::string>;

// The browser lists the folders and the files that a mesh codec of the
// registry reads (notes.txt is none).
class ObjectBrowser : public app_testing::TempFolders {
protected:
    void SetUp() override {
        TempFolders::SetUp();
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

TEST_F(ObjectBrowser, FoldersAndModelsInSortedOrder) {
    browser.SetRootFolder("tree");
    EXPECT_STREQ(browser.Root.Name.c_str(), "tree");
    EXPECT_EQ(browser.Root.isRoot, 1);
    EXPECT_EQ(browser.Root.owner, &browser);
    EXPECT_EQ(Tree(), (Lines{"Alpha/", "  deep/", "    arm.lwo", "beta/", "  head.obj", "empty/", "a.lwo",
                             "Model.OBJ", "modelobj", "part.stl"}));
}

TEST_F(ObjectBrowser, RescanKeepsPlacesAppendsNewAndDropsVanished) {
    browser.SetRootFolder("tree");
    FolderRoot* beta = browser.Root.SubItems[1];
    std::filesystem::remove_all(program + "/tree/Alpha");
    MakeFolder(program + "/tree/aaa");
    WriteFile(program + "/tree/b.obj", "x");
    browser.Rescan();
    EXPECT_EQ(Tree(), (Lines{"beta/", "  head.obj", "empty/", "a.lwo", "Model.OBJ", "modelobj", "part.stl", "aaa/",
                             "b.obj"}));
    EXPECT_EQ(browser.Root.SubItems[0], beta);  // found again, same node
}

TEST_F(ObjectBrowser, FolderInBothRootsIsListedOnce) {
    UseWriteFolder();
    WriteFile(user + "/tree/beta/user.obj", "x");
    WriteFile(user + "/tree/gamma/g.obj", "x");
    browser.SetRootFolder("tree");
    EXPECT_EQ(Tree(), (Lines{"Alpha/", "  deep/", "    arm.lwo", "beta/", "  head.obj", "  user.obj", "empty/",
                             "gamma/", "  g.obj", "a.lwo", "Model.OBJ", "modelobj", "part.stl"}));
}

TEST_F(ObjectBrowser, MissingFolderEmptiesTheTree) {
    browser.SetRootFolder("tree");
    std::filesystem::remove_all(program + "/tree");
    browser.Rescan();
    EXPECT_TRUE(Tree().empty());
}

// The codecs of the extension-list tests: obj reads and writes, lwo reads,
// stl writes.
const MeshCodecInfo kCodecs[] = {{"obj", 1, 1}, {"lwo", 1, 0}, {"stl", 0, 1}};

void Readers(const std::vector<MeshCodecInfo>& codecs, char* buffer, size_t size, const char* prefix,
             const char* separator) {
    AppendMeshExtensions(codecs.data(), int(codecs.size()), false, buffer, size, prefix, separator);
}

TEST(MeshExtensionLists, ReadersAndWriters) {
    char filter[512] = "";
    AppendMeshExtensions(kCodecs, 3, false, filter, sizeof(filter), "*.", ";");
    EXPECT_STREQ(filter, "*.obj;*.lwo");
    char names[512] = "";
    AppendMeshExtensions(kCodecs, 3, false, names, sizeof(names), "", ",");
    EXPECT_STREQ(names, "obj,lwo");
    char writers[512] = "Models|";
    AppendMeshExtensions(kCodecs, 3, true, writers, sizeof(writers), "*.", ";");
    EXPECT_STREQ(writers, "Models|*.obj;*.stl");
    // The registry's own lists: the built-in codecs read and write, named as
    // they are registered.
    // Once the program has started in this process (an earlier test of the
    // run), its start-up has added the FBX codec after the LWO one and the
    // COLLADA one at the end; the registry then names those too.
    const bool started = comms::cMeshIO::FindCodec("x.fbx") != nullptr;
    char readable[512] = "Models|";
    AppendReadableMeshExtensions(readable, sizeof(readable), "*.", ";");
    EXPECT_STREQ(readable, started ? "Models|*.Obj;*.Lwo;*.Fbx;*.Stl;*.Ply;*.dae" : "Models|*.Obj;*.Lwo;*.Stl;*.Ply");
    char writable[512] = "";
    AppendWritableMeshExtensions(writable, sizeof(writable), "", ",");
    EXPECT_STREQ(writable, started ? "Obj,Lwo,Fbx,Stl,Ply,dae" : "Obj,Lwo,Stl,Ply");
}

TEST(MeshExtensionLists, NoReaderLeavesTheBufferAsItWas) {
    char buffer[512] = "keep";
    Readers({{"stl", 0, 1}}, buffer, sizeof(buffer), "*.", ";");
    EXPECT_STREQ(buffer, "keep");
}

TEST(MeshExtensionLists, OnlyWholeEntriesThatFitAreAppended) {
    const std::vector<MeshCodecInfo> codecs(std::begin(kCodecs), std::end(kCodecs));
    char small[12] = "";
    Readers(codecs, small, sizeof(small), "*.", ";");  // "*.obj;" fits, "*.lwo;" does not
    EXPECT_STREQ(small, "*.obj");
    char tiny[4] = "ab";
    Readers(codecs, tiny, sizeof(tiny), "*.", ";");
    EXPECT_STREQ(tiny, "ab");
    const std::vector<MeshCodecInfo> many(200, MeshCodecInfo{"abcdef", 1, 0});
    char full[512] = "";
    Readers(many, full, sizeof(full), "*.", ";");
    EXPECT_LT(std::strlen(full), sizeof(full));
    EXPECT_EQ(full[std::strlen(full) - 1], 'f');
}

}  // namespace

namespace {

TEST(ObjectBrowserRecords, ReflectedMembers) {
    FolderRoot node;
    node.RegisterMembers();
    auto names = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < node.GetMemberCount(); ++i) out.push_back(node.GetMemberName(i));
        return out;
    };
    // A closed folder hides its children.
    EXPECT_EQ(names(), (std::vector<std::string>{"Name"}));
    node.isOpen = true;
    EXPECT_EQ(names(), (std::vector<std::string>{"Name", "SubItems"}));
    node.isOpen = false;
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
