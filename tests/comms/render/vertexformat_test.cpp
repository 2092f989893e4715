/*
 * Checks the vertex layout descriptions by building each one and reading back its stride, element
 * offsets and counts. A builder function fills an empty VertexFormatDesc, and the queries then run
 * on that value, so no renderer is involved. The tables hold literal byte sizes and positions,
 * which makes a changed element order or type show up as a mismatch here. The last test covers the
 * element rules directly, including what adding an element of an unknown component type does.
 */
#include "comms/render/vertexformat.h"

#include <gtest/gtest.h>

#include <vector>

using namespace comms;

namespace {

// Calls the returned builder without a null check, so i must lie in 0 to 12; index 13 gives a null
// pointer, as StandardStrides confirms.
VertexFormatDesc Build(int i) {
    VertexFormatDesc d;
    GetStandardVertexFormatBuilder(i)(d);
    return d;
}

TEST(VertexFormats, StandardStrides) {
    const int strides[kStandardVertexFormatCount] = {16, 24, 32, 44, 24, 28, 32, 12, 16, 20, 56, 88, 132};
    for (int i = 0; i < kStandardVertexFormatCount; ++i) {
        VertexFormatDesc d = Build(i);
        EXPECT_EQ(d.Stride(), strides[i]) << "format " << i;
        for (const VertexElement& e : d.elements) EXPECT_TRUE(IsValidVertexElement(e)) << "format " << i << " " << e.name.c_str();
    }
    EXPECT_EQ(GetStandardVertexFormatBuilder(13), nullptr);
}

TEST(VertexFormats, SceneFormatStrides) {
    struct Case {
        void (*build)(VertexFormatDesc&);
        int stride;
        bool hasPosition;
    } cases[] = {{BuildSceneUvColorSpecularFormat, 20, false},
                 {BuildScenePosUvColorSpecularFormat, 28, true},
                 {BuildScenePosUvTangentFrameFormat, 32, true},
                 {BuildScenePosPackedNormalColorsFormat, 24, true},
                 {BuildVoxelSurfaceFormat, 32, true}};
    for (const Case& c : cases) {
        VertexFormatDesc d;
        c.build(d);
        EXPECT_EQ(d.Stride(), c.stride);
        // Both output pointers may be null when the caller needs just the yes or no answer.
        EXPECT_EQ(d.FindElement(VEK_Position, nullptr, nullptr), c.hasPosition);
    }
}

TEST(VertexFormats, OffsetsOfElements) {
    struct Case {
        int format, kind, offset, count;
    } cases[] = {
        {0, VEK_Generic, 12, 4},      {2, VEK_TexCoord, 16, 2},     {2, VEK_Generic, 12, 4},
        {10, VEK_Normal, 12, 3},      {10, VEK_TexCoord, 24, 2},    {10, VEK_Tangent, 32, 3},
        {10, VEK_Bitangent, 44, 3},   {11, VEK_BlendIndices, 56, 4}, {11, VEK_BlendWeights, 72, 4},
        {8, VEK_Position, 0, 4},
    };
    for (const Case& c : cases) {
        VertexFormatDesc d = Build(c.format);
        // Starting at -1 keeps an unwritten result from passing, since 0 is a real offset: format
        // 8 has its position there.
        int offset = -1, count = -1;
        ASSERT_TRUE(d.FindElement(c.kind, &offset, &count)) << c.format << "/" << c.kind;
        EXPECT_EQ(offset, c.offset) << c.format << "/" << c.kind;
        EXPECT_EQ(count, c.count);
    }
    EXPECT_FALSE(Build(2).FindElement(VEK_Normal, nullptr, nullptr));
    // Format 2's second float pair is generic: the first generic is the colour.
    int offset = 0;
    Build(2).FindElement(VEK_Generic, &offset, nullptr);
    EXPECT_EQ(offset, 12);
}

TEST(VertexFormats, ElementValidity) {
    struct Case {
        int kind, type, count;
        bool valid;
    } cases[] = {
        {0, 0, 1, true},  {0, 0, 4, true},  {0, 0, 5, false}, {0, 1, 4, true},  {0, 1, 1, false}, {0, 2, 4, false},
        {1, 0, 2, false}, {1, 0, 3, true},  {1, 0, 4, true},  {1, 1, 4, false}, {2, 0, 3, true},  {2, 0, 4, false},
        {3, 0, 1, false}, {3, 0, 2, true},  {3, 0, 4, true},  {4, 0, 3, true},  {5, 0, 2, false}, {6, 0, 4, true},
        {7, 0, 3, false}, {8, 0, 4, false}, {-1, 0, 3, false},
    };
    for (const Case& c : cases) {
        VertexElement e;
        e.kind = c.kind, e.componentType = c.type, e.componentCount = c.count;
        EXPECT_EQ(IsValidVertexElement(e), c.valid) << c.kind << "/" << c.type << "/" << c.count;
    }
    EXPECT_EQ(GetComponentSize(2), 0);
    VertexFormatDesc d;
    d.AddElement("Pos", VEK_Position, VCT_Float, 3);
    // Component type 2 has size 0, so the odd element adds 4 x 0 bytes and the stride stays at the
    // 3 x 4 = 12 bytes of the position.
    EXPECT_EQ(d.AddElement("Odd", VEK_Generic, 2, 4), 1);
    EXPECT_EQ(d.Stride(), 12);
}

}  // namespace
