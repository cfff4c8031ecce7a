// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/file_pacing.h"

#include <algorithm>

FilePacing::FilePacing(std::uint64_t total, std::int64_t startUs, std::size_t mostAhead)
    : m_total(total), m_startUs(startUs), m_mostAhead(std::max(mostAhead, LeastAhead)) {}

std::size_t FilePacing::Room(std::int64_t nowUs, std::size_t queuedInPort) {
    m_elapsedUs = std::max<std::int64_t>(0, nowUs - m_startUs);
    // What the port holds beyond the file's own bytes belongs to other sends.
    m_sent = m_queued - std::min<std::uint64_t>(m_queued, queuedInPort);
    const double ahead = BytesPerSecond() * static_cast<double>(AheadUs) / 1e6;
    const std::size_t target = std::clamp(static_cast<std::size_t>(ahead), LeastAhead, m_mostAhead);
    if (queuedInPort >= target)
        return 0;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(target - queuedInPort, m_total - std::min(m_queued, m_total)));
}

double FilePacing::BytesPerSecond() const {
    if (m_elapsedUs <= 0 || m_sent == 0)
        return 0;
    return static_cast<double>(m_sent) * 1e6 / static_cast<double>(m_elapsedUs);
}

double FilePacing::SecondsLeft() const {
    const double rate = BytesPerSecond();
    if (rate <= 0)
        return -1;
    return static_cast<double>(m_total - std::min(m_sent, m_total)) / rate;
}
