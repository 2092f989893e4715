// The k-DOP tree of the surface mode: a binary 6-DOP tree over 100k random
// points, its build, 1M nearest-point queries and, for scale, the same
// queries answered by a brute-force scan and, where the headers are
// installed, by nanoflann's kd-tree (leaves of 10 points, its default).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "io/foreign/kdop_tree.h"

#if __has_include(<nanoflann.hpp>)
#include <nanoflann.hpp>
// Sets one nearest-point search against others on the same data: the k-DOP tree, a linear scan
// and, if its header is found, nanoflann. Cloud supplies both point sets, seed 2 for the points
// searched and seed 1 for the queries. The query benchmarks prepare their tree before the timed
// loop, so only the searches count there. Each adds up the indices it finds and hands the sum to
// the library, which keeps the compiler from dropping the searches.
#define QUIL_HAVE_NANOFLANN 1
#endif

namespace {

constexpr int kPoints = 100000;
constexpr int kQueries = 1000000;

const std::vector<float>& Cloud(int n, unsigned seed) {
    static std::vector<float> sets[2];
    // The parity of the seed picks the slot, so seed 2 uses slot 0 and seed 1 slot 1. A filled
    // slot is returned as it is: n and the seed matter only on the first call for that slot.
    std::vector<float>& v = sets[seed & 1];
    if (!v.empty()) return v;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1, 1);
    v.resize(size_t(n) * 3);
    for (float& f : v) f = d(rng);
    return v;
}

std::unique_ptr<io::KdopTree> Build() {
    const std::vector<float>& p = Cloud(kPoints, 2);
    auto tree = io::KdopTree::Create(kPoints, 0, 2, 6);
    // Each point goes in under its own position in the cloud. Balance follows once the last point
    // is in, so its cost belongs to the measured build.
    for (int i = 0; i < kPoints; ++i) tree->Insert(i, &p[size_t(i) * 3], 1);
    tree->Balance();
    return tree;
}

void TreeBuild(benchmark::State& state) {
    // The returned tree is a temporary that dies at the end of the statement, so its destruction
    // is timed as well.
    for (auto _ : state) benchmark::DoNotOptimize(Build());
}

void TreeQueries(benchmark::State& state) {
    auto tree = Build();
    const std::vector<float>& q = Cloud(kQueries, 1);
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < kQueries; ++i) sum += tree->FindNearest(&q[size_t(i) * 3], nullptr);
        benchmark::DoNotOptimize(sum);
    }
}

// The brute-force scan over 1000 of the queries; multiply by 1000 for the
// same work as TreeQueries.
void BruteForceThousandth(benchmark::State& state) {
    const std::vector<float>& p = Cloud(kPoints, 2);
    const std::vector<float>& q = Cloud(kQueries, 1);
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < kQueries / 1000; ++i) {
            const float* x = &q[size_t(i) * 3];
            float best = 3.4e38f;
            int at = -1;
            for (int j = 0; j < kPoints; ++j) {
                const float* y = &p[size_t(j) * 3];
                const float dx = x[0] - y[0], dy = x[1] - y[1], dz = x[2] - y[2];
                // The squared distance orders the points just as the distance would, without a
                // square root. With coordinates from -1 to 1 it stays at 12 or below, so the first
                // point always replaces the starting value of best.
                const float d = dx * dx + dy * dy + dz * dz;
                // The strict comparison keeps the lowest index when two points are equally near.
                if (d < best) best = d, at = j;
            }
            sum += at;
        }
        benchmark::DoNotOptimize(sum);
    }
}

#ifdef QUIL_HAVE_NANOFLANN
// The points as nanoflann reads them.
struct CloudAdaptor {
    // Borrowed, not owned: the vector is one of Cloud's static sets and so outlives the adaptor.
    const std::vector<float>* p;
    size_t kdtree_get_point_count() const { return p->size() / 3; }
    float kdtree_get_pt(size_t i, size_t d) const { return (*p)[i * 3 + d]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        // False tells nanoflann that no bounding box is at hand, so it works one out from the
        // points.
        return false;
    }
};
using NanoTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, CloudAdaptor>, CloudAdaptor, 3>;

void NanoflannBuild(benchmark::State& state) {
    CloudAdaptor cloud{&Cloud(kPoints, 2)};
    for (auto _ : state) {
        NanoTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        benchmark::DoNotOptimize(&tree);
    }
}

void NanoflannQueries(benchmark::State& state) {
    CloudAdaptor cloud{&Cloud(kPoints, 2)};
    NanoTree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const std::vector<float>& q = Cloud(kQueries, 1);
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < kQueries; ++i) {
            uint32_t at = 0;
            float d = 0;
            // One neighbour is asked for, so a single index and a single distance are room enough
            // for the answer.
            tree.knnSearch(&q[size_t(i) * 3], 1, &at, &d);
            sum += at;
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(NanoflannBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(NanoflannQueries)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

BENCHMARK(TreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(TreeQueries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BruteForceThousandth)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
