// A million points read through a point-cloud source beside the plain load
// of the same OBJ file: the "ratio" counter of the cloud run is its time over
// the plain load's.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "comms/io/meshio.h"
#include "voxel/primitives/point_clouds.h"

namespace {

constexpr int kPoints = 1000000;

const std::string& CloudFile() {
    static const std::string path = [] {
        const std::string p = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              std::string("/quil_cloud_bench_") + std::to_string(getpid()) + ".obj";
        FILE* f = std::fopen(p.c_str(), "w");
        for (int i = 0; f && i < kPoints; ++i)
            std::fprintf(f, "v %d.25 %d.5 %d.75\n", i % 1000, (i / 1000) % 1000, i / 1000000);
        if (f) std::fclose(f);
        static const std::string removed = p;
        std::atexit([] { std::remove(removed.c_str()); });
        return p;
    }();
    return path;
}

double PlainLoadSeconds() {
    const auto t0 = std::chrono::steady_clock::now();
    std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(CloudFile().c_str()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_PlainLoad(benchmark::State& state) {
    int positions = 0;
    for (auto _ : state) {
        std::unique_ptr<comms::PolyMesh> mesh(comms::cMeshIO::LoadMesh(CloudFile().c_str()));
        positions = mesh ? mesh->positions.count : 0;
    }
    state.counters["points"] = double(positions);
}

void BM_CloudPoints(benchmark::State& state) {
    const double plain = PlainLoadSeconds();
    double total = 0;
    int points = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        voxel::BasicCloud* cloud = voxel::OpenCloud(CloudFile().c_str());
        comms::cVec3 p;
        points = 0;
        while (cloud && cloud->Next(p)) ++points;
        benchmark::DoNotOptimize(p);
        if (cloud) cloud->Close();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["points"] = double(points);
    state.counters["ratio"] = plain > 0 ? total / double(state.iterations()) / plain : 0;
}

BENCHMARK(BM_PlainLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CloudPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
