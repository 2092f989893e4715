// Opening a model of 1,000,000 quads (a 1000 x 1000 grid with texture
// coordinates, written as OBJ once): the read by the mesh codec alone of the
// grid with real-valued coordinates, side by side with tinyobjloader and
// assimp reading the same file (no triangulation, no post-processing), where
// they are installed; the whole per-pixel import (read, build, placement, the 1024 x 1024 texel
// store, neighbours, cells and cell meshes) without and with one subdivision
// level, and the micro-vertex build for a budget of 2,000,000.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#ifdef QUIL_HAVE_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif
#ifdef QUIL_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include "bench/quad_sheet_obj.h"
#include "bench/side_by_side.h"
#include "comms/io/meshio.h"
#include "comms/io/polymesh.h"
#include "io/exchange/import_settings.h"
#include "scene/model/paint_scene.h"

namespace {

constexpr int kSide = 1000;

const std::string& ObjPath() {
    static const std::string path = bench_support::WriteQuadSheetObj("/tmp/quil_bench_model_import_1m.obj", kSide, 1);
    return path;
}

const std::string& WavyObjPath() {
    static const std::string path = bench_support::WriteWavySheetObj("/tmp/quil_bench_model_import_1m_wavy.obj", kSide);
    return path;
}

// What a reader must find in the wavy sheet, worked out from the numbers
// as they were written ("%.6f" of the sheet's formula, read back by
// strtof): the counts and the sums of the coordinates.
struct SheetTruth {
    int positions = 0, uvs = 0, quads = 0;
    double x = 0, y = 0, z = 0, u = 0, v = 0;
};

const SheetTruth& WavyTruth() {
    static const SheetTruth truth = [] {
        SheetTruth t;
        const int points = kSide + 1;
        char text[64];
        auto read = [&](double value) {
            std::snprintf(text, sizeof text, "%.6f", value);
            return double(std::strtof(text, nullptr));
        };
        for (int y = 0; y < points; ++y)
            for (int x = 0; x < points; ++x) {
                const double u = x * 0.0137, v = y * 0.0119;
                t.x += read(u - 6.5), t.y += read(0.25 * std::sin(u * 3.1) * std::cos(v * 2.3)), t.z += read(v - 5.75);
                t.u += read(double(x) / kSide), t.v += read(double(y) / kSide);
            }
        t.positions = t.uvs = points * points;
        t.quads = kSide * kSide;
        return t;
    }();
    return truth;
}

// The codec's number reader accumulates in single precision, so a value
// with many digits may come out a unit in the last place away from
// strtof's: over the million heights that adds up to about 1e-5. A value
// misread by 1e-4 or more anywhere, or a value lost or doubled, moves a sum
// beyond this.
bool SumsMatch(double a, double b) { return std::fabs(a - b) < 1e-4; }

// Empty when the mesh holds what the file does.
std::string CheckSheet(const comms::PolyMesh& mesh) {
    const SheetTruth& t = WavyTruth();
    int quads = 0, others = 0;
    for (int h = 0; h < mesh.polygons.count;) {
        const int n = mesh.polygons[h].a;
        (n == 4 ? quads : others) += 1;
        h += n + 1;
    }
    if (mesh.positions.count != t.positions || mesh.uvs.count != t.uvs || quads != t.quads || others != 0)
        return "the counts differ from the file's";
    double x = 0, y = 0, z = 0, u = 0, v = 0;
    for (const comms::cVec3& p : mesh.positions) x += p.x, y += p.y, z += p.z;
    for (const comms::cVec2& q : mesh.uvs) u += q.x, v += q.y;
    if (!SumsMatch(x, t.x) || !SumsMatch(y, t.y) || !SumsMatch(z, t.z) || !SumsMatch(u, t.u) || !SumsMatch(v, t.v))
        return "the coordinates differ from the file's";
    return {};
}

void BM_ReadObj(benchmark::State& state) {
    const std::string& path = WavyObjPath();
    {
        // The read is checked before it is timed.
        std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(path.c_str()));
        const std::string wrong = mesh ? CheckSheet(*mesh) : "read failed";
        if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    }
    bench_support::SectionClock clock;
    int positions = 0;
    for (auto _ : state) {
        clock.Start();
        comms::PolyMesh* mesh = comms::cMeshIO::LoadMesh(path.c_str());
        clock.Stop();
        if (!mesh) {
            state.SkipWithError("read failed");
            break;
        }
        positions = mesh->positions.count;
        delete mesh;
    }
    state.counters["positions"] = positions;
    bench_support::RecordOurs(state, "obj", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_ReadObj)->Unit(benchmark::kMillisecond)->Iterations(5);

#ifdef QUIL_HAVE_TINYOBJLOADER
// Empty when tinyobjloader's read holds what the file does.
std::string CheckTinyObj(const tinyobj::attrib_t& attrib, const std::vector<tinyobj::shape_t>& shapes) {
    const SheetTruth& t = WavyTruth();
    size_t quads = 0;
    for (const tinyobj::shape_t& shape : shapes)
        for (unsigned char n : shape.mesh.num_face_vertices) quads += n == 4;
    if (attrib.vertices.size() != size_t(t.positions) * 3 || attrib.texcoords.size() != size_t(t.uvs) * 2 ||
        quads != size_t(t.quads))
        return "the counts differ from the file's";
    double x = 0, y = 0, z = 0, u = 0, v = 0;
    for (size_t i = 0; i < attrib.vertices.size(); i += 3)
        x += attrib.vertices[i], y += attrib.vertices[i + 1], z += attrib.vertices[i + 2];
    for (size_t i = 0; i < attrib.texcoords.size(); i += 2) u += attrib.texcoords[i], v += attrib.texcoords[i + 1];
    if (!SumsMatch(x, t.x) || !SumsMatch(y, t.y) || !SumsMatch(z, t.z) || !SumsMatch(u, t.u) || !SumsMatch(v, t.v))
        return "the coordinates differ from the file's";
    return {};
}

void BM_PeerTinyObjLoader(benchmark::State& state) {
    const std::string& path = WavyObjPath();
    {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, false);
        const std::string wrong = ok ? CheckTinyObj(attrib, shapes) : "read failed";
        if (!wrong.empty()) return state.SkipWithError(wrong.c_str());
    }
    bench_support::SectionClock clock;
    size_t positions = 0;
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        clock.Start();
        const bool ok = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, path.c_str(), nullptr, false);
        clock.Stop();
        if (!ok) {
            state.SkipWithError("read failed");
            break;
        }
        positions = attrib.vertices.size() / 3;
    }
    state.counters["positions"] = double(positions);
    bench_support::ComparePeer(state, "obj", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_PeerTinyObjLoader)->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

#ifdef QUIL_HAVE_ASSIMP
void BM_PeerAssimp(benchmark::State& state) {
    const std::string& path = WavyObjPath();
    {
        // Assimp gives every face corner a vertex of its own: the faces are
        // counted, and the positions summed once per quad corner.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        unsigned quads = 0;
        if (scene)
            for (unsigned m = 0; m < scene->mNumMeshes; ++m)
                for (unsigned f = 0; f < scene->mMeshes[m]->mNumFaces; ++f) quads += scene->mMeshes[m]->mFaces[f].mNumIndices == 4;
        if (!scene || quads != unsigned(WavyTruth().quads))
            return state.SkipWithError(scene ? "the face count differs from the file's" : "read failed");
    }
    bench_support::SectionClock clock;
    unsigned positions = 0;
    for (auto _ : state) {
        Assimp::Importer importer;
        clock.Start();
        const aiScene* scene = importer.ReadFile(path, 0);
        clock.Stop();
        if (!scene) {
            state.SkipWithError("read failed");
            break;
        }
        positions = scene->mNumMeshes ? scene->mMeshes[0]->mNumVertices : 0;
    }
    state.counters["positions"] = double(positions);
    bench_support::ComparePeer(state, "obj", clock.Total(), double(state.iterations()));
}
BENCHMARK(BM_PeerAssimp)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

// The per-pixel import without the question (as the bridge's skip option
// runs it), into a scene of its own.
void BM_ImportModel(benchmark::State& state) {
    io::ImportSettings().InitialSubdivision = int(state.range(0));
    const std::string& path = ObjPath();  // written before the clock runs
    for (auto _ : state) {
        auto s = std::make_unique<scene::PaintScene>();
        s->ExchangeImportActive = s->ExchangeSkipImport = true;
        if (!s->ImportModel(nullptr, path.c_str())) state.SkipWithError("import failed");
        state.PauseTiming();
        state.counters["faces"] = double(s->Faces.Count());
        s.reset();
        state.ResumeTiming();
    }
    io::ImportSettings().InitialSubdivision = 0;
}
BENCHMARK(BM_ImportModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BuildMicroVertices(benchmark::State& state) {
    auto s = std::make_unique<scene::PaintScene>();
    s->ExchangeImportActive = s->ExchangeSkipImport = true;
    if (!s->ImportModel(nullptr, ObjPath().c_str())) state.SkipWithError("import failed");
    for (auto _ : state) s->BuildMicroVertices(2000000.0, false);
}
BENCHMARK(BM_BuildMicroVertices)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
