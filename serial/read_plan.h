// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal: when a read of one block is complete, by the read timeouts. A read returns when its
// buffer is full, or as the timeouts say:
// - interval only (the default 100, 0, 0): once bytes have come and then `interval` ms pass
//   without another;
// - a total (multiplier x block size + constant): that long after the read began, with what
//   came, possibly nothing; together with an interval, whichever comes first;
// - MAXDWORD, 0, 0: at once with what is there, possibly nothing;
// - MAXDWORD, MAXDWORD, constant (0 < constant < MAXDWORD): as soon as anything is there, or
//   empty after `constant` ms;
// - all 0: only when the buffer is full.

#include "serial/comm_settings.h"
#include "serial/deadline.h"

#include <cstddef>
#include <optional>

namespace serial_detail {

struct ReadPlan {
    bool completeOnFirstBytes = false;                 // complete as soon as the read holds any
    std::optional<std::chrono::milliseconds> total;    // from the start of the read
    std::optional<std::chrono::milliseconds> interval; // after the latest byte, once one came
    bool operator==(const ReadPlan&) const = default;
};

ReadPlan PlanRead(const CommTimeouts& timeouts, std::size_t blockSize);

// How long a read that began at `start`, holds `count` bytes and had its latest byte at
// `lastByte` waits now for more: -1 without limit, 0 when it is complete.
int MillisecondsToWait(const ReadPlan& plan, Clock::time_point start, Clock::time_point lastByte,
                       std::size_t count, Clock::time_point now);

} // namespace serial_detail
