// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Wall-clock times as microseconds since 1970 UTC, shown in local time.

#include <cstdint>
#include <string>

// The local time's offset from UTC at that moment, in seconds.
int LocalUtcOffsetSeconds(std::int64_t wallUs);

// "2026-12-12T18:03:04.123456+08:00": the time at utcOffsetSeconds from UTC, with the offset.
std::string IsoWallClock(std::int64_t wallUs, int utcOffsetSeconds);

// "18:03:04.123456": the time of day at utcOffsetSeconds from UTC.
std::string TimeOfDay(std::int64_t wallUs, int utcOffsetSeconds);
