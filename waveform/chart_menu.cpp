// SPDX-License-Identifier: GPL-3.0-or-later
#include "waveform/chart_menu.h"

#include "app/connect_handler.h"
#include "app/form1.h"
#include "waveform/chart_image.h"
#include "waveform/plot_csv.h"
#include "waveform/wave_display.h"

#include <QChartView>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace {

const QString PngFilter = QStringLiteral("PNG image (*.png)");
const QString SvgFilter = QStringLiteral("SVG image (*.svg)");
const QString CsvFilter = QStringLiteral("CSV data (*.csv)");

// The folder of the last file written, empty before the first.
QString& LastFolder() {
    static QString folder;
    return folder;
}

// Where a file dialog starts: the folder of the last file written while it exists, otherwise the
// usual folder for the kind of file or the home folder.
QString StartFolder(QStandardPaths::StandardLocation usual) {
    for (const QString& folder : {LastFolder(), QStandardPaths::writableLocation(usual)}) {
        if (!folder.isEmpty() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

} // namespace

QString AskFileToWrite(QWidget& parent, const char* name, const QString& caption,
                       const QString& fileName, const QStringList& filters,
                       QStandardPaths::StandardLocation usual) {
    QFileDialog dialog(&parent, caption, QDir(StartFolder(usual)).filePath(fileName));
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    const auto suffixOf = [](const QString& filter) {
        return filter.section(QStringLiteral("*."), 1).chopped(1);
    };
    dialog.setDefaultSuffix(suffixOf(filters.front()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().front();
    LastFolder() = QFileInfo(path).absolutePath();
    return path;
}

QMenu* CreateChartMenu(TForm1& form, WaveDisplay& display) {
    auto* menu = new QMenu(form.Chart1);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [menu](const QString& text, bool enabled, std::function<void()> handler) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        ConnectTriggered(action, std::move(handler));
    };
    add(display.Paused() ? QStringLiteral("Resume") : QStringLiteral("Pause"), true,
        [&display] { ChartPauseClick(display); });
    add(QStringLiteral("Reset zoom"), display.Zoomed(),
        [&display] { ChartResetZoomClick(display); });
    menu->addSeparator();
    add(QStringLiteral("Save image…"), true, [&form] { ChartSaveImageClick(form); });
    add(QStringLiteral("Export data…"), display.Shown().HasPoints(),
        [&form, &display] { ChartExportDataClick(form, display); });
    return menu;
}

void ChartPauseClick(WaveDisplay& display) {
    if (!display.Paused())
        display.Pause();
    else
        display.Resume();
}

void ChartResetZoomClick(WaveDisplay& display) {
    display.ResetZoom();
}

void ChartSaveImageClick(TForm1& form) {
    const ChartImage image(*form.Chart1);
    const QString path = AskFileToWrite(form, "SaveChartImage", QStringLiteral("Save chart image"),
                                        QStringLiteral("tessavane-chart.png"),
                                        {PngFilter, SvgFilter}, QStandardPaths::PicturesLocation);
    if (!path.isEmpty())
        image.Save(path);
}

void ChartExportDataClick(TForm1& form, WaveDisplay& display) {
    const ShownPlot plot = display.Shown();
    const QString path = AskFileToWrite(
        form, "ExportChartData", QStringLiteral("Export chart data"),
        QStringLiteral("tessavane-chart.csv"), {CsvFilter}, QStandardPaths::PicturesLocation);
    if (!path.isEmpty())
        WritePlotCsv(plot, path);
}

void WritePlotCsv(const ShownPlot& plot, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(PlotCsv(plot).toUtf8()) < 0 ||
        !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}
