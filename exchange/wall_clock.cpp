// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/wall_clock.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr std::int64_t MicrosecondsPerSecond = 1'000'000;

// Floor division, so that times before 1970 split into seconds and microseconds correctly.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// The calendar fields and the microseconds of a time at an offset from UTC.
std::tm Fields(std::int64_t wallUs, int utcOffsetSeconds, int& micros) {
    const std::int64_t seconds = FloorDiv(wallUs, MicrosecondsPerSecond);
    micros = static_cast<int>(wallUs - seconds * MicrosecondsPerSecond);
    const auto shifted = static_cast<std::time_t>(seconds + utcOffsetSeconds);
    std::tm fields{};
    gmtime_r(&shifted, &fields);
    return fields;
}

} // namespace

int LocalUtcOffsetSeconds(std::int64_t wallUs) {
    const auto seconds = static_cast<std::time_t>(FloorDiv(wallUs, MicrosecondsPerSecond));
    std::tm local{};
    localtime_r(&seconds, &local);
    return static_cast<int>(local.tm_gmtoff);
}

std::string IsoWallClock(std::int64_t wallUs, int utcOffsetSeconds) {
    int micros = 0;
    const std::tm fields = Fields(wallUs, utcOffsetSeconds, micros);
    const int offsetMinutes = (utcOffsetSeconds < 0 ? -utcOffsetSeconds : utcOffsetSeconds) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d%c%02d:%02d",
                  fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                  fields.tm_min, fields.tm_sec, micros, utcOffsetSeconds < 0 ? '-' : '+',
                  offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

std::string TimeOfDay(std::int64_t wallUs, int utcOffsetSeconds) {
    int micros = 0;
    const std::tm fields = Fields(wallUs, utcOffsetSeconds, micros);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06d", fields.tm_hour, fields.tm_min,
                  fields.tm_sec, micros);
    return text;
}
