// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/comm.h"
#include "serial/net/network_connect.h"
#include "serial/net/network_link.h"
#include "serial/serial_device.h"
#include "serial/system_error.h"
#include "tests/serial/comm_recorder.h"
#include "tests/support/child_program.h"
#include "tests/support/loopback_port.h"
#include "tests/support/pty_pair.h"
#include "tests/support/pumped_port_message_channel.h"
#include "tests/support/telnet_test_server.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>

using namespace std::chrono_literals;
using namespace serial_detail;
using Agreement = telnet::TelnetNegotiation::ComPortAgreement;

namespace {

// Closes the signal when the test ends.
struct StopSignal {
    int fd = CreateSignal();
    ~StopSignal() { CloseSignal(fd); }
};

NetworkConnectResult ConnectTo(const std::string& name, const StopSignal& stop) {
    return ConnectToNetworkPort(*ParseNetworkPortName(name).name, stop.fd);
}

// A link connected to a test server that plays by `policy`.
struct ServedLink {
    explicit ServedLink(TelnetTestPolicy policy = {})
        : server(policy), connected(ConnectTo(server.Name(), stop)) {}
    TelnetTestServer server;
    StopSignal stop;
    NetworkConnectResult connected;
};

// A component with its channel and recorder, beside a test server that plays by `policy`.
struct ServedComm {
    explicit ServedComm(TelnetTestPolicy policy = {}) : server(policy) {}
    TelnetTestServer server;
    PumpedPortMessageChannel channel;
    TComm comm{channel};
    CommRecorder recorder{comm};
};

// What a link read in `ms`, or until it ended or `done` held.
struct LinkRead {
    QByteArray data;
    bool ended = false;
};
template <typename Done> LinkRead ReadLink(NetworkLink& link, int ms, Done done) {
    LinkRead read;
    QElapsedTimer timer;
    timer.start();
    uint8_t buffer[4096];
    while (!done(read) && timer.elapsed() < ms) {
        const LinkTransfer got = link.Read(buffer, sizeof buffer);
        if (got.outcome == LinkTransfer::Outcome::Moved) {
            read.data.append(reinterpret_cast<const char*>(buffer), qsizetype(got.bytes));
        } else if (got.outcome != LinkTransfer::Outcome::WouldBlock) {
            read.ended = true;
            break;
        } else {
            pollfd entry{link.PollHandle(), POLLIN, 0};
            ::poll(&entry, 1, 10);
        }
    }
    return read;
}
LinkRead ReadLink(NetworkLink& link, int ms) {
    return ReadLink(link, ms, [](const LinkRead&) { return false; });
}

bool WriteLink(NetworkLink& link, const QByteArray& bytes) {
    iovec part{const_cast<char*>(bytes.constData()), size_t(bytes.size())};
    const LinkTransfer written = link.Write({&part, 1});
    return written.outcome == LinkTransfer::Outcome::Moved && written.bytes == size_t(bytes.size());
}

QByteArray Byte(int value) {
    return QByteArray(1, char(value));
}

// A pseudo-terminal for ser2net to serve, behind a link in a folder of the test's own.
struct ServedPty {
    PtyPair pty;
    QTemporaryDir dir;
    QString device = dir.filePath("device");
    bool linked = pty.IsValid() && QFile::link(QString::fromStdString(pty.SlavePath()), device);
    bool IsValid() const { return linked; }
};

// Debian's ser2net, where it is installed.
QString Ser2net() {
    return QStandardPaths::findExecutable("ser2net", {"/usr/sbin", "/usr/bin", "/sbin"});
}

// A configuration of the test's own: the device served with RFC 2217 on loopback only. Its
// path, or empty when it could not be written.
QString WriteSer2netConfig(const QTemporaryDir& dir, uint16_t port, const QString& device) {
    const QString config = dir.filePath("ser2net.yaml");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("connection: &test\n"
                              "  accepter: telnet(rfc2217),tcp,127.0.0.1,%1\n"
                              "  connector: serialdev,%2,9600n81,local\n")
                   .arg(port)
                   .arg(device)
                   .toUtf8());
    return config;
}

// Opens `comm` on `name` and pumps until the connect's result is in.
bool OpenNetworkPort(TComm& comm, PumpedPortMessageChannel& channel, CommRecorder& recorder,
                     const std::string& name) {
    const qsizetype before = recorder.openResults.size();
    comm.SetCommName(name);
    comm.OpenPort();
    channel.PumpUntil([&] { return recorder.openResults.size() > before; }, 7000ms);
    return recorder.openResults.size() > before && recorder.openResults.last().opened &&
           comm.IsOpen();
}

// Opens a port on a server that is starting: it takes a moment to listen.
bool OpenWhenListening(TComm& comm, PumpedPortMessageChannel& channel, CommRecorder& recorder,
                       const std::string& name) {
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (OpenNetworkPort(comm, channel, recorder, name))
            return true;
        ::usleep(50000);
    }
    return false;
}

// Sends `bytes` through the component, in as many writes as the length field needs.
void WriteAll(TComm& comm, const QByteArray& bytes) {
    for (qsizetype at = 0; at < bytes.size(); at += 60000) {
        const auto length = static_cast<uint16_t>(std::min<qsizetype>(60000, bytes.size() - at));
        QVERIFY(comm.WriteBytes(reinterpret_cast<const uint8_t*>(bytes.constData() + at), length));
    }
}

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

class TstNetworkPort : public QObject {
    Q_OBJECT

private slots:
    void negotiatesAndSetsThePort();
    void notificationsDriveModemLinesAndCounters();
    void iacDoubledBothWaysAndSplitAcrossReads();
    void boundsEndTheLink_data();
    void boundsEndTheLink();
    void refusedOrClosedGreeting_data();
    void refusedOrClosedGreeting();
    void unansweredSetControlLeavesDataFlowing();
    void everyByteBothWaysThroughTheComponent_data();
    void everyByteBothWaysThroughTheComponent();
    void modemAndLineEventsThroughTheComponent();
    void suspendHoldsWritesWithoutSpinning();
    void openErrors_data();
    void openErrors();
    void closeWhileConnectingCancels();
    void peerCloseHangsUp();
    void throughSer2net();
    void ser2netAndTessavaneRespectLocks();
};

void TstNetworkPort::negotiatesAndSetsThePort() {
    TelnetTestServer::Policy policy;
    policy.baudAnswer = 38400; // the server's port took another rate than the one asked
    ServedLink served(policy);
    TelnetTestServer& server = served.server;
    QVERIFY2(served.connected.link, served.connected.reason.c_str());
    NetworkLink& link = *served.connected.link;
    QCOMPARE(link.ComPort(), Agreement::Agreed);
    QCOMPARE(server.Options(), QStringList({"DO 0", "WILL 0", "DO 3", "WILL 44"}));

    LineSettings settings;
    settings.baudRate = 19200;
    settings.byteSize = TByteSize::_7;
    settings.parity = TParity::Even;
    settings.stopBits = TStopBits::_2;
    link.ApplySettings(settings);
    AppliedSettings applied;
    ReadLink(link, 2000, [&](const LinkRead&) { return link.UnconfirmedSettings().empty(); });
    QVERIFY(link.UnconfirmedSettings().empty());
    QCOMPARE(server.LastValue(1), QByteArray::fromHex("00004b00"));
    QCOMPARE(server.LastValue(2), Byte(7));
    QCOMPARE(server.LastValue(3), Byte(3));
    QCOMPARE(server.LastValue(4), Byte(2));
    QCOMPARE(server.LastValue(10), Byte(telnet::NotifiedLineState));
    QCOMPARE(server.LastValue(11), Byte(0xFF));
    QVERIFY(link.ReadAppliedSettings(applied));
    QCOMPARE(applied.baudRate, 38400u);
    QCOMPARE(applied.byteSize, TByteSize::_7);
    QCOMPARE(applied.parity, TParity::Even);
    QCOMPARE(applied.stopBits, TStopBits::_2);

    QVERIFY(link.SetModemOutput(ModemOutput::Dtr, false));
    QVERIFY(link.SetBreak(true));
    ReadLink(link, 2000, [&](const LinkRead&) { return server.LastValue(5) == Byte(5); });
    QCOMPARE(server.LastValue(5), Byte(5)); // BREAK on, after DTR off
    link.Purge(DriverQueues::Both);
    ReadLink(link, 2000, [&](const LinkRead&) { return !server.LastValue(12).isEmpty(); });
    QCOMPARE(server.LastValue(12), Byte(3));
}

void TstNetworkPort::notificationsDriveModemLinesAndCounters() {
    ServedLink served;
    TelnetTestServer& server = served.server;
    QVERIFY2(served.connected.link, served.connected.reason.c_str());
    NetworkLink& link = *served.connected.link;
    LineCounters counters;
    QVERIFY(link.ReadLineCounters(counters));
    QCOMPARE(counters, LineCounters{});

    using namespace telnet::modem_state;
    server.SendRaw(TelnetTestServer::ComPortMessage(
        107, Byte(Cts | Dsr | Carrier | DeltaCarrier | TrailingEdgeRing)));
    server.SendRaw(TelnetTestServer::ComPortMessage(
        106, Byte(telnet::line_state::OverrunError | telnet::line_state::FramingError)));
    ReadLink(link, 2000, [&](const LinkRead&) {
        return link.ReadLineCounters(counters) && counters.frame == 1;
    });
    ModemLines lines;
    QVERIFY(link.ReadModemLines(lines));
    QVERIFY(lines.cts && lines.dsr && lines.dcd && !lines.ri);
    QCOMPARE(counters.rng, 1);
    QCOMPARE(counters.dcd, 1);
    QCOMPARE(counters.overrun, 1);
    QCOMPARE(counters.frame, 1);
    QCOMPARE(counters.parity, 0);
}

void TstNetworkPort::iacDoubledBothWaysAndSplitAcrossReads() {
    ServedLink served;
    TelnetTestServer& server = served.server;
    QVERIFY2(served.connected.link, served.connected.reason.c_str());
    NetworkLink& link = *served.connected.link;

    // The answers to the requests sent on agreement come first, then the test's bytes.
    QVERIFY(TelnetTestServer::WaitFor([&] { return !server.LastValue(11).isEmpty(); }));
    // Each piece is read on its own: a doubled IAC and a notification cut in two.
    QByteArray read;
    for (const QByteArray& piece : {QByteArray("A\xFF"),
                                    QByteArray("\xFF"
                                               "B\xFF\xFA"),
                                    QByteArray("\x2C\x6B\x10\xFF"),
                                    QByteArray("\xF0"
                                               "C")}) {
        server.SendRaw(piece);
        read += ReadLink(link, 300).data;
    }
    QCOMPARE(read, QByteArray("A\xFF"
                              "BC"));
    ModemLines lines;
    QVERIFY(link.ReadModemLines(lines));
    QVERIFY(lines.cts);

    const QByteArray written("\xFF\x00\xFF", 3);
    QVERIFY(WriteLink(link, written));
    QVERIFY(TelnetTestServer::WaitFor([&] { return server.Data() == written; }));
    QVERIFY(server.RawReceived().endsWith(QByteArray("\xFF\xFF\x00\xFF\xFF", 5)));
}

void TstNetworkPort::boundsEndTheLink_data() {
    QTest::addColumn<bool>("longSubnegotiation");
    QTest::newRow("sub-negotiation beyond its bound") << true;
    QTest::newRow("answers the server does not read") << false;
}

void TstNetworkPort::boundsEndTheLink() {
    QFETCH(bool, longSubnegotiation);
    ServedLink served;
    TelnetTestServer& server = served.server;
    QVERIFY2(served.connected.link, served.connected.reason.c_str());
    NetworkLink& link = *served.connected.link;
    if (longSubnegotiation) {
        server.SendRaw(QByteArray("\xFF\xFA\x2C\x6B") + QByteArray(1000, 'x'));
    } else {
        // Every empty SIGNATURE asks for the client's; the server reads none of the answers.
        server.SetReading(false);
        const int small = 4096;
        ::setsockopt(link.PollHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        QByteArray requests;
        for (int i = 0; i < 100000; ++i)
            requests += TelnetTestServer::ComPortMessage(100);
        server.SendRaw(requests);
    }
    const LinkRead read = ReadLink(link, 5000, [](const LinkRead&) { return false; });
    QVERIFY(read.ended);
    QCOMPARE(link.Write({}).outcome, LinkTransfer::Outcome::Ended);
}

void TstNetworkPort::refusedOrClosedGreeting_data() {
    QTest::addColumn<bool>("closeAtOnce");
    QTest::addColumn<QByteArray>("farewell");
    QTest::addColumn<QString>("reasonPart");
    QTest::newRow("option refused") << false << QByteArray() << "try tcp://127.0.0.1:";
    QTest::newRow("closed at once") << true << QByteArray() << "busy with another user";
    // ser2net's words when it cannot open its device: the first line, printable only.
    QTest::newRow("closed, saying why")
        << true
        << QByteArray("\xff\xfb\x03"
                      "Device open failure: Value or file not found\r\nmore")
        << "It said: Device open failure: Value or file not found";
}

void TstNetworkPort::refusedOrClosedGreeting() {
    QFETCH(bool, closeAtOnce);
    QFETCH(QByteArray, farewell);
    QFETCH(QString, reasonPart);
    TelnetTestServer::Policy policy;
    policy.agreeComPort = false;
    policy.closeAtOnce = closeAtOnce;
    policy.farewell = farewell.isEmpty() ? nullptr : farewell.constData();
    TelnetTestServer server(policy);
    StopSignal stop;
    const NetworkConnectResult connected = ConnectTo(server.Name(), stop);
    QVERIFY(!connected.link);
    QCOMPARE(connected.message, "Error opening serial port");
    const QString reason = QString::fromStdString(connected.reason);
    QVERIFY2(reason.contains(reasonPart, Qt::CaseInsensitive), qPrintable(reason));
    QVERIFY2(reason.contains(QString::fromStdString(server.Name())), qPrintable(reason));
}

void TstNetworkPort::unansweredSetControlLeavesDataFlowing() {
    TelnetTestServer::Policy policy;
    policy.answerControl = false; // ser2net on a device without modem lines
    ServedLink served(policy);
    TelnetTestServer& server = served.server;
    QVERIFY2(served.connected.link, served.connected.reason.c_str());
    NetworkLink& link = *served.connected.link;
    LineSettings settings;
    settings.rtsControl = TRtsControl::RtsEnable;
    link.ApplySettings(settings);
    server.SendData("ping");
    const LinkRead read =
        ReadLink(link, 2000, [](const LinkRead& r) { return r.data.size() >= 4; });
    QCOMPARE(read.data, QByteArray("ping"));
    QVERIFY(WriteLink(link, "pong"));
    QVERIFY(TelnetTestServer::WaitFor([&] { return server.Data() == "pong"; }));
    QCOMPARE(link.UnconfirmedSettings(), std::vector<std::string>({"flow control", "DTR", "RTS"}));
}

void TstNetworkPort::everyByteBothWaysThroughTheComponent_data() {
    QTest::addColumn<QString>("scheme");
    QTest::newRow("rfc2217") << "rfc2217";
    QTest::newRow("raw tcp") << "tcp";
}

void TstNetworkPort::everyByteBothWaysThroughTheComponent() {
    QFETCH(QString, scheme);
    TelnetTestServer::Policy policy;
    policy.telnet = scheme == "rfc2217";
    TelnetTestServer server(policy);
    PumpedPortMessageChannel channel;
    TComm comm(channel);
    CommRecorder recorder(comm);
    QVERIFY(OpenNetworkPort(comm, channel, recorder, server.Name(qPrintable(scheme))));
    QCOMPARE(comm.DevicePath(), server.Name(qPrintable(scheme)));
    QCOMPARE(comm.NetworkPortScheme(), policy.telnet ? NetworkScheme::Rfc2217 : NetworkScheme::Tcp);

    const qsizetype size = 1024 * 1024;
    const QByteArray down = CountingBytes(size);
    const QByteArray up = CountingBytes(size, 77);
    server.SendData(down);
    WriteAll(comm, up);
    QVERIFY(channel.PumpUntil(
        [&] { return recorder.ReceivedSize() >= size && server.DataSize() >= size; }, 20000ms));
    QVERIFY(recorder.Received() == down);
    QVERIFY(server.Data() == up);
    QCOMPARE(recorder.hangups, 0);
    if (!policy.telnet) {
        QVERIFY(!comm.AppliedLineSettings());
        QVERIFY(!comm.ModemLineState());
        QVERIFY(!comm.SetDtr(false));
        QVERIFY(comm.UnconfirmedSettings().empty());
    }
}

void TstNetworkPort::modemAndLineEventsThroughTheComponent() {
    ServedComm served;
    auto& [server, channel, comm, recorder] = served;
    QVERIFY(OpenNetworkPort(comm, channel, recorder, server.Name()));
    using namespace telnet::modem_state;
    server.SendRaw(TelnetTestServer::ComPortMessage(
        107, Byte(Carrier | DeltaCarrier | TrailingEdgeRing | Dsr)));
    server.SendRaw(TelnetTestServer::ComPortMessage(106, Byte(telnet::line_state::ParityError)));
    QVERIFY(channel.PumpUntil(
        [&] {
            return !recorder.modemEvents.isEmpty() && !recorder.errors.isEmpty() &&
                   comm.AppliedLineSettings();
        },
        3000ms));
    uint32_t modem = 0;
    for (const uint32_t bits : recorder.modemEvents)
        modem |= bits;
    QCOMPARE(modem, MODEM_CARRIER | MODEM_RING);
    QCOMPARE(recorder.errors.first(), CE_RXPARITY);
    const std::optional<ModemLines> lines = comm.ModemLineState();
    QVERIFY(lines && lines->dcd && lines->dsr && !lines->cts);
    const std::optional<AppliedSettings> applied = comm.AppliedLineSettings();
    QVERIFY(applied);
    QCOMPARE(applied->baudRate, comm.BaudRate());
}

void TstNetworkPort::suspendHoldsWritesWithoutSpinning() {
    ServedComm served;
    auto& [server, channel, comm, recorder] = served;
    QVERIFY(OpenNetworkPort(comm, channel, recorder, server.Name()));
    server.SendRaw(TelnetTestServer::ComPortMessage(108));
    channel.PumpFor(200ms);
    const double cpuBefore = CpuSeconds();
    QVERIFY(comm.WriteBytes(reinterpret_cast<const uint8_t*>("held"), 4));
    channel.PumpFor(500ms);
    QCOMPARE(server.DataSize(), 0);
    QCOMPARE(comm.BytesQueued(), 4u);
    // A write thread that spun would have used the whole half second.
    QVERIFY2(CpuSeconds() - cpuBefore < 0.2, qPrintable(QString::number(CpuSeconds() - cpuBefore)));
    server.SendRaw(TelnetTestServer::ComPortMessage(109));
    QVERIFY(TelnetTestServer::WaitFor([&] { return server.Data() == "held"; }));
}

void TstNetworkPort::openErrors_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reasonPart");
    const QString refused = QStringLiteral("rfc2217://127.0.0.1:%1").arg(FreeLoopbackPort());
    QTest::newRow("connection refused")
        << refused << QString::fromStdString(SystemErrorText(ECONNREFUSED));
    QTest::newRow("unknown host") << "tcp://no-such-host.invalid:2000"
                                  << "Check the host name";
}

void TstNetworkPort::openErrors() {
    QFETCH(QString, name);
    QFETCH(QString, reasonPart);
    PumpedPortMessageChannel channel;
    TComm comm(channel);
    CommRecorder recorder(comm);
    QVERIFY(!OpenNetworkPort(comm, channel, recorder, name.toStdString()));
    QCOMPARE(recorder.openResults.size(), 1);
    const PortOpenResult& result = recorder.openResults.first();
    QCOMPARE(result.message, "Error opening serial port");
    const QString reason = QString::fromStdString(result.reason);
    QVERIFY2(reason.contains(reasonPart) && reason.contains(name), qPrintable(reason));
    QVERIFY(!comm.IsOpen() && !comm.IsConnecting());
}

void TstNetworkPort::closeWhileConnectingCancels() {
    TelnetTestServer::Policy policy;
    policy.answerOptions = false; // the greeting is awaited
    TelnetTestServer server(policy);
    PumpedPortMessageChannel channel;
    TComm comm(channel);
    CommRecorder recorder(comm);
    comm.SetCommName(server.Name());
    comm.OpenPort();
    QVERIFY(comm.IsConnecting());
    QCOMPARE(comm.NetworkPortScheme(), NetworkScheme::Rfc2217);
    QVERIFY_THROWS_EXCEPTION(ECommsError, comm.OpenPort());
    QVERIFY(TelnetTestServer::WaitFor([&] { return server.Connected(); }));
    comm.ClosePort();
    QVERIFY(!comm.IsConnecting() && !comm.IsOpen());
    channel.PumpFor(1500ms);
    QVERIFY(recorder.openResults.isEmpty());
}

void TstNetworkPort::peerCloseHangsUp() {
    auto server = std::make_unique<TelnetTestServer>();
    const std::string name = server->Name();
    PumpedPortMessageChannel channel;
    TComm comm(channel);
    CommRecorder recorder(comm);
    QVERIFY(OpenNetworkPort(comm, channel, recorder, name));
    server->CloseConnection();
    QVERIFY(channel.PumpUntil([&] { return recorder.hangups >= 1; }, 3000ms));
    comm.ClosePort();
    QCOMPARE(comm.LastDevicePath(), name);
    // With the server gone the next attempt is refused, and told so.
    server.reset();
    QVERIFY(comm.ReconnectNetworkPort());
    QVERIFY(!comm.ReconnectNetworkPort()); // one attempt at a time
    QVERIFY(channel.PumpUntil([&] { return recorder.openResults.size() == 2; }, 7000ms));
    QVERIFY(!recorder.openResults.last().opened);
}

// Debian's ser2net serving a pseudo-terminal on loopback, under a configuration of the test's
// own only.
void TstNetworkPort::throughSer2net() {
    const QString ser2net = Ser2net();
    if (ser2net.isEmpty())
        QSKIP("ser2net is not installed");
    ServedPty served;
    QVERIFY(served.IsValid());
    PtyPair& pty = served.pty;
    const QTemporaryDir& dir = served.dir;
    const QString& device = served.device;
    const uint16_t port = FreeLoopbackPort();
    const QString config = WriteSer2netConfig(dir, port, device);
    QVERIFY(!config.isEmpty());
    const QStringList arguments = {"-n", "-u", "-c", config};
    ChildProgram server;
    QVERIFY(server.Start(ser2net, arguments));

    PumpedPortMessageChannel channel;
    TComm comm(channel);
    CommRecorder recorder(comm);
    comm.SetBaudRate(19200);
    comm.SetStopBits(TStopBits::_2);
    const std::string name = "rfc2217://127.0.0.1:" + std::to_string(port);
    QVERIFY2(OpenWhenListening(comm, channel, recorder, name), server.Output().constData());

    QVERIFY(channel.PumpUntil(
        [&] {
            const std::optional<AppliedSettings> applied = comm.AppliedLineSettings();
            return applied && applied->baudRate == 19200 && applied->stopBits == TStopBits::_2;
        },
        3000ms));
    termios tio{};
    QCOMPARE(::tcgetattr(pty.Slave(), &tio), 0);
    QCOMPARE(::cfgetospeed(&tio), speed_t(B19200));
    QVERIFY(tio.c_cflag & CSTOPB);
    qInfo("not confirmed by ser2net on a pseudo-terminal: %s",
          qPrintable(QString::fromStdString([&] {
              std::string names;
              for (const std::string& setting : comm.UnconfirmedSettings())
                  names += (names.empty() ? "" : ", ") + setting;
              return names;
          }())));

    const qsizetype size = 256 * 1024;
    const QByteArray down = CountingBytes(size, 3);
    const QByteArray up = CountingBytes(size, 200);
    WriteAll(comm, up);
    QByteArray arrived;
    QElapsedTimer timer;
    timer.start();
    qsizetype sent = 0;
    while ((arrived.size() < size || recorder.ReceivedSize() < size) && timer.elapsed() < 20000) {
        if (sent < size) {
            const qsizetype chunk = std::min<qsizetype>(4096, size - sent);
            QVERIFY(pty.Send(down.mid(sent, chunk)));
            sent += chunk;
        }
        arrived += pty.Receive(size - arrived.size(), 5);
        channel.Pump(1ms);
    }
    QVERIFY(arrived == up);
    QVERIFY(recorder.Received() == down);

    // The server stops: a lost device; started again, the port connects again.
    server.End();
    QVERIFY(channel.PumpUntil([&] { return recorder.hangups >= 1; }, 3000ms));
    comm.ClosePort();
    QVERIFY(server.Start(ser2net, arguments));
    bool back = false;
    for (int attempt = 0; attempt < 40 && !back; ++attempt) {
        const qsizetype before = recorder.openResults.size();
        QVERIFY(comm.ReconnectNetworkPort());
        channel.PumpUntil([&] { return recorder.openResults.size() > before; }, 7000ms);
        back = comm.IsOpen();
        if (!back)
            ::usleep(50000);
    }
    QVERIFY(back);
    // ser2net has opened the device and set it up once it answers with the port's settings.
    QVERIFY(channel.PumpUntil(
        [&] {
            const std::optional<AppliedSettings> applied = comm.AppliedLineSettings();
            return applied && applied->baudRate == 19200;
        },
        3000ms));
    pty.Send("again");
    QVERIFY(channel.PumpUntil([&] { return recorder.Received().endsWith("again"); }, 3000ms));
}

// ser2net, run with its UUCP locks, and Tessavane on one machine: a device either has opened is
// left alone by the other, by the lock named after the whole path ser2net serves. ser2net's
// lock folder is built in (/run/lock); it runs in a mount namespace of its own where the test's
// lock folder stands there, so that nothing is written into the system's.
void TstNetworkPort::ser2netAndTessavaneRespectLocks() {
    const QString ser2net = Ser2net();
    if (ser2net.isEmpty())
        QSKIP("ser2net is not installed");
    ChildProgram probe;
    if (!probe.Start("unshare", {"-m", "true"}) || probe.WaitForExit(5000) != 0)
        QSKIP("no mount namespace can be made here");
    ServedPty served;
    QVERIFY(served.IsValid());
    const QTemporaryDir& dir = served.dir;
    const QString& device = served.device;
    const QString locks = dir.filePath("locks");
    QVERIFY(QDir().mkpath(locks));
    const uint16_t port = FreeLoopbackPort();
    const QString config = WriteSer2netConfig(dir, port, device);
    QVERIFY(!config.isEmpty());
    ChildProgram server;
    QVERIFY(server.Start("unshare", {"-m", "sh", "-c",
                                     "mount --bind \"$0\" /run/lock && exec \"$1\" -n -c \"$2\"",
                                     locks, ser2net, config}));

    PumpedPortMessageChannel channel;
    TComm local(channel);
    local.SetLockDirectory(locks.toStdString());
    local.SetCommName(device.toStdString());
    TComm remote(channel);
    CommRecorder recorder(remote);
    const std::string name = "rfc2217://127.0.0.1:" + std::to_string(port);
    QVERIFY(OpenWhenListening(remote, channel, recorder, name));

    // ser2net has the device for a client: Tessavane leaves it. ser2net names its lock after
    // the whole path it serves, "/" as "_".
    const QString ser2netLock = locks + "/LCK.." + QString(device).replace('/', '_');
    QVERIFY(channel.PumpUntil([&] { return QFile::exists(ser2netLock); }, 3000ms));
    try {
        local.OpenPort();
        QFAIL("Tessavane opened the device ser2net has");
    } catch (const ECommsError& error) {
        QVERIFY2(error.Reason().find("lock file") != std::string::npos, error.Reason().c_str());
    }
    QVERIFY(!local.IsOpen());

    // Tessavane has the device: ser2net leaves it, and says so, which the open error quotes.
    remote.ClosePort();
    QVERIFY(channel.PumpUntil([&] { return !QFile::exists(ser2netLock); }, 3000ms));
    local.OpenPort();
    QVERIFY(local.IsOpen());
    const qsizetype before = recorder.openResults.size();
    remote.OpenPort();
    QVERIFY(channel.PumpUntil([&] { return recorder.openResults.size() > before; }, 7000ms));
    const PortOpenResult& refused = recorder.openResults.last();
    QVERIFY(!refused.opened);
    QVERIFY2(QString::fromStdString(refused.reason).contains("It said: Device open failure"),
             refused.reason.c_str());
    QVERIFY(!remote.IsOpen());
}

QTEST_GUILESS_MAIN(TstNetworkPort)
#include "tst_network_port.moc"
