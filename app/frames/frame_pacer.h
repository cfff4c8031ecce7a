// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Runs a refresh of something shown on screen at most once per screen frame. The first request
// after a quiet spell runs it on the next turn of the event loop; requests that come faster wait
// for the next frame, and any number of them run it once. A refresh that turns slow (many long
// chart series, a loaded machine) is followed by a repaint of about half its cost again, so the
// pace slows to four times its cost: the screen then shows fewer frames, but the work that
// changes what is shown, and the user's input, are not held up.
//
// The widget tells the screen whose refresh rate sets the pace (60 Hz where it reports none).
// Main thread only.
class FramePacer : public QObject {
    Q_OBJECT
public:
    FramePacer(const QWidget& shownOn, std::function<void()> refresh);

    // Paces the refreshes further, at most one every `ms` milliseconds: for what a user reads
    // rather than watches move, where fewer frames spare the processor for the rest.
    void SetMinimumInterval(int ms) { m_minimumIntervalMs = ms; }
    // Asks for a refresh at the next frame.
    void Request();
    // Runs the refresh now, in place of one that was due.
    void RefreshNow();
    bool Pending() const { return m_timer.isActive(); }

private:
    const QWidget& m_shownOn;
    std::function<void()> m_refresh;
    QTimer m_timer;
    QElapsedTimer m_sinceRefresh; // started when the last refresh began
    qint64 m_lastRefreshMs = 0;   // how long it took
    int m_minimumIntervalMs = 0;
};
