// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/answer/answer_rule.h"

#include <algorithm>

namespace {

std::string Trimmed(const std::string& text) {
    // Only spaces and tabs count as blanks; a text of blanks alone becomes empty.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Throws at the first control character: a rule's texts are single lines of a file.
void CheckOneLine(const std::string& text) {
    const auto control = std::find_if(text.begin(), text.end(), [](char c) {
        // Tab is allowed. Bytes 0x80 and above pass, so multibyte UTF-8 text is not refused.
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\t') || byte == 0x7F;
    });
    if (control != text.end())
        PatternTextReader(text).Fail(static_cast<std::size_t>(control - text.begin()),
                                     "a control character: in quotes, write it as an escape "
                                     "such as \\n or \\xHH");
}

} // namespace

std::optional<bool> AnswerRule::ChecksumRight(std::span<const std::uint8_t> frame) const {
    if (!m_checksum)
        return std::nullopt;
    const auto size = static_cast<std::size_t>(m_checksum->Size());
    // At least one byte must come before the checksum, so a 2-byte checksum on a 2-byte frame
    // gives false.
    if (frame.size() <= size)
        return false;
    const std::vector<std::uint8_t> expected =
        m_checksum->Appended(frame.first(frame.size() - size));
    // Only the last Size() bytes of the frame are compared with what Appended gives for the bytes
    // before them.
    return std::equal(expected.begin(), expected.end(),
                      frame.end() - static_cast<std::ptrdiff_t>(size));
}

bool AnswerRule::Meets(std::optional<bool> checksumRight) const {
    // A rule that names no checksum is met by every frame.
    if (!checksumRight)
        return true;
    switch (m_text.expect) {
    case ChecksumExpectation::Right:
        return *checksumRight;
    case ChecksumExpectation::Wrong:
        return !*checksumRight;
    case ChecksumExpectation::Either:
        break;
    }
    return true;
}

AnswerRuleParse ParseAnswerRule(AnswerRuleText text) {
    AnswerRuleParse parse;
    text.name = Trimmed(text.name);
    text.pattern = Trimmed(text.pattern);
    text.checksum = Trimmed(text.checksum);
    text.answer = Trimmed(text.answer);
    // With no checksum named, a saved Wrong or Either reads back as Right.
    if (text.checksum.empty())
        text.expect = ChecksumExpectation::Right;
    try {
        // field is set before each step, so a throw reports the step it came from. Steps run name,
        // pattern, checksum, answer, delay, and only the first fault is reported.
        parse.field = RuleField::Name;
        CheckOneLine(text.name);
        // The limit counts bytes, not characters, and the reported position is the byte at the
        // limit.
        if (text.name.size() > MaxRuleNameBytes)
            PatternTextReader(text.name).Fail(MaxRuleNameBytes,
                                              "the name is longer than " +
                                                  std::to_string(MaxRuleNameBytes) + " bytes");
        parse.field = RuleField::Pattern;
        CheckOneLine(text.pattern);
        PatternParse pattern = ParseAnswerPattern(text.pattern);
        if (!pattern.pattern)
            throw TextProblemError(pattern.problem);
        parse.field = RuleField::Checksum;
        CheckOneLine(text.checksum);
        std::optional<FrameChecksum> checksum;
        if (!text.checksum.empty()) {
            checksum = FrameChecksum::Named(text.checksum);
            if (!checksum)
                PatternTextReader(text.checksum)
                    .Fail(0, "unknown checksum \"" + text.checksum + "\"");
        }
        parse.field = RuleField::Answer;
        CheckOneLine(text.answer);
        std::optional<AnswerTemplate> answer;
        if (!text.answer.empty()) {
            TemplateParse built = ParseAnswerTemplate(text.answer);
            if (!built.answer)
                throw TextProblemError(built.problem);
            answer = std::move(built.answer);
        }
        parse.field = RuleField::Delay;
        // For example, -1 and 60001 are refused. The delay has no text, so the position is 0.
        if (text.delayMs < 0 || text.delayMs > MaxAnswerDelayMs)
            throw TextProblemError(
                {0, "the delay must be 0 to " + std::to_string(MaxAnswerDelayMs) + " ms"});
        // The rule keeps the trimmed texts and the adjusted expectation, which Text() then
        // returns.
        parse.rule = AnswerRule(std::move(text), std::move(*pattern.pattern), std::move(checksum),
                                std::move(answer));
    } catch (const TextProblemError& error) {
        // rule stays empty and field names the failing step. Exceptions of other types are not
        // caught here.
        parse.problem = error.Problem();
    }
    return parse;
}
