// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Internal: the write thread of an open port and its request queue.

#include "serial/deadline.h"
#include "serial/notice_channel.h"
#include "serial/port_shared.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/uio.h>
#include <thread>
#include <vector>

class TWriteThread {
public:
    explicit TWriteThread(const serial_detail::ThreadLinks& links);
    ~TWriteThread();

    // Creates the queue's wake-up signal and starts the body. Throws std::system_error when
    // either cannot be had.
    void Start();
    void Join();

    // Any thread: queues a private copy of the bytes. False when the length is 0, no memory can
    // be had, or the thread has ended (its queue is closed).
    bool PostWrite(const uint8_t* bytes, uint16_t length);

    // After Join(): the bytes queued that never went out, because the device failed or the port
    // closed first.
    size_t UnsentBytes() const { return m_unsent; }

private:
    struct Request {
        std::unique_ptr<uint8_t[]> bytes; // length bytes and a 0
        uint16_t length = 0;
    };
    enum class WaitEnd { Ready, Stopped, TimedOut, Failed };

    // Where the writing of a batch stands: the request being written and how much of it went.
    // A request leaves the batch (its bytes released) once it is whole.
    class BatchCursor {
    public:
        explicit BatchCursor(std::vector<Request>& batch);
        bool Done() const { return m_first == m_batch.size(); }
        // Bytes of the current request still to go.
        size_t Remaining() const { return m_batch[m_first].length - m_offset; }
        // Points iov at what is still to go, up to max requests; returns how many entries.
        int Gather(iovec* iov, size_t max) const;
        // Counts written bytes as gone; true when a later request is now the current one.
        bool Advance(size_t written);
        // Gives up the rest of the current request.
        void Skip();
        // Bytes of this and the later requests still to go.
        size_t Unsent() const;

    private:
        std::vector<Request>& m_batch;
        size_t m_first = 0;
        size_t m_offset = 0;
    };

    void Execute();
    // Writes the requests in order, each completely (or until its write timeout runs out with
    // no progress). False ends the thread.
    bool WriteRequests(std::vector<Request>& batch);
    bool WriteAll(BatchCursor& cursor);
    std::optional<serial_detail::Clock::time_point>
    RequestDeadline(const BatchCursor& cursor) const;
    WaitEnd WaitWritable(int timeoutMs);

    const serial_detail::ThreadLinks m_links;
    std::thread m_thread;

    std::mutex m_mutex;
    std::vector<Request> m_queue; // guarded by m_mutex
    bool m_closed = false;        // guarded by m_mutex
    int m_queueSignal = -1;       // raised when a request lands in an empty queue
    size_t m_unsent = 0;          // written by the thread body alone
};
