// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/error_report.h"
#include "app/form1.h"
#include "app/form2.h"
#include "app/frame_paced_text.h"
#include "app/selector.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "serial/linux_baud.h"
#include "tests/support/open_on_device.h"
#include "tests/support/pty_pair.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A device that goes away while the port is open and comes back: a pseudo-terminal behind a
// link, as udev's /dev/serial/by-id links or socat's links are, on the real window. The far end
// closing plays the unplug; a new pseudo-terminal behind the same link plays the replug.
class TestDeviceLost : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_pty = std::make_unique<PtyPair>();
        QVERIFY(QFile::link(QString::fromStdString(m_pty->SlavePath()), Link()));
        m_program = std::make_unique<Program>(MultiChannelBuild());
        Form().Comm1.SetLockDirectory(m_dir.path().toStdString());
        QVERIFY(OpenCom1On(*m_program, Link().toStdString()));
    }
    void cleanup() {
        delete OpenErrorReport();
        m_program.reset();
        m_pty.reset();
        QFile::remove(Link());
    }

    // The loss is told, the session stays open for the user, and Send Data sends nothing.
    void lossIsToldAndSendingRefused() {
        Form().Button6->click(); // COM-16
        m_pty->CloseMaster();
        QTRY_VERIFY(Form().State.WaitingForPort);
        QCOMPARE(Notices().windowTitle(), QStringLiteral("注意！"));
        QCOMPARE(Notices().Label1->text(),
                 QStringLiteral("COM1（%1）已断开，正在等待它重新连接……").arg(Link()));
        QVERIFY(!Form().Comm1.IsOpen());
        QVERIFY(!Form().Button10->isEnabled());
        QVERIFY(Form().Button11->isEnabled());
        QCOMPARE(Form().Button6->text(), QStringLiteral("COM-16"));
        QCOMPARE(Form().State.PortOpened, 1);

        Form().Edit4->setText(QStringLiteral("0102"));
        Form().Button12->click();
        QCOMPARE(Notices().windowTitle(), QStringLiteral("错误！"));
        QCOMPARE(Notices().Label1->text(),
                 QStringLiteral("串口已断开，正在等待它重新连接，数据没有发送！"));
        QVERIFY(!OpenErrorReport());
    }

    // Bytes queued but never sent when the device went away are counted in the notice.
    void unsentBytesAreCounted() {
        Form().Button6->click();                          // COM-16
        Form().Edit4->setText(QString(2 * 200000, u'A')); // 200 000 bytes
        Form().Button12->click();                         // nobody reads the far end
        QTest::qWait(200);
        m_pty->CloseMaster();
        QTRY_VERIFY(Form().State.WaitingForPort);
        const QString body = Notices().Label1->text();
        QVERIFY2(body.contains(QRegularExpression(QStringLiteral("有\\d+字节未能发送。$"))),
                 qPrintable(body));
        QVERIFY(Notices().Label1->toolTip() == body); // shown whole where the label cuts it
    }

    // The same link leading to a device again: opened by itself, told, and what the device
    // sends at once arrives.
    void deviceComesBack() {
        m_pty->CloseMaster();
        QTRY_VERIFY(Form().State.WaitingForPort);
        PtyPair again;
        MakeRaw(again); // as socat's raw,echo=0 does: no echo of what comes before the open
        QVERIFY(again.Send("first words")); // before the port is open again
        Replug(again);
        QTRY_VERIFY(!Form().State.WaitingForPort);
        QVERIFY(Form().Comm1.IsOpen());
        QCOMPARE(Notices().windowTitle(), QStringLiteral("成功！"));
        QCOMPARE(Notices().Label1->text(), QStringLiteral("COM1（%1）已重新连接！").arg(Link()));
        QVERIFY(again.Send(" and more"));
        QTRY_COMPARE(Received(), QStringLiteral("first words and more"));
        Form().Edit4->setText(QStringLiteral("ok"));
        Form().Button12->click();
        QCOMPARE(again.Receive(2, 2000), QByteArray("ok"));
    }

    // A settings change while waiting is kept for the reopen.
    void settingsChangeWhileWaiting() {
        m_pty->CloseMaster();
        QTRY_VERIFY(Form().State.WaitingForPort);
        Form().ComboBox2->setCurrentIndex(29); // 115200
        emit Form().ComboBox2->activated(29);
        QVERIFY(!OpenErrorReport());
        QVERIFY(Form().State.WaitingForPort);
        PtyPair again;
        Replug(again);
        QTRY_VERIFY(Form().Comm1.IsOpen());
        std::uint32_t speed = 0;
        QVERIFY(serial_detail::GetExactBaudRate(again.Slave(), speed));
        QCOMPARE(speed, 115200u);
    }

    void closeComEndsTheWait() {
        m_pty->CloseMaster();
        QTRY_VERIFY(Form().State.WaitingForPort);
        Form().Button11->click();
        QCOMPARE(Notices().Label1->text(), QStringLiteral("串口关闭成功！"));
        QVERIFY(!Form().State.WaitingForPort);
        QVERIFY(Form().Button10->isEnabled());
        QVERIFY(!Form().Button11->isEnabled());
        QCOMPARE(Form().Button6->text(), QStringLiteral("About"));
        PtyPair again;
        Replug(again);
        QTest::qWait(300);
        QVERIFY(!Form().Comm1.IsOpen());
    }

    void exitDuringTheWait() {
        m_pty->CloseMaster();
        QTRY_VERIFY(Form().State.WaitingForPort);
        QElapsedTimer exit;
        exit.start();
        Form().Button9->click();
        m_program.reset(); // the program ends
        QVERIFY(exit.elapsed() < 1000);
    }

    // A device of another identity at the same path is not the lost one and is not opened.
    void anotherDeviceIsNotTaken() {
        QString serial = QStringLiteral("A12345");
        Form().Comm1.SetDeviceDescriber([&serial](const std::string& path) {
            return PortDescription{path, {}, {}, {}, serial.toStdString(), {}, {}};
        });
        Form().Button11->click();
        Form().Button10->click(); // opened knowing the device's serial number
        m_pty->CloseMaster();
        QTRY_VERIFY(Form().State.WaitingForPort);
        serial = QStringLiteral("B99999");
        PtyPair other;
        Replug(other);
        QTest::qWait(400);
        QVERIFY(!Form().Comm1.IsOpen());
        QVERIFY(Form().State.WaitingForPort);

        serial = QStringLiteral("A12345");
        PtyPair same;
        Replug(same);
        QTRY_VERIFY(Form().Comm1.IsOpen());
    }

private:
    QString Link() const { return m_dir.filePath(QStringLiteral("ttyV0")); }
    TForm1& Form() { return m_program->Form1; }
    TForm2& Notices() { return m_program->Form2; }
    QString Received() { return Form().ReceiveArea->Text(); }
    static void MakeRaw(const PtyPair& pty) {
        termios tio{};
        ::tcgetattr(pty.Slave(), &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(pty.Slave(), TCSANOW, &tio);
    }
    // The link leads to another device, as udev makes it when a device is plugged in.
    void Replug(const PtyPair& pty) {
        const QString staged = m_dir.filePath(QStringLiteral("staged"));
        QVERIFY(QFile::link(QString::fromStdString(pty.SlavePath()), staged));
        QVERIFY(::rename(staged.toLocal8Bit().constData(), Link().toLocal8Bit().constData()) == 0);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PtyPair> m_pty;
    std::unique_ptr<Program> m_program;
};

QTEST_MAIN(TestDeviceLost)
#include "tst_device_lost.moc"
