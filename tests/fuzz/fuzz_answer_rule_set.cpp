// SPDX-License-Identifier: GPL-3.0-or-later
// An answer rules file as a user may write it, and bytes from the line it is matched against:
// ParseAnswerRulesFile on any text, FormatAnswerRulesFile read back, and AnswerRules on frames
// (Try, AnswerFrame) and on a stream cut into blocks anywhere (AnswerStream). The hits are
// checked against a reading of their own: a frame goes to the first enabled rule, not spent,
// whose pattern matches it whole (AnswerPattern::Matches) and whose checksum meets its
// expectation; in a stream, at each byte, the first such rule that has a match ending there
// since the last hit, within its longest, taking its earliest start. A refused file names a
// line of the file and a character of that line, and gives no rule.
//
// Input: the file's text; then, optionally, a NUL byte, a byte giving the block length and the
// stream.

#include "exchange/answer/answer_rules.h"
#include "exchange/answer/answer_rules_file.h"
#include "tests/fuzz/fuzz_check.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::span<const std::uint8_t>;

// The hit of a rule, as "rule:start-end".
std::string Described(std::size_t rule, std::size_t start, std::size_t end) {
    return std::to_string(rule) + ":" + std::to_string(start) + "-" + std::to_string(end) + " ";
}

struct Reference {
    const std::vector<AnswerRule>& rules;
    std::vector<std::size_t> hits = std::vector<std::size_t>(rules.size(), 0);

    bool Ready(std::size_t rule) const {
        const AnswerRuleText& text = rules[rule].Text();
        return text.enabled && !(text.actions.once && hits[rule] > 0);
    }
    bool Answers(std::size_t rule, Bytes frame) const {
        return Ready(rule) && rules[rule].Pattern().Matches(frame) &&
               rules[rule].Meets(rules[rule].ChecksumRight(frame));
    }
    std::optional<std::size_t> Frame(Bytes frame) const {
        for (std::size_t rule = 0; rule < rules.size(); ++rule)
            if (Answers(rule, frame))
                return rule;
        return std::nullopt;
    }
    std::string Stream(Bytes stream) {
        std::string found;
        std::size_t floor = 0;
        for (std::size_t end = 1; end <= stream.size(); ++end) {
            for (std::size_t rule = 0; rule < rules.size(); ++rule) {
                if (!Ready(rule))
                    continue;
                const std::size_t longest = rules[rule].Pattern().MaxBytes();
                std::size_t start = std::max(floor, end - std::min(end, longest));
                while (start < end &&
                       !rules[rule].Pattern().Matches(stream.subspan(start, end - start)))
                    ++start;
                if (start == end || !rules[rule].Meets(rules[rule].ChecksumRight(
                                        stream.subspan(start, end - start))))
                    continue;
                found += Described(rule, start, end);
                ++hits[rule];
                floor = end;
                break;
            }
        }
        return found;
    }
};

std::string StreamHits(AnswerRules& set, Bytes stream, std::size_t blockLength) {
    std::string found;
    for (std::size_t begin = 0; begin < stream.size(); begin += blockLength) {
        const Bytes block = stream.subspan(begin, std::min(blockLength, stream.size() - begin));
        for (const AnswerHit& hit : set.AnswerStream(block)) {
            const std::size_t end = begin + hit.end;
            const std::size_t start = end - hit.matched.size();
            if (!std::equal(hit.matched.begin(), hit.matched.end(),
                            stream.begin() + static_cast<std::ptrdiff_t>(start)))
                FuzzFailure("a hit's bytes are the stream's",
                            HexInput(stream.data(), stream.size()));
            found += Described(hit.rule, start, end);
        }
    }
    return found;
}

void CheckRefusal(const RulesFileParse& parse, std::string_view text, const QString& input) {
    Expect(parse.rules.empty(), "a refused file gives no rule", input);
    Expect(!parse.problem->problem.reason.empty(), "a refusal says why", input);
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    Expect(parse.problem->line <= lines + 1, "a refusal names a line of the file", input);
    if (parse.problem->line == 0)
        return;
    std::size_t start = 0;
    for (std::size_t line = 1; line < parse.problem->line; ++line)
        start = text.find('\n', start) + 1;
    const std::string_view line = text.substr(start, text.find('\n', start) - start);
    std::size_t characters = 0;
    for (const char c : line)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    Expect(parse.problem->problem.position <= characters + 1,
           "a refusal names a character of its line", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t fileEnd = std::min(input.find('\0'), size);
    const std::string_view text = input.substr(0, fileEnd);
    const QString fileInput = Utf8Input(data, fileEnd);

    const RulesFileParse parse = ParseAnswerRulesFile(text);
    if (parse.problem) {
        CheckRefusal(parse, text, fileInput);
        return 0;
    }
    const std::string written = FormatAnswerRulesFile(parse.rules);
    const RulesFileParse again = ParseAnswerRulesFile(written);
    if (again.problem)
        FuzzFailure("its written form is read back", fileInput, again.problem->Message());
    Expect(again.rules.size() == parse.rules.size(), "read back, as many rules", fileInput);
    for (std::size_t i = 0; i < parse.rules.size(); ++i)
        Expect(again.rules[i].Text() == parse.rules[i].Text(), "read back, the same rule",
               fileInput);
    ExpectSame(FormatAnswerRulesFile(again.rules), written, "written again, the same text",
               fileInput);

    if (fileEnd + 2 > size || parse.rules.size() > 8)
        return 0;
    const std::size_t blockLength = data[fileEnd + 1] % 64 + 1;
    const Bytes stream(data + fileEnd + 2, std::min<std::size_t>(size - fileEnd - 2, 96));

    AnswerRules set(parse.rules);
    Reference frames{parse.rules};
    const std::optional<AnswerHit> tried = set.Try(stream);
    const std::optional<std::size_t> expected = frames.Frame(stream);
    Expect((tried ? std::optional(tried->rule) : std::nullopt) == expected,
           "a frame goes to the rule the reference finds", fileInput);
    if (tried)
        Expect(set.AnswerFrame(stream)->rule == tried->rule && set.Hits(tried->rule) == 1,
               "a frame answered as tried, and counted", fileInput);

    set.ResetCounts();
    const std::string whole = StreamHits(set, stream, stream.size() + 1);
    set.ResetCounts();
    set.ResetStream();
    const std::string cut = StreamHits(set, stream, blockLength);
    if (cut != whole)
        FuzzFailure("the same hits however the stream is cut", fileInput,
                    "cut:   " + cut + "\nwhole: " + whole);
    Reference reference{parse.rules};
    const std::string referenceHits = reference.Stream(stream);
    if (whole != referenceHits)
        FuzzFailure("the stream's hits as the reference finds them", fileInput,
                    "actual:   " + whole + "\nexpected: " + referenceHits);
    return 0;
}
