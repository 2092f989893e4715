// The passes that opening a model runs over the whole mesh (the build from
// the polygon mesh, the inside-out question, normals and tangent frames, the
// neighbour links across edges) give one answer whatever the number of
// workers, and the same answer as the one-thread passes they replaced: the
// fingerprints below were taken from those.
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "comms/io/polymesh.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/model/scene_utilities.h"
#include "ui/options/option_values.h"
#include "tests/scene/fingerprint.h"

namespace {

using comms::cVec2;
using comms::cVec3;

using scene_testing::Fingerprint;

// A wavy sheet of n x n cells: quads, with every seventh cell cut into two
// triangles and a few pairs of cells joined into hexagons; the right half's
// texture mirrored (a seam of opposite windings down the middle); per-vertex
// normals, some corners naming none.
void WavySheet(comms::PolyMesh& m, int n) {
    const int side = n + 1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float fx = float(x) * 0.37f, fy = float(y) * 0.29f;
            m.positions.Add(cVec3(fx, fy, 0.4f * std::sin(fx * 0.7f) * std::cos(fy * 1.3f)));
            const float u = x <= n / 2 ? float(x) / float(n) : 1.0f - float(x) / float(n);
            m.uvs.Add(cVec2(u, float(y) / float(n)));
            cVec3 normal(-0.28f * std::cos(fx * 0.7f) * std::cos(fy * 1.3f), 0.52f * std::sin(fx * 0.7f) * std::sin(fy * 1.3f), 1.0f);
            m.normals.Add(normal);
        }
    auto at = [&](int x, int y) { return y * side + x; };
    auto corner = [&](int v) { m.AddCorner(v, v, v % 5 == 0 ? -1 : v); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int a = at(x, y), b = at(x + 1, y), c = at(x + 1, y + 1), d = at(x, y + 1);
            if (x % 13 == 5 && y % 11 == 3 && x + 1 < n) {
                m.AddHeader(6, -1, -1);
                for (int v : {a, b, at(x + 2, y), at(x + 2, y + 1), c, d}) corner(v);
                ++x;
            } else if ((x + y) % 7 == 0) {
                m.AddHeader(3, -1, -1);
                for (int v : {a, b, c}) corner(v);
                m.AddHeader(3, -1, -1);
                for (int v : {a, c, d}) corner(v);
            } else {
                m.AddHeader(4, -1, -1);
                for (int v : {a, b, c, d}) corner(v);
            }
        }
}

struct Passes {
    uint64_t built, inward, tangents, raw, maya, neighbours;
};

Passes OpenPasses(int n) {
    Passes r{};
    scene::PaintScene s;
    comms::PolyMesh mesh;
    WavySheet(mesh, n);
    bool uvMissing = false;
    s.BuildFromPolyMesh(mesh, "sheet", uvMissing);
    Fingerprint built;
    for (const scene::FaceCorner& c : s.Corners) {
        built.Value(c.VertexIndex);
        built.Value(c.NormalIndex);
        built.Value(c.U);
        built.Value(c.V);
    }
    for (const cVec3& v : s.Normals) built.Value(v);
    for (const scene::FacePatch& f : s.Faces) {
        built.Value(f.Material);
        built.Value(f.SubObject);
        built.Value(f.RenderTarget);
    }
    built.Table(s.FaceCorners);
    built.Table(s.PolygonCorners);
    built.Table(s.EdgeFaces);
    r.built = built.h;
    r.inward = scene::FacesTurnInward(s);

    auto frames = [&](bool raw) {
        s.RebuildFromFaceMap(s.FaceCorners, raw);
        Fingerprint f;
        for (const cVec3& v : s.Normals) f.Value(v);
        for (const scene::FaceCorner& c : s.Corners) {
            f.Value(c.Tangent);
            f.Value(c.Bitangent);
        }
        return f.h;
    };
    ui::opt::NormalsCalculationMethod = 0;
    ui::opt::TBN_Normalisation = 0;
    s.LockedNormals.Set(7, true);  // a locked normal keeps its value
    r.tangents = frames(false);
    ui::opt::TBN_Normalisation = 1;
    r.raw = frames(true);
    ui::opt::NormalsCalculationMethod = 1;
    ui::opt::TBN_Normalisation = 0;
    r.maya = frames(true);
    ui::opt::NormalsCalculationMethod = 0;

    s.LinkFaceNeighbours();
    Fingerprint links;
    for (const scene::FacePatch& f : s.Faces) {
        links.Value(f.NeighbourBelow);
        links.Value(f.NeighbourRight);
        links.Value(f.NeighbourAbove);
        links.Value(f.NeighbourLeft);
        links.Value(f.RenderTarget);
    }
    r.neighbours = links.h;
    return r;
}

TEST(OpenPasses, OneAnswerWhateverTheWorkersAndAsTheSerialPasses) {
    Passes one{}, many{};
    {
        tbb::task_arena single(1);
        single.execute([&] { one = OpenPasses(160); });
    }
    many = OpenPasses(160);
    const uint64_t serial[] = {17870315987484821250ull, 9197442513384732714ull, 16704071033739476342ull,
                               7119136686899680409ull, 17661966462264038291ull};
    const struct {
        const char* pass;
        uint64_t one, many, serial;
    } cases[] = {
        {"build", one.built, many.built, serial[0]},
        {"tangent frames", one.tangents, many.tangents, serial[1]},
        {"raw tangent frames", one.raw, many.raw, serial[2]},
        {"area-free normals", one.maya, many.maya, serial[3]},
        {"neighbour links", one.neighbours, many.neighbours, serial[4]},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pass);
        EXPECT_EQ(c.one, c.many);
        EXPECT_EQ(c.one, c.serial);
    }
    EXPECT_FALSE(one.inward);
    EXPECT_FALSE(many.inward);
}

// A closed box of six sides of n x n quads, each side counter-clockwise from
// outside unless turned; the sides' border points shared, or each side with
// points of its own at the same places.
void Box(comms::PolyMesh& m, int n, bool turned, bool sharedPoints, int dropFace, int repeatFace) {
    std::map<std::tuple<int, int, int>, int> points;
    auto point = [&](int x, int y, int z) {
        if (sharedPoints) {
            auto [it, added] = points.emplace(std::make_tuple(x, y, z), m.positions.count);
            if (!added) return it->second;
        }
        m.positions.Add(cVec3(float(x), float(y), float(z)));
        return m.positions.count - 1;
    };
    m.uvs.Add(cVec2(0, 0));
    int face = 0;
    for (int axis = 0; axis < 3; ++axis)
        for (int side : {0, n}) {
            // (u, v, w) -> (x, y, z) with w the axis; outward for the far
            // side when u x v points along the axis.
            auto at = [&](int u, int v) {
                int c[3];
                c[axis] = side;
                c[(axis + 1) % 3] = u;
                c[(axis + 2) % 3] = v;
                return point(c[0], c[1], c[2]);
            };
            std::vector<int> ids;
            for (int v = 0; v <= n; ++v)
                for (int u = 0; u <= n; ++u) ids.push_back(at(u, v));
            const bool flip = (side == 0) != turned;
            for (int v = 0; v < n; ++v)
                for (int u = 0; u < n; ++u, ++face) {
                    int q[4] = {ids[size_t(v * (n + 1) + u)], ids[size_t(v * (n + 1) + u + 1)],
                                ids[size_t((v + 1) * (n + 1) + u + 1)], ids[size_t((v + 1) * (n + 1) + u)]};
                    if (flip) std::swap(q[1], q[3]);
                    for (int copy = 0; copy < (face == repeatFace ? 2 : 1); ++copy) {
                        if (face == dropFace) continue;
                        m.AddHeader(4, -1, -1);
                        for (int k = 0; k < 4; ++k) m.AddCorner(q[k], 0, -1);
                    }
                }
        }
}

TEST(OpenPasses, InsideOutIsAClosedSurfaceOfNegativeVolume) {
    const struct {
        const char* model;
        bool turned, sharedPoints;
        int dropFace, repeatFace;
        bool inward;
    } cases[] = {
        {"outward box", false, true, -1, -1, false},
        {"turned box", true, true, -1, -1, true},
        {"turned box, sides with points of their own", true, false, -1, -1, true},
        {"turned box with a hole", true, true, 17, -1, false},
        {"turned box with a face twice", true, true, -1, 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        comms::PolyMesh mesh;
        Box(mesh, 24, c.turned, c.sharedPoints, c.dropFace, c.repeatFace);
        scene::PaintScene s;
        bool uvMissing = false;
        s.BuildFromPolyMesh(mesh, "box", uvMissing);
        ASSERT_GT(s.Faces.Count(), 3000);
        EXPECT_EQ(scene::FacesTurnInward(s), c.inward);
    }
}

// The wavy sheet on texture set 0 with the layers 0 .. layers - 1 (the
// current one `current`, where given), and a 512 x 512 texel store built
// over it.
void BuildSheetStore(scene::PaintScene& s, scene::MicroVertexGrid& grid, int layers, bool reset, int current = -1) {
    comms::PolyMesh mesh;
    WavySheet(mesh, 160);
    bool uvMissing = false;
    s.BuildFromPolyMesh(mesh, "sheet", uvMissing);
    for (scene::FacePatch& f : s.Faces) f.RenderTarget = f.TextureSet = 0;
    for (int l = 0; l < layers; ++l) s.GetLayerById(l);
    if (current >= 0) s.CurrentLayerId = current;
    grid.Scene = &s;
    EXPECT_TRUE(grid.Init(512, 512));
    EXPECT_TRUE(grid.Build(s, 0, reset));
}

// The margin and seam links of a texel store over the sheet (the mirrored
// half meets the other along a seam), in an order of their own: workers may
// give a tile its links in any order.
uint64_t SheetLinks() {
    scene::PaintScene s;
    scene::MicroVertexGrid grid;
    BuildSheetStore(s, grid, 2, true);
    std::vector<std::vector<uint8_t>> links;
    grid.ForEachTile([&](int x, int y, scene::MicroVertexTile* tile) {
        for (int source = 0; source < 2; ++source)
            for (const scene::GridLink& l : source ? tile->SourceLinks : tile->NearLinks) {
                std::vector<uint8_t> bytes(sizeof l + 3 * sizeof(int));
                const int where[3] = {x, y, source};
                std::memcpy(bytes.data(), where, sizeof where);
                std::memcpy(bytes.data() + sizeof where, &l, sizeof l);
                links.push_back(std::move(bytes));
            }
    });
    EXPECT_GT(links.size(), 1000u);
    std::sort(links.begin(), links.end());
    Fingerprint f;
    for (const auto& l : links) f.Bytes(l.data(), l.size());
    f.Value(links.size());
    return f.h;
}

TEST(OpenPasses, TexelStoreSeamsAsTheSerialPass) {
    uint64_t one = 0;
    {
        tbb::task_arena single(1);
        single.execute([&] { one = SheetLinks(); });
    }
    EXPECT_EQ(one, SheetLinks());
    EXPECT_EQ(one, 17273017617845265658ull);
}

// What the store's build leaves in the texels, the entries and the faces
// over the sheet: every tile in row order with its texels (states, frames,
// freeze), its changed mark and its layers' samples, the changed set in its
// own order, and every face's texel list with its clusters.
uint64_t SheetStore(bool reset) {
    scene::PaintScene s;
    scene::MicroVertexGrid grid;
    BuildSheetStore(s, grid, 2, reset, 1);
    std::vector<std::tuple<int, int, scene::MicroVertexTile*>> tiles;
    grid.ForEachTile([&](int x, int y, scene::MicroVertexTile* tile) { tiles.emplace_back(y, x, tile); });
    std::sort(tiles.begin(), tiles.end());
    EXPECT_GT(tiles.size(), 500u);
    Fingerprint f;
    for (const auto& [y, x, tile] : tiles) {
        f.Value(x);
        f.Value(y);
        f.Bytes(tile->Texels, sizeof tile->Texels);
        f.Value(tile->Changed);
        for (const scene::TileLayerEntry* e : tile->Entries) {
            f.Value(e->LayerID);
            f.Bytes(e->Texels, sizeof e->Texels);
        }
    }
    UniHash<UniKey2, int, 1024>::Iterator it;
    grid.ChangedTiles.Begin(it);
    while (const auto* node = grid.ChangedTiles.NextNode(it)) f.Value(node->key);
    for (const scene::FacePatch& face : s.Faces) {
        const scene::FaceTexelList* list = face.TexelList;
        EXPECT_NE(list, nullptr);
        if (!list) continue;
        f.Value(list->Count);
        f.Bytes(list->Texels(), size_t(list->Count) * sizeof(scene::FaceTexel));
        if (const scene::TexelClusterList* c = list->Clusters()) f.Bytes(c->Items(), size_t(c->Count) * sizeof(scene::TexelCluster));
    }
    return f.h;
}

TEST(OpenPasses, TexelStoreStatesAsTheSerialPass) {
    const struct {
        bool reset;
        uint64_t serial;
    } cases[] = {{false, 7184336048475949318ull}, {true, 2021676743717198086ull}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reset ? "reset" : "kept");
        uint64_t one = 0;
        {
            tbb::task_arena single(1);
            single.execute([&] { one = SheetStore(c.reset); });
        }
        EXPECT_EQ(one, SheetStore(c.reset));
        EXPECT_EQ(one, c.serial);
    }
}

// The texture seams of the sheet's quads (its mirrored half meets the other
// along a seam) and the corners' directions out of the quads, after a
// texel store's build has given every face its texel list and a few faces a
// patch of their own.
TEST(OpenPasses, SeamMasksAndCornerDirectionsAsTheSerialPass) {
    const auto seams = [] {
        scene::PaintScene s;
        scene::MicroVertexGrid grid;
        BuildSheetStore(s, grid, 1, true);
        for (int f = 0; f < s.Faces.NValues; f += 5)
            s.Faces[f].MicroVertices = static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex)));
        s.FindSeamEdges();
        Fingerprint print;
        int seamed = 0;
        for (const scene::FacePatch& f : s.Faces) print.Value(f.SeamMask), seamed += f.SeamMask != 0;
        int directed = 0;
        for (const scene::FaceCorner& c : s.Corners) {
            print.Value(c.Direction);
            directed += c.Direction[0] != 0 || c.Direction[1] != 0;
        }
        EXPECT_GT(seamed, 100);
        EXPECT_GT(directed, 1000);
        return print.h;
    };
    uint64_t one = 0;
    {
        tbb::task_arena single(1);
        single.execute([&] { one = seams(); });
    }
    EXPECT_EQ(one, seams());
    EXPECT_EQ(one, 2055026415654117832ull);
}

}  // namespace

