// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal: the read thread of an open port.

#include "serial/block_size.h"
#include "serial/deadline.h"
#include "serial/port_message_channel.h"
#include "serial/port_shared.h"
#include "serial/receive_filter.h"
#include "serial/serial_device.h"

#include <cstdint>
#include <optional>
#include <thread>

class TReadThread {
public:
    explicit TReadThread(const serial_detail::ThreadLinks& links);
    ~TReadThread();

    // Starts the body; throws std::system_error when no thread can be created.
    void Start();
    // Waits until the body has returned.
    void Join();

private:
    enum class ReadEnd { Complete, Stopped, HangUp, InvalidHandle, Failed };

    void Execute();
    // Reads one block into m_buffer, m_count bytes, under the current timeouts.
    ReadEnd ReadBlock();
    // After a gather that lasted `gathered`: sets the next gather's length from the pace the
    // line kept, up to capMs, or stops gathering while the line is faster than any serial line.
    void AdaptGather(serial_detail::Clock::duration gathered, int capMs);
    // Reads what the driver holds, up to a full block; nothing when the driver is drained.
    std::optional<ReadEnd> ReadWaiting(serial_detail::Clock::time_point& lastByte);
    // Waits up to waitMs (-1: without limit) for the stop signal and, with watchPort, for bytes;
    // looks at the line counters when they are due.
    std::optional<ReadEnd> WaitForBytes(int waitMs, bool watchPort, bool& hangUpSeen);
    bool ForwardData();
    // Hands the bytes just read, from m_buffer[from], to the main thread ahead of their block,
    // when it taps them. A post that fails only drops them: the block still comes.
    void PostArrived(size_t from, size_t count);
    bool CheckLineEvents();

    const serial_detail::ThreadLinks m_links;
    std::thread m_thread;

    uint8_t m_buffer[MaxBlockBytes] = {};
    size_t m_count = 0;
    serial_detail::ReceiveFilter m_filter;
    bool m_hasLineCounters = false;
    LineCounters m_lineCounters;
    serial_detail::Clock::time_point m_nextLineCheck{};
    int m_gatherMs;          // how long bytes gather between reads; 0: read as they come
    bool m_gathered = false; // the last wait let bytes gather
    serial_detail::Clock::time_point m_gatherStart{}; // when that wait began
};
