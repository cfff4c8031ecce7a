// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic log's cost: appending a received block (one byte and a full 2048-byte block), and
// a search of a log of a million rows for a sequence that spans blocks, as the log window runs
// it when the user presses Enter in its search box.

#include "exchange/traffic_log.h"
#include "exchange/traffic_search.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

void AppendBlock(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0)), 0x55);
    TrafficLog log;
    std::uint64_t number = 0;
    for (auto _ : state) {
        ++number;
        log.Append({TrafficDirection::Received, number, 0, 0, bytes});
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.counters["rows kept"] = static_cast<double>(log.Size());
}
BENCHMARK(AppendBlock)->Arg(1)->Arg(64)->Arg(2048);

// A million rows of 1 to 64 random bytes, searched whole for a three-byte sequence.
void SearchMillionRows(benchmark::State& state) {
    TrafficLog log(256 * 1024 * 1024); // room for all of them
    std::mt19937 random(5);
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t n = 1; n <= 1'000'000; ++n) {
        bytes.resize(1 + random() % 64);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(random());
        log.Append({n % 10 ? TrafficDirection::Received : TrafficDirection::Sent, n, 0, 0, bytes});
    }
    std::size_t found = 0;
    for (auto _ : state) {
        TrafficSearch search;
        search.Start({0x55, 0xAA, 0x01}, {});
        search.Update(log);
        found = search.Matches().size();
    }
    state.counters["rows"] = static_cast<double>(log.Size());
    state.counters["matches"] = static_cast<double>(found);
}
BENCHMARK(SearchMillionRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
