// The main road on the OpenGL renderer (Mesa under Xvfb): a model of
// 1,000,000 quads (a 1000 x 1000 grid with texture coordinates, written as
// OBJ once) opened to the first drawn frame, with the time of each stage:
// the OBJ parse alone, the import (build, placement, texel store, cells and
// cell meshes), a rebuild of the cell meshes alone, the upload of the whole
// texel store into the render textures, and the first draw. Then a stroke
// of 100 dabs at a radius of 64 texels across the model, one dab a frame:
// the pick under the pointer, the dab (stroke step and the standard pen's
// drawing pass), the texture update and the draw of each frame, reported
// apart. Then strokes timed as the peer's paint operator is timed: a stroke
// of one dab and a stroke of 100 dabs on the painted sheet, each from its
// press to its undo step, no frame drawn between the dabs; the figures are
// the 100-dab stroke over 100 and the added time of one more dab,
// (t100 - t1) / 99. Last, the painted model saved as a scene file and
// reopened to its first drawn frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <algorithm>
#include <cstring>

#include "bench/quad_sheet_obj.h"
#include "app/input/input_queries.h"
#include "app/services/threader.h"
#include "comms/core/cio.h"
#include "comms/core/image.h"
#include "comms/core/winmain.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "comms/render/batches.h"
#include "comms/render/gl/render_gl.h"
#include "comms/render/lifetime.h"
#include "comms/render/render.h"
#include "comms/widgets/viewer.h"
#include "paint/pens/texel_paint.h"
#include "paint/strokes/dab_faces.h"
#include "paint/strokes/frame_stroke.h"
#include "paint/strokes/modificators.h"
#include "paint/strokes/stroke_state.h"
#include "platform/win32/window.h"
#include "scene/model/app_frame.h"
#include "scene/model/paint_scene.h"
#include "scene/faces/face_layer_snapshot.h"
#include "scene/mesh/micro_vertex_grid.h"
#include "scene/draw/scene_draw.h"
#include "scene/file/scene_files.h"
#include "scene/picks/surface_pick.h"
#include "ui/options/option_values.h"

namespace {

constexpr int kSide = 1000;
constexpr int kWidth = 800, kHeight = 600;

using Clock = std::chrono::steady_clock;
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

const std::string& ObjPath() {
    static const std::string path = bench_support::WriteQuadSheetObj("/tmp/quil_bench_main_road_1m.obj", kSide, 0);
    return path;
}

// The window, the renderer and a camera looking at the model's side from
// the front; the shipped shaders beside the programs.
struct Road {
    bool ok = false;
    bool opened = false;
    comms::cViewer camera;
    Road() {
        if (!std::getenv("DISPLAY")) return;
        comms::cIO::DefaultSource()->SetFolder(comms::cIO::FullPath(QUIL_APP_DIR).text);
        comms::cIO::SetWriteFolder("");
        if (!win32::CreateMainWindow("Quillom", win32::CW_USEDEFAULT, win32::CW_USEDEFAULT, kWidth, kHeight,
                                     comms::cWinMain_WndProc))
            return;
        if (!comms::cRender::CreateRenderer(0)) return;
        const comms::cBounds2 full{0, 0, float(kWidth), float(kHeight)};
        comms::cRender::GetRenderer()->SetViewport(&full);
        comms::cRender::SetCurrentCamera(&camera);
        ok = true;
    }
    // Draws the scene over grey and waits for the pixels.
    void Draw() {
        const comms::cColor grey(0.25f, 0.25f, 0.25f, 1);
        comms::cRender::ClearBuffers(true, true, &grey, 1.0f);
        scene::AppScene.DrawScene();
        comms::cImage screen;
        comms::cRender::ReadScreen(&screen);
    }
};

Road& TheRoad() {
    static Road* road = new Road();
    return *road;
}

void BM_OpenToFirstFrame(benchmark::State& state) {
    Road& road = TheRoad();
    if (!road.ok) {
        state.SkipWithError("no display or no context");
        return;
    }
    const std::string& path = ObjPath();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Clock::time_point t = start;
        comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path.c_str());
        const double parse = Since(t);
        delete mesh;

        scene::PaintScene& s = scene::AppScene;
        s.ExchangeImportActive = s.ExchangeSkipImport = true;
        t = Clock::now();
        if (!s.ImportModel(nullptr, path.c_str())) state.SkipWithError("import failed");
        const double import = Since(t);
        // The camera frames the model, as the command line does.
        const float eye = s.DisplayScale * kSide * 1.2f;
        const float viewport[4] = {0, 0, float(kWidth), float(kHeight)};
        const comms::cVec3 centre = (s.Bounds.min + s.Bounds.max) * (0.5f * s.DisplayScale);
        road.camera.SetLookAt(centre + comms::cVec3(0, 0, eye), centre, 50.0f, viewport, eye * 0.05f, eye * 4);

        t = Clock::now();
        scene::RefreshPaintModel();
        const double upload = Since(t);
        t = Clock::now();
        road.Draw();
        const double draw = Since(t);
        const double total = Since(start);

        state.PauseTiming();
        t = Clock::now();
        s.CreateMeshes();
        const double cells = Since(t);
        road.opened = true;
        state.ResumeTiming();
        state.counters["parse_s"] = parse;
        state.counters["import_s"] = import;
        state.counters["import_rest_s"] = import - parse;
        state.counters["cell_meshes_s"] = cells;
        state.counters["render_targets_s"] = upload;
        state.counters["first_draw_s"] = draw;
        state.counters["open_to_frame_s"] = total - parse;  // the parse above is the bench's own extra
        state.counters["faces"] = double(s.Faces.Count());
    }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// The current layer's texels of the first render target's store, one
// record a texel, row by row (empty ones zero).
std::vector<scene::TileLayerTexel> LayerTexels(scene::PaintScene& s, int& width, int& height) {
    std::vector<scene::TileLayerTexel> out;
    width = height = 0;
    if (s.RenderTargets.NValues == 0 || !s.RenderTargets[0] || !s.RenderTargets[0]->Grid) return out;
    scene::MicroVertexGrid& grid = *s.RenderTargets[0]->Grid;
    scene::OneLayerInfo* layer = s.GetLayerById(grid.CurrentLayerId);
    width = grid.Width, height = grid.Height;
    out.assign(size_t(width) * size_t(height), scene::TileLayerTexel{});
    if (!layer) return out;
    for (int ty = 0; ty * scene::kTileSide < height; ++ty)
        for (int tx = 0; tx * scene::kTileSide < width; ++tx) {
            scene::MicroVertexTile* tile = grid.TileAt(tx, ty);
            const scene::TileLayerEntry* e = tile ? tile->FindLayer(s, layer, false) : nullptr;
            if (!e) continue;
            for (int k = 0; k < scene::kTileTexels; ++k) {
                const int x = tx * scene::kTileSide + k % scene::kTileSide, y = ty * scene::kTileSide + k / scene::kTileSide;
                if (x < width && y < height) out[size_t(y) * size_t(width) + size_t(x)] = e->Texels[k];
            }
        }
    return out;
}

bool SameTexel(const scene::TileLayerTexel& a, const scene::TileLayerTexel& b) {
    return std::memcmp(&a.Depth, &b.Depth, 4) == 0 && a.Colour == b.Colour && a.Specular == b.Specular;
}

// The texel centre of the quad a face of the sheet covers: the sheet's
// faces are its quads row by row, quad (i, j) spanning u i/side..(i+1)/side
// and v j/side..(j+1)/side; flipped counts v from the top of the store.
comms::cVec2 FaceTexel(int face, int width, int height, bool flipped) {
    const float u = (float(face % kSide) + 0.5f) / kSide, v = (float(face / kSide) + 0.5f) / kSide;
    return {u * float(width), (flipped ? 1 - v : v) * float(height)};
}

// Empty when the texels that changed between before and after lie in the
// discs of the given radius round the dabs' centres (a texel and a half of
// slack for the rim), and the disc of the last dab is painted through
// within three quarters of its radius.
std::string CheckDabTexels(const std::vector<scene::TileLayerTexel>& before,
                           const std::vector<scene::TileLayerTexel>& after, int width, int height,
                           const std::vector<comms::cVec2>& centres, float radius) {
    if (before.size() != after.size() || after.empty() || centres.empty()) return "no texels to check";
    int changed = 0, outside = 0, inner = 0, innerChanged = 0;
    const comms::cVec2 last = centres.back();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            const bool differs = !SameTexel(before[i], after[i]);
            const comms::cVec2 p(float(x) + 0.5f, float(y) + 0.5f);
            float nearest = 1e30f;
            for (const comms::cVec2& c : centres) nearest = std::min(nearest, (p - c).Length());
            changed += differs;
            outside += differs && nearest > radius + 1.5f;
            if ((p - last).Length() < 0.75f * radius) {
                ++inner;
                innerChanged += differs;
            }
        }
    if (changed == 0) return "the dab changed no texel";
    if (outside > 0) return std::to_string(outside) + " texels changed outside the dab";
    if (innerChanged < inner) return std::to_string(inner - innerChanged) + " texels inside the dab kept their value";
    return {};
}

// FNV-1a over bytes, 64 bits.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Add(const void* data, size_t n) {
        const auto* b = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void Add(const T& v) { Add(&v, sizeof v); }
};

// What a stroke leaves for its undo step and on screen, as three digests:
// the current layer's texels of the store; the faces' layer copies in the
// table's pool order (key, face, layer, corners, the copied texels); every
// tile's stroke and freeze copies, tiles in pool order. Two builds that
// paint alike print the same three.
std::string StrokeDigests(scene::PaintScene& s) {
    Digest texels, copies, tiles;
    int width = 0, height = 0;
    for (const scene::TileLayerTexel& t : LayerTexels(s, width, height)) {
        texels.Add(t.Depth);
        texels.Add(t.Colour);
        texels.Add(t.Specular);
    }
    decltype(s.FaceLayerData)::Iterator it;
    s.FaceLayerData.Begin(it);
    while (const auto* node = s.FaceLayerData.NextNode(it)) {
        copies.Add(node->key.k1);
        copies.Add(node->key.k2);
        const scene::FaceLayerSnapshot* c = node->value;
        if (!c) continue;
        copies.Add(c->face);
        copies.Add(c->layerId);
        copies.Add(c->written);
        copies.Add(c->cornerPositions);
        copies.Add(c->cornerNormals);
        if (c->layerTexels && c->face >= 0 && c->face < s.Faces.NValues)
            copies.Add(c->layerTexels, size_t(s.Faces[c->face].Width) * size_t(s.Faces[c->face].Height) * 24);
    }
    if (s.RenderTargets.NValues > 0 && s.RenderTargets[0] && s.RenderTargets[0]->Grid) {
        // Tiles are made by the painting workers in whatever order they come
        // to them: the tiles' copies are taken in the order of their places.
        scene::MicroVertexGrid& grid = *s.RenderTargets[0]->Grid;
        std::vector<std::pair<uint64_t, const scene::MicroVertexTile*>> order;
        decltype(grid.Tiles)::Iterator t;
        grid.Tiles.Begin(t);
        while (const auto* node = grid.Tiles.NextNode(t))
            if (node->value && (node->value->StrokeSnapshot || node->value->FreezeSnapshot))
                order.push_back({uint64_t(node->key.k2) << 32 | node->key.k1, node->value});
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [place, tile] : order) {
            tiles.Add(place);
            if (tile->StrokeSnapshot) {
                tiles.Add(tile->StrokeSnapshot->LayerID);
                tiles.Add(tile->StrokeSnapshot->Texels);
            }
            if (tile->FreezeSnapshot) tiles.Add(tile->FreezeSnapshot, 256 * sizeof(uint16_t));
        }
    }
    char out[80];
    std::snprintf(out, sizeof out, "%016llx/%016llx/%016llx", (unsigned long long)texels.h,
                  (unsigned long long)copies.h, (unsigned long long)tiles.h);
    return out;
}

// The painting passes' workers as the program counts them at its start (the
// options' multi-core switch on, as it ships): a test program's count is one,
// which would paint every dab on one thread.
struct ProgramWorkers {
    int kept = app::WorkerCount;
    ProgramWorkers() { app::RecomputeWorkerCount(true); }
    ~ProgramWorkers() { app::WorkerCount = kept; }
};

// The texels the dabs on the given faces (-1: none) changed, against
// CheckDabTexels with a radius of 64 texels of the 1024 x 1024 store. Which
// way v runs in the store is the store's business: the dabs must fit one of
// the two. Empty when they do.
std::string CheckDabsOfFaces(const std::vector<scene::TileLayerTexel>& before,
                             const std::vector<scene::TileLayerTexel>& after, int width, int height,
                             const std::vector<int>& faces) {
    std::string wrong;
    for (bool flipped : {false, true}) {
        std::vector<comms::cVec2> centres;
        for (int f : faces)
            if (f >= 0) centres.push_back(FaceTexel(f, width, height, flipped));
        wrong = CheckDabTexels(before, after, width, height, centres, 64.0f * float(width) / 1024.0f);
        if (wrong.empty()) break;
    }
    return wrong;
}

// The open road and the pen both stroke benchmarks paint with: a radius of
// 64 texels of the 1024 x 1024 store (in display units), no depth, spots.
// Null (the benchmark skipped) when the model is not open.
Road* RoadForStrokes(benchmark::State& state, float& texel) {
    Road& road = TheRoad();
    if (!road.ok || !road.opened) {
        state.SkipWithError("the model is not open");
        return nullptr;
    }
    texel = scene::AppScene.DisplayScale * kSide / 1024.0f;
    ui::opt::GeneralPen.PenRadius = 64 * texel;
    ui::opt::GeneralPen.DeepDegree = 0;
    paint::StrokeMode = paint::kStrokeSpots;
    return &road;
}

void BM_StrokeFrames(benchmark::State& state) {
    const ProgramWorkers workers;
    float texel = 0;
    Road* roadFound = RoadForStrokes(state, texel);
    if (!roadFound) return;
    Road& road = *roadFound;
    scene::PaintScene& s = scene::AppScene;
    constexpr int kDabs = 100;
    for (auto _ : state) {
        double pick = 0, dab = 0, update = 0, draw = 0, faces = 0;
        // The first two dabs are checked on the texels (outside the
        // sections timed): what changed lies in their discs, and the second
        // disc is painted through.
        int width = 0, height = 0;
        std::vector<scene::TileLayerTexel> before;
        std::vector<int> dabFaces;
        for (int i = 0; i < kDabs; ++i) {
            if (i == 0) before = LayerTexels(s, width, height);
            // Across the middle of the view, bottom-up window pixels.
            const float x = kWidth * (0.2f + 0.6f * i / (kDabs - 1)), y = kHeight * 0.5f;
            Clock::time_point t = Clock::now();
            app::SetCursorOverride(true, x, y);
            scene::PickAtCursorForFrame();
            // As the frame step does: the pen axis from the face under the
            // pen and the view from the camera.
            paint::StoreStrokeHit();
            paint::Stroke.ViewDir = road.camera.forward;
            paint::Stroke.ViewUp = road.camera.up;
            pick += Since(t);
            t = Clock::now();
            paint::ApplyPenDab(s, ui::opt::GeneralPen.PenRadius);
            paint::TheDrawingModificator().Apply();
            dab += Since(t);
            faces += paint::DabFaceCount();
            t = Clock::now();
            scene::RefreshPaintModel();
            update += Since(t);
            t = Clock::now();
            road.Draw();
            draw += Since(t);
            if (i < 2) dabFaces.push_back(s.PenHit.Face);
            if (i == 1) {
                const std::vector<scene::TileLayerTexel> after = LayerTexels(s, width, height);
                const std::string wrong = CheckDabsOfFaces(before, after, width, height, dabFaces);
                if (!wrong.empty()) {
                    app::SetCursorOverride(false, 0, 0);
                    state.SkipWithError(("the dab's texels: " + wrong).c_str());
                    return;
                }
                before.clear();
            }
        }
        app::SetCursorOverride(false, 0, 0);
        // A dab of 64 texels covers the quads within 62.5 quads of its centre
        // (one quad a texel, nearly): about 12,300 of them, not a strip
        // across the model; and the stroke took its undo copies.
        const double disc = 3.14159265 * (64 * kSide / 1024.0) * (64 * kSide / 1024.0);
        if (faces / (kDabs - 1) < 0.9 * disc || faces / (kDabs - 1) > 1.2 * disc ||
            s.FaceLayerData.NodesInUse() == 0) {
            state.SkipWithError("the dabs did not gather the faces under the pen");
            return;
        }
        state.counters["dab_faces"] = faces / (kDabs - 1);  // the first dab has no stroke yet
        state.counters["snapshots"] = double(s.FaceLayerData.NodesInUse());
        state.counters["pick_ms"] = pick * 1000 / kDabs;
        state.counters["dab_ms"] = dab * 1000 / kDabs;
        state.counters["texture_update_ms"] = update * 1000 / kDabs;
        state.counters["draw_ms"] = draw * 1000 / kDabs;
        state.counters["frame_ms"] = (pick + dab + update + draw) * 1000 / kDabs;
        state.SetLabel(StrokeDigests(s));
    }
}
BENCHMARK(BM_StrokeFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

// Window pixels of dab i of a stroke of n across the middle of the view, as
// in the stroke above; a stroke of one dab lies in the middle.
comms::cVec2 StrokePoint(int i, int n) {
    const float f = n > 1 ? 0.2f + 0.6f * float(i) / float(n - 1) : 0.5f;
    return {kWidth * f, kHeight * 0.5f};
}

// The pen's colour, one of a few whose three channels differ.
void SetPenColour(int k) {
    static const float colours[4][3] = {
        {0.9f, 0.47f, 0.08f}, {0.08f, 0.63f, 0.31f}, {0.71f, 0.12f, 0.55f}, {0.2f, 0.35f, 0.86f}};
    for (int i = 0; i < 3; ++i) paint::CurrentColor[i] = colours[k % 4][i];
    paint::CurrentColor[3] = 1;
}

// One stroke from its press to its undo step: n dabs, each the pick under
// the pointer and the dab, no frame drawn between them. Answers the time;
// the faces of the dabs' picks go to picks, and what the stroke leaves for
// its undo step (StrokeDigests, untimed) to digests.
double TimedStroke(scene::PaintScene& s, Road& road, int n, std::vector<int>* picks, std::string* digests) {
    const Clock::time_point t = Clock::now();
    paint::BeginStrokePath();
    for (int i = 0; i < n; ++i) {
        const comms::cVec2 p = StrokePoint(i, n);
        app::SetCursorOverride(true, p.x, p.y);
        scene::PickAtCursorForFrame();
        paint::StoreStrokeHit();
        paint::Stroke.ViewDir = road.camera.forward;
        paint::Stroke.ViewUp = road.camera.up;
        paint::ApplyPenDab(s, ui::opt::GeneralPen.PenRadius);
        paint::TheDrawingModificator().Apply();
        if (picks) picks->push_back(s.PenHit.Face);
    }
    double untimed = 0;
    if (digests) {
        const Clock::time_point d = Clock::now();
        *digests = StrokeDigests(s);
        untimed = Since(d);
    }
    paint::EndStroke();
    const double time = Since(t) - untimed;
    app::SetCursorOverride(false, 0, 0);
    return time;
}

// Strokes of one dab and of 100 on the painted sheet, alternating, timed as
// the peer's paint operator is: each from its press to its undo step. First
// each kind is checked on the texels: the changed ones lie in the discs of
// its dabs and the last disc is painted through.
void BM_StrokeDabs(benchmark::State& state) {
    const ProgramWorkers workers;
    float texel = 0;
    Road* roadFound = RoadForStrokes(state, texel);
    if (!roadFound) return;
    Road& road = *roadFound;
    scene::PaintScene& s = scene::AppScene;
    constexpr int kDabs = 100, kRounds = 3;
    // The pen's run exists before the first press, as in the program (making
    // it forgets the stroke's pick); a stroke left open by the frames above
    // becomes its undo step first.
    paint::TheDrawingModificator();
    paint::EndStroke();
    scene::RefreshPaintModel();
    for (int n : {1, kDabs}) {
        int width = 0, height = 0;
        // A new colour for each stroke, so that every dab changes its texels.
        SetPenColour(n == 1 ? 0 : 1);
        const std::vector<scene::TileLayerTexel> before = LayerTexels(s, width, height);
        std::vector<int> picks;
        std::string digests;
        TimedStroke(s, road, n, &picks, &digests);
        if (n == kDabs) state.SetLabel(digests);
        scene::RefreshPaintModel();
        const std::vector<scene::TileLayerTexel> after = LayerTexels(s, width, height);
        const std::string wrong = CheckDabsOfFaces(before, after, width, height, picks);
        if (!wrong.empty()) {
            state.SkipWithError(("the stroke of " + std::to_string(n) + " dabs: " + wrong).c_str());
            return;
        }
    }
    for (auto _ : state) {
        double one = 0, whole = 0, more = 0;
        for (int r = 0; r < kRounds; ++r) {
            SetPenColour(2 * r + 2);
            const double t1 = TimedStroke(s, road, 1, nullptr, nullptr);
            scene::RefreshPaintModel();
            SetPenColour(2 * r + 3);
            const double t100 = TimedStroke(s, road, kDabs, nullptr, nullptr);
            scene::RefreshPaintModel();
            one += t1;
            whole += t100;
            more += (t100 - t1) / (kDabs - 1);
        }
        state.counters["one_dab_stroke_ms"] = one * 1000 / kRounds;
        state.counters["stroke_dab_ms"] = whole * 1000 / kRounds / kDabs;
        state.counters["more_dab_ms"] = more * 1000 / kRounds;
        state.counters["workers"] = app::WorkerCount;
        // The gather alone, the flood fill from the face under the pen in
        // the middle of the sheet, again and again (it leaves no mark).
        const comms::cVec2 p = StrokePoint(0, 1);
        app::SetCursorOverride(true, p.x, p.y);
        scene::PickAtCursorForFrame();
        paint::StoreStrokeHit();
        paint::BeginStrokePath();
        paint::ApplyPenDab(s, ui::opt::GeneralPen.PenRadius);
        app::SetCursorOverride(false, 0, 0);
        constexpr int kGathers = 50;
        const Clock::time_point g = Clock::now();
        for (int i = 0; i < kGathers; ++i) paint::ApplyStrokeOperation();
        state.counters["gather_ms"] = Since(g) * 1000 / kGathers;
        state.counters["gathered"] = paint::DabFaceCount();
    }
}
BENCHMARK(BM_StrokeDabs)->Unit(benchmark::kMillisecond)->Iterations(1);

// The painted model saved as a scene file and opened again to its first
// drawn frame, each timed apart.
void BM_SaveAndReopen(benchmark::State& state) {
    Road& road = TheRoad();
    if (!road.ok || !road.opened) {
        state.SkipWithError("the model is not open");
        return;
    }
    scene::PaintScene& s = scene::AppScene;
    const std::string path = "/tmp/quil_bench_main_road_1m.qx";
    for (auto _ : state) {
        Clock::time_point t = Clock::now();
        const bool saved = scene::SaveSceneFile(s, path.c_str());
        const double save = Since(t);
        const int faces = s.Faces.NValues;
        s.Clear(true);
        t = Clock::now();
        const bool opened = scene::LoadSceneFile(s, path.c_str());
        scene::RefreshPaintModel();
        road.Draw();
        const double reopen = Since(t);
        if (!saved || !opened || s.Faces.NValues != faces || s.RenderTargets.NValues == 0 ||
            !s.RenderTargets[0] || !s.RenderTargets[0]->Grid) {
            state.SkipWithError("the scene did not come back as saved");
            return;
        }
        state.counters["save_s"] = save;
        state.counters["reopen_to_frame_s"] = reopen;
        state.counters["file_mb"] = double(std::filesystem::file_size(path)) / 1e6;
    }
}
BENCHMARK(BM_SaveAndReopen)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The scene's textures go while their renderer is there.
    if (TheRoad().ok) {
        scene::AppScene.Clear(true);
        comms::cRender::DestroyRenderer();
    }
    return 0;
}
