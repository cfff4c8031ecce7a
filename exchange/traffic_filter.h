// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/traffic_log.h"

#include <cstdint>
#include <limits>

// Which rows of the traffic log are shown and searched: by direction and by length; and of a
// log of frames, only those found bad, which the frames' marks tell (Accepts leaves that to the
// caller).
struct TrafficFilter {
    bool received = true;
    bool sent = true;
    std::uint64_t minLength = 0;
    std::uint64_t maxLength = std::numeric_limits<std::uint64_t>::max();
    bool badOnly = false;

    bool Accepts(const TrafficLog::Row& row) const {
        return (row.direction == TrafficDirection::Received ? received : sent) &&
               row.length >= minLength && row.length <= maxLength;
    }
    bool operator==(const TrafficFilter&) const = default;
};
