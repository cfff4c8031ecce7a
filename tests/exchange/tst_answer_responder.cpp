// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/error_report.h"
#include "app/exchange/traffic_log_window.h"
#include "builds/build_profiles.h"
#include "builds/command_line.h"
#include "builds/program.h"
#include "exchange/answer/answer_rules_file.h"
#include "tests/support/child_program.h"
#include "tests/support/open_on_device.h"
#include "tests/support/pty_pair.h"
#include "tests/support/read_capture.h"
#include "tests/support/socat_pair.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

std::vector<AnswerRule> RulesOf(const std::string& text) {
    RulesFileParse parse = ParseAnswerRulesFile(std::string(AnswerRulesFileHeader) + "\n" + text);
    if (parse.problem)
        qFatal("%s", parse.problem->Message().c_str());
    return std::move(parse.rules);
}

// The Modbus slave of the documentation's example, as it stands there.
QByteArray DocumentedModbusSlave() {
    QFile doc(QStringLiteral(SENDING_DOC));
    if (!doc.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(doc.readAll());
    const QRegularExpression block(QStringLiteral("```\n(tessavane-answer-rules 1\n.*?)```"),
                                   QRegularExpression::DotMatchesEverythingOption);
    return block.match(text).captured(1).toUtf8();
}

} // namespace

// The answer rules on the real window, with a pseudo-terminal as COM1: the test plays the other
// end of the line, and the window plays the device.
class TestAnswerResponder : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_pty = std::make_unique<PtyPair>();
        QVERIFY(m_pty->IsValid());
        m_program = std::make_unique<Program>(MultiChannelBuild());
        m_program->Form1.Comm1.SetLockDirectory(m_dir->path().toStdString());
        QVERIFY(OpenCom1On(*m_program, m_pty->SlavePath()));
    }
    void cleanup() {
        delete OpenErrorReport();
        m_program.reset();
        m_pty.reset();
        m_dir.reset();
    }

    // A text rule answers a line-based command, also when the command comes in two blocks;
    // the answer goes the way of Send Data, into the log as sent. A rule that fires once answers
    // the first command alone.
    void answersALineCommand() {
        Answers().SetRules(RulesOf("rule ping\n match \"PING\\r\\n\"\n answer \"PONG\\r\\n\"\n"
                                   "rule reset\n match \"RESET\\r\\n\"\n answer \"OK\\r\\n\"\n"
                                   " once\n mark\n"));
        QVERIFY(m_pty->Send("PING\r\n"));
        QCOMPARE(OnTheLine(6, 5000), QByteArray("PONG\r\n"));
        // The answer goes out as the bytes come, ahead of their block: "PI" starts the next.
        QTRY_COMPARE(m_program->Form1.Comm1.LastReceivedBlock().number, 1u);
        QVERIFY(m_pty->Send("PI"));
        QTRY_COMPARE(m_program->Form1.Comm1.LastReceivedBlock().number, 2u);
        QVERIFY(m_pty->Send("NG\r\n"));
        QCOMPARE(OnTheLine(6, 5000), QByteArray("PONG\r\n"));
        QCOMPARE(Answers().Rules().Hits(0), 2u);

        QTRY_COMPARE(m_program->Form1.Comm1.LastReceivedBlock().number, 3u);
        QVERIFY(m_pty->Send("RESET\r\n"));
        QCOMPARE(OnTheLine(4, 5000), QByteArray("OK\r\n"));
        QTRY_COMPARE(m_program->Form1.Comm1.LastReceivedBlock().number, 4u);
        QVERIFY(m_pty->Send("RESET\r\n"));
        QTRY_COMPARE(m_program->Form1.Comm1.LastReceivedBlock().number, 5u);
        QCOMPARE(OnTheLine(1, 300), QByteArray());

        // The last send is the first RESET's answer, which went out before its block was
        // complete and so has its row before the RESETs' rows.
        const TrafficLog& log = m_program->Log;
        QVERIFY(log.Size() >= 3);
        const std::size_t last = log.Size() - 3;
        QCOMPARE(log.At(last).direction, TrafficDirection::Sent);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(log.Bytes(last).data()),
                            static_cast<qsizetype>(log.Bytes(last).size())),
                 QByteArray("OK\r\n"));
        QCOMPARE(Answers().Refusals(), 0u);

        // The marking rule's rows carry notes: the block it matched, and its answer.
        TrafficLogWindow& window = m_program->LogWindow;
        window.SyncNow();
        QStringList notes;
        for (int row = 0; row < window.Model().rowCount(); ++row) {
            const QString note =
                window.Model().index(row, TrafficLogModel::Decoded).data().toString();
            if (!note.isEmpty())
                notes << window.Model().index(row, TrafficLogModel::Direction).data().toString() +
                             " " + note;
        }
        QCOMPARE(notes, QStringList({"TX answer of rule reset", "RX matched rule reset"}));
        QVERIFY(!window.Table->isColumnHidden(TrafficLogModel::Decoded));
    }

    // While the log cuts received bytes into frames, a rule answers a whole frame only: a
    // pattern inside a longer frame is no request. An idle gap ends a frame on a quiet line.
    void answersFramesWhileTheLogCutsThem() {
        Answers().SetRules(RulesOf("rule ping\n match \"PING\\r\\n\"\n answer \"PONG\\r\\n\"\n"
                                   "rule poll\n match 01 03 ?? ?? ?? ??\n answer 01 83 02\n"));
        QCOMPARE(m_program->LogWindow.SetFraming("end:0A", "blocks"), QString());
        QVERIFY(m_pty->Send("xxPING\r\n"));
        QCOMPARE(OnTheLine(1, 300), QByteArray());
        QVERIFY(m_pty->Send("PING\r\n"));
        QCOMPARE(OnTheLine(6, 5000), QByteArray("PONG\r\n"));

        QCOMPARE(m_program->LogWindow.SetFraming("gap:20000", "blocks"), QString());
        QVERIFY(m_pty->Send(QByteArray::fromHex("010300000002")));
        QCOMPARE(OnTheLine(3, 5000), QByteArray::fromHex("018302"));
        QVERIFY(m_pty->Send(QByteArray::fromHex("01030000000200")));
        QCOMPARE(OnTheLine(1, 300), QByteArray());
        QCOMPARE(m_program->LogWindow.SetFraming("blocks", "blocks"), QString());
    }

    // An answer waits for its rule's delay; one whose time comes after Close COM is refused,
    // and its rule says why.
    void delayedAnswers() {
        Answers().SetRules(RulesOf("rule\n match \"?\"\n answer \"!\"\n delay 300 ms\n"));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(m_pty->Send("?"));
        QCOMPARE(OnTheLine(1, 5000), QByteArray("!"));
        QVERIFY(timer.elapsed() >= 300);

        QVERIFY(m_pty->Send("?"));
        QTRY_COMPARE(Answers().Rules().Hits(0), 2u);
        m_program->Form1.Button11->click();
        QTRY_COMPARE(Answers().Refusals(), 1u);
        QCOMPARE(Answers().Problem(0), QStringLiteral("the port is not open"));
        QCOMPARE(OnTheLine(1, 100), QByteArray());
    }

    // A rule that stops the capture stops a running one, after the frame it matched.
    void stopsTheCapture() {
        const QString path = m_dir->filePath(QStringLiteral("stop.capture"));
        QString reason;
        QVERIFY2(m_program->Capture.Start(path, reason), qPrintable(reason));
        Answers().SetRules(RulesOf("rule\n match \"STOP\"\n stop-capture\n"));
        QVERIFY(m_pty->Send("xx"));
        QTRY_COMPARE(m_program->Form1.Comm1.LastReceivedBlock().number, 1u);
        QVERIFY(m_program->Capture.Active());
        QVERIFY(m_pty->Send("STOP"));
        QTRY_VERIFY(!m_program->Capture.Active());
        std::vector<CaptureRecord> records;
        ReadCapture(path, records);
        QCOMPARE(records.size(), 2u);
        QCOMPARE(records.back().bytes, (std::vector<std::uint8_t>{'S', 'T', 'O', 'P'}));
    }

    // The Modbus slave of the documentation answers a real master (mbpoll, Debian's package)
    // through a socat pair of pseudo-terminals: two holding registers, an exception for a
    // register it does not have and one for a function it does not know.
    void playsAModbusSlave_data() {
        QTest::addColumn<QStringList>("request");
        QTest::addColumn<QString>("output");
        QTest::newRow("two holding registers")
            << QStringList{QStringLiteral("-r"), QStringLiteral("1"), QStringLiteral("-t"),
                           QStringLiteral("4")}
            << QStringLiteral("\\[1\\]:\\s+4660\\b.*\\[2\\]:\\s+22136\\b");
        QTest::newRow("a register it does not have")
            << QStringList{QStringLiteral("-r"), QStringLiteral("17"), QStringLiteral("-t"),
                           QStringLiteral("4")}
            << QStringLiteral("Illegal data address");
        QTest::newRow("input registers: a function it does not know")
            << QStringList{QStringLiteral("-r"), QStringLiteral("1"), QStringLiteral("-t"),
                           QStringLiteral("3")}
            << QStringLiteral("Illegal function");
    }
    void playsAModbusSlave() {
        QFETCH(QStringList, request);
        QFETCH(QString, output);
        for (const char* program : {"socat", "mbpoll"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                QSKIP("needs socat and mbpoll (Debian packages socat, mbpoll)");
        }
        ChildProgram socat;
        QString master;
        PlayTheDocumentedSlave(socat, master);
        if (QTest::currentTestFailed())
            return;

        ChildProgram mbpoll;
        QVERIFY(mbpoll.Start(
            QStringLiteral("mbpoll"),
            QStringList{QStringLiteral("-m"), QStringLiteral("rtu"), QStringLiteral("-a"),
                        QStringLiteral("1"), QStringLiteral("-c"), QStringLiteral("2"),
                        QStringLiteral("-b"), QStringLiteral("19200"), QStringLiteral("-P"),
                        QStringLiteral("none"), QStringLiteral("-o"), QStringLiteral("2"),
                        QStringLiteral("-1")} +
                request + QStringList{master}));
        QTRY_VERIFY_WITH_TIMEOUT(mbpoll.WaitForExit(0) != -1, 10000);
        const QString printed = QString::fromLocal8Bit(mbpoll.Output());
        QVERIFY2(printed.contains(
                     QRegularExpression(output, QRegularExpression::DotMatchesEverythingOption)),
                 qPrintable(printed));
        QCOMPARE(Answers().Refusals(), 0u);
        m_program->Form1.Button11->click();
    }

    // The same slave answers pymodbus's RTU client (Debian's python3-pymodbus): the two
    // registers, and an exception for input registers, a function it does not know.
    void playsASlaveForPymodbus() {
        const QString python = QStringLiteral("/usr/bin/python3"); // where Debian puts pymodbus
        ChildProgram probe;
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty() ||
            !probe.Start(python, {"-c", "import pymodbus.client"}) || probe.WaitForExit(20000) != 0)
            QSKIP("needs socat and pymodbus (Debian packages socat, python3-pymodbus)");
        ChildProgram socat;
        QString master;
        PlayTheDocumentedSlave(socat, master);
        if (QTest::currentTestFailed())
            return;

        ChildProgram client;
        QVERIFY(client.Start(
            python, {"-c",
                     "import sys\n"
                     "from pymodbus.client import ModbusSerialClient\n"
                     "client = ModbusSerialClient(port=sys.argv[1], baudrate=19200, timeout=2)\n"
                     "client.connect()\n"
                     "print('registers', client.read_holding_registers(0, 2, slave=1).registers)\n"
                     "reply = client.read_input_registers(0, 2, slave=1)\n"
                     "print('exception', reply.exception_code if reply.isError() else 'none')\n",
                     master}));
        QTRY_VERIFY_WITH_TIMEOUT(client.WaitForExit(0) != -1, 15000);
        const QString printed = QString::fromLocal8Bit(client.Output());
        QVERIFY2(printed.contains("registers [4660, 22136]") && printed.contains("exception 1"),
                 qPrintable(printed));
        m_program->Form1.Button11->click();
    }

    // --answer starts with the file's rules on; a file that cannot be read starts nothing.
    void commandLineStartsWithRules() {
        m_program.reset();
        const QString path = m_dir->filePath(QStringLiteral("ping.rules"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("tessavane-answer-rules 1\nrule ping\n match \"PING\"\n answer \"PONG\"\n");
        file.close();
        const auto options = ReadCommandLine(
            {QStringLiteral("tessavane8"), QStringLiteral("--answer"), path}, MultiChannelBuild());
        QVERIFY(std::holds_alternative<StartOptions>(options));
        Program program(MultiChannelBuild(), std::get<StartOptions>(options));
        QCOMPARE(program.Answers.Rules().Rules().size(), 1u);
        QCOMPARE(program.Answers.Rules().Rules()[0].Text().name, std::string("ping"));

        QVERIFY(file.open(QIODevice::Append));
        file.write(" match \"PONG\"\n"); // a second match line
        file.close();
        QCOMPARE(std::get<int>(ReadCommandLine(
                     {QStringLiteral("tessavane8"), QStringLiteral("--answer"), path},
                     MultiChannelBuild())),
                 2);
    }

private:
    AnswerResponder& Answers() { return m_program->Answers; }

    // The documented Modbus slave's rules on, and the window's port open on one end of a socat
    // pair whose other end, `master`, is for a real master.
    void PlayTheDocumentedSlave(ChildProgram& socat, QString& master) {
        const RulesFileParse rules = ParseAnswerRulesFile(DocumentedModbusSlave().toStdString());
        QVERIFY2(!rules.problem && rules.rules.size() == 3,
                 rules.problem ? rules.problem->Message().c_str() : "not three rules");
        Answers().SetRules(rules.rules);
        const QString ours = m_dir->filePath(QStringLiteral("ttyV0"));
        master = m_dir->filePath(QStringLiteral("ttyV1"));
        QVERIFY(StartSocatPair(socat, ours, master));
        QTRY_VERIFY(QFile::exists(ours) && QFile::exists(master));
        m_program->Form1.Button11->click();
        QVERIFY(OpenCom1On(*m_program, ours.toStdString()));
    }
    // What the window sent, up to `count` bytes within `timeoutMs`; the window answers as its
    // events run.
    QByteArray OnTheLine(qsizetype count, int timeoutMs) {
        QByteArray bytes;
        QElapsedTimer timer;
        timer.start();
        while (bytes.size() < count && timer.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            bytes += m_pty->Receive(count - bytes.size(), 10);
        }
        return bytes;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<Program> m_program;
};

QTEST_MAIN(TestAnswerResponder)
#include "tst_answer_responder.moc"
