// Number texts as the option and scene files hold them ("%f" of floats of
// every size), read by ctext::ParseFloat side by side with fast_float (where
// installed), std::from_chars and strtof under the "C" locale.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>
#include <vector>

#include "ClassEngine/ctext.h"
#include "bench/side_by_side.h"

#ifdef QUIL_HAVE_FAST_FLOAT
#include <fast_float/fast_float.h>
#endif

namespace {

constexpr size_t kCount = 4096;

const std::vector<std::string>& Texts() {
    static const std::vector<std::string> texts = [] {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> mantissa(-1.0f, 1.0f);
        std::uniform_int_distribution<int> scale(-3, 5);
        std::vector<std::string> out;
        for (size_t i = 0; i < kCount; ++i) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%f", double(mantissa(rng)) * std::pow(10.0, scale(rng)));
            out.push_back(buf);
        }
        return out;
    }();
    return texts;
}

// The texts whose value parse does not give bit for bit as strtof reads
// it under the "C" locale (the reference every reader here is held to).
template <class Parse>
int Mismatches(Parse parse) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    int wrong = 0;
    for (const std::string& t : Texts()) {
        const float want = strtof_l(t.c_str(), nullptr, c), got = parse(t);
        uint32_t a, b;
        std::memcpy(&a, &want, 4);
        std::memcpy(&b, &got, 4);
        if (a != b) {
            if (wrong == 0) std::fprintf(stderr, "\"%s\": %.9g read, %.9g by strtof\n", t.c_str(), double(got), double(want));
            ++wrong;
        }
    }
    return wrong;
}

// `ours` records the program's time per text; a peer prints its ratio to it.
// Every value is first checked against strtof, bit for bit.
template <class Parse>
void Run(benchmark::State& state, Parse parse, bool ours = false) {
    const std::vector<std::string>& texts = Texts();
    if (const int wrong = Mismatches(parse)) {
        state.SkipWithError((std::to_string(wrong) + " of " + std::to_string(texts.size()) +
                             " values differ from strtof's")
                                .c_str());
        return;
    }
    size_t i = 0;
    bench_support::SectionClock clock;
    clock.Start();
    for (auto _ : state) {
        const std::string& t = texts[i++ & (kCount - 1)];
        benchmark::DoNotOptimize(parse(t));
    }
    clock.Stop();
    state.SetItemsProcessed(int64_t(state.iterations()));
    if (ours)
        bench_support::RecordOurs(state, "parse float", clock.Total(), double(state.iterations()));
    else
        bench_support::ComparePeer(state, "parse float", clock.Total(), double(state.iterations()));
}

void BM_ParseFloat_Ours(benchmark::State& state) {
    Run(state, [](const std::string& t) { return ctext::ParseFloat(t.c_str()); }, true);
}

#ifdef QUIL_HAVE_FAST_FLOAT
void BM_ParseFloat_FastFloat(benchmark::State& state) {
    Run(state, [](const std::string& t) {
        float v = 0.0f;
        fast_float::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    });
}
#endif

void BM_ParseFloat_StdFromChars(benchmark::State& state) {
    Run(state, [](const std::string& t) {
        float v = 0.0f;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    });
}

void BM_ParseFloat_StrtofCLocale(benchmark::State& state) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    Run(state, [](const std::string& t) { return strtof_l(t.c_str(), nullptr, c); });
}

}  // namespace

BENCHMARK(BM_ParseFloat_Ours);
#ifdef QUIL_HAVE_FAST_FLOAT
BENCHMARK(BM_ParseFloat_FastFloat);
#endif
BENCHMARK(BM_ParseFloat_StdFromChars);
BENCHMARK(BM_ParseFloat_StrtofCLocale);
