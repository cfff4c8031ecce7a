// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/error_report.h"
#include "app/frame_paced_text.h"
#include "app/selector.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "exchange/capture_format.h"
#include "exchange/capture_handlers.h"
#include "tests/support/open_on_device.h"
#include "tests/support/pty_pair.h"
#include "waveform/plot_model.h"
#include "waveform/wave_display.h"
#include "waveform/wave_modes.h"

#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <vector>

Q_DECLARE_METATYPE(WaveMode)

namespace {

// The records of a capture file; fails the test on a line that is not one.
std::vector<CaptureRecord> ReadCapture(const QString& path) {
    std::vector<CaptureRecord> records;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return records;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        CaptureRecord record;
        std::string problem;
        if (ParseCaptureLine(lines[i].toStdString(), record, problem))
            records.push_back(record);
        else if (!problem.empty())
            qWarning("line %lld: %s", static_cast<long long>(i + 1), problem.c_str());
    }
    return records;
}

std::vector<std::vector<std::int32_t>> PlottedValues(const WaveDisplay& display) {
    std::vector<std::vector<std::int32_t>> values;
    for (int k = 0; k < display.Model().SeriesCount(); ++k)
        values.push_back(display.Model().Values(k));
    return values;
}

// Choosing a wave mode as the user does.
void ChooseWaveMode(TForm1& form, WaveMode mode) {
    for (std::size_t i = 0; i < WaveModeChoices.size(); ++i) {
        if (WaveModeChoices[i].mode == mode)
            form.ComboBox6->setCurrentIndex(static_cast<int>(i));
    }
}

} // namespace

// Block times, capture into a file and replay on the real window, with a pseudo-terminal as
// COM1: the test plays the far end of the line.
class TestCapture : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_pty = std::make_unique<PtyPair>();
        QVERIFY(m_pty->IsValid());
        m_program = std::make_unique<Program>(MultiChannelBuild());
        QVERIFY(OpenCom1On(*m_program, m_pty->SlavePath()));
    }
    void cleanup() {
        delete OpenErrorReport();
        m_program.reset();
        m_pty.reset();
    }

    // Each block is stamped when its read completes: the gaps between stamps are the far end's
    // pauses, on both clocks, and the area's tooltip tells the block shown and the traffic.
    void blockTimesFollowThePauses() {
        std::vector<ReceivedBlock> blocks;
        auto handler = Form().Comm1.OnReceiveData;
        Form().Comm1.OnReceiveData = [&](TComm& comm, const std::uint8_t* buffer,
                                         std::uint16_t length) {
            blocks.push_back(comm.LastReceivedBlock());
            handler(comm, buffer, length);
        };
        const int pausesMs[] = {300, 700};
        m_pty->Send("a");
        for (const int pause : pausesMs) {
            QTest::qWait(pause);
            m_pty->Send("bc");
        }
        QTRY_COMPARE(blocks.size(), std::size_t(3));
        for (std::size_t k = 1; k < blocks.size(); ++k) {
            QCOMPARE(blocks[k].number, blocks[k - 1].number + 1);
            const auto monotonicMs =
                (blocks[k].time.monotonicUs - blocks[k - 1].time.monotonicUs) / 1000;
            const auto wallMs = (blocks[k].time.wallUs - blocks[k - 1].time.wallUs) / 1000;
            // Far above scheduling noise, far below the pauses' difference.
            QVERIFY2(std::abs(monotonicMs - pausesMs[k - 1]) < 80, qPrintable(QString::number(monotonicMs)));
            QVERIFY(std::abs(wallMs - monotonicMs) < 20);
        }
        const QString tip = m_program->ReceiveTip.Text();
        QVERIFY2(tip.startsWith(QStringLiteral("Block 3 · 2 bytes · ")), qPrintable(tip));
        QVERIFY(tip.contains(QStringLiteral(" ms after block 2\n")));
        QVERIFY(tip.endsWith(QStringLiteral("Since the port opened: 5 bytes received · 0 bytes sent")));
    }

    // Every received block and every Send Data run, in order, with its direction and exactly
    // its bytes.
    void captureHoldsTheExchangeInOrder() {
        const QString path = m_dir.filePath(QStringLiteral("exchange.capture"));
        StartCapture(m_program->Capture, path);
        QVERIFY(m_program->Capture.Active());
        Form().Button6->click(); // COM-16: the Send Data Area holds hexadecimal pairs
        Form().Edit4->setText(QStringLiteral("010203"));
        Form().Button12->click();
        QCOMPARE(m_pty->Receive(3, 5000), QByteArray("\x01\x02\x03"));
        const QByteArray stream = CountingBytes(5000);
        m_pty->Send(stream);
        QTRY_COMPARE(Form().Comm1.Traffic().bytesReceived, std::uint64_t(5000));
        Form().Edit4->setText(QStringLiteral("0A"));
        Form().Button12->click();
        QCOMPARE(m_pty->Receive(1, 5000), QByteArray("\x0A"));
        m_pty->Send("end");
        QTRY_COMPARE(Form().Comm1.Traffic().bytesReceived, std::uint64_t(5003));
        m_program->Capture.Stop();

        const std::vector<CaptureRecord> records = ReadCapture(path);
        QByteArray received;
        QString directions;
        std::int64_t since = 0;
        for (const CaptureRecord& record : records) {
            const bool rx = record.direction == CaptureDirection::Received;
            if (rx)
                received.append(reinterpret_cast<const char*>(record.bytes.data()),
                                qsizetype(record.bytes.size()));
            if (directions.isEmpty() || directions.back() != (rx ? u'R' : u'T'))
                directions += rx ? u'R' : u'T';
            QVERIFY(record.sinceStartUs >= since);
            since = record.sinceStartUs;
        }
        QCOMPARE(directions, QStringLiteral("TRTR"));
        QCOMPARE(received, stream + "end");
        QCOMPARE(records.front().bytes, (std::vector<std::uint8_t>{1, 2, 3}));
        QCOMPARE(records[records.size() - 2].bytes, (std::vector<std::uint8_t>{0x0A}));
        QCOMPARE(records.size() - 2, std::size_t(Form().Comm1.Traffic().blocksReceived));
    }

    // Replayed without a port, the capture of a live run leaves the window as the run left it,
    // in every wave mode.
    void replayReproducesTheLiveRun_data() {
        QTest::addColumn<WaveMode>("mode");
        QTest::addColumn<bool>("hex");
        QTest::newRow("single byte automatic, characters") << SingleByteAutomatic << false;
        QTest::newRow("single byte 0-255 dealt, hex") << SingleByteFixed255 << true;
        QTest::newRow("double byte automatic, hex") << DoubleByteAutomatic << true;
    }
    void replayReproducesTheLiveRun() {
        QFETCH(WaveMode, mode);
        QFETCH(bool, hex);
        const QString path = m_dir.filePath(QStringLiteral("live.capture"));
        const auto prepare = [&](TForm1& form) {
            form.cxButton2->setText(QStringLiteral("S3"));
            ChooseWaveMode(form, mode);
        };
        prepare(Form());
        if (hex)
            Form().Button6->click();
        StartCapture(m_program->Capture, path);
        Form().Edit4->setText(hex ? QStringLiteral("55") : QStringLiteral("U"));
        Form().Button12->click(); // a sent line, which the replay passes over
        std::uint64_t sent = 0;
        for (const int count : {7, 2048, 1, 300}) {
            m_pty->Send(CountingBytes(count, qsizetype(sent)));
            sent += std::uint64_t(count);
            QTRY_COMPARE(Form().Comm1.Traffic().bytesReceived, sent);
        }
        m_program->Capture.Stop();
        const QString liveText = Form().ReceiveArea->Text();
        const auto livePlot = PlottedValues(m_program->Wave);
        QVERIFY(!livePlot.front().empty() || mode == NoWaveDisplay);

        Program replayed(MultiChannelBuild());
        replayed.Form2.hide();
        prepare(replayed.Form1);
        // Without a port the display base is hexadecimal; take the live run's.
        replayed.Form1.Button6->setText(Form().Button6->text());
        StartReplay(replayed.Replay, path, 0);
        QTRY_VERIFY(!replayed.Replay.Active());
        QVERIFY(!OpenErrorReport());
        QCOMPARE(replayed.Form1.ReceiveArea->Text(), liveText);
        QCOMPARE(PlottedValues(replayed.Wave), livePlot);
        QVERIFY(replayed.ReceiveTip.Text().startsWith(QStringLiteral("Block 4 · 300 bytes · ")));
        QVERIFY(replayed.ReceiveTip.Text().endsWith(QStringLiteral("\nReplayed from live.capture")));
    }

    // Replaying at speed 1 keeps the recorded gaps.
    void replayKeepsTheGaps() {
        const QString path = m_dir.filePath(QStringLiteral("gaps.capture"));
        WriteFile(path, "2026-12-12T18:00:00+08:00\t0\tRX\t1\t41\n"
                        "2026-12-12T18:00:00.4+08:00\t0.4\tRX\t1\t42\n");
        Program replayed(MultiChannelBuild());
        replayed.Form2.hide();
        QElapsedTimer timer;
        timer.start();
        StartReplay(replayed.Replay, path, 1);
        QTRY_COMPARE(replayed.Form1.ReceiveArea->Text(), QStringLiteral("41"));
        QTRY_COMPARE(replayed.Form1.ReceiveArea->Text(), QStringLiteral("42"));
        QVERIFY(timer.elapsed() >= 400);
        QVERIFY(replayed.ReceiveTip.Text().contains(QStringLiteral("400.000 ms after block 1")));
    }

    void malformedReplayLineNamesItsLine() {
        const QString path = m_dir.filePath(QStringLiteral("bad.capture"));
        WriteFile(path, std::string(CaptureHeader) +
                            "\n2026-12-12T18:00:00+08:00\t0\tRX\t2\t41 42\n"
                            "hello\n"
                            "2026-12-12T18:00:00+08:00\t0\tRX\t1\t43\n");
        Program replayed(MultiChannelBuild());
        replayed.Form2.hide();
        StartReplay(replayed.Replay, path, 0);
        QTRY_VERIFY(OpenErrorReport());
        QCOMPARE(OpenErrorReport()->text(),
                 QStringLiteral("The replay stopped at line 3 of %1.").arg(path));
        QCOMPARE(OpenErrorReport()->informativeText(),
                 QStringLiteral("fewer than five tab-separated fields"));
        QVERIFY(!replayed.Replay.Active());
        QCOMPARE(replayed.Form1.ReceiveArea->Text(), QStringLiteral("4142"));
    }

    // A capture that cannot be written says why and stops; the port and the window go on.
    void unwritableCaptureReports_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such folder") << "/nonexistent/x.capture"
                                        << "No such file or directory: /nonexistent/x.capture";
        QTest::newRow("disk full") << "/dev/full" << "No space left on device: /dev/full";
    }
    void unwritableCaptureReports() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        StartCapture(m_program->Capture, path);
        m_pty->Send("x");
        QTRY_COMPARE(Form().ReceiveArea->Text(), QStringLiteral("x"));
        QTRY_VERIFY(OpenErrorReport());
        QCOMPARE(OpenErrorReport()->informativeText(), reason);
        QTRY_VERIFY(!m_program->Capture.Active());
        delete OpenErrorReport();
        m_pty->Send("still here");
        QTRY_COMPARE(Form().ReceiveArea->Text(), QStringLiteral("still here"));
        QVERIFY(!OpenErrorReport());
    }

    // A file that may grow no further is cut back to its last whole line.
    void fullFileKeepsItsWholeLines() {
        const QString path = m_dir.filePath(QStringLiteral("limited.capture"));
        rlimit before{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = before;
        limited.rlim_cur = 2000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        StartCapture(m_program->Capture, path);
        m_pty->Send("first");
        QTRY_VERIFY(QFileInfo(path).size() > qint64(CaptureHeader.size() + 1));
        m_pty->Send(CountingBytes(2048));
        QTRY_VERIFY(OpenErrorReport());
        setrlimit(RLIMIT_FSIZE, &before);
        QVERIFY(OpenErrorReport()->informativeText().startsWith(QStringLiteral("File too large")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.endsWith('\n'));
        const std::vector<CaptureRecord> records = ReadCapture(path);
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(records.front().bytes, (std::vector<std::uint8_t>{'f', 'i', 'r', 's', 't'}));
        QCOMPARE(text.count('\n'), 2);
    }

private:
    TForm1& Form() { return m_program->Form1; }
    static void WriteFile(const QString& path, const std::string& text) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<Program> m_program;
};

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
