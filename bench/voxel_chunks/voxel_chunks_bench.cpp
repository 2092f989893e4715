// Loading big scenes: the "MVSV" and "CVSV" payloads of 100,000 meshed cells
// written and read back, the decoding of the sample run code, and the raw
// import of a 256^3 file of 16-bit samples.

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ClassEngine/binstream.h"
#include "voxel/cells/colour_chunk.h"
#include "voxel/data/volume_records.h"
#include "voxel/data/raw_voxels.h"
#include "voxel/cells/sample_runs.h"
#include "voxel/core/vertex_id_chunk.h"
#include "voxel/core/volume.h"

using namespace voxel;

namespace {

// Each benchmark prepares its input once, before its timed loop. The chunks and the run code live
// in memory streams, rewound before each read because the same stream was written first; the raw
// import reads a real temporary file, removed at the end. MeshedVolume gives its cells meshes,
// vertex ids and layer colours, but fills in no samples.
constexpr int kCells = 100000;
constexpr int kVertices = 24;  // a typical surface cell

VolumeObject* MeshedVolume() {
    auto* v = new VolumeObject();
    for (int n = 0; n < kCells; ++n) {
        VoxelCell* c = v->GetCell(n % 64, (n / 64) % 64, n / 4096, true);
        c->EnsureMesh();
        CellMesh& m = *c->mesh;
        for (int i = 0; i < kVertices; ++i) {
            m.vertices.Add(CellVertex{{float(i), 0, 0}, {0, 0, 1}, kNoLatticeEdge, 0});
            // Ids run on from cell to cell without repeats: cell 2 holds 48 to 71.
            m.vertexIds.Add(uint32_t(n * kVertices + i));
        }
        for (int32_t key : {-1, 0, 3}) {
            CellMeshLayer entry{};
            entry.Key = key;
            m.layers.Add(entry);
            CellMeshLayer& e = m.layers[m.layers.Count() - 1];
            e.Colors.AddValues(0xFF808080u, kVertices);
            e.Specular.AddValues(0u, kVertices);
        }
    }
    return v;
}

void BM_SaverChunks(benchmark::State& state) {
    VolumeObject* v = MeshedVolume();
    // The savers are given a volume index, not a pointer, so the volume must be in VolumeList
    // before chunk 0 is saved.
    VolumeList.Add(v);
    VolumesBeforeLoad = 0;
    int64_t bytes = 0;
    for (auto _ : state) {
        MemoryBinStream ids, colours;
        MeshInVCellSaver().SaveChunk(0, ids);
        ColorInVCellSaver().SaveChunk(0, colours);
        ids.SetReadPos(0);
        MeshInVCellSaver().LoadChunk(0, ids);
        colours.SetReadPos(0);
        ColorInVCellSaver().LoadChunk(0, colours);
        bytes += ids.Size() + colours.Size();
    }
    state.SetBytesProcessed(bytes);
    VolumeList.ResetMembers(&VolumeList);
}
BENCHMARK(BM_SaverChunks)->Unit(benchmark::kMillisecond);

void BM_DecodeSampleRuns(benchmark::State& state) {
    // Cells as a sculpt has them: flat runs beside a band of small steps.
    constexpr int kBlocks = 4096;
    MemoryBinStream s;
    std::vector<uint16_t> values(kSamplesPerCell);
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kSamplesPerCell; ++i)
            values[size_t(i)] = uint16_t(i % 81 < 30 ? 0 : i % 81 < 50 ? (i * 977 + b) & 0xFFFF : 0xFFFF);
        WriteSampleRuns(s, values.data(), kSamplesPerCell);
    }
    s.WriteDWORD(0);  // the trailer every writer puts after the code
    int64_t decoded = 0;
    for (auto _ : state) {
        s.SetReadPos(0);
        // The blocks lie back to back without an index, so they have to be read in the order
        // written and with the same sample count.
        for (int b = 0; b < kBlocks; ++b) ReadSampleRuns(s, values.data(), kSamplesPerCell);
        decoded += int64_t(kBlocks) * kSampleBlockBytes;
        benchmark::DoNotOptimize(values.data());
    }
    state.SetBytesProcessed(decoded);  // decoded sample bytes
}
BENCHMARK(BM_DecodeSampleRuns)->Unit(benchmark::kMillisecond);

void BM_RawImport256(benchmark::State& state) {
    char path[] = "/tmp/quil_raw_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    {
        std::vector<uint16_t> slice(256 * 256);
        FILE* f = fdopen(fd, "wb");
        for (int z = 0; z < 256; ++z) {
            for (int y = 0; y < 256; ++y)
                for (int x = 0; x < 256; ++x) {
                    const int dx = x - 128, dy = y - 128, dz = z - 128;
                    // Full inside a ball of radius 90 around 128, empty elsewhere: on the line
                    // through the centre, samples 39 to 217 are full.
                    slice[size_t(y * 256 + x)] = dx * dx + dy * dy + dz * dz < 90 * 90 ? 65535 : 0;
                }
            std::fwrite(slice.data(), 2, slice.size(), f);
        }
        // fclose flushes the data and closes fd as well, so the import below sees the whole file.
        std::fclose(f);
    }
    ImportVoxParams p;
    p.Bits = 1, p.SizeX = p.SizeY = p.SizeZ = 256;
    for (auto _ : state) {
        // Each pass imports into a new volume; making and destroying it is part of the measured
        // time.
        VolumeObject v;
        ImportRawVoxelFile(v, path, p);
    }
    std::remove(path);
}
BENCHMARK(BM_RawImport256)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
