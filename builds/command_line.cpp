#include "builds/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace {

const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Show this help and exit."));
const QCommandLineOption VersionOption({QStringLiteral("v"), QStringLiteral("version")},
                                       QStringLiteral("Show the version and exit."));

// The parser of both readings. Single-dash words stay whole, so that Qt's own options
// (-reverse, -platformtheme, ...) are never read as runs of -v and -h.
void DescribeOptions(QCommandLineParser& parser) {
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(HelpOption);
    parser.addOption(VersionOption);
}

QString ProgramName(const QStringList& arguments) {
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("tessavane") : name;
}

// The description is printed as it stands, so its lines are wrapped here, within 80 columns.
QString Description(const BuildProfile& profile) {
    const QString chart = profile.seriesCount == 1
                              ? QStringLiteral("a single-channel waveform chart.\n")
                              : QStringLiteral("an eight-channel waveform chart.\n");
    return QStringLiteral("Serial port debugging tool with ") + chart +
           QStringLiteral(
               "\n"
               "Opens a serial port, sends data as hexadecimal pairs or as characters, shows\n"
               "every received block as characters or hexadecimal, plots it live in one of\n"
               "eight wave modes, sums the bytes of either data area and carries a small\n"
               "calculator. Everything is done in one window; the program reads no file and\n"
               "keeps no settings between runs.");
}

void Print(FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

} // namespace

std::optional<int> AnswerHelpOrVersion(int argc, char** argv, const BuildProfile& profile) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString program = ProgramName(arguments);

    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.setApplicationDescription(Description(profile));
    // Errors (perhaps only Qt's options, unknown here) wait for the second reading.
    parser.parse(arguments);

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
    return std::nullopt;
}

std::optional<int> RefuseUnknownArguments(const QStringList& arguments) {
    QCommandLineParser parser;
    DescribeOptions(parser);
    QString error;
    if (!parser.parse(arguments))
        error = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        error =
            QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
    if (error.isEmpty())
        return std::nullopt;
    const QString program = ProgramName(arguments);
    Print(stderr, program + QStringLiteral(": ") + error + QStringLiteral("\nTry '") + program +
                      QStringLiteral(" --help' for more information.\n"));
    return 1;
}
