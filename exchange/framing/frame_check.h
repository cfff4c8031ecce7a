// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a frame's check and its decoder say about it, for the traffic log's Decoded column. The
// checks and decoders are pure functions of a frame's bytes, which come from the line: any bytes
// at all are read safely.

#include "exchange/checksums.h"
#include "exchange/framing/hex_text.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

enum class Verdict {
    NotApplicable, // nothing to check: too short, not this protocol, no checksum sent
    Ok,
    Bad,
};

struct FrameDecoding {
    Verdict verdict = Verdict::NotApplicable;
    std::string text; // UTF-8: "01 Read holding registers 0000 ×2 · CRC ok"
};

// The frame ends with a checksum of the bytes before it, in the given byte order: "CRC ok",
// "CRC bad: 12 34, expected 56 78" (the received bytes as they came, the expected ones in the
// same order); "Sum" for the 8-bit sums, "XOR" for the XOR. A frame no longer than the checksum
// is not applicable. A protocol's own name for its check may stand in for the word ("LRC").
FrameDecoding CheckTrailingChecksum(std::span<const std::uint8_t> frame, Checksum checksum,
                                    ByteOrder order, std::string_view name = {});
// CheckTrailingChecksum's verdict alone, without its text: for every frame as it comes.
Verdict TrailingChecksumVerdict(std::span<const std::uint8_t> frame, Checksum checksum,
                                ByteOrder order);
