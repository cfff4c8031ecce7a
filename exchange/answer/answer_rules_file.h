// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The answer rules file: a text a user can write by hand and keep beside their firmware.
//
//   tessavane-answer-rules 1
//   # Modbus slave 1: two holding registers
//   rule read registers 0 and 1
//       match    01 03 00 00 00 02 ?? ??
//       checksum right CRC-16/MODBUS
//       answer   $0 03 04 12 34 56 78 [CRC-16/MODBUS]
//       delay    5 ms
//       mark
//
// The first line names the format and its version. A line "rule NAME" begins a rule (the name
// may be empty); the lines after it, up to the next rule, say what the rule does:
//
//   match PATTERN              the pattern (see answer_pattern.h); every rule has one
//   checksum EXPECT NAME       EXPECT is right, wrong or either; NAME as the send tools and the
//                              answers name checksums
//   answer ANSWER              what is sent (see answer_template.h)
//   delay N [ms]               milliseconds, 0 to MaxAnswerDelayMs
//   mark, stop-capture, once   the actions
//   disabled                   the rule is kept but does not answer
//
// Blanks around words are free; blank lines and lines beginning with # are skipped (a # later
// in a line belongs to it); lines may end in CR LF. A file is read whole or not at all.

#include "exchange/answer/answer_rule.h"
#include "exchange/pattern_text.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view AnswerRulesFileHeader = "tessavane-answer-rules 1";
inline constexpr std::size_t MaxAnswerRulesFileBytes = 1 << 20;

// Where a file is wrong and why: the line from 1 (0 for the file as a whole) and, within the
// line, the character as TextProblem counts it (0 for the line as a whole).
struct RulesFileProblem {
    std::size_t line = 0;
    TextProblem problem;
    // "line 7, at character 12: "0G" is not a hexadecimal pair"; "line 3: the rule has no ..."
    std::string Message() const;
    bool operator==(const RulesFileProblem&) const = default;
};

// The rules of a file, or its first fault and no rules at all.
struct RulesFileParse {
    std::vector<AnswerRule> rules;
    std::optional<RulesFileProblem> problem;
};
RulesFileParse ParseAnswerRulesFile(std::string_view text);

// The file's text for these rules; read back, it gives the same rule texts.
std::string FormatAnswerRulesFile(std::span<const AnswerRule> rules);

// Reads a regular file of at most MaxAnswerRulesFileBytes and parses it; a file that cannot be
// read gives a problem of line 0 with the system's reason.
RulesFileParse ReadAnswerRulesFile(const std::string& path);
