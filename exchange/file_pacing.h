// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// How much of a file to hand the port at each turn. The port's write queue is kept holding what
// the line sends in AheadUs, and no more: Cancel then stops the file within about that time, and
// the queue stays far within its bound. The line's pace is measured as the file goes, not taken
// from the baud rate, which a pseudo-terminal or a USB adapter need not keep to.
class FilePacing {
public:
    // Kept queued before the line's pace is known, and at the least.
    static constexpr std::size_t LeastAhead = 1024;
    static constexpr std::int64_t AheadUs = 100'000;

    // A file of `total` bytes, started at startUs on the monotonic clock, of which at most
    // mostAhead bytes are queued at once.
    FilePacing(std::uint64_t total, std::int64_t startUs, std::size_t mostAhead);

    // At nowUs the port holds `queuedInPort` bytes not yet sent (the file's last ones, and any
    // other send's): how many more of the file to queue now.
    std::size_t Room(std::int64_t nowUs, std::size_t queuedInPort);
    // That many more of the file were queued.
    void Queued(std::size_t bytes) { m_queued += bytes; }
    // The file ended before its size (it shrank): what was queued is all of it.
    void Ended() { m_total = m_queued; }

    std::uint64_t Total() const { return m_total; }
    std::uint64_t QueuedBytes() const { return m_queued; }
    // The file's bytes that have left the queue, as the last Room() saw it.
    std::uint64_t Sent() const { return m_sent; }
    // The line's pace over the file so far, 0 until a byte has left.
    double BytesPerSecond() const;
    // Seconds until the rest has left at that pace; negative while the pace is unknown.
    double SecondsLeft() const;
    bool AllQueued() const { return m_queued >= m_total; }
    bool AllSent() const { return m_sent >= m_total; }

private:
    std::uint64_t m_total;
    std::int64_t m_startUs;
    std::size_t m_mostAhead;
    std::uint64_t m_queued = 0;
    std::uint64_t m_sent = 0;
    std::int64_t m_elapsedUs = 0; // at the last Room()
};
