#include "builds/program.h"

#include "builds/command_line.h"
#include "calculator/calculator_handlers.h"
#include "exchange/exchange_handlers.h"
#include "port/port_handlers.h"
#include "waveform/waveform.h"

#include <QApplication>

Program::Program(const BuildProfile& profile) : Form1(profile, Form2) {
    ConnectCalculator(Form1);
    ConnectWaveform(Form1);
    ConnectPort(Form1);
    ConnectExchange(Form1);
}

int RunProgram(int argc, char** argv, const BuildProfile& profile) {
    if (const std::optional<int> status = AnswerHelpOrVersion(argc, argv, profile))
        return *status;
    QApplication application(argc, argv);
    if (const std::optional<int> status = RefuseUnknownArguments(QApplication::arguments()))
        return *status;
    QApplication::setApplicationName(QStringLiteral("Tessavane"));
    Program program(profile);
    program.Form1.ShowMaximizedAtStart();
    return QApplication::exec();
}
