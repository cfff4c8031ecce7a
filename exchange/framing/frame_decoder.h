// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the traffic log's Decoded column says of a frame: the decoder of the framing's protocol
// (Modbus RTU, Modbus ASCII, NMEA 0183), or else the trailing checksum the user chose (over the
// decoded payload for SLIP and COBS), followed by what the framer found: a cut at the bound, a
// frame broken off, bytes outside any frame, a broken encoding. Any of those makes the frame bad.

#include "exchange/framing/frame_check.h"
#include "exchange/framing/framer.h"

#include <optional>

struct TrailingCheck {
    Checksum checksum;
    ByteOrder order;
    bool operator==(const TrailingCheck&) const = default;
};

FrameDecoding DecodeFrame(const Framing& chosen, const Frame& frame,
                          std::optional<TrailingCheck> check = std::nullopt);

// DecodeFrame's verdict; without its text where a check alone decides it.
Verdict FrameVerdict(const Framing& chosen, const Frame& frame,
                     std::optional<TrailingCheck> check = std::nullopt);
