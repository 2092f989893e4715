// The polygon each face of a subdivided paint model was cut from.
#include <gtest/gtest.h>

#include <vector>

#include "scene/model/paint_scene.h"

namespace scene {
namespace {

struct Case {
    std::vector<int> sides;  // corner count of each imported polygon
    int faces;               // faces after the subdivision
    std::vector<int> expected;
};

TEST(SubdividedFaceMap, FacesFollowTheCutsLevelByLevel) {
    const Case cases[] = {
        // Nothing cut: every face is its own polygon.
        {{4, 4}, 2, {0, 1}},
        // One level over two quads: three new faces each, in the order cut.
        {{4, 4}, 8, {0, 1, 0, 0, 0, 1, 1, 1}},
        // A triangle gives two new faces, a pentagon four.
        {{3, 5}, 8, {0, 1, 0, 0, 1, 1, 1, 1}},
        // A second level cuts every face of the first one into four.
        {{3}, 12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // A count past the last whole level (an adaptive pass): no polygon.
        {{4}, 6, {0, 0, 0, 0, -1, -1}},
    };
    for (const Case& c : cases) {
        PaintScene s;
        for (int p = 0; p < int(c.sides.size()); ++p)
            for (int k = 0; k <= c.sides[size_t(p)]; ++k) s.PolygonCorners.Add(p, k);
        for (int f = 0; f < c.faces; ++f) s.Faces.Add(FacePatch());
        ASSERT_TRUE(BuildSubdividedFaceMap(s));
        EXPECT_EQ(std::vector<int>(s.FaceIndexMap.begin(), s.FaceIndexMap.end()), c.expected) << c.faces;
    }
    PaintScene empty;
    EXPECT_FALSE(BuildSubdividedFaceMap(empty));
}

}  // namespace
}  // namespace scene
