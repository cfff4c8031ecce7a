// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal: time for the threads' waits, which poll() takes in whole milliseconds.

#include <chrono>
#include <climits>

namespace serial_detail {

using Clock = std::chrono::steady_clock;

// Milliseconds from now until `deadline`, rounded up so that a wake-up never comes early; 0 once
// it has passed, and at most INT_MAX.
inline int MillisecondsUntil(Clock::time_point deadline, Clock::time_point now) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(deadline - now).count();
    if (us <= 0)
        return 0;
    const auto ms = (us + 999) / 1000;
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

} // namespace serial_detail
