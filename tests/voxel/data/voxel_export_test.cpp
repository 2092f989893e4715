// The binary STL of the cell triangles, the codec mesh of the surfaces
// through the simplifier, and the model-library file names.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "ClassEngine/binstream.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "scene/model/layer_info.h"
#include "scene/model/paint_scene.h"
#include "io/foreign/foreign_codecs.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/user_data_folder.h"
#include "tests/voxel/field_fixture.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/data/voxel_export.h"
#include "voxel/tool/tool_services.h"
#include "voxel/cells/cell_mesh.h"
#include "voxel/layers/vox_tree.h"

namespace voxel {
namespace {

class VoxelExport : public testing::VoxelScene {
protected:
    // A ball of radius 12 lattice units in a layer "Ball", its cells
    // committed and polygonised.
    static VoxTreeBranch* PolygonisedBall() {
        VoxTreeBranch* b = VoxLayerTree.AddChildVolume(comms::cMat4::Identity, "Ball");
        VolumeObject* v = b->volume;
        const testing::LatticeField ball = testing::Ball(0, 0, 0, 12);
        testing::FillCells(*v, -3, 2, -3, 2, -3, 2, [&](int32_t x, int32_t y, int32_t z) { return ball(x, y, z); });
        CommitVolumeBackups();
        std::vector<CellKey> keys;
        ForEachVolumeCell(*v, [&](VoxelCell*, int32_t x, int32_t y, int32_t z) { keys.push_back({x, y, z}); });
        for (const CellKey& k : keys) v->PolygoniseCell(k.x, k.y, k.z);
        return b;
    }
};

TEST_F(VoxelExport, StlHeaderCountAndSwappedCorners) {
    VolumeObject* v = NewVolume();
    CurrentVolume = v;
    MemoryBinStream empty;
    WriteVoxelStl(v, true, empty, comms::cMat4::Identity);
    EXPECT_EQ(empty.Size(), 84);
    EXPECT_EQ(std::memcmp(empty.Data(), "BINARY STL WITH VOXEL DATA EXPORTD FROM QUILLOM....", 51), 0);
    EXPECT_EQ(empty.Data()[78], '\n');
    EXPECT_EQ(empty.Data()[79], 0);

    // One whole triangle and one leftover index.
    VoxelCell* cell = v->GetCell(0, 0, 0, true);
    cell->EnsureMesh();
    for (int i = 0; i < 3; ++i) {
        CellVertex c{{1.0f + i * 0, 2.0f, 3.0f}, {0, 0, -1}, kNoLatticeEdge, 0};
        c.position[0] += float(i);
        cell->mesh->vertices.Add(c);
    }
    for (uint16_t i : {0, 1, 2, 0}) cell->mesh->indices.Add(i);
    // The file keeps Z up: the corner (1, 2, 3) laid down is (1, -3, 2); the
    // "SwapYZ" option turns that once more, to (2, 1, -3).
    struct Case {
        bool swapYZ;
        float want[3];
    } cases[] = {{false, {1, -3, 2}}, {true, {2, 1, -3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swapYZ);
        const bool swap = comms::cMeshIO::m_SwapYZ;
        comms::cMeshIO::m_SwapYZ = c.swapYZ;
        MemoryBinStream one;
        WriteVoxelStl(v, true, one, comms::cMat4::Identity);
        comms::cMeshIO::m_SwapYZ = swap;
        ASSERT_EQ(one.Size(), 84 + 50);
        uint32_t n;
        std::memcpy(&n, one.Data() + 80, 4);
        EXPECT_EQ(n, 1u);
        float first[3];
        std::memcpy(first, one.Data() + 84 + 12, 12);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(first[k], c.want[k]) << k;
        uint16_t attribute;
        std::memcpy(&attribute, one.Data() + 84 + 48, 2);
        EXPECT_EQ(attribute, 2);
    }
}

// The export commands start their save dialog in the user data folder
// ("UserData/" of the commands), not in the program's folder.
TEST_F(VoxelExport, TheSaveDialogStartsInTheUserDataFolder) {
    testing_support::TempUserDataFolder user;
    testing_support::ScriptedDialogs dialogs;
    std::vector<std::string> folders;
    dialogs.file = [&](const win32::FileDialogRequest& r) {
        folders.push_back(r.initialFolder);
        return win32::FileDialogAnswer{};  // cancelled
    };
    EXPECT_FALSE(ExportVoxelObject());
    EXPECT_FALSE(ExportVoxelScene());
    ASSERT_EQ(folders.size(), 2u);
    const std::string expected = user.path + "/UserData";
    for (std::string f : folders) {
        while (f.size() > 1 && f.back() == '/') f.pop_back();
        EXPECT_EQ(f, expected);
        EXPECT_TRUE(std::filesystem::is_directory(f)) << f;
    }
}

TEST_F(VoxelExport, LibraryNamesCountOnAndLoseFolderParts) {
    const std::string folder = std::string(::testing::TempDir()) + "voxlib_" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Head.obj") << "x";
    std::ofstream(folder + "Head_01.obj") << "x";
    EXPECT_EQ(FreeLibraryFileName(folder, "Head"), folder + "Head_02.obj");
    EXPECT_EQ(FreeLibraryFileName(folder, "New"), folder + "New.obj");
    EXPECT_EQ(CleanLayerFileName("../a/b\\c"), "abc");
    std::filesystem::remove_all(folder);
}

TEST_F(VoxelExport, MergedSurfacesGoThroughTheSimplifier) {
    VoxTreeBranch* b = PolygonisedBall();
    VolumeObject* v = b->volume;
    b->GizmoCenter = comms::cVec3(1, 2, 3);
    auto faces = [](const comms::PolyMesh& m) {
        int n = 0;
        comms::ForEachRawPolygon(m.polygons, [&](int, int) { ++n; });
        return n;
    };
    // Without the simplifier: one triangle per cell triangle.
    comms::PolyMesh plain;
    VoxMeshExportOptions o;
    o.currentOnly = true;
    o.mesh = &plain;
    ASSERT_TRUE(VolumesToMesh(v, o));
    const int all = faces(plain);
    ASSERT_GT(all, 1000);
    // Merged with a reduction of a half: about half the triangles go, the
    // object keeps the layer's name and pivot, one material "VoxMtl".
    comms::PolyMesh half;
    o.mesh = &half;
    o.merge = true;
    o.reduction = 0.5f;
    ASSERT_TRUE(VolumesToMesh(v, o));
    EXPECT_NEAR(double(faces(half)), all * 0.5, all * 0.05);
    ASSERT_EQ(half.objects.count, 1);
    EXPECT_STREQ(half.objects[0].Name.c_str(), "Ball");
    EXPECT_TRUE(half.objects[0].HasPivot);
    EXPECT_EQ(half.objects[0].Pivot.z, 3.0f);
    ASSERT_EQ(half.materials.count, 1);
    EXPECT_STREQ(half.materials[0].Name.c_str(), "VoxMtl");
    EXPECT_EQ(half.vertexColours.count, half.positions.count);
    // A reduction of 0 asks; cancelled, nothing is reduced.
    comms::PolyMesh asked;
    o.mesh = &asked;
    o.reduction = 0;
    testing_support::ModalAnswers answers({2});
    ASSERT_TRUE(VolumesToMesh(v, o));
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0], " |REDUCTION_PARAMS");
    EXPECT_NEAR(double(faces(asked)), double(all), all * 0.01);
    // Nothing to export gives false.
    VolumeObject* none = NewVolume();
    comms::PolyMesh empty;
    o.mesh = &empty;
    EXPECT_FALSE(VolumesToMesh(none, o));
    EXPECT_EQ(empty.positions.count, 0);
}

// A ball whose cell meshes carry a base layer (no weight map), a weight
// layer painted by position and an entry of a layer the list does not have.
class VoxelExportWeights : public VoxelExport {
protected:
    void SetUp() override {
        VoxelExport::SetUp();
        scene::AppScene.Layers.ResetMembers(&scene::AppScene.Layers);
        AddLayer(0, "Base", 0);
        weight = AddLayer(3, "Mask", 1);
    }
    void TearDown() override {
        scene::AppScene.Layers.ResetMembers(&scene::AppScene.Layers);
        scene::AppScene.RebuildLayerIndex();
        VoxelExport::TearDown();
    }
    static scene::OneLayerInfo* AddLayer(int id, const char* name, int kind) {
        auto* layer = new scene::OneLayerInfo();
        layer->LayerID = id;
        layer->Name.Set(name);
        layer->UseAsWeightmap = kind;
        scene::AppScene.Layers.Add(layer);
        scene::AppScene.RebuildLayerIndex();
        return layer;
    }

    // Opaque red on the right, half-transparent blue on the far left,
    // nothing between.
    static uint32_t Paint(const comms::cVec3& p) {
        if (p.x > 1) return 0xFFFF0000u;
        if (p.x < -3) return 0x800000FFu;
        return 0;
    }
    // The map value of a vertex at p, 0 for none: the opacity, or for a
    // signed map (red - blue) x opacity.
    float Expected(const comms::cVec3& p) const {
        const uint32_t c = Paint(p);
        const float alpha = float(c >> 24) / 255.0f;
        if (weight->UseAsWeightmap != 2) return alpha;
        return (float((c >> 16) & 0xFF) - float(c & 0xFF)) / 255.0f * alpha;
    }

    VolumeObject* PaintedBall() {
        VolumeObject* v = PolygonisedBall()->volume;
        ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
            CellMesh* mesh = cell->mesh;
            if (!mesh || mesh->VertexCount() == 0) return;
            CellMeshLayer* stale = mesh->GetLayer(9);
            for (int i = 0; i < stale->Colors.Count(); ++i) stale->Colors[i] = 0xFFFFFFFFu;
            CellMeshLayer* painted = mesh->GetLayer(3);
            for (int i = 0; i < painted->Colors.Count(); ++i) {
                const float* q = mesh->vertices[i].position;
                painted->Colors[i] = Paint(comms::cVec3(q[0], q[1], q[2]));
            }
        });
        return v;
    }

    // One "WGHT" map named after the weight layer, and a value for exactly
    // the vertices the layer covers, equal to their paint.
    void ExpectWeights(const comms::PolyMesh& m, const char* what) const {
        SCOPED_TRACE(what);
        ASSERT_EQ(m.channels.count, 1);
        EXPECT_STREQ(m.channels[0].name.c_str(), "Mask");
        EXPECT_EQ(m.channels[0].type, uint32_t('W') << 24 | uint32_t('G') << 16 | uint32_t('H') << 8 | 'T');
        std::vector<int> seen(size_t(m.positions.count), 0);
        int covered = 0, negative = 0;
        for (const comms::ChannelValue& value : m.channelValues) {
            ASSERT_EQ(value.channel, 0);
            ASSERT_GE(value.vertex, 0);
            ASSERT_LT(value.vertex, m.positions.count);
            EXPECT_EQ(value.dimension, 1);
            EXPECT_NEAR(value.values[0], Expected(m.positions[value.vertex]), 1e-6f);
            negative += value.values[0] < 0;
            ++seen[size_t(value.vertex)];
        }
        for (int i = 0; i < m.positions.count; ++i) {
            EXPECT_LE(seen[size_t(i)], 1);
            covered += Expected(m.positions[i]) != 0;
            if (Expected(m.positions[i]) != 0) EXPECT_EQ(seen[size_t(i)], 1) << i;
        }
        EXPECT_EQ(int(m.channelValues.count), covered);
        EXPECT_GT(covered, 50);
        EXPECT_EQ(negative > 0, weight->UseAsWeightmap == 2);
    }

    scene::OneLayerInfo* weight = nullptr;
};

TEST_F(VoxelExportWeights, WeightLayerGivesOneMapMergedAndNot) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        VoxelScene::Reset();
        weight->UseAsWeightmap = kind;
        VolumeObject* v = PaintedBall();
        VoxMeshExportOptions o;
        o.currentOnly = true;
        comms::PolyMesh plain;
        o.mesh = &plain;
        ASSERT_TRUE(VolumesToMesh(v, o));
        ExpectWeights(plain, "not merged");

        // Merged: the values go through the weld and the simplifier with
        // the vertices that stay; a second volume's values follow re-based.
        comms::PolyMesh half;
        o.mesh = &half;
        o.merge = true;
        o.reduction = 0.5f;
        ASSERT_TRUE(VolumesToMesh(v, o));
        ExpectWeights(half, "merged");
        ASSERT_LT(half.positions.count, plain.positions.count * 3 / 4);
        const int before = half.positions.count;
        ASSERT_TRUE(VolumesToMesh(v, o));
        ASSERT_GT(half.positions.count, before);
        ExpectWeights(half, "merged twice into one mesh");
    }
}

TEST_F(VoxelExportWeights, WeightMapsSurviveLwoAndObjIgnoresThem) {
    VolumeObject* v = PaintedBall();
    comms::PolyMesh mesh;
    VoxMeshExportOptions o;
    o.currentOnly = true;
    o.mesh = &mesh;
    o.merge = true;
    o.reduction = 0.25f;
    ASSERT_TRUE(VolumesToMesh(v, o));
    const int written = mesh.channelValues.count;
    ASSERT_GT(written, 0);
    const std::string base = std::string(::testing::TempDir()) + "voxweights_" + std::to_string(::getpid());
    const bool swap = comms::cMeshIO::m_SwapYZ;
    comms::cMeshIO::m_SwapYZ = false;
    ASSERT_TRUE(comms::cMeshIO::SaveMesh(&mesh, (base + ".obj").c_str()));
    comms::PolyMesh* obj = comms::cMeshIO::LoadMesh((base + ".obj").c_str());
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->positions.count, mesh.positions.count);
    EXPECT_EQ(obj->channels.count, 0);
    delete obj;
    ASSERT_TRUE(comms::cMeshIO::SaveMesh(&mesh, (base + ".lwo").c_str()));
    comms::PolyMesh* lwo = comms::cMeshIO::LoadMesh((base + ".lwo").c_str());
    comms::cMeshIO::m_SwapYZ = swap;
    ASSERT_NE(lwo, nullptr);
    int map = -1;
    for (int c = 0; c < lwo->channels.count; ++c)
        if (lwo->channels[c].name == "Mask") map = c;
    ASSERT_GE(map, 0);
    int values = 0;
    for (const comms::ChannelValue& value : lwo->channelValues) values += value.channel == map;
    EXPECT_EQ(values, written);
    delete lwo;
    std::remove((base + ".obj").c_str());
    std::remove((base + ".lwo").c_str());
    std::remove((base + ".mtl").c_str());
}

TEST_F(VoxelExportWeights, MapAlreadyDeclaredIsTakenOver) {
    // The paint export declares its weight maps before it falls back to the
    // voxel surfaces: the same layer gets one map, not two.
    VolumeObject* v = PaintedBall();
    comms::PolyMesh mesh;
    comms::MeshChannel declared;
    declared.name.Set("Mask");
    declared.type = uint32_t('W') << 24 | uint32_t('G') << 16 | uint32_t('H') << 8 | 'T';
    mesh.channels.Add(declared);
    VoxMeshExportOptions o;
    o.currentOnly = true;
    o.mesh = &mesh;
    ASSERT_TRUE(VolumesToMesh(v, o));
    ExpectWeights(mesh, "declared before");
}

// A sculpture through the export in every model format, read back by the
// program itself. With QUIL_INTEROP_OUT set the files stay in that folder
// with a list of what the program reads in each (file, triangles, UV sets,
// materials, maps found), for scripts/interop.
TEST_F(VoxelExport, ASculptureInEveryFormatReadsBackWhole) {
    testing_support::TempUserDataFolder user;
    std::filesystem::create_directories(user.path + "/Temp");
    if (!comms::cMeshIO::FindCodec("x.fbx")) comms::cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    if (!comms::cMeshIO::FindCodec("x.dae")) comms::cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
    const char* keep = std::getenv("QUIL_INTEROP_OUT");
    const std::string out = keep && *keep ? std::string(keep) : user.path;
    std::filesystem::create_directories(out);
    VolumeObject* v = PolygonisedBall()->volume;
    CurrentVolume = v;
    std::ofstream list(out + "/sculpture.tsv");
    int first = -1;
    for (const char* name : {"sculpture.obj", "sculpture.fbx", "sculpture.dae", "sculpture.lwo", "sculpture.ply",
                             "sculpture.stl"}) {
        SCOPED_TRACE(name);
        const std::string path = out + "/" + name;
        {
            testing_support::ModalAnswers answers({2});  // no reduction, and the cell triangles as STL
            ASSERT_TRUE(ExportVolumesToFile(path.c_str(), true, comms::cMat4::Identity));
        }
        std::unique_ptr<comms::PolyMesh> back(comms::cMeshIO::LoadMesh(path.c_str()));
        ASSERT_NE(back, nullptr);
        int triangles = 0;
        comms::ForEachRawPolygon(back->polygons, [&](int h, int) { triangles += std::max(0, back->polygons[h].a - 2); });
        ASSERT_GT(triangles, 1000);
        if (first < 0) first = triangles;
        EXPECT_EQ(triangles, first);  // every format carries the same surface
        const bool carriesMaterials = !std::strstr(name, ".ply") && !std::strstr(name, ".stl");
        list << name << '\t' << triangles << '\t' << (back->uvs.count > 0 ? 1 : 0) << '\t'
             << (carriesMaterials ? back->materials.count : 0) << '\t' << 0 << '\n';
    }
}

// Edges by the number of faces that hold them, counted on a file's own
// vertex indices: the faces as index triples (polygons as fans).
struct EdgeCount {
    int triangles = 0, open = 0, crowded = 0;
};
EdgeCount CountEdges(const std::vector<std::array<int64_t, 3>>& faces) {
    EdgeCount c;
    std::map<std::pair<int64_t, int64_t>, int> edges;
    for (const auto& f : faces) {
        ++c.triangles;
        for (int k = 0; k < 3; ++k) {
            const int64_t a = f[k], b = f[(k + 1) % 3];
            if (a != b) ++edges[{std::min(a, b), std::max(a, b)}];
        }
    }
    for (const auto& [edge, n] : edges) c.open += n == 1, c.crowded += n > 2;
    return c;
}
void AddFan(std::vector<std::array<int64_t, 3>>& faces, const std::vector<int64_t>& corners) {
    for (size_t k = 1; k + 1 < corners.size(); ++k) faces.push_back({corners[0], corners[k], corners[k + 1]});
}
// The "f" lines of an OBJ file, each index its own (negative ones counted
// back from the vertices read so far).
std::vector<std::array<int64_t, 3>> ObjFaces(const std::string& path) {
    std::vector<std::array<int64_t, 3>> faces;
    std::ifstream in(path);
    std::string line;
    int64_t vertices = 0;
    while (std::getline(in, line)) {
        if (line.rfind("v ", 0) == 0) ++vertices;
        if (line.rfind("f ", 0) != 0) continue;
        std::istringstream words(line.substr(2));
        std::vector<int64_t> corners;
        std::string w;
        while (words >> w) {
            const int64_t i = std::stoll(w.substr(0, w.find('/')));
            corners.push_back(i < 0 ? vertices + i : i - 1);
        }
        AddFan(faces, corners);
    }
    return faces;
}
// A binary little-endian PLY file's faces (the vertices' properties skipped
// by their sizes).
std::vector<std::array<int64_t, 3>> PlyFaces(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = bytes.find("end_header\n");
    std::vector<std::array<int64_t, 3>> faces;
    if (end == std::string::npos) return faces;
    std::istringstream header(bytes.substr(0, end));
    std::string line;
    int64_t vertices = 0, faceCount = 0, vertexBytes = 0;
    bool inVertex = false;
    while (std::getline(header, line)) {
        std::istringstream w(line);
        std::string a, b, c;
        w >> a >> b >> c;
        if (a == "element") inVertex = b == "vertex", (inVertex ? vertices : faceCount) = std::stoll(c);
        if (a == "property" && inVertex) vertexBytes += b == "float" ? 4 : b == "uchar" ? 1 : 0;
    }
    size_t at = end + 11 + size_t(vertices * vertexBytes);
    for (int64_t f = 0; f < faceCount && at < bytes.size(); ++f) {
        const int n = uint8_t(bytes[at++]);
        std::vector<int64_t> corners;
        for (int k = 0; k < n; ++k, at += 4) {
            int32_t i;
            std::memcpy(&i, bytes.data() + at, 4);
            corners.push_back(i);
        }
        AddFan(faces, corners);
    }
    return faces;
}
// A binary STL's triangles, its corners made one vertex where they stand at
// the same place (the file has no indices of its own).
std::vector<std::array<int64_t, 3>> StlFaces(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::array<int64_t, 3>> faces;
    if (bytes.size() < 84) return faces;
    uint32_t n;
    std::memcpy(&n, bytes.data() + 80, 4);
    std::map<std::array<float, 3>, int64_t> at;
    for (uint32_t t = 0; t < n && 84 + 50 * size_t(t + 1) <= bytes.size(); ++t) {
        std::array<int64_t, 3> f;
        for (int k = 0; k < 3; ++k) {
            std::array<float, 3> p;
            std::memcpy(p.data(), bytes.data() + 84 + 50 * size_t(t) + 12 + 12 * k, 12);
            f[size_t(k)] = at.emplace(p, int64_t(at.size())).first->second;
        }
        faces.push_back(f);
    }
    return faces;
}
// A file read back through its codec (over assimp for FBX and Collada): the
// polygons as they index the positions read.
std::vector<std::array<int64_t, 3>> LoadedFaces(const std::string& path) {
    std::vector<std::array<int64_t, 3>> faces;
    std::unique_ptr<comms::PolyMesh> back(comms::cMeshIO::LoadMesh(path.c_str()));
    if (!back) return faces;
    comms::ForEachRawPolygon(back->polygons, [&](int h, int) {
        std::vector<int64_t> corners;
        for (int k = 0; k < back->polygons[h].a; ++k) corners.push_back(back->polygons[h + 1 + k].a);
        AddFan(faces, corners);
    });
    return faces;
}

// A closed sculpture whose cells disagree the way edits leave them: its
// vertices numbered, one copy of a vertex on a cell border moved a little
// (its twin in the next cell keeps the id and the place), and one cell's
// vertices given new numbers (its border vertices stand where the
// neighbours' copies stand, under other ids). Every format holds a closed
// surface, counted on the file's own indices.
TEST_F(VoxelExport, AClosedSculptureIsClosedInEveryFormat) {
    testing_support::TempUserDataFolder user;
    std::filesystem::create_directories(user.path + "/Temp");
    if (!comms::cMeshIO::FindCodec("x.fbx")) comms::cMeshIO::AddCodec("Fbx", io::MakeFbxMeshCodec());
    if (!comms::cMeshIO::FindCodec("x.dae")) comms::cMeshIO::AddCodec("dae", io::MakeColladaMeshCodec());
    VolumeObject* v = PolygonisedBall()->volume;
    v->AssignVertexIds();
    // Each id with the cells whose meshes hold a copy of it.
    std::map<uint32_t, std::vector<std::pair<CellMesh*, int>>> copies;
    std::vector<CellMesh*> meshes;
    ForEachVolumeCell(*v, [&](VoxelCell* cell, int32_t, int32_t, int32_t) {
        if (!cell->mesh || cell->mesh->indices.Count() == 0) return;
        meshes.push_back(cell->mesh);
        for (int i = 0; i < cell->mesh->vertexIds.Count(); ++i)
            copies[uint32_t(cell->mesh->vertexIds[i]) & kVertexIdMask].push_back({cell->mesh, i});
    });
    // The moved copy: one of a vertex that two cells share.
    CellMesh* moved = nullptr;
    for (auto& [id, list] : copies)
        if (list.size() == 2) {
            moved = list[0].first;
            moved->vertices[list[0].second].position[1] += 0.01f;
            break;
        }
    ASSERT_NE(moved, nullptr);
    // The renumbered cell: another one, with a copy shared with a neighbour.
    CellMesh* renumbered = nullptr;
    for (auto& [id, list] : copies)
        if (list.size() >= 2 && list[0].first != moved && list[1].first != moved) {
            renumbered = list[0].first;
            break;
        }
    ASSERT_NE(renumbered, nullptr);
    for (int i = 0; i < renumbered->vertexIds.Count(); ++i)
        renumbered->vertexIds[i] = int32_t(uint32_t(v->vertexIdPool.Take()) | 0x80000000u);
    CurrentVolume = v;
    const struct {
        const char* name;
        std::vector<std::array<int64_t, 3>> (*faces)(const std::string&);
    } formats[] = {{"sculpture.obj", ObjFaces},    {"sculpture.ply", PlyFaces},    {"sculpture.stl", StlFaces},
                   {"sculpture.fbx", LoadedFaces}, {"sculpture.dae", LoadedFaces}, {"sculpture.lwo", LoadedFaces}};
    int first = -1;
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const std::string path = user.path + "/" + f.name;
        {
            testing_support::ModalAnswers answers({2});  // no reduction, and the cell triangles as STL
            ASSERT_TRUE(ExportVolumesToFile(path.c_str(), true, comms::cMat4::Identity));
        }
        const EdgeCount c = CountEdges(f.faces(path));
        ASSERT_GT(c.triangles, 1000);
        if (first < 0) first = c.triangles;
        EXPECT_EQ(c.triangles, first);
        EXPECT_EQ(c.open, 0) << "edges with one face";
        EXPECT_EQ(c.crowded, 0) << "edges with more than two faces";
    }
}

}  // namespace
}  // namespace voxel
