// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Several answer patterns matched together in one pass over the bytes. Each pattern has its
// Shift-And bits in one shared state; a byte advances only the patterns that are partway
// through a match and those whose first item takes that byte, so that a set of patterns that
// begin with a fixed byte (an address, a command letter) costs little more per byte than one.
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

    // The most bytes kept from earlier blocks: the longest pattern's longest match.
    std::size_t LookBack() const { return m_lookBack; }

    // A pattern set aside neither matches nor keeps any state until it takes part again.
    void SetActive(std::size_t pattern, bool active);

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
        std::size_t first; // the first and last bit of a run's optional bytes
        std::size_t last;
    };
    // A pattern's bits: bit 0 is its start, bit p that the bytes so far match its first p
    // positions, bit MaxBytes() a match. They take whole words of their own, from offset.
    struct Slot {
        std::size_t offset;
        std::size_t words;
        std::size_t endBit;
        std::vector<RunBits> runs;
    };
    // Advances a pattern's bits over a byte; whether it is partway through a match now.
    bool Step(std::size_t pattern, Word* bits, std::uint8_t byte, bool start) const;
    void Close(const Slot& slot, Word* bits) const;
    void Restart(std::size_t pattern);
    void Keep(std::span<const std::uint8_t> bytes);

    std::vector<AnswerPattern> m_patterns;
    std::vector<Slot> m_slots;
    std::vector<bool> m_active;
    std::size_t m_lookBack = 0;
    std::vector<std::vector<Word>>
        m_accepts; // per distinct byte of the patterns, and one for others
    std::uint16_t m_acceptsOf[256];
    std::vector<std::uint32_t> m_firstTakes[256]; // the patterns whose first item takes the byte
    std::vector<Word> m_state;
    std::vector<std::size_t> m_live;   // the patterns partway through a match
    std::vector<std::uint64_t> m_seen; // per pattern: the last byte count it was stepped at
    std::uint64_t m_bytes = 0;
    std::vector<std::size_t> m_next;     // scratch: the live patterns after a byte
    std::vector<std::size_t> m_ending;   // scratch: the patterns that end at a byte
    std::vector<std::uint8_t> m_history; // the bytes since the last match taken
};
