/*
 * Checks what a retopology mesh writes when exported whole, as shown faces or as a selection. The
 * result is one flat polygon list, in which a header with the corner count is followed by that
 * many corners, and the helpers walk it to find each polygon's material. Names depend on the
 * groups, the UV sets and the names already used in the current paint scene. The fixture therefore
 * puts its own scene and neutral symmetry settings into the globals and restores them afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comms/io/polymesh.h"
#include "paint/strokes/stroke_state.h"
#include "retopo/mesh/clustered_mesh.h"
#include "retopo/uv/uv_map_tool.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "tests/retopo/mesh_fixture.h"
#include "ui/options/option_values.h"
#include "voxel/brush/small_services.h"

namespace retopo {
namespace {

using comms::cVec3;
using namespace fixture;

class Export : public ::testing::Test {
protected:
    void SetUp() override {
        saved = scene::CurrentPaintScene;
        flags = paint::SymmetryFlags;
        centre = paint::SymmetryCentre;
        snap = ui::opt::SymmSnapValue;
        scene::CurrentPaintScene = &paintScene;
        paintScene.DisplayScale = 1;
        paintScene.ModelShift = cVec3(0, 0, 0);
        paint::SymmetryFlags = 0;
        paint::SymmetryCentre = cVec3(0, 0, 0);
    }
    void TearDown() override {
        // The scene is a member of the fixture, so the global pointer has to go back before the
        // fixture is destroyed, or it would dangle.
        scene::CurrentPaintScene = saved;
        paint::SymmetryFlags = flags;
        paint::SymmetryCentre = centre;
        ui::opt::SymmSnapValue = snap;
    }
    void AddGroup(ClusteredMesh& m, const char* name) {
        auto* g = new RetopoGroup();
        g->Name.Set(name);
        m.Groups.Add(g);
    }
    void AddUVSet(ClusteredMesh& m, const char* name) {
        auto* s = new RetopoUVSet();
        s->Name.Set(name);
        m.UVSets.Add(s);
    }
    static std::vector<std::string> MaterialNames(const comms::PolyMesh& p) {
        std::vector<std::string> out;
        for (const auto& m : p.materials) out.push_back(m.Name.c_str());
        return out;
    }
    // Material index of each polygon, in order.
    static std::vector<int> PolygonMaterials(const comms::PolyMesh& p) {
        std::vector<int> out;
        // A header's a is its corner count, so a + 1 steps over the header and its corners: from a
        // quad at 0 to the next header at 5.
        for (int i = 0; i < p.polygons.count; i += p.polygons[i].a + 1)
            out.push_back(comms::MaterialOfWord(p.polygons[i].b));
        return out;
    }

    scene::PaintScene paintScene;
    scene::PaintScene* saved = nullptr;
    int flags = 0;
    cVec3 centre{0, 0, 0};
    float snap = 0.4f;
};

TEST_F(Export, PositionsUVsAndPolygons) {
    ClusteredMesh m;
    const int a = Vert(m, 4, 2), b = Vert(m, 6, 2), c = Vert(m, 6, 4), d = Vert(m, 4, 4);
    m.UVVerts.Add(UVVertex{a, 0, 0.25f, 0.1f});
    for (int v : {b, c, d}) m.UVVerts.Add(UVVertex{v, 0, 0.5f, 0.5f});
    Face(m, {a, b, c, d}, {0, 1, 2, 3});
    m.Faces.Add(ClusteredFace());  // a face without rings is not written
    const int e = Vert(m, 4, 6);
    Face(m, {d, c, e});  // a face without UVs
    Finish(m);
    // The third export argument moves a vertex along its normal, so a needs a known one.
    m.Normals[a] = cVec3(0, 0, 1);
    paintScene.DisplayScale = 2;
    paintScene.ModelShift = cVec3(1, 0, 0);

    comms::PolyMesh p;
    ASSERT_TRUE(m.ExportToMesh(p, "/some/folder/retopo.obj", 0.5f));
    ASSERT_EQ(p.positions.count, 5);
    // The shift is added after dividing by the scale: x = 4 / 2 + 1 = 3 and y = 2 / 2 = 1. The
    // offset is divided as well: z = 0.5 / 2 = 0.25.
    EXPECT_NEAR(p.positions[a].x, 3, 1e-6f);
    EXPECT_NEAR(p.positions[a].y, 1, 1e-6f);
    EXPECT_NEAR(p.positions[a].z, 0.25f, 1e-6f);
    EXPECT_NEAR(p.uvs[0].x, 0.25f, 1e-6f);
    // V is flipped on the way out: 1 - 0.1 = 0.9.
    EXPECT_NEAR(p.uvs[0].y, 0.9f, 1e-6f);
    // A quad and a triangle: header {corners, material 0, object 0}, then
    // corners {vertex, uv or -1, -1}.
    ASSERT_EQ(p.polygons.count, 9);
    EXPECT_EQ(p.polygons[0].a, 4);
    EXPECT_EQ(p.polygons[0].c, 0);
    EXPECT_EQ(p.polygons[4].a, d);
    EXPECT_EQ(p.polygons[4].b, 3);
    EXPECT_EQ(p.polygons[4].c, -1);
    EXPECT_EQ(p.polygons[5].a, 3);
    EXPECT_EQ(p.polygons[6].a, d);
    EXPECT_EQ(p.polygons[6].b, -1);
    ASSERT_EQ(p.objects.count, 1);
    // Folder and extension of the path are dropped to get the object name.
    EXPECT_STREQ(p.objects[0].Name.c_str(), "retopo");
    ASSERT_EQ(p.textureNames.count, 1);
    EXPECT_STREQ(p.textureNames[0].c_str(), "retopo");
    // Without groups one material stands for every polygon's material 0.
    EXPECT_EQ(MaterialNames(p), std::vector<std::string>{"retopo"});

    ClusteredMesh empty;
    comms::PolyMesh q;
    // Exporting no faces returns false, yet the object is still named, here by the default because
    // there is neither a path nor a group.
    EXPECT_FALSE(empty.ExportToMesh(q, nullptr));
    EXPECT_STREQ(q.objects[0].Name.c_str(), "RetopoSurface");
}

TEST_F(Export, NamesFromGroupsAndTheScene) {
    ClusteredMesh m;
    Grid(m, 2, 1);
    AddGroup(m, "Head");
    AddGroup(m, "Body");
    m.Faces[1].Group = 1;
    auto* sub = new scene::OneSubObject();
    sub->Name.Set("Head");
    paintScene.SubObjects.Add(sub);
    auto* material = new scene::OneMaterial();
    material->Name.Set("Head_Body");
    paintScene.Materials.Add(material);

    comms::PolyMesh p;
    ASSERT_TRUE(m.ExportToMesh(p, nullptr));
    // The object joins both group names to Head_Body, which a scene material already has, so a
    // number is appended.
    EXPECT_STREQ(p.objects[0].Name.c_str(), "Head_Body1");
    // Head clashes with the scene's sub-object and becomes Head_1, with an underscore this time.
    // Body is free and stays.
    EXPECT_EQ(MaterialNames(p), (std::vector<std::string>{"Head_1", "Body"}));
    EXPECT_STREQ(p.materials[0].TextureSlots[0].Path.c_str(), "Head_Body1");
    EXPECT_EQ(PolygonMaterials(p), (std::vector<int>{0, 1}));

    // The shown export names materials by group and UV set.
    AddUVSet(m, "Front");
    AddUVSet(m, "Extra");
    // Both faces are now in group Head and differ only in their UV set, so the materials must be
    // split by set.
    m.Faces[1].Group = 0;
    m.Faces[1].UVSet = 1;
    comms::PolyMesh shown;
    ASSERT_TRUE(m.ExportShownToMesh(shown, 0, nullptr, 0));
    // The shown export uses the bare group name for the object, even though the scene has a
    // sub-object called Head.
    EXPECT_STREQ(shown.objects[0].Name.c_str(), "Head");
    EXPECT_EQ(MaterialNames(shown), (std::vector<std::string>{"Head_Front", "Head_Extra"}));
    EXPECT_STREQ(shown.materials[1].TextureSlots[0].Path.c_str(), "Extra");
    EXPECT_EQ(PolygonMaterials(shown), (std::vector<int>{0, 1}));
    // With no face shown no group is marked: the base name stands.
    for (auto& f : m.Faces) f.Shown = false;
    comms::PolyMesh none;
    EXPECT_FALSE(m.ExportShownToMesh(none, 0, nullptr, -1));
    EXPECT_STREQ(none.objects[0].Name.c_str(), "RetopoSurface");
}

TEST_F(Export, ShownExportMendsIndicesAndTakesOnlyUsedVertices) {
    // Cases: no groups and no UV sets; a UV set past the list; a negative one.
    for (int uvSet : {0, 2, -1}) {
        SCOPED_TRACE(uvSet);
        ClusteredMesh m;
        Grid(m, 2, 1, true);
        // For case 0 the set list stays empty, so the export has to create UvSet0 itself.
        if (uvSet != 0) AddUVSet(m, "Only");
        m.Faces[0].UVSet = uvSet;
        m.Faces[1].Shown = false;
        comms::PolyMesh p;
        ASSERT_TRUE(m.ExportShownToMesh(p, 0, nullptr, -1));
        // The export repairs the source mesh too: an index of 2 or -1 is set to 0 in the face
        // itself.
        EXPECT_EQ(m.Faces[0].UVSet, 0);
        ASSERT_EQ(m.UVSets.Count(), 1);
        EXPECT_STREQ(m.UVSets[0]->Name.c_str(), uvSet == 0 ? "UvSet0" : "Only");
        // The grid has six vertices, but the one shown quad uses four, and the unused ones are
        // left out.
        EXPECT_EQ(p.positions.count, 4);
        EXPECT_EQ(p.uvs.count, 4);
        EXPECT_EQ(PolygonMaterials(p), std::vector<int>{0});
        ASSERT_EQ(p.materials.count, 1);
    }

    // The selection export keeps every face's Shown.
    ClusteredMesh m;
    Grid(m, 3, 1);
    m.SelFaces.Add(2);
    m.Faces[1].Shown = false;
    comms::PolyMesh p;
    ASSERT_TRUE(m.ExportSelectedToMesh(p, 0, "sel"));
    // Only the selected quad is written: one header and four corners.
    EXPECT_EQ(p.polygons.count, 5);
    EXPECT_EQ(p.positions.count, 4);
    EXPECT_TRUE(m.Faces[0].Shown && m.Faces[2].Shown);
    EXPECT_FALSE(m.Faces[1].Shown);
}

TEST_F(Export, SymmetricSnapAndDropOfFacesOnThePlane) {
    // Flag 1 mirrors in x, so the plane is x = 0.
    paint::SymmetryFlags = 1;
    ui::opt::SymmSnapValue = 0.4f;
    ClusteredMesh m;
    m.RetopoMode = true;
    // One face straddles x = 0.3 .. 2, another lies within 0.4 of the plane.
    const int a = Vert(m, 0.3f, 0), b = Vert(m, 2, 0), c = Vert(m, 2, 1), d = Vert(m, 0.3f, 1);
    const int e = Vert(m, -0.2f, 0), f = Vert(m, -0.2f, 1);
    Face(m, {a, b, c, d});
    // This face spans x = -0.2 to 0.3. With each corner within 0.4 it would collapse onto the
    // plane, so it is dropped.
    Face(m, {e, a, d, f});
    Finish(m);
    comms::PolyMesh p;
    ASSERT_TRUE(m.ExportToMesh(p, "x"));
    // 0.3 is below the snap distance of 0.4 and goes to 0, while the corner at 2 is too far away
    // and stays.
    EXPECT_NEAR(p.positions[a].x, 0, 1e-6f);
    EXPECT_NEAR(p.positions[b].x, 2, 1e-6f);
    EXPECT_EQ(p.polygons.count, 5);

    // Outside the retopology mesh nothing snaps.
    m.RetopoMode = false;
    comms::PolyMesh q;
    ASSERT_TRUE(m.ExportToMesh(q, "x"));
    // The earlier export snapped only its own output: the mesh still has 0.3, and both quads are
    // written, 2 * 5 = 10.
    EXPECT_NEAR(q.positions[a].x, 0.3f, 1e-6f);
    EXPECT_EQ(q.polygons.count, 10);
}

TEST_F(Export, PickingTheRetopologyMeshKeepsTheSceneScaleAndShift) {
    paintScene.DisplayScale = 3;
    paintScene.ModelShift = cVec3(1, 2, 3);
    // Takes no scene argument, so the scale and shift are set on the scene that SetUp made
    // current.
    voxel::PickRetopoAsModel();
    EXPECT_EQ(paintScene.DisplayScale, 3);
    EXPECT_EQ(paintScene.ModelShift.z, 3);
}

}  // namespace
}  // namespace retopo
