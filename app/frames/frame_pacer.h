// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Runs a refresh of something shown on screen at most once per screen frame, and within a budget.
// The first request after a quiet spell runs it on the next turn of the event loop; requests that
// come faster wait for the next frame, and any number of them run it once.
//
// What a frame costs is measured: the refresh, and the window's paint and flush that show it.
// Frames then come no more often than lets them take FrameBudget of the main thread's time,
// however fast requests come, but at least MinimumFrameRate times a second: a stream of blocks
// costs the same few frames a second whatever its rate, a costly picture is shown less often, and
// a machine too loaded to paint quickly slows the pace as well, so that the work that changes
// what is shown, and the user's input, are not held up.
//
// The widget tells the screen whose refresh rate sets the fastest pace (60 Hz where it reports
// none). Main thread only.
class FramePacer : public QObject {
    Q_OBJECT
public:
    // The share of the main thread's time an area's frames may take.
    static constexpr double FrameBudget = 0.01;
    static constexpr int MinimumFrameRate = 4;

    // painted: the widget whose paint shows what the refresh changes; it and its window must
    // outlive the pacer.
    FramePacer(QWidget& painted, std::function<void()> refresh);

    // Paces the refreshes further, at most one every `ms` milliseconds: for what a user reads
    // rather than watches move, where fewer frames spare the processor for the rest.
    void SetMinimumInterval(int ms) { m_minimumIntervalMs = ms; }
    // Asks for a refresh at the next frame.
    void Request();
    // Runs the refresh now, in place of one that was due.
    void RefreshNow();
    bool Pending() const { return m_timer.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QWidget& m_painted;
    std::function<void()> m_refresh;
    QTimer m_timer;
    QElapsedTimer m_sinceRefresh; // started when the last refresh began
    qint64 m_frameNs = 0;         // the frame since the last refresh began: refresh and paint
    qint64 m_lastFrameNs = 0;     // the whole frame before it
    bool m_awaitingPaint = false; // the last refresh has not been painted yet
    bool m_timingPaint = false;
    bool m_paintSeen = false; // the widget was painted in the window's pass being timed
    int m_minimumIntervalMs = 0;
};
