// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/traffic_search.h"

#include <algorithm>
#include <functional>

void TrafficSearch::Start(std::vector<std::uint8_t> pattern, const TrafficFilter& filter) {
    m_pattern = std::move(pattern);
    m_searcher.emplace(m_pattern.begin(), m_pattern.end());
    m_filter = filter;
    Restart();
}

void TrafficSearch::Restart() {
    m_scanned = 0;
    for (Tail& tail : m_tails)
        tail.Clear();
    m_matches.clear();
    m_stopped = false;
}

void TrafficSearch::Update(const TrafficLog& log) {
    const std::uint64_t first = log.Dropped();
    if (m_pattern.empty())
        return;
    if (log.Clears() != m_clears) {
        m_clears = log.Clears();
        Restart();
    }
    if (m_scanned < first) { // rows went unscanned: a stream cannot run across them
        m_scanned = first;
        for (Tail& tail : m_tails)
            tail.Clear();
    }
    for (; m_scanned < first + log.Size() && !m_stopped; ++m_scanned) {
        const std::size_t index = static_cast<std::size_t>(m_scanned - first);
        const TrafficLog::Row& row = log.At(index);
        if (!m_filter.Accepts(row))
            continue;
        const std::span<const std::uint8_t> bytes = log.Bytes(index);
        ScanRow(m_scanned, row, bytes.data(), bytes.size());
    }
    // Also matches that begin in a dropped row and end in a kept one.
    while (!m_matches.empty() && m_matches.front().row < first)
        m_matches.pop_front();
}

void TrafficSearch::ScanRow(std::uint64_t serial, const TrafficLog::Row& row,
                            const std::uint8_t* bytes, std::size_t length) {
    Tail& tail = m_tails[row.direction == TrafficDirection::Received ? 0 : 1];
    const std::size_t keep = m_pattern.size() - 1;

    // Matches that begin in the bytes before this row and end in it.
    if (!tail.bytes.empty()) {
        m_window.assign(tail.bytes.begin(), tail.bytes.end());
        m_window.insert(m_window.end(), bytes, bytes + std::min(length, keep));
        for (std::size_t at = 0; at < tail.bytes.size() && at + m_pattern.size() <= m_window.size();
             ++at) {
            if (std::equal(m_pattern.begin(), m_pattern.end(), m_window.begin() + at))
                Found(tail.origins[at]);
        }
    }
    // Matches within the row.
    for (const std::uint8_t* at = bytes; !m_stopped;) {
        at = std::search(at, bytes + length, *m_searcher);
        if (at == bytes + length)
            break;
        Found({serial, static_cast<std::size_t>(at - bytes)});
        ++at;
    }

    // The stream's last bytes, for the next row of this direction; a row cut short ends it.
    if (row.kept < row.length) {
        tail.Clear();
        return;
    }
    for (std::size_t i = length > keep ? length - keep : 0; i < length; ++i) {
        tail.bytes.push_back(bytes[i]);
        tail.origins.push_back({serial, i});
    }
    if (tail.bytes.size() > keep) {
        const auto excess = static_cast<std::ptrdiff_t>(tail.bytes.size() - keep);
        tail.bytes.erase(tail.bytes.begin(), tail.bytes.begin() + excess);
        tail.origins.erase(tail.origins.begin(), tail.origins.begin() + excess);
    }
}

// Matches come row by row, but one that began in an earlier row of the other direction's
// stream goes a little back: the list stays in the order of the log.
void TrafficSearch::Found(Match match) {
    auto at = m_matches.end();
    while (at != m_matches.begin() &&
           (std::prev(at)->row > match.row ||
            (std::prev(at)->row == match.row && std::prev(at)->offset > match.offset)))
        --at;
    m_matches.insert(at, match);
    m_stopped = m_matches.size() >= MaxMatches;
}
