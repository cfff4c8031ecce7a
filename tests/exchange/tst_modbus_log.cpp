// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/exchange/send_tools.h"
#include "app/exchange/traffic_log_window.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "exchange/checksums.h"
#include "tests/support/checksum_choice.h"
#include "tests/support/child_program.h"
#include "tests/support/choose_from_menu.h"
#include "tests/support/open_on_device.h"
#include "tests/support/socat_pair.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Debian's pymodbus as a Modbus RTU slave 1 with holding registers 0x1234 and 0x5678 at 0 and 1.
constexpr const char* ModbusSlave = R"(import sys
from pymodbus.server import StartSerialServer
from pymodbus.datastore import ModbusSequentialDataBlock, ModbusSlaveContext, ModbusServerContext
from pymodbus.transaction import ModbusRtuFramer
store = ModbusSlaveContext(hr=ModbusSequentialDataBlock(0, [0x1234, 0x5678, 0, 0]), zero_mode=True)
StartSerialServer(context=ModbusServerContext(slaves={1: store}, single=False),
                  framer=ModbusRtuFramer, port=sys.argv[1], baudrate=19200)
)";

// Debian's python, where the package puts pymodbus (another python first on PATH may lack it).
constexpr const char* Python = "/usr/bin/python3";

bool HasPymodbus() {
    ChildProgram probe;
    return probe.Start(QString::fromLatin1(Python), {"-c", "import pymodbus.server"}) &&
           probe.WaitForExit(20000) == 0;
}

} // namespace

// The traffic log cut into Modbus RTU frames on a live line: the send tools send a request with
// CRC-16/MODBUS appended to a pymodbus slave on a socat pair of pseudo-terminals, and the log
// shows the request and the slave's reply, each on its row, decoded, with "CRC ok".
class TestModbusLog : public QObject {
    Q_OBJECT
private slots:
    void requestAndReplyDecoded() {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty() || !HasPymodbus())
            QSKIP("needs socat and pymodbus (Debian packages socat, python3-pymodbus)");
        QTemporaryDir dir;
        const QString ours = dir.filePath(QStringLiteral("ttyV0"));
        const QString slaveEnd = dir.filePath(QStringLiteral("ttyV1"));
        ChildProgram socat;
        QVERIFY(StartSocatPair(socat, ours, slaveEnd));
        QTRY_VERIFY(QFile::exists(ours) && QFile::exists(slaveEnd));
        const QString script = dir.filePath(QStringLiteral("slave.py"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ModbusSlave);
        file.close();
        ChildProgram slave;
        QVERIFY(slave.Start(QString::fromLatin1(Python), {script, slaveEnd}));

        Program program(MultiChannelBuild(), StartOptions{});
        TComm& comm = program.Form1.Comm1;
        comm.SetBaudRate(19200);
        QVERIFY(OpenCom1On(program, ours.toStdString()));
        TrafficLogWindow& log = program.LogWindow;
        log.ShowLog();
        QCOMPARE(log.SetFraming("modbus-rtu", "modbus-rtu"), QString());
        QVERIFY(ChooseFromMenu(program.Form1.Button12, QStringLiteral("Send tools…")));
        program.Form1.Button6->click(); // hexadecimal pairs
        QCOMPARE(program.Form1.Button6->text(), QStringLiteral("COM-16"));
        program.Form1.Edit4->setText(QStringLiteral("010300000002"));
        program.Tools.Window.Checksums->setCurrentIndex(ChecksumIndex("CRC-16/MODBUS"));

        const auto rows = [&log] {
            log.SyncNow();
            QStringList shown;
            const TrafficLogModel& model = log.Model();
            for (int row = 0; row < model.rowCount(); ++row)
                shown << model.index(row, TrafficLogModel::Direction).data().toString() + " " +
                             model.index(row, TrafficLogModel::Hex).data().toString() + " | " +
                             model.index(row, TrafficLogModel::Decoded).data().toString();
            return shown;
        };
        // The slave takes a moment to start: the request goes again until a reply comes.
        const auto lastReply = [&rows] {
            const QStringList shown = rows();
            for (qsizetype row = shown.size() - 1; row > 0; --row) {
                if (shown[row].startsWith("RX"))
                    return std::pair(shown[row - 1], shown[row]);
            }
            return std::pair(QString(), QString());
        };
        for (int attempt = 0; attempt < 40 && lastReply().second.isEmpty(); ++attempt) {
            program.Tools.Window.Send->click();
            QTest::qWait(250);
        }
        const auto [request, reply] = lastReply();
        QVERIFY2(request.startsWith("TX 01 03 00 00 00 02 C4 0B | 01 Read holding registers "
                                    "0000 ×2") &&
                     request.endsWith("CRC ok"),
                 qPrintable(request));
        QVERIFY2(reply.startsWith("RX 01 03 04 12 34 56 78 81 07 | ") && reply.endsWith("CRC ok"),
                 qPrintable(reply));
        program.Form1.Button11->click();
    }
};

QTEST_MAIN(TestModbusLog)
#include "tst_modbus_log.moc"
