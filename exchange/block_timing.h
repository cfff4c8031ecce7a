// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the Receive Data Area's tooltip says about the block it shows.

#include <cstdint>
#include <optional>
#include <string>

// A block as it arrived: its number (the first since the port opened is 1), its length, and
// when its read completed, in microseconds since 1970 and on the monotonic clock.
struct BlockStamp {
    std::uint64_t number = 0;
    std::size_t length = 0;
    std::int64_t wallUs = 0;
    std::int64_t monotonicUs = 0;
};

// "Block 1234 · 2048 bytes · 18:03:04.123456 · 1.204 ms after block 1233": the wall-clock time
// at utcOffsetSeconds from UTC, and the time since the previous block when there was one.
std::string DescribeBlock(const BlockStamp& block, const std::optional<BlockStamp>& previous,
                          int utcOffsetSeconds);

// "1.204 ms": a gap to the microsecond below 10 s, "12.345 s" above.
std::string DescribeGap(std::int64_t us);

// "Since the port opened: 123456 bytes received · 78 bytes sent".
std::string DescribeTraffic(std::uint64_t bytesReceived, std::uint64_t bytesSent);
