// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frames/frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

int FrameIntervalMs(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    const double rate = screen ? screen->refreshRate() : 0.0;
    return rate >= 1.0 ? std::max(1, static_cast<int>(std::lround(1000.0 / rate))) : 16;
}

} // namespace

FramePacer::FramePacer(QWidget& painted, std::function<void()> refresh)
    : m_painted(painted), m_refresh(std::move(refresh)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::RefreshNow);
    // A window paints and flushes what changed in it in one pass, on an update request.
    painted.installEventFilter(this);
    if (painted.window() != &painted)
        painted.window()->installEventFilter(this);
}

void FramePacer::Request() {
    if (m_timer.isActive())
        return;
    // The frame in progress may not have been painted yet: the one before stands in for it.
    const qint64 frameNs = std::max(m_frameNs, m_lastFrameNs);
    const qint64 budgeted = std::llround(frameNs / 1e6 / FrameBudget);
    const int fastest = std::max(FrameIntervalMs(m_painted), m_minimumIntervalMs);
    const qint64 interval =
        std::clamp<qint64>(budgeted, fastest, std::max(fastest, 1000 / MinimumFrameRate));
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : interval;
    m_timer.start(static_cast<int>(std::max<qint64>(0, interval - since)));
}

void FramePacer::RefreshNow() {
    m_timer.stop();
    m_lastFrameNs = m_frameNs;
    m_sinceRefresh.start();
    m_refresh();
    m_frameNs = m_sinceRefresh.nsecsElapsed();
    m_awaitingPaint = true;
}

// Passes the window's update requests on from here while a refresh awaits its paint, to time the
// paint and flush they bring: the event goes through the window's other filters and to the window
// once, as it would have. The pass that paints the widget is the frame's.
bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched == &m_painted) {
        m_paintSeen = true;
        return false;
    }
    if (event->type() != QEvent::UpdateRequest || watched != m_painted.window() ||
        !m_awaitingPaint || m_timingPaint)
        return false;
    m_timingPaint = true;
    m_paintSeen = false;
    QElapsedTimer pass;
    pass.start();
    QCoreApplication::sendEvent(watched, event);
    if (m_paintSeen) {
        m_frameNs += pass.nsecsElapsed();
        m_awaitingPaint = false;
    }
    m_timingPaint = false;
    return true;
}
