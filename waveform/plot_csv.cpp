// SPDX-License-Identifier: GPL-3.0-or-later
#include "waveform/plot_csv.h"

#include "waveform/wave_modes.h"

#include <QStringList>

#include <algorithm>

namespace {

// A field as CSV carries it: quoted when it holds a comma, a quote or a line break.
QString Field(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString WaveModeName(WaveMode waveMode) {
    for (const WaveModeChoice& choice : WaveModeChoices) {
        if (choice.mode == waveMode)
            return QString::fromUtf8(choice.caption);
    }
    return QStringLiteral("none");
}

} // namespace

bool ShownPlot::HasPoints() const {
    return std::ranges::any_of(series, [](const PlotSeries& s) { return !s.values.empty(); });
}

QString PlotCsv(const ShownPlot& plot) {
    std::vector<const PlotSeries*> columns;
    std::size_t rows = 0;
    for (const PlotSeries& series : plot.series) {
        if (series.values.empty())
            continue;
        columns.push_back(&series);
        rows = std::max(rows, series.values.size());
    }

    QString csv = QStringLiteral("wave mode,") + Field(WaveModeName(plot.waveMode)) + u'\n';
    csv += QStringLiteral("index");
    for (const PlotSeries* series : columns)
        csv += u',' + Field(series->name);
    csv += u'\n';
    for (std::size_t x = 0; x < rows; ++x) {
        csv += QString::number(x);
        for (const PlotSeries* series : columns) {
            csv += u',';
            if (x < series->values.size())
                csv += QString::number(series->values[x]);
        }
        csv += u'\n';
    }
    return csv;
}
