// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/build_profile.h"
#include "exchange/answer/answer_rule.h"

#include <QString>
#include <QStringList>

#include <variant>
#include <vector>

// The programs' command line: tessavane8 [OPTIONS] [DEVICE...]. It is read whole before the
// application object exists, so that --help, --version and every error answer on a terminal
// without a display, start nothing of Qt's and open no window. Qt's own options (-platform,
// -style, -reverse, ...) are known and left to Qt.

// What the command line asks of the program.
struct StartOptions {
    // Ports that become COM1, COM2, ... in this order, ahead of the ports found on the machine:
    // terminal devices (a serial port, a pseudo-terminal, a link to one) and ports on another
    // machine (rfc2217://HOST:PORT, tcp://HOST:PORT, in their one written form).
    QStringList devices;
    // -b, --baud: the rate the baud selector starts with; empty for its default.
    QString baudRate;
    // --capture: a file that every received block and Send Data run is recorded in.
    QString capture;
    // --replay: a capture whose received blocks are played into the window at the start, at
    // --replay-speed (1 as recorded, 2 twice as fast, 0 as fast as the window takes them).
    QString replay;
    double replaySpeed = 1.0;
    // --send-tools: the send tools window opens with the main window.
    bool sendTools = false;
    // --log: the traffic log window opens with the main window.
    bool showLog = false;
    // --framing: the framing the traffic log cuts both directions into (its text, see
    // exchange/framing/framing.h); empty for blocks.
    QString framing;
    // --answer: the rules file the program starts answering with, and its rules, read whole.
    QString answer;
    std::vector<AnswerRule> answerRules;
};

// The arguments as the program was given them.
QStringList ArgumentsOf(int argc, char** argv);

// Reads the arguments. -h/--help or -v/--version prints the help or the version on standard
// output and returns 0, the program's exit status. An unknown option, a bad rate, replay
// speed or framing, a replay file or an answer rules file that cannot be read (the latter
// with its line and reason), a device that does not exist or is no
// terminal device, a network name that does not parse (it is parsed only, never looked up), or a
// capture into the replayed file or a named device is told in one line on standard error, and 2 is
// returned. Otherwise returns the options.
std::variant<StartOptions, int> ReadCommandLine(const QStringList& arguments,
                                                const BuildProfile& profile);
