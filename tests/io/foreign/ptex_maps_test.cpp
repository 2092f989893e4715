// Paint maps written to Ptex files and read back: face layout, meta data,
// neighbours, orientation, value conversions and damaged files.
#include "io/foreign/ptex_maps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "platform/ptex/ptex_codec.h"
#include "scene/file/paint_undo.h"
#include "scene/file/undo_store.h"
#include "scene/model/elements.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/patch_micro_vertex.h"
#include "scene/faces/ptex_occupancy.h"
#include "tests/scene/quad_grid_fixture.h"
#include "tests/support/temp_files.h"
#include "ui/options/option_values.h"

namespace io {
namespace {

using scene::AppScene;
using scene::PaintScene;

// The tests paint patches of a small quad grid, export them with cMeshPtex_Encode, and check
// either the file through the codec or the layer that cMeshPtex_Decode fills. Exports read the
// composited micro vertices, while imports write the current layer.
class PtexMaps : public testing::Test {
protected:
    // This is the program's global scene, not a copy, so what one test leaves in it would reach
    // the next. Build and TearDown both clear it.
    PaintScene& s = AppScene;
    std::string folder;

    // The undo makers are freed and the store replaced by a fresh state before they are registered
    // again, so no record or cursor position from an earlier test survives.
    void SetUp() override {
        scene::RegisterPaintSceneClasses();
        // The process id keeps test processes running side by side in one directory from sharing a
        // folder.
        folder = std::filesystem::current_path().string() + "/ptex_maps_test_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
        app::SetUserDataFolderForTesting(folder.c_str());
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        scene::RegisterUndoMakers();
        ui::opt::FlipPtexQuads = false;
    }
    // The flip option and the undo store are global too and are reset here, because a failed
    // ASSERT leaves a test in the middle of a loop with the option still set. The folder goes
    // last, after the user data setting no longer points to it.
    void TearDown() override {
        ui::opt::FlipPtexQuads = false;
        s.Clear(false);
        scene::FreeUndoMakers();
        scene::UndoStore() = scene::UndoStoreState{};
        app::SetUserDataFolderForTesting("");
        testing_support::RemoveTree(folder);
    }
    std::string File(const char* name) const { return folder + "/" + name; }

    // A g x g grid of unit quads with side x side patches on one Ptex plane.
    // With one grid, a single Ptex face holds all of them (n = g); else
    // every quad is a Ptex face of its own.
    void Build(int g, int side, bool oneGrid) {
        // Tests call Build repeatedly, once per case, so it starts from an empty scene. The face
        // maps filled below then become the identity: entry f is face f.
        s.Clear(false);
        scene_testing::BuildQuadGrid(s, g);
        auto* rt = new scene::MRenderTarget();
        rt->Name.Set("PtexPlane0");
        rt->rtSizeX = rt->rtSizeY = 1024;
        rt->PtexOccupancy = new scene::PtexPlaneOccupancy(1024, 1024);
        s.RenderTargets.Add(rt);
        for (int f = 0; f < s.Faces.NValues; ++f) {
            s.Faces[f].RenderTarget = 0;
            GivePatch(f, side, side);
            s.FaceIndexMap.Add(f);
            s.FaceIndexUnmap.Add(f);
        }
        // Lists the n x n quads whose first one is at row r0 and column q0, with their corners,
        // both row by row. Faces run g to a row and vertices g + 1. For g = 2, r0 = q0 = 1 and n =
        // 1 this gives face 1 * 2 + 1 = 3 and vertices 4, 5, 7 and 8.
        auto grid = [&](int r0, int q0, int n) {
            auto* list = new scene::SubFaceList();
            list->GridWidth = list->GridHeight = n;
            for (int r = 0; r < n; ++r)
                for (int q = 0; q < n; ++q) list->Faces.Add((r0 + r) * g + q0 + q);
            for (int r = 0; r <= n; ++r)
                for (int q = 0; q <= n; ++q) list->Vertices.Add((r0 + r) * (g + 1) + q0 + q);
            s.SubFaceLists.Add(list);
        };
        if (oneGrid)
            grid(0, 0, g);
        else
            for (int r = 0; r < g; ++r)
                for (int q = 0; q < g; ++q) grid(r, q, 1);
    }
    // Replaces a face's patch with a blank one of w x h, so it can also resize a patch that Build
    // made. Layer blocks are not touched.
    void GivePatch(int f, int w, int h) {
        scene::FacePatch& p = s.Faces[f];
        ::operator delete(p.MicroVertices);
        p.Width = int16_t(w), p.Height = int16_t(h);
        // Raw memory without constructors, matching the plain operator delete above; mixing in
        // new[] or delete[] would break the pair. Zeroing it gives black texels of weight 0 at the
        // origin.
        p.MicroVertices =
            static_cast<scene::PatchMicroVertex*>(::operator new(sizeof(scene::PatchMicroVertex) * size_t(w * h)));
        std::memset(static_cast<void*>(p.MicroVertices), 0, sizeof(scene::PatchMicroVertex) * size_t(w * h));
        // With the normal along z, a scalar displacement shows up in the z component alone.
        for (int i = 0; i < w * h; ++i) p.MicroVertices[i].Normal = comms::cVec3(0, 0, 1);
    }
    // A failed open is recorded with the codec's own message and returns null, so callers still
    // have to stop before they use the texture.
    std::unique_ptr<ptex::Texture> Read(const std::string& path) {
        std::string error;
        auto t = ptex::Texture::Open(path, error);
        EXPECT_TRUE(t) << error;
        return t;
    }
    // Looks the block up without creating one, so null means the face has no paint in the current
    // layer. Tests use that to see whether an import or an undo made or removed a block.
    scene::LayerMicroVertex* Layer(int face) {
        scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, face, false);
        return b ? b->Data : nullptr;
    }
    // A one-face file of 4 x 4 texels of the given type and channel values.
    std::string OneFaceFile(ptex::DataType type, const std::vector<float>& pixel) {
        const std::string path = File("one.ptx");
        std::string error;
        const int channels = int(pixel.size());
        auto w = ptex::Writer::Open(path, ptex::kQuadMesh, type, channels, -1, 1, error);
        EXPECT_TRUE(w) << error;
        ptex::FaceInfo info;
        // Sizes are stored as powers of two: 2 stands for 4 texels a side.
        info.ulog2 = info.vlog2 = 2;
        const int bytes = ptex::DataSize(type);
        std::vector<uint8_t> data(size_t(16 * channels * bytes));
        for (int t = 0; t < 16; ++t)
            for (int k = 0; k < channels; ++k) {
                // Channels are interleaved, so a value starts at (texel * channels + channel) *
                // bytes. Texel 1, channel 2 of four 16-bit channels is at (1 * 4 + 2) * 2 = 12.
                uint8_t* at = data.data() + (size_t(t) * channels + k) * bytes;
                if (type == ptex::kFloat)
                    std::memcpy(at, &pixel[size_t(k)], 4);
                else if (type == ptex::kUInt8)
                    *at = uint8_t(pixel[size_t(k)]);
                else {
                    // Types other than float and 8-bit end up here and are written as two-byte
                    // integers.
                    const uint16_t v = uint16_t(pixel[size_t(k)]);
                    std::memcpy(at, &v, 2);
                }
            }
        EXPECT_TRUE(w->WriteFace(0, info, data.data()));
        // The file is complete only once Close has succeeded, so the path is handed out after it.
        EXPECT_TRUE(w->Close(error));
        return path;
    }
};

TEST_F(PtexMaps, OneQuadCutTwoByTwoIsOneFaceWithItsCornersInTheMetaData) {
    Build(2, 64, true);
    for (int f = 0; f < 4; ++f)
        for (int t = 0; t < 64 * 64; ++t) {
            // The four bytes of the colour differ, which shows which ones are exported: 0x22, 0x33
            // and 0x44 become the first three channels, the top byte 0x11 does not appear, and the
            // weight 1.0 supplies the fourth as 255.
            s.Faces[f].MicroVertices[t].Color = 0x11223344;
            s.Faces[f].MicroVertices[t].Weight = 1.0f;
        }
    for (bool flip : {false, true}) {
        ui::opt::FlipPtexQuads = flip;
        const std::string path = File("grid.ptx");
        // The file dialogs hand over paths with backslashes.
        std::string engine = path;
        // Only the export gets the backslash form. The file is read back under the original path,
        // so the encoder has to convert the separators itself.
        std::replace(engine.begin(), engine.end(), '/', '\\');
        ASSERT_TRUE(cMeshPtex_Encode(s, engine.c_str(), 0));
        auto t = Read(path);
        ASSERT_TRUE(t);
        ASSERT_EQ(t->NumFaces(), 1);
        EXPECT_EQ(t->NumChannels(), 4);
        EXPECT_EQ(t->AlphaChannel(), 3);
        // Two sub-faces of 64 texels a side make 128, which is 2 to the 7th.
        EXPECT_EQ(t->GetFaceInfo(0).ulog2, 7);
        EXPECT_EQ(t->GetFaceInfo(0).vlog2, 7);
        std::vector<int32_t> counts, indices;
        std::vector<float> positions;
        ASSERT_TRUE(t->GetMeta("PtexFaceVertCounts", counts));
        ASSERT_TRUE(t->GetMeta("PtexFaceVertIndices", indices));
        ASSERT_TRUE(t->GetMeta("PtexVertPositions", positions));
        EXPECT_EQ(counts, std::vector<int32_t>{4});
        // The 3 x 3 vertices are numbered row by row, so the corners of the whole grid are 0, 2, 8
        // and 6. Without the flip the face is wound the other way from the same first corner.
        EXPECT_EQ(indices, flip ? (std::vector<int32_t>{0, 2, 8, 6}) : (std::vector<int32_t>{0, 6, 8, 2}));
        // Nine vertices of three coordinates each; the last one, vertex 8, lies at (2, 2).
        ASSERT_EQ(positions.size(), 27u);
        EXPECT_EQ(positions[8 * 3], 2.0f);
        EXPECT_EQ(positions[8 * 3 + 1], 2.0f);
        // An opaque texel writes 255 as its fourth channel.
        std::vector<uint8_t> data(128 * 128 * 4);
        ASSERT_TRUE(t->GetData(0, data.data()));
        const uint8_t last[4] = {0x22, 0x33, 0x44, 255};
        // All texels are alike, so the last one can be checked in either orientation, and it also
        // shows that the data fills the buffer to its end.
        EXPECT_EQ(std::memcmp(data.data() + data.size() - 4, last, 4), 0);
    }
}

// Quad 0 has quad 1 on its right and quad 2 above. Flipped, its right slot 1 names face 1 and that
// face's left edge 3. Not flipped, slot and edge both turn into 3 minus themselves, so the same
// neighbour sits in slot 2 with edge 0. An open border gives face -1 and edge 0.
TEST_F(PtexMaps, NeighboursFollowTheSharedEdgesInBothOrientations) {
    Build(2, 4, false);  // Ptex faces 0 1 / 2 3
    struct Case {
        bool flip;
        int face, slot, adjacent, edge;
    } cases[] = {
        // Flipped: slot = edge (0 bottom, 1 right, 2 top, 3 left), edge as stored.
        {true, 0, 1, 1, 3}, {true, 0, 2, 2, 0}, {true, 0, 0, -1, 0}, {true, 0, 3, -1, 0}, {true, 3, 3, 2, 1},
        // Not flipped: slots reversed and edge numbers 3 - e.
        {false, 0, 2, 1, 0}, {false, 0, 1, 2, 3}, {false, 0, 3, -1, 0}, {false, 0, 0, -1, 0}, {false, 1, 0, 0, 2},
    };
    for (const Case& c : cases) {
        ui::opt::FlipPtexQuads = c.flip;
        const std::string path = File("n.ptx");
        ASSERT_TRUE(cMeshPtex_Encode(s, path.c_str(), 1));
        auto t = Read(path);
        ASSERT_TRUE(t);
        const ptex::FaceInfo& info = t->GetFaceInfo(c.face);
        EXPECT_EQ(info.adjFaces[c.slot], c.adjacent) << c.flip << " face " << c.face << " slot " << c.slot;
        EXPECT_EQ(info.adjEdges[c.slot], c.edge) << c.flip << " face " << c.face << " slot " << c.slot;
    }
}

TEST_F(PtexMaps, ColourComesBackOnTheSameTexelsAndTransposedWhenTheFlipDiffers) {
    Build(1, 4, true);
    scene::PatchMicroVertex* m = s.Faces[0].MicroVertices;
    // The factors 1 to 16 keep each byte of 1, 2, 3 below 256, at most 3 * 16 = 48, so nothing
    // carries over and each texel has a colour that identifies it.
    for (int t = 0; t < 16; ++t) m[t].Color = 0x00010203u * uint32_t(t + 1), m[t].Weight = float(t) / 15.0f;
    struct Case {
        bool exportFlip, importFlip;
    } cases[] = {{false, false}, {true, true}, {true, false}};
    for (const Case& c : cases) {
        ui::opt::FlipPtexQuads = c.exportFlip;
        const std::string path = File("c.ptx");
        ASSERT_TRUE(cMeshPtex_Encode(s, path.c_str(), 0));
        // The layer is blanked between export and import, so the colours found afterwards can only
        // come from the file.
        if (scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, 0, true))
            std::memset(static_cast<void*>(b->Data), 0, sizeof(scene::LayerMicroVertex) * 16);
        ui::opt::FlipPtexQuads = c.importFlip;
        ASSERT_TRUE(cMeshPtex_Decode(s, path.c_str(), 0));
        const scene::LayerMicroVertex* L = Layer(0);
        ASSERT_TRUE(L);
        // Equal settings cancel out. If they differ, rows and columns swap, and texel (x, y) shows
        // what was painted at (y, x).
        const bool transposed = c.exportFlip != c.importFlip;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const int from = transposed ? x * 4 + y : y * 4 + x;
                // The top byte of the colour word is masked off, since a colour import is checked
                // only for the lower three.
                EXPECT_EQ(L[y * 4 + x].Color & 0xFFFFFFu, 0x00010203u * uint32_t(from + 1)) << x << "," << y;
                // The weight passes through an 8-bit channel, so it may come back up to one step
                // of 1/255 off.
                EXPECT_NEAR(L[y * 4 + x].Opacity, float(from) / 15.0f, 1.0f / 255.0f);
            }
        // The composite of the written texels is what the next export reads.
        for (int t = 0; t < 16; ++t) m[t].Color = 0x00010203u * uint32_t(t + 1), m[t].Weight = float(t) / 15.0f;
    }
}

// Every texel of every sub-face, borders included, comes back from an export
// and import in either orientation, also when a grid's extent is not a power
// of two (the Ptex import lays faces out so): the file face is padded up to
// the power of two and the patches keep their size.
TEST_F(PtexMaps, EveryTexelComesBackFromARoundTripWhateverTheGridsExtent) {
    struct Case {
        int g, w, h;
        bool oneGrid;
    } cases[] = {
        {1, 32, 32, true},   // 32 x 32: a power of two
        {2, 30, 30, false},  // four faces of 30 x 30 padded to 32 x 32
        {2, 15, 15, true},   // one face of 2 x 2 sub-faces of 15: 30 padded to 32
        {2, 30, 14, false},  // not square: 30 x 14 padded to 32 x 16
        {2, 6, 12, true},    // n = 2: 12 x 24 padded to 16 x 32
    };
    for (const Case& c : cases)
        for (bool flip : {false, true}) {
            Build(c.g, 4, c.oneGrid);
            for (int f = 0; f < s.Faces.NValues; ++f) {
                // Replaces the 4 x 4 patches from Build by the size of the case, which need not be
                // square.
                GivePatch(f, c.w, c.h);
                for (int t = 0; t < c.w * c.h; ++t) {
                    // The face number sits above 16 bits of texel index. The largest patch has 32
                    // * 32 = 1024 texels, so the two cannot overlap and a misplaced texel shows
                    // where it came from.
                    s.Faces[f].MicroVertices[t].Color = uint32_t(f) << 16 | uint32_t(t);
                    // 37 is odd, so any 256 texels in a row get 256 different weights, and a
                    // shifted row shows in the opacity as well.
                    s.Faces[f].MicroVertices[t].Weight = float((t * 37 + f) % 256) / 255.0f;
                }
            }
            ui::opt::FlipPtexQuads = flip;
            const std::string path = File("all.ptx");
            ASSERT_TRUE(cMeshPtex_Encode(s, path.c_str(), 0));
            for (int f = 0; f < s.Faces.NValues; ++f)
                if (scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, f, true))
                    std::memset(static_cast<void*>(b->Data), 0, sizeof(scene::LayerMicroVertex) * size_t(c.w * c.h));
            ASSERT_TRUE(cMeshPtex_Decode(s, path.c_str(), 0));
            int wrong = 0;
            for (int f = 0; f < s.Faces.NValues; ++f) {
                // The padding belongs to the file only: a 30 x 30 patch stored in a 32 x 32 face
                // must still be 30 x 30 after the import.
                ASSERT_EQ(s.Faces[f].Width, c.w) << f;
                ASSERT_EQ(s.Faces[f].Height, c.h) << f;
                const scene::LayerMicroVertex* L = Layer(f);
                ASSERT_TRUE(L) << f;
                for (int t = 0; t < c.w * c.h; ++t) {
                    const float opacity = float((t * 37 + f) % 256) / 255.0f;
                    const bool good = (L[t].Color & 0xFFFFFFu) == (uint32_t(f) << 16 | uint32_t(t)) &&
                                      std::abs(L[t].Opacity - opacity) <= 1.0f / 255.0f + 1e-6f;
                    // Counts each bad texel but describes only the first four; the total is
                    // checked once the case is done, so a shifted face does not flood the log.
                    if (!good && ++wrong <= 4)
                        ADD_FAILURE() << c.w << "x" << c.h << " n " << (c.oneGrid ? c.g : 1) << " flip " << flip
                                      << ": face " << f << " texel (" << t % c.w << ", " << t / c.w << ")";
                }
            }
            EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " flip " << flip;
        }
}

// The import's undo record is written while the file is read; one Ctrl+Z
// gives the paint from before the import back.
TEST_F(PtexMaps, OneUndoTakesAnImportBack) {
    Build(1, 4, true);
    scene::PatchMicroVertex* m = s.Faces[0].MicroVertices;
    for (int t = 0; t < 16; ++t) m[t].Color = 0x00102030u, m[t].Weight = 1.0f;
    const std::string path = File("u.ptx");
    ASSERT_TRUE(cMeshPtex_Encode(s, path.c_str(), 0));
    scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, 0, true);
    ASSERT_TRUE(b);
    // Paint unlike the file's, so the import visibly overwrites it and the undo has something
    // different to bring back.
    for (int t = 0; t < 16; ++t) b->Data[t].Color = 0x00AABBCCu, b->Data[t].Opacity = 0.5f;
    const int before = scene::UndoStore().cursor;
    ASSERT_TRUE(cMeshPtex_Decode(s, path.c_str(), 0));
    // However many texels it touches, an import may add one undo record only, or a single Ctrl+Z
    // would take back just part of it.
    EXPECT_EQ(scene::UndoStore().cursor, before + 1);
    ASSERT_TRUE(Layer(0));
    EXPECT_EQ(Layer(0)[5].Color & 0xFFFFFFu, 0x00102030u);
    scene::UndoStep();
    ASSERT_TRUE(Layer(0));
    for (int t = 0; t < 16; ++t) {
        EXPECT_EQ(Layer(0)[t].Color & 0xFFFFFFu, 0x00AABBCCu) << t;
        // Much tighter than the 1/255 of a round trip, because the undo restores the stored value
        // instead of going through 8 bits.
        EXPECT_NEAR(Layer(0)[t].Opacity, 0.5f, 1e-6f) << t;
    }
}

// The import's undo record holds the fields it writes of the current layer:
// one undo gives every byte of the layer back, a face that had no block of it
// loses the block again, and a redo gives the import back.
TEST_F(PtexMaps, UndoRestoresTheLayerBytesExactlyAndRedoTheImport) {
    struct Case {
        const char* what;
        int kind;
    } cases[] = {{"8-bit colour", 0}, {"specular", 1}, {"vector displacement", 4}};
    for (const Case& c : cases) {
        Build(2, 4, false);
        // A paint layer of its own: the base layer's blocks are made by the refresh.
        paint::AddLayer(s, true, -1, 0);
        for (int f = 0; f < 4; ++f)
            for (int t = 0; t < 16; ++t) {
                scene::PatchMicroVertex& m = s.Faces[f].MicroVertices[t];
                // The top byte carries t, and the lower part a multiple of 0x030507 that is
                // different for each texel. Its largest factor is 3 * 16 + 15 + 1 = 64, which
                // still fits in 24 bits and leaves the top byte alone.
                m.Color = 0x01000000u * uint32_t(t) + 0x00030507u * uint32_t(f * 16 + t + 1);
                m.Weight = float(t) / 15.0f;
                m.Position = comms::cVec3(float(f), float(t), 0.5f);
            }
        const std::string path = File("undo.ptx");
        // For the vector displacement case the file is exported as kind 3 and then imported as
        // kind 4.
        ASSERT_TRUE(cMeshPtex_Encode(s, path.c_str(), c.kind == 4 ? 3 : c.kind)) << c.what;
        // Faces 0 and 1 hold paint of their own; faces 2 and 3 have none.
        for (int f = 0; f < 2; ++f) {
            scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, f, true);
            ASSERT_TRUE(b);
            for (int t = 0; t < 16; ++t)
                b->Data[t] = scene::LayerMicroVertex{comms::cVec3(0.25f * float(t), -1.0f, float(f)),
                                                     0xC0A08060u + uint32_t(t), 0.125f * float(t % 8), 0.0f};
            // Brings the patches in line with the layer paint just written, so the import starts
            // from a consistent scene.
            paint::CompositeFaceLayers(s, f);
        }
        // Takes a raw copy of the 16 texels of each face. A face without a block gives an empty
        // vector, so comparing two copies also detects a block that appeared or vanished.
        auto bytes = [&] {
            std::vector<std::vector<uint8_t>> all(4);
            for (int f = 0; f < 4; ++f)
                if (const scene::LayerMicroVertex* L = Layer(f))
                    all[size_t(f)].assign(reinterpret_cast<const uint8_t*>(L),
                                          reinterpret_cast<const uint8_t*>(L + 16));
            return all;
        };
        const auto before = bytes();
        ASSERT_TRUE(cMeshPtex_Decode(s, path.c_str(), c.kind)) << c.what;
        const auto imported = bytes();
        // Without this, an import that did nothing would pass all the undo checks below.
        EXPECT_NE(imported, before) << c.what;
        scene::UndoStep();
        // Face 2 had no block before the import, so the undo has to remove the block, not merely
        // blank it.
        EXPECT_FALSE(Layer(2)) << c.what;
        EXPECT_EQ(bytes(), before) << c.what;
        scene::RedoStep();
        EXPECT_EQ(bytes(), imported) << c.what;
        // Undoing again after the redo shows that the record still holds the old bytes and is not
        // used up by its first use.
        scene::UndoStep();
        EXPECT_EQ(bytes(), before) << c.what;
    }
}

// The fixture's patch is flat at the origin with its normal along z, so each expected value
// follows from the pixel alone. The grey 77 * 65793 is 77 in three bytes, as 65793 is 0x010101. A
// float 0.5 becomes 127.5 and is cut to 0x7F. Eight-bit displacement is (v - 128) / 128, so 255
// gives 0.9921875, and a 16-bit 0 gives -1.
TEST_F(PtexMaps, ValuesOfEachKindAndDataTypeLandInTheLayer) {
    Build(1, 4, true);
    struct Case {
        const char* what;
        int kind;
        ptex::DataType type;
        std::vector<float> pixel;
        uint32_t colour;   // expected colour word
        float opacity;
        float disp[3];
    } cases[] = {
        {"grey from one 8-bit channel", 0, ptex::kUInt8, {77}, 77u * 65793u, 1.0f, {0, 0, 0}},
        {"16-bit colour takes the high byte", 0, ptex::kUInt16, {0x1200, 0x3400, 0x5600, 0xFF00},
         0x123456u, 1.0f, {0, 0, 0}},
        {"float colour", 0, ptex::kFloat, {1.0f, 0.5f, 0.0f, 0.0f}, 0xFF7F00u, 0.0f, {0, 0, 0}},
        {"specular byte", 1, ptex::kUInt8, {200}, 200u << 24, 0.0f, {0, 0, 0}},
        {"8-bit middle is no displacement", 2, ptex::kUInt8, {128}, 0, 0.0f, {0, 0, 0}},
        {"8-bit top displacement", 2, ptex::kUInt8, {255}, 0, 0.0f, {0, 0, 0.9921875f}},
        {"16-bit displacement", 2, ptex::kUInt16, {0}, 0, 0.0f, {0, 0, -1.0f}},
        {"vector displacement ignores a fourth channel", 4, ptex::kFloat, {1, 2, 3, 99}, 0, 0.0f, {1, 2, 3}},
        {"absolute position less the shift", 3, ptex::kFloat, {5, 5, 5, 99}, 0, 0.0f, {4, 3, 2}},
    };
    // Only the absolute position takes the shift off: (5, 5, 5) less (1, 2, 3) is (4, 3, 2). The
    // vector displacement keeps its values.
    s.ModelShift = comms::cVec3(1, 2, 3);
    for (const Case& c : cases) {
        // Each kind writes only some of the layer's fields, so values left from the previous case
        // would otherwise show up in the fields expected to be zero.
        if (scene::FaceLayerBlock* b = paint::GetCurrentLayerData(s, 0, true))
            std::memset(static_cast<void*>(b->Data), 0, sizeof(scene::LayerMicroVertex) * 16);
        // Puts the patch back to its flat state at the origin, which the displacement and position
        // cases are measured from.
        for (int t = 0; t < 16; ++t) {
            s.Faces[0].MicroVertices[t].Position = comms::cVec3(0, 0, 0);
            s.Faces[0].MicroVertices[t].Normal = comms::cVec3(0, 0, 1);
        }
        const std::string path = OneFaceFile(c.type, c.pixel);
        ASSERT_TRUE(cMeshPtex_Decode(s, path.c_str(), c.kind)) << c.what;
        const scene::LayerMicroVertex& t = Layer(0)[5];
        EXPECT_EQ(t.Color, c.colour) << c.what;
        EXPECT_NEAR(t.Opacity, c.opacity, 1e-6) << c.what;
        EXPECT_FLOAT_EQ(t.Displacement.x, c.disp[0]) << c.what;
        EXPECT_FLOAT_EQ(t.Displacement.y, c.disp[1]) << c.what;
        EXPECT_FLOAT_EQ(t.Displacement.z, c.disp[2]) << c.what;
    }
}

TEST_F(PtexMaps, SubFacesAreResizedToTheirShareOfTheFileFace) {
    EXPECT_EQ(PtexBlockSide(256, 2), 128);
    // Dividing 2 texels among 4 sub-faces would leave none, but the side comes out as 2.
    EXPECT_EQ(PtexBlockSide(2, 4), 2);
    // The patches start at 64 a side while the file's face has 256, so each of the 2 x 2 sub-faces
    // has to grow to 128.
    Build(2, 64, true);
    std::string error;
    const std::string path = File("big.ptx");
    auto w = ptex::Writer::Open(path, ptex::kQuadMesh, ptex::kUInt8, 1, -1, 1, error);
    ASSERT_TRUE(w);
    ptex::FaceInfo info;
    info.ulog2 = info.vlog2 = 8;
    std::vector<uint8_t> data(256 * 256, 40);
    ASSERT_TRUE(w->WriteFace(0, info, data.data()));
    ASSERT_TRUE(w->Close(error));
    ASSERT_TRUE(cMeshPtex_Decode(s, path.c_str(), 1));
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(s.Faces[f].Width, 128) << f;
        EXPECT_EQ(s.Faces[f].Height, 128) << f;
        ASSERT_TRUE(Layer(f));
        // Reads the very last texel, so the layer block must have grown along with the patch. The
        // specular value 40 sits in the top byte of the colour word.
        EXPECT_EQ(Layer(f)[128 * 128 - 1].Color >> 24, 40u);
    }
}

// A failed import must not even create an empty layer block: Layer still returns null after the
// truncated and the missing file.
TEST_F(PtexMaps, DamagedOrMissingFilesChangeNothing) {
    Build(1, 4, true);
    const std::string good = File("good.ptx");
    ASSERT_TRUE(cMeshPtex_Encode(s, good.c_str(), 0));
    std::ifstream in(good, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string cut = File("cut.ptx");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the import opens the file.
    std::ofstream(cut, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size() / 2));
    for (const std::string& path : {cut, File("missing.ptx")}) {
        EXPECT_FALSE(cMeshPtex_Decode(s, path.c_str(), 0)) << path;
        EXPECT_EQ(Layer(0), nullptr) << path;
    }
    // The export does not create missing folders; it reports failure.
    EXPECT_FALSE(cMeshPtex_Encode(s, (folder + "/no/such/folder/x.ptx").c_str(), 0));
}

}  // namespace
}  // namespace io
