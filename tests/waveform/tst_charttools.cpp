// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/error_report.h"
#include "app/frame_paced_text.h"
#include "app/selector.h"
#include "builds/build_profiles.h"
#include "builds/program.h"
#include "exchange/exchange_handlers.h"
#include "tests/support/pty_pair.h"
#include "waveform/chart_image.h"
#include "waveform/chart_menu.h"
#include "waveform/wave_display.h"
#include "waveform/window_plot.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolTip>
#include <QValueAxis>
#include <QtTest>

#include <memory>

namespace {

// What the chart shows: each series' points.
QList<QList<QPointF>> ChartPoints(const WaveDisplay& display) {
    QList<QList<QPointF>> points;
    for (const QLineSeries* series : display.Chart().series)
        points.append(series->points());
    return points;
}

// Each series holds exactly the model's values.
bool ChartShowsModel(const WaveDisplay& display) {
    for (int k = 0; k < display.Model().SeriesCount(); ++k) {
        const QList<QPointF> points = display.Chart().series[std::size_t(k)]->points();
        const std::vector<std::int32_t>& values = display.Model().Values(k);
        if (points.size() != qsizetype(values.size()))
            return false;
        for (qsizetype x = 0; x < points.size(); ++x) {
            if (points[x].y() != values[std::size_t(x)])
                return false;
        }
    }
    return true;
}

struct AxisRanges {
    double indexLow, indexHigh, valueLow, valueHigh;
    bool operator==(const AxisRanges&) const = default;
};
AxisRanges Axes(const WaveDisplay& display) {
    return {display.Chart().indexAxis->min(), display.Chart().indexAxis->max(),
            display.Chart().valueAxis->min(), display.Chart().valueAxis->max()};
}

// Where a point of a series lies in the chart view's viewport.
QPoint ViewportPosOf(const WaveDisplay& display, int series, QPointF value) {
    QChartView& view = display.View();
    QLineSeries* line = display.Chart().series[std::size_t(series)];
    const QPointF inChart = view.chart()->mapToPosition(value, line);
    return view.mapFromScene(view.chart()->mapToScene(inChart));
}

// Triggers the entry of the chart's context menu with this text; false when it is disabled.
bool ChooseFromChartMenu(Program& program, const QString& text) {
    std::unique_ptr<QMenu> menu(CreateChartMenu(program.Form1, program.Wave));
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            if (!action->isEnabled())
                return false;
            action->trigger();
            return true;
        }
    }
    qWarning() << "no entry" << text << "in the chart menu";
    return false;
}

// Answers the next file dialog with path, typed into its name box as a user types it, and
// presses Save; gives up (Cancel) after five seconds.
void AnswerNextFileDialog(const QString& path) {
    auto* poll = new QTimer;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path, waited] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name =
            dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name)
            name->setText(path);
        if (name && dialog->selectedFiles() == QStringList{path})
            static_cast<QDialog*>(dialog)->accept(); // public as a dialog's
        else if (waited.elapsed() < 5000)
            return;
        else if (dialog)
            dialog->reject();
        poll->deleteLater();
    });
    poll->start(20);
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A red pixel of Series1 within two pixels of pos.
bool RedNear(const QImage& image, QPoint pos) {
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const QColor c = image.pixelColor(pos + QPoint(dx, dy));
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    }
    return false;
}

void SendBlock(Program& program, const QByteArray& bytes) {
    Comm1ReceiveData(program.Form1, program.Wave, reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<std::uint16_t>(bytes.size()));
}

} // namespace

// The chart's tools on the real window: pause, zoom, the value readout, and saving what it shows
// as a picture and as numbers.
class TestChartTools : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { delete OpenErrorReport(); }

    // Paused from its context menu, the chart keeps what it shows while received blocks go on
    // updating the Receive Data Area, R and the plot model; resumed, it shows the newest plot.
    void pauseKeepsTheShownPlotWhileBlocksArrive() {
        PtyPair pty;
        Program program(MultiChannelBuild());
        TForm1& form = program.Form1;
        WaveDisplay& wave = program.Wave;
        const std::string path = pty.SlavePath();
        form.Comm1.SetDeviceLister([path] { return std::vector<std::string>{path}; });
        form.Button10->click();
        QVERIFY(form.Comm1.IsOpen());
        form.ComboBox6->setCurrentIndex(0);
        form.show();

        pty.Send("ABCD");
        QTRY_COMPARE(form.ReceiveArea->Text(), QStringLiteral("ABCD"));
        QTRY_VERIFY(ChartShowsModel(wave));
        const QList<QList<QPointF>> shown = ChartPoints(wave);

        // The menu as a right click on the chart brings it up.
        QWidget* viewport = form.Chart1->viewport();
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(300, 200),
                                viewport->mapToGlobal(QPoint(300, 200)));
        QApplication::sendEvent(viewport, &click);
        auto* menu = form.Chart1->findChild<QMenu*>();
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->actions().front()->text(), QStringLiteral("Pause"));
        menu->actions().front()->trigger();
        menu->close();
        QVERIFY(wave.Paused());
        QVERIFY(wave.Mark().IsShown());
        QCOMPARE(wave.Mark().Text(), QStringLiteral("Paused"));

        pty.Send("xyz");
        QTRY_COMPARE(form.ReceiveArea->Text(), QStringLiteral("xyz"));
        QCOMPARE(form.Edit3->text(), QStringLiteral("Receive Data By COM-10"));
        QCOMPARE(wave.Model().Values(0), (std::vector<std::int32_t>{'x', 'y', 'z'}));
        wave.Refresh();
        QTest::qWait(50);
        QCOMPARE(ChartPoints(wave), shown);

        QVERIFY(ChooseFromChartMenu(program, QStringLiteral("Resume")));
        QVERIFY(!wave.Mark().IsShown());
        QTRY_VERIFY(ChartShowsModel(wave));
        QCOMPARE(wave.Chart().series[0]->count(), 3);
        form.Comm1.ClosePort();
    }

    // A dragged rectangle zooms into the plot and the wheel zooms around the pointer; both stop
    // the chart, and Reset zoom gives back the axes the wave mode chose, for the newest plot.
    void zoomAndReset() {
        Program program(MultiChannelBuild());
        TForm1& form = program.Form1;
        WaveDisplay& wave = program.Wave;
        form.resize(1100, 760);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QByteArray ramp(200, Qt::Uninitialized);
        for (int i = 0; i < ramp.size(); ++i)
            ramp[i] = char(i);
        PlotBlock(form, wave, SingleByteFixed255, {},
                  std::span(reinterpret_cast<const std::uint8_t*>(ramp.data()), 200), false);
        wave.Refresh();
        const AxisRanges modeAxes = Axes(wave);
        QCOMPARE(modeAxes, (AxisRanges{0, 199, 0, 255}));
        QVERIFY(!ChooseFromChartMenu(program, QStringLiteral("Reset zoom"))); // nothing to reset

        QWidget* viewport = form.Chart1->viewport();
        const QPoint from = ViewportPosOf(wave, 0, {50, 200});
        const QPoint to = ViewportPosOf(wave, 0, {100, 100});
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        QVERIFY(wave.Zoomed());
        QVERIFY(!wave.Following());
        QCOMPARE(wave.Mark().Text(), QStringLiteral("Paused (zoomed)"));
        const AxisRanges zoomed = Axes(wave);
        QVERIFY(qAbs(zoomed.indexLow - 50) < 2 && qAbs(zoomed.indexHigh - 100) < 2);
        QVERIFY(qAbs(zoomed.valueLow - 100) < 2 && qAbs(zoomed.valueHigh - 200) < 2);

        const QPoint centre = ViewportPosOf(wave, 0, {75, 150});
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), {}, {0, 120}, Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        const AxisRanges closer = Axes(wave);
        QVERIFY(closer.indexHigh - closer.indexLow < 0.9 * (zoomed.indexHigh - zoomed.indexLow));
        QVERIFY(closer.indexLow > zoomed.indexLow && closer.indexHigh < zoomed.indexHigh);

        // A plot while zoomed changes the model, not the view.
        PlotBlock(form, wave, DoubleByteFixed3000, {},
                  std::span(reinterpret_cast<const std::uint8_t*>(ramp.data()), 40), false);
        wave.Refresh();
        QCOMPARE(Axes(wave), closer);
        QCOMPARE(wave.Chart().series[0]->count(), 200);

        QVERIFY(ChooseFromChartMenu(program, QStringLiteral("Reset zoom")));
        QVERIFY(!wave.Zoomed());
        QVERIFY(!wave.Mark().IsShown());
        QTRY_VERIFY(ChartShowsModel(wave));
        QCOMPARE(Axes(wave), (AxisRanges{0, 19, 0, 3000}));

        // Paused first, the chart stays paused after the reset, on the axes of what it shows.
        QVERIFY(ChooseFromChartMenu(program, QStringLiteral("Pause")));
        wave.ZoomTo(QRectF(QPointF(2, 10), QPointF(8, 500)));
        QVERIFY(wave.Zoomed());
        PlotBlock(form, wave, SingleByteFixed255, {},
                  std::span(reinterpret_cast<const std::uint8_t*>(ramp.data()), 100), false);
        wave.ResetZoom();
        QVERIFY(wave.Paused());
        QCOMPARE(wave.Mark().Text(), QStringLiteral("Paused"));
        QCOMPARE(Axes(wave), (AxisRanges{0, 19, 0, 3000}));
        QVERIFY(ChooseFromChartMenu(program, QStringLiteral("Resume")));
        QTRY_COMPARE(Axes(wave), (AxisRanges{0, 99, 0, 255}));
    }

    // Resting the pointer on a point shows its series, index and value.
    void valueReadout() {
        Program program(MultiChannelBuild());
        TForm1& form = program.Form1;
        form.resize(1100, 760);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.cxButton2->click(); // S2
        SendBlockInMode(program, 2, QByteArray::fromHex("0a14c81e"));
        program.Wave.Refresh();
        // Series1: 10, 200; Series2: 20, 30.
        QWidget* viewport = form.Chart1->viewport();
        // The last point lies on the plot area's edge; it is in reach from just outside.
        QTest::mouseMove(viewport, ViewportPosOf(program.Wave, 0, {1, 200}) + QPoint(3, 1));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Series1, index 1, value 200"));
        QTest::mouseMove(viewport, ViewportPosOf(program.Wave, 1, {0, 20}));
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Series2, index 0, value 20"));
    }

    // Export data writes the plot as shown: one row per point index, a column per series that
    // holds points, the wave mode and the series named above them. A pause keeps the export at
    // what the chart shows.
    void exportData_data() {
        QTest::addColumn<bool>("multiChannel");
        QTest::addColumn<QString>("csv");
        QTest::newRow("tessavane8, dealt over three series")
            << true
            << "wave mode,单字节0-255\nindex,Series1,Series2,Series3\n0,10,20,30\n1,40,50,\n";
        QTest::newRow("tessavane1")
            << false << "wave mode,单字节0-255\nindex,Series1\n0,10\n1,20\n2,30\n3,40\n4,50\n";
    }
    void exportData() {
        QFETCH(bool, multiChannel);
        QFETCH(QString, csv);
        Program program(multiChannel ? MultiChannelBuild() : SingleChannelBuild());
        TForm1& form = program.Form1;
        if (multiChannel) {
            form.cxButton2->click();
            form.cxButton2->click(); // S3
        }
        QVERIFY(!ChooseFromChartMenu(program, QStringLiteral("Export data…"))); // nothing shown
        SendBlockInMode(program, 2, QByteArray::fromHex("0a141e2832"));
        program.Wave.Refresh();
        QVERIFY(ChooseFromChartMenu(program, QStringLiteral("Pause")));
        SendBlockInMode(program, 0, QByteArray::fromHex("ffff"));

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("plot.csv"));
        AnswerNextFileDialog(path);
        QVERIFY(ChooseFromChartMenu(program, QStringLiteral("Export data…")));
        QCOMPARE(QString::fromUtf8(ReadFile(path)), csv);
        QVERIFY(!OpenErrorReport());
    }

    // Save image writes PNG and SVG files that read back as pictures of the chart; a file that
    // cannot be written is an error that names it.
    void saveImage() {
        Program program(MultiChannelBuild());
        TForm1& form = program.Form1;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        SendBlockInMode(program, 0, QByteArray(100, '\x40') + QByteArray(100, '\x80'));
        program.Wave.Refresh();
        QTemporaryDir folder;

        const QString png = folder.filePath(QStringLiteral("chart.png"));
        AnswerNextFileDialog(png);
        QVERIFY(ChooseFromChartMenu(program, QStringLiteral("Save image…")));
        const QImage image(png);
        QCOMPARE(image.size(), form.Chart1->viewport()->size());
        // Series1 in red up to its last point: the picture is the chart at its own size.
        const QPoint lastPoint = ViewportPosOf(program.Wave, 0, {199, 128});
        QVERIFY(RedNear(image, lastPoint));

        const QString svg = folder.filePath(QStringLiteral("chart.svg"));
        ChartImage(*form.Chart1).Save(svg);
        QSvgRenderer renderer(svg);
        QVERIFY(renderer.isValid());
        QCOMPARE(renderer.viewBox(), QRect(QPoint(0, 0), image.size()));
        QImage drawn(image.size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        QPainter painter(&drawn);
        renderer.render(&painter);
        painter.end();
        QVERIFY(RedNear(drawn, lastPoint));
        QVERIFY(ReadFile(svg).contains("串口数据波形显示"));

        const QString nowhere = folder.filePath(QStringLiteral("missing/chart.png"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ChartImage(*form.Chart1).Save(nowhere));
    }

private:
    static void SendBlockInMode(Program& program, int waveMode, const QByteArray& bytes) {
        program.Form1.ComboBox6->setCurrentIndex(waveMode);
        SendBlock(program, bytes);
    }
};

QTEST_MAIN(TestChartTools)
#include "tst_charttools.moc"
