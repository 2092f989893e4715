// The normal-map import: the question's channel changes and a cancelled
// question that leaves the layers alone.
#include "io/exchange/normal_map_import.h"

#include <gtest/gtest.h>

#include "comms/core/image.h"
#include "io/exchange/model_import.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"

namespace {

TEST(NormalMapImport, ChannelChangesOfTheQuestion) {
    struct Case {
        bool flipRed, flipGreen, swap;
        uint8_t r, g, b;
    };
    // Pixel (10, 20, 30) as red, green, blue.
    for (const Case c : {Case{false, false, false, 10, 20, 30}, Case{true, false, true, 20, 245, 30},
                         Case{false, true, false, 10, 235, 30}, Case{false, false, true, 20, 10, 30}}) {
        comms::cImage image;
        image.Create(comms::cImage::Rgba8, 1, 1, 1, 1);
        const uint8_t bgra[4] = {30, 20, 10, 7};
        std::copy(bgra, bgra + 4, image.data);
        io::NM_question q;
        q.FlipRedChannel = c.flipRed;
        q.FlipGreenChannel = c.flipGreen;
        q.SwapRedGreen = c.swap;
        io::PrepareNormalMapPixels(image, q);
        EXPECT_EQ(image.data[2], c.r);
        EXPECT_EQ(image.data[1], c.g);
        EXPECT_EQ(image.data[0], c.b);
        EXPECT_EQ(image.data[3], 255);
    }
}

TEST(NormalMapImport, CancelCreatesNoLayer) {
    scene::PaintScene s;
    const int layers = s.Layers.NValues;
    testing_support::ModalAnswers answers({2});
    io::ImportNormalMap(s, "/nonexistent/map.png", false, true);
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(s.Layers.NValues, layers);
    // A map that cannot be read adds none either.
    io::ImportNormalMap(s, "/nonexistent/map.png", true, true);
    EXPECT_EQ(s.Layers.NValues, layers);
}

}  // namespace
