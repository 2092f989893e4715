// Point-cloud sources: every vertex of a mesh file delivered once with the
// progress rising to 100, sources found by extension without case and shared
// between files, the open dialog, and "MergeCloud" stamping the points into
// a volume.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "app/input/key_table.h"
#include "comms/core/winmain.h"
#include "comms/io/meshio.h"
#include "paint/tools/progress_box.h"
#include "platform/win32/window.h"
#include "tests/support/dialogs.h"
#include "tests/support/modal_answers.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/held_keys.h"
#include "tests/voxel/voxel_fixture.h"
#include "voxel/core/volume.h"
#include "voxel/primitives/point_clouds.h"
#include "voxel/layers/layer_panel.h"

namespace voxel::testing {
namespace {

// An OBJ file of n vertices (i, 2i, -i), with one face when there are three.
std::string WriteCloud(const std::string& folder, const char* name, int n) {
    const std::string path = folder + "/" + name;
    std::ofstream out(path);
    for (int i = 0; i < n; ++i) out << "v " << i << " " << 2 * i << " " << -i << "\n";
    if (n >= 3) out << "f 1 2 3\n";
    return path;
}

class PointClouds : public VoxelScene {
protected:
    testing_support::TempDir scratch{"quil_clouds_"};
    const std::string folder = scratch.path;
};

TEST_F(PointClouds, EveryVertexIsDeliveredAndProgressEndsAt100) {
    for (int n : {1, 2, 3, 250}) {
        const std::string path = WriteCloud(folder, ("c" + std::to_string(n) + ".obj").c_str(), n);
        BasicCloud* cloud = OpenCloud(path.c_str());
        ASSERT_NE(cloud, nullptr);
        EXPECT_EQ(cloud->GetProgress(), 0) << n;
        comms::cVec3 p;
        int got = 0, lastProgress = 0;
        while (cloud->Next(p)) {
            EXPECT_EQ(p.x, float(got)) << n;
            EXPECT_EQ(p.y, float(2 * got)) << n;
            EXPECT_GE(cloud->GetProgress(), lastProgress);
            lastProgress = cloud->GetProgress();
            ++got;
        }
        EXPECT_EQ(got, n);
        EXPECT_EQ(cloud->GetProgress(), 100) << n;
        EXPECT_FALSE(cloud->Next(p));
        cloud->Close();
        EXPECT_FALSE(cloud->Next(p));
        EXPECT_EQ(cloud->GetProgress(), 0);
    }
}

TEST_F(PointClouds, ExtensionsMatchWithoutCaseAndSourcesAreShared) {
    ASSERT_GT(GetCloudFormatCount(), 0);
    ASSERT_EQ(GetCloudFormatCount(), comms::cMeshIO::GetNumCodecs());
    for (int i = 0; i < GetCloudFormatCount(); ++i)
        EXPECT_STREQ(GetCloudFormatExtension(i), comms::cMeshIO::GetCodecName(i));
    EXPECT_STREQ(GetCloudFormatExtension(GetCloudFormatCount()), "");
    BasicCloud* obj = FindCloudFormat("obj");
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(FindCloudFormat("OBJ"), obj);
    EXPECT_EQ(FindCloudFormat("nope"), nullptr);
    EXPECT_EQ(OpenCloud((folder + "/x.nope").c_str()), nullptr);

    // A second file of the same extension restarts the same source.
    const std::string a = WriteCloud(folder, "a.OBJ", 5), b = WriteCloud(folder, "b.obj", 3);
    ASSERT_EQ(OpenCloud(a.c_str()), obj);
    comms::cVec3 p;
    ASSERT_TRUE(obj->Next(p) && obj->Next(p));
    ASSERT_EQ(OpenCloud(b.c_str()), obj);
    int got = 0;
    while (obj->Next(p)) ++got;
    EXPECT_EQ(got, 3);

    // An unreadable file still answers the source, which delivers nothing.
    std::ofstream(folder + "/bad.obj") << "v 1 2\nf 9 9 9\n";
    ASSERT_EQ(OpenCloud((folder + "/bad.obj").c_str()), obj);
    EXPECT_FALSE(obj->Next(p));
    EXPECT_EQ(obj->GetProgress(), 0);
    EXPECT_EQ(OpenCloud((folder + "/missing.obj").c_str()), obj);
    EXPECT_FALSE(obj->Next(p));
}

// The stream source reads no format: it opens files, delivers nothing and
// reports how far its stream has been read.
TEST_F(PointClouds, StreamSourceOpensFilesAndReportsItsPosition) {
    BasicCloud cloud;
    EXPECT_STREQ(cloud.GetExtension(), "");
    EXPECT_FALSE(cloud.Open((folder + "/missing.txt").c_str()));
    EXPECT_EQ(cloud.GetProgress(), 0);
    std::ofstream(folder + "/empty.txt").close();
    EXPECT_TRUE(cloud.Open((folder + "/empty.txt").c_str()));
    EXPECT_EQ(cloud.GetProgress(), 0);  // an empty stream is no division by zero
    comms::cVec3 p;
    EXPECT_FALSE(cloud.Next(p));
    std::ofstream(folder + "/text.txt") << std::string(200, 'x');
    EXPECT_TRUE(cloud.Open((folder + "/text.txt").c_str()));
    EXPECT_EQ(cloud.GetProgress(), 0);
    cloud.Close();
    EXPECT_EQ(cloud.GetProgress(), 0);
}

TEST_F(PointClouds, DialogOffersTheMeshExtensionsAndOpensTheChoice) {
    const std::string path = WriteCloud(folder, "d.obj", 4);
    testing_support::ScriptedDialogs boxes;
    win32::FileDialogRequest seen;
    bool ok = true;
    boxes.file = [&](const win32::FileDialogRequest& r) {
        seen = r;
        return win32::FileDialogAnswer{ok, path, 1};
    };
    BasicCloud* cloud = OpenCloudDialog();
    ASSERT_EQ(cloud, FindCloudFormat("obj"));
    std::string patterns;
    for (const win32::FileFilter& f : seen.filters)
        for (const std::string& one : f.patterns) patterns += one + "|";
    for (char& c : patterns) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (int i = 0; i < GetCloudFormatCount(); ++i) {
        std::string want = std::string("*.") + GetCloudFormatExtension(i);
        for (char& c : want) c = char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(patterns.find(want), std::string::npos) << patterns;
    }
    comms::cVec3 p;
    int got = 0;
    while (cloud->Next(p)) ++got;
    EXPECT_EQ(got, 4);
    ok = false;
    EXPECT_EQ(OpenCloudDialog(), nullptr);
}

TEST_F(PointClouds, MergeCloudStampsEveryPointIntoTheVolume) {
    const std::string path = folder + "/m.obj";
    std::ofstream(path) << "v 0 0 0\nv 30 0 0\nv 60 0 0\n";  // the last one counts too
    VolumeObject* v = NewVolume();
    VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
    testing_support::ScriptedDialogs boxes;
    boxes.file = [&](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{true, path, 1}; };
    testing_support::ModalAnswers answers({1});
    PointCloudSettings().CloudScale = 0.5f;
    PointCloudSettings().CloudSphereRadius = 4.0f;
    MergePointCloud(b);
    PointCloudSettings().CloudScale = 1.0f;
    PointCloudSettings().CloudSphereRadius = 3.0f;
    ASSERT_EQ(answers.asked.size(), 1u);
    SampleCache cache;
    for (int x : {0, 15, 30}) EXPECT_GE(v->GetLatticeSample(x, 0, 0, cache, false), 32768) << x;
    EXPECT_LT(v->GetLatticeSample(8, 0, 0, cache, false), 32768);
    // The source was closed after the import.
    EXPECT_EQ(FindCloudFormat("obj")->GetProgress(), 0);
}

// Esc held stops "MergeCloud" after the point it is at: the first point is
// stamped, the later ones are not.
TEST_F(PointClouds, EscStopsMergeCloud) {
    const std::string path = folder + "/esc.obj";
    std::ofstream(path) << "v 0 0 0\nv 30 0 0\nv 60 0 0\n";
    HeldKeys keys;
    keys.Open();
    for (bool esc : {false, true}) {
        VolumeObject* v = NewVolume();
        VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
        testing_support::ScriptedDialogs boxes;
        boxes.file = [&](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{true, path, 1}; };
        testing_support::ModalAnswers answers({1});
        PointCloudSettings().CloudScale = 0.5f;
        PointCloudSettings().CloudSphereRadius = 4.0f;
        keys.Hold(0x1B, esc);
        MergePointCloud(b);
        keys.Hold(0x1B, false);
        PointCloudSettings().CloudScale = 1.0f;
        PointCloudSettings().CloudSphereRadius = 3.0f;
        SampleCache cache;
        EXPECT_GE(v->GetLatticeSample(0, 0, 0, cache, false), 32768) << esc;
        for (int x : {15, 30}) EXPECT_EQ(v->GetLatticeSample(x, 0, 0, cache, false) >= 32768, !esc) << esc << " " << x;
    }
    keys.Close();
}

// The progress of "MergeCloud" is the share of the cloud's points read: the
// title of the window, which the progress box sets, ends at 100% for clouds
// of a few and of many points.
TEST_F(PointClouds, MergeCloudReportsTheShareOfPointsRead) {
    static uint32_t clock = 0;
    paint::SetProgressClockForTests([] { return clock += 1000; });  // every report redraws
    win32::HWND window = win32::CreateHeadlessWindow("Quillom", 0, 0, 320, 240, comms::cWinMain_WndProc);
    ASSERT_NE(window, nullptr);
    for (int n : {12, 600}) {
        paint::ResetProgressBoxForTests();
        win32::SetWindowText(window, "none");
        const std::string path = WriteCloud(folder, ("p" + std::to_string(n) + ".obj").c_str(), n);
        VolumeObject* v = NewVolume();
        VoxTreeBranch* b = AddBranch(&VoxLayerTree, v);
        testing_support::ScriptedDialogs boxes;
        boxes.file = [&](const win32::FileDialogRequest&) { return win32::FileDialogAnswer{true, path, 1}; };
        testing_support::ModalAnswers answers({1});
        MergePointCloud(b);
        // Six points to a report: the last report comes with the last point.
        EXPECT_STREQ(win32::GetWindowText(window), "100%") << n;
    }
    win32::DestroyWindow(window);
    comms::cWinMain_Reset();
    paint::SetProgressClockForTests(nullptr);
    paint::ResetProgressBoxForTests();
}

}  // namespace
}  // namespace voxel::testing
