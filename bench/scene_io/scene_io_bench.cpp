// The native scene file and the surface undo step on a large scene:
// 1,000,000 quads with two layers and a 4096 x 4096 texel store (a quarter of
// its tiles painted, each with entries of both layers) that every face draws
// on, laid out in 8 x 8 islands. Save and load report
// the stream throughput of the file, the load once with the texel store
// (whose rebuild rasterises every face into it) and once without; the raw
// read of the same file with the buffered reader is the reference. The undo step is
// a "MESH" step of 10 MB of face snapshots.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <new>
#include <string>

#include "ClassEngine/asyncwrite.h"
#include "ClassEngine/binstream.h"
#include "app/startup/app_main.h"
#include "paint/layers/layers.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/model/layer_info.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/model/paint_scene.h"
#include "scene/file/paint_undo.h"
#include "scene/file/scene_files.h"
#include "scene/file/undo_store.h"
#include "tests/scene/quad_grid_fixture.h"

namespace {

using scene::PaintScene;

// The benchmark's folder of some hundred megabytes, removed when the run ends
// (kept on the heap so that it outlives the exit's handlers).
std::string Folder() {
    static const std::string* folder = [] {
        auto* f = new std::string(std::filesystem::temp_directory_path().string() + "/quil_scene_io_" +
                                  std::to_string(::getpid()));
        std::filesystem::create_directories(*f);
        app::SetUserDataFolderForTesting(f->c_str());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*folder, ignored);
        });
        return f;
    }();
    return *folder;
}

std::string ScenePath() { return Folder() + "/large.qx"; }

// The grid's texture layout as an unwrap gives it: 8 x 8 islands of
// 125 x 125 quads, each in its eighth of the store with a gutter of 8 texels
// (of 512) round it. The islands' borders are seams (the faces on either
// side meet in space, not in the texture) and the gutters hold margin
// texels, which the load links across the seams. The grid's corners are
// its faces' own (face f has corners 4f to 4f + 3, counter-clockwise from
// its lower left).
void LayOutIslands(PaintScene& s, int n) {
    constexpr int kIslands = 8;
    const int side = n / kIslands;
    const float gutter = 8.0f / 512.0f;
    const int offsets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int r = 0; r < n; ++r)
        for (int q = 0; q < n; ++q) {
            const int f = r * n + q, I = q / side, J = r / side;
            for (int k = 0; k < 4; ++k) {
                scene::FaceCorner& c = s.Corners[4 * f + k];
                const int vertex = (r + offsets[k][1]) * (n + 1) + q + offsets[k][0];
                if (c.VertexIndex != uint32_t(vertex)) {
                    std::fprintf(stderr, "the grid's corners are not its faces' own, in order\n");
                    std::abort();
                }
                const float lx = float(q - I * side + offsets[k][0]) / float(side);
                const float ly = float(r - J * side + offsets[k][1]) / float(side);
                c.U = (float(I) + gutter + (1.0f - 2.0f * gutter) * lx) / float(kIslands);
                c.V = (float(J) + gutter + (1.0f - 2.0f * gutter) * ly) / float(kIslands);
                c.SourceU = c.U, c.SourceV = c.V;
            }
        }
}

PaintScene& Large() {
    static PaintScene* s = [] {
        Folder();
        scene::RegisterPaintSceneClasses();
        auto* p = new PaintScene();
        scene_testing::BuildQuadGrid(*p, 1000);
        LayOutIslands(*p, 1000);
        for (const scene::SceneVertex& v : p->Vertices) p->Bounds.Extend(v.Position);
        paint::AddLayer(*p, true, -1, 0);
        paint::AddLayer(*p, false, -1, 1);
        for (int i = 0; i < 2; ++i) {
            auto* rt = new scene::MRenderTarget();
            rt->rtSizeX = rt->rtSizeY = 4096;
            p->RenderTargets.Add(rt);
        }
        // Every face on the painted store's render target: the load
        // rasterises each face into the store and links the margin texels
        // of the islands' gutters across their seams.
        for (scene::FacePatch& f : p->Faces) f.RenderTarget = f.TextureSet = 0, f.Material = 0;
        auto* m = new scene::OneMaterial();
        m->Name.Set("Large");
        p->Materials.Add(m);
        scene::MRenderTarget& rt = *p->RenderTargets[0];
        rt.Grid = new scene::MicroVertexGrid();
        rt.Grid->Init(4096, 4096);
        rt.Grid->Scene = p;
        rt.UseExternalTexture = true;
        scene::OneLayerInfo* layers[2] = {p->GetLayerById(0), p->GetLayerById(1)};
        for (int ty = 0; ty < 128; ++ty)
            for (int tx = 0; tx < 128; ++tx) {
                scene::TileCursor cursor;
                rt.Grid->GetTile(cursor, tx * 16, ty * 16, true, false, false);
                scene::MicroVertexTile* tile = rt.Grid->TileAt(tx, ty);
                for (int l = 0; l < 2; ++l) {
                    scene::TileLayerEntry* e = tile->FindLayer(*p, layers[l], true);
                    for (int k = 0; k < 256; ++k) {
                        e->Texels[k].Depth = 0.01f * float(k + l);
                        e->Texels[k].Colour = 0xFF000000u | uint32_t(k * 977 + tx);
                    }
                }
            }
        return p;
    }();
    return *s;
}

std::string CompareWithLarge(PaintScene& loaded, bool withTexels);

int64_t FileBytes(const std::string& path) { return int64_t(std::filesystem::file_size(path)); }

// FNV-1a over a file's bytes. The two digests are those of the files the
// writer and the load gave before either was made faster (taken with cmp
// against those files): the format is fixed, so they never change.
constexpr uint64_t kSavedDigest = 0x3d16a86c8c76a1bcull;
constexpr uint64_t kResavedDigest = 0xc187766c9542e84aull;
// The same for what the load builds in the texel store (StoreDigest), taken
// from the load before it was made faster, at one worker and at four.
constexpr uint64_t kStoreDigest = 0x8f57a4a64e3891b8ull;

uint64_t FileDigest(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    uint64_t h = 0xcbf29ce484222325ull;
    while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0) {
        const std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i) h = (h ^ uint8_t(block[size_t(i)])) * 0x100000001b3ull;
    }
    return h;
}

// FNV-1a over what the load builds in the texel store and which the file
// does not hold: every tile's texels (state, frame, lengths, material) in
// row order with its margin links (in an order of their own: workers may
// give a tile its links in any order), and every face's texel list with its
// clusters. margins and links count the margin texels and the links.
uint64_t StoreDigest(const PaintScene& loaded, int64_t& margins, int64_t& links) {
    uint64_t h = 0xcbf29ce484222325ull;
    const auto bytes = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
    };
    margins = links = 0;
    const scene::MicroVertexGrid* grid = loaded.RenderTargets[0]->Grid;
    if (!grid) return 0;
    struct Placed {
        int tx, ty;
        scene::MicroVertexTile* tile;
    };
    std::vector<Placed> tiles;
    grid->ForEachTile([&](int tx, int ty, scene::MicroVertexTile* tile) { tiles.push_back({tx, ty, tile}); });
    std::sort(tiles.begin(), tiles.end(),
              [](const Placed& a, const Placed& b) { return a.ty != b.ty ? a.ty < b.ty : a.tx < b.tx; });
    std::vector<std::vector<uint8_t>> sorted;
    for (const Placed& p : tiles) {
        bytes(&p.tx, 4);
        bytes(&p.ty, 4);
        bytes(p.tile->Texels, sizeof p.tile->Texels);
        for (const scene::GridTexel& t : p.tile->Texels) margins += t.Kind() == scene::kTexelMargin;
        sorted.clear();
        for (int list = 0; list < 2; ++list)
            for (const scene::GridLink& l : list ? p.tile->SourceLinks : p.tile->NearLinks) {
                std::vector<uint8_t> b(1 + sizeof l);
                b[0] = uint8_t(list);
                std::memcpy(b.data() + 1, &l, sizeof l);
                sorted.push_back(std::move(b));
            }
        std::sort(sorted.begin(), sorted.end());
        links += int64_t(sorted.size());
        const uint64_t n = sorted.size();
        bytes(&n, sizeof n);
        for (const auto& b : sorted) bytes(b.data(), b.size());
    }
    for (const scene::FacePatch& f : loaded.Faces) {
        const scene::FaceTexelList* list = f.TexelList;
        const int count = list ? list->Count : -1;
        bytes(&count, 4);
        if (!list) continue;
        bytes(list->Texels(), size_t(count) * sizeof(scene::FaceTexel));
        const scene::TexelClusterList* clusters = list->Clusters();
        const int groups = clusters ? clusters->Count : -1;
        bytes(&groups, 4);
        if (clusters) bytes(clusters->Items(), size_t(groups) * sizeof(scene::TexelCluster));
    }
    return h;
}

std::string Hex(uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llxull", static_cast<unsigned long long>(v));
    return text;
}

void BM_SaveScene(benchmark::State& state) {
    PaintScene& s = Large();
    {
        // What is saved comes back equal before the save is timed.
        if (!scene::SaveSceneFile(s, ScenePath().c_str())) return state.SkipWithError("the save failed");
        PaintScene loaded;
        std::string wrong =
            scene::LoadSceneFile(loaded, ScenePath().c_str()) ? CompareWithLarge(loaded, true) : "the load failed";
        loaded.Clear(true);
        if (const uint64_t d = FileDigest(ScenePath()); wrong.empty() && d != kSavedDigest)
            wrong = "the saved file is not the file it was (digest " + Hex(d) + ")";
        if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    }
    for (auto _ : state) benchmark::DoNotOptimize(scene::SaveSceneFile(s, ScenePath().c_str()));
    state.SetBytesProcessed(state.iterations() * FileBytes(ScenePath()));
}
BENCHMARK(BM_SaveScene)->Unit(benchmark::kMillisecond)->Iterations(3);

std::string GeometryPath() { return Folder() + "/geometry.qx"; }

void EnsureFile() {
    if (!std::filesystem::exists(ScenePath())) scene::SaveSceneFile(Large(), ScenePath().c_str());
    if (!std::filesystem::exists(GeometryPath())) {
        // The same scene without its texel store, whose load rebuilds the
        // store from the faces.
        scene::MRenderTarget& rt = *Large().RenderTargets[0];
        scene::MicroVertexGrid* grid = rt.Grid;
        rt.Grid = nullptr;
        scene::SaveSceneFile(Large(), GeometryPath().c_str());
        rt.Grid = grid;
    }
}

// Empty when the loaded scene is the large scene again: every vertex at its
// place, every face with its size, material and texture, the layers, and
// (withTexels) every painted texel of both layers with its depth, colour
// and specular value.
std::string CompareWithLarge(PaintScene& loaded, bool withTexels) {
    PaintScene& s = Large();
    if (loaded.Vertices.Count() != s.Vertices.Count()) return "the vertex count differs";
    for (int i = 0; i < s.Vertices.Count(); ++i)
        if (std::memcmp(&loaded.Vertices[i].Position, &s.Vertices[i].Position, sizeof(comms::cVec3)) != 0)
            return "vertex " + std::to_string(i) + " moved";
    if (loaded.Faces.Count() != s.Faces.Count()) return "the face count differs";
    for (int i = 0; i < s.Faces.Count(); ++i) {
        const scene::FacePatch &a = loaded.Faces[i], &b = s.Faces[i];
        // (The texture set is not compared: this scene names a texture set 1
        // that it has no UV set for, which the load renumbers onto the sets
        // the scene holds.)
        if (a.Material != b.Material || a.RenderTarget != b.RenderTarget || a.Width != b.Width || a.Height != b.Height || a.Level != b.Level)
            return "face " + std::to_string(i) + " differs: material " + std::to_string(a.Material) + "/" +
                   std::to_string(b.Material) + ", render target " + std::to_string(a.RenderTarget) + "/" +
                   std::to_string(b.RenderTarget) + ", size " + std::to_string(a.Width) + "x" + std::to_string(a.Height) +
                   "/" + std::to_string(b.Width) + "x" + std::to_string(b.Height) + ", level " +
                   std::to_string(a.Level) + "/" + std::to_string(b.Level);
    }
    if (loaded.Layers.Count() != s.Layers.Count()) return "the layer count differs";
    if (loaded.RenderTargets.Count() != s.RenderTargets.Count()) return "the render target count differs";
    if (!withTexels) return {};
    scene::MicroVertexGrid* grid = loaded.RenderTargets[0]->Grid;
    if (!grid) return "the texel store did not come back";
    for (int l = 0; l < 2; ++l) {
        scene::OneLayerInfo* ours = s.GetLayerById(l);
        scene::OneLayerInfo* theirs = loaded.GetLayerById(l);
        if (!theirs) return "layer " + std::to_string(l) + " did not come back";
        for (int ty = 0; ty < 128; ++ty)
            for (int tx = 0; tx < 128; ++tx) {
                scene::MicroVertexTile* want = s.RenderTargets[0]->Grid->TileAt(tx, ty);
                scene::MicroVertexTile* got = grid->TileAt(tx, ty);
                const scene::TileLayerEntry* a = want ? want->FindLayer(s, ours, false) : nullptr;
                const scene::TileLayerEntry* b = got ? got->FindLayer(loaded, theirs, false) : nullptr;
                if (!a) continue;
                if (!b) return "a painted tile came back empty";
                for (int k = 0; k < scene::kTileTexels; ++k) {
                    const scene::TileLayerTexel &x = a->Texels[k], &y = b->Texels[k];
                    if (std::memcmp(&x.Depth, &y.Depth, 4) != 0 || x.Colour != y.Colour || x.Specular != y.Specular)
                        return "a texel came back changed";
                }
            }
    }
    return {};
}

void LoadFile(benchmark::State& state, const std::string& path) {
    {
        // The file is checked before its load is timed: the scene comes
        // back equal.
        PaintScene loaded;
        std::string wrong = scene::LoadSceneFile(loaded, path.c_str()) ? CompareWithLarge(loaded, path == ScenePath())
                                                                        : "the load failed";
        if (wrong.empty() && path == ScenePath()) {
            // Saved again, the loaded scene gives the bytes it gave before
            // the load was made faster: the tables the load rebuilds (the
            // corner frames among them) are the same, bit for bit.
            const std::string again = Folder() + "/again.qx";
            if (!scene::SaveSceneFile(loaded, again.c_str())) wrong = "the save of the loaded scene failed";
            else if (const uint64_t d = FileDigest(again); d != kResavedDigest)
                wrong = "the loaded scene saved again is not the file it was (digest " + Hex(d) + ")";
            std::filesystem::remove(again);
            // The texel states, frames, margin links and face texel lists
            // the load built, as the load built them before it was made
            // faster (which the file does not show: it keeps only the paint).
            int64_t margins = 0, links = 0;
            const uint64_t d = wrong.empty() ? StoreDigest(loaded, margins, links) : kStoreDigest;
            if (d != kStoreDigest)
                wrong = "the texel store the load built is not the one it was (digest " + Hex(d) + ", " +
                        std::to_string(margins) + " margin texels, " + std::to_string(links) + " links)";
        }
        loaded.Clear(true);
        if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    }
    for (auto _ : state) {
        PaintScene loaded;
        benchmark::DoNotOptimize(scene::LoadSceneFile(loaded, path.c_str()));
        state.PauseTiming();
        loaded.Clear(true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * FileBytes(path));
}

void BM_LoadScene(benchmark::State& state) {
    EnsureFile();
    LoadFile(state, ScenePath());
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond)->Iterations(3);

// The geometry and the layers with the whole rebuild, without the texel store.
void BM_LoadGeometry(benchmark::State& state) {
    EnsureFile();
    LoadFile(state, GeometryPath());
}
BENCHMARK(BM_LoadGeometry)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bytes of the file through the buffered reader alone.
void BM_RawRead(benchmark::State& state) {
    EnsureFile();
    static uint8_t block[1 << 20];
    for (auto _ : state) {
        FILE_ReadBinStream in(ScenePath().c_str());
        while (in.Read(block, int(sizeof block)) > 0) benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * FileBytes(ScenePath()));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->Iterations(3);

// A "MESH" step of 10 MB: faces of 32 x 32 micro-vertices, each snapshot
// 24 KB of layer texels and 4 KB of freeze values.
void BM_PushMeshStep(benchmark::State& state) {
    Folder();
    PaintScene& s = scene::AppScene;
    if (s.Faces.NValues == 0) {
        scene_testing::BuildQuadGrid(s, 20);
        paint::AddLayer(s, true, -1, 0);
        for (scene::FacePatch& f : s.Faces) f.Width = f.Height = 32;
    }
    scene::ClearUndoStore();
    constexpr int kTexels = 32 * 32;
    constexpr int kFaces = 10000000 / (kTexels * 28);
    int64_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int f = 0; f < kFaces; ++f) {
            auto* snap = new scene::FaceLayerSnapshot();
            snap->face = f;
            snap->layerTexels = ::operator new(kTexels * sizeof(scene::LayerMicroVertex));
            std::memset(snap->layerTexels, 1, kTexels * sizeof(scene::LayerMicroVertex));
            snap->coverage = ::operator new(kTexels * 4);
            std::memset(snap->coverage, 0, kTexels * 4);
            s.FaceLayerData.Add(UniKey2(uint32_t(f), 0), snap);
        }
        state.ResumeTiming();
        scene::PushSurfaceUndo(true);
        state.PauseTiming();
        // The file is completed by the asynchronous writer, outside the push.
        WaitForAsyncWrites();
        bytes += FileBytes(scene::UndoStepFileName(scene::UndoStore().cursor - 1));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
    scene::ClearUndoStore();
}
BENCHMARK(BM_PushMeshStep)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

