// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Several answer patterns matched together in one pass over the bytes: one Shift-And state holds
// every pattern's positions side by side, so that a byte costs one shift and one mask over all
// of them, however many patterns there are.
//
// In a stream, a match ends at the first byte where some active pattern matches the bytes since
// the last match taken (at most that pattern's longest); the caller is told which patterns end
// there, in order, and takes one or none. A match taken starts everything again after its last
// byte: matches never overlap, and a match still growing in another pattern is dropped. One not
// taken leaves the state as it was, and the search goes on with the next byte.
//
// One matcher serves one stream on one thread.

#include "exchange/answer_pattern.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class PatternSetMatcher {
public:
    // Every pattern takes part at first.
    explicit PatternSetMatcher(std::vector<AnswerPattern> patterns);

    const std::vector<AnswerPattern>& Patterns() const { return m_patterns; }
    // The most bytes kept from earlier blocks: the longest pattern's longest match.
    std::size_t LookBack() const { return m_lookBack; }

    // A pattern set aside neither matches nor keeps any state until it takes part again.
    void SetActive(std::size_t pattern, bool active);
    bool IsActive(std::size_t pattern) const { return m_active[pattern]; }

    // The active patterns that match the whole frame, from its first byte to its last, in order.
    std::vector<std::size_t> WholeMatches(std::span<const std::uint8_t> frame) const;

    // Where matches end in a stream: end is the offset in the block just after the last byte,
    // patterns the active ones that end there in order, window the bytes since the last match
    // taken, at most LookBack() of them, ending at the end.
    struct Ending {
        std::size_t end;
        std::span<const std::size_t> patterns;
        std::span<const std::uint8_t> window;
    };
    // Feeds the next block of the stream. At every byte where matches end, take is called and
    // says whether the caller took one of them.
    void Feed(std::span<const std::uint8_t> block, const std::function<bool(const Ending&)>& take);

    // The longest match of a pattern that ends at the window's end: its bytes.
    std::vector<std::uint8_t> MatchIn(std::size_t pattern,
                                      std::span<const std::uint8_t> window) const;

    // Forgets the bytes seen so far, as at a new start.
    void Reset();

private:
    using Word = std::uint64_t;
    struct RunBits {
        std::size_t first; // the first and last state of a run's optional bytes
        std::size_t last;
    };
    void CollectRuns();
    void Close(std::vector<Word>& state) const;
    bool AnyEnds(const std::vector<Word>& state) const;
    void Keep(std::span<const std::uint8_t> bytes);

    std::vector<AnswerPattern> m_patterns;
    std::vector<bool> m_active;
    std::size_t m_lookBack = 0;
    // Pattern k's bits run from its start bit m_base[k] (set before every byte when it is
    // active) through one bit per byte of its longest match; its last bit set means a match.
    std::vector<std::size_t> m_base;
    std::vector<Word> m_starts;
    std::vector<Word> m_ends;
    std::vector<std::vector<Word>>
        m_accepts; // per distinct byte of the patterns, and one for others
    std::uint16_t m_acceptsOf[256];
    std::vector<RunBits> m_runs; // of the active patterns
    std::vector<Word> m_state;
    std::vector<std::size_t> m_ending;   // scratch: the patterns that end at a byte
    std::vector<std::uint8_t> m_history; // the bytes since the last match taken
};
