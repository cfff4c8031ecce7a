// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/repeat_schedule.h"
#include "exchange/send_frame.h"

#include "tests/support/byte_vectors.h"

#include <QtTest>

Q_DECLARE_METATYPE(FrameAdditions)

// What the send tools add to a send, and when a repeat's sends start.
class TestSendFrame : public QObject {
    Q_OBJECT
private slots:
    void compose_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("characterForm");
        QTest::addColumn<FrameAdditions>("additions");
        QTest::addColumn<QByteArray>("added");
        QTest::newRow("nothing added")
            << QByteArray("AT") << true << FrameAdditions{} << QByteArray();
        QTest::newRow("CR") << QByteArray("AT") << true << FrameAdditions{LineEnding::Cr, {}}
                            << QByteArray("0d");
        QTest::newRow("LF") << QByteArray("AT") << true << FrameAdditions{LineEnding::Lf, {}}
                            << QByteArray("0a");
        QTest::newRow("CR LF") << QByteArray("AT") << true << FrameAdditions{LineEnding::CrLf, {}}
                               << QByteArray("0d 0a");
        QTest::newRow("an empty text still takes its ending")
            << QByteArray() << true << FrameAdditions{LineEnding::CrLf, {}} << QByteArray("0d 0a");
        QTest::newRow("characters take no checksum")
            << QByteArray("AT") << true << FrameAdditions{LineEnding::None, Checksum::Crc16Modbus}
            << QByteArray();
        QTest::newRow("pairs take no line ending")
            << QByteArray::fromHex("010300000002") << false << FrameAdditions{LineEnding::CrLf, {}}
            << QByteArray();
        QTest::newRow("Modbus request with its CRC")
            << QByteArray::fromHex("010300000002") << false
            << FrameAdditions{LineEnding::CrLf, Checksum::Crc16Modbus} << QByteArray("c4 0b");
    }
    void compose() {
        QFETCH(QByteArray, text);
        QFETCH(bool, characterForm);
        QFETCH(FrameAdditions, additions);
        QFETCH(QByteArray, added);
        const SendFrame frame = ComposeFrame(Bytes(text), characterForm, additions);
        QCOMPARE(Hex(frame.text, ' '), text.toHex(' '));
        QCOMPARE(Hex(frame.added, ' '), added);
        QCOMPARE(Hex(frame.Bytes(), ' '), (text + QByteArray::fromHex(added)).toHex(' '));
    }

    // Sends start at first + n × period; a late send delays only itself, and slots missed by
    // more than a period are skipped rather than sent in a burst.
    void schedule_data() {
        QTest::addColumn<QList<qint64>>("sentAtUs");
        QTest::addColumn<QList<qint64>>("nextUs");
        QTest::newRow("on time") << QList<qint64>{0, 10'000, 20'000}
                                 << QList<qint64>{10'000, 20'000, 30'000};
        QTest::newRow("a late send does not shift the rest")
            << QList<qint64>{0, 14'000, 20'100} << QList<qint64>{10'000, 20'000, 30'000};
        QTest::newRow("missed slots are skipped")
            << QList<qint64>{0, 35'000} << QList<qint64>{10'000, 40'000};
    }
    void schedule() {
        QFETCH(QList<qint64>, sentAtUs);
        QFETCH(QList<qint64>, nextUs);
        RepeatSchedule schedule(0, 10, std::nullopt);
        QCOMPARE(schedule.NextUs(), 0);
        for (qsizetype i = 0; i < sentAtUs.size(); ++i) {
            schedule.Sent(sentAtUs[i]);
            QCOMPARE(schedule.NextUs(), nextUs[i]);
        }
        QCOMPARE(schedule.WaitUs(nextUs.back() - 3000), 3000);
        QCOMPARE(schedule.WaitUs(nextUs.back() + 3000), 0);
    }

    void scheduleCountsAndLimits() {
        RepeatSchedule times(5, 0, 2); // a period below 1 ms is 1 ms
        QVERIFY(!times.Finished());
        times.Sent(5);
        QCOMPARE(times.NextUs(), 1005);
        times.Sent(1005);
        QVERIFY(times.Finished());
        QCOMPARE(times.Done(), 2u);
        const RepeatSchedule hourly(0, 10 * RepeatSchedule::LongestPeriodMs, std::nullopt);
        RepeatSchedule longest = hourly;
        longest.Sent(0);
        QCOMPARE(longest.NextUs(), RepeatSchedule::LongestPeriodMs * 1000);
    }

    // The 1000th send of a 10 ms repeat is due 10 s after the first, however the sends went.
    void noDrift() {
        RepeatSchedule schedule(1'000'000, 10, 1001);
        std::int64_t now = 1'000'000;
        while (!schedule.Finished()) {
            now = std::max(now, schedule.NextUs()) + 700; // every send 0.7 ms late
            if (schedule.Done() == 1000)
                QCOMPARE(schedule.NextUs(), 1'000'000 + 10'000'000);
            schedule.Sent(now);
        }
    }
};

QTEST_APPLESS_MAIN(TestSendFrame)
#include "tst_send_frame.moc"
