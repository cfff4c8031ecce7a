// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/build_profile.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The programs' command line: tessavane8 [OPTIONS] [DEVICE...]. It is read twice: first before
// the application object exists, so that --help and --version answer on a terminal without a
// display and open no window; then once Qt has taken its own options (-platform, -style, ...)
// out of the arguments, for what the program itself takes.

// What the command line asks of the program.
struct StartOptions {
    // Terminal devices (a serial port, a pseudo-terminal, a link to one) that become COM1,
    // COM2, ... in this order, ahead of the ports found on the machine.
    QStringList devices;
    // -b, --baud: the rate the baud selector starts with; empty for its default.
    QString baudRate;
    // --capture: a file that every received block and Send Data run is recorded in.
    QString capture;
    // --replay: a capture whose received blocks are played into the window at the start, with
    // their recorded gaps scaled by --replay-speed (0: as fast as the window takes them).
    QString replay;
    double replaySpeed = 1.0;
};

// -h/--help or -v/--version among the arguments: prints the help or the version on standard
// output and returns 0, the program's exit status. Otherwise returns nothing. Call before the
// application object is created.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const BuildProfile& profile);

// The application's arguments, Qt's own options already taken out. An unknown option, a device
// that does not exist or is no terminal device, or a bad rate is named in one line on standard
// error, and 2, the exit status, is returned in place of the options.
std::variant<StartOptions, int> ReadStartOptions(const QStringList& arguments);
