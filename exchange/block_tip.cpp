#include "exchange/block_tip.h"

#include "exchange/wall_clock.h"
#include "serial/comm.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QToolTip>

BlockTip::BlockTip(QLineEdit& area, const TComm& comm) : m_area(area), m_comm(comm) {
    area.installEventFilter(this);
}

void BlockTip::Shown(const BlockStamp& block) {
    m_previous = m_shown;
    m_shown = block;
}

void BlockTip::ShownLastReceived() {
    const ReceivedBlock& block = m_comm.LastReceivedBlock();
    Shown({block.number, block.length, block.time.wallUs, block.time.monotonicUs});
}

QString BlockTip::Text() const {
    const TrafficCounters traffic = m_comm.Traffic();
    std::string text = DescribeTraffic(traffic.bytesReceived, traffic.bytesSent);
    if (m_shown)
        text = DescribeBlock(*m_shown, m_previous, LocalUtcOffsetSeconds(m_shown->wallUs)) + "\n" +
               text;
    return QString::fromStdString(text);
}

bool BlockTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_area || event->type() != QEvent::ToolTip)
        return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), Text(), &m_area);
    return true;
}
