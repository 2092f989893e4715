// Decoding a 1M-triangle model: the engine's own ".cmodel" file and the same
// mesh as md5mesh text (one joint, one weight per vertex).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "comms/core/str.h"
#include "comms/io/model_codecs.h"

namespace {

constexpr int kSide = 708;  // 707 x 707 quads: 999,698 triangles

comms::cModel Grid() {
    comms::cModel m;
    comms::cModelMesh mesh;
    mesh.materialName = "grid";
    // Split in meshes of at most 65,536 vertices: the file's indices are 16-bit.
    const int rowsPerMesh = 65536 / kSide - 1;
    for (int y0 = 0; y0 < kSide - 1; y0 += rowsPerMesh) {
        comms::cModelMesh part;
        part.materialName = "grid";
        const int rows = std::min(rowsPerMesh, kSide - 1 - y0);
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x < kSide; ++x) {
                comms::ModelStaticVertex v{};
                v.position = comms::cVec3(float(x), std::sin(x * 0.1f) * std::cos((y0 + y) * 0.1f), float(y0 + y));
                v.normal = comms::cVec3(0, 1, 0);
                v.texCoord = comms::cVec2(x / float(kSide), (y0 + y) / float(kSide));
                v.tangent = comms::cVec3(1, 0, 0);
                v.bitangent = comms::cVec3(0, 0, 1);
                part.staticVertices.Add(v);
            }
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x + 1 < kSide; ++x) {
                const int a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
                for (int i : {a, c, b, b, c, d}) part.indices.Add(i);
            }
        m.meshes.Add(part);
    }
    m.UpdateBounds();
    return m;
}

const comms::NamedBuffer& ModelFile() {
    static comms::NamedBuffer file;
    if (file.Size() == 0) comms::cCodecModel().Encode(Grid(), file);
    return file;
}

const std::string& Md5File() {
    static std::string text;
    if (!text.empty()) return text;
    const int verts = kSide * kSide, tris = 2 * (kSide - 1) * (kSide - 1);
    text = "MD5Version 10\ncommandline \"\"\n\nnumJoints 1\nnumMeshes 1\n\njoints {\n"
           "\t\"root\"\t-1 ( 0 0 0 ) ( 0 0 0 )\n}\n\nmesh {\n\tshader \"grid\"\n";
    text += comms::cStr::Format("\tnumverts %d\n", verts).c_str();
    for (int i = 0; i < verts; ++i)
        text += comms::cStr::Format("\tvert %d ( %.6f %.6f ) %d 1\n", i, (i % kSide) / float(kSide),
                                    (i / kSide) / float(kSide), i).c_str();
    text += comms::cStr::Format("\n\tnumtris %d\n", tris).c_str();
    int t = 0;
    for (int y = 0; y + 1 < kSide; ++y)
        for (int x = 0; x + 1 < kSide; ++x) {
            const int a = y * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
            text += comms::cStr::Format("\ttri %d %d %d %d\n", t++, a, c, b).c_str();
            text += comms::cStr::Format("\ttri %d %d %d %d\n", t++, b, c, d).c_str();
        }
    text += comms::cStr::Format("\n\tnumweights %d\n", verts).c_str();
    for (int i = 0; i < verts; ++i)
        text += comms::cStr::Format("\tweight %d 0 1.000000 ( %.6f %.6f %.6f )\n", i, float(i % kSide),
                                    float(i / kSide), std::sin(i * 0.01f)).c_str();
    text += "}\n";
    return text;
}

void BM_DecodeCModel(benchmark::State& state) {
    const comms::NamedBuffer& file = ModelFile();
    comms::NamedBuffer in;
    in.Set(file.Data(), file.Size(), "grid.cmodel");
    comms::cModel m;
    for (auto _ : state) {
        in.position = 0;
        benchmark::DoNotOptimize(comms::cCodecModel().Decode(in, m));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * file.Size());
    state.counters["triangles"] = m.GetTriangleCount();
}

void BM_DecodeMd5Mesh(benchmark::State& state) {
    const std::string& text = Md5File();
    comms::NamedBuffer in;
    in.Set(text.data(), int(text.size()), "grid.md5mesh");
    comms::cModel m;
    for (auto _ : state) {
        in.position = 0;
        benchmark::DoNotOptimize(comms::cCodecMd5Model().Decode(in, m));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["triangles"] = m.GetTriangleCount();
}

BENCHMARK(BM_DecodeCModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeMd5Mesh)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
