// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the send tools add to each send: a line ending to characters, a checksum to
// hexadecimal pairs.

#include "exchange/checksums.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

enum class LineEnding { None, Cr, Lf, CrLf };

struct LineEndingChoice {
    std::string_view caption;
    LineEnding ending;
    std::string_view bytes;
};
inline constexpr std::array<LineEndingChoice, 4> LineEndingChoices = {{
    {"None", LineEnding::None, ""},
    {"CR", LineEnding::Cr, "\r"},
    {"LF", LineEnding::Lf, "\n"},
    {"CR LF", LineEnding::CrLf, "\r\n"},
}};

struct FrameAdditions {
    LineEnding ending = LineEnding::None; // appended to characters
    std::optional<Checksum> checksum;     // appended to hexadecimal pairs, over the pairs' bytes
    bool operator==(const FrameAdditions&) const = default;
};

// A send as it goes out: the bytes of the text, then what the tools added.
struct SendFrame {
    std::vector<std::uint8_t> text;
    std::vector<std::uint8_t> added;
    std::vector<std::uint8_t> Bytes() const;
};

// The frame for the bytes of a text read in the display base: characters (characterForm) take
// the line ending, hexadecimal pairs the checksum.
SendFrame ComposeFrame(std::vector<std::uint8_t> text, bool characterForm,
                       const FrameAdditions& additions);
