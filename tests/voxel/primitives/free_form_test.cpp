// The free-form shapes: the preset folders and the three lists built from
// them, reading a cage, the lattice deformation, mirror symmetry, the local
// gizmo of a selection, the thickened shell, the stroke selection and the
// panel's move button.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cmath>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "comms/core/cio.h"
#include "comms/io/polymesh.h"
#include "tests/support/dialogs.h"
#include "tests/support/temp_files.h"
#include "tests/voxel/handle_view.h"
#include "voxel/primitives/geometric_prims.h"
#include "voxel/primitives/handle_kinds.h"
#include "voxel/primitives/primitives.h"
#include "voxel/tool/voxel_tool.h"

namespace voxel {
namespace {

using comms::cVec3;
using testing_support::PutFile;

// A cube spanning -1..1: 8 corners, 6 quads.
const char* const kCubeObj =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

class FreeForm : public testing::HandleView {
protected:
    void SetUp() override {
        HandleView::SetUp();
        root = testing_support::MakeTempDir("quil_freeform_");
        savedFolder = comms::cIO::GetProgramFolder().text;
        savedWrite = comms::cIO::GetWriteFolder().text;
        comms::cIO::DefaultSource()->SetFolder(root.c_str());
        comms::cIO::SetWriteFolder("");
    }
    void TearDown() override {
        comms::cIO::DefaultSource()->SetFolder(savedFolder.c_str());
        comms::cIO::SetWriteFolder(savedWrite.c_str());
        testing_support::RemoveTree(root);
        PrimitiveList.ResetMembers(&PrimitiveList);
        PrimitiveListsBuilt = false;
        HandleView::TearDown();
    }
    // A placer on the unit box at the origin that loaded the folder's surface.
    bool Load(FreeFormPlacer& p, const std::string& folder, int x = -1, int y = -1, int z = -1) {
        p.CubePlacer::SetBox(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 1, 1, 1);
        return p.LoadShape((root + "/" + folder + "/Surface.obj").c_str(), x, y, z);
    }
    template <class T>
    static int CountOf(FreeFormPlacer& p) {
        int n = 0;
        for (BaseDrawingPrim* h : p.handles) n += dynamic_cast<T*>(h) != nullptr;
        return n;
    }
    void Box(FreeFormPlacer& p, const cVec3& at) {
        p.SetBox(at, cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 1, 1, 1);
    }
    std::string root, savedFolder, savedWrite;
};

// The preset folders are not listed again while they keep their change
// times; every change on disk still shows in the next list: a preset added
// or removed, and a kind folder made where none was. Each change is given a
// change time of its own well in the past, as time passing between the
// builds would, so that the kept listings are the ones asked.
TEST_F(FreeForm, KeptListingsFollowChangesOnDisk) {
    const std::string kind = "ToolsPresets/FreeFormPrimitives/Volume";
    PutFile(root, kind + "/A/Surface.obj", kCubeObj);
    const time_t now = std::time(nullptr);
    auto age = [&](const std::vector<std::string>& folders, int secondsAgo) {
        for (const std::string& f : folders) {
            const timeval times[2] = {{now - secondsAgo, 0}, {now - secondsAgo, 0}};
            ASSERT_EQ(::utimes((root + "/" + f).c_str(), times), 0) << f;
        }
    };
    const std::vector<std::string> tree = {"ToolsPresets", "ToolsPresets/FreeFormPrimitives", kind, kind + "/A"};
    age(tree, 1000);
    auto names = [](int listKind) {
        ClassArray<BasePrim> list;
        FillPrimitiveList(list, listKind);
        std::string out;
        for (int i = 0; i < list.Count(); ++i)
            if (auto* f = dynamic_cast<FreeFormPrim*>(list[i])) out += std::string(f->ffName.c_str()) + " ";
        return out;
    };
    struct Step {
        const char* what;
        const char* add;     // a preset put below the root, or null
        const char* remove;  // a preset folder removed, or null
        std::vector<std::string> changed;
        int listKind;
        const char* expected;
    };
    const Step steps[] = {
        {"first build", nullptr, nullptr, {}, 0, "A "},
        {"kept", nullptr, nullptr, {}, 0, "A "},
        {"a preset added", "ToolsPresets/FreeFormPrimitives/Volume/B/Surface.obj", nullptr,
         {kind, kind + "/B"}, 0, "A B "},
        {"no merge kind yet", nullptr, nullptr, {}, 2, ""},
        {"a kind folder made", "ToolsPresets/MergePrimitives/Volume/M/Surface.obj", nullptr,
         {"ToolsPresets", "ToolsPresets/MergePrimitives", "ToolsPresets/MergePrimitives/Volume",
          "ToolsPresets/MergePrimitives/Volume/M"},
         2, "M "},
        {"a preset removed", nullptr, "ToolsPresets/FreeFormPrimitives/Volume/A", {kind}, 0, "B "},
    };
    int ago = 900;
    for (const Step& st : steps) {
        if (st.add) PutFile(root, st.add, kCubeObj);
        if (st.remove) testing_support::RemoveTree(root + "/" + st.remove);
        age(st.changed, ago);
        ago -= 100;
        EXPECT_EQ(names(st.listKind), st.expected) << st.what;
    }
}

TEST_F(FreeForm, ListsFollowThePresetFolders) {
    ClassArray<BasePrim> list;
    FillPrimitiveList(list, 0);
    ASSERT_EQ(list.Count(), 9);
    EXPECT_STREQ(list[0]->GetClassName(), "SpherePrim");
    EXPECT_STREQ(list[8]->GetClassName(), "GearPrim");
    for (int i = 0; i < 9; ++i) EXPECT_EQ(list[i]->GeneralIndex + list[i]->BaseIndex + list[i]->CurIndex, 3 * i);

    const std::string kind = "ToolsPresets/FreeFormPrimitives/";
    PutFile(root, kind + "Volume/A/Surface.obj", kCubeObj);
    PutFile(root, kind + "Volume/B/b1/Surface.obj", kCubeObj);
    PutFile(root, kind + "Volume/B/b2/Surface.obj", kCubeObj);
    PutFile(root, kind + "Surface/C/Surface.obj", kCubeObj);
    PutFile(root, "ToolsPresets/PosePrimitives/Volume/P/Surface.obj", kCubeObj);
    list.ResetMembers(&list);
    FillPrimitiveList(list, 0);
    ASSERT_EQ(list.Count(), 13);
    struct Row {
        const char* name;
        const char* sub;
        int general, base, subIndex, cur, surf;
    };
    const Row rows[4] = {{"A", "", 9, 0, 0, 9, 0}, {"B", "b1", 10, 10, 0, 10, 0}, {"B", "b2", 10, 10, 1, 11, 0},
                         {"C", "", 11, 2, 0, 12, 1}};
    for (int i = 0; i < 4; ++i) {
        auto* f = dynamic_cast<FreeFormPrim*>(list[9 + i]);
        ASSERT_NE(f, nullptr);
        EXPECT_STREQ(f->ffName.c_str(), rows[i].name);
        EXPECT_STREQ(f->ffSubName.c_str(), rows[i].sub);
        EXPECT_EQ(f->GeneralIndex, rows[i].general) << i;
        EXPECT_EQ(f->BaseIndex, rows[i].base) << i;
        EXPECT_EQ(f->SubIndex, rows[i].subIndex) << i;
        EXPECT_EQ(f->SubPrim, rows[i].subIndex) << i;
        EXPECT_EQ(f->CurIndex, rows[i].cur) << i;
        EXPECT_EQ(f->CP.IsSurf, rows[i].surf) << i;
        EXPECT_STREQ(f->GetGroupName(), rows[i].surf ? "Surfaces" : "FreeForm");
    }
    // The pose list holds presets only; a user shape is made by name.
    ClassArray<BasePrim> poses;
    FillPrimitiveList(poses, 1);
    ASSERT_EQ(poses.Count(), 1);
    EXPECT_EQ(poses[0]->GeneralIndex, 0);
    ASSERT_NE(ClassRegistry::FindPrototype("CustomFFP"), nullptr);

    // The variants offered are those of the picked preset's group.
    PrimitiveList.ResetMembers(&PrimitiveList);
    FillPrimitiveList(PrimitiveList, 0);
    auto* b2 = dynamic_cast<FreeFormPrim*>(PrimitiveList[11]);
    b2->BuildVariantList();
    Enumerator* variants = EnumeratorRegistry::GetOrCreate("SUBPRIM");
    ASSERT_EQ(variants->OwnCount(), 2);
    EXPECT_STREQ(variants->GetName(1), "b2");
    EXPECT_EQ(b2->SubPrim, 1);
    dynamic_cast<FreeFormPrim*>(PrimitiveList[9])->BuildVariantList();
    EXPECT_EQ(variants->OwnCount(), 0);
}

TEST_F(FreeForm, CageFileGivesALatticeOrNothing) {
    PutFile(root, "L/Surface.obj", kCubeObj);
    PutFile(root, "L/Cage.txt", "3 3 3\n");
    FreeFormPlacer p;
    ASSERT_TRUE(Load(p, "L"));
    ASSERT_EQ(p.pointHandles.count, 27);
    EXPECT_EQ(CountOf<ActiveLineConnector>(p), 54);
    std::set<float> coords;
    for (const cVec3& v : p.localPoints) coords.insert(v.x), coords.insert(v.y), coords.insert(v.z);
    EXPECT_EQ(coords, (std::set<float>{-1, 0, 1}));

    for (const char* bad : {"0 3 3", "3 3", "x y z", "65 2 2", "-1 2 2"}) {
        PutFile(root, "L/Cage.txt", bad);
        ASSERT_TRUE(Load(p, "L"));
        EXPECT_EQ(p.lattice[0], 0) << bad;
        // The surface is its own cage: 8 points, 6 faces, 24 edge lines.
        EXPECT_EQ(p.pointHandles.count, 8) << bad;
        EXPECT_EQ(CountOf<ActiveFaceConnector>(p), 6) << bad;
    }
    // A missing surface leaves no shape; unknown parameters are skipped.
    EXPECT_FALSE(Load(p, "none"));
    EXPECT_EQ(p.handles.Count(), 0);
    PutFile(root, "L/Params.txt", "Colour red InnerRadius 0\n");
    ASSERT_TRUE(Load(p, "L"));
    EXPECT_EQ(p.UseInnerRadius, 1);
    Box(p, cVec3(0, 0, 0));
    EXPECT_FLOAT_EQ(p.InnerRadius, 0.001f);
}

TEST_F(FreeForm, LatticeDeformsAndTheBoxMovesRigidly) {
    // The cube with an extra point at its centre.
    PutFile(root, "D/Surface.obj", std::string(kCubeObj) + "v 0 0 0\n");
    PutFile(root, "D/Cage.txt", "2 2 2");
    FreeFormPlacer p;
    ASSERT_TRUE(Load(p, "D"));
    Box(p, cVec3(0, 0, 0));
    comms::PolyMesh* ws = p.meshes[FreeFormPlacer::kWorldSurface];
    ASSERT_NE(ws, nullptr);
    EXPECT_NEAR(ws->positions.items[6].x, 1, 1e-5);
    Box(p, cVec3(10, 0, 0));
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(ws->positions.items[i].x, p.Surface()->positions.items[i].x + 10, 1e-4);

    // Corner (1, 1, 1) is lattice point 7; dragging it by 2 along x moves
    // that corner by 2, the centre by a quarter and leaves the far corner.
    BoundSpherePrim* h = p.pointHandles.items[7];
    h->DragState = 1;
    h->Pos = h->Pos + cVec3(2, 0, 0);
    Box(p, cVec3(10, 0, 0));
    h->DragState = 0;
    EXPECT_NEAR(ws->positions.items[6].x, 13, 1e-4);
    EXPECT_NEAR(ws->positions.items[8].x, 10.25f, 1e-4);
    EXPECT_NEAR(ws->positions.items[0].x, 9, 1e-4);
    // The point store keeps the world cage.
    ASSERT_EQ(p.PStore.Count(), 8);
    EXPECT_NEAR(p.PStore[7]->x, 13, 1e-4);
}

TEST_F(FreeForm, SurfaceShellIsClosedAndThick) {
    PutFile(root, "S/Surface.obj", "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nf 1 4 3 2\n");
    FreeFormPlacer p;
    p.IsSurf = 1;
    p.Thickness = 4;
    ASSERT_TRUE(Load(p, "S"));
    Box(p, cVec3(0, 0, 0));
    comms::PolyMesh* shell = p.Subdivided();
    ASSERT_NE(shell, nullptr);
    float lo = 1e9f, hi = -1e9f;
    for (const cVec3& v : shell->positions) lo = std::min(lo, v.y), hi = std::max(hi, v.y);
    EXPECT_NEAR(hi - lo, 4, 1e-4);
    // Every edge is shared by exactly two polygons.
    std::map<std::pair<int, int>, int> edges;
    for (int i = 0; i < shell->polygons.count;) {
        const int n = shell->polygons.items[i].a;
        for (int c = 0; c < n; ++c) {
            int a = shell->polygons.items[i + 1 + c].a, b = shell->polygons.items[i + 1 + (c + 1) % n].a;
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
        i += n + 1;
    }
    ASSERT_FALSE(edges.empty());
    for (const auto& e : edges) EXPECT_EQ(e.second, 2);
}

TEST_F(FreeForm, SymmetryMirrorsAcrossTheBoxPlane) {
    PutFile(root, "M/Surface.obj", "v 0.5 0.2 0.1\nv -0.5 0.2 0.1\nv 0 0.3 0\nf 1 2 3\n");
    FreeFormPlacer p;
    ASSERT_TRUE(Load(p, "M"));
    p.SymX = 1;
    Box(p, cVec3(0, 0, 0));
    BoundSpherePrim* h = p.pointHandles.items[0];
    h->DragState = 1;
    h->Pos = cVec3(0.7f, 0.4f, 0.1f);
    p.ApplyConstraints();
    EXPECT_NEAR(p.pointHandles.items[1]->Pos.x, -0.7f, 1e-5);
    EXPECT_NEAR(p.pointHandles.items[1]->Pos.y, 0.4f, 1e-5);
    // The point on the mirror plane is not its own mirror image.
    h = p.pointHandles.items[2];
    h->DragState = 1, p.pointHandles.items[0]->DragState = 0;
    h->Pos = cVec3(0.2f, 0.3f, 0);
    p.ApplyConstraints();
    EXPECT_NEAR(p.pointHandles.items[2]->Pos.x, 0.2f, 1e-5);
    EXPECT_NEAR(p.pointHandles.items[1]->Pos.x, -0.7f, 1e-5);
}

TEST_F(FreeForm, LocalGizmoNeedsTwoContributions) {
    PutFile(root, "G/Surface.obj", kCubeObj);
    FreeFormPlacer p;
    ASSERT_TRUE(Load(p, "G"));
    p.SyncFromHandles();
    p.pointHandles.items[0]->Selected = 1;
    p.SyncFromHandles();
    EXPECT_EQ(p.child, nullptr);
    p.pointHandles.items[6]->Selected = 1;
    p.SyncFromHandles();
    ASSERT_EQ(p.child, &p.LocGizmo);
    EXPECT_NEAR(p.LocGizmo.Pos.Length(), 0, 1e-5);  // midpoint of (-1,-1,-1) and (1,1,1)
    // One face alone counts once.
    for (BaseDrawingPrim* h : p.handles) h->Selected = 0;
    for (BaseDrawingPrim* h : p.handles)
        if (dynamic_cast<ActiveFaceConnector*>(h)) {
            h->Selected = 1;
            break;
        }
    p.SyncFromHandles();
    EXPECT_EQ(p.child, nullptr);
    // Transforming as a whole clears the selection and hides the cage.
    p.TransformAsAWhole = 1;
    p.pointHandles.items[0]->Selected = 1;
    p.SyncFromHandles();
    EXPECT_EQ(p.pointHandles.items[0]->Selected, 0);
    EXPECT_EQ(p.pointHandles.items[0]->Visible, 0);
}

TEST_F(FreeForm, StrokeSelectsPointsNotConnectorsAndMoveAsksADistance) {
    PutFile(root, "T/Surface.obj", kCubeObj);
    FreeFormPrim shape;
    shape.CP.CubePlacer::SetBox(cVec3(0, 0, 0), cVec3(1, 0, 0), cVec3(0, 1, 0), cVec3(0, 0, 1), 1, 1, 1);
    ASSERT_TRUE(shape.CP.LoadShape((root + "/T/Surface.obj").c_str(), -1, -1, -1));
    shape.SelectHandlesInMask();
    for (BaseDrawingPrim* h : shape.CP.handles) {
        const bool connector = dynamic_cast<ActiveLineConnector*>(h) || dynamic_cast<ActiveFaceConnector*>(h);
        if (connector || dynamic_cast<BoundSpherePrim*>(h)) EXPECT_EQ(h->Selected, connector ? 0 : 1);
    }
    testing_support::ScriptedDialogs boxes;
    std::string typed;
    boxes.input = [&](const win32::InputBoxRequest&, std::string* out) {
        *out = typed;
        return true;
    };
    typed = "-5";
    shape.MoveX();
    EXPECT_FLOAT_EQ(shape.CP.Pos.x, -5);
    typed = "0";
    shape.MoveY();
    EXPECT_FLOAT_EQ(shape.CP.Pos.y, 0);
    typed = "-2";
    shape.Scale();  // a factor of 0 or below is ignored
    EXPECT_FLOAT_EQ(shape.CP.SideA, 1);
}

TEST_F(FreeForm, PrimitiveStepRestoresTheCageAndItsSelection) {
    PutFile(root, "U/Surface.obj", kCubeObj);
    auto* entry = new FreeFormPrim();
    entry->ffName.Set("U");
    entry->CP.SurfacePath.Set((root + "/U/Surface.obj").c_str());
    PrimitiveList.Add(entry);
    CurrentVoxMode = 38;
    CurrentPrimitiveIndex = 0;
    ApplyPendingPrimitive();
    auto* shape = dynamic_cast<FreeFormPrim*>(CurrentPrimitive.object);
    ASSERT_NE(shape, nullptr);
    // The list's fresh copy loads the same preset; picking it loads the cage.
    EXPECT_STREQ(dynamic_cast<FreeFormPrim*>(PrimitiveList[0])->CP.SurfacePath.c_str(), entry->CP.SurfacePath.c_str());
    shape->CP.SyncFromHandles();
    ASSERT_EQ(shape->CP.pointHandles.count, 8);
    BoundSpherePrim* h = shape->CP.pointHandles.items[3];
    h->DragState = 1;
    h->Pos = h->Pos + cVec3(20, 0, 0);
    shape->CP.SyncFromHandles();
    h->DragState = 0;
    const cVec3 moved = h->Pos;
    const int selected = shape->CP.firstCageHandle + 5;
    shape->CP.handles[selected]->Selected = 1;
    PrimitiveUndo::Write();
    shape->ResetPrim();
    shape->CP.handles[selected]->Selected = 0;
    EXPECT_GT((shape->CP.pointHandles.items[3]->Pos - moved).Length(), 1);

    scene::UndoStep();
    auto* back = dynamic_cast<FreeFormPrim*>(CurrentPrimitive.object);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->CP.pointHandles.count, 8);
    EXPECT_NEAR((back->CP.pointHandles.items[3]->Pos - moved).Length(), 0, 1e-3);
    ASSERT_EQ(back->CP.PStore.Count(), 8);
    EXPECT_NEAR(back->CP.PStore[3]->x, moved.x, 1e-3);
    EXPECT_EQ(back->CP.handles[selected]->Selected, 1);
    CurrentPrimitive.ResetMembers(&CurrentPrimitive);
}

}  // namespace
}  // namespace voxel
