// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/common/readable_colour.h"
#include "app/exchange/send_tools_window.h"
#include "app/exchange/traffic_log_window.h"
#include "app/port/port_status_window.h"
#include "exchange/traffic_log.h"
#include "serial/comm.h"
#include "tests/support/desktop_palette.h"
#include "tests/support/pumped_port_message_channel.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

namespace {

void Add(TrafficLog& log, TrafficDirection direction, std::uint64_t number) {
    const std::uint8_t bytes[] = {0x41, 0x0D};
    log.Append({direction, number, 0, static_cast<std::int64_t>(number), bytes});
}

// The colour of the bytes the tools add, as the preview gives it.
QColor AddedColour(const SendToolsWindow& tools) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("color:(#[0-9a-f]{6})")).match(tools.Preview->text());
    return match.hasMatch() ? QColor(match.captured(1)) : QColor();
}

QString Describe(const QColor& colour, const QColor& background) {
    return QStringLiteral("%1 on %2: %3:1")
        .arg(colour.name(), background.name())
        .arg(ContrastRatio(colour, background), 0, 'f', 2);
}

} // namespace

// The colours the small windows choose themselves read on light and dark desktops at the
// contrast WCAG 2.x asks of text, 4.5:1; the light look keeps its colours.
class TestReadableColours : public QObject {
    Q_OBJECT
private slots:
    void contrastRatio_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("the same") << QColor(0x2A82DA) << QColor(0x2A82DA) << 1.0;
        QTest::newRow("grey just short of 4.5") << QColor(0x777777) << QColor(Qt::white) << 4.478;
        QTest::newRow("blue on white") << QColor(0x1F5FBF) << QColor(Qt::white) << 6.091;
        QTest::newRow("white on a mid blue") << QColor(Qt::white) << QColor(0x2A82DA) << 3.959;
    }
    void contrastRatio() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY(qAbs(ContrastRatio(a, b) - ratio) < 0.001);
        QVERIFY(qAbs(ContrastRatio(b, a) - ratio) < 0.001);
    }

    // A colour that reads stays as it is; one that does not goes toward white on a dark
    // background and toward black on a light one, only as far as it takes.
    void readableColour_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("least");
        QTest::addColumn<bool>("kept");
        QTest::newRow("blue on white") << QColor(0x1F5FBF) << QColor(Qt::white) << 4.5 << true;
        QTest::newRow("blue on dark grey") << QColor(0x1F5FBF) << QColor(0x2A2A2A) << 4.5 << false;
        QTest::newRow("orange on dark grey")
            << QColor(0xB04000) << QColor(0x424242) << 4.5 << false;
        QTest::newRow("white on a light blue")
            << QColor(0xFCFCFC) << QColor(0x3DAEE9) << 4.5 << false;
        QTest::newRow("grey on a mid grey, 3:1")
            << QColor(0x808080) << QColor(0x707070) << 3.0 << false;
    }
    void readableColour() {
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(double, least);
        QFETCH(bool, kept);
        const QColor readable = ReadableColour(colour, {background}, least);
        QVERIFY2(ContrastRatio(readable, background) >= least,
                 qPrintable(Describe(readable, background)));
        QCOMPARE(readable == colour, kept);
        if (kept)
            return;
        const bool dark = background.lightnessF() < 0.5;
        QCOMPARE(readable.lightnessF() > colour.lightnessF(), dark);
        // Not further than it takes: just past the bar, not at white or black.
        QVERIFY2(ContrastRatio(readable, background) < least + 0.5,
                 qPrintable(Describe(readable, background)));
    }

    // Several backgrounds, as a table's alternating rows have them: the colour reads on each.
    void readableOnEveryBackground() {
        const QColor base(0x1B1E20);
        const QColor alternate(0x353535);
        const QColor readable = ReadableColour(QColor(0xB04000), {base, alternate});
        QVERIFY(ContrastRatio(readable, base) >= TextContrast);
        QVERIFY(ContrastRatio(readable, alternate) >= TextContrast);
    }

    void windows_data() { AddDesktopPaletteRows(); }
    // The traffic log's received and sent rows on the base and the alternate rows, the bytes the
    // send tools add on their window, and every text of the port status window on its window,
    // which has the notice window's look (the palette's highlight colour).
    void windows() {
        QFETCH(QPalette, palette);
        const DesktopPalette desktop(palette);
        const bool light = std::string_view(QTest::currentDataTag()) == "light Fusion";

        TrafficLog log;
        Add(log, TrafficDirection::Received, 1);
        Add(log, TrafficDirection::Sent, 2);
        TrafficLogWindow logWindow(log);
        logWindow.SyncNow();
        const QPalette table = logWindow.Table->palette();
        QStringList directionColours;
        for (int row = 0; row < 2; ++row) {
            const QColor colour = logWindow.Model()
                                      .index(row, TrafficLogModel::Text)
                                      .data(Qt::ForegroundRole)
                                      .value<QBrush>()
                                      .color();
            directionColours << colour.name();
            for (const QPalette::ColorRole role : {QPalette::Base, QPalette::AlternateBase}) {
                const QColor background = table.color(role);
                QVERIFY2(ContrastRatio(colour, background) >= TextContrast,
                         qPrintable(Describe(colour, background)));
            }
        }
        if (light)
            QCOMPARE(directionColours, QStringList({"#1f5fbf", "#b04000"}));

        SendToolsWindow tools;
        tools.ShowPreview(SendFrame{{0x01, 0x03}, {0xAB, 0xCD}}, false);
        const QColor added = AddedColour(tools);
        const QColor toolsBackground = tools.Preview->palette().color(QPalette::Window);
        QVERIFY2(ContrastRatio(added, toolsBackground) >= TextContrast,
                 qPrintable(Describe(added, toolsBackground)));
        if (light)
            QCOMPARE(added.name(), QStringLiteral("#b04000"));

        PumpedPortMessageChannel messages;
        TComm comm(messages);
        PortStatusWindow status(comm);
        const QColor statusBackground = status.palette().color(QPalette::Window);
        QCOMPARE(statusBackground, palette.color(QPalette::Highlight));
        QList<QWidget*> texts;
        for (QLabel* label : status.findChildren<QLabel*>())
            texts << label;
        for (QCheckBox* box : status.findChildren<QCheckBox*>())
            texts << box;
        QVERIFY(texts.size() > 20);
        for (const QWidget* text : texts) {
            const QColor colour = text->palette().color(text->foregroundRole());
            QVERIFY2(ContrastRatio(colour, statusBackground) >= TextContrast,
                     qPrintable(text->objectName() + u' ' + Describe(colour, statusBackground)));
        }
        if (light)
            QCOMPARE(status.palette().color(QPalette::WindowText),
                     palette.color(QPalette::WindowText));
    }

    // A desktop that turns dark while the windows are open: their colours follow.
    void followsTheDesktop() {
        const std::vector<NamedPalette> desktops = DesktopPalettes();
        const DesktopPalette light(desktops.front().palette);
        TrafficLog log;
        Add(log, TrafficDirection::Received, 1);
        TrafficLogWindow logWindow(log);
        logWindow.SyncNow();
        logWindow.show();
        SendToolsWindow tools;
        tools.ShowPreview(SendFrame{{0x01}, {0x0D, 0x0A}}, true);
        tools.show();
        const QColor lightAdded = AddedColour(tools);

        const QPalette& darkPalette = desktops[1].palette;
        const DesktopPalette dark(darkPalette);
        const QColor base = darkPalette.color(QPalette::Base);
        const QColor received = logWindow.Model()
                                    .index(0, TrafficLogModel::Hex)
                                    .data(Qt::ForegroundRole)
                                    .value<QBrush>()
                                    .color();
        QVERIFY2(ContrastRatio(received, base) >= TextContrast,
                 qPrintable(Describe(received, base)));
        const QColor window = darkPalette.color(QPalette::Window);
        QVERIFY(AddedColour(tools) != lightAdded);
        QVERIFY2(ContrastRatio(AddedColour(tools), window) >= TextContrast,
                 qPrintable(Describe(AddedColour(tools), window)));
    }
};

QTEST_MAIN(TestReadableColours)
#include "tst_readable_colours.moc"
