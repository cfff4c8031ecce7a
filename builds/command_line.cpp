// SPDX-License-Identifier: GPL-3.0-or-later
#include "builds/command_line.h"

#include "exchange/answer/answer_rules_file.h"
#include "exchange/file_identity.h"
#include "exchange/framing/framing.h"
#include "serial/named_ports.h"
#include "serial/net/network_port_name.h"
#include "text/convert_error.h"
#include "text/integer_text.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace {

// Each option here is shared between DescribeOptions, which registers it, and ReadCommandLine,
// which asks the parser about the same object through isSet and value.
const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Show this help and exit."));
const QCommandLineOption VersionOption({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Show the version and exit."));
const QCommandLineOption BaudOption(
    {QStringLiteral("b"), QStringLiteral("baud")},
    QStringLiteral("Start with this baud rate chosen: a listed rate selects its entry, another is "
                   "typed into the selector."),
    QStringLiteral("RATE"));

const QCommandLineOption
    CaptureOption(QStringLiteral("capture"),
                  QStringLiteral("Record every received block and every Send Data run in FILE (see "
                                 "/usr/share/doc/tessavane/capture.md)."),
                  QStringLiteral("FILE"));
const QCommandLineOption ReplayOption(
    QStringLiteral("replay"),
    QStringLiteral("Play the received blocks of the capture FILE into the window, as if they "
                   "arrived again."),
    QStringLiteral("FILE"));
const QCommandLineOption ReplaySpeedOption(
    QStringLiteral("replay-speed"),
    QStringLiteral("Replay at speed X: 1 with the recorded gaps between blocks (the default), 2 "
                   "twice as fast, 0.5 half as fast, 0 as fast as the window takes them."),
    QStringLiteral("X"));
const QCommandLineOption SendToolsOption(
    QStringLiteral("send-tools"),
    QStringLiteral("Open the send tools beside the main window: line endings, checksums, repeat, "
                   "history and files (see /usr/share/doc/tessavane/sending.md)."));
const QCommandLineOption LogOption(
    QStringLiteral("log"),
    QStringLiteral("Open the traffic log window beside the main window: every received block "
                   "and Send Data run with its time, to scroll back through, search and save."));
const QCommandLineOption FramingOption(
    QStringLiteral("framing"),
    QStringLiteral(
        "Cut the traffic log's rows into protocol frames, each decoded and checked (both "
        "directions; the log window sets each apart). SPEC is one of: blocks (as the port "
        "delivered them, the default); modbus-rtu (an idle gap of 3.5 characters, 1750 us above "
        "19200 baud, and Modbus RTU decoding with its CRC); modbus-ascii (':' to CR LF, LRC); "
        "nmea (NMEA 0183 sentences, their checksum); slip (RFC 1055); cobs; gap:US (a frame "
        "ends where the line was idle US microseconds, 1 to 60000000); end:HEX (a frame ends "
        "with these bytes, e.g. end:0D0A); start-end:HEX:HEX; fixed:LENGTH (1 to 65536); "
        "length:OFFSET:SIZE[:ORDER[:COUNTS[:ADJUST]]] (a length field of SIZE 1, 2 or 4 bytes at "
        "OFFSET; ORDER be or le; COUNTS after, the bytes after the field, or all, the whole "
        "frame; ADJUST added to it, e.g. length:2:1:be:after:+2). A frame longer than 64 KiB "
        "is cut and marked."),
    QStringLiteral("SPEC"));

const QCommandLineOption AnswerOption(
    QStringLiteral("answer"),
    QStringLiteral("Start with the answer rules of FILE on: a received frame that matches a "
                   "rule gets the rule's answer sent back, as a device would (see "
                   "/usr/share/doc/tessavane/sending.md, \"Answer rules file\"). A file that "
                   "cannot be read is refused with its line and reason."),
    QStringLiteral("FILE"));

// Qt's own options, which the application object takes out of the arguments: known here, so
// that the command line is read whole before that object exists. Hidden from the help.
QList<QCommandLineOption> QtOptions() {
    QList<QCommandLineOption> options;
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "geometry", "qwindowtitle", "title", "qwindowicon", "icon", "session", "style",
          "stylesheet", "display", "name", "visual", "qmljsdebugger"}) {
        // Given a value name, the option takes the next argument as its value, so in "-style
        // fusion" the word "fusion" is consumed here and never becomes a DEVICE.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options.append(option);
    }
    for (const char* name : {"reverse", "testability", "widgetcount", "nograb", "dograb"}) {
        // These take no value, so a word after them stays a positional argument.
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        options.append(option);
    }
    return options;
}

// Single-dash words stay whole, so that Qt's own options (-reverse, -platformtheme, ...) are
// never read as runs of -v and -h.
void DescribeOptions(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(HelpOption);
    parser.addOption(VersionOption);
    parser.addOption(BaudOption);
    parser.addOption(CaptureOption);
    parser.addOption(ReplayOption);
    parser.addOption(ReplaySpeedOption);
    parser.addOption(SendToolsOption);
    parser.addOption(LogOption);
    parser.addOption(FramingOption);
    parser.addOption(AnswerOption);
    // Without these the parse would fail on any Qt option as unknown, and the program would exit
    // with status 2 before Qt ever saw it.
    parser.addOptions(QtOptions());
    parser.addPositionalArgument(
        QStringLiteral("DEVICE"),
        QStringLiteral("A port to offer as COM1, COM2, ... in the order given, ahead of the "
                       "serial ports found: a terminal device (a pseudo-terminal, a link to one, "
                       "/dev/serial/by-id/..., any tty), or a port served over the network, "
                       "rfc2217://HOST:PORT or tcp://HOST:PORT (an IPv6 address in brackets: "
                       "rfc2217://[::1]:2000)."),
        QStringLiteral("[DEVICE...]"));
}

// The problem with a rate given on the command line; empty when it is good.
// A rate is read as the baud-rate selector reads its text: digits only, up to 2147483647.
QString RateProblem(const QString& rate) {
    try {
        // "0" is digit text, but it fails the test of at least 1 and gets the message below.
        if (IsDigitText(rate) && DigitsToInt32(rate) >= 1)
            return {};
    } catch (const EConvertError&) {
        // above 2147483647
    }
    return QStringLiteral("bad baud rate '%1': a whole number from 1 to 2147483647").arg(rate);
}

QString SpeedProblem(const QString& text, double& speed) {
    bool number = false;
    // Written even on failure; that does no harm, since ReadCommandLine then returns 2 and the
    // options are dropped.
    speed = text.toDouble(&number);
    // "inf" and "nan" parse as numbers but fail isfinite, and "-1" fails the test of at least 0,
    // so all three are refused; "0.5" passes.
    if (number && std::isfinite(speed) && speed >= 0)
        return {};
    return QStringLiteral("bad replay speed '%1': a number from 0 up").arg(text);
}

QString FramingProblem(const QString& text) {
    // Only whether the text parses is checked here; StartOptions keeps the text, and the parse
    // result is dropped.
    const FramingParse parse = ParseFraming(text.toStdString());
    if (parse.chosen)
        return {};
    return QStringLiteral("bad framing '%1': %2").arg(text, QString::fromStdString(parse.error));
}

QString ReplayProblem(const QString& path) {
    // The file is opened only to learn that it can be read; it closes when the QFile goes out of
    // scope.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return {};
    return QStringLiteral("%1: %2").arg(path, file.errorString());
}

QString AnswerProblem(StartOptions& options) {
    // The path is converted to local 8-bit, the encoding the command line was read in, so
    // non-ASCII names reach the file system as given.
    RulesFileParse parse = ReadAnswerRulesFile(options.answer.toLocal8Bit().toStdString());
    if (parse.problem)
        return QStringLiteral("%1: %2").arg(options.answer,
                                            QString::fromStdString(parse.problem->Message()));
    // A side effect: the rules are stored in the options, so the window that takes them never
    // reads the file again.
    options.answerRules = std::move(parse.rules);
    return {};
}

// A capture onto the file it replays would empty it before it is read; one onto a port's device
// would write the lines onto the line.
QString CaptureProblem(const StartOptions& options) {
    const std::string capture = options.capture.toLocal8Bit().toStdString();
    if (!options.replay.isEmpty() &&
        SameFile(capture, IdentityOfPath(options.replay.toLocal8Bit().toStdString())))
        return QStringLiteral("%1: cannot capture into the file being replayed")
            .arg(options.capture);
    for (const QString& device : options.devices) {
        // A network name is no file path, so it is never given to IdentityOfPath.
        if (!IsNetworkPortName(device.toStdString()) &&
            SameFile(capture, IdentityOfPath(device.toLocal8Bit().toStdString())))
            return QStringLiteral("%1: cannot capture into a serial device").arg(options.capture);
    }
    return {};
}

QString ProgramName(const QStringList& arguments) {
    // A full path such as "/usr/bin/tessavane8" gives "tessavane8"; an empty argument list or an
    // empty first argument falls back to the package name below.
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("tessavane") : name;
}

// Printed as it stands, so its lines are wrapped here, within 80 columns.
QString Description(const BuildProfile& profile) {
    // A seriesCount of 1 gives the single-channel text, and any other count gives the
    // eight-channel text.
    const QString chart = profile.seriesCount == 1 ? QStringLiteral("a single-channel")
                                                   : QStringLiteral("an eight-channel");
    return QStringLiteral("Serial port debugging tool with %1 waveform chart.\n\n").arg(chart) +
           QStringLiteral(
               "Opens a serial port, sends data as hexadecimal pairs or as characters, shows\n"
               "every received block as characters or hexadecimal, plots it live in one of\n"
               "eight wave modes, sums the bytes of either data area and carries a small\n"
               "calculator. Everything is done in one window, with tools beside it; the\n"
               "program keeps no settings between runs, only the send tools' history.");
}

void Print(FILE* stream, const QString& text) {
    // Converted to the local 8-bit encoding for the terminal, then flushed, so the text is out
    // before the process returns its status.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

// argv[0] is kept because QCommandLineParser::parse skips the first argument as the program name,
// and ProgramName reads it.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

std::variant<StartOptions, int> ReadCommandLine(const QStringList& arguments,
                                                const BuildProfile& profile) {
    const QString program = ProgramName(arguments);
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.setApplicationDescription(Description(profile));
    // parse rather than process: the parser prints nothing and does not exit, so the message keeps
    // the program's name and the status stays 2.
    if (!parser.parse(arguments)) {
        Print(stderr, program + QStringLiteral(": ") + parser.errorText() + u'\n');
        return 2;
    }
    // Help is tested before version, so "-h -v" prints only the help.
    if (parser.isSet(HelpOption)) {
        // Without an application object Qt names the program by a placeholder.
        QString help = parser.helpText();
        help.replace(QStringLiteral("<executable_name>"), program);
        Print(stdout, help);
        return 0;
    }
    if (parser.isSet(VersionOption)) {
        // The first line in the form "program (package) version", then the licence in brief.
        Print(stdout, program + QStringLiteral(" (Tessavane) " TESSAVANE_VERSION "\n"
                                               "Copyright (C) 2026 Tessavane developers\n"
                                               "License GPLv3+: GNU GPL version 3 or later "
                                               "<https://gnu.org/licenses/gpl.html>.\n"
                                               "This is free software: you are free to change "
                                               "and redistribute it.\n"
                                               "There is NO WARRANTY, to the extent permitted "
                                               "by law.\n"));
        return 0;
    }
    // The fields are filled before any value is checked; an unset option's value is an empty
    // string, which StartOptions reads as its default.
    StartOptions options;
    options.devices = parser.positionalArguments();
    options.baudRate = parser.value(BaudOption);
    options.capture = parser.value(CaptureOption);
    options.replay = parser.value(ReplayOption);
    options.sendTools = parser.isSet(SendToolsOption);
    options.showLog = parser.isSet(LogOption);
    options.framing = parser.value(FramingOption);
    options.answer = parser.value(AnswerOption);
    // Each check runs only while no problem has been found, so only the first problem is reported,
    // in this order: baud, speed, framing, replay, answer rules, devices, capture.
    QString problem;
    if (parser.isSet(BaudOption))
        problem = RateProblem(options.baudRate);
    if (problem.isEmpty() && parser.isSet(ReplaySpeedOption))
        problem = SpeedProblem(parser.value(ReplaySpeedOption), options.replaySpeed);
    if (problem.isEmpty() && parser.isSet(FramingOption))
        problem = FramingProblem(options.framing);
    if (problem.isEmpty() && parser.isSet(ReplayOption))
        problem = ReplayProblem(options.replay);
    if (problem.isEmpty() && parser.isSet(AnswerOption))
        problem = AnswerProblem(options);
    // Each device name is replaced by the form CheckPortName returns. The loop stops at the first
    // name that has a problem.
    for (QString& device : options.devices) {
        if (!problem.isEmpty())
            break;
        const PortNameCheck check = CheckPortName(device.toStdString());
        // An empty problem string is how CheckPortName reports a good name.
        problem = QString::fromStdString(check.problem);
        device = QString::fromStdString(check.name);
    }
    // The capture is checked last so that it is compared with device names already rewritten by
    // CheckPortName, the names the ports will be opened by.
    if (problem.isEmpty() && parser.isSet(CaptureOption))
        problem = CaptureProblem(options);
    if (problem.isEmpty())
        return options;
    Print(stderr, program + QStringLiteral(": ") + problem + u'\n');
    return 2;
}
