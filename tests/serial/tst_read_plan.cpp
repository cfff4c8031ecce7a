// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/read_plan.h"

#include <QtTest>

using namespace serial_detail;

namespace {
constexpr uint32_t Max = CommTimeouts::MAXDWORD;
constexpr int Forever = -1;
} // namespace

// When a read of a 2048-byte block is complete, by the read timeouts: the plan the timeouts give,
// and the wait it asks for at moments of the read.
class TstReadPlan : public QObject {
    Q_OBJECT
private slots:
    void plan_data() {
        QTest::addColumn<uint>("interval");
        QTest::addColumn<uint>("multiplier");
        QTest::addColumn<uint>("constant");
        QTest::addColumn<bool>("onFirstBytes");
        QTest::addColumn<qint64>("totalMs"); // -1: none
        QTest::addColumn<int>("intervalMs");
        const qint64 none = -1;
        QTest::newRow("default: interval only") << 100u << 0u << 0u << false << none << 100;
        QTest::newRow("all zero: only a full block") << 0u << 0u << 0u << false << none << -1;
        QTest::newRow("total constant") << 0u << 0u << 150u << false << qint64(150) << -1;
        QTest::newRow("total per byte") << 0u << 2u << 10u << false << qint64(2 * 2048 + 10) << -1;
        QTest::newRow("interval and total") << 20u << 0u << 60u << false << qint64(60) << 20;
        QTest::newRow("at once with what is there") << Max << 0u << 0u << true << qint64(0) << -1;
        QTest::newRow("first bytes or the constant")
            << Max << Max << 60u << true << qint64(60) << -1;
        // Not the special forms: MAXDWORD is then only a large number of milliseconds.
        QTest::newRow("MAXDWORD interval with a constant")
            << Max << 0u << 60u << false << qint64(60) << -1;
        QTest::newRow("first-bytes form needs a constant")
            << Max << Max << 0u << false << qint64(Max) * 2048 << -1;
    }
    void plan() {
        QFETCH(uint, interval);
        QFETCH(uint, multiplier);
        QFETCH(uint, constant);
        QFETCH(bool, onFirstBytes);
        QFETCH(qint64, totalMs);
        QFETCH(int, intervalMs);
        CommTimeouts timeouts;
        timeouts.readInterval = interval;
        timeouts.readTotalMultiplier = multiplier;
        timeouts.readTotalConstant = constant;
        const ReadPlan plan = PlanRead(timeouts, 2048);
        QCOMPARE(plan.completeOnFirstBytes, onFirstBytes);
        QCOMPARE(plan.total ? qint64(plan.total->count()) : qint64(-1), totalMs);
        QCOMPARE(plan.interval ? int(plan.interval->count()) : -1, intervalMs);
    }

    // The wait, in whole milliseconds rounded up, at `nowMs` into a read whose latest byte came
    // at `lastByteMs` and which holds `count` bytes.
    void wait_data() {
        QTest::addColumn<uint>("interval");
        QTest::addColumn<uint>("multiplier");
        QTest::addColumn<uint>("constant");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("lastByteMs");
        QTest::addColumn<double>("nowMs");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("default, nothing yet: wait for a byte")
            << 100u << 0u << 0u << 0 << 0.0 << 5.0 << Forever;
        QTest::newRow("default, a byte 30 ms ago") << 100u << 0u << 0u << 3 << 10.0 << 40.0 << 70;
        QTest::newRow("default, rounded up") << 100u << 0u << 0u << 3 << 10.0 << 40.5 << 70;
        QTest::newRow("default, silence over") << 100u << 0u << 0u << 3 << 10.0 << 110.0 << 0;
        QTest::newRow("total, nothing yet") << 0u << 0u << 150u << 0 << 0.0 << 100.0 << 50;
        QTest::newRow("total over, with bytes") << 0u << 0u << 150u << 9 << 140.0 << 150.0 << 0;
        QTest::newRow("interval shorter than total") << 20u << 0u << 60u << 1 << 10.0 << 15.0 << 15;
        QTest::newRow("total shorter than interval") << 20u << 0u << 60u << 1 << 50.0 << 55.0 << 5;
        QTest::newRow("at once") << Max << 0u << 0u << 0 << 0.0 << 0.0 << 0;
        QTest::newRow("first bytes: none yet") << Max << Max << 60u << 0 << 0.0 << 20.0 << 40;
        QTest::newRow("first bytes: some") << Max << Max << 60u << 1 << 1.0 << 1.0 << 0;
        QTest::newRow("full block only") << 0u << 0u << 0u << 2047 << 0.0 << 999.0 << Forever;
    }
    void wait() {
        QFETCH(uint, interval);
        QFETCH(uint, multiplier);
        QFETCH(uint, constant);
        QFETCH(int, count);
        QFETCH(double, lastByteMs);
        QFETCH(double, nowMs);
        QFETCH(int, waitMs);
        CommTimeouts timeouts;
        timeouts.readInterval = interval;
        timeouts.readTotalMultiplier = multiplier;
        timeouts.readTotalConstant = constant;
        const Clock::time_point start{};
        const auto at = [&](double ms) {
            return start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double, std::milli>(ms));
        };
        QCOMPARE(MillisecondsToWait(PlanRead(timeouts, 2048), start, at(lastByteMs),
                                    std::size_t(count), at(nowMs)),
                 waitMs);
    }
};

QTEST_GUILESS_MAIN(TstReadPlan)
#include "tst_read_plan.moc"
