// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serial/notice_channel.h"

#include <QBasicTimer>
#include <QObject>

#include <chrono>
#include <deque>
#include <mutex>

// Delivers the serial component's notices on the thread this object lives in (the GUI thread),
// one at a time and in posting order; Post() may be called from any thread.
//
// Notices are delivered in turns of the Qt event loop: a turn hands over notices until
// TurnBudget has passed, then gives the event loop its turn (input, timers, painting) before the
// next. However many blocks the port has queued, a click or a key press waits for one turn at
// most. While notices come in less than TurnSpacing apart, turns come on a timer TurnSpacing
// apart, each taking what gathered meanwhile: a fast stream then wakes the GUI thread a fixed
// number of times a second, not once per block. A turn that finds nothing ends the pacing.
// Notices still queued when the object is destroyed are dropped with their blocks.
class QtNoticeChannel : public QObject, public NoticeChannel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds TurnBudget{8};
    static constexpr std::chrono::milliseconds TurnSpacing{8};

    using QObject::QObject;

    bool Post(Notice notice) override;

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void DeliverTurn();
    void PostTurn();

    std::mutex m_mutex;
    std::deque<Notice> m_queue; // guarded by m_mutex
    bool m_turnPosted = false;  // guarded by m_mutex: a turn is on its way, posted or timed
    QBasicTimer m_pacing;       // runs while notices come close together: a turn per tick
    std::chrono::steady_clock::time_point m_lastTurn{}; // when the last turn began
};
