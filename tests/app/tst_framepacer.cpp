// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frames/frame_pacer.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QtTest>

namespace {

// A widget whose paint takes as long as asked.
class SlowWidget : public QWidget {
public:
    explicit SlowWidget(int paintMs) : m_paintMs(paintMs) { resize(200, 100); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < m_paintMs) {
        }
    }

private:
    int m_paintMs;
};

} // namespace

// Frames follow requests at the screen's pace while they are cheap, and no more often than the
// budget allows once their paint is costly, however fast requests come.
class TestFramePacer : public QObject {
    Q_OBJECT
private slots:
    void framesWithinTheBudget_data() {
        QTest::addColumn<int>("paintMs");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        // 800 ms of requests every millisecond. A cheap frame comes with the screen's frames;
        // a frame that paints for 10 ms would be allowed one a second by the budget and gets
        // the least rate, one per 250 ms: the first at once, then up to three more.
        QTest::newRow("cheap") << 0 << 8 << 60;
        QTest::newRow("costly") << 10 << 2 << 4;
    }
    void framesWithinTheBudget() {
        QFETCH(int, paintMs);
        QFETCH(int, fewest);
        QFETCH(int, most);
        SlowWidget widget(paintMs);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        int frames = 0;
        FramePacer pacer(widget, [&] {
            ++frames;
            widget.update();
        });
        QTimer requests;
        QObject::connect(&requests, &QTimer::timeout, &pacer, &FramePacer::Request);
        requests.start(1);
        QTest::qWait(800);
        requests.stop();
        QVERIFY2(frames >= fewest && frames <= most, qPrintable(QString::number(frames)));
    }

    // The first request after a quiet spell is served on the next turn of the event loop.
    void aQuietSpellEndsAtOnce() {
        SlowWidget widget(10);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        int frames = 0;
        FramePacer pacer(widget, [&] {
            ++frames;
            widget.update();
        });
        pacer.Request();
        QTRY_COMPARE(frames, 1);
        QTest::qWait(1000 / FramePacer::MinimumFrameRate + 50);
        pacer.Request();
        QTRY_COMPARE_WITH_TIMEOUT(frames, 2, 1000 / FramePacer::MinimumFrameRate / 2);
    }
};

QTEST_MAIN(TestFramePacer)
#include "tst_framepacer.moc"
