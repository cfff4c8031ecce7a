// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/comm.h"
#include "serial/linux_baud.h"
#include "serial/system_error.h"
#include "tests/serial/comm_recorder.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pumped_port_message_channel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <termios.h>

using namespace std::chrono_literals;

class TstComm : public QObject {
    Q_OBJECT

private slots:
    void opensByComNameAndByPath();
    void openErrors_data();
    void openErrors();
    void openTwiceKeepsThePortWorking();
    void secondOpenOfTheSameDeviceFails();
    void defaultSettingsReadBack();
    void baudRateReadBack_data();
    void baudRateReadBack();
    void settersApplyOnlyChanges();
    void commNameChangeWaitsForReopen();
    void destructorClosesTheOpenPort();
    void lineStatusOnAPseudoTerminal();
    void threadsAreNamed();
    void arrivalsComeAheadOfTheirBlocks();
};

namespace {

// Bytes sent on the master arrive through the component.
bool DataFlows(TComm& comm, PumpedPortMessageChannel& channel, PtyPair& pty,
               CommRecorder& recorder) {
    Q_UNUSED(comm);
    const qsizetype before = recorder.ReceivedSize();
    pty.Send("ping");
    channel.PumpUntil([&] { return recorder.ReceivedSize() >= before + 4; }, 2000ms);
    return recorder.Received().endsWith("ping");
}

} // namespace

void TstComm::opensByComNameAndByPath() {
    PtyPair first, second;
    QVERIFY(first.IsValid() && second.IsValid());
    PumpedPortMessageChannel channel;
    TComm comm(channel);
    CommRecorder recorder(comm);
    comm.SetDeviceLister([&] { return std::vector{first.SlavePath(), second.SlavePath()}; });

    comm.SetCommName("COM2");
    comm.OpenPort();
    QVERIFY(comm.IsOpen());
    QCOMPARE(comm.DevicePath(), second.SlavePath());
    QVERIFY(DataFlows(comm, channel, second, recorder));
    comm.ClosePort();
    QVERIFY(!comm.IsOpen());
    QVERIFY(comm.DevicePath().empty());
    comm.ClosePort(); // closed: nothing happens

    comm.SetCommName(first.SlavePath());
    comm.OpenPort();
    QCOMPARE(comm.DevicePath(), first.SlavePath());
    QVERIFY(DataFlows(comm, channel, first, recorder));
    QCOMPARE(recorder.hangups, 0);
}

void TstComm::openErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reasonPart");

    QTest::newRow("missing device")
        << "/dev/ttyNoSuchPort9"
        << "Error opening serial port"
        << QString::fromStdString(SystemErrorText(ENOENT)) + "\n/dev/ttyNoSuchPort9";
    QTest::newRow("COM name without a device") << "COM3"
                                               << "Error opening serial port"
                                               << "COM3";
    QTest::newRow("not a COM name") << "ttyUSB0"
                                    << "Error opening serial port"
                                    << "ttyUSB0";
    QTest::newRow("regular file") << "@file"
                                  << "File handle is not a comm handle "
                                  << "@file";
    QTest::newRow("directory") << "@dir"
                               << "File handle is not a comm handle "
                               << "@dir";
    QTest::newRow("character device that is no tty") << "/dev/null"
                                                     << "Cannot setup comm buffer"
                                                     << "/dev/null";
}

void TstComm::openErrors() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, reasonPart);

    QTemporaryDir dir;
    QFile file(dir.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    name.replace("@file", dir.filePath("file")).replace("@dir", dir.path());
    reasonPart.replace("@file", dir.filePath("file")).replace("@dir", dir.path());

    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    comm.SetDeviceLister([&] { return std::vector{pty.SlavePath()}; });
    comm.SetCommName(name.toStdString());
    try {
        comm.OpenPort();
        QFAIL("OpenPort did not throw");
    } catch (const ECommsError& error) {
        QCOMPARE(QString(error.what()), message);
        QVERIFY2(QString::fromStdString(error.Reason()).contains(reasonPart),
                 error.Reason().c_str());
    }
    QVERIFY(!comm.IsOpen());
    QVERIFY(!comm.WriteBytes(reinterpret_cast<const uint8_t*>("x"), 1));
    comm.ClosePort(); // after a failed open: nothing happens

    // A failed open leaves nothing behind: a valid name opens.
    comm.SetCommName("COM1");
    comm.OpenPort();
    QVERIFY(DataFlows(comm, channel, pty, recorder));
}

void TstComm::openTwiceKeepsThePortWorking() {
    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    line.Open();
    try {
        comm.OpenPort();
        QFAIL("second OpenPort did not throw");
    } catch (const ECommsError& error) {
        QCOMPARE(QString(error.what()), QString("This serial port already opened"));
    }
    QVERIFY(comm.IsOpen());
    QVERIFY(DataFlows(comm, channel, pty, recorder));
    const uint8_t byte = 'z';
    QVERIFY(comm.WriteBytes(&byte, 1));
    QCOMPARE(pty.Receive(1, 2000), QByteArray("z"));
}

void TstComm::secondOpenOfTheSameDeviceFails() {
    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    line.Open();

    PumpedPortMessageChannel otherChannel;
    TComm other(otherChannel);
    other.SetCommName(pty.SlavePath());
    try {
        other.OpenPort();
        QFAIL("second open of the device did not throw");
    } catch (const ECommsError& error) {
        QCOMPARE(QString(error.what()), QString("Error opening serial port"));
        QVERIFY2(QString::fromStdString(error.Reason()).contains("busy"), error.Reason().c_str());
    }
    QVERIFY(!other.IsOpen());
    QVERIFY(DataFlows(comm, channel, pty, recorder));

    comm.ClosePort(); // the device is free again
    other.OpenPort();
    QVERIFY(other.IsOpen());
}

void TstComm::defaultSettingsReadBack() {
    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    // Start from a cooked terminal, as a fresh pty is.
    termios cooked{};
    QCOMPARE(tcgetattr(pty.Slave(), &cooked), 0);
    QVERIFY(cooked.c_lflag & ICANON);
    line.Open();

    termios tio{};
    QCOMPARE(tcgetattr(pty.Slave(), &tio), 0);
    QCOMPARE(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), tcflag_t(0));
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));
    QCOMPARE(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | INPCK | PARMRK),
             tcflag_t(0));
    QCOMPARE(tio.c_cflag & (CSTOPB | CRTSCTS | PARENB), tcflag_t(0));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(tio.c_cflag & CREAD);
    QCOMPARE(int(tio.c_cc[VSTART]), 17);
    QCOMPARE(int(tio.c_cc[VSTOP]), 19);
    uint32_t baud = 0;
    QVERIFY(serial_detail::GetExactBaudRate(pty.Slave(), baud));
    QCOMPARE(baud, 9600u);

    // Raw: CR, LF and 0x7F pass untouched both ways.
    const QByteArray raw("a\r\nb\x7f\x03\x1a", 7);
    pty.Send(raw);
    QVERIFY(channel.PumpUntil([&] { return recorder.ReceivedSize() >= raw.size(); }, 2000ms));
    QCOMPARE(recorder.Received(), raw);
    QVERIFY(comm.WriteBytes(reinterpret_cast<const uint8_t*>(raw.constData()), raw.size()));
    QCOMPARE(pty.Receive(raw.size(), 2000), raw);
}

void TstComm::baudRateReadBack_data() {
    QTest::addColumn<uint>("openRate");
    QTest::addColumn<uint>("laterRate");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<bool>("twoStopBitsOnLine");

    QTest::newRow("75 then 1228800") << 75u << 1228800u << int(TStopBits::_1) << false;
    QTest::newRow("115200 then 19200") << 115200u << 19200u << int(TStopBits::_2) << true;
    QTest::newRow("non-standard 250000 then 31250")
        << 250000u << 31250u << int(TStopBits::_1_5) << true;
    QTest::newRow("typed 12345 then 921600") << 12345u << 921600u << int(TStopBits::_1) << false;
}

void TstComm::baudRateReadBack() {
    QFETCH(uint, openRate);
    QFETCH(uint, laterRate);
    QFETCH(int, stopBits);
    QFETCH(bool, twoStopBitsOnLine);

    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    comm.SetBaudRate(openRate);
    comm.SetStopBits(static_cast<TStopBits>(stopBits));
    line.Open();

    uint32_t baud = 0;
    QVERIFY(serial_detail::GetExactBaudRate(pty.Slave(), baud));
    QCOMPARE(baud, openRate);
    termios tio{};
    QCOMPARE(tcgetattr(pty.Slave(), &tio), 0);
    QCOMPARE((tio.c_cflag & CSTOPB) != 0, twoStopBitsOnLine);
    QCOMPARE(comm.AppliedLineSettings()->baudRate, openRate);
    QCOMPARE(comm.AppliedLineSettings()->stopBits != TStopBits::_1, twoStopBitsOnLine);

    // A new rate on the open port takes effect at once.
    comm.SetBaudRate(laterRate);
    QVERIFY(serial_detail::GetExactBaudRate(pty.Slave(), baud));
    QCOMPARE(baud, laterRate);

    // A rate the driver cannot take is ignored: the line keeps its rate and the port works.
    // Read back from the driver, the refusal shows.
    comm.SetBaudRate(0);
    QVERIFY(serial_detail::GetExactBaudRate(pty.Slave(), baud));
    QCOMPARE(baud, laterRate);
    QCOMPARE(comm.AppliedLineSettings()->baudRate, laterRate);
    QVERIFY(DataFlows(comm, channel, pty, recorder));
}

void TstComm::settersApplyOnlyChanges() {
    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    line.Open();

    // Disturb the line behind the component's back; only a real change re-applies.
    auto disturb = [&] {
        termios tio{};
        tcgetattr(pty.Slave(), &tio);
        tio.c_cc[VSTART] = 5;
        tcsetattr(pty.Slave(), TCSANOW, &tio);
    };
    auto xonOnLine = [&] {
        termios tio{};
        tcgetattr(pty.Slave(), &tio);
        return int(tio.c_cc[VSTART]);
    };
    disturb();
    comm.SetXonChar(17);
    comm.SetBaudRate(9600);
    comm.SetReadIntervalTimeout(100);
    QCOMPARE(xonOnLine(), 5);
    comm.SetXonChar(18);
    QCOMPARE(xonOnLine(), 18);
    disturb();
    comm.SetOutx_XonXoffFlow(true);
    QCOMPARE(xonOnLine(), 18);
    termios tio{};
    tcgetattr(pty.Slave(), &tio);
    QVERIFY(tio.c_iflag & IXON);

    // A timeout change is no line change.
    disturb();
    comm.SetReadIntervalTimeout(50);
    QCOMPARE(xonOnLine(), 5);
    // Parity is only stored while open.
    comm.SetParity(TParity::Even);
    QCOMPARE(xonOnLine(), 5);
    QCOMPARE(comm.Parity(), TParity::Even);
}

void TstComm::commNameChangeWaitsForReopen() {
    PtyPair first, second;
    PumpedPortMessageChannel channel;
    TComm comm(channel);
    CommRecorder recorder(comm);
    OpenOn(comm, channel, first, recorder);

    comm.SetCommName(second.SlavePath());
    QCOMPARE(comm.DevicePath(), first.SlavePath());
    QVERIFY(DataFlows(comm, channel, first, recorder));
    comm.ClosePort();
    comm.OpenPort();
    QCOMPARE(comm.DevicePath(), second.SlavePath());
    QVERIFY(DataFlows(comm, channel, second, recorder));
}

void TstComm::destructorClosesTheOpenPort() {
    PtyPair pty;
    PumpedPortMessageChannel channel;
    {
        TComm comm(channel);
        CommRecorder recorder(comm);
        OpenOn(comm, channel, pty, recorder);
        pty.Send("left in flight");
        QTRY_COMPARE(comm.BytesInFlight(), size_t(14)); // handed over, never handled
    }
    // Messages that outlived the component are dropped with their blocks.
    channel.Pump(0ms);

    TComm again(channel);
    CommRecorder recorder(again);
    OpenOn(again, channel, pty, recorder);
    QVERIFY(DataFlows(again, channel, pty, recorder));
}

// A pseudo-terminal has neither modem lines nor line counters: reading them gives nothing and
// setting DTR or RTS fails, leaving the settings as they were. The traffic is counted from the
// open, and kept after the close until the next open.
void TstComm::lineStatusOnAPseudoTerminal() {
    CommOnPty line;
    auto& [pty, channel, comm, recorder] = line;
    QVERIFY(!comm.AppliedLineSettings());
    QVERIFY(!comm.SetDtr(false));
    QVERIFY(!comm.SetBreak(true));
    comm.SetByteSize(TByteSize::_7);
    comm.SetParityCheck(true);
    comm.SetParity(TParity::Even);
    line.Open();

    QVERIFY(!comm.ModemLineState());
    QVERIFY(!comm.LineCountersSinceOpen());
    QVERIFY(!comm.SetDtr(false));
    QVERIFY(!comm.SetRts(false));
    QCOMPARE(comm.DtrControl(), TDtrControl::DtrEnable);
    QCOMPARE(comm.RtsControl(), TRtsControl::RtsEnable);
    // The driver keeps 8 data bits and no parity, whatever it was asked.
    const std::optional<AppliedSettings> applied = comm.AppliedLineSettings();
    QVERIFY(applied);
    QCOMPARE(applied->byteSize, TByteSize::_8);
    QCOMPARE(applied->parity, TParity::None);

    const QByteArray in = CountingBytes(5000);
    const QByteArray out = CountingBytes(700, 3);
    pty.Send(in);
    QVERIFY(comm.WriteBytes(reinterpret_cast<const uint8_t*>(out.constData()), 700));
    QCOMPARE(pty.Receive(out.size(), 2000), out);
    QVERIFY(channel.PumpUntil([&] { return recorder.ReceivedSize() >= in.size(); }, 2000ms));
    QTRY_COMPARE_WITH_TIMEOUT(comm.Traffic().bytesSent, uint64_t(700), 2000);
    QCOMPARE(comm.Traffic().bytesReceived, uint64_t(5000));
    QCOMPARE(comm.Traffic().blocksReceived, uint64_t(recorder.blocks.size()));

    comm.ClosePort();
    QCOMPARE(comm.Traffic().bytesReceived, uint64_t(5000));
    QVERIFY(!comm.ModemLineState());
    comm.OpenPort();
    QCOMPARE(comm.Traffic().bytesReceived, uint64_t(0));
    QCOMPARE(comm.Traffic().blocksReceived, uint64_t(0));
    QCOMPARE(comm.Traffic().bytesSent, uint64_t(0));
}

// The port's threads carry names that thread lists show (top -H, perf, a debugger), and go with
// the port.
void TstComm::threadsAreNamed() {
    const auto threadNames = [] {
        QStringList names;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
            if (comm.open(QIODevice::ReadOnly))
                names << QString::fromUtf8(comm.readAll().trimmed());
        }
        return names;
    };
    CommOnPty line;
    line.Open();
    // Open waits for the write thread's first word; the read thread names itself as it starts,
    // which may come a moment later.
    QStringList open;
    line.channel.PumpUntil(
        [&] {
            open = threadNames();
            return open.contains(QStringLiteral("serial read")) &&
                   open.contains(QStringLiteral("serial write"));
        },
        std::chrono::milliseconds(2000));
    QVERIFY(open.contains(QStringLiteral("serial read")));
    QVERIFY(open.contains(QStringLiteral("serial write")));
    line.comm.ClosePort();
    const QStringList closed = threadNames();
    QVERIFY(!closed.contains(QStringLiteral("serial read")));
    QVERIFY(!closed.contains(QStringLiteral("serial write")));
}

// Tapped, each read's bytes come at once, ahead of the block a quiet line completes only after
// the read interval; joined they are the blocks' bytes, also those of reads that fill a block.
void TstComm::arrivalsComeAheadOfTheirBlocks() {
    CommOnPty port;
    QByteArray arrived;
    port.comm.SetOnBytesArrived([&](TComm&, std::span<const uint8_t> bytes, BlockTime) {
        arrived.append(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    });
    port.Open();
    QVERIFY(port.pty.Send("PING"));
    QVERIFY(port.channel.PumpUntil([&] { return arrived == "PING"; }, 1000ms));
    QVERIFY(port.recorder.blocks.isEmpty()); // the read interval (100 ms) has not passed
    QVERIFY(port.channel.PumpUntil([&] { return port.recorder.blocks.size() == 1; }, 1000ms));

    QByteArray many;
    for (int i = 0; i < 20000; ++i)
        many += char(i % 251);
    QVERIFY(port.pty.Send(many));
    QVERIFY(port.channel.PumpUntil([&] { return port.recorder.ReceivedSize() == 4 + many.size(); },
                                   5000ms));
    QCOMPARE(arrived, port.recorder.Received());

    port.comm.SetOnBytesArrived({});
    QVERIFY(port.pty.Send("more"));
    QVERIFY(
        port.channel.PumpUntil([&] { return port.recorder.Received().endsWith("more"); }, 1000ms));
    QCOMPARE(arrived.size(), 4 + many.size());
}

QTEST_GUILESS_MAIN(TstComm)
#include "tst_comm.moc"
