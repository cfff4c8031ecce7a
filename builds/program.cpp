#include "builds/program.h"

#include "builds/command_line.h"
#include "builds/wiring.h"

#include <QApplication>

Program::Program(const BuildProfile& profile)
    : Form1(profile, Form2), Wave(*Form1.Chart1, profile.seriesCount, profile.seriesLineWidth),
      PortStatus(Form1.Comm1) {
    ConnectControls(Form1, Form2, Wave, PortStatus);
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
