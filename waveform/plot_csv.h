// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "waveform/wave_modes.h"

#include <QString>

#include <cstdint>
#include <vector>

// A plot as the chart shows it: the wave mode of the newest plot it shows, and each series with
// its values (a value's position is its point index).
struct PlotSeries {
    QString name;
    std::vector<std::int32_t> values;
};
struct ShownPlot {
    WaveMode waveMode = NoWaveSelected;
    std::vector<PlotSeries> series;

    bool HasPoints() const;
};

// The plot as comma-separated values: a first line naming the wave mode ("wave mode,单字节0-255",
// "none" for no mode), a header line "index" and the names of the series that hold points, then
// one line per point index with each series' value, empty where a series is shorter.
QString PlotCsv(const ShownPlot& plot);
