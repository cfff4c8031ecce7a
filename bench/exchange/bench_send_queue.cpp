// SPDX-License-Identifier: GPL-3.0-or-later
// A paste of 50 MB into the Send Data Area sent with Send Data to a far end that reads nothing
// (a pseudo-terminal whose master is never read): the program's resident memory before the
// paste, with the text in the area, after Send Data, and its peak, with the time Send Data took
// and what the port took. Runs offscreen.

#include "app/form1.h"
#include "app/form2.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "tests/support/process_memory.h"
#include "tests/support/pty_flood.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace {

double MiB(long kib) {
    return kib / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    constexpr qsizetype PasteBytes = 50 * 1000 * 1000;
    RawPty pty;
    Program program(MultiChannelBuild());
    TForm1& form = program.Form1;
    form.Comm1.SetDeviceLister([path = pty.slavePath] { return std::vector{path}; });
    form.Button10->click(); // COM-10: characters
    if (!form.Comm1.IsOpen()) {
        std::fprintf(stderr, "the port did not open\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const long before = ProcStatusKiB("VmRSS");

    QString text(PasteBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < PasteBytes; ++i)
        text[i] = QChar(char16_t(u'a' + i % 26));
    form.Edit4->setText(text);
    text.clear();
    QCoreApplication::processEvents();
    const long withText = ProcStatusKiB("VmRSS");

    QElapsedTimer timer;
    timer.start();
    form.Button12->click();
    const double sendMs = timer.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    const long after = ProcStatusKiB("VmRSS");
    const long peak = ProcStatusKiB("VmHWM");

    std::printf("paste of %lld bytes to a far end that reads nothing\n",
                static_cast<long long>(PasteBytes));
    std::printf("resident memory before the paste %.1f MiB, with the text %.1f MiB, after Send "
                "Data %.1f MiB, peak %.1f MiB\n",
                MiB(before), MiB(withText), MiB(after), MiB(peak));
    std::printf("Send Data took %.1f ms; %zu bytes queued (bound %zu); notice: %s\n", sendMs,
                form.Comm1.BytesQueued(), TComm::MaxBytesQueued,
                program.Form2.Label1->text().toLocal8Bit().constData());
    form.Comm1.ClosePort();
    return 0;
}
