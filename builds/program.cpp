// SPDX-License-Identifier: GPL-3.0-or-later
#include "builds/program.h"

#include "app/selector.h"
#include "builds/command_line.h"
#include "builds/wiring.h"
#include "exchange/capture_handlers.h"
#include "serial/port_names.h"

#include <QApplication>
#include <QTimer>

namespace {

// Devices named on the command line come first among the COM names.
void OfferNamedDevices(TComm& comm, const QStringList& devices) {
    if (devices.isEmpty())
        return;
    std::vector<std::string> named;
    for (const QString& device : devices)
        named.push_back(device.toStdString());
    comm.SetDeviceLister([named] { return NamedFirst(named, ListSerialDevices()); });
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
    : Form1(profile, Form2), Wave(*Form1.Chart1, profile.seriesCount, profile.seriesLineWidth) {
    OfferNamedDevices(Form1.Comm1, options.devices);
    PreselectBaudRate(*Form1.ComboBox2, options.baudRate);
    ConnectControls(*this);
    if (!options.capture.isEmpty())
        StartCapture(Capture, options.capture);
    if (!options.replay.isEmpty()) {
        // Once the window shows.
        QTimer::singleShot(0, &Form1, [this, options] {
            StartReplay(Replay, options.replay, options.replaySpeed);
        });
    }
}

int RunProgram(int argc, char** argv, const BuildProfile& profile) {
    if (const std::optional<int> status = AnswerHelpOrVersion(argc, argv, profile))
        return *status;
    QApplication application(argc, argv);
    const std::variant<StartOptions, int> options = ReadStartOptions(QApplication::arguments());
    if (const int* status = std::get_if<int>(&options))
        return *status;
    QApplication::setApplicationName(QStringLiteral("Tessavane"));
    Program program(profile, std::get<StartOptions>(options));
    program.Form1.ShowMaximizedAtStart();
    return QApplication::exec();
}
