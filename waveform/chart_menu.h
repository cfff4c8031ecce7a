// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStandardPaths>
#include <QStringList>

class QMenu;
class QWidget;
class TForm1;
class WaveDisplay;
struct ShownPlot;

// The chart's context menu: "Pause" (or "Resume"), "Reset zoom", "Save image…" and "Export
// data…". Its entries run inside the default error report's boundary. The menu is a child of
// the chart view and deletes itself once closed.
QMenu* CreateChartMenu(TForm1& form, WaveDisplay& display);

// Pause or Resume: the chart stops where it is (a zoom then stays until it is reset), or follows
// the received data again (which ends a zoom).
void ChartPauseClick(WaveDisplay& display);
void ChartResetZoomClick(WaveDisplay& display);
// Save image…: asks for a PNG or SVG file and writes the chart as it was shown when chosen.
void ChartSaveImageClick(TForm1& form);
// Export data…: asks for a CSV file and writes the plot as it was shown when chosen.
void ChartExportDataClick(TForm1& form, WaveDisplay& display);

// Writes a plot as CSV (see PlotCsv) in UTF-8. Throws std::runtime_error naming the file when it
// cannot be written.
void WritePlotCsv(const ShownPlot& plot, const QString& path);

// Asks for a file to write in a save dialog named `name`; empty when the user cancels. The dialog
// starts in the folder of the last file written through it, else in the `usual` folder or the
// home folder. A name without a suffix gets the one of the chosen filter ("PNG image (*.png)").
QString AskFileToWrite(QWidget& parent, const char* name, const QString& caption,
                       const QString& fileName, const QStringList& filters,
                       QStandardPaths::StandardLocation usual);
