// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A set of answer rules and what they found. Rules are checked in order; of the enabled rules
// that match, the first answers. A rule matches when its pattern does and the frame's checksum
// meets its expectation.
//
// Two ways in:
// - frames (framing on): a rule matches a frame from its first byte to its last;
// - a stream fed block by block (framing off): matches are found as they end, across blocks,
//   with a look-back of the longest pattern's longest match (at most MaxPatternBytes). All rules
//   are matched in one pass. Matches do not overlap: after a hit, the next match begins after
//   its last byte. The match that ends first wins, even when another rule's match began
//   earlier and would end later: that one is dropped. Of the rules whose matches end at the
//   same byte, the first in order whose checksum meets its expectation wins; each rule's match
//   there is its longest, and its checksum is that of those bytes. When none meets it, nothing
//   is taken and the search goes on with the next byte.
//
// Each rule keeps a count of its hits; a rule that fires once stops after its first hit until
// the counts are reset. One set serves one direction on one thread.

#include "exchange/answer/answer_rule.h"
#include "exchange/pattern_set_matcher.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline constexpr std::size_t MaxAnswerRules = 1000;
// The most bytes all patterns of a set may match together, which bounds the matcher's state.
inline constexpr std::size_t MaxRuleSetPatternBytes = 131072;

// Why the rules cannot make one set (too many, their patterns too long together), or empty.
std::string RuleSetProblem(std::span<const AnswerRule> rules);

struct AnswerHit {
    std::size_t rule; // its index in the set
    std::vector<std::uint8_t> matched;
    std::size_t end;                   // offset just after the match's last byte in the block
    std::optional<bool> checksumRight; // when the rule names a checksum
    std::optional<AnswerBuild> answer; // the bytes to send, or why there are none; nothing
                                       // when the rule sends no answer
    int delayMs = 0;
    AnswerActions actions;
};

class AnswerRules {
public:
    AnswerRules() : AnswerRules(std::vector<AnswerRule>{}) {}
    // Rules within the bounds (RuleSetProblem empty); others throw std::invalid_argument.
    explicit AnswerRules(std::vector<AnswerRule> rules);

    const std::vector<AnswerRule>& Rules() const { return m_rules; }
    std::size_t LookBack() const { return m_matcher.LookBack(); }

    std::uint64_t Hits(std::size_t rule) const { return m_hits[rule]; }
    // A rule that fires once and has fired.
    bool IsSpent(std::size_t rule) const;
    void SetEnabled(std::size_t rule, bool enabled);
    // Every count to 0, and once rules ready again.
    void ResetCounts();
    // Forgets the stream's bytes, as at a new start (the port opened again, framing changed).
    void ResetStream() { m_matcher.Reset(); }

    // The hit of a whole frame, counted, or nothing when no rule answers it.
    std::optional<AnswerHit> AnswerFrame(std::span<const std::uint8_t> frame);
    // The hits of the stream's next block, counted, in the order they end.
    std::vector<AnswerHit> AnswerStream(std::span<const std::uint8_t> block);

    // Which rule would answer this frame now, and with what, without counting it and without
    // touching the stream.
    std::optional<AnswerHit> Try(std::span<const std::uint8_t> frame) const;

private:
    AnswerHit MakeHit(std::size_t rule, std::vector<std::uint8_t> matched, std::size_t end,
                      std::optional<bool> checksumRight) const;
    void Count(const AnswerHit& hit);
    void UpdateActive(std::size_t rule);

    std::vector<AnswerRule> m_rules;
    std::vector<std::uint64_t> m_hits;
    PatternSetMatcher m_matcher;
};
