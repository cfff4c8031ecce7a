// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/error_report.h"
#include "app/exchange/send_tools.h"
#include "app/exchange/send_tools_handlers.h"
#include "builds/build_profiles.h"
#include "builds/command_line.h"
#include "builds/program.h"
#include "exchange/capture_format.h"
#include "tests/support/checksum_choice.h"
#include "tests/support/child_program.h"
#include "tests/support/choose_from_menu.h"
#include "tests/support/open_on_device.h"
#include "tests/support/pty_pair.h"
#include "tests/support/read_capture.h"
#include "tests/support/socat_pair.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

QByteArray RandomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    QRandomGenerator generator(24);
    for (qsizetype i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(generator.bounded(256));
    return bytes;
}

} // namespace

// The send tools on the real window, with a pseudo-terminal as COM1: the test plays the far end
// of the line, and a capture records every send with its time.
class TestSendTools : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(m_config.isValid());
        // The history goes to the test's own configuration folder.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }
    void init() {
        QFile::remove(HistoryFile());
        m_dir = std::make_unique<QTemporaryDir>();
        m_pty = std::make_unique<PtyPair>();
        QVERIFY(m_pty->IsValid());
        StartProgram();
        QVERIFY(OpenCom1On(*m_program, m_pty->SlavePath()));
        QVERIFY(ChooseFromMenu(Form().Button12, QStringLiteral("Send tools…")));
        QVERIFY(Tools().Window.isVisible());
    }
    void cleanup() {
        delete OpenErrorReport();
        m_program.reset();
        m_pty.reset();
        m_dir.reset();
    }

    // What goes out for the Send Data Area in each display base with what the tools add: a line
    // ending to characters, a checksum to hexadecimal pairs, never the other way round. The
    // preview shows the additions apart, and Send Data itself adds nothing.
    void frame_data() {
        QTest::addColumn<bool>("characters");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("ending");
        QTest::addColumn<int>("checksum");
        QTest::addColumn<QByteArray>("area");
        QTest::addColumn<QByteArray>("added");
        const int modbus = ChecksumIndex("CRC-16/MODBUS");
        QTest::newRow("CR LF") << true << "AT" << 3 << 0 << QByteArray("AT") << QByteArray("\r\n");
        QTest::newRow("CR") << true << "ATZ" << 1 << 0 << QByteArray("ATZ") << QByteArray("\r");
        QTest::newRow("LF, a checksum left to pairs")
            << true << "x" << 2 << modbus << QByteArray("x") << QByteArray("\n");
        QTest::newRow("empty area, the ending alone")
            << true << "" << 3 << 0 << QByteArray() << QByteArray("\r\n");
        QTest::newRow("Modbus read request, an ending left to characters")
            << false << "010300000002" << 3 << modbus << QByteArray::fromHex("010300000002")
            << QByteArray::fromHex("C40B");
        QTest::newRow("XOR") << false << "A1B2" << 0 << ChecksumIndex("XOR")
                             << QByteArray::fromHex("A1B2") << QByteArray::fromHex("13");
        QTest::newRow("CRC-32, low byte first")
            << false << "313233343536373839" << 0 << ChecksumIndex("CRC-32")
            << QByteArray("123456789") << QByteArray::fromHex("2639F4CB");
    }
    void frame() {
        QFETCH(bool, characters);
        QFETCH(QString, text);
        QFETCH(int, ending);
        QFETCH(int, checksum);
        QFETCH(QByteArray, area);
        QFETCH(QByteArray, added);
        if (!characters)
            Form().Button6->click(); // COM-16
        Form().Edit4->setText(text);
        Tools().Window.LineEndings->setCurrentIndex(ending);
        Tools().Window.Checksums->setCurrentIndex(checksum);
        const QString preview = Tools().Window.Preview->text();
        QVERIFY2(preview.contains(QStringLiteral(">%1</b>").arg(
                     QString::fromLatin1(added.toHex(' ').toUpper()))),
                 qPrintable(preview));
        QVERIFY2(preview.startsWith(QString::fromLatin1(area.toHex(' ').toUpper())),
                 qPrintable(preview));
        Tools().Window.Send->click();
        QCOMPARE(Form().Edit3->text(), characters ? QStringLiteral("Send Data By COM-10")
                                                  : QStringLiteral("Send Data By COM-16"));
        QCOMPARE(m_pty->Receive(area.size() + added.size(), 5000), area + added);

        Form().Button12->click(); // Send Data: the area alone
        QCOMPARE(m_pty->Receive(area.size() + 1, 300), area);
    }

    // The same refusals and errors as Send Data: a closed port, a text that is no hexadecimal.
    void refusalsAreSendDatas() {
        Form().Button6->click(); // COM-16
        Form().Edit4->setText(QStringLiteral("01 02"));
        QCOMPARE(Tools().Window.Preview->text(),
                 QStringLiteral("<i>' ' is not a valid integer value</i>"));
        Tools().Window.Send->click();
        QVERIFY(OpenErrorReport());
        QCOMPARE(OpenErrorReport()->text(), QStringLiteral("' ' is not a valid integer value."));
        QCOMPARE(Form().Edit3->text(), QStringLiteral("Send Data By COM-16"));
        QVERIFY(Tools().History.Entries().isEmpty());

        Form().Button11->click(); // Close COM
        Form().Edit3->setText(QStringLiteral("kept"));
        Tools().Window.Send->click();
        QCOMPARE(m_program->Form2.Label1->text(), QStringLiteral("串口还没打开！"));
        QCOMPARE(Form().Edit3->text(), QStringLiteral("kept"));
        QCOMPARE(m_pty->Receive(1, 200), QByteArray());
    }

    // 50 sends every 10 ms: every frame arrives whole and in order, recorded by the capture with
    // the time of each send, none ahead of the schedule.
    void repeatKeepsToItsSchedule() {
        const QString capture = m_dir->filePath(QStringLiteral("repeat.capture"));
        QString reason;
        QVERIFY2(m_program->Capture.Start(capture, reason), qPrintable(reason));
        Form().Button6->click(); // COM-16
        Form().Edit4->setText(QStringLiteral("A55A"));
        Tools().Window.Checksums->setCurrentIndex(ChecksumIndex("8-bit sum"));
        Tools().Window.Period->setValue(10);
        Tools().Window.Count->setValue(50);
        Tools().Window.Repeat->click();
        QVERIFY(Tools().Window.RepeatRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!Tools().Window.RepeatRunning(), 10000);
        QCOMPARE(Tools().Window.RepeatStatus->text(), QStringLiteral("50 sent; stopped: all sent"));
        const QByteArray frame = QByteArray::fromHex("A55AFF");
        QCOMPARE(m_pty->Receive(50 * frame.size(), 5000), frame.repeated(50));
        QVERIFY(m_program->Capture.Stop());

        std::vector<CaptureRecord> records;
        ReadCapture(capture, records);
        std::erase_if(records,
                      [](const CaptureRecord& r) { return r.direction != TrafficDirection::Sent; });
        QCOMPARE(records.size(), std::size_t(50));
        // The n-th send starts no sooner than n periods after the first: a send more than a
        // period late gives up its time, and one less late is made up for at once, but none
        // goes ahead of the schedule. How close to it they keep is measured on screen by
        // bench_send_tools, not here, where the machine's load decides.
        constexpr std::int64_t PeriodUs = 10'000;
        constexpr std::int64_t ClockJitterUs = 1'000; // the capture's time is taken in the send
        const std::int64_t firstUs = records.front().sinceStartUs;
        for (std::size_t n = 0; n < records.size(); ++n) {
            const CaptureRecord& record = records[n];
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(record.bytes.data()),
                                qsizetype(record.bytes.size())),
                     frame);
            QVERIFY2(
                record.sinceStartUs - firstUs >= std::int64_t(n) * PeriodUs - ClockJitterUs,
                qPrintable(
                    QStringLiteral("send %1 at %2 us").arg(n).arg(record.sinceStartUs - firstUs)));
        }
    }

    // A repeat until stopped, and a file being sent to a far end that reads nothing, both stop
    // by themselves when the port closes or loses its device, saying why; nothing more goes out.
    void stopsWithThePort_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("why");
        QTest::newRow("Stop repeat") << "stop"
                                     << "Stop repeat";
        QTest::newRow("Close COM") << "close"
                                   << "Close COM";
        QTest::newRow("device lost") << "lose"
                                     << "the device went away";
    }
    void stopsWithThePort() {
        QFETCH(QString, how);
        QFETCH(QString, why);
        Form().Edit4->setText(QStringLiteral("ping"));
        Tools().Window.LineEndings->setCurrentIndex(2); // LF
        Tools().Window.Period->setValue(5);
        Tools().Window.Count->setValue(0); // until stopped
        Tools().Window.Repeat->click();
        QTRY_VERIFY(Tools().Repeat && Tools().Repeat->Done() >= 3);
        if (how != QStringLiteral("stop")) {
            // Far more than the pseudo-terminal holds, so that it is still being sent.
            const QString file = WriteFile(QStringLiteral("big.bin"), RandomBytes(8 << 20));
            StartFileSend(Form(), m_program->Traffic.HandOver(), Tools(), file);
            QTRY_VERIFY(Tools().FilePace && Tools().FilePace->QueuedBytes() > 0);
        }
        if (how == QStringLiteral("stop"))
            Tools().Window.Repeat->click();
        else if (how == QStringLiteral("close"))
            Form().Button11->click();
        else
            m_pty->CloseMaster();
        QTRY_VERIFY(!Tools().Window.RepeatRunning());
        QVERIFY(!Tools().Window.RepeatTimer->isActive());
        const QRegularExpressionMatch status =
            QRegularExpression(QStringLiteral("^(\\d+) sent; stopped: (.*)$"))
                .match(Tools().Window.RepeatStatus->text());
        QVERIFY2(status.hasMatch(), qPrintable(Tools().Window.RepeatStatus->text()));
        QCOMPARE(status.captured(2), why);
        if (how == QStringLiteral("stop")) {
            const QByteArray sent = QByteArray("ping\n").repeated(status.captured(1).toInt());
            QCOMPARE(m_pty->Receive(sent.size() + 1, 500), sent);
            return;
        }
        QTRY_VERIFY(!Tools().FilePace); // the port's own notice of its loss may come later
        QVERIFY(!Tools().File.IsOpen());
        QVERIFY2(Tools().Window.FileStatus->text().endsWith(QStringLiteral(": ") + why),
                 qPrintable(Tools().Window.FileStatus->text()));
        QVERIFY(Tools().Window.SendFile->isEnabled());
        QVERIFY(!Tools().Window.CancelFile->isEnabled());
    }

    // What the tools sent comes back newest first, across runs, each text in the display base it
    // was sent in; choosing one puts it back into the Send Data Area with its base.
    void historyRoundTrip() {
        Form().Edit4->setText(QStringLiteral("hello"));
        Tools().Window.Send->click();
        Form().Button6->click(); // COM-16
        Form().Edit4->setText(QStringLiteral("0103"));
        Tools().Window.Send->click();
        Tools().Window.Send->click(); // the same again is kept once
        QCOMPARE(m_pty->Receive(9, 2000), QByteArray("hello\x01\x03\x01\x03"));
        QVERIFY(QFile::exists(HistoryFile()));

        // The next run reads it when the tools are first shown.
        Form().Button11->click();
        m_program.reset();
        StartProgram();
        QVERIFY(OpenCom1On(*m_program, m_pty->SlavePath()));
        QVERIFY(Tools().History.Entries().isEmpty());
        QVERIFY(ChooseFromMenu(Form().Edit4, QStringLiteral("Send tools…")));
        QCOMPARE(Items(),
                 (QStringList{QStringLiteral("[COM-16] 0103"), QStringLiteral("[COM-10] hello")}));
        QCOMPARE(Form().Button6->text(), QStringLiteral("COM-10"));
        emit Tools().Window.History->itemActivated(Tools().Window.History->item(0));
        QCOMPARE(Form().Edit4->text(), QStringLiteral("0103"));
        QCOMPARE(Form().Button6->text(), QStringLiteral("COM-16"));
        Form().Button12->click();
        QCOMPARE(m_pty->Receive(2, 2000), QByteArray("\x01\x03"));

        emit Tools().Window.History->itemActivated(Tools().Window.History->item(1));
        QCOMPARE(Form().Edit4->text(), QStringLiteral("hello"));
        QCOMPARE(Form().Button6->text(), QStringLiteral("COM-10"));
        Tools().Window.Send->click(); // moves to the top
        QCOMPARE(Items().first(), QStringLiteral("[COM-10] hello"));
    }

    // A history file that cannot be read is left as it is: this run keeps a history of its own.
    void unreadableHistoryIsNotWrittenOver() {
        m_program.reset();
        QVERIFY(QDir().mkpath(QFileInfo(HistoryFile()).absolutePath()));
        QVERIFY(::mkfifo(QFile::encodeName(HistoryFile()).constData(), 0600) == 0);
        StartProgram();
        QVERIFY(OpenCom1On(*m_program, m_pty->SlavePath()));
        SendToolsClick(Form(), Tools());
        QVERIFY(Tools().Window.HistoryStatus->isVisible());
        QVERIFY2(
            Tools().Window.HistoryStatus->text().contains(QStringLiteral("not a regular file")),
            qPrintable(Tools().Window.HistoryStatus->text()));
        Form().Edit4->setText(QStringLiteral("x"));
        Tools().Window.Send->click();
        QCOMPARE(Items(), QStringList{QStringLiteral("[COM-10] x")});
        QVERIFY(QFileInfo(HistoryFile()).exists() && !QFileInfo(HistoryFile()).isFile());
        QVERIFY(QFile::remove(HistoryFile()));
    }

    // A history file that cannot be written is told in the error box, what and why and where;
    // the send stands and the history of this run keeps the text.
    void unwritableHistoryIsReported() {
        const QString notAFolder = m_dir->filePath(QStringLiteral("file"));
        QVERIFY(QFile(notAFolder).open(QIODevice::WriteOnly));
        Tools().HistoryPath = notAFolder + QStringLiteral("/send-history.json");
        Form().Edit4->setText(QStringLiteral("x"));
        Tools().Window.Send->click();
        QCOMPARE(m_pty->Receive(1, 2000), QByteArray("x"));
        QVERIFY(OpenErrorReport());
        QCOMPARE(OpenErrorReport()->text(), QStringLiteral("The send history cannot be written."));
        QVERIFY2(OpenErrorReport()->informativeText().endsWith(QStringLiteral(": ") +
                                                               Tools().HistoryPath),
                 qPrintable(OpenErrorReport()->informativeText()));
        QCOMPARE(Items(), QStringList{QStringLiteral("[COM-10] x")});
    }

    // A file of several megabytes goes out whole and in order, recorded by the capture as sent;
    // the progress ends with its size.
    void fileIsSentWhole() {
        const QByteArray bytes = RandomBytes(5 << 20);
        const QString file = WriteFile(QStringLiteral("firmware.bin"), bytes);
        const QString capture = m_dir->filePath(QStringLiteral("file.capture"));
        QString reason;
        QVERIFY2(m_program->Capture.Start(capture, reason), qPrintable(reason));
        QByteArray received;
        std::thread reader([&] { received = m_pty->Receive(bytes.size(), 60000); });
        StartFileSend(Form(), m_program->Traffic.HandOver(), Tools(), file);
        QVERIFY(!Tools().Window.SendFile->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!Tools().FilePace, 60000);
        reader.join();
        QCOMPARE(Tools().Window.FileStatus->text(),
                 QStringLiteral("Sent whole: %1 bytes").arg(bytes.size()));
        QCOMPARE(received.size(), bytes.size());
        QVERIFY(received == bytes);

        QVERIFY(m_program->Capture.Stop());
        std::vector<CaptureRecord> records;
        ReadCapture(capture, records);
        QByteArray recorded;
        for (const CaptureRecord& record : records) {
            if (record.direction == TrafficDirection::Sent)
                recorded.append(reinterpret_cast<const char*>(record.bytes.data()),
                                qsizetype(record.bytes.size()));
        }
        QVERIFY(recorded == bytes);
    }

    // Cancel part-way: nothing of the file is queued after it, so the far end gets exactly what
    // was queued before, the file's beginning, and no more.
    void cancelSendsNoMoreAfterIt() {
        const QByteArray bytes = RandomBytes(4 << 20);
        const QString file = WriteFile(QStringLiteral("image.bin"), bytes);
        StartFileSend(Form(), m_program->Traffic.HandOver(), Tools(), file);
        // The far end reads nothing yet: the pseudo-terminal fills and the file waits.
        QTRY_VERIFY(Tools().FilePace && Tools().FilePace->QueuedBytes() > 0);
        QTest::qWait(100);
        QVERIFY(Form().Comm1.BytesQueued() <= TComm::MaxBytesQueued / 2);
        Tools().Window.CancelFile->click();
        QVERIFY(!Tools().FilePace);
        const QRegularExpressionMatch status =
            QRegularExpression(
                QStringLiteral("^Cancelled after (\\d+) of %1 bytes; nothing more is sent$")
                    .arg(bytes.size()))
                .match(Tools().Window.FileStatus->text());
        QVERIFY2(status.hasMatch(), qPrintable(Tools().Window.FileStatus->text()));
        const qsizetype queued = status.captured(1).toLongLong();
        QVERIFY(queued > 0 && queued < bytes.size());
        QTest::qWait(100); // the window goes on meanwhile
        const QByteArray received = m_pty->Receive(queued, 5000);
        QCOMPARE(received.size(), queued);
        QVERIFY(received == bytes.left(queued));
        QCOMPARE(m_pty->Receive(1, 200), QByteArray());
    }

    // Checksums… of either data area: every checksum of the area's bytes, read in the display
    // base; a text that is no hexadecimal in COM-16 is the same error as for Send_Sum.
    void areaChecksums() {
        Form().Edit4->setText(QStringLiteral("123456789"));
        QVERIFY(ChooseFromMenu(Form().Edit4, QStringLiteral("Checksums…")));
        AreaChecksumsWindow& window = Tools().Checksums;
        QVERIFY(window.isVisible());
        QCOMPARE(window.Summary->text(),
                 QStringLiteral("Send Data Area: 9 bytes, read as characters (COM-10)"));
        QCOMPARE(Cell(window, "CRC-16/MODBUS", 1), QStringLiteral("0x4B37"));
        QCOMPARE(Cell(window, "CRC-16/MODBUS", 2), QStringLiteral("37 4B"));
        QCOMPARE(Cell(window, "CRC-16/XMODEM", 2), QStringLiteral("31 C3"));
        QCOMPARE(Cell(window, "CRC-32", 1), QStringLiteral("0xCBF43926"));

        Form().Button6->click(); // COM-16
        m_pty->Send(QByteArray::fromHex("0103020001 79 84"));
        QTRY_COMPARE(Form().Edit5->text(), QStringLiteral("01030200017984"));
        QVERIFY(ChooseFromMenu(Form().Edit5, QStringLiteral("Checksums…")));
        QCOMPARE(window.Summary->text(),
                 QStringLiteral("Receive Data Area: 7 bytes, read as hexadecimal pairs (COM-16)"));
        QCOMPARE(Cell(window, "8-bit sum", 1), QStringLiteral("0x04"));

        // A received Modbus frame with its CRC checks out: the CRC of the frame without it is
        // what it ends with, and over the whole frame it is 0.
        Form().Edit5->setText(QStringLiteral("01030200017984"));
        QVERIFY(ChooseFromMenu(Form().Edit5, QStringLiteral("Checksums…")));
        QCOMPARE(Cell(window, "CRC-16/MODBUS", 1), QStringLiteral("0x0000"));

        Form().Edit4->setText(QStringLiteral("0G"));
        QVERIFY(ChooseFromMenu(Form().Edit4, QStringLiteral("Checksums…")));
        QVERIFY(OpenErrorReport());
        QCOMPARE(OpenErrorReport()->text(), QStringLiteral("'G' is not a valid integer value."));
    }

    // A Modbus RTU master (mbpoll, Debian's package) reads two holding registers from the window
    // through a socat pair of pseudo-terminals: the test sees the request, types the reply as
    // hexadecimal pairs, and the tool appends its CRC-16/MODBUS.
    void answersAModbusMaster() {
        for (const char* program : {"socat", "mbpoll"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                QSKIP("needs socat and mbpoll (Debian packages socat, mbpoll)");
        }
        const QString ours = m_dir->filePath(QStringLiteral("ttyV0"));
        const QString master = m_dir->filePath(QStringLiteral("ttyV1"));
        ChildProgram socat;
        QVERIFY(StartSocatPair(socat, ours, master));
        QTRY_VERIFY(QFile::exists(ours) && QFile::exists(master));
        Form().Button11->click();
        QVERIFY(OpenCom1On(*m_program, ours.toStdString()));
        Form().Button6->click(); // COM-16

        ChildProgram mbpoll;
        QVERIFY(mbpoll.Start(QStringLiteral("mbpoll"),
                             {QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-a"),
                              QStringLiteral("1"), QStringLiteral("-r"), QStringLiteral("1"),
                              QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-t"),
                              QStringLiteral("4"), QStringLiteral("-b"), QStringLiteral("19200"),
                              QStringLiteral("-P"), QStringLiteral("none"), QStringLiteral("-o"),
                              QStringLiteral("5"), QStringLiteral("-1"), master}));
        // Read holding registers 0 and 1 of slave 1, with its CRC low byte first.
        QTRY_COMPARE_WITH_TIMEOUT(Form().Edit5->text(), QStringLiteral("010300000002C40B"), 5000);
        Form().Edit4->setText(QStringLiteral("01030412345678"));
        Tools().Window.Checksums->setCurrentIndex(ChecksumIndex("CRC-16/MODBUS"));
        Tools().Window.Send->click();
        QCOMPARE(mbpoll.WaitForExit(5000), 0);
        const QString output = QString::fromLocal8Bit(mbpoll.Output());
        QVERIFY2(output.contains(QRegularExpression(QStringLiteral("\\[1\\]:\\s+4660\\b"))) &&
                     output.contains(QRegularExpression(QStringLiteral("\\[2\\]:\\s+22136\\b"))),
                 qPrintable(output));
        Form().Button11->click();
    }

    // --send-tools opens the tools with the main window; without it they stay closed.
    void commandLineOpensTheTools() {
        m_program.reset();
        for (const bool asked : {false, true}) {
            QStringList arguments{QStringLiteral("tessavane8")};
            if (asked)
                arguments.append(QStringLiteral("--send-tools"));
            const auto options = ReadCommandLine(arguments, MultiChannelBuild());
            QVERIFY(std::holds_alternative<StartOptions>(options));
            Program program(MultiChannelBuild(), std::get<StartOptions>(options));
            QCoreApplication::processEvents();
            QCOMPARE(program.Tools.Window.isVisible(), asked);
        }
    }

private:
    void StartProgram() {
        m_program = std::make_unique<Program>(MultiChannelBuild());
        Form().Comm1.SetLockDirectory(m_dir->path().toStdString());
    }
    TForm1& Form() { return m_program->Form1; }
    SendTools& Tools() { return m_program->Tools; }
    QString HistoryFile() const {
        return m_config.filePath(QStringLiteral("tessavane/send-history.json"));
    }
    QStringList Items() {
        QStringList items;
        for (int i = 0; i < Tools().Window.History->count(); ++i)
            items.append(Tools().Window.History->item(i)->text());
        return items;
    }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }
    static QString Cell(AreaChecksumsWindow& window, const char* checksum, int column) {
        for (int row = 0; row < window.Table->rowCount(); ++row) {
            if (window.Table->item(row, 0)->text() == QLatin1String(checksum))
                return window.Table->item(row, column)->text();
        }
        return {};
    }

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<Program> m_program;
};

QTEST_MAIN(TestSendTools)
#include "tst_send_tools.moc"
