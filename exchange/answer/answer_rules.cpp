// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/answer/answer_rules.h"

#include <stdexcept>

namespace {

// Checked before the matcher is built, whose state grows with the patterns.
std::vector<AnswerPattern> PatternsOf(const std::vector<AnswerRule>& rules) {
    // RuleSetProblem takes a span, which the vector converts to, so the file reader and this
    // constructor hold a set to the same bounds; any problem becomes std::invalid_argument.
    if (const std::string problem = RuleSetProblem(rules); !problem.empty())
        throw std::invalid_argument(problem);
    std::vector<AnswerPattern> patterns;
    patterns.reserve(rules.size());
    // Pattern i is rule i's, so every index the matcher reports can be used directly in m_rules
    // and m_hits.
    for (const AnswerRule& rule : rules)
        patterns.push_back(rule.Pattern());
    return patterns;
}

} // namespace

std::string RuleSetProblem(std::span<const AnswerRule> rules) {
    if (rules.size() > MaxAnswerRules)
        return "more than " + std::to_string(MaxAnswerRules) + " rules";
    // Bytes are summed over each pattern's longest match. For example, 40 rules that can each
    // match 4096 bytes give 163840, which is over 131072 and is refused.
    std::size_t bytes = 0;
    for (const AnswerRule& rule : rules)
        bytes += rule.Pattern().MaxBytes();
    if (bytes > MaxRuleSetPatternBytes)
        return "the patterns together match more than " + std::to_string(MaxRuleSetPatternBytes) +
               " bytes";
    return {};
}

// PatternsOf reads m_rules after the move, which works only because m_rules is declared before
// m_hits and m_matcher and so is initialised first.
AnswerRules::AnswerRules(std::vector<AnswerRule> rules)
    : m_rules(std::move(rules)), m_hits(m_rules.size(), 0), m_matcher(PatternsOf(m_rules)) {
    for (std::size_t rule = 0; rule < m_rules.size(); ++rule)
        UpdateActive(rule);
}

bool AnswerRules::IsSpent(std::size_t rule) const {
    // A rule without once is never spent, however many hits it has.
    return m_rules[rule].Text().actions.once && m_hits[rule] > 0;
}

void AnswerRules::UpdateActive(std::size_t rule) {
    // The matcher's flag is recomputed from both conditions each time, so enabling a spent once
    // rule leaves it inactive until ResetCounts.
    m_matcher.SetActive(rule, m_rules[rule].Text().enabled && !IsSpent(rule));
}

void AnswerRules::SetEnabled(std::size_t rule, bool enabled) {
    m_rules[rule].SetEnabled(enabled);
    UpdateActive(rule);
}

void AnswerRules::ResetCounts() {
    std::fill(m_hits.begin(), m_hits.end(), 0);
    for (std::size_t rule = 0; rule < m_rules.size(); ++rule)
        UpdateActive(rule);
}

AnswerHit AnswerRules::MakeHit(std::size_t rule, std::vector<std::uint8_t> matched, std::size_t end,
                               std::optional<bool> checksumRight) const {
    const AnswerRule& chosen = m_rules[rule];
    // The answer starts empty and is filled only when the rule has one.
    AnswerHit hit{rule,
                  std::move(matched),
                  end,
                  checksumRight,
                  std::nullopt,
                  chosen.Text().delayMs,
                  chosen.Text().actions};
    if (chosen.Answer())
        hit.answer = chosen.Answer()->Build(hit.matched);
    return hit;
}

void AnswerRules::Count(const AnswerHit& hit) {
    // Updating straight after the increment makes a once rule inactive as soon as its first hit is
    // counted.
    ++m_hits[hit.rule];
    UpdateActive(hit.rule);
}

std::optional<AnswerHit> AnswerRules::Try(std::span<const std::uint8_t> frame) const {
    // A match whose checksum outcome the rule's Meets rejects falls through to the next rule; the
    // first accepted one wins, with end set to the whole frame's size.
    for (const std::size_t rule : m_matcher.WholeMatches(frame)) {
        const std::optional<bool> right = m_rules[rule].ChecksumRight(frame);
        if (m_rules[rule].Meets(right))
            return MakeHit(rule, {frame.begin(), frame.end()}, frame.size(), right);
    }
    return std::nullopt;
}

std::optional<AnswerHit> AnswerRules::AnswerFrame(std::span<const std::uint8_t> frame) {
    std::optional<AnswerHit> hit = Try(frame);
    if (hit)
        Count(*hit);
    return hit;
}

std::vector<AnswerHit> AnswerRules::AnswerStream(std::span<const std::uint8_t> block) {
    std::vector<AnswerHit> hits;
    // The callback returns true when it took a hit and false when no rule ending here met its
    // checksum expectation.
    m_matcher.Feed(block, [&](const PatternSetMatcher::Ending& ending) {
        for (const std::size_t rule : ending.patterns) {
            std::vector<std::uint8_t> matched = m_matcher.MatchIn(rule, ending.window);
            const std::optional<bool> right = m_rules[rule].ChecksumRight(matched);
            if (!m_rules[rule].Meets(right))
                continue;
            hits.push_back(MakeHit(rule, std::move(matched), ending.end, right));
            // Counting inside the callback, not after Feed returns, updates the rule's active flag
            // before Feed goes on with the block's later bytes.
            Count(hits.back());
            return true;
        }
        return false;
    });
    return hits;
}
