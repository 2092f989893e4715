#pragma once
// Side-by-side figures: a case of the program records its time per item
// under a name, and a peer library's case run after it in the same program
// prints the ratio of the two as its "ours/peer" counter (below 1: the
// program is faster).

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

namespace bench_support {

inline std::map<std::string, double>& RecordedSeconds() {
    static std::map<std::string, double> seconds;
    return seconds;
}

// Wall-clock seconds of what runs between Start and Stop, summed over the
// iterations of a case.
class SectionClock {
public:
    void Start() { start_ = std::chrono::steady_clock::now(); }
    void Stop() { total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    double Total() const { return total_; }

private:
    std::chrono::steady_clock::time_point start_;
    double total_ = 0;
};

// The program's case: seconds per item under `name`, and as a counter.
inline void RecordOurs(benchmark::State& state, const std::string& name, double seconds, double items) {
    if (items <= 0) return;
    RecordedSeconds()[name] = seconds / items;
    state.counters["us_per_item"] = 1e6 * seconds / items;
}

// A peer's case: its seconds per item, and the ratio to the program's case
// of that name when that ran first.
inline void ComparePeer(benchmark::State& state, const std::string& name, double seconds, double items) {
    if (items <= 0) return;
    const double peer = seconds / items;
    state.counters["us_per_item"] = 1e6 * peer;
    auto it = RecordedSeconds().find(name);
    if (it != RecordedSeconds().end() && peer > 0) state.counters["ours/peer"] = it->second / peer;
}

}  // namespace bench_support
