// The voxel tool's scene chunks: the volume record and the cache files.
#include <gtest/gtest.h>

#include "ClassEngine/binstream.h"
#include "paint/pens/spline_points.h"
#include "paint/tools/stroke_shapes.h"
#include "paint/strokes/stroke_state.h"
#include "ui/kit/curve.h"
#include "voxel/tool/room_services.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/data/volume_records.h"

namespace voxel {
namespace {

// The fixture drives the one shared tool that GetVoxelTool() returns. A chunk is chosen by setting
// chunkIndex before the call: index 0 is the volume record, index 1 the caches.
class ToolChunks : public testing::VoxelScene {
protected:
    static void Write(int index, BinStream& s) {
        VoxelSculptTool& tool = GetVoxelTool();
        tool.chunkIndex = index;
        tool.WriteSceneChunk(&s);
    }
    // The end is a position in the stream, not a length, and has to be set before the read.
    // Rewinding first lets a stream be read straight after it was written. As the tool is shared,
    // chunkEnd goes back to -1 so that this limit does not reach a later read.
    static void Read(int index, MemoryBinStream& s, int end) {
        VoxelSculptTool& tool = GetVoxelTool();
        tool.chunkIndex = index;
        tool.chunkEnd = end;
        s.SetReadPos(0);
        tool.ReadSceneChunk(&s);
        tool.chunkEnd = -1;
    }
    testing_support::TempUserDataFolder data;
};

TEST_F(ToolChunks, EmptyScenesAndAVolumeRoundTrip) {
    // With no volumes each chunk is one 32-bit word: 0xFFFFFFFF for the volume record and 0 for
    // the caches. Reading the first one back must add no volume.
    MemoryBinStream empty;
    Write(0, empty);
    ASSERT_EQ(empty.Size(), 4);
    EXPECT_EQ(empty.ReadDWORD(), 0xFFFFFFFFu);
    MemoryBinStream caches;
    Write(1, caches);
    ASSERT_EQ(caches.Size(), 4);
    EXPECT_EQ(caches.ReadDWORD(), 0u);
    Read(0, empty, empty.Size());
    EXPECT_EQ(VolumeList.Count(), 0);

    VolumeObject* v = NewVolume();
    v->name.Set("Clay");
    v->GetCell(3, 0, -2, true)->uniform = 0x9000;
    // The branch refers to its volume by pointer and by VobID. A pointer means nothing in a later
    // session, so the last check of this test asks that the branch read back points at the newly
    // made volume.
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    b->Name.Set("Clay");
    b->VobID = v->volumeId;
    CurrentVolume = v;
    MemoryBinStream chunk;
    Write(0, chunk);
    // The counting pass of a save and the write that follows it agree.
    BinStreamCounter counter;
    Write(0, counter);
    EXPECT_EQ(counter.Size(), chunk.Size());

    Reset();
    // Bytes after the chunk's end are not read.
    chunk.WriteDWORD(0x12345678);
    // The four bytes just appended are left out of the range, so the end passed is the size the
    // chunk had when it was written.
    Read(0, chunk, chunk.Size() - 4);
    EXPECT_LE(chunk.ReadPos(), chunk.Size() - 4);
    ASSERT_EQ(VolumeList.Count(), 1);
    EXPECT_STREQ(VolumeList[0]->name.c_str(), "Clay");
    ASSERT_NE(VolumeList[0]->FindCell(3, 0, -2), nullptr);
    EXPECT_EQ(VolumeList[0]->FindCell(3, 0, -2)->uniform, 0x9000);
    ASSERT_EQ(VoxLayerTree.ChildObjects.Count(), 1);
    EXPECT_EQ(VoxLayerTree.ChildObjects[0]->volume, VolumeList[0]);
}

// The first byte of the chunk tells which form the spline had: 1 when StrokeMode is
// kStrokeModeSplineEx, 2 when ShapeMode is kShapeSpline. Modes, points and curve are globals, so
// both modes are kept here and put back at the end.
TEST(SplineSaver, StrokeFormPointsAndPressureCurveRoundTrip) {
    SelpSaver& saver = GetSelpSaver();
    ui::One2DCurve& curve = paint::PressureFlowGraph();
    const int keepStroke = paint::StrokeMode, keepShape = paint::ShapeMode;
    for (int form : {1, 2}) {
        paint::StrokePointList.NValues = 0;
        paint::StrokePointList.Add(paint::MakeStrokePoint(10, 20));
        paint::StrokePointList.Add(paint::MakeStrokePoint(30, 40));
        paint::StrokeMode = form == 1 ? paint::kStrokeModeSplineEx : 0;
        paint::ShapeMode = form == 1 ? 0 : paint::kShapeSpline;
        curve.ResetMembers(&curve);
        curve.AddPoint(0, 0.25f, 0);
        curve.AddPoint(1, 0.75f, 0);
        MemoryBinStream chunk;
        saver.WriteSceneChunk(&chunk);
        ASSERT_EQ(chunk.Data()[0], form);

        // Everything the reader has to restore is disturbed first. In form 2, for example,
        // StrokeMode is 1 before the read and must come back as 0.
        paint::StrokePointList.NValues = 0;
        paint::StrokeMode = 1;
        paint::ShapeMode = 0;
        curve.ResetMembers(&curve);
        chunk.SetReadPos(0);
        saver.ReadSceneChunk(&chunk);
        ASSERT_EQ(paint::StrokePointList.Count(), 2);
        EXPECT_FLOAT_EQ(paint::StrokePointList[1].pt2D[0], 30);
        EXPECT_EQ(paint::StrokeMode, form == 1 ? paint::kStrokeModeSplineEx : 0);
        EXPECT_EQ(paint::ShapeMode, form == 1 ? 0 : paint::kShapeSpline);
        ASSERT_EQ(curve.PointCount(), 2);
        EXPECT_FLOAT_EQ(curve.Points[0]->y, 0.25f);
    }
    paint::StrokePointList.NValues = 0;
    paint::StrokeMode = keepStroke;
    paint::ShapeMode = keepShape;
    curve.ResetMembers(&curve);
}

}  // namespace
}  // namespace voxel
