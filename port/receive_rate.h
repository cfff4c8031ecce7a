// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

// The receive rate over about the last second, from the count of received bytes looked at now
// and then.
class ReceiveRate {
public:
    // The count at a time in milliseconds (of any steady clock). A count lower than the last
    // one starts the measure again: the port was opened anew.
    void Add(std::int64_t ms, std::uint64_t bytes);
    // 0 until two looks lie apart.
    double BytesPerSecond() const;

private:
    std::deque<std::pair<std::int64_t, std::uint64_t>> m_samples; // oldest first
};
