// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stream into a pseudo-terminal's far end at a steady rate, or as fast as the line takes it,
// on a thread of its own that measures its own processor time. A steady stream comes as a
// serial driver hands received bytes on, in a chunk each millisecond (a UART's interrupts, a USB
// adapter's packets), whatever the machine's load. The bytes count 0, 1, ..., 250 and start
// again: a period that 2048 does not divide, so that no two full blocks read alike, as received
// data seldom does.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>
#include <vector>

inline constexpr int FloodPeriod = 251;

class PacedFlood {
public:
    // bytesPerSecond 0: flat out, the writer never waits but for room in the line.
    PacedFlood(int masterFd, double bytesPerSecond) {
        // A full line must not hold the writer once it is told to stop.
        ::fcntl(masterFd, F_SETFL, ::fcntl(masterFd, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this, masterFd, bytesPerSecond] { Run(masterFd, bytesPerSecond); });
        pthread_getcpuclockid(m_thread.native_handle(), &m_cpuClock);
    }
    ~PacedFlood() { Stop(); }
    PacedFlood(const PacedFlood&) = delete;
    PacedFlood& operator=(const PacedFlood&) = delete;

    // Stops writing; returns the bytes written.
    std::uint64_t Stop() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_written;
    }
    std::uint64_t Written() const { return m_written; }
    // Processor time the writer has used so far, in seconds; valid until Stop().
    double CpuSeconds() const {
        timespec time{};
        clock_gettime(m_cpuClock, &time);
        return time.tv_sec + time.tv_nsec / 1e9;
    }

private:
    void Run(int fd, double rate) {
        using Clock = std::chrono::steady_clock;
        constexpr std::size_t MaxChunk = 16384;
        std::vector<std::uint8_t> pattern(MaxChunk + FloodPeriod);
        for (std::size_t i = 0; i < pattern.size(); ++i)
            pattern[i] = static_cast<std::uint8_t>(i % FloodPeriod);
        const Clock::time_point start = Clock::now();
        while (!m_stop) {
            std::uint64_t due = m_written + MaxChunk;
            if (rate > 0) {
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                due = std::min(due, static_cast<std::uint64_t>(seconds * rate));
                if (due <= m_written) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    continue;
                }
            }
            const ssize_t n = ::write(fd, pattern.data() + m_written % FloodPeriod,
                                      static_cast<std::size_t>(due - m_written));
            if (n > 0) {
                m_written += static_cast<std::uint64_t>(n);
                if (rate > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } else {
                pollfd entry{fd, POLLOUT, 0}; // the line is full: wait for room
                ::poll(&entry, 1, 20);
            }
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_written{0};
    std::thread m_thread;
    clockid_t m_cpuClock{};
};
