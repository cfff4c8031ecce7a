// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/capture_replay.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>

namespace {

// How long one turn of playing may run before the event loop gets its turn, as for blocks that
// arrive from a port.
constexpr auto TurnBudget = std::chrono::milliseconds(8);

} // namespace

CaptureReplay::CaptureReplay() {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CaptureReplay::PlayDue);
}

bool CaptureReplay::Start(const QString& path, double speed, QString& problem) {
    Stop();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        problem = m_file.errorString() + QStringLiteral(": ") + path;
        return false;
    }
    m_speed = std::max(0.0, speed);
    m_lineNumber = 0;
    m_played = 0;
    m_firstUs = -1;
    m_hasNext = false;
    m_timer.start(0);
    return true;
}

void CaptureReplay::Stop() {
    m_timer.stop();
    m_file.close();
}

QString CaptureReplay::FileName() const {
    return QFileInfo(m_file.fileName()).fileName();
}

bool CaptureReplay::ReadNext() {
    while (!m_file.atEnd()) {
        const QByteArray line = m_file.readLine();
        ++m_lineNumber;
        std::string_view text(line.constData(), static_cast<std::size_t>(line.size()));
        if (!text.empty() && text.back() == '\n')
            text.remove_suffix(1);
        std::string problem;
        if (ParseCaptureLine(text, m_next, problem)) {
            if (m_next.direction == CaptureDirection::Received)
                return true;
        } else if (!problem.empty()) {
            const QString file = m_file.fileName();
            Stop();
            emit Failed(file, m_lineNumber, QString::fromStdString(problem));
            return false;
        }
    }
    Stop();
    emit Finished();
    return false;
}

// Plays every block that is due, for at most a turn, then waits for the next one.
void CaptureReplay::PlayDue() {
    const auto end = std::chrono::steady_clock::now() + TurnBudget;
    for (;;) {
        if (!m_hasNext && !(m_hasNext = ReadNext()))
            return;
        if (m_firstUs < 0) {
            m_firstUs = m_next.sinceStartUs;
            m_sinceFirst.start();
        }
        const double dueMs = (m_next.sinceStartUs - m_firstUs) / 1000.0 * m_speed;
        if (m_speed > 0 && dueMs > m_sinceFirst.nsecsElapsed() / 1e6)
            break;
        m_hasNext = false;
        if (m_deliver)
            m_deliver(m_next, ++m_played);
        if (!Active() || std::chrono::steady_clock::now() >= end)
            break;
    }
    ScheduleNext();
}

void CaptureReplay::ScheduleNext() {
    if (!Active())
        return;
    int waitMs = 0;
    if (m_hasNext && m_speed > 0) {
        const double dueMs = (m_next.sinceStartUs - m_firstUs) / 1000.0 * m_speed;
        waitMs = static_cast<int>(std::max(0.0, dueMs - m_sinceFirst.nsecsElapsed() / 1e6));
    }
    m_timer.start(waitMs);
}
