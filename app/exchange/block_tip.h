// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/block_timing.h"
#include "exchange/traffic_block.h"

#include <QObject>
#include <QString>

#include <optional>

class QLineEdit;
class TComm;

// The Receive Data Area's tooltip: the number, length and time of the block it shows, the gap
// since the block before, and the bytes received and sent since the port opened (or, for a
// replayed block, the file it came from). The text is
// made only when the tooltip is asked for, so a fast stream pays for no more than two stamps
// per block.
class BlockTip : public QObject {
public:
    BlockTip(QLineEdit& area, const TComm& comm);

    // The area now shows a received block: the port's, or, when `replayedFrom` names a file,
    // one replayed from it.
    void Shown(const TrafficBlock& block, const QString& replayedFrom);
    // The text the tooltip shows now.
    QString Text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit& m_area;
    const TComm& m_comm;
    std::optional<BlockStamp> m_shown;
    std::optional<BlockStamp> m_previous;
    QString m_replayedFrom; // empty for a received block
};
