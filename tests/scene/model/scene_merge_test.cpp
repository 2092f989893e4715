/*
 * Checks PaintScene::MergeFrom by building scenes from polygon meshes, merging one into another
 * and comparing the result with values noted beforehand. Faces, corners, vertices and elements are
 * appended, so incoming indices rise by the counts the receiving scene already held, while layers
 * are matched by ID instead. Expectations about the incoming scene are taken before the merge,
 * because the merge empties some of its lists. The small model makes the offsets easy to follow by
 * hand; the large grids compare whole tables, in order, with ones rebuilt here from the face
 * loops.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "comms/io/polymesh.h"
#include "paint/layers/layers.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/face_loop.h"
#include "scene/model/paint_scene.h"

namespace scene {
namespace {

using comms::cVec2;
using comms::cVec3;

// A scene of one quad and one triangle over five points, built the way an
// import builds its temporary scene, with a sub-object "Body", a material
// "Skin" and one texture set.
std::unique_ptr<PaintScene> Model(float shift = 0) {
    comms::PolyMesh mesh;
    for (int i = 0; i < 5; ++i) {
        // The points form two columns: 0 (0,0), 1 (1,0), 2 (0,1), 3 (1,1) and 4 (0,2), with shift
        // added to x. Texture coordinates ignore the shift, so copies differ in position alone.
        mesh.positions.Add(cVec3(float(i % 2) + shift, float(i / 2), 0));
        mesh.uvs.Add(cVec2(float(i % 2), float(i / 2) / 2));
    }
    mesh.normals.Add(cVec3(0, 0, 1));
    mesh.objects.Add(comms::MeshObjectInfo());
    mesh.objects[0].Name = "Body";
    comms::cMeshMaterial skin;
    skin.Name = "Skin";
    mesh.materials.Add(skin);
    mesh.textureNames.Add(comms::cStr("Skin"));
    mesh.AddHeader(4, comms::MakeMaterialWord(0, 0), 0);
    // The quad goes round as 0, 1, 3, 2 because points 2 and 3 are numbered left to right; 0, 1,
    // 2, 3 would cross over itself. It shares edge 2-3 with the triangle below.
    for (int v : {0, 1, 3, 2}) mesh.AddCorner(v, v, 0);
    mesh.AddHeader(3, comms::MakeMaterialWord(0, 0), 0);
    for (int v : {2, 3, 4}) mesh.AddCorner(v, v, 0);
    auto s = std::make_unique<PaintScene>();
    bool missing = false;
    s->BuildFromPolyMesh(mesh, "model", missing);
    return s;
}

// Returns corner numbers, not vertex numbers, in loop order. Copying them into a std::vector
// allows whole loops to be compared with ==, also after the scene they came from has been merged
// away.
std::vector<int> Loop(const PaintScene& s, int f) {
    DynArray<int> list;
    s.GetFaceCorners(f, list);
    return std::vector<int>(list.begin(), list.end());
}

TEST(SceneMerge, IntoAnEmptySceneItIsTheIdentity) {
    PaintScene scene;
    std::unique_ptr<PaintScene> in = Model();
    // These must be read before the merge, which takes things out of the incoming scene.
    const int vertices = in->Vertices.Count(), corners = in->Corners.Count();
    const std::vector<int> loop0 = Loop(*in, 0);
    scene.MergeFrom(*in);
    EXPECT_EQ(scene.Vertices.Count(), vertices);
    EXPECT_EQ(scene.Corners.Count(), corners);
    ASSERT_EQ(scene.Faces.Count(), 2);
    EXPECT_EQ(Loop(scene, 0), loop0);
    EXPECT_STREQ(scene.SubObjects[0]->Name.c_str(), "Body");
    EXPECT_STREQ(scene.Materials[0]->Name.c_str(), "Skin");
    ASSERT_EQ(scene.UVSets.Count(), 1);
    EXPECT_EQ(scene.UVSets[0]->MtlsList[0]->MtlIndex, 0);
    EXPECT_EQ(scene.Faces[0].RenderTarget, 0);
    EXPECT_EQ(scene.CountPolygons(), 2);
    EXPECT_GT(scene.CellSize, 0.0f);
    EXPECT_EQ(scene.SourceUVs.Count(), 0);
    EXPECT_EQ(scene.DirtyFaces.NodesInUse(), 0);  // no patches yet, nothing to redraw
    // Incoming keeps no element objects.
    EXPECT_EQ(in->SubObjects.Count(), 0);
    EXPECT_EQ(in->UVSets.Count(), 0);
}

TEST(SceneMerge, TwoMoreCopiesGetNumberedNamesAndDisjointIndices) {
    PaintScene scene;
    for (int copy = 0; copy < 3; ++copy) {
        // Shifts of 0, 10 and 20 keep the copies apart; the last one reaches x = 21, which the
        // bounds check at the end depends on.
        std::unique_ptr<PaintScene> in = Model(float(copy) * 10);
        scene.MergeFrom(*in);
    }
    ASSERT_EQ(scene.SubObjects.Count(), 3);
    EXPECT_STREQ(scene.SubObjects[1]->Name.c_str(), "Body1");
    EXPECT_STREQ(scene.SubObjects[2]->Name.c_str(), "Body2");
    EXPECT_STREQ(scene.Materials[2]->Name.c_str(), "Skin2");
    ASSERT_EQ(scene.Faces.Count(), 6);
    // The third copy's faces use the third copy's vertices, elements and set.
    for (int c : Loop(scene, 4)) EXPECT_GE(scene.Corners[c].VertexIndex, 10u);
    EXPECT_EQ(scene.Faces[4].SubObject, 2);
    EXPECT_EQ(scene.Faces[4].Material, 2);
    EXPECT_EQ(scene.Faces[4].TextureSet, 2);
    EXPECT_EQ(scene.UVSets[2]->MtlsList[0]->MtlIndex, 2);
    EXPECT_EQ(scene.CountPolygons(), 6);
    // The edge 2-3 between quad and triangle, raised by 10. A count of 2 shows that both faces
    // were filed under the shifted key.
    EXPECT_EQ(scene.EdgeFaces.Count(UniKey2(12, 13)), 2);  // the copy's shared edge
    EXPECT_EQ(scene.SourcePositions.Count(), 15);
    EXPECT_GT(scene.Bounds.max.x, 20.0f);
}

TEST(SceneMerge, LayersMatchByIdAndMovedPaintFollowsThem) {
    PaintScene scene;
    std::unique_ptr<PaintScene> base = Model();
    scene.MergeFrom(*base);
    // Both scenes get a layer with ID 4, so the merge has to join the two rather than append a
    // second one. The incoming one is renamed below to show whose name the joined layer ends up
    // with.
    paint::AddLayer(scene, true, -1, 4);

    std::unique_ptr<PaintScene> in = Model(5);
    paint::AddLayer(*in, false, -1, 4);
    in->Layers[in->Layers.Count() - 1]->Name.Set("Incoming");
    // Paint of layer 4 on the first incoming face, a neighbour link, a face
    // without a render target and a texel store with one tile.
    FacePatch& face = in->Faces[0];
    face.Width = face.Height = 2;
    // A 2 x 2 patch needs four cells. The storage is raw, so the test writes and later reads
    // nothing but the opacity of the last cell, which also shows that the block arrives at full
    // length.
    face.LayerBlocks.Add(FaceLayerBlock{static_cast<LayerMicroVertex*>(::operator new(4 * sizeof(LayerMicroVertex))),
                                        4, in->Layers[in->Layers.Count() - 1]});
    face.LayerBlocks[0].Data[3].Opacity = 0.75f;
    face.NeighbourRight = 1;
    // -1 means no target and must come through as -1; adding the target offset to it would point
    // the face at a real target.
    in->Faces[1].RenderTarget = -1;
    auto* target = new MRenderTarget;
    target->rtSizeX = target->rtSizeY = 16;
    target->Grid = new MicroVertexGrid;
    target->Grid->Width = target->Grid->Height = 16;
    // The grid points back at its scene. The merge has to redirect this pointer, as the incoming
    // scene is destroyed before the grid is looked at again.
    target->Grid->Scene = in.get();
    in->RenderTargets.Add(target);
    TileCursor cursor(4);
    ASSERT_TRUE(target->Grid->GetTile(cursor, 0, 0, true, false, false));
    // The receiving scene holds one sub-object and one material, so both values should rise by 1.
    // 255 is chosen to reach the end of the texel's 8-bit range.
    for (GridTexel& t : cursor.Tile->Texels) t.SubObject = 255, t.Material = 200;
    const int entries = cursor.Tile->Entries.Count();

    scene.MergeFrom(*in);
    in.reset();  // nothing the scene now holds goes with it

    int withId4 = 0;
    for (int i = 0; i < scene.Layers.Count(); ++i) withId4 += scene.Layers[i]->LayerID == 4;
    EXPECT_EQ(withId4, 1);
    EXPECT_STREQ(scene.GetLayerById(4)->Name.c_str(), "Incoming");
    const FacePatch& merged = scene.Faces[2];
    ASSERT_EQ(merged.LayerBlocks.Count(), 1);
    EXPECT_EQ(merged.LayerBlocks[0].Layer, scene.GetLayerById(4));
    EXPECT_EQ(merged.LayerBlocks[0].Data[3].Opacity, 0.75f);
    // Face 1 of the incoming model becomes face 3, as two faces were there before. The unset left
    // neighbour has to stay -1 and not turn into 1.
    EXPECT_EQ(merged.NeighbourRight, 3);
    EXPECT_EQ(merged.NeighbourLeft, -1);
    EXPECT_EQ(scene.Faces[3].RenderTarget, -1);

    MicroVertexGrid* grid = scene.RenderTargets[scene.RenderTargets.Count() - 1]->Grid;
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->Scene, &scene);
    MicroVertexTile* tile = grid->TileAt(0, 0);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Texels[0].SubObject, 0);   // 255 + 1 wraps
    EXPECT_EQ(tile->Texels[0].Material, 201);  // 200 + 1
    EXPECT_EQ(tile->Entries.Count(), entries);
    // Entries hold a layer pointer beside the ID. A pointer still aimed at the incoming scene's
    // layer would dangle by now, so each is compared with the layer the merged scene finds for
    // that ID.
    for (TileLayerEntry* e : tile->Entries) EXPECT_EQ(e->Layer, scene.GetLayerById(e->LayerID));
    scene.Clear(true);
}

// A side x side grid of quads with one texture coordinate per point.
std::unique_ptr<PaintScene> Grid(int side, float shift) {
    comms::PolyMesh mesh;
    // A row of quads needs one point more than it has quads, so rows are side + 1 apart in the
    // point list. With side = 70, the quad at x = 0, y = 1 starts at a = 71 and goes round 71, 72,
    // 143, 142.
    const int points = side + 1;
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) {
            mesh.positions.Add(cVec3(float(x) + shift, float(y), float((x * y) % 3)));
            mesh.uvs.Add(cVec2(float(x) / float(side), float(y) / float(side)));
        }
    mesh.normals.Add(cVec3(0, 0, 1));
    mesh.textureNames.Add(comms::cStr("Grid"));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * points + x;
            mesh.AddHeader(4, comms::MakeMaterialWord(0xFFFF, 0), -1);
            for (int v : {a, a + 1, a + points + 1, a + points}) mesh.AddCorner(v, v, 0);
        }
    auto s = std::make_unique<PaintScene>();
    bool missing = false;
    s->BuildFromPolyMesh(mesh, "grid", missing);
    return s;
}

TEST(SceneMerge, LargeMergesKeepEveryTableInFaceOrder) {
    // Big enough for the parallel passes to split the faces.
    std::unique_ptr<PaintScene> scene = Grid(70, 0), in = Grid(50, 200);
    const int F0 = scene->Faces.Count(), C0 = scene->Corners.Count(), K0 = scene->CountPolygons();
    std::vector<std::vector<int>> loops, polygons;
    for (int f = 0; f < F0; ++f) loops.push_back(Loop(*scene, f));
    for (int f = 0; f < in->Faces.Count(); ++f) {
        loops.push_back(Loop(*in, f));
        // Incoming corners land behind the existing C0 ones, so the expected loops are raised by
        // C0 here, while the incoming scene is still whole.
        for (int& c : loops.back()) c += C0;
    }
    // Reads a polygon's corners in stored order. The shift is C0 for incoming polygons noted
    // before the merge and 0 afterwards, when the stored numbers already include the offset.
    auto polygonLoop = [](const PaintScene& s, int k, int shift) {
        std::vector<int> loop;
        UniHash<int, int>::Iterator it;
        s.PolygonCorners.BeginKey(k, it);
        while (const int* c = s.PolygonCorners.NextValue(it)) loop.push_back(*c + shift);
        return loop;
    };
    for (int k = 0; k < K0; ++k) polygons.push_back(polygonLoop(*scene, k, 0));
    for (int k = 0; k < in->CountPolygons(); ++k) polygons.push_back(polygonLoop(*in, k, C0));

    scene->MergeFrom(*in);
    const int F = scene->Faces.Count();
    ASSERT_EQ(F, int(loops.size()));
    for (int f = 0; f < F; ++f) ASSERT_EQ(Loop(*scene, f), loops[size_t(f)]) << f;
    ASSERT_EQ(scene->CountPolygons(), int(polygons.size()));
    for (int k = 0; k < int(polygons.size()); ++k) ASSERT_EQ(polygonLoop(*scene, k, 0), polygons[size_t(k)]) << k;

    // Every edge lists its faces in face order; the corner pairs are numbered
    // in the order the loops first name them.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<int>> edgeFaces;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    // The set tells whether a pair has been seen, while the vector keeps the order of first sight,
    // which the set's sorting would lose.
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (int f = 0; f < F; ++f) {
        std::vector<int> loop = loops[size_t(f)];
        // Repeating the first corner lets the loop below treat the closing edge like the others: a
        // quad gives four pairs.
        loop.push_back(loop.front());
        for (size_t i = 0; i + 1 < loop.size(); ++i) {
            const uint32_t a = uint32_t(loop[i]), b = uint32_t(loop[i + 1]);
            // Pairs are stored with the smaller number first, so the two directions in which
            // neighbouring faces walk a shared edge give the same key.
            const std::pair<uint32_t, uint32_t> corners(std::min(a, b), std::max(a, b));
            if (seen.insert(corners).second) pairs.push_back(corners);
            // Corner pairs and edges are separate tables: one is keyed by corner numbers, the
            // other by the vertices behind them, so different corner pairs can fall on one edge.
            const uint32_t va = scene->Corners[int(a)].VertexIndex, vb = scene->Corners[int(b)].VertexIndex;
            std::vector<int>& faces = edgeFaces[{std::min(va, vb), std::max(va, vb)}];
            // A face counts once per edge, even if its loop were to run along that edge twice.
            if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
        }
    }
    for (const auto& [key, faces] : edgeFaces) {
        std::vector<int> listed;
        UniHash<UniKey2, int>::Iterator it;
        scene->EdgeFaces.BeginKey(UniKey2(key.first, key.second), it);
        while (const int* f = scene->EdgeFaces.NextValue(it)) listed.push_back(*f);
        ASSERT_EQ(listed, faces) << key.first << " " << key.second;
    }
    // The equal count comes first, so the walk over NodeAt below covers the whole table and no
    // extra pair can go unnoticed.
    ASSERT_EQ(scene->CornerEdges.NodesInUse(), int(pairs.size()));
    for (int i = 0; i < int(pairs.size()); ++i) {
        const auto* node = scene->CornerEdges.NodeAt(i);
        ASSERT_NE(node, nullptr) << i;
        ASSERT_EQ(std::make_pair(node->key.k1, node->key.k2), pairs[size_t(i)]) << i;
    }
    // Each face is filed under its own cell, the lists in face order.
    for (int f = 0; f < F; ++f) {
        const int* c = scene->Faces[f].Cell;
        std::vector<int> listed;
        UniHash<UniKey3, int>::Iterator it;
        scene->CellFaces.BeginKey(UniKey3(uint32_t(c[0]), uint32_t(c[1]), uint32_t(c[2])), it);
        while (const int* g = scene->CellFaces.NextValue(it)) listed.push_back(*g);
        // Beyond checking the order, this is what binary_search needs to give a meaningful answer
        // on the next line.
        ASSERT_TRUE(std::is_sorted(listed.begin(), listed.end())) << f;
        ASSERT_TRUE(std::binary_search(listed.begin(), listed.end(), f)) << f;
    }
}

// A damaged scene whose loop table already holds an entry under the first
// new face's number: the new faces' edges follow their complete loops,
// stray entry included, as filing them face by face does.
TEST(SceneMerge, StrayLoopEntriesUnderNewFaceNumbersReachTheEdges) {
    std::unique_ptr<PaintScene> scene = Model(), in = Model(5);
    const int F0 = scene->Faces.Count();
    // With two faces present, the quad about to be merged becomes face 2, and its loop then starts
    // with this stray corner 0 ahead of its own four.
    scene->FaceCorners.Add(F0, 0);
    scene->MergeFrom(*in);
    ASSERT_EQ(Loop(*scene, F0).front(), 0);
    int checked = 0;
    for (int f = F0; f < scene->Faces.Count(); ++f)
        ForEachLoopEdge(*scene, f, [&](const UniKey2& key) {
            std::vector<int> listed;
            UniHash<UniKey2, int>::Iterator it;
            scene->EdgeFaces.BeginKey(key, it);
            while (const int* g = scene->EdgeFaces.NextValue(it)) listed.push_back(*g);
            // Other faces may share the edge, so the test asks that f be somewhere in the list and
            // not that it stand alone.
            EXPECT_NE(std::find(listed.begin(), listed.end(), f), listed.end()) << f << ": " << key.k1 << " " << key.k2;
            ++checked;
        });
    // Five entries in a closed loop make five pairs: stray to first, three within the quad, and
    // last back to stray. The triangle adds three, giving 8. The count also catches a walk that
    // visits no edges, in which case the checks inside would not run at all.
    EXPECT_EQ(checked, 4 + 1 + 3);  // the stray entry adds one pair to the quad
}

}  // namespace
}  // namespace scene
