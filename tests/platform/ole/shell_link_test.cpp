#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ole/shell_link.h"
#include "tests/support/shell_link_bytes.h"
#include "tests/support/temp_files.h"

namespace {

using namespace ole;

using testing_support::ShellLinkBytes;

std::string Link() { return ShellLinkBytes(); }

TEST(ShellLinks, TheLinkInformationNamesTheTarget) {
    const std::string link = Link();
    ShellLinkData d;
    ASSERT_TRUE(ReadShellLink(reinterpret_cast<const uint8_t*>(link.data()), link.size(), &d));
    EXPECT_EQ(d.localBasePath, "/data/models/");
    EXPECT_EQ(d.commonPathSuffix, "head.obj");
    EXPECT_EQ(d.workingDir, "C:\\");
}

TEST(ShellLinks, EveryTruncationAndBadOffsetIsRefused) {
    const std::string link = Link();
    for (size_t n = 0; n < link.size(); ++n) {
        ShellLinkData d;
        EXPECT_FALSE(ReadShellLink(reinterpret_cast<const uint8_t*>(link.data()), n, &d)) << n;
    }
    // Offsets and sizes that point past the data.
    for (size_t at : {80u, 82u, 82u + 16u, 82u + 24u}) {
        std::string bad = link;
        bad[at] = char(0xF0);
        bad[at + 1] = char(0xFF);
        ShellLinkData d;
        ReadShellLink(reinterpret_cast<const uint8_t*>(bad.data()), bad.size(), &d);  // no crash, either answer
    }
    std::string wrongClass = link;
    wrongClass[4] = 2;
    ShellLinkData d;
    EXPECT_FALSE(ReadShellLink(reinterpret_cast<const uint8_t*>(wrongClass.data()), wrongClass.size(), &d));
    EXPECT_FALSE(ReadShellLink(nullptr, 100, &d));
}

TEST(ShellLinks, TheObjectResolvesWithoutChangingTheLink) {
    const std::string dir = testing_support::MakeTempDir("shelllink");
    testing_support::PutFile(dir, "x.lnk", Link());
    void* made = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &made), S_OK);
    auto* link = static_cast<IShellLinkA*>(made);
    void* pf = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, &pf), S_OK);
    auto* file = static_cast<IPersistFile*>(pf);
    EXPECT_EQ(link->Resolve(nullptr, SLR_NO_UI), E_FAIL);  // nothing loaded yet
    std::u16string path;
    for (char c : dir + "/x.lnk") path += char16_t(c);
    ASSERT_EQ(file->Load(path.c_str(), 0), S_OK);
    EXPECT_EQ(link->Resolve(nullptr, SLR_NO_UI | SLR_NOUPDATE), S_OK);
    char target[260];
    EXPECT_EQ(link->GetPath(target, sizeof target, nullptr, SLGP_RAWPATH), S_OK);
    EXPECT_STREQ(target, "/data/models/head.obj");
    EXPECT_EQ(link->GetPath(target, 6, nullptr, SLGP_RAWPATH), S_OK);
    EXPECT_STREQ(target, "/data");
    file->Release();
    link->Release();
    EXPECT_EQ(testing_support::ReadFile(dir + "/x.lnk"), Link());
    void* other = nullptr;
    EXPECT_EQ(CoCreateInstance(IID_IPersistFile, nullptr, 0, IID_IUnknown, &other), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(other, nullptr);
    testing_support::RemoveTree(dir);
}

}  // namespace

namespace {

std::u16string Wide(const std::string& s) {
    std::u16string w;
    for (char c : s) w += char16_t(c);
    return w;
}

// The wide link object with its file and data-list faces.
struct WideLink {
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    IShellLinkDataList* data = nullptr;
    WideLink() {
        void* made = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, &made), S_OK);
        link = static_cast<IShellLinkW*>(made);
        EXPECT_EQ(link->QueryInterface(IID_IPersistFile, &made), S_OK);
        file = static_cast<IPersistFile*>(made);
        EXPECT_EQ(link->QueryInterface(IID_IShellLinkDataList, &made), S_OK);
        data = static_cast<IShellLinkDataList*>(made);
    }
    ~WideLink() {
        data->Release();
        file->Release();
        link->Release();
    }
};

TEST(ShellLinks, SavingRewritesOnlyTheFlagWordAndKeepsTheLayoutBits) {
    const std::string dir = testing_support::MakeTempDir("shelllink");
    const std::string path = dir + "/x.lnk";
    testing_support::PutFile(dir, "x.lnk", Link());
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    WideLink w;
    DWORD flags = 1;
    EXPECT_EQ(w.data->GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(w.file->Save(nullptr, true), E_FAIL);  // nothing loaded
    ASSERT_EQ(w.file->Load(Wide(path).c_str(), STGM_READ), S_OK);
    EXPECT_EQ(w.data->GetFlags(&flags), S_OK);
    EXPECT_EQ(flags, 0x93u);
    // The caller drops the layout bits: the parts stay, so do their bits.
    EXPECT_EQ(w.data->SetFlags(SLDF_RUNAS_USER), S_OK);
    EXPECT_EQ(w.file->Save(nullptr, true), S_OK);
    EXPECT_EQ(w.file->SaveCompleted(nullptr), S_OK);
    EXPECT_EQ(testing_support::ReadFile(path), ShellLinkBytes(SLDF_RUNAS_USER));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A save that cannot replace its target leaves it and no temporary.
    testing_support::PutFile(dir, "folder.lnk/keep", "");
    EXPECT_EQ(w.file->Save(Wide(dir + "/folder.lnk").c_str(), true), E_FAIL);
    EXPECT_TRUE(testing_support::PathExists(dir + "/folder.lnk/keep"));
    // A named save writes there and makes it the current file.
    EXPECT_EQ(w.data->SetFlags(0x93), S_OK);
    EXPECT_EQ(w.file->Save(Wide(dir + "/y.lnk").c_str(), true), S_OK);
    EXPECT_EQ(testing_support::ReadFile(dir + "/y.lnk"), Link());
    EXPECT_EQ(w.data->SetFlags(0x93 | 0x4000000), S_OK);  // a layout-free bit
    EXPECT_EQ(w.file->Save(nullptr, true), S_OK);
    EXPECT_EQ(testing_support::ShellLinkFlags(testing_support::ReadFile(dir + "/y.lnk")), 0x4000093u);
    EXPECT_EQ(testing_support::ReadFile(path), ShellLinkBytes(SLDF_RUNAS_USER));
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder.lnk", "x.lnk", "y.lnk"}));
    testing_support::RemoveTree(dir);
}

}  // namespace
