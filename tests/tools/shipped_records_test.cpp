// The shipped default records read back as their records: the engine
// settings file is what the settings record writes for its defaults, and the
// dark options preset names only members of the options record.
#include <gtest/gtest.h>

#include <string>

#include "ClassEngine/xmlnode.h"
#include "comms/class/xml.h"
#include "comms/widgets/settings.h"
#include "tests/support/temp_files.h"
#include "ui/options/app_options.h"

namespace {

const std::string kData = std::string(QUIL_SOURCE_ROOT) + "data/";

// The buttons of a record ("&Class::Method") are members that hold no value.
void DropButtons(comms::cXmlNode* node) {
    for (int i = node->GetChildCount() - 1; i >= 0; --i) {
        comms::cXmlNode* child = node->GetChild(i);
        if (child && child->tag.text && child->tag.text[0] == '&')
            node->RemoveChild(i);
        else if (child)
            DropButtons(child);
    }
}

TEST(ShippedRecords, EngineSettingsFileHoldsTheRecordsDefaults) {
    // Every member the record writes, at its default value (the record
    // itself saves only what differs from the defaults).
    comms::cSettings defaults;
    comms::cXmlNode root;
    defaults.WriteXml(&root, &defaults, nullptr);
    DropButtons(&root);
    comms::cStr full;
    root.Write(full, 0);
    EXPECT_EQ(testing_support::ReadFile(kData + "Xmls/Settings.xml"), std::string(full.text))
        << "data/Xmls/Settings.xml should list the settings record's members at their defaults";
    // Loading the file leaves a record equal to the defaults.
    comms::cSettings loaded;
    ASSERT_TRUE(loaded.LoadXmlFile((kData + "Xmls/Settings.xml").c_str()));
    comms::cStr a, b;
    ASSERT_TRUE(loaded.SaveToStr(a));
    ASSERT_TRUE(defaults.SaveToStr(b));
    EXPECT_STREQ(a.text, b.text);
}

TEST(ShippedRecords, DarkOptionsPresetNamesOnlyThemeMembers) {
    XmlNode tree;
    ASSERT_TRUE(tree.Load((kData + "OptionsPresets/DefaultDark.Options.xml").c_str()));
    EXPECT_STREQ(tree.GetTag(), "AppOptions");
    ui::AppOptions options;
    ErrorCollector errors;
    errors.show = 1;
    options.LoadFromXml(&tree, &options, &errors, nullptr);
    EXPECT_STREQ(errors.text.TextOr(""), "");
    // A dark interface: light text on dark frames.
    ASSERT_NE(tree.FindChild("FontColor1"), nullptr);
    ASSERT_NE(tree.FindChild("InterfaceColor1"), nullptr);
    const unsigned font = std::stoul(tree.FindChild("FontColor1")->GetValue(), nullptr, 16);
    const unsigned frame = std::stoul(tree.FindChild("InterfaceColor1")->GetValue(), nullptr, 16);
    EXPECT_GE(font & 0xFF, 128u);
    EXPECT_LT(frame & 0xFF, 128u);
}

}  // namespace
