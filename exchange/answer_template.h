// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The answers that answer rules send, built from the frame that matched. An answer is written as
//
//   $0 03 04 00 0A 00 0B [CRC-16/MODBUS]
//
//   HH       a byte as two hexadecimal digits; pairs may be written together or apart
//   "text"   the bytes of the text as written (UTF-8), with the escapes \r \n \t \0 \xHH \\ \"
//   $N       the received frame's byte N, counted from 0
//   $N..M    its bytes N to M
//   $N|HH    byte N (or bytes N to M) with the bits of HH set: $1|80 is a Modbus exception's
//            function
//   $*       the whole received frame
//   [NAME]   a checksum of every answer byte before it: one of the send tools' kinds, a CRC
//            catalogue name or a well-known alias; a catalogue CRC goes out low byte first
//            when reflected, else high byte first
//
// with spaces, tabs or nothing between the items.

#include "exchange/frame_checksum.h"
#include "exchange/pattern_text.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The highest frame position an answer may copy.
inline constexpr std::size_t MaxAnswerPosition = 65535;

struct AnswerPart {
    enum class Kind { Bytes, Received, WholeFrame, Checksum };
    Kind kind = Kind::Bytes;
    std::vector<std::uint8_t> bytes;       // for Bytes
    std::size_t first = 0, last = 0;       // for Received: positions, both copied
    std::uint8_t setBits = 0;              // for Received: ORed into each byte copied
    std::optional<FrameChecksum> checksum; // for Checksum
};

// An answer built, or why it cannot be: it copies a byte the frame does not have.
struct AnswerBuild {
    std::vector<std::uint8_t> bytes;
    std::string problem;
};

class AnswerTemplate {
public:
    explicit AnswerTemplate(std::vector<AnswerPart> parts) : m_parts(std::move(parts)) {}
    const std::vector<AnswerPart>& Parts() const { return m_parts; }

    AnswerBuild Build(std::span<const std::uint8_t> frame) const;

private:
    std::vector<AnswerPart> m_parts;
};

struct TemplateParse {
    std::optional<AnswerTemplate> answer;
    TextProblem problem;
};
TemplateParse ParseAnswerTemplate(std::string_view text);
