// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/block_timing.h"

#include "exchange/wall_clock.h"

#include <cstdio>

namespace {

std::string Bytes(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

} // namespace

std::string DescribeGap(std::int64_t us) {
    char text[48];
    if (us < 10'000'000)
        std::snprintf(text, sizeof text, "%lld.%03lld ms", static_cast<long long>(us / 1000),
                      static_cast<long long>(us % 1000));
    else
        std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(us) / 1e6);
    return text;
}

std::string DescribeBlock(const BlockStamp& block, const std::optional<BlockStamp>& previous,
                          int utcOffsetSeconds) {
    std::string text = "Block " + std::to_string(block.number) + " · " + Bytes(block.length) +
                       " · " + TimeOfDay(block.wallUs, utcOffsetSeconds);
    // A replayed file edited by hand may go back in time: such a gap is left out.
    if (previous && previous->number < block.number && block.monotonicUs >= previous->monotonicUs)
        text += " · " + DescribeGap(block.monotonicUs - previous->monotonicUs) + " after block " +
                std::to_string(previous->number);
    return text;
}

std::string DescribeTraffic(std::uint64_t bytesReceived, std::uint64_t bytesSent) {
    return "Since the port opened: " + Bytes(bytesReceived) + " received · " + Bytes(bytesSent) +
           " sent";
}
