// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/receive_rate.h"

#include <algorithm>

void ReceiveRate::Add(std::int64_t ms, std::uint64_t bytes) {
    if (m_started && bytes < m_last.bytes)
        m_arrivals.clear();
    if (m_started && bytes > m_last.bytes)
        m_arrivals.push_back({ms, bytes});
    m_last = {ms, bytes};
    m_started = true;
    while (m_arrivals.size() > 2 && m_arrivals.back().ms - m_arrivals.front().ms > MaxWindowMs)
        m_arrivals.pop_front();
}

double ReceiveRate::BytesPerSecond() const {
    const auto count = static_cast<std::ptrdiff_t>(m_arrivals.size());
    if (count < 2)
        return 0;
    const Look& last = m_arrivals.back();
    // The newest arrival that lies at least a second and several gaps before the last one.
    std::ptrdiff_t first = count - 1 - MinBlockGaps;
    while (first > 0 && last.ms - m_arrivals[first].ms < MinWindowMs)
        --first;
    first = std::max<std::ptrdiff_t>(first, 0);
    const Look& start = m_arrivals[first];
    const std::int64_t span = last.ms - start.ms;
    if (span <= 0)
        return 0;
    const std::int64_t usualGap = span / (count - 1 - first);
    const std::int64_t sinceLast = m_last.ms - last.ms;
    if (sinceLast >= std::max(MinWindowMs, 2 * usualGap))
        return 0;
    // While the next block is not yet overdue the window ends at the last one; after that it
    // stretches to now.
    const std::int64_t window = std::max(span, m_last.ms - start.ms - usualGap);
    return static_cast<double>(last.bytes - start.bytes) * 1000.0 / static_cast<double>(window);
}
