// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The patterns that answer rules look for in received bytes. A pattern is written as
//
//   01 03 ?? ?? * "OK\r\n"
//
//   HH      a byte as two hexadecimal digits; pairs may be written together ("0103") or apart
//   ??      any one byte
//   *       a run of any bytes, 0 to 256 of them (a Modbus RTU frame's size)
//   *N      a run of any bytes, 0 to N of them (N decimal, 1 to MaxPatternBytes)
//   "text"  the bytes of the text as written (UTF-8), with the escapes \r \n \t \0 \xHH \\ \"
//
// with spaces, tabs or nothing between the items. A pattern matches at least one byte and at
// most MaxPatternBytes, so that a stream needs no longer look-back than that.

#include "exchange/pattern_text.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::size_t MaxPatternBytes = 4096;
inline constexpr std::size_t DefaultRunBytes = 256;

struct PatternItem {
    enum class Kind { Byte, AnyByte, Run };
    Kind kind = Kind::Byte;
    std::uint8_t byte = 0;  // for Byte
    std::size_t maxRun = 0; // for Run: 0 to maxRun bytes
    bool operator==(const PatternItem&) const = default;
};

class PatternSetMatcher;

class AnswerPattern {
public:
    // The items must match at least one byte and at most MaxPatternBytes (ParseAnswerPattern
    // checks that); other items throw std::invalid_argument.
    explicit AnswerPattern(std::vector<PatternItem> items);

    const std::vector<PatternItem>& Items() const { return m_items; }
    std::size_t MinBytes() const { return m_minBytes; }
    std::size_t MaxBytes() const { return m_maxBytes; }

    // Whether the whole frame matches, from its first byte to its last.
    bool Matches(std::span<const std::uint8_t> frame) const;

    // Where the earliest match ending at the window's end begins, or nothing when none ends
    // there. Used to find a stream match's first byte.
    std::optional<std::size_t> EarliestStartEndingAt(std::span<const std::uint8_t> window) const;

private:
    std::vector<PatternItem> m_items;
    std::size_t m_minBytes = 0;
    std::size_t m_maxBytes = 0;
};

// A pattern, or what is wrong with the text and where.
struct PatternParse {
    std::optional<AnswerPattern> pattern;
    TextProblem problem;
};
PatternParse ParseAnswerPattern(std::string_view text);

// Finds a pattern's matches in a stream fed block by block, as they end. A match may begin in
// an earlier block: the matcher keeps the last MaxBytes() bytes. Matches do not overlap: after
// one, the next begins after its end. Of the matches ending at a byte, the longest is taken.
class PatternStreamMatcher {
public:
    explicit PatternStreamMatcher(AnswerPattern pattern);
    ~PatternStreamMatcher();

    struct Match {
        std::size_t end; // offset in the block just after the match's last byte
        std::vector<std::uint8_t> bytes;
        bool operator==(const Match&) const = default;
    };
    std::vector<Match> Feed(std::span<const std::uint8_t> block);

    // Forgets the bytes seen so far, as at a new start.
    void Reset();

private:
    std::unique_ptr<PatternSetMatcher> m_set;
};
