// SPDX-License-Identifier: GPL-3.0-or-later
#include "builds/program.h"

#include "app/common/selector.h"
#include "app/common/tool_window.h"
#include "app/exchange/capture_handlers.h"
#include "app/exchange/send_tools_handlers.h"
#include "builds/command_line.h"
#include "builds/termination_signals.h"
#include "builds/wiring.h"

#include <QApplication>
#include <QTimer>

namespace {

std::vector<std::string> StdStrings(const QStringList& texts) {
    std::vector<std::string> strings;
    for (const QString& text : texts)
        strings.push_back(text.toStdString());
    return strings;
}

// A listed rate selects its entry; another is shown as typed text, as a user would type it.
void PreselectBaudRate(Selector& selector, const QString& rate) {
    if (rate.isEmpty())
        return;
    if (const int index = selector.findText(rate); index >= 0)
        selector.setCurrentIndex(index);
    else
        selector.ShowUnselected(rate);
}

} // namespace

Program::Program(const BuildProfile& profile, const StartOptions& options)
    : Ports(StdStrings(options.devices)), Form1(profile, Form2),
      Wave(*Form1.Chart1, profile.seriesCount, profile.seriesLineWidth) {
    // The windows a user keeps open beside the main window belong to it; the notice window
    // does not.
    for (QWidget* tool : std::initializer_list<QWidget*>{
             &PortStatus, &Tools.Window, &Tools.Checksums, &LogWindow, &AnswerWindow})
        MakeToolWindow(*tool, Form1);
    PreselectBaudRate(*Form1.ComboBox2, options.baudRate);
    if (!options.framing.isEmpty()) // read whole already: it is a framing
        LogWindow.SetFraming(options.framing, options.framing);
    ConnectControls(*this);
    if (!options.answer.isEmpty()) // read whole already: it is a set
        AnswerWindow.Take(options.answerRules, options.answer);
    if (!options.capture.isEmpty())
        StartCapture(Capture, Replay, Form1.Comm1, options.capture);
    if (options.sendTools) // once the main window shows, in front of it
        QTimer::singleShot(0, &Form1, [this] { SendToolsClick(Form1, Tools); });
    if (!options.replay.isEmpty()) {
        // Once the window shows.
        QTimer::singleShot(0, &Form1, [this, options] {
            StartReplay(Replay, options.replay, options.replaySpeed);
        });
    }
    if (options.showLog) // in front of the window, once it shows
        QTimer::singleShot(0, &Form1, [this] { LogWindow.ShowLog(); });
}

int RunProgram(int argc, char** argv, const BuildProfile& profile,
               const std::function<void(Program&)>& started) {
    IgnoreWriteSignals();
    const std::variant<StartOptions, int> options =
        ReadCommandLine(ArgumentsOf(argc, argv), profile);
    if (const int* status = std::get_if<int>(&options))
        return *status;
    int status = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tessavane"));
        // A signal to end ends the program as Exit does; one that comes while it closes waits
        // until it has closed.
        Program* running = nullptr;
        const TerminationSignals termination([&running] {
            if (running)
                running->Form1.close();
            QApplication::quit();
        });
        Program program(profile, std::get<StartOptions>(options));
        running = &program;
        program.Form1.ShowMaximizedAtStart();
        if (started)
            started(program);
        status = QApplication::exec();
        running = nullptr;
    }
    RaiseReceivedSignal();
    return status;
}
