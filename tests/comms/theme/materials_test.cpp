#include <gtest/gtest.h>

#include "comms/theme/materials.h"

namespace comms {
namespace {

TEST(MaterialPresets, TableOrderAndPreviewCycle) {
    EXPECT_STREQ(materials::kAll[0].name.c_str(), "Brass");
    EXPECT_EQ(&materials::Brass, &materials::kAll[0]);
    EXPECT_FLOAT_EQ(materials::Brass.diffuse.g, 0.568627f);
    EXPECT_FLOAT_EQ(materials::Brass.shininess, 27.8974f);
    EXPECT_STREQ(materials::kAll[18].name.c_str(), "Black Rubber");
    EXPECT_STREQ(materials::kAll[1].name.c_str(), "Bronze");
    const char* cycle[] = {"Brass", "Chrome", "Emerald", "Copper", "Pewter", "Jade", "Pearl"};
    for (int i = 0; i < materials::kPreviewCount; ++i)
        EXPECT_STREQ(materials::kPreviewPalette[i]->name.c_str(), cycle[i]);
    // One alpha for all three colours of a preset.
    for (const MaterialPreset& m : materials::kAll) {
        EXPECT_EQ(m.ambient.a, m.diffuse.a) << m.name.c_str();
        EXPECT_EQ(m.ambient.a, m.specular.a) << m.name.c_str();
    }
    EXPECT_EQ(materials::kAll[17].ambient.r, 0.0f);  // "Black Plastic"
    EXPECT_EQ(materials::kAll[17].ambient.a, 1.0f);
}

}  // namespace
}  // namespace comms
