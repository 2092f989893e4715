// Loading big scenes: a model of 1M quads (1000 x 1000 over a 1001 x 1001
// point grid with texture coordinates and normals) written once as an FBX
// file and a Collada document; timed are the reader's own import of each
// file and the conversion of the imported scene into a polygon mesh.

#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <string>

#include "io/foreign/collada_mesh_codec.h"
#include "io/foreign/fbx_mesh_codec.h"

namespace {

constexpr int kSide = 1000;

const std::string& FilePath(bool fbx) {
    static std::string paths[2];
    std::string& path = paths[fbx ? 1 : 0];
    if (!path.empty()) return path;
    comms::PolyMesh mesh;
    const int points = kSide + 1;
    for (int y = 0; y < points; ++y)
        for (int x = 0; x < points; ++x) {
            mesh.positions.Add(comms::cVec3(float(x), float(y), 0));
            mesh.uvs.Add(comms::cVec2{float(x) / kSide, float(y) / kSide});
        }
    mesh.normals.Add(comms::cVec3(0, 0, 1));
    comms::MeshObjectInfo plane;
    plane.Name.Set("Plane");
    mesh.objects.Add(plane);
    comms::cMeshMaterial m;
    m.Name.Set("Paint");
    mesh.materials.Add(m);
    mesh.textureNames.Add(comms::cStr("map1"));
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int a = y * points + x;
            mesh.AddHeader(4, 0, 0);
            for (int v : {a, a + 1, a + points + 1, a + points}) mesh.AddCorner(v, v, 0);
        }
    path = fbx ? "/tmp/quil_bench_1m.fbx" : "/tmp/quil_bench_1m.dae";
    if (fbx) {
        fbxkit::MeshScene scene;
        comms::BuildFbxMeshScene(mesh, scene);
        fbxkit::WriteMeshScene(scene, path.c_str());
    } else {
        daekit::Document doc;
        comms::BuildColladaDocument(mesh, doc);
        doc.Save(path.c_str());
    }
    return path;
}

void ReaderImport(benchmark::State& state, bool fbx) {
    const std::string& path = FilePath(fbx);
    for (auto _ : state) {
        Assimp::Importer im;
        benchmark::DoNotOptimize(im.ReadFile(path, 0));
    }
}

void Conversion(benchmark::State& state, bool fbx) {
    const std::string& path = FilePath(fbx);
    Assimp::Importer im;
    const aiScene* scene = im.ReadFile(path, 0);
    if (!scene) {
        state.SkipWithError("the file does not import");
        return;
    }
    for (auto _ : state) {
        comms::PolyMesh mesh;
        if (fbx) {
            auto ms = fbxkit::ReadMeshScene(*scene);
            comms::ConvertFbxMeshScene(*ms, mesh);
        } else {
            comms::ConvertColladaScene(*scene, mesh);
        }
        benchmark::DoNotOptimize(mesh.polygons.count);
    }
}

BENCHMARK_CAPTURE(ReaderImport, fbx, true)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Conversion, fbx, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ReaderImport, dae, false)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK_CAPTURE(Conversion, dae, false)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
