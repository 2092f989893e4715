// Extension packages unpacked over the program folder.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ClassEngine/xmlnode.h"
#include "comms/io/zip_archive.h"
#include "paint/libraries/item_folders.h"
#include "tests/paint/program_folder.h"
#include "tests/support/modal_answers.h"
#include "tests/support/user_data_folder.h"
#include "tests/support/zip_bytes.h"
#include "ui/file_commands/extension_packages.h"
#include "ui/file_commands/file_commands.h"
#include "ui/file_commands/pen_packages.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/user_folders.h"

namespace {

// The unpack the install command runs on the chosen package.
bool Install(const char* path) { return ui::UnpackExtensionPackage(path).Installed(); }

namespace fs = std::filesystem;

class ExtensionPackages : public paint_testing::ProgramFolderTest {
protected:
    // The base class comes first because it provides the program folder. The user data root is
    // forgotten once the temporary folder exists, so that the next lookup finds that folder and
    // not one remembered from an earlier test.
    void SetUp() override {
        ProgramFolderTest::SetUp();
        user = std::make_unique<testing_support::TempUserDataFolder>();
        ui::ForgetUserDataRoot();
    }
    // The pending file name and the libraries are shared by the whole process. The root is
    // forgotten only after the temporary user folder is gone, so no path into it is remembered for
    // the next test.
    void TearDown() override {
        ui::PendingDialogFileName().Set("");
        for (int kind = 0; kind <= 5; ++kind) paint::LibraryOfKind(kind).ScanFolders();
        user.reset();
        ui::ForgetUserDataRoot();
        ProgramFolderTest::TearDown();
    }
    // The missing parent folders are made first, as an output stream does not create them. The
    // stream is a temporary that closes at the end of the statement, so the text is on disk before
    // a scan that follows.
    void Write(const std::string& relative, const std::string& text) {
        const fs::path p = fs::path(dir) / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // Files written by a test are not in the libraries until they are scanned again, so this runs
    // after the last Write and before the rows are built.
    static void Rescan() {
        for (int kind = 0; kind <= 5; ++kind) paint::LibraryOfKind(kind).ScanFolders();
    }
    // Turns the rows into plain lines, so that one comparison covers order, level, name and path.
    // Elements are indented by two blanks; a section has no path and therefore ends in a blank, as
    // in "[BRUSHES] ".
    static std::vector<std::string> Listing(ClassArray<ui::ExtItem>& rows) {
        std::vector<std::string> out;
        for (int i = 0; i < rows.Count(); ++i)
            out.push_back(std::string(rows[i]->IsElement ? "  " : "") + rows[i]->Name.c_str() + " " +
                          rows[i]->Path.c_str());
        return out;
    }
    // Held by pointer so that TearDown can remove the folder before it forgets the root.
    std::unique_ptr<testing_support::TempUserDataFolder> user;
};

TEST_F(ExtensionPackages, APackageLandsOnItsLibraryPaths) {
    // The tree below this folder mirrors the program folder, because entry names are relative to
    // it: "textures/patterns/Rocks/grit.pen" in the package lands on the same path below dir. The
    // package itself is written beside the folder, not into it.
    const fs::path staging = fs::path(dir) / "staging";
    fs::create_directories(staging / "textures/patterns/Rocks");
    std::ofstream(staging / "textures/patterns/Rocks/grit.pen") << "pen";
    fs::create_directories(staging / "ToolsPresets/Custom");
    std::ofstream(staging / "ToolsPresets/Custom/tool.txt") << "tool";
    const std::string pack = dir + "/rocks.qlmpack";
    ASSERT_TRUE(comms::WriteZipArchive(staging.c_str(), pack.c_str(), false, nullptr));
    // With the source gone, the files found below can only come from the package.
    fs::remove_all(staging);

    ASSERT_TRUE(Install(pack.c_str()));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/patterns/Rocks/grit.pen"));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "ToolsPresets/Custom/tool.txt"));

    // A damaged package writes nothing.
    std::ofstream(dir + "/bad.qlmpack") << "PK not an archive";
    EXPECT_FALSE(Install((dir + "/bad.qlmpack").c_str()));
}

// The saved elements of a record and its row layout: member names in
// order, "-" before those that are not saved.
std::vector<std::string> Layout(BaseClass& record) {
    // The member table is filled here, so this has to run before the count and the names are read.
    record.RegisterMembers();
    std::vector<std::string> out;
    for (int i = 0; i < record.GetMemberCount(); ++i) {
        // A member without an entry counts as saved.
        MemberEntry* e = record.GetMemberEntry(i);
        out.push_back(std::string(e && e->noSave ? "-" : "") + record.GetMemberName(i));
    }
    return out;
}

TEST(ExtensionRows, SectionsAndElementsKeepTheirRowGroupsAndSaveOnlyTheirValues) {
    ui::ExtSection section("[MASKS]", ui::kExtMasks);
    ui::ExtElement element("grit", "textures/masks/grit/", ui::kExtMasks, false);
    // The names without the leading "-" are the ones that reach the XML: one for the section and
    // two for the element, which agrees with the child counts of 1 and 2 below.
    EXPECT_EQ(Layout(section), (std::vector<std::string>{"-D", "-1143", "*!", "-Select", "-Deselect", "-D"}));
    EXPECT_EQ(Layout(element), (std::vector<std::string>{"-912", "*!", "*!"}));
    // As XML: a section writes its name alone, an element its tick and name.
    XmlNode tree;
    section.SaveToXml(&tree, &section, nullptr);
    ASSERT_EQ(tree.ChildCount(), 1);
    EXPECT_STREQ(tree.Child(0)->GetValue(), "[MASKS]");
    XmlNode row;
    element.SaveToXml(&row, &element, nullptr);
    ASSERT_EQ(row.ChildCount(), 2);
    EXPECT_STREQ(row.Child(0)->GetValue(), "false");
    EXPECT_STREQ(row.Child(1)->GetValue(), "grit");
}

TEST_F(ExtensionPackages, TheChoiceListsSubFoldersAndTheFourFixedSections) {
    Write("textures/patterns/Rocks/grit.pen", "pen");
    Write("patterns/Stone/0001.xml", "<OnePenStyle/>");
    Write("ToolsPresets/Custom/Chisel.txt", "tool");
    Write("NavigationPresets/Mine.navigation", "nav");
    // An empty folder is enough for a shader element; no file inside is needed.
    fs::create_directories(fs::path(dir) / "Shaders/Custom/Glass");
    // Nothing is put in here, so the "[THEMES]" section is listed with no element below it.
    fs::create_directories(fs::path(dir) / "OptionsPresets");
    Rescan();
    ClassArray<ui::ExtItem> rows;
    ui::BuildExtensionRows(rows);
    // Libraries with only their default entry (strips, masks, stamps) give
    // no section; tools drop their extension, navigation presets keep it.
    const std::vector<std::string> expected = {
        "[BRUSHES] ",       "  Rocks textures/patterns/Rocks/", "[MATERIALS] ", "  Stone patterns/Stone/",
        "[VoxelTools] ",    "  Chisel ToolsPresets/Custom/Chisel.txt",         "[SHADERS] ",
        "  Glass Shaders/Custom/Glass/", "[NAVIGATION] ", "  Mine.navigation NavigationPresets/Mine.navigation",
        "[THEMES] "};
    EXPECT_EQ(Listing(rows), expected);
    // Rows start unticked, so a package holds only what the user chose.
    for (int i = 0; i < rows.Count(); ++i) EXPECT_FALSE(rows[i]->Enabled);
    // "Select" ticks its own elements and no others; "Deselect" clears them.
    // Both run as the dialog's buttons run them, through the member table.
    auto* brushes = dynamic_cast<ui::ExtSection*>(rows[0]);
    ASSERT_NE(brushes, nullptr);
    // The lookup by name fills in the handler and the address that Invoke needs. A fatal check in
    // here leaves only the lambda, so the test itself goes on after a failed press.
    auto press = [&](const char* button) {
        BaseClass* handler = nullptr;
        void* address = nullptr;
        void* extra = nullptr;
        ASSERT_TRUE(brushes->FindMemberByName(button, handler, address, extra, brushes)) << button;
        ASSERT_TRUE(handler->IsMethod());
        handler->Invoke(address, nullptr);
    };
    press("Select");
    // The section row has the same kind as its elements, so the kind alone would not do: the
    // section itself must stay unticked.
    for (int i = 0; i < rows.Count(); ++i)
        EXPECT_EQ(rows[i]->Enabled, rows[i]->IsElement && rows[i]->Kind == ui::kExtBrushes) << i;
    press("Deselect");
    // Row 1 is "Rocks", the only brush element.
    EXPECT_FALSE(rows[1]->Enabled);
    rows.ResetMembers(&rows);
}

TEST_F(ExtensionPackages, APackageCarriesTheTickedFoldersAndTheirMaterialTextures) {
    Write("textures/patterns/Rocks/grit.pen", "pen");
    // Lies one level below the ticked folder and must stay out of the package, as only the files
    // directly inside a folder are taken.
    Write("textures/patterns/Rocks/Deeper/hidden.pen", "deep");
    // An absolute path outside every library. On another machine it would lead nowhere, so the
    // package has to carry the picture and point the material at the carried copy.
    const std::string outside = dir + "/elsewhere/stone_color.png";
    Write("elsewhere/stone_color.png", "png bytes");
    Write("patterns/Stone/0001.xml",
          "<OnePenStyle>\n <Opacity>0.5</Opacity>\n <Pattern1>\n  <Texture>" + outside +
              "</Texture>\n  <Enabled>true</Enabled>\n </Pattern1>\n</OnePenStyle>\n");
    Write("ToolsPresets/Custom/Chisel.txt", "tool");
    Rescan();
    ClassArray<ui::ExtItem> rows;
    ui::BuildExtensionRows(rows);
    // Everything is ticked except the voxel tool, whose absence from the package then shows that
    // unticked rows are left out.
    for (int i = 0; i < rows.Count(); ++i)
        if (rows[i]->IsElement && rows[i]->Kind != ui::kExtVoxelTools) rows[i]->Enabled = true;
    const std::string pack = dir + "/out.qlmpack";
    ASSERT_TRUE(ui::WriteExtensionPackage(rows, pack.c_str()));
    rows.ResetMembers(&rows);

    comms::SourceZip zip(pack.c_str());
    ASSERT_TRUE(zip.Ready);
    std::vector<std::string> names;
    for (int i = 0; i < zip.Names.count; ++i) names.push_back(zip.Names[i].c_str());
    // Sorted because the order of the entries in the archive is not part of what is tested.
    std::sort(names.begin(), names.end());
    const std::vector<std::string> expected = {"patterns/Stone/0001.xml", "patterns/Stone/stone_color.png",
                                               "textures/patterns/Rocks/grit.pen"};
    EXPECT_EQ(names, expected);  // no sub-folder file, no unticked tool
    comms::NamedBuffer xml;
    ASSERT_TRUE(zip.Load("patterns/Stone/0001.xml", xml));
    // Built from pointer and length, so the buffer need not end in a zero byte.
    const std::string text(xml.Data(), size_t(xml.Size()));
    // The picture was moved next to its material, and the absolute path in the XML became the path
    // inside the package. The opacity checked after it shows that the rest of the material is left
    // as it was.
    EXPECT_NE(text.find("<Texture>patterns/Stone/stone_color.png</Texture>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Opacity>0.5</Opacity>"), std::string::npos) << text;

    // Nothing ticked: no package.
    ClassArray<ui::ExtItem> none;
    // Freshly built rows have no ticks, so the writer has nothing to pack and returns false.
    ui::BuildExtensionRows(none);
    EXPECT_FALSE(ui::WriteExtensionPackage(none, (dir + "/empty.qlmpack").c_str()));
    none.ResetMembers(&none);
}

TEST_F(ExtensionPackages, InstallingSkipsHostileNamesAndEntriesOutsideTheLibraries) {
    using testing_support::BuildZip;
    const std::string pack = dir + "/hostile.qlmpack";
    // The archive is put together from bytes because packing a real folder could not produce names
    // such as "../escaped.txt". The first three names leave the program folder; the next two stay
    // inside it but belong to no library; only the last two may be written.
    std::ofstream(pack, std::ios::binary) << BuildZip({{"../escaped.txt", "x"},
                                                       {"/tmp/quil_ext_abs.txt", "x"},
                                                       {"C:\\evil.txt", "x"},
                                                       {"Plugins/Navigation/32/evil.dll", "x"},
                                                       {"Scripts/run.qlmscript", "x"},
                                                       {"textures/masks/Dots/dot.png", "dot"},
                                                       {"OptionsPresets/Dark.Options.xml", "<a/>"}});
    // Refused entries do not fail the install as long as something usable is left.
    ASSERT_TRUE(Install(pack.c_str()));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/masks/Dots/dot.png"));
    EXPECT_TRUE(fs::exists(fs::path(dir) / "OptionsPresets/Dark.Options.xml"));
    // Not even the folder of a refused entry may be made.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "Plugins"));
    EXPECT_FALSE(fs::exists(fs::path(dir) / "Scripts"));
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists("/tmp/quil_ext_abs.txt"));

    // The same package twice gives the same files; an entry replaces a user file.
    Write("textures/masks/Dots/dot.png", "mine");
    ASSERT_TRUE(Install(pack.c_str()));
    std::ifstream in(fs::path(dir) / "textures/masks/Dots/dot.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "dot");
}

// The news of an install names every entry left out, with why; a package
// whose only usable-looking entry is a link is not installed, and the link
// leaves nothing behind.
TEST_F(ExtensionPackages, EntriesLeftOutAreNamedInTheBox) {
    using testing_support::BuildZip;
    // For a link, the content of the entry is the path it leads to.
    testing_support::ZipEntry link{"textures/masks/Linked/dot.png", "/etc/passwd"};
    // In the ZIP format the upper byte of this field names the system that made the entry, 3 being
    // Unix. Only then are the upper 16 bits of the external attributes a Unix file mode, which is
    // why the mode below is shifted by 16; 0120777 is the mode of a symbolic link.
    link.madeBy = 0x0314;
    link.external = 0120777u << 16;
    const std::string mixed = dir + "/mixed.qlmpack";
    std::ofstream(mixed, std::ios::binary)
        << BuildZip({{"../escaped.txt", "x"}, {"C:\\evil.txt", "x"}, link, {"textures/masks/Dots/dot.png", "dot"}});
    const std::string linkOnly = dir + "/link.qlmpack";
    std::ofstream(linkOnly, std::ios::binary) << BuildZip({link});
    {
        testing_support::ModalAnswers answers({1});
        // The command takes its package from this pending name, so no file dialog has to be
        // answered and the news is the only box asked.
        ui::PendingDialogFileName().Set(mixed.c_str());
        EXPECT_TRUE(ui::InstallExtensionPackage());
        ASSERT_EQ(answers.asked.size(), 1u);
        const std::string& box = answers.asked[0];
        // The install counts as done because "dot.png" landed, yet the same box must list the
        // three refused entries, each with its reason.
        for (const char* part : {"REBOOT_QLM", "PACKAGE_ENTRIES_REFUSED", "- ../escaped.txt: it would land outside the folder",
                                 "- C:\\evil.txt: it would land outside the folder",
                                 "- textures/masks/Linked/dot.png: it is a link"})
            EXPECT_NE(box.find(part), std::string::npos) << part << "\n" << box;
        EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/masks/Dots/dot.png"));
    }
    {
        testing_support::ModalAnswers answers({1});
        ui::PendingDialogFileName().Set(linkOnly.c_str());
        ui::InstallExtensionPackage();
        ASSERT_EQ(answers.asked.size(), 1u);
        const std::string& box = answers.asked[0];
        // Its single entry is refused, so the box must not ask for the restart that follows a real
        // install.
        EXPECT_EQ(box.find("REBOOT_QLM"), std::string::npos) << box;
        EXPECT_NE(box.find("PACKAGE_NOT_INSTALLED"), std::string::npos) << box;
        EXPECT_NE(box.find("textures/masks/Linked/dot.png: it is a link"), std::string::npos) << box;
    }
    EXPECT_FALSE(fs::exists(fs::path(dir) / "textures/masks/Linked"));
}

TEST_F(ExtensionPackages, TheMenuCommandsBuildAndInstallThroughTheirDialogs) {
    Write("textures/strips/Bands/band.png", "band");
    Rescan();
    const std::string pack = dir + "/menu.qlmpack";
    {
        // The choice dialog is answered Ok with nothing ticked: no package.
        testing_support::ModalAnswers answers({1});
        ui::PendingDialogFileName().Set(pack.c_str());
        EXPECT_FALSE(ui::BuildExtensionPackage());
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(answers.asked[0], "SelectItemsToPutinArchive| ");  // the question; no caption
    }
    // The target name was pending and the dialog was accepted, but without a tick no file may
    // appear, not even an empty one.
    EXPECT_FALSE(fs::exists(pack));
    // The path is free after the refused build, so the same name now serves for a package to
    // install.
    std::ofstream(pack, std::ios::binary) << testing_support::BuildZip({{"textures/strips/Bands/new.png", "n"}});
    {
        testing_support::ModalAnswers answers({1});
        ui::PendingDialogFileName().Set(pack.c_str());
        EXPECT_TRUE(ui::InstallExtensionPackage());
        ASSERT_FALSE(answers.asked.empty());
        // The last box is the one that counts, as the news comes at the end of the command.
        EXPECT_NE(answers.asked.back().find("REBOOT_QLM"), std::string::npos);
    }
    EXPECT_TRUE(fs::exists(fs::path(dir) / "textures/strips/Bands/new.png"));
}

// A package that installs nothing never says it is installed: the box names
// the package and why, for the extension packages and the pen packages alike.
TEST_F(ExtensionPackages, APackageThatInstallsNothingSaysWhy) {
    using testing_support::BuildZip;
    const fs::path staging = fs::path(dir) / "bomb";
    fs::create_directories(staging / "textures/patterns/Big");
    {
        // The inner block closes the stream before the folder is packed; otherwise the end of the
        // file could still be in its buffer.
        std::ofstream big(staging / "textures/patterns/Big/zeros.pen", std::ios::binary);
        const std::string block(1 << 20, '\0');
        // 70 blocks of 1048576 bytes make 73400320 zero bytes, which is more than an install
        // accepts.
        for (int i = 0; i < 70; ++i) big << block;
    }
    const std::string bomb = dir + "/bomb.qlmpack";
    ASSERT_TRUE(comms::WriteZipArchive(staging.c_str(), bomb.c_str(), false, nullptr));
    fs::remove_all(staging);
    const std::string skipped = dir + "/skipped.qlmpack";
    // A readable archive in which both entries are refused: one leaves the folder, the other
    // belongs to no library. It must be told apart from the broken file below, which cannot be
    // read at all.
    std::ofstream(skipped, std::ios::binary) << BuildZip({{"../escaped.txt", "x"}, {"Scripts/run.qlmscript", "x"}});
    const std::string broken = dir + "/broken.qlmpack";
    std::ofstream(broken, std::ios::binary) << "PK not an archive";
    const std::string good = dir + "/good.qlmpack";
    std::ofstream(good, std::ios::binary) << BuildZip({{"textures/strips/Bands/new.png", "n"}});
    // The good package runs through the same loop to show that the box does change when something
    // is installed.
    const struct {
        std::string pack;
        const char* why;  // a word of the reason, empty when installed
    } cases[] = {
        {bomb, "may hold"},
        {skipped, "PACKAGE_NOTHING_TAKEN"},
        {broken, "PACKAGE_UNREADABLE"},
        {good, ""},
    };
    for (const auto& c : cases) {
        testing_support::ModalAnswers answers({1});
        ui::PendingDialogFileName().Set(c.pack.c_str());
        ui::InstallExtensionPackage();
        ASSERT_EQ(answers.asked.size(), 1u) << c.pack;
        const std::string& box = answers.asked[0];
        // An empty reason marks the good package; the checks after this branch hold only for
        // refused ones.
        if (!*c.why) {
            EXPECT_NE(box.find("REBOOT_QLM"), std::string::npos) << box;
            continue;
        }
        EXPECT_EQ(box.find("REBOOT_QLM"), std::string::npos) << box;
        EXPECT_NE(box.find("PACKAGE_NOT_INSTALLED"), std::string::npos) << box;
        EXPECT_NE(box.find(c.pack), std::string::npos) << box;
        EXPECT_NE(box.find(c.why), std::string::npos) << box;
        // The unpack is run once more without its command and must agree with the box: nothing was
        // installed.
        EXPECT_FALSE(Install(c.pack.c_str())) << c.pack;
    }
    // The refusal comes without leaving a partly unpacked folder behind.
    EXPECT_FALSE(fs::exists(fs::path(dir) / "textures/patterns/Big"));
    // A pen package of nothing but names that leave its library tells it the same way.
    const std::string outside = dir + "/outside.penpack";
    std::ofstream(outside, std::ios::binary) << BuildZip({{"../escaped.txt", "x"}, {"/tmp/quil_pen_abs.txt", "x"}});
    testing_support::ModalAnswers answers({1});
    // This function gets its package as an argument, so no pending file name is needed, and the
    // only question asked is the box with the reason.
    EXPECT_FALSE(ui::InstallPenPackageFile(0, outside.c_str()));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_NE(answers.asked[0].find("PACKAGE_NOTHING_TAKEN"), std::string::npos) << answers.asked[0];
}

}  // namespace
