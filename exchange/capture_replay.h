// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exchange/capture_format.h"
#include "exchange/file_identity.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// Plays a capture file back, as if its blocks passed again: each line, received block or Send
// Data run, goes to the deliver function in order, at its recorded time from the first divided
// by the speed (2 twice as fast, 0.5 half as fast, 0 as fast as the window takes them).
//
// The file is read as it plays, a line at a time and never more than the longest line a capture
// can hold, so that a long capture costs no more memory than a short one, and a file that is no
// capture (a binary chosen under "All files") costs no more either. Every line, of any kind, is
// read within the turns of a few milliseconds that the event loop leaves between user input. A
// line that does not parse, or is longer than any capture line, ends the replay with Failed()
// naming it; so does an error while playing, which never reaches the event loop. GUI thread
// only.
class CaptureReplay : public QObject {
    Q_OBJECT
public:
    // A line of the file and its number among those of its direction played (the first is 1).
    using Deliver = std::function<void(const CaptureRecord& line, std::uint64_t number)>;

    // The longest wait for a block, so that a gap divided by a tiny speed never overflows a
    // timer; a block due later is waited for in several turns.
    static constexpr int MaxWaitMs = 60'000;

    CaptureReplay();
    void SetDeliver(Deliver deliver) { m_deliver = std::move(deliver); }

    // Starts playing `path` back at `speed`, after ending a replay that runs, and says so with
    // Started(). False, with the reason, when the file cannot be opened.
    bool Start(const QString& path, double speed, QString& problem);
    void Stop();
    bool Active() const { return m_file.isOpen(); }
    // The file's name without its folder.
    QString FileName() const;
    // Which file plays; nothing when none does.
    std::optional<FileIdentity> File() const;
    // When the last replay started, in microseconds on the monotonic clock
    // (std::chrono::steady_clock).
    std::int64_t StartedUs() const { return m_startedUs; }

signals:
    void Started();
    void Failed(const QString& file, qint64 line, const QString& problem);
    void Finished();

private:
    enum class LineRead { Record, PassedOver, Ended };

    void PlayDue();
    void PlayTurn();
    // Reads the next line into m_next when it is a record. Ended: the file ended or the line is
    // bad, and the replay has stopped saying so.
    LineRead ReadLine();
    void Fail(const QString& problem);
    // Milliseconds after the first block played at which the next one is due.
    double DueMs() const;

    Deliver m_deliver;
    QFile m_file;
    double m_speed = 1.0;
    qint64 m_lineNumber = 0;
    std::uint64_t m_played[2] = {}; // received, sent
    std::int64_t m_startedUs = 0;
    bool m_hasNext = false;
    CaptureRecord m_next;
    std::int64_t m_firstUs = -1; // since-start time of the first block played
    QElapsedTimer m_sinceFirst;  // started when it was played
    QTimer m_timer{this};        // a child, so that a test can see when it wakes next
};
