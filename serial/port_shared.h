// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal: state the component shares with its read and write threads. Every field is either
// atomic or written only while no thread runs.

#include "serial/comm_settings.h"
#include "serial/port_link.h"
#include "serial/port_message_channel.h"
#include "serial/receive_filter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace serial_detail {

// Timeouts the main thread changes while the threads read them at the start of each operation.
class SharedTimeouts {
public:
    SharedTimeouts() { Store(CommTimeouts{}); }
    void Store(const CommTimeouts& t);
    CommTimeouts Load() const;

private:
    std::atomic<uint32_t> m_values[5];
};

// Bounds the received bytes handed to the main thread and not yet handled. The read thread
// takes before it posts; the main thread gives back after the handler returns and wakes a read
// thread that waits for room.
class ReceiveBudget {
public:
    explicit ReceiveBudget(size_t limit) : m_limit(limit) {}

    // Main thread, while no read thread runs: the eventfd that wakes a waiting read thread.
    void SetWakeFd(int fd) { m_wakeFd = fd; }
    // Read thread.
    void Take(size_t bytes) { m_inFlight.fetch_add(bytes, std::memory_order_relaxed); }
    void Untake(size_t bytes) { m_inFlight.fetch_sub(bytes, std::memory_order_relaxed); }
    // Read thread: returns at once while there is room; otherwise waits until there is, or
    // returns false when `stopFd` is signalled first (or the wait fails).
    bool WaitForRoom(int stopFd);
    // Main thread.
    void Give(size_t bytes);
    size_t InFlight() const { return m_inFlight.load(std::memory_order_relaxed); }

private:
    std::atomic<size_t> m_inFlight{0};
    int m_wakeFd = -1;
    const size_t m_limit;
};

struct PortShared {
    explicit PortShared(size_t maxBytesInFlight) : budget(maxBytesInFlight) {}
    SharedTimeouts timeouts;
    std::atomic<uint32_t> receiveOptions{0}; // ReceiveOptions::Pack()
    ReceiveBudget budget;
    // Bytes the write thread has written to the driver; set to 0 while no thread runs.
    std::atomic<uint64_t> bytesSent{0};
    // The main thread wants the bytes of each read as they come, besides the blocks.
    std::atomic<bool> tapArrivals{false};
};

// What the component hands each of its threads: the port's link, the stop signal, the channel to
// the main thread and the shared state. The component owns them all, and they outlive the threads.
struct ThreadLinks {
    PortLink& link;
    int stopSignal;
    PortMessageChannel& messages;
    PortShared& shared;
    uint32_t session; // which opening of the port the threads serve

    // Tells the main thread that the device failed or went away; the message names the session,
    // so that one from a port since closed and opened again is not taken for the new one. The
    // post's own failure is not examined: the thread ends either way.
    void PostHangup() const { messages.Post(PortMessage{NOTICE_HANGUP, 0, session, nullptr, {}}); }
};

} // namespace serial_detail
