// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM (kill, a logout, a shutdown), SIGHUP (the terminal gone) and SIGINT (Ctrl-C) handed to
// the event loop: the handler only writes the signal's number into a pipe, and the GUI thread
// runs `end` when it reads it, so that the program ends as Exit ends it, with the capture written
// out, the port closed and its lock file released. While it lives, one object of this class
// catches the three signals; its end puts back what was there before.
class TerminationSignals : public QObject {
public:
    explicit TerminationSignals(std::function<void()> end);
    ~TerminationSignals() override;

    // The signal that asked the program to end, or 0. A program that has ended for a signal
    // ends with it again once everything is closed, so that whoever sent it sees it obeyed.
    static int Received();

private:
    void ReadPipe();

    std::function<void()> m_end;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Ends the process with the signal that ended the program, if one did.
void RaiseReceivedSignal();

// A write into a pipe whose reader quit, or a file beyond the size limit (ulimit -f), raises
// SIGPIPE or SIGXFSZ, which would end the program: ignored, the write fails with EPIPE or EFBIG
// instead, and the capture that made it says so.
void IgnoreWriteSignals();
