// The UV preview's layout meshes uploaded through the OpenGL renderer: the
// vertex format keeps colours as the bytes red, green, blue, alpha, so a
// face coloured blue in its ARGB value is drawn blue.
#include <gtest/gtest.h>

#include <cstring>

#include "comms/render/mesh.h"
#include "retopo/uv/uv_globals.h"
#include "retopo/uv/uv_view.h"
#include "tests/comms/render/gl/gl_fixture.h"

namespace retopo {
namespace {

class UVLayoutUpload : public gl_testing::GLWindow {
protected:
    void SetUp() override {
        GLWindow::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Start();
    }
};

TEST_F(UVLayoutUpload, ColoursBecomeRedGreenBlueAlphaBytes) {
    LineBatch.SetCount(0);
    AddBatchLine(0, 0, 0, 1, 0, 0, 0x80102030u);
    // The vertices as the upload writes them (the mesh lets go of its copy
    // once the buffer is made).
    uint8_t written[2 * sizeof(UVBatchVertex)] = {};
    WriteBatchVertices(LineBatch, written, int(sizeof(UVBatchVertex)));
    comms::StaticMesh mesh;
    UploadLineBatch(mesh);
    LineBatch.SetCount(0);
    ASSERT_EQ(mesh.GetNumVertices(), 2);
    EXPECT_EQ(mesh.stride, int(sizeof(UVBatchVertex)));
    const uint8_t* bytes = written + sizeof(UVBatchVertex) + 12;
    EXPECT_EQ(bytes[0], 0x10);
    EXPECT_EQ(bytes[1], 0x20);
    EXPECT_EQ(bytes[2], 0x30);
    EXPECT_EQ(bytes[3], 0x80);
    float position = 0;
    std::memcpy(&position, written + sizeof(UVBatchVertex), 4);
    EXPECT_EQ(position, 1.0f);
}

}  // namespace
}  // namespace retopo
