// Vertex positions from another file of the same model: objects matched by
// name (exactly, else by the beginning of the name, the last one each
// time), vertices paired in ascending order minus the scene's shift.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "comms/core/math.h"
#include "io/exchange/vertex_positions.h"
#include "scene/file/undo_store.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"

namespace {

// One object per entry: its name, and its one polygon's corners at x + k
// along a circle of radius 1 around (x, 0, z).
struct ObjObject {
    std::string name;
    int corners;
    float x, z;
};

std::string Obj(const std::vector<ObjObject>& objects) {
    std::string s, faces;
    int next = 1;
    for (const ObjObject& o : objects) {
        std::string f = "o " + o.name + "\nf";
        for (int k = 0; k < o.corners; ++k) {
            const float a = 6.2831853f * float(k) / float(o.corners);
            s += "v " + std::to_string(o.x + std::cos(a)) + " " + std::to_string(std::sin(a)) + " " +
                 std::to_string(o.z) + "\n";
            s += "vt " + std::to_string(0.5f + 0.4f * std::cos(a)) + " " + std::to_string(0.5f + 0.4f * std::sin(a)) +
                 "\n";
            f += " " + std::to_string(next) + "/" + std::to_string(next);
            ++next;
        }
        faces += f + "\n";
    }
    return s + "usemtl a\n" + faces;
}

class VertexPositions : public ::testing::Test {
protected:
    void SetUp() override {
        folder = testing_support::MakeTempDir("quil_positions_");
        app::SetUserDataFolderForTesting(folder.c_str());
    }
    void TearDown() override {
        scene::AppScene.Clear(true);
        scene::FreeUndoMakers();
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string folder;
};

TEST_F(VertexPositions, ObjectsMatchByNameAndVerticesPairInOrder) {
    scene::PaintScene& s = scene::AppScene;
    // The painted model: seven objects of four vertices each, renamed after
    // the import where two must share a name.
    const std::vector<const char*> names = {"Head_low", "Body", "Body", "Arm", "Leg", "Hand", "Hand_low"};
    std::vector<ObjObject> painted;
    for (size_t i = 0; i < names.size(); ++i) painted.push_back({"o" + std::to_string(i), 4, 3.0f * float(i), 0});
    {
        testing_support::ModalAnswers answers({1});
        ASSERT_TRUE(s.ImportModel(nullptr, Write("painted.obj", Obj(painted)).c_str()));
    }
    ASSERT_EQ(s.SubObjects.Count(), int(names.size()));
    ASSERT_EQ(s.Vertices.Count(), 28);
    for (size_t i = 0; i < names.size(); ++i) s.SubObjects[int(i)]->Name.Set(names[i]);
    const comms::cVec3 shift = s.ModelShift;
    std::vector<comms::cVec3> before;
    for (const scene::SceneVertex& v : s.Vertices) before.push_back(v.Position);

    // The reshaped file, 10 higher in z: Head (the prefix of Head_low),
    // Body (the later of the two), Arm with three vertices (the fourth stays),
    // Leg with five (the fifth is ignored), Hand (exact beats Hand_low after
    // it), and Tail, which matches nothing.
    const std::vector<ObjObject> moved = {{"Head", 4, 0, 10}, {"Body", 4, 6, 10}, {"Arm", 3, 9, 10},
                                          {"Leg", 5, 12, 10}, {"Hand", 4, 15, 10}, {"Tail", 4, 30, 10}};
    const std::string file = Obj(moved);
    io::ImportVertexPositions(s, Write("moved.obj", file).c_str());

    // Which file object each paint object takes, and how many vertices.
    struct Expect {
        int object, fileFirst, taken;
    } expects[] = {{0, 0, 4}, {2, 4, 4}, {3, 8, 3}, {4, 11, 4}, {5, 16, 4}};
    std::vector<comms::cVec3> want = before;
    std::vector<comms::cVec3> filePositions;
    for (const ObjObject& o : moved)
        for (int k = 0; k < o.corners; ++k) {
            const float a = 6.2831853f * float(k) / float(o.corners);
            filePositions.push_back(comms::cVec3(o.x + std::cos(a), std::sin(a), o.z));
        }
    for (const Expect& e : expects)
        for (int k = 0; k < e.taken; ++k) want[size_t(e.object * 4 + k)] = filePositions[size_t(e.fileFirst + k)] - shift;
    for (int v = 0; v < 28; ++v) {
        EXPECT_NEAR(s.Vertices[v].Position.x, want[size_t(v)].x, 1e-4f) << v;
        EXPECT_NEAR(s.Vertices[v].Position.y, want[size_t(v)].y, 1e-4f) << v;
        EXPECT_NEAR(s.Vertices[v].Position.z, want[size_t(v)].z, 1e-4f) << v;
    }

    // A file that does not load moves nothing.
    std::vector<comms::cVec3> now;
    for (const scene::SceneVertex& v : s.Vertices) now.push_back(v.Position);
    io::ImportVertexPositions(s, (folder + "/missing.obj").c_str());
    io::ImportVertexPositions(s, Write("empty.obj", "# nothing\n").c_str());
    for (int v = 0; v < 28; ++v) EXPECT_EQ(s.Vertices[v].Position.z, now[size_t(v)].z) << v;
}

}  // namespace
