// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/capture_writer.h"

#include "exchange/wall_clock.h"

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString SystemReason(int error, const QString& path) {
    return QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": ") + path;
}

} // namespace

CaptureWriter::~CaptureWriter() {
    Stop();
}

bool CaptureWriter::Start(const QString& path, QString& reason) {
    Stop();
    const int fd = ::open(path.toLocal8Bit().constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reason = SystemReason(errno, path);
        return false;
    }
    m_fd = fd;
    m_path = path;
    ++m_generation;
    m_startUs = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
    m_wholeLines = 0;
    m_stopping = m_failed = false;
    m_queuedBytes = 0;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void CaptureWriter::Stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    ::close(m_fd);
    m_fd = -1;
    m_queue.clear();
}

void CaptureWriter::Add(CaptureDirection direction, std::int64_t wallUs, std::int64_t monotonicUs,
                        const std::uint8_t* bytes, std::size_t length) {
    if (!Active() || length == 0)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_failed || m_stopping)
            return;
        if (m_queuedBytes + length > MaxQueuedBytes) {
            m_failed = true; // the writer ends and reports it
        } else {
            m_queue.push_back({wallUs, std::max<std::int64_t>(0, monotonicUs - m_startUs),
                               direction, std::vector<std::uint8_t>(bytes, bytes + length)});
            m_queuedBytes += length;
        }
    }
    m_wake.notify_one();
}

void CaptureWriter::Run() {
    if (!WriteAll(std::string(CaptureHeader) + '\n'))
        return;
    std::deque<CaptureRecord> batch;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty() || m_stopping || m_failed; });
            if (m_failed)
                break;
            if (m_queue.empty())
                return; // stopping, all written
            batch.swap(m_queue);
            m_queuedBytes = 0;
        }
        std::string text;
        for (const CaptureRecord& record : batch) {
            text += FormatCaptureLine(record, LocalUtcOffsetSeconds(record.wallUs));
            text += '\n';
        }
        batch.clear();
        if (!WriteAll(text))
            return;
    }
    Fail(ENOBUFS); // the queue outgrew its bound
}

// Writes whole lines; on failure cuts the file back to the last whole line and reports.
bool CaptureWriter::WriteAll(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (!(n < 0 && errno == EINTR)) {
            const int error = n < 0 ? errno : ENOSPC;
            if (::ftruncate(m_fd, m_wholeLines) != 0) {
                // A device such as /dev/full cannot be cut back; nothing more can be done.
            }
            Fail(error);
            return false;
        }
    }
    m_wholeLines += static_cast<std::int64_t>(text.size());
    return true;
}

void CaptureWriter::Fail(int error) {
    {
        std::lock_guard lock(m_mutex);
        m_failed = true;
    }
    const QString reason = error == ENOBUFS
                               ? QStringLiteral("The disk does not keep up with the line: %1")
                                     .arg(m_path)
                               : SystemReason(error, m_path);
    // The capture that failed may have been stopped, and another started, before this runs.
    QMetaObject::invokeMethod(
        this,
        [this, path = m_path, generation = m_generation, reason] {
            if (generation == m_generation)
                Stop();
            emit Failed(path, reason);
        },
        Qt::QueuedConnection);
}
