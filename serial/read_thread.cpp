// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/read_thread.h"

#include "serial/read_plan.h"
#include "serial/thread_name.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <poll.h>

using namespace serial_detail;

namespace {

// How often the driver's line counters are looked at; they count, so nothing is missed, but a
// ring or carrier change is reported this much later at worst.
constexpr auto LineEventPoll = std::chrono::milliseconds(50);

// While bytes keep coming, they are let gather between reads, so that a stream costs a wake-up
// per block, or per few milliseconds, rather than one per chunk the driver passes on; the first
// byte after a quiet spell is read at once. A gather lasts as long as the rest of the block
// takes to come at the pace the last one saw, at least 1 ms and at most GatherCapMs: a byte read
// after a gather is timed when it is read, so the gather is kept short beside the interval
// timeout that ends a block on a pause. A gather that finds more than FloodBytesPerMs per
// millisecond waiting came from a line faster than any serial line (12 Mbaud bring 1.2 bytes
// per microsecond), as a pseudo-terminal that a program floods is: gathering then stops, and
// each chunk is read as it comes, which keeps up best, until one smaller than SlowChunkBytes
// shows the flood is over.
constexpr int GatherMs = 4;     // the first gather of a stream
constexpr int MaxGatherMs = 50; // without an interval timeout
constexpr size_t FloodBytesPerMs = 2048;
constexpr size_t SlowChunkBytes = 512;

// The longest gather under a read plan: an eighth of its interval timeout, not below GatherMs.
int GatherCapMs(const ReadPlan& plan) {
    if (!plan.interval)
        return MaxGatherMs;
    return static_cast<int>(
        std::clamp<std::int64_t>(plan.interval->count() / 8, GatherMs, MaxGatherMs));
}

// The shorter of two waits in milliseconds, -1 standing for no limit.
int Shorter(int waitMs, int limitMs) {
    return waitMs < 0 ? limitMs : std::min(waitMs, limitMs);
}

} // namespace

TReadThread::TReadThread(const ThreadLinks& links) : m_links(links), m_gatherMs(GatherMs) {}

TReadThread::~TReadThread() {
    Join();
}

void TReadThread::Start() {
    m_thread = std::thread([this] { Execute(); });
}

void TReadThread::Join() {
    if (m_thread.joinable())
        m_thread.join();
}

void TReadThread::Execute() {
    NameThisThread("serial read");
    RaiseThreadPriority(2);
    m_hasLineCounters = m_links.link.ReadLineCounters(m_lineCounters);
    for (;;) {
        if (!m_links.shared.budget.WaitForRoom(m_links.stopSignal)) {
            if (!IsSignalled(m_links.stopSignal))
                m_links.PostHangup();
            break;
        }
        const ReadEnd end = ReadBlock();
        if (end == ReadEnd::Stopped || end == ReadEnd::Failed)
            break;
        // Closing purges the input queue after raising the stop signal; a block read across
        // that purge would have a gap in it, so it is not delivered.
        if (IsSignalled(m_links.stopSignal))
            break;
        // Bytes that arrived before the device went away are still delivered.
        if (m_count > 0 && !ForwardData())
            break;
        if (end == ReadEnd::HangUp) {
            m_links.PostHangup();
            break;
        }
        if (end == ReadEnd::InvalidHandle)
            break;
        // A read that completed empty because its timeout ran out ends reception quietly.
        if (m_count == 0)
            break;
    }
    m_links.link.Purge(DriverQueues::Input);
}

TReadThread::ReadEnd TReadThread::ReadBlock() {
    const ReadPlan plan = PlanRead(m_links.shared.timeouts.Load(), MaxBlockBytes);
    const int gatherCapMs = GatherCapMs(plan);
    const Clock::time_point start = Clock::now();
    Clock::time_point lastByte = start;
    bool hangUpSeen = false;
    bool waitedForBytes = false; // the last wait was on the port
    m_count = 0;
    for (;;) {
        const size_t before = m_count;
        if (m_gathered) {
            AdaptGather(Clock::now() - m_gatherStart, gatherCapMs);
            m_gathered = false;
        }
        const std::optional<ReadEnd> readEnd = ReadWaiting(lastByte);
        const size_t arrived = m_count - before;
        // Also the bytes of the read that ends the block (it filled it, or the device went).
        if (arrived > 0 && m_links.shared.tapArrivals.load(std::memory_order_relaxed))
            PostArrived(before, arrived);
        if (readEnd)
            return *readEnd;
        if (hangUpSeen)
            return ReadEnd::HangUp; // poll reported hang-up or error but nothing can be read
        const Clock::time_point now = Clock::now();
        int waitMs = MillisecondsToWait(plan, start, lastByte, m_count, now);
        if (waitMs == 0)
            return ReadEnd::Complete;
        // Only a chunk the line brought while we waited for it tells its pace.
        if (m_gatherMs == 0 && waitedForBytes && arrived > 0 && arrived < SlowChunkBytes)
            m_gatherMs = 1;
        m_gathered = arrived > 0 && m_gatherMs > 0;
        waitedForBytes = !m_gathered;
        if (m_gathered) {
            waitMs = Shorter(waitMs, m_gatherMs);
            m_gatherStart = now;
        }
        if (m_hasLineCounters)
            waitMs = Shorter(waitMs, MillisecondsUntil(m_nextLineCheck, now));
        if (const std::optional<ReadEnd> end = WaitForBytes(waitMs, !m_gathered, hangUpSeen))
            return *end;
    }
}

void TReadThread::AdaptGather(Clock::duration gathered, int capMs) {
    const size_t waiting = m_links.link.BytesWaiting();
    const double gatheredMs =
        std::max(1.0, std::chrono::duration<double, std::milli>(gathered).count());
    if (waiting >= FloodBytesPerMs * gatheredMs) {
        m_gatherMs = 0;
    } else if (waiting == 0) {
        m_gatherMs = GatherMs;
    } else {
        // What the block still lacks once the waiting bytes are in, or a whole next block.
        const size_t rest = MaxBlockBytes - (m_count + waiting) % MaxBlockBytes;
        const double restMs = gatheredMs * static_cast<double>(rest) / static_cast<double>(waiting);
        m_gatherMs = static_cast<int>(std::clamp(restMs, 1.0, static_cast<double>(capMs)));
    }
}

std::optional<TReadThread::ReadEnd> TReadThread::ReadWaiting(Clock::time_point& lastByte) {
    for (;;) {
        // Looked up per chunk: the main thread may change the options at any time.
        const ReceiveOptions options =
            ReceiveOptions::Unpack(m_links.shared.receiveOptions.load(std::memory_order_relaxed));
        // The filter may give back a byte it held from the last chunk: room is left for it.
        const size_t growth = options.Active() ? m_filter.Growth(options) : 0;
        const size_t room = MaxBlockBytes - m_count - growth;
        if (room == 0)
            return ReadEnd::Complete;
        const LinkTransfer read = m_links.link.Read(m_buffer + m_count, room);
        switch (read.outcome) {
        case LinkTransfer::Outcome::Moved:
            break;
        case LinkTransfer::Outcome::WouldBlock:
            return std::nullopt;
        case LinkTransfer::Outcome::Ended:
            return ReadEnd::HangUp;
        case LinkTransfer::Outcome::Invalid:
            return ReadEnd::InvalidHandle;
        }
        if (read.bytes == 0)
            continue; // the link's own traffic, no data
        lastByte = Clock::now();
        m_count +=
            options.Active() ? m_filter.Apply(options, m_buffer + m_count, read.bytes) : read.bytes;
        if (m_count == MaxBlockBytes)
            return ReadEnd::Complete;
        // More may be waiting already.
    }
}

std::optional<TReadThread::ReadEnd> TReadThread::WaitForBytes(int waitMs, bool watchPort,
                                                              bool& hangUpSeen) {
    pollfd fds[2] = {{m_links.stopSignal, POLLIN, 0}, {m_links.link.PollHandle(), POLLIN, 0}};
    if (::poll(fds, watchPort ? 2 : 1, waitMs) < 0) {
        if (errno == EINTR)
            return std::nullopt;
        m_links.PostHangup();
        return ReadEnd::Failed;
    }
    if (fds[0].revents != 0)
        return ReadEnd::Stopped;
    if (m_hasLineCounters && Clock::now() >= m_nextLineCheck) {
        if (!CheckLineEvents())
            return ReadEnd::Failed;
        m_nextLineCheck = Clock::now() + LineEventPoll;
    }
    if (fds[1].revents & POLLNVAL)
        return ReadEnd::InvalidHandle;
    if (fds[1].revents & (POLLHUP | POLLERR))
        hangUpSeen = true;
    return std::nullopt;
}

bool TReadThread::ForwardData() {
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[m_count + 1]);
    if (!block) {
        m_links.PostHangup();
        return false;
    }
    std::memcpy(block.get(), m_buffer, m_count);
    block[m_count] = 0;

    PortMessage message;
    message.message = NOTICE_DATA;
    message.wParam = static_cast<uint32_t>(m_count);
    message.data = std::move(block);
    message.time = BlockTime::Now();
    m_links.shared.budget.Take(m_count);
    if (!m_links.messages.Post(std::move(message))) {
        m_links.shared.budget.Untake(m_count);
        m_links.PostHangup();
        return false;
    }
    return true;
}

void TReadThread::PostArrived(size_t from, size_t count) {
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count]);
    if (!bytes)
        return;
    std::memcpy(bytes.get(), m_buffer + from, count);
    // They count against the bytes in flight as a block does, so that a main thread that falls
    // behind holds the reads back.
    m_links.shared.budget.Take(count);
    if (!m_links.messages.Post(PortMessage{NOTICE_ARRIVED, static_cast<uint32_t>(count),
                                           m_links.session, std::move(bytes), BlockTime::Now()}))
        m_links.shared.budget.Untake(count);
}

bool TReadThread::CheckLineEvents() {
    LineCounters now;
    if (!m_links.link.ReadLineCounters(now))
        return true; // the counters went away with the device; the read reports that
    const uint32_t errors = LineErrorFlags(m_lineCounters, now);
    const uint32_t modem = ModemEventBits(m_lineCounters, now);
    m_lineCounters = now;
    if (errors != 0 && !m_links.messages.Post(PortMessage{NOTICE_ERROR, 0, errors, nullptr, {}})) {
        m_links.PostHangup();
        return false;
    }
    if (modem != 0 && !m_links.messages.Post(PortMessage{NOTICE_MODEM, 0, modem, nullptr, {}})) {
        m_links.PostHangup();
        return false;
    }
    return true;
}
