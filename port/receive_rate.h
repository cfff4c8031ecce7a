// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>

// The receive rate, from the count of received bytes looked at now and then (ten times a second
// by the port status window). Bytes come in blocks, up to 2048 at a time, so the rate is taken
// between the arrivals of blocks, over at least a second and several blocks: a steady stream
// reads its own rate whether it brings many blocks a second or one every few seconds (a window
// of one second read 1.9 KB/s, or nothing, for 1.28 KB/s in blocks of 2048 bytes). Once the
// next block is overdue the rate falls, and it is 0 when no block has come for a second and
// for twice the usual gap between blocks.
class ReceiveRate {
public:
    static constexpr std::int64_t MinWindowMs = 1000;
    static constexpr std::int64_t MaxWindowMs = 10000;
    static constexpr int MinBlockGaps = 4;

    // The count at a time in milliseconds (of any steady clock). A count lower than the last one
    // starts the measure again: the port was opened anew.
    void Add(std::int64_t ms, std::uint64_t bytes);
    // As of the last look. 0 until two blocks have come.
    double BytesPerSecond() const;

private:
    struct Look {
        std::int64_t ms;
        std::uint64_t bytes;
    };
    std::deque<Look> m_arrivals; // the looks at which the count had grown, oldest first
    Look m_last{0, 0};
    bool m_started = false;
};
