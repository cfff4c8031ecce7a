// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/receive_rate.h"

namespace {
constexpr std::int64_t WindowMs = 1000;
}

void ReceiveRate::Add(std::int64_t ms, std::uint64_t bytes) {
    if (!m_samples.empty() && bytes < m_samples.back().second)
        m_samples.clear();
    m_samples.emplace_back(ms, bytes);
    // The oldest look kept is the newest one at least a window back, so that the rate spans a
    // whole window once there is one.
    while (m_samples.size() > 2 && ms - m_samples[1].first >= WindowMs)
        m_samples.pop_front();
}

double ReceiveRate::BytesPerSecond() const {
    if (m_samples.size() < 2)
        return 0;
    const auto& [firstMs, firstBytes] = m_samples.front();
    const auto& [lastMs, lastBytes] = m_samples.back();
    if (lastMs <= firstMs)
        return 0;
    return static_cast<double>(lastBytes - firstBytes) * 1000.0 /
           static_cast<double>(lastMs - firstMs);
}
