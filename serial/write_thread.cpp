// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/write_thread.h"

#include "serial/serial_device.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <poll.h>
#include <system_error>
#include <unistd.h>

using namespace serial_detail;

namespace {

// Requests gathered into one writev(); bytes still go out in request order.
constexpr size_t MaxGather = 64;

} // namespace

TWriteThread::BatchCursor::BatchCursor(std::vector<Request>& batch) : m_batch(batch) {}

int TWriteThread::BatchCursor::Gather(iovec* iov, size_t max) const {
    size_t count = 0;
    for (size_t i = m_first; i < m_batch.size() && count < max; ++i, ++count) {
        const size_t skip = i == m_first ? m_offset : 0;
        iov[count].iov_base = m_batch[i].bytes.get() + skip;
        iov[count].iov_len = m_batch[i].length - skip;
    }
    return static_cast<int>(count);
}

bool TWriteThread::BatchCursor::Advance(size_t written) {
    const size_t firstBefore = m_first;
    while (written > 0) {
        const size_t rest = Remaining();
        if (written < rest) {
            m_offset += written;
            break;
        }
        written -= rest;
        Skip();
    }
    return m_first != firstBefore;
}

size_t TWriteThread::BatchCursor::Unsent() const {
    size_t unsent = 0;
    for (size_t i = m_first; i < m_batch.size(); ++i)
        unsent += m_batch[i].length - (i == m_first ? m_offset : 0);
    return unsent;
}

void TWriteThread::BatchCursor::Skip() {
    m_batch[m_first].bytes.reset();
    ++m_first;
    m_offset = 0;
}

TWriteThread::TWriteThread(const ThreadLinks& links) : m_links(links) {}

TWriteThread::~TWriteThread() {
    Join();
    CloseSignal(m_queueSignal);
}

void TWriteThread::Start() {
    m_queueSignal = CreateSignal();
    if (m_queueSignal < 0)
        throw std::system_error(errno, std::generic_category(), "eventfd");
    m_thread = std::thread([this] { Execute(); });
}

void TWriteThread::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

bool TWriteThread::PostWrite(const uint8_t* bytes, uint16_t length) {
    if (length == 0)
        return false;
    Request request;
    request.bytes.reset(new (std::nothrow) uint8_t[size_t(length) + 1]);
    if (!request.bytes)
        return false;
    std::memcpy(request.bytes.get(), bytes, length);
    request.bytes[length] = 0;
    request.length = length;

    bool wasEmpty;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return false;
        wasEmpty = m_queue.empty();
        m_queue.push_back(std::move(request));
    }
    // The thread takes the whole queue each time it wakes, so only the first request after it
    // emptied the queue needs to wake it.
    if (wasEmpty)
        RaiseSignal(m_queueSignal);
    return true;
}

void TWriteThread::Execute() {
    RaiseThreadPriority(1);
    bool sendNoticePending = true;
    std::vector<Request> batch;
    for (;;) {
        batch.clear();
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_queue);
        }
        if (batch.empty()) {
            if (sendNoticePending &&
                !m_links.notices.Post(Notice{NOTICE_TX_EMPTY, 0, 0, nullptr, {}})) {
                m_links.PostHangup();
                break;
            }
            sendNoticePending = false;
            pollfd fds[2] = {{m_links.stopSignal, POLLIN, 0}, {m_queueSignal, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                m_links.PostHangup();
                break;
            }
            if (fds[0].revents != 0)
                break;
            ClearSignal(m_queueSignal);
            continue;
        }
        if (IsSignalled(m_links.stopSignal)) {
            m_unsent += BatchCursor(batch).Unsent();
            break;
        }
        if (!WriteRequests(batch))
            break;
        sendNoticePending = true;
    }
    {
        // Requests that arrive from now on are refused; queued ones are dropped unwritten.
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_unsent += BatchCursor(m_queue).Unsent();
        m_queue.clear();
    }
    PurgeDevice(m_links.portHandle, false, true);
}

bool TWriteThread::WriteRequests(std::vector<Request>& batch) {
    BatchCursor cursor(batch);
    const bool written = WriteAll(cursor);
    if (!written)
        m_unsent += cursor.Unsent();
    return written;
}

bool TWriteThread::WriteAll(BatchCursor& cursor) {
    std::optional<Clock::time_point> deadline = RequestDeadline(cursor);
    bool progressed = false; // bytes of the current request went out since its deadline was set
    while (!cursor.Done()) {
        iovec iov[MaxGather];
        const ssize_t written = ::writev(m_links.portHandle, iov, cursor.Gather(iov, MaxGather));
        if (written > 0) {
            m_links.shared.bytesSent.fetch_add(static_cast<uint64_t>(written),
                                               std::memory_order_relaxed);
            const bool nextRequest = cursor.Advance(static_cast<size_t>(written));
            if (nextRequest)
                deadline = RequestDeadline(cursor);
            progressed = !nextRequest;
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EBADF)
            return false;
        if (written < 0 && errno != EAGAIN) {
            m_links.PostHangup();
            return false;
        }

        switch (WaitWritable(deadline ? MillisecondsUntil(*deadline, Clock::now()) : -1)) {
        case WaitEnd::Ready:
            break;
        case WaitEnd::Stopped:
            return false;
        case WaitEnd::Failed:
            m_links.PostHangup();
            return false;
        case WaitEnd::TimedOut:
            // The line took nothing of this request in its time: give up the rest of it.
            if (!progressed)
                cursor.Skip();
            deadline = RequestDeadline(cursor);
            progressed = false;
            break;
        }
    }
    return true;
}

// The write timeouts apply to each request as a write of its remaining bytes.
std::optional<Clock::time_point> TWriteThread::RequestDeadline(const BatchCursor& cursor) const {
    const CommTimeouts t = m_links.shared.timeouts.Load();
    if ((t.writeTotalMultiplier == 0 && t.writeTotalConstant == 0) || cursor.Done())
        return std::nullopt;
    return Clock::now() +
           std::chrono::milliseconds(uint64_t(t.writeTotalMultiplier) * cursor.Remaining() +
                                     t.writeTotalConstant);
}

TWriteThread::WaitEnd TWriteThread::WaitWritable(int timeoutMs) {
    for (;;) {
        pollfd fds[2] = {{m_links.stopSignal, POLLIN, 0}, {m_links.portHandle, POLLOUT, 0}};
        const int ready = ::poll(fds, 2, timeoutMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return WaitEnd::Failed;
        }
        if (fds[0].revents != 0)
            return WaitEnd::Stopped;
        if (ready == 0)
            return WaitEnd::TimedOut;
        if ((fds[1].revents & POLLNVAL) ||
            ((fds[1].revents & (POLLHUP | POLLERR)) && !(fds[1].revents & POLLOUT)))
            return WaitEnd::Failed;
        // Writable, or hang-up/error: the next write says which.
        return WaitEnd::Ready;
    }
}
