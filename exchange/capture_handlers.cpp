// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/capture_handlers.h"

#include "app/error_report.h"
#include "app/form1.h"
#include "exchange/block_tip.h"
#include "exchange/capture_replay.h"
#include "exchange/capture_writer.h"
#include "exchange/exchange_handlers.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>

QMenu* CreateReceiveAreaMenu(TForm1& form, CaptureWriter& capture, CaptureReplay& replay) {
    QMenu* menu = form.Edit5->createStandardContextMenu();
    menu->addSeparator();
    if (capture.Active()) {
        menu->addAction(QStringLiteral("Stop capture"), [&capture] { capture.Stop(); });
    } else {
        menu->addAction(QStringLiteral("Start capture…"), [&form, &capture] {
            const QString path = QFileDialog::getSaveFileName(
                &form, QStringLiteral("Start capture"), QStringLiteral("tessavane.capture"),
                QStringLiteral("Captures (*.capture);;All files (*)"));
            if (!path.isEmpty())
                RunHandler([&] { StartCapture(capture, path); });
        });
    }
    menu->addAction(QStringLiteral("Replay capture…"), [&form, &replay] {
        const QString path = QFileDialog::getOpenFileName(
            &form, QStringLiteral("Replay capture"), QString(),
            QStringLiteral("Captures (*.capture);;All files (*)"));
        if (!path.isEmpty())
            RunHandler([&] { StartReplay(replay, path, 1.0); });
    });
    return menu;
}

void StartCapture(CaptureWriter& capture, const QString& path) {
    QString reason;
    if (!capture.Start(path, reason))
        ReportError(QStringLiteral("The capture file cannot be written"), reason);
}

void CaptureFailed(const QString& path, const QString& reason) {
    ReportError(QStringLiteral("The capture into %1 stopped: the file cannot be written").arg(path),
                reason);
}

void CaptureReceived(CaptureWriter& capture, const TComm& comm, const std::uint8_t* buffer,
                     std::uint16_t bufferLength) {
    const BlockTime& time = comm.LastReceivedBlock().time;
    capture.Add(CaptureDirection::Received, time.wallUs, time.monotonicUs, buffer, bufferLength);
}

void StartReplay(CaptureReplay& replay, const QString& path, double speed) {
    QString problem;
    if (!replay.Start(path, speed, problem))
        ReportError(QStringLiteral("The capture cannot be replayed"), problem);
}

void ReplayBlock(TForm1& form, WaveDisplay& display, BlockTip& tip, const CaptureReplay& replay,
                 const CaptureRecord& received,
                 std::uint64_t number) {
    tip.ShownReplayed({number, received.bytes.size(), received.wallUs, received.sinceStartUs},
                      replay.FileName());
    Comm1ReceiveData(form, display, received.bytes.data(),
                     static_cast<std::uint16_t>(received.bytes.size()));
}

void ReplayFailed(const QString& file, qint64 line, const QString& problem) {
    ReportError(QStringLiteral("The replay stopped at line %1 of %2").arg(line).arg(file), problem);
}
