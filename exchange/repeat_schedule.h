// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

// When the sends of a repeat start: the n-th send (from 0) at first + n × period on the
// monotonic clock, so that a late turn of the event loop delays one send and not all that come
// after it. A send that is due more than a period late is not made up for: its time is skipped,
// and the sends keep to their schedule.
class RepeatSchedule {
public:
    // Periods from 1 ms to an hour.
    static constexpr std::int64_t ShortestPeriodMs = 1;
    static constexpr std::int64_t LongestPeriodMs = 3'600'000;

    // Starts at firstUs (the first send's time, microseconds on the monotonic clock); `times`
    // sends, or until stopped when there is none.
    RepeatSchedule(std::int64_t firstUs, std::int64_t periodMs, std::optional<std::uint64_t> times);

    // A send was made at nowUs: the next one's time is set.
    void Sent(std::int64_t nowUs);
    // The time the next send is due, microseconds on the monotonic clock.
    std::int64_t NextUs() const { return m_firstUs + m_slot * m_periodUs; }
    // Microseconds from nowUs until the next send, 0 when it is due.
    std::int64_t WaitUs(std::int64_t nowUs) const;
    std::uint64_t Done() const { return m_done; }
    bool Finished() const { return m_times && m_done >= *m_times; }

private:
    std::int64_t m_firstUs;
    std::int64_t m_periodUs;
    std::optional<std::uint64_t> m_times;
    std::uint64_t m_done = 0;
    std::int64_t m_slot = 0; // the slot of the next send
};
