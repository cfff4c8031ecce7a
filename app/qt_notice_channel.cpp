// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_notice_channel.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

const QEvent::Type TurnEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

bool QtNoticeChannel::Post(Notice notice) {
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(notice));
    if (!m_turnPosted) {
        m_turnPosted = true;
        PostTurn();
    }
    return true;
}

void QtNoticeChannel::PostTurn() {
    QCoreApplication::postEvent(this, new QEvent(TurnEventType));
}

bool QtNoticeChannel::event(QEvent* event) {
    {
        // A turn's event was made by the posting thread while it held the lock. Qt's event queue
        // hands it over safely, but under a lock that ThreadSanitizer cannot see; taking ours
        // first makes the order visible to it.
        std::lock_guard lock(m_mutex);
    }
    if (event->type() != TurnEventType)
        return QObject::event(event);
    DeliverTurn();
    return true;
}

void QtNoticeChannel::DeliverTurn() {
    const auto end = std::chrono::steady_clock::now() + TurnBudget;
    for (;;) {
        Notice notice;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) {
                m_turnPosted = false;
                return;
            }
            notice = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Deliver(notice);
        if (std::chrono::steady_clock::now() >= end)
            break;
    }
    // The next turn is an event posted now: Qt delivers it after what is already waiting in the
    // event loop, input and timers included.
    PostTurn();
}
