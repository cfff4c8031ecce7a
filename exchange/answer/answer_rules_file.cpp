// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/answer/answer_rules_file.h"

#include "exchange/answer/answer_rules.h"
#include "exchange/file_source.h"

#include <array>

namespace {

// Only spaces and tabs count as blanks; any other character belongs to a word or value.
constexpr std::string_view Blanks = " \t";
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

struct Expectation {
    std::string_view word;
    ChecksumExpectation expect;
};
// The same table serves parsing and formatting, so each expectation has one word both ways.
constexpr std::array<Expectation, 3> Expectations{{{"right", ChecksumExpectation::Right},
                                                   {"wrong", ChecksumExpectation::Wrong},
                                                   {"either", ChecksumExpectation::Either}}};

// A line cut into its first word and the rest, with where each begins.
struct LineWords {
    std::string_view word;
    std::string_view value;
    std::size_t wordOffset;
    std::size_t valueOffset;
};

// For example, "  match  01 03  " gives word "match" at 2 and value "01 03" at 9. Trailing blanks
// are cut from the value, and blanks inside it are kept.
LineWords SplitLine(std::string_view line) {
    const std::size_t first = line.find_first_not_of(Blanks);
    // On an all-blank line, word and value are empty and both offsets point at the line's end.
    if (first == std::string_view::npos)
        return {{}, {}, line.size(), line.size()};
    // The min turns npos, for a word or value that runs to the line's end, into the line's size.
    const std::size_t wordEnd = std::min(line.find_first_of(Blanks, first), line.size());
    const std::size_t valueStart = std::min(line.find_first_not_of(Blanks, wordEnd), line.size());
    const std::size_t last = line.find_last_not_of(Blanks);
    // With no value, valueStart passes last and the value is empty.
    const std::string_view value =
        valueStart <= last ? line.substr(valueStart, last - valueStart + 1) : std::string_view();
    return {line.substr(first, wordEnd - first), value, first, valueStart};
}

// Thrown inside the parse and turned into its problem at the parse's edge.
struct FileFault {
    RulesFileProblem problem;
};

// A fault in a line's value: its position in the value becomes one in the line.
[[noreturn]] void FailInLine(std::size_t line, std::string_view text, std::size_t valueOffset,
                             const TextProblem& problem) {
    // Characters are counted, not bytes: UTF-8 continuation bytes (10xxxxxx) are skipped. When 8
    // characters precede the value, its first character, position 1, becomes character 9 of the
    // line.
    std::size_t before = 0;
    for (std::size_t i = 0; i < valueOffset && i < text.size(); ++i)
        before += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Position 0 means the whole line and stays 0 rather than being shifted.
    throw FileFault{
        {line, {problem.position == 0 ? 0 : before + problem.position, problem.reason}}};
}

[[noreturn]] void FailAt(std::size_t line, std::string_view text, std::size_t offset,
                         std::string reason) {
    // Position 1 points the fault at the first character found at the offset.
    FailInLine(line, text, offset, {1, std::move(reason)});
}

// A rule's lines as read so far: its texts, and the line and value of each.
struct RuleBlock {
    struct Source {
        std::size_t line = 0;
        std::string_view text;
        std::size_t valueOffset = 0;
    };
    AnswerRuleText text;
    Source rule, match, checksum, answer, delay;
    // These are the flag words seen so far, kept so a flag given twice is reported.
    std::vector<std::string_view> flags; // the flag words seen
};

// Maps the field that ParseAnswerRule blames back to the line that gave it. Delay, and any value
// the switch does not name, returns the delay line.
const RuleBlock::Source& SourceOf(const RuleBlock& block, RuleField field) {
    switch (field) {
    case RuleField::Name:
        return block.rule;
    case RuleField::Pattern:
        return block.match;
    case RuleField::Checksum:
        return block.checksum;
    case RuleField::Answer:
        return block.answer;
    case RuleField::Delay:
        break;
    }
    return block.delay;
}

void ReadChecksum(RuleBlock& block, std::size_t line, std::string_view text,
                  const LineWords& words) {
    // The value is split again into the expectation word and the checksum name. parts.valueOffset
    // is relative to the value, hence the sum.
    const LineWords parts = SplitLine(words.value);
    for (const Expectation& expectation : Expectations) {
        // An expectation word with no checksum name after it is not accepted.
        if (parts.word == expectation.word && !parts.value.empty()) {
            block.text.expect = expectation.expect;
            block.text.checksum = std::string(parts.value);
            block.checksum = {line, text, words.valueOffset + parts.valueOffset};
            return;
        }
    }
    FailAt(line, text, words.valueOffset, "write right, wrong or either, then the checksum's name");
}

void ReadDelay(RuleBlock& block, std::size_t line, std::string_view text, const LineWords& words) {
    // The reader sees only the value, so its fault positions are relative to it and FailInLine
    // shifts them into the line.
    PatternTextReader reader(words.value);
    try {
        block.text.delayMs =
            static_cast<int>(reader.ReadNumber(0, MaxAnswerDelayMs, "the delay in milliseconds"));
        // After the number, only the value's end, or "ms" followed by the end, is accepted.
        if (!reader.AtEnd() && !(reader.Take("ms") && reader.AtEnd()))
            reader.Fail(reader.Offset(), "only \"ms\" may follow the delay");
    } catch (const TextProblemError& error) {
        FailInLine(line, text, words.valueOffset, error.Problem());
    }
    // The delay line is recorded only after the number was read without fault.
    block.delay = {line, text, words.valueOffset};
}

void ReadFlag(RuleBlock& block, std::size_t line, std::string_view text, const LineWords& words) {
    if (!words.value.empty())
        FailAt(line, text, words.valueOffset,
               "nothing may follow \"" + std::string(words.word) + "\"");
    for (const std::string_view seen : block.flags)
        if (seen == words.word)
            FailAt(line, text, words.wordOffset,
                   "the rule says \"" + std::string(words.word) + "\" twice");
    block.flags.push_back(words.word);
    // ReadRuleLine passes only the four flag words here, so the last branch is reached only for
    // disabled.
    AnswerActions& actions = block.text.actions;
    if (words.word == "mark")
        actions.mark = true;
    else if (words.word == "stop-capture")
        actions.stopCapture = true;
    else if (words.word == "once")
        actions.once = true;
    else
        block.text.enabled = false;
}

// One line inside a rule.
void ReadRuleLine(RuleBlock& block, std::size_t line, std::string_view text,
                  const LineWords& words) {
    // Each field line may appear once per rule; a second one is blamed on its own word.
    const auto single = [&](RuleBlock::Source& source) {
        if (source.line != 0)
            FailAt(line, text, words.wordOffset,
                   "the rule has a second \"" + std::string(words.word) + "\" line");
        source = {line, text, words.valueOffset};
    };
    if (words.word == "match") {
        single(block.match);
        // Only the text is stored here; the pattern is parsed in FinishRule, and a fault found
        // then is placed back on this line through SourceOf.
        block.text.pattern = std::string(words.value);
    } else if (words.word == "answer") {
        single(block.answer);
        block.text.answer = std::string(words.value);
    } else if (words.word == "checksum") {
        single(block.checksum);
        // The duplicate check runs before the value is read, so a second checksum line is reported
        // as a duplicate even when its value is also wrong.
        ReadChecksum(block, line, text, words);
    } else if (words.word == "delay") {
        single(block.delay);
        ReadDelay(block, line, text, words);
    } else if (words.word == "mark" || words.word == "stop-capture" || words.word == "once" ||
               words.word == "disabled") {
        ReadFlag(block, line, text, words);
    } else {
        FailAt(line, text, words.wordOffset,
               "unknown word \"" + std::string(words.word) +
                   "\": a rule's lines are match, checksum, answer, delay, mark, stop-capture, "
                   "once and disabled");
    }
}

void FinishRule(const RuleBlock& block, std::vector<AnswerRule>& rules) {
    // With no match line, the fault is given at the rule line as a whole.
    if (block.match.line == 0)
        throw FileFault{{block.rule.line, {0, "the rule has no \"match\" line"}}};
    AnswerRuleParse parse = ParseAnswerRule(block.text);
    if (!parse.rule) {
        const RuleBlock::Source& source = SourceOf(block, parse.field);
        FailInLine(source.line, source.text, source.valueOffset, parse.problem);
    }
    rules.push_back(std::move(*parse.rule));
    // The bounds are checked after each rule is added, so the fault names the rule that first
    // crosses them, for example the 1001st.
    if (std::string problem = RuleSetProblem(rules); !problem.empty())
        throw FileFault{{block.rule.line, {0, std::move(problem)}}};
}

void CheckHeader(std::string_view line) {
    // Trailing blanks after the header are allowed.
    const std::size_t last = line.find_last_not_of(Blanks);
    const std::string_view header = line.substr(0, last == std::string_view::npos ? 0 : last + 1);
    if (header == AnswerRulesFileHeader)
        return;
    // name is the header up to its first space. A line that starts with it and a space, but is not
    // the full header, is reported as a different version and its rest is quoted.
    const std::string_view name = AnswerRulesFileHeader.substr(0, AnswerRulesFileHeader.find(' '));
    if (header.starts_with(std::string(name) + " "))
        throw FileFault{{1,
                         {0, "this program reads version 1 of the answer rules file, not \"" +
                                 std::string(header.substr(name.size() + 1)) + "\""}}};
    throw FileFault{
        {1, {0, "the first line must be \"" + std::string(AnswerRulesFileHeader) + "\""}}};
}

} // namespace

std::string RulesFileProblem::Message() const {
    std::string where = line == 0 ? std::string() : "line " + std::to_string(line);
    if (problem.position != 0)
        where += (where.empty() ? "" : ", ") + problem.Message();
    else
        where += (where.empty() ? "" : ": ") + problem.reason;
    return where;
}

RulesFileParse ParseAnswerRulesFile(std::string_view text) {
    RulesFileParse parse;
    try {
        if (text.size() > MaxAnswerRulesFileBytes)
            throw FileFault{{0,
                             {0, "the file is larger than " +
                                     std::to_string(MaxAnswerRulesFileBytes) + " bytes"}}};
        if (text.starts_with(Utf8Bom))
            text.remove_prefix(Utf8Bom.size());
        std::optional<RuleBlock> block;
        std::size_t number = 0;
        for (std::size_t start = 0; start <= text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            std::string_view line = text.substr(start, end - start);
            start = end + 1;
            ++number;
            // Dropping one CR makes CR LF files read like LF files.
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            if (number == 1) {
                CheckHeader(line);
                continue;
            }
            const LineWords words = SplitLine(line);
            // A line is a comment only when its first word begins with #.
            if (words.word.empty() || words.word.starts_with('#'))
                continue;
            // A new rule line is what ends the previous rule, so that rule's pattern and set
            // faults are raised here.
            if (words.word == "rule") {
                if (block)
                    FinishRule(*block, parse.rules);
                block.emplace();
                block->rule = {number, line, words.valueOffset};
                block->text.name = std::string(words.value);
            } else if (!block) {
                // A non-rule line before the first rule is a fault.
                FailAt(number, line, words.wordOffset,
                       "\"" + std::string(words.word) +
                           "\" belongs to no rule: begin each rule with a line \"rule NAME\"");
            } else {
                ReadRuleLine(*block, number, line, words);
            }
        }
        // The last rule has no following rule line and is finished here.
        if (block)
            FinishRule(*block, parse.rules);
    } catch (const FileFault& fault) {
        // Rules already read are dropped, so a parse gives either every rule or none.
        parse.rules.clear();
        parse.problem = fault.problem;
    }
    return parse;
}

std::string FormatAnswerRulesFile(std::span<const AnswerRule> rules) {
    std::string file = std::string(AnswerRulesFileHeader) + "\n";
    for (const AnswerRule& rule : rules) {
        const AnswerRuleText& text = rule.Text();
        // An empty name is written as "rule" alone, which SplitLine reads back as an empty value.
        file += "\nrule" + (text.name.empty() ? "" : " " + text.name) + "\n";
        file += "    match " + text.pattern + "\n";
        // A checksum line is written only when a name is set; its expectation word comes from the
        // table.
        if (!text.checksum.empty())
            for (const Expectation& expectation : Expectations)
                if (expectation.expect == text.expect)
                    file += "    checksum " + std::string(expectation.word) + " " + text.checksum +
                            "\n";
        if (!text.answer.empty())
            file += "    answer " + text.answer + "\n";
        // A zero delay writes no line.
        if (text.delayMs != 0)
            file += "    delay " + std::to_string(text.delayMs) + " ms\n";
        if (text.actions.mark)
            file += "    mark\n";
        if (text.actions.stopCapture)
            file += "    stop-capture\n";
        if (text.actions.once)
            file += "    once\n";
        if (!text.enabled)
            file += "    disabled\n";
    }
    return file;
}

RulesFileParse ReadAnswerRulesFile(const std::string& path) {
    // Failures to open or read carry no line or position, only the reason.
    const auto refused = [](std::string reason) {
        return RulesFileParse{{}, RulesFileProblem{0, {0, std::move(reason)}}};
    };
    FileSource file;
    std::string problem;
    if (!file.Open(path, problem))
        return refused(std::move(problem));
    if (file.Size() > MaxAnswerRulesFileBytes)
        return refused("the file is larger than " + std::to_string(MaxAnswerRulesFileBytes) +
                       " bytes");
    std::string text;
    std::vector<std::uint8_t> piece;
    do {
        // Reads ask for at most one byte past the limit. A file that grows after the size check
        // then yields MaxAnswerRulesFileBytes + 1 bytes, and the parse refuses it as too large. An
        // empty piece marks the file's end.
        if (!file.Read(MaxAnswerRulesFileBytes + 1 - text.size(), piece, problem))
            return refused(std::move(problem));
        text.append(piece.begin(), piece.end());
    } while (!piece.empty() && text.size() <= MaxAnswerRulesFileBytes);
    return ParseAnswerRulesFile(text);
}
