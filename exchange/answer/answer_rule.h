// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One answer rule: what to look for in the received bytes, what the frame's checksum must be,
// what to answer, after how long, and what else to do. A rule is written as texts (as a window's
// fields and the rules file hold them) and read into a rule that is ready to match.

#include "exchange/answer_pattern.h"
#include "exchange/answer_template.h"
#include "exchange/frame_checksum.h"
#include "exchange/pattern_text.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

inline constexpr int MaxAnswerDelayMs = 60000;
inline constexpr std::size_t MaxRuleNameBytes = 200;

// What the checksum at the end of a received frame must be for the rule to match.
enum class ChecksumExpectation { Right, Wrong, Either };

struct AnswerActions {
    bool mark = false;        // mark the frame's row in the traffic log
    bool stopCapture = false; // stop the capture after this frame
    bool once = false;        // answer once, then no more until the counts are reset
    bool operator==(const AnswerActions&) const = default;
};

// A rule as the user writes it. Texts are single lines; an empty checksum means none is
// checked, an empty answer that nothing is sent.
struct AnswerRuleText {
    std::string name;
    bool enabled = true;
    std::string pattern;
    std::string checksum; // a checksum's name (see FrameChecksum::Named)
    ChecksumExpectation expect = ChecksumExpectation::Right;
    std::string answer;
    int delayMs = 0;
    AnswerActions actions;
    bool operator==(const AnswerRuleText&) const = default;
};

class AnswerRule {
public:
    // The texts as read: blanks around them dropped, the expectation Right when no checksum is
    // named.
    const AnswerRuleText& Text() const { return m_text; }
    const AnswerPattern& Pattern() const { return m_pattern; }
    const std::optional<FrameChecksum>& Checksum() const { return m_checksum; }
    const std::optional<AnswerTemplate>& Answer() const { return m_answer; }
    void SetEnabled(bool enabled) { m_text.enabled = enabled; }

    // Whether the frame ends in the right checksum of the bytes before it; nothing when the rule
    // names no checksum. A frame no longer than the checksum carries a wrong one.
    std::optional<bool> ChecksumRight(std::span<const std::uint8_t> frame) const;
    // Whether a frame with that checksum verdict meets the rule's expectation.
    bool Meets(std::optional<bool> checksumRight) const;

private:
    friend struct AnswerRuleParse ParseAnswerRule(AnswerRuleText text);
    AnswerRule(AnswerRuleText text, AnswerPattern pattern, std::optional<FrameChecksum> checksum,
               std::optional<AnswerTemplate> answer)
        : m_text(std::move(text)), m_pattern(std::move(pattern)), m_checksum(std::move(checksum)),
          m_answer(std::move(answer)) {}

    AnswerRuleText m_text;
    AnswerPattern m_pattern;
    std::optional<FrameChecksum> m_checksum;
    std::optional<AnswerTemplate> m_answer;
};

// The field of a rule a fault is in.
enum class RuleField { Name, Pattern, Checksum, Answer, Delay };

// A rule, or which field is wrong and how; the problem's position counts within the field's
// text as read (without the blanks around it).
struct AnswerRuleParse {
    std::optional<AnswerRule> rule;
    RuleField field = RuleField::Pattern;
    TextProblem problem;
};
AnswerRuleParse ParseAnswerRule(AnswerRuleText text);
