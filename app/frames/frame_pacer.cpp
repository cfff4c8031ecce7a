// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frames/frame_pacer.h"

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

FramePacer::FramePacer(const QWidget& shownOn, std::function<void()> refresh)
    : m_shownOn(shownOn), m_refresh(std::move(refresh)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::RefreshNow);
}

void FramePacer::Request() {
    if (m_timer.isActive())
        return;
    const qint64 interval = std::max<qint64>(
        {FrameIntervalMs(m_shownOn), 4 * m_lastRefreshMs, m_minimumIntervalMs});
    const qint64 since = m_sinceRefresh.isValid() ? m_sinceRefresh.elapsed() : interval;
    m_timer.start(static_cast<int>(std::max<qint64>(0, interval - since)));
}

void FramePacer::RefreshNow() {
    m_timer.stop();
    m_sinceRefresh.start();
    m_refresh();
    m_lastRefreshMs = m_sinceRefresh.elapsed();
}
