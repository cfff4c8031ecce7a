// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/capture_format.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// Writes a capture file (see capture_format.h) off the GUI thread. Add() only copies the bytes
// into a queue; a thread of its own formats and writes whole lines, so that a capture of a fast
// stream costs the GUI thread next to nothing. A write that fails (the disk full, the file gone)
// ends the capture: the file is cut back to its last whole line, and Failed() is emitted on the
// GUI thread with the system's reason. Every member is called on the GUI thread.
class CaptureWriter : public QObject {
    Q_OBJECT
public:
    // Bytes queued and not yet written beyond which the capture gives up: the disk does not keep
    // up with the line.
    static constexpr std::size_t MaxQueuedBytes = 64 * 1024 * 1024;

    CaptureWriter() = default;
    ~CaptureWriter() override;

    // Starts a capture into `path`, replacing what the file held, after stopping one that runs.
    // False, with the system's reason, when the file cannot be created.
    bool Start(const QString& path, QString& reason);
    // Writes what is queued and closes the file.
    void Stop();
    bool Active() const { return m_fd >= 0; }
    const QString& Path() const { return m_path; }

    // A received block or a Send Data run, with its times: microseconds since 1970 and on the
    // monotonic clock (std::chrono::steady_clock), which the capture counts its seconds on.
    void Add(CaptureDirection direction, std::int64_t wallUs, std::int64_t monotonicUs,
             const std::uint8_t* bytes, std::size_t length);

signals:
    void Failed(const QString& path, const QString& reason);

private:
    void Run();
    bool WriteAll(const std::string& text);
    void Fail(int error);

    QString m_path;
    int m_fd = -1;
    std::uint64_t m_generation = 0; // counts the captures started
    std::int64_t m_startUs = 0; // monotonic microseconds when the capture began
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<CaptureRecord> m_queue; // guarded by m_mutex
    std::size_t m_queuedBytes = 0;     // guarded by m_mutex
    bool m_stopping = false;           // guarded by m_mutex
    bool m_failed = false;             // guarded by m_mutex

    std::int64_t m_wholeLines = 0; // the file's size up to its last whole line; writer thread
};
