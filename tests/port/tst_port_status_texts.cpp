// SPDX-License-Identifier: GPL-3.0-or-later
#include "port/port_status.h"
#include "port/receive_rate.h"

#include <QtTest>

using CounterField = int LineCounters::*;
Q_DECLARE_METATYPE(CounterField)

// The texts of the port status window, from the values the component reads back.
class TestPortStatusTexts : public QObject {
    Q_OBJECT
private slots:
    // One row per counter the window shows: a count in that counter alone shows under its name
    // and nowhere else.
    void lineCounterNames_data() {
        QTest::addColumn<CounterField>("counter");
        QTest::addColumn<QString>("name");
        QTest::newRow("overrun") << &LineCounters::overrun << "Overrun";
        QTest::newRow("framing") << &LineCounters::frame << "Framing";
        QTest::newRow("parity") << &LineCounters::parity << "Parity";
        QTest::newRow("break") << &LineCounters::brk << "Break";
        QTest::newRow("buffer overrun") << &LineCounters::bufOverrun << "Buffer overrun";
    }
    void lineCounterNames() {
        QFETCH(CounterField, counter);
        QFETCH(QString, name);
        LineCounters counters;
        counters.rng = 5; // ring and carrier changes are no line errors
        counters.dcd = 6;
        counters.*counter = 9;
        const QList<QPair<QString, QString>> texts = LineCounterTexts(counters);
        QCOMPARE(texts.size(), 5);
        for (const auto& [shownName, value] : texts)
            QCOMPARE(value, shownName == name ? QStringLiteral("9") : QStringLiteral("0"));
        QVERIFY(texts.contains({name, QStringLiteral("9")}));
        QVERIFY(LineCounterTexts(std::nullopt).isEmpty());
    }

    // A setting shows as the driver took it, and what was asked where that differs.
    void settingTexts() {
        QCOMPARE(BaudRateText(115200, 115200), QStringLiteral("115200"));
        QCOMPARE(BaudRateText(9600, 250000), QStringLiteral("9600 (asked 250000)"));
        QCOMPARE(DataBitsText(TByteSize::_8, TByteSize::_7), QStringLiteral("8 (asked 7)"));
        QCOMPARE(DataBitsText(TByteSize::_5, TByteSize::_5), QStringLiteral("5"));
        QCOMPARE(ParityText(TParity::None, TParity::Even), QStringLiteral("none (asked even)"));
        QCOMPARE(ParityText(TParity::Mark, TParity::Mark), QStringLiteral("mark"));
        QCOMPARE(StopBitsText(TStopBits::_2, TStopBits::_1_5), QStringLiteral("2 (asked 1.5)"));
        QCOMPARE(FlowControlText({}), QStringLiteral("none"));
        AppliedSettings flow;
        flow.rtsCtsFlow = true;
        flow.xonXoffOut = true;
        QCOMPARE(FlowControlText(flow), QStringLiteral("RTS/CTS, XON/XOFF out"));
        flow.xonXoffIn = true;
        QCOMPARE(FlowControlText(flow), QStringLiteral("RTS/CTS, XON/XOFF"));
    }

    void countsAndRates() {
        QCOMPARE(ByteCountText(0), QStringLiteral("0 bytes"));
        QCOMPARE(ByteCountText(1), QStringLiteral("1 byte"));
        QCOMPARE(ByteCountText(999), QStringLiteral("999 bytes"));
        QCOMPARE(ByteCountText(1234567), QStringLiteral("1,234,567 bytes"));
        QCOMPARE(RateText(0), QStringLiteral("0 B/s"));
        QCOMPARE(RateText(920), QStringLiteral("920 B/s"));
        QCOMPARE(RateText(92e3), QStringLiteral("92.0 KB/s"));
        QCOMPARE(RateText(1.2e6), QStringLiteral("1.20 MB/s"));
    }

    // The rate spans about the last second; it falls to 0 a second after the bytes stop, and
    // starts again when the count does (the port was opened anew).
    void receiveRate() {
        ReceiveRate rate;
        QCOMPARE(rate.BytesPerSecond(), 0.0);
        for (int ms = 0; ms <= 2000; ms += 100)
            rate.Add(ms, std::uint64_t(ms) * 1200); // 1.2 MB/s
        QCOMPARE(rate.BytesPerSecond(), 1.2e6);
        for (int ms = 2100; ms <= 2500; ms += 100)
            rate.Add(ms, 2400000);
        QCOMPARE(rate.BytesPerSecond(), 6e5);
        for (int ms = 2600; ms <= 3000; ms += 100)
            rate.Add(ms, 2400000);
        QCOMPARE(rate.BytesPerSecond(), 0.0);
        rate.Add(3200, 100);
        QCOMPARE(rate.BytesPerSecond(), 0.0);
        rate.Add(3300, 200);
        QCOMPARE(rate.BytesPerSecond(), 1000.0);
    }
};

QTEST_GUILESS_MAIN(TestPortStatusTexts)
#include "tst_port_status_texts.moc"
