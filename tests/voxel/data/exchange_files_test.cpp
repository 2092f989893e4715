// The voxel room's small exchange files: the curves' meshes as one mesh,
// profile models brought to unit height and model files loaded as the
// merge object.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/io/image_codecs.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "paint/libraries/model_stamps.h"
#include "scene/model/paint_scene.h"
#include "tests/support/temp_files.h"
#include "tests/support/user_data_folder.h"
#include "ui/options/file_dialogs.h"
#include "ui/options/texture_files.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/brush/cloth.h"
#include "voxel/brush/placement_mesh.h"
#include "voxel/data/volume_ops.h"
#include "voxel/extensions/curve_set.h"
#include "voxel/layers/merge_files.h"
#include "voxel/data/voxel_export.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/tool/frame_input.h"
#include "voxel/tool/tool_keys.h"
#include "voxel/tool/tool_services.h"

namespace voxel {
namespace {

// A mesh of `quads` quads over positions 4 x quads, texture coordinates and
// one normal, every corner naming its own texture coordinate.
comms::PolyMesh* QuadStrip(int quads, float x) {
    auto* m = new comms::PolyMesh();
    for (int q = 0; q < quads; ++q) {
        for (int k = 0; k < 4; ++k) {
            m->positions.Add(comms::cVec3(x + float(q), float(k), 0));
            m->uvs.Add(comms::cVec2(float(k), 0));
        }
        m->AddHeader(4, 7, 3);  // material and object words of the curve's own mesh
        for (int k = 0; k < 4; ++k) m->AddCorner(4 * q + k, 4 * q + k, 0);
    }
    m->normals.Add(comms::cVec3(0, 0, 1));
    return m;
}

TEST(SplineMeshes, CurveMeshesJoinAsOneSplineMesh) {
    CurveSet set;
    for (int i = 0; i < 4; ++i) {
        const float p[3] = {float(i), 0, 0}, r[3] = {1, 1, 1};
        set.AddPoint(p, r);
    }
    for (int c = 0; c < 3; ++c) {
        set.NewCurve();
        set.AppendKnot(c, c, nullptr);
        set.AppendKnot(c, c + 1, nullptr);
    }
    set.curves[0]->mesh = QuadStrip(1, 0);
    // The second curve has no mesh and is left out.
    set.curves[2]->mesh = QuadStrip(2, 10);

    comms::PolyMesh out;
    EXPECT_EQ(BuildCurveExportMesh(set, out), 2);
    ASSERT_EQ(out.objects.count, 1);
    EXPECT_STREQ(out.objects[0].Name.c_str(), "Spline");
    ASSERT_EQ(out.materials.count, 1);
    EXPECT_STREQ(out.materials[0].Name.c_str(), "Spline");
    ASSERT_EQ(out.positions.count, 12);
    EXPECT_FLOAT_EQ(out.positions[4].x, 10);
    ASSERT_EQ(out.polygons.count, 15);
    // Headers lose their material and object words; the third curve's
    // corners move past the first curve's four positions.
    const comms::RawPolyRecord& h = out.polygons[5];
    EXPECT_EQ(h.a, 4);
    EXPECT_EQ(h.b, 0);
    EXPECT_EQ(h.c, 0);
    EXPECT_EQ(out.polygons[11].Position(), 4 + 4);  // its second quad, first corner
    EXPECT_EQ(out.polygons[11].Uv(), 4 + 4);
    EXPECT_EQ(out.polygons[11].Normal(), 1);
    EXPECT_EQ(out.normals.count, 2);
    // What goes to the file reads back whole.
    const std::string folder = testing_support::MakeTempDir("quil_spline_");
    const std::string path = folder + "/spline.obj";
    comms::cMeshIO::Init();
    ASSERT_TRUE(comms::cMeshIO::SaveMesh(&out, path.c_str()));
    comms::PolyMesh* back = comms::cMeshIO::LoadMesh(path.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->positions.count, 12);
    delete back;
    testing_support::RemoveTree(folder);
}

TEST(SplineProfiles, ProfilesGoToUnitHeightAndFlatOnesStayAsTheyAre) {
    comms::PolyMesh m;
    m.positions.Add(comms::cVec3(0, 10, 2));
    m.positions.Add(comms::cVec3(4, 30, -2));
    ASSERT_TRUE(NormaliseProfileHeight(m));
    EXPECT_FLOAT_EQ(m.positions[0].y, 0);
    EXPECT_FLOAT_EQ(m.positions[1].y, 1);
    EXPECT_FLOAT_EQ(m.positions[0].x, 0);
    EXPECT_FLOAT_EQ(m.positions[1].x, 0.2f);
    EXPECT_FLOAT_EQ(m.positions[1].z, -0.1f);

    comms::PolyMesh flat;
    flat.positions.Add(comms::cVec3(1, 5, 1));
    flat.positions.Add(comms::cVec3(3, 5, 1));
    EXPECT_FALSE(NormaliseProfileHeight(flat));
    EXPECT_FLOAT_EQ(flat.positions[1].x, 3);
    EXPECT_FLOAT_EQ(flat.positions[1].y, 5);
}

class MergeLoad : public testing::VoxelScene {
protected:
    void SetUp() override {
        VoxelScene::SetUp();
        comms::cMeshIO::Init();
        folder = testing_support::MakeTempDir("quil_mergeload_");
        path = folder + "/tri.obj";
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("v 1 2 3\nv 4 2 3\nv 1 6 3\nf 1 2 3\n", f);
        std::fclose(f);
        savedScale = scene::AppScene.DisplayScale;
        savedShift = scene::AppScene.ModelShift;
        GetVoxelTool().CHandler.CP.placement[3] = comms::cMat4::Identity;
    }
    void TearDown() override {
        FreePlacementMesh();
        scene::AppScene.DisplayScale = savedScale;
        scene::AppScene.ModelShift = savedShift;
        Placement.state = 0;
        testing_support::RemoveTree(folder);
        VoxelScene::TearDown();
    }
    std::string folder, path;
    float savedScale = 1;
    comms::cVec3 savedShift{0, 0, 0};
};

TEST_F(MergeLoad, ModelsBecomeTheMergeObjectInTheScenesUnits) {
    struct Case {
        const char* what;
        bool toSceneUnits;
        float scale;
        float firstX;  // of the loaded position (1, 2, 3)
        int state;
    } cases[] = {
        {"as it is", false, 2.0f, 1.0f, 0},
        {"scene of scale 1", true, 1.0f, 1.0f, 0},
        {"scene of scale 2, shift 0.5", true, 2.0f, (1.0f - 0.5f) * 2.0f, 2},
    };
    for (const Case& c : cases) {
        Placement.state = 0;
        scene::AppScene.DisplayScale = c.scale;
        scene::AppScene.ModelShift = comms::cVec3(0.5f, 0, 0);
        ASSERT_TRUE(LoadMeshForMerge(GetVoxelTool(), path.c_str(), c.toSceneUnits)) << c.what;
        ASSERT_TRUE(MergeObjectLoaded());
        ASSERT_EQ(CurrentMergeObject()->positions.count, 3);
        EXPECT_FLOAT_EQ(CurrentMergeObject()->positions[0].x, c.firstX) << c.what;
        EXPECT_EQ(Placement.state, c.state) << c.what;
    }
    // A placement that already shows the scene's scale and shift is left
    // as it is.
    comms::cMat4& P = GetVoxelTool().CHandler.CP.placement[3];
    P = comms::cMat4::UniformScaling(2.0f);
    P.At(3, 0) = -1.0f;  // the origin goes to -shift x scale
    ASSERT_TRUE(MergeMeshFile(path.c_str(), false));
    EXPECT_FLOAT_EQ(CurrentMergeObject()->positions[0].x, 1.0f);
    EXPECT_EQ(Placement.state, 2);
    DeleteMergeObject();
    EXPECT_FALSE(MergeObjectLoaded());
    // A file that does not load leaves no merge object.
    EXPECT_FALSE(LoadMergeObject((folder + "/missing.obj").c_str()));
    EXPECT_FALSE(MergeObjectLoaded());
    EXPECT_EQ(CurrentMergeObject(), nullptr);
}


// A model clicked in the "Models" dock is taken by the next frame as the
// merge object, once; in the primitives mode it is the primitive's model and
// no merge object is opened.
TEST_F(MergeLoad, AModelClickedInTheModelsDockIsTakenOnce) {
    const int savedMode = CurrentVoxMode;
    paint::ModelsFolder& objects = paint::ObjectStampLibrary();
    for (const int mode : {31, 38}) {
        DeleteMergeObject();
        CurrentVoxMode = mode;
        objects.PickedItem.Set(path.c_str());
        TakeBrowserResults(GetVoxelTool());
        EXPECT_EQ(MergeObjectLoaded(), mode == 31) << mode;
        EXPECT_STREQ(objects.PickedItem.c_str() ? objects.PickedItem.c_str() : "", "") << mode;
    }
    CurrentVoxMode = 31;
    DeleteMergeObject();
    TakeBrowserResults(GetVoxelTool());  // nothing picked since
    EXPECT_FALSE(MergeObjectLoaded());
    CurrentVoxMode = savedMode;
}

// A layer without surface dragged onto a model dock makes no model: no file
// and no library item.
using LayerModels = testing::VoxelScene;

TEST_F(LayerModels, AnEmptyLayerMakesNoModel) {
    const std::string folder = testing_support::MakeTempDir("quil_stamps_");
    paint::ModelsFolder& objects = paint::ObjectStampLibrary();
    const std::string savedBase = objects.BasePath.c_str() ? objects.BasePath.c_str() : "";
    objects.BasePath.Set((folder + "/").c_str());
    objects.ScanFolders();
    objects.Load(0);
    VoxTreeBranch* layer = AddBranch(&VoxLayerTree, NewVolume());
    layer->Name.Set("Rock");
    EXPECT_FALSE(ExportLayerToModelLibrary(layer, 0));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Rock.obj"));
    EXPECT_EQ(objects.Items.Count(), 0);
    objects.ClearItems();
    objects.BasePath.Set(savedBase.c_str());
    testing_support::RemoveTree(folder);
}

using VolumeDiagnostics = testing::VoxelScene;

TEST_F(VolumeDiagnostics, MemoryReportCountsCellsByKindAndSizesTheirMeshes) {
    VolumeObject* v = NewVolume();
    for (int i = 0; i < 10; ++i) v->GetCell(i, 0, 0, true);
    for (int i = 0; i < 5; ++i) {
        VoxelCell* c = v->GetCell(i, 1, 0, true);
        c->EnsureMesh();
        for (int k = 0; k < 3; ++k) c->mesh->vertices.Add(CellVertex{{0, 0, 0}, {1, 0, 0}, kNoLatticeEdge, 0});
        for (uint16_t t : {0, 1, 2}) c->mesh->indices.Add(t);
    }
    for (int i = 0; i < 3; ++i) v->GetCell(i, 2, 0, true)->samples = v->AllocSampleBlock();

    VolumeMemoryFigures f = MeasureVolumeMemory(*v);
    EXPECT_EQ(f.cells, 18);
    EXPECT_EQ(f.emptyCells, 10);
    EXPECT_EQ(f.emptyBytes, 440);
    EXPECT_EQ(f.surfaceCells, 5);
    EXPECT_EQ(f.surfaceBytes, 7870);
    EXPECT_EQ(f.filledCells, 3);
    EXPECT_EQ(f.filledBytes, 4506);
    EXPECT_EQ(f.vertexBytes, 5 * (3 * 28 + 16));
    EXPECT_EQ(f.indexBytes, 5 * (3 * 2 + 16));
    EXPECT_EQ(f.vertexHistogram[3], 5);
    EXPECT_EQ(f.triangleHistogram[1], 5);
    const std::string text = VolumeMemoryReportText(f);
    EXPECT_NE(text.find("Empty cells: 10 (0.00 mb)\nSurfaceCells: 5 (0.01 mb)\nFilled cells: 3 (0.00 mb)\n"),
              std::string::npos);
    EXPECT_EQ(text.rfind("\nMemory usage report:\nCells: 18\n", 0), 0u);

    // A mesh of 300 vertices and 600 triangles counts above both lists.
    VoxelCell* big = v->GetCell(0, 3, 0, true);
    big->EnsureMesh();
    for (int k = 0; k < 300; ++k) big->mesh->vertices.Add(CellVertex{{0, 0, 0}, {1, 0, 0}, kNoLatticeEdge, 0});
    for (int k = 0; k < 1800; ++k) big->mesh->indices.Add(uint16_t(k % 300));
    f = MeasureVolumeMemory(*v);
    EXPECT_EQ(f.aboveVertices, 1);
    EXPECT_EQ(f.aboveTriangles, 1);
    const std::string lines = VolumeMemoryHistogramText("Vertices usage stats:", f.vertexHistogram, f.aboveVertices);
    EXPECT_EQ(lines.rfind("Vertices usage stats:\n001 : 0\n002 : 0\n003 : 5\n", 0), 0u);
    EXPECT_NE(lines.find("\n255 : 0\nAbove: 1\n"), std::string::npos);
    // The report only reads: every mesh is still there.
    WriteVolumeMemoryReport(*v);
    EXPECT_EQ(big->mesh->vertices.Count(), 300);
    EXPECT_EQ(v->FindCell(0, 1, 0)->mesh->indices.Count(), 3);
}

TEST_F(VolumeDiagnostics, SlicesAreTakenAroundThePickHeight) {
    comms::InstallMediaCodecs();
    // The codec tables may have been built before in this process, without
    // the picture codecs: the ones installed now join them.
    comms::cIO::RegisterBuiltinCodecs();
    VolumeObject* v = NewVolume();
    // Cells from lattice y 0 to 24 whose samples grow with the height.
    for (int cy = 0; cy < 3; ++cy)
        for (int cz = -1; cz <= 0; ++cz)
            for (int cx = -1; cx <= 0; ++cx) {
                VoxelCell* c = v->GetCell(cx, cy, cz, true);
                c->samples = v->AllocSampleBlock();
                for (int k = 0; k < 9; ++k)
                    for (int j = 0; j < 9; ++j)
                        for (int i = 0; i < 9; ++i) c->samples[i + 9 * (j + 9 * k)] = uint16_t(2570 * (8 * cy + j));
            }
    const std::filesystem::path dir = testing_support::MakeTempDir("quil_slices_");
    const float pickHeight = 12.7f;
    ASSERT_TRUE(WriteVoxelLayerSlices(*v, int(pickHeight), dir.string().c_str()));
    std::ifstream in(dir / "VoxLayers.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "0: 7\n1: 8\n2: 9\n3: 10\n4: 11\n");
    for (int k = 0; k < 10; ++k) {
        const std::filesystem::path picture = dir / ("VoxLayers" + std::to_string(k) + ".bmp");
        comms::cImage image;
        ASSERT_TRUE(comms::cIO::LoadImage(picture.string().c_str(), image)) << k;
        EXPECT_EQ(image.width, 1024);
        EXPECT_EQ(image.height, 1024);
        // The middle shows the sample of height 7 + k, the corner nothing.
        const int bytes = comms::cImage::GetBytesPerTexel(image.format);
        const uint8_t* middle = image.data + (size_t(512) * 1024 + 512) * size_t(bytes);
        EXPECT_EQ(int(middle[0]), (2570 * (7 + k)) * 255 / 65535) << k;
        EXPECT_EQ(int(image.data[0]), 0) << k;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace voxel
