// SPDX-License-Identifier: GPL-3.0-or-later
// The capture-line reader, which reads files from disk that anyone may have edited: ParseCaptureLine
// on any bytes. A line it takes is checked field by field against a reading of its own here (the
// direction, the length, every hexadecimal pair), written again by FormatCaptureLine and read back
// to the same record, and described as the area's tooltip would; a line it refuses must say why,
// unless it is a comment or empty.

#include "exchange/block_timing.h"
#include "exchange/capture_format.h"
#include "tests/fuzz/fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t tab; (tab = line.find('\t')) != std::string_view::npos && fields.size() < 4;) {
        fields.push_back(line.substr(0, tab));
        line = line.substr(tab + 1);
    }
    fields.push_back(line);
    return fields;
}

QString Input(std::string_view line) {
    return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

void CheckFields(std::string_view line, const CaptureRecord& record) {
    const QString input = Input(line);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::vector<std::string_view> fields = SplitTabs(line);
    Expect(fields.size() == 5, "a record has five fields", input);
    const bool rx = fields[2] == "RX";
    Expect(rx || fields[2] == "TX", "direction field", input);
    Expect(rx == (record.direction == CaptureDirection::Received), "direction", input);
    ExpectSame(std::to_string(std::strtoull(std::string(fields[3]).c_str(), nullptr, 10)),
               std::to_string(record.bytes.size()), "length", input);
    Expect(!record.bytes.empty() && record.bytes.size() <= MaxLineBytes,
           "length bounds", input);
    const std::string_view pairs = fields[4];
    Expect(pairs.size() == 3 * record.bytes.size() - 1, "pairs field size", input);
    for (std::size_t i = 0; i < record.bytes.size(); ++i) {
        const std::string pair(pairs.substr(3 * i, 2));
        char* end = nullptr;
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        Expect(end == pair.c_str() + 2 && pair[0] != '+' && pair[0] != '-' && pair[0] != ' ',
               "a hexadecimal pair", input);
        Expect(value == record.bytes[i], "byte value", input);
        Expect(i + 1 == record.bytes.size() || pairs[3 * i + 2] == ' ', "pair separator", input);
    }
    Expect(record.sinceStartUs >= 0, "seconds since the start", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    CaptureRecord record;
    std::string problem;
    if (!ParseCaptureLine(line, record, problem)) {
        std::string_view trimmed = line;
        if (!trimmed.empty() && trimmed.back() == '\r')
            trimmed.remove_suffix(1);
        Expect(problem.empty() == (trimmed.empty() || trimmed.front() == '#'),
               "a refused line says why, unless it is a comment", Input(line));
        return 0;
    }
    CheckFields(line, record);
    for (const int offset : {0, 14 * 3600, -(9 * 3600 + 30 * 60)}) {
        const std::string written = FormatCaptureLine(record, offset);
        CaptureRecord again;
        Expect(ParseCaptureLine(written, again, problem) && again == record,
               "written and read back", Input(written));
    }
    const BlockStamp stamp{1, record.bytes.size(), record.wallUs, record.sinceStartUs};
    Expect(DescribeBlock(stamp, BlockStamp{}, 0).starts_with("Block 1 · "), "tooltip text",
           Input(line));
    return 0;
}
