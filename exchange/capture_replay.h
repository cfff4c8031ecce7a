// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/capture_format.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

// Plays the received blocks of a capture file back, as if they arrived again: each goes to the
// deliver function in order, at its recorded time from the first scaled by the speed (2 twice as slow,
// 0.5 twice as fast, 0 as fast as the window takes them). Sent lines are passed over. The file is
// read as it plays, so a long capture costs no more memory than a short one. A line that does
// not parse ends the replay with Failed(). GUI thread only.
class CaptureReplay : public QObject {
    Q_OBJECT
public:
    // A received block of the file and its number among those played (the first is 1).
    using Deliver = std::function<void(const CaptureRecord& received, std::uint64_t number)>;

    CaptureReplay();
    void SetDeliver(Deliver deliver) { m_deliver = std::move(deliver); }

    // Starts playing `path` back, after ending a replay that runs. False, with the reason, when
    // the file cannot be opened.
    bool Start(const QString& path, double speed, QString& problem);
    void Stop();
    bool Active() const { return m_file.isOpen(); }
    // The file's name without its folder.
    QString FileName() const;

signals:
    void Failed(const QString& file, qint64 line, const QString& problem);
    void Finished();

private:
    void PlayDue();
    // The next received record of the file, read into m_next; false at the end or on a bad line.
    bool ReadNext();
    void ScheduleNext();

    Deliver m_deliver;
    QFile m_file;
    double m_speed = 1.0;
    qint64 m_lineNumber = 0;
    std::uint64_t m_played = 0;
    bool m_hasNext = false;
    CaptureRecord m_next;
    std::int64_t m_firstUs = -1;  // since-start time of the first block played
    QElapsedTimer m_sinceFirst;   // started when it was played
    QTimer m_timer;
};
