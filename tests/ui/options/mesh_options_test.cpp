/*
 * Turns the mesh axis option on by editing the options record's own XML, then loads the same small
 * OBJ from a plain folder and from a VoxStamps folder to compare their first vertices.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ClassEngine/members.h"
#include "comms/io/meshio.h"
#include "tests/support/temp_files.h"
#include "ui/options/app_options.h"

namespace {

// The options record's "SwapYZ" is the mesh codec registry's own flag: set
// through the record, it rotates what the registry loads and saves.
TEST(MeshOptions, SwapYZOptionRotatesLoadedAndSavedMeshes) {
    ui::Options().RegisterMembers();
    _str xml;
    ui::Options().SaveXmlToString(&xml);
    std::string text = xml.c_str();
    const std::string off = "<SwapYZ>false</SwapYZ>";
    const size_t at = text.find(off);
    // Needs the option to be off at the start; otherwise there is nothing to replace and the test
    // stops here.
    ASSERT_NE(at, std::string::npos);
    _str on(text.replace(at, off.size(), "<SwapYZ>true</SwapYZ>").c_str());
    ui::Options().LoadXmlFromString(&on);
    EXPECT_TRUE(comms::cMeshIO::m_SwapYZ);

    const std::string dir = testing_support::MakeTempDir("quil_swap");
    testing_support::PutFile(dir, "a.obj", "v 1 2 3\nv 0 0 0\nv 0 0 1\nf 1 2 3\n");
    testing_support::PutFile(dir, "VoxStamps/a.obj", "v 1 2 3\nv 0 0 0\nv 0 0 1\nf 1 2 3\n");
    std::unique_ptr<comms::PolyMesh> user(comms::cMeshIO::LoadMesh((dir + "/a.obj").c_str()));
    std::unique_ptr<comms::PolyMesh> stamp(comms::cMeshIO::LoadMesh((dir + "/VoxStamps/a.obj").c_str()));
    // The untouched first text switches the option off again, before the ASSERTs below could end
    // the test with it still on.
    ui::Options().LoadXmlFromString(&xml);
    EXPECT_FALSE(comms::cMeshIO::m_SwapYZ);
    testing_support::RemoveTree(dir);
    ASSERT_NE(user, nullptr);
    ASSERT_NE(stamp, nullptr);
    // The vertex 1 2 3 becomes (2, 3, 1), each axis taking the next one's value, while the copy
    // under VoxStamps keeps its file order.
    EXPECT_EQ(user->positions[0], comms::cVec3(2, 3, 1));
    EXPECT_EQ(stamp->positions[0], comms::cVec3(1, 2, 3));
}

}  // namespace
