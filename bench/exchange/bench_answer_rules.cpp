// SPDX-License-Identifier: GPL-3.0-or-later
// Answer rules on the receive path: 100 rules for a Modbus RTU slave bank (ten slaves, ten
// functions each, each checking its CRC-16/MODBUS and building its answer; in the second bank
// three functions of ten have a variable-length part, whose every possible end is checked) against
// 4 MiB of random bytes with a valid request every few hundred bytes, in blocks of 1 to 2048 bytes
// as reads deliver them. Stream mode feeds the blocks (all rules matched in one pass); frame mode
// feeds frames of 4 to 16 bytes, as a framer would cut them. Each prints the bytes per second,
// beside the same loop with no rules: the fastest line the window takes is 1.2 MB/s.

#include "exchange/answer/answer_rules.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t StreamBytes = 4 << 20;

AnswerRule Rule(const std::string& pattern, const std::string& answer) {
    AnswerRuleText text;
    text.pattern = pattern;
    text.checksum = "CRC-16/MODBUS";
    text.answer = answer;
    return *ParseAnswerRule(text).rule;
}

// Ten functions for each slave; with variable, three of them take a variable-length part.
std::vector<AnswerRule> ModbusBank(std::size_t count, bool variable) {
    const int functions[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0F, 0x10, 0x17, 0x2B};
    std::vector<AnswerRule> rules;
    for (std::size_t i = 0; rules.size() < count; ++i) {
        char head[8];
        std::snprintf(head, sizeof head, "%02X %02X ", unsigned(i / 10 % 247 + 1),
                      unsigned(functions[i % 10]));
        const bool longer = variable && functions[i % 10] >= 0x0F;
        rules.push_back(
            Rule(head + std::string(longer ? "?? ?? ?? ?? ?? *246 ?? ??" : "?? ?? ?? ?? ?? ??"),
                 "$0 $1 02 $2..3 [CRC-16/MODBUS]"));
    }
    return rules;
}

// Random bytes with a request for slave 1 to 10, CRC and all, every 64 to 511 bytes.
std::vector<std::uint8_t> Traffic() {
    std::mt19937 random(38);
    std::vector<std::uint8_t> stream;
    const FrameChecksum crc = *FrameChecksum::Named("CRC-16/MODBUS");
    while (stream.size() < StreamBytes) {
        for (std::size_t noise = 64 + random() % 448; noise > 0; --noise)
            stream.push_back(std::uint8_t(random()));
        std::vector<std::uint8_t> request{
            std::uint8_t(1 + random() % 10), 0x03, 0x00, 0x00, 0x00, 0x02};
        const std::vector<std::uint8_t> check = crc.Appended(request);
        request.insert(request.end(), check.begin(), check.end());
        stream.insert(stream.end(), request.begin(), request.end());
    }
    stream.resize(StreamBytes);
    return stream;
}

// The stream cut into pieces of min to max bytes.
std::vector<std::span<const std::uint8_t>> Cut(const std::vector<std::uint8_t>& stream,
                                               std::size_t min, std::size_t max) {
    std::mt19937 random(37);
    std::vector<std::span<const std::uint8_t>> pieces;
    for (std::size_t from = 0; from < stream.size();) {
        const std::size_t length = std::min(min + random() % (max - min + 1), stream.size() - from);
        pieces.push_back(std::span(stream).subspan(from, length));
        from += length;
    }
    return pieces;
}

void Stream(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = Traffic();
    const auto blocks = Cut(stream, 1, 2048);
    AnswerRules rules(ModbusBank(std::size_t(state.range(0)), state.range(1) != 0));
    std::size_t hits = 0;
    for (auto _ : state) {
        rules.ResetStream();
        for (const auto block : blocks)
            hits += rules.AnswerStream(block).size();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * stream.size()));
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.counters["look-back"] = double(rules.LookBack());
}
// Arguments: the number of rules; whether some take a variable-length part.
BENCHMARK(Stream)->Args({0, 0})->Args({100, 0})->Args({100, 1})->Args({1000, 1})->Unit(
    benchmark::kMillisecond);

void Frames(benchmark::State& state) {
    const std::vector<std::uint8_t> stream = Traffic();
    const auto frames = Cut(stream, 4, 16);
    AnswerRules rules(ModbusBank(std::size_t(state.range(0)), state.range(1) != 0));
    std::size_t hits = 0;
    for (auto _ : state)
        for (const auto frame : frames)
            hits += rules.AnswerFrame(frame).has_value();
    state.SetBytesProcessed(std::int64_t(state.iterations() * stream.size()));
    state.counters["frames"] = double(frames.size());
    state.counters["hits"] = double(hits) / double(state.iterations());
}
BENCHMARK(Frames)->Args({0, 0})->Args({100, 0})->Args({100, 1})->Args({1000, 1})->Unit(
    benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
