// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/error_report.h"
#include "app/common/selector.h"
#include "app/exchange/traffic_log_window.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/frames/frame_paced_text.h"
#include "app/port/add_port_dialog.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "serial/linux_baud.h"
#include "tests/support/choose_from_menu.h"
#include "tests/support/pty_pair.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers the next "Add port" dialog as a user does: types each name in turn and presses OK.
// `problems` gets what the dialog said of each name it refused; a dialog still open after the
// last name is cancelled, and so is one that waited five seconds for an answer.
void AnswerAddPort(const QStringList& typed, QStringList& problems) {
    auto* poll = new QTimer;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, typed, &problems, waited] {
        auto* dialog = qobject_cast<AddPortDialog*>(QApplication::activeModalWidget());
        if (!dialog && waited.elapsed() < 5000)
            return;
        for (const QString& name : typed) {
            if (!dialog || !dialog->isVisible())
                break;
            dialog->Name->setText(name);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            if (dialog->isVisible())
                problems << dialog->Problem->text();
        }
        if (dialog && dialog->isVisible())
            dialog->reject();
        poll->deleteLater();
    });
    poll->start(20);
}

QStringList Strings(const std::vector<std::string>& strings) {
    QStringList list;
    for (const std::string& string : strings)
        list << QString::fromStdString(string);
    return list;
}

// The first `count` ports that COM1, COM2, ... stand for now.
QStringList FirstPorts(const TForm1& form, qsizetype count) {
    return Strings(form.Comm1.Devices()).mid(0, count);
}

} // namespace

// A program started with devices and a rate on its command line, as a user starts it to reach a
// virtual port: tessavane8 /tmp/ttyV0 -b 115200.
class TestStartOptions : public QObject {
    Q_OBJECT
private slots:
    void namedDeviceIsCom1AndExchangesBytes() {
        PtyPair pty;
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyV0"); // as socat's link=/tmp/ttyV0 makes it
        QVERIFY(QFile::link(QString::fromStdString(pty.SlavePath()), link));
        const StartOptions options = Read({"tessavane8", link, "-b", "115200"});
        QCOMPARE(options.devices, QStringList{link});

        Program program(MultiChannelBuild(), options);
        TForm1& form = program.Form1;
        QCOMPARE(form.ComboBox2->currentText(), QStringLiteral("115200"));
        form.Button10->click(); // the default selection, COM1
        QVERIFY(form.Comm1.IsOpen());
        QCOMPARE(QString::fromStdString(form.Comm1.DevicePath()), link);
        QCOMPARE(program.Form2.Label1->text(), QStringLiteral("串口打开成功！使用波特率115200！"));

        QVERIFY(pty.Send("from the far end"));
        QTRY_COMPARE(form.ReceiveArea->Text(), QStringLiteral("from the far end"));
        form.Edit4->setText(QStringLiteral("OK")); // characters: opening sets COM-10
        form.Button12->click();
        QCOMPARE(pty.Receive(2, 2000), QByteArray("OK"));
    }

    // A rate the list does not have is typed into the selector, as a user would type it.
    void unlistedRateIsTyped() {
        PtyPair pty;
        const StartOptions options =
            Read({"tessavane1", "--baud", "250000", QString::fromStdString(pty.SlavePath())});
        Program program(SingleChannelBuild(), options);
        QCOMPARE(program.Form1.ComboBox2->currentIndex(), -1);
        QCOMPARE(program.Form1.ComboBox2->currentText(), QStringLiteral("250000"));
        program.Form1.Button10->click();
        QCOMPARE(program.Form2.Label1->text(),
                 QStringLiteral("串口打开成功！使用输入波特率250000！"));
        std::uint32_t speed = 0;
        QVERIFY(serial_detail::GetExactBaudRate(pty.Slave(), speed));
        QCOMPARE(speed, 250000u);
    }

    // --replay plays a capture into the window once it shows; --capture records from the start;
    // --log opens the traffic log window, which shows the replay, then the session Open COM
    // begins.
    void captureReplayAndLogFromTheCommandLine() {
        PtyPair pty;
        QTemporaryDir dir;
        const QString replay = dir.filePath("earlier.capture");
        const QString capture = dir.filePath("now.capture");
        QFile earlier(replay);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("2026-12-12T18:00:00+08:00\t0\tRX\t2\t41 42\n");
        earlier.close();
        const StartOptions options =
            Read({"tessavane8", "--capture", capture, "--replay", replay, "--replay-speed", "0",
                  "--log", QString::fromStdString(pty.SlavePath())});
        QCOMPARE(options.replaySpeed, 0.0);
        QVERIFY(options.showLog);
        {
            Program program(MultiChannelBuild(), options);
            QTRY_COMPARE(program.Form1.ReceiveArea->Text(), QStringLiteral("4142"));
            QVERIFY(program.LogWindow.isVisible());
            const auto shown = [&program] {
                program.LogWindow.SyncNow();
                const auto& model = program.LogWindow.Model();
                QStringList rows;
                for (int row = 0; row < model.rowCount(); ++row)
                    rows << model.index(row, TrafficLogModel::Hex).data().toString();
                return rows;
            };
            QCOMPARE(shown(), QStringList{QStringLiteral("41 42")});
            program.Form1.Button10->click();
            QVERIFY(pty.Send("z"));
            QTRY_COMPARE(program.Form1.ReceiveArea->Text(), QStringLiteral("z"));
            QCOMPARE(shown(), QStringList{QStringLiteral("7A")});
        }
        QFile recorded(capture);
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = recorded.readAll().split('\n');
        QCOMPARE(lines.size(), 3); // the header, the block, and nothing after the last newline
        QVERIFY(lines[1].endsWith("\tRX\t1\t7A"));
    }

    // A recorded Modbus RTU exchange replayed with --framing modbus-rtu: each request and reply
    // on its own row however the blocks fell, decoded, with its CRC verdict; "bad frames only"
    // leaves the damaged reply.
    void framedReplayFromTheCommandLine() {
        QTemporaryDir dir;
        const QString replay = dir.filePath("modbus.capture");
        QFile recorded(replay);
        QVERIFY(recorded.open(QIODevice::WriteOnly));
        recorded.write("2026-12-12T18:00:00+08:00\t0.000\tTX\t8\t01 03 00 00 00 02 C4 0B\n"
                       "2026-12-12T18:00:00+08:00\t0.050\tRX\t4\t01 03 04 00\n"
                       "2026-12-12T18:00:00+08:00\t0.051\tRX\t5\t0A 00 0B 9B F6\n"
                       "2026-12-12T18:00:01+08:00\t1.000\tTX\t8\t01 03 00 00 00 02 C4 0B\n"
                       "2026-12-12T18:00:01+08:00\t1.050\tRX\t9\t01 03 04 00 0A 00 0B 9B F7\n");
        recorded.close();
        const StartOptions options = Read({"tessavane8", "--replay", replay, "--replay-speed", "0",
                                           "--log", "--framing", "modbus-rtu"});
        QCOMPARE(options.framing, QStringLiteral("modbus-rtu"));
        Program program(MultiChannelBuild(), options);
        TrafficLogWindow& log = program.LogWindow;
        const auto rows = [&log] {
            log.SyncNow();
            const auto& model = log.Model();
            QStringList shown;
            for (int row = 0; row < model.rowCount(); ++row)
                shown << model.index(row, TrafficLogModel::Direction).data().toString() + " " +
                             model.index(row, TrafficLogModel::Decoded).data().toString();
            return shown;
        };
        QTRY_COMPARE(rows().size(), 4);
        const QStringList shown = rows();
        QVERIFY2(shown[0].startsWith("TX 01 Read holding registers 0000 ×2"), qPrintable(shown[0]));
        QVERIFY2(shown[1].startsWith("RX ") && shown[1].endsWith("CRC ok"), qPrintable(shown[1]));
        QVERIFY2(shown[3].contains("CRC bad: 9B F7, expected 9B F6"), qPrintable(shown[3]));
        QCOMPARE(log.Model().headerData(TrafficLogModel::Number, Qt::Horizontal, Qt::DisplayRole),
                 QVariant(QStringLiteral("Frame")));

        log.BadOnly->setChecked(true);
        QCOMPARE(rows().size(), 1);
        log.BadOnly->setChecked(false);
        // Back to blocks: the rows are the blocks again.
        QCOMPARE(log.SetFraming("blocks", "blocks"), QString());
        QCOMPARE(rows().size(), 5);
        QVERIFY(!log.BadOnly->isEnabled());
        QVERIFY(log.SetFraming("modbus-rtu", "end:").startsWith("TX: "));
    }

    // Network names are taken as DEVICE in their one written form, in order among the paths,
    // checked by parsing alone: a host that no one could look up is still a good name. A bad one
    // refuses the command line.
    void networkNames_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("devices"); // PTY: a pseudo-terminal; empty: refused

        QTest::newRow("in order among paths")
            << QStringList{"rfc2217://lab-pi.invalid:2000", "PTY", "tcp://[fe80::1%eth0]:4001"}
            << QStringList{"rfc2217://lab-pi.invalid:2000", "PTY", "tcp://[fe80::1%eth0]:4001"};
        QTest::newRow("one written form")
            << QStringList{"TCP://10.0.0.7:0400", "Rfc2217://[0:0::1]:2000", "RFC2217://Pi:1"}
            << QStringList{"tcp://10.0.0.7:400", "rfc2217://[::1]:2000", "rfc2217://pi:1"};
        QTest::newRow("capture beside a network name")
            << QStringList{"--capture", "CAPTURE", "rfc2217://pi:2000"}
            << QStringList{"rfc2217://pi:2000"};
        QTest::newRow("port missing") << QStringList{"rfc2217://pi:"} << QStringList{};
        QTest::newRow("port out of range") << QStringList{"tcp://pi:65536"} << QStringList{};
        QTest::newRow("bad host") << QStringList{"tcp://pi_.-x:23"} << QStringList{};
        QTest::newRow("IPv6 without brackets") << QStringList{"tcp://::1:2000"} << QStringList{};
        QTest::newRow("unknown scheme") << QStringList{"ssh://pi:22"} << QStringList{};
        QTest::newRow("bad after good") << QStringList{"PTY", "tcp://pi"} << QStringList{};
    }
    void networkNames() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, devices);
        PtyPair pty;
        QTemporaryDir dir;
        const QString pts = QString::fromStdString(pty.SlavePath());
        for (QStringList* list : {&arguments, &devices})
            list->replaceInStrings(QRegularExpression("^PTY$"), pts);
        arguments.replaceInStrings(QRegularExpression("^CAPTURE$"), dir.filePath("now.capture"));
        const std::variant<StartOptions, int> read =
            ReadCommandLine(QStringList{"tessavane8"} + arguments, MultiChannelBuild());
        if (devices.isEmpty()) {
            QCOMPARE(std::get<int>(read), 2);
            return;
        }
        QCOMPARE(std::get<StartOptions>(read).devices, devices);
        Program program(MultiChannelBuild(), std::get<StartOptions>(read));
        QCOMPARE(FirstPorts(program.Form1, devices.size()), devices);
    }

    // "Add port…" in the port selector's context menu: the name becomes COM1 and is chosen; the
    // ports named before move one place on; a name named already moves to the front.
    void addPortMakesItCom1() {
        PtyPair pty;
        QTemporaryDir dir;
        const QString link = dir.filePath("ttyV0");
        QVERIFY(QFile::link(QString::fromStdString(pty.SlavePath()), link));
        Program program(MultiChannelBuild(), Read({"tessavane8", link}));
        TForm1& form = program.Form1;
        form.ComboBox1->setCurrentIndex(2);
        QStringList problems;

        AnswerAddPort({" RFC2217://Lab-Pi:2000 "}, problems);
        QVERIFY(ChooseFromMenu(form.ComboBox1->lineEdit(), QStringLiteral("Add port…")));
        QCOMPARE(problems, QStringList{});
        QCOMPARE(FirstPorts(form, 2), (QStringList{"rfc2217://lab-pi:2000", link}));
        QCOMPARE(form.ComboBox1->currentIndex(), 0);
        QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("COM1"));
        form.ComboBox1->showPopup(); // its entries' tooltips name their ports
        form.ComboBox1->hidePopup();
        QCOMPARE(form.ComboBox1->itemData(0, Qt::ToolTipRole).toString(),
                 QStringLiteral("COM1 → rfc2217://lab-pi:2000"));
        QCOMPARE(form.ComboBox1->itemData(1, Qt::ToolTipRole).toString(),
                 QStringLiteral("COM2 → ") + link);

        form.ComboBox1->setCurrentIndex(1);
        AnswerAddPort({link}, problems);
        QVERIFY(ChooseFromMenu(form.ComboBox1->lineEdit(), QStringLiteral("Add port…")));
        QCOMPARE(Strings(program.Ports.Names()), (QStringList{link, "rfc2217://lab-pi:2000"}));
        QCOMPARE(FirstPorts(form, 2), Strings(program.Ports.Names()));
        QCOMPARE(form.ComboBox1->currentIndex(), 0);

        // The same port in another spelling, and the pseudo-terminal by its own path.
        AnswerAddPort({"rfc2217://LAB-PI:02000"}, problems);
        QVERIFY(ChooseFromMenu(form.ComboBox1->lineEdit(), QStringLiteral("Add port…")));
        AnswerAddPort({QString::fromStdString(pty.SlavePath())}, problems);
        QVERIFY(ChooseFromMenu(form.ComboBox1->lineEdit(), QStringLiteral("Add port…")));
        QCOMPARE(Strings(program.Ports.Names()),
                 (QStringList{QString::fromStdString(pty.SlavePath()), "rfc2217://lab-pi:2000"}));
        QCOMPARE(problems, QStringList{});
    }

    // A name that is no port is refused with its reason and can be corrected; cancelled, the
    // list and the choice stay as they were.
    void addPortRefusesWhatIsNoPort() {
        PtyPair pty;
        const QString pts = QString::fromStdString(pty.SlavePath());
        Program program(MultiChannelBuild(), Read({"tessavane8", pts}));
        TForm1& form = program.Form1;
        form.ComboBox1->setCurrentIndex(2);
        const QStringList before = FirstPorts(form, 48);
        QStringList problems;

        AnswerAddPort({"rfc2217://pi", "/dev/null", "", "/dev/ttyNoSuchPort9"}, problems);
        QVERIFY(ChooseFromMenu(form.ComboBox1->lineEdit(), QStringLiteral("Add port…")));
        QCOMPARE(problems, (QStringList{"rfc2217://pi: port number missing",
                                        "/dev/null: not a terminal device",
                                        "no port name: give a device path, rfc2217://HOST:PORT or "
                                        "tcp://HOST:PORT",
                                        "/dev/ttyNoSuchPort9: no such device"}));
        QCOMPARE(FirstPorts(form, 48), before);
        QCOMPARE(form.ComboBox1->currentIndex(), 2);
        QVERIFY(!OpenErrorReport());

        problems.clear();
        AnswerAddPort({"tcp://pi:", "tcp://pi:4001"}, problems);
        QVERIFY(ChooseFromMenu(form.ComboBox1->lineEdit(), QStringLiteral("Add port…")));
        QCOMPARE(problems, QStringList{"tcp://pi:: port number missing"});
        QCOMPARE(FirstPorts(form, 2), (QStringList{"tcp://pi:4001", pts}));
        QCOMPARE(form.ComboBox1->currentIndex(), 0);
    }

    // While the port is open, the port added is chosen as a choice from the list is: the port
    // opens on it.
    void addPortWhileOpenOpensIt() {
        PtyPair first;
        PtyPair second;
        Program program(MultiChannelBuild(),
                        Read({"tessavane8", QString::fromStdString(first.SlavePath())}));
        TForm1& form = program.Form1;
        form.Button10->click();
        QCOMPARE(form.Comm1.DevicePath(), first.SlavePath());
        QStringList problems;
        AnswerAddPort({QString::fromStdString(second.SlavePath())}, problems);
        QVERIFY(ChooseFromMenu(form.ComboBox1->lineEdit(), QStringLiteral("Add port…")));
        QVERIFY(form.Comm1.IsOpen());
        QCOMPARE(form.Comm1.DevicePath(), second.SlavePath());
        QVERIFY(second.Send("B"));
        QTRY_COMPARE(form.ReceiveArea->Text(), QStringLiteral("B"));
    }

private:
    static StartOptions Read(const QStringList& arguments) {
        const std::variant<StartOptions, int> read =
            ReadCommandLine(arguments, MultiChannelBuild());
        if (!std::holds_alternative<StartOptions>(read))
            qFatal("the command line was refused");
        return std::get<StartOptions>(read);
    }
};

QTEST_MAIN(TestStartOptions)
#include "tst_start_options.moc"
